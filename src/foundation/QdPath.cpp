/*
 * Stores a path as one growing block of elements, answers geometric questions about it and writes
 * it out as text. The building calls add through append(), which makes room with
 * reserveElements(); lines, curves and closes are refused while the path is empty, so a moveTo has
 * to come first. The questions and writers walk the elements in order and treat a moveTo as the
 * start of a new subpath. Two results are kept between calls, the shape and the orientation, with
 * 0 meaning not known yet.
 */
#include "foundation/QdPath.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/QdArray.h"
#include "foundation/QdDiagnostics.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

// The largest element block the path asks for (about 2 GiB); beyond it the
// process ends with "Bogus memory allocation size".
constexpr int64_t kMaxElements = 76695843;
constexpr int32_t kFirstCapacity = 32;
// Stored in shape_ once isRectangle() has said yes; with 0 there the elements have to be examined.
constexpr int32_t kRectangleShape = 5;

// pathDescription stops adding elements once its text passes this length.
constexpr size_t kDescriptionLimit = 9216;

QdPoint firstPoint(const QdPathElement& e) {
    return {e.x1, e.y1};
}

bool isCurve(const QdPathElement& e) {
    return e.kind == QdPathCurveTo || e.kind == QdPathQuadCurveTo;
}

// Compares each axis by itself, limit included: (0, 0) and (3, 3) are within 3 of each other
// although they lie about 4.24 apart.
bool within(QdPoint p, QdPoint q, float tolerance) {
    return std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
}

// How many of an element's three points it uses.
int32_t pointCount(int32_t kind) {
    // A close falls to the default: it stores coordinates but uses none, so applyTransform() and
    // boundingBox() pass over it.
    switch (kind) {
        case QdPathMoveTo:
        case QdPathLineTo:
            return 1;
        case QdPathQuadCurveTo:
            return 2;
        case QdPathCurveTo:
            return 3;
        default:
            return 0;
    }
}

// The slope used by isBent: 0 for a step that is nearly horizontal or
// vertical.
float bendSlope(QdPoint from, QdPoint to) {
    float dx = to.x - from.x;
    float dy = to.y - from.y;
    // Keeps out division by zero and huge slopes. Horizontal and vertical steps both answer 0, so
    // a right-angled turn between them shows no difference in slope.
    if (std::fabs(dx) < 0.1f || std::fabs(dy) < 0.1f) return 0;
    return dy / dx;
}

double scaled(float value, float scale) {
    return static_cast<double>(value * scale);
}

QdPath* emptyPathLike(const QdPath* path) {
    auto* copy = new QdPath;
    copy->fillMode = path->fillMode;
    copy->transform = path->transform;
    return copy;
}

}  // namespace

QdPath::QdPath() {
    debugLog("QdPath QdPath()");
}

QdPath::~QdPath() {
    debugLog("QdPath ~QdPath()");
    free(elements_);
}

// Returns the path itself so that it can follow `new` directly. The tag is not taken over; copy()
// adds it.
QdPath* QdPath::initWithPath(const QdPath* other) {
    elements_ = static_cast<QdPathElement*>(
        reallocArrayOrExit(elements_, other->capacity_, sizeof(QdPathElement), kMaxElements));
    // An empty path may have no block, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (other->count_ > 0) memcpy(elements_, other->elements_, sizeof(QdPathElement) * other->count_);
    count_ = other->count_;
    capacity_ = other->capacity_;
    lastMoveTo_ = other->lastMoveTo_;
    fillMode = other->fillMode;
    transform = other->transform;
    shape_ = other->shape_;
    // Left unknown so that the copy works it out from its own elements: transformedCopy() changes
    // them right after this call, and a mirroring transform reverses the direction.
    orientation_ = 0;
    return this;
}

// Makes room for n more elements; a negative n counts as 0. Capacity doubles, so an empty path
// without a block that is asked for 100 goes through 32 and 64 to 128. The arithmetic is done in
// 64 bits so that it cannot wrap before the size is checked against kMaxElements.
void QdPath::reserveElements(int32_t n) {
    // Cleared even when the block is already large enough, because append() relies on this call to
    // drop the kept shape.
    shape_ = 0;
    int64_t needed = static_cast<int64_t>(count_) + (n > 0 ? n : 0);
    if (capacity_ >= needed) return;
    int64_t capacity = capacity_ > 0 ? capacity_ : kFirstCapacity;
    while (capacity < needed) capacity *= 2;
    elements_ =
        static_cast<QdPathElement*>(reallocArrayOrExit(elements_, capacity, sizeof(QdPathElement), kMaxElements));
    capacity_ = static_cast<int32_t>(capacity);
}

// `element` must not refer into elements_: growing can move the block before the element is read.
void QdPath::append(const QdPathElement& element) {
    reserveElements(1);
    // Taken before count_ grows, so it is the index the new element is about to get.
    if (element.kind == QdPathMoveTo) lastMoveTo_ = count_;
    elements_[count_++] = element;
}

bool QdPath::endsWith(int32_t kind) const {
    return count_ > 0 && elements_[count_ - 1].kind == kind;
}

// Answers true when an element was added and false when the point merely replaced the pending one.
bool QdPath::moveTo(float x, float y) {
    if (endsWith(QdPathMoveTo)) {
        // A moveTo right after another only moves the pen: the later point is
        // where the next segment starts, so it replaces the pending one.
        QdPathElement& pending = elements_[count_ - 1];
        pending.x1 = x;
        pending.y1 = y;
        // This branch does not pass through append(), so it has to drop the shape itself.
        shape_ = 0;
        return false;
    }
    append({QdPathMoveTo, x, y, 0, 0, 0, 0});
    return true;
}

bool QdPath::lineTo(float x, float y) {
    if (count_ == 0) return false;
    append({QdPathLineTo, x, y, 0, 0, 0, 0});
    return true;
}

bool QdPath::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (count_ == 0) return false;
    append({QdPathCurveTo, x1, y1, x2, y2, x3, y3});
    return true;
}

bool QdPath::closePath() {
    if (count_ == 0) return false;
    // Closing twice succeeds without adding a second close.
    if (endsWith(QdPathClose)) return true;
    // Copied by value, since append() may move the block that a reference would point into.
    QdPathElement close = elements_[count_ - 1];
    close.kind = QdPathClose;
    append(close);
    return true;
}

void QdPath::applyTransform(float a, float b, float c, float d, float tx, float ty) {
    // Maps in place, so the new x waits in a local while y still needs the old one. With a=0, b=1,
    // c=-1, d=0 and no offset, (1, 0) becomes (0, 1); storing x first would give (0, 0).
    auto map = [&](float& x, float& y) {
        float mappedX = a * x + c * y + tx;
        y = b * x + d * y + ty;
        x = mappedX;
    };
    for (int32_t i = 0; i < count_; ++i) {
        QdPathElement& e = elements_[i];
        int32_t points = pointCount(e.kind);
        if (points >= 1) map(e.x1, e.y1);
        if (points >= 2) map(e.x2, e.y2);
        if (points >= 3) map(e.x3, e.y3);
    }
    shape_ = 0;
}

QdPath* QdPath::transformedCopy(float a, float b, float c, float d, float tx, float ty) const {
    QdPath* copy = (new QdPath)->initWithPath(this);
    copy->applyTransform(a, b, c, d, tx, ty);
    return copy;
}

// Control points count like end points, so the box encloses a curve but may be larger than it. A
// cubic from (0, 0) through (0, 10) and (10, 10) to (10, 0) gives a height of 10, though the curve
// itself reaches 7.5. An empty path gives an empty rectangle.
QdRect QdPath::boundingBox() const {
    if (count_ == 0) return {};
    float minX = elements_[0].x1, minY = elements_[0].y1, maxX = minX, maxY = minY;
    for (int32_t i = 1; i < count_; ++i) {
        const QdPathElement& e = elements_[i];
        const QdPoint points[3] = {{e.x1, e.y1}, {e.x2, e.y2}, {e.x3, e.y3}};
        for (int32_t k = 0; k < pointCount(e.kind); ++k) {
            minX = std::fmin(minX, points[k].x);
            minY = std::fmin(minY, points[k].y);
            maxX = std::fmax(maxX, points[k].x);
            maxY = std::fmax(maxY, points[k].y);
        }
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Collects corners, dropping a line's point that lies within the tolerance of the previous corner,
// then tests whether the sides run along the axes. Four elements are the least that can work, a
// move and three lines. Any curve rules the path out. A yes is kept in shape_ until the elements
// change.
bool QdPath::isRectangle(float tolerance) {
    if (shape_ == kRectangleShape) return true;
    if (count_ < 4 || count_ > 8) return false;
    QdPoint corners[8];
    int32_t n = 0;
    for (const QdPathElement& e : *this) {
        if (isCurve(e)) return false;
        // Goes on without storing, so that corners stays within its eight slots while later
        // elements are still checked for curves.
        if (n == 8) continue;
        if (e.kind == QdPathClose) {
            if (n > 0) corners[n++] = corners[0];
        } else if (n == 0) {
            if (e.kind == QdPathMoveTo) corners[n++] = firstPoint(e);
        } else if (!within(firstPoint(e), corners[n - 1], tolerance)) {
            corners[n++] = firstPoint(e);
        }
    }
    if (n < 4) return false;
    auto below = [tolerance](float a, float b) { return std::fabs(a - b) < tolerance; };
    const QdPoint* p = corners;
    // The first side may run either way, hence two patterns. (0, 0), (10, 0), (10, 5), (0, 5) fits
    // this one: equal y, equal x, equal y, and back to the first x.
    bool horizontalFirst =
        below(p[0].y, p[1].y) && below(p[1].x, p[2].x) && below(p[2].y, p[3].y) && below(p[3].x, p[0].x);
    bool verticalFirst =
        below(p[0].x, p[1].x) && below(p[1].y, p[2].y) && below(p[2].x, p[3].x) && below(p[3].y, p[0].y);
    if (!horizontalFirst && !verticalFirst) return false;
    shape_ = kRectangleShape;
    return true;
}

// Looks for a change of slope along straight segments; a path with a curve answers false. Each
// moveTo clears the points, so the comparison runs on the last subpath.
bool QdPath::isBent(float tolerance) const {
    if (count_ < 3) return false;
    std::vector<QdPoint> points;
    QdPoint start;
    for (const QdPathElement& e : *this) {
        if (isCurve(e)) return false;
        if (e.kind == QdPathMoveTo) {
            points.clear();
            start = firstPoint(e);
            points.push_back(start);
        } else if (e.kind == QdPathLineTo) {
            points.push_back(firstPoint(e));
        } else if (e.kind == QdPathClose) {
            points.push_back(start);
        }
    }
    if (points.size() < 3) return false;
    QdPoint anchor = points[0];
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        QdPoint q = points[i];
        QdPoint before = points[i - 1];
        float dx = std::fabs(q.x - anchor.x);
        float dy = std::fabs(q.y - anchor.y);
        if (dx > tolerance || dy > tolerance) {
            // With a tolerance of 1, a first step from (0, 0) to (10, 10) compares slope 0 with 1
            // and answers true if a third point follows. A staircase of horizontal and vertical
            // steps compares 0 with 0 and goes on.
            if (std::fabs(bendSlope(before, anchor) - bendSlope(anchor, q)) > 0.1f) return true;
            // The anchor advances after a step longer than the tolerance; shorter steps leave it
            // in place unless they are nearly straight along an axis.
            anchor = q;
        } else if (dx < 0.01f || dy < 0.01f) {
            anchor = q;
        }
    }
    return false;
}

// Tests after each added point whether the polyline so far contains a closed triangle, and stops
// at the first yes. Only straight paths of three to six elements qualify.
bool QdPath::isSmallClosedShape() const {
    if (count_ <= 2 || count_ >= 7) return false;
    constexpr int32_t kMaxPoints = 7;
    QdPoint points[kMaxPoints];
    int32_t n = 0;
    QdPoint start;
    auto appended = [&](QdPoint p) {
        points[n++] = p;
        // A closed triangle takes four points, the last one back at the first, so fewer are not
        // tested.
        return n >= 4 && polylineHasClosedTriangle(points, n, 1.5f);
    };
    for (const QdPathElement& e : *this) {
        if (isCurve(e)) return false;
        if (e.kind == QdPathMoveTo) {
            start = firstPoint(e);
            n = 0;
            if (appended(start)) return true;
        } else if (e.kind == QdPathClose) {
            // A close counts as a line back to the subpath's start.
            if (n >= 1 && n < kMaxPoints && appended(start)) return true;
        } else if (e.kind == QdPathLineTo && n >= 1 && n < kMaxPoints && !within(firstPoint(e), points[n - 1], 0.01f)) {
            if (appended(firstPoint(e))) return true;
        }
    }
    return false;
}

// Sums over the edges, with the modulo joining the last point to the first, a value whose size is
// twice the enclosed area and whose sign is the direction. (0, 0), (1, 0), (1, 1), (0, 1) gives -2
// and so 2; the reverse order gives 2 and so 1. A zero sum also answers 2.
int32_t pathOrientation(const QdPoint* points, int32_t count) {
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const QdPoint& p = points[i];
        const QdPoint& q = points[(i + 1) % count];
        sum += (static_cast<double>(q.y) + p.y) * (static_cast<double>(q.x) - p.x);
    }
    return sum > 0 ? 1 : 2;
}

// Answers 1 or 2 when the subpaths agree, as pathOrientation() defines them, and 3 when they
// differ. The result is kept, so later calls do not walk the elements.
int32_t QdPath::orientation() {
    if (orientation_ != 0) return orientation_;
    try {
        std::vector<QdPoint> subpath;
        subpath.reserve(static_cast<size_t>(count_));
        QdPoint start;
        // Merges one subpath into the answer: the first direction is stored, an equal one changes
        // nothing, a different one makes it 3. Nothing later can change a 3, so the walk may end
        // there.
        auto finish = [&]() {
            int32_t o = pathOrientation(subpath.data(), static_cast<int32_t>(subpath.size()));
            if (orientation_ == 0) orientation_ = o;
            if (orientation_ != o) orientation_ = 3;
            return orientation_ == 3;
        };
        for (const QdPathElement& e : *this) {
            if (e.kind == QdPathMoveTo) {
                if (!subpath.empty() && finish()) return orientation_;
                subpath.clear();
                start = firstPoint(e);
                subpath.push_back(start);
            } else if (e.kind == QdPathClose) {
                subpath.push_back(start);
            } else {
                subpath.push_back(firstPoint(e));
            }
        }
        // The last subpath has no moveTo after it to finish it. An empty path arrives here with no
        // points and gets 2.
        finish();
    } catch (const std::bad_alloc&) {
        // An earlier subpath may already have stored its direction; resetting it lets a later call
        // start over instead of returning a partial answer.
        orientation_ = 0;
    }
    return orientation_;
}

const char* QdPath::pathDescription() const {
    // One text per thread: the answer stays valid until the same thread asks
    // again, and threads describing paths at once never share a buffer.
    thread_local std::string kept;
    QdRef<QdString> text = QdRef<QdString>::adopt(new QdString);
    for (const QdPathElement& e : *this) {
        // Tested before each element, so the text can pass the limit by one element, and the fill
        // mode and box still follow.
        if (static_cast<size_t>(text->byteLength()) > kDescriptionLimit) break;
        double x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2, x3 = e.x3, y3 = e.y3;
        switch (e.kind) {
            case QdPathMoveTo:
                // The very first move has no blank in front of it.
                text->appendFormat(text->byteLength() == 0 ? "moveTo(%f, %f)" : " moveTo(%f, %f)", x1, y1);
                break;
            case QdPathLineTo:
                text->appendFormat(" lineTo(%f, %f)", x1, y1);
                break;
            case QdPathQuadCurveTo:
                text->appendFormat(" quadCurveTo(%f, %f)(%f, %f)", x1, y1, x2, y2);
                break;
            case QdPathCurveTo:
                text->appendFormat(" curveTo(%f, %f)(%f, %f)(%f, %f)", x1, y1, x2, y2, x3, y3);
                break;
            case QdPathClose:
                text->appendFormat(" close()");
                break;
        }
    }
    if (text->byteLength() == 0) text->appendFormat("(null path)");
    text->appendFormat(fillMode == QdFillEvenOdd ? " fillMode(EO)" : " fillMode(Normal)");
    QdRect box = boundingBox();
    text->appendFormat(" boundingBox(%f, %f, %f, %f)", static_cast<double>(box.x), static_cast<double>(box.y),
                       static_cast<double>(box.width), static_cast<double>(box.height));
    kept.assign(text->UTF8String());
    return kept.c_str();
}

// Gives an array with one path per moveTo, which the caller owns. Each new path takes the fill
// mode and transform of this one.
QdArray* QdPath::subpaths() const {
    auto* array = new QdArray;
    QdRef<QdPath> current;
    for (const QdPathElement& e : *this) {
        if (e.kind == QdPathMoveTo) {
            current = QdRef<QdPath>::adopt(emptyPathLike(this));
            current->moveTo(e.x1, e.y1);
            // Added while it holds just its move; the following segments go into the same object
            // through `current`.
            array->addObject(current.get());
        } else if (!current) {
            continue;
        } else if (e.kind == QdPathLineTo) {
            current->lineTo(e.x1, e.y1);
        } else if (e.kind == QdPathQuadCurveTo) {
            current->curveTo(e.x1, e.y1, e.x2, e.y2, e.x2, e.y2);
        } else if (e.kind == QdPathCurveTo) {
            current->curveTo(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
        } else if (e.kind == QdPathClose) {
            current->closePath();
        }
    }
    return array;
}

// Splits like subpaths(), but answers null as soon as it meets a curve, a slanted line or a line
// before any move. The caller owns the array it gets.
QdArray* QdPath::splitSubpaths(bool closeEach) const {
    QdRef<QdArray> array = QdRef<QdArray>::adopt(new QdArray);
    QdRef<QdPath> current;
    for (const QdPathElement& e : *this) {
        if (e.kind == QdPathMoveTo) {
            if (current && closeEach) current->closePath();
            current = QdRef<QdPath>::adopt(emptyPathLike(this));
            current->moveTo(e.x1, e.y1);
            array->addObject(current.get());
        } else if (e.kind == QdPathLineTo) {
            if (!current) return nullptr;
            const QdPathElement& last = current->elementAtIndex(current->count() - 1);
            // One coordinate must stay nearly the same: from (0, 0), a line to (10, 0.005) passes
            // and one to (3, 4) does not.
            bool straight = std::fabs(e.x1 - last.x1) < 0.01f || std::fabs(e.y1 - last.y1) < 0.01f;
            if (!straight) return nullptr;
            current->lineTo(e.x1, e.y1);
        } else if (e.kind == QdPathClose) {
            if (current) current->closePath();
        } else {
            return nullptr;
        }
    }
    // Hands the reference to the caller; on the null returns above, the holder gives the partly
    // filled array back.
    return array.take();
}

// Writes rounded whole numbers, so the scale decides how much precision survives: at scale 10, a
// move to (1.26, 2) and a line to (3, 4) give "m13,20l30,40". The caller owns the string.
QdString* QdPath::vmlPathString(float scale) const {
    auto* text = new QdString;
    const QdPathElement* pendingMove = nullptr;
    auto writeMove = [&]() {
        if (!pendingMove) return;
        text->appendFormat("m%0.0f,%0.0f", scaled(pendingMove->x1, scale), scaled(pendingMove->y1, scale));
        pendingMove = nullptr;
    };
    for (const QdPathElement& e : *this) {
        switch (e.kind) {
            case QdPathMoveTo:
                // Held back until a segment needs it, so a move that no segment follows leaves no
                // output.
                pendingMove = &e;
                break;
            case QdPathLineTo:
                writeMove();
                text->appendFormat("l%0.0f,%0.0f", scaled(e.x1, scale), scaled(e.y1, scale));
                break;
            case QdPathQuadCurveTo:
                writeMove();
                text->appendFormat("c%0.0f,%0.0f,%0.0f,%0.0f", scaled(e.x1, scale), scaled(e.y1, scale),
                                   scaled(e.x2, scale), scaled(e.y2, scale));
                break;
            case QdPathCurveTo:
                writeMove();
                text->appendFormat("c%0.0f,%0.0f,%0.0f,%0.0f,%0.0f,%0.0f", scaled(e.x1, scale), scaled(e.y1, scale),
                                   scaled(e.x2, scale), scaled(e.y2, scale), scaled(e.x3, scale), scaled(e.y3, scale));
                break;
            case QdPathClose:
                text->appendFormat("x");
                break;
        }
    }
    return text;
}

// Works like vmlPathString(), with a held-back move, but separates the commands with blanks. At
// scale 1, a move to (1, 2), a line to (3, 4) and a close give "M 1.0000 2.0000 L 3.0000 4.0000 Z
// ", trailing blank included.
QdString* QdPath::svgPathString(float scale) const {
    auto* text = new QdString;
    const QdPathElement* pendingMove = nullptr;
    // A cubic follows the move without a blank.
    auto writeMove = [&](bool beforeCubic) {
        if (!pendingMove) return;
        double x = scaled(pendingMove->x1, scale), y = scaled(pendingMove->y1, scale);
        if (beforeCubic)
            text->appendFormat("M %0.4f %0.4f", x, y);
        else
            text->appendFormat("M %0.4f %0.4f ", x, y);
        pendingMove = nullptr;
    };
    for (const QdPathElement& e : *this) {
        switch (e.kind) {
            case QdPathMoveTo:
                pendingMove = &e;
                break;
            case QdPathLineTo:
                writeMove(false);
                text->appendFormat("L %0.4f %0.4f ", scaled(e.x1, scale), scaled(e.y1, scale));
                break;
            case QdPathQuadCurveTo:
                writeMove(false);
                text->appendFormat("Q %0.0f %0.0f %0.0f %0.0f ", scaled(e.x1, scale), scaled(e.y1, scale),
                                   scaled(e.x2, scale), scaled(e.y2, scale));
                break;
            case QdPathCurveTo:
                // The missing blank still parses, because in SVG path data a command letter ends
                // the number before it.
                writeMove(true);
                text->appendFormat("C %0.4f %0.4f %0.4f %0.4f %0.4f %0.4f ", scaled(e.x1, scale), scaled(e.y1, scale),
                                   scaled(e.x2, scale), scaled(e.y2, scale), scaled(e.x3, scale), scaled(e.y3, scale));
                break;
            case QdPathClose:
                text->appendFormat("Z ");
                break;
        }
    }
    return text;
}

QdObject* QdPath::copy() const {
    QdPath* path = (new QdPath)->initWithPath(this);
    path->tag = tag;
    return path;
}

const char* QdPath::className() const {
    return "QdPath";
}
