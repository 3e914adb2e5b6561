// Base64 (RFC 4648, standard alphabet) of the <data> elements.
#pragma once

#include <cstdint>
#include <vector>

namespace Plist {

// Appends the bytes of the text [first, last) to out. Characters outside the
// alphabet are skipped wherever they stand; "=" ends the decoding and keeps
// the bytes its group completes; a group cut short by the end adds nothing.
void base64Decode(const char* first, const char* last, std::vector<uint8_t>& out);

}  // namespace Plist
