/*
 * Turns the corner coordinates of the chosen box into an origin and a size, replaces an unusable
 * box by A4, then applies the rotation. The fallback comes before the exchange of sides, so a page
 * without a usable box that is turned by 90 degrees comes out as {0, 0, 842, 595}.
 */
#include "converter/QdPageBoxes.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace {

const double* chosenBox(const QdPageBoxes& boxes, int32_t boxKind) {
    switch (boxKind) {
        case 0:
            return boxes.mediaBox;
        case 2:
            return boxes.bleedBox;
        case 3:
            return boxes.trimBox;
        case 4:
            return boxes.artBox;
        default:
            return boxes.cropBox;
    }
}

bool isUsablePageBox(QdRect box) {
    if (box.width == 0 || box.height == 0) return false;
    if (box.width <= 0 && box.height <= 0) return false;
    // Components that are not numbers (from a damaged file) count as
    // unusable too.
    for (float component : {box.x, box.y, box.width, box.height}) {
        if (!std::isfinite(component) || component >= FLT_MAX) return false;
    }
    return true;
}

}  // namespace

QdRect SelectPageBox(const QdPageBoxes& boxes, int32_t boxKind, int32_t rotation) {
    const double* box = chosenBox(boxes, boxKind);
    QdRect rect{static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2] - box[0]),
                static_cast<float>(box[3] - box[1])};
    if (!isUsablePageBox(rect)) rect = {0, 0, 595, 842};
    int32_t angle = rotation % 360;
    // The remainder keeps the sign of the dividend in C++: -90 stays -90 and becomes 270 here, so
    // the test below needs no negative angles.
    if (angle < 0) angle += 360;
    if (angle == 90 || angle == 270) rect = {rect.y, rect.x, rect.height, rect.width};
    return rect;
}
