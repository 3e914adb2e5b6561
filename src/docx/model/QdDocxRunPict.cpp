#include "QdDocxRunPict.h"

#include <atomic>

namespace {

// The z-index step between drawing orders and the offsets that put a picture
// behind or in front of the text.
constexpr int64_t kZIndexStep = 1024;
constexpr int64_t kBehindTextOffset = -251657216;
constexpr int64_t kInFrontOfTextOffset = 251659264;

std::atomic<uint32_t> lastVMLShapeNumber{0};

}  // namespace

QdRect QdDocxRunPict::bounds() const {
    QdDocxRunPictInfo* info = pictInfo();
    return info ? info->box() : QdRect{};
}

int32_t QdDocxRunPict::wordZIndex() const {
    int64_t value = drawingOrder;
    if (wrapMode == BehindText) value = value * kZIndexStep + kBehindTextOffset;
    if (wrapMode == InFrontOfText) value = value * kZIndexStep + kInFrontOfTextOffset;
    // The markup holds 32-bit values: past two million pictures the value wraps.
    return static_cast<int32_t>(value);
}

const char* QdDocxRunPict::className() const {
    return "QdDocxRunPict";
}

int32_t nextVMLShapeNumber() {
    return static_cast<int32_t>((lastVMLShapeNumber.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7FFFFFFF);
}
