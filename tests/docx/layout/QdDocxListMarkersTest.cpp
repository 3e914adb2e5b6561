/*
 * Checks how text lines are recognised as list items and how sentences are recognised as finished.
 * Tables of literal lines go through listMarkerOf, whose result is compared field by field; pairs
 * of those results then go to followsMarker, which decides whether one item continues the list of
 * another. The last table feeds endsSentence, which works on plain text and needs no marker. The
 * tests share no state, and every failure message prints the text of its row.
 */
#include <gtest/gtest.h>

#include <string>

#include "docx/layout/QdDocxListMarkers.h"

namespace qd_docx_list_markers_test {

namespace {

using Kind = QdListMarkerKind;

// A lone "i" or "v" can be a letter or a Roman numeral, so both readings are expected at once:
// "i." gives letter 9 and roman 1, "v)" gives letter 22 and roman 5. In a compound number the last
// part counts, so "2.3." has number 3. A row of Kind::None expects zeros and an empty marker.
TEST(ListMarkersTest, MarkersAreReadWithTheirValues) {
    struct {
        const char* text;
        Kind kind;
        int32_t number, letter, roman;
        const char* marker;
    } cases[] = {
        {"1. Table of data", Kind::Enumerator, 1, 0, 0, "1."},
        {"12) Item", Kind::Enumerator, 12, 0, 0, "12)"},
        {"(3) Item", Kind::Enumerator, 3, 0, 0, "(3)"},
        {"[12] Author, Title", Kind::Enumerator, 12, 0, 0, "[12]"},
        {"2.3. Item", Kind::Enumerator, 3, 0, 0, "2.3."},
        {"b) Item", Kind::Enumerator, 0, 2, 0, "b)"},
        {"(c) Item", Kind::Enumerator, 0, 3, 0, "(c)"},
        {"B. Item", Kind::Enumerator, 0, 2, 0, "B."},
        {"iv. Item", Kind::Enumerator, 0, 0, 4, "iv."},
        {"XIV) Item", Kind::Enumerator, 0, 0, 14, "XIV)"},
        {"i. Item", Kind::Enumerator, 0, 9, 1, "i."},
        {"v) Item", Kind::Enumerator, 0, 22, 5, "v)"},
        // A tab gap, the separator of runs set apart, leading blanks, and a
        // marker alone on its line.
        {"1.\tItem", Kind::Enumerator, 1, 0, 0, "1."},
        {"1. | Item", Kind::Enumerator, 1, 0, 0, "1."},
        {"   7. Item", Kind::Enumerator, 7, 0, 0, "   7."},
        {"4.", Kind::Enumerator, 4, 0, 0, "4."},
        {"• Item", Kind::Bullet, 0, 0, 0, "•"},
        {"•Item", Kind::Bullet, 0, 0, 0, "•"},
        {"◦ Item", Kind::Bullet, 0, 0, 0, "◦"},
        {"▪ Item", Kind::Bullet, 0, 0, 0, "▪"},
        {"‣ Item", Kind::Bullet, 0, 0, 0, "‣"},
        {"✓ Item", Kind::Bullet, 0, 0, 0, "✓"},
        {"\uF0B7\tItem", Kind::Bullet, 0, 0, 0, "\uF0B7"},
        {"\uF0A7 Item", Kind::Bullet, 0, 0, 0, "\uF0A7"},
        {"– Item", Kind::Dash, 0, 0, 0, "–"},
        {"- Item", Kind::Dash, 0, 0, 0, "-"},
        {"* Item", Kind::Dash, 0, 0, 0, "*"},
        // Not markers: years, decimals, section numbers, words, a dash or a
        // number against its text, an unclosed bracket.
        {"1998. The company", Kind::None, 0, 0, 0, ""},
        {"3.5 percent more", Kind::None, 0, 0, 0, ""},
        {"2.1 Overview", Kind::None, 0, 0, 0, ""},
        {"Fig. 3. The curve", Kind::None, 0, 0, 0, ""},
        {"ab. Item", Kind::None, 0, 0, 0, ""},
        {"iiv. Item", Kind::None, 0, 0, 0, ""},
        {"1.Item", Kind::None, 0, 0, 0, ""},
        {"-5 degrees", Kind::None, 0, 0, 0, ""},
        {"*note", Kind::None, 0, 0, 0, ""},
        {"(1 Item", Kind::None, 0, 0, 0, ""},
        {"[1) Item", Kind::None, 0, 0, 0, ""},
        {"(1] Item", Kind::None, 0, 0, 0, ""},
        {"1.2.3.4.5. Item", Kind::None, 0, 0, 0, ""},
        {"", Kind::None, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        QdListMarker marker = listMarkerOf(c.text);
        EXPECT_EQ(marker.kind, c.kind) << c.text;
        EXPECT_EQ(marker.number, c.number) << c.text;
        EXPECT_EQ(marker.letter, c.letter) << c.text;
        EXPECT_EQ(marker.roman, c.roman) << c.text;
        // The length counts bytes from the start of the text, leading blanks included: "   7.
        // Item" gives 5, and "•" gives 3 because it takes three bytes in UTF-8.
        EXPECT_EQ(std::string(c.text).substr(0, marker.length), c.marker) << c.text;
    }
    // A bullet character proves a list item by itself, while a dash or a number may also open
    // ordinary text.
    EXPECT_TRUE(listMarkerOf("• Item").isCertain());
    EXPECT_FALSE(listMarkerOf("- Item").isCertain());
    EXPECT_FALSE(listMarkerOf("1. Item").isCertain());
}

// Following needs the same brackets, the same leading numbers and a value one higher: "2.3." to
// "2.4." passes, "2.3." to "3.4." does not. Bullets and dashes have no value, so the same
// character is enough. "h." to "i." passes by the letter reading and "i." to "ii." by the Roman
// one.
TEST(ListMarkersTest, AnItemFollowsTheOneBeforeItWrittenTheSameWay) {
    struct {
        const char* previous;
        const char* next;
        bool follows;
    } cases[] = {
        {"1. a", "2. b", true},   {"1. a", "3. b", false},       {"1. a", "2) b", false},     {"(1) a", "(2) b", true},
        {"(1) a", "2) b", false}, {"2.3. a", "2.4. b", true},    {"2.3. a", "3.4. b", false}, {"a) a", "b) b", true},
        {"a) a", "b. b", false},  {"iii. a", "iv. b", true},     {"i. a", "ii. b", true},     {"h. a", "i. b", true},
        {"IV) a", "V) b", true},  {"• a", "• b", true},          {"• a", "◦ b", false},       {"– a", "– b", true},
        {"– a", "- b", false},    {"plain text", "2. b", false}, {"[1] a", "[2] b", true},    {"(1) a", "[2] b", false},
    };
    for (const auto& c : cases) {
        // The later marker is the first argument, the reverse of the order of the table's columns.
        EXPECT_EQ(followsMarker(listMarkerOf(c.next), listMarkerOf(c.previous)), c.follows)
            << c.previous << " / " << c.next;
    }
}

// Blanks, closing brackets and closing quotes after the stop are passed over. A single letter
// before the stop is not enough to make an abbreviation: "p." does not end a sentence, "vitamin
// C." does.
TEST(ListMarkersTest, SentencesEndAtStopsButNotAtAbbreviations) {
    struct {
        const char* text;
        bool ends;
    } cases[] = {
        {"the sentence ends here.", true},
        {"does it end?", true},
        {"it ends!", true},
        {"as listed:", true},
        {"one; two;", true},
        {"(as shown.)", true},
        {"the \u201Cquoted.\u201D", true},
        {"and so on\u2026", true},
        {"of vitamin C.", true},
        {"founded in", false},
        {"as shown in Fig.", false},
        {"on p.", false},
        {"see pp.", false},
        {"numbered No.", false},
        {"for instance e.g.", false},
        {"(cf.", false},
        {"ends in a blank.   ", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(endsSentence(c.text), c.ends) << c.text;
}

}  // namespace

}  // namespace qd_docx_list_markers_test
