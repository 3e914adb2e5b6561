#include "converter/ocr/QdOCRImageAnalysis.h"

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdFileUtils.h"

namespace {

// Owning handles of Leptonica objects.
struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
struct BoxDeleter {
    void operator()(BOX* box) const { boxDestroy(&box); }
};
struct BoxaDeleter {
    void operator()(BOXA* boxa) const { boxaDestroy(&boxa); }
};
struct NumaDeleter {
    void operator()(NUMA* numa) const { numaDestroy(&numa); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;
using BoxHandle = std::unique_ptr<BOX, BoxDeleter>;
using BoxaHandle = std::unique_ptr<BOXA, BoxaDeleter>;
using NumaHandle = std::unique_ptr<NUMA, NumaDeleter>;

// The resolution the image was made at; 300 when it does not say.
constexpr int32_t kDefaultResolution = 300;

struct Rgb {
    int32_t red = 0, green = 0, blue = 0;
};

// Reads the pixels of a 32-bit image.
class RgbImage {
public:
    explicit RgbImage(PIX* image)
        : data_(pixGetData(image)),
          wordsPerLine_(pixGetWpl(image)),
          width_(pixGetWidth(image)),
          height_(pixGetHeight(image)) {}

    static bool canRead(PIX* image) { return image && pixGetDepth(image) == 32 && pixGetData(image); }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    Rgb at(int32_t x, int32_t y) const {
        Rgb rgb;
        extractRGBValues(data_[static_cast<size_t>(y) * wordsPerLine_ + x], &rgb.red, &rgb.green, &rgb.blue);
        return rgb;
    }

private:
    const l_uint32* data_;
    int32_t wordsPerLine_;
    int32_t width_, height_;
};

// Integer form of the whole part of 0.299 r + 0.587 g + 0.114 b, which
// floating point rounds just below the whole number for white.
int32_t grayValue(Rgb rgb) {
    return (299 * rgb.red + 587 * rgb.green + 114 * rgb.blue) / 1000;
}

int32_t resolutionOf(PIX* image) {
    int32_t dpi = pixGetXRes(image);
    return dpi > 0 ? dpi : kDefaultResolution;
}

// A coordinate cut to a whole number, held where later sums cannot
// overflow; not a number counts as 0.
int32_t wholePixels(double value) {
    constexpr double kLimit = 1 << 28;
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

struct PixelRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

PixelRect wholeRect(QdRect rect) {
    return {wholePixels(rect.x), wholePixels(rect.y), wholePixels(rect.width), wholePixels(rect.height)};
}

QdColor* makeColor(double red, double green, double blue) {
    auto* color = new QdColor;
    color->red = static_cast<float>(red);
    color->green = static_cast<float>(green);
    color->blue = static_cast<float>(blue);
    color->alpha = 1;
    return color;
}

QdColor* colorOfPixel(Rgb rgb) {
    return makeColor(rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0);
}

// What the ring around a word says of its background.
struct Background {
    bool hasSamples = false;
    bool light = true;
    // The gray value separating background from ink (valid with samples).
    int32_t threshold = 0;
};

// Otsu's threshold of a gray histogram: the split with the largest variance
// between the two classes, the first one on ties.
Background classifyRing(const int64_t (&histogram)[256]) {
    Background background;
    int64_t total = 0;
    double graySum = 0;
    for (int32_t i = 0; i < 256; ++i) {
        total += histogram[i];
        graySum += static_cast<double>(i) * static_cast<double>(histogram[i]);
    }
    if (total == 0) return background;
    background.hasSamples = true;

    int64_t below = 0;
    double belowSum = 0;
    double best = -1;
    bool split = false;
    for (int32_t t = 0; t < 256; ++t) {
        below += histogram[t];
        belowSum += static_cast<double>(t) * static_cast<double>(histogram[t]);
        if (below == 0) continue;
        int64_t above = total - below;
        if (above == 0) break;
        double meanBelow = belowSum / static_cast<double>(below);
        double meanAbove = (graySum - belowSum) / static_cast<double>(above);
        double between =
            static_cast<double>(below) * static_cast<double>(above) * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            background.threshold = t;
            split = true;
        }
    }
    if (!split) {
        // A ring of one gray value has no split: it is its own background,
        // light or dark by which half of the scale it lies in.
        int32_t only = 0;
        while (histogram[only] == 0) ++only;
        background.threshold = only;
        background.light = only >= 128;
        return background;
    }
    int64_t atOrBelow = 0;
    for (int32_t i = 0; i <= background.threshold; ++i) atOrBelow += histogram[i];
    background.light = total - atOrBelow >= atOrBelow;
    return background;
}

// The first of start, start + step, start + 2 step, ... that is not below
// `lowest`, so that a grid reaching far outside the image is not walked.
int32_t firstOnGrid(int32_t start, int32_t step, int32_t lowest) {
    if (start >= lowest) return start;
    const int64_t steps = (static_cast<int64_t>(lowest) - start + step - 1) / step;
    return static_cast<int32_t>(start + steps * step);
}

}  // namespace

void estimateColors(QdOCRRecognizedBlock* block, PIX* image) {
    if (!block || !RgbImage::canRead(image)) return;
    const RgbImage pixels(image);
    const int32_t ringWidth = static_cast<int32_t>(std::max<int64_t>(0, int64_t{resolutionOf(image)} * 6 / 300));
    const int32_t grow = ringWidth / 2;
    const QdRect box = block->box;

    // The ring: pixels within ringWidth of the edge of the box grown by `grow`.
    const int32_t x0 = wholePixels(box.x - grow), y0 = wholePixels(box.y - grow);
    const int32_t w0 = wholePixels(box.width + 2.0 * grow), h0 = wholePixels(box.height + 2.0 * grow);
    const int32_t x1 = x0 + w0, y1 = y0 + h0;
    if (x0 >= pixels.width() || y0 >= pixels.height() || x1 <= 0 || y1 <= 0) return;

    int64_t histogram[256] = {};
    const int32_t left = std::max(x0, 0), right = std::min(x1, pixels.width());
    for (int32_t y = std::max(y0, 0); y < std::min(y1, pixels.height()); ++y) {
        const bool wholeRow = y < y0 + ringWidth || y >= y1 - ringWidth;
        for (int32_t x = left; x < right; ++x) {
            if (!wholeRow && x >= x0 + ringWidth && x < x1 - ringWidth) {
                x = x1 - ringWidth - 1;
                continue;
            }
            ++histogram[grayValue(pixels.at(x, y))];
        }
    }
    const Background background = classifyRing(histogram);

    // The inside, on a grid of at most about 48 samples across the shorter
    // side; a small word is read one pixel beyond its box instead of two
    // pixels within.
    const int32_t step =
        std::max(1, wholePixels(std::ceil(static_cast<double>(std::min(box.width, box.height)) / 48.0)));
    const int32_t insetX = w0 >= 12 ? 2 : -1, insetY = h0 >= 12 ? 2 : -1;
    const int32_t sx = wholePixels(box.x + insetX), sy = wholePixels(box.y + insetY);
    const int32_t sw = std::max(0, wholePixels(box.width - 2.0 * insetX));
    const int32_t sh = std::max(0, wholePixels(box.height - 2.0 * insetY));
    bool sampled = false;
    Rgb darkest, brightest;
    int32_t darkestGray = 0, brightestGray = 0;
    const int32_t sampleBottom = std::min(sy + sh, pixels.height());
    const int32_t sampleRight = std::min(sx + sw, pixels.width());
    for (int32_t y = firstOnGrid(sy, step, 0); y < sampleBottom; y += step) {
        for (int32_t x = firstOnGrid(sx, step, 0); x < sampleRight; x += step) {
            const Rgb rgb = pixels.at(x, y);
            const int32_t gray = grayValue(rgb);
            if (!sampled || gray < darkestGray) darkest = rgb, darkestGray = gray;
            if (!sampled || gray > brightestGray) brightest = rgb, brightestGray = gray;
            sampled = true;
        }
    }

    qdRelease(block->blockTextColor);
    qdRelease(block->blockBackgroundColor);
    if (sampled) {
        block->blockTextColor = colorOfPixel(background.light ? darkest : brightest);
        block->blockBackgroundColor = colorOfPixel(background.light ? brightest : darkest);
    } else {
        const double gray = background.hasSamples ? background.threshold : 127;
        block->blockBackgroundColor = makeColor(gray / 255, gray / 255, gray / 255);
        block->blockTextColor = makeColor((255 - gray) / 255, (255 - gray) / 255, (255 - gray) / 255);
    }
}

bool isBoldByStrokeWidth(PIX* image, QdRect rect) {
    if (!RgbImage::canRead(image)) return false;
    const RgbImage pixels(image);
    const int32_t dpi = resolutionOf(image);
    const PixelRect r = wholeRect(rect);
    if (r.width < 10 || r.height < 10) return false;

    // Runs nearly as long as the line are rules or shading, not strokes.
    const double longestStroke = 0.8 * r.width;
    const int32_t left = std::max(r.x, 0), right = std::min(r.x + r.width, pixels.width());
    int64_t runCount = 0;
    double runTotal = 0;
    auto collect = [&](int32_t length) {
        if (length >= 1 && length < longestStroke) {
            ++runCount;
            runTotal += length;
        }
    };
    const int32_t bottom = std::min(r.y + r.height - 2, pixels.height());
    for (int32_t y = firstOnGrid(r.y + 2, 3, 0); y < bottom; y += 3) {
        int32_t runStart = -1;
        for (int32_t x = left; x < right; ++x) {
            const Rgb rgb = pixels.at(x, y);
            const bool dark = (rgb.red + rgb.green + rgb.blue) / 3 < 180;
            if (dark && runStart < 0) runStart = x;
            if (!dark && runStart >= 0) {
                collect(x - runStart);
                runStart = -1;
            }
        }
        // A run open at the end of the row ends where the pixels end.
        if (runStart >= 0) collect(right - runStart);
    }
    if (runCount == 0) return false;
    const double meanPoints = runTotal / static_cast<double>(runCount) * 72.0 / dpi;
    return meanPoints > 1.4 + 0.03 * rect.height;
}

void lineThickness(QdOCRRecognizedBlock* block, PIX* image) {
    if (!block || block->kind != kOCRBlockRulingLine || !image) return;
    const PixelRect r = wholeRect(block->box);
    BoxHandle box(boxCreate(r.x, r.y, r.width, r.height));
    if (!box) return;
    PixHandle clipped(pixClipRectangle(image, box.get(), nullptr));
    if (!clipped) return;
    PixHandle binary(pixConvertTo1(clipped.get(), 128));
    if (!binary) return;

    NumaHandle counts;
    double threshold = 0;
    if (block->blockType == 12) {
        counts.reset(pixCountPixelsByRow(binary.get(), nullptr));
        threshold = 0.2 * pixGetWidth(binary.get());
    } else if (block->blockType == 13) {
        counts.reset(pixCountPixelsByColumn(binary.get()));
        threshold = 0.2 * pixGetHeight(binary.get());
    } else {
        block->thickness = 1;
        return;
    }
    if (!counts) return;

    int32_t longest = 0, current = 0;
    for (int32_t i = 0; i < numaGetCount(counts.get()); ++i) {
        l_int32 count = 0;
        numaGetIValue(counts.get(), i, &count);
        current = count > threshold ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    block->thickness = static_cast<float>(std::max(longest, 1));
}

QdArray* detectPictureRegions(PIX* thresholded, const std::vector<QdRect>& textLines, bool haveLayout,
                              int32_t resolution, int32_t imageWidth, int32_t imageHeight, int32_t firstId) {
    if (!thresholded || pixGetDepth(thresholded) != 1) return nullptr;
    PixHandle mask(pixCreate(pixGetWidth(thresholded), pixGetHeight(thresholded), 1));
    if (!mask) return nullptr;

    // Text lines, with a margin, are not searched; without a layout the
    // whole page is.
    if (haveLayout) {
        for (QdRect line : textLines) {
            const PixelRect r = wholeRect(line);
            pixRasterop(mask.get(), r.x - 2, r.y - 2, r.width + 4, r.height + 4, PIX_SET, nullptr, 0, 0);
        }
    }
    pixInvert(mask.get(), mask.get());
    pixAnd(mask.get(), mask.get(), thresholded);
    PixHandle dilated(pixDilateBrick(nullptr, mask.get(), 24, 24));
    if (!dilated) return nullptr;
    BoxaHandle regions(pixConnComp(dilated.get(), nullptr, 8));
    if (!regions) return nullptr;

    // Pictures are wider and taller than 12 points.
    const int64_t minSize = static_cast<int64_t>(resolution) * 12 / 72;
    auto* pictures = new QdArray;
    for (int32_t i = 0; i < boxaGetCount(regions.get()); ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(regions.get(), i, &x, &y, &w, &h) != 0) continue;
        if (w <= minSize || h <= minSize) continue;
        const QdRect box{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
        auto* picture = new QdOCRRecognizedBlock(100.0f, kOCRBlockPicture, "null", 0, box, imageWidth, imageHeight);
        picture->blockType = 9;
        picture->rowHeight = static_cast<float>(h);
        picture->ascenders = static_cast<float>(y);
        picture->descenders = static_cast<float>(y + h);
        picture->fontSize = w;
        picture->baselineX1 = x;
        picture->baselineX2 = x;
        picture->baselineY1 = y;
        picture->baselineY2 = y;
        snprintf(picture->fontName, sizeof(picture->fontName), "%s", "Times");
        snprintf(picture->recognitionLanguage, sizeof(picture->recognitionLanguage), "%s", "eng");
        picture->wordIndex = firstId + 1 + i;
        pictures->addObject(picture);
        picture->release();
    }
    return pictures;
}

bool saveBlockImage(PIX* image, const QdOCRRecognizedBlock* block, QdArray* blocks, const char* path) {
    if (!image || !block || !path) return false;
    // Only the picture's own rectangle is copied: a noisy scan has many
    // pictures, and a copy of the whole page for each made a page take
    // minutes.
    const PixelRect r = wholeRect(block->box);
    BoxHandle region(boxCreate(r.x, r.y, r.width, r.height));
    if (!region) return false;
    BOX* placed = nullptr;
    PixHandle clipped(pixClipRectangle(image, region.get(), &placed));
    BoxHandle placedBox(placed);
    if (!clipped || !placed) return false;
    PixHandle picture(pixConvertTo32(clipped.get()));
    if (!picture) return false;
    l_int32 left = 0, top = 0;
    boxGetGeometry(placed, &left, &top, nullptr, nullptr);

    // Text lines over the picture are painted out in their own background.
    if (blocks) {
        for (QdObject* object : *blocks) {
            auto* other = dynamic_cast<QdOCRRecognizedBlock*>(object);
            if (!other || other == block || other->kind == kOCRBlockPicture) continue;
            if (!rectsIntersect(other->lineRect, block->box)) continue;
            int32_t red = 255, green = 255, blue = 255;
            if (const QdColor* background = other->blockBackgroundColor) {
                red = wholePixels(background->red * 255.0);
                green = wholePixels(background->green * 255.0);
                blue = wholePixels(background->blue * 255.0);
            }
            l_uint32 fill = 0;
            composeRGBPixel(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255), &fill);
            const PixelRect line = wholeRect(other->lineRect);
            if (line.width <= 0 || line.height <= 0) continue;
            BoxHandle inPicture(boxCreate(line.x - left, line.y - top, line.width, line.height));
            if (inPicture) pixSetInRectArbitrary(picture.get(), inPicture.get(), fill);
        }
    }

    // Written beside the target under a name of its own, then moved over it.
    const std::string temporary = createFileBeside(path, "qd-picture");
    if (temporary.empty()) return false;
    if (pixWrite(temporary.c_str(), picture.get(), IFF_PNG) != 0 || rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
