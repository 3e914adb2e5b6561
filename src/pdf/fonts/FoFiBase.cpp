/*
 * Holds a font file's bytes, borrowed or owned, and checks each read against the capped length.
 * The limits are tested before positions are added up, so that a position near INT_MAX cannot
 * overflow.
 */
#include "pdf/fonts/FoFiBase.h"

#include <algorithm>
#include <climits>
#include <utility>

FoFiBase::FoFiBase(const uint8_t* data, int length) : data_(data), length_(std::clamp(length, 0, kMaxFontFileSize)) {}

// Relies on owned_ being declared before data_ and length_: members are initialised in that order,
// and both are taken from the moved vector.
FoFiBase::FoFiBase(std::vector<uint8_t> owned)
    : owned_(std::move(owned)),
      data_(owned_.data()),
      length_(static_cast<int>(std::min<size_t>(owned_.size(), kMaxFontFileSize))) {}

int FoFiBase::getU8(int pos, bool& ok) const {
    if (pos < 0 || pos >= length_) {
        ok = false;
        return 0;
    }
    return data_[pos];
}

int FoFiBase::getU16BE(int pos, bool& ok) const {
    if (pos < 0 || pos == INT_MAX || pos + 1 >= length_) {
        ok = false;
        return 0;
    }
    return (data_[pos] << 8) | data_[pos + 1];
}

uint32_t FoFiBase::getU32LE(int pos, bool& ok) const {
    if (pos < 0 || pos > INT_MAX - 3 || pos + 3 >= length_) {
        ok = false;
        return 0;
    }
    return static_cast<uint32_t>(data_[pos]) | (static_cast<uint32_t>(data_[pos + 1]) << 8) |
           (static_cast<uint32_t>(data_[pos + 2]) << 16) | (static_cast<uint32_t>(data_[pos + 3]) << 24);
}

uint32_t FoFiBase::getUVarBE(int pos, int size, bool& ok) const {
    if (size < 1 || size > 4 || !checkRegion(pos, size)) {
        ok = false;
        return 0;
    }
    uint32_t value = 0;
    // The bytes 12 34 give 0x12, then 0x1234.
    for (int i = 0; i < size; ++i) value = (value << 8) | data_[pos + i];
    return value;
}

bool FoFiBase::checkRegion(int pos, int size) const {
    // An empty region passes even at the very end of the data.
    return pos >= 0 && size >= 0 && pos <= INT_MAX - size && pos + size <= length_;
}
