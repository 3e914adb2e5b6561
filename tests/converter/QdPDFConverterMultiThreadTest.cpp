/*
 * Runs the multi-threaded converter on small generated PDF files, with a scripted exporter
 * producing the output and a recording delegate noting the callbacks. A test sets up the
 * exporter's script and the options, starts a conversion and waits for its end. It then compares
 * the joined output, the recorded events and the converter's result. The wait matters because a
 * conversion normally runs on a background thread. The parameterized suites build on one shared
 * fixture and vary worker limits, cancel moments, failing pages, sources, output errors and page
 * ranges.
 */
#include "converter/QdPDFConverterMultiThread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "RecordingDelegate.h"
#include "ScriptedExporter.h"
#include "TestFiles.h"
#include "converter/QdPageRange.h"
#include "docx/model/QdConversionContext.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdNumber.h"

namespace qd_pdf_converter_multi_thread_test {

namespace {

const std::filesystem::path kEncryptedFolder = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

// Whole messages are compared, so rewording one in the converter means changing it here too.
constexpr const char* kCancelled = "PDF conversion has been canceled.";
constexpr const char* kNoValidPages = "No valid pages to convert.";

// A document of `pageCount` empty pages.
std::string documentBytes(int pageCount) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    std::string kids;
    // Objects 1 and 2 are the catalog and the page tree, so page n is object n + 2. Two pages give
    // the kids "3 0 R 4 0 R ".
    for (int page = 1; page <= pageCount; ++page) kids += std::to_string(page + 2) + " 0 R ";
    builder.addObject(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + ">>");
    for (int page = 1; page <= pageCount; ++page) {
        builder.addObject(page + 2, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>>");
    }
    // The size is one above the highest object number, since entry 0 counts as well: two pages use
    // objects 1 to 4 and give 5.
    builder.addXRefTable("/Size " + std::to_string(pageCount + 3) + " /Root 1 0 R");
    return builder.bytes();
}

QdString* text(const std::string& value) {
    return QdString::stringWithUTF8String(value.c_str());
}

QdArray* pageList(const std::vector<int>& pages) {
    return pageListWithPages(std::vector<int32_t>(pages.begin(), pages.end()));
}

std::vector<int> pagesUpTo(int count) {
    std::vector<int> pages(static_cast<size_t>(count));
    std::iota(pages.begin(), pages.end(), 1);
    return pages;
}

// Builds the text expected from the scripted exporter, in the order given: {2, 1} gives "page 2"
// and then "page 1", each ending in a newline. An empty list gives an empty string.
std::string joinedPages(const std::vector<int>& pages) {
    std::string joined;
    for (const int page : pages) joined += "page " + std::to_string(page) + "\n";
    return joined;
}

// Member order matters here, as members are destroyed in reverse. The delegate outlives the
// converter that points to it, but the exporter and the options go before the converter. A run
// started on the member converter must therefore have ended before the test returns.
class ConverterTest : public testing::Test {
protected:
    ConverterTest() : converter(&delegate), exporter(folder.path()) { options.threadMax = 4; }

    // The file name is fixed, so a second call in one test overwrites the first document. Tests
    // that convert twice call this once and share the path.
    std::string writeDocument(int pageCount) {
        const std::filesystem::path path = folder / "source.pdf";
        writeFile(path, documentBytes(pageCount));
        return path.string();
    }

    // Converts on the background thread and waits for the end.
    void convert(const std::string& source, QdArray* pages, const char* password = nullptr) {
        // A null password is passed on as null and not as an empty string, because the two end
        // differently: the source cases expect NeedsPassword for null and WrongPassword for "".
        converter.convertPDF(&exporter, text(source), password ? text(password) : nullptr, pages, text("txt"),
                             text((folder / "out.txt").string()), &options);
        // A failed assertion returns from this helper only; the calling test still goes on to its
        // own checks.
        ASSERT_TRUE(delegate.waitForEnds());
    }

    // Declared first and so destroyed last, after the other members are gone.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    RecordingDelegate delegate;
    QdPDFConverterMultiThread converter;
    ScriptedExporter exporter;
    QdPDFOptions options;
};

// Later pages finish first: the join must still follow the list.
std::chrono::milliseconds unevenDelay(int pageNumber) {
    // Page 1 waits 33 ms and page 12 not at all. Pages above 12 would get a negative delay, so
    // this suits documents of up to 12 pages.
    return std::chrono::milliseconds((12 - pageNumber) * 3);
}

TEST_F(ConverterTest, JoinsPagesInListOrderWithOneFourOrEightWorkers) {
    const std::vector<int> order = {7, 3, 12, 1, 9, 2, 11, 5, 4, 10, 8, 6};
    const std::string source = writeDocument(12);
    for (const int workers : {1, 4, 8}) {
        SCOPED_TRACE(workers);
        // Each worker count gets its own delegate, converter and exporter, so that events, peaks
        // and output from one round do not leak into the next.
        RecordingDelegate runDelegate;
        QdPDFConverterMultiThread runConverter(&runDelegate);
        ScriptedExporter runExporter(folder / std::to_string(workers));
        runExporter.pageDelay = unevenDelay;
        options.threadMax = workers;
        runConverter.convertPDF(&runExporter, text(source), nullptr, pageList(order), text("txt"), text("out.txt"),
                                &options);
        ASSERT_TRUE(runDelegate.waitForEnds());

        EXPECT_TRUE(runDelegate.end().succeeded);
        EXPECT_EQ(runDelegate.end().message, "");
        EXPECT_EQ(runExporter.output(), joinedPages(order));
        // These are upper limits only: how many workers really overlap depends on timing. The
        // worker count test below checks exact numbers.
        EXPECT_LE(runExporter.maxInFlight(), workers);
        EXPECT_LE(runExporter.workerThreads(), static_cast<size_t>(workers));
        EXPECT_FALSE(runExporter.sawForeignCancelHandle());
        for (const ScriptedExporter::PageCall& call : runExporter.pageCalls()) {
            // The position is the 1-based place in the list, not the page number: page 7 has
            // position 1 and page 3 has position 2.
            const auto place = std::find(order.begin(), order.end(), call.pageNumber) - order.begin();
            EXPECT_EQ(call.position, place + 1) << "page " << call.pageNumber;
            EXPECT_EQ(call.total, 12);
        }
    }
}

struct WorkerCase {
    int threadMax;
    int pages;
    int expectedWorkers;
};

void PrintTo(const WorkerCase& run, std::ostream* out) {
    *out << run.threadMax << " threads, " << run.pages << " pages";
}

// The shared fixture is already a testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class ConverterWorkerCountTest : public ConverterTest, public testing::WithParamInterface<WorkerCase> {};

TEST_P(ConverterWorkerCountTest, StartsTheWorkersTheOptionsAndTheQueueAllow) {
    const WorkerCase& run = GetParam();
    options.threadMax = run.threadMax;
    exporter.rendezvous = run.expectedWorkers;
    // The delay keeps pages in progress long enough to overlap, which the exact peak checked below
    // depends on.
    exporter.pageDelay = [](int) { return std::chrono::milliseconds(20); };
    convert(writeDocument(run.pages), pageList(pagesUpTo(run.pages)));

    EXPECT_TRUE(delegate.end().succeeded) << delegate.end().message;
    EXPECT_EQ(exporter.maxInFlight(), run.expectedWorkers);
    EXPECT_EQ(exporter.workerThreads(), static_cast<size_t>(run.expectedWorkers));
}

// The worker count is threadMax held between 1 and 16, and no higher than the number of pages. So
// 0 and -5 give 1, 40 threads for 20 pages give 16, and 8 threads for 2 pages give 2.
INSTANTIATE_TEST_SUITE_P(Limits, ConverterWorkerCountTest,
                         testing::Values(WorkerCase{0, 3, 1}, WorkerCase{-5, 3, 1}, WorkerCase{40, 20, 16},
                                         WorkerCase{4, 10, 4}, WorkerCase{8, 2, 2}));

TEST_F(ConverterTest, CallsTheDelegateInOrderWithTheRightCounts) {
    options.threadMax = 2;
    exporter.pageDelay = unevenDelay;
    convert(writeDocument(5), pageList({5, 4, 3, 2, 1}));

    const std::vector<RecordingDelegate::Event> events = delegate.events();
    // One start, five pages, one save and one end make eight events.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events.front().kind, RecordingDelegate::Start);
    // The start event already carries a count of 1, before any page event has been recorded.
    EXPECT_EQ(events.front().pagesDone, 1);
    // The start callback runs inside the convert call, on the caller's thread; the end callback,
    // checked below, comes from another thread.
    EXPECT_EQ(events.front().thread, std::this_thread::get_id());
    int previous = 0;
    for (size_t i = 1; i <= 5; ++i) {
        ASSERT_EQ(events[i].kind, RecordingDelegate::Page);
        // With two workers, two page events may report the same count. The count may therefore
        // repeat but not fall, and the last one must be 5.
        EXPECT_GE(events[i].pagesDone, previous);
        EXPECT_LE(events[i].pagesDone, 5);
        EXPECT_EQ(events[i].total, 5);
        EXPECT_TRUE(events[i].succeeded);
        EXPECT_EQ(events[i].message, "");
        previous = events[i].pagesDone;
    }
    EXPECT_EQ(previous, 5);
    EXPECT_EQ(events[6].kind, RecordingDelegate::Save);
    EXPECT_EQ(events[7].kind, RecordingDelegate::End);
    EXPECT_NE(events[7].thread, std::this_thread::get_id());
    EXPECT_TRUE(events[7].succeeded);
    EXPECT_FALSE(converter.isRunning());
}

TEST_F(ConverterTest, InvalidEntriesDoNotCountTowardsTheTotal) {
    QdArray* pages = pageList({0, 1, 99, 2, -3});
    // An entry that is not a number must not raise the total either.
    pages->addObject(text("3"));
    convert(writeDocument(2), pages);

    EXPECT_TRUE(delegate.end().succeeded);
    EXPECT_EQ(exporter.beginTotal(), 2);
    const std::vector<ScriptedExporter::PageCall> calls = exporter.pageCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const ScriptedExporter::PageCall& call : calls) {
        EXPECT_EQ(call.total, 2);
        // Positions are counted after the invalid entries are dropped: page 2 stands fourth in the
        // list given but gets position 2.
        EXPECT_EQ(call.position, call.pageNumber);
    }
    EXPECT_EQ(exporter.output(), joinedPages({1, 2}));
}

struct CancelCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char* name;
    // Where the cancel comes from: "start", "page", "last page", "after last page" or "saving".
    std::string where;
    // Pages the exporter still converted, including the one in progress when the cancel came.
    std::vector<int> expectedPages;
    bool saved;
    int stopCalls;
};

void PrintTo(const CancelCase& run, std::ostream* out) {
    *out << run.name;
}

class ConverterCancelTest : public ConverterTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(ConverterCancelTest, EndsWithTheCancelMessage) {
    const CancelCase& run = GetParam();
    // A single worker takes the pages in list order, which makes the set of pages converted before
    // the cancel predictable.
    options.threadMax = 1;
    QdPDFConverterMultiThread* running = &converter;
    if (run.where == "start") delegate.onStart = [](QdPDFConverterMultiThread* c) { c->stopConversionIfNeed(); };
    if (run.where == "page" || run.where == "last page") {
        // The document has six pages, so 3 cancels midway and 6 cancels while the last page is
        // being converted.
        const int at = run.where == "page" ? 3 : 6;
        exporter.onPage = [running, at](int page) {
            if (page == at) running->stopConversionIfNeed();
        };
    }
    if (run.where == "after last page") {
        // Cancels from the delegate once the last page is reported as done, which falls between
        // the page work and the save.
        delegate.onPage = [](QdPDFConverterMultiThread* c, int done, int total) {
            if (done == total) c->stopConversionIfNeed();
        };
    }
    if (run.where == "saving") delegate.onSave = [](QdPDFConverterMultiThread* c) { c->stopConversionIfNeed(); };
    convert(writeDocument(6), pageList(pagesUpTo(6)));

    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().message, kCancelled);
    EXPECT_EQ(converter.result().status, QdConversionStatus::Cancelled);
    EXPECT_EQ(exporter.convertedPages(), run.expectedPages);
    EXPECT_EQ(delegate.count(RecordingDelegate::Save), run.saved ? 1u : 0u);
    // A page that was in progress at the cancel is still reported, so page events match the
    // converted pages exactly.
    EXPECT_EQ(delegate.count(RecordingDelegate::Page), run.expectedPages.size());
    EXPECT_EQ(exporter.stopCalls(), run.stopCalls);
    // No output is left after a cancel, even when all six pages were converted and saving had
    // begun.
    EXPECT_EQ(exporter.output(), "");
    EXPECT_TRUE(exporter.skippedPositions().empty());
    EXPECT_TRUE(converter.isCancelled());
}

// A cancel during page 3 lets that page finish and keeps page 4 from starting: pages 1 to 3, no
// save, one stop call. A cancel from the start callback makes no stop call to the exporter at all.
// A cancel while saving comes after the save event, yet the run still ends as cancelled.
INSTANTIATE_TEST_SUITE_P(Moments, ConverterCancelTest,
                         testing::Values(CancelCase{"BeforeAnyPage", "start", {}, false, 0},
                                         CancelCase{"DuringAPage", "page", {1, 2, 3}, false, 1},
                                         CancelCase{"DuringTheLastPage", "last page", {1, 2, 3, 4, 5, 6}, false, 1},
                                         CancelCase{
                                             "AfterTheLastPage", "after last page", {1, 2, 3, 4, 5, 6}, false, 1},
                                         CancelCase{"WhileSaving", "saving", {1, 2, 3, 4, 5, 6}, true, 1}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(ConverterTest, ANewConversionClearsTheCancelFlag) {
    delegate.onStart = [](QdPDFConverterMultiThread* c) { c->stopConversionIfNeed(); };
    const std::string source = writeDocument(2);
    convert(source, pageList({1, 2}));
    ASSERT_EQ(delegate.end().message, kCancelled);

    // Without this reset the start callback would cancel the second run as well.
    delegate.onStart = nullptr;
    ScriptedExporter next(folder / "next");
    converter.convertPDF(&next, text(source), nullptr, pageList({1, 2}), text("txt"), text("out.txt"), &options);
    // The delegate has already recorded the first run's end, so the second run is over when the
    // count reaches two.
    ASSERT_TRUE(delegate.waitForEnds(2));
    EXPECT_TRUE(delegate.end().succeeded);
    EXPECT_FALSE(converter.isCancelled());
    EXPECT_EQ(next.output(), joinedPages({1, 2}));
}

// The failing, throwing and failed members hold page numbers, while skipped holds 1-based list
// positions. The two differ as soon as the list is not in page order.
struct FailureCase {
    const char* name;
    std::vector<int> pages;
    std::set<int> failing;
    std::set<int> throwing;
    std::vector<int32_t> failed;
    std::string message;
    std::vector<int> joined;
    std::set<int> skipped;
};

void PrintTo(const FailureCase& run, std::ostream* out) {
    *out << run.name;
}

class ConverterPageFailureTest : public ConverterTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ConverterPageFailureTest, NamesTheFailedPagesAndJoinsTheOthersInOrder) {
    const FailureCase& run = GetParam();
    exporter.failingPages = run.failing;
    exporter.throwingPages = run.throwing;
    exporter.pageDelay = unevenDelay;
    options.threadMax = 3;
    convert(writeDocument(6), pageList(run.pages));

    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().message, run.message);
    const QdConversionResult result = converter.result();
    EXPECT_EQ(result.status, QdConversionStatus::PagesFailed);
    EXPECT_EQ(result.failedPages, run.failed);
    EXPECT_EQ(result.message, run.message);
    // The total counts the failed pages too, unlike invalid entries, which are dropped beforehand.
    EXPECT_EQ(result.pageTotal, static_cast<int32_t>(run.pages.size()));
    EXPECT_EQ(exporter.output(), joinedPages(run.joined));
    EXPECT_EQ(exporter.skippedPositions(), run.skipped);
    // A failed page is still reported to the delegate, so progress reaches the full count.
    EXPECT_EQ(delegate.count(RecordingDelegate::Page), run.pages.size());
    // Page failures do not stop the run: the remaining pages are saved, although the end reports
    // no success.
    EXPECT_EQ(delegate.count(RecordingDelegate::Save), 1u);
    const std::vector<RecordingDelegate::Event> events = delegate.events();
    // Searches from the back, because the save and end events follow the last page event.
    const auto lastPage = std::find_if(events.rbegin(), events.rend(),
                                       [](const auto& event) { return event.kind == RecordingDelegate::Page; });
    ASSERT_NE(lastPage, events.rend());
    EXPECT_EQ(lastPage->pagesDone, static_cast<int>(run.pages.size()));
}

// In SeveralPages the list runs from 6 down to 1, and pages 2, 4 and 5 fail. The message names
// them in ascending order, the output keeps the list order 6, 3, 1, and the skipped positions are
// 2, 3 and 5, where pages 5, 4 and 2 stood. An exception in a page step counts as a failure of
// that page alone.
INSTANTIATE_TEST_SUITE_P(
    Pages, ConverterPageFailureTest,
    testing::Values(FailureCase{"OnePage", {1, 2, 3, 4}, {2}, {}, {2}, "Failed to convert page: 2.", {1, 3, 4}, {2}},
                    FailureCase{"FirstPosition", {3, 1, 2}, {3}, {}, {3}, "Failed to convert page: 3.", {1, 2}, {1}},
                    FailureCase{"SeveralPages",
                                {6, 5, 4, 3, 2, 1},
                                {2, 4, 5},
                                {},
                                {2, 4, 5},
                                "Failed to convert pages: 2, 4, 5.",
                                {6, 3, 1},
                                {2, 3, 5}},
                    FailureCase{
                        "ExceptionInThePageStep", {1, 2, 3}, {}, {2}, {2}, "Failed to convert page: 2.", {1, 3}, {2}},
                    FailureCase{"EveryPage", {1, 2}, {1, 2}, {}, {1, 2}, "Failed to convert pages: 1, 2.", {}, {1, 2}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Naming all 400 pages would take about 1,900 characters, well above the 1023 allowed. The message
// must therefore stop early and close with a remainder ending in " more.".
TEST_F(ConverterTest, ALongListOfFailedPagesStaysWithinTheMessageLimit) {
    exporter.failingPages = std::set<int>();
    for (int page = 1; page <= 400; ++page) exporter.failingPages.insert(page);
    convert(writeDocument(400), pageList(pagesUpTo(400)));

    const std::string message = delegate.end().message;
    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_LE(message.size(), 1023u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(message.rfind("Failed to convert pages: 1, 2, 3, ", 0), 0u);
    EXPECT_NE(message.find(" more."), std::string::npos);
}

struct NoPageCase {
    const char* name;
    std::vector<int> pages;
    // Passes a null list instead of an empty one; both must end in the same way.
    bool nullList;
};

void PrintTo(const NoPageCase& run, std::ostream* out) {
    *out << run.name;
}

class ConverterNoPageTest : public ConverterTest, public testing::WithParamInterface<NoPageCase> {};

TEST_P(ConverterNoPageTest, FailsWithoutStartingTheExporter) {
    const NoPageCase& run = GetParam();
    // Even without a usable page the run is accepted and reports its end, so the usual wait works
    // here.
    convert(writeDocument(4), run.nullList ? nullptr : pageList(run.pages));

    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().message, kNoValidPages);
    EXPECT_EQ(converter.result().status, QdConversionStatus::NoValidPages);
    EXPECT_EQ(converter.result().pageRangeError, "") << "no range was given";
    EXPECT_EQ(exporter.beginCalls(), 0);
    EXPECT_EQ(exporter.endCalls(), 0);
    EXPECT_EQ(delegate.count(RecordingDelegate::Page), 0u);
    EXPECT_EQ(delegate.count(RecordingDelegate::Save), 0u);
}

// For the four-page document, 0 and 5 lie just outside the valid numbers on either side.
INSTANTIATE_TEST_SUITE_P(Lists, ConverterNoPageTest,
                         testing::Values(NoPageCase{"Empty", {}, false}, NoPageCase{"Missing", {}, true},
                                         NoPageCase{"AllInvalid", {0, 5, -1}, false}),
                         [](const testing::TestParamInfo<NoPageCase>& info) { return std::string(info.param.name); });

struct SourceCase {
    const char* name;
    // A name starting with "encrypted/" is taken from the test data folder, any other from the
    // test's temporary folder.
    std::string source;
    const char* password;
    QdConversionStatus status;
    std::string message;
};

void PrintTo(const SourceCase& run, std::ostream* out) {
    *out << run.name;
}

class ConverterSourceTest : public ConverterTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(ConverterSourceTest, OpensTheSourceOrSaysWhyNot) {
    const SourceCase& run = GetParam();
    writeFile(folder / "garbage.pdf", "this is no PDF file");
    std::filesystem::create_directory(folder / "folder.pdf");
    // The prefix is ten characters long, so "encrypted/r4-aes-user.pdf" leaves "r4-aes-user.pdf"
    // to look up.
    const std::filesystem::path source =
        run.source.rfind("encrypted/", 0) == 0 ? kEncryptedFolder / run.source.substr(10) : folder / run.source;
    convert(source.string(), pageList({1}), run.password);

    const bool success = run.status == QdConversionStatus::Converted;
    EXPECT_EQ(delegate.end().succeeded, success);
    EXPECT_EQ(delegate.end().message, run.message);
    EXPECT_EQ(converter.result().status, run.status);
    EXPECT_EQ(converter.result().message, run.message);
    // The source is opened before the exporter begins, so a source that fails to open leaves the
    // exporter untouched.
    EXPECT_EQ(exporter.beginCalls(), success ? 1 : 0);
    if (success) {
        EXPECT_EQ(exporter.output(), joinedPages({1}));
    }
}

// A garbage file and the three password failures share one message, so only the status tells a
// caller whether to ask for a password. A missing password gives NeedsPassword, while an empty or
// wrong one gives WrongPassword. The owner password opens a document just as the user password
// does.
INSTANTIATE_TEST_SUITE_P(
    Sources, ConverterSourceTest,
    testing::Values(SourceCase{"Missing", "missing.pdf", nullptr, QdConversionStatus::Unreadable,
                               "The PDF file does not exist."},
                    SourceCase{"Folder", "folder.pdf", nullptr, QdConversionStatus::Unreadable,
                               "The path is a folder, not a PDF file."},
                    SourceCase{"NotAPdf", "garbage.pdf", nullptr, QdConversionStatus::Unreadable,
                               "The PDF document cannot be opened."},
                    SourceCase{"NoPassword", "encrypted/r4-aes-user.pdf", nullptr, QdConversionStatus::NeedsPassword,
                               "The PDF document cannot be opened."},
                    SourceCase{"WrongPassword", "encrypted/r4-aes-user.pdf", "wrong", QdConversionStatus::WrongPassword,
                               "The PDF document cannot be opened."},
                    SourceCase{"EmptyPassword", "encrypted/r4-aes-user.pdf", "", QdConversionStatus::WrongPassword,
                               "The PDF document cannot be opened."},
                    SourceCase{"UserPassword", "encrypted/r4-aes-user.pdf", "user", QdConversionStatus::Converted, ""},
                    SourceCase{"OwnerPassword", "encrypted/r5-user.pdf", "owner", QdConversionStatus::Converted, ""}),
    [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

struct OutputCase {
    const char* name;
    bool failBegin;
    bool failEnd;
    // The exporter's own reason. When it is empty, the converter falls back to a general message
    // for the step that failed.
    std::string failure;
    std::string message;
};

void PrintTo(const OutputCase& run, std::ostream* out) {
    *out << run.name;
}

class ConverterOutputTest : public ConverterTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(ConverterOutputTest, AnOutputThatCannotBeMadeFailsTheRun) {
    const OutputCase& run = GetParam();
    exporter.failBegin = run.failBegin;
    exporter.failEnd = run.failEnd;
    exporter.failure = run.failure;
    convert(writeDocument(2), pageList({1, 2}));

    EXPECT_FALSE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().message, run.message);
    EXPECT_EQ(converter.result().status, QdConversionStatus::Failed);
    // A failed begin ends the run before any page and without an end call. A failed end comes only
    // after both pages have been converted and reported.
    EXPECT_EQ(delegate.count(RecordingDelegate::Page), run.failBegin ? 0u : 2u);
    EXPECT_EQ(exporter.endCalls(), run.failBegin ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, ConverterOutputTest,
                         testing::Values(OutputCase{"Begin", true, false, "", "The output document cannot be created."},
                                         OutputCase{"BeginWithReason", true, false, "No room left.", "No room left."},
                                         OutputCase{"End", false, true, "", "The output document cannot be written."},
                                         OutputCase{"EndWithReason", false, true, "Cannot zip.", "Cannot zip."}),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    std::string range;
    std::vector<int> joined;
    // Empty when the range fits the document; the test takes its expected status, message and
    // begin count from that.
    std::string pageRangeError;
};

void PrintTo(const RangeCase& run, std::ostream* out) {
    *out << run.name;
}

class ConverterRangeTest : public ConverterTest, public testing::WithParamInterface<RangeCase> {};

// The range is read against the document the converter opened; one that
// does not fit never reaches the exporter.
TEST_P(ConverterRangeTest, ReadsTheRangeAgainstTheOpenedDocument) {
    const RangeCase& run = GetParam();
    converter.convertPDFPageRange(&exporter, text(writeDocument(4)), nullptr, text(run.range), text("txt"),
                                  text((folder / "out.txt").string()), &options);
    ASSERT_TRUE(delegate.waitForEnds());

    const QdConversionResult result = converter.result();
    const bool fits = run.pageRangeError.empty();
    EXPECT_EQ(result.status, fits ? QdConversionStatus::Converted : QdConversionStatus::NoValidPages);
    EXPECT_EQ(result.pageRangeError, run.pageRangeError);
    // The end message is the same for every range that does not fit; the exact reason is found
    // only in the result's pageRangeError.
    EXPECT_EQ(delegate.end().message, fits ? "" : kNoValidPages);
    EXPECT_EQ(result.pageTotal, static_cast<int32_t>(run.joined.size()));
    EXPECT_EQ(exporter.beginCalls(), fits ? 1 : 0);
    EXPECT_EQ(exporter.output(), joinedPages(run.joined));
}

// A range is read as a set in page order, so "4,2-3" gives 2, 3, 4 and "1,1" gives page 1 once,
// while a page list keeps its own order. A range running past the end is refused whole: "2-5" on
// four pages is not cut down to 2-4.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ConverterRangeTest,
    testing::Values(RangeCase{"AllPages", "All Pages", {1, 2, 3, 4}, ""}, RangeCase{"ListedTwiceOnce", "1,1", {1}, ""},
                    RangeCase{"InPageOrder", "4,2-3", {2, 3, 4}, ""},
                    RangeCase{"BeyondTheLastPage", "2-5", {}, "page 5 is beyond the last page, 4"},
                    RangeCase{"Spaces", "1, 1", {}, "only page numbers, \",\" and \"-\" may appear"}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The model's writers read the options through the shared context: they are
// the run's from its acceptance to its end, and forgotten after it.
TEST_F(ConverterTest, SharesTheRunsOptionsForItsLength) {
    // The context is shared beyond this test, so it is cleared first; a pointer seen later then
    // comes from this run.
    QdConversionContext::sharedContext()->options = nullptr;
    std::vector<const QdPDFOptions*> seen;
    std::mutex seenMutex;
    exporter.onPage = [&](int) {
        // Pages may be converted on several workers at once, so the vector needs the lock.
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(QdConversionContext::sharedContext()->options);
    };
    convert(writeDocument(2), pageList({1, 2}));

    // Compares addresses: both pages must see the caller's own options object, not a copy.
    EXPECT_EQ(seen, std::vector<const QdPDFOptions*>(2, &options));
    EXPECT_EQ(QdConversionContext::sharedContext()->options, nullptr);
}

TEST_F(ConverterTest, IgnoresAConversionStartedWhileOneRuns) {
    // Holds the first run inside its page until released, so the second call is certain to meet a
    // running conversion. The shared future can be copied into the callback, which a plain one
    // cannot.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    exporter.onPage = [released](int) { released.wait(); };
    const std::string source = writeDocument(1);
    QdArray* pages = pageList({1});
    converter.convertPDF(&exporter, text(source), nullptr, pages, text("txt"), text("out.txt"), &options);

    ScriptedExporter second(folder / "second");
    // Every argument differs from the first call's, so a value overwritten by the refused call
    // would show in the checks below.
    converter.convertPDF(&second, text("other.pdf"), text("secret"), pageList({1}), text("docx"), text("b.docx"),
                         nullptr);
    EXPECT_TRUE(converter.isRunning());
    EXPECT_EQ(delegate.count(RecordingDelegate::Start), 1u);
    EXPECT_STREQ(converter.sourcePath()->UTF8String(), source.c_str());
    EXPECT_EQ(converter.password(), nullptr);
    EXPECT_EQ(converter.pageList(), pages);
    EXPECT_STREQ(converter.outputFormat()->UTF8String(), "txt");
    EXPECT_EQ(converter.options(), &options);

    // Must come before the wait, since the run cannot end while its page is still blocked.
    release.set_value();
    ASSERT_TRUE(delegate.waitForEnds());
    EXPECT_TRUE(delegate.end().succeeded);
    EXPECT_EQ(second.beginCalls(), 0);
    EXPECT_TRUE(second.pageCalls().empty());
    EXPECT_EQ(delegate.count(RecordingDelegate::Start), 1u);
}

TEST_F(ConverterTest, TheNextConversionMayStartFromTheEndCallback) {
    const std::string source = writeDocument(2);
    ScriptedExporter next(folder / "next");
    bool chained = false;
    delegate.onEnd = [&](QdPDFConverterMultiThread* c) {
        // Exchange returns the old value: false at the first end, which starts the second run, and
        // true at the second, which stops the chain from going on forever.
        if (std::exchange(chained, true)) return;
        c->convertPDF(&next, text(source), nullptr, pageList({2, 1}), text("txt"), text("next.txt"), &options);
    };
    converter.convertPDF(&exporter, text(source), nullptr, pageList({1, 2}), text("txt"), text("out.txt"), &options);
    // Both ends must be awaited, because the callback and the second run use locals of this test.
    ASSERT_TRUE(delegate.waitForEnds(2));

    EXPECT_EQ(delegate.count(RecordingDelegate::Start), 2u);
    EXPECT_EQ(exporter.output(), joinedPages({1, 2}));
    EXPECT_EQ(next.output(), joinedPages({2, 1}));
}

TEST_F(ConverterTest, NeedsAnExporterAndASource) {
    const std::string source = writeDocument(1);
    // These calls bypass the fixture's helper, which would wait for an end that a refused call
    // does not report.
    converter.convertPDF(nullptr, text(source), nullptr, pageList({1}), text("txt"), text("out.txt"), &options);
    converter.convertPDF(&exporter, nullptr, nullptr, pageList({1}), text("txt"), text("out.txt"), &options);

    EXPECT_FALSE(converter.isRunning());
    EXPECT_TRUE(delegate.events().empty());
    // The first call did give a source, so this shows that a refused call stores nothing.
    EXPECT_EQ(converter.sourcePath(), nullptr);
}

// The last argument, false, keeps the work on the calling thread. The call returns after the end
// callback, so nothing has to be waited for.
TEST_F(ConverterTest, RunsOnTheCallingThreadWhenAskedTo) {
    converter._convertPDF(&exporter, text(writeDocument(3)), nullptr, pageList({1, 2, 3}), text("txt"), text("out.txt"),
                          &options, false);

    ASSERT_EQ(delegate.count(RecordingDelegate::End), 1u);
    EXPECT_TRUE(delegate.end().succeeded);
    EXPECT_EQ(delegate.end().thread, std::this_thread::get_id());
    EXPECT_EQ(exporter.output(), joinedPages({1, 2, 3}));
}

TEST_F(ConverterTest, DestroyingARunningConverterCancelsAndWaits) {
    // Declared outside the block so that it outlives the converter and can be read after the
    // destructor has run.
    RecordingDelegate runDelegate;
    exporter.pageDelay = [](int) { return std::chrono::milliseconds(30); };
    {
        QdPDFConverterMultiThread running(&runDelegate);
        running.convertPDF(&exporter, text(writeDocument(40)), nullptr, pageList(pagesUpTo(40)), text("txt"),
                           text("out.txt"), &options);
    }
    // No wait comes before this check: the destructor itself must not return until the end has
    // been reported.
    ASSERT_EQ(runDelegate.count(RecordingDelegate::End), 1u);
    EXPECT_EQ(runDelegate.end().message, kCancelled);
    // At 30 ms a page, four workers would need about 300 ms for 40 pages, so the destructor's
    // cancel arrives long before the list is done.
    EXPECT_LT(exporter.pageCalls().size(), 40u);
}

}  // namespace

}  // namespace qd_pdf_converter_multi_thread_test
