/*
 * Builds the CalGray and CalRGB colour spaces from their arrays and converts their colours. Both
 * parse methods fetch the parameter dictionary through one helper, then copy its entries into a
 * new space whose defaults stand for a plain calibration. The conversions work from the colour
 * components alone: white point, black point, gamma and matrix are stored for the getters and do
 * not change a result.
 */
#include "pdf/graphics/GfxCalColorSpace.h"

#include <algorithm>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"

namespace {

// Element 1 of a calibrated space's array, or null with the message.
const PdfDictionaryObject* parameterDictionary(const PdfArrayObject& array, PdfObjectValue& holder,
                                               const char* message) {
    // A shorter array leaves the holder as the caller made it, not a dictionary, so both faults
    // end in the same report.
    if (array.count() >= 2) array.itemAt(1, holder);
    if (!holder.isDictionary()) {
        reportGraphicsError(message);
        return nullptr;
    }
    // The dictionary is reached through the holder, which belongs to the caller so that it
    // outlives this call.
    return holder.dictionaryValue();
}

}  // namespace

std::unique_ptr<GfxCalGrayColorSpace> GfxCalGrayColorSpace::parse(const PdfArrayObject& array) {
    PdfObjectValue holder;
    const PdfDictionaryObject* dictionary = parameterDictionary(array, holder, "Bad CalGray color space");
    if (!dictionary) return nullptr;
    auto space = std::make_unique<GfxCalGrayColorSpace>();
    // The result is not looked at, so the state of these entries never makes parse fail.
    readOptionalNumbers(*dictionary, "WhitePoint", 3, space->whitePoint_);
    readOptionalNumbers(*dictionary, "BlackPoint", 3, space->blackPoint_);
    PdfObjectValue gamma;
    dictionary->valueForKey("Gamma", gamma);
    // CalGray has a single number as Gamma, unlike the three of CalRGB; anything but a number
    // leaves gamma_ at 1.
    if (gamma.isNumber()) space->gamma_ = gamma.numberValue();
    return space;
}

std::unique_ptr<GfxColorSpace> GfxCalGrayColorSpace::copy() const {
    return std::make_unique<GfxCalGrayColorSpace>(*this);
}

void GfxCalGrayColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    grayToGray(color, gray);
}

void GfxCalGrayColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    grayToRGB(color, rgb);
}

void GfxCalGrayColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    grayToCMYK(color, cmyk);
}

void GfxCalGrayColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    // One component, one range. The unnamed last argument, the highest pixel value, plays no part.
    fillUnitRanges(low, range, 1);
}

std::unique_ptr<GfxCalRGBColorSpace> GfxCalRGBColorSpace::parse(const PdfArrayObject& array) {
    PdfObjectValue holder;
    const PdfDictionaryObject* dictionary = parameterDictionary(array, holder, "Bad CalRGB color space");
    if (!dictionary) return nullptr;
    auto space = std::make_unique<GfxCalRGBColorSpace>();
    readOptionalNumbers(*dictionary, "WhitePoint", 3, space->whitePoint_);
    readOptionalNumbers(*dictionary, "BlackPoint", 3, space->blackPoint_);
    readOptionalNumbers(*dictionary, "Gamma", 3, space->gamma_);
    // Nine numbers, matching the size of matrix_; a larger count would write past it.
    readOptionalNumbers(*dictionary, "Matrix", 9, space->matrix_);
    return space;
}

std::unique_ptr<GfxColorSpace> GfxCalRGBColorSpace::copy() const {
    return std::make_unique<GfxCalRGBColorSpace>(*this);
}

void GfxCalRGBColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    // The weights add up to 1, so a colour with three equal components keeps their level as its
    // gray.
    gray = weightedGray(color.c[0], color.c[1], color.c[2], 0.299, 0.587, 0.114);
}

void GfxCalRGBColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    // Each component is limited on its own, so one that is out of range leaves the other two as
    // they are.
    rgb = GfxRGB{clampColor(color.c[0]), clampColor(color.c[1]), clampColor(color.c[2])};
}

void GfxCalRGBColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    // The components go in as they are, without the clampColor step that toRGB applies.
    rgbToCMYK(color.c[0], color.c[1], color.c[2], cmyk);
}

void GfxCalRGBColorSpace::getDefaultColor(GfxColor& color) const {
    // All three components at 0, which toRGB turns into black.
    std::fill_n(color.c, 3, 0);
}

void GfxCalRGBColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    fillUnitRanges(low, range, 3);
}
