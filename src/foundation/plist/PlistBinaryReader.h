// The binary form ("bplist00"): objects, an offset table and a 32-byte
// trailer, every number big-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/plist/PlistObject.h"

namespace Plist {

// What one readBinary call knows about its buffer. The guards keep a hostile
// document from recursing through a reference cycle, nesting without end or
// expanding shared references into more memory than the budget allows.
struct BinaryState {
    std::span<const uint8_t> objects;  // the data before the offset table
    std::vector<uint32_t> offsets;     // object number -> marker position
    uint8_t offsetSize = 0;
    uint8_t objectRefSize = 0;

    std::vector<bool> containersOpen;  // per offset entry: being parsed now
    int depth = 0;
    uint64_t budget = 0;  // approximate bytes of values still allowed
};

// Object number `reference`, with everything it contains.
Object parseBinaryObject(BinaryState& state, int64_t reference);

// A copy of bytes[index, index + size); raises "Out of bounds getRange" when
// the range does not lie within the bytes.
std::vector<uint8_t> getRange(std::span<const uint8_t> bytes, int64_t index, int64_t size);

}  // namespace Plist
