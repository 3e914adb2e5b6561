/*
 * Follows a document from its hidden work folder to the finished output. Pages are written as
 * separate part files, in whatever order and on whatever thread they come, and appendFinishedPages
 * joins them to the main file by position, stopping at the first position that is neither written
 * nor skipped. The order of calls is beginDocument, then writePage and appendFinishedPages as
 * often as needed, then finishDocument, which puts the output in place. Tests that want to read
 * the main part of a docx close its writer themselves instead and inflate it from the work folder.
 */
#include "docx/model/QdDocxDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <zlib.h>

#include "InflateSegment.h"
#include "StandInPage.h"
#include "TestFiles.h"
#include "XmlCheck.h"
#include "docx/model/QdDocxPagePart.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdPDFOptions.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdTextUtils.h"

namespace qd_docx_document_test {

namespace fs = std::filesystem;

namespace {

QdRef<QdString> makeString(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

// The document hands the caller's measurer itself to the page writers, not a copy, so a measurer
// passed in here must outlive the document.
std::unique_ptr<QdDocxDocument> makeDocument(const char* format, const fs::path& output, int32_t pageCount,
                                             const QdTextMeasurer& measurer = QdTextMeasurer::standIn()) {
    auto document = std::make_unique<QdDocxDocument>(makeString(format).get(), makeString(output.string()).get(),
                                                     pageCount, measurer);
    document->setTemplateFolder(makeString(QD_TEST_TEMPLATE_FOLDER).get());
    return document;
}

// Takes over the reference that the relationship calls return to their caller, so it is released
// here. A null result becomes "(null)".
std::string take(QdString* string) {
    const QdRef<QdString> owned = QdRef<QdString>::adopt(string);
    return owned ? owned->UTF8String() : "(null)";
}

bool isWellFormedUTF8(const std::string& text) {
    return checkUTF8(text.c_str()) & 1;
}

const std::string kBOM = "\xEF\xBB\xBF";

// word/document.xml of a closed main writer, inflated; its CRC-32 and length
// must be what the document hands to the zip writer.
std::string mainPart(const QdDocxDocument& document) {
    const std::string data = readFile(fs::path(document.workFolder()->UTF8String()) / "word/document.xml");
    const std::optional<std::string> xml = inflateRaw(data);
    EXPECT_TRUE(xml.has_value()) << "word/document.xml is not a deflate segment";
    // EXPECT_TRUE records the failure but goes on, so this return keeps the empty optional from
    // being read.
    if (!xml) return {};
    // Size and checksum describe the XML before compression, so they are compared with the
    // inflated text and not with the file's bytes.
    const QdDeflatedContent content = document.documentContent();
    EXPECT_EQ(content.size, xml->size());
    EXPECT_EQ(content.crc, crc32_z(0, reinterpret_cast<const Bytef*>(xml->data()), xml->size()));
    return *xml;
}

// A page that notes what the context its part's writer carries holds, and
// writes nothing.
class ContextNotingPage : public QdDocxPagePart {
public:
    explicit ContextNotingPage(int32_t position) : position_(position) {}

    int32_t pagePosition() const override { return position_; }
    void writeDocxPart(QdXMLFileWriter* writer) override { note(*writer); }
    void writeTextPart(QdTextFileWriter* writer) override { note(*writer); }
    void writeHTMLPart(QdHTMLFileWriter* writer) override { note(*writer); }

    // These defaults match no written page, so a part that was never written fails the checks on
    // all three.
    const QdPDFOptions* options = nullptr;
    const QdTextMeasurer* measurer = nullptr;
    int64_t firstShapeNumber = 0;

private:
    void note(const QdFileWriter& writer) {
        QdDocxWriteContext& context = QdDocxWriteContext::of(writer);
        options = context.options();
        measurer = &context.measurer();
        // Taking a number moves the counter on, so this is the context's first one as long as
        // nothing has drawn from it before.
        firstShapeNumber = context.nextShapeNumber();
    }

    int32_t position_;
};

}  // namespace

TEST(QdDocxDocumentTest, WorkFolderIsANewHiddenFolderOfThisRunBesideTheOutput) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const std::string base = folder.path().string();
    const std::string ascii130(130, 'a');
    std::string wide;
    for (int i = 0; i < 80; ++i) wide += "日";
    // A backslash separates folders just as a slash does. Names are cut at 128 characters, so the
    // 130 letters lose two of their own and the extension. The wide name keeps 66 characters of 3
    // bytes, 198 in all, because a 67th would make 201.
    const struct {
        std::string output;
        std::string workFolderName;
    } cases[] = {
        {base + "/Report.docx", base + "/.Report.docx"},
        {base + "/sub\\Report.docx", base + "/sub/.Report.docx"},
        {base + "/" + ascii130 + ".docx", base + "/." + ascii130.substr(0, 128)},
        // 85 characters, 245 bytes: cut to whole characters within 200 bytes.
        {base + "/" + wide + ".docx", base + "/." + wide.substr(0, 198)},
        // Never the output folder itself nor its parent.
        {base + "/", base + "/.document"},
        {base + "/.", base + "/.document"},
    };
    // The process id follows the name between two dots. After it come two fields of eight
    // characters with one character between them, which gives the 8 + 1 + 8 below.
    const std::string process = "." + std::to_string(getpid()) + ".";
    for (const auto& example : cases) {
        const auto document = makeDocument("docx", example.output, 1);
        const std::string work = document->workFolder()->UTF8String();
        EXPECT_EQ(work.rfind(example.workFolderName + process, 0), 0u) << work;
        EXPECT_EQ(work.size(), example.workFolderName.size() + process.size() + 8 + 1 + 8) << "host, random: " << work;
        EXPECT_TRUE(isWellFormedUTF8(work)) << example.output;
        EXPECT_TRUE(fs::is_directory(work)) << example.output;
        EXPECT_FALSE(document->hasFailed()) << document->errorMessage();
    }

    // Two runs for one output never share a folder, and what a user keeps
    // under the old work folder names stays as it was.
    writeFile(base + "/.Again.docx/kept/page-1.xml", "the user's");
    writeFile(base + "/.Again.txt", "the user's");
    // All three documents stay alive together, so their folders must exist side by side.
    const auto first = makeDocument("docx", base + "/Again.docx", 1);
    const auto second = makeDocument("docx", base + "/Again.docx", 1);
    const auto text = makeDocument("txt", base + "/Again.txt", 1);
    // The std::string makes this compare the text; two plain char pointers would be compared by
    // address.
    EXPECT_NE(std::string(first->workFolder()->UTF8String()), second->workFolder()->UTF8String());
    EXPECT_EQ(readFile(base + "/.Again.docx/kept/page-1.xml"), "the user's");
    EXPECT_EQ(readFile(base + "/.Again.txt"), "the user's");
}

TEST(QdDocxDocumentTest, AWorkFolderThatCannotBeMadeSaysWhy) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    writeFile(folder / "file", "in the way");
    // The output's parent is a regular file, so no folder can be made in it. The constructor keeps
    // the reason, and each later step returns false instead of working without a folder.
    auto document = makeDocument("docx", folder / "file" / "out.docx", 1);
    EXPECT_EQ(document->errorMessage(),
              "Cannot create the work folder in " + (folder / "file").string() + ": Not a directory");
    EXPECT_EQ(std::string(document->workFolder()->UTF8String()), "") << "nothing to remove";
    EXPECT_FALSE(document->beginDocument());
    StandInPage page(1, "text");
    EXPECT_FALSE(document->writePage(&page));
    EXPECT_FALSE(document->finishDocument());
    EXPECT_EQ(readFile(folder / "file"), "in the way");
}

TEST(QdDocxDocumentTest, APartThatCannotBeWrittenSaysWhy) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto document = makeDocument("docx", folder / "out.docx", 2);
    ASSERT_TRUE(document->beginDocument());
    const fs::path work = document->workFolder()->UTF8String();
    // A folder stands where the part of page 2 belongs, so opening that file for writing fails
    // even though the work folder itself is fine.
    fs::create_directories(work / "word/page-2.xml");
    StandInPage page(2, "text");
    EXPECT_FALSE(document->writePage(&page));
    EXPECT_EQ(document->errorMessage(),
              "Cannot write the part of page 2 to " + (work / "word/page-2.xml").string() + ": Is a directory");
}

TEST(QdDocxDocumentTest, AWorkFolderThatDisappearedFailsTheDocument) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto document = makeDocument("docx", folder / "out.docx", 1);
    ASSERT_TRUE(document->beginDocument());
    StandInPage page(1, "text");
    ASSERT_TRUE(document->writePage(&page));
    EXPECT_EQ(document->appendFinishedPages(), 1);
    // The main file is still open here. On Unix systems a removed file that is open can go on
    // being written without an error, so finishing has to notice the loss of the folder itself.
    fs::remove_all(document->workFolder()->UTF8String());
    EXPECT_FALSE(document->finishDocument()) << "the package would lack its pages";
    EXPECT_NE(document->errorMessage().find("has disappeared"), std::string::npos) << document->errorMessage();
    EXPECT_FALSE(fs::exists(folder / "out.docx"));
}

// Parts written at once on several workers each get a context of their own,
// with the document's options and measurer, whose shape numbers start from
// the page's position.
TEST(QdDocxDocumentTest, EveryPartIsWrittenWithAContextOfItsOwn) {
    for (const char* format : {"docx", "txt"}) {
        SCOPED_TRACE(format);
        QdAutoReleasePoolScope pool;
        TemporaryFolder folder;
        constexpr int kPages = 24;
        // Declared before the document so that they outlive it: the pages note the addresses of
        // these very objects.
        const QdTextMeasurer measurer;
        const QdPDFOptions options;
        const auto document = makeDocument(format, folder / "out", kPages, measurer);
        document->options = &options;
        ASSERT_TRUE(document->beginDocument()) << document->errorMessage();
        // Filled before the workers start, because growing the vector would move pages in use.
        // Afterwards each worker writes to different elements, so no lock is needed.
        std::vector<ContextNotingPage> pages;
        for (int position = 1; position <= kPages; ++position) pages.emplace_back(position);
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([&] {
                QdAutoReleasePoolScope workerPool;
                // Each index goes to one worker. A worker stops once it draws 24 or more, so the
                // counter ends at 28 with four workers.
                for (int i; (i = next++) < kPages;) EXPECT_TRUE(document->writePage(&pages[i]));
            });
        }
        for (auto& worker : workers) worker.join();
        for (const ContextNotingPage& page : pages) {
            EXPECT_EQ(page.options, &options) << page.pagePosition();
            EXPECT_EQ(page.measurer, &measurer) << page.pagePosition();
            // Page 1 starts at 4294967297 and page 2 at 8589934593. Each page so has 2^32 numbers
            // to itself, and ids stay distinct without a counter shared between threads. The cast
            // comes first because shifting a 32-bit value by 32 is undefined.
            EXPECT_EQ(page.firstShapeNumber, (int64_t{page.pagePosition()} << 32) + 1) << page.pagePosition();
        }
    }
}

TEST(QdDocxDocumentTest, PagesWrittenOnManyThreadsAreAppendedInPageOrder) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    constexpr int kPages = 60;
    const auto document = makeDocument("docx", folder / "out.docx", kPages);
    ASSERT_TRUE(document->beginDocument()) << document->errorMessage();

    std::vector<int> order(kPages);
    for (int i = 0; i < kPages; ++i) order[i] = i + 1;
    // The fixed seed gives the same page order on each run with a given standard library; the
    // thread timing still varies.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    std::atomic<int> next{0};
    std::atomic<int> appended{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t) {
        workers.emplace_back([&] {
            QdAutoReleasePoolScope workerPool;
            for (int i; (i = next++) < kPages;) {
                StandInPage page(order[i], "page " + std::to_string(order[i]));
                EXPECT_TRUE(document->writePage(&page));
                // A call may join parts that other workers wrote, or none at all. Since an append
                // follows each write, nothing is left over once the last worker is done, and the
                // counts add up to 60.
                appended += document->appendFinishedPages();
            }
        });
    }
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(appended.load(), kPages);
    EXPECT_EQ(document->writtenPageCount(), kPages);
    EXPECT_EQ(document->appendedPageCount(), kPages);
    // Closing also ends the body and document elements that are still open, and it leaves
    // word/document.xml in the work folder for mainPart to read.
    ASSERT_TRUE(document->documentWriter()->close());
    const std::string xml = mainPart(*document);
    EXPECT_EQ(xml.rfind(kBOM + "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><w:document xmlns:w=", 0),
              0u);
    EXPECT_TRUE(parseXML(xml, true).ok) << parseXML(xml, true).error;
    size_t previous = 0;
    for (int page = 1; page <= kPages; ++page) {
        // The closing tag belongs to the search text; without it "page 1" would also be found in
        // "page 10".
        const size_t at = xml.find("<w:t>page " + std::to_string(page) + "</w:t>");
        ASSERT_NE(at, std::string::npos) << page;
        EXPECT_GT(at, previous) << page;
        previous = at;
    }
    EXPECT_NE(xml.find("<w:body><w:p><w:r><w:t>page 1</w:t></w:r></w:p><w:p><w:r><w:t>page 2</w:t>"), std::string::npos)
        << "parts are fragments without declarations";
    // The parts that joined are gone but for the last one, the dictionary of
    // a part after it.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(document->workFolder()->UTF8String()) / "word")) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"document.xml", "page-" + std::to_string(kPages) + ".xml"}));
}

TEST(QdDocxDocumentTest, AppendingStopsAtTheFirstMissingPosition) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("txt", folder / "out.txt", 4);
    ASSERT_TRUE(document->beginDocument());
    // Positions 2 and 4 wait because 1 is missing. Writing 1 releases 1 and 2, and writing 3
    // releases 3 and 4.
    const struct {
        int32_t position;
        int32_t appended;
    } steps[] = {{2, 0}, {4, 0}, {1, 2}, {3, 2}};
    for (const auto& step : steps) {
        StandInPage page(step.position, "page " + std::to_string(step.position));
        ASSERT_TRUE(document->writePage(&page));
        EXPECT_EQ(document->appendFinishedPages(), step.appended) << step.position;
    }
    // A null page is refused without harm to the document, while a position beyond the page count
    // of 4 marks the whole document as failed.
    EXPECT_FALSE(document->writePage(nullptr));
    EXPECT_FALSE(document->hasFailed());
    StandInPage outside(5, "no such position");
    EXPECT_FALSE(document->writePage(&outside));
    EXPECT_TRUE(document->hasFailed());
}

TEST(QdDocxDocumentTest, ADocumentWithoutPagesStillHasAWellFormedBody) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("docx", folder / "out.docx", 3);
    ASSERT_TRUE(document->beginDocument());
    ASSERT_TRUE(document->documentWriter()->close());
    const std::string xml = mainPart(*document);
    const ParsedXML parsed = parseXML(xml, true);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // No part was joined, so the start tag of the body was still open when the writer closed and
    // became an empty element.
    EXPECT_NE(xml.find("xml:space=\"preserve\"><w:body/></w:document>"), std::string::npos) << xml;
}

TEST(QdDocxDocumentTest, RelationIDsAreUniqueWithinThePackage) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("docx", folder / "out.docx", 1);
    ASSERT_TRUE(document->beginDocument());
    // Neither call may leave an entry behind; the exact counts after the threads would show it.
    EXPECT_EQ(document->addImageRelationship(nullptr), nullptr);
    EXPECT_EQ(document->addImageRelationship(makeString("").get()), nullptr);

    constexpr int kThreads = 4;
    // 20,000 ids from 62^4: without the check, a repeat is all but certain.
    constexpr int kImagesPerThread = 5000;
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t. Each thread
        // fills its own list, so the lists need no lock.
        workers.emplace_back([&, t] {
            QdAutoReleasePoolScope workerPool;
            for (int i = 0; i < kImagesPerThread; ++i) {
                const std::string path = "/work/tempMedia/IMG_" + std::to_string(t) + "_" + std::to_string(i) + ".png";
                ids[t].push_back(take(document->addImageRelationship(makeString(path).get())));
            }
        });
    }
    for (auto& worker : workers) worker.join();

    std::set<std::string> distinct;
    for (const auto& list : ids) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kImagesPerThread));
    for (const std::string& id : distinct) {
        ASSERT_EQ(id.size(), 16u) << id;
        EXPECT_EQ(id.rfind("rId_", 0), 0u) << id;
        EXPECT_FALSE(std::all_of(id.begin() + 4, id.end(), ::isdigit)) << id << " could name a numbered relationship";
    }
    // A new docx document begins with five relationships of its own, so the images start at index
    // 5.
    EXPECT_EQ(document->relationships().size(), 5u + kThreads * kImagesPerThread);
    EXPECT_EQ(document->mediaFiles().size(), static_cast<size_t>(kThreads * kImagesPerThread));

    // The target keeps the bare file name, whichever slash the path uses, and equal names still
    // get separate ids.
    const std::string first = take(document->addImageRelationship(makeString("/a/IMG_same.png").get()));
    const std::string second = take(document->addImageRelationship(makeString("C:\\b\\IMG_same.png").get()));
    EXPECT_NE(first, second);
    const auto& relationships = document->relationships();
    EXPECT_EQ(relationships[relationships.size() - 2].target, "media/IMG_same.png");
    EXPECT_EQ(relationships.back().target, "media/IMG_same.png");
}

TEST(QdDocxDocumentTest, ReplacingAnImageKeepsMediaThatIsStillInUse) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("docx", folder / "out.docx", 1);
    ASSERT_TRUE(document->beginDocument());
    const auto shared = makeString("/m/IMG_A.png");
    const std::string firstUse = take(document->addImageRelationship(shared.get()));
    const std::string secondUse = take(document->addImageRelationship(shared.get()));
    const auto firstId = makeString(firstUse);
    const auto secondId = makeString(secondUse);
    // Sorted first because std::unique removes neighbouring repeats alone; a file used twice may
    // be listed twice.
    const auto media = [&] {
        std::vector<std::string> files = document->mediaFiles();
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
        return files;
    };

    // A replacement needs both the id and the path it points at now. The id survives and gets the
    // new target, while the old file leaves the media list only when no other relationship uses
    // it: A stays after the first replacement and goes with the second.
    EXPECT_EQ(take(document->replaceImageRelationship(shared.get(), firstId.get(), makeString("/m/IMG_C.png").get())),
              firstUse);
    EXPECT_EQ(media(), (std::vector<std::string>{"/m/IMG_A.png", "/m/IMG_C.png"})) << "the second use keeps A";
    EXPECT_EQ(document->relationships()[5].target, "media/IMG_C.png");

    EXPECT_EQ(take(document->replaceImageRelationship(shared.get(), secondId.get(), makeString("/m/IMG_D.png").get())),
              secondUse);
    EXPECT_EQ(media(), (std::vector<std::string>{"/m/IMG_C.png", "/m/IMG_D.png"}));

    // The id now points at IMG_D, not IMG_A; an unknown id matches nothing.
    EXPECT_EQ(document->replaceImageRelationship(shared.get(), secondId.get(), makeString("/m/IMG_E.png").get()),
              nullptr);
    EXPECT_EQ(document->replaceImageRelationship(shared.get(), makeString("rId_none").get(),
                                                 makeString("/m/IMG_E.png").get()),
              nullptr);
    EXPECT_EQ(document->replaceImageRelationship(nullptr, secondId.get(), shared.get()), nullptr);
    EXPECT_EQ(media(), (std::vector<std::string>{"/m/IMG_C.png", "/m/IMG_D.png"}));
}

TEST(QdDocxDocumentTest, LargestPageSizeIgnoresNaN) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("docx", folder / "out.docx", 1);
    document->updateMaxPageSize(612, 792);
    // Width and height are judged separately: the NaN width is passed over but the height of 900
    // counts. In the next call 300 is no larger than 612 and the NaN height is passed over.
    document->updateMaxPageSize(NAN, 900);
    document->updateMaxPageSize(300, NAN);
    EXPECT_FLOAT_EQ(document->maxPageWidth, 612);
    EXPECT_FLOAT_EQ(document->maxPageHeight, 900);
    // A stored NaN must give way to the next real size. A plain greater-than test against NaN is
    // false and would keep it forever.
    document->maxPageWidth = NAN;
    document->updateMaxPageSize(100, 100);
    EXPECT_FLOAT_EQ(document->maxPageWidth, 100);
}

TEST(QdDocxDocumentTest, TextOutputReplacesTheOldFileOnlyWhenComplete) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const fs::path output = folder / "out.txt";
    writeFile(output, "old");
    auto document = makeDocument("txt", output, 3);
    ASSERT_TRUE(document->beginDocument());
    // Page 3 waits, page 1 joins alone, and page 2 brings page 3 with it. The old file must
    // survive each of these steps, even the one after which all pages are joined.
    for (int position : {3, 1, 2}) {
        StandInPage page(position, "line " + std::to_string(position));
        ASSERT_TRUE(document->writePage(&page));
        document->appendFinishedPages();
        EXPECT_EQ(readFile(output), "old");
    }
    ASSERT_TRUE(document->finishDocument()) << document->errorMessage();
    // Copied because the document is destroyed before the path is checked.
    const std::string work = document->workFolder()->UTF8String();
    document.reset();
    EXPECT_EQ(readFile(output), kBOM + "line 1\nline 2\nline 3\n");
    EXPECT_FALSE(fs::exists(work));
}

TEST(QdDocxDocumentTest, ACancelledConversionLeavesTheOutputAlone) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const fs::path output = folder / "out.txt";
    writeFile(output, "old");
    auto document = makeDocument("txt", output, 2);
    ASSERT_TRUE(document->beginDocument());
    StandInPage page(1, "line 1");
    ASSERT_TRUE(document->writePage(&page));
    document->appendFinishedPages();
    const std::string work = document->workFolder()->UTF8String();
    // Destroying the document without finishDocument stands for the cancellation. The destructor
    // neither replaces the output nor removes the work folder.
    document.reset();
    EXPECT_EQ(readFile(output), "old");
    EXPECT_TRUE(fs::is_directory(work)) << "removed by its exporter, or by a later run once this process is gone";
}

TEST(QdDocxDocumentTest, FailuresAreReportedNotHidden) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // These formats are recognised, and pages are accepted and counted, but finishing must fail
    // rather than leave an empty or partial file.
    for (const char* format : {"rtf", "json", "md"}) {
        auto document = makeDocument(format, folder / "out.x", 1);
        ASSERT_TRUE(document->beginDocument());
        StandInPage page(1, "text");
        EXPECT_TRUE(document->writePage(&page));
        EXPECT_EQ(document->writtenPageCount(), 1);
        EXPECT_FALSE(document->finishDocument()) << format << ": no writer makes this output";
        EXPECT_FALSE(document->errorMessage().empty());
        EXPECT_FALSE(fs::exists(folder / "out.x"));
    }
    // An unknown format name falls back to docx.
    EXPECT_EQ(makeDocument("xyz", folder / "out.xyz", 1)->outputKind(), QdOutputDocx);

    auto document = makeDocument("docx", folder / "broken.docx", 2);
    ASSERT_TRUE(document->beginDocument());
    StandInPage good(2, "fine");
    // The third argument makes the page fail while it is written. Page 2 is complete but can't
    // join because position 1 is neither written nor skipped. Finishing then fails, makes no
    // output and removes the work folder.
    StandInPage broken(1, "broken", true);
    EXPECT_TRUE(document->writePage(&good));
    EXPECT_FALSE(document->writePage(&broken));
    EXPECT_NE(document->errorMessage().find("page 1"), std::string::npos) << document->errorMessage();
    EXPECT_EQ(document->appendFinishedPages(), 0);
    EXPECT_FALSE(document->finishDocument());
    EXPECT_FALSE(fs::exists(folder / "broken.docx"));
    EXPECT_FALSE(fs::exists(document->workFolder()->UTF8String()));
}

TEST(QdDocxDocumentTest, SkippedPositionsLetLaterPagesJoinInOrder) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("docx", folder / "out.docx", 4);
    ASSERT_TRUE(document->beginDocument());
    // Position 1 fails first: the body's start tag must still be closed by
    // the first part that is joined. Position 3 wrote a part before it
    // failed: that part stays out.
    for (int position : {2, 3, 4}) {
        StandInPage page(position, "page " + std::to_string(position));
        ASSERT_TRUE(document->writePage(&page));
    }
    // Position 1 is still open, so nothing joins. Once 1 and 3 are skipped, the next call joins 2
    // and 4 and returns 2, yet appendedPageCount is 4 because passed positions count too.
    // writtenPageCount stays at 3, since page 3 did write its part.
    EXPECT_EQ(document->appendFinishedPages(), 0);
    document->skipPage(3);
    document->skipPage(1);
    EXPECT_EQ(document->appendFinishedPages(), 2);
    EXPECT_EQ(document->appendedPageCount(), 4);
    EXPECT_EQ(document->writtenPageCount(), 3);

    // Ends the body and then the document element.
    document->documentWriter()->writeEndElement();
    document->documentWriter()->writeEndElement();
    ASSERT_TRUE(document->documentWriter()->close());
    const std::string xml = mainPart(*document);
    EXPECT_TRUE(parseXML(xml, true).ok) << parseXML(xml, true).error;
    EXPECT_NE(xml.find("<w:body><w:p><w:r><w:t>page 2</w:t></w:r></w:p><w:p><w:r><w:t>page 4</w:t>"), std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("page 3"), std::string::npos);
}

// A worker compresses a part once the page's model is gone; the page may
// fail meanwhile, and the parts after it join without waiting for it.
TEST(QdDocxDocumentTest, APartSkippedWhileItIsCompressedStaysUntilItsCompressorIsDone) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    const auto document = makeDocument("docx", folder / "out.docx", 3);
    ASSERT_TRUE(document->beginDocument());
    StandInPage first(1, "page 1");
    ASSERT_TRUE(document->writePage(&first));
    StandInPage second(2, "page 2");
    std::vector<int32_t> claimed;
    // With a list passed in, writePage leaves the compression to the caller and notes the
    // positions it owes. Page 2 is thus written but not yet compressed when it is skipped.
    ASSERT_TRUE(document->writePage(&second, &claimed));
    EXPECT_EQ(claimed, std::vector<int32_t>{2});
    document->skipPage(2);
    StandInPage third(3, "page 3");
    ASSERT_TRUE(document->writePage(&third));
    EXPECT_EQ(document->appendFinishedPages(), 2);

    // The late compression of a skipped part must still find what it needs, and must not bring the
    // page back into the document.
    document->compressParts(claimed);
    document->documentWriter()->writeEndElement();
    document->documentWriter()->writeEndElement();
    ASSERT_TRUE(document->documentWriter()->close());
    const std::string xml = mainPart(*document);
    EXPECT_NE(xml.find("<w:t>page 1</w:t></w:r></w:p><w:p><w:r><w:t>page 3</w:t>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("page 2"), std::string::npos);
}

TEST(QdDocxDocumentTest, APartThatCannotBeOpenedIsPassedOverAndNamed) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto document = makeDocument("txt", folder / "out.txt", 3);
    ASSERT_TRUE(document->beginDocument());
    for (int position : {1, 2, 3}) {
        StandInPage page(position, "line " + std::to_string(position));
        ASSERT_TRUE(document->writePage(&page));
    }
    // Text parts lie directly in the work folder. With the second one gone, the call joins 1 and 3
    // and returns 2, while appendedPageCount reaches 3 because the position is passed. The loss is
    // listed in unreadablePages and does not fail the document.
    fs::remove(fs::path(document->workFolder()->UTF8String()) / "page-2.txt");
    EXPECT_EQ(document->appendFinishedPages(), 2);
    EXPECT_EQ(document->appendedPageCount(), 3);
    EXPECT_EQ(document->unreadablePages(), std::vector<int32_t>{2});
    ASSERT_TRUE(document->finishDocument()) << document->errorMessage();
    EXPECT_EQ(readFile(folder / "out.txt"), kBOM + "line 1\nline 3\n");
}

}  // namespace qd_docx_document_test
