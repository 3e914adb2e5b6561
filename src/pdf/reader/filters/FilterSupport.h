// What the decoders of this folder share: their bounds on sizes taken from
// a file, the reading of their parameters, and their PostScript description.
#pragma once

#include <cstdint>
#include <memory>

class PdfByteString;
class PdfDictionaryObject;
class Stream;

// No sound image row comes near 16 MiB (a CMYK row of 16-bit samples
// 500,000 pixels wide still fits); a row size above it comes from a damaged
// or hostile file and would otherwise decide a huge allocation.
constexpr int64_t kMaxRowBytes = int64_t{1} << 24;

// The Integer under `key`, or `defaultValue` when the dictionary is null or
// the value is of another kind.
int integerParameter(const PdfDictionaryObject* parameters, const char* key, int defaultValue);

// The source's description with `indent` and `text` appended; null when the
// source cannot be expressed or when `psLevel` is below `minimumLevel`.
std::unique_ptr<PdfByteString> appendPostScriptFilter(Stream* source, int psLevel, int minimumLevel, const char* indent,
                                                      const char* text);
