#include "QdDocxRunPict.h"

namespace {

// The z-index step between drawing orders and the offsets that put a picture
// behind or in front of the text.
constexpr int64_t kZIndexStep = 1024;
constexpr int64_t kBehindTextOffset = -251657216;
constexpr int64_t kInFrontOfTextOffset = 251659264;
// Room for the shapes of one page part before the next page's numbers.
constexpr int64_t kShapesPerPage = int64_t{1} << 32;

// The page part being written on this thread and its shapes so far.
thread_local int64_t pageShapeBase = 0;
thread_local int64_t pageShapeCount = 0;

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

void beginPageShapeNumbers(int32_t position) {
    pageShapeBase = static_cast<int64_t>(position) * kShapesPerPage;
    pageShapeCount = 0;
}

int64_t nextVMLShapeNumber() {
    return pageShapeBase + ++pageShapeCount;
}
