#include "docx/layout/QdDocxTextDecorations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPictureMedia.h"
#include "docx/model/QdDocxImageInfo.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/tables/QdDocxTableRunPieces.h"
#include "foundation/QdWritingScripts.h"

namespace {

// Pictures and fills this opaque hide what lies under them.
constexpr float kOpaque = 0.9f;
// Decoration lines are thin; shading rectangles hold a line or a few.
constexpr float kThickestDecorationLine = 10.0f;
constexpr float kTallestShading = 100.0f;
// How far a shading rectangle may reach past its text on each side.
constexpr float kShadingMargin = 2.0f;
// A ruling line this close to a rectangle's edge draws that edge.
constexpr float kEdgeDistance = 1.0f;
// Shares of a run's ascent above its baseline: a line whose middle lies
// no higher than the first underlines the run, one up to the second (the
// x-height band, whose middle a strike-through crosses) strikes it.
constexpr float kUnderlineReach = 0.1f;
constexpr float kStrikeReach = 0.65f;
// An underline may start this far below the run's descent.
constexpr float kUnderlineBelowDescent = 2.0f;

QdDocxRunText* textRunAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRunText*>(runs->objectAtIndex(index));
}

bool hasPNGName(const QdString* file) {
    if (!file || file->byteLength() < 3) return false;
    const char* end = file->UTF8String() + file->byteLength() - 3;
    return std::tolower(static_cast<unsigned char>(end[0])) == 'p' &&
           std::tolower(static_cast<unsigned char>(end[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(end[2])) == 'g';
}

// Whether the picture covers the whole rectangle. A turned picture covers
// only its parallelogram, not the box round it: the rectangle's corners
// must map into its unit square.
bool imageCovers(const QdDocxRunImage* image, const QdDocxImageInfo* info, QdRect rect) {
    if (!rectContainsRect(image->frame(), rect)) return false;
    if (!info || !(info->rotation > 0)) return true;
    const QdMatrix& m = info->transform;
    const double determinant = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-9) return false;
    constexpr double kSlack = 1e-4;
    for (QdPoint corner : {QdPoint{rect.x, rect.y}, QdPoint{rect.x + rect.width, rect.y},
                           QdPoint{rect.x, rect.y + rect.height}, QdPoint{rect.x + rect.width, rect.y + rect.height}}) {
        const double dx = corner.x - m.tx;
        const double dy = corner.y - m.ty;
        const double u = (m.d * dx - m.c * dy) / determinant;
        const double v = (m.a * dy - m.b * dx) / determinant;
        if (u < -kSlack || u > 1 + kSlack || v < -kSlack || v > 1 + kSlack) return false;
    }
    return true;
}

bool isOpaqueImage(const QdDocxRunImage* image) {
    const QdDocxImageInfo* info = image->imageInfo();
    if (info && info->opacity < kOpaque) return false;
    return !hasPNGName(image->imageFile.get());
}

bool isOpaqueFilledRectangle(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    return !path->fromAnnotation && path->kind == QdDocxRunPath::Rectangle && info && info->filled &&
           info->fillOpacity() >= kOpaque;
}

// The text runs still standing (hidden[i] false) drawn before `z` whose
// frame `covers` holds are marked hidden. Unpainted text is never hidden:
// nobody saw it anyway, and it is still the page's text.
template <typename Covers>
void hideTextUnder(const QdArray* runs, int32_t z, std::vector<bool>& hidden, Covers covers) {
    for (int32_t i = 0; i < runs->count(); ++i) {
        if (hidden[static_cast<size_t>(i)]) continue;
        QdDocxRunText* run = textRunAt(runs, i);
        if (run->runProperties.isUnpainted()) continue;
        if (run->zIndex < z && covers(run->frame())) hidden[static_cast<size_t>(i)] = true;
    }
}

void dropTextHiddenByImages(QdDocxPage* page) {
    const QdArray* runs = page->textRuns.get();
    if (runs->count() == 0) return;
    std::vector<bool> hidden(static_cast<size_t>(runs->count()), false);
    for (QdObject* item : *page->images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        if (!isOpaqueImage(image)) continue;
        const QdDocxImageInfo* info = image->imageInfo();
        hideTextUnder(runs, image->zIndex, hidden, [&](QdRect rect) { return imageCovers(image, info, rect); });
    }
    for (QdObject* item : *page->paths) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        if (!isOpaqueFilledRectangle(path)) continue;
        const QdRect box = path->bounds();
        hideTextUnder(runs, path->zIndex, hidden, [&](QdRect rect) { return rectContainsRect(box, rect); });
    }
    if (std::find(hidden.begin(), hidden.end(), true) == hidden.end()) return;
    QdRef<QdArray> visible = newArray();
    for (int32_t i = 0; i < runs->count(); ++i) {
        if (!hidden[static_cast<size_t>(i)]) visible->addObject(runs->objectAtIndex(i));
    }
    page->textRuns = visible;
    page->sortObjectsByZOrder();
}

// A picture and the unpainted text runs lying wholly on it.
struct PictureOverText {
    QdDocxRunImage* image;
    std::vector<QdDocxRunText*> runs;
};

// The pictures, opaque but for the transparency a PNG may have, that lie
// over unpainted text runs: a scan under its layer of searchable text.
std::vector<PictureOverText> picturesOverUnpaintedText(const QdDocxPage* page) {
    std::vector<QdDocxRunText*> unpainted;
    for (QdObject* item : *page->textRuns) {
        auto* run = static_cast<QdDocxRunText*>(item);
        if (run->runProperties.paint == QdTextPaint::Unpainted) unpainted.push_back(run);
    }
    std::vector<PictureOverText> pictures;
    if (unpainted.empty()) return pictures;
    for (QdObject* item : *page->images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        const QdDocxImageInfo* info = image->imageInfo();
        if (info && info->opacity < kOpaque) continue;
        PictureOverText picture{image, {}};
        for (QdDocxRunText* run : unpainted) {
            if (imageCovers(image, info, run->frame())) picture.runs.push_back(run);
        }
        if (!picture.runs.empty()) pictures.push_back(std::move(picture));
    }
    return pictures;
}

bool holdsPaintedText(const QdDocxRunTextBox* box) {
    QdRef<QdArray> runs = box->collectSectionRuns();
    for (QdObject* item : *runs) {
        auto* run = dynamic_cast<QdDocxRun*>(item);
        if (run && !run->runProperties.isUnpainted()) return true;
    }
    return false;
}

// Text that paints nothing may as well be drawn first: under the pictures
// it lies on, it no longer counts as drawn over them. The page's objects are
// numbered again.
void drawFirst(QdDocxPage* page, std::vector<QdDocxRunText*> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const QdDocxRunText* a, const QdDocxRunText* b) { return a->zIndex < b->zIndex; });
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    const auto count = static_cast<int32_t>(runs.size());
    for (int32_t i = 0; i < count; ++i) runs[static_cast<size_t>(i)]->zIndex = i - count;
    page->sortObjectsByZOrder();
}

// Nothing that shows is drawn over the picture: text, a text box of text
// that is painted, a path or another picture.
bool nothingShowsOver(const QdDocxPage* page, const QdDocxRunImage* image) {
    const QdRect frame = image->frame();
    const int32_t z = image->zIndex;
    if (textOverlapsAbove(page, frame, z) || pathOverlapsAbove(page, frame, z) ||
        imageOverlapsBetween(page, frame, z + 1, kHighestDrawingOrder)) {
        return false;
    }
    for (QdObject* item : *page->textBoxes) {
        auto* box = static_cast<QdDocxRunTextBox*>(item);
        if (holdsPaintedText(box) && textBoxOverlaps(page, frame)) return false;
    }
    return true;
}

// What the text runs under one decoration line say about it.
struct DecorationCandidates {
    std::vector<QdDocxRunText*> runs;
    float left = 0, right = 0, tallest = 0, totalWidth = 0;

    void add(QdDocxRunText* run) {
        const QdRect frame = run->frame();
        if (runs.empty()) {
            left = run->leftX();
            right = run->rightX();
        }
        left = std::min(left, run->leftX());
        right = std::max(right, run->rightX());
        tallest = std::max(tallest, frame.height);
        totalWidth += frame.width;
        runs.push_back(run);
    }
    float span() const { return right - left; }
    // The line is about as long as the text: off by less than its height.
    bool lineSpansText(float lineWidth) const {
        return !runs.empty() && span() > 1.0f && tallest > std::fabs(lineWidth - span());
    }
};

// The page's text runs ordered by the tops of their frames, so that a thin
// line looks only at the runs level with it: a page of thousands of ruled
// lines over thousands of words stays fast.
class RunsByTop {
public:
    struct Entry {
        float top;
        int32_t index;
        QdDocxRunText* run;
        QdRect frame;
    };

    explicit RunsByTop(const QdArray* runs) {
        entries_.reserve(static_cast<size_t>(runs->count()));
        for (int32_t i = 0; i < runs->count(); ++i) {
            QdDocxRunText* run = textRunAt(runs, i);
            const QdRect frame = run->frame();
            const float top = std::min(frame.y, frame.y + frame.height);
            // A frame without a finite place overlaps nothing.
            if (!std::isfinite(top) || !std::isfinite(frame.height)) continue;
            entries_.push_back({top, i, run, frame});
            tallest_ = std::max(tallest_, std::fabs(frame.height));
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.top < b.top; });
    }

    // The runs whose frames may meet the box, in page order.
    std::vector<const Entry*> near(QdRect box) const {
        std::vector<const Entry*> found;
        const float lowest = box.y - tallest_;
        auto it = std::lower_bound(entries_.begin(), entries_.end(), lowest,
                                   [](const Entry& entry, float top) { return entry.top < top; });
        for (; it != entries_.end() && it->top <= box.y + box.height; ++it) found.push_back(&*it);
        std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->index < b->index; });
        return found;
    }

private:
    std::vector<Entry> entries_;
    float tallest_ = 0;
};

enum class Decoration { None, Underline, Strike };

// What a line of the height whose middle lies at `middle` (page y, down)
// does to the run, by where it lies against the run's baseline: from a
// hair above the baseline down through the descent (and a point below it)
// it underlines, through the lower part of the letters (the x-height band,
// up to kStrikeReach of the ascent) it strikes; above that it is no
// decoration of the run. Measured against the ascent, so that an underline
// a point below the baseline of small print is still one.
Decoration decorationOf(const QdDocxRunText* run, float lineTop, float middle) {
    const float baseline = run->baselineY();
    const float ascent = baseline - run->topY();
    if (!(ascent > 0)) return Decoration::None;
    if (middle >= baseline - kUnderlineReach * ascent) {
        return lineTop < run->bottomY() + kUnderlineBelowDescent ? Decoration::Underline : Decoration::None;
    }
    return middle >= baseline - kStrikeReach * ascent ? Decoration::Strike : Decoration::None;
}

// An underlined run that reaches past its underline's ends, and those ends:
// justified text shown in one string may carry a word before the
// underlined one, or after it.
struct UnderlineOverhang {
    QdDocxRunText* run;
    float left, right;
};

// Underlines and strikes the text that the line decorates; whether it did.
// Underlined runs that reach past the line are added to `overhangs`.
bool applyDecorationLine(const RunsByTop& textRuns, const QdDocxRunPath* line, const QdDocxPathInfo& info,
                         std::vector<UnderlineOverhang>& overhangs) {
    const QdRect bounds = line->bounds();
    const float middle = bounds.y + bounds.height / 2;
    // Moved up a point, the box meets the frame of text a line underlines
    // just below its descent.
    QdRect box = bounds;
    box.y -= 1.0f;
    DecorationCandidates underlined;
    DecorationCandidates struck;
    for (const RunsByTop::Entry* entry : textRuns.near(box)) {
        QdDocxRunText* run = entry->run;
        if (!(run->runProperties.color == info.strokeRGBA())) continue;
        const QdRect overlap = rectIntersection(entry->frame, box);
        if (!(overlap.width > 0 && overlap.height > 0) || !(overlap.width > run->width / 2)) continue;
        switch (decorationOf(run, bounds.y, middle)) {
            case Decoration::Underline:
                underlined.add(run);
                break;
            case Decoration::Strike:
                struck.add(run);
                break;
            case Decoration::None:
                break;
        }
    }
    bool used = false;
    if (underlined.lineSpansText(info.width) && underlined.span() * 0.2f > info.width - underlined.totalWidth) {
        const float left = bounds.x, right = bounds.x + bounds.width;
        for (QdDocxRunText* run : underlined.runs) {
            run->runProperties.underline = 1;
            if (run->leftX() < left || run->rightX() > right) overhangs.push_back({run, left, right});
        }
        used = true;
    }
    if (struck.lineSpansText(info.width)) {
        for (QdDocxRunText* run : struck.runs) run->runProperties.strike = 1;
        used = true;
    }
    return used;
}

// The text runs lying wholly inside the box, and the box round their text.
struct ShadedText {
    std::vector<QdDocxRunText*> runs;
    float left = 0, right = 0, top = 0, bottom = 0;

    ShadedText(const QdArray* textRuns, QdRect box) {
        for (QdObject* item : *textRuns) {
            auto* run = static_cast<QdDocxRunText*>(item);
            const QdRect text{run->leftX(), run->topY(), run->rightX() - run->leftX(), run->bottomY() - run->topY()};
            if (!rectContainsRect(box, text)) continue;
            if (runs.empty()) {
                left = run->leftX();
                right = run->rightX();
                top = run->topY();
                bottom = run->bottomY();
            }
            left = std::min(left, run->leftX());
            right = std::max(right, run->rightX());
            top = std::min(top, run->topY());
            bottom = std::max(bottom, run->bottomY());
            runs.push_back(run);
        }
    }
    // The rectangle hugs the text: as wide give or take 3 points, and not
    // far taller or shorter than it.
    bool fits(const QdDocxPathInfo& rectangle) const {
        const float width = right - left;
        const float height = bottom - top;
        return width > 0 && std::fabs(rectangle.width - width) < 3.0f && height > 0 &&
               2 * height > std::fabs(rectangle.height - height);
    }
};

bool isShadingCandidate(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    return path->kind == QdDocxRunPath::Rectangle && info && info->filled && !info->stroked &&
           info->height <= kTallestShading;
}

bool near(float a, float b) {
    return std::fabs(a - b) < kEdgeDistance;
}

}  // namespace

void removeTextHiddenByImages(QdDocxPage* page) {
    dropTextHiddenByImages(page);
    placeUnpaintedTextUnderPictures(page);
}

void placeUnpaintedTextUnderPictures(QdDocxPage* page) {
    const std::vector<PictureOverText> pictures = picturesOverUnpaintedText(page);
    if (pictures.empty()) return;
    std::vector<QdDocxRunText*> covered;
    for (const PictureOverText& picture : pictures) {
        covered.insert(covered.end(), picture.runs.begin(), picture.runs.end());
    }
    drawFirst(page, std::move(covered));
    for (const PictureOverText& picture : pictures) {
        if (!nothingShowsOver(page, picture.image)) continue;
        picture.image->wrapMode = QdDocxRunPict::InFrontOfText;
        for (QdDocxRunText* run : picture.runs) run->runProperties.paint = QdTextPaint::UnpaintedUnderPicture;
    }
}

namespace {

// The run's words stand left to right in its text: the words of a
// right-to-left run stand the other way round, and cut by their places
// along the line they would change places.
bool readsLeftToRight(const QdDocxRunText* run) {
    const QdString* text = run->text();
    if (!text) return false;
    return directionOfText({text->UTF8String(), static_cast<size_t>(text->byteLength())}) !=
           QdTextDirection::RightToLeft;
}

// Each overhanging run, underlined by one line only and read left to right,
// is cut into its words before, under and after the line, and only the
// words under it keep the underline.
void cutOverhangs(QdDocxPage* page, const std::vector<UnderlineOverhang>& overhangs) {
    std::map<const QdDocxRunText*, int> lines;
    for (const UnderlineOverhang& overhang : overhangs) ++lines[overhang.run];
    std::map<const QdDocxRunText*, std::vector<QdRef<QdDocxRunText>>> pieces;
    for (const UnderlineOverhang& overhang : overhangs) {
        if (lines[overhang.run] > 1 || !readsLeftToRight(overhang.run)) continue;
        std::vector<QdRef<QdDocxRunText>> cut = splitRunAtEdges(overhang.run, {overhang.left, overhang.right});
        for (QdRef<QdDocxRunText>& piece : cut) {
            const float middle = (piece->leftX() + piece->rightX()) / 2;
            piece->runProperties.underline = overhang.left < middle && middle < overhang.right ? 1 : 0;
        }
        if (!cut.empty()) pieces[overhang.run] = std::move(cut);
    }
    if (pieces.empty()) return;
    QdRef<QdArray> runs = newArray();
    for (QdObject* item : *page->textRuns) {
        const auto found = pieces.find(static_cast<QdDocxRunText*>(item));
        if (found == pieces.end()) {
            runs->addObject(item);
            continue;
        }
        for (const QdRef<QdDocxRunText>& piece : found->second) runs->addObject(piece.get());
    }
    page->textRuns = runs;
}

}  // namespace

void detectTextDecorationLines(QdDocxPage* page) {
    QdRef<QdArray> used = newArray();
    std::vector<UnderlineOverhang> overhangs;
    const RunsByTop runs(page->textRuns.get());
    for (QdObject* item : *page->paths) {
        if (page->isCancelled()) break;
        auto* path = static_cast<QdDocxRunPath*>(item);
        const QdDocxPathInfo* info = path->pathInfo();
        if (path->kind != QdDocxRunPath::HorizontalLine || !info || info->height > kThickestDecorationLine) continue;
        if (applyDecorationLine(runs, path, *info, overhangs)) used->addObject(path);
    }
    page->paths->removeObjectsInArray(used.get());
    cutOverhangs(page, overhangs);
}

void detectTextShading(QdDocxPage* page) {
    QdRef<QdArray> used = newArray();
    for (QdObject* item : *page->paths) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        if (!isShadingCandidate(path)) continue;
        const QdDocxPathInfo& info = *path->pathInfo();
        const QdRect box{info.x - kShadingMargin, info.y - kShadingMargin,
                         std::max(0.0f, info.width + 2 * kShadingMargin),
                         std::max(0.0f, info.height + 2 * kShadingMargin)};
        ShadedText text(page->textRuns.get(), box);
        // The edge test looks through every path: it comes last, for the
        // few rectangles that hug text.
        if (!text.fits(info) || isRectangleEdgedByLine(page, path)) continue;
        for (QdDocxRunText* run : text.runs) {
            run->runProperties.isHighlighted = 1;
            run->runProperties.highlightColor = info.fillRGBA();
        }
        used->addObject(path);
    }
    page->paths->removeObjectsInArray(used.get());
}

bool isRectangleEdgedByLine(const QdDocxPage* page, const QdDocxRunPath* rectangle) {
    const QdDocxPathInfo* info = rectangle ? rectangle->pathInfo() : nullptr;
    if (!rectangle || rectangle->kind != QdDocxRunPath::Rectangle) return false;
    if (info && info->stroked) return true;
    const QdRect edges = rectangle->pathFrame;
    for (QdObject* item : *page->paths) {
        auto* line = static_cast<const QdDocxRunPath*>(item);
        const QdDocxPathInfo* paint = line->pathInfo();
        if (line == rectangle || !paint || !paint->stroked || paint->filled) continue;
        const QdRect frame = line->pathFrame;
        if (line->kind == QdDocxRunPath::HorizontalLine &&
            (near(frame.y, edges.y) || near(frame.y + frame.height, edges.y + edges.height))) {
            return true;
        }
        if (line->kind == QdDocxRunPath::VerticalLine &&
            (near(frame.x, edges.x) || near(frame.x + frame.width, edges.x + edges.width))) {
            return true;
        }
    }
    return false;
}
