/*
 * Converts small generated PDFs to docx and txt and checks the written output, the message the run
 * ends with and what stays on disk. Most tests make a whole run and then read the delegate's end
 * result; the last two call the exporter's steps themselves, in the order begin, pages, append,
 * end. Source, output and work folder share one temporary folder, so a dot entry left there gives
 * away a work folder that was not removed. The page order in the list, not the page number,
 * decides the order of the output.
 */
#include "converter/QdDocxPDFExporter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ExporterConversion.h"
#include "PdfFileBuilder.h"
#include "RecordingDelegate.h"
#include "TestFiles.h"
#include "XmlCheck.h"
#include "converter/QdPDFConverterMultiThread.h"
#include "converter/QdPageRange.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_docx_pdf_exporter_test {

namespace fs = std::filesystem;

// Pages that each show "Page N".
std::string textDocument(int pageCount) {
    return pagesOfText(pageCount, "");
}

QdString* text(const std::string& value) {
    return QdString::stringWithUTF8String(value.c_str());
}

// Page numbers start at 1: a count of 3 gives {1, 2, 3}, and 0 gives an empty list.
std::vector<int32_t> pagesUpTo(int count) {
    std::vector<int32_t> pages;
    for (int page = 1; page <= count; ++page) pages.push_back(page);
    return pages;
}

// The options, converter, delegate and exporter are inherited from ExporterConversion. As a base
// class it is built before the pool and the folder below and destroyed after them.
class QdDocxPDFExporterTest : public testing::Test, protected ExporterConversion {
protected:
    // The name is fixed, so a second call in one test replaces the first source.
    std::string writeDocument(int pageCount) {
        const fs::path path = folder / "source.pdf";
        writeFile(path, textDocument(pageCount));
        return path.string();
    }

    // A part of a .docx package.
    std::string part(const fs::path& package, const char* name) {
        const fs::path extracted = folder / "extracted";
        // The quotes let the paths hold spaces, but a path with a single quote in it would end the
        // argument early.
        const std::string command =
            "unzip -p '" + package.string() + "' " + name + " >'" + extracted.string() + "' 2>/dev/null";
        // A failed unzip gives an empty string. A search for something absent would pass on that,
        // so the tests also parse the XML or look for text that must be there.
        return std::system(command.c_str()) == 0 ? readFile(extracted) : std::string();
    }

    // Looks at the top level only. The iterator leaves out "." and "..", so a leading dot is a
    // real entry.
    bool hiddenEntriesIn(const fs::path& directory) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.path().filename().string()[0] == '.') return true;
        }
        return false;
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

TEST_F(QdDocxPDFExporterTest, JoinsThePagesInListOrderIntoAPackage) {
    // With several threads the pages can finish in another order than the list's, which is what
    // the join has to undo.
    options.threadMax = 4;
    const fs::path output = folder / "out.docx";
    convert(writeDocument(9), {9, 2, 5, 1, 3, 8, 4, 7, 6}, "docx", output);
    ASSERT_TRUE(delegate.end().succeeded) << delegate.end().message;
    EXPECT_TRUE(exporter.outputFinished());
    EXPECT_EQ(exporter.document(), nullptr);

    const std::string xml = part(output, "word/document.xml");
    const ParsedXML parsed = parseXML(xml, true);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    size_t previous = 0;
    for (const int page : {9, 2, 5, 1, 3, 8, 4, 7, 6}) {
        // The "<" ties the number to the end of its text, so "Page 1<" cannot match inside "Page
        // 12<".
        const size_t at = xml.find("Page " + std::to_string(page) + "<");
        ASSERT_NE(at, std::string::npos) << page;
        // Rising positions prove the order: 9 comes before 2, 2 before 5, and so on through the
        // list.
        EXPECT_GT(at, previous) << page;
        previous = at;
    }
    EXPECT_EQ(xml.find("docPr"), std::string::npos) << "w:body has no w:docPr";
    EXPECT_FALSE(hiddenEntriesIn(folder.path())) << "the work folder is gone";
}

TEST_F(QdDocxPDFExporterTest, TextOutputJoinsPartsWithoutSeparators) {
    options.threadMax = 3;
    const fs::path output = folder / "out.txt";
    convert(writeDocument(5), {4, 5, 1}, "txt", output);
    ASSERT_TRUE(delegate.end().succeeded) << delegate.end().message;
    const std::string written = readFile(output);
    // A text that is not found gives npos, the largest size_t, so a missing Page 4 or Page 5 fails
    // one of these two comparisons.
    EXPECT_LT(written.find("Page 4"), written.find("Page 5"));
    EXPECT_LT(written.find("Page 5"), written.find("Page 1"));
    EXPECT_EQ(written.find("Page 2"), std::string::npos);
    EXPECT_EQ(written.find('>'), std::string::npos);
    EXPECT_FALSE(hiddenEntriesIn(folder.path()));
}

TEST_F(QdDocxPDFExporterTest, AFailedPageIsNamedAndTheLaterPagesStillJoin) {
    // The reader gives a blank page for a broken page dictionary, so the
    // failures are made here, in front of the real page step.
    class FailingExporter : public QdDocxPDFExporter {
    public:
        // Pages 2 and 4 fail without reaching the base class, so no part is written for them. The
        // override keeps no state, so two threads can call it without a lock.
        bool convertPDFPage(PdfPageObject* page, int32_t pageNumber, int32_t position, int32_t total,
                            const QdCancelHandle& cancel) override {
            if (pageNumber == 2 || pageNumber == 4) return false;
            return QdDocxPDFExporter::convertPDFPage(page, pageNumber, position, total, cancel);
        }
    } failing;
    // This exporter is not the fixture's, so it has to be given the options by hand.
    failing.options = &options;
    options.threadMax = 2;
    const fs::path output = folder / "out.docx";
    converter.convertPDF(&failing, text(writeDocument(5)), nullptr, pageListWithPages(pagesUpTo(5)), text("docx"),
                         text(output.string()), &options);
    // The results may be read only after the run has ended, and the local exporter has to live
    // until then.
    ASSERT_TRUE(delegate.waitForEnds());
    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().message, "Failed to convert pages: 2, 4.");
    // Success and a finished output are separate: the run fails, yet pages 1, 3 and 5 are
    // delivered.
    EXPECT_TRUE(failing.outputFinished());
    const std::string xml = part(output, "word/document.xml");
    EXPECT_TRUE(parseXML(xml, true).ok);
    EXPECT_LT(xml.find("Page 1<"), xml.find("Page 3<"));
    EXPECT_LT(xml.find("Page 3<"), xml.find("Page 5<"));
    EXPECT_EQ(xml.find("Page 2<"), std::string::npos);
}

TEST_F(QdDocxPDFExporterTest, ACancelledRunLeavesNoWorkFilesAndTheOldOutput) {
    options.threadMax = 2;
    const fs::path output = folder / "out.docx";
    writeFile(output, "the previous output");
    // Cancels from the first page callback, with most of the 30 pages still to come.
    delegate.onPage = [](QdPDFConverterMultiThread* running, int, int) { running->stopConversionIfNeed(); };
    convert(writeDocument(30), pagesUpTo(30), "docx", output);
    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().message, "PDF conversion has been canceled.");
    EXPECT_FALSE(exporter.outputFinished());
    EXPECT_EQ(exporter.document(), nullptr);
    EXPECT_EQ(readFile(output), "the previous output");
    EXPECT_FALSE(hiddenEntriesIn(folder.path()));
}

TEST_F(QdDocxPDFExporterTest, StepByStepWithAPartThatCannotBeRead) {
    const fs::path output = folder / "steps.docx";
    QdPdfDocument document(text(writeDocument(3)), converter.strMapFile(), nullptr, nullptr);
    ASSERT_TRUE(document.isOk());
    EXPECT_EQ(exporter.appendedPageCount(), 0);
    ASSERT_TRUE(exporter.convertPDFBegin(text("docx"), text(output.string()), 3));
    // Copied, because the path is needed after convertPDFEnd, when the document can no longer be
    // asked.
    const std::string work = exporter.document()->workFolder()->UTF8String();
    EXPECT_TRUE(fs::is_directory(work));

    // The failed call does not use up position 1, which is converted successfully further down.
    EXPECT_FALSE(exporter.convertPDFPage(nullptr, 1, 1, 3, QdCancelHandle::none()));
    ASSERT_TRUE(exporter.convertPDFPage(document.getPage(3), 3, 2, 3, QdCancelHandle::none()));
    // Position 2 is ready but position 1 is not, so nothing can be joined yet.
    EXPECT_FALSE(exporter.appendFinishedPages());
    // Part files are named after the position in the list, not the PDF page: page 3 was converted
    // at position 2, so its part is page-2.xml.
    fs::remove(fs::path(work) / "word/page-2.xml");
    ASSERT_TRUE(exporter.convertPDFPage(document.getPage(1), 1, 1, 3, QdCancelHandle::none()));
    EXPECT_EQ(exporter.writtenPageCount(), 2);
    EXPECT_TRUE(exporter.appendFinishedPages());
    // The unreadable part counts as dealt with, so it does not hold up the positions after it.
    EXPECT_EQ(exporter.appendedPageCount(), 2);
    exporter.skipFailedPage(3);
    // The count goes from 2 to 3 although the call returns false, so the return value does not
    // tell whether all positions are used up.
    EXPECT_FALSE(exporter.appendFinishedPages());
    EXPECT_EQ(exporter.appendedPageCount(), 3);

    EXPECT_FALSE(exporter.convertPDFEnd()) << "a page is missing";
    // The message names the PDF page, 3, and not its position, 2.
    EXPECT_EQ(exporter.failureMessage(), "Failed to join page: 3.");
    EXPECT_TRUE(exporter.outputFinished()) << "the other pages are in the output";
    EXPECT_FALSE(fs::exists(work));
    const std::string xml = part(output, "word/document.xml");
    EXPECT_TRUE(parseXML(xml, true).ok);
    EXPECT_NE(xml.find("Page 1<"), std::string::npos);
    EXPECT_EQ(xml.find("Page 3<"), std::string::npos);
}

TEST_F(QdDocxPDFExporterTest, FeaturesNotBuiltAreRefusedAtTheBeginStep) {
    const struct {
        const char* format;
        const char* message;
    } cases[] = {
        {"rtf", "The output format \"rtf\" is not available yet."},
        {"md", "The output format \"md\" is not available yet."},
    };
    for (const auto& example : cases) {
        // One exporter serves all the cases, so each refusal has to replace the message of the one
        // before.
        EXPECT_FALSE(exporter.convertPDFBegin(text(example.format), text((folder / "out.x").string()), 1));
        EXPECT_EQ(exporter.failureMessage(), example.message);
        EXPECT_EQ(exporter.document(), nullptr);
        EXPECT_FALSE(hiddenEntriesIn(folder.path())) << example.format;
    }
    // Ending without a begun document fails too, and still leaves a message.
    EXPECT_FALSE(exporter.convertPDFEnd());
    EXPECT_FALSE(exporter.failureMessage().empty());

    // A document left unfinished is discarded with its work folder.
    ASSERT_TRUE(exporter.convertPDFBegin(text("docx"), text((folder / "a.docx").string()), 1));
    // Taken before the next begin, after which the exporter's document is the new one.
    const std::string first = exporter.document()->workFolder()->UTF8String();
    ASSERT_TRUE(exporter.convertPDFBegin(text("docx"), text((folder / "b.docx").string()), 1));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::is_directory(exporter.document()->workFolder()->UTF8String()));
    // A begin that succeeds clears the message left by the earlier failures.
    EXPECT_EQ(exporter.failureMessage(), "");
}

}  // namespace qd_docx_pdf_exporter_test
