#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"

namespace qd_docx_paragraph_test {

namespace {

class ParagraphTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

const QdRect kArea{72, 80, 468, 600};

QdRef<QdDocxParagraph> paragraphOf(const QdArray* lines, float spaceAbove = 0, float contentHeight = 12,
                                   float spaceBelow = 0) {
    return QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(spaceAbove, contentHeight, lines, spaceBelow, 0, makeDefaultSectionProperties(), kArea));
}

QdArray* groupAt(const QdDocxParagraph* paragraph, int32_t index) {
    return static_cast<QdArray*>(paragraph->runGroups->objectAtIndex(index));
}

QdDocxRunText* textAt(const QdArray* group, int32_t index) {
    return dynamic_cast<QdDocxRunText*>(group->objectAtIndex(index));
}

std::string textOf(const QdDocxParagraph* paragraph) {
    return paragraph->text->UTF8String();
}

TEST_F(ParagraphTest, CloseRunsShareTheirGapAsLetterSpacing) {
    QdRef<QdDocxParagraph> paragraph = paragraphOf(LayoutFixture::lines(R"(
        "A" 72   90 10   12 Arial 12 z=0
        "B" 82.5 90 9.5  12 Arial 12 z=2 seq=1
    )")
                                                       .get());
    EXPECT_EQ(textOf(paragraph.get()), "AB");
    QdArray* group = groupAt(paragraph.get(), 0);
    ASSERT_EQ(group->count(), 2);
    EXPECT_FLOAT_EQ(textAt(group, 0)->letterSpacingTotal, 0.25f);
    EXPECT_FLOAT_EQ(textAt(group, 1)->letterSpacingTotal, 0.25f);
}

TEST_F(ParagraphTest, AWideGapIsATabInOneLineAndABlankRunInSeveral) {
    const char* wideGap = R"(
        "Name"  72  90 30 12 Arial 12 z=0
        "Value" 142 90 30 12 Arial 12 z=2 seq=1
    )";
    QdRef<QdDocxParagraph> single = paragraphOf(LayoutFixture::lines(wideGap).get());
    EXPECT_EQ(textOf(single.get()), "Name\tValue");
    QdArray* group = groupAt(single.get(), 0);
    ASSERT_EQ(group->count(), 3);
    auto* tab = dynamic_cast<QdDocxRunTab*>(group->objectAtIndex(1));
    ASSERT_NE(tab, nullptr);
    EXPECT_FLOAT_EQ(tab->position, 142);
    EXPECT_FLOAT_EQ(tab->width, 40);

    QdRef<QdDocxParagraph> two = paragraphOf(
        LayoutFixture::lines(std::string(wideGap) + R"("More" 72 110 30 12 Arial 12 z=3 seq=2)").get(), 0, 32);
    EXPECT_EQ(textOf(two.get()), "Name ValueMore");
    group = groupAt(two.get(), 0);
    ASSERT_EQ(group->count(), 3);
    // The blank is a run of its own: as the spacing of "Name " the gap would
    // spread the word's letters apart.
    EXPECT_EQ(std::string(textAt(group, 0)->text()->UTF8String()), "Name");
    EXPECT_FLOAT_EQ(textAt(group, 0)->letterSpacingTotal, 0);
    ASSERT_NE(textAt(group, 1), nullptr);
    EXPECT_EQ(std::string(textAt(group, 1)->text()->UTF8String()), " ");
    // The gap less the blank, and a point more for a gap over three blanks.
    EXPECT_FLOAT_EQ(textAt(group, 1)->letterSpacingTotal, 40 - 3 - 1);
    EXPECT_FLOAT_EQ(textAt(group, 1)->frame().x, 102);
    EXPECT_EQ(std::string(textAt(group, 2)->text()->UTF8String()), "Value");
}

// A blank of its own carries a gap from two blanks up to the widest spacing
// one character may have; other gaps widen the word before them.
TEST_F(ParagraphTest, OnlyAGapOfTwoBlanksToTheWidestSpacingIsABlankRunOfItsOwn) {
    const struct {
        float valueX;
        const char* firstRun;
        int32_t runs;
    } cases[] = {{106, "Name ", 2}, {142, "Name", 3}, {202, "Name ", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valueX);
        const std::string fixture = "\"Name\" 72 90 30 12 Arial 12 z=0\n\"Value\" " + std::to_string(c.valueX) +
                                    " 90 30 12 Arial 12 z=2 seq=1\n\"More\" 72 110 30 12 Arial 12 z=3 seq=2\n";
        QdRef<QdDocxParagraph> paragraph = paragraphOf(LayoutFixture::lines(fixture).get(), 0, 32);
        EXPECT_EQ(textOf(paragraph.get()), "Name ValueMore");
        QdArray* group = groupAt(paragraph.get(), 0);
        ASSERT_EQ(group->count(), c.runs);
        EXPECT_EQ(std::string(textAt(group, 0)->text()->UTF8String()), c.firstRun);
        float spacing = 0;
        for (QdObject* run : *group) spacing += static_cast<QdDocxRunText*>(run)->letterSpacingTotal;
        // The gap less the blank, and a point more for a gap over three blanks.
        const float gap = c.valueX - 102;
        EXPECT_FLOAT_EQ(spacing, gap - 3 - (gap > 9 ? 1 : 0));
    }
}

TEST_F(ParagraphTest, ASymbolFontJoinsTheNextRunWithoutABlank) {
    QdRef<QdDocxParagraph> paragraph = paragraphOf(LayoutFixture::lines(R"(
        "l"    72  90  8  12 Wingdings 12 z=0
        "Item" 100 90  30 12 Arial     12 z=2 seq=1
        "more" 72  110 30 12 Arial     12 z=3 seq=2
    )")
                                                       .get(),
                                                   0, 32);
    QdArray* group = groupAt(paragraph.get(), 0);
    ASSERT_EQ(group->count(), 2);
    EXPECT_FLOAT_EQ(textAt(group, 0)->letterSpacingTotal, 20);
    EXPECT_EQ(textOf(paragraph.get()), "lItemmore");

    // Words set in a font whose name calls it a symbol font keep their
    // blanks: only a bullet or sign of one joins what follows.
    QdRef<QdDocxParagraph> words = paragraphOf(LayoutFixture::lines(R"(
        "What"      10  20 50 18 SegoeUISymbol 18 z=0 gap=1.5
        "Operating" 65  20 80 18 SegoeUISymbol 18 z=2 seq=1 gap=1.5
        "Systems"   150 20 70 18 SegoeUISymbol 18 z=4 seq=2 gap=1.5
    )")
                                                   .get());
    EXPECT_EQ(textOf(words.get()), "What Operating Systems");
}

// Where the PDF font's word gap is known, it alone parts the words of a
// line: a gap narrower than the installed font's blank and than the room
// that font leaves is a word gap all the same, and a kern wider than a
// third of the blank stays inside its word. Without it the blank decides.
TEST_F(ParagraphTest, ThePdfFontsWordGapDecidesWhereWordsPart) {
    struct {
        const char* name;
        const char* page;
        const char* text;
    } cases[] = {
        {"a narrow word gap", R"(
            "support" 72    90 42 12 Arial 12 z=0 width=36 space=2.8 gap=1.5
            "for"     116.6 90 18 12 Arial 12 z=2 seq=1 width=15 space=2.8 gap=1.5)",
         "support for"},
        {"the same gap in a font of unknown metrics", R"(
            "support" 72    90 42 12 Arial 12 z=0 width=36 space=2.8
            "for"     116.6 90 18 12 Arial 12 z=2 seq=1 width=15 space=2.8)",
         "supportfor"},
        {"a kern", R"(
            "ker"  72   90 18 12 Arial 12 z=0 space=2.8 gap=1.5
            "ning" 91.2 90 24 12 Arial 12 z=2 seq=1 space=2.8 gap=1.5)",
         "kerning"},
        {"the same kern in a font of unknown metrics", R"(
            "ker"  72   90 18 12 Arial 12 z=0 space=2.8
            "ning" 91.2 90 24 12 Arial 12 z=2 seq=1 space=2.8)",
         "ker ning"},
    };
    for (const auto& c : cases) {
        QdRef<QdDocxParagraph> paragraph = paragraphOf(LayoutFixture::lines(c.page).get());
        EXPECT_EQ(textOf(paragraph.get()), c.text) << c.name;
    }
}

// Characters of a script set without blanks join across gaps wider than
// the PDF font's word gap, but not across the wide gaps between the cells
// of a grid (16-point jamo 7 points apart).
TEST_F(ParagraphTest, TextWithoutBlanksPartsOnlyAtWideGaps) {
    const struct {
        const char* name;
        const char* page;
        const char* text;
    } cases[] = {
        {"a loose setting", R"(
            "ㄱ" 10 33 16 16 Arial 16 z=0 space=5.09 gap=2.4
            "ㅁ" 29 33 16 16 Arial 16 z=1 space=5.09 gap=2.4)",
         "ㄱㅁ"},
        {"the cells of a grid", R"(
            "ㄱ" 10 33 16 16 Arial 16 z=0 space=5.09 gap=2.4
            "ㅁ" 33 33 16 16 Arial 16 z=1 space=5.09 gap=2.4)",
         "ㄱ ㅁ"},
    };
    for (const auto& c : cases) {
        QdRef<QdDocxParagraph> paragraph = paragraphOf(LayoutFixture::lines(c.page).get());
        EXPECT_EQ(textOf(paragraph.get()), c.text) << c.name;
    }
}

TEST_F(ParagraphTest, AnOverlappingCopyMergesIntoItsPredecessor) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "AB" 72 90 20 12 Arial 12 z=0
        "B"  80 90 10 12 Arial 12 z=3 seq=1
    )");
    QdRef<QdDocxParagraph> paragraph = paragraphOf(lines.get());
    auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0));
    EXPECT_EQ(line->runs->count(), 2);
    // The line keeps its runs as drawn, so that the groups come out alike
    // however often they are built: the writers build them again.
    for (int build = 0; build < 2; ++build) {
        if (build > 0) paragraph->buildRunGroups(paragraph->lines.get());
        QdArray* group = groupAt(paragraph.get(), 0);
        ASSERT_EQ(group->count(), 1);
        EXPECT_EQ(std::string(textAt(group, 0)->text()->UTF8String()), "ABB") << "build " << build;
        EXPECT_FLOAT_EQ(textAt(group, 0)->letterSpacingTotal, -12) << "build " << build;
        EXPECT_EQ(textOf(paragraph.get()), "ABB") << "build " << build;
    }
    EXPECT_EQ(std::string(asTextRun(line->runs->objectAtIndex(0))->text()->UTF8String()), "AB");
}

// A line read from the right gets its blanks in copies of its runs: the
// blank a word gains stands left of it on the page, and grown into the gap
// on its right it closed the gap before it when the groups were built again.
TEST_F(ParagraphTest, ALineReadFromTheRightKeepsItsWordGapsWhenBuiltAgain) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "אחת" 72 90 20 12 Arial 12 z=0 space=3.5 gap=1.8
        "שתיים" 95.5 90 30 12 Arial 12 z=1 space=3.5 gap=1.8
        "וש" 129 90 12 12 Arial 12 z=2 space=3.5 gap=1.8
        "של" 141 90 12 12 Arial 12 z=3 space=3.5 gap=1.8
    )");
    QdRef<QdDocxParagraph> paragraph = paragraphOf(lines.get());
    for (int build = 0; build < 2; ++build) {
        if (build > 0) paragraph->buildRunGroups(paragraph->lines.get());
        EXPECT_EQ(textOf(paragraph.get()), "שלוש שתיים אחת") << "build " << build;
    }
}

// Two copies of a label in other colours drawn one over the other are two
// words ("A and B A and B", never "A and BA and B"); the blank that parts
// them is taken back from the first copy's spacing so that the second still
// stands over it. An accent drawn over its letter stays part of the word.
TEST_F(ParagraphTest, TextDrawnOverOtherTextIsAWordOfItsOwn) {
    QdRef<QdDocxParagraph> copies = paragraphOf(LayoutFixture::lines(R"(
        "A and B" 40 60 127 36 Arial 36 z=0 colour=DEDDDE space=10
        "A and B" 40 60 127 36 Arial 36 z=7 colour=3B3839 space=10
    )")
                                                    .get());
    EXPECT_EQ(textOf(copies.get()), "A and B A and B");
    QdArray* group = groupAt(copies.get(), 0);
    ASSERT_EQ(group->count(), 2);
    EXPECT_EQ(std::string(textAt(group, 0)->text()->UTF8String()), "A and B ");
    EXPECT_FLOAT_EQ(textAt(group, 0)->letterSpacingTotal, -127 - 10);

    QdRef<QdDocxParagraph> accent = paragraphOf(LayoutFixture::lines(R"(
        "P"  72 90 10 12 Arial 12 z=0
        "^"  73 90  6 12 Arial 12 z=3 colour=FF0000
    )")
                                                    .get());
    EXPECT_EQ(textOf(accent.get()), "P^");
}

// Smaller runs drawn over a tall sign, a sum's limits, are written after it
// and take their width from its spacing, so that what follows stands where
// it was drawn; the sign keeps half its width whatever they take.
TEST_F(ParagraphTest, RunsOverATallSignTakeNoMoreThanHalfItsWidth) {
    const struct {
        const char* name;
        const char* lines;
        float signSpacing;
    } cases[] = {
        {"an index", R"(
            "S" 72 90 20 24 Arial 24 z=0
            "i" 80 104 4 10 Arial 10 z=1 seq=1 base=109.2
        )",
         -4},
        {"limits as wide as the sign", R"(
            "S" 72 90 20 24 Arial 24 z=0
            "i" 72 104 6 10 Arial 10 z=1 seq=1 base=109.2
            "=" 78 104 8 10 Arial 10 z=2 seq=2 base=109.2
            "1" 86 104 6 10 Arial 10 z=3 seq=3 base=109.2
        )",
         -10},
    };
    for (const auto& test : cases) {
        QdRef<QdDocxParagraph> paragraph = paragraphOf(LayoutFixture::lines(test.lines).get());
        const QdArray* group = groupAt(paragraph.get(), 0);
        ASSERT_GE(group->count(), 2) << test.name;
        EXPECT_EQ(std::string(textAt(group, 0)->text()->UTF8String()), "S") << test.name;
        EXPECT_FLOAT_EQ(textAt(group, 0)->letterSpacingTotal, test.signSpacing) << test.name;
    }
}

TEST_F(ParagraphTest, OneLineTakesMissingHeightFromTheSpaceAfterFirst) {
    QdRef<QdDocxParagraph> paragraph =
        paragraphOf(LayoutFixture::lines(R"("Text" 80 90 30 14 Arial 12)").get(), 4, 12, 1);
    const QdDocxParagraphProperties& spacing = paragraph->paragraphProperties;
    EXPECT_FLOAT_EQ(spacing.lineSpacing, 14);
    EXPECT_FLOAT_EQ(spacing.spaceAfter, 0);
    EXPECT_FLOAT_EQ(spacing.spaceBefore, 3);
    EXPECT_FLOAT_EQ(spacing.leftIndent, 8);
    EXPECT_STREQ(spacing.lineRule, "exact");
    EXPECT_FLOAT_EQ(paragraph->textRect.x, 80);
    EXPECT_EQ(std::string(paragraph->firstWord->UTF8String()), "Text");
    EXPECT_FLOAT_EQ(paragraph->firstWordWidth, 24);
}

TEST_F(ParagraphTest, SeveralLinesGetAnEvenPitchRoundedByTheirCount) {
    QdRef<QdDocxParagraph> two = paragraphOf(LayoutFixture::lines(R"(
        "one" 72 90    30 12 Arial 12 z=0
        "two" 72 104.2 30 12 Arial 12 z=1
    )")
                                                 .get(),
                                             2, 28);
    EXPECT_FLOAT_EQ(two->paragraphProperties.lineSpacing, 14.0f);
    EXPECT_FLOAT_EQ(two->paragraphProperties.spaceBefore, 2.0f);

    QdRef<QdDocxParagraph> three = paragraphOf(LayoutFixture::lines(R"(
        "one"   72 90    30 12 Arial 12 z=0
        "two"   72 104.3 30 12 Arial 12 z=1
        "three" 72 118.6 30 12 Arial 12 z=2
    )")
                                                   .get(),
                                               2, 42.9f);
    EXPECT_FLOAT_EQ(three->paragraphProperties.lineSpacing, 14.25f);
    EXPECT_NEAR(three->paragraphProperties.spaceBefore, 2.15f, 1e-4);

    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { two->writeDocx(writer); });
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(xmlAttribute(xml, "w:spacing", "w:line"), "280");
    EXPECT_EQ(xmlAttribute(xml, "w:spacing", "w:lineRule"), "exact");
    EXPECT_EQ(xmlAttribute(xml, "w:spacing", "w:before"), "40");
}

// Something anchored to a paragraph is placed from where the paragraph's
// room starts in the flow: the space above its text, whatever share of that
// space its pitch took from the space before. Measured from its text less
// the space before, a picture or a table anchored to lines set wider apart
// than their letters stood a few points higher than the page has it.
TEST_F(ParagraphTest, AnchoredThingsArePlacedFromWhereTheParagraphsRoomStarts) {
    struct Case {
        const char* name;
        const char* lines;
        float spaceAbove, contentHeight, spaceBelow;
    };
    const Case cases[] = {
        {"one line that takes height from the space before", R"("Text" 80 90 30 14 Arial 12)", 4, 12, 0},
        {"lines wider apart than their letters", R"(
            "one"   72 90  30 12 Arial 12 z=0
            "two"   72 110 30 12 Arial 12 z=1
            "three" 72 130 30 12 Arial 12 z=2
        )",
         8, 52, 0},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxParagraph> paragraph =
            paragraphOf(LayoutFixture::lines(c.lines).get(), c.spaceAbove, c.contentHeight, c.spaceBelow);
        EXPECT_NE(paragraph->paragraphProperties.spaceBefore, c.spaceAbove) << c.name << ": the pitch took a share";
        EXPECT_FLOAT_EQ(paragraph->anchorOriginY(), paragraph->textRect.y - c.spaceAbove) << c.name;
    }
}

TEST_F(ParagraphTest, BlankParagraphsFillTheHeightAtOnePitch) {
    QdDocxRunProperties run = makeDefaultRunProperties();
    run.size = 11;
    QdRef<QdArray> blanks = makeBlankParagraphs(0, 30, 0, 5, 0, makeDefaultSectionProperties(), 100, run, kArea);
    ASSERT_EQ(blanks->count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        auto* blank = static_cast<QdDocxParagraph*>(blanks->objectAtIndex(i));
        EXPECT_FLOAT_EQ(blank->paragraphProperties.lineSpacing, 11);
        EXPECT_FLOAT_EQ(blank->paragraphProperties.spaceBefore, 4);
        EXPECT_FLOAT_EQ(blank->textRect.y, 100 + i * 15 + 4);
        EXPECT_FLOAT_EQ(blank->textRect.x, 77);
    }

    QdRef<QdArray> one = makeBlankParagraphs(0, 15, 0, 0, 0, makeDefaultSectionProperties(), 100, run, kArea);
    ASSERT_EQ(one->count(), 1);
    EXPECT_FLOAT_EQ(static_cast<QdDocxParagraph*>(one->objectAtIndex(0))->paragraphProperties.lineSpacing, 15);

    // A rest of a point or less goes to the first paragraph's space before.
    QdRef<QdArray> rest = makeBlankParagraphs(0, 23, 0, 0, 0, makeDefaultSectionProperties(), 100, run, kArea);
    ASSERT_EQ(rest->count(), 2);
    auto* first = static_cast<QdDocxParagraph*>(rest->objectAtIndex(0));
    EXPECT_FLOAT_EQ(first->paragraphProperties.spaceBefore, 1);
    EXPECT_FLOAT_EQ(static_cast<QdDocxParagraph*>(rest->objectAtIndex(1))->textRect.y, 112);
}

// Heights and sizes from damaged files never give an unbounded number of
// paragraphs or a pitch of zero or less.
TEST_F(ParagraphTest, BlankParagraphsStayBoundedForAnyHeight) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        float height, size, minimum;
        int32_t most;
    } cases[] = {{nan, 12, 0, 0},      {-5, 12, 0, 0},     {0, 12, 0, 0},  {inf, 12, 0, 1200},
                 {1e30f, 12, 0, 1200}, {100, nan, nan, 8}, {100, 0, 0, 8}, {0.5f, 12, 0, 1}};
    for (const auto& c : cases) {
        QdDocxRunProperties run = makeDefaultRunProperties();
        run.size = c.size;
        QdRef<QdArray> blanks =
            makeBlankParagraphs(0, c.height, c.minimum, 0, 0, makeDefaultSectionProperties(), 0, run, kArea);
        EXPECT_LE(blanks->count(), c.most) << c.height;
        for (QdObject* item : *blanks) {
            float pitch = static_cast<QdDocxParagraph*>(item)->paragraphProperties.lineSpacing;
            EXPECT_TRUE(std::isfinite(pitch) && pitch > 0) << c.height << " gives pitch " << pitch;
        }
    }
}

TEST_F(ParagraphTest, NoExactPitchOfZeroIsWritten) {
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->paragraphProperties.lineSpacing = 0;
    paragraph->sectionProperties.hasBreak = 1;
    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { paragraph->writeDocx(writer); });
    EXPECT_EQ(xmlAttribute(xml, "w:spacing", "w:line"), "1");
    paragraph->paragraphProperties.lineSpacing = std::numeric_limits<float>::quiet_NaN();
    xml = xmlFragment([&](QdXMLFileWriter* writer) { paragraph->writeDocx(writer); });
    EXPECT_EQ(xmlAttribute(xml, "w:spacing", "w:line"), "1");
}

TEST_F(ParagraphTest, AnAnchoredPictureKeepsAParagraphFromBeingBlank) {
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->paragraphProperties.lineSpacing = 1;
    paragraph->textRect = {72, 90, 100, 12};
    EXPECT_TRUE(paragraph->isBlank());

    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->x = 100;
    info->y = 200;
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    paragraph->addAnchoredPicture(box.get());
    EXPECT_FALSE(paragraph->isBlank());
    EXPECT_EQ(groupAt(paragraph.get(), 0)->objectAtIndex(0), box.get());
    EXPECT_EQ(box->anchorParagraph, static_cast<QdDocxFlowContent*>(paragraph.get()));
    EXPECT_FLOAT_EQ(box->anchorOffsetX, 28);
    EXPECT_FLOAT_EQ(box->anchorOffsetY, 110);

    // A paragraph with a group and no lines keeps its spacing.
    paragraph->computeExactLineSpacing();
    EXPECT_FLOAT_EQ(paragraph->paragraphProperties.lineSpacing, 1);

    QdRef<QdDocxParagraph> breaking = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    breaking->paragraphProperties.lineSpacing = 1;
    breaking->sectionProperties.hasBreak = 1;
    EXPECT_FALSE(breaking->isBlank());
}

// Many pictures at once stand as they would one at a time: each put before
// the earlier ones, those without a description left out.
TEST_F(ParagraphTest, PicturesAnchoredTogetherStandAsWhenAnchoredOneByOne) {
    auto boxAt = [](float x) {
        QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
        info->x = x;
        return QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    };
    QdRef<QdDocxRunTextBox> earlier = boxAt(10), a = boxAt(20), b = boxAt(30);
    QdRef<QdDocxRunTextBox> bare = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox());
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->addAnchoredPicture(earlier.get());
    QdRef<QdArray> pictures = QdRef<QdArray>::adopt(new QdArray());
    for (QdDocxRunTextBox* box : {a.get(), bare.get(), b.get()}) pictures->addObject(box);
    paragraph->addAnchoredPictures(pictures.get());

    const QdArray* group = groupAt(paragraph.get(), 0);
    ASSERT_EQ(group->count(), 3);
    EXPECT_EQ(group->objectAtIndex(0), b.get());
    EXPECT_EQ(group->objectAtIndex(1), a.get());
    EXPECT_EQ(group->objectAtIndex(2), earlier.get());
    EXPECT_EQ(a->anchorParagraph, static_cast<QdDocxFlowContent*>(paragraph.get()));
    EXPECT_EQ(bare->anchorParagraph, nullptr);
}

TEST_F(ParagraphTest, TheParserFillsTheFirstLineAndTheFirstTextRunSkipsTabs) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "b" 90 90 10 12 Arial 12 z=1
        "a" 72 90 10 12 Arial 12 z=5
        "c" 120 90 10 12 Arial 12 z=6
    )");
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->addRuns(runs->subarrayWithRange(0, 2));
    paragraph->addRuns(runs->subarrayWithRange(2, 1));
    ASSERT_EQ(paragraph->lines->count(), 1);
    auto* line = static_cast<QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(0));
    ASSERT_EQ(line->runs->count(), 3);
    EXPECT_EQ(line->runs->objectAtIndex(0), runs->objectAtIndex(1));
    EXPECT_FLOAT_EQ(line->box.width, 58);

    paragraph->flattenLineRuns();
    ASSERT_EQ(paragraph->runGroups->count(), 1);
    QdRef<QdDocxRunTab> tab = QdRef<QdDocxRunTab>::adopt(new QdDocxRunTab());
    insertObjectAtIndex(groupAt(paragraph.get(), 0), tab.get(), 0);
    EXPECT_EQ(paragraph->firstTextRun(), runs->objectAtIndex(1));

    QdRef<QdDocxParagraph> copy = QdRef<QdDocxParagraph>::adopt(paragraph->copy());
    EXPECT_EQ(copy->runGroups.get(), paragraph->runGroups.get());
    EXPECT_EQ(copy->lines.get(), paragraph->lines.get());
}

}  // namespace

}  // namespace qd_docx_paragraph_test
