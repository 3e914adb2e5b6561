// The code words of bi-level fax coding: the white and black run-length
// codes (terminating 0-63, make-up 64-1728, the extended make-up codes
// 1792-2560 that both colours share), the end-of-line code, and the
// two-dimensional mode codes. The CCITT fax filter and the MMR reader of
// JBIG2 both decode with them.
//
// Each set of codes is a constant list of (bits, length, value). The lookup
// tables are indexed directly by the next bits of the input, most
// significant first: 12 bits for a white run, 13 for a black run, 7 for a
// mode. An entry gives the value and the length of the code that starts
// those bits, or length 0 when no code does. A reader with its bits in a
// buffer looks up, then consumes the entry's length; when the input has
// fewer bits left than the lookup width, it pads them with zeros.
//
// The tables are constants built at compile time: streams on several
// threads read them without locks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct FaxCode {
    uint16_t bits;   // the code, right-aligned
    uint8_t length;  // its number of bits
    int16_t value;   // run length, a FaxMode, or kFaxEndOfLine
};

struct FaxCodeEntry {
    int16_t value = 0;
    uint8_t length = 0;  // 0: no code starts with these bits
};

enum class FaxMode : int16_t {
    Pass,
    Horizontal,
    Vertical0,
    VerticalRight1,
    VerticalRight2,
    VerticalRight3,
    VerticalLeft1,
    VerticalLeft2,
    VerticalLeft3,
};

// The value of the end-of-line code 000000000001 in both run tables.
constexpr int kFaxEndOfLine = -2;
// Run codes of 64 and more are make-up codes: a terminating code follows.
constexpr int kFaxFirstMakeUp = 64;

constexpr int kFaxWhiteLookupBits = 12;
constexpr int kFaxBlackLookupBits = 13;
constexpr int kFaxModeLookupBits = 7;

namespace FaxCodeTables {

// The code lists as typed from the coding standards.
std::span<const FaxCode> whiteRunCodes();
std::span<const FaxCode> blackRunCodes();
std::span<const FaxCode> extendedMakeUpCodes();
const FaxCode& endOfLineCode();
std::span<const FaxCode> modeCodes();

extern const std::array<FaxCodeEntry, 1u << kFaxWhiteLookupBits> whiteRunLookup;
extern const std::array<FaxCodeEntry, 1u << kFaxBlackLookupBits> blackRunLookup;
extern const std::array<FaxCodeEntry, 1u << kFaxModeLookupBits> modeLookup;

// The entries for the next 12, 13 or 7 input bits; higher bits are ignored.
inline const FaxCodeEntry& lookUpWhiteRun(uint32_t next12Bits) {
    return whiteRunLookup[next12Bits & ((1u << kFaxWhiteLookupBits) - 1)];
}
inline const FaxCodeEntry& lookUpBlackRun(uint32_t next13Bits) {
    return blackRunLookup[next13Bits & ((1u << kFaxBlackLookupBits) - 1)];
}
inline const FaxCodeEntry& lookUpMode(uint32_t next7Bits) {
    return modeLookup[next7Bits & ((1u << kFaxModeLookupBits) - 1)];
}

}  // namespace FaxCodeTables
