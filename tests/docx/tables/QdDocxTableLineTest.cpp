/*
 * Checks the line object that table detection works with: geometry derived from its two ends and
 * its paint, the set of paths it stands for, and the sub-lines a merged line is made of. Simple
 * lines come from TableFixture::line, merged ones from mergedLine, which nests them as deep as a
 * test needs. Derived values such as length and thicknessRect are only current after
 * updateLineGeometry, so both builders call it last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableLine.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_line_test {

namespace {

// Joins parts into one line that has no owner path. The parts must be in order along the line and
// there must be at least one, because the ends are taken from the start of the first and the end
// of the last.
QdRef<QdDocxTableLine> mergedLine(const std::vector<QdRef<QdDocxTableLine>>& parts) {
    QdRef<QdDocxTableLine> line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    for (const QdRef<QdDocxTableLine>& part : parts) {
        line->subLines->addObject(part.get());
        line->addPaths(part->paths.get());
    }
    line->x1 = parts.front()->x1;
    line->y1 = parts.front()->y1;
    line->x2 = parts.back()->x2;
    line->y2 = parts.back()->y2;
    // Has to follow the ends and the sub-lines: the length comes from the ends, and with no pen of
    // its own the line can only get a thickness from its parts.
    line->updateLineGeometry();
    return line;
}

TEST(QdDocxTableLineTest, GeometryFollowsTheEndsAndThePaint) {
    struct GeometryCase {
        const char* name;
        float x1, y1, x2, y2;
        const char* paint;
        bool horizontal;
        float length;
        QdRect rect;
    };
    // The rectangle starts at the smaller end and is centred on the line across it. For the
    // square, a pen of 2 around y 0 gives y -1 and height 2, with length 10 and not the diagonal.
    // A fill without a stroke ignores w=3 and is 0.1 thick, so y is 7 - 0.05 = 6.95; with a stroke
    // as well the pen counts, and y is 7 - 1.5 = 5.5.
    const GeometryCase cases[] = {
        {"square counts as horizontal", 0, 0, 10, 10, "S w=2", true, 10, {0, -1, 10, 2}},
        {"vertical, pen width", 5, 20, 5.05f, 0, "S", false, 20, {4.5f, 0, 1, 20}},
        {"reversed, filled bar is thin", 100, 7, 10, 7, "f w=3", true, 90, {10, 6.95f, 90, 0.1f}},
        {"filled and stroked: the pen", 10, 7, 100, 7, "B w=3", true, 90, {10, 5.5f, 90, 3}},
    };
    for (const GeometryCase& c : cases) {
        QdRef<QdDocxTableLine> line = TableFixture::line(c.x1, c.y1, c.x2, c.y2, c.paint);
        EXPECT_EQ(line->horizontal, c.horizontal) << c.name;
        EXPECT_FLOAT_EQ(line->length, c.length) << c.name;
        EXPECT_FLOAT_EQ(line->thicknessRect.x, c.rect.x) << c.name;
        EXPECT_FLOAT_EQ(line->thicknessRect.y, c.rect.y) << c.name;
        EXPECT_FLOAT_EQ(line->thicknessRect.width, c.rect.width) << c.name;
        EXPECT_FLOAT_EQ(line->thicknessRect.height, c.rect.height) << c.name;
    }
}

TEST(QdDocxTableLineTest, AMergedLineCoversItsParts) {
    QdRef<QdDocxTableLine> left = TableFixture::line(0, 10, 50, 10, "S w=1");
    QdRef<QdDocxTableLine> right = TableFixture::line(60, 10, 100, 10, "S w=2");
    QdRef<QdDocxTableLine> merged = mergedLine({left, right});

    EXPECT_TRUE(merged->horizontal);
    // The gap from 50 to 60 counts: the length is 100 from end to end, not the 50 + 40 of the
    // parts.
    EXPECT_FLOAT_EQ(merged->length, 100);
    EXPECT_FLOAT_EQ(merged->thicknessRect.x, 0);
    // The thicker part decides: a pen of 2 around y 10 reaches from 9 to 11.
    EXPECT_FLOAT_EQ(merged->thicknessRect.y, 9);
    EXPECT_FLOAT_EQ(merged->thicknessRect.width, 100);
    EXPECT_FLOAT_EQ(merged->thicknessRect.height, 2);
    EXPECT_EQ(merged->paths->count(), 2);
}

TEST(QdDocxTableLineTest, PathsAreAddedOnce) {
    QdRef<QdDocxTableLine> line = TableFixture::line(0, 10, 50, 10, "S");
    QdRef<QdDocxRunPath> other = TableFixture::path("m 0 20 l 50 20 S");
    // The list holds one path twice and also the path the line already has, so duplicates are
    // tried both within the list and against the line.
    QdRef<QdArray> runs = newArray();
    runs->addObject(other.get());
    runs->addObject(line->ownerPath.get());
    runs->addObject(other.get());

    line->addPaths(runs.get());
    // A null list is accepted and changes nothing.
    line->addPaths(nullptr);

    ASSERT_EQ(line->paths->count(), 2);
    EXPECT_EQ(line->paths->objectAtIndex(0), line->ownerPath.get());
    EXPECT_EQ(line->paths->objectAtIndex(1), other.get());
}

TEST(QdDocxTableLineTest, UsedReachesEverySubLine) {
    QdRef<QdDocxTableLine> a = TableFixture::line(0, 10, 50, 10, "S");
    QdRef<QdDocxTableLine> b = TableFixture::line(60, 10, 100, 10, "S");
    QdRef<QdDocxTableLine> c = TableFixture::line(110, 10, 150, 10, "S");
    QdRef<QdDocxTableLine> inner = mergedLine({a, b});
    QdRef<QdDocxTableLine> outer = mergedLine({inner, c});

    // The mark has to pass through inner to reach a and b, two levels below.
    outer->markUsed();

    for (const QdRef<QdDocxTableLine>& line : {outer, inner, a, b, c}) EXPECT_TRUE(line->used);
}

TEST(QdDocxTableLineTest, PaintIsLookedForOneLevelDown) {
    QdRef<QdDocxTableLine> stroked = TableFixture::line(0, 10, 50, 10, "S");
    QdRef<QdDocxTableLine> filled = TableFixture::line(60, 10, 100, 10, "f");
    QdRef<QdDocxTableLine> bare = TableFixture::line(0, 10, 50, 10, "");
    QdRef<QdDocxTableLine> merged = mergedLine({filled, bare});
    // The path of the stroked line also ends up in the paths list of this line, since mergedLine
    // hands paths upwards. The false answer below therefore shows that the paint is looked for in
    // the direct sub-lines and not in that list.
    QdRef<QdDocxTableLine> deeper = mergedLine({mergedLine({stroked, bare}), bare});

    EXPECT_TRUE(stroked->isFromStrokedPath());
    EXPECT_FALSE(stroked->isFromFilledPath());
    EXPECT_FALSE(filled->isFromStrokedPath());
    EXPECT_TRUE(filled->isFromFilledPath());
    EXPECT_FALSE(bare->isFromStrokedPath());
    EXPECT_TRUE(merged->isFromFilledPath());
    EXPECT_FALSE(merged->isFromStrokedPath());
    EXPECT_FALSE(deeper->isFromStrokedPath()) << "two levels down is not looked at";
}

TEST(QdDocxTableLineTest, ACopySharesPathAndLists) {
    QdRef<QdDocxTableLine> line = TableFixture::line(0, 10, 50, 10, "S w=2");
    line->used = true;
    QdRef<QdDocxTableLine> copy = QdRef<QdDocxTableLine>::adopt(line->copy());

    EXPECT_EQ(copy->ownerPath.get(), line->ownerPath.get());
    // Both lists are the same objects, not copies, so a path or sub-line added through one line
    // shows up in the other. The flag and the geometry are values of each line's own.
    EXPECT_EQ(copy->paths.get(), line->paths.get());
    EXPECT_EQ(copy->subLines.get(), line->subLines.get());
    EXPECT_TRUE(copy->used);
    EXPECT_EQ(copy->length, line->length);
    EXPECT_EQ(copy->thicknessRect.height, line->thicknessRect.height);
}

}  // namespace

}  // namespace qd_docx_table_line_test
