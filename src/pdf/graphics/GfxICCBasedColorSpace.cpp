/*
 * Builds an ICC-based space from the stream's dictionary alone; the profile data is not read.
 * parse settles the component count from N, then the alternate, then the component ranges, in that
 * order because each step depends on the one before. The ranges serve the initial colour, while
 * the decoding ranges come from the alternate. Once built, a space has a non-null alternate that
 * it owns.
 */
#include "pdf/graphics/GfxICCBasedColorSpace.h"

#include <algorithm>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace {

// The device space that an ICC profile of n components stands for, or null.
std::unique_ptr<GfxColorSpace> deviceSpaceFor(int n) {
    // A count of 2 has no device space, so such a profile is usable only with a valid Alternate
    // entry.
    switch (n) {
        case 1:
            return std::make_unique<GfxDeviceGrayColorSpace>();
        case 3:
            return std::make_unique<GfxDeviceRGBColorSpace>();
        case 4:
            return std::make_unique<GfxDeviceCMYKColorSpace>();
        default:
            return nullptr;
    }
}

}  // namespace

GfxICCBasedColorSpace::GfxICCBasedColorSpace(int componentCount, std::unique_ptr<GfxColorSpace> alternate)
    : componentCount_(componentCount), alternate_(std::move(alternate)) {}

// Clones the alternate, as each space owns its own, and copies both range arrays in full.
GfxICCBasedColorSpace::GfxICCBasedColorSpace(const GfxICCBasedColorSpace& other)
    : GfxColorSpace(other), componentCount_(other.componentCount_), alternate_(other.alternate_->copy()) {
    std::copy(std::begin(other.rangeMin_), std::end(other.rangeMin_), rangeMin_);
    std::copy(std::begin(other.rangeMax_), std::end(other.rangeMax_), rangeMax_);
}

std::unique_ptr<GfxICCBasedColorSpace> GfxICCBasedColorSpace::parse(const PdfArrayObject& array, int depth) {
    if (array.count() < 2) {
        reportGraphicsError("Bad ICCBased color space");
        return nullptr;
    }
    PdfObjectValue stream;
    array.itemAt(1, stream);
    const PdfDictionaryObject* dictionary = stream.isStream() ? stream.streamValue()->streamDict() : nullptr;
    if (!dictionary) {
        reportGraphicsError("Bad ICCBased color space (stream)");
        return nullptr;
    }
    PdfObjectValue count;
    dictionary->valueForKey("N", count);
    if (!count.isInteger()) {
        reportGraphicsError("Bad ICCBased color space (N)");
        return nullptr;
    }
    int n = count.integerValue();
    if (n > kMaxComponents) {
        reportGraphicsError("ICCBased color space with too many ({0:d} > 4) components", n);
        // Carries on with four components, so an N of 5 without a usable Alternate ends up as
        // DeviceCMYK.
        n = kMaxComponents;
    }
    PdfObjectValue alternateObject;
    dictionary->valueForKey("Alternate", alternateObject);
    std::unique_ptr<GfxColorSpace> alternate;
    if (!alternateObject.isNull()) alternate = GfxColorSpace::parse(alternateObject, depth + 1);
    // Reached both when Alternate is absent and when it fails to parse, so a bad entry is not
    // fatal while N is 1, 3 or 4.
    if (!alternate) alternate = deviceSpaceFor(n);
    if (!alternate) {
        reportGraphicsError("Bad ICCBased color space - invalid N");
        return nullptr;
    }
    // A space of no components could hold no colour: it takes its
    // alternate's count instead.
    if (n < 1) n = std::min(alternate->getComponentCount(), int{kMaxComponents});
    auto space = std::make_unique<GfxICCBasedColorSpace>(n, std::move(alternate));
    // Range interleaves its numbers as min, max per component, while the space keeps two arrays;
    // for three components, ranges[4] and ranges[5] belong to the last. Filling it from the space
    // first means that any entry left unread keeps the space's initial value.
    double ranges[2 * kMaxComponents];
    for (int i = 0; i < n; ++i) {
        ranges[2 * i] = space->rangeMin_[i];
        ranges[2 * i + 1] = space->rangeMax_[i];
    }
    readOptionalNumbers(*dictionary, "Range", 2 * n, ranges);
    for (int i = 0; i < n; ++i) {
        space->rangeMin_[i] = ranges[2 * i];
        space->rangeMax_[i] = ranges[2 * i + 1];
    }
    return space;
}

std::unique_ptr<GfxColorSpace> GfxICCBasedColorSpace::copy() const {
    return std::make_unique<GfxICCBasedColorSpace>(*this);
}

void GfxICCBasedColorSpace::getDefaultColor(GfxColor& color) const {
    // A range of -100 to 100 gives 0, and one of 0.5 to 1 gives 0x8000.
    for (int i = 0; i < componentCount_; ++i) color.c[i] = nearestToZero(rangeMin_[i], rangeMax_[i]);
}

// The alternate's ranges; components the alternate lacks get (0, 1).
void GfxICCBasedColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const {
    // The unit ranges must go in first: filled afterwards, they would wipe out the alternate's. An
    // alternate with more components writes past componentCount_, which the 32-entry arrays have
    // room for.
    fillUnitRanges(low, range, componentCount_);
    alternate_->getDefaultRanges(low, range, maxPixelValue);
}
