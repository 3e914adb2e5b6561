/*
 * Loads an image, gives it an alpha channel if it has none, scales that alpha by the opacity and
 * saves the result as a new PNG, leaving the source file alone.
 */
#include "pdf/imagekit/QdPdfFadedImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "platform/QdBitmap.h"

namespace {

// The bitmap with an alpha sample on every pixel: an opaque one gains alpha
// 255.
std::unique_ptr<QdBitmap> withAlpha(std::unique_ptr<QdBitmap> bitmap) {
    if (bitmap->format() == QdPixelFormat::BGRA32) return bitmap;
    std::unique_ptr<QdBitmap> copy = QdPdfCreateImageBitmap(bitmap->width(), bitmap->height(), QdPixelFormat::BGRA32);
    if (!copy) return nullptr;
    for (int32_t y = 0; y < bitmap->height(); ++y) {
        const uint8_t* from = bitmap->row(y);
        uint8_t* to = copy->row(y);
        for (int32_t x = 0; x < bitmap->width(); ++x, from += 3, to += 4) {
            std::copy(from, from + 3, to);
            to[3] = 255;
        }
    }
    return copy;
}

// Needs four bytes per pixel with alpha last, which withAlpha provides. Colours stay as they are.
// Halves round up: 255 at opacity 0.5 is 127.5 and becomes 128.
void multiplyAlpha(QdBitmap& bitmap, float opacity) {
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        uint8_t* alpha = bitmap.row(y) + 3;
        for (int32_t x = 0; x < bitmap.width(); ++x, alpha += 4) {
            *alpha = static_cast<uint8_t>(std::lround(static_cast<float>(*alpha) * opacity));
        }
    }
}

}  // namespace

QdString* QdPdfSaveFadedImage(const QdString* imagePath, float opacity, const char* name, const QdString* folder) {
    // Written as a negation so that an opacity that is not a number is refused too.
    if (!imagePath || !folder || !(opacity < 1)) return nullptr;
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(imagePath->UTF8String());
    if (!bitmap) return nullptr;
    bitmap = withAlpha(std::move(bitmap));
    if (!bitmap) return nullptr;
    // With the test above this keeps the factor within 0 to 1, so each product fits a byte.
    multiplyAlpha(*bitmap, std::max(opacity, 0.0f));
    return QdPdfSaveImage(*bitmap, folder, name, "Image", "_Faded", QdPdfImageFormat::PNG);
}
