// The table step's rectangle families: rectangles inside the page's
// printable area, nested page frames, and stroked rectangles that stand
// alone.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxPathMergingSupport.h"

using namespace pathmerging;

namespace {

bool isRectangle(const QdDocxRunPath* run) {
    return run && run->kind == QdDocxRunPath::Rectangle;
}

// Keeps the order of the input, which must not be null: it is dereferenced at once.
QdRef<QdArray> rectanglesOf(const QdArray* runs) {
    QdRef<QdArray> result = newArray();
    for (QdObject* object : *runs) {
        if (isRectangle(asPathRun(object))) result->addObject(object);
    }
    return result;
}

// The rectangle is stroked and no run of the array, other than itself and
// those skipped, touches it or comes within 1.1 points of it.
bool isolatedAmong(const QdDocxRunPath* run, const QdArray* runs, const std::unordered_set<const QdObject*>& skipped) {
    if (!isRectangle(run) || !run->pathInfo() || !run->pathInfo()->stroked) return false;
    // Without an array there are no neighbours, so a stroked rectangle counts as isolated.
    if (!runs) return true;
    QdRect frame = run->pathFrame;
    QdRect margin = grownRect(frame, 1.1f, 1.1f);
    for (QdObject* object : *runs) {
        const QdDocxRunPath* other = asPathRun(object);
        if (!other || other == run || skipped.count(object)) continue;
        QdRect box = other->pathFrame;
        // A frame wholly around the rectangle does not crowd it.
        if (encloses(box, frame) && encloses(box, margin)) continue;
        if (rectsIntersect(box, frame) || rectsIntersect(box, margin)) return false;
    }
    return true;
}

}  // namespace

// The area leaves 21 points free on each side: a page of 595 by 842 gives x from 21 to 574 and y
// from 21 to 821. The floor of 21 keeps width and height positive on very small pages. A rectangle
// must lie wholly inside to be taken.
QdRef<QdArray> pathsInsidePageArea(const QdArray* runs, float pageWidth, float pageHeight) {
    QdRef<QdArray> result = newArray();
    if (!runs) return result;
    const QdRect area{21, 21, std::max(pageWidth - 42, 21.0f), std::max(pageHeight - 42, 21.0f)};
    for (QdObject* object : *runs) {
        const QdDocxRunPath* run = asPathRun(object);
        if (isRectangle(run) && encloses(area, run->bounds())) result->addObject(object);
    }
    return result;
}

// Finds the largest rectangle first, then gathers those of nearly the same area. Areas alone are
// compared, not positions, so a rectangle elsewhere on the page with a similar area belongs to the
// family too.
QdRef<QdArray> largestRectangleFamily(const QdArray* runs) {
    QdRef<QdArray> result = newArray();
    if (!runs || runs->count() == 0) return result;
    const QdDocxRunPath* reference = nullptr;
    float largestArea = 0;
    for (QdObject* object : *runs) {
        const QdDocxRunPath* run = asPathRun(object);
        if (!run) continue;
        float area = areaOf(run->bounds());
        // The first path run becomes the reference whatever its kind; after that a larger
        // rectangle is needed to replace it. collectPageFrameRectangles passes in rectangles
        // alone.
        if (!reference || (isRectangle(run) && area > largestArea)) {
            reference = run;
            largestArea = area;
        }
    }
    // A reference of 10000 square points or less, such as 100 by 100, gives no family.
    if (!reference || largestArea <= 10000) return result;
    QdRect box = reference->bounds();
    // For a reference of 500 by 700 the lower bound is 490 * 690 = 338100 and the upper 350005, so
    // a frame of 495 by 695 (344025) is included.
    float lower = std::max(0.0f, box.width - 10) * std::max(0.0f, box.height - 10);
    for (QdObject* object : *runs) {
        const QdDocxRunPath* run = asPathRun(object);
        if (!isRectangle(run)) continue;
        float area = areaOf(run->bounds());
        if (area > lower && area < largestArea + 5) result->addObject(object);
    }
    return result;
}

// Peels frames from the outside inwards: each round takes the largest remaining family and accepts
// it if it surrounds all that is left. Since whole families are added, the result can hold more
// than three rectangles.
QdRef<QdArray> collectPageFrameRectangles(const QdArray* runs) {
    QdRef<QdArray> result = newArray();
    if (!runs) return result;
    QdRef<QdArray> rectangles = rectanglesOf(runs);
    QdRef<QdArray> others = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    while (result->count() <= 2 && rectangles->count() > 0) {
        QdRef<QdArray> family = largestRectangleFamily(rectangles.get());
        if (family->count() == 0) break;
        // The family leaves both lists: the first so that the next round finds a smaller one and
        // the loop ends, the second so that frames are not tested against themselves or against
        // outer frames already accepted.
        rectangles->removeObjectsInArray(family.get());
        others->removeObjectsInArray(family.get());
        // Everything else must lie within the frame, a little inside its line.
        QdRect inner = rectInset(asPathRun(family->firstObject())->bounds(), 3, 3);
        bool framesAll = std::all_of(others->begin(), others->end(), [&](QdObject* object) {
            const QdDocxRunPath* run = asPathRun(object);
            return !run || encloses(inner, run->pathFrame);
        });
        // A family that fails the test is not added, and smaller ones are not tried after it.
        if (!framesAll) break;
        result->addObjectsFromArray(family.get());
    }
    return result;
}

// Nothing is skipped here, so the answer can differ from collectIsolatedRectangles, which ignores
// rectangles it has already accepted.
bool isIsolatedRectangle(const QdDocxRunPath* run, const QdArray* runs) {
    return isolatedAmong(run, runs, {});
}

QdRef<QdArray> collectIsolatedRectangles(const QdArray* runs) {
    QdRef<QdArray> result = newArray();
    if (!runs) return result;
    // A rectangle already found isolated no longer counts against later ones.
    std::unordered_set<const QdObject*> isolated;
    for (QdObject* object : *runs) {
        const QdDocxRunPath* run = asPathRun(object);
        // The order of the runs matters. With a small stroked rectangle well inside a large one,
        // the small one is isolated; if it comes first, it is skipped when the large one is tested
        // and both are collected. If the large one comes first, the small one still counts against
        // it.
        if (run && isolatedAmong(run, runs, isolated)) {
            result->addObject(object);
            isolated.insert(object);
        }
    }
    return result;
}
