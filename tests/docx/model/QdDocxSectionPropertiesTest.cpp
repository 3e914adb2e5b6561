/*
 * Checks how section records become a w:sectPr element, and how the record stores its column list
 * through clearing, copying and assignment. The XML tests start from the default section, change
 * some fields, pass it to the section writer and compare the resulting text, whole or in part.
 * Lengths are set in points and expected in twentieths of a point, so a page width of 842 must
 * come out as 16840. The expected strings also fix attribute order, so reordering attributes in
 * the writer breaks these tests even where the XML means the same.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocxFragments.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxSectionProperties.h"

namespace qd_docx_section_properties_test {

namespace {

std::string sectionXML(const QdDocxSectionProperties& section) {
    return xmlFragment([&](QdXMLFileWriter* writer) { writeSectionProperties(writer, section); });
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(QdDocxSectionProperties, DefaultSection) {
    EXPECT_EQ(sectionXML(makeDefaultSectionProperties()),
              "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"11560\" w:h=\"12800\"/>"
              "<w:pgMar w:top=\"1260\" w:right=\"0\" w:bottom=\"0\" w:left=\"0\" w:header=\"0\" w:footer=\"0\" "
              "w:gutter=\"0\"/></w:sectPr>");
}

// The bottom margin is only the room the page's text has to grow: it is
// written a quarter of an inch at most, without a footer distance then.
TEST(QdDocxSectionProperties, TheBottomMarginIsWrittenAQuarterInchAtMost) {
    // In twentieths of a point, 144 would be 2880 and is cut to 360, 18 lands exactly on 360, and
    // 12.5 stays below the limit as 250. The first case also sets a footer distance of 35.4, which
    // must still be written as 0.
    const struct {
        float bottom, footer;
        const char* written;
    } cases[] = {
        {144, 35.4f, "w:bottom=\"360\" w:left=\"0\" w:header=\"0\" w:footer=\"0\""},
        {18, 0, "w:bottom=\"360\" w:left=\"0\" w:header=\"0\" w:footer=\"0\""},
        {12.5f, 0, "w:bottom=\"250\" w:left=\"0\" w:header=\"0\" w:footer=\"0\""},
    };
    for (const auto& c : cases) {
        QdDocxSectionProperties section = makeDefaultSectionProperties();
        section.marginBottom = c.bottom;
        section.footerDistance = c.footer;
        EXPECT_TRUE(contains(sectionXML(section), c.written)) << c.bottom;
    }
}

TEST(QdDocxSectionProperties, ClearKeepsTheBreakTypeAndBorderSwitch) {
    QdDocxSectionProperties section = makeDefaultSectionProperties();
    section.hasBreak = 1;
    section.type = 4;
    section.hasPageBorders = 1;
    const QdDocxColumn columns[] = {{100, 20}, {300, 0}};
    section.setColumns(columns, 2);
    // After clearing, the page size and columns are gone while the three switches set above
    // survive. Border widths go back to 8 instead of 0, so a cleared record is not the same as one
    // filled with zeros.
    section.clear();
    EXPECT_EQ(section.hasBreak, 1);
    EXPECT_EQ(section.type, 4);
    EXPECT_EQ(section.hasPageBorders, 1);
    EXPECT_FLOAT_EQ(section.pageWidth, 0);
    EXPECT_EQ(section.columnCount, 0u);
    EXPECT_EQ(section.columnList(), nullptr);
    EXPECT_FLOAT_EQ(section.pageBorders.entries[0].width, 8.0f);
}

TEST(QdDocxSectionProperties, LandscapePageBordersAndGrid) {
    QdDocxSectionProperties section = makeDefaultSectionProperties();
    section.type = 7;
    // No orientation is set anywhere in this test; a page wider than it is high is enough for
    // w:orient to be expected.
    section.pageWidth = 842;
    section.pageHeight = 595;
    section.hasPageBorders = 1;
    // Entry 2 is the bottom side, after top and left. The values run style, width, colour, shadow,
    // space. Widths are written in eighths of a point, so 0.3 gives 2.4 and comes out as 2, and
    // the space of 40 is held to 31. Swapping the last two values would still compile but change
    // both attributes.
    section.pageBorders.entries[2] = QdDocxBorder{15, 0.3f, {255, 0, 0, 255}, 1, 40};
    setRecordText(section.docGridType, "lines");
    section.linePitch = 15.6f;
    std::string xml = sectionXML(section);
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_TRUE(contains(xml, "<w:type w:val=\"auto\"/>"));
    EXPECT_TRUE(contains(xml, "<w:pgSz w:w=\"16840\" w:h=\"11900\" w:orient=\"landscape\"/>"));
    EXPECT_TRUE(contains(xml,
                         "<w:pgBorders w:offsetFrom=\"page\"><w:top w:val=\"none\" w:sz=\"0\" w:space=\"0\" "
                         "w:color=\"000000\"/><w:left "));
    EXPECT_TRUE(contains(xml,
                         "<w:bottom w:val=\"double\" w:sz=\"2\" w:space=\"31\" w:color=\"FF0000\" "
                         "w:shadow=\"true\"/>"))
        << xml;
    EXPECT_TRUE(contains(xml, "<w:docGrid w:type=\"lines\" w:linePitch=\"312\"/>"));
    // The column count is still zero here, and a section without columns gets no w:cols element.
    EXPECT_FALSE(contains(xml, "w:cols"));
}

TEST(QdDocxSectionProperties, EqualColumns) {
    QdDocxSectionProperties section = makeDefaultSectionProperties();
    section.columnCount = 2;
    section.columnSeparator = 1;
    // This width appears in neither expected string; equal columns are described by their number
    // and the space between them.
    section.equalColumnWidth = 200;
    section.columnSpace = 20;
    EXPECT_TRUE(contains(sectionXML(section), "<w:cols w:sep=\"0\" w:num=\"2\" w:space=\"400\"/>"));
    section.columnSeparator = 0;
    section.columnSpace = 0;
    // Without a space the switch says the columns are equal; it takes no width.
    EXPECT_TRUE(contains(sectionXML(section), "<w:cols w:num=\"2\" w:equalWidth=\"1\"/>"));
}

TEST(QdDocxSectionProperties, UnequalColumnsNeverPastTheirCount) {
    QdDocxSectionProperties section = makeDefaultSectionProperties();
    const QdDocxColumn columns[] = {{100, 20}, {300, 0}, {50, 5}};
    section.setColumns(columns, 3);
    // The count is lowered while the stored list keeps three entries, so the third must not be
    // written. The second column's space is 0, and its w:space attribute is left out instead of
    // being written as 0.
    section.columnCount = 2;
    EXPECT_TRUE(contains(sectionXML(section),
                         "<w:cols w:num=\"2\" w:equalWidth=\"0\"><w:col w:w=\"2000\" "
                         "w:space=\"400\"/><w:col w:w=\"6000\"/></w:cols>"));
    // Now the count exceeds the list. w:num follows the count, but the columns end with the third
    // stored entry, 50 wide and 5 apart, written as 1000 and 100; reading a fourth would run past
    // the list.
    section.columnCount = 4;
    std::string xml = sectionXML(section);
    EXPECT_TRUE(contains(xml, "w:num=\"4\""));
    EXPECT_TRUE(contains(xml, "<w:col w:w=\"1000\" w:space=\"100\"/></w:cols>")) << xml;
    // A null list with a nonzero count must leave both counts at zero, so nothing later tries to
    // read five columns through a null pointer.
    section.setColumns(nullptr, 5);
    EXPECT_EQ(section.columnCount, 0u);
    EXPECT_EQ(section.columnListCount(), 0u);
}

TEST(QdDocxSectionProperties, CopiesKeepTheirColumnsWhenTheOriginalChanges) {
    QdDocxSectionProperties original = makeDefaultSectionProperties();
    const QdDocxColumn columns[] = {{100, 20}, {300, 0}};
    original.setColumns(columns, 2);
    QdDocxSectionProperties copy = original;
    QdDocxSectionProperties assigned;
    // Assignment into an existing record is tested apart from the copy construction above, because
    // the two are separate operations in C++ and each must give the target columns of its own.
    assigned = copy;
    const QdDocxColumn replacement[] = {{10, 1}};
    original.setColumns(replacement, 1);
    original.clear();
    // The assertion ends the test if the list is too short, so the indexed read below can't go out
    // of bounds.
    ASSERT_EQ(copy.columnListCount(), 2u);
    EXPECT_FLOAT_EQ(copy.columnList()[1].width, 300);
    ASSERT_EQ(assigned.columnListCount(), 2u);
    EXPECT_FLOAT_EQ(assigned.columnList()[0].spaceAfter, 20);
    {
        // This copy replaces its columns and is destroyed at the end of the block. The check after
        // it would fail if that touched the columns held by the record it was copied from.
        QdDocxSectionProperties shortLived = copy;
        shortLived.setColumns(replacement, 1);
    }
    EXPECT_FLOAT_EQ(copy.columnList()[0].width, 100);
}

}  // namespace

}  // namespace qd_docx_section_properties_test
