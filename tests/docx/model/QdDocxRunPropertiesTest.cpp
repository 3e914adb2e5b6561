/*
 * Tests the record of text formatting and the functions that work on it: filling and clearing it,
 * storing names in it, cleaning font names, naming highlight colours and writing the w:rPr
 * element. Most tests start from makeDefaultRunProperties, change a few fields and look at the
 * markup that runPropertiesXML returns. Names go in through setRecordText, since records are
 * compared byte for byte and equal names must leave equal bytes. The expected strings also fix the
 * order of the child elements, so a new child has to be added at its place in the schema.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "DocxFragments.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunProperties.h"

namespace qd_docx_run_properties_test {

namespace {

std::string runPropertiesXML(const QdDocxRunProperties& properties) {
    return xmlFragment([&](QdXMLFileWriter* writer) { writeRunProperties(writer, properties); });
}

// The cleared record is not the default one: size falls from 12 to 8, scale from 100 to 0, and the
// colour loses its alpha as well. valueC and flagB are 15 and 1 in both, so clear() must not
// simply zero the record.
TEST(QdDocxRunProperties, MakerAndClearGiveTheirTables) {
    QdDocxRunProperties made = makeDefaultRunProperties();
    EXPECT_STREQ(made.language, "en-US");
    for (const auto& name : made.fontNames) EXPECT_STREQ(name, "Times New Roman");
    EXPECT_STREQ(made.substituteFontNames[0], "");
    EXPECT_FLOAT_EQ(made.size, 12.0f);
    EXPECT_FLOAT_EQ(made.sizeCopy, 8.0f);
    EXPECT_EQ(made.color, (QdRGBA{0, 0, 0, 255}));
    EXPECT_FLOAT_EQ(made.scale, 100.0f);
    EXPECT_EQ(made.valueC, 15);
    EXPECT_EQ(made.flagB, 1);
    made.clear();
    EXPECT_STREQ(made.fontNames[0], "");
    EXPECT_FLOAT_EQ(made.size, 8.0f);
    EXPECT_FLOAT_EQ(made.scale, 0);
    EXPECT_EQ(made.color, (QdRGBA{0, 0, 0, 0}));
    EXPECT_EQ(made.valueC, 15);
    EXPECT_EQ(made.flagB, 1);
}

TEST(QdDocxRunProperties, RecordTextIsCutAtACharacterBoundary) {
    QdDocxRunProperties properties;
    // A name holds at most 127 bytes of text. After 126 letters the first byte of é would still
    // fit, but it would leave half a UTF-8 character, so the whole character is dropped and 126
    // bytes remain.
    std::string longName(126, 'a');
    setRecordText(properties.fontNames[0], (longName + "é").c_str());  // é is two bytes: 128 in all
    EXPECT_EQ(std::string(properties.fontNames[0]), longName);
    setRecordText(properties.fontNames[0], nullptr);
    EXPECT_STREQ(properties.fontNames[0], "");
}

// The markup cache compares records byte for byte: a name set on another
// thread, or cut to the same text, must be the same bytes in the record.
TEST(QdDocxRunProperties, EqualNamesAreTheSameBytesInEveryRecord) {
    QdDocxRunProperties a;
    QdDocxRunProperties b;
    setRecordText(a.fontNames[0], "Helvetica");
    // The temporary string gives the same text at another address, so the bytes in the record must
    // not depend on the caller's pointer. join() ends the write before memcmp reads the record.
    std::thread([&] { setRecordText(b.fontNames[0], std::string("Helvetica").c_str()); }).join();
    EXPECT_EQ(memcmp(&a.fontNames[0], &b.fontNames[0], sizeof a.fontNames[0]), 0);
    // 127 letters plus "yz" is cut back to the 127 letters, and must then match the record that
    // was given just those.
    setRecordText(a.fontNames[1], (std::string(127, 'x') + "yz").c_str());
    setRecordText(b.fontNames[1], std::string(127, 'x').c_str());
    EXPECT_EQ(memcmp(&a.fontNames[1], &b.fontNames[1], sizeof a.fontNames[1]), 0);
    // Storing an empty text must leave the same bytes as a name that was never set, as in b.
    setRecordText(a.fontNames[2], "");
    EXPECT_EQ(memcmp(&a.fontNames[2], &b.fontNames[2], sizeof a.fontNames[2]), 0);
    // Giving b a longer name must change its bytes and leave a's name as it was, even though both
    // held equal text before.
    setRecordText(b.fontNames[0], "Helvetica Bold");
    EXPECT_NE(memcmp(&a.fontNames[0], &b.fontNames[0], sizeof a.fontNames[0]), 0);
    EXPECT_STREQ(a.fontNames[0], "Helvetica");
}

// A channel may be off by 4 but not by 5: red 251 still counts as 255, while 250 has no name.
// Alpha is held to the same kind of match, so 252 passes and a fully transparent red gives null.
// The writer uses a null result to choose shading instead of a highlight.
TEST(QdDocxRunProperties, HighlightNamesMatchNearlyEqualOpaqueColours) {
    EXPECT_STREQ(highlightColorName({251, 3, 2, 255}), "red");
    EXPECT_EQ(highlightColorName({250, 0, 0, 255}), nullptr);
    EXPECT_STREQ(highlightColorName({0, 100, 0, 252}), "darkGreen");
    EXPECT_EQ(highlightColorName({128, 0, 0, 255}), nullptr);
    EXPECT_EQ(highlightColorName({255, 0, 0, 0}), nullptr);
}

// "Bold", "Italic" and "Oblique" are removed when the matching flag is set, because the flag then
// carries the style; without it "Arial,Bold" stays whole. Words for a regular style go without any
// flag. A separating comma or space goes too, but "MinionPro-regular" keeps its hyphen. In
// "BoldBoldFace" the first deletion leaves "BoldFace", and the search resumes at index 1, past the
// B of the second "Bold", so that one stays.
TEST(QdDocxRunProperties, CleanFontNameDropsStyleWords) {
    struct {
        const char* name;
        bool bold, italic;
        const char* expected;
    } cases[] = {
        {"Arial,Bold", true, false, "Arial"},
        {"TimesNewRoman-BoldItalic", true, true, "TimesNewRoman"},
        {"Arial,Bold", false, false, "Arial,Bold"},
        // The stand-in name goes through the same cleaning: the style stays
        // in the bold and italic flags.
        {"", false, true, "Arial"},
        {"", false, false, "Arial"},
        {"Garamond Regular", false, false, "Garamond"},
        {"MinionPro-regular", false, false, "MinionPro-"},
        {"Helvetica Oblique", false, true, "Helvetica"},
        {"宋体常规体", false, false, "宋体"},
        // The search goes on one byte after a deleted word began.
        {"BoldBoldFace", true, false, "BoldFace"},
    };
    for (const auto& c : cases) {
        QdDocxRunProperties properties = makeDefaultRunProperties();
        setRecordText(properties.fontNames[0], c.name);
        properties.bold = c.bold;
        properties.italic = c.italic;
        EXPECT_EQ(cleanFontName(properties), c.expected) << c.name;
    }
}

// Fields at their default write no element: scale 100 gives no w:w, and zero spacing no w:spacing.
// Sizes are in half-points, so 12 becomes 24 in both w:sz and w:szCs.
TEST(QdDocxRunProperties, DefaultRecordWritesFiveChildren) {
    EXPECT_EQ(runPropertiesXML(makeDefaultRunProperties()),
              "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" "
              "w:eastAsia=\"Times New Roman\"/><w:noProof/><w:color w:val=\"000000\"/><w:sz w:val=\"24\"/>"
              "<w:szCs w:val=\"24\"/></w:rPr>");
}

// The background colour decides between two elements at different places. {128, 0, 0} has no
// highlight name and becomes w:shd after w:u, while yellow has one and becomes w:highlight before
// w:u. Bold writes both w:b and w:bCs, but italic writes w:i alone.
TEST(QdDocxRunProperties, EveryChildFollowsTheSchemaOrder) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    properties.bold = properties.italic = 1;
    properties.strike = 1;
    properties.characterSpacing = 1;
    properties.scale = 80;
    properties.isHighlighted = 1;
    properties.highlightColor = {128, 0, 0, 255};
    properties.underline = 2;
    properties.verticalAlign = 1;
    std::string xml = runPropertiesXML(properties);
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(fragmentElementNames(xml),
              (std::vector<std::string>{"rPr", "rFonts", "b", "bCs", "i", "strike", "noProof", "color", "spacing", "w",
                                        "sz", "szCs", "u", "shd", "vertAlign"}));
    properties.highlightColor = {255, 255, 0, 255};
    EXPECT_EQ(fragmentElementNames(runPropertiesXML(properties)),
              (std::vector<std::string>{"rPr", "rFonts", "b", "bCs", "i", "strike", "noProof", "color", "spacing", "w",
                                        "sz", "szCs", "highlight", "u", "vertAlign"}));
}

TEST(QdDocxRunProperties, ValuesOfTheOptionalChildren) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    // Doubling 6 would give 12 half-points, but this superscript record must write 16 for both
    // sizes. Its sizeCopy is still the 8 set by the maker.
    properties.size = 6;
    properties.verticalAlign = 1;
    properties.isHighlighted = 1;
    properties.highlightColor = {128, 0, 0, 255};
    properties.underline = 6;
    // The underline takes its colour from the text, so these channels must come back as 12ABFF in
    // w:u.
    properties.color = {0x12, 0xAB, 0xFF, 255};
    properties.scale = 80;
    std::string xml = runPropertiesXML(properties);
    EXPECT_NE(xml.find("<w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:vertAlign w:val=\"superscript\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:shd w:fill=\"800000\" w:color=\"auto\" w:val=\"clear\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:u w:val=\"dash\" w:color=\"12ABFF\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:w w:val=\"80\"/>"), std::string::npos);
    properties.underline = 3;
    properties.highlightColor = {251, 3, 2, 255};
    xml = runPropertiesXML(properties);
    EXPECT_NE(xml.find("<w:highlight w:val=\"red\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:u w:val=\"normal\""), std::string::npos);
}

// Spacing is written in twentieths of a point, so 1 gives 20 and -0.1 gives -2. The result is held
// to 1585 either way: 100 would be 2000 and is cut. NaN still writes the element, with 0, whereas
// a plain zero leaves it out.
TEST(QdDocxRunProperties, CharacterSpacingInTwentiethsHeldToTheLimit) {
    struct {
        float spacing;
        const char* expected;
    } cases[] = {{1.0f, "20"},
                 {-0.1f, "-2"},
                 {100.0f, "1585"},
                 {-100.0f, "-1585"},
                 {std::numeric_limits<float>::quiet_NaN(), "0"}};
    for (const auto& c : cases) {
        QdDocxRunProperties properties = makeDefaultRunProperties();
        properties.characterSpacing = c.spacing;
        // The needle includes the closing quote, so an expected 20 cannot match a written 200.
        EXPECT_NE(runPropertiesXML(properties).find("<w:spacing w:val=\"" + std::string(c.expected) + "\"/>"),
                  std::string::npos)
            << c.spacing;
    }
}

// Writing the same record again after a change must show the new values and not markup kept from
// an earlier call. Spacing goes 1, 2, 0, and the last result must equal the first, with no
// w:spacing left behind.
TEST(QdDocxRunProperties, ARecordWrittenAgainTakesItsOwnSpacingAndChanges) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    const std::string plain = runPropertiesXML(properties);
    properties.characterSpacing = 1;
    EXPECT_NE(runPropertiesXML(properties).find("<w:color w:val=\"000000\"/><w:spacing w:val=\"20\"/><w:sz"),
              std::string::npos);
    properties.characterSpacing = 2;
    EXPECT_NE(runPropertiesXML(properties).find("<w:spacing w:val=\"40\"/>"), std::string::npos);
    properties.characterSpacing = 0;
    EXPECT_EQ(runPropertiesXML(properties), plain);
    properties.bold = 1;
    // The flag set just above lets the cleaning drop "Bold" from the name, so w:ascii reads
    // "Other" and the weight appears as w:b.
    setRecordText(properties.fontNames[0], "Other Bold");
    const std::string bold = runPropertiesXML(properties);
    EXPECT_NE(bold.find("w:ascii=\"Other\""), std::string::npos) << bold;
    EXPECT_NE(bold.find("<w:b/><w:bCs/>"), std::string::npos) << bold;
    // A fresh default record must still give the first markup, so nothing from the changed record
    // may leak into it.
    EXPECT_EQ(runPropertiesXML(makeDefaultRunProperties()), plain);
}

// Values that are not finite must become plain numbers: an infinite size is written as 2 and a NaN
// scale as 1. The font name mixes markup characters, a control character and a byte that is not
// valid UTF-8, any of which would break the XML if copied through unchanged.
TEST(QdDocxRunProperties, UntrustedValuesStayWithinTheMarkup) {
    QdDocxRunProperties properties = makeDefaultRunProperties();
    properties.size = std::numeric_limits<float>::infinity();
    properties.scale = std::numeric_limits<float>::quiet_NaN();
    setRecordText(properties.fontNames[0], "Bad \"<&>\x01 Font\xFF");
    std::string xml = runPropertiesXML(properties);
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(xml.find("nan"), std::string::npos);
    EXPECT_EQ(xml.find("inf"), std::string::npos);
    EXPECT_NE(xml.find("<w:sz w:val=\"2\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:w w:val=\"1\"/>"), std::string::npos) << xml;
}

}  // namespace

}  // namespace qd_docx_run_properties_test
