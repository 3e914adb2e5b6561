/*
 * Checks the allocation helpers that end the process instead of reporting failure, and the debug
 * log, which must leave no trace. A null answer from the helpers means that nothing was asked for.
 * Requests that cannot be met are run as death tests, since they exit with code 1 and a message.
 */
#include "foundation/QdDiagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "TestFiles.h"

namespace qd_diagnostics_test {

TEST(AllocArrayOrExit, ZeroCountOrSizeAnswersNull) {
    EXPECT_EQ(allocArrayOrExit(0, 4), nullptr);
    EXPECT_EQ(allocArrayOrExit(4, 0), nullptr);
}

TEST(AllocArrayOrExit, AnswersAWritableBlock) {
    auto* block = static_cast<char*>(allocArrayOrExit(3, 8));
    ASSERT_NE(block, nullptr);
    // Fills the full 3 * 8 bytes, so a memory checker would notice a block that is too small.
    memset(block, 0x5A, 24);
    free(block);
}

TEST(ReallocArrayOrExit, GrowsKeepingTheContentsAndFreesAtZero) {
    // A null block starts a new one. The last argument is the highest count allowed.
    auto* block = static_cast<int32_t*>(reallocArrayOrExit(nullptr, 2, sizeof(int32_t), 100));
    ASSERT_NE(block, nullptr);
    block[0] = 7;
    block[1] = 9;
    block = static_cast<int32_t*>(reallocArrayOrExit(block, 50, sizeof(int32_t), 100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[1], 9);
    // A count of zero has already freed the block, so the test must not free it again.
    EXPECT_EQ(reallocArrayOrExit(block, 0, sizeof(int32_t), 100), nullptr);
}

TEST(DiagnosticsDeathTest, ImpossibleRequestsEndTheProcessWithAMessage) {
    // The threadsafe style runs the test binary afresh for the child process, so threads left by
    // other tests do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto bogus = "Bogus memory allocation size";
    EXPECT_EXIT(allocArrayOrExit(-1, 1), testing::ExitedWithCode(1), bogus);
    EXPECT_EXIT(allocArrayOrExit(1, -1), testing::ExitedWithCode(1), bogus);
    // The product is 2147483644, which still fits 32 bits and is refused all the same. The next
    // request would overflow even 64 bits.
    EXPECT_EXIT(allocArrayOrExit(INT32_MAX / 4, 4), testing::ExitedWithCode(1), bogus);
    EXPECT_EXIT(allocArrayOrExit(INT64_MAX, 8), testing::ExitedWithCode(1), bogus);
    EXPECT_EXIT(reallocArrayOrExit(nullptr, 101, 4, 100), testing::ExitedWithCode(1), bogus);
    EXPECT_EXIT(reallocArrayOrExit(nullptr, -1, 4, 100), testing::ExitedWithCode(1), "Invalid memory allocation size");
    // The count is within its limit here, so only the product with 8 can be refused.
    EXPECT_EXIT(reallocArrayOrExit(nullptr, INT64_MAX / 2, 8, INT64_MAX), testing::ExitedWithCode(1),
                "Invalid memory allocation size");
}

TEST(DiagnosticsDeathTest, ExitWithMessagePrintsItAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithMessage("Out of memory\n"), testing::ExitedWithCode(1), "Out of memory");
}

// Diagnostics go nowhere: no log file appears in the working folder and
// nothing reaches the standard streams, and closing the log that was never
// opened, twice, changes neither.
TEST(CloseDebugLogFile, IsHarmlessWithoutALogFile) {
    TemporaryFolder folder;
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder goes away.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    debugLog("value %d of %s", 3, "a diagnostic");
    closeDebugLogFile();
    closeDebugLogFile();
    debugLog("after closing");
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string reported = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(previous);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(reported, "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace qd_diagnostics_test
