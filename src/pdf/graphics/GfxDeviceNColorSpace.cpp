/*
 * Parses DeviceN spaces and converts their colours in two steps: the tint transform maps the
 * colorants' tints to a colour of the alternate space, and the alternate converts that to gray,
 * RGB or CMYK. The space owns both the alternate and the transform, and parse returns a space only
 * when it has both. The number of names is the component count, and it is kept within the fixed
 * 32-entry arrays that the tints pass through.
 */
#include "pdf/graphics/GfxDeviceNColorSpace.h"

#include <algorithm>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"

// Neither alternate nor tintTransform may be null, as conversions and copying dereference them
// unchecked. An empty list of names satisfies all_of, so a space without colorants counts as
// non-marking.
GfxDeviceNColorSpace::GfxDeviceNColorSpace(std::vector<PdfByteString> names, std::unique_ptr<GfxColorSpace> alternate,
                                           std::unique_ptr<Function> tintTransform)
    : names_(std::move(names)), alternate_(std::move(alternate)), tintTransform_(std::move(tintTransform)) {
    // Painting leaves a mark as soon as one colorant is a real one.
    nonMarking_ = std::all_of(names_.begin(), names_.end(),
                              [](const PdfByteString& name) { return name.compareToCString("None") == 0; });
}

// The alternate and the transform are cloned, so that the copy shares neither with the original
// and can outlive it.
GfxDeviceNColorSpace::GfxDeviceNColorSpace(const GfxDeviceNColorSpace& other)
    : GfxColorSpace(other),
      names_(other.names_),
      alternate_(other.alternate_->copy()),
      tintTransform_(other.tintTransform_->copy()),
      nonMarking_(other.nonMarking_) {}

std::unique_ptr<GfxDeviceNColorSpace> GfxDeviceNColorSpace::parse(const PdfArrayObject& array, int depth) {
    // The optional fifth element, the attributes, is accepted but not read.
    if (array.count() != 4 && array.count() != 5) {
        reportGraphicsError("Bad DeviceN color space");
        return nullptr;
    }
    PdfObjectValue item;
    array.itemAt(1, item);
    if (!item.isArray()) {
        reportGraphicsError("Bad DeviceN color space (names)");
        return nullptr;
    }
    int count = item.arrayValue()->count();
    if (count > kGfxColorMaxComps) {
        reportGraphicsError("DeviceN color space with too many ({0:d} > {1:d}) components", count, kGfxColorMaxComps);
        // The limit keeps names_.size() a valid bound for the loops over color.c and the function
        // inputs.
        count = kGfxColorMaxComps;
    }
    std::vector<PdfByteString> names;
    names.reserve(count);
    PdfObjectValue name;
    for (int i = 0; i < count; ++i) {
        item.arrayValue()->itemAt(i, name);
        if (!name.isName()) {
            reportGraphicsError("Bad DeviceN color space (names)");
            return nullptr;
        }
        names.emplace_back(name.nameValue());
    }
    // item held the names array until now, so the names must all be read before it is reused.
    array.itemAt(2, item);
    std::unique_ptr<GfxColorSpace> alternate = GfxColorSpace::parse(item, depth + 1);
    if (!alternate) {
        reportGraphicsError("Bad DeviceN color space (alternate color space)");
        return nullptr;
    }
    array.itemAt(3, item);
    std::unique_ptr<Function> tintTransform = Function::parse(item);
    if (!tintTransform) return nullptr;
    return std::make_unique<GfxDeviceNColorSpace>(std::move(names), std::move(alternate), std::move(tintTransform));
}

std::unique_ptr<GfxColorSpace> GfxDeviceNColorSpace::copy() const {
    return std::make_unique<GfxDeviceNColorSpace>(*this);
}

// Whole 32-entry arrays, zero past the colorants, whatever the transform
// declares.
void GfxDeviceNColorSpace::mapColorToAlternate(const GfxColor& color, GfxColor& alternateColor) const {
    FunctionValues in{};
    FunctionValues out{};
    for (size_t i = 0; i < names_.size(); ++i) in[i] = colorToDouble(color.c[i]);
    tintTransform_->transform(in, out);
    // Outputs are converted but not limited to 0..1; any such limit is left to the alternate's own
    // conversion.
    for (int i = 0; i < kGfxColorMaxComps; ++i) alternateColor.c[i] = doubleToColor(out[i]);
}

void GfxDeviceNColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    GfxColor alternateColor;
    mapColorToAlternate(color, alternateColor);
    alternate_->toGray(alternateColor, gray);
}

void GfxDeviceNColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    GfxColor alternateColor;
    mapColorToAlternate(color, alternateColor);
    alternate_->toRGB(alternateColor, rgb);
}

void GfxDeviceNColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    GfxColor alternateColor;
    mapColorToAlternate(color, alternateColor);
    alternate_->toCMYK(alternateColor, cmyk);
}

void GfxDeviceNColorSpace::getDefaultColor(GfxColor& color) const {
    // Full tint for each colorant: with two names, c[0] and c[1] become 0x10000 and the other
    // entries stay as they were.
    std::fill_n(color.c, names_.size(), kGfxColorOne);
}

void GfxDeviceNColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    fillUnitRanges(low, range, getComponentCount());
}
