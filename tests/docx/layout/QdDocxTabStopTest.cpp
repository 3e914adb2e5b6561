// Tab stops and leader runs of paragraphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"

namespace qd_docx_tab_stop_test {

namespace {

// Checks how a paragraph turns tab runs into tab stops and how leader runs, such as rows of dots,
// become an underline on the text they lie over. The first three tests put runs straight into a
// paragraph's group and call one step by itself. The last builds a paragraph from laid-out lines
// and reads the XML it writes, so grouping, tab placement and leader conversion have to work
// together there. Leader conversion changes the run objects in place, which is why the tests look
// at the same runs again after the call.
class TabStopTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// The cast is unchecked, so the caller must know that the index holds a text run and not a tab
// run.
QdDocxRunText* runAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRunText*>(runs->objectAtIndex(index));
}

// A paragraph whose one group holds the runs as they are.
QdRef<QdDocxParagraph> paragraphWithGroup(const QdArray* runs, int32_t alignment = 0) {
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    // The group is a new array over the same run objects, so changes made through the paragraph
    // show in the caller's array.
    paragraph->runGroups->addObject(QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs)).get());
    // The left edge of 72 is what tab positions are measured from in the expected values below.
    paragraph->areaRect = {72, 80, 468, 600};
    paragraph->paragraphProperties.alignment = alignment;
    return paragraph;
}

QdRef<QdDocxRunTab> tabAt(float position) {
    QdRef<QdDocxRunTab> tab = QdRef<QdDocxRunTab>::adopt(new QdDocxRunTab());
    tab->position = position;
    return tab;
}

std::string textOf(const QdDocxRunText* run) {
    return run->text()->UTF8String();
}

TEST_F(TabStopTest, TabRunsBecomeStopsFromTheAreaEdge) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"("a" 72 90 10 12 Arial 12)");
    runs->addObject(tabAt(300).get());
    runs->addObject(tabAt(400).get());
    // The same runs serve all three alignments; only alignment 1 turns the stops into right ones.
    for (auto [alignment, kind] : {std::pair{1, "right"}, std::pair{2, "left"}, std::pair{0, "left"}}) {
        QdRef<QdDocxParagraph> paragraph = paragraphWithGroup(runs.get(), alignment);
        EXPECT_EQ(paragraph->tabRuns()->count(), 2);
        std::vector<QdDocxTabStop> stops = paragraph->tabStops();
        ASSERT_EQ(stops.size(), 2u);
        EXPECT_STREQ(stops[0].kind, kind);
        EXPECT_STREQ(stops[0].leader, "none");
        // Run positions count from the page edge, stops from the area edge: 300 - 72 = 228 and 400
        // - 72 = 328.
        EXPECT_FLOAT_EQ(stops[0].position, 228);
        EXPECT_FLOAT_EQ(stops[1].position, 328);
    }
    QdRef<QdDocxParagraph> none = paragraphWithGroup(LayoutFixture::runs(R"("a" 72 90 10 12 Arial 12)").get());
    EXPECT_TRUE(none->tabStops().empty());
}

TEST_F(TabStopTest, ADotLeaderOverAWiderRunBecomesItsDottedUnderline) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "Heading"  72  90 200 12 Arial 12
        ".."       150 90 20  12 Arial 12
        "."        200 90 20  12 Arial 12
    )");
    QdRef<QdDocxParagraph> paragraph = paragraphWithGroup(runs.get());
    paragraph->convertLeaderRuns();
    // The heading spans 72 to 272 and so covers the two dots at 150 to 170; 4 is the dotted
    // underline.
    EXPECT_EQ(runAt(runs.get(), 0)->runProperties.underline, 4);
    EXPECT_FLOAT_EQ(runAt(runs.get(), 0)->letterSpacingTotal, 0);
    EXPECT_EQ(textOf(runAt(runs.get(), 1)), " ");
    // One dot is no leader, so it is a target that nothing covers.
    EXPECT_EQ(textOf(runAt(runs.get(), 2)), ".");
    EXPECT_EQ(runAt(runs.get(), 2)->runProperties.underline, 0);
}

TEST_F(TabStopTest, TheLastLeaderDecidesTheUnderlineOfAllTargets) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "First"  72  90 100 12 Arial 12
        "____"   100 90 40  12 Arial 12
        "Second" 200 90 100 12 Arial 12
        "._._"   220 90 40  12 Arial 12
    )");
    QdRef<QdDocxParagraph> paragraph = paragraphWithGroup(runs.get());
    paragraph->convertLeaderRuns();
    // Each leader lies over its own text, "____" over "First" and "._._" over "Second", yet both
    // texts get the value of the later leader.
    EXPECT_EQ(runAt(runs.get(), 0)->runProperties.underline, 6);
    EXPECT_EQ(runAt(runs.get(), 2)->runProperties.underline, 6);
    // Without leaders nothing changes.
    QdRef<QdArray> plain = LayoutFixture::runs(R"("Plain" 72 90 100 12 Arial 12)");
    paragraphWithGroup(plain.get())->convertLeaderRuns();
    EXPECT_EQ(runAt(plain.get(), 0)->runProperties.underline, 0);
}

// A table-of-contents line: the entry is drawn with blanks that reach to
// the page number, its dot leader in a smaller size over the blanks, and the
// page number after a wide gap. The dots become the entry's dotted underline
// and the page number stands at a left tab stop.
TEST_F(TabStopTest, ATableOfContentsLineWritesItsTabStopAndDottedLeader) {
    // The leader spans 160 to 370, inside the entry's 72 to 372, while the page number starts 128
    // points after the entry ends. The leader's smaller size gives it another top, so its baseline
    // is stated.
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "Introduction          "  72  90  300 12 "Times New Roman" 12 z=0
        "..........................." 160 92  210 10 "Times New Roman" 10 z=1 base=99.6
        "12"                       500 90  12  12 "Times New Roman" 12 z=2
    )");
    ASSERT_EQ(lines->count(), 1);
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 12, lines.get(), 0, 0, makeDefaultSectionProperties(), {72, 80, 468, 600}));
    auto* group = static_cast<QdArray*>(paragraph->runGroups->objectAtIndex(0));
    // Entry, leader, inserted tab and page number: the tab is not in the input but comes from the
    // wide gap.
    ASSERT_EQ(group->count(), 4);
    EXPECT_TRUE(group->objectAtIndex(2)->isMemberOfClass(typeid(QdDocxRunTab)));

    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { paragraph->writeDocx(writer); });
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(xmlAttribute(xml, "w:tab", "w:val"), "left");
    // Word counts tab positions in twentieths of a point: (500 - 72) * 20 = 8560.
    EXPECT_EQ(xmlAttribute(xml, "w:tab", "w:pos"), "8560");
    EXPECT_EQ(xmlAttribute(xml, "w:u", "w:val"), "dotted");
    EXPECT_EQ(xmlAttribute(xml, "w:jc", "w:val"), "left");
    EXPECT_EQ(textOf(runAt(group, 1)), " ");
    // The bare element is the tab character within the text; the stop checked above is the one
    // with attributes. The page number needs both to land in place.
    EXPECT_NE(xml.find("<w:tab/>"), std::string::npos);
}

}  // namespace

}  // namespace qd_docx_tab_stop_test
