/*
 * Reads the first characters of a line to tell whether it opens a list item, and the last ones to
 * tell whether it ends a sentence. listMarkerOf skips blanks, then tries a bullet glyph, a dash
 * and an enumerator in that order; an enumerator needs a value, a fitting closer, and then a blank
 * or the end of the text. followsMarker compares two markers already read, field by field, and
 * endsSentence walks back from the end of the text. Text is UTF-8 and all offsets count bytes,
 * while the character tests work on decoded characters.
 */
#include "docx/layout/QdDocxListMarkers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_set>
#include <utility>

#include "foundation/QdWritingScripts.h"

namespace {

// Long enough for every list of a page, short enough that a year ("1998.")
// never reads as a number marker.
constexpr size_t kMostNumberDigits = 3;
// Roman numerals are read up to xxxix; longer ones are words or years.
constexpr int32_t kLargestRoman = 39;
// Counts the numbers joined by full stops: "1.2.3.4." reads as the levels "1.2.3." and the number
// 4, while a fifth number makes the whole text no enumerator.
constexpr size_t kMostLevels = 4;

const std::unordered_set<char32_t>& listSigns() {
    static const std::unordered_set<char32_t> set = [] {
        std::unordered_set<char32_t> characters;
        constexpr std::u32string_view signs =
            U"#|<=>. →←•◦☆★✱✲✳✴❉※§¶†‡○＠➽➢"
            U"·・♦◆●◊◇‣⇒›✓×✗√□"
            // Bullets and ticks of word processors, and the private-use
            // codes their symbol fonts draw them with.
            U"▪▫■►▸▹▶✔✘➤⁃∙❖";
        // The literal has a blank among its ASCII signs, so the blank becomes a sign too.
        // listMarkerOf never meets it as one, since it skips blanks first.
        for (char32_t c : signs) characters.insert(c);
        for (char32_t c :
             {0xF052, 0xF06C, 0xF06E, 0xF075, 0xF076, 0xF097, 0xF0D8, 0xF0A7, 0xF0A8, 0xF0B7, 0xF0E8, 0xF0FC}) {
            characters.insert(c);
        }
        const std::pair<char32_t, char32_t> ranges[] = {{0x2460, 0x246A}, {0x2488, 0x2491}, {0x24F5, 0x24FE},
                                                        {0x3220, 0x3229}, {0x24B6, 0x24CF}, {0x2160, 0x216B}};
        for (auto [first, last] : ranges) {
            for (char32_t c = first; c <= last; ++c) characters.insert(c);
        }
        return characters;
    }();
    return set;
}

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x3000;
}

// The asterisk belongs here rather than with the bullet glyphs, so it needs a blank after it: "*
// note" is an item, "*note" is not.
bool isDash(char32_t c) {
    return c == '-' || c == 0x2013 || c == 0x2014 || c == '*';
}

// The text from `start` is empty or starts with a blank.
bool endsWord(std::string_view text, size_t start) {
    return start >= text.size() || isBlank(firstCodePoint(text.substr(start)));
}

// The result is a byte offset, not a number of characters. For text of nothing but blanks it is
// text.size(), which listMarkerOf answers with no marker.
size_t skipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t length = 0;
        if (!isBlank(firstCodePoint(text.substr(at), &length))) break;
        at += length;
    }
    return at;
}

int32_t romanDigit(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'i':
            return 1;
        case 'v':
            return 5;
        case 'x':
            return 10;
        default:
            return 0;
    }
}

// Takes the largest part that fits until nothing is left: 14 gives "x", then "iv". The test of
// `part` keeps the closing zero entry from looping for ever, as taking 0 away never lowers the
// value.
std::string romanOf(int32_t value) {
    static constexpr std::array<std::pair<int32_t, const char*>, 6> kParts = {
        {{10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}, {0, ""}}};
    std::string text;
    for (const auto& [part, letters] : kParts) {
        while (part > 0 && value >= part) {
            text += letters;
            value -= part;
        }
    }
    return text;
}

// The value of a roman numeral of one case written the usual way, else 0.
int32_t romanValue(std::string_view letters) {
    if (letters.empty() || letters.size() > 6) return 0;
    bool upper = std::isupper(static_cast<unsigned char>(letters[0])) != 0;
    int32_t value = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        int32_t digit = romanDigit(letters[i]);
        if (digit == 0 || (std::isupper(static_cast<unsigned char>(letters[i])) != 0) != upper) return 0;
        int32_t next = i + 1 < letters.size() ? romanDigit(letters[i + 1]) : 0;
        // A digit smaller than the one after it is taken away: "xiv" gives 10 - 1 + 5 = 14.
        value += next > digit ? -digit : digit;
    }
    if (value < 1 || value > kLargestRoman) return 0;
    std::string lower(letters);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Writing the value out again rejects spellings that the sum alone lets through: "iix" adds up
    // to 1 - 1 + 10 = 10, but 10 is written "x".
    return romanOf(value) == lower ? value : 0;
}

size_t digitsAt(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end - at;
}

// Reads the value of an enumerator at `at`: numbers with their levels
// ("2.3"), one letter, or a roman numeral. Answers the end of the value, or
// `at` when there is none.
size_t readEnumeratorValue(std::string_view text, size_t at, QdListMarker& marker) {
    size_t digits = digitsAt(text, at);
    if (digits > 0) {
        size_t start = at;
        size_t levels = 0;
        for (;;) {
            // `start` is the caller's `at`, which means no value, so one number that is too long
            // rejects them all: "2.1998." fails like "1998.". The limit also keeps std::stoi below
            // within its range.
            if (digits > kMostNumberDigits) return start;
            size_t next = at + digits;
            // A full stop separates levels only when a digit follows it; otherwise it is left for
            // enumeratorAt to read as the closer. "2.3." gives the levels "2.", the number 3 and
            // an end at the second full stop.
            size_t more = next + 1 < text.size() && text[next] == '.' ? digitsAt(text, next + 1) : 0;
            if (more == 0) {
                marker.levels = std::string(text.substr(start, at - start));
                marker.number = std::stoi(std::string(text.substr(at, digits)));
                return next;
            }
            if (++levels >= kMostLevels) return start;
            at = next + 1;
            digits = more;
        }
    }
    size_t end = at;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at) return at;
    std::string_view letters = text.substr(at, end - at);
    marker.roman = romanValue(letters);
    // Upper and lower case count alike, from 1 for "a" to 26 for "z". A roman reading is kept
    // beside the letter, and followsMarker accepts whichever continues the list.
    if (letters.size() == 1) marker.letter = std::tolower(static_cast<unsigned char>(letters[0])) - 'a' + 1;
    return marker.roman > 0 || marker.letter > 0 ? end : at;
}

QdListMarker enumeratorAt(std::string_view text, size_t at) {
    QdListMarker marker;
    const char opener = at < text.size() ? text[at] : 0;
    marker.opensBracket = opener == '(' || opener == '[';
    size_t valueStart = at + (marker.opensBracket ? 1 : 0);
    size_t valueEnd = readEnumeratorValue(text, valueStart, marker);
    // Each failure returns a fresh marker, because readEnumeratorValue may already have filled in
    // some fields of this one. A bare "12" fails here, having no closer.
    if (valueEnd == valueStart || valueEnd >= text.size()) return {};
    char closer = text[valueEnd];
    // An opening bracket asks for its own partner, so "[2)" fails. So does "1.5 million": 5 is
    // read as a second level, and a blank stands where the closer should be.
    if (marker.opensBracket ? closer != (opener == '[' ? ']' : ')') : closer != '.' && closer != ')') return {};
    // Keeps "e.g." from reading as item "e.", since "g" follows the full stop directly.
    if (!endsWord(text, valueEnd + 1)) return {};
    marker.kind = QdListMarkerKind::Enumerator;
    marker.closer = closer;
    marker.length = valueEnd + 1;
    return marker;
}

// The word of the text that ends at `end`, after the last blank before it.
std::string_view wordBefore(std::string_view text, size_t end) {
    // With `end` at the full stop of "see (Fig.", the search finds the blank and the loop below
    // drops the bracket, which leaves "Fig". Full stops inside the word stay, so "e.g." gives
    // "e.g", as the abbreviation set spells it.
    size_t start = text.find_last_of(" \t", end == 0 ? 0 : end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    while (start < end && (text[start] == '(' || text[start] == '[' || text[start] == '"')) ++start;
    return text.substr(start, end - start);
}

// Words that end in a full stop without ending a sentence, lower case,
// without their last full stop.
bool isAbbreviation(std::string_view word) {
    static const std::unordered_set<std::string> kAbbreviations = {
        "fig",  "figs", "p",    "pp",  "no",  "nos",  "sec", "sect", "eq",   "eqs", "vol", "vols",   "ch",
        "chap", "ref",  "refs", "tab", "art", "para", "cf",  "e.g",  "i.e",  "vs",  "viz", "approx", "ca",
        "al",   "ed",   "eds",  "mr",  "mrs", "ms",   "dr",  "st",   "prof", "jr",  "sr",  "resp",   "op"};
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kAbbreviations.count(lower) > 0;
}

bool isClosing(char32_t c) {
    return c == ')' || c == ']' || c == '"' || c == '\'' || c == 0x201D || c == 0x2019 || c == 0xBB;
}

// The start of the last UTF-8 character before `end`.
size_t lastCharacterStart(std::string_view text, size_t end) {
    // `end` must be above 0. Bytes of the form 10xxxxxx continue a character, so the loop steps
    // back over them, to the fourth byte at most; for the three bytes of "…" it stops at end - 3.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

bool isListSign(char32_t character) {
    return listSigns().count(character) > 0;
}

QdListMarker listMarkerOf(std::string_view text) {
    size_t at = skipBlanks(text);
    if (at >= text.size()) return {};
    size_t length = 0;
    char32_t first = firstCodePoint(text.substr(at), &length);
    if (first >= 0x80 && isListSign(first)) {
        QdListMarker marker;
        marker.kind = QdListMarkerKind::Bullet;
        marker.glyph = first;
        marker.length = at + length;
        return marker;
    }
    if (isDash(first)) {
        if (!endsWord(text, at + length)) return {};
        QdListMarker marker;
        marker.kind = QdListMarkerKind::Dash;
        marker.glyph = first;
        marker.length = at + length;
        return marker;
    }
    return enumeratorAt(text, at);
}

bool followsMarker(const QdListMarker& next, const QdListMarker& previous) {
    if (next.kind != previous.kind) return false;
    if (next.kind != QdListMarkerKind::Enumerator)
        return next.kind != QdListMarkerKind::None && next.glyph == previous.glyph;
    if (next.closer != previous.closer || next.opensBracket != previous.opensBracket) return false;
    // The levels are compared as text and must be equal: "2.4." follows "2.3.", but "3.1." does
    // not follow "2.9.".
    if (next.number > 0 || previous.number > 0)
        return next.levels == previous.levels && next.number == previous.number + 1;
    // Either reading may carry the list on: after "i.", "j." fits as letter 10 after 9, and "ii."
    // fits as roman 2 after 1.
    return (next.letter > 0 && next.letter == previous.letter + 1) ||
           (next.roman > 0 && next.roman == previous.roman + 1);
}

bool endsSentence(std::string_view text) {
    size_t end = text.size();
    // Steps back one whole character at a time, so "(see p.)" is judged by its full stop, and
    // there "p" is an abbreviation that ends no sentence. Text of only blanks and closing marks
    // leaves `end` at 0 and answers false.
    while (end > 0) {
        size_t start = lastCharacterStart(text, end);
        char32_t c = firstCodePoint(text.substr(start, end - start));
        if (!isBlank(c) && !isClosing(c)) break;
        end = start;
    }
    if (end == 0) return false;
    size_t start = lastCharacterStart(text, end);
    char32_t last = firstCodePoint(text.substr(start, end - start));
    if (last == '!' || last == '?' || last == ';' || last == ':' || last == 0x2026 || last == 0x3002) return true;
    if (last != '.') return false;
    return !isAbbreviation(wordBefore(text, start));
}
