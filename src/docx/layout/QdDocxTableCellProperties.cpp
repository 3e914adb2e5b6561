// The WordprocessingML properties a built table's cells and rows take before
// writing: each edge's border entry (style, width, colour), each cell's
// shading and each row's borders, height and height rule.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>

#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "docx/tables/QdDocxTableEdgeLines.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"

namespace {

constexpr int32_t kNilBorderStyle = 1;
constexpr int32_t kClearPattern = 1;
constexpr int32_t kHeightRuleAtLeast = 1;
constexpr int32_t kHeightRuleExact = 2;
// What Word draws for any thinner border.
constexpr float kThinnestDrawnBorder = 0.25f;
// Rows let their text reach this far past the left and right edges.
constexpr float kRowSideAllowance = 10;
// Text further than this past a side of its cell was cut there or ran over.
constexpr float kCellSideReach = 0.25f;
const QdRGBA kWhite{255, 255, 255, 255};

// Whether some cell's text reaches past a side it shares with the next
// cell: a spreadsheet cuts a label at its cell's edge, and the word
// processor would wrap what does not fit onto a line of its own and grow the
// row. The row's own sides let text reach a little further.
bool textPassesASharedSide(const QdArray* cells) {
    const int32_t count = cells->count();
    for (int32_t i = 0; i < count; ++i) {
        const auto* cell = static_cast<const QdDocxTableCell*>(cells->objectAtIndex(i));
        if (!cell->textRuns) continue;
        const float left = i > 0 ? cell->x - kCellSideReach : -FLT_MAX;
        const float right = i + 1 < count ? cell->x + cell->width + kCellSideReach : FLT_MAX;
        for (QdObject* run : *cell->textRuns) {
            const QdRect frame = static_cast<const QdDocxRun*>(run)->frame();
            if (frame.x < left || frame.x + frame.width > right) return true;
        }
    }
    return false;
}

const QdDocxPathInfo* infoOf(const QdObject* path) {
    return path ? static_cast<const QdDocxRunPath*>(path)->pathInfo() : nullptr;
}

// Lower is darker; the sum of the four 0..255 components.
int32_t darkness(const QdColor& color) {
    return static_cast<int32_t>(color.red * 255) + static_cast<int32_t>(color.green * 255) +
           static_cast<int32_t>(color.blue * 255) + static_cast<int32_t>(color.alpha * 255);
}

QdRGBA rgbaOf(const QdColor& color) {
    return {static_cast<int32_t>(color.red * 255), static_cast<int32_t>(color.green * 255),
            static_cast<int32_t>(color.blue * 255), static_cast<int32_t>(color.alpha * 255)};
}

// Red, green and blue within 5: the stroke's opacity does not change which
// stroke drew the border.
bool sameColorIgnoringAlpha(QdRGBA a, QdRGBA b) {
    a.alpha = b.alpha;
    return colorsNearlyEqual(a, b);
}

// Styles whose width is the gap between their lines, in whole points.
bool isLargeGapStyle(int32_t style) {
    return style == 17 || style == 20 || style == 24;
}

// The part of the cell that the path's own geometry covers, counting only
// overlaps more than a point wide and high.
float coveredArea(const QdDocxRunPath* path, const QdRect& cell) {
    if (!path->path() || path->path()->count() == 0) return 0;
    const QdRect overlap = rectIntersection(path->path()->boundingBox(), cell);
    if (overlap.width <= 1 || overlap.height <= 1) return 0;
    return overlap.width * overlap.height;
}

// A filled candidate paints the cell when no differently coloured stroke
// outlines it, or when it is a rectangle over most of the cell.
bool paintsCell(const QdDocxRunPath* path, const QdRect& cell) {
    const QdDocxPathInfo* info = path->pathInfo();
    if (!info || !info->filled) return false;
    if (!info->stroked || colorsNearlyEqual(info->strokeRGBA(), info->fillRGBA())) return true;
    return path->kind == QdDocxRunPath::Rectangle && overlapRatio(cell, path->pathFrame) > 0.65f;
}

// Filled boxes of neighbouring cells face each other across a white gap
// no wider than this: the gap is the ruling between them.
constexpr float kWidestCellGap = 3.6f;
constexpr float kNarrowestCellGap = 0.5f;
constexpr int32_t kSingleBorderStyle = 2;

// Where the line lies across its edge.
float positionAcross(const QdDocxTableLine* line) {
    return line->horizontal ? line->y1 : line->x1;
}

// A side of a box filled under a cell (not a thin bar, which draws a line).
bool isCellFillSide(const QdDocxTableLine* line) {
    const QdDocxPathInfo* info = infoOf(line->ownerPath.get());
    return info && info->filled && !info->stroked && line->ownerPath->kind == QdDocxRunPath::Rectangle;
}

// The widest white gap between the filled boxes of the cells on either side
// of the edge; 0 when no two boxes face each other across one.
float gapBetweenCellFills(const QdArray* edgeLines) {
    float gap = 0;
    for (QdObject* a : *edgeLines) {
        const auto* first = static_cast<const QdDocxTableLine*>(a);
        if (!isCellFillSide(first)) continue;
        for (QdObject* b : *edgeLines) {
            const auto* second = static_cast<const QdDocxTableLine*>(b);
            if (!isCellFillSide(second) || second->ownerPath.get() == first->ownerPath.get()) continue;
            const float apart = std::fabs(positionAcross(first) - positionAcross(second));
            if (apart > kNarrowestCellGap && apart <= kWidestCellGap) gap = std::max(gap, apart);
        }
    }
    return gap;
}

// The widest stroke along the edge drawn in the page's white, which draws
// nothing on the page but parts the shading of the cells on either side;
// 0 without one.
float whiteStrokeWidth(const QdArray* edgeLines) {
    float width = 0;
    for (QdObject* item : *edgeLines) {
        const QdDocxPathInfo* info = infoOf(static_cast<const QdDocxTableLine*>(item)->ownerPath.get());
        if (info && info->stroked && colorsNearlyEqual(info->strokeRGBA(), kWhite)) {
            width = std::max(width, std::max(info->lineWidth, kThinnestDrawnBorder));
        }
    }
    return width;
}

// An edge whose ruling is white, a white stroke or the gap between two
// filled cells, is a white border: the cells stay apart and the white shows
// between their shadings.
QdDocxBorder whiteEdgeEntry(const QdArray* edgeLines) {
    const float width = std::max(gapBetweenCellFills(edgeLines), whiteStrokeWidth(edgeLines));
    if (!(width > 0)) return {kNilBorderStyle, 0, QdRGBA{0, 0, 0, 255}, 0, 0};
    return {kSingleBorderStyle, std::ceil(4 * width) / 4, kWhite, 0, 0};
}

}  // namespace

QdDocxBorder QdDocxTableBorder::borderEntry() const {
    if (!lines || lines->count() == 0 || !start || !end) {
        return {kNilBorderStyle, 0, QdRGBA{0, 0, 0, 255}, 0, 0};
    }
    if (!keptLines || keptLines->count() == 0) return whiteEdgeEntry(edgeLines.get());
    QdDocxBorder entry;
    entry.color = color();
    float measure = 0;
    entry.style = borderStyleForEdgeLines(keptLines.get(), &measure, start->x, start->y, end->x, end->y, kWhite);
    if (isLargeGapStyle(entry.style)) {
        entry.width = std::ceil(measure > 0.25f ? measure : strokeWidthForColor(entry.color));
    } else {
        entry.width = std::ceil(4 * strokeWidthForColor(entry.color)) / 4;
    }
    if (entry.style > kNilBorderStyle) entry.width = std::max(entry.width, kThinnestDrawnBorder);
    return entry;
}

QdRGBA QdDocxTableBorder::color() const {
    const QdColor* darkest = nullptr;
    int32_t darkestValue = 1020;
    auto consider = [&](const QdColor* candidate) {
        if (candidate && darkness(*candidate) < darkestValue) {
            darkest = candidate;
            darkestValue = darkness(*candidate);
        }
    };
    for (QdObject* item : *keptLines) {
        const auto* line = static_cast<const QdDocxTableLine*>(item);
        if (!line->ownerPath) continue;
        for (QdObject* path : *line->paths) {
            const QdDocxPathInfo* info = infoOf(path);
            if (info && info->stroked) {
                consider(info->strokeColor());
                break;
            }
        }
    }
    // A border drawn as thin filled bars takes their fill.
    if (!darkest) {
        for (QdObject* item : *keptLines) {
            const auto* line = static_cast<const QdDocxTableLine*>(item);
            const QdDocxPathInfo* info = infoOf(line->ownerPath.get());
            if (!info || !info->filled) continue;
            const QdRect& frame = line->ownerPath->pathFrame;
            if (frame.width < 6 || frame.height < 6) consider(info->fillColor());
        }
    }
    return darkest ? rgbaOf(*darkest) : QdRGBA{0, 0, 0, 1};
}

float QdDocxTableBorder::strokeWidthForColor(const QdRGBA& wanted) const {
    float width = 0;
    bool matched = false;
    for (QdObject* item : *keptLines) {
        const QdDocxPathInfo* info = infoOf(static_cast<const QdDocxTableLine*>(item)->ownerPath.get());
        if (!info || !sameColorIgnoringAlpha(info->strokeRGBA(), wanted)) continue;
        matched = true;
        if (info->stroked && info->lineWidth > 0) width = std::max(width, info->lineWidth);
    }
    return matched ? std::max(width, 0.01f) : 0;
}

void QdDocxTableCell::finish() {
    cellProperties.width = width;
    cellProperties.widthType = 2;
    const std::pair<const QdRef<QdDocxTableBorder>*, QdDocxBorders::Side> sides[] = {
        {&topBorder, QdDocxBorders::Top},
        {&leftBorder, QdDocxBorders::Left},
        {&bottomBorder, QdDocxBorders::Bottom},
        {&rightBorder, QdDocxBorders::Right}};
    for (const auto& [border, side] : sides) {
        if (*border) cellProperties.borders.entries[side] = (*border)->borderEntry();
    }
    cellProperties.shading = shading();
    cellProperties.gridSpan = 0;
}

QdDocxShading QdDocxTableCell::shading() const {
    QdDocxShading record;
    const QdRect cell = rect();
    QdRef<QdArray> candidates = borderPaths();
    if (shadingPaths) {
        for (QdObject* path : *shadingPaths) {
            if (!candidates->containsObject(path)) candidates->addObject(path);
        }
    }

    bool anyStroked = false;
    bool candidateNotWhite = false;
    const QdDocxRunPath* best = nullptr;
    float bestCovered = 0.5f * width * height;
    std::unordered_set<const QdObject*> seen;
    for (QdObject* item : *candidates) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        const QdDocxPathInfo* info = path->pathInfo();
        if (info && info->filled && !colorsNearlyEqual(info->fillRGBA(), kWhite)) candidateNotWhite = true;
        if (!paintsCell(path, cell) || !seen.insert(path).second) continue;
        anyStroked = anyStroked || info->stroked;
        if (coveredArea(path, cell) > bestCovered && (!best || path->zIndex > best->zIndex)) best = path;
    }
    if (!best || !(anyStroked || best->kind == QdDocxRunPath::Rectangle)) return record;

    const QdDocxPathInfo* info = best->pathInfo();
    const bool ownColouredShading = shadingPaths && shadingPaths->count() > 0 && candidateNotWhite;
    const bool whiteOnWhite =
        row && row->table && row->table->onWhiteBackground && colorsNearlyEqual(info->fillRGBA(), kWhite);
    if (!ownColouredShading && whiteOnWhite) return record;
    if (info->fillOpacity() > 0.45f) {
        record.fill = info->fillRGBA();
        record.pattern = kClearPattern;
        record.opacity = static_cast<int32_t>(info->fillOpacity() * 255);
    }
    return record;
}

void QdDocxTableRow::finish() {
    QdDocxBorder* entries = rowProperties.borders;
    if (cells->count() > 0) {
        const auto* first = static_cast<const QdDocxTableCell*>(cells->objectAtIndex(0));
        const auto* last = static_cast<const QdDocxTableCell*>(cells->objectAtIndex(cells->count() - 1));
        for (int32_t side = 0; side < 4; ++side) entries[side] = first->cellProperties.borders.entries[side];
        // The widest drawn line along the row's top and bottom stands for
        // the row.
        for (int32_t i = 1; i < cells->count(); ++i) {
            const auto* cell = static_cast<const QdDocxTableCell*>(cells->objectAtIndex(i));
            for (int32_t side : {QdDocxBorders::Top, QdDocxBorders::Bottom}) {
                const QdDocxBorder& entry = cell->cellProperties.borders.entries[side];
                if (entry.style > kNilBorderStyle && entry.width > entries[side].width) entries[side] = entry;
            }
        }
        entries[QdDocxBorders::Left] = first->cellProperties.borders.entries[QdDocxBorders::Left];
        entries[QdDocxBorders::Right] = last->cellProperties.borders.entries[QdDocxBorders::Right];
    }
    rowProperties.height = height;
    const float top = borderWidthForCount(entries[QdDocxBorders::Top]);
    const float bottom = borderWidthForCount(entries[QdDocxBorders::Bottom]);
    const QdRect box{x - kRowSideAllowance, y + top, width + 2 * kRowSideAllowance, height - top - bottom};
    // A row without text has nothing to clip; its height is kept exactly,
    // as it is when its text was cut at a side between two cells.
    const QdRect content = contentBox();
    const bool hasContent = content.width > 0 || content.height > 0;
    const bool fits = hasContent && rectUnion(box, content) == box && !textPassesASharedSide(cells.get());
    rowProperties.heightRule = fits ? kHeightRuleAtLeast : kHeightRuleExact;
    rowProperties.cantSplit = 0;
    rowProperties.hidden = 0;
}

QdRect QdDocxTableRow::contentBox() const {
    QdRect box;
    bool first = true;
    for (QdObject* cellItem : *cells) {
        const auto* cell = static_cast<const QdDocxTableCell*>(cellItem);
        if (!cell->textRuns) continue;
        for (QdObject* runItem : *cell->textRuns) {
            const QdRect frame = static_cast<const QdDocxRun*>(runItem)->frame();
            box = first ? frame : rectUnion(box, frame);
            first = false;
        }
    }
    return box;
}
