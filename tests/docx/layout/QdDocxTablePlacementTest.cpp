/*
 * Checks how tables are put into the blank band between two stretches of text, and how gaps and
 * overlaps around them are settled. The fixture makes paragraphs and tables with names, and
 * describe() turns a result back into words, so that expected orders can be written as short
 * strings. The tests go from whole bands through mergeTablesWithParagraphs and placeTablesInBand
 * down to the steps below them: sorting tables by position, taking an overlap out of paragraph
 * spacing, adding space to columns, and measuring bands. The functions change the passed tables
 * and paragraphs in place, so most checks read those objects after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTablePlacement.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_table_placement_test {

namespace {

class TablePlacementTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the references held by the fixture have been
    // dropped.
    QdAutoReleasePoolScope pool;
    std::map<const QdObject*, std::string> names;
    // Keeps each named object alive for the whole test. Names are looked up by address; if a named
    // object were freed, a new blank paragraph could get its address and be described under the
    // old name.
    std::vector<QdRef<QdObject>> made;

    QdRef<QdDocxTable> table(const std::string& name, QdRect box) {
        QdRef<QdDocxTable> result = QdRef<QdDocxTable>::adopt(new QdDocxTable());
        result->box = box;
        names[result.get()] = name;
        made.push_back(QdRef<QdObject>::retain(result.get()));
        return result;
    }

    // A paragraph whose text (with its spacing) covers `height` points from
    // `top` across the text area; blank without text.
    QdRef<QdDocxParagraph> paragraph(const std::string& name, float top, float height, const char* text = nullptr) {
        // Line pitch, text height and content height are all `height`, so a blank paragraph fills
        // just the room it is given: pitch alone, with no spacing before or after.
        QdRef<QdDocxParagraph> result = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
        result->paragraphProperties.lineSpacing = height;
        result->runProperties.size = 12;
        result->textRect = {72, top, 468, height};
        result->areaRect = {72, 72, 468, 648};
        result->contentHeight = height;
        // Without text, both the list of lines and the text stay as a new paragraph has them,
        // which is what makes it blank for the band.
        if (text) {
            std::string run = "\"" + std::string(text) + "\" 72 " + std::to_string(top) + " 100 12 Arial 12";
            result->lines->addObjectsFromArray(LayoutFixture::lines(run).get());
            result->text =
                QdRef<QdString>::adopt((new QdString())->initWithBytes(static_cast<int32_t>(strlen(text)), text));
        }
        names[result.get()] = name;
        made.push_back(QdRef<QdObject>::retain(result.get()));
        return result;
    }

    static QdRef<QdArray> list(std::initializer_list<QdObject*> items) {
        QdRef<QdArray> result = QdRef<QdArray>::adopt(new QdArray());
        for (QdObject* item : items) result->addObject(item);
        return result;
    }

    // Named objects by name, each run of new blank paragraphs as "~" and
    // the height they fill.
    std::string describe(const QdArray* objects) {
        std::string words;
        float blank = 0;
        // Writes the height gathered so far as one word and starts again at zero, so several blank
        // paragraphs in a row read as a single one: 15 and 20 become "~35".
        auto flush = [&] {
            if (blank <= 0) return;
            char text[32];
            // Rounded to a tenth, so that small float errors don't show up in the compared
            // strings.
            std::snprintf(text, sizeof text, "~%g", std::round(blank * 10) / 10);
            words += (words.empty() ? "" : " ") + std::string(text);
            blank = 0;
        };
        for (QdObject* object : *objects) {
            auto name = names.find(object);
            if (name == names.end()) {
                // Whatever has no name is taken for a paragraph without a check. A table must
                // therefore be made through table(), or this cast would be wrong.
                const auto& p = static_cast<QdDocxParagraph*>(object)->paragraphProperties;
                blank += p.spaceBefore + p.lineSpacing + p.spaceAfter;
                continue;
            }
            flush();
            words += (words.empty() ? "" : " ") + name->second;
        }
        // Needed for blank paragraphs at the end, which no named object follows.
        flush();
        return words;
    }
};

// The band used below: blank paragraphs from 100 to 200, below a column that
// ends with 5 points of space after and above one that starts with 4 points
// of space before. Gaps over 3.1 points but under the band's text size of
// 12 go into that spacing, larger ones become blank paragraphs.
TEST_F(TablePlacementTest, BlankBandsGiveWayToTheirTables) {
    struct Case {
        const char* what;
        // The band ends at 200. In the first case the table covers 120 to 198: 20 points above
        // become a blank paragraph and the 2 below become the table's own space after. In the
        // second it covers 102 to 190, and the 10 points below raise the next paragraph's space
        // before from 4 to 14.
        QdRect a, b;  // b unused when empty
        bool bandHasText;
        const char* result;
        const char* placed;
        // In the third case the table starts at 98, 2 points too high. The text above gives 2.1 of
        // its 5 points and keeps 2.9, and the odd 0.1 becomes the table's space before.
        float spaceBefore, spaceAfter;  // of table a
        // In the fourth case the table ends at 203. The 3 points over cost 3.1, leaving 0.9 of the
        // 4 below, while the 10 free points above raise the 5 there to 15.
        float aboveSpaceAfter, belowSpaceBefore;
    } cases[] = {
        {"20 free above, 2 below", {100, 120, 300, 78}, {}, false, "~20 A", "A", 0, 2, 5, 4},
        {"2 above, 10 below go into spacing", {100, 102, 300, 88}, {}, false, "A", "A", 2, 0, 5, 14},
        {"overlap above taken from the text above", {100, 98, 300, 80}, {}, false, "A ~22", "A", 0.1f, 0, 2.9f, 4},
        {"overlap below taken from the text below", {100, 110, 300, 93}, {}, false, "A", "A", 0, 0, 15, 0.9f},
        {"overlap of 15 is never absorbed", {100, 85, 300, 100}, {}, false, "~100", "", 0, 0, 5, 4},
        {"text in the band keeps it", {100, 120, 300, 60}, {}, true, "p q r", "", 0, 0, 5, 4},
        {"side by side: the left one only", {80, 110, 200, 60}, {300, 120, 200, 60}, false, "A ~30", "A", 0, 0, 15, 4},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxParagraph> above = paragraph("above", 60, 30, "above");
        above->paragraphProperties.spaceAfter = 5;
        QdRef<QdDocxParagraph> below = paragraph("below", 210, 30, "below");
        below->paragraphProperties.spaceBefore = 4;
        // The three paragraphs cover 100 to 135, 135 to 165 and 165 to 200. Text in the middle one
        // is enough to keep the whole band as it is.
        QdRef<QdDocxParagraph> p = paragraph("p", 100, 35), q = paragraph("q", 135, 30, c.bandHasText ? "x" : nullptr),
                               r = paragraph("r", 165, 35);
        QdRef<QdDocxTable> a = table("A", c.a), b = table("B", c.b);
        a->floating = 1;
        // Table b is listed before a, though it lies to the right, so that choosing the left one
        // can't come from the order of the list.
        QdRef<QdArray> tables = c.b.width > 0 ? list({b.get(), a.get()}) : list({a.get()});
        QdRef<QdArray> before = list({list({above.get()}).get()}), after = list({list({below.get()}).get()});

        QdRef<QdArray> merged =
            mergeTablesWithParagraphs(tables.get(), list({p.get(), q.get(), r.get()}).get(), before.get(), after.get());
        EXPECT_EQ(describe(merged.get()), c.result) << c.what;
        // The call also edits the list it was given: afterwards it holds just the tables that were
        // placed.
        EXPECT_EQ(describe(tables.get()), c.placed) << c.what;
        EXPECT_FLOAT_EQ(a->spaceBefore, c.spaceBefore) << c.what;
        EXPECT_FLOAT_EQ(a->spaceAfter, c.spaceAfter) << c.what;
        EXPECT_FLOAT_EQ(above->paragraphProperties.spaceAfter, c.aboveSpaceAfter) << c.what;
        EXPECT_FLOAT_EQ(below->paragraphProperties.spaceBefore, c.belowSpaceBefore) << c.what;
        // Placed tables flow with the text; the others keep their placement.
        EXPECT_EQ(a->floating, c.placed[0] ? 0 : 1) << c.what;
    }
}

TEST_F(TablePlacementTest, AnUnplacedTableLeavesItsNeighboursSpacingAlone) {
    // The overlap above could be taken from the text above, but the one
    // below cannot be taken anywhere, so the table is not placed.
    QdRef<QdDocxParagraph> above = paragraph("above", 60, 30, "above");
    above->paragraphProperties.spaceAfter = 5;
    QdRef<QdDocxParagraph> first = paragraph("p", 100, 100);
    // The table covers 98 to 215 against a band of 100 to 200, so it is 2 points over at the top
    // and 15 at the bottom.
    QdRef<QdDocxTable> a = table("A", {100, 98, 300, 117});
    for (bool dropBlank : {true, false}) {
        // Made anew for each pass, because the call takes the unplaced table out of the list.
        QdRef<QdArray> tables = list({a.get()});
        QdRef<QdArray> result =
            placeTablesInBand(tables.get(), dropBlank, first.get(), list({list({above.get()}).get()}).get(), nullptr,
                              {72, 100, 468, 100});
        EXPECT_EQ(tables->count(), 0) << dropBlank;
        // The space above may be taken only once the lower side is known to fit as well. Taking it
        // at once would leave 2.9 here, with no table placed to need it.
        EXPECT_FLOAT_EQ(above->paragraphProperties.spaceAfter, 5) << dropBlank;
        // With dropBlank the band's 100 points come back as new blank space; without it the result
        // is empty.
        EXPECT_EQ(describe(result.get()), dropBlank ? "~100" : "") << dropBlank;
    }
}

TEST_F(TablePlacementTest, StaggeredTablesAreOrderedOnceEachWhateverTheirOrder) {
    // A lies above B, B left of C, C left of A: the position order runs in a
    // circle, so no order satisfies it everywhere.
    QdRef<QdDocxTable> a = table("A", {200, 0, 100, 20}), b = table("B", {0, 30, 50, 20}),
                       c = table("C", {100, 10, 50, 30});
    // A ends at 20, above B's start at 30. B and C share the heights 30 to 40, and C and A share
    // 10 to 20, so these two pairs are ordered from left to right.
    ASSERT_EQ(compareTablePositions(a.get(), b.get()), -1);
    ASSERT_EQ(compareTablePositions(b.get(), c.get()), -1);
    ASSERT_EQ(compareTablePositions(c.get(), a.get()), -1);

    std::vector<QdDocxTable*> order{a.get(), b.get(), c.get()};
    // next_permutation stops after the last order in sequence, so starting from the sorted one is
    // what makes the loop visit all six.
    std::sort(order.begin(), order.end());
    do {
        QdRef<QdArray> tables = list({order[0], order[1], order[2]});
        sortTablesByPosition(tables.get());
        // Sorting the same input twice must give the same order, even though the position order
        // has no single right answer.
        QdRef<QdArray> again = list({order[0], order[1], order[2]});
        sortTablesByPosition(again.get());
        const std::string sorted = describe(tables.get());
        EXPECT_EQ(describe(again.get()), sorted);
        std::string letters = sorted;
        // Reduces the result to its letters in alphabetical order. "ABC" then means that no table
        // was lost or doubled, whatever order they came out in.
        letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(letters, "ABC") << sorted;
        // Only direct neighbours are compared. With a circular order, the first and the last table
        // of a sorted list may well contradict each other.
        for (int32_t i = 0; i + 1 < tables->count(); ++i) {
            EXPECT_LE(compareTablePositions(static_cast<QdDocxTable*>(tables->objectAtIndex(i)),
                                            static_cast<QdDocxTable*>(tables->objectAtIndex(i + 1))),
                      0)
                << sorted;
        }
    } while (std::next_permutation(order.begin(), order.end()));

    // Placed in a blank band, each table is written at most once.
    QdRef<QdDocxParagraph> blank = paragraph("p", 0, 100);
    QdRef<QdArray> tables = list({c.get(), b.get(), a.get()});
    QdRef<QdArray> result = placeTablesInBand(tables.get(), true, blank.get(), nullptr, nullptr, {0, 0, 400, 100});
    // Goes through the tables that are left in the list, which are the placed ones, and wants each
    // of them in the result exactly once.
    for (QdObject* placed : *tables) {
        EXPECT_EQ(std::count(result->begin(), result->end(), placed), 1) << names[placed];
    }
}

TEST_F(TablePlacementTest, AParagraphGivesAnOverlapFromItsSpacingElseFromItsPitch) {
    struct Case {
        const char* what;
        // `fromEnd` means that the table lies below the paragraph, so the space after is used up
        // first; otherwise the space before goes first.
        bool fromEnd, hasText;
        // Spacing of 2 before and 1 after, asked for 2.1: from the end, the 1 goes and then 1.1 of
        // the 2, leaving 0.9. From the start, the 2 goes and then 0.1 of the 1, which also leaves
        // 0.9, on the other side.
        float before, after, pitch;
        int32_t lines;
        bool fits;
        // What spacing can't give comes from the pitch, shared among the lines: 2.1 less the 0.5
        // after leaves 1.6, which is 0.8 for each of two lines, so 14 becomes 13.2. A blank
        // paragraph counts as one line and goes to 11.9.
        float beforeAfter, afterAfter, pitchAfter;
    } cases[] = {
        // An overlap of 2 needs 2.1 points.
        {"space after, above the table", true, true, 0, 5, 14, 1, true, 0, 2.9f, 14},
        {"space before, below the table", false, true, 5, 0, 14, 1, true, 2.9f, 0, 14},
        {"both spacings, above", true, true, 2, 1, 14, 1, true, 0.9f, 0, 14},
        {"both spacings, below", false, true, 2, 1, 14, 1, true, 0, 0.9f, 14},
        {"a blank paragraph's pitch", true, false, 0, 0, 14, 0, true, 0, 0, 11.9f},
        {"the lines' pitch", true, true, 0, 0.5f, 14, 2, true, 0, 0, 13.2f},
        {"too tight", true, true, 0, 0, 12, 1, false, 0, 0, 12},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxParagraph> p = paragraph("p", 100, c.pitch, c.hasText ? "text" : nullptr);
        // The helper adds one line when there is text. It is removed so that the count of lines is
        // just what the case asks for.
        p->lines->removeAllObjects();
        for (int32_t i = 0; i < c.lines; ++i)
            p->lines->addObjectsFromArray(LayoutFixture::lines(R"("t" 72 100 9 12 Arial 12)").get());
        // Text of size 10 leaves slack under a pitch of 14. In the case that must fail, size and
        // pitch are both 12 and nothing can be given.
        p->runProperties.size = 10;
        if (!c.fits) p->runProperties.size = 12;
        p->paragraphProperties.spaceBefore = c.before;
        p->paragraphProperties.spaceAfter = c.after;

        // With the last argument false the call only answers whether the overlap fits. The three
        // checks after it make sure that this trial changes nothing.
        EXPECT_EQ(paragraphAbsorbOverlap(p.get(), c.fromEnd, -2, false), c.fits) << c.what;
        EXPECT_FLOAT_EQ(p->paragraphProperties.spaceBefore, c.before) << c.what;
        EXPECT_FLOAT_EQ(p->paragraphProperties.spaceAfter, c.after) << c.what;
        EXPECT_FLOAT_EQ(p->paragraphProperties.lineSpacing, c.pitch) << c.what;

        // The same question with true takes the space. When it answers false, the paragraph must
        // be left as it was.
        EXPECT_EQ(paragraphAbsorbOverlap(p.get(), c.fromEnd, -2, true), c.fits) << c.what;
        EXPECT_NEAR(p->paragraphProperties.spaceBefore, c.beforeAfter, 1e-5) << c.what;
        EXPECT_NEAR(p->paragraphProperties.spaceAfter, c.afterAfter, 1e-5) << c.what;
        EXPECT_NEAR(p->paragraphProperties.lineSpacing, c.pitchAfter, 1e-5) << c.what;
    }
}

TEST_F(TablePlacementTest, ColumnsGiveSpaceAllTogetherOrNotAtAll) {
    // Size and pitch are both 12 in these paragraphs, so spacing is all they can give; at first,
    // only the roomy one has any.
    QdRef<QdDocxParagraph> roomy = paragraph("roomy", 100, 12, "a"), tight = paragraph("tight", 100, 12, "b");
    roomy->paragraphProperties.spaceAfter = 5;
    QdRef<QdDocxTable> placed = table("T", {0, 0, 10, 10});
    // A table ending a column is passed over; so is a column without
    // paragraphs.
    QdRef<QdArray> columns = list({list({roomy.get(), placed.get()}).get(), list({tight.get()}).get()});
    // The first column could give 2.1 points but the second can't, so the roomy paragraph must
    // keep its 5. All columns have to be tried before one is changed.
    EXPECT_FALSE(absorbOverlapAbove(columns.get(), -2));
    EXPECT_FLOAT_EQ(roomy->paragraphProperties.spaceAfter, 5);
    tight->paragraphProperties.spaceAfter = 3;
    // Now both can give: 5 becomes 2.9 and 3 becomes 0.9.
    EXPECT_TRUE(absorbOverlapAbove(columns.get(), -2));
    EXPECT_FLOAT_EQ(roomy->paragraphProperties.spaceAfter, 2.9f);
    EXPECT_NEAR(tight->paragraphProperties.spaceAfter, 0.9f, 1e-5);
    // No columns at all means that there is nothing to take from, so the answer is false.
    EXPECT_FALSE(absorbOverlapBelow(nullptr, -2));

    QdRef<QdArray> withEmpty = list({list({}).get(), list({placed.get(), roomy.get()}).get()});
    // The empty column and the table at the head of the other are passed over, and the 4 points go
    // to the first paragraph found.
    EXPECT_TRUE(addSpaceToColumns(withEmpty.get(), 4, true));
    EXPECT_FLOAT_EQ(roomy->paragraphProperties.spaceBefore, 4);
    // Only space to add is accepted; a negative amount is refused and has to go through the
    // overlap functions.
    EXPECT_FALSE(addSpaceToColumns(withEmpty.get(), -1, true));
    // Fails when no column has a paragraph to put the space on, so the caller has to find another
    // place for it.
    EXPECT_FALSE(addSpaceToColumns(list({list({}).get()}).get(), 4, false));
}

// The word processor puts the whole space before above a paragraph's room,
// so what a table gives to or takes from it moves the place that the
// paragraph's anchored pictures are measured from.
TEST_F(TablePlacementTest, SpaceATableGivesAParagraphMovesWhereItsRoomStarts) {
    QdRef<QdDocxParagraph> below = paragraph("below", 100, 14, "text");
    below->spaceAbove = 6;
    // The text starts at 100 with 6 points of space above it, which puts the origin at 94.
    const float origin = below->anchorOriginY();
    EXPECT_FLOAT_EQ(origin, below->textRect.y - 6);
    QdRef<QdArray> columns = list({list({below.get()}).get()});

    ASSERT_TRUE(addSpaceToColumns(columns.get(), 8, true));
    // The 8 points go before the paragraph and lift the origin from 94 to 86.
    EXPECT_FLOAT_EQ(below->anchorOriginY(), origin - 8);
    ASSERT_TRUE(addSpaceToColumns(columns.get(), 5, false));
    // Space added with false goes after the paragraph, so the origin does not move.
    EXPECT_FLOAT_EQ(below->anchorOriginY(), origin - 8);
    // An overlap of 2 takes 2.1 points of the space before.
    ASSERT_TRUE(absorbOverlapBelow(columns.get(), -2));
    // 8 less 2.1 leaves 5.9 points of space before, so the origin comes back down to 88.1.
    EXPECT_NEAR(below->anchorOriginY(), origin - 5.9f, 1e-4);

    below->dropSpaceBefore();
    // Dropping the space before also removes the 6 points that were there at the start, and the
    // origin falls on the text itself at 100.
    EXPECT_FLOAT_EQ(below->anchorOriginY(), below->textRect.y);
}

TEST_F(TablePlacementTest, TablesInsideARectMayStickOutByTheirInset) {
    struct Case {
        // The rectangle asked for spans 100 to 300 both ways. The first box, shrunk by 20 on each
        // side, covers 110 to 290 and fits. The third has its height of 30 cut by 14 at both ends,
        // leaving 109 to 111, inside although the box itself starts at 95.
        QdRect box;
        bool inside;
    } cases[] = {
        {{90, 90, 220, 220}, true},   // 10 out on every side, inset 20
        {{70, 70, 260, 260}, false},  // 30 out
        {{100, 95, 50, 30}, true},    // 5 out at the top, inset 14 leaves 2
        {{100, 99, 3, 3}, false},     // too small to shrink: must fit whole
        {{150, 150, 3, 3}, true},
    };
    QdRef<QdArray> tables = QdRef<QdArray>::adopt(new QdArray());
    for (const Case& c : cases) tables->addObject(table("t", c.box).get());
    QdRef<QdArray> inside = tablesInsideRect(tables.get(), {100, 100, 200, 200});
    for (int32_t i = 0; i < tables->count(); ++i) {
        // The tables were added in the order of the cases, so one index serves both lists.
        EXPECT_EQ(inside->containsObject(tables->objectAtIndex(i)), cases[i].inside) << i;
    }
    // A null list is allowed and gives an empty list, not null.
    EXPECT_EQ(tablesInsideRect(nullptr, {0, 0, 10, 10})->count(), 0);
}

TEST_F(TablePlacementTest, BandBoundsJoinTheParagraphsWithTheirSpacing) {
    QdRef<QdDocxParagraph> a = paragraph("a", 100, 20), b = paragraph("b", 150, 10), flat = paragraph("flat", 400, 20);
    a->spaceAbove = 5;
    b->spaceBelow = 3;
    // Half a point wide is too narrow to count. Otherwise this paragraph at 400 would stretch the
    // bounds far down.
    flat->textRect.width = 0.5f;
    QdRect bounds = paragraphsBounds(list({flat.get(), a.get(), table("T", {0, 0, 600, 600}).get(), b.get()}).get());
    // From 100 - 5 = 95 down to 150 + 10 + 3 = 163, a height of 68. The table in the list is
    // ignored, although its box is much larger than the paragraphs.
    EXPECT_EQ(bounds, (QdRect{72, 95, 468, 68}));
    // When nothing in the list counts, the result is the empty rectangle.
    EXPECT_EQ(paragraphsBounds(list({flat.get()}).get()), QdRect{});
}

}  // namespace

}  // namespace qd_docx_table_placement_test
