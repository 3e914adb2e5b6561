#include "QdPageRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QdArray.h"
#include "QdAutoReleasePool.h"
#include "QdNumber.h"

namespace {

struct RangeCase {
    const char* text;
    int32_t pageCount;
    std::vector<int32_t> pages;
    bool accepted = true;
};

// An error leaves the list empty.
RangeCase error(const char* text, int32_t pageCount) {
    return {text, pageCount, {}, false};
}

std::ostream& operator<<(std::ostream& out, const RangeCase& range) {
    return out << '"' << range.text << "\" of " << range.pageCount;
}

class PageRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(PageRangeTest, ReadsThePagesOrRejectsTheText) {
    const RangeCase& range = GetParam();
    std::vector<int32_t> pages = {42};
    const QdPageRangeResult result = parsePageRange(range.text, pages, range.pageCount);
    EXPECT_EQ(result, range.accepted ? QdPageRangeAccepted : QdPageRangeError);
    EXPECT_EQ(pages, range.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PageRangeTest,
    testing::Values(
        // All pages.
        RangeCase{"All Pages", 5, {1, 2, 3, 4, 5}}, error("all pages", 5), error(" All Pages", 5),
        // Lists and ranges.
        RangeCase{"1,5,3-12", 12, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, error("1,5,3-12", 11),
        RangeCase{"3,2,2", 5, {2, 3}}, RangeCase{"1,,2", 5, {1, 2}}, RangeCase{"1-2-3", 5, {1, 2}},
        RangeCase{"2-4,1-3", 5, {1, 2, 3, 4}},
        // White space.
        RangeCase{" \t3,2,2 \n", 5, {2, 3}}, error("3, 2", 5), error("   ", 5), error("", 5),
        // Reversed and empty ranges.
        error("5-5", 9), error("7-3", 9), error("3-", 9), error("1-3,", 9),
        error("1-2,,4", 9),
        // Zero and leading hyphens.
        error("0", 9), RangeCase{"0,3", 9, {3}}, error("0,1-3", 9), RangeCase{"-4", 9, {4}},
        RangeCase{"0-4", 9, {4}}, error("--4", 9),
        // Garbage.
        error("1;2", 9), error("a", 9), error("1.5", 9), error("+3", 9),
        // Huge numbers and pages beyond the document.
        error("2147483647", 9), error("4294967297", 9), error("99999999999999999999", 9),
        error("1-2147483647", 9), error("1-99999999999999999999", 9),
        error("2147483648-2147483649", 9), error("10", 9), RangeCase{"9", 9, {9}},
        error("1", 0), RangeCase{"All Pages", 0, {}}));

TEST(PageRangeList, BecomesTheConvertersPageList) {
    QdAutoReleasePoolScope pool;
    const QdArray* list = pageListWithPages({4, 1, 9});
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(static_cast<QdNumber*>(list->objectAtIndex(0))->intValue(), 4);
    EXPECT_EQ(static_cast<QdNumber*>(list->objectAtIndex(2))->intValue(), 9);
}

}  // namespace
