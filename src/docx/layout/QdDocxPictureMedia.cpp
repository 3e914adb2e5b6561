#include "docx/layout/QdDocxPictureMedia.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <typeinfo>
#include <utility>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPictureAnchoring.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "docx/model/QdDocxTextPathInfo.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfFadedImage.h"
#include "pdf/imagekit/QdPdfOptimizedImage.h"

namespace {

// Below this opacity an image stays behind the text, where the text drawn
// over it stays readable.
constexpr float kLeastOpacityInFront = 0.6f;

// One side of the rectangle narrowed: `margin` off each end of a side
// longer than `limit`, else a 0.2-point sliver at its middle.
void narrowSide(float* start, float* length, float limit, float margin) {
    if (*length > limit) {
        *start += margin;
        *length -= 2 * margin;
    } else {
        *start += *length * 0.5f - 0.1f;
        *length = 0.2f;
    }
}

QdRect narrowed(QdRect rect, float limit, float margin) {
    narrowSide(&rect.x, &rect.width, limit, margin);
    narrowSide(&rect.y, &rect.height, limit, margin);
    return rect;
}

bool drawnBetween(const QdDocxRun* run, int32_t lowestZ, int32_t highestZ) {
    return lowestZ <= run->zIndex && run->zIndex <= highestZ;
}

// A text path drawn at lowestZ or later over the rectangle: turned text
// over a box stays over it.
bool textPathOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ) {
    const QdRect area = narrowed(rect, 4, 2);
    for (QdObject* item : *page->textPaths) {
        auto* path = static_cast<QdDocxRunTextPath*>(item);
        if (drawnBetween(path, lowestZ, kHighestDrawingOrder) && rectsIntersect(coveredBox(path), area)) return true;
    }
    return false;
}

void wrapImages(QdDocxPage* page) {
    for (QdObject* item : *page->images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        const QdDocxRunPictInfo* info = image->pictInfo();
        if ((info ? info->opacity : 1.0f) <= kLeastOpacityInFront) continue;
        const QdRect frame = image->frame();
        const int32_t z = image->zIndex;
        if (textOverlapsAbove(page, frame, z) || textBoxOverlaps(page, frame) ||
            textPathOverlapsAbove(page, frame, z) || tableOverlapsAbove(page, frame, z, image->firstZIndex) ||
            pathOverlapsAbove(page, frame, z)) {
            continue;
        }
        image->wrapMode = QdDocxRunPict::InFrontOfText;
    }
}

void wrapPaths(QdDocxPage* page) {
    for (QdObject* item : *page->paths) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        const QdRect bounds = path->bounds();
        const int32_t z = path->zIndex;
        if (textOverlapsAbove(page, bounds, z) || textBoxOverlaps(page, bounds) ||
            textPathOverlapsAbove(page, bounds, z) || tableOverlapsAbove(page, bounds, z, path->firstZIndex) ||
            imageOverlapsBetween(page, bounds, z, kHighestDrawingOrder)) {
            continue;
        }
        path->wrapMode = QdDocxRunPict::InFrontOfText;
    }
}

// Moves the run and its relationship to a copy of its file. The copy is
// only adopted once it exists and the relationship follows it; otherwise
// it is dropped and the run keeps its original file, which the package
// still holds. False when the run keeps its file.
bool adoptNewFile(QdDocxPage* page, QdDocxRunImage* image, QdRef<QdString> file) {
    if (!fileExistsAtPath(file.get())) return false;
    if (page->document && image->relationshipID) {
        QdRef<QdString> identifier = QdRef<QdString>::adopt(
            page->document->replaceImageRelationship(image->imageFile.get(), image->relationshipID.get(), file.get()));
        if (!identifier) {
            std::remove(file->UTF8String());
            return false;
        }
        image->relationshipID = identifier;
    }
    image->imageFile = std::move(file);
    return true;
}

// Calls `visit` (image, name, folder) for each image with a file, with its
// name "IMG_<i>" (i its place in `images`) and the folder of the first
// image's file, where its copies go.
template <typename Visit>
void forEachImageFile(QdDocxPage* page, Visit visit) {
    if (page->images->count() == 0) return;
    auto* first = static_cast<QdDocxRunImage*>(page->images->objectAtIndex(0));
    if (!first->imageFile) return;
    QdRef<QdString> folder = QdRef<QdString>::retain(first->imageFile->stringByDeletingLastPathComponent());
    for (int32_t i = 0; i < page->images->count(); ++i) {
        auto* image = static_cast<QdDocxRunImage*>(page->images->objectAtIndex(i));
        if (!image->imageFile) continue;
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%d", i);
        visit(image, name, folder.get());
    }
}

void saveOptimizedFiles(QdDocxPage* page, const QdPDFOptions& options) {
    forEachImageFile(page, [&](QdDocxRunImage* image, const char* name, const QdString* folder) {
        QdRef<QdString> optimized = QdRef<QdString>::adopt(
            QdPdfSaveOptimizedImage(image->imageFile.get(), name, folder, options.imageDPI, options.imageQuality));
        if (optimized) adoptNewFile(page, image, std::move(optimized));
    });
}

// The word processor leaves aside the opacity the markup gives a picture:
// a watermark drawn at 15% came out solid. A translucent image carries its
// opacity in its own alpha instead, and is written opaque. Done once the
// wrapping, which reads the opacity, is decided.
void fadeTranslucentImages(QdDocxPage* page) {
    forEachImageFile(page, [&](QdDocxRunImage* image, const char* name, const QdString* folder) {
        QdDocxImageInfo* info = image->imageInfo();
        if (!info || !(info->drawnOpacity < 1)) return;
        QdRef<QdString> faded =
            QdRef<QdString>::adopt(QdPdfSaveFadedImage(image->imageFile.get(), info->drawnOpacity, name, folder));
        if (!faded || !adoptNewFile(page, image, std::move(faded))) return;
        info->opacity = 1.0f;
        info->drawnOpacity = 1.0f;
    });
}

}  // namespace

QdRect coveredBox(const QdDocxRunPict* picture) {
    if (picture->isMemberOfClass(typeid(QdDocxRunImage))) return picture->frame();
    const auto* path = dynamic_cast<const QdDocxRunTextPath*>(picture);
    if (!path) return picture->bounds();
    // A text path's box turned about its centre.
    const QdRect box = path->bounds();
    const QdDocxTextPathInfo* info = path->textPathInfo();
    const double radians = (info ? info->rotation : 0.0) * std::numbers::pi / 180.0;
    const auto cosine = static_cast<float>(std::cos(radians));
    const auto sine = static_cast<float>(std::sin(radians));
    const float centreX = box.x + box.width / 2;
    const float centreY = box.y + box.height / 2;
    const QdMatrix turn = multiplyMatrices(
        multiplyMatrices(translationMatrix(-centreX, -centreY), QdMatrix{cosine, sine, -sine, cosine, 0, 0}),
        translationMatrix(centreX, centreY));
    return boundingRectUnderMatrix(box, turn);
}

bool textOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ) {
    const QdRect area = narrowed(rect, 4, 2);
    for (QdObject* item : *page->textRuns) {
        if (!item->isMemberOfClass(typeid(QdDocxRunText))) continue;
        auto* run = static_cast<QdDocxRunText*>(item);
        if (drawnBetween(run, lowestZ, kHighestDrawingOrder) && rectsIntersect(run->frame(), area)) return true;
    }
    return false;
}

bool textBoxOverlaps(const QdDocxPage* page, QdRect rect) {
    const QdRect area = narrowed(rect, 4, 2);
    for (QdObject* item : *page->textBoxes) {
        if (rectsIntersect(static_cast<QdDocxRunPict*>(item)->bounds(), area)) return true;
    }
    return false;
}

bool imageOverlapsBetween(const QdDocxPage* page, QdRect rect, int32_t lowestZ, int32_t highestZ) {
    const QdRect area = narrowed(rect, 4, 2);
    for (QdObject* item : *page->images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        if (drawnBetween(image, lowestZ, highestZ) && rectsIntersect(image->frame(), area)) return true;
    }
    return false;
}

bool pathOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ) {
    const QdRect area = narrowed(rect, 4, 2);
    for (QdObject* item : *page->paths) {
        auto* path = static_cast<QdDocxRunPath*>(item);
        if (drawnBetween(path, lowestZ, kHighestDrawingOrder) && rectsIntersect(path->bounds(), area)) return true;
    }
    return false;
}

bool tableOverlapsAbove(const QdDocxPage* page, QdRect rect, int32_t lowestZ, int32_t firstZ) {
    const QdRect area = narrowed(rect, 6, 3);
    for (QdObject* item : *page->tables) {
        auto* table = static_cast<QdDocxTable*>(item);
        if (!rectsIntersect(table->bounds(), area)) continue;
        if (drawnBetween(table, lowestZ, kHighestDrawingOrder) || table->textDrawnOver(area, firstZ)) return true;
    }
    return false;
}

void registerImageRelationships(QdDocxPage* page) {
    if (!page->document) return;
    for (QdObject* item : *page->images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        if (!image->imageFile || !image->imageFile->hasText()) continue;
        image->relationshipID = QdRef<QdString>::adopt(page->document->addImageRelationship(image->imageFile.get()));
    }
}

void saveImageMedia(QdDocxPage* page, const QdPDFOptions* options) {
    const QdPDFOptions defaults;
    saveOptimizedFiles(page, options ? *options : defaults);
    wrapImages(page);
    wrapPaths(page);
    fadeTranslucentImages(page);
    anchorPagePictures(page);
}
