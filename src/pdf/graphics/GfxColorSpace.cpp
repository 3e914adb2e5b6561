/*
 * Builds a colour space from a PDF object, or a device space from a decoder's mode number. A bare
 * name is settled in parse itself; a non-empty array goes to parseArray, which picks the family by
 * its first element and leaves the rest of the array to that family's own parser. Families that
 * are handed depth can come back to parse for a nested space, so the depth limit bounds the whole
 * chain. The caller owns the space returned, and null means that none could be made.
 */
#include "pdf/graphics/GfxColorSpace.h"

#include <cstring>

#include "pdf/graphics/GfxCalColorSpace.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GfxDeviceNColorSpace.h"
#include "pdf/graphics/GfxICCBasedColorSpace.h"
#include "pdf/graphics/GfxIndexedColorSpace.h"
#include "pdf/graphics/GfxLabColorSpace.h"
#include "pdf/graphics/GfxPatternColorSpace.h"
#include "pdf/graphics/GfxSeparationColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"

namespace {

bool isOneOf(const char* name, const char* full, const char* abbreviation) {
    return strcmp(name, full) == 0 || strcmp(name, abbreviation) == 0;
}

// DeviceGray, DeviceRGB or DeviceCMYK by full or abbreviated name; null for
// any other name.
std::unique_ptr<GfxColorSpace> deviceSpaceNamed(const char* name) {
    if (isOneOf(name, "DeviceGray", "G")) return std::make_unique<GfxDeviceGrayColorSpace>();
    if (isOneOf(name, "DeviceRGB", "RGB")) return std::make_unique<GfxDeviceRGBColorSpace>();
    if (isOneOf(name, "DeviceCMYK", "CMYK")) return std::make_unique<GfxDeviceCMYKColorSpace>();
    return nullptr;
}

}  // namespace

GfxColorSpace::~GfxColorSpace() = default;

std::unique_ptr<GfxColorSpace> GfxColorSpace::forImageMode(int mode) {
    switch (mode) {
        case 1:
            return std::make_unique<GfxDeviceGrayColorSpace>();
        case 2:
            return std::make_unique<GfxDeviceRGBColorSpace>();
        case 3:
            return std::make_unique<GfxDeviceCMYKColorSpace>();
        default:
            return nullptr;
    }
}

std::unique_ptr<GfxColorSpace> GfxColorSpace::parse(const PdfObjectValue& object, int depth) {
    // Levels 0 to 8 are parsed and level 9 is refused. Without this, an array that names itself as
    // its alternate would recurse until the stack ran out.
    if (depth >= kMaxDepth) {
        reportGraphicsError("Loop detected in color space objects");
        return nullptr;
    }
    if (const char* name = object.nameValue()) {
        if (auto space = deviceSpaceNamed(name)) return space;
        // A bare Pattern name has no underlying space, hence the null; the array form goes through
        // the Pattern parser.
        if (strcmp(name, "Pattern") == 0) return std::make_unique<GfxPatternColorSpace>(nullptr);
        reportGraphicsError("Bad color space '{0:s}'", name);
        return nullptr;
    }
    // parseArray reads element 0 unchecked, so empty arrays must be turned away here.
    if (object.isArray() && object.arrayValue()->count() > 0) return parseArray(*object.arrayValue(), depth);
    reportGraphicsError("Bad color space - expected name or array");
    return nullptr;
}

std::unique_ptr<GfxColorSpace> GfxColorSpace::parseArray(const PdfArrayObject& array, int depth) {
    PdfObjectValue first;
    array.itemAt(0, first);
    const char* name = first.nameValue();
    if (!name) {
        reportGraphicsError("Bad color space");
        return nullptr;
    }
    // A device name may also come wrapped in an array, as in [/DeviceRGB]; elements after the name
    // are ignored.
    if (auto space = deviceSpaceNamed(name)) return space;
    if (strcmp(name, "CalGray") == 0) return GfxCalGrayColorSpace::parse(array);
    if (strcmp(name, "CalRGB") == 0) return GfxCalRGBColorSpace::parse(array);
    if (strcmp(name, "Lab") == 0) return GfxLabColorSpace::parse(array);
    if (strcmp(name, "ICCBased") == 0) return GfxICCBasedColorSpace::parse(array, depth);
    if (isOneOf(name, "Indexed", "I")) return GfxIndexedColorSpace::parse(array, depth);
    if (strcmp(name, "Separation") == 0) return GfxSeparationColorSpace::parse(array, depth);
    if (strcmp(name, "DeviceN") == 0) return GfxDeviceNColorSpace::parse(array, depth);
    if (strcmp(name, "Pattern") == 0) return GfxPatternColorSpace::parse(array, depth);
    reportGraphicsError("Bad color space");
    return nullptr;
}
