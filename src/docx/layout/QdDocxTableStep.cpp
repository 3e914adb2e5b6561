#include "docx/layout/QdDocxTableStep.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableBuilder.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableTurnedText.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxImageMerging.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableCellRectangles.h"
#include "docx/tables/QdDocxTableItems.h"
#include "docx/tables/QdDocxTableParser.h"

namespace {

// Above this many paths a page is drawing rather than text with tables.
constexpr int32_t kMostPaths = 2000;
// Strokes thicker than this are no ruling lines.
constexpr float kThickestRulingLine = 6.25f;
// Paint at least this opaque hides what lies under it.
constexpr float kOpaque = 0.95f;
// An area this close to the page size on both sides is a page frame.
constexpr float kPageMargin = 5.0f;
// An area smaller than this both ways holds no table.
constexpr float kSmallestArea = 32.0f;
// Shapes crossing the area's edge are counted within this margin; one per
// inch of width is allowed.
constexpr float kCrossingMargin = 5.1f;
constexpr float kSmallestCrossingShape = 3.1f;
constexpr float kCrossingShapesPerPoint = 1.0f / 96.0f;
// A filled path under the area counts as its background when it covers
// more than this share of the area's box.
constexpr float kBackgroundShare = 0.75f;

// A rectangle's side and the end of a line drawn to it lie this close.
constexpr float kFrameSideTolerance = 2.0f;
// A rectangle this many ruling lines cross from side to side frames a grid.
constexpr int32_t kLeastLinesAcrossFrame = 2;

using PathSet = std::unordered_set<const QdObject*>;

float areaOf(QdRect rect) {
    return rect.width * rect.height;
}

QdRect grown(QdRect rect, float by) {
    return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

// A compact blob (a dot, a bullet, a small box) draws no ruling line.
bool isSmallBlob(QdRect bounds) {
    const float larger = std::max(bounds.width, bounds.height);
    const float smaller = std::min(bounds.width, bounds.height);
    return (larger < 7.1f && smaller > 3.55f) || (larger < 15.1f && smaller > 7.1f);
}

// The paint of the path hides what lies under it.
bool isOpaque(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    if (!info) return false;
    if (info->opacity < kOpaque) return false;
    if (info->filled) return info->fillOpacity() >= kOpaque || (info->stroked && info->strokeOpacity() >= kOpaque);
    if (info->stroked) return info->strokeOpacity() >= kOpaque;
    return true;
}

bool isInDrawingOrderOf(const QdDocxRunPath* path, const QdDocxTableArea* area) {
    return path->zIndex >= area->minZ && path->zIndex <= area->maxZ;
}

// A page path that may be an area's extra path or a shape crossing it.
bool isOpaqueDrawing(const QdDocxRunPath* path, const QdDocxTableArea* area) {
    return !path->fromAnnotation && !path->tableCandidate && isInDrawingOrderOf(path, area) && isOpaque(path);
}

// The share of `frame` that `box` covers is more than half.
bool holdsMoreThanHalf(QdRect box, QdRect frame) {
    return areaOf(rectIntersection(frame, box)) > areaOf(frame) / 2;
}

void removeAll(QdArray* list, const QdArray* unwanted) {
    if (unwanted) list->removeObjectsInArray(unwanted);
}

// The line runs from one side of the box to the other, straight across it.
bool spansBox(QdRect line, QdRect box) {
    const auto near = [](float a, float b) { return std::fabs(a - b) <= kFrameSideTolerance; };
    if (line.height <= kFrameSideTolerance && line.width > 0) {
        return near(line.x, box.x) && near(line.x + line.width, box.x + box.width) && line.y > box.y &&
               line.y < box.y + box.height;
    }
    if (line.width <= kFrameSideTolerance && line.height > 0) {
        return near(line.y, box.y) && near(line.y + line.height, box.y + box.height) && line.x > box.x &&
               line.x < box.x + box.width;
    }
    return false;
}

// Some text of the page lies outside the box: the box is no frame round
// the whole page.
bool leavesTextOutside(QdRect box, const QdArray* textRuns) {
    return std::any_of(textRuns->begin(), textRuns->end(), [box](QdObject* item) {
        const QdRect frame = static_cast<const QdDocxRun*>(item)->frameRect();
        return !rectContainsPoint(box, {frame.x + frame.width / 2, frame.y + frame.height / 2});
    });
}

// An unfilled stroked rectangle that ruling lines cross from side to side
// and that leaves some of the page's text outside is the outer border of
// their grid, as a spreadsheet draws the lines between its cells and one
// frame round them: it rules the first and last rows and columns, which no
// line of their own bounds, and stays a candidate wherever it lies on the
// page. A frame round all the page's text stays the page's frame.
bool framesGridOf(const QdDocxRunPath* rectangle, const QdArray* candidates, const QdArray* textRuns) {
    const QdDocxPathInfo* info = rectangle->pathInfo();
    if (rectangle->kind != QdDocxRunPath::Rectangle || !info || info->filled || !info->stroked) return false;
    const QdRect box = rectangle->bounds();
    if (!leavesTextOutside(box, textRuns)) return false;
    int32_t spanning = 0;
    for (QdObject* item : *candidates) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        if (path->kind != QdDocxRunPath::Rectangle && spansBox(path->bounds(), box)) ++spanning;
        if (spanning >= kLeastLinesAcrossFrame) return true;
    }
    return false;
}

// The paths that may carry ruling lines: the page's paths without isolated
// boxes, blobs, annotation drawings, rectangles inside the page and nested
// page frames, except rectangles that frame a grid of lines, tile a grid of
// cells or shade a band between two rules. Null once cancelled.
QdRef<QdArray> candidateWorkingCopy(QdDocxPage* page) {
    QdRef<QdArray> working = newArray();
    working->addObjectsFromArray(page->paths.get());
    removeAll(working.get(), collectIsolatedRectangles(working.get()).get());
    if (page->isCancelled()) return {};
    QdRef<QdArray> kept = newArray();
    for (QdObject* item : *working) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        if (!isSmallBlob(path->bounds()) && !path->fromAnnotation) kept->addObject(item);
    }
    if (page->isCancelled()) return {};
    QdRef<QdArray> framing = pathsInsidePageArea(kept.get(), page->pageWidth(), page->pageHeight());
    removeAll(kept.get(), framing.get());
    QdRef<QdArray> pageFrames = collectPageFrameRectangles(kept.get());
    removeAll(kept.get(), pageFrames.get());
    framing->addObjectsFromArray(pageFrames.get());
    for (QdObject* item : *framing) {
        if (framesGridOf(static_cast<const QdDocxRunPath*>(item), kept.get(), page->textRuns.get()))
            kept->addObject(item);
    }
    if (page->isCancelled()) return {};
    QdRef<QdArray> cells = tiledCellRectangles(page->paths.get(), page->textRuns.get());
    cells->addObjectsFromArray(shadedBandsBetweenRules(page->paths.get(), kept.get(), page->textRuns.get()).get());
    if (cells->count() == 0) return kept;
    const PathSet candidates(kept->begin(), kept->end()), cellSet(cells->begin(), cells->end());
    QdRef<QdArray> withCells = newArray();
    for (QdObject* item : *page->paths) {
        if (candidates.count(item) || cellSet.count(item)) withCells->addObject(item);
    }
    return withCells;
}

// A filled shape whose sides were taken for ruling lines (a box an office
// suite drew from the middle of a side) paints no cell: a cell takes its
// shading from a rectangle or from a stroked path only. Its paint stays a
// drawing behind the table, or it would be lost.
bool paintsNoCell(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    const QdRect frame = path->pathFrame;
    return info && info->filled && !info->stroked && info->fillOpacity() >= kOpaque && frame.width > 3 &&
           frame.height > 3 && path->kind != QdDocxRunPath::Rectangle;
}

// The ruling paths that paint no cell stop being ruling paths once their
// lines made the tables: the page keeps them as drawings.
void keepShapesThatPaintNoCell(const QdDocxPage* page) {
    for (QdObject* item : *page->paths) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        if (path->tableCandidate && paintsNoCell(path)) path->tableCandidate = false;
    }
}

// Flags the straight, thin, axis-aligned paths of the working copy and
// hands them to the finder. False once cancelled.
bool offerCandidates(QdDocxPage* page, const QdArray* working, QdDocxTableParser* parser) {
    PathSet offered;
    for (QdObject* item : *working) {
        if (page->isCancelled()) return false;
        auto* path = static_cast<QdDocxRunPath*>(item);
        const QdDocxPathInfo* info = path->pathInfo();
        if (path->hasCurves || !info || info->lineWidth > kThickestRulingLine) continue;
        path->tableCandidate = true;
        path->checkRulingSegments();
        if (path->tableCandidate && offered.insert(path).second) parser->candidatePaths->addObject(path);
    }
    return true;
}

// A filled shape lying inside the area belongs to it whenever it was
// drawn: the bars of a chart are painted over their grid lines, long after
// them, and must still count against the area.
bool isFilledShapeInside(const QdDocxRunPath* path, QdRect box) {
    const QdDocxPathInfo* info = path->pathInfo();
    return info && info->filled && !path->fromAnnotation && !path->tableCandidate && isOpaque(path) &&
           rectContainsRect(box, path->pathFrame);
}

// Gives each area the opaque drawings overlapping it, each drawing to the
// first area only. False once cancelled.
bool collectExtraPaths(const QdDocxPage* page, const QdArray* areas) {
    PathSet rulingPaths;
    for (QdObject* area : *areas) {
        for (QdObject* path : *static_cast<QdDocxTableArea*>(area)->paths) rulingPaths.insert(path);
    }
    std::vector<bool> taken(static_cast<size_t>(page->paths->count()), false);
    for (QdObject* item : *areas) {
        if (page->isCancelled()) return false;
        auto* area = static_cast<QdDocxTableArea*>(item);
        const QdRect box = grown(area->box, 1.0f);
        for (int32_t i = 0; i < page->paths->count(); ++i) {
            QdDocxRunPath* path = pathAt(page->paths.get(), i);
            if (taken[static_cast<size_t>(i)] || rulingPaths.count(path)) continue;
            if (!isOpaqueDrawing(path, area) && !isFilledShapeInside(path, box)) continue;
            const QdRect overlap = rectIntersection(path->pathFrame, box);
            if (overlap.width > 1 && overlap.height > 1) {
                area->overlappingShapes->addObject(path);
                taken[static_cast<size_t>(i)] = true;
            }
        }
    }
    return true;
}

// A frame round the page, a speck, or lines that validation refuses.
bool failsAreaChecks(const QdDocxPage* page, QdDocxTableArea* area) {
    const QdRect box = area->box;
    if (box.width > page->pageWidth() - kPageMargin && box.height > page->pageHeight() - kPageMargin) return true;
    if (box.width < kSmallestArea && box.height < kSmallestArea) return true;
    return !area->isValidTable(*page->cancel);
}

// Large opaque shapes reaching over the area's edge: the lines are part of
// a drawing.
bool isCrossedByShapes(const QdDocxPage* page, const QdDocxTableArea* area) {
    const QdRect box = grown(area->box, kCrossingMargin);
    int32_t count = 0;
    for (QdObject* item : *page->paths) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        const QdRect frame = path->pathFrame;
        if (frame.width <= kSmallestCrossingShape || frame.height <= kSmallestCrossingShape) continue;
        if (!isOpaqueDrawing(path, area) || rectContainsRect(box, frame)) continue;
        const QdRect overlap = rectIntersection(frame, box);
        if (overlap.width > 1 || overlap.height > 1) ++count;
    }
    return static_cast<float>(count) > box.width * kCrossingShapesPerPoint;
}

// Keeps the areas that pass the checks and marks the lines of the others
// used. False once cancelled.
bool keepPlausibleAreas(const QdDocxPage* page, QdRef<QdArray>& areas) {
    QdRef<QdArray> checked = newArray();
    for (QdObject* item : *areas) {
        if (page->isCancelled()) return false;
        auto* area = static_cast<QdDocxTableArea*>(item);
        if (failsAreaChecks(page, area)) {
            area->markLinesUsed();
        } else {
            checked->addObject(area);
        }
    }
    QdRef<QdArray> kept = newArray();
    for (QdObject* item : *checked) {
        if (page->isCancelled()) return false;
        auto* area = static_cast<QdDocxTableArea*>(item);
        if (isCrossedByShapes(page, area)) {
            area->markLinesUsed();
        } else {
            kept->addObject(area);
        }
    }
    areas = kept;
    return true;
}

// The area, or its first sub-area, that holds more than half of the frame;
// null when the area does not.
QdDocxTableArea* areaHolding(QdDocxTableArea* area, QdRect frame) {
    if (!holdsMoreThanHalf(area->box, frame)) return nullptr;
    for (QdObject* sub : *area->subAreas) {
        auto* subArea = static_cast<QdDocxTableArea*>(sub);
        if (holdsMoreThanHalf(subArea->box, frame)) return subArea;
    }
    return area;
}

// Each run goes to the first area holding more than half of its frame.
// False once cancelled.
template <typename FrameOf, typename Add>
bool distributeRuns(const QdDocxPage* page, const QdArray* areas, const QdArray* runs, FrameOf frameOf, Add add) {
    std::vector<QdDocxRun*> left;
    for (QdObject* item : *runs) left.push_back(static_cast<QdDocxRun*>(item));
    for (QdObject* item : *areas) {
        if (page->isCancelled()) return false;
        auto* area = static_cast<QdDocxTableArea*>(item);
        std::vector<QdDocxRun*> rest;
        for (QdDocxRun* run : left) {
            QdDocxTableArea* holder = areaHolding(area, frameOf(run));
            if (holder) {
                add(holder, run);
            } else {
                rest.push_back(run);
            }
        }
        left.swap(rest);
    }
    return true;
}

// The page's text boxes of text turned a quarter turn or set in vertical
// writing: a cell's header may be set so.
QdRef<QdArray> turnedTextBoxes(const QdDocxPage* page) {
    QdRef<QdArray> boxes = newArray();
    for (QdObject* item : *page->textBoxes) {
        if (isTurnedTextBox(dynamic_cast<QdDocxRunTextBox*>(item))) boxes->addObject(item);
    }
    return boxes;
}

// The page's largest picture when it lies under the page's middle.
const QdDocxRunImage* backgroundImage(const QdDocxPage* page) {
    const QdDocxRunImage* image = largestImageRun(page->images.get());
    if (!image) return nullptr;
    const float width = page->pageWidth(), height = page->pageHeight();
    const QdRect middle{width / 4, height / 4, width / 2, height / 2};
    return rectContainsRect(image->frame(), middle) ? image : nullptr;
}

// Builds a table of every area; an area that gives none, or one without
// text, has its lines marked used. Null once cancelled.
QdRef<QdArray> buildTables(QdDocxPage* page, const QdArray* areas) {
    const QdDocxRunImage* background = backgroundImage(page);
    QdRef<QdArray> tables = newArray();
    for (QdObject* item : *areas) {
        if (page->isCancelled()) return {};
        auto* area = static_cast<QdDocxTableArea*>(item);
        QdRef<QdDocxTable> table = buildTableFromArea(area, page);
        if (!table || table->textRuns->count() == 0) {
            area->markLinesUsed();
            continue;
        }
        const bool underBackground = background && background->zIndex <= table->zIndex;
        table->onWhiteBackground = !underBackground && isAreaOnWhiteBackground(page, area) ? 1 : 0;
        tables->addObject(table.get());
    }
    return tables;
}

// Every path stays a drawing, the page keeps its tables and no frame is
// carried over; the finder is emptied for the next page.
void handBackPaths(QdDocxPage* page) {
    for (QdObject* path : *page->paths) static_cast<QdDocxRunPath*>(path)->tableCandidate = false;
    page->tableParser->clearUsedPathFlags();
    page->tableParser->reset();
}

// The paths that draw nothing but the frame round the page. A path that
// also draws other lines stays, so that nothing else it draws is lost.
PathSet pageFramePaths(const QdDocxTableParser* parser) {
    const std::unordered_set<const QdObject*> frameLines(parser->pageFrameLines->begin(),
                                                         parser->pageFrameLines->end());
    PathSet framePaths, otherPaths;
    for (QdObject* item : *parser->rulingLines) {
        PathSet& owners = frameLines.count(item) ? framePaths : otherPaths;
        for (QdObject* path : *static_cast<QdDocxTableLine*>(item)->paths) owners.insert(path);
    }
    std::erase_if(framePaths, [&](const QdObject* path) { return otherPaths.count(path) > 0; });
    return framePaths;
}

// A frame round the page becomes the page's borders; its paths stop being
// drawings, so that the frame is drawn once. The answer is those paths.
PathSet carryPageFrame(QdDocxPage* page) {
    const QdDocxTableParser* parser = page->tableParser.get();
    if (parser->pageBorderKind <= 0) return {};
    page->pageBorderKind = parser->pageBorderKind;
    page->pageBorders = parser->pageBorders;
    return pageFramePaths(parser);
}

// The text runs, turned text boxes and pictures that the table's cells, and
// those of the tables nested in them at any depth, write, and the runs they
// took in pieces.
void collectCellRuns(const QdDocxTable* table, std::unordered_set<const QdObject*>& runs) {
    for (QdObject* row : *table->rows) {
        for (QdObject* item : *static_cast<QdDocxTableRow*>(row)->cells) {
            const auto* cell = static_cast<QdDocxTableCell*>(item);
            for (const QdArray* list : {cell->textRuns.get(), cell->turnedText.get(), cell->images.get()}) {
                if (list) runs.insert(list->begin(), list->end());
            }
        }
    }
    runs.insert(table->splitRuns->begin(), table->splitRuns->end());
    for (QdObject* nested : *table->nestedTables) collectCellRuns(static_cast<QdDocxTable*>(nested), runs);
}

// The rectangles that fill cells of the table and of the tables nested in it.
void collectCellFills(const QdDocxTable* table, std::unordered_set<const QdObject*>& fills) {
    fills.insert(table->cellFills->begin(), table->cellFills->end());
    for (QdObject* nested : *table->nestedTables) collectCellFills(static_cast<QdDocxTable*>(nested), fills);
}

// The tables take the place of their ruling paths and of their text: the
// paths still flagged (the tables' ruling paths), the frame's paths and the
// rectangles that became cell shading leave the drawings; the runs, turned
// text and pictures written in cells leave the page's text, text boxes and
// pictures. A run of the area that no cell took stays page text, so it is
// not lost.
void keepTables(QdDocxPage* page, const QdArray* tables) {
    const PathSet framePaths = carryPageFrame(page);
    page->tableParser->clearUsedPathFlags();
    page->tableParser->reset();
    page->tables = newArray();
    page->tables->addObjectsFromArray(tables);

    std::unordered_set<const QdObject*> fills;
    for (QdObject* table : *tables) collectCellFills(static_cast<QdDocxTable*>(table), fills);
    QdRef<QdArray> drawings = newArray();
    for (QdObject* item : *page->paths) {
        if (!static_cast<QdDocxRunPath*>(item)->tableCandidate && !framePaths.count(item) && !fills.count(item))
            drawings->addObject(item);
    }
    sortRunsByZOrder(drawings.get());
    page->paths = drawings;

    std::unordered_set<const QdObject*> taken;
    for (QdObject* table : *tables) collectCellRuns(static_cast<QdDocxTable*>(table), taken);
    QdRef<QdArray> text = newArray();
    for (QdObject* run : *page->textRuns) {
        if (!taken.count(run)) text->addObject(run);
    }
    page->textRuns = text;
    for (QdRef<QdArray>* list : {&page->textBoxes, &page->images}) {
        QdRef<QdArray> kept = newArray();
        for (QdObject* item : **list) {
            if (!taken.count(item)) kept->addObject(item);
        }
        *list = kept;
    }
    page->sortObjectsByZOrder();
}

// Stages up to the tables: candidates, areas, checks, contents, building.
// Null when the run stops early or finds nothing to keep.
QdRef<QdArray> findTables(QdDocxPage* page) {
    QdDocxTableParser* parser = page->tableParser.get();
    parser->pageWidth = page->pageWidth();
    parser->pageHeight = page->pageHeight();
    QdRef<QdArray> working = candidateWorkingCopy(page);
    if (!working || page->isCancelled()) return {};
    parser->reset();
    if (!offerCandidates(page, working.get(), parser)) return {};
    QdRef<QdArray> areas = parser->findTableAreas(*page->cancel);
    if (page->isCancelled() || !areas || areas->count() == 0) return {};
    if (!collectExtraPaths(page, areas.get()) || !keepPlausibleAreas(page, areas)) return {};
    if (page->isCancelled() || areas->count() == 0) return {};
    const auto frameOf = [](const QdDocxRun* run) { return run->frame(); };
    const auto addText = [](QdDocxTableArea* area, QdDocxRun* run) { area->addTextRun(run); };
    const auto addImage = [](QdDocxTableArea* area, QdDocxRun* run) { area->addImage(run); };
    if (!distributeRuns(page, areas.get(), page->textRuns.get(), frameOf, addText)) return {};
    if (!distributeRuns(page, areas.get(), page->images.get(), frameOf, addImage)) return {};
    const auto turnedFrame = [](const QdDocxRun* box) {
        return turnedTextFrame(static_cast<const QdDocxRunTextBox*>(box));
    };
    const auto addTurned = [](QdDocxTableArea* area, QdDocxRun* box) { area->turnedText->addObject(box); };
    if (!distributeRuns(page, areas.get(), turnedTextBoxes(page).get(), turnedFrame, addTurned)) return {};
    QdRef<QdArray> tables = buildTables(page, areas.get());
    keepShapesThatPaintNoCell(page);
    if (page->isCancelled()) return {};
    return tables;
}

}  // namespace

void detectTables(QdDocxPage* page, QdArray* builtTables) {
    if (page->paths->count() == 0) {
        page->tables = newArray();
        return;
    }
    if (page->paths->count() > kMostPaths) return;
    QdRef<QdArray> tables = findTables(page);
    if (!tables) {
        handBackPaths(page);
        return;
    }
    keepTables(page, tables.get());
    if (builtTables) builtTables->addObjectsFromArray(tables.get());
}

bool isAreaOnWhiteBackground(const QdDocxPage* page, const QdDocxTableArea* area) {
    const PathSet rulingPaths(area->paths->begin(), area->paths->end());
    const float share = kBackgroundShare * areaOf(area->box);
    const QdDocxRunPath* last = nullptr;
    for (QdObject* item : *page->paths) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        const QdDocxPathInfo* info = path->pathInfo();
        if (rulingPaths.count(path) || path->zIndex >= area->minZ || !info || !info->filled) continue;
        const QdRect overlap = rectIntersection(path->pathFrame, area->box);
        if (overlap.width <= 1 || overlap.height <= 1 || areaOf(overlap) <= share) continue;
        if (!last || path->zIndex >= last->zIndex) last = path;
    }
    return !last || colorsNearlyEqual(last->pathInfo()->fillRGBA(), QdRGBA{255, 255, 255, 255});
}
