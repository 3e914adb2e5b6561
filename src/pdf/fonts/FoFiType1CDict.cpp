// The DICT structures of a CFF font: the Top DICT, the font dictionaries of
// a CID-keyed font's FDArray, and the private dictionaries.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "pdf/fonts/FoFiType1C.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

constexpr int kEscape = 12;
// Bounds the text kept of a real operand; nibbles beyond it are still consumed, so the position
// stays right.
constexpr size_t kMaxRealLength = 64;
constexpr int kMaxBlueValues = 14;
constexpr int kMaxOtherBlues = 10;
constexpr int kMaxStemSnaps = 12;

// Operators after the escape byte carry 12 in the high byte: the bytes 12 7 become 0x0C07 and
// cannot be confused with a plain 7.
enum DictOperator : int {
    kVersion = 0,
    kNotice = 1,
    kFullName = 2,
    kFamilyName = 3,
    kWeight = 4,
    kFontBBox = 5,
    kBlueValues = 6,
    kOtherBlues = 7,
    kFamilyBlues = 8,
    kFamilyOtherBlues = 9,
    kStdHW = 10,
    kStdVW = 11,
    kUniqueID = 13,
    kCharset = 15,
    kEncoding = 16,
    kCharStrings = 17,
    kPrivate = 18,
    kSubrs = 19,
    kDefaultWidthX = 20,
    kNominalWidthX = 21,
    kCopyright = 0x0C00,
    kIsFixedPitch = 0x0C01,
    kItalicAngle = 0x0C02,
    kUnderlinePosition = 0x0C03,
    kUnderlineThickness = 0x0C04,
    kPaintType = 0x0C05,
    kCharstringType = 0x0C06,
    kFontMatrix = 0x0C07,
    kStrokeWidth = 0x0C08,
    kBlueScale = 0x0C09,
    kBlueShift = 0x0C0A,
    kBlueFuzz = 0x0C0B,
    kStemSnapH = 0x0C0C,
    kStemSnapV = 0x0C0D,
    kForceBold = 0x0C0E,
    kLanguageGroup = 0x0C11,
    kExpansionFactor = 0x0C12,
    kInitialRandomSeed = 0x0C13,
    kROS = 0x0C1E,
    kFDArray = 0x0C24,
    kFDSelect = 0x0C25,
};

// Doubles beyond the int range come from hostile files; they are clamped
// rather than converted with undefined results.
int clampToInt(double value) {
    // NaN compares false with both bounds, so std::clamp would hand it back and the cast would be
    // undefined.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

// A DICT puts operands before their operator, so numbers gather in operands_ until an operator
// arrives, and handle reads them from that member. As operands_ is shared, a handler must not
// start another walk, which would clear the operands it is still using.
template <class Handle>
bool FoFiType1C::forEachDictEntry(int start, int end, Handle handle) {
    operands_.clear();
    bool ok = true;
    for (int pos = start; pos < end;) {
        const int byte = getU8(pos, ok);
        if (!ok) return false;
        // These bytes start a number. The others are taken as operators, so an unknown one also
        // reaches handle, and the two setters ignore it.
        if (byte == 28 || byte == 29 || byte == 30 || (byte >= 32 && byte <= 254)) {
            Operand operand;
            if (!readDictOperand(pos, operand)) return false;
            // Operands past the limit are decoded but dropped, so pos stays in step with the data.
            if (operands_.size() < kMaxOperands) operands_.push_back(operand);
            continue;
        }
        int op = byte;
        ++pos;
        // The second byte is consumed here too: 12 30 becomes 0x0C1E and pos ends after both.
        if (byte == kEscape) op = (kEscape << 8) | getU8(pos++, ok);
        if (!ok || !handle(op)) return false;
        // Without this, the next operator would take these values as its own first operands.
        operands_.clear();
    }
    return true;
}

// Starts with pos on the operand's first byte and leaves it after the last. The branches rely on
// forEachDictEntry to let only number bytes through: an operator byte such as 17 would otherwise
// be decoded as a one-byte number.
bool FoFiType1C::readDictOperand(int& pos, Operand& operand) const {
    bool ok = true;
    const int byte = getU8(pos, ok);
    if (byte == 30) return readRealOperand(pos, operand);
    if (byte == 28) {
        // The cast restores the sign: FF FF reads as 65535 and becomes −1.
        operand.value = static_cast<int16_t>(getU16BE(pos + 1, ok));
        pos += 3;
    } else if (byte == 29) {
        operand.value = static_cast<int32_t>(getUVarBE(pos + 1, 4, ok));
        pos += 5;
    } else if (byte <= 246) {
        // One byte covers −107 to 107, with 139 standing for 0.
        operand.value = byte - 139;
        pos += 1;
    } else if (byte <= 250) {
        // Two bytes continue from there: 247 0 gives 108, and 250 255 gives 768 + 255 + 108 =
        // 1131. The last branch mirrors this from −108 to −1131.
        operand.value = (byte - 247) * 256 + getU8(pos + 1, ok) + 108;
        pos += 2;
    } else {
        operand.value = -(byte - 251) * 256 - getU8(pos + 1, ok) - 108;
        pos += 2;
    }
    return ok;
}

// Nibbles up to the end nibble 0xF: digits, ".", "e", "e-" and "-".
bool FoFiType1C::readRealOperand(int& pos, Operand& operand) const {
    static const char* const kNibbleTexts[16] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                                 "8", "9", ".", "e", "e-", "",  "-", ""};
    std::string text;
    bool ok = true;
    ++pos;
    for (bool done = false; !done;) {
        const int byte = getU8(pos++, ok);
        if (!ok) return false;
        // The high nibble comes first: bytes E1 A5 FF spell "-", "1", ".", "5" and the end, so
        // −1.5. Leaving at the first F ignores the low nibble beside it.
        for (const int nibble : {byte >> 4, byte & 0x0F}) {
            if (nibble == 0x0F) {
                done = true;
                break;
            }
            if (text.size() < kMaxRealLength) text += kNibbleTexts[nibble];
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that spells no number, or one outside the range of a double, counts as 0 and does not
    // fail the DICT.
    operand.value = error == std::errc() ? value : 0;
    operand.isReal = true;
    return true;
}

// A missing operand reads as 0 and a fraction is cut toward zero. Callers that must keep a default
// check the operand count first.
int FoFiType1C::operandInt(size_t i) const {
    return i < operands_.size() ? clampToInt(operands_[i].value) : 0;
}

double FoFiType1C::operandReal(size_t i) const {
    return i < operands_.size() ? operands_[i].value : 0;
}

// The operands are a first value and then differences: 10, 5, −3 become 10, 15, 12. Clearing first
// lets a repeated operator replace the earlier array.
template <class T>
void FoFiType1C::readDeltaArray(std::vector<T>& values, size_t limit) const {
    values.clear();
    double sum = 0;
    for (size_t i = 0; i < operands_.size() && i < limit; ++i) {
        sum += operands_[i].value;
        if constexpr (std::is_same_v<T, int>) {
            // Only the stored value is clamped. The running sum is not, so a later negative
            // difference can bring it back into range.
            values.push_back(clampToInt(sum));
        } else {
            values.push_back(sum);
        }
    }
}

bool FoFiType1C::readTopDict() {
    int start;
    int itemLength;
    // Item 0 belongs with the name that parse takes from item 0; further fonts in the same data
    // are not read.
    if (!readIndexItem(topDictIndex_, 0, start, itemLength)) return false;
    return forEachDictEntry(start, start + itemLength, [this](int op) { return setTopDictEntry(op); });
}

bool FoFiType1C::setTopDictEntry(int op) {
    // Operator 0 is a real one, so −1 marks that none has been seen. Unknown operators are
    // recorded too, since isCIDFont and readEncoding judge the kind of font by whichever comes
    // first.
    if (topDict_.firstOperator < 0) topDict_.firstOperator = op;
    // An operator without operands must leave its field alone; operandInt would otherwise turn a
    // default such as charStringType 2 into 0.
    const bool one = !operands_.empty();
    switch (op) {
        case kVersion:
            if (one) topDict_.versionSID = operandInt(0);
            break;
        case kNotice:
            if (one) topDict_.noticeSID = operandInt(0);
            break;
        case kCopyright:
            if (one) topDict_.copyrightSID = operandInt(0);
            break;
        case kFullName:
            if (one) topDict_.fullNameSID = operandInt(0);
            break;
        case kFamilyName:
            if (one) topDict_.familyNameSID = operandInt(0);
            break;
        case kWeight:
            if (one) topDict_.weightSID = operandInt(0);
            break;
        case kIsFixedPitch:
            if (one) topDict_.isFixedPitch = operandInt(0);
            break;
        case kItalicAngle:
            if (one) topDict_.italicAngle = operandReal(0);
            break;
        case kUnderlinePosition:
            if (one) topDict_.underlinePosition = operandReal(0);
            break;
        case kUnderlineThickness:
            if (one) topDict_.underlineThickness = operandReal(0);
            break;
        case kPaintType:
            if (one) topDict_.paintType = operandInt(0);
            break;
        case kCharstringType:
            if (one) topDict_.charStringType = operandInt(0);
            break;
        case kUniqueID:
            if (one) topDict_.uniqueID = operandInt(0);
            break;
        case kStrokeWidth:
            if (one) topDict_.strokeWidth = operandReal(0);
            break;
        case kCharset:
            if (one) topDict_.charsetOffset = operandInt(0);
            break;
        case kEncoding:
            if (one) topDict_.encodingOffset = operandInt(0);
            break;
        case kCharStrings:
            if (one) topDict_.charStringsOffset = operandInt(0);
            break;
        case kFDArray:
            if (one) topDict_.fdArrayOffset = operandInt(0);
            break;
        case kFDSelect:
            if (one) topDict_.fdSelectOffset = operandInt(0);
            break;
        case kFontMatrix:
            // A matrix with fewer than six numbers is passed over whole, so the default is never
            // mixed with given values.
            if (operands_.size() >= 6) {
                for (size_t i = 0; i < 6; ++i) topDict_.fontMatrix[i] = operandReal(i);
            }
            break;
        case kFontBBox:
            if (operands_.size() >= 4) {
                for (size_t i = 0; i < 4; ++i) topDict_.fontBBox[i] = operandReal(i);
            }
            break;
        case kPrivate:
            // The size comes before the offset, the reverse of readPrivateDict's parameters.
            if (operands_.size() >= 2) {
                topDict_.privateSize = operandInt(0);
                topDict_.privateOffset = operandInt(1);
            }
            break;
        case kROS:
            if (operands_.size() >= 3) {
                topDict_.registrySID = operandInt(0);
                topDict_.orderingSID = operandInt(1);
                topDict_.supplement = operandInt(2);
            }
            break;
        default:
            break;
    }
    return true;
}

bool FoFiType1C::readFontDicts() {
    if (!isCIDFont()) {
        // The single dictionary sits at index 0, which is what fontDictForGlyph answers for these
        // fonts.
        privateDicts_.resize(1);
        return readPrivateDict(topDict_.privateOffset, topDict_.privateSize, privateDicts_[0]);
    }
    if (topDict_.fdArrayOffset == 0) {
        // Without an FDArray one dictionary of defaults is still made, so that index 0 exists.
        privateDicts_.resize(1);
        return true;
    }
    CffIndex fdArray;
    if (!readIndex(topDict_.fdArrayOffset, fdArray)) return false;
    // Entries keep the order of the FDArray, because the numbers in fdSelect_ refer to it.
    privateDicts_.resize(static_cast<size_t>(fdArray.count));
    for (int i = 0; i < fdArray.count; ++i) {
        int start;
        int itemLength;
        if (!readIndexItem(fdArray, i, start, itemLength) || !readFontDict(start, itemLength, privateDicts_[i])) {
            return false;
        }
    }
    return true;
}

bool FoFiType1C::readFontDict(int start, int itemLength, CffPrivateDict& privateDict) {
    // Filled during the walk and used only after it, since reading the private dictionary clears
    // operands_. Without a Private operator both stay 0 and the private fields keep their
    // defaults.
    int privateSize = 0;
    int privateOffset = 0;
    const bool ok = forEachDictEntry(start, start + itemLength, [&](int op) {
        if (op == kFontMatrix && operands_.size() >= 6) {
            for (size_t i = 0; i < 6; ++i) privateDict.fontMatrix[i] = operandReal(i);
            // Tells a matrix the font gives from the default, which may hold the same numbers.
            privateDict.hasFontMatrix = true;
        } else if (op == kPrivate) {
            // Stricter than the Top DICT: here a Private operator short of operands refuses the
            // font.
            if (operands_.size() < 2) return false;
            privateSize = operandInt(0);
            privateOffset = operandInt(1);
        }
        return true;
    });
    return ok && readPrivateDict(privateOffset, privateSize, privateDict);
}

bool FoFiType1C::readPrivateDict(int offset, int size, CffPrivateDict& privateDict) {
    if (offset == 0 && size == 0) return true;
    if (!checkRegion(offset, size)) return false;
    // Charged before the walk, and again whenever the same dictionary is reached. At 8192 bytes a
    // time, 128 reads make 1048576 and still pass; the 129th is refused.
    privateDictBytes_ += size;
    if (privateDictBytes_ > kMaxPrivateDictBytes) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Too much private dictionary data in CFF font; font refused");
        return false;
    }
    return forEachDictEntry(offset, offset + size,
                            [&](int op) { return setPrivateDictEntry(op, offset, privateDict); });
}

bool FoFiType1C::setPrivateDictEntry(int op, int offset, CffPrivateDict& privateDict) {
    const bool one = !operands_.empty();
    switch (op) {
        case kBlueValues:
            // Arrays need no check for operands: an operator without them leaves the array empty.
            readDeltaArray(privateDict.blueValues, kMaxBlueValues);
            break;
        case kOtherBlues:
            readDeltaArray(privateDict.otherBlues, kMaxOtherBlues);
            break;
        case kFamilyBlues:
            readDeltaArray(privateDict.familyBlues, kMaxBlueValues);
            break;
        case kFamilyOtherBlues:
            readDeltaArray(privateDict.familyOtherBlues, kMaxOtherBlues);
            break;
        case kStemSnapH:
            readDeltaArray(privateDict.stemSnapH, kMaxStemSnaps);
            break;
        case kStemSnapV:
            readDeltaArray(privateDict.stemSnapV, kMaxStemSnaps);
            break;
        case kBlueScale:
            if (one) privateDict.blueScale = operandReal(0);
            break;
        case kBlueShift:
            if (one) privateDict.blueShift = operandInt(0);
            break;
        case kBlueFuzz:
            if (one) privateDict.blueFuzz = operandInt(0);
            break;
        case kStdHW:
            if (one) privateDict.stdHW = operandReal(0);
            break;
        case kStdVW:
            if (one) privateDict.stdVW = operandReal(0);
            break;
        case kForceBold:
            if (one) privateDict.forceBold = operandInt(0) != 0;
            break;
        case kLanguageGroup:
            if (one) privateDict.languageGroup = operandInt(0);
            break;
        case kExpansionFactor:
            if (one) privateDict.expansionFactor = operandReal(0);
            break;
        case kInitialRandomSeed:
            if (one) privateDict.initialRandomSeed = operandInt(0);
            break;
        case kSubrs:
            // The operand counts from the start of the private dictionary: offset 2000 and operand
            // 150 give 2150. The sum is made in double because it could overflow an int.
            if (one) privateDict.subrsOffset = clampToInt(static_cast<double>(offset) + operandReal(0));
            break;
        case kDefaultWidthX:
            if (one) privateDict.defaultWidthX = operandReal(0);
            break;
        case kNominalWidthX:
            if (one) privateDict.nominalWidthX = operandReal(0);
            break;
        default:
            break;
    }
    return true;
}
