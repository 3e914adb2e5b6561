/*
 * Checks the w:pPr XML that writeParagraphProperties produces and the defaults of the record it
 * reads. A test starts from the default record, changes a few fields and passes it through a
 * paragraphXML helper, which runs the writer and returns the text. That text is compared whole, by
 * parts, or by the order of its elements. Lengths go in as points and come out as twentieths of a
 * point, so a line spacing of 12 is written as 240.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxFragments.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxSectionProperties.h"

namespace qd_docx_paragraph_properties_test {

namespace {

// The run properties are fixed to the default record, so a test varies only the paragraph, the
// section, the tabs and the two flags. An empty tab list gives count 0 and a data pointer that may
// be null, so the count alone has to limit the reading.
std::string paragraphXML(const QdDocxParagraphProperties& paragraph, const QdDocxSectionProperties& section,
                         const std::vector<QdDocxTabStop>& tabs = {}, bool autoSpaceDE = false,
                         bool autoSpaceDN = false) {
    return xmlFragment([&](QdXMLFileWriter* writer) {
        writeParagraphProperties(writer, paragraph, makeDefaultRunProperties(), section,
                                 static_cast<int32_t>(tabs.size()), tabs.data(), autoSpaceDE, autoSpaceDN);
    });
}

std::string paragraphXML(const QdDocxParagraphProperties& paragraph) {
    return paragraphXML(paragraph, makeDefaultSectionProperties());
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// w:sz counts half-points, so 24 is a 12 point font. DefaultParagraph joins this to literals with
// +, which needs a std::string on one side.
const std::string kDefaultRunProperties =
    "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" "
    "w:eastAsia=\"Times New Roman\"/><w:noProof/><w:color w:val=\"000000\"/><w:sz w:val=\"24\"/>"
    "<w:szCs w:val=\"24\"/></w:rPr>";

// The default style id is the text "null", for which DefaultParagraph expects no style element.
// Calling clear() does not bring the defaults back: it leaves an empty line rule and a spacing of
// 0.
TEST(QdDocxParagraphProperties, MakerGivesItsDefaults) {
    QdDocxParagraphProperties made = makeDefaultParagraphProperties();
    EXPECT_STREQ(made.styleId, "null");
    EXPECT_FLOAT_EQ(made.lineSpacing, 12.0f);
    EXPECT_STREQ(made.lineRule, "exact");
    EXPECT_STREQ(made.textDirectionName, "none");
    EXPECT_STREQ(made.textAlignName, "left");
    EXPECT_STREQ(made.markRunProperties.fontNames[0], "");
    made.clear();
    EXPECT_STREQ(made.lineRule, "");
    EXPECT_FLOAT_EQ(made.lineSpacing, 0);
}

TEST(QdDocxParagraphProperties, DefaultParagraph) {
    EXPECT_EQ(paragraphXML(makeDefaultParagraphProperties()),
              "<w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\"/>"
              "<w:ind w:firstLine=\"1\" w:left=\"0\"/><w:jc w:val=\"left\"/>" +
                  kDefaultRunProperties + "</w:pPr>");
}

// A negative space before is held to 0, while a negative first line indent is kept. -18.03 * 20 =
// -360.6 has to give -361, so values are rounded, not cut to -360. An alignment without a name,
// such as 9, falls back to left.
TEST(QdDocxParagraphProperties, SpacingAndIndents) {
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    paragraph.spaceBefore = -3;
    paragraph.spaceAfter = 6.5f;
    paragraph.firstLineIndent = -18.03f;
    paragraph.leftIndent = 36;
    paragraph.rightIndent = 10;
    paragraph.alignment = 3;
    std::string xml = paragraphXML(paragraph);
    EXPECT_TRUE(contains(xml, "<w:spacing w:before=\"0\" w:after=\"130\" w:line=\"240\" w:lineRule=\"exact\"/>"))
        << xml;
    EXPECT_TRUE(contains(xml, "<w:ind w:firstLine=\"-361\" w:left=\"720\" w:right=\"200\"/>")) << xml;
    EXPECT_TRUE(contains(xml, "<w:jc w:val=\"both\"/>"));
    paragraph.alignment = 9;
    EXPECT_TRUE(contains(paragraphXML(paragraph), "<w:jc w:val=\"left\"/>"));
}

// The auto rule counts 240ths of a line: 14.4 / 12 = 1.2 lines gives 288, and 13 / 12 gives 260.
// Font size 0 allows no such ratio, so the rule becomes exact, where 14.4 * 20 is 288 again; only
// the rule's name tells the two apart.
TEST(QdDocxParagraphProperties, AutomaticLineSpacingIsAWholeNumber) {
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    setRecordText(paragraph.lineRule, "auto");
    paragraph.lineSpacing = 14.4f;
    paragraph.lineFontSize = 12;
    EXPECT_TRUE(contains(paragraphXML(paragraph), "w:line=\"288\" w:lineRule=\"auto\""));
    paragraph.lineSpacing = 13;
    EXPECT_TRUE(contains(paragraphXML(paragraph), "w:line=\"260\" w:lineRule=\"auto\""));
    paragraph.lineSpacing = 14.4f;
    paragraph.lineFontSize = 0;
    EXPECT_TRUE(contains(paragraphXML(paragraph), "w:line=\"288\" w:lineRule=\"exact\""));
}

TEST(QdDocxParagraphProperties, ChildrenFollowTheSchemaOrder) {
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    paragraph.outlineLevel = 2;
    paragraph.numberingId = 3;
    paragraph.numberingLevel = 1;
    QdDocxSectionProperties section = makeDefaultSectionProperties();
    section.hasBreak = 1;
    QdDocxTabStop tab;
    setRecordText(tab.kind, "right");
    tab.position = 100;
    // The same tab goes in twice and both must come out, as the writer removes no duplicates.
    std::string xml = paragraphXML(paragraph, section, {tab, tab}, true, true);
    EXPECT_TRUE(isWellFormedFragment(xml));
    std::vector<std::string> names = fragmentElementNames(xml);
    std::vector<std::string> direct;
    for (const std::string& name : names) {
        // Nested elements such as ilvl, tab or sz are dropped by name, which leaves pPr and its
        // direct children. The schema defines these as a sequence, so another order would make the
        // document invalid.
        if (name == "pPr" || name == "numPr" || name == "tabs" || name == "autoSpaceDE" || name == "autoSpaceDN" ||
            name == "spacing" || name == "ind" || name == "jc" || name == "outlineLvl" || name == "rPr" ||
            name == "sectPr") {
            direct.push_back(name);
        }
    }
    EXPECT_EQ(direct, (std::vector<std::string>{"pPr", "numPr", "tabs", "autoSpaceDE", "autoSpaceDN", "spacing", "ind",
                                                "jc", "outlineLvl", "rPr", "sectPr"}));
    EXPECT_TRUE(contains(xml, "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr>"));
    EXPECT_TRUE(contains(xml,
                         "<w:tabs><w:tab w:val=\"right\" w:pos=\"2000\"/><w:tab w:val=\"right\" "
                         "w:pos=\"2000\"/></w:tabs>"));
    // A true flag writes its element with the value 0, which turns the automatic spacing off.
    EXPECT_TRUE(contains(xml, "<w:autoSpaceDE w:val=\"0\"/><w:autoSpaceDN w:val=\"0\"/>"));
    EXPECT_TRUE(contains(xml, "<w:outlineLvl w:val=\"2\"/>"));
}

}  // namespace

}  // namespace qd_docx_paragraph_properties_test
