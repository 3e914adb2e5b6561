/*
 * Judges the scripts in a recognised word and picks a font for a block that names none. Both
 * script tests pull code points from one small UTF-8 decoder: containsCJK stops at the first hit,
 * while needsWordSpaces reads to the end because its answer depends on which scripts occur
 * together. The font lookup is separate and scans a fixed table from top to bottom.
 */
#include "converter/ocr/QdOCRText.h"

#include <cstdio>
#include <cstring>

#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "foundation/QdWritingScripts.h"

// Row order matters: defaultFontName returns the first row whose language occurs in the block's,
// so for "jpn+chi_sim" a chi_sim row wins. The eng rows are the fallback, one for each font class.
const QdOCRFontClassFont fontClassFonts[24] = {
    {"eng", kOCRFontClassMonospace, "Courier New"},
    {"eng", kOCRFontClassSerif, "Times"},
    {"eng", kOCRFontClassOther, "Arial"},
    {"chi_sim", kOCRFontClassMonospace, "KaiTi"},
    {"chi_sim", kOCRFontClassSerif, "SimSun"},
    {"chi_sim", kOCRFontClassOther, "SimHei"},
    {"chi_tra", kOCRFontClassMonospace, "STKaiti"},
    {"chi_tra", kOCRFontClassSerif, "STSong"},
    {"chi_tra", kOCRFontClassOther, "MicrosoftYaHei"},
    {"jpn", kOCRFontClassMonospace, "Osaka-Mono"},
    {"jpn", kOCRFontClassSerif, "Hiragino Mincho ProN"},
    {"jpn", kOCRFontClassOther, "Hiragino Kaku Gothic ProN"},
    {"kor", kOCRFontClassMonospace, "AppleSDGothicNeo"},
    {"kor", kOCRFontClassSerif, "AppleMyungjo"},
    {"kor", kOCRFontClassOther, "AppleSDGothicNeo"},
    {"rus", kOCRFontClassMonospace, "Courier New"},
    {"rus", kOCRFontClassSerif, "Times"},
    {"rus", kOCRFontClassOther, "Arial"},
    {"deu", kOCRFontClassMonospace, "Courier New"},
    {"deu", kOCRFontClassSerif, "Times"},
    {"deu", kOCRFontClassOther, "Helvetica"},
    {"fra", kOCRFontClassMonospace, "Courier New"},
    {"fra", kOCRFontClassSerif, "Times"},
    {"fra", kOCRFontClassOther, "Arial"},
};

namespace {

// Walks the code points of a UTF-8 text leniently: a byte that starts no
// sequence is skipped, continuation bytes are taken as they come, and a
// sequence cut off by the end of the text ends the walk.
class CodePointReader {
public:
    // Keeps only a pointer, so the text must outlive the reader; it must also be zero-terminated
    // and not null, which both callers check first.
    explicit CodePointReader(const char* text) : next_(reinterpret_cast<const unsigned char*>(text)) {}

    // The next code point in `codePoint`; false at the end.
    bool read(uint32_t& codePoint) {
        while (*next_) {
            unsigned char lead = *next_;
            int32_t length = sequenceLength(lead);
            if (length == 0) {
                ++next_;
                continue;
            }
            // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4.
            // E4 B8 AD gives 4, then 0x138, then 0x4E2D.
            uint32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
            for (int32_t i = 1; i < length; ++i) {
                // Testing for the terminator before using each byte keeps the walk inside the
                // text; next_ is left on it, so later calls return false too.
                if (next_[i] == 0) {
                    next_ += i;
                    return false;
                }
                value = (value << 6) | (next_[i] & 0x3Fu);
            }
            next_ += length;
            codePoint = value;
            return true;
        }
        return false;
    }

private:
    // Zero marks bytes that cannot lead: 0x80 to 0xBF and 0xF8 upward.
    static int32_t sequenceLength(unsigned char lead) {
        if (lead < 0x80) return 1;
        if ((lead & 0xE0) == 0xC0) return 2;
        if ((lead & 0xF0) == 0xE0) return 3;
        if ((lead & 0xF8) == 0xF0) return 4;
        return 0;
    }

    const unsigned char* next_;
};

bool inRange(uint32_t codePoint, uint32_t first, uint32_t last) {
    return codePoint >= first && codePoint <= last;
}

bool isKana(uint32_t c) {
    return inRange(c, 0x3040, 0x309F) || inRange(c, 0x30A0, 0x30FF);
}

bool isAsciiLetter(uint32_t c) {
    return inRange(c, 'a', 'z') || inRange(c, 'A', 'Z');
}

}  // namespace

bool containsCJK(const char* utf8) {
    if (!utf8) return false;
    CodePointReader reader(utf8);
    uint32_t c = 0;
    while (reader.read(c)) {
        if (inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0x3400, 0x4DBF) || inRange(c, 0x20000, 0x2FFFF) || isKana(c) ||
            isHangulSyllable(c))
            return true;
    }
    return false;
}

bool needsWordSpaces(const char* utf8) {
    if (!utf8 || !*utf8) return false;
    bool letters = false, blanks = false, cyrillic = false, hangul = false, cjk = false;
    CodePointReader reader(utf8);
    uint32_t c = 0;
    while (reader.read(c)) {
        if (isAsciiLetter(c)) letters = true;
        if (c == ' ' || c == '\t') blanks = true;
        if (inRange(c, 0x400, 0x4FF)) cyrillic = true;
        if (isHangul(c)) hangul = true;
        if (inRange(c, 0x4E00, 0x9FFF) || isKana(c)) cjk = true;
    }
    if (hangul) return true;
    // "iPhone手机" mixes letters and CJK without a blank, so false; "用 iPhone" has a blank, so true;
    // "中文 中文" has no letters, so false despite its blank.
    return (letters || cyrillic) && (blanks || !cjk);
}

const char* defaultFontName(QdOCRRecognizedBlock* block) {
    if (block->fontName[0]) return block->fontName;
    int32_t fontClass = block->isMonospace ? kOCRFontClassMonospace
                        : block->isSerif   ? kOCRFontClassSerif
                                           : kOCRFontClassOther;
    const char* fallback = nullptr;
    for (const QdOCRFontClassFont& row : fontClassFonts) {
        if (row.fontClass != fontClass) continue;
        // An eng row is only remembered, not returned at once, so for "eng+deu" a deu row still
        // wins.
        if (strcmp(row.language, "eng") == 0) {
            fallback = row.fontName;
        } else if (strstr(block->recognitionLanguage, row.language)) {
            // Not stored: fontName stays empty and the next call searches again.
            return row.fontName;
        }
    }
    if (!fallback) fallback = fontClassFonts[0].fontName;
    // Once stored, this name is what later calls return, even if the block's language or class
    // flags change.
    snprintf(block->fontName, sizeof(block->fontName), "%s", fallback);
    return block->fontName;
}
