// A composite font made for generated appearance text that no single-byte
// encoding shows: Type0 over Identity-H with one CIDFontType2 descendant of
// the Adobe-Identity collection, and a ToUnicode map. CIDs number the
// distinct characters of the text from 1 in the order they first appear;
// the map gives each CID back its character, so that the scanner reports
// the text as it was written. The font carries no program: a reader draws
// it with a substitute.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfReferenceResolver;

class PdfFormUnicodeFont {
public:
    // The advance of a byte of the single-byte font the text would have
    // used, at size 1: the widths of Latin characters come from it.
    using ByteWidth = std::function<double(unsigned char)>;

    PdfFormUnicodeFont(const std::u32string& text, const ByteWidth& byteWidth);

    // The advance of a character of the text at size 1, as the font's
    // widths give it.
    double width(char32_t character) const;
    // The characters' 2-byte codes as a hex string operand, "<...>".
    void appendCodes(PdfByteString& out, const char32_t* characters, size_t count) const;
    // The Type0 font dictionary with its descendant, descriptor and
    // ToUnicode stream inside it.
    PdfObjectValue fontDictionary(PdfReferenceResolver* table, const char* baseFont) const;

private:
    PdfObjectValue descendantFont(PdfReferenceResolver* table, const char* baseFont) const;
    PdfObjectValue toUnicodeStream(PdfReferenceResolver* table) const;

    std::unordered_map<char32_t, int> cids_;
    std::vector<char32_t> characters_;  // by CID - 1
    std::vector<double> widths_;        // by CID - 1
};
