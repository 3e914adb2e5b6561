/*
 * Runs page range texts through the parser and compares the pages, or a part of the reason when
 * the text is refused. Each row of the table holds a text, the page count of the document and the
 * expected outcome, and one parameterised test body serves them all. Two further tests cover the
 * syntax check, which is given no page count, and the list built from page numbers.
 */
#include "converter/QdPageRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdNumber.h"

namespace qd_page_range_test {

namespace {

struct RangeCase {
    const char* text;
    int32_t pageCount;
    std::vector<int32_t> pages;
    // For an error: a part of the reason given.
    const char* reason = nullptr;
};

// An error leaves the list empty.
RangeCase error(const char* text, int32_t pageCount, const char* reason) {
    return {text, pageCount, {}, reason};
}

// GoogleTest prints a failing parameter through this operator and finds it by argument-dependent
// lookup, so it has to stay in the namespace of RangeCase.
std::ostream& operator<<(std::ostream& out, const RangeCase& range) {
    return out << '"' << range.text << "\" of " << range.pageCount;
}

class PageRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(PageRangeTest, ReadsThePagesOrSaysWhyNot) {
    const RangeCase& range = GetParam();
    // The list starts with a stray page so that leftovers show: a parser that appended to it, or
    // left it alone on an error, would fail the comparison below.
    std::vector<int32_t> pages = {42};
    std::string reason;
    const QdPageRangeResult result = parsePageRange(range.text, pages, range.pageCount, &reason);
    EXPECT_EQ(pages, range.pages);
    // A null reason marks a text that must be accepted, even when its page list is empty, as for
    // "All Pages" of 0 pages.
    if (!range.reason) {
        EXPECT_EQ(result, QdPageRangeAccepted) << reason;
        return;
    }
    EXPECT_EQ(result, QdPageRangeError);
    EXPECT_NE(reason.find(range.reason), std::string::npos) << reason;
}

// Accepted lists come out sorted and without duplicates: "1,5,3-12" names 5 twice and leaves out
// 2, so it gives 1 and 3 to 12. The huge numbers do not fit in 32 bits or even 64, yet the reason
// must repeat the digits as typed.
INSTANTIATE_TEST_SUITE_P(Texts, PageRangeTest,
                         testing::Values(
                             // All pages.
                             RangeCase{"All Pages", 5, {1, 2, 3, 4, 5}}, error("all pages", 5, "only page numbers"),
                             error(" All Pages", 5, "only page numbers"), RangeCase{"All Pages", 0, {}},
                             // Lists and ranges, one page ranges included.
                             RangeCase{"1,5,3-12", 12, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                             RangeCase{"3,2,2", 5, {2, 3}}, RangeCase{"2-4,1-3", 5, {1, 2, 3, 4}},
                             RangeCase{"2-2", 5, {2}}, RangeCase{"5-5,1", 5, {1, 5}}, RangeCase{"007", 9, {7}},
                             // White space.
                             RangeCase{" \t3,2,2 \n", 5, {2, 3}}, error("3, 2", 5, "only page numbers"),
                             error("   ", 5, "no page"), error("", 5, "no page"),
                             // Pages count from 1, and every range has both ends in order.
                             error("0", 9, "page 0 does not exist"), error("0,3", 9, "page 0"),
                             error("0-2", 9, "page 0"), error("2-0", 9, "page 0"),
                             error("-2", 9, "\"-2\" has no first page"), error("--4", 9, "no first page"),
                             error("3-", 9, "\"3-\" has no last page"), error("7-3", 9, "\"7-3\" runs backwards"),
                             error("1-2-3", 9, "neither a page nor a range"), error("1,,2", 9, "empty"),
                             error("1-3,", 9, "empty"), error(",3", 9, "empty"),
                             // Garbage.
                             error("1;2", 9, "only page numbers"), error("a", 9, "only page numbers"),
                             error("1.5", 9, "only page numbers"), error("+3", 9, "only page numbers"),
                             // Huge numbers and pages beyond the document.
                             error("2147483647", 9, "page 2147483647 is beyond the last page, 9"),
                             error("99999999999999999999", 9, "page 99999999999999999999 is beyond"),
                             error("1-2147483647", 9, "beyond"), error("2147483648-2147483649", 9, "beyond"),
                             error("10", 9, "page 10 is beyond the last page, 9"), RangeCase{"9", 9, {9}},
                             error("1", 0, "the document has no pages")));

TEST(PageRangeSyntax, IsCheckedWithoutTheDocument) {
    std::string reason;
    EXPECT_EQ(checkPageRangeSyntax("All Pages", &reason), QdPageRangeAccepted);
    EXPECT_EQ(checkPageRangeSyntax(" 1,5,3-12 ", &reason), QdPageRangeAccepted);
    EXPECT_EQ(checkPageRangeSyntax("99999", &reason), QdPageRangeAccepted) << "the page count decides that";
    EXPECT_EQ(checkPageRangeSyntax("0-2", &reason), QdPageRangeError);
    EXPECT_NE(reason.find("page 0"), std::string::npos) << reason;
    // A null text is an error, and the reason may be left out.
    EXPECT_EQ(checkPageRangeSyntax(nullptr), QdPageRangeError);
}

TEST(PageRangeList, BecomesTheConvertersPageList) {
    // The scope encloses the whole test, so objects autoreleased on the way last until the checks
    // have read them.
    QdAutoReleasePoolScope pool;
    // The pages are out of order on purpose: a list that sorted them would start with 1, not 4.
    const QdArray* list = pageListWithPages({4, 1, 9});
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(static_cast<QdNumber*>(list->objectAtIndex(0))->intValue(), 4);
    EXPECT_EQ(static_cast<QdNumber*>(list->objectAtIndex(2))->intValue(), 9);
}

}  // namespace

}  // namespace qd_page_range_test
