/*
 * Reads property lists written as XML through readFromBuffer and decodes base64 text directly.
 * readValue wraps one element in a plist element, readText takes a whole document, and errorOf
 * returns the message of an Error or "(no error)". The tests start with a document in ordinary
 * form, go on to single elements, and include lenient cases where malformed numbers and dates give
 * a value instead of an error. Structural mistakes and nesting beyond kMaxNestingDepth are refused
 * with an exact message.
 */
#include "foundation/plist/Plist.h"
#include "foundation/plist/PlistBase64.h"

#include <gtest/gtest.h>

#include <string>

#include "CommaDecimalLocale.h"

namespace plist_xml_reader_test {

namespace {

using namespace Plist;

Object readText(const std::string& text) {
    Object out;
    readFromBuffer(text.data(), static_cast<int64_t>(text.size()), out);
    return out;
}

// The value of a plist element holding the given XML.
Object readValue(const std::string& valueXml) {
    return readText("<plist version=\"1.0\">" + valueXml + "</plist>");
}

std::string errorOf(const std::string& text) {
    try {
        readText(text);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(PlistXml, ReadsADocumentInTheUsualForm) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "  <!-- a comment between elements -->\n"
        "  <key>Zapfino</key>\n  <dict>\n    <key>Full name</key>\n"
        "    <string>Zapfino &amp; Co</string>\n    <key>ascender</key>\n"
        "    <real>0.75</real>\n  </dict>\n"
        "  <key>cmr12</key>\n  <array>\n    <string>a</string>\n    <true/>\n"
        "    <integer>-3</integer>\n  </array>\n"
        "</dict>\n</plist>\n";
    // families, face and list refer into this object, so it has to outlive them.
    const Object top = readText(text);
    const Dictionary& families = objectCast<Dictionary>(top);
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families.begin()->first, "Zapfino");  // byte order: upper case first
    const Dictionary& face = objectCast<Dictionary>(families.at("Zapfino"));
    EXPECT_EQ(objectCast<String>(face.at("Full name")), "Zapfino & Co");
    EXPECT_EQ(objectCast<Real>(face.at("ascender")), 0.75);
    const Array& list = objectCast<Array>(families.at("cmr12"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(objectCast<String>(list[0]), "a");
    EXPECT_TRUE(objectCast<Boolean>(list[1]));
    EXPECT_EQ(objectCast<Integer>(list[2]), -3);
}

TEST(PlistXml, ScalarElements) {
    EXPECT_EQ(objectCast<String>(readValue("<string>abc</string>")), "abc");
    EXPECT_EQ(objectCast<String>(readValue("<string></string>")), "");
    EXPECT_EQ(objectCast<String>(readValue("<string><![CDATA[<x>]]></string>")), "<x>");
    EXPECT_EQ(objectCast<String>(readValue("<string>caf\xC3\xA9</string>")), "caf\xC3\xA9");
    EXPECT_TRUE(objectCast<Boolean>(readValue("<true/>")));
    EXPECT_FALSE(objectCast<Boolean>(readValue("<false/>")));
    EXPECT_EQ(objectCast<Real>(readValue("<real>-2.5e3</real>")), -2500.0);
    // Line breaks and indentation inside the data are skipped: AQID gives 1, 2, 3 and BA== gives
    // 4.
    EXPECT_EQ(objectCast<Data>(readValue("<data>\n  AQID\n  BA==\n</data>")), (Data{1, 2, 3, 4}));
    EXPECT_TRUE(objectCast<Array>(readValue("<array/>")).empty());
    EXPECT_TRUE(objectCast<Dictionary>(readValue("<dict/>")).empty());
}

TEST(PlistXml, IntegersReadLikeTheCLibrary) {
    // Reading stops at the first character that can't continue the number, so "12a" is 12, and
    // text without digits is 0 rather than an error. Values above 2^63 - 1 come out as that
    // maximum.
    const std::pair<const char*, Integer> cases[] = {
        {"12", 12},
        {"12a", 12},
        {"  -7", -7},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"9223372036854775807", 9223372036854775807},
        {"99999999999999999999", 9223372036854775807},  // saturates
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(objectCast<Integer>(readValue(std::string("<integer>") + text + "</integer>")), expected) << text;
    }
}

TEST(PlistXml, RealsUseThePointInAnyLocale) {
    CommaDecimalLocale locale;
    // Under a decimal comma, strtod would stop at the point and give 1. The check runs whether or
    // not such a locale was found; the skip afterwards only reports that the comma case wasn't
    // tried.
    EXPECT_EQ(objectCast<Real>(readValue("<real>1.5</real>")), 1.5);
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale can be had";
}

TEST(PlistXml, DatesAreUtc) {
    EXPECT_EQ(objectCast<Date>(readValue("<date>2001-01-01T00:00:00Z</date>")).secondsSince1970(), 978307200);
    EXPECT_EQ(objectCast<Date>(readValue("<date>2021-07-15T12:30:05Z</date>")).secondsSince1970(), 1626352205);
    // Fields the text lacks stay at 1970-01-01T00:00:00.
    EXPECT_EQ(objectCast<Date>(readValue("<date>2001-01-01</date>")).secondsSince1970(), 978307200);
    // No field can be read from this text, so they keep their defaults and the result is 0 without
    // an error.
    EXPECT_EQ(objectCast<Date>(readValue("<date>soon</date>")).secondsSince1970(), 0);
}

TEST(PlistXml, DictionaryKeepsTheLaterValueOfARepeatedKey) {
    const Object top = readValue(
        "<dict><key>a</key><integer>1</integer><key>b</key><string/>"
        "<key>a</key><integer>2</integer></dict>");
    const Dictionary& dict = objectCast<Dictionary>(top);
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(objectCast<Integer>(dict.at("a")), 2);
    EXPECT_EQ(objectCast<String>(dict.at("b")), "");
}

TEST(PlistXml, ErrorMessages) {
    // Whole messages are compared, so the trailing space counts where there is no node name to
    // report: an empty plist element, one holding only text, or a document without a plist
    // element.
    const std::pair<std::string, std::string> cases[] = {
        {"<plist><dict><key>last</key></dict></plist>",
         "Plist: XML dictionary value expected for key lastbut not found"},
        {"<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
         "Plist: XML dictionary value expected for key abut found another key node"},
        {"<plist><dict><string>a</string><true/></dict></plist>", "Plist: XML dictionary key expected but not found"},
        {"<plist><set/></plist>", "Plist: XML unknown node type set"},
        {"<plist><array><true/><set/></array></plist>", "Plist: XML unknown node type set"},
        {"<plist></plist>", "Plist: XML unknown node type "},
        {"<other><true/></other>", "Plist: XML unknown node type "},
        {"<plist>text</plist>", "Plist: XML unknown node type "},
        {"<plist><dict>", "Plist: XML parsed with error Start-end tags mismatch"},
        {"   ", "Plist: XML parsed with error No document element found"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(errorOf(text), message) << text;
}

TEST(PlistXml, NestingIsBounded) {
    // Even levels are dicts and odd ones arrays, and the closing tags run in reverse. Two levels
    // give a dict whose key k holds an array with true. Both kinds thus count towards the same
    // limit.
    const auto nested = [](int levels) {
        std::string text = "<plist>";
        for (int i = 0; i < levels; ++i) text += i % 2 ? "<array>" : "<dict><key>k</key>";
        text += "<true/>";
        for (int i = levels - 1; i >= 0; --i) text += i % 2 ? "</array>" : "</dict>";
        return text + "</plist>";
    };
    EXPECT_NO_THROW(readText(nested(kMaxNestingDepth)));
    EXPECT_EQ(errorOf(nested(kMaxNestingDepth + 1)), "Plist: containers nested too deeply");
    EXPECT_EQ(errorOf(nested(100000)), "Plist: containers nested too deeply");
}

Data decode(const std::string& text) {
    // The placeholder byte proves that decoding appends. For TWFu, a decoder that cleared the
    // vector first would leave M, a, n, and the erase would then remove the M.
    Data out{0xEE};
    base64Decode(text.data(), text.data() + text.size(), out);
    out.erase(out.begin());  // decoding appends after what is there
    return out;
}

TEST(PlistBase64, Decoding) {
    // Four characters carry 24 bits. TQ== holds 12, enough for one byte, and TWE= holds 18, enough
    // for two, with the spare bits dropped. Without its padding the last group of TWFuTWE is
    // ignored, while characters outside the alphabet, such as * or a tab, are skipped.
    const std::pair<std::string, Data> cases[] = {
        {"TWFu", {'M', 'a', 'n'}},
        {"TQ==", {'M'}},
        {"TWE=", {'M', 'a'}},
        {"TWFuTWE", {'M', 'a', 'n'}},  // a group cut short adds nothing
        {"T W\tF\nu", {'M', 'a', 'n'}},
        {"TW*Fu!", {'M', 'a', 'n'}},
        {"TWFu=TWFu", {'M', 'a', 'n'}},  // "=" ends the decoding
        {"T=", {}},
        {"", {}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(decode(text), bytes) << text;
}

}  // namespace

}  // namespace plist_xml_reader_test
