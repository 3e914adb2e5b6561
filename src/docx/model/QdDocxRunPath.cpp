/*
 * Keeps a painted path, its box and the class of its shape in step. setPath copies the path and
 * derives the box, subpaths and curve flag from it; setPoints classifies the shape from a separate
 * point list but reads the box for the size of rectangles, so the path has to be set first. The
 * box of a stroked path also depends on the description, so updateFrame has to run again when the
 * description arrives after the path. checkRulingSegments can clear the table flag but does not
 * set it.
 */
#include "docx/model/QdDocxRunPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/model/QdDocxGeometryHelpers.h"
#include "foundation/QdGeometryObjects.h"

namespace {

// Indexed by Kind, so the order and number of names must follow the enum.
const char* const kKindNames[] = {"Shape",        "Horizontal Line", "Vertical Line", "Italic Line",
                                  "Small Square", "Small Circle",    "Rectangle",     "Unknow"};

// Two points closer than this on both axes count as one.
constexpr float kDuplicatePointTolerance = 0.001f;
constexpr float kRectangleTolerance = 0.1f;
// A rectangle whose larger side is below this is a small square; below the
// degenerate size it stays a shape.
constexpr double kSmallSquareSize = 7.1;
constexpr double kDegenerateSize = 0.0001;
// A stroked side thinner than this takes the width of the stroke.
constexpr float kThinSide = 0.01f;

// The points of the array with consecutive duplicates dropped.
std::vector<QdPoint> distinctPoints(const QdArray& points) {
    // Each point is compared with the last one kept, not with its neighbour in the input, so small
    // steps add up. Of x 0, 0.0008 and 0.0016 at one height the second is dropped and the third
    // kept. Equal first and last points of a closed outline both stay, as they are not neighbours.
    std::vector<QdPoint> kept;
    kept.reserve(static_cast<size_t>(points.count()));
    for (QdObject* item : points) {
        QdPoint point = static_cast<QdPointClass*>(item)->point;
        if (!kept.empty() && std::fabs(point.x - kept.back().x) <= kDuplicatePointTolerance &&
            std::fabs(point.y - kept.back().y) <= kDuplicatePointTolerance) {
            continue;
        }
        kept.push_back(point);
    }
    return kept;
}

bool hasCurveElement(const QdPath& path) {
    return std::any_of(path.begin(), path.end(), [](const QdPathElement& element) {
        return element.kind == QdPathQuadCurveTo || element.kind == QdPathCurveTo;
    });
}

}  // namespace

QdDocxRunPath::QdDocxRunPath() : path_(QdRef<QdPath>::adopt(new QdPath())) {}

void QdDocxRunPath::setPath(const QdPath* path) {
    // The copy is complete before the old path is released, and path_ is left non-null even for a
    // null argument.
    path_ = QdRef<QdPath>::adopt(path ? (new QdPath())->initWithPath(path) : new QdPath());
    updateFrame();
    subpaths_ = QdRef<QdArray>::adopt(path_->subpaths());
    hasCurves = hasCurveElement(*path_);
}

void QdDocxRunPath::setPoints(const QdArray* points) {
    points_ = QdRef<QdArray>::adopt(points ? (new QdArray())->initWithArray(points) : new QdArray());
    // Stays the answer for an empty list and for points that match none of the tests below.
    kind = Shape;
    if (points_->count() == 0) return;

    std::vector<QdPoint> distinct = distinctPoints(*points_);
    const QdPoint* first = distinct.data();
    const auto count = static_cast<int32_t>(distinct.size());
    // The order matters: points on a horizontal or vertical line are collinear too, so ItalicLine
    // is left for slanted lines only.
    if (pointsShareY(first, count)) {
        kind = HorizontalLine;
    } else if (pointsShareX(first, count)) {
        kind = VerticalLine;
    } else if (pointsCollinear(first, count)) {
        kind = ItalicLine;
    } else if (isAxisAlignedRectangle(first, count, kRectangleTolerance)) {
        // Only the larger side decides, so a small square need not be square: 5 by 2 is a
        // SmallSquare, 5 by 20 a Rectangle.
        double largerSide = std::max(pathFrame.width, pathFrame.height);
        if (largerSide < kDegenerateSize) {
            kind = Shape;
        } else {
            kind = largerSide < kSmallSquareSize ? SmallSquare : Rectangle;
        }
    }
}

void QdDocxRunPath::updateFrame() {
    if (!path_ || path_->count() == 0) {
        pathFrame = QdRect{};
        return;
    }
    pathFrame = path_->boundingBox();
    QdDocxPathInfo* info = pathInfo();
    // A path that is not stroked, or has no path description yet, keeps its plain bounding box.
    if (!info || !info->stroked) return;
    // A vertical line at x 100 with line width 2 has no width of its own and becomes a box from 99
    // to 101. The max keeps a negative line width from giving a negative side.
    if (pathFrame.width < kThinSide) {
        pathFrame.x -= info->lineWidth / 2;
        pathFrame.width = std::max(0.0f, pathFrame.width + info->lineWidth);
    }
    if (pathFrame.height < kThinSide) {
        pathFrame.y -= info->lineWidth / 2;
        pathFrame.height = std::max(0.0f, pathFrame.height + info->lineWidth);
    }
}

void QdDocxRunPath::checkRulingSegments() {
    if (!path_ || !tableCandidate) return;
    // A side counts only inside a subpath: a lineTo after a close, without a
    // new moveTo, has no start of its own and clears the flag.
    bool started = false;
    QdPoint start;
    QdPoint previous;
    for (const QdPathElement& element : *path_) {
        switch (element.kind) {
            case QdPathMoveTo:
                started = true;
                // start is remembered for the side a later close draws; previous moves along with
                // each lineTo.
                start = previous = QdPoint{element.x1, element.y1};
                break;
            case QdPathLineTo:
                if (!started || !isAxisAlignedSegment(previous.x, previous.y, element.x1, element.y1)) {
                    tableCandidate = false;
                } else {
                    previous = QdPoint{element.x1, element.y1};
                }
                break;
            case QdPathQuadCurveTo:
            case QdPathCurveTo:
                tableCandidate = false;
                break;
            case QdPathClose:
                // The closing side is drawn like any other: a slanted one
                // is no ruling line.
                if (started && !isAxisAlignedSegment(previous.x, previous.y, start.x, start.y)) {
                    tableCandidate = false;
                }
                started = false;
                start = previous = QdPoint{};
                break;
            default:
                break;
        }
        // One unsuitable element settles the matter, so the rest of the path is not looked at.
        if (!tableCandidate) return;
    }
}

void QdDocxRunPath::writeText(QdTextFileWriter*, bool) {}

// The order of the calls counts. setPath computes the box before the description is there, hence
// the second updateFrame after setPictInfo. kind and hasCurves come last because setPoints and
// setPath derive them anew and would replace a kind that was assigned from outside, such as by
// merging.
QdDocxRunPath* QdDocxRunPath::copy() const {
    auto* run = new QdDocxRunPath();
    copyRunFieldsTo(run);
    if (clipPaths) run->clipPaths = QdRef<QdArray>::adopt((new QdArray())->initWithArray(clipPaths.get()));
    run->setPath(path_.get());
    run->setPoints(points_.get());
    run->setPictInfo(pictInfo());
    run->updateFrame();
    run->kind = kind;
    run->hasCurves = hasCurves;
    run->tableCandidate = tableCandidate;
    return run;
}

const char* QdDocxRunPath::className() const {
    return "QdDocxRunPath";
}

// Null both for a run without a description and for one with another kind of description, so
// callers test the result.
QdDocxPathInfo* QdDocxRunPath::pathInfo() const {
    return dynamic_cast<QdDocxPathInfo*>(pictInfo());
}

const char* QdDocxRunPath::kindName(int32_t kind) {
    if (kind < Shape || kind > Unknown) return kKindNames[Unknown];
    return kKindNames[kind];
}
