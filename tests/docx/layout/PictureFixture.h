// Picture runs for layout tests: path runs of simple shapes and image runs
// with a box, as the page parser makes them, and an output document whose
// work folder has the "tempMedia" folder the scanner would have made.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "QdBitmap.h"
#include "QdColor.h"
#include "QdDocxDocument.h"
#include "QdDocxImageInfo.h"
#include "QdDocxPage.h"
#include "QdDocxPathInfo.h"
#include "QdDocxRunImage.h"
#include "QdDocxRunPath.h"
#include "QdPath.h"
#include "QdRGBA.h"
#include "QdRef.h"
#include "QdString.h"
#include "TestFiles.h"

namespace picture_fixture {

inline QdRef<QdString> ownedString(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

struct Paint {
    bool filled = false;
    QdRGBA fill{0, 0, 0, 255};
    bool stroked = true;
    QdRGBA stroke{0, 0, 0, 255};
    float lineWidth = 1.0f;
};

inline Paint filledWith(QdRGBA colour) {
    Paint paint;
    paint.filled = true;
    paint.fill = colour;
    paint.stroked = false;
    return paint;
}

inline QdRef<QdColor> colourOf(const QdRGBA& rgba) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(rgba.red, rgba.green, rgba.blue, rgba.alpha));
}

// A path run through the points, in page points, drawn at `z`; `close`
// closes it.
inline QdRef<QdDocxRunPath> pathThrough(const std::vector<QdPoint>& points, int32_t z, const Paint& paint = {},
                                        bool close = false) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path->moveTo(points[i].x, points[i].y);
        } else {
            path->lineTo(points[i].x, points[i].y);
        }
    }
    if (close) path->closePath();
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->filled = paint.filled;
    info->stroked = paint.stroked;
    info->lineWidth = paint.lineWidth;
    info->setFillColor(colourOf(paint.fill).get());
    info->setStrokeColor(colourOf(paint.stroke).get());
    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    run->setPictInfo(info.get());
    run->setPath(path.get());
    run->updateFrame();
    info->x = run->pathFrame.x;
    info->y = run->pathFrame.y;
    info->width = run->pathFrame.width;
    info->height = run->pathFrame.height;
    run->zIndex = run->firstZIndex = z;
    return run;
}

inline QdRef<QdDocxRunPath> line(float x0, float y0, float x1, float y1, int32_t z) {
    return pathThrough({{x0, y0}, {x1, y1}}, z);
}

inline QdRef<QdDocxRunPath> rectangle(QdRect box, int32_t z, const Paint& paint) {
    return pathThrough({{box.x, box.y},
                        {box.x + box.width, box.y},
                        {box.x + box.width, box.y + box.height},
                        {box.x, box.y + box.height}},
                       z, paint, true);
}

// A zigzag of `elements` path elements across the box, as a signature or a
// logo's outline is drawn.
inline QdRef<QdDocxRunPath> zigzag(QdRect box, int32_t elements, int32_t z) {
    std::vector<QdPoint> points;
    for (int32_t i = 0; i < elements; ++i) {
        const float t = elements > 1 ? static_cast<float>(i) / static_cast<float>(elements - 1) : 0;
        points.push_back({box.x + t * box.width, box.y + ((i % 2) ? box.height : 0)});
    }
    return pathThrough(points, z);
}

// An image run showing the file (none for an empty name) in the box.
inline QdRef<QdDocxRunImage> imageRun(QdRect box, int32_t z, float opacity = 1.0f, const std::string& file = "") {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    info->opacity = opacity;
    info->transform = {box.width, 0, 0, box.height, box.x, box.y};
    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage());
    run->setPictInfo(info.get());
    run->zIndex = run->firstZIndex = z;
    if (!file.empty()) run->imageFile = ownedString(file);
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
        : document_(std::make_unique<QdDocxDocument>(ownedString(format).get(),
                                                     ownedString((folder_ / "out.docx").string()).get(), 1)) {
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
