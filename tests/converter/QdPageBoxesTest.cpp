/*
 * Checks how a box stored as two corners becomes an origin and a size: an index picks the box, a
 * quarter turn swaps x with y and width with height, and an unusable box gives A4 at the origin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "converter/QdPageBoxes.h"

namespace qd_page_boxes_test {

namespace {

void expectRect(QdRect actual, QdRect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

TEST(QdPageBoxes, SelectPageBoxChoosesTheBoxAndTurnsIt) {
    QdPageBoxes boxes;
    const double media[4] = {0, 0, 612, 792};
    const double trim[4] = {10, 20, 510, 720};
    std::copy(media, media + 4, boxes.mediaBox);
    std::copy(trim, trim + 4, boxes.trimBox);
    expectRect(SelectPageBox(boxes, 0, 0), {0, 0, 612, 792});
    expectRect(SelectPageBox(boxes, 3, 0), {10, 20, 500, 700});
    expectRect(SelectPageBox(boxes, 3, 90), {20, 10, 700, 500});
    // 630 is 360 + 270, so it swaps the sides just as 90 does.
    expectRect(SelectPageBox(boxes, 3, 630), {20, 10, 700, 500});
    // The crop box is empty: A4, turned for a quarter turn either way.
    expectRect(SelectPageBox(boxes, 1, 0), {0, 0, 595, 842});
    expectRect(SelectPageBox(boxes, 7, -90), {0, 0, 842, 595});
    // NaN fails every ordered comparison, so a plain "width <= 0" test would let this box through.
    boxes.artBox[2] = std::numeric_limits<double>::quiet_NaN();
    boxes.artBox[3] = 5;
    expectRect(SelectPageBox(boxes, 4, 0), {0, 0, 595, 842});
}

}  // namespace

}  // namespace qd_page_boxes_test
