/*
 * Parses and copies the Pattern space, whose underlying space is optional. A null underlying space
 * is therefore a normal state that copying and callers of getUnder() must handle.
 */
#include "pdf/graphics/GfxPatternColorSpace.h"

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"

GfxPatternColorSpace::GfxPatternColorSpace(std::unique_ptr<GfxColorSpace> under) : under_(std::move(under)) {}

GfxPatternColorSpace::GfxPatternColorSpace(const GfxPatternColorSpace& other)
    : GfxColorSpace(other), under_(other.under_ ? other.under_->copy() : nullptr) {}

std::unique_ptr<GfxPatternColorSpace> GfxPatternColorSpace::parse(const PdfArrayObject& array, int depth) {
    if (array.count() != 1 && array.count() != 2) {
        reportGraphicsError("Bad Pattern color space");
        return nullptr;
    }
    // A bare name is valid and has no underlying space, unlike a second element that fails to
    // parse, which rejects the whole space.
    if (array.count() == 1) return std::make_unique<GfxPatternColorSpace>(nullptr);
    PdfObjectValue item;
    array.itemAt(1, item);
    std::unique_ptr<GfxColorSpace> under = GfxColorSpace::parse(item, depth + 1);
    if (!under) {
        reportGraphicsError("Bad Pattern color space (underlying color space)");
        return nullptr;
    }
    return std::make_unique<GfxPatternColorSpace>(std::move(under));
}

std::unique_ptr<GfxColorSpace> GfxPatternColorSpace::copy() const {
    return std::make_unique<GfxPatternColorSpace>(*this);
}
