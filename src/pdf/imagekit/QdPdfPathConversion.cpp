/*
 * Converts paths between the PDF form (PdfPath, made of subpaths), the QdPath form (a list of
 * elements) and the platform's drawing path, and tests content against a set of clip paths. Clips
 * converted by QdPdfCreateClipPathArray have the form that QdPdfClipIsContentVisibleInClipContext
 * reads: each QdPath carries its own transform, which is applied only when its box in the page is
 * worked out. The converters answer null for a null path.
 */
#include "pdf/imagekit/QdPdfPathConversion.h"

#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "pdf/graphics/ClipPathRing.h"
#include "pdf/graphics/PdfPath.h"
#include "platform/QdGraphicsPath.h"

namespace {

// With needTwoPoints a subpath that is a lone point is dropped. Even without it the minimum is 1,
// because the converters read point 0 unchecked.
int minimumPointCount(bool needTwoPoints) {
    return needTwoPoints ? 2 : 1;
}

QdPoint pointOf(const PdfSubpath& subpath, int i) {
    return {static_cast<float>(subpath.getX(i)), static_cast<float>(subpath.getY(i))};
}

// Whether point i starts a cubic segment that the subpath holds whole.
bool startsCurve(const PdfSubpath& subpath, int i) {
    // A curve takes points i, i + 1 and i + 2. With 4 points, one starting at 1 is whole; one
    // starting at 2 would need point 4, so its points are drawn as lines instead.
    return subpath.isCurve(i) && i + 2 < subpath.getPointCount();
}

// Needs at least one point, which the caller's minimum count ensures. The coordinates go in as
// stored, without the subpath's matrix.
void appendSubpath(QdPath& path, const PdfSubpath& subpath) {
    const QdPoint first = pointOf(subpath, 0);
    path.moveTo(first.x, first.y);
    for (int i = 1; i < subpath.getPointCount();) {
        if (startsCurve(subpath, i)) {
            const QdPoint c1 = pointOf(subpath, i), c2 = pointOf(subpath, i + 1), end = pointOf(subpath, i + 2);
            path.curveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
            i += 3;
        } else {
            const QdPoint point = pointOf(subpath, i);
            path.lineTo(point.x, point.y);
            ++i;
        }
    }
    if (subpath.isClosed()) path.closePath();
}

// Overlap of the content with a clip box along one axis. Content without
// extent (a hairline's box) meets the box when it lies within it; content
// with extent must overlap it by a positive length.
bool spansMeet(float start, float length, float boxStart, float boxLength) {
    // Content from 10 to 20 does not meet a box that starts at 20, but a hairline at exactly 20
    // does.
    if (length > 0) return start < boxStart + boxLength && boxStart < start + length;
    return start >= boxStart && start <= boxStart + boxLength;
}

bool contentMeetsBox(QdRect content, QdRect box) {
    return spansMeet(content.x, content.width, box.x, box.width) &&
           spansMeet(content.y, content.height, box.y, box.height);
}

QdRect normalised(QdRect rect) {
    // Moves the origin to the other edge so that the same area is covered: x 50 with width -20
    // becomes x 30 with width 20.
    if (rect.width < 0) rect = {rect.x + rect.width, rect.y, -rect.width, rect.height};
    if (rect.height < 0) rect = {rect.x, rect.y + rect.height, rect.width, -rect.height};
    return rect;
}

QdRect clipBoxInPage(const QdPath& clipPath, QdMatrix pageTransform) {
    // The order matters: the clip's own transform applies first, then the page's.
    const QdMatrix m = multiplyMatrices(clipPath.transform, pageTransform);
    QdRef<QdPath> mapped = QdRef<QdPath>::adopt(clipPath.transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
    return mapped->boundingBox();
}

// Closes the figure as GraphicsPathFromQdPath's closeAll asks: back to its
// start first when it ends elsewhere. A figure closed already stays as it is.
void closeFigureAtStart(QdGraphicsPath& path, QdPoint current, QdPoint start) {
    // Without an open figure there is nothing to close, and a line added here would begin a stray
    // one.
    if (!path.hasOpenFigure()) return;
    if (!(current == start)) path.addLine(current, start);
    path.closeFigure();
}

}  // namespace

QdPath* QdPdfCreateQdPathFromPath(const PdfPath* pdfPath, bool needTwoPoints) {
    if (!pdfPath) return nullptr;
    auto* path = new QdPath;
    for (int s = 0; s < pdfPath->getSubpathCount(); ++s) {
        const PdfSubpath& subpath = pdfPath->getSubpath(s);
        if (subpath.getPointCount() < minimumPointCount(needTwoPoints)) continue;
        // A QdPath has one fill mode and one transform for all its subpaths, so those of the last
        // subpath converted are the ones that stand.
        path->fillMode = subpath.getFillRule() == clipEvenOdd ? QdFillEvenOdd : QdFillNonZero;
        path->transform = matrixFromDoubles(subpath.getCTM().data());
        appendSubpath(*path, subpath);
    }
    return path;
}

QdArray* QdPdfCreateClipPathArray(const ClipPathRing* clipPaths, bool needTwoPoints) {
    if (!clipPaths) return nullptr;
    auto* array = new QdArray;
    for (int i = 0; i < clipPaths->count(); ++i) {
        // A ring entry without usable subpaths still adds an empty path, so array positions match
        // ring positions. The visibility test treats such a path as clipping nothing.
        QdRef<QdPath> path = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(&clipPaths->at(i), needTwoPoints));
        array->addObject(path.get());
    }
    return array;
}

// Only the elements are carried over: the fill mode and the transform of the QdPath are left
// behind, and a caller that needs them must apply them itself.
std::unique_ptr<PdfPath> QdPdfCreatePathFromQdPath(const QdPath* qdPath) {
    if (!qdPath) return nullptr;
    auto path = std::make_unique<PdfPath>();
    for (const QdPathElement& e : *qdPath) {
        switch (e.kind) {
            case QdPathMoveTo:
                path->moveTo(e.x1, e.y1);
                break;
            case QdPathLineTo:
                path->lineTo(e.x1, e.y1);
                break;
            case QdPathQuadCurveTo:
                // The end point serves as second control point too; GraphicsPathFromQdPath maps
                // this element in the same way, so both results have the same shape.
                path->curveTo(e.x1, e.y1, e.x2, e.y2, e.x2, e.y2);
                break;
            case QdPathCurveTo:
                path->curveTo(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
                break;
            case QdPathClose:
                path->closePath();
                break;
            default:
                break;
        }
    }
    return path;
}

bool QdPdfClipIsContentVisibleInClipContext(float width, float height, QdMatrix pageTransform, const QdArray* clipPaths,
                                            QdRect contentRect, bool* outAllRectangles, bool* outNoClipNeeded) {
    // Both answers are set before the first return, so a caller never reads an old value after a
    // false result.
    if (outAllRectangles) *outAllRectangles = false;
    if (outNoClipNeeded) *outNoClipNeeded = false;
    const QdRect context{0, 0, width, height};
    if (!rectsIntersect(contentRect, context)) return false;

    bool allRectangles = true;
    if (outAllRectangles) *outAllRectangles = true;
    QdRect accumulated = context;
    const QdRect content = normalised(contentRect);
    if (clipPaths) {
        for (QdObject* item : *clipPaths) {
            // The cast is unchecked: the array must hold nothing but QdPath objects.
            auto* clipPath = static_cast<QdPath*>(item);
            if (!clipPath->isRectangle(0.1f)) {
                allRectangles = false;
                if (outAllRectangles) *outAllRectangles = false;
            }
            const QdRect box = clipBoxInPage(*clipPath, pageTransform);
            // Starts as the whole page and shrinks with each clip, so in the end it bounds what
            // all of them together let through.
            accumulated = rectIntersection(accumulated, box);
            if (box.width > 0 && box.height > 0) {
                // Each clip is tested by its bounding box alone. False therefore means surely
                // hidden, while content beside a slanted clip's outline but inside its box still
                // passes as visible.
                if (!contentMeetsBox(content, box)) return false;
            } else if (clipPath->count() > 0) {
                // A clip drawn round no area at all (a form whose bounding
                // box is [0 0 0 0]) hides everything painted under it; a
                // clip path with nothing in it clips nothing.
                return false;
            }
        }
    }
    // The last answer is worked out only when both outputs are asked for.
    if (!outAllRectangles || !outNoClipNeeded) return true;
    // The box of a clip that is not a rectangle does not prove that content inside it is
    // uncovered, so such clips are dismissed only for content below 5.1 on both sides. The
    // containment test that follows allows 2 units of overhang: content from -1 to 101 still fits
    // a clip from 0 to 100.
    if (!allRectangles && (content.width >= 5.1f || content.height >= 5.1f)) return true;
    *outNoClipNeeded = rectContainsRect(rectInset(accumulated, -2, -2), content);
    return true;
}

// The path's transform is not applied here; the points come out in the path's own coordinates.
std::unique_ptr<QdGraphicsPath> GraphicsPathFromQdPath(const QdPath* qdPath, bool closeAll) {
    if (!qdPath) return nullptr;
    auto path = std::make_unique<QdGraphicsPath>(qdPath->fillMode == QdFillEvenOdd ? QdGraphicsFillMode::Alternate
                                                                                   : QdGraphicsFillMode::Winding);
    QdPoint current, start;
    for (const QdPathElement& e : *qdPath) {
        switch (e.kind) {
            case QdPathMoveTo:
                // A new figure is about to start, so the one before it has to be closed now, while
                // `current` and `start` still describe it.
                if (closeAll) closeFigureAtStart(*path, current, start);
                path->startFigure();
                current = start = {e.x1, e.y1};
                break;
            case QdPathLineTo:
                path->addLine(current, {e.x1, e.y1});
                // The end is read back from the path, so the next segment starts where the path
                // really stands.
                path->lastPoint(current);
                break;
            case QdPathQuadCurveTo:
                path->addBezier(current, {e.x1, e.y1}, {e.x2, e.y2}, {e.x2, e.y2});
                path->lastPoint(current);
                break;
            case QdPathCurveTo:
                path->addBezier(current, {e.x1, e.y1}, {e.x2, e.y2}, {e.x3, e.y3});
                path->lastPoint(current);
                break;
            case QdPathClose:
                path->closeFigure();
                break;
            default:
                break;
        }
    }
    // No move follows the last figure, so the loop has not closed it.
    if (closeAll) closeFigureAtStart(*path, current, start);
    return path;
}

// The fill mode is fixed at Alternate, and neither the subpaths' fill rules nor their matrices are
// read, unlike in QdPdfCreateQdPathFromPath.
std::unique_ptr<QdGraphicsPath> GraphicsPathFromPdfPath(const PdfPath* pdfPath, bool needTwoPoints) {
    if (!pdfPath) return nullptr;
    auto path = std::make_unique<QdGraphicsPath>(QdGraphicsFillMode::Alternate);
    for (int s = 0; s < pdfPath->getSubpathCount(); ++s) {
        const PdfSubpath& subpath = pdfPath->getSubpath(s);
        if (subpath.getPointCount() < minimumPointCount(needTwoPoints)) continue;
        path->startFigure();
        for (int i = 1; i < subpath.getPointCount();) {
            if (startsCurve(subpath, i)) {
                // Point i - 1 is where the previous segment ended: a curve on points 1 to 3 moves
                // i to 4, and the next segment starts from point 3.
                path->addBezier(pointOf(subpath, i - 1), pointOf(subpath, i), pointOf(subpath, i + 1),
                                pointOf(subpath, i + 2));
                i += 3;
            } else {
                path->addLine(pointOf(subpath, i - 1), pointOf(subpath, i));
                ++i;
            }
        }
        if (subpath.isClosed()) path->closeFigure();
    }
    return path;
}

bool isRectFEqual(QdRect a, QdRect b) {
    // No tolerance is added, so rectangles that differ by a rounding error need not count as
    // equal.
    return a == b;
}
