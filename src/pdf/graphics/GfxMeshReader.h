// The packed data of a mesh shading (types 4 to 7): the bit widths of its
// flags, coordinates and colour components, and the Decode ranges that turn
// the raw values into numbers.
#pragma once

#include <cstdint>

#include "pdf/graphics/GfxColor.h"
#include "pdf/graphics/PdfBitReader.h"

class PdfDictionaryObject;
class Stream;

class GfxMeshReader {
public:
    // Reads from the start of the stream; the stream is closed when the
    // reader goes.
    explicit GfxMeshReader(Stream& stream);
    ~GfxMeshReader();
    GfxMeshReader(const GfxMeshReader&) = delete;
    GfxMeshReader& operator=(const GfxMeshReader&) = delete;

    // BitsPerCoordinate, BitsPerComponent, BitsPerFlag when `flagged`, and
    // a Decode array with ranges for x, y and `componentCount` components;
    // false with a report when one is missing or not a width the format
    // allows.
    bool init(const PdfDictionaryObject& dictionary, bool flagged, int componentCount);

    bool readFlag(uint32_t& flag) { return bits_.readBits(bitsPerFlag_, flag); }
    bool readPoint(double& x, double& y);
    // Sets the first componentCount components.
    bool readColor(GfxColor& color);
    // The next item starts at a byte boundary.
    void flush() { bits_.flushBits(); }

private:
    struct DecodeRange {
        double low = 0;
        double scale = 0;
    };

    static bool readBitCount(const PdfDictionaryObject& dictionary, const char* key, const int* allowed, int& bits);
    bool readDecode(const PdfDictionaryObject& dictionary);
    bool readValue(int bits, const DecodeRange& range, double& value);

    Stream& stream_;
    PdfBitReader bits_;
    int bitsPerCoordinate_ = 0;
    int bitsPerComponent_ = 0;
    int bitsPerFlag_ = 0;
    int componentCount_ = 0;
    DecodeRange x_;
    DecodeRange y_;
    DecodeRange components_[kGfxColorMaxComps];
};
