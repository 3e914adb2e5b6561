// The marks that start list items, read from the text of a line: bullet
// glyphs, dashes, and enumerators (numbers, letters and roman numerals
// followed by "." or ")"). A bullet glyph always starts an item; a dash or an
// enumerator may also be the first word of a wrapped line of running text
// ("founded in" / "12. The company ..."), so the caller weighs it with
// endsSentence (of the line before) and followsMarker (of the item before).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class QdListMarkerKind : int32_t {
    None,
    // A glyph that never starts a line of running text: a list sign
    // (isListSign) other than ASCII.
    Bullet,
    // "-", "–", "—" or "*" followed by a blank.
    Dash,
    // A number, a letter or a roman numeral, in round or square brackets
    // ("(2)", "[12]", as a list of references numbers its entries) or
    // followed by "." or ")", then a blank.
    Enumerator,
};

struct QdListMarker {
    QdListMarkerKind kind = QdListMarkerKind::None;
    // Bullet and Dash: the glyph.
    char32_t glyph = 0;
    // Enumerator: its readings, 0 where it has none. "i." reads as the
    // letter 9 and the roman numeral 1; "12." only as the number 12.
    int32_t number = 0;
    int32_t letter = 0;
    int32_t roman = 0;
    // Enumerator: what comes around the last value: the levels before it
    // ("2." of "2.3."), an opening bracket, the closing character.
    std::string levels;
    bool opensBracket = false;
    char closer = 0;
    // Bytes of the marker in the text, leading blanks included.
    size_t length = 0;

    bool isMarker() const { return kind != QdListMarkerKind::None; }
    // The marker cannot be the first word of a wrapped line of running text.
    bool isCertain() const { return kind == QdListMarkerKind::Bullet; }
};

// The characters that start a list item wherever they stand first in a
// line: bullets, boxes, arrows, ticks, circled and bracketed numbers, roman
// numeral signs, and the ASCII signs # | < = > . and the blank.
bool isListSign(char32_t character);

// The marker that the UTF-8 text of a line starts with; kind None when there
// is none. Blanks before the marker are skipped. A dash or an enumerator must
// be followed by a blank of any width (a tab gap, or the run separator of a
// line's text) or end the text; a bullet glyph may touch its text.
QdListMarker listMarkerOf(std::string_view text);

// `next` is the marker of the item after the one marked `previous`: the same
// bullet or dash glyph, or the next value of an enumerator written the same
// way (2. after 1., b) after a), iv. after iii., 2.4. after 2.3.).
bool followsMarker(const QdListMarker& next, const QdListMarker& previous);

// The text ends a sentence: its last character (before closing brackets and
// quotes) is ".", "!", "?", ";", ":" or "…", and a full stop does not end an
// abbreviation such as "Fig.", "p." or "e.g.".
bool endsSentence(std::string_view text);
