#include "docx/tables/QdDocxTableParser.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableLine.h"
#include "foundation/QdPath.h"

namespace {

// Segments shorter than this are marks, not ruling lines.
constexpr float kShortestLine = 1.0f;
// Beyond this a coordinate is no place on any page: such a segment (and one
// with an infinite or NaN end) is dropped before the later steps sort and
// truncate coordinates.
constexpr float kFarthestCoordinate = 1.0e6f;

// Coordinates are compared at hundredths of a point.
float roundedToHundredths(float value) {
    return std::roundf(value * 100) / 100;
}

QdPoint roundedPoint(float x, float y) {
    return {roundedToHundredths(x), roundedToHundredths(y)};
}

bool isOnPage(QdPoint point) {
    return std::fabs(point.x) <= kFarthestCoordinate && std::fabs(point.y) <= kFarthestCoordinate;
}

// Cuts the path into lines and stops once the list holds more than `most`.
class PathCutter {
public:
    PathCutter(QdArray* lines, int64_t most) : lines_(lines), most_(most) {}

    // False once the list holds more than `most` lines.
    bool cut(const QdPath& path) {
        for (const QdPathElement& element : path) {
            switch (element.kind) {
                case QdPathMoveTo:
                    started_ = true;
                    start_ = current_ = roundedPoint(element.x1, element.y1);
                    break;
                case QdPathLineTo: {
                    const QdPoint next = roundedPoint(element.x1, element.y1);
                    if (started_) addLine(current_, next);
                    current_ = next;
                    break;
                }
                case QdPathClose:
                    if (started_) addLine(current_, start_);
                    restart();
                    break;
                case QdPathQuadCurveTo:
                case QdPathCurveTo:
                    restart();
                    break;
                default:
                    break;
            }
            if (lines_->count() > most_) return false;
        }
        return true;
    }

private:
    void restart() {
        started_ = false;
        start_ = current_ = QdPoint{};
    }

    void addLine(QdPoint from, QdPoint to) {
        if (!isOnPage(from) || !isOnPage(to)) return;
        if (!(segmentLength(from.x, from.y, to.x, to.y) > kShortestLine)) return;
        QdRef<QdDocxTableLine> line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
        line->x1 = from.x;
        line->y1 = from.y;
        line->x2 = to.x;
        line->y2 = to.y;
        lines_->addObject(line.get());
    }

    QdArray* lines_;
    int64_t most_;
    bool started_ = false;
    QdPoint start_;
    QdPoint current_;
};

}  // namespace

const char* QdDocxTableParser::className() const {
    return "QdDocxTableParser";
}

void QdDocxTableParser::reset() {
    pageBorderKind = 0;
    pageBorders = makeEmptyBorders();
    pageFrameLines = newArray();
    candidatePaths = newArray();
    rulingLines = newArray();
}

QdRef<QdArray> QdDocxTableParser::collectRulingLines() {
    QdRef<QdArray> lines = newArray();
    for (QdObject* item : *candidatePaths) {
        auto* run = static_cast<QdDocxRunPath*>(item);
        QdRef<QdArray> pathLines = newArray();
        // The cutter stops at the page's limit so that one path of a million
        // segments costs no more than the limit.
        const bool withinLimit =
            !run->path() || PathCutter(pathLines.get(), kMostRulingLines - lines->count()).cut(*run->path());
        if (!withinLimit) {
            for (QdObject* candidate : *candidatePaths) static_cast<QdDocxRunPath*>(candidate)->tableCandidate = false;
            return newArray();
        }
        if (pathLines->count() == 0) {
            run->tableCandidate = false;
            continue;
        }
        for (QdObject* lineItem : *pathLines) {
            auto* line = static_cast<QdDocxTableLine*>(lineItem);
            line->ownerPath = QdRef<QdDocxRunPath>::retain(run);
            line->paths->addObject(run);
            line->updateLineGeometry();
        }
        lines->addObjectsFromArray(pathLines.get());
    }
    return lines;
}

void QdDocxTableParser::clearUsedPathFlags() {
    std::unordered_set<const QdObject*> kept;
    for (QdObject* item : *rulingLines) {
        const auto* line = static_cast<const QdDocxTableLine*>(item);
        if (line->used) continue;
        for (QdObject* run : *line->paths) kept.insert(run);
    }
    for (QdObject* item : *rulingLines) {
        const auto* line = static_cast<const QdDocxTableLine*>(item);
        if (!line->used) continue;
        for (QdObject* run : *line->paths) {
            if (!kept.contains(run)) static_cast<QdDocxRunPath*>(run)->tableCandidate = false;
        }
    }
}

QdRef<QdArray> cutPathIntoLines(const QdPath* path) {
    if (!path) return {};
    QdRef<QdArray> lines = newArray();
    PathCutter(lines.get(), std::numeric_limits<int64_t>::max()).cut(*path);
    return lines;
}
