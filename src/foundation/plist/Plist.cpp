/*
 * Picks the binary or XML reader by the first bytes of the buffer, and can hand over the top-level
 * dictionary alone.
 */
#include "foundation/plist/Plist.h"

#include <cstring>

#include "foundation/plist/PlistBuffer.h"

namespace Plist {

void readFromBuffer(const void* data, int64_t length, Object& out) {
    requireBuffer(data, length);
    // The length test comes first so that memcmp does not read past a shorter buffer.
    if (length >= 8 && std::memcmp(data, "bplist00", 8) == 0) {
        readBinary(data, length, out);
    } else {
        readXML(data, length, out);
    }
}

void readDictionaryFromBuffer(const void* data, int64_t length, Dictionary& out) {
    Object top;
    readFromBuffer(data, length, top);
    out = std::move(objectCast<Dictionary>(top));
}

}  // namespace Plist
