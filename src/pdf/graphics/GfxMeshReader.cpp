/*
 * Unpacks mesh data by reading raw bit fields and mapping them linearly to coordinates and colour
 * components. init() must succeed before anything is read, since it sets the field widths and the
 * Decode scales that readPoint() and readColor() use. The reads share one bit position, so callers
 * must ask for items in the order in which the data stores them. The stream is held by reference
 * and must outlive the reader.
 */
#include "pdf/graphics/GfxMeshReader.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace {

// The widths the format allows, each list ending in 0.
constexpr int kCoordinateBits[] = {1, 2, 4, 8, 12, 16, 24, 32, 0};
constexpr int kComponentBits[] = {1, 2, 4, 8, 12, 16, 0};
constexpr int kFlagBits[] = {2, 4, 8, 0};

// Computed in double because 32 bits give 4294967295, which a 32-bit int cannot hold.
double largestValue(int bits) {
    return std::ldexp(1.0, bits) - 1;
}

}  // namespace

GfxMeshReader::GfxMeshReader(Stream& stream) : stream_(stream), bits_(stream) {
    stream_.restart();
}

GfxMeshReader::~GfxMeshReader() {
    stream_.closeStream();
}

bool GfxMeshReader::init(const PdfDictionaryObject& dictionary, bool flagged, int componentCount) {
    // Keeps the later loops within the fixed components_ array.
    componentCount_ = std::clamp(componentCount, 0, kGfxColorMaxComps);
    // The widths must be read before Decode: readDecode() divides by largestValue() of them, which
    // is 0 for a width still at 0.
    return readBitCount(dictionary, "BitsPerCoordinate", kCoordinateBits, bitsPerCoordinate_) &&
           readBitCount(dictionary, "BitsPerComponent", kComponentBits, bitsPerComponent_) &&
           (!flagged || readBitCount(dictionary, "BitsPerFlag", kFlagBits, bitsPerFlag_)) && readDecode(dictionary);
}

bool GfxMeshReader::readBitCount(const PdfDictionaryObject& dictionary, const char* key, const int* allowed,
                                 int& bits) {
    PdfObjectValue value;
    dictionary.valueForKey(key, value);
    for (; value.isInteger() && *allowed != 0; ++allowed) {
        if (value.integerValue() == *allowed) {
            bits = *allowed;
            return true;
        }
    }
    reportGraphicsError("Missing or invalid {0:s} in shading dictionary", key);
    return false;
}

bool GfxMeshReader::readDecode(const PdfDictionaryObject& dictionary) {
    PdfObjectValue value;
    dictionary.valueForKey("Decode", value);
    const PdfArrayObject* array = value.arrayValue();
    // Two pairs for x and y, then one per component: three components need 10 entries.
    if (!array || array->count() < 6 || array->count() < 4 + 2 * componentCount_) {
        reportGraphicsError("Missing or invalid Decode array in shading dictionary");
        return false;
    }
    PdfObjectValue item;
    // Entries that are not numbers count as 0.
    const auto entry = [&](int i) {
        array->itemAt(i, item);
        return item.numberValue();
    };
    const auto range = [&](int i, int bits) {
        const double low = entry(i);
        // Maps raw 0 to the low end and the largest raw value to the high end. For 8 bits and a
        // range of -100 to 100 the scale is 200 / 255, so raw 255 gives 100.
        return DecodeRange{low, (entry(i + 1) - low) / largestValue(bits)};
    };
    x_ = range(0, bitsPerCoordinate_);
    y_ = range(2, bitsPerCoordinate_);
    for (int j = 0; j < componentCount_; ++j) components_[j] = range(4 + 2 * j, bitsPerComponent_);
    return true;
}

bool GfxMeshReader::readValue(int bits, const DecodeRange& range, double& value) {
    uint32_t raw = 0;
    if (!bits_.readBits(bits, raw)) return false;
    value = range.low + raw * range.scale;
    return true;
}

bool GfxMeshReader::readPoint(double& x, double& y) {
    return readValue(bitsPerCoordinate_, x_, x) && readValue(bitsPerCoordinate_, y_, y);
}

bool GfxMeshReader::readColor(GfxColor& color) {
    for (int j = 0; j < componentCount_; ++j) {
        double value = 0;
        // On failure the components before j have already been overwritten, so the caller should
        // discard the colour.
        if (!readValue(bitsPerComponent_, components_[j], value)) return false;
        color.c[j] = doubleToColor(value);
    }
    return true;
}
