#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>

#include "MarkupTestSupport.h"
#include "TestFiles.h"
#include "foundation/markup/QdMarkupEscaping.h"
#include "foundation/markup/QdMarkupTables.h"

namespace markup_escape_test {

namespace {

// A text, its escaped forms in text and in attribute mode, and what
// unescaping gives back. One table, read in both directions.
struct EscapeCase {
    const char* raw;
    const char* text;
    const char* attribute;
};

const EscapeCase kEscapeCases[] = {
    {"plain", "plain", "plain"},
    {"a<b>c&d", "a&lt;b&gt;c&amp;d", "a&lt;b&gt;c&amp;d"},
    {"say \"it's\"", "say \"it's\"", "say &quot;it&apos;s&quot;"},
    {"&amp; is already escaped", "&amp;amp; is already escaped", "&amp;amp; is already escaped"},
    {"\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80"},
};

TEST(MarkupEscape, EscapesAndUnescapesAsOneTable) {
    for (const EscapeCase& c : kEscapeCases) {
        EXPECT_EQ(u8(escapeText(u16(c.raw))), c.text) << c.raw;
        EXPECT_EQ(u8(escapeText(u16(c.raw), kMarkupAttributeText)), c.attribute) << c.raw;
        EXPECT_EQ(u8(unescapeText(u16(c.text))), c.raw) << c.text;
        EXPECT_EQ(u8(unescapeText(u16(c.attribute))), c.raw) << c.attribute;
    }
}

TEST(MarkupEscape, ReferencesResolveOrStayAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Eacute;&eacute;", "\xC3\x89\xC3\xA9"},
        // Two names differ only in case: the name as written decides, and a
        // spelling of neither resolves to nothing.
        {"&EACUTE;", "&EACUTE;"},
        {"&Omega;&omega;&rArr;&rarr;", "\xCE\xA9\xCF\x89\xE2\x87\x92\xE2\x86\x92"},
        // A name of one spelling matches in any case.
        {"&AMP;&Nbsp;&thetasym;&apos;", "&\xC2\xA0\xCF\x91'"},
        {"&#65;&#x41;&#X41;&#x1F600;", "AAA\xF0\x9F\x98\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        // Nothing that UTF-16 cannot hold, and no NUL.
        {"&#x110000;&#1114112;&#xD800;&#56320;&#0;&#x0;", "&#x110000;&#1114112;&#xD800;&#56320;&#0;&#x0;"},
        {"&#;&#x;&#12a;&#xG;", "&#;&#x;&#12a;&#xG;"},
        // No ";", or none within 9 characters.
        {"&amp &lt", "&amp &lt"},
        {"&thetasymx; &#00000065;", "&thetasymx; A"},
        {"&#0000000065;", "&#0000000065;"},
        {"&unknown; & ;", "&unknown; & ;"},
        {"&&amp;;", "&&;"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(u8(unescapeText(u16(input))), expected) << input;
}

TEST(MarkupEscape, KeepsReferencesOnRequest) {
    EXPECT_EQ(u8(escapeText(u"&amp; &#12; &x:y; &\u00E9; & x &1; &a b;", kMarkupKeepReferences)),
              "&amp; &#12; &x:y; &\xC3\xA9; &amp; x &amp;1; &amp;a b;");
}

TEST(MarkupEscape, UnescapingUndoesEscapingOfAnyText) {
    std::mt19937 random(28);
    const char16_t alphabet[] = u"a&;#x<>\"'1 \u00E9\xD83D\xDE00";
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) text += alphabet[random() % (std::size(alphabet) - 1)];
        EXPECT_EQ(unescapeText(escapeText(text)), text);
        EXPECT_EQ(unescapeText(escapeText(text, kMarkupAttributeText)), text);
    }
}

// The table against the one Python ships for HTML 4.01.
TEST(MarkupEscape, NamedCharactersAreThoseOfHtml401) {
    const std::string listing = commandOutput(
        "python3 -c 'import html.entities as h\nfor n, c in h.name2codepoint.items(): print(n, c)' "
        "2>/dev/null");
    if (listing.empty()) GTEST_SKIP() << "python3 is missing";
    std::map<std::string, char32_t> expected = {{"apos", 39}};
    std::istringstream lines(listing);
    std::string name;
    uint32_t character;
    while (lines >> name >> character) expected[name] = character;
    std::map<std::string, char32_t> table;
    for (const QdNamedCharacter& entry : kHtmlNamedCharacters) table[entry.name] = entry.character;
    EXPECT_EQ(table.size(), 253u);
    EXPECT_EQ(table, expected);
    for (const auto& [entryName, entryCharacter] : expected) EXPECT_EQ(namedCharacter(u16(entryName)), entryCharacter);
}

}  // namespace

}  // namespace markup_escape_test
