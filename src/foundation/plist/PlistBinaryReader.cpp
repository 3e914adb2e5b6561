/*
 * Decodes a binary property list into a tree of objects. readBinary finds the trailer in the last
 * 32 bytes, loads the offset table into a BinaryState and parses object 0. parseBinaryObject looks
 * up a reference's offset, reads the marker there and passes the contents to the parser for that
 * type; arrays and dicts call it again for their members. Object bytes are bounds-checked before
 * they are read, and a failure throws. The shared state also carries the remaining budget, the
 * open containers and the depth, which limit what shared or circular references can cost.
 */
#include "foundation/plist/PlistBinaryReader.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "foundation/QdTextUtils.h"
#include "foundation/plist/Plist.h"
#include "foundation/plist/PlistBuffer.h"

namespace Plist {
namespace {

constexpr size_t kTrailerSize = 32;
// Seconds from 1970-01-01 to 2001-01-01, the binary form's epoch.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
// What one value costs besides its bytes, about the size of its holder.
constexpr uint64_t kValueCost = 64;
// Every document may expand to this much plus a share of its own size that
// no document without shared references can reach.
constexpr uint64_t kBaseBudget = uint64_t{64} << 20;
constexpr uint64_t kBudgetPerByte = 64;

[[noreturn]] void outOfBounds() {
    throw Error("Out of bounds getRange");
}

// bytes[index, index + size), checked without overflow.
std::span<const uint8_t> checkedSpan(std::span<const uint8_t> bytes, uint64_t index, uint64_t size) {
    // Compares the size with the room left, since index + size could wrap: 8 plus 2^64 - 4 would
    // come to 4. The first test keeps the subtraction from going below zero. Size 0 right at the
    // end is allowed and gives an empty span.
    if (index > bytes.size() || size > bytes.size() - index) outOfBounds();
    return bytes.subspan(index, size);
}

// count items of itemSize bytes each from index.
std::span<const uint8_t> checkedItems(std::span<const uint8_t> bytes, uint64_t index, uint64_t count,
                                      uint64_t itemSize) {
    // itemSize divides here and must not be 0. Callers pass 2 or the reference size, which
    // readBinary has already refused when it is 0.
    if (count > std::numeric_limits<uint64_t>::max() / itemSize) outOfBounds();
    return checkedSpan(bytes, index, count * itemSize);
}

// Most significant byte first; bytes beyond the 64 bits fall off the top.
uint64_t readBigEndian(std::span<const uint8_t> bytes) {
    // Bytes 01 02 give 0x0102, which is 258; an empty span gives 0.
    uint64_t value = 0;
    for (uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

// The size-byte number at position in the object area.
uint64_t numberAt(const BinaryState& state, uint64_t position, uint64_t size) {
    return readBigEndian(checkedSpan(state.objects, position, size));
}

// The cost is compared before it is subtracted, because the unsigned budget would otherwise wrap
// to a huge value.
void charge(BinaryState& state, uint64_t cost) {
    if (cost > state.budget) throw Error("Plist: binary plist expands beyond its size limit");
    state.budget -= cost;
}

uint64_t budgetFor(uint64_t length) {
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    // Tests by division whether the sum below would overflow; such a length gets the largest
    // budget. A document of 1000 bytes gets 67108864 + 64000 = 67172864.
    if (length > (limit - kBaseBudget) / kBudgetPerByte) return limit;
    return kBaseBudget + length * kBudgetPerByte;
}

// Where an object's contents start and how many items they hold: the low
// nibble below 15, otherwise an integer object right after the marker.
struct Counted {
    uint64_t count;
    uint64_t start;
};

// `position` is the byte after the marker. Marker 0x53 has info 3, so the count is 3 and the
// contents start right there. For 5F 10 14 info is 15: the next marker 0x10 announces an integer
// of 1 << 0 = 1 byte, 0x14, so the count is 20 and the contents start two bytes further on.
Counted readCount(const BinaryState& state, uint8_t info, uint64_t position) {
    if (info < 15) return {info, position};
    const uint8_t marker = checkedSpan(state.objects, position, 1)[0];
    if (marker >> 4 != 1) throw Error("Plist: count is not an integer");
    const uint64_t size = uint64_t{1} << (marker & 0x0F);
    return {numberAt(state, position + 1, size), position + 1 + size};
}

Object parseSimple(uint8_t info) {
    switch (info) {
        case 0x0:
            throw Error("Plist: null byte encountered, unsure how to parse");
        case 0x8:
            return false;
        case 0x9:
            return true;
        case 0xF:
            throw Error("Plist: fill byte encountered, unsure how to parse");
        default:
            throw Error("Plist: unknown header " + std::to_string(info));
    }
}

Object parseInteger(const BinaryState& state, uint8_t info, uint64_t position) {
    // The nibble is the exponent of the length: marker 0x13 means 1 << 3 = 8 bytes. Short integers
    // are not sign-extended, so a single byte FF is 255, and of a 16-byte integer the low 64 bits
    // remain.
    const uint64_t size = uint64_t{1} << info;
    return static_cast<Integer>(numberAt(state, position, size));
}

Object parseReal(const BinaryState& state, uint8_t info, uint64_t position) {
    if (info == 2) {
        const auto bits = static_cast<uint32_t>(numberAt(state, position, 4));
        // bit_cast keeps the bit pattern: 0x3F800000 is 1.0, where a plain conversion of the
        // number would give 1065353216.
        return static_cast<Real>(std::bit_cast<float>(bits));
    }
    if (info == 3) return std::bit_cast<double>(numberAt(state, position, 8));
    const uint64_t size = uint64_t{1} << info;
    throw Error("Plist: real of " + std::to_string(size) + " bytes not supported");
}

// Seconds since 2001 as a double; NaN, infinities and values beyond 64 bits
// have no Date.
Object parseDate(const BinaryState& state, uint64_t position) {
    const double since2001 = std::bit_cast<double>(numberAt(state, position, 8));
    const double since1970 = std::trunc(since2001 + kSecondsFrom1970To2001);
    const double limit = 9223372036854775808.0;  // 2^63
    // Written as a negated range so that NaN, which fails every comparison, throws too. The upper
    // bound excludes 2^63 itself, because converting it to int64_t below would be undefined.
    if (!(since1970 >= -limit && since1970 < limit)) throw Error("Plist: date out of range");
    return Date(static_cast<int64_t>(since1970));
}

// The count is checked against the object area and charged to the budget before the copy, so a
// false count throws without allocating anything.
Object parseData(BinaryState& state, uint8_t info, uint64_t position) {
    const Counted counted = readCount(state, info, position);
    const auto bytes = checkedSpan(state.objects, counted.start, counted.count);
    charge(state, bytes.size());
    return Data(bytes.begin(), bytes.end());
}

Object parseAsciiString(BinaryState& state, uint8_t info, uint64_t position) {
    const Counted counted = readCount(state, info, position);
    const auto bytes = checkedSpan(state.objects, counted.start, counted.count);
    charge(state, bytes.size());
    return String(bytes.begin(), bytes.end());
}

Object parseUnicodeString(BinaryState& state, uint8_t info, uint64_t position) {
    const Counted counted = readCount(state, info, position);
    const auto bytes = checkedItems(state.objects, counted.start, counted.count, 2);
    // The span already holds two bytes per unit, so this charges four: 10 units cost 40. That
    // covers the UTF-8 result, which needs at most three bytes per unit.
    charge(state, bytes.size() * 2);
    std::u16string units(counted.count, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    return utf8FromUtf16(units.data(), units.size());
}

// Marks one array or dict as open for as long as its members are parsed; a
// member that leads back to it, or nesting past the limit, is refused.
class OpenContainer {
public:
    // Both tests come before any change, because the destructor does not run for a constructor
    // that throws. The mark belongs to the object number and is cleared on leaving, so one array
    // may appear twice side by side; only a container inside itself is refused.
    OpenContainer(BinaryState& state, uint32_t reference) : state_(state), reference_(reference) {
        if (state.containersOpen[reference]) throw Error("Plist: object reference cycle");
        if (state.depth >= kMaxNestingDepth) throw Error("Plist: containers nested too deeply");
        state.containersOpen[reference] = true;
        ++state.depth;
    }
    // Runs when a member throws as well, so mark and depth stay in step with the containers being
    // parsed.
    ~OpenContainer() {
        state_.containersOpen[reference_] = false;
        --state_.depth;
    }
    OpenContainer(const OpenContainer&) = delete;
    OpenContainer& operator=(const OpenContainer&) = delete;

private:
    BinaryState& state_;
    uint32_t reference_;
};

// The list must come from referenceList, which has checked its bounds. With references of 2 bytes,
// index 3 reads bytes 6 and 7.
uint32_t referenceAt(const BinaryState& state, std::span<const uint8_t> references, size_t index) {
    const size_t size = state.objectRefSize;
    return static_cast<uint32_t>(readBigEndian(references.subspan(index * size, size)));
}

std::span<const uint8_t> referenceList(const BinaryState& state, uint64_t position, uint64_t count) {
    return checkedItems(state.objects, position, count, state.objectRefSize);
}

Object parseArray(BinaryState& state, uint32_t reference, uint8_t info, uint64_t position) {
    const Counted counted = readCount(state, info, position);
    const auto references = referenceList(state, counted.start, counted.count);
    OpenContainer open(state, reference);
    Array array;
    // The reference list has been bounds-checked and a reference takes at least one byte, so count
    // cannot exceed the size of the object area here.
    array.reserve(counted.count);
    for (size_t i = 0; i < counted.count; ++i) {
        array.push_back(parseBinaryObject(state, referenceAt(state, references, i)));
    }
    return array;
}

Object parseDictionary(BinaryState& state, uint32_t reference, uint8_t info, uint64_t position) {
    const Counted counted = readCount(state, info, position);
    const auto keys = referenceList(state, counted.start, counted.count);
    // All the keys come first, then the values in the same order: three entries with 1-byte
    // references have keys in bytes 0 to 2 and values in bytes 3 to 5.
    const auto values = referenceList(state, counted.start + keys.size(), counted.count);
    OpenContainer open(state, reference);
    Dictionary dictionary;
    for (size_t i = 0; i < counted.count; ++i) {
        Object key = parseBinaryObject(state, referenceAt(state, keys, i));
        // The pointer form gives null for another type, so a key that is no string ends in the
        // error below.
        String* keyText = objectCast<String>(&key);
        if (!keyText) throw Error("Error parsing dictionary.  Key can't be parsed as a string");
        // A repeated key takes the value of its last entry.
        dictionary.insert_or_assign(std::move(*keyText), parseBinaryObject(state, referenceAt(state, values, i)));
    }
    return dictionary;
}

}  // namespace

std::vector<uint8_t> getRange(std::span<const uint8_t> bytes, int64_t index, int64_t size) {
    // Negative arguments are refused before the casts, where -1 would become 2^64 - 1.
    if (index < 0 || size < 0) outOfBounds();
    const auto range = checkedSpan(bytes, static_cast<uint64_t>(index), static_cast<uint64_t>(size));
    return {range.begin(), range.end()};
}

Object parseBinaryObject(BinaryState& state, int64_t reference) {
    // A reference is an index into the offset table, not a byte position. This check also makes
    // the number valid for containersOpen, which has one entry per offset.
    if (reference < 0 || static_cast<uint64_t>(reference) >= state.offsets.size()) outOfBounds();
    const auto number = static_cast<uint32_t>(reference);
    const uint64_t offset = state.offsets[number];
    const uint8_t marker = checkedSpan(state.objects, offset, 1)[0];
    const auto info = static_cast<uint8_t>(marker & 0x0F);
    const uint64_t contents = offset + 1;
    // Results are not cached, so an object referenced twice is parsed and paid for twice. That is
    // how the budget stops a small document whose shared references multiply.
    charge(state, kValueCost);
    // The high nibble chooses the type and the low one is its info: 0xD2 is a dict of two entries.
    switch (marker >> 4) {
        case 0x0:
            return parseSimple(info);
        case 0x1:
            return parseInteger(state, info, contents);
        case 0x2:
            return parseReal(state, info, contents);
        case 0x3:
            return parseDate(state, contents);
        case 0x4:
            return parseData(state, info, contents);
        case 0x5:
            return parseAsciiString(state, info, contents);
        case 0x6:
            return parseUnicodeString(state, info, contents);
        case 0xA:
            return parseArray(state, number, info, contents);
        case 0xD:
            return parseDictionary(state, number, info, contents);
        default:
            throw Error("This type is not supported");
    }
}

void readBinary(const void* data, int64_t length, Object& out) {
    requireBuffer(data, length);
    const std::span<const uint8_t> all(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    // Has to come before the subtraction below, which would wrap for a shorter buffer.
    if (all.size() < kTrailerSize) outOfBounds();
    const size_t tableEnd = all.size() - kTrailerSize;
    const auto trailer = all.subspan(tableEnd);

    BinaryState state;
    state.offsetSize = trailer[6];
    state.objectRefSize = trailer[7];
    // An entry size of 0 would divide by zero in the reserve below and keep the table loop from
    // advancing; a reference size of 0 would divide by zero in checkedItems.
    if (state.offsetSize == 0) throw Error("Plist: offset table entries of 0 bytes");
    if (state.objectRefSize == 0) throw Error("Plist: object references of 0 bytes");
    const uint64_t tableStart = readBigEndian(trailer.subspan(24, 8));
    if (tableStart > tableEnd) outOfBounds();
    const auto table = all.subspan(tableStart, tableEnd - tableStart);

    // The object area ends where the table starts, so no object can run on into the table or the
    // trailer.
    state.objects = all.first(tableStart);
    state.offsets.reserve(table.size() / state.offsetSize);
    // The number of objects follows from the table's length: 10 bytes with 2-byte entries make 5.
    // A partial entry at the end is left out.
    for (size_t at = 0; at + state.offsetSize <= table.size(); at += state.offsetSize) {
        const uint64_t offset = readBigEndian(table.subspan(at, state.offsetSize));
        state.offsets.push_back(static_cast<uint32_t>(offset));
    }
    state.containersOpen.assign(state.offsets.size(), false);
    state.budget = budgetFor(all.size());
    // `out` is assigned only once the whole tree is parsed, so an error leaves it untouched.
    out = parseBinaryObject(state, 0);
}

}  // namespace Plist
