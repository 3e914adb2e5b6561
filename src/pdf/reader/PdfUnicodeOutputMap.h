// How Unicode text is written in one output encoding: through a sorted table
// of Unicode ranges, each mapped onto a run of byte codes, or through an
// encoder function. The configuration store keeps six of them by name.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfSharedMap.h"

// Code points first..last are written as code + (u − first), big-endian in
// byteCount bytes (1 to 3).
struct PdfUnicodeRange {
    uint32_t first;
    uint32_t last;
    uint32_t code;
    int byteCount;
};

// Writes one code point into the buffer; answers the bytes written, 0 when
// the code point has no form or the buffer is too small.
using PdfUnicodeEncoder = int (*)(uint32_t unicode, char* buffer, int size);

// 1 to 4 bytes up to U+10FFFF.
int encodeUTF8(uint32_t unicode, char* buffer, int size);
// 2 bytes, big-endian, up to U+FFFF.
int encodeUCS2(uint32_t unicode, char* buffer, int size);

class PdfUnicodeOutputMap : public PdfSharedMap {
public:
    enum class Kind { Ranges = 1, Encoder = 2 };

    // The ranges, sorted by first code point, must outlive the map. Both
    // answer a map holding one reference for the caller.
    static PdfUnicodeOutputMap* fromRanges(const char* name, bool unicodeOutput,
                                           std::span<const PdfUnicodeRange> ranges);
    static PdfUnicodeOutputMap* fromEncoder(const char* name, bool unicodeOutput, PdfUnicodeEncoder encoder);

    const PdfByteString& name() const { return name_; }
    Kind kind() const { return encoder_ ? Kind::Encoder : Kind::Ranges; }
    // True when the output is itself a Unicode form.
    bool isUnicodeOutput() const { return unicodeOutput_; }

    // The bytes of the code point written into the buffer; 0 when the
    // encoding has no form for it or the buffer is too small.
    int mapUnicode(uint32_t unicode, char* buffer, int size) const;

private:
    PdfUnicodeOutputMap(const char* name, bool unicodeOutput, std::span<const PdfUnicodeRange> ranges,
                        PdfUnicodeEncoder encoder);

    PdfByteString name_;
    bool unicodeOutput_;
    std::span<const PdfUnicodeRange> ranges_;
    PdfUnicodeEncoder encoder_;
};

// The range tables of the built-in encodings, sorted by first code point.
std::span<const PdfUnicodeRange> latin1UnicodeRanges();
std::span<const PdfUnicodeRange> ascii7UnicodeRanges();
std::span<const PdfUnicodeRange> symbolUnicodeRanges();
std::span<const PdfUnicodeRange> zapfDingbatsUnicodeRanges();

// "Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8" and "UCS-2", each
// holding one reference for the caller.
std::vector<PdfSharedRef<PdfUnicodeOutputMap>> createResidentUnicodeOutputMaps();
