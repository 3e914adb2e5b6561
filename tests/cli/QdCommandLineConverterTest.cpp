// How the end of a conversion becomes the program's exit status and message.
#include "cli/QdCommandLineConverter.h"

#include <gtest/gtest.h>

#include <string>

namespace qd_command_line_converter_test {

// One row of the table: status and pageRangeError go into the result, exitCode and message are
// what must come out. The name becomes the end of the test's name, so it must be unique and hold
// only letters and digits.
struct ResultCase {
    const char* name;
    QdConversionStatus status;
    std::string pageRangeError;
    QdExitCode exitCode;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResultCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ResultCase& run, std::ostream* out) {
    *out << run.name;
}

class OutcomeOfResultTest : public testing::TestWithParam<ResultCase> {};

TEST_P(OutcomeOfResultTest, GivesTheExitCodeAndMessageOfTheResult) {
    const ResultCase& run = GetParam();
    QdConversionResult result;
    result.status = run.status;
    result.pageRangeError = run.pageRangeError;
    // Failing rows share one text, so the expected message shows whether the outcome passed it on
    // or put its own wording in its place.
    result.message = run.status == QdConversionStatus::Converted ? "" : "The converter's message.";
    const QdFileOutcome outcome = outcomeOfResult(result, "2-9");
    EXPECT_EQ(outcome.exitCode, run.exitCode);
    EXPECT_EQ(outcome.message, run.message);
}

// NoValidPages stands here twice: with a range error it is bad usage and the message quotes the
// range, without one the conversion failed and the converter's message is kept.
INSTANTIATE_TEST_SUITE_P(
    Statuses, OutcomeOfResultTest,
    testing::Values(
        ResultCase{"Converted", QdConversionStatus::Converted, "", QdExitSuccess, ""},
        ResultCase{"NeedsPassword", QdConversionStatus::NeedsPassword, "", QdExitPasswordProblem,
                   "The PDF document needs a password (--password)."},
        ResultCase{"WrongPassword", QdConversionStatus::WrongPassword, "", QdExitPasswordProblem,
                   "The password does not open the PDF document."},
        ResultCase{"RangeDoesNotFit", QdConversionStatus::NoValidPages, "page 9 is beyond the last page, 4",
                   QdExitBadUsage, "the page range \"2-9\" does not fit: page 9 is beyond the last page, 4"},
        ResultCase{"DocumentWithoutPages", QdConversionStatus::NoValidPages, "", QdExitConversionFailed,
                   "The converter's message."},
        ResultCase{"Unreadable", QdConversionStatus::Unreadable, "", QdExitConversionFailed,
                   "The converter's message."},
        ResultCase{"Cancelled", QdConversionStatus::Cancelled, "", QdExitConversionFailed, "The converter's message."},
        ResultCase{"PagesFailed", QdConversionStatus::PagesFailed, "", QdExitConversionFailed,
                   "The converter's message."},
        ResultCase{"Failed", QdConversionStatus::Failed, "", QdExitConversionFailed, "The converter's message."}),
    [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

}  // namespace qd_command_line_converter_test
