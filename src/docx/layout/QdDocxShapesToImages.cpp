#include "docx/layout/QdDocxShapesToImages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPictureMedia.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfRasterContext.h"

namespace {

// More paths than this, or more path elements in all, are drawn as a
// picture even when the options keep shapes.
constexpr int32_t kMostPathsKept = 30;
constexpr int32_t kMostElementsKept = 150;
// How far apart two paths of one drawing may lie, in points.
constexpr float kNeighbourDistance = -16.0f;
// A path is large when its frame is wider and higher than this ...
constexpr float kLargeSide = 48.0f;
// ... and covers more than this part of the page.
constexpr float kLargeCover = 0.75f;
// Overlaps of at most this much do not connect two paths.
constexpr float kLeastOverlap = 0.01f;
// The most cells of the grid on either side.
constexpr int32_t kMostGridCells = 128;
// A path reaching less than this past what its clips leave of the page is
// not cut by them.
constexpr float kClipSlack = 1.0f;

bool coversMostOfPage(QdRect frame, float pageWidth, float pageHeight) {
    const QdRect page = {0, 0, pageWidth, pageHeight};
    const QdRect covered = rectIntersection(frame, page);
    return covered.width * covered.height > kLargeCover * pageWidth * pageHeight;
}

// A shape shows all of its path, so a path its clips cut would show on the
// page what the PDF hides: it is drawn into a picture, with its clips,
// however large it is.
bool isCutByItsClips(const QdDocxRunPath* path, const QdDocxPage* page) {
    if (!path->clipPaths || path->clipPaths->count() == 0) return false;
    const QdRect shown = rectIntersection(path->pathFrame, {0, 0, page->pageWidth(), page->pageHeight()});
    if (!(shown.width > 0 && shown.height > 0)) return false;
    const QdRect clip =
        QdPdfClipPathsBox(path->clipPaths.get(), page->transform, {0, 0, page->pageWidth(), page->pageHeight()});
    return shown.x < clip.x - kClipSlack || shown.y < clip.y - kClipSlack ||
           shown.x + shown.width > clip.x + clip.width + kClipSlack ||
           shown.y + shown.height > clip.y + clip.height + kClipSlack;
}

bool isLarge(QdRect frame) {
    return frame.width > kLargeSide && frame.height > kLargeSide;
}

bool nearlyWhite(const QdRGBA& color) {
    return colorsNearlyEqual(color, QdRGBA{255, 255, 255, 255});
}

// Paints some colour other than white: fills or strokes a visible mark.
bool paintsColour(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    if (!info) return false;
    return (info->filled && !nearlyWhite(info->fillRGBA())) || (info->stroked && !nearlyWhite(info->strokeRGBA()));
}

// The frame grown by −dx and −dy on every side, sizes not below 0.
QdRect grown(QdRect frame, float dx, float dy) {
    return {frame.x + dx, frame.y + dy, std::max(0.0f, frame.width - 2 * dx), std::max(0.0f, frame.height - 2 * dy)};
}

bool overlapsBothWays(QdRect a, QdRect b) {
    const float width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > kLeastOverlap && height > kLeastOverlap;
}

int32_t elementCount(const QdDocxRunPath* path) {
    return path->path() ? path->path()->count() : 0;
}

// The paths of one grouping, each once, indexed by a grid of their grown
// frames: a group's neighbours are found by looking up the cells under each
// member's frame instead of scanning every remaining path after each join.
// Groups come out exactly as a scan that restarts after every join makes
// them: each time, the earliest path that touches the group joins it.
class PathNeighbourhood {
public:
    PathNeighbourhood(const QdDocxPage* page, const QdArray* paths, float dx, float dy) : page_(page) {
        std::unordered_map<const QdObject*, int32_t> seen;
        for (QdObject* item : *paths) {
            if (!seen.emplace(item, static_cast<int32_t>(candidates_.size())).second) continue;
            auto* path = static_cast<QdDocxRunPath*>(item);
            Candidate candidate;
            candidate.path = path;
            candidate.frame = path->pathFrame;
            candidate.reach = grown(path->pathFrame, dx, dy);
            candidate.cut = isCutByItsClips(path, page);
            candidate.large = !candidate.cut && isLarge(candidate.frame) &&
                              coversMostOfPage(candidate.frame, page->pageWidth(), page->pageHeight());
            candidates_.push_back(candidate);
        }
        buildGrid();
    }

    bool hasRemaining() {
        while (next_ < candidates_.size() && candidates_[next_].taken) ++next_;
        return next_ < candidates_.size();
    }

    // The group of the first remaining path, in joining order; the paths
    // leave the neighbourhood.
    QdRef<QdArray> takeGroup() {
        QdRef<QdArray> group = newArray();
        if (!hasRemaining()) return group;
        const int32_t seed = static_cast<int32_t>(next_);
        take(seed, group.get());
        if (staysAlone(candidates_[seed])) return group;
        std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> reachable;
        queueNeighbours(seed, candidates_[seed].path->fromAnnotation, &reachable);
        while (!reachable.empty() && !page_->isCancelled()) {
            const int32_t index = reachable.top();
            reachable.pop();
            take(index, group.get());
            queueNeighbours(index, candidates_[seed].path->fromAnnotation, &reachable);
        }
        return group;
    }

private:
    struct Candidate {
        QdDocxRunPath* path = nullptr;
        QdRect frame;
        // The frame grown by the neighbour distance: what it reaches.
        QdRect reach;
        bool large = false;
        // Its clips hide part of it.
        bool cut = false;
        bool taken = false;
        bool queued = false;
        // The last lookup that looked at it.
        uint32_t visit = 0;
    };

    struct CellRange {
        int32_t left, top, right, bottom;
    };

    bool staysAlone(const Candidate& seed) const {
        return !seed.cut && isLarge(seed.frame) && (seed.large || !paintsColour(seed.path));
    }

    void take(int32_t index, QdArray* group) {
        candidates_[index].taken = true;
        group->addObject(candidates_[index].path);
    }

    // Every path not yet taken that may join and whose reach overlaps the
    // member's frame goes into the queue, once.
    void queueNeighbours(int32_t member, uint8_t fromAnnotation,
                         std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>>* reachable) {
        const QdRect frame = candidates_[member].frame;
        const CellRange cells = cellsUnder(frame);
        ++visit_;
        for (int32_t row = cells.top; row <= cells.bottom; ++row) {
            for (int32_t column = cells.left; column <= cells.right; ++column) {
                for (int32_t index : grid_[static_cast<size_t>(row * columns_ + column)]) {
                    Candidate& candidate = candidates_[index];
                    if (candidate.visit == visit_ || candidate.taken || candidate.queued) continue;
                    candidate.visit = visit_;
                    if (candidate.large || candidate.path->fromAnnotation != fromAnnotation) continue;
                    if (!overlapsBothWays(candidate.reach, frame)) continue;
                    candidate.queued = true;
                    reachable->push(index);
                }
            }
        }
    }

    // The grid spans the reaches of all paths, held to the page and a margin
    // around it; what lies beyond falls into the border cells, which keeps
    // every overlap within shared cells.
    void buildGrid() {
        QdRect extent = {};
        bool first = true;
        for (const Candidate& candidate : candidates_) {
            if (!finite(candidate.reach)) continue;
            extent = first ? candidate.reach : rectUnion(extent, candidate.reach);
            first = false;
        }
        const float margin = std::max(page_->pageWidth(), page_->pageHeight());
        const float left = std::max(extent.x, -margin);
        const float top = std::max(extent.y, -margin);
        const float right = std::min(extent.x + extent.width, page_->pageWidth() + margin);
        const float bottom = std::min(extent.y + extent.height, page_->pageHeight() + margin);
        const int32_t side =
            std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(candidates_.size()))), 1, kMostGridCells);
        columns_ = rows_ = side;
        originX_ = left;
        originY_ = top;
        cellWidth_ = right > left ? (right - left) / side : 1.0f;
        cellHeight_ = bottom > top ? (bottom - top) / side : 1.0f;
        grid_.assign(static_cast<size_t>(columns_ * rows_), {});
        for (int32_t index = 0; index < static_cast<int32_t>(candidates_.size()); ++index) {
            const QdRect reach = candidates_[index].reach;
            if (!finite(reach)) continue;
            const CellRange cells = cellsUnder(reach);
            for (int32_t row = cells.top; row <= cells.bottom; ++row) {
                for (int32_t column = cells.left; column <= cells.right; ++column) {
                    grid_[static_cast<size_t>(row * columns_ + column)].push_back(index);
                }
            }
        }
    }

    static bool finite(QdRect rect) {
        return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
               std::isfinite(rect.height);
    }

    int32_t cellOf(float position, float origin, float size, int32_t count) const {
        if (!(position > origin)) return 0;
        const float cell = (position - origin) / size;
        return cell >= static_cast<float>(count - 1) ? count - 1 : static_cast<int32_t>(cell);
    }

    CellRange cellsUnder(QdRect rect) const {
        if (!finite(rect)) return {0, 0, -1, -1};
        return {cellOf(rect.x, originX_, cellWidth_, columns_), cellOf(rect.y, originY_, cellHeight_, rows_),
                cellOf(rect.x + rect.width, originX_, cellWidth_, columns_),
                cellOf(rect.y + rect.height, originY_, cellHeight_, rows_)};
    }

    const QdDocxPage* page_;
    std::vector<Candidate> candidates_;
    size_t next_ = 0;
    uint32_t visit_ = 0;
    int32_t columns_ = 1, rows_ = 1;
    float originX_ = 0, originY_ = 0, cellWidth_ = 1, cellHeight_ = 1;
    std::vector<std::vector<int32_t>> grid_;
};

// The group cut wherever an image drawn between two of its paths overlaps
// the earlier one: the image stands between them in the drawing, so they
// cannot become one picture.
QdRef<QdArray> cutAtImages(const QdDocxPage* page, const QdArray* group) {
    QdRef<QdArray> pieces = newArray();
    QdRef<QdArray> piece = newArray();
    for (QdObject* item : *group) {
        auto* current = static_cast<QdDocxRunPath*>(item);
        if (piece->count() > 0) {
            auto* first = static_cast<QdDocxRunPath*>(piece->objectAtIndex(0));
            auto* previous = static_cast<QdDocxRunPath*>(piece->objectAtIndex(piece->count() - 1));
            if (previous->zIndex + 1 < current->zIndex &&
                imageOverlapsBetween(page, previous->bounds(), first->zIndex, current->zIndex)) {
                pieces->addObject(piece.get());
                piece = newArray();
            }
        }
        piece->addObject(current);
    }
    pieces->addObject(piece.get());
    return pieces;
}

bool conversionWanted(const QdDocxPage* page, const QdPDFOptions* options) {
    const bool convertShapes = !options || !options->wordOptions || options->wordOptions->isConvertShapes;
    if (convertShapes || page->paths->count() > kMostPathsKept) return true;
    int32_t elements = 0;
    for (QdObject* item : *page->paths) elements += elementCount(static_cast<QdDocxRunPath*>(item));
    return elements > kMostElementsKept;
}

// A picture of paths stands where its last path was drawn, unless a text box
// drawn among its paths lies on it: the text, a chart's turned axis label
// say, was drawn over the paths before it, the plot's white ground among
// them. The picture then stands where its first path was drawn, under the
// text.
void putUnderTextBoxesDrawnAmongItsPaths(const QdDocxPage* page, QdDocxRunImage* image, const QdArray* group) {
    if (!page->textBoxes || page->textBoxes->count() == 0) return;
    int32_t first = INT32_MAX;
    int32_t last = INT32_MIN;
    for (QdObject* item : *group) {
        const int32_t order = static_cast<QdDocxRunPath*>(item)->drawingOrder;
        first = std::min(first, order);
        last = std::max(last, order);
    }
    const QdRect frame = image->frame();
    for (QdObject* item : *page->textBoxes) {
        const auto* box = static_cast<QdDocxRunPict*>(item);
        if (box->drawingOrder > first && box->drawingOrder < last && rectsIntersect(box->bounds(), frame)) {
            image->drawingOrder = first;
            return;
        }
    }
}

// The image of the group takes the group's place; without one the paths
// stay.
bool replaceByImage(QdDocxPage* page, const QdArray* group) {
    QdRef<QdDocxRunImage> image = QdRef<QdDocxRunImage>::adopt(rasterizePathGroup(page, group));
    if (!image) return false;
    putUnderTextBoxesDrawnAmongItsPaths(page, image.get(), group);
    page->images->addObject(image.get());
    page->paths->removeObjectsInArray(group);
    return true;
}

// The groups of neighbouring paths, each cut where an image drawn between
// its paths overlaps them; `keepAll` keeps the sparse groups too.
QdRef<QdArray> groupNeighbouringPaths(const QdDocxPage* page, const QdArray* paths, float dx, float dy, bool keepAll) {
    QdRef<QdArray> kept = newArray();
    if (!paths) return kept;
    PathNeighbourhood neighbourhood(page, paths, dx, dy);
    QdRef<QdArray> groups = newArray();
    while (neighbourhood.hasRemaining() && !page->isCancelled()) {
        QdRef<QdArray> group = neighbourhood.takeGroup();
        sortRunsByZOrder(group.get());
        groups->addObject(group.get());
    }
    const bool hasImages = page->images->count() > 0;
    for (QdObject* item : *groups) {
        if (page->isCancelled()) break;
        auto* group = static_cast<QdArray*>(item);
        QdRef<QdArray> pieces = group->count() > 1 && hasImages ? cutAtImages(page, group) : QdRef<QdArray>();
        if (!pieces) {
            pieces = newArray();
            pieces->addObject(group);
        }
        for (QdObject* piece : *pieces) {
            if (keepAll || pathGroupIsDense(static_cast<QdArray*>(piece))) kept->addObject(piece);
        }
    }
    return kept;
}

}  // namespace

void convertPathsToImages(QdDocxPage* page, const QdPDFOptions* options) {
    if (page->paths->count() == 0) return;
    if (page->paths->count() > kMostPathsGrouped) {
        QdRef<QdArray> all = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->paths.get()));
        sortRunsByZOrder(all.get());
        if (replaceByImage(page, all.get())) page->sortObjectsByZOrder();
        return;
    }
    if (!conversionWanted(page, options)) return;
    sortRunsByZOrder(page->paths.get());
    QdRef<QdArray> paths = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->paths.get()));
    QdRef<QdArray> groups = groupPathsByProximity(page, paths.get(), kNeighbourDistance, kNeighbourDistance,
                                                  isFlowingHTMLLayout(page, options));
    for (QdObject* group : *groups) {
        if (page->isCancelled()) break;
        replaceByImage(page, static_cast<QdArray*>(group));
    }
    page->sortObjectsByZOrder();
}

bool isFlowingHTMLLayout(const QdDocxPage* page, const QdPDFOptions* options) {
    const bool html = page->document && page->document->outputKind() == QdOutputHTML;
    return html && options && options->wordOptions && options->wordOptions->layoutMode == 1;
}

QdDocxRunImage* rasterizePathGroup(const QdDocxPage* page, const QdArray* paths) {
    if (!paths || paths->count() < 2 || !page->document) return nullptr;
    const QdString* workFolder = page->document->workFolder();
    if (!workFolder || !workFolder->hasText()) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "Merge%dPaths", paths->count());
    QdRef<QdString> folder =
        QdRef<QdString>::adopt((new QdString())->initWithFormat("%s/tempMedia", workFolder->UTF8String()));
    return imageRunFromPaths(name, folder.get(), page->pageWidth(), page->pageHeight(), page->transform, paths);
}

QdRef<QdArray> groupPathsByProximity(const QdDocxPage* page, const QdArray* paths, float dx, float dy,
                                     bool flowingLayout) {
    if (flowingLayout) {
        dx *= 2;
        dy /= 2;
    }
    return groupNeighbouringPaths(page, paths, dx, dy, flowingLayout);
}

QdRef<QdArray> groupEveryPathByProximity(const QdDocxPage* page, const QdArray* paths, float dx, float dy) {
    return groupNeighbouringPaths(page, paths, dx, dy, true);
}

QdRef<QdArray> collectConnectedPaths(const QdDocxPage* page, const QdArray* paths, float dx, float dy) {
    if (!paths) return newArray();
    return PathNeighbourhood(page, paths, dx, dy).takeGroup();
}
