/*
 * Builds a composite PDF font for one given text and encodes strings in it. The constructor
 * numbers the distinct characters from 1 in order of first appearance and stores their widths;
 * that numbering is shared by everything else. appendCodes writes the numbers as 2-byte codes,
 * fontDictionary wraps them in a Type0 font with its descendant font, and the ToUnicode stream
 * maps them back to characters. Text to be shown must therefore consist of characters the
 * constructor was given.
 */
#include "pdf/reader/PdfFormUnicodeFont.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"

namespace {

// CIDs are 2-byte codes; CID 0 stays the font's missing glyph.
constexpr int kMaxCid = 0xFFFF;

// A ToUnicode bfchar block holds at most this many entries.
constexpr int kEntriesPerBlock = 100;

// Without a width from the base font: a wide character of the East Asian
// scripts takes a full em, any other half of one.
constexpr double kWideWidth = 1.0;
constexpr double kNarrowWidth = 0.5;

// The letter of Latin-1 that each character of Latin Extended-A
// (U+0100..U+017F) adds its marks to, as a byte of the base font: it is as
// wide. The ligatures OE and oe are the WinAnsi codes of their own glyphs,
// IJ and ij stand in as U and u.
constexpr char kLatinExtendedBase[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiUuJjKkkLlLlLlLlLlNnNnNnnNnOoOoOo\x8c\x9c"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzf";
// The 1 is the terminating zero. The table needs exactly 128 entries because characterWidth
// indexes it with c - 0x100: U+0141 takes entry 65, the letter L.
static_assert(sizeof kLatinExtendedBase - 1 == 0x80);

// The ranges leave out the halfwidth forms: U+4E2D lies in 2E80..A4CF and is wide, while halfwidth
// katakana U+FF71 lies past FF60 and is narrow.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Gives the width in ems. The base font is asked only where one of its bytes can stand for the
// character; beyond U+017F the width is an estimate from the script.
double characterWidth(char32_t c, const PdfFormUnicodeFont::ByteWidth& byteWidth) {
    if (c <= 0xFF) return byteWidth(static_cast<unsigned char>(c));
    if (c < 0x180) return byteWidth(static_cast<unsigned char>(kLatinExtendedBase[c - 0x100]));
    return isWide(c) ? kWideWidth : kNarrowWidth;
}

PdfObjectValue name(const char* text) {
    PdfObjectValue value;
    value.initName(text);
    return value;
}

PdfObjectValue string(const char* text) {
    PdfObjectValue value;
    value.initString(PdfByteString(text));
    return value;
}

PdfObjectValue integer(int n) {
    PdfObjectValue value;
    value.initInteger(n);
    return value;
}

PdfObjectValue number(double n) {
    PdfObjectValue value;
    value.initReal(n);
    return value;
}

PdfObjectValue dictionary(PdfReferenceResolver* table,
                          std::initializer_list<std::pair<const char*, PdfObjectValue>> entries) {
    PdfObjectValue value;
    value.initDictionary(table);
    // The elements of an initializer_list are const, so each value is copied and cannot be moved
    // out.
    for (const auto& [key, entry] : entries) value.dictionaryValue()->addEntry(key, PdfObjectValue(entry));
    return value;
}

PdfObjectValue array(PdfReferenceResolver* table, std::vector<PdfObjectValue> items) {
    PdfObjectValue value;
    value.initArray(table);
    for (PdfObjectValue& item : items) value.arrayValue()->addItem(std::move(item));
    return value;
}

// A character as the UTF-16 units of a ToUnicode destination.
void appendUtf16Hex(PdfByteString& out, char32_t c) {
    // Characters beyond 16 bits become a surrogate pair within one hex string: U+1F600 has offset
    // 0xF600, whose upper bits give d83d and lower ten bits de00, so <d83dde00> is written.
    if (c > 0xFFFF) {
        const int offset = static_cast<int>(c) - 0x10000;
        out.appendFormat("<{0:04x}{1:04x}>", 0xD800 + (offset >> 10), 0xDC00 + (offset & 0x3FF));
    } else {
        out.appendFormat("<{0:04x}>", static_cast<int>(c));
    }
}

}  // namespace

PdfFormUnicodeFont::PdfFormUnicodeFont(const std::u32string& text, const ByteWidth& byteWidth) {
    for (const char32_t c : text) {
        // A repeated character keeps its first CID, and once all 65535 CIDs are used further new
        // characters get none.
        if (cids_.contains(c) || characters_.size() >= kMaxCid) continue;
        characters_.push_back(c);
        widths_.push_back(characterWidth(c, byteWidth));
        // Taken after the push, the size is the index plus 1: for "aba", a gets CID 1 and b CID 2.
        // The CID minus 1 thus indexes both characters_ and widths_.
        cids_.emplace(c, static_cast<int>(characters_.size()));
    }
}

double PdfFormUnicodeFont::width(char32_t character) const {
    const auto found = cids_.find(character);
    // The fallback equals the DW entry of the descendant font, so an unknown character is measured
    // as wide as the missing glyph that appendCodes writes for it.
    return found == cids_.end() ? kNarrowWidth : widths_[static_cast<size_t>(found->second - 1)];
}

// A character past the last CID shows the missing glyph.
void PdfFormUnicodeFont::appendCodes(PdfByteString& out, const char32_t* characters, size_t count) const {
    out.appendChar('<');
    for (size_t i = 0; i < count; ++i) {
        const auto found = cids_.find(characters[i]);
        // Four digits per code are required, since the font reads two bytes at a time: CIDs 1 and
        // 2 together give <00010002>.
        out.appendFormat("{0:04x}", found == cids_.end() ? 0 : found->second);
    }
    out.appendChar('>');
}

// Identity-H takes each 2-byte code as the CID itself, which is why appendCodes can write CIDs
// directly. As the CIDs depend on the text, ToUnicode is the only entry that tells which character
// each one means.
PdfObjectValue PdfFormUnicodeFont::fontDictionary(PdfReferenceResolver* table, const char* baseFont) const {
    return dictionary(table, {{"Type", name("Font")},
                              {"Subtype", name("Type0")},
                              {"BaseFont", name(baseFont)},
                              {"Encoding", name("Identity-H")},
                              {"DescendantFonts", array(table, {descendantFont(table, baseFont)})},
                              {"ToUnicode", toUnicodeStream(table)}});
}

// W lists the widths of CIDs 1 to n in one run, in thousandths of an em.
PdfObjectValue PdfFormUnicodeFont::descendantFont(PdfReferenceResolver* table, const char* baseFont) const {
    std::vector<PdfObjectValue> widths;
    widths.reserve(widths_.size());
    for (const double width : widths_) widths.push_back(number(width * 1000));
    // These metrics are fixed values, the same for every base font; only the widths in W follow
    // the text.
    const PdfObjectValue descriptor =
        dictionary(table, {{"Type", name("FontDescriptor")},
                           {"FontName", name(baseFont)},
                           {"Flags", integer(32)},
                           {"FontBBox", array(table, {number(-200), number(-300), number(1200), number(1000)})},
                           {"ItalicAngle", number(0)},
                           {"Ascent", number(900)},
                           {"Descent", number(-250)},
                           {"CapHeight", number(700)},
                           {"StemV", number(80)}});
    const PdfObjectValue collection = dictionary(
        table, {{"Registry", string("Adobe")}, {"Ordering", string("Identity")}, {"Supplement", integer(0)}});
    // W has the form [1 [w1 w2 ...]], where a width of 0.5 em is written as 500. CID 0 is not in
    // the run and so falls back to DW.
    return dictionary(table, {{"Type", name("Font")},
                              {"Subtype", name("CIDFontType2")},
                              {"BaseFont", name(baseFont)},
                              {"CIDSystemInfo", collection},
                              {"FontDescriptor", descriptor},
                              {"DW", number(kNarrowWidth * 1000)},
                              {"W", array(table, {integer(1), array(table, std::move(widths))})}});
}

PdfObjectValue PdfFormUnicodeFont::toUnicodeStream(PdfReferenceResolver* table) const {
    PdfByteString text(
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <ffff>\nendcodespacerange\n");
    // 250 characters give blocks of 100, 100 and 50; without characters no block is written.
    for (size_t first = 0; first < characters_.size(); first += kEntriesPerBlock) {
        const size_t end = std::min(characters_.size(), first + kEntriesPerBlock);
        text.appendFormat("{0:d} beginbfchar\n", static_cast<int>(end - first));
        for (size_t i = first; i < end; ++i) {
            // The same index-plus-1 numbering as in the constructor; if the two differed, copied
            // or searched text would come out as other characters.
            text.appendFormat("<{0:04x}> ", static_cast<int>(i + 1));
            appendUtf16Hex(text, characters_[i]);
            text.appendChar('\n');
        }
        text.appendCString("endbfchar\n");
    }
    text.appendCString("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    // Length can only be set once the whole CMap has been written, as it counts its bytes.
    PdfObjectValue streamDictionary = dictionary(table, {{"Length", integer(text.length())}});
    // The bytes are copied because the stream outlives the local text and takes over its own
    // buffer.
    std::vector<uint8_t> bytes(text.data(), text.data() + text.length());
    PdfObjectValue stream;
    stream.initWithStream(std::make_unique<MemStream>(std::move(bytes), std::move(streamDictionary)));
    return stream;
}
