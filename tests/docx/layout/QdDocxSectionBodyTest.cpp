/*
 * Checks how the elements of one page section are put in writing order by assembleSectionBody.
 * Each test builds sections by hand from named paragraphs, blank fillers and tables, assembles
 * them, and compares the resulting body, spelled as a line of words, with the expected one.
 * Further checks look at what assembly changed on the paragraphs and tables themselves, such as
 * spacing, indents and the floating flag. The sections of a test share one page, whose
 * pageBreakWritten carries over from one assembly to the next, so sections are assembled from the
 * top of the page down and loops reset the flag for each new case.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxSectionBody.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxSeparator.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_section_body_test {

namespace {

// The helpers return references with plain defaults, and a test then changes just the fields it is
// about. Whatever gets a name is also kept in a vector here, so a temporary such as blank("f1",
// 72, 30).get() can be handed straight to a list.
class SectionBodyTest : public ::testing::Test {
protected:
    // Declared first, so it is open before the page is made and closes after the other members
    // have let go of their objects.
    QdAutoReleasePoolScope pool;
    // Page 2 of 3 unless a test says otherwise.
    QdRef<QdDocxPage> page =
        QdRef<QdDocxPage>::adopt(new QdDocxPage(2, 2, false, false, QdCancelHandle::none(), 612, 792, {}));
    // Paragraphs are named by address, so every paragraph a test makes stays
    // alive with the fixture: a freed one's address may come back as a blank.
    std::map<const QdObject*, std::string> names;
    std::vector<QdRef<QdDocxParagraph>> made;

    // The paragraphs start without lines and at the same place, 100 to 114 points down the page. A
    // test in which position counts moves textRect.y, and one in which text counts calls addText.
    QdRef<QdDocxParagraph> paragraph(const std::string& name, float spaceBefore = 0, float spaceAfter = 0) {
        QdRef<QdDocxParagraph> result = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
        result->paragraphProperties.spaceBefore = spaceBefore;
        result->paragraphProperties.spaceAfter = spaceAfter;
        result->paragraphProperties.lineSpacing = 14;
        result->runProperties.size = 11;
        result->sectionProperties = page->sectionProperties;
        // Cleared so that a break found set to 1 in a body was set by the assembly and not
        // inherited from the page's record.
        result->sectionProperties.hasBreak = 0;
        result->textRect = {72, 100, 200, 14};
        result->areaRect = {72, 72, 468, 648};
        names[result.get()] = name;
        made.push_back(result);
        return result;
    }

    // Tables are looked up in names by address too, so they must live as long as the paragraphs
    // do.
    std::vector<QdRef<QdDocxTable>> tablesMade;

    QdRef<QdDocxTable> table(const std::string& name, QdRect box) {
        QdRef<QdDocxTable> result = QdRef<QdDocxTable>::adopt(new QdDocxTable());
        result->box = box;
        names[result.get()] = name;
        tablesMade.push_back(result);
        return result;
    }

    // A blank paragraph of the given height at `top` across the text area.
    QdRef<QdDocxParagraph> blank(const std::string& name, float top, float height) {
        // The height goes into both textRect and contentHeight, so the paragraph measures the same
        // whichever of the two is read.
        QdRef<QdDocxParagraph> result = paragraph(name);
        result->textRect = {72, top, 468, height};
        result->contentHeight = height;
        return result;
    }

    // The line is what tells text from a blank paragraph when a table looks for room: the same
    // paragraph without it may be replaced by the table. The coordinates of the line are not
    // matched to the paragraph's textRect.
    static void addText(QdDocxParagraph* paragraph) {
        paragraph->lines->addObject(LayoutFixture::lines(R"("x" 100 100 10 12 Arial 12)")->objectAtIndex(0));
    }

    // A page section of the page with one paragraph column per list.
    QdRef<QdDocxPageSection> section(std::initializer_list<std::initializer_list<QdDocxParagraph*>> columns, bool first,
                                     bool last) {
        // The page's first and last flags are copied here. A test has to set them on the page
        // before it calls this, or set them on the section as well if it changes the page later.
        QdRef<QdDocxPageSection> result =
            QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(page->sectionProperties));
        result->page = page.get();
        result->isFirstPage = page->isFirstPage;
        result->isLastPage = page->isLastPage;
        result->isFirstSection = first;
        result->isLastSection = last;
        // The frame runs from 72 to 372 points down and the content from 90 to 290. The positions
        // of tables and bottom fillers in the tests are worked out from these edges.
        result->frame = {72, 72, 468, 300};
        result->contentFrame = {72, 90, 468, 200};
        for (const auto& column : columns) {
            QdRef<QdArray> list = QdRef<QdArray>::adopt(new QdArray());
            QdRef<QdArray> lines = QdRef<QdArray>::adopt(new QdArray());
            for (QdDocxParagraph* item : column) list->addObject(item);
            // Paragraph and line columns are parallel lists, so a column gets an empty line list
            // even though the tests fill in paragraphs alone.
            result->paragraphColumns->addObject(list.get());
            result->lineColumns->addObject(lines.get());
        }
        return result;
    }

    // The body as words: separators "|1" to "|4", paragraphs by name (or
    // "blank"), properties "end" (kind 1) and "break" (kind 2), each break
    // followed by ":new" when it starts a page.
    std::string bodyOf(const QdDocxPageSection* section) {
        // Anything that is neither separator nor property is looked up by address, tables
        // included. An object without a name was made by the assembly, which is how "blank" in an
        // expected body differs from a filler the test supplied, such as "b1".
        std::string words;
        for (QdObject* object : *section->body) {
            if (!words.empty()) words += ' ';
            if (object->isMemberOfClass(typeid(QdDocxSeparator))) {
                words += "|" + std::to_string(static_cast<QdDocxSeparator*>(object)->kind);
            } else if (object->isMemberOfClass(typeid(QdDocxProperty))) {
                auto* property = static_cast<QdDocxProperty*>(object);
                words += property->kind == QdDocxProperty::FinalSection ? "end" : "break";
                if (property->sectionProperties.type == 0) words += ":new";
            } else {
                auto name = names.find(object);
                words += name == names.end() ? "blank" : name->second;
            }
        }
        return words;
    }
};

// The index counts separators as well: in "|1 break |3 left right |4 break |2" the opening break
// is at 1 and the closing one at 6. The cast is unchecked, so the index has to match the expected
// body.
QdDocxProperty* propertyAt(const QdDocxPageSection* section, int32_t index) {
    return static_cast<QdDocxProperty*>(section->body->objectAtIndex(index));
}

// With one column a single property is enough. It is written when the section is the last of its
// page, or when it is the first of a page other than the document's first, where it also starts
// the page. The last case needs both, and one "end:new" does both jobs. A section in the middle of
// a page gets none.
TEST_F(SectionBodyTest, OneColumnSectionsEndWhereThePageAsksForIt) {
    struct Case {
        bool firstPage, lastPage, firstSection, lastSection;
        const char* body;
    } cases[] = {
        {true, true, true, true, "|1 a b end |2"},      {true, false, true, true, "|1 a b break |2"},
        {true, false, true, false, "|1 a b |2"},        {false, false, true, false, "|1 a b break:new |2"},
        {false, false, false, false, "|1 a b |2"},      {false, false, false, true, "|1 a b break |2"},
        {false, true, true, true, "|1 a b end:new |2"},
    };
    for (const Case& c : cases) {
        page->isFirstPage = c.firstPage;
        page->isLastPage = c.lastPage;
        // Each case stands for a page of its own. Without the reset, the break written in the
        // fourth case would still count as the page's starting break in the seventh.
        page->pageBreakWritten = 0;
        QdRef<QdDocxParagraph> a = paragraph("a"), b = paragraph("b");
        QdRef<QdDocxPageSection> s = section({{a.get(), b.get()}}, c.firstSection, c.lastSection);
        assembleSectionBody(s.get());
        EXPECT_EQ(bodyOf(s.get()), c.body) << c.firstPage << c.lastPage << c.firstSection << c.lastSection;
    }

    // Assembling again builds the same body from scratch.
    page->isLastPage = 0;
    // The page still has isFirstPage off from the last case, but this section is not the first of
    // its page, so its break does not start one.
    QdRef<QdDocxParagraph> a = paragraph("a");
    QdRef<QdDocxPageSection> s = section({{a.get()}}, false, true);
    assembleSectionBody(s.get());
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 a break |2");
}

TEST_F(SectionBodyTest, TwoColumnsAreFramedByOneColumnBreaks) {
    page->isFirstPage = 1;
    QdRef<QdDocxParagraph> before = paragraph("before");
    QdRef<QdDocxPageSection> previous = section({{before.get()}}, true, false);
    QdRef<QdDocxParagraph> left = paragraph("left", 0, 3), right = paragraph("right", 0, 2);
    // Of the two paragraphs, just the section's last one is given a count of 2, and the closing
    // break is expected to carry it.
    right->sectionProperties.columnCount = 2;
    QdRef<QdDocxPageSection> s = section({{left.get()}, {right.get()}}, false, true);
    // The previous section is not assembled in this test. The opening break is built from its
    // record alone, because on the document's first page a first section with one column writes no
    // break itself.
    s->previousSection = previous;
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 break |3 left right |4 break |2");

    // The opening break ends the section before in one column, continuous.
    QdDocxProperty* opening = propertyAt(s.get(), 1);
    EXPECT_EQ(opening->sectionProperties.hasBreak, 1);
    EXPECT_EQ(opening->sectionProperties.type, 1);
    EXPECT_EQ(opening->sectionProperties.columnCount, 1u);
    // The closing one keeps the columns and takes next to no height.
    QdDocxProperty* closing = propertyAt(s.get(), 6);
    EXPECT_EQ(closing->sectionProperties.columnCount, 2u);
    EXPECT_FLOAT_EQ(closing->paragraphProperties.spaceBefore, 0);
    EXPECT_LE(closing->paragraphProperties.lineSpacing, 1.0f);
    EXPECT_LE(closing->runProperties.size, 1.0f);
    // The column end with the least space after keeps it; the other loses it.
    EXPECT_FLOAT_EQ(left->paragraphProperties.spaceAfter, 0);
    EXPECT_FLOAT_EQ(right->paragraphProperties.spaceAfter, 2);
}

TEST_F(SectionBodyTest, SpaceBelowColumnsGoesToAParagraphOrToBlankParagraphs) {
    QdRef<QdDocxParagraph> left = paragraph("left", 0, 4), right = paragraph("right", 0, 1);
    QdRef<QdDocxPageSection> s = section({{left.get()}, {right.get()}}, false, false);
    // The smallest space after, 1 point, and the 5 free points add up to 6, little enough for the
    // right paragraph to carry. The section's own bottomSpace is then used up and drops to 0.
    s->bottomSpace = 5;
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 |3 left right |4 break |2");
    EXPECT_FLOAT_EQ(right->paragraphProperties.spaceAfter, 6);
    EXPECT_FLOAT_EQ(left->paragraphProperties.spaceAfter, 0);
    EXPECT_FLOAT_EQ(s->bottomSpace, 0);

    left = paragraph("left", 0, 4);
    right = paragraph("right", 0, 1);
    s = section({{left.get()}, {right.get()}}, false, false);
    // Now the sum is 1 + 12 = 13 points, and a blank paragraph takes it. The right paragraph gives
    // up its point, so the space is not counted twice, and bottomSpace grows to the 13 that the
    // blank fills, ending at the frame's lower edge.
    s->bottomSpace = 12;
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 |3 left right |4 blank break |2");
    EXPECT_FLOAT_EQ(right->paragraphProperties.spaceAfter, 0);
    EXPECT_FLOAT_EQ(s->bottomSpace, 13);
    // The blank comes after "|4", so it is fifth counting from 0: "|1 |3 left right |4 blank".
    auto* filler = static_cast<QdDocxParagraph*>(s->body->objectAtIndex(5));
    EXPECT_FLOAT_EQ(filler->textRect.y, 72 + 300 - 13);
    EXPECT_EQ(filler->sectionProperties.hasBreak, 0);
}

TEST_F(SectionBodyTest, TopFillersTakeTheFormatOfTheTextBelow) {
    QdRef<QdDocxParagraph> text = paragraph("text");
    text->paragraphProperties.alignment = 1;
    text->paragraphProperties.leftIndent = 10;
    text->lines->addObject(LayoutFixture::lines(R"("x" 300 100 10 12 Arial 12)")->objectAtIndex(0));
    // The text ends 3.456 points short of its column.
    text->areaRect = {72, 72, 468, 600};
    // The right edge is at 300 + 236.544 = 536.544 against 72 + 468 = 540 for the column, which
    // leaves 3.456. The filler's expected right indent of 2.46 is that less one point, at two
    // decimals. Its left indent is the text's own 10, not the distance from 72 to 300.
    text->textRect = {300, 100, 236.544f, 14};
    QdRef<QdDocxParagraph> filler = paragraph("filler");
    QdRef<QdDocxPageSection> s = section({{text.get()}}, false, false);
    s->topFillers->addObject(filler.get());
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 filler text |2");
    EXPECT_EQ(filler->paragraphProperties.alignment, 1);
    EXPECT_FLOAT_EQ(filler->paragraphProperties.leftIndent, 10);
    EXPECT_NEAR(filler->paragraphProperties.rightIndent, 2.46, 1e-5);

    // Over columns the fillers start at the text's left edge.
    QdRef<QdDocxParagraph> left = paragraph("left"), right = paragraph("right");
    filler = paragraph("filler");
    s = section({{left.get()}, {right.get()}}, true, false);
    s->topFillers->addObject(filler.get());
    // The content starts 18 points right of the frame's edge at 72, which is the left indent
    // expected below. The fillers stand above "|3" in a single column, so they need a break of
    // their own before the columns; being the first of the page, that break also starts it.
    s->contentFrame.x = 90;
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 filler break:new |3 left right |4 break |2");
    EXPECT_EQ(filler->paragraphProperties.alignment, 0);
    EXPECT_FLOAT_EQ(filler->paragraphProperties.leftIndent, 18);
}

TEST_F(SectionBodyTest, OnlyTheFirstBreakOfAPageStartsIt) {
    QdRef<QdDocxParagraph> a = paragraph("a"), b = paragraph("b"), c = paragraph("c");
    QdRef<QdDocxPageSection> first = section({{a.get()}}, true, false);
    QdRef<QdDocxPageSection> second = section({{b.get()}, {c.get()}}, false, true);
    second->previousSection = first;
    page->isLastPage = 1;
    // The section took its copy of the flag before the page changed, so it is set here too. The
    // first section keeps the old value and closes with "break", leaving "end" to the second.
    second->isLastPage = 1;
    assembleSectionBody(first.get());
    assembleSectionBody(second.get());
    EXPECT_EQ(bodyOf(first.get()), "|1 a break:new |2");
    EXPECT_EQ(bodyOf(second.get()), "|1 |3 b c |4 end |2");
    EXPECT_EQ(page->pageBreakWritten, 1);

    // Text boxes and table cells never start a page.
    page->pageBreakWritten = 0;
    // As a section of the page, this one would close with "end:new", being both first and last on
    // a page after the first. As a text box it leaves the page's flag untouched too.
    QdRef<QdDocxPageSection> box = section({{a.get()}}, true, true);
    box->regionKind = QdDocxPageSection::TextBoxRegion;
    assembleSectionBody(box.get());
    EXPECT_EQ(bodyOf(box.get()), "|1 a end |2");
    EXPECT_EQ(page->pageBreakWritten, 0);
    // Type 6 on the section's own record leaves out the closing property, although the paragraph's
    // record stays as it was.
    box->sectionProperties.type = 6;
    assembleSectionBody(box.get());
    EXPECT_EQ(bodyOf(box.get()), "|1 a |2");
}

// Space before counts as too large above twice the line pitch. At 60 points against 28 it becomes
// blank paragraphs, four at a pitch of 14. At 4 against 3 it is too small for a blank paragraph,
// so it joins the pitch: 1.5 + 4 = 5.5. At 20 against 28 it stays where it is.
TEST_F(SectionBodyTest, APageAfterAnotherStartsAtItsTopMargin) {
    struct Case {
        float spaceBefore, lineSpacing;
        const char* body;
        float pitchAfter;
    } cases[] = {
        {60, 14, "|1 blank blank blank blank a break:new |2", 14},
        {4, 1.5f, "|1 a break:new |2", 5.5f},
        {20, 14, "|1 a break:new |2", 14},
    };
    for (const Case& c : cases) {
        page->pageBreakWritten = 0;
        QdRef<QdDocxParagraph> a = paragraph("a", c.spaceBefore);
        a->paragraphProperties.lineSpacing = c.lineSpacing;
        a->columnBreakBefore = 1;
        QdRef<QdDocxPageSection> s = section({{a.get()}}, true, false);
        assembleSectionBody(s.get());
        EXPECT_EQ(bodyOf(s.get()), c.body) << c.spaceBefore;
        EXPECT_FLOAT_EQ(a->paragraphProperties.lineSpacing, c.pitchAfter) << c.spaceBefore;
        bool moved = c.spaceBefore > 2 * c.lineSpacing;
        EXPECT_FLOAT_EQ(a->paragraphProperties.spaceBefore, moved ? 0 : c.spaceBefore);
        // The column break has to come before the first thing written, so it moves to the first
        // blank paragraph when there are any. Under 5 points none are made and the text keeps it.
        EXPECT_EQ(a->columnBreakBefore, moved && c.spaceBefore >= 5 ? 0 : 1);
        if (moved && c.spaceBefore >= 5) {
            EXPECT_EQ(static_cast<QdDocxParagraph*>(s->body->objectAtIndex(1))->columnBreakBefore, 1);
        }
    }
}

TEST_F(SectionBodyTest, ThePagesLastSectionLiftsItsLastParagraphs) {
    QdRef<QdDocxParagraph> a = paragraph("a", 2.5f), b = paragraph("b", 0.8f), c = paragraph("c", 5),
                           d = paragraph("d", 1.5f);
    // The section's columns end with b and a. a gives up 2 of its 2.5 points, while b has just 0.8
    // and keeps them. c has enough but does not end its column, and d ends the column of a section
    // that is not the page's last.
    QdRef<QdDocxPageSection> s = section({{b.get()}, {c.get(), a.get()}}, false, true);
    QdRef<QdDocxPageSection> other = section({{d.get()}}, false, false);
    assembleSectionBody(s.get());
    assembleSectionBody(other.get());
    EXPECT_FLOAT_EQ(a->paragraphProperties.spaceBefore, 0.5f);
    EXPECT_FLOAT_EQ(b->paragraphProperties.spaceBefore, 0.8f);
    EXPECT_FLOAT_EQ(c->paragraphProperties.spaceBefore, 5);
    EXPECT_FLOAT_EQ(d->paragraphProperties.spaceBefore, 1.5f);
}

TEST_F(SectionBodyTest, ASectionWithoutParagraphsStillEndsItsSection) {
    // No paragraph at all: the breaks follow the section's own record.
    QdRef<QdDocxPageSection> s = section({}, false, true);
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 break |2");
    EXPECT_EQ(propertyAt(s.get(), 1)->sectionProperties.hasBreak, 1);

    // Two empty columns over free space: blank paragraphs of the default
    // pitch, and a closing break.
    s = section({{}, {}}, false, false);
    // The 30 free points give two blank paragraphs. The closing break is needed even though this
    // is not the page's last section, because the columns have to end before whatever follows
    // them.
    s->bottomSpace = 30;
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 |3 |4 blank blank break |2");

    // A previous section without paragraphs still closes before columns.
    page->isFirstPage = 1;
    // There is no paragraph here to take a section record from, yet the break before the columns
    // must still be written and must still say one column.
    QdRef<QdDocxPageSection> previous = section({{}}, true, false);
    QdRef<QdDocxParagraph> left = paragraph("left"), right = paragraph("right");
    s = section({{left.get()}, {right.get()}}, false, false);
    s->previousSection = previous;
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 break |3 left right |4 break |2");
    EXPECT_EQ(propertyAt(s.get(), 1)->sectionProperties.columnCount, 1u);
}

TEST_F(SectionBodyTest, ATableGoesInlineWhereBlankParagraphsStandForIt) {
    struct Case {
        bool textBesideTable;
        const char* body;
        bool floating;
        float spaceAroundBand;
    } cases[] = {
        {false, "|1 a T c |2", false, 5},
        {true, "|1 a b1 b2 b3 c |2", true, 0},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxParagraph> a = paragraph("a"), cc = paragraph("c");
        addText(a.get());
        addText(cc.get());
        cc->textRect.y = 190;
        // The blanks cover 120 to 180 without a gap, and the table at 125 to 175 lies inside them,
        // leaving 5 points on either side. Text in b2 breaks that band, so the table then floats
        // and the paragraphs stay.
        QdRef<QdDocxParagraph> b1 = blank("b1", 120, 20), b2 = blank("b2", 140, 20), b3 = blank("b3", 160, 20);
        if (c.textBesideTable) addText(b2.get());
        QdRef<QdDocxPageSection> s = section({{a.get(), b1.get(), b2.get(), b3.get(), cc.get()}}, false, false);
        s->sectionProperties.marginLeft = s->sectionProperties.marginRight = 72;
        QdRef<QdDocxTable> t = table("T", {100, 125, 300, 50});
        s->tables->addObject(t.get());

        // Assembling again keeps the table where it was placed, once.
        for (int run = 0; run < 2; ++run) {
            // The spacing is checked after both runs, so the 5 points must not have been added a
            // second time to make 10.
            assembleSectionBody(s.get());
            EXPECT_EQ(bodyOf(s.get()), c.body) << c.textBesideTable << run;
            EXPECT_EQ(s->floatingTables->count(), c.floating ? 1 : 0) << c.textBesideTable << run;
            EXPECT_EQ(t->floating, c.floating ? 1 : 0) << c.textBesideTable << run;
        }
        // The table's own gaps of 5 points above and below went into the
        // spacing of the text around it.
        EXPECT_FLOAT_EQ(a->paragraphProperties.spaceAfter, c.spaceAroundBand) << c.textBesideTable;
        EXPECT_FLOAT_EQ(cc->paragraphProperties.spaceBefore, c.spaceAroundBand) << c.textBesideTable;
        EXPECT_EQ(t->columnBox, (QdRect{72, 90, 468, 200}));
        EXPECT_EQ(t->sectionProperties.marginLeft, 72);
        if (!c.floating) {
            // The table's left edge at 100 less the margin of 72.
            EXPECT_FLOAT_EQ(t->tableProperties.indent, 28);
        }
    }
}

TEST_F(SectionBodyTest, ATableGoesIntoTheTextColumnThatHoldsIt) {
    QdRef<QdDocxParagraph> left = paragraph("l"), r1 = paragraph("r1"), r2 = paragraph("r2");
    addText(left.get());
    addText(r1.get());
    addText(r2.get());
    r2->textRect.y = 190;
    QdRef<QdDocxParagraph> b1 = blank("b1", 120, 20), b2 = blank("b2", 140, 20), b3 = blank("b3", 160, 20);
    QdRef<QdDocxPageSection> s =
        section({{left.get()}, {r1.get(), b1.get(), b2.get(), b3.get(), r2.get()}}, false, false);
    QdDocxColumn columns[] = {{200, 68}, {200, 0}};
    // The second column starts at 72 + 200 + 68 = 340 and is 200 wide, so the table from 360 to
    // 510 lies inside it and is indented by 20. The top and height of its columnBox still come
    // from the section's content frame.
    s->sectionProperties.setColumns(columns, 2);
    s->sectionProperties.marginLeft = s->sectionProperties.marginRight = 72;
    QdRef<QdDocxTable> t = table("T", {360, 125, 150, 50});
    s->tables->addObject(t.get());
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 |3 l r1 T r2 |4 break |2");
    EXPECT_EQ(t->columnBox, (QdRect{340, 90, 200, 200}));
    EXPECT_FLOAT_EQ(t->tableProperties.indent, 20);
    EXPECT_EQ(s->floatingTables->count(), 0);
}

TEST_F(SectionBodyTest, TablesGoAmongTheTopFillersAndIntoTheBottomBand) {
    // Above the text: blank paragraphs of 8 and 12 points around the table.
    QdRef<QdDocxParagraph> a = paragraph("a");
    addText(a.get());
    QdRef<QdDocxPageSection> s = section({{a.get()}}, false, false);
    s->topFillers->addObject(blank("f1", 72, 30).get());
    s->topFillers->addObject(blank("f2", 102, 30).get());
    // The fillers cover 72 to 132 and the table 80 to 120, which leaves 8 points above and 12
    // below. New blank paragraphs of those heights take the place of f1 and f2, whose names are
    // gone from the body.
    QdRef<QdDocxTable> top = table("T", {100, 80, 300, 40});
    s->tables->addObject(top.get());
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 blank T blank a |2");
    EXPECT_EQ(s->floatingTables->count(), 0);
    EXPECT_EQ(top->floating, 0);

    // Below the text of the page's last section: the 8 points above the
    // table go into the text's space after; nothing follows the table.
    a = paragraph("a");
    addText(a.get());
    s = section({{a.get()}}, false, true);
    // The free band is the last 60 points of the frame, from 312 to 372. The table B at 320 to 360
    // fits into it with 8 points above.
    s->bottomSpace = 60;
    QdRef<QdDocxTable> bottom = table("B", {100, 320, 300, 40});
    // From 200 to 500 this table reaches past the frame's end at 372, so no band can hold it and
    // it floats.
    QdRef<QdDocxTable> elsewhere = table("E", {100, 200, 300, 300});
    s->tables->addObject(bottom.get());
    s->tables->addObject(elsewhere.get());
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 a B break |2");
    EXPECT_FLOAT_EQ(a->paragraphProperties.spaceAfter, 8);
    ASSERT_EQ(s->floatingTables->count(), 1);
    EXPECT_EQ(s->floatingTables->objectAtIndex(0), elsewhere.get());
    EXPECT_EQ(elsewhere->floating, 1);
}

TEST_F(SectionBodyTest, ColumnsUnderAHeaderNeverStartTheirPage) {
    // Columns that end with a table in the free space below them close with
    // a break of their own; under a header of the same page it is
    // continuous, on the first page as on any other.
    for (const bool firstPage : {true, false}) {
        page->isFirstPage = firstPage;
        page->pageBreakWritten = 0;
        QdRef<QdDocxParagraph> head = paragraph("head"), left = paragraph("left"), right = paragraph("right");
        addText(left.get());
        addText(right.get());
        QdRef<QdDocxPageSection> header = section({{head.get()}}, true, false);
        QdRef<QdDocxPageSection> s = section({{left.get()}, {right.get()}}, false, true);
        s->previousSection = header;
        s->bottomSpace = 60;
        s->tables->addObject(table("B", {100, 320, 300, 40}).get());
        // The header goes first because on a later page it writes the break that starts the page,
        // and the columns then need no opening break. On the first page it writes none, so the
        // columns open with one. The break before B returns to one column for the table, and the
        // last one ends the section.
        assembleSectionBody(header.get());
        assembleSectionBody(s.get());
        EXPECT_EQ(bodyOf(header.get()), firstPage ? "|1 head |2" : "|1 head break:new |2");
        EXPECT_EQ(bodyOf(s.get()),
                  firstPage ? "|1 break |3 left right |4 break B break |2" : "|1 |3 left right |4 break B break |2");
    }
}

TEST_F(SectionBodyTest, TheSpaceAboveColumnsStaysInTheFirstColumn) {
    // Space before the first paragraph would lower all the columns: the
    // first column gets a blank paragraph of that height instead.
    QdRef<QdDocxParagraph> left = paragraph("left", 18), right = paragraph("right", 13);
    addText(left.get());
    addText(right.get());
    QdRef<QdDocxPageSection> s = section({{left.get()}, {right.get()}}, false, false);
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 |3 blank left right |4 break |2");
    auto* spacer = static_cast<QdDocxParagraph*>(s->body->objectAtIndex(2));
    EXPECT_FLOAT_EQ(spacer->paragraphProperties.spaceBefore, 0);
    // The 18 points are the blank's line pitch and not its space before, since space before the
    // first paragraph is just what has to be avoided here.
    EXPECT_FLOAT_EQ(spacer->paragraphProperties.lineSpacing, 18);
    EXPECT_FALSE(spacer->isBlank()) << "it is written";
    EXPECT_FLOAT_EQ(left->paragraphProperties.spaceBefore, 0);
    EXPECT_FLOAT_EQ(right->paragraphProperties.spaceBefore, 13);

    // One column, or a point or less of space, keeps its spacing.
    QdRef<QdDocxParagraph> alone = paragraph("alone", 18);
    s = section({{alone.get()}}, false, false);
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 alone |2");
    EXPECT_FLOAT_EQ(alone->paragraphProperties.spaceBefore, 18);
    // One point is the limit itself, and no blank paragraph is made for it.
    left = paragraph("left", 1);
    right = paragraph("right");
    s = section({{left.get()}, {right.get()}}, false, false);
    assembleSectionBody(s.get());
    EXPECT_EQ(bodyOf(s.get()), "|1 |3 left right |4 break |2");
}

}  // namespace

}  // namespace qd_docx_section_body_test
