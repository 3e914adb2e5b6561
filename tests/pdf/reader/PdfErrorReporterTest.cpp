/*
 * Checks how reports are formatted, filtered and delivered, through the callback, the quiet switch
 * and the category names. The callback and the switch outlive a single test, so each test that
 * changes them puts them back before it ends, either through the scope of a PdfErrorCapture or by
 * hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PdfErrorCapture.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace pdf_error_reporter_test {

namespace {

TEST(PdfErrorReporterTest, CallbackReceivesTheFormattedMessage) {
    PdfErrorCapture errors;
    const PdfByteString name("a.pdf");
    reportPdfError(PdfErrorCategory::IO, -1, "Couldn't open file '{0:t}'", &name);
    reportPdfError(PdfErrorCategory::SyntaxWarning, 1234, "Bad {0:s} at {1:d}", "xref", 77);
    ASSERT_EQ(errors.errors().size(), 2u);
    EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::IO);
    EXPECT_EQ(errors.errors()[0].position, -1);
    EXPECT_EQ(errors.errors()[0].message, "Couldn't open file 'a.pdf'");
    EXPECT_EQ(errors.errors()[1].position, 1234);
    EXPECT_EQ(errors.errors()[1].message, "Bad xref at 77");
}

TEST(PdfErrorReporterTest, MalformedPlaceholderCutsTheMessageButStillReports) {
    PdfErrorCapture errors;
    reportPdfError(PdfErrorCategory::SyntaxError, 5, "Value {0:z} lost", 3);
    ASSERT_EQ(errors.errors().size(), 1u);
    // The text before the bad placeholder is kept; the placeholder and the " lost" after it are
    // dropped.
    EXPECT_EQ(errors.errors()[0].message, "Value ");
}

TEST(PdfErrorReporterTest, QuietSwitchDropsReportsOnlyWithoutCallback) {
    setPdfErrorQuiet(true);
    reportPdfError(PdfErrorCategory::Config, -1, "unheard {0:d}", 1);
    {
        PdfErrorCapture errors;
        reportPdfError(PdfErrorCategory::Config, -1, "heard");
        EXPECT_EQ(errors.count("heard"), 1);
    }
    setPdfErrorQuiet(false);
    reportPdfError(PdfErrorCategory::Config, 3, "to the log {0:d}", 1);
}

TEST(PdfErrorReporterTest, NamesEveryCategory) {
    // The names must stand in the order of the enumerators, as the index is cast to the category.
    const char* const names[] = {"Syntax Warning", "Syntax Error",     "Config Error",          "Command Line Error",
                                 "I/O Error",      "Permission Error", "Unimplemented Feature", "Internal Error"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(pdfErrorCategoryName(static_cast<PdfErrorCategory>(i)), names[i]);
}

std::atomic<int> concurrentReports{0};

void countReport(void*, PdfErrorCategory, int64_t, const char* message) {
    // Compares the whole text, so a message garbled by another thread would not be counted.
    if (PdfByteString(message).compareToCString("worker report 7") == 0) ++concurrentReports;
}

TEST(PdfErrorReporterTest, ReportsFromSeveralThreadsAllArrive) {
    setPdfErrorCallback(&countReport, nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 500; ++i) reportPdfError(PdfErrorCategory::SyntaxError, i, "worker report {0:d}", 7);
        });
    }
    // Joined before the callback is cleared, or late reports would miss the count: 4 workers with
    // 500 reports each make 2000.
    for (std::thread& worker : workers) worker.join();
    setPdfErrorCallback(nullptr, nullptr);
    EXPECT_EQ(concurrentReports.load(), 2000);
}

}  // namespace

}  // namespace pdf_error_reporter_test
