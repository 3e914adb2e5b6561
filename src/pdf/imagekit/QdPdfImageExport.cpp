/*
 * Turns PDF image streams into image files. Samples are read from the stream, sent pixel by pixel
 * through a colour map into a bitmap and saved as PNG; a mask stored as JPEG may instead be copied
 * without decoding. A masked image is written as two intermediate files, first the image and then
 * its mask, which are loaded again and composed into a third. ExportPDFImageXObjectToImage reads
 * the image's dictionary and chooses among the other exporters. Null stands for failure
 * throughout, and a returned path is a reference the caller releases.
 */
#include "pdf/imagekit/QdPdfImageExport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageComposition.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "pdf/imagekit/QdPdfImageSampling.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

namespace {

// The intermediate files of a masked image are named after the caller's
// name, cut to fit this buffer.
constexpr size_t kIntermediateNameSize = 128;
// A DCT-encoded mask copied as it is stored stops here: no stencil of
// QdBitmap::kMaxPixels pixels takes more bytes.
constexpr int64_t kMaxCopiedMaskBytes = QdBitmap::kMaxPixels;

// Converts a fixed-point component, where 65536 is full strength, to a byte with rounding: 32768
// gives (32768 × 255 + 32768) >> 16 = 128, and 65536 gives 255. The product is taken in 64 bits so
// that it cannot overflow, and values outside the range are clamped.
uint8_t componentByte(GfxColorComp c) {
    return static_cast<uint8_t>(std::clamp<int64_t>((static_cast<int64_t>(c) * 255 + 32768) >> 16, 0, 255));
}

// One pixel through the colour map, as blue, green, red.
void colorPixel(const void* context, const uint8_t* samples, uint8_t* pixel) {
    // Called by QdPdfFillFromSamples through a plain function pointer, so the colour map arrives
    // as an untyped context. It must be the PdfImageColorMap that fillWithColors passes.
    GfxRGB rgb;
    static_cast<const PdfImageColorMap*>(context)->toRGB(samples, rgb);
    pixel[0] = componentByte(rgb.b);
    pixel[1] = componentByte(rgb.g);
    pixel[2] = componentByte(rgb.r);
}

// The stream's samples through the colour map, as blue, green, red, at the
// bitmap's size; rows the data no longer supplies stay black. False when
// the samples cannot be read at all.
bool fillWithColors(QdBitmap& bitmap, Stream& stream, int width, int height, const PdfImageColorMap& colorMap) {
    // Only a negative result is a failure. A stream that ends early still gives an image, and the
    // number of rows filled is not passed on.
    return QdPdfFillFromSamples(stream, width, height, colorMap.getComponentCount(), colorMap.getBitsPerComponent(),
                                bitmap, colorPixel, &colorMap) >= 0;
}

// The context of stencilPixel. The paint is held as blue, green, red to match the bitmap's bytes,
// and the colour map is borrowed for the length of the fill.
struct StencilPaint {
    const PdfImageColorMap* colorMap;
    uint8_t paint[3];
};

// Where the colour map gives black the paint, opaque; elsewhere
// transparent black.
void stencilPixel(const void* context, const uint8_t* samples, uint8_t* pixel) {
    const auto& stencil = *static_cast<const StencilPaint*>(context);
    GfxGray gray;
    stencil.colorMap->toGray(samples, gray);
    // Black gives byte 0 and cover 1, hence the full paint with alpha 255; white gives byte 255
    // and cover 0, hence four zero bytes. The exact comparison below works because 0 / 255 is
    // exactly 0.
    const float cover = 1.0f - componentByte(gray) / 255.0f;
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(stencil.paint[i] * cover);
    pixel[3] = cover == 1.0f ? 255 : 0;
}

// A 1-bit stencil in the paint at the bitmap's size. Rows the data no
// longer supplies take the alpha the colour map's Decode gives them: opaque
// for [0 1], clear for [1 0].
bool fillWithStencil(QdBitmap& bitmap, Stream& stream, int width, int height, const PdfImageColorMap& colorMap,
                     const uint8_t paint[3]) {
    const StencilPaint stencil{&colorMap, {paint[0], paint[1], paint[2]}};
    // The depth and component count are fixed at 1 here, so the caller must have checked that the
    // colour map is a 1-bit one.
    const int32_t filled = QdPdfFillFromSamples(stream, width, height, 1, 1, bitmap, stencilPixel, &stencil);
    if (filled < 0) return false;
    // This is the negated decoded value of a 1 sample, cut to a byte. For [0 1] it is -(0 + 1) =
    // -1, which becomes 255; for [1 0] it is -(1 - 1) = 0. Going through a signed integer matters,
    // as converting a negative float straight to an unsigned byte is undefined.
    const auto missingAlpha =
        static_cast<uint8_t>(-static_cast<int64_t>(std::trunc(colorMap.getDecodeLow(0) + colorMap.getDecodeRange(0))));
    for (int32_t y = filled; y < bitmap.height(); ++y) {
        uint8_t* out = bitmap.row(y);
        for (int32_t x = 0; x < bitmap.width(); ++x, out += 4) out[3] = missingAlpha;
    }
    return true;
}

// A bitmap of the image's size under the bound. An image of more samples
// than a bitmap may hold is refused all the same: every one of its rows
// would be decoded, however few pixels it is written with.
std::unique_ptr<QdBitmap> boundedBitmap(int width, int height, QdPdfPixelBound bound, QdPixelFormat format) {
    // The limit is divided by the height instead of multiplying the sides, so huge dimensions
    // cannot overflow. The tests for values below 1 come first and keep the divisor from being
    // zero.
    if (width < 1 || height < 1 || width > QdBitmap::kMaxPixels / height) return nullptr;
    int32_t boundedWidth = 0;
    int32_t boundedHeight = 0;
    QdPdfBoundedImageSize(width, height, bound, boundedWidth, boundedHeight);
    return QdPdfCreateImageBitmap(boundedWidth, boundedHeight, format);
}

// The still-encoded JPEG data of a DCT stream, copied to a new file.
QdString* copyEncodedMask(Stream& stream, const char* name, const QdString* folder) {
    // The inner stream supplies the bytes before DCT decoding, so the copy is a JPEG file as it
    // stands. Without one there is nothing to copy.
    Stream* source = stream.innerStream();
    if (!source) return nullptr;
    // Held in a QdRef so that each early return drops the reference; only take() on success hands
    // it to the caller.
    QdRef<QdString> path = QdPdfNewImageFilePath(folder, name, "Mask", "_Mask1", QdPdfImageFormat::JPEG);
    FILE* file = fopen(path->UTF8String(), "wb");
    if (!file) {
        QdPdfReportImageWriteFailure(path->UTF8String(), errno);
        return nullptr;
    }
    source->restart();
    uint8_t block[64 << 10];
    int64_t copied = 0;
    bool written = true;
    // Ends at the end of the data, at a failed write or once the limit is passed. The count is
    // raised before the check, so an oversized stream leaves it above the limit, by one block at
    // most, and that is how the test after the loop recognises it.
    for (int got; written && copied <= kMaxCopiedMaskBytes && (got = source->readBlock(block, sizeof block)) > 0;) {
        copied += got;
        written = fwrite(block, 1, static_cast<size_t>(got), file) == size_t(got);
    }
    // fclose stands first so that it runs even after a failed write. It also flushes buffered
    // data, so a full disk may show only here.
    written = fclose(file) == 0 && written;
    // Saved now because remove below may change errno.
    const int writeError = written ? 0 : errno;
    // Too much data, or none, is the stream's fault; a failed write, the disk's.
    if (written && copied > 0 && copied <= kMaxCopiedMaskBytes) return path.take();
    // A partial file is deleted whichever side failed, but only a write failure is reported.
    remove(path->UTF8String());
    if (!written) QdPdfReportImageWriteFailure(path->UTF8String(), writeError);
    return nullptr;
}

bool fileExists(const QdString* path) {
    return path && fileExistsAtPath(path);
}

// Composes the exported image with its exported mask; the intermediate
// files stay beside the result.
QdString* composeWithMask(QdString* imagePath, QdString* maskPath, const char* name, const QdString* folder) {
    // Takes over both references, so the caller must not use or release either path afterwards.
    // maskPath may be null when the mask's export failed; the result is then null, not the image
    // without its mask.
    const QdRef<QdString> image = QdRef<QdString>::adopt(imagePath);
    const QdRef<QdString> mask = QdRef<QdString>::adopt(maskPath);
    if (!fileExists(mask.get())) return nullptr;
    QdString* composed = CreateMaskedImageFile(image.get(), mask.get(), name, folder);
    // A path alone is not taken as success: the file must also be there.
    if (fileExists(composed)) return composed;
    qdRelease(composed);
    return nullptr;
}

// Taking the array by reference keeps sizeof at 128. snprintf cuts what does not fit and still
// ends the string, so a name of 125 characters keeps only the first two characters of the suffix.
void intermediateName(char (&buffer)[kIntermediateNameSize], const char* name, const char* suffix) {
    snprintf(buffer, sizeof buffer, "%s%s", name ? name : "", suffix);
}

// The full key wins; the short form, which PDF allows in inline images, is looked up only when the
// full one gives null.
void lookupEither(const PdfDictionaryObject& dictionary, const char* key, const char* abbreviation,
                  PdfObjectValue& out) {
    dictionary.valueForKey(key, out);
    if (out.isNull()) dictionary.valueForKey(abbreviation, out);
}

// Leaves value untouched on failure. Integers below 1 and numbers stored as reals are both
// refused.
bool readPositive(const PdfDictionaryObject& dictionary, const char* key, const char* abbreviation, int& value) {
    PdfObjectValue entry;
    lookupEither(dictionary, key, abbreviation, entry);
    if (!entry.isInteger() || entry.integerValue() < 1) return false;
    value = entry.integerValue();
    return true;
}

// Accepts zero and negative integers as well; a mask's size is checked later, in boundedBitmap.
bool readInteger(const PdfDictionaryObject& dictionary, const char* key, int& value) {
    PdfObjectValue entry;
    dictionary.valueForKey(key, entry);
    if (!entry.isInteger()) return false;
    value = entry.integerValue();
    return true;
}

// A mask image of a sampled image, with its size and colour map.
struct MaskImage {
    // The stream is borrowed from the PDF object it was read from, while the colour map is owned
    // here and lent to the exporter.
    Stream* stream = nullptr;
    int width = 0;
    int height = 0;
    std::unique_ptr<PdfImageColorMap> colorMap;
};

bool readSoftMask(const PdfObjectValue& value, MaskImage& mask) {
    // The caller must have checked that the value is a stream. On failure the mask may be partly
    // filled and must not be used.
    const PdfDictionaryObject* dictionary = value.streamValue()->streamDict();
    int bits = 0;
    if (!dictionary || !readInteger(*dictionary, "Width", mask.width) ||
        !readInteger(*dictionary, "Height", mask.height) || !readInteger(*dictionary, "BitsPerComponent", bits)) {
        return false;
    }
    PdfObjectValue spaceValue, decode;
    dictionary->valueForKey("ColorSpace", spaceValue);
    dictionary->valueForKey("Decode", decode);
    std::unique_ptr<GfxColorSpace> space = GfxColorSpace::parse(spaceValue);
    // PDF requires a soft mask to be DeviceGray, so another colour space is refused. The kind has
    // to be read before the space is moved into the colour map below.
    if (!space || space->getKind() != GfxColorSpaceKind::DeviceGray) return false;
    mask.stream = value.streamValue();
    mask.colorMap = std::make_unique<PdfImageColorMap>(bits, decode, std::move(space));
    return mask.colorMap->isOk();
}

// An image mask may leave out its depth, which is then 1.
bool readExplicitMask(const PdfObjectValue& value, MaskImage& mask) {
    const PdfDictionaryObject* dictionary = value.streamValue()->streamDict();
    int bits = 1;
    PdfObjectValue imageMask, decode, bitsEntry;
    if (dictionary) {
        dictionary->valueForKey("ImageMask", imageMask);
        dictionary->valueForKey("Decode", decode);
        dictionary->valueForKey("BitsPerComponent", bitsEntry);
    }
    // The null test has to come first, since readInteger takes the dictionary by reference.
    // ImageMask must be true, and Decode must be an array or absent.
    if (!dictionary || !readInteger(*dictionary, "Width", mask.width) ||
        !readInteger(*dictionary, "Height", mask.height) || !(bitsEntry.isNull() || bitsEntry.isInteger()) ||
        !imageMask.booleanValue() || !(decode.isNull() || decode.isArray())) {
        return false;
    }
    if (bitsEntry.isInteger()) bits = bitsEntry.integerValue();
    // The depth also decides the route through ExportPDFStreamToImageMask: a mask of 1 bit becomes
    // a stencil with alpha, any other depth is read as RGB and becomes an opaque picture.
    std::unique_ptr<GfxColorSpace> space = bits == 1 ? std::unique_ptr<GfxColorSpace>(new GfxDeviceGrayColorSpace)
                                                     : std::unique_ptr<GfxColorSpace>(new GfxDeviceRGBColorSpace);
    mask.stream = value.streamValue();
    mask.colorMap = std::make_unique<PdfImageColorMap>(bits, decode, std::move(space));
    return mask.colorMap->isOk();
}

}  // namespace

QdString* ExportPDFStreamToImage(Stream* stream, int width, int height, const PdfImageColorMap* colorMap, const int*,
                                 bool, const char* name, const QdString* folder, QdPdfPixelBound bound) {
    if (!stream || !colorMap || !colorMap->isOk()) return nullptr;
    // The bitmap may be smaller than width × height because of the bound, yet the samples are
    // still read at the stream's full size.
    std::unique_ptr<QdBitmap> bitmap = boundedBitmap(width, height, bound, QdPixelFormat::BGR24);
    if (!bitmap || !fillWithColors(*bitmap, *stream, width, height, *colorMap)) return nullptr;
    return QdPdfSaveImage(*bitmap, folder, name, "Image", "", QdPdfImageFormat::PNG);
}

QdString* ExportPDFStreamToImageMask(Stream* stream, int width, int height, const PdfImageColorMap* colorMap, bool,
                                     bool inlineImg, GfxColorComp red, GfxColorComp green, GfxColorComp blue,
                                     const char* name, const QdString* folder, QdPdfPixelBound bound) {
    if (!stream || !colorMap || !colorMap->isOk()) return nullptr;
    // The copy keeps the JPEG's own size and colours, so the dimensions, the paint and the bound
    // have no effect on it. An inline image is decoded below instead.
    if (stream->streamKind() == StreamKind::DCT && !inlineImg) return copyEncodedMask(*stream, name, folder);
    if (colorMap->getBitsPerComponent() == 1) {
        std::unique_ptr<QdBitmap> bitmap = boundedBitmap(width, height, bound, QdPixelFormat::BGRA32);
        // Reordered to blue, green, red, as stencilPixel writes the bytes in that order.
        const uint8_t paint[3] = {componentByte(blue), componentByte(green), componentByte(red)};
        if (!bitmap || !fillWithStencil(*bitmap, *stream, width, height, *colorMap, paint)) return nullptr;
        return QdPdfSaveImage(*bitmap, folder, name, "Mask", "_Mask3", QdPdfImageFormat::PNG);
    }
    std::unique_ptr<QdBitmap> bitmap = boundedBitmap(width, height, bound, QdPixelFormat::BGR24);
    if (!bitmap || !fillWithColors(*bitmap, *stream, width, height, *colorMap)) return nullptr;
    return QdPdfSaveImage(*bitmap, folder, name, "Mask", "_Mask4", QdPdfImageFormat::PNG);
}

namespace {

// The image part of a masked export; null unless its file was written.
QdString* exportMaskedImageSamples(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                   const char* name, const QdString* folder, QdPdfPixelBound bound) {
    // The image is written in full before its mask is looked at, so a failure here saves decoding
    // the mask.
    QdString* image = ExportPDFStreamToImage(stream, width, height, colorMap, nullptr, false, name, folder, bound);
    if (fileExists(image)) return image;
    qdRelease(image);
    return nullptr;
}

}  // namespace

QdString* ExportPDFStreamToImageMasked(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                       Stream* maskStream, int maskWidth, int maskHeight,
                                       const PdfImageColorMap* maskColorMap, bool maskInvert, const char* name,
                                       const QdString* folder, QdPdfPixelBound bound) {
    QdString* image = exportMaskedImageSamples(stream, width, height, colorMap, name, folder, bound);
    if (!image) return nullptr;
    char maskName[kIntermediateNameSize];
    intermediateName(maskName, name, "_Mask");
    // The paint is white because the composition takes an opaque mask pixel's luminance as alpha:
    // painted pixels give 254 and show the image, and transparent ones give 0 and hide it. Black
    // paint would give 0 everywhere and a blank composition.
    QdString* mask = ExportPDFStreamToImageMask(maskStream, maskWidth, maskHeight, maskColorMap, maskInvert, false,
                                                kGfxColorOne, kGfxColorOne, kGfxColorOne, maskName, folder, bound);
    return composeWithMask(image, mask, name, folder);
}

QdString* ExportPDFStreamToImageMaskedSoft(Stream* stream, int width, int height, const PdfImageColorMap* colorMap,
                                           Stream* maskStream, int maskWidth, int maskHeight,
                                           const PdfImageColorMap* maskColorMap, const double*, const char* name,
                                           const QdString* folder, QdPdfPixelBound bound) {
    QdString* image = exportMaskedImageSamples(stream, width, height, colorMap, name, folder, bound);
    if (!image) return nullptr;
    char maskName[kIntermediateNameSize];
    intermediateName(maskName, name, "_SMask");
    // A soft mask is exported as an ordinary opaque picture, not as a stencil, so its grey levels
    // survive and become alpha by luminance: black gives 0, white 254.
    QdString* mask = ExportPDFStreamToImage(maskStream, maskWidth, maskHeight, maskColorMap, nullptr, false, maskName,
                                            folder, bound);
    return composeWithMask(image, mask, name, folder);
}

QdString* ExportPDFImageXObjectToImage(Stream* stream, const char* name, const QdString* folder) {
    const PdfDictionaryObject* dictionary = stream ? stream->streamDict() : nullptr;
    if (!dictionary) return nullptr;
    int bits = 0;
    int colorSpaceMode = 0;
    // What the stream itself reports comes first. A depth still 0 afterwards means that it gave
    // none, and the dictionary is then used.
    stream->imageParameters(bits, colorSpaceMode);
    int width = 0;
    int height = 0;
    PdfObjectValue imageMask, bitsEntry, decode;
    lookupEither(*dictionary, "ImageMask", "IM", imageMask);
    lookupEither(*dictionary, "BitsPerComponent", "BPC", bitsEntry);
    lookupEither(*dictionary, "Decode", "D", decode);
    if (!readPositive(*dictionary, "Width", "W", width) || !readPositive(*dictionary, "Height", "H", height) ||
        !(imageMask.isNull() || imageMask.isBoolean())) {
        return nullptr;
    }
    // The depth is settled in order: the stream's, then the dictionary's, then 1 for an image mask
    // that states none.
    if (bits == 0 && bitsEntry.isInteger()) bits = bitsEntry.integerValue();
    if (bits == 0 && imageMask.booleanValue()) bits = 1;
    if (imageMask.booleanValue()) {
        if (bits != 1 || !(decode.isNull() || decode.isArray())) return nullptr;
        const PdfImageColorMap colorMap(1, decode, std::make_unique<GfxDeviceGrayColorSpace>());
        // An image mask has no colours of its own, so it is exported in opaque black, with the
        // unpainted pixels transparent.
        return ExportPDFStreamToImageMask(stream, width, height, &colorMap, false, false, 0, 0, 0, name, folder);
    }
    PdfObjectValue spaceValue;
    lookupEither(*dictionary, "ColorSpace", "CS", spaceValue);
    // A ColorSpace entry takes precedence over the mode the stream reported, which serves only
    // when the entry is absent.
    std::unique_ptr<GfxColorSpace> space =
        spaceValue.isNull() ? GfxColorSpace::forImageMode(colorSpaceMode) : GfxColorSpace::parse(spaceValue);
    // An image that is not a mask has no default depth, so one still unknown here ends the export.
    if (!space || bits == 0) return nullptr;
    const PdfImageColorMap colorMap(bits, decode, std::move(space));
    if (!colorMap.isOk()) return nullptr;

    PdfObjectValue softMask, mask;
    dictionary->valueForKey("SMask", softMask);
    dictionary->valueForKey("Mask", mask);
    MaskImage maskImage;
    // SMask is tried before Mask, as PDF lets a soft mask override an explicit one. A soft mask
    // that cannot be read fails the export; it falls back neither on Mask nor on the bare image.
    if (softMask.isStream()) {
        if (!readSoftMask(softMask, maskImage)) return nullptr;
        return ExportPDFStreamToImageMaskedSoft(stream, width, height, &colorMap, maskImage.stream, maskImage.width,
                                                maskImage.height, maskImage.colorMap.get(), nullptr, name, folder);
    }
    if (mask.isStream()) {
        if (!readExplicitMask(mask, maskImage)) return nullptr;
        // The colour maps live in this function and are lent as pointers, which suffices because
        // the exporter finishes its work before it returns.
        return ExportPDFStreamToImageMasked(stream, width, height, &colorMap, maskImage.stream, maskImage.width,
                                            maskImage.height, maskImage.colorMap.get(), false, name, folder);
    }
    return ExportPDFStreamToImage(stream, width, height, &colorMap, nullptr, false, name, folder);
}
