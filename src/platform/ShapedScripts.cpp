#include "platform/ShapedScripts.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct CharacterRange {
    char32_t first;
    char32_t last;
    CharacterShaping shaping;
};

// Sorted, not overlapping. Whole blocks, so that a letter added to a block
// in a later Unicode version is shaped with its neighbours.
constexpr auto kRanges = std::to_array<CharacterRange>({
    {0x0300, 0x036F, CharacterShaping::Attached},  // combining diacritical marks
    {0x0590, 0x05FF, CharacterShaping::Shaped},    // Hebrew
    // Arabic, Syriac, Arabic Supplement, Thaana, N'Ko, Samaritan, Mandaic,
    // Syriac Supplement, Arabic Extended-B and -A.
    {0x0600, 0x08FF, CharacterShaping::Shaped},
    // Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada,
    // Malayalam, Sinhala, Thai, Lao, Tibetan, Myanmar.
    {0x0900, 0x109F, CharacterShaping::Shaped},
    // Tagalog, Hanunoo, Buhid, Tagbanwa, Khmer, Mongolian.
    {0x1700, 0x18AF, CharacterShaping::Shaped},
    // Limbu, Tai Le, New Tai Lue, Khmer Symbols, Buginese, Tai Tham.
    {0x1900, 0x1AAF, CharacterShaping::Shaped},
    {0x1AB0, 0x1AFF, CharacterShaping::Attached},  // combining diacritical marks extended
    // Balinese, Sundanese, Batak, Lepcha.
    {0x1B00, 0x1C4F, CharacterShaping::Shaped},
    {0x1CC0, 0x1CFF, CharacterShaping::Shaped},    // Sundanese Supplement, Vedic Extensions
    {0x1DC0, 0x1DFF, CharacterShaping::Attached},  // combining diacritical marks supplement
    {0x200C, 0x200D, CharacterShaping::Attached},  // zero width non-joiner and joiner
    {0x20D0, 0x20FF, CharacterShaping::Attached},  // combining marks for symbols
    {0xA800, 0xA82F, CharacterShaping::Shaped},    // Syloti Nagri
    // Phags-pa, Saurashtra, Devanagari Extended, Kayah Li, Rejang.
    {0xA840, 0xA95F, CharacterShaping::Shaped},
    // Javanese, Myanmar Extended-B, Cham, Myanmar Extended-A, Tai Viet,
    // Meetei Mayek Extensions.
    {0xA980, 0xAAFF, CharacterShaping::Shaped},
    {0xABC0, 0xABFF, CharacterShaping::Shaped},  // Meetei Mayek
    // Hebrew and Arabic presentation forms: already joined, but their marks
    // still take no advance.
    {0xFB1D, 0xFDFF, CharacterShaping::Shaped},
    {0xFE00, 0xFE0F, CharacterShaping::Attached},  // variation selectors
    {0xFE20, 0xFE2F, CharacterShaping::Attached},  // combining half marks
    {0xFE70, 0xFEFE, CharacterShaping::Shaped},    // Arabic presentation forms B, without the byte order mark
    {0x10A00, 0x10A5F, CharacterShaping::Shaped},  // Kharoshthi
    {0x10AC0, 0x10AFF, CharacterShaping::Shaped},  // Manichaean
    {0x10B80, 0x10BAF, CharacterShaping::Shaped},  // Psalter Pahlavi
    {0x10D00, 0x10D3F, CharacterShaping::Shaped},  // Hanifi Rohingya
    {0x10EC0, 0x10EFF, CharacterShaping::Shaped},  // Arabic Extended-C
    // Sogdian, Old Uyghur, Chorasmian, Elymaic.
    {0x10F30, 0x10FFF, CharacterShaping::Shaped},
    // Brahmi through Gunjala Gondi: the Brahmic scripts beyond the basic plane.
    {0x11000, 0x11DAF, CharacterShaping::Shaped},
    {0x11EE0, 0x11F5F, CharacterShaping::Shaped},    // Makasar, Kawi
    {0x1E900, 0x1E95F, CharacterShaping::Shaped},    // Adlam
    {0xE0100, 0xE01EF, CharacterShaping::Attached},  // variation selectors supplement
});

// The lookup below relies on the order.
static_assert(std::adjacent_find(kRanges.begin(), kRanges.end(), [](const CharacterRange& a, const CharacterRange& b) {
                  return a.first > a.last || b.first <= a.last;
              }) == kRanges.end());

}  // namespace

CharacterShaping characterShaping(char32_t character) {
    const auto after =
        std::upper_bound(kRanges.begin(), kRanges.end(), character,
                         [](char32_t value, const CharacterRange& range) { return value < range.first; });
    if (after == kRanges.begin()) return CharacterShaping::Added;
    const CharacterRange& range = *std::prev(after);
    return character <= range.last ? range.shaping : CharacterShaping::Added;
}
