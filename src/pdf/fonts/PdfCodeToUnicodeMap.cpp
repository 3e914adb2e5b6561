/*
 * Keeps the Unicode values of character codes in three stores. Codes below kMaxTableLength with
 * one unit sit in a directly indexed table, where 0 means unmapped; higher codes with one unit go
 * to `singles_`, and codes with several units to `multiples_`. The setters clear a code from the
 * other stores when they move it, so that lookup and traversal see one mapping for each code.
 * `length_` lies above every mapped code and lets lookup stop early. An identity map uses none of
 * the stores and ignores changes.
 */
#include "pdf/fonts/PdfCodeToUnicodeMap.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

#include "pdf/fonts/PdfPostScriptTokenizer.h"
#include "pdf/fonts/PdfToUnicodeParser.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFileUtils.h"

namespace {

// Must stay a power of two, because growFor rounds with it as a bit mask.
constexpr uint32_t kFirstTableLength = 256;
constexpr int kCidLineSize = 64;
constexpr int kUnicodeLineSize = 256;
// Bounding source codes by this also keeps `source + 1` from wrapping in
// parseUnicodeToUnicodeFile.
constexpr uint32_t kLastUnicode = 0x10FFFF;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The leading hex number of a line, after blanks; what follows it is not
// looked at.
bool leadingHex(const char* line, uint32_t& value) {
    std::string_view text(line);
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    // A line of nothing but digits gives npos, which the min turns into the text's length.
    const size_t end = std::min(text.find_first_not_of("0123456789ABCDEFabcdef"), text.size());
    return parsePdfHex(text.substr(0, end), value);
}

// The tokens are views into `line` and go stale as soon as the next line is read into the same
// buffer.
std::vector<std::string_view> blankSeparatedTokens(const char* line) {
    std::vector<std::string_view> tokens;
    const std::string_view text(line);
    constexpr const char* kSeparators = " \t\r\n";
    for (size_t start = text.find_first_not_of(kSeparators); start != std::string_view::npos;) {
        const size_t end = std::min(text.find_first_of(kSeparators, start), text.size());
        tokens.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(kSeparators, end);
    }
    return tokens;
}

}  // namespace

PdfCodeToUnicodeMap::PdfCodeToUnicodeMap(bool identity) : identity_(identity) {}

PdfCodeToUnicodeMap* PdfCodeToUnicodeMap::initWithCodeTable(std::span<const uint32_t, 256> unicode) {
    auto* map = new PdfCodeToUnicodeMap(false);
    map->table_.assign(unicode.begin(), unicode.end());
    map->length_ = static_cast<uint32_t>(map->table_.size());
    return map;
}

PdfCodeToUnicodeMap* PdfCodeToUnicodeMap::initIdentity() {
    return new PdfCodeToUnicodeMap(true);
}

PdfCodeToUnicodeMap* PdfCodeToUnicodeMap::initWithToUnicodeText(const PdfByteString& text, int codeWidth) {
    auto* map = new PdfCodeToUnicodeMap(false);
    // Filled before the text is merged, so the length is at least 256 even if the text maps
    // nothing.
    map->table_.assign(kFirstTableLength, 0);
    map->length_ = kFirstTableLength;
    map->mergeToUnicodeText(text, codeWidth);
    return map;
}

void PdfCodeToUnicodeMap::mergeToUnicodeText(const PdfByteString& text, int codeWidth) {
    if (identity_) return;
    PdfToUnicodeParser(*this, codeWidth).parseText(text);
}

PdfCodeToUnicodeMap* PdfCodeToUnicodeMap::parseCIDToUnicodeFile(const PdfByteString& file,
                                                                const PdfByteString& collection) {
    const FileHandle input(fopen(file.data(), "r"));
    if (!input) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't open cidToUnicode file '{0:t}'", &file);
        return nullptr;
    }
    std::vector<uint32_t> values;
    char line[kCidLineSize];
    for (int number = 1; readFileLine(line, sizeof line, input.get()); ++number) {
        // Keeps the table within the limit that the setters use to choose a store. The warning
        // needs one line beyond the limit; a file that ends exactly there gives none.
        if (values.size() == kMaxTableLength) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                           "cidToUnicode file '{0:t}' has more lines than CIDs; the rest is ignored", &file);
            break;
        }
        uint32_t unicode = 0;
        if (!leadingHex(line, unicode)) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad line ({0:d}) in cidToUnicode file '{1:t}'", number,
                           &file);
        }
        // The line's position is the CID, the first line being CID 0, so a bad line must still
        // take its place or all later CIDs would shift.
        values.push_back(unicode);
    }
    auto* map = new PdfCodeToUnicodeMap(false);
    map->table_ = std::move(values);
    map->length_ = static_cast<uint32_t>(map->table_.size());
    map->tag_ = std::make_unique<PdfByteString>(collection);
    return map;
}

PdfCodeToUnicodeMap* PdfCodeToUnicodeMap::parseUnicodeToUnicodeFile(const PdfByteString& file) {
    const FileHandle input(fopen(file.data(), "r"));
    if (!input) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't open unicodeToUnicode file '{0:t}'", &file);
        return nullptr;
    }
    auto* map = new PdfCodeToUnicodeMap(false);
    uint32_t length = 0;
    char line[kUnicodeLineSize];
    for (int number = 1; readFileLine(line, sizeof line, input.get()); ++number) {
        const std::vector<std::string_view> tokens = blankSeparatedTokens(line);
        uint32_t source = 0;
        std::array<uint32_t, kMaxUnitsPerCode> units{};
        int count = 0;
        bool bad = tokens.empty() || !parsePdfHex(tokens[0], source) || source > kLastUnicode;
        // The first token is the source and the rest are its units; tokens beyond kMaxUnitsPerCode
        // are not looked at.
        for (size_t i = 1; !bad && i < tokens.size() && count < kMaxUnitsPerCode; ++i) {
            bad = !parsePdfHex(tokens[i], units[count]);
            if (!bad) ++count;
        }
        if (bad || count == 0) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Bad line ({0:d}) in unicodeToUnicode file '{1:t}'",
                           number, &file);
        }
        // A line that goes bad after some good units is reported but keeps those units: "0132 0049
        // zz" still maps 0132 to 0049.
        if (count == 0) continue;
        map->setUnits(source, units.data(), count);
        length = std::max(length, source + 1);
    }
    // growFor rounds up, so a lone source of 0x141 leaves a table of 0x200 entries, cut here to
    // 0x142. The min keeps the table from growing when the highest source lies outside it.
    map->table_.resize(std::min<size_t>(map->table_.size(), length));
    map->length_ = length;
    map->tag_ = std::make_unique<PdfByteString>(file);
    return map;
}

// The tag and the flag for an already reported overflow are not carried over.
PdfCodeToUnicodeMap* PdfCodeToUnicodeMap::copy() const {
    auto* map = new PdfCodeToUnicodeMap(identity_);
    map->table_ = table_;
    map->singles_ = singles_;
    map->multiples_ = multiples_;
    map->length_ = length_;
    return map;
}

// Returns the number of units written, 0 for an unmapped code. A longer mapping is cut to `size`
// without notice: three units asked for with a size of 2 give the first two.
int PdfCodeToUnicodeMap::unicodeForCode(uint32_t code, uint32_t* units, int size) const {
    if (size < 1) return 0;
    if (identity_) {
        units[0] = code;
        return 1;
    }
    if (code >= length_) return 0;
    if (code < table_.size() && table_[code] != 0) {
        units[0] = table_[code];
        return 1;
    }
    if (const auto single = singles_.find(code); single != singles_.end()) {
        units[0] = single->second;
        return 1;
    }
    const auto multiple = multiples_.find(code);
    if (multiple == multiples_.end()) return 0;
    const int count = std::min(multiple->second.count, size);
    std::copy_n(multiple->second.values.begin(), count, units);
    return count;
}

void PdfCodeToUnicodeMap::setUnicodeForCode(uint32_t code, const uint32_t* units, int count) {
    // The highest code could never lie below the length.
    if (identity_ || count <= 0 || code == std::numeric_limits<uint32_t>::max()) return;
    setUnits(code, units, count);
}

void PdfCodeToUnicodeMap::growFor(uint32_t code) {
    if (code < table_.size() || code >= kMaxTableLength) return;
    // Doubling keeps rising codes from resizing the table each time. If that is not enough, the
    // length becomes the next multiple of 256 above the code: from 256 entries, code 300 gives 512
    // and code 1000 gives 1024.
    auto length = static_cast<uint32_t>(table_.empty() ? kFirstTableLength : 2 * table_.size());
    if (length <= code) length = (code + kFirstTableLength) & ~(kFirstTableLength - 1);
    table_.resize(std::min(length, kMaxTableLength), 0);
    length_ = std::max(length_, static_cast<uint32_t>(table_.size()));
}

bool PdfCodeToUnicodeMap::roomForSeparateCode(uint32_t code) {
    // A code already stored separately needs no new place, so it can be changed even when the
    // limit is reached.
    if (singles_.count(code) || multiples_.count(code)) return true;
    if (singles_.size() + multiples_.size() < kMaxSeparateCodes) return true;
    if (!fullReported_) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                       "Too many codes in code-to-Unicode map; the rest is ignored");
        fullReported_ = true;
    }
    return false;
}

void PdfCodeToUnicodeMap::setSingleUnit(uint32_t code, uint32_t unit) {
    if (code < kMaxTableLength) {
        growFor(code);
        table_[code] = unit;
        // Without this, setting a code to 0 would bring its old sequence back, as lookup goes on
        // to `multiples_` when the table holds 0.
        multiples_.erase(code);
        return;
    }
    // A unit of 0 removes the mapping. This comes before the check for room, as removal needs
    // none.
    if (unit == 0) {
        singles_.erase(code);
        multiples_.erase(code);
        return;
    }
    if (!roomForSeparateCode(code)) return;
    multiples_.erase(code);
    singles_[code] = unit;
    length_ = std::max(length_, code + 1);
}

void PdfCodeToUnicodeMap::setUnits(uint32_t code, const uint32_t* units, int count) {
    if (count == 1) {
        setSingleUnit(code, units[0]);
        return;
    }
    // Checked before anything is changed, so a refused code keeps the single unit it had in the
    // table.
    if (!roomForSeparateCode(code)) return;
    if (code < kMaxTableLength) {
        growFor(code);
        // Lookup and traversal prefer a nonzero table entry, which would hide the new sequence.
        table_[code] = 0;
    } else {
        singles_.erase(code);
        length_ = std::max(length_, code + 1);
    }
    Units& entry = multiples_[code];
    entry.count = std::min(count, kMaxUnitsPerCode);
    std::copy_n(units, entry.count, entry.values.begin());
}

// Visits codes in rising order. The spans point into the map's own storage, so the visitor must
// not change the map or keep them after it returns.
void PdfCodeToUnicodeMap::forEachMapping(const Visitor& visit) const {
    if (identity_) return;
    auto multiple = multiples_.begin();
    for (uint32_t code = 0; code < table_.size(); ++code) {
        while (multiple != multiples_.end() && multiple->first < code) ++multiple;
        if (table_[code] != 0) {
            visit(code, std::span<const uint32_t>(&table_[code], 1));
        } else if (multiple != multiples_.end() && multiple->first == code) {
            visit(code, std::span<const uint32_t>(multiple->second.values.data(), multiple->second.count));
        }
    }
    // Codes in `singles_` start at kMaxTableLength, beyond any table, so the loop above misses
    // none of them.
    visitAbove(static_cast<uint32_t>(table_.size()), visit);
}

void PdfCodeToUnicodeMap::visitAbove(uint32_t start, const Visitor& visit) const {
    auto single = singles_.lower_bound(start);
    auto multiple = multiples_.lower_bound(start);
    while (single != singles_.end() || multiple != multiples_.end()) {
        // Merges two sorted maps by taking the lower code, or whichever map still has entries once
        // the other has run out.
        const bool singleFirst =
            multiple == multiples_.end() || (single != singles_.end() && single->first < multiple->first);
        if (singleFirst) {
            visit(single->first, std::span<const uint32_t>(&single->second, 1));
            ++single;
        } else {
            visit(multiple->first, std::span<const uint32_t>(multiple->second.values.data(), multiple->second.count));
            ++multiple;
        }
    }
}
