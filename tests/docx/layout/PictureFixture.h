// Picture runs for the layout tests and benchmarks: path and image runs made
// the way the page parser makes them, and an output document whose work
// folder has the "tempMedia" folder the scanner would have made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxImageInfo.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdRGBA.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "model/PictureRunFixture.h"
#include "platform/QdBitmap.h"

namespace picture_fixture {

// How a path is painted; unfilled and unstroked unless asked.
struct Paint {
    bool filled = false;
    QdRGBA fill{0, 0, 0, 255};
    bool stroked = false;
    QdRGBA stroke{0, 0, 0, 255};
    float lineWidth = 1.0f;
    float fillOpacity = 1.0f;
};

inline Paint filledWith(QdRGBA colour) {
    Paint paint;
    paint.filled = true;
    paint.fill = colour;
    return paint;
}

inline Paint strokedWith(QdRGBA colour, float lineWidth) {
    Paint paint;
    paint.stroked = true;
    paint.stroke = colour;
    paint.lineWidth = lineWidth;
    return paint;
}

inline QdRef<QdColor> colourOf(const QdRGBA& rgba) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(rgba.red, rgba.green, rgba.blue, rgba.alpha));
}

inline QdRef<QdPath> linePath(float x0, float y0, float x1, float y1) {
    return pathThrough({{x0, y0}, {x1, y1}});
}

inline QdRef<QdPath> rectanglePath(QdRect box) {
    return pathThrough({{box.x, box.y},
                        {box.x + box.width, box.y},
                        {box.x + box.width, box.y + box.height},
                        {box.x, box.y + box.height}},
                       true);
}

// The run of the path painted so, drawn at `z`: its description box is the
// path's box, widened to the line width across a thin stroke, and a paint
// left out is white.
inline QdRef<QdDocxRunPath> pathRun(const QdPath* path, const Paint& paint, int32_t z) {
    QdRect box = path->boundingBox();
    if (paint.stroked && box.width < 0.0001f) {
        box.x -= paint.lineWidth / 2;
        box.width = paint.lineWidth;
    } else if (paint.stroked && box.height < 0.0001f) {
        box.y -= paint.lineWidth / 2;
        box.height = paint.lineWidth;
    }
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    info->filled = paint.filled;
    info->stroked = paint.stroked;
    info->lineWidth = paint.lineWidth;
    const QdRGBA white{255, 255, 255, 255};
    info->setFillColor(colourOf(paint.filled ? paint.fill : white).get());
    info->setStrokeColor(colourOf(paint.stroked ? paint.stroke : white).get());
    info->setFillOpacity(paint.fillOpacity);
    info->setStrokeOpacity(1.0f);

    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    run->zIndex = run->firstZIndex = z;
    run->drawingOrder = z;
    run->setPictInfo(info.get());
    run->updateFrame();
    run->setPath(path);
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path));
    run->setPoints(points.get());
    return run;
}

inline QdRef<QdDocxRunPath> rectangleRun(QdRect box, const Paint& paint, int32_t z) {
    return pathRun(rectanglePath(box).get(), paint, z);
}

// A black line one point wide.
inline QdRef<QdDocxRunPath> lineRun(float x0, float y0, float x1, float y1, int32_t z) {
    return pathRun(linePath(x0, y0, x1, y1).get(), strokedWith({0, 0, 0, 255}, 1), z);
}

// A black zigzag of `elements` path elements across the box, as a signature
// or a logo's outline is drawn.
inline QdRef<QdDocxRunPath> zigzagRun(QdRect box, int32_t elements, int32_t z) {
    std::vector<QdPoint> points;
    for (int32_t i = 0; i < elements; ++i) {
        const float t = elements > 1 ? static_cast<float>(i) / static_cast<float>(elements - 1) : 0;
        points.push_back({box.x + t * box.width, box.y + ((i % 2) ? box.height : 0)});
    }
    return pathRun(pathThrough(points).get(), strokedWith({0, 0, 0, 255}, 1), z);
}

// The run of an image file (none for an empty name) shown upright in `box`,
// drawn at `z`.
inline QdRef<QdDocxRunImage> imageRun(QdRect box, int32_t z, const std::string& file = "", float opacity = 1.0f) {
    QdRef<QdDocxRunImage> run = imageRunIn(box);
    QdDocxImageInfo* info = run->imageInfo();
    info->transform = {box.width, 0, 0, box.height, box.x, box.y};
    info->opacity = opacity;
    info->pixelWidth = std::max(1, static_cast<int32_t>(box.width));
    info->pixelHeight = std::max(1, static_cast<int32_t>(box.height));
    info->setImageID(stringOf("Im" + std::to_string(z)).get());
    run->zIndex = run->firstZIndex = z;
    run->drawingOrder = z;
    run->imageID = stringOf("Im" + std::to_string(z));
    if (!file.empty()) {
        info->setFileName(stringOf(file.substr(file.find_last_of('/') + 1)).get());
        run->imageFile = stringOf(file);
    }
    return run;
}

// An opaque gray gradient of the size, written as a PNG file.
inline void writeGradientPNG(const std::filesystem::path& path, int32_t width, int32_t height) {
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(width, height, QdPixelFormat::BGR24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap->row(y);
        for (int32_t x = 0; x < width * 3; ++x) row[x] = static_cast<uint8_t>((x / 3 + y) % 256);
    }
    if (!bitmap->savePNG(path.string())) throw std::runtime_error("cannot write " + path.string());
}

// An output document in a temporary folder, its work folder holding
// "tempMedia" (or, with `mediaBlocked`, a plain file of that name, so that
// nothing can be saved there).
class WorkDocument {
public:
    explicit WorkDocument(const char* format = "docx", bool mediaBlocked = false)
        : document_(std::make_unique<QdDocxDocument>(stringOf(format).get(),
                                                     stringOf((folder_ / "out.docx").string()).get(), 1)) {
        const std::filesystem::path media = mediaFolder();
        if (mediaBlocked) {
            writeFile(media, "not a folder");
        } else {
            std::filesystem::create_directories(media);
        }
    }

    QdDocxDocument* get() const { return document_.get(); }
    std::filesystem::path mediaFolder() const {
        return std::filesystem::path(document_->workFolder()->UTF8String()) / "tempMedia";
    }

private:
    TemporaryFolder folder_;
    std::unique_ptr<QdDocxDocument> document_;
};

}  // namespace picture_fixture
