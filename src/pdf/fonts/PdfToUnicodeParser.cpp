/*
 * Reads ToUnicode CMap text and writes its mappings into a code map. parse looks for three
 * operators, usecmap, beginbfchar and beginbfrange, and hands the token stream to the method for
 * each, which reads its block to the end. usecmap runs parse again on another file with the same
 * map, so mappings read later replace earlier ones. Bad entries are reported and parsing goes on.
 * The chain of open files and the budget of range codes are shared by the whole nest and bound the
 * work.
 */
#include "pdf/fonts/PdfToUnicodeParser.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "pdf/fonts/PdfMapFileName.h"
#include "pdf/fonts/PdfPostScriptTokenizer.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

constexpr uint32_t kMaxToUnicodeCode = 0xFFFFFF;
constexpr size_t kDigitsPerUnit = 4;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

bool isHexForm(std::string_view token) {
    return token.size() >= 2 && token.front() == '<' && token.back() == '>';
}

// Call it only for a token that passed isHexForm, which makes sure both brackets are there to
// strip.
std::string_view hexDigitsOf(std::string_view token) {
    return token.substr(1, token.size() - 2);
}

// Any width other than 8 or 16 sets no limit, so no code is then reported as invalid.
uint32_t maxCodeForWidth(int codeWidth) {
    if (codeWidth == 8) return 0xFF;
    if (codeWidth == 16) return 0xFFFF;
    return 0xFFFFFFFF;
}

void reportIllegal() {
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal entry in ToUnicode CMap");
}

void reportIllegalRange() {
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal entry in bfrange block in ToUnicode CMap");
}

// Up to 4 digits are one unit; more are read 4 digits to a unit, at most 8
// units, and leftover digits are ignored.
template <class Units>
bool parseUnits(std::string_view digits, Units& units) {
    // Stays 0 when a later unit fails to parse, although earlier values may already be
    // overwritten.
    units.count = 0;
    // "41" and "0041" both give the one unit 0x41; empty digits fail in parsePdfHex.
    if (digits.size() <= kDigitsPerUnit) {
        if (!parsePdfHex(digits, units.values[0])) return false;
        units.count = 1;
        return true;
    }
    // "00660069" gives the two units 0x66 and 0x69, and so does "0066006900". Surrogate pairs are
    // not joined here: each half stays a unit.
    const size_t count = std::min(digits.size() / kDigitsPerUnit, units.values.size());
    for (size_t i = 0; i < count; ++i) {
        if (!parsePdfHex(digits.substr(i * kDigitsPerUnit, kDigitsPerUnit), units.values[i])) return false;
    }
    units.count = static_cast<int>(count);
    return true;
}

}  // namespace

PdfToUnicodeParser::PdfToUnicodeParser(PdfCodeToUnicodeMap& map, int codeWidth)
    : map_(map), maxCode_(maxCodeForWidth(codeWidth)) {}

void PdfToUnicodeParser::parseText(const PdfByteString& text) {
    int next = 0;
    PdfPostScriptTokenizer tokens([&text, &next]() -> int {
        // Does not step past a NUL, so every later call answers −1 too, as the tokenizer requires.
        if (next >= text.length() || text.byteAt(next) == 0) return -1;
        return text.byteAt(next++);
    });
    parse(tokens);
}

// Operands come before their operator, so a window of two tokens slides over the text: with "/Base
// usecmap", `first` holds the name when `second` holds the operator. After an operator both tokens
// are used up and `first` is read afresh. The count before beginbfchar or beginbfrange is not
// used; the blocks run to their end word.
void PdfToUnicodeParser::parse(PdfPostScriptTokenizer& tokens) {
    std::string first;
    std::string second;
    tokens.nextToken(first);
    while (tokens.nextToken(second)) {
        if (second == "usecmap") {
            if (first.starts_with('/')) useCMap(first.substr(1));
            tokens.nextToken(first);
        } else if (second == "beginbfchar") {
            parseBfChars(tokens);
            tokens.nextToken(first);
        } else if (second == "beginbfrange") {
            parseBfRanges(tokens);
            tokens.nextToken(first);
        } else {
            // Moves the window on by one token without a copy; the old `first` is overwritten by
            // the next read.
            std::swap(first, second);
        }
    }
}

void PdfToUnicodeParser::useCMap(const std::string& name) {
    const PdfByteString cmapName(name.data(), static_cast<int>(name.size()));
    // The chain names the files being parsed right now, so a name found in it would include
    // itself, directly or through others. The same file may still be used twice in a row, since
    // its name is popped in between.
    const bool inChain = std::find(useCMapChain_.begin(), useCMapChain_.end(), name) != useCMapChain_.end();
    if (!isPlainMapFileName(name) || inChain || useCMapChain_.size() >= kMaxUseCMapDepth) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Bad usecmap '{0:t}' in ToUnicode CMap", &cmapName);
        return;
    }
    GlobalParams* store = globalParams();
    const std::unique_ptr<FILE, FileCloser> file(store ? store->findToUnicodeFile(cmapName) : nullptr);
    if (!file) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't find ToUnicode CMap file for '{0:t}'", &cmapName);
        return;
    }
    // Must be on the chain before parse runs, because a usecmap inside the file checks against it.
    useCMapChain_.push_back(name);
    // Borrows the file, which `file` closes after parse returns. Unlike in parseText, a NUL byte
    // does not end the input here.
    PdfPostScriptTokenizer tokens([input = file.get()] { return fgetc(input); });
    parse(tokens);
    useCMapChain_.pop_back();
}

void PdfToUnicodeParser::parseBfChars(PdfPostScriptTokenizer& tokens) {
    std::string code;
    std::string destination;
    while (tokens.nextToken(code) && code != "endbfchar") {
        // The end word in place of a destination means the pair is incomplete. The word has been
        // read, so the block is over and the caller goes on after it.
        if (!tokens.nextToken(destination) || destination == "endbfchar") {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal entry in bfchar block in ToUnicode CMap");
            return;
        }
        uint32_t value = 0;
        if (!isHexForm(destination) || !parsePdfHexToken(code, value)) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Illegal entry in bfchar block in ToUnicode CMap");
            continue;
        }
        // Only a report: the code is mapped all the same, whereas parseBfRanges lowers such codes
        // to the limit.
        if (value > maxCode_) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Invalid entry in bfchar block in ToUnicode CMap");
        }
        addMapping(value, hexDigitsOf(destination));
    }
}

void PdfToUnicodeParser::parseBfRanges(PdfPostScriptTokenizer& tokens) {
    std::string lowToken;
    std::string highToken;
    std::string destination;
    while (tokens.nextToken(lowToken) && lowToken != "endbfrange") {
        // The order of the tests matters: each token is read only if the one before it was there
        // and was not the end word.
        if (!tokens.nextToken(highToken) || highToken == "endbfrange" || !tokens.nextToken(destination) ||
            destination == "endbfrange") {
            reportIllegalRange();
            return;
        }
        uint32_t low = 0;
        uint32_t high = 0;
        if (!parsePdfHexToken(lowToken, low) || !parsePdfHexToken(highToken, high)) {
            reportIllegalRange();
            // The array of a rejected range must not be read as more ranges.
            if (destination == "[") mapRangeArray(tokens, 1, 0);
            continue;
        }
        // For 8-bit codes, a range from 0xF0 to 0x1FF is cut to 0xF0 to 0xFF.
        if (low > maxCode_ || high > maxCode_) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Invalid entry in bfrange block in ToUnicode CMap");
            low = std::min(low, maxCode_);
            high = std::min(high, maxCode_);
        }
        if (destination == "[") {
            mapRangeArray(tokens, low, high);
        } else if (isHexForm(destination)) {
            mapRange(low, high, hexDigitsOf(destination));
        } else {
            reportIllegalRange();
        }
    }
}

// Maps consecutive codes to consecutive values: from 0x20 to 0x22 with "0041", the code 0x22 has
// the offset 2 and gets 0x43. A range whose low end lies above its high end maps nothing.
void PdfToUnicodeParser::mapRange(uint32_t low, uint32_t high, std::string_view destination) {
    Units units;
    if (!parseUnits(destination, units)) {
        reportIllegal();
        return;
    }
    // Counts in 64 bits, because a 32-bit code would wrap to 0 after a high end of 0xFFFFFFFF and
    // still pass the test. The bounds are tested first, so the step past the end spends nothing.
    for (uint64_t code = low; code <= high && spendRangeCode(); ++code) {
        addUnits(static_cast<uint32_t>(code), units, static_cast<uint32_t>(code - low));
    }
}

// Codes past `high` take nothing more; the array is read up to its "]".
void PdfToUnicodeParser::mapRangeArray(PdfPostScriptTokenizer& tokens, uint32_t low, uint32_t high) {
    std::string token;
    // The code moves on for every element, even a refused one, so the later elements keep their
    // places: if the second of three is bad, the third still belongs to low + 2.
    for (uint64_t code = low; tokens.nextToken(token) && token != "]"; ++code) {
        // With the range 1 to 0 of a rejected entry this skips every element, and as the bounds
        // are tested first, none of the budget is spent.
        if (code > high || !spendRangeCode()) continue;
        if (isHexForm(token)) {
            addMapping(static_cast<uint32_t>(code), hexDigitsOf(token));
        } else {
            reportIllegalRange();
        }
    }
}

bool PdfToUnicodeParser::spendRangeCode() {
    // Equality holds only for the first code over the budget, since the count then moves past the
    // limit; the report therefore comes once. bfchar entries do not count.
    if (rangeCodes_ == kMaxRangeCodes) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Too many codes in bfrange blocks in ToUnicode CMap");
    }
    return ++rangeCodes_ <= kMaxRangeCodes;
}

void PdfToUnicodeParser::addMapping(uint32_t code, std::string_view destination) {
    Units units;
    if (!parseUnits(destination, units)) {
        reportIllegal();
        return;
    }
    addUnits(code, units, 0);
}

// Takes the units by value, so the offset added for one code does not carry over into the next
// code of the range.
void PdfToUnicodeParser::addUnits(uint32_t code, Units units, uint32_t offset) {
    // Dropped without a report; in a range, such a code has already been paid for from the budget.
    if (code > kMaxToUnicodeCode) return;
    // Needs at least one unit, which parseUnits ensures when it succeeds. Only the last unit
    // moves: 0x66, 0x69 with offset 2 becomes 0x66, 0x6B, and nothing carries into the unit
    // before.
    units.values[units.count - 1] += offset;
    map_.setUnicodeForCode(code, units.values.data(), units.count);
}
