// A .docx made end to end from real page models: two pages laid out by the
// page layout, each written by its own worker, joined, completed and zipped
// as the exporter does, then read back by a strict XML parser and by
// python-docx.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "XmlCheck.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTextBoxLayout.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "foundation/QdAutoReleasePool.h"
#include "layout/LayoutFixture.h"

namespace qd_docx_two_page_package_test {

namespace fs = std::filesystem;

namespace {

QdRef<QdString> makeString(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

const char* const kFirstHeading = "Quarterly Summary";
const char* const kSecondHeading = "Regional Results";

// A heading, a paragraph of four lines, and a line whose two runs stand far
// apart, which the layout writes as one paragraph with a tab between them.
const char* const kFirstPage = R"(
    page 612 792
    "Quarterly Summary"                                   72  72  220 22 Arial 20 bold
    "The second quarter brought steady growth in every"   72  110 440 12 "Times New Roman" 11
    "region, with the strongest gains in the north and"   72  124 440 12 "Times New Roman" 11
    "a modest recovery in the southern offices, where"    72  138 440 12 "Times New Roman" 11
    "new contracts began to pay off late in June."        72  152 380 12 "Times New Roman" 11
    "Total revenue"                                       72  190 80  12 "Times New Roman" 11
    "4,250,000"                                           420 190 60  12 "Times New Roman" 11
)";

// Text printed up the left edge of the first page, as the page parser
// collects rotated text: set apart from the page's flowing text.
const char* const kRotatedRun = R"("CONFIDENTIAL" 20 300 90 10 Arial 9 z=20)";

const char* const kColumnLines[] = {"Lorem ipsum dolor sit amet", "consectetur adipiscing elit",
                                    "sed do eiusmod tempor", "incididunt ut labore et", "dolore magna aliqua"};

// A full-width heading over two columns of eight lines each.
std::string secondPage() {
    std::string text = "page 612 792\n\"" + std::string(kSecondHeading) + "\" 72 60 200 24 Arial 24 bold\n";
    for (int column = 0; column < 2; ++column) {
        for (int i = 0; i < 8; ++i) {
            char line[160];
            std::snprintf(line, sizeof line, "\"%s\" %d %d 200 12 \"Times New Roman\" 11\n", kColumnLines[i % 5],
                          column == 0 ? 72 : 322, 130 + 14 * i);
            text += line;
        }
    }
    return text;
}

// The page as the page parser hands it over: placed in the document, with
// its position and first/last flags, and its runs.
QdRef<QdDocxPage> makePage(QdDocxDocument* document, const std::string& text, int32_t position, int32_t total) {
    QdRef<QdDocxPage> page = LayoutFixture::page(text);
    page->document = document;
    page->pageNumber = page->position = position;
    page->isFirstPage = position == 1;
    page->isLastPage = position == total;
    return page;
}

// The rotated text in a text box of its own, made by the layout's text-box
// maker and turned as the parser turns boxes of rotated text.
QdRef<QdDocxRunTextBox> addRotatedTextBox(QdDocxPage* page) {
    QdRef<QdArray> runs = LayoutFixture::runs(kRotatedRun);
    QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(runs.get(), page);
    if (box) {
        box->textBoxInfo()->rotation = 270;
        page->textBoxes->addObject(box.get());
    }
    return box;
}

// One worker of the converter: builds the page, lays it out, writes its
// part and joins what is ready.
struct PageWork {
    bool textBoxMade = false;
    bool textBoxAnchored = false;
    bool written = false;
};

void convertPage(QdDocxDocument* document, const std::string& text, int32_t position, int32_t total, bool rotated,
                 PageWork* work) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxPage> page = makePage(document, text, position, total);
    QdRef<QdDocxRunTextBox> box;
    if (rotated) box = addRotatedTextBox(page.get());
    work->textBoxMade = static_cast<bool>(box);
    page->layoutPage(nullptr);
    // The layout anchors the box to the body paragraph beside it, which is
    // what puts it into the page's part.
    if (box) work->textBoxAnchored = box->anchorParagraph != nullptr;
    work->written = document->writePage(page.get());
    document->appendFinishedPages();
}

std::string run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(cannot run)";
    std::string output;
    char block[4096];
    size_t count;
    while ((count = fread(block, 1, sizeof block, pipe)) > 0) output.append(block, count);
    return pclose(pipe) == 0 ? output : "(failed) " + output;
}

bool haveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Whether a w:sectPr between the two places lies inside a w:pPr, closing a
// section within the body rather than ending the body.
bool hasSectionBreakInParagraph(const std::string& xml, size_t from, size_t to) {
    for (size_t at = xml.find("<w:sectPr", from); at < to; at = xml.find("<w:sectPr", at + 1)) {
        const size_t opened = xml.rfind("<w:pPr>", at);
        const size_t closed = xml.rfind("</w:pPr>", at);
        if (opened != std::string::npos && (closed == std::string::npos || closed < opened)) return true;
    }
    return false;
}

}  // namespace

TEST(QdDocxTwoPagePackageTest, TwoLaidOutPagesMakeAPackageThatReadersOpen) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const fs::path output = folder / "report.docx";
    const int32_t total = 2;
    auto document =
        std::make_unique<QdDocxDocument>(makeString("docx").get(), makeString(output.string()).get(), total);
    document->setTemplateFolder(makeString(QD_TEST_TEMPLATE_FOLDER).get());
    ASSERT_TRUE(document->beginDocument()) << document->errorMessage();

    PageWork first;
    PageWork second;
    const std::string secondText = secondPage();
    std::thread firstWorker(convertPage, document.get(), std::string(kFirstPage), 1, total, true, &first);
    std::thread secondWorker(convertPage, document.get(), secondText, 2, total, false, &second);
    firstWorker.join();
    secondWorker.join();
    EXPECT_TRUE(first.textBoxMade);
    EXPECT_TRUE(first.textBoxAnchored);
    ASSERT_TRUE(first.written) << document->errorMessage();
    ASSERT_TRUE(second.written) << document->errorMessage();
    document->appendFinishedPages();
    EXPECT_EQ(document->appendedPageCount(), total);

    // What the exporter does at the end: close the body and the document
    // element, then finish the package.
    QdXMLFileWriter* writer = document->documentWriter();
    writer->writeEndElementNS(kWordNamespace, "body");
    writer->writeEndElementNS(kWordNamespace, "document");
    ASSERT_TRUE(document->finishDocument()) << document->errorMessage();
    ASSERT_TRUE(fs::exists(output));

    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    TemporaryFolder extracted;
    ASSERT_EQ(run("unzip -o -q " + quoted(output) + " -d " + quoted(extracted.path()) + " 2>&1"), "");
    int partCount = 0;
    for (const auto& entry : fs::recursive_directory_iterator(extracted.path())) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".xml" && extension != ".rels")) continue;
        ++partCount;
        const ParsedXML parsed = parseXML(readFile(entry.path()), true);
        EXPECT_TRUE(parsed.ok) << entry.path().lexically_relative(extracted.path()) << ": " << parsed.error;
    }
    EXPECT_GE(partCount, 10);

    const std::string xml = readFile(extracted / "word/document.xml");
    EXPECT_NE(xml.find(kFirstHeading), std::string::npos) << xml;
    EXPECT_NE(xml.find(kSecondHeading), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:tab/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:tab w:val=\"left\""), std::string::npos) << xml;

    // The second page's heading closes its own one-column section before
    // the columns; the body ends with the final, two-column section.
    const size_t secondHeading = xml.find(kSecondHeading);
    EXPECT_TRUE(hasSectionBreakInParagraph(xml, secondHeading, xml.find(kColumnLines[0], secondHeading))) << xml;
    EXPECT_GE(occurrences(xml, "<w:sectPr"), 3u);
    const size_t bodyEnd = xml.rfind("</w:body>");
    ASSERT_NE(bodyEnd, std::string::npos);
    const size_t finalSection = xml.rfind("<w:sectPr", bodyEnd);
    ASSERT_NE(finalSection, std::string::npos);
    EXPECT_LT(xml.rfind("</w:p>", bodyEnd), finalSection) << "the final section lies outside paragraphs";
    EXPECT_EQ(xml.rfind("</w:sectPr>", bodyEnd) + 11, bodyEnd) << "the body ends with its final section";
    EXPECT_NE(xml.find("<w:cols w:num=\"2\"", finalSection), std::string::npos) << xml.substr(finalSection);
    EXPECT_TRUE(xml.find("<v:textbox") != std::string::npos || xml.find("<w:txbxContent") != std::string::npos) << xml;
    EXPECT_NE(xml.find("CONFIDENTIAL"), std::string::npos);

    const std::string paragraphs =
        run("/usr/bin/python3 -c \"import sys, docx; "
            "print('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))\" " +
            quoted(output) + " 2>&1");
    if (paragraphs.find("No module named") != std::string::npos) GTEST_SKIP() << "python-docx is not installed";
    EXPECT_EQ(paragraphs.rfind("(failed)", 0), std::string::npos) << paragraphs;
    EXPECT_NE(paragraphs.find(kFirstHeading), std::string::npos) << paragraphs;
    EXPECT_NE(paragraphs.find(kSecondHeading), std::string::npos) << paragraphs;
    EXPECT_NE(paragraphs.find("Total revenue\t4,250,000"), std::string::npos) << paragraphs;
}

}  // namespace qd_docx_two_page_package_test
