// The check every entry point makes on the caller's buffer.
#pragma once

#include <cstdint>

#include "foundation/plist/PlistError.h"

namespace Plist {

// A null pointer, an empty or a negative length: nothing to read.
inline void requireBuffer(const void* data, int64_t length) {
    if (!data || length <= 0) throw Error("Plist: Empty plist data");
}

}  // namespace Plist
