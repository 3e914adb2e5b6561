/*
 * Decides whether two picture runs belong together and draws a group of them into one image file.
 * To merge, the first run's description is copied as a pattern, the runs are turned into image
 * file items, the image library draws these into a file, and the copied description is then
 * rewritten to fit the area that file covers. The source runs and their descriptions stay
 * unchanged.
 */
#include "docx/model/QdDocxImageMerging.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "docx/model/QdDocxRunImage.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageFile.h"
#include "pdf/imagekit/QdPdfImageMerging.h"

namespace {

// Pictures further apart than this never merge.
constexpr float kMergeDistance = 20;
// Pictures with a side under this count as small for strict merging.
constexpr float kSmallSide = 64;
// Strips up to this height are never counted as tall.
constexpr float kStripMinimumHeight = 32;
constexpr float kMinimumDpi = 72;
constexpr float kMaximumDpi = 600;

double areaOf(QdRect rect) {
    return static_cast<double>(rect.width) * rect.height;
}

// One short side is enough: a rule of 300 by 10 points counts as small.
bool isSmall(QdRect rect) {
    return rect.width < kSmallSide || rect.height < kSmallSide;
}

// A picture lying apart from its neighbour that is much taller than wide:
// columns of a page that happen to stand side by side stay separate.
bool isTallStrip(QdRect rect, double ratioLimit) {
    return rect.height > kStripMinimumHeight && rect.height > ratioLimit * rect.width;
}

// A missing run or description gives an empty box at the origin.
QdRect pictureBox(const QdDocxRunImage* run) {
    QdDocxRunPictInfo* info = run ? run->pictInfo() : nullptr;
    return info ? info->box() : QdRect{};
}

QdRef<QdString> stringCopy(const QdString* text) {
    if (!text) return {};
    return QdRef<QdString>::adopt((new QdString())->initCopy(text));
}

// Pixels for a side of `points` at `dpi`, truncated and held to what an
// image side can be.
int32_t pixelsFor(float dpi, float points) {
    // At 150 dpi a side of 100.5 points gives 209.375, so 209 pixels. The finite test comes first
    // because clamping lets NaN through, and converting that to an integer is undefined.
    double pixels = std::trunc(static_cast<double>(dpi) * points / 72.0);
    if (!std::isfinite(pixels)) return 0;
    return static_cast<int32_t>(std::clamp(pixels, 0.0, static_cast<double>(INT32_MAX)));
}

// Pixels per inch of a side, or `dpi` for a side without length.
double resolutionOf(int32_t pixels, float points, float dpi) {
    // Written as a negated comparison so that NaN also takes this way out, along with zero and
    // negative lengths.
    if (!(points > 0)) return dpi;
    // Truncated pixels are rounded back to a whole resolution: 209 pixels over 100.5 points is
    // 149.7, so 150.
    return std::roundf(static_cast<float>(pixels) * 72.0f / points);
}

}  // namespace

bool imagesShouldMerge(const QdDocxRunImage* first, const QdDocxRunImage* second, bool strict) {
    const QdRect a = pictureBox(first);
    const QdRect b = pictureBox(second);
    const QdRect all = rectUnion(a, b);
    const double overlap = areaOf(rectIntersection(a, b));

    // The union is larger than both areas together only when it holds empty space. Two pictures of
    // 90 by 200 points with a gap of 10 give 38000 against 36000; the limit is then 128 / 200 +
    // 1.4 = 2.04, and 200 exceeds 2.04 * 90 = 183.6, so they stay apart. At a width of 100 they
    // would pass.
    if (areaOf(all) > areaOf(a) + areaOf(b)) {
        // The height of the second picture sets the limit for both.
        const double ratioLimit = 128.0 / b.height + 1.4;
        if (isTallStrip(a, ratioLimit) || isTallStrip(b, ratioLimit)) return false;
    }
    // Covering half of either picture is enough, in strict mode too: a small icon lying inside a
    // large picture merges with it.
    if (overlap > areaOf(all) / 2 || overlap > areaOf(a) / 2 || overlap > areaOf(b) / 2) return true;
    if (strict) {
        if (!isSmall(a) || !isSmall(b)) return false;
    } else {
        // One picture as tall as the union means the other lies within its vertical extent. Two
        // pictures 100 points wide then merge while the union is narrower than 240, which allows a
        // gap of just under 40 points.
        const bool fullHeight = a.height >= all.height || b.height >= all.height;
        if (fullHeight && (a.width + b.width) * 1.2f > all.width) return true;
    }
    // Growing one box on each side by the distance is enough to measure the gap between the two.
    const QdRect grown{a.x - kMergeDistance, a.y - kMergeDistance, std::max(0.0f, a.width + 2 * kMergeDistance),
                       std::max(0.0f, a.height + 2 * kMergeDistance)};
    return rectsIntersect(grown, b);
}

QdDocxRunImage* largestImageRun(const QdArray* runs) {
    if (!runs) return nullptr;
    QdDocxRunImage* largest = nullptr;
    double largestArea = 0;
    for (QdObject* item : *runs) {
        auto* run = dynamic_cast<QdDocxRunImage*>(item);
        if (!run) continue;
        const double area = areaOf(run->frame());
        // The null test lets a run without any area be returned when there is nothing larger.
        if (!largest || area > largestArea) {
            largest = run;
            largestArea = area;
        }
    }
    return largest;
}

// The caller owns the array. Items that are not image runs or have no image description are left
// out, so it can be shorter than the list.
QdArray* imageFilesFromImageRuns(const QdArray* runs) {
    auto* files = new QdArray();
    if (!runs) return files;
    for (QdObject* item : *runs) {
        auto* run = dynamic_cast<QdDocxRunImage*>(item);
        QdDocxImageInfo* info = run ? run->imageInfo() : nullptr;
        if (!info) continue;
        QdRef<QdPdfImageFile> file = QdRef<QdPdfImageFile>::adopt(new QdPdfImageFile(run->imageFile.get()));
        file->matrix = info->transform;
        file->setFrame(info->box());
        file->opacity = info->drawnOpacity;
        file->rotation = info->rotation;
        file->horizontalFlip = info->flipX != 0;
        file->flipped = info->flipY != 0;
        file->setRelationshipId(run->relationshipID.get());
        file->setImageId(run->imageID.get());
        files->addObject(file.get());
    }
    return files;
}

QdString* mergeImageRunsToImageFile(const QdArray* runs, QdRect* outRect, float width, float height,
                                    QdMatrix scaleMatrix, const char* name, const QdString* folder) {
    if (!runs || runs->count() < 2) return nullptr;
    QdRef<QdArray> files = QdRef<QdArray>::adopt(imageFilesFromImageRuns(runs));
    return QdPdfMergeImagesToImage(files.get(), width, height, scaleMatrix, outRect, name, folder);
}

QdDocxRunImage* mergeImageRuns(const QdArray* runs, float dpi, float width, float height) {
    if (!runs || runs->count() < 2) return nullptr;
    auto* first = dynamic_cast<QdDocxRunImage*>(runs->firstObject());
    QdDocxImageInfo* pattern = first ? first->imageInfo() : nullptr;
    if (!pattern) return nullptr;

    // A copy, because the box, size and orientation are rewritten below while the first run keeps
    // its own description.
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(pattern->copy());
    const char* name = info->imageID() ? info->imageID()->UTF8String() : nullptr;
    const QdString* folder = first->imageFile ? first->imageFile->stringByDeletingLastPathComponent() : nullptr;
    // Any dpi that is not finite, infinity included, becomes 72 before the range is applied.
    const float resolution = std::clamp(std::isfinite(dpi) ? dpi : kMinimumDpi, kMinimumDpi, kMaximumDpi);
    // Page points to pixels: 144 dpi gives a scale of 2.
    const float scale = resolution / 72;

    QdRect covered{0, 0, width, height};
    QdRef<QdString> path = QdRef<QdString>::adopt(
        mergeImageRunsToImageFile(runs, &covered, width, height, QdMatrix{scale, 0, 0, scale, 0, 0}, name, folder));
    if (!path) return nullptr;

    info->x = covered.x;
    info->y = covered.y;
    info->width = covered.width;
    info->height = covered.height;
    info->pixelWidth = pixelsFor(resolution, covered.width);
    info->pixelHeight = pixelsFor(resolution, covered.height);
    info->hres = resolutionOf(info->pixelWidth, covered.width, resolution);
    info->vres = resolutionOf(info->pixelHeight, covered.height, resolution);
    // Each picture's rotation and flips were handed to the drawing step; keeping the pattern's
    // here would turn the whole group once more.
    info->rotation = 0;
    info->flipX = 0;
    info->flipY = 0;
    // Each image was drawn at its own opacity: the merged pixels carry it.
    info->opacity = 1.0f;
    info->drawnOpacity = 1.0f;

    auto* merged = new QdDocxRunImage();
    merged->fromAnnotation = first->fromAnnotation;
    merged->sourceTag = first->sourceTag;
    merged->zIndex = first->zIndex;
    merged->firstZIndex = first->zIndex;
    merged->drawingOrder = first->drawingOrder;
    merged->wrapMode = first->wrapMode;
    merged->runProperties = first->runProperties;
    // The merged run takes the first run's place in the stacking order and records how many runs
    // it stands for.
    merged->zSpan = runs->count();
    merged->imageID = stringCopy(info->imageID());
    merged->imageFile = path;
    merged->setPictInfo(info.get());
    return merged;
}
