// A group of path runs handed to the image kit: shapes it can draw, and the
// image run of the picture it drew from them.
#include <cstdio>

#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxRunImage.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageMerging.h"
#include "pdf/imagekit/QdPdfShapePath.h"

namespace {

// Page points to pixels at 300 dots per inch.
constexpr float kDrawingScale = 300.0f / 72.0f;

// Reads the run's path and description without checking them, so a caller must pass only runs that
// have both, as shapePathsFromPathRuns does.
QdRef<QdPdfShapePath> shapePathFromRun(const QdDocxRunPath* run) {
    const QdDocxPathInfo* info = run->pathInfo();
    QdRef<QdPath> path = QdRef<QdPath>::adopt((new QdPath())->initWithPath(run->path()));
    QdRef<QdPdfShapePath> shape = QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(path.get()));
    shape->matrix = info->transform;
    shape->setFrame(info->box());
    shape->opacity = info->opacity;
    shape->filled = info->filled;
    shape->stroked = info->stroked;
    shape->strokeWeight = info->lineWidth;
    if (info->dashPattern()) {
        // copy() hands over a reference of its own, which adopt takes without retaining again; the
        // shape thus gets a dash array separate from the run's.
        QdRef<QdObject> dashes = QdRef<QdObject>::adopt(info->dashPattern()->copy());
        shape->setDashArray(dashes.get(), info->dashPhase);
    }
    shape->setFillColor(info->fillColor());
    shape->setStrokeColor(info->strokeColor());
    shape->fillOpacity = info->fillOpacity();
    shape->strokeOpacity = info->strokeOpacity();
    shape->setClipPaths(run->clipPaths.get());
    return shape;
}

// Searches backwards so that trailing objects of other classes are passed over. Last means last in
// the array, not highest zIndex: the caller's order decides which run the image is modelled on.
QdDocxRunPath* lastPathRun(const QdArray* runs) {
    for (int32_t i = runs->count() - 1; i >= 0; --i) {
        auto* run = dynamic_cast<QdDocxRunPath*>(runs->objectAtIndex(i));
        if (run) return run;
    }
    return nullptr;
}

// The pool drains temporaries made while taking the path apart; the copy is owned by the returned
// reference and outlives it.
QdRef<QdString> fileNameOf(const QdString* path) {
    QdAutoReleasePoolScope pool;
    return QdRef<QdString>::adopt((new QdString())->initCopy(path->lastPathComponent()));
}

QdRef<QdDocxImageInfo> imageInfoForFile(const QdString* fileName, QdRect box) {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo());
    info->setImageID(fileName);
    info->setFileName(fileName);
    info->opacity = 1.0f;
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    // The size in points cut to whole numbers, matching the 72 dots per inch set below, not the
    // resolution drawn at. A box 100.8 points wide gives 100 here, while at kDrawingScale it spans
    // 420 pixels.
    info->pixelWidth = static_cast<int32_t>(box.width);
    info->pixelHeight = static_cast<int32_t>(box.height);
    info->hres = 72.0;
    info->vres = 72.0;
    return info;
}

}  // namespace

// Keeps the input's order but skips what cannot be drawn, so the result may be shorter and its
// indexes need not match those of `runs`. Null gives an empty array.
QdRef<QdArray> shapePathsFromPathRuns(const QdArray* runs) {
    QdRef<QdArray> result = QdRef<QdArray>::adopt(new QdArray());
    if (!runs) return result;
    for (QdObject* object : *runs) {
        const auto* run = dynamic_cast<const QdDocxRunPath*>(object);
        // A run without paint has nothing to draw.
        if (run && run->path() && run->pathInfo()) result->addObject(shapePathFromRun(run).get());
    }
    return result;
}

QdDocxRunImage* imageRunFromPaths(const char* name, const QdString* folder, float pageWidth, float pageHeight,
                                  QdMatrix pageTransform, const QdArray* runs) {
    if (!runs || runs->count() == 0) return nullptr;
    QdDocxRunPath* last = lastPathRun(runs);
    QdRef<QdArray> shapes = shapePathsFromPathRuns(runs);
    // Both tests are needed: a path run may be found and still yield no shape when it lacks a path
    // or description. Leaving here means no file has been written yet.
    if (!last || shapes->count() == 0) return nullptr;

    const QdMatrix scale{kDrawingScale, 0, 0, kDrawingScale, 0, 0};
    // Starts as the whole page and is passed by address; what it holds after the call becomes the
    // image's place and size.
    QdRect drawn{0, 0, pageWidth, pageHeight};
    QdRef<QdString> file = QdRef<QdString>::adopt(
        QdPdfMergePathsToImage(shapes.get(), pageWidth, pageHeight, scale, pageTransform, true, &drawn, name, folder));
    if (!file || !file->hasText()) return nullptr;
    // Shapes wholly off the page leave a blank page-sized file, no picture.
    if (!(drawn.width > 0 && drawn.height > 0)) {
        // No run will refer to this file, so it is deleted rather than left behind in the folder.
        std::remove(file->UTF8String());
        return nullptr;
    }

    QdRef<QdString> fileName = fileNameOf(file.get());
    QdRef<QdDocxImageInfo> info = imageInfoForFile(fileName.get(), drawn);
    auto* image = new QdDocxRunImage();
    image->imageFile = file;
    image->imageID = fileName;
    image->fromAnnotation = last->fromAnnotation;
    // A firstZIndex of -1 counts as unset: with zIndex 12 the image gets 12, but a stored
    // firstZIndex of 7 is carried over as 7.
    image->firstZIndex = last->firstZIndex == -1 ? last->zIndex : last->firstZIndex;
    image->sourceTag = last->sourceTag;
    image->zIndex = last->zIndex;
    image->drawingOrder = last->drawingOrder;
    image->wrapMode = last->wrapMode;
    image->runProperties = last->runProperties;
    image->setPictInfo(info.get());
    return image;
}
