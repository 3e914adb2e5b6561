// Reads the text of a ToUnicode CMap into a code-to-Unicode map: its bfchar
// and bfrange blocks, and the files it names with usecmap, found in the
// configuration store's toUnicode folders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/PdfCodeToUnicodeMap.h"

class PdfByteString;
class PdfPostScriptTokenizer;

class PdfToUnicodeParser {
public:
    // Bounds a chain of files that use one another.
    static constexpr size_t kMaxUseCMapDepth = 8;
    // Bounds the codes that the bfrange blocks of one text may fill, so that
    // many huge ranges cannot keep a font busy: a sound map fills each code
    // once, and there are at most 65,536 two-byte codes.
    static constexpr uint64_t kMaxRangeCodes = 1 << 22;

    // `codeWidth` 8 or 16 gives the highest code a font can show; codes
    // above it are reported.
    PdfToUnicodeParser(PdfCodeToUnicodeMap& map, int codeWidth);

    // Reads the text up to its first NUL byte.
    void parseText(const PdfByteString& text);

private:
    struct Units {
        std::array<uint32_t, PdfCodeToUnicodeMap::kMaxUnitsPerCode> values{};
        int count = 0;
    };

    void parse(PdfPostScriptTokenizer& tokens);
    void useCMap(const std::string& name);
    void parseBfChars(PdfPostScriptTokenizer& tokens);
    void parseBfRanges(PdfPostScriptTokenizer& tokens);
    void mapRange(uint32_t low, uint32_t high, std::string_view destination);
    void mapRangeArray(PdfPostScriptTokenizer& tokens, uint32_t low, uint32_t high);
    bool spendRangeCode();
    void addMapping(uint32_t code, std::string_view destination);
    void addUnits(uint32_t code, Units units, uint32_t offset);

    PdfCodeToUnicodeMap& map_;
    uint32_t maxCode_;
    std::vector<std::string> useCMapChain_;
    uint64_t rangeCodes_ = 0;
};
