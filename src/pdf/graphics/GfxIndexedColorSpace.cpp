/*
 * Builds a palette space from its array and turns an index into a colour in two steps. parse()
 * reads the base space first, because the table's size depends on the base's component count, then
 * lets readLookup() fill the table and perhaps lower the highest index. Each conversion goes
 * through mapColorToBase(), which scales the entry's bytes to the base's ranges, and then asks the
 * base space to convert the result. Lookups rely on the table holding a whole entry for each index
 * from 0 to indexHigh_.
 */
#include "pdf/graphics/GfxIndexedColorSpace.h"

#include <algorithm>

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/Stream.h"

GfxIndexedColorSpace::GfxIndexedColorSpace(std::unique_ptr<GfxColorSpace> base, int indexHigh,
                                           std::vector<uint8_t> lookup)
    : base_(std::move(base)), indexHigh_(indexHigh), lookup_(std::move(lookup)) {}

// The base is cloned through its virtual copy(), so the two spaces share nothing and either may go
// first.
GfxIndexedColorSpace::GfxIndexedColorSpace(const GfxIndexedColorSpace& other)
    : GfxColorSpace(other), base_(other.base_->copy()), indexHigh_(other.indexHigh_), lookup_(other.lookup_) {}

std::unique_ptr<GfxIndexedColorSpace> GfxIndexedColorSpace::parse(const PdfArrayObject& array, int depth) {
    if (array.count() != 4) {
        reportGraphicsError("Bad Indexed color space");
        return nullptr;
    }
    PdfObjectValue item;
    array.itemAt(1, item);
    // The base may itself be a nested space, so the depth passed on grows by one with each level.
    std::unique_ptr<GfxColorSpace> base = GfxColorSpace::parse(item, depth + 1);
    if (!base) {
        reportGraphicsError("Bad Indexed color space (base color space)");
        return nullptr;
    }
    array.itemAt(2, item);
    if (!item.isInteger()) {
        reportGraphicsError("Bad Indexed color space (hival)");
        return nullptr;
    }
    int indexHigh = item.integerValue();
    // Must come before readLookup(), which computes the table size from indexHigh + 1 and would
    // turn a negative value into a huge size_t.
    if (indexHigh < 0 || indexHigh > kMaxIndexHigh) {
        reportGraphicsError("Bad Indexed color space (invalid indexHigh value)");
        return nullptr;
    }
    array.itemAt(3, item);
    std::vector<uint8_t> lookup;
    if (!readLookup(item, base->getComponentCount(), indexHigh, lookup)) return nullptr;
    return std::make_unique<GfxIndexedColorSpace>(std::move(base), indexHigh, std::move(lookup));
}

// Lowers indexHigh to the whole entries that a short table holds; false when
// that leaves none or the table is neither a string nor a stream.
bool GfxIndexedColorSpace::readLookup(const PdfObjectValue& table, int components, int& indexHigh,
                                      std::vector<uint8_t>& lookup) {
    const size_t needed = static_cast<size_t>(indexHigh + 1) * components;
    if (Stream* stream = table.streamValue()) {
        lookup.reserve(needed);
        stream->restart();
        // Stops at the needed size, so surplus data is left unread; a negative readChar() result
        // ends a short stream.
        for (int byte; lookup.size() < needed && (byte = stream->readChar()) >= 0;) {
            lookup.push_back(static_cast<uint8_t>(byte));
        }
        stream->closeStream();
        if (lookup.size() < needed) reportGraphicsError("Bad Indexed color space (lookup table stream too short)");
    } else if (const PdfByteString* string = table.stringValue()) {
        const size_t available = std::min(needed, static_cast<size_t>(string->length()));
        lookup.assign(string->data(), string->data() + available);
        if (available < needed) reportGraphicsError("Bad Indexed color space (lookup table string too short)");
    } else {
        reportGraphicsError("Bad Indexed color space (lookup table)");
        return false;
    }
    if (lookup.size() < needed) {
        // The division drops a partial last entry. With 3 components and hival 3, 12 bytes are
        // needed; 8 bytes give 8 / 3 - 1 = 1, and the table is cut to 6 bytes.
        indexHigh = static_cast<int>(lookup.size() / components) - 1;
        if (indexHigh < 0) return false;
        lookup.resize(static_cast<size_t>(indexHigh + 1) * components);
    }
    return true;
}

std::unique_ptr<GfxColorSpace> GfxIndexedColorSpace::copy() const {
    return std::make_unique<GfxIndexedColorSpace>(*this);
}

void GfxIndexedColorSpace::mapColorToBase(const GfxColor& color, GfxColor& baseColor) const {
    GfxColorRanges low{};
    GfxColorRanges range{};
    base_->getDefaultRanges(low, range, indexHigh_);
    // Adding 0.5 rounds to the nearest index, and the clamp keeps the read inside the table: with
    // indexHigh_ 3, a value of 7.2 becomes 7 and then 3.
    const int index = std::clamp(static_cast<int>(colorToDouble(color.c[0]) + 0.5), 0, indexHigh_);
    const int components = base_->getComponentCount();
    const uint8_t* entry = lookup_.data() + static_cast<size_t>(index) * components;
    // Bytes span the base's whole range: for a component running from -100 to 100, byte 0 gives
    // -100 and byte 255 gives -100 + 1 × 200 = 100.
    for (int i = 0; i < components; ++i) baseColor.c[i] = doubleToColor(low[i] + entry[i] / 255.0 * range[i]);
}

void GfxIndexedColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    GfxColor baseColor;
    mapColorToBase(color, baseColor);
    base_->toGray(baseColor, gray);
}

void GfxIndexedColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    GfxColor baseColor;
    mapColorToBase(color, baseColor);
    base_->toRGB(baseColor, rgb);
}

void GfxIndexedColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    GfxColor baseColor;
    mapColorToBase(color, baseColor);
    base_->toCMYK(baseColor, cmyk);
}

void GfxIndexedColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const {
    low[0] = 0;
    range[0] = maxPixelValue;
}
