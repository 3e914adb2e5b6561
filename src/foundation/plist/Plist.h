// The property-list reader: XML ("<plist>") and binary ("bplist00") documents
// into a tree of Plist::Object values. Plain C++, no engine objects; the reader
// keeps no state between calls.
#pragma once

#include <cstdint>

#include "foundation/plist/PlistDate.h"
#include "foundation/plist/PlistError.h"
#include "foundation/plist/PlistObject.h"

namespace Plist {

// Containers nested deeper than this are refused, in both forms, so that
// reading, copying and destroying a tree stays far from the stack's end.
inline constexpr int kMaxNestingDepth = 256;

// Reads the document in data[0, length) into out (replacing what it held).
// A buffer starting with "bplist00" is read as binary, any other as XML.
// Raises Plist::Error on every failure; out is untouched then.
void readFromBuffer(const void* data, int64_t length, Object& out);

// readFromBuffer, then the top-level dict copied into out; raises
// Plist::bad_obj_cast when the top-level value is not a dict.
void readDictionaryFromBuffer(const void* data, int64_t length, Dictionary& out);

void readXML(const void* data, int64_t length, Object& out);
void readBinary(const void* data, int64_t length, Object& out);

}  // namespace Plist
