/*
 * Turns a one-component tint into device colours by way of another colour space. parse builds the
 * object from a four-entry array. Each conversion to gray, RGB or CMYK first runs the tint
 * function through mapColorToAlternate and then hands the result to the alternate space, so no
 * conversion formula lives here. The alternate space and the function are owned and must be
 * non-null, as copying and converting dereference them unchecked.
 */
#include "pdf/graphics/GfxSeparationColorSpace.h"

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"

// The None test reads the member name_, not the parameter, which has been moved from by then. This
// works because name_ is declared, and so initialised, before nonMarking_.
GfxSeparationColorSpace::GfxSeparationColorSpace(PdfByteString name, std::unique_ptr<GfxColorSpace> alternate,
                                                 std::unique_ptr<Function> tintTransform)
    : name_(std::move(name)),
      alternate_(std::move(alternate)),
      tintTransform_(std::move(tintTransform)),
      nonMarking_(name_.compareToCString("None") == 0) {}

// Owning pointers cannot be copied, so the alternate space and the function are cloned and the two
// objects share neither.
GfxSeparationColorSpace::GfxSeparationColorSpace(const GfxSeparationColorSpace& other)
    : GfxColorSpace(other),
      name_(other.name_),
      alternate_(other.alternate_->copy()),
      tintTransform_(other.tintTransform_->copy()),
      nonMarking_(other.nonMarking_) {}

std::unique_ptr<GfxSeparationColorSpace> GfxSeparationColorSpace::parse(const PdfArrayObject& array, int depth) {
    if (array.count() != 4) {
        reportGraphicsError("Bad Separation color space");
        return nullptr;
    }
    // Entry 0, the family name, is not examined here. The same item then receives entries 1 to 3
    // in turn, so each must be used before the next itemAt.
    PdfObjectValue item;
    array.itemAt(1, item);
    if (!item.isName()) {
        reportGraphicsError("Bad Separation color space (name)");
        return nullptr;
    }
    PdfByteString name(item.nameValue());
    array.itemAt(2, item);
    // The alternate may itself be a nested space; depth + 1 tells the general parser how far down
    // it is.
    std::unique_ptr<GfxColorSpace> alternate = GfxColorSpace::parse(item, depth + 1);
    if (!alternate) {
        reportGraphicsError("Bad Separation color space (alternate color space)");
        return nullptr;
    }
    array.itemAt(3, item);
    std::unique_ptr<Function> tintTransform = Function::parse(item);
    if (!tintTransform) return nullptr;
    return std::make_unique<GfxSeparationColorSpace>(std::move(name), std::move(alternate), std::move(tintTransform));
}

std::unique_ptr<GfxColorSpace> GfxSeparationColorSpace::copy() const {
    return std::make_unique<GfxSeparationColorSpace>(*this);
}

// The transform gets and fills whole 32-entry arrays, so a transform that
// declares more inputs or outputs than one tint reads and writes zeros.
void GfxSeparationColorSpace::mapColorToAlternate(const GfxColor& color, GfxColor& alternateColor) const {
    FunctionValues in{};
    FunctionValues out{};
    // The tint is component 0 alone; the remaining inputs keep the zeros from the initialiser.
    in[0] = colorToDouble(color.c[0]);
    tintTransform_->transform(in, out);
    for (int i = 0; i < kGfxColorMaxComps; ++i) alternateColor.c[i] = doubleToColor(out[i]);
}

// As in the next two conversions, the alternate space decides how its own components become the
// device colour.
void GfxSeparationColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    GfxColor alternateColor;
    mapColorToAlternate(color, alternateColor);
    alternate_->toGray(alternateColor, gray);
}

void GfxSeparationColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    GfxColor alternateColor;
    mapColorToAlternate(color, alternateColor);
    alternate_->toRGB(alternateColor, rgb);
}

void GfxSeparationColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    GfxColor alternateColor;
    mapColorToAlternate(color, alternateColor);
    alternate_->toCMYK(alternateColor, cmyk);
}

// One component means one unit range; the maximum pixel value plays no part.
void GfxSeparationColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    fillUnitRanges(low, range, 1);
}
