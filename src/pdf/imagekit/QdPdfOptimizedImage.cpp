/*
 * Decides whether an image file is worth replacing by a smaller copy, and writes that copy. The
 * file is loaded and its transparency judged first; then it is either scaled down or, at full
 * size, checked for whether encoding it again is worthwhile. Transparency also picks the format,
 * and both ways end in the same save step.
 */
#include "pdf/imagekit/QdPdfOptimizedImage.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "platform/QdBitmap.h"
#include "platform/QdDrawingSurface.h"

namespace {

constexpr int32_t kMinimumSide = 32;
constexpr int32_t kMinimumReencodedSide = 512;
constexpr float kMaximumReencodedQuality = 0.9f;
// The resolution an image is taken to have.
constexpr float kAssumedDpi = 144.0f;
constexpr float kScaleDownBelow = 0.95f;
// Transparency is judged on every this many columns of every this many rows.
constexpr int32_t kTransparencyGrid = 16;

bool hasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which bytes of a UTF-8 path can be where char is signed.
    for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

bool hasTransparencyOnGrid(const QdBitmap& bitmap) {
    if (bitmap.format() != QdPixelFormat::BGRA32) return false;
    for (int32_t y = 0; y < bitmap.height(); y += kTransparencyGrid) {
        const uint8_t* row = bitmap.row(y);
        for (int32_t x = 0; x < bitmap.width(); x += kTransparencyGrid) {
            // Alpha is the fourth byte of a BGRA pixel. One sampled pixel below 255 settles the
            // answer.
            if (row[static_cast<size_t>(x) * 4 + 3] < 255) return true;
        }
    }
    return false;
}

// The fraction is cut off: 101 at a scale of 0.5 gives 50. A side that would come to 0 is held at
// 1, so that the surface has an area.
int32_t scaledSide(int32_t side, float scale) {
    return std::max(1, static_cast<int32_t>(static_cast<float>(side) * scale));
}

// The whole bitmap drawn into one of the new size with the best filter.
std::unique_ptr<QdBitmap> scaledBitmap(const QdBitmap& bitmap, int32_t width, int32_t height) {
    std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(width, height);
    if (!surface) return nullptr;
    surface->setSmoothing(true);
    surface->setInterpolation(QdInterpolation::HighQuality);
    surface->drawBitmap(bitmap, {0, 0, static_cast<float>(width), static_cast<float>(height)});
    return surface->toBitmap();
}

int jpegQuality(float quality) {
    const float percent = quality * 100.0f;
    // Written as a negated comparison so that a NaN quality also ends here and never reaches the
    // conversion to int.
    if (!(percent >= 1)) return 1;
    return percent >= 100 ? 100 : static_cast<int>(percent);
}

}  // namespace

QdString* QdPdfSaveOptimizedImage(const QdString* imagePath, const char* name, const QdString* folder, int32_t dpi,
                                  float quality) {
    if (!imagePath || !name || !folder) return nullptr;
    const std::string path = imagePath->UTF8String();
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(path);
    if (!bitmap || bitmap->width() < kMinimumSide || bitmap->height() < kMinimumSide) return nullptr;

    const float scale = static_cast<float>(dpi) / kAssumedDpi;
    // 136 dpi is 0.944 of the assumed resolution and scales; 137 dpi is 0.951 and does not.
    const bool scaleDown = scale < kScaleDownBelow;
    // Judged on the loaded bitmap, before scaling replaces it, so the choice of format rests on
    // the source pixels.
    const bool transparent = hasPngExtension(path) && hasTransparencyOnGrid(*bitmap);
    if (!scaleDown) {
        // At full size the only gain would come from JPEG, which cannot hold the transparency.
        if (transparent) return nullptr;
        const bool worthReencoding = quality <= kMaximumReencodedQuality && bitmap->width() >= kMinimumReencodedSide &&
                                     bitmap->height() >= kMinimumReencodedSide;
        if (!worthReencoding) return nullptr;
    } else {
        // Both sides are worked out from the old bitmap before the assignment frees it.
        bitmap = scaledBitmap(*bitmap, scaledSide(bitmap->width(), scale), scaledSide(bitmap->height(), scale));
        if (!bitmap) return nullptr;
    }

    const QdPdfImageFormat format = transparent ? QdPdfImageFormat::PNG : QdPdfImageFormat::JPEG;
    QdRef<QdString> newPath = QdPdfNewImageFilePath(folder, name, "", "_Opt", format);
    if (!QdPdfSaveImageFile(*bitmap, newPath.get(), format, jpegQuality(quality))) return nullptr;
    // take() gives the reference to the caller; on the failed save above, the QdRef releases it
    // instead.
    return newPath.take();
}
