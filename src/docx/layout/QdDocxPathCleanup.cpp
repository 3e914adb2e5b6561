#include "docx/layout/QdDocxPathCleanup.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxShapesToImages.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxImageMerging.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxRunImage.h"

namespace {

// A path is invisible when its box is below a point both ways, or next to
// nothing one way.
bool isInvisible(const QdDocxRunPath* path) {
    const QdRect box = path->bounds();
    return (box.width < 1.0f && box.height < 1.0f) || box.width < 0.0001f || box.height < 0.0001f;
}

// Where a path starts and where its last element ends, on a grid of a
// twentieth of a point.
struct PathEnds {
    bool known = false;
    uint64_t first = 0, last = 0;
};

uint64_t gridKey(float x, float y) {
    const auto column = static_cast<uint32_t>(static_cast<int32_t>(std::lround(x * 20.0f)));
    const auto row = static_cast<uint32_t>(static_cast<int32_t>(std::lround(y * 20.0f)));
    return (static_cast<uint64_t>(column) << 32) | row;
}

PathEnds endsOf(const QdDocxRunPath* path) {
    PathEnds ends;
    const QdPath* shape = path->path();
    if (!shape || shape->count() == 0) return ends;
    const QdPathElement& start = shape->elementAtIndex(0);
    const QdPathElement& end = shape->elementAtIndex(shape->count() - 1);
    ends.first = gridKey(start.x1, start.y1);
    switch (end.kind) {
        case QdPathLineTo:
        case QdPathMoveTo:
            ends.last = gridKey(end.x1, end.y1);
            break;
        case QdPathQuadCurveTo:
            ends.last = gridKey(end.x2, end.y2);
            break;
        case QdPathCurveTo:
            ends.last = gridKey(end.x3, end.y3);
            break;
        default:
            return ends;
    }
    ends.known = true;
    return ends;
}

bool isStroked(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    return info && info->stroked;
}

// A stroke too small to see on its own is kept where it continues another
// path: a trace drawn as thousands of strokes each shorter than a point
// shows as one line.
bool continuesAnotherPath(const QdDocxRunPath* path, const std::unordered_map<uint64_t, int32_t>& endCounts) {
    if (!isStroked(path)) return false;
    const PathEnds ends = endsOf(path);
    if (!ends.known) return false;
    const int32_t own = ends.first == ends.last ? 2 : 1;
    return endCounts.at(ends.first) > own || endCounts.at(ends.last) > own;
}

void removeInvisiblePaths(QdDocxPage* page) {
    std::unordered_map<uint64_t, int32_t> endCounts;
    for (QdObject* item : *page->paths) {
        const auto* path = static_cast<QdDocxRunPath*>(item);
        if (!isStroked(path)) continue;
        const PathEnds ends = endsOf(path);
        if (!ends.known) continue;
        ++endCounts[ends.first];
        ++endCounts[ends.last];
    }
    QdRef<QdArray> invisible = newArray();
    for (QdObject* item : *page->paths) {
        const auto* path = static_cast<QdDocxRunPath*>(item);
        if (isInvisible(path) && !continuesAnotherPath(path, endCounts)) invisible->addObject(item);
    }
    page->paths->removeObjectsInArray(invisible.get());
    page->sortObjectsByZOrder();
}

float area(QdRect rect) {
    return rect.width * rect.height;
}

// The filled rectangle of the largest area (the first of equal ones), when
// it covers the centre of the page.
QdDocxRunPath* backgroundRectangle(const QdDocxPage* page) {
    QdDocxRunPath* largest = nullptr;
    float largestArea = 0;
    for (QdObject* item : *page->paths) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        const QdDocxPathInfo* info = path->pathInfo();
        if (path->kind != QdDocxRunPath::Rectangle || !info || !info->filled) continue;
        if (area(path->pathFrame) > largestArea) {
            largest = path;
            largestArea = area(path->pathFrame);
        }
    }
    return largest && rectContainsRect(largest->pathFrame, page->centreRegion()) ? largest : nullptr;
}

QdDocxRunImage* backgroundImage(const QdDocxPage* page) {
    QdDocxRunImage* largest = largestImageRun(page->images.get());
    return largest && rectContainsRect(largest->frame(), page->centreRegion()) ? largest : nullptr;
}

bool isWhite(const QdRGBA& color) {
    return colorsNearlyEqual(color, QdRGBA{255, 255, 255, 255});
}

// Drops the white background rectangle of a page without a background
// picture, and the paths painted in the background's colour that nothing
// drawn earlier shows through.
void removeBackgroundPaths(QdDocxPage* page) {
    QdRef<QdArray> candidates = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->paths.get()));
    // Kept alive: a white one leaves the page but still tells what lies on it.
    QdRef<QdDocxRunPath> rectangle = QdRef<QdDocxRunPath>::retain(backgroundRectangle(page));
    // A rectangle first in drawing order is the background whatever the
    // pictures: they are only looked at when it is not.
    QdDocxRunImage* image = !rectangle || rectangle->zIndex != 0 ? backgroundImage(page) : nullptr;
    if (rectangle && (!image || rectangle->zIndex >= image->zIndex)) {
        QdRef<QdArray> background = newArray();
        background->addObject(rectangle.get());
        candidates->removeObjectsInArray(background.get());
        if (!image && isWhite(rectangle->pathInfo()->fillRGBA())) page->paths->removeObjectsInArray(background.get());
    } else if (image) {
        // A picture behind everything: any colour may show through.
        rectangle = QdRef<QdDocxRunPath>();
        candidates = newArray();
    }
    QdRef<QdArray> hidden = collectPathsInsideRectangle(rectangle.get(), candidates.get());
    if (!hidden) return;
    QdRef<QdArray> unseen = newArray();
    for (QdObject* item : *hidden) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        if (!overlapsEarlierRun(path, page->images.get())) unseen->addObject(path);
    }
    page->paths->removeObjectsInArray(unseen.get());
    page->sortObjectsByZOrder();
}

void replacePaths(QdDocxPage* page, QdRef<QdArray> paths) {
    if (!paths) return;
    page->paths = paths;
    page->sortObjectsByZOrder();
}

}  // namespace

void cleanUpPaths(QdDocxPage* page) {
    removeInvisiblePaths(page);
    // The searches below compare paths with each other, pass after pass;
    // past kMostPathsGrouped the page's drawing becomes one picture whatever
    // they find (and text output writes no paths), so they are not run.
    if (page->isCancelled() || page->paths->count() > kMostPathsGrouped) return;
    removeBackgroundPaths(page);
    if (page->isCancelled()) return;
    regroupPaths(page);
}

void regroupPaths(QdDocxPage* page) {
    replacePaths(page, convertThinShapesToLines(page->paths.get()));
    if (page->isCancelled()) return;
    replacePaths(page, mergeLinePaths(page->paths.get(), *page->cancel));
    if (page->isCancelled()) return;
    replacePaths(page, mergeAdjacentRectangles(page->paths.get(), page->images.get(), *page->cancel));
}
