#include "docx/model/QdDocxPackage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StandInPage.h"
#include "TestFiles.h"
#include "XmlCheck.h"
#include "docx/model/QdDocxDocument.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_package_test {

namespace fs = std::filesystem;

namespace {

// The length is passed in bytes, so a UTF-8 name counts its encoded size and not its characters.
QdRef<QdString> makeString(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

// The template folder can be replaced, which lets a test point at an empty one and make
// finishDocument fail for want of a template.
std::unique_ptr<QdDocxDocument> makeDocument(const fs::path& output, int32_t pageCount,
                                             const std::string& templates = QD_TEST_TEMPLATE_FOLDER) {
    auto document =
        std::make_unique<QdDocxDocument>(makeString("docx").get(), makeString(output.string()).get(), pageCount);
    document->setTemplateFolder(makeString(templates).get());
    return document;
}

// What the exporter does: every page written from its own worker and the
// finished parts appended, then the main part completed.
void convertPages(QdDocxDocument* document, const std::vector<std::string>& texts) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller still
    // goes on to finishDocument.
    ASSERT_TRUE(document->beginDocument()) << document->errorMessage();
    std::vector<std::thread> workers;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The index is captured by value because i changes as the loop goes on; texts is captured
        // by reference, which holds only because all workers are joined before this function
        // returns.
        workers.emplace_back([document, &texts, i] {
            QdAutoReleasePoolScope pool;
            // Page numbers start at 1. Workers may finish in any order, so the page number and not
            // the time of writing has to decide the place in the document.
            StandInPage page(static_cast<int32_t>(i + 1), texts[i]);
            EXPECT_TRUE(document->writePage(&page));
            document->appendFinishedPages();
        });
    }
    for (auto& worker : workers) worker.join();
    // One more call after the joins picks up any finished pages that no worker has appended,
    // before the main part is closed.
    document->appendFinishedPages();
    ASSERT_TRUE(document->documentWriter()->close());
}

// Returns what the command wrote to standard output, so callers add 2>&1 when they want error text
// too. A non-zero exit puts "(failed) " in front, so a comparison with an empty string fails even
// if the command printed nothing.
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
    // The shell's exit status gives the answer; both output streams are discarded to keep the test
    // log quiet.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether the element holds a UTC time of the form 2024-05-01T08:30:00Z.
bool holdsW3CDTFTime(const std::string& xml, const std::string& element) {
    const std::string start = "<" + element + " xsi:type=\"dcterms:W3CDTF\">";
    const size_t at = xml.find(start);
    if (at == std::string::npos) return false;
    const std::string shape = "####-##-##T##:##:##Z</" + element + ">";
    // substr stops at the end of the text, so a truncated element gives a shorter string; the
    // length check keeps the loop from reading beyond it.
    const std::string text = xml.substr(at + start.size(), shape.size());
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // A # in the shape stands for one digit, and every other character must match exactly.
        // Only the form is checked, not whether the digits make a real date.
        if (shape[i] == '#' ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    }
    return true;
}

// Single quotes keep the shell from acting on characters such as the & in a&b.docx. The path
// itself must not contain a single quote.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Everything beside the output other than what the test put there itself.
std::set<std::string> namesIn(const fs::path& folder) {
    // Directory iteration has no fixed order; a set makes the comparison independent of it.
    // Subfolders are listed by name but not entered.
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

// A 1 × 1 PNG image.
const std::string kPNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0"
    "\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

}  // namespace

TEST(QdDocxPackageTest, APackageOfTwoPagesOpensAndEveryPartIsWellFormed) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // The ampersand is there to test escaping: the file name becomes the title in core.xml.
    const fs::path output = folder / "a&b.docx";
    auto document = makeDocument(output, 2);
    const fs::path media = fs::path(document->workFolder()->UTF8String()) / "tempMedia";
    // The picture is placed in the work folder before beginDocument runs, so beginDocument must
    // leave existing media alone.
    writeFile(media / "IMG_one.png", kPNG);
    convertPages(document.get(), {"first page", "second page"});
    // The ID is copied into a std::string before the temporary reference is released at the end of
    // the statement. The relationship has to be added before finishDocument, whose package must
    // contain it.
    const std::string imageId =
        QdRef<QdString>::adopt(document->addImageRelationship(makeString((media / "IMG_one.png").string()).get()))
            ->UTF8String();

    ASSERT_TRUE(document->finishDocument()) << document->errorMessage();
    // Success removes the work folder, and nothing but the package remains beside the output.
    EXPECT_FALSE(fs::exists(document->workFolder()->UTF8String()));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"a&b.docx"}));

    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    // unzip -t checks the stored checksums and with -qq prints nothing when all is well, so any
    // output is a failure.
    EXPECT_EQ(run("unzip -tqq " + quoted(output) + " 2>&1"), "");
    const std::set<std::string> expected = {
        "[Content_Types].xml",   "_rels/.rels",          "docProps/app.xml",
        "docProps/core.xml",     "word/document.xml",    "word/_rels/document.xml.rels",
        "word/fontTable.xml",    "word/settings.xml",    "word/styles.xml",
        "word/theme/theme1.xml", "word/webSettings.xml", "word/media/IMG_one.png",
    };
    std::set<std::string> entries;
    std::string listing = run("unzip -Z1 " + quoted(output));
    // Takes one entry name per line. Comparing whole sets afterwards catches an extra part as well
    // as a missing one.
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        entries.insert(listing.substr(start, end - start));
    }
    EXPECT_EQ(entries, expected);

    TemporaryFolder extracted;
    ASSERT_EQ(run("unzip -qq " + quoted(output) + " -d " + quoted(extracted.path())), "");
    for (const std::string& name : expected) {
        if (name.find("media/") != std::string::npos) continue;
        const std::string part = readFile(extracted / name);
        // rfind with position 0 tests only the start of the text: the byte order mark and the XML
        // declaration must come before anything else.
        EXPECT_EQ(part.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"", 0), 0u) << name;
        const ParsedXML parsed = parseXML(part, true);
        EXPECT_TRUE(parsed.ok) << name << ": " << parsed.error;
    }
    EXPECT_EQ(readFile(extracted / "word/media/IMG_one.png"), kPNG);

    const std::string core = readFile(extracted / "docProps/core.xml");
    // The title is the file name without its extension, with & written as an entity.
    EXPECT_NE(core.find("<dc:title>a&amp;b</dc:title>"), std::string::npos) << core;
    EXPECT_TRUE(holdsW3CDTFTime(core, "dcterms:created")) << core;
    EXPECT_TRUE(holdsW3CDTFTime(core, "dcterms:modified")) << core;
    const std::string rels = readFile(extracted / "word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("<Relationship Id=\"rId_1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/styles\" Target=\"styles.xml\"/>"),
              std::string::npos);
    // The closing quote belongs to the search text, so an ID that merely begins with the same
    // characters does not match.
    EXPECT_NE(rels.find("<Relationship Id=\"" + imageId + "\""), std::string::npos) << rels;
    const std::string fonts = readFile(extracted / "word/fontTable.xml");
    EXPECT_NE(fonts.find("<w:font w:name=\"Arial\"><w:pitch w:val=\"variable\"/><w:altName w:val=\"Arial\"/>"
                         "<w:charset w:val=\"0\"/><w:family w:val=\"swiss\"/></w:font>"),
              std::string::npos)
        << fonts;

    // Opens the package with an independent reader. Joining the paragraphs with | shows that page
    // one comes before page two, whichever worker finished first; the final newline comes from
    // print.
    const std::string paragraphs =
        run("/usr/bin/python3 -c \"import sys, docx; "
            "print('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))\" " +
            quoted(output) + " 2>&1");
    if (paragraphs.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-docx is not installed";
    EXPECT_EQ(paragraphs, "first page|second page\n");
}

TEST(QdDocxPackageTest, TheBuildPutsTheTemplatePartsBesideTheProgram) {
    QdAutoReleasePoolScope pool;
    const std::string folder = docxTemplateFolder()->UTF8String();
    // Only the end of the path is compared, since the part before it depends on where the program
    // was built.
    EXPECT_TRUE(folder.ends_with("/Resources.bundle/QdPDF2Word.bundle/XML")) << folder;
    for (const char* name : {kStylesTemplateName, kThemeTemplateName, kWebSettingsTemplateName}) {
        // The copies beside the program must equal the source templates byte for byte, so an
        // outdated copy fails here.
        EXPECT_EQ(readFile(fs::path(folder) / name), readFile(fs::path(QD_TEST_TEMPLATE_FOLDER) / name)) << name;
    }
}

TEST(QdDocxPackageTest, TemplatePartsDefineWhatTheWritersUse) {
    const struct {
        const char* name;
        std::vector<std::string> elements;
    } templates[] = {
        {kStylesTemplateName, {"w:docDefaults", "w:styleId=\"Normal\"", "w:styleId=\"TableGrid\"", "w:tblBorders"}},
        {kThemeTemplateName, {"<a:clrScheme", "<a:fontScheme", "<a:fmtScheme", "<a:bgFillStyleLst>"}},
        {kWebSettingsTemplateName, {"<w:webSettings"}},
    };
    // Each template has to parse first, then contain each listed fragment. The fragments are
    // searched in the raw text, so a change of quotes or prefix in a template fails too, even
    // where the XML means the same.
    for (const auto& part : templates) {
        const std::string xml = readFile(fs::path(QD_TEST_TEMPLATE_FOLDER) / part.name);
        const ParsedXML parsed = parseXML(xml, true);
        EXPECT_TRUE(parsed.ok) << part.name << ": " << parsed.error;
        for (const std::string& element : part.elements) {
            EXPECT_NE(xml.find(element), std::string::npos) << part.name << " lacks " << element;
        }
    }
}

TEST(QdDocxPackageTest, AFailedPackageLeavesThePreviousOutputIntact) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    TemporaryFolder noTemplates;
    const fs::path output = folder / "out.docx";
    writeFile(output, "previous output");

    // The template folder is empty. The pages still convert, and the lack shows only in
    // finishDocument.
    auto missingTemplate = makeDocument(output, 1, noTemplates.path().string());
    convertPages(missingTemplate.get(), {"text"});
    EXPECT_FALSE(missingTemplate->finishDocument());
    EXPECT_NE(missingTemplate->errorMessage().find("Missing template part"), std::string::npos)
        << missingTemplate->errorMessage();

    auto missingMedia = makeDocument(output, 1);
    convertPages(missingMedia.get(), {"text"});
    // The missing picture is accepted here and reported by finishDocument, by name. The returned
    // ID is not needed, and adopt releases it at once.
    QdRef<QdString>::adopt(missingMedia->addImageRelationship(makeString((folder / "gone.png").string()).get()));
    EXPECT_FALSE(missingMedia->finishDocument());
    EXPECT_NE(missingMedia->errorMessage().find("gone.png"), std::string::npos) << missingMedia->errorMessage();

    EXPECT_EQ(readFile(output), "previous output");
    // Both documents are still in scope, so the work folders must have been removed by
    // finishDocument itself and not by a destructor.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"out.docx"}));
}

TEST(QdDocxPackageTest, AnUnwritableOutputPlaceFailsWithoutLeavingFiles) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;

    // The output's folder cannot exist: a file has its name.
    writeFile(folder / "blocker", "a file");
    auto blocked = makeDocument(folder / "blocker/out.docx", 1);
    EXPECT_FALSE(blocked->beginDocument());
    // Calling finishDocument after a failed beginDocument is allowed; it has to return false and
    // leave an error message to read.
    EXPECT_FALSE(blocked->finishDocument());
    EXPECT_FALSE(blocked->errorMessage().empty());

    // The output's name is taken by a folder: the archive cannot replace it.
    writeFile(folder / "taken.docx/keep.txt", "kept");
    auto taken = makeDocument(folder / "taken.docx", 1);
    // Here the work folder can be created and the pages convert; the failure comes only when the
    // archive is to take its final name.
    convertPages(taken.get(), {"text"});
    EXPECT_FALSE(taken->finishDocument());
    EXPECT_EQ(taken->errorMessage(),
              "Cannot write the output file " + (folder / "taken.docx").string() + ": Is a directory");
    EXPECT_EQ(readFile(folder / "taken.docx/keep.txt"), "kept");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"blocker", "taken.docx"}));
}

TEST(QdDocxPackageTest, AReadOnlyOutputFolderKeepsItsPreviousOutput) {
    // The superuser can write despite the mode bits, so the expected failure would not occur.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const fs::path locked = folder / "locked";
    writeFile(locked / "out.docx", "previous output");
    // Read and execute still allow listing the folder and opening files in it, but creating or
    // removing an entry needs write permission.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    auto readOnly = makeDocument(locked / "out.docx", 1);
    EXPECT_FALSE(readOnly->beginDocument());
    EXPECT_EQ(readOnly->errorMessage(), "Cannot create the work folder in " + locked.string() + ": Permission denied");
    EXPECT_FALSE(readOnly->finishDocument());
    // Write permission must come back before the temporary folder is cleaned up, or out.docx could
    // not be deleted. The checks above are EXPECTs so that a failure among them still reaches this
    // line.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(readFile(locked / "out.docx"), "previous output");
    EXPECT_EQ(namesIn(locked), (std::set<std::string>{"out.docx"}));
}

TEST(QdDocxPackageTest, ALongUnicodeOutputNameStillGivesAPackage) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::string name;
    // Each character takes 3 bytes in UTF-8, so the name has 240 bytes, or 245 with .docx. File
    // systems commonly allow 255, which leaves little room for a temporary name made by
    // lengthening the output's name.
    for (int i = 0; i < 80; ++i) name += "日";
    const fs::path output = folder / (name + ".docx");
    auto document = makeDocument(output, 1);
    convertPages(document.get(), {"text"});
    ASSERT_TRUE(document->finishDocument()) << document->errorMessage();
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{name + ".docx"}));
    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    EXPECT_EQ(run("unzip -tqq " + quoted(output) + " 2>&1"), "");
}

}  // namespace qd_docx_package_test
