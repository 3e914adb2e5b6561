// Bullets drawn as shapes: a small filled dot or square just left of a line,
// on its middle, marks the line as the start of a list item, and one-line
// items stay paragraphs of their own however they wrap. The lines are set
// at 10 points on a pitch of 12; their text starts at x 93.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "SectionFixture.h"
#include "docx/layout/QdDocxDrawnBullets.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_drawn_bullets_test {

namespace {

using namespace picture_fixture;

class DrawnBulletsTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

const QdRGBA kBlack{0, 0, 0, 255};

// One line per text, the first with its top at y 100.
std::string itemLines(const std::vector<std::string>& texts) {
    std::string page;
    float y = 100;
    for (const std::string& text : texts) {
        page += "\"" + text + "\" 93 " + std::to_string(y) + " " + std::to_string(5 * text.size()) + " 12 Arial 10\n";
        y += 12;
    }
    return page;
}

// A dot of the given size for each line, its middle 5 points below the
// line's top, ending 7.5 points left of the text.
QdRef<QdArray> dotsBeside(const QdArray* lines, float size) {
    QdRef<QdArray> dots = QdRef<QdArray>::adopt(new QdArray());
    int32_t z = 100;
    for (QdObject* item : *lines) {
        const QdRect box = static_cast<QdDocxRunTextLine*>(item)->box;
        dots->addObject(rectangleRun({85.5f - size, box.y + 5 - size / 2, size, size}, filledWith(kBlack), z++).get());
    }
    return dots;
}

TEST_F(DrawnBulletsTest, ASmallFilledShapeOnTheLinesMiddleIsItsBullet) {
    struct {
        const char* name;
        QdRect box;
        Paint paint;
        bool bullet;
    } cases[] = {
        {"a dot", {83.25f, 103.9f, 2.25f, 2.25f}, filledWith(kBlack), true},
        {"a square of half the line's height", {80, 102, 5, 5}, filledWith(kBlack), true},
        {"an outline", {83.25f, 103.9f, 2.25f, 2.25f}, strokedWith(kBlack, 0.5f), false},
        {"a bar", {75, 104, 10, 2}, filledWith(kBlack), false},
        {"a box as tall as the line", {72, 100, 12, 12}, filledWith(kBlack), false},
        {"below the baseline", {83.25f, 110, 2.25f, 2.25f}, filledWith(kBlack), false},
        {"far left of the text", {50, 103.9f, 2.25f, 2.25f}, filledWith(kBlack), false},
        {"over the text", {95, 103.9f, 2.25f, 2.25f}, filledWith(kBlack), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdArray> lines = LayoutFixture::lines(itemLines({"Elit aliquip pariatur sed do eiusmod."}));
        QdRef<QdArray> paths = QdRef<QdArray>::adopt(new QdArray());
        paths->addObject(rectangleRun(c.box, c.paint, 10).get());
        markLinesAfterDrawnBullets(lines.get(), paths.get());
        EXPECT_EQ(static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0))->followsDrawnBullet, c.bullet);
    }
}

TEST_F(DrawnBulletsTest, ItemsWithDrawnBulletsStayParagraphsOfTheirOwn) {
    // The second item is the longest line and the third one's first word is
    // short: read as text alone, the third item is the second one's wrapped
    // line.
    const std::vector<std::string> items = {
        "Elit aliquip pariatur sed do eiusmod do cillum aliquip.",
        "Exercitation tempor pariatur duis irure tempor duis sunt laborum velit velit lorem.",
        "Et sit id non enim nostrud ea id nulla.",
    };
    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "with bullets" : "without bullets");
        QdRef<QdArray> lines = LayoutFixture::lines(itemLines(items));
        if (drawn) markLinesAfterDrawnBullets(lines.get(), dotsBeside(lines.get(), 2.25f).get());
        QdRef<QdArray> columns = QdRef<QdArray>::adopt(new QdArray());
        columns->addObject(lines.get());
        const std::vector<std::string> paragraphs =
            SectionFixture::texts(SectionFixture::layOut(columns.get(), true).get());
        if (drawn) {
            EXPECT_EQ(paragraphs, items);
        } else {
            EXPECT_EQ(paragraphs.size(), 2u) << "the test's items run together without their bullets";
        }
    }
}

}  // namespace

}  // namespace qd_docx_drawn_bullets_test
