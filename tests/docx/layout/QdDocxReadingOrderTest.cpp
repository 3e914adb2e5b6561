// The order in which a row of text pieces, set left to right, is read, and
// the gap each piece is read after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/layout/QdDocxTextLineRuns.h"
#include "foundation/QdWritingScripts.h"

namespace qd_docx_reading_order_test {

namespace {

// Pieces written as one letter each: L a left-to-right letter, R a
// right-to-left one, 9 digits, - a blank or sign.
std::vector<QdTextDirection> row(const std::string& pieces) {
    std::vector<QdTextDirection> directions;
    for (char piece : pieces) {
        directions.push_back(piece == 'L'   ? QdTextDirection::LeftToRight
                             : piece == 'R' ? QdTextDirection::RightToLeft
                             : piece == '9' ? QdTextDirection::Digits
                                            : QdTextDirection::Neutral);
    }
    return directions;
}

// "piece@boundary" for each step, "~" after a piece whose characters read
// backwards.
std::string describe(const std::vector<QdReadingStep>& steps) {
    std::string text;
    for (const QdReadingStep& step : steps) {
        text += std::to_string(step.piece) + "@" + std::to_string(step.boundary) + (step.readsBackwards ? "~ " : " ");
    }
    return text;
}

TEST(ReadingOrderTest, RightToLeftStretchesReadFromTheirRightEndAfterTheGapsTheyCross) {
    struct Case {
        const char* row;
        const char* order;
    };
    const Case cases[] = {
        // Left-to-right text reads as it stands.
        {"L-L", "0@-1 1@0 2@1 "},
        // A right-to-left stretch in it reads from its right end, with the
        // blank between its words read backwards; the reading enters it
        // through the gap at its left and leaves it through the gap at its
        // right.
        {"LL-R-R-L", "0@-1 1@0 2@1 5@2 4@4~ 3@3 6@5 7@6 "},
        // Digits inside the stretch keep their order.
        {"LLL-R-99-R", "0@-1 1@0 2@1 3@2 9@3 8@8~ 6@7 7@6 5@5~ 4@4 "},
        // A row mostly of right-to-left text reads from its right end
        // altogether, its Latin words and numbers left to right.
        {"RR-99-R-L", "8@-1 7@7~ 6@6 5@5~ 3@4 4@3 2@2~ 1@1 0@0 "},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(readingOrderOfPieces(row(c.row))), c.order) << c.row;
}

TEST(ReadingOrderTest, ReadingBackwardsTurnsBracketsAround) {
    EXPECT_EQ(readBackwards(" .("), "). ");
    EXPECT_EQ(readBackwards("\u00AB1]"), "[1\u00BB");
    EXPECT_EQ(readBackwards(""), "");
}

}  // namespace

}  // namespace qd_docx_reading_order_test
