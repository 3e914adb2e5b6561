/*
 * Tests runs and the run-like items around them: tabs, section properties and separators. Runs are
 * checked for their defaults, for what a copy keeps and for the drawing order, which
 * renumberZOrder rewrites across a whole array. The other items are driven through their writers
 * for WordprocessingML, plain text and HTML, and the results are compared as strings. The tab's
 * HTML also depends on the word options, which WordOptionsScope sets for a block.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocxFragments.h"
#include "WordOptionsScope.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxSeparator.h"
#include "foundation/QdArray.h"

namespace qd_docx_run_test {

namespace {

// Sets just the drawing order and the baseline. firstZIndex stays at the constructor's -1, which
// the copy and renumbering tests need in order to see it filled in.
QdRef<QdDocxRun> runAt(int32_t zIndex, float baseline = 0) {
    QdRef<QdDocxRun> run = QdRef<QdDocxRun>::adopt(new QdDocxRun());
    run->zIndex = zIndex;
    run->textGeometry.baseY = baseline;
    return run;
}

TEST(QdDocxRun, ConstructionGivesTheRunDefaults) {
    QdRef<QdDocxRun> run = QdRef<QdDocxRun>::adopt(new QdDocxRun());
    EXPECT_EQ(run->zIndex, 0);
    // -1 stands for a first drawing order not yet recorded, since 0 is a real position. copy() and
    // renumberZOrder replace it, but leave a value that is already set.
    EXPECT_EQ(run->firstZIndex, -1);
    EXPECT_EQ(run->zSpan, 1);
    EXPECT_STREQ(run->runProperties.fontNames[0], "Times New Roman");
    EXPECT_EQ(run->sectionPropertiesRef, nullptr);
    EXPECT_EQ(run->frame(), QdRect{});
    EXPECT_STREQ(run->className(), "QdDocxRun");
    EXPECT_TRUE(run->isMemberOfClass(typeid(QdDocxRun)));
}

// The copy takes its firstZIndex from the source's zIndex, here 7, as long as the source has none
// of its own; once that is set to 2, the copy gets 2. nodeRect is not carried over and stays empty
// in the copy.
TEST(QdDocxRun, CopyKeepsTheRunAndFillsItsFirstDrawingOrder) {
    QdRef<QdDocxRun> run = runAt(7, 30);
    run->zSpan = 3;
    run->sourceTag = 5;
    run->fromAnnotation = 1;
    run->annotationIndex = 2;
    run->isRecognized = 1;
    run->nodeRect = {1, 2, 3, 4};
    run->runProperties.bold = 1;
    QdRef<QdDocxRun> copy = QdRef<QdDocxRun>::adopt(run->copy());
    EXPECT_EQ(copy->firstZIndex, 7);
    EXPECT_EQ(copy->zIndex, 7);
    EXPECT_EQ(copy->zSpan, 3);
    EXPECT_EQ(copy->sourceTag, 5);
    EXPECT_EQ(copy->annotationIndex, 2);
    EXPECT_EQ(copy->isRecognized, 1);
    EXPECT_EQ(copy->runProperties.bold, 1);
    EXPECT_FLOAT_EQ(copy->baselineY(), 30);
    EXPECT_EQ(copy->nodeRect, QdRect{});
    run->firstZIndex = 2;
    EXPECT_EQ(QdRef<QdDocxRun>::adopt(run->copy())->firstZIndex, 2);
}

TEST(QdDocxRun, RenumberZOrderSortsAndNumbersFromZero) {
    QdRef<QdArray> runs = QdRef<QdArray>::adopt(new QdArray());
    // An empty array and a null pointer must both be accepted without effect.
    renumberZOrder(runs.get());
    renumberZOrder(nullptr);
    QdRef<QdDocxRun> late = runAt(40);
    QdRef<QdDocxRun> early = runAt(10);
    QdRef<QdDocxRun> middle = runAt(25);
    early->firstZIndex = 3;
    middle->zSpan = 4;
    // Added in the order 40, 10, 25, so the pass has to sort the array before it numbers the runs
    // 0, 1, 2.
    for (QdDocxRun* run : {late.get(), early.get(), middle.get()}) runs->addObject(run);
    renumberZOrder(runs.get());
    EXPECT_EQ(runs->objectAtIndex(0), early.get());
    EXPECT_EQ(runs->objectAtIndex(2), late.get());
    EXPECT_EQ(early->zIndex, 0);
    EXPECT_EQ(early->firstZIndex, 3);
    EXPECT_EQ(middle->zIndex, 1);
    // An unset firstZIndex receives the new number 1 and not the old order 25, while the 3 that
    // was set on early survives. zSpan drops from 4 back to 1.
    EXPECT_EQ(middle->firstZIndex, 1);
    EXPECT_EQ(middle->zSpan, 1);
    EXPECT_EQ(late->zIndex, 2);
}

// The comparisons return -1 when the first argument sorts first, 1 when it sorts last and 0 for a
// tie. By drawing order 1 comes before 2, by baseline 300 comes before 100, and an empty array
// comes before one with an element.
TEST(QdDocxRun, Orderings) {
    QdRef<QdDocxRun> high = runAt(1, 100);
    QdRef<QdDocxRun> low = runAt(2, 300);
    EXPECT_EQ(compareRunsByZOrder(high.get(), low.get()), -1);
    EXPECT_EQ(compareRunsByZOrder(low.get(), high.get()), 1);
    EXPECT_EQ(compareRunsByZOrder(low.get(), low.get()), 0);
    // Runs lower on the page come first.
    EXPECT_EQ(compareRunsByYDescending(low.get(), high.get()), -1);
    EXPECT_EQ(compareRunsByYDescending(high.get(), low.get()), 1);
    QdRef<QdArray> small = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> large = QdRef<QdArray>::adopt(new QdArray());
    large->addObject(high.get());
    EXPECT_EQ(compareArraysByCount(small.get(), large.get()), -1);
    EXPECT_EQ(compareArraysByCount(large.get(), small.get()), 1);
}

QdRef<QdDocxRunTab> tabRun(float position, float width) {
    QdRef<QdDocxRunTab> tab = QdRef<QdDocxRunTab>::adopt(new QdDocxRunTab());
    tab->position = position;
    tab->width = width;
    return tab;
}

// The tab character and its stop are written by separate calls. writeDocx gives a run that ends in
// a bare w:tab, and writeTabStop gives the position in twentieths of a point, so 72.4 becomes
// 1448.
TEST(QdDocxRunTab, WordprocessingML) {
    QdRef<QdDocxRunTab> tab = tabRun(72.4f, 36);
    tab->runProperties.italic = 1;
    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { tab->writeDocx(writer); });
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(fragmentElementNames(xml),
              (std::vector<std::string>{"r", "rPr", "rFonts", "i", "noProof", "color", "sz", "szCs", "tab"}));
    EXPECT_TRUE(xml.ends_with("</w:rPr><w:tab/></w:r>")) << xml;
    EXPECT_EQ(xmlFragment([&](QdXMLFileWriter* writer) { tab->writeTabStop(writer); }),
              "<w:tab w:val=\"left\" w:pos=\"1448\"/>");
}

// In all three modes the span carries the width as an attribute, and only its layout differs. By
// default the width becomes a left margin, 36 giving 3.60rem; mode 1 uses a non-breaking space,
// and mode 2 leaves the span empty.
TEST(QdDocxRunTab, TextAndHTMLByLayoutMode) {
    QdRef<QdDocxRunTab> tab = tabRun(0, 36);
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { tab->writeText(writer, false); }), "  ");
    // A lambda, so that the markup is written anew under whichever options are in force at each
    // call.
    auto html = [&] { return htmlFragment([&](QdHTMLFileWriter* writer) { tab->writeHTML(writer, false); }); };
    EXPECT_EQ(html(), "<span class=\"tab\" qd-pdf-width=\"36.00px\" style=\"margin-left: 3.60rem;\"></span>");
    {
        // The inner block ends mode 1 before the scope for mode 2 is opened.
        WordOptionsScope flowing(1);
        EXPECT_EQ(html(), "<span class=\"tab\" qd-pdf-width=\"36.00px\">&nbsp;</span>");
    }
    WordOptionsScope other(2);
    EXPECT_EQ(html(), "<span class=\"tab\" qd-pdf-width=\"36.00px\"></span>");
}

TEST(QdDocxRunTab, CopyKeepsItsTabFields) {
    QdRef<QdDocxRunTab> tab = tabRun(50, 20);
    tab->isRecognized = 1;
    tab->zIndex = 9;
    tab->runProperties.size = 9;
    QdRef<QdDocxRunTab> copy = QdRef<QdDocxRunTab>::adopt(tab->copy());
    EXPECT_STREQ(copy->className(), "QdDocxRunTab");
    EXPECT_FLOAT_EQ(copy->position, 50);
    EXPECT_FLOAT_EQ(copy->width, 20);
    EXPECT_EQ(copy->isRecognized, 1);
    EXPECT_FLOAT_EQ(copy->runProperties.size, 9);
    // Unlike the copy of a plain run, which keeps its zIndex, the copy of a tab starts again at 0.
    EXPECT_EQ(copy->zIndex, 0);
}

// The kind decides the output. A final section writes a bare w:sectPr and one line feed, a section
// break writes a paragraph and two line feeds, and another number such as 3 writes nothing.
TEST(QdDocxProperty, FinalSectionAndSectionBreak) {
    QdRef<QdDocxProperty> final = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::FinalSection));
    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { final->writeDocx(writer); });
    // rfind with position 0 can match only at the very start, so this checks what the markup
    // begins with.
    EXPECT_EQ(xml.rfind("<w:sectPr>", 0), 0u) << xml;
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { final->writeText(writer, false); }), "\n");

    QdRef<QdDocxProperty> breaking = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::SectionBreak));
    // The break's paragraph must still be written with w:after 0. The 12 is there to show that the
    // writer ignores it and that the copy further down keeps it.
    breaking->paragraphProperties.spaceAfter = 12;
    xml = xmlFragment([&](QdXMLFileWriter* writer) { breaking->writeDocx(writer); });
    EXPECT_EQ(xml.rfind("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" ", 0), 0u) << xml;
    EXPECT_EQ(xml.find("w:sectPr"), std::string::npos);
    // The section properties appear in the break's paragraph only once hasBreak is set, and they
    // follow the w:rPr inside it.
    breaking->sectionProperties.hasBreak = 1;
    xml = xmlFragment([&](QdXMLFileWriter* writer) { breaking->writeDocx(writer); });
    EXPECT_NE(xml.find("</w:rPr><w:sectPr>"), std::string::npos);
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { breaking->writeText(writer, false); }), "\n\n");

    QdRef<QdDocxProperty> other = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(3));
    EXPECT_EQ(xmlFragment([&](QdXMLFileWriter* writer) { other->writeDocx(writer); }), "");
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { other->writeText(writer, false); }), "");
    EXPECT_EQ(htmlFragment([&](QdHTMLFileWriter* writer) { breaking->writeHTML(writer, true); }), "");

    QdRef<QdDocxProperty> copy = QdRef<QdDocxProperty>::adopt(breaking->copy());
    EXPECT_EQ(copy->kind, QdDocxProperty::SectionBreak);
    EXPECT_FLOAT_EQ(copy->paragraphProperties.spaceAfter, 12);
    EXPECT_EQ(copy->sectionProperties.hasBreak, 1);
}

// A separator leaves no trace in any of the three formats, but its kind must survive a copy.
TEST(QdDocxSeparator, WritesNothingAndCopiesItsKind) {
    QdRef<QdDocxSeparator> separator = QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(3));
    EXPECT_EQ(xmlFragment([&](QdXMLFileWriter* writer) { separator->writeDocx(writer); }), "");
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { separator->writeText(writer, true); }), "");
    EXPECT_EQ(htmlFragment([&](QdHTMLFileWriter* writer) { separator->writeHTML(writer, true); }), "");
    QdRef<QdDocxSeparator> copy = QdRef<QdDocxSeparator>::adopt(separator->copy());
    EXPECT_EQ(copy->kind, 3);
    EXPECT_STREQ(copy->className(), "QdDocxSeparator");
}

}  // namespace

}  // namespace qd_docx_run_test
