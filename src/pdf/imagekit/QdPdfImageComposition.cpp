#include "pdf/imagekit/QdPdfImageComposition.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"

namespace {

// Below this alpha everywhere a composition shows nothing.
constexpr int kMinVisibleAlpha = 3;

// The source index of each of `to` pixels when `from` pixels are scaled to
// them, sampled at the pixel centres.
std::vector<int32_t> nearestIndices(int32_t from, int32_t to) {
    std::vector<int32_t> indices(static_cast<size_t>(to));
    for (int32_t i = 0; i < to; ++i) {
        indices[static_cast<size_t>(i)] = static_cast<int32_t>((int64_t{2} * i + 1) * from / (int64_t{2} * to));
    }
    return indices;
}

// The mask's value at a pixel: its alpha when it has one below 255, else
// its luminance, whose products and sum are rounded as the weights are
// applied in single precision before blue's is added in double.
int maskValue(const uint8_t* pixel, bool hasAlpha) {
    if (hasAlpha && pixel[3] != 255) return pixel[3];
    const float redAndGreen = static_cast<float>(pixel[2] * 0.299) + static_cast<float>(pixel[1] * 0.587);
    return static_cast<int>(static_cast<double>(redAndGreen) + pixel[0] * 0.114);
}

// An image pixel with alpha, drawn over opaque red.
uint8_t overRed(uint8_t component, uint8_t alpha, uint8_t red) {
    return static_cast<uint8_t>((component * alpha + red * (255 - alpha) + 127) / 255);
}

}  // namespace

std::unique_ptr<QdBitmap> createImageWithMaskBitmap(const QdBitmap& image, const QdBitmap& mask) {
    const int64_t width = std::max(image.width(), mask.width());
    const int64_t height = std::max(image.height(), mask.height());
    std::unique_ptr<QdBitmap> output = QdPdfCreateImageBitmap(width, height, QdPixelFormat::BGRA32);
    if (!output) return nullptr;
    const std::vector<int32_t> imageColumns = nearestIndices(image.width(), output->width());
    const std::vector<int32_t> maskColumns = nearestIndices(mask.width(), output->width());
    const std::vector<int32_t> imageRows = nearestIndices(image.height(), output->height());
    const std::vector<int32_t> maskRows = nearestIndices(mask.height(), output->height());
    const int imageBytes = image.bytesPerPixel();
    const int maskBytes = mask.bytesPerPixel();
    const bool imageAlpha = image.format() == QdPixelFormat::BGRA32;
    const bool maskAlpha = mask.format() == QdPixelFormat::BGRA32;
    bool visible = false;
    for (int32_t y = 0; y < output->height(); ++y) {
        const uint8_t* imageRow = image.row(imageRows[static_cast<size_t>(y)]);
        const uint8_t* maskRow = mask.row(maskRows[static_cast<size_t>(y)]);
        uint8_t* out = output->row(y);
        for (int32_t x = 0; x < output->width(); ++x, out += 4) {
            const uint8_t* color = imageRow + static_cast<size_t>(imageColumns[static_cast<size_t>(x)]) * imageBytes;
            const int value =
                maskValue(maskRow + static_cast<size_t>(maskColumns[static_cast<size_t>(x)]) * maskBytes, maskAlpha);
            if (imageAlpha) {
                out[0] = overRed(color[0], color[3], 0);
                out[1] = overRed(color[1], color[3], 0);
                out[2] = overRed(color[2], color[3], 255);
            } else {
                std::copy(color, color + 3, out);
            }
            out[3] = static_cast<uint8_t>(std::min(value, 255));
            visible = visible || value >= kMinVisibleAlpha;
        }
    }
    return visible ? std::move(output) : nullptr;
}

QdString* CreateMaskedImageFile(const QdString* imagePath, const QdString* maskPath, const char* name,
                                const QdString* folder) {
    if (!imagePath || !maskPath) return nullptr;
    const std::unique_ptr<QdBitmap> image = QdBitmap::load(imagePath->UTF8String());
    const std::unique_ptr<QdBitmap> mask = QdBitmap::load(maskPath->UTF8String());
    if (!image || !mask) return nullptr;
    const std::unique_ptr<QdBitmap> composed = createImageWithMaskBitmap(*image, *mask);
    if (!composed) return nullptr;
    return QdPdfSaveImage(*composed, folder, name, "Masked", "_Masked", QdPdfImageFormat::PNG);
}
