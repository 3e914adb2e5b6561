#include "docx/tables/QdDocxTableRunPieces.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "docx/model/QdDocxRunText.h"
#include "foundation/QdString.h"
#include "foundation/QdWritingScripts.h"

namespace {

// Shares of the font size that the kinds of characters take across, as the
// common text faces draw them: no installed font is asked, so that the
// pieces come out alike on every machine.
constexpr float kNarrowShare = 0.3f;
constexpr float kWideShare = 0.85f;
constexpr float kCapitalShare = 0.67f;
constexpr float kDigitShare = 0.556f;
constexpr float kOtherShare = 0.5f;
constexpr float kFullWidthShare = 1.0f;
// A blank within this share of the mean character width marks a font whose
// characters are all as wide.
constexpr float kFixedPitchTolerance = 0.05f;

struct Character {
    size_t offset = 0, length = 0;
    char32_t code = 0;
    float start = 0, end = 0;
};

bool isBlank(char32_t code) {
    return code == ' ' || code == '\t' || code == 0xA0 || code == 0x3000 || (code >= 0x2000 && code <= 0x200B);
}

float shareOfSize(char32_t code) {
    if (isWrittenWithoutBlanks(code)) return kFullWidthShare;
    if (code < 0x80) {
        const char c = static_cast<char>(code);
        if (std::string_view("il.,:;'!|Ijft()[]\"`").find(c) != std::string_view::npos) return kNarrowShare;
        if (c == 'm' || c == 'w' || c == 'M' || c == 'W') return kWideShare;
        if (c >= 'A' && c <= 'Z') return kCapitalShare;
        if (c >= '0' && c <= '9') return kDigitShare;
    }
    return kOtherShare;
}

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> characters;
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        const char32_t code = firstCodePoint(text.substr(at), &length);
        characters.push_back({at, std::max<size_t>(length, 1), code, 0, 0});
        at += std::max<size_t>(length, 1);
    }
    return characters;
}

// Lays the characters out over [left, left + width]: blanks as wide as the
// PDF's blank, the others by their kinds scaled to fill the rest; all alike
// in a fixed-pitch font.
void placeCharacters(std::vector<Character>& characters, float left, float width, float blank, float size) {
    const size_t count = characters.size();
    const float mean = width / static_cast<float>(count);
    const bool fixedPitch = blank > 0 && std::fabs(blank - mean) <= kFixedPitchTolerance * mean;
    std::vector<float> widths(count);
    float blanks = 0, others = 0;
    for (size_t i = 0; i < count; ++i) {
        if (fixedPitch) {
            widths[i] = 1;
        } else if (isBlank(characters[i].code) && characters[i].code != 0x3000) {
            widths[i] = blank;
            blanks += blank;
        } else {
            widths[i] = shareOfSize(characters[i].code) * size;
            others += widths[i];
        }
    }
    float blankScale = 1, otherScale = 1;
    if (fixedPitch) {
        otherScale = mean;
    } else if (others > 0 && width > blanks) {
        otherScale = (width - blanks) / others;
    } else if (blanks + others > 0) {
        blankScale = otherScale = width / (blanks + others);
    }
    float x = left;
    for (size_t i = 0; i < count; ++i) {
        const bool scaledAsBlank = !fixedPitch && isBlank(characters[i].code) && characters[i].code != 0x3000;
        characters[i].start = x;
        x += widths[i] * (scaledAsBlank ? blankScale : otherScale);
        characters[i].end = x;
    }
}

// A word: characters between blanks, or one character of a script written
// without blanks.
struct Word {
    size_t first = 0, last = 0;
    size_t slot = 0;
};

// Signs and brackets that stand at the edge of a number: the one side of a
// place where a cell's text may meet its neighbour's without a blank.
bool isSign(char32_t code) {
    return std::u32string_view(U"-+\u2212\u2013()[]%$\u20AC\u00A3\u00A5*/").find(code) != std::u32string_view::npos;
}

std::vector<Word> wordsBetweenBlanks(const std::vector<Character>& characters) {
    std::vector<Word> words;
    bool open = false;
    for (size_t i = 0; i < characters.size(); ++i) {
        const char32_t code = characters[i].code;
        if (isBlank(code)) {
            open = false;
            continue;
        }
        const bool alone = isWrittenWithoutBlanks(code);
        if (open && !alone) {
            words.back().last = i;
        } else {
            words.push_back({i, i, 0});
        }
        open = !alone;
    }
    return words;
}

// A word that an edge crosses parts where a sign meets the rest of it
// nearest the edge, within a character and a half: an amount's sign drawn
// against the cell's border right after the text of the cell before. A word
// of letters and digits alone stays whole in the cell holding its middle.
void partAtSigns(std::vector<Word>& words, const std::vector<Character>& characters, float edge) {
    for (size_t w = 0; w < words.size(); ++w) {
        const Word word = words[w];
        const float start = characters[word.first].start, end = characters[word.last].end;
        if (!(start < edge && edge < end)) continue;
        const float reach = 1.5f * (end - start) / static_cast<float>(word.last - word.first + 1);
        size_t best = 0;
        float bestDistance = reach;
        for (size_t b = word.first + 1; b <= word.last; ++b) {
            if (isSign(characters[b - 1].code) == isSign(characters[b].code)) continue;
            const float distance = std::fabs(characters[b].start - edge);
            if (distance <= bestDistance) {
                best = b;
                bestDistance = distance;
            }
        }
        if (best == 0) return;
        words[w].last = best - 1;
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(w) + 1, Word{best, word.last, 0});
        return;
    }
}

std::vector<Word> wordsOf(const std::vector<Character>& characters, const std::vector<float>& edges) {
    std::vector<Word> words = wordsBetweenBlanks(characters);
    for (float edge : edges) partAtSigns(words, characters, edge);
    for (Word& word : words) {
        const float middle = (characters[word.first].start + characters[word.last].end) / 2;
        word.slot = static_cast<size_t>(std::upper_bound(edges.begin(), edges.end(), middle) - edges.begin());
    }
    return words;
}

QdRef<QdDocxRunText> pieceOf(const QdDocxRunText* run, std::string_view text, float left, float right) {
    QdRef<QdDocxRunText> piece = QdRef<QdDocxRunText>::adopt(run->copy());
    piece->zIndex = run->zIndex;
    piece->firstZIndex = run->firstZIndex;
    piece->zSpan = run->zSpan;
    piece->sourceTag = run->sourceTag;
    piece->fromAnnotation = run->fromAnnotation;
    piece->annotationIndex = run->annotationIndex;
    piece->setText(makeOwnedString(text).get());
    QdGlyphGeometry geometry = run->textGeometry;
    geometry.bounds.x = left;
    geometry.bounds.width = right - left;
    geometry.baselineStartX = geometry.topPoint.x = geometry.bottomPoint.x = left;
    geometry.baseX = left;
    geometry.baselineEndX = right;
    piece->textGeometry = geometry;
    // The piece's own width in the PDF; fitting measures its text again.
    piece->width = right - left;
    piece->extraWidth = 0;
    piece->roundFontSizeToHalfPoints();
    return piece;
}

}  // namespace

std::vector<QdRef<QdDocxRunText>> splitRunAtEdges(const QdDocxRunText* run, const std::vector<float>& edges) {
    const QdString* text = run ? run->text() : nullptr;
    if (!text || edges.empty()) return {};
    const std::string_view bytes(text->UTF8String(), static_cast<size_t>(text->byteLength()));
    std::vector<Character> characters = charactersOf(bytes);
    const QdRect frame = run->frame();
    if (characters.size() < 2 || !std::isfinite(frame.x) || !(frame.width > 0)) return {};
    placeCharacters(characters, frame.x, frame.width, run->priorSpaceWidth, run->runProperties.size);
    const std::vector<Word> words = wordsOf(characters, edges);
    if (words.empty() ||
        std::all_of(words.begin(), words.end(), [&](const Word& word) { return word.slot == words[0].slot; })) {
        return {};
    }
    std::vector<QdRef<QdDocxRunText>> pieces;
    for (size_t w = 0; w < words.size();) {
        size_t next = w + 1;
        while (next < words.size() && words[next].slot == words[w].slot) ++next;
        // The blanks after a piece's words stay with it up to its cell's
        // edge, so that it stays apart from the text after it; those past
        // the edge lead the next cell's text and are dropped.
        size_t last = words[next - 1].last;
        const size_t end = next < words.size() ? words[next].first : characters.size();
        const float edge = words[w].slot < edges.size() ? edges[words[w].slot] : characters.back().end;
        while (last + 1 < end && isBlank(characters[last + 1].code) && characters[last + 1].end <= edge) ++last;
        const Character& first = characters[words[w].first];
        pieces.push_back(
            pieceOf(run, bytes.substr(first.offset, characters[last].offset + characters[last].length - first.offset),
                    first.start, characters[last].end));
        w = next;
    }
    return pieces;
}
