// QdCancelHandle: the cancel answer read through the converter's flag, and
// the page reports passed on to the one who set them.
#include "foundation/QdCancelHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace qd_cancel_handle_test {

namespace {

TEST(QdCancelHandleTest, ADefaultHandleIsNeverCancelledAndReportsToNoOne) {
    // With neither a flag nor a receiver, the handle answers false and a page report simply goes
    // nowhere.
    const QdCancelHandle handle;
    EXPECT_FALSE(handle.isCancelled());
    handle.reportPageDone(true);
    EXPECT_FALSE(QdCancelHandle::none().isCancelled());
    EXPECT_FALSE(QdCancelHandle(nullptr).isCancelled());
}

TEST(QdCancelHandleTest, SeesTheFlagAsItIsSetAndCleared) {
    std::atomic<bool> flag{false};
    const QdCancelHandle handle(&flag);
    EXPECT_FALSE(handle.isCancelled());
    flag = true;
    EXPECT_TRUE(handle.isCancelled());
    // A handle reads through the flag's address and keeps no value of its own, so a copy sees the
    // same changes and the flag has to outlive both.
    const QdCancelHandle copy = handle;
    EXPECT_TRUE(copy.isCancelled());
    flag = false;
    EXPECT_FALSE(handle.isCancelled());
}

TEST(QdCancelHandleTest, PassesEachPageReportOnInOrder) {
    std::vector<bool> reports;
    // The flag and the receiver are independent: without a flag, reports still arrive, and a
    // failed page does not count as cancelled.
    const QdCancelHandle handle(nullptr, [&reports](bool pageSucceeded) { reports.push_back(pageSucceeded); });
    handle.reportPageDone(true);
    handle.reportPageDone(false);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(handle.isCancelled());
}

}  // namespace

}  // namespace qd_cancel_handle_test
