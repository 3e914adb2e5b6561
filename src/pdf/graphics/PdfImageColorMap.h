// Turns the samples of one image into gray or RGB colours through tables
// computed once for every possible sample value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/graphics/GfxColorSpace.h"

class PdfObjectValue;

// A pixel holds one byte per sample, as the image row reader delivers them:
// for 1 to 8 bits per component the sample itself, for 16 bits its most
// significant byte, which stands for the sample byte × 257 (so 0xFF is the
// largest sample). Bytes above the largest sample of a narrower width are
// taken as that largest sample.
class PdfImageColorMap {
public:
    // Decode is Null (or None) when the image has none. The colour space is
    // taken over. The caller tests isOk before converting.
    PdfImageColorMap(int bitsPerComponent, const PdfObjectValue& decode, std::unique_ptr<GfxColorSpace> colorSpace);
    PdfImageColorMap(const PdfImageColorMap&) = delete;
    PdfImageColorMap& operator=(const PdfImageColorMap&) = delete;

    // False for a Decode entry that cannot be used, a width other than 1 to
    // 8 or 16 bits, or a space without components.
    bool isOk() const { return ok_; }
    int getBitsPerComponent() const { return bitsPerComponent_; }
    int getComponentCount() const { return componentCount_; }
    const GfxColorSpace& getColorSpace() const { return *colorSpace_; }
    double getDecodeLow(int i) const { return decodeLow_[i]; }
    double getDecodeRange(int i) const { return decodeRange_[i]; }

    // A map that is not ok has no tables: it answers black.
    void toGray(const uint8_t* pixel, GfxGray& gray) const;
    void toRGB(const uint8_t* pixel, GfxRGB& rgb) const;

private:
    bool construct(const PdfObjectValue& decode);
    bool readDecode(const PdfObjectValue& decode);
    void buildTables();
    void buildIndexedTables();
    void buildSeparationTables();
    // The decoded value of component i for table entry s.
    double decodedValue(int i, int s) const;
    GfxColorComp& secondEntry(int j, int s) { return secondTables_[static_cast<size_t>(j) * tableSize_ + s]; }
    // The colour of a pixel in the space that converts it.
    void lookUp(const uint8_t* pixel, GfxColor& color) const;

    std::unique_ptr<GfxColorSpace> colorSpace_;
    int bitsPerComponent_;
    int componentCount_ = 0;
    // The base of an Indexed or the alternate of a Separation space, whose
    // colour the second tables hold directly; null for other kinds.
    const GfxColorSpace* secondSpace_ = nullptr;
    int secondComponentCount_ = 0;
    int maxSample_ = 0;                       // 2^bits − 1
    int tableSize_ = 0;                       // entries per table: one per byte value a pixel may hold
    int sampleStep_ = 1;                      // sample value of table entry 1 (257 for 16 bits)
    std::vector<GfxColorComp> tables_;        // componentCount_ × tableSize_
    std::vector<GfxColorComp> secondTables_;  // secondComponentCount_ × tableSize_
    GfxColorRanges decodeLow_{};
    GfxColorRanges decodeRange_{};
    bool ok_ = false;
};
