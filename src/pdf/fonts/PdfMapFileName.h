// CMap and ToUnicode names come from PDF files and become file names inside
// the configured folders; they must not lead anywhere else.
#pragma once

#include <string_view>

// False for an empty name and for one holding "/", "\", "..", or a NUL byte.
bool isPlainMapFileName(std::string_view name);
