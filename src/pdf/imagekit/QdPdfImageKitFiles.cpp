/*
 * Turns bitmaps into named files and remembers the first failed write. QdPdfSaveImage draws a path
 * and hands it to QdPdfSaveImageFile, which encodes the bitmap and passes a failure, with its
 * errno, to a slot private to the thread. The slot must therefore be emptied on the thread that
 * did the writing, and until then later failures are dropped.
 */
#include "pdf/imagekit/QdPdfImageKitFiles.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/QdRandom.h"
#include "foundation/QdTextUtils.h"

namespace {

thread_local std::optional<QdPdfImageWriteFailure> threadWriteFailure;

const char* extensionOf(QdPdfImageFormat format) {
    return format == QdPdfImageFormat::JPEG ? "JPEG" : "PNG";
}

}  // namespace

bool QdPdfImageEncoderForFormat(const char* formatName, QdPdfImageFormat& format) {
    if (!formatName) return false;
    std::string upper(formatName);
    // The cast matters: toupper is undefined for negative values, which a plain char holding a
    // non-ASCII byte can be.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (upper == "PNG") {
        format = QdPdfImageFormat::PNG;
        return true;
    }
    if (upper == "JPEG" || upper == "JPG") {
        format = QdPdfImageFormat::JPEG;
        return true;
    }
    return false;
}

QdRef<QdString> QdPdfNewImageFilePath(const QdString* folder, const char* name, const char* defaultName,
                                      const char* tail, QdPdfImageFormat format) {
    if (!name || !*name) name = defaultName ? defaultName : "";
    if (!tail) tail = "";
    char random[kQdPdfImageRandomLength + 1];
    randomAlphanumericString(random, kQdPdfImageRandomLength);
    const char* extension = extensionOf(format);
    // "IMG_" + name + tail + "_" + random + "." + extension
    const size_t fixed = 4 + strlen(tail) + 1 + kQdPdfImageRandomLength + 1 + strlen(extension);
    // Only the name gives way. With the tail "_PathsMerged" and PNG, fixed is 4 + 12 + 1 + 16 + 1
    // + 3 = 37, which leaves 218 bytes for it.
    const size_t room = fixed < kQdPdfMaxImageFileName ? kQdPdfMaxImageFileName - fixed : 0;
    const size_t nameLength = utf8PrefixLength(name, strlen(name), room);
    return QdRef<QdString>::adopt((new QdString)
                                      ->initWithFormat("%s/IMG_%.*s%s_%s.%s", folder ? folder->UTF8String() : "",
                                                       static_cast<int>(nameLength), name, tail, random, extension));
}

std::unique_ptr<QdBitmap> QdPdfCreateImageBitmap(int64_t width, int64_t height, QdPixelFormat format) {
    if (width < 1 || height < 1) return nullptr;
    // Dividing avoids the overflow that width * height could cause; the check above has already
    // ruled out a zero height.
    if (width > QdBitmap::kMaxPixels / height) return nullptr;
    return QdBitmap::create(static_cast<int32_t>(width), static_cast<int32_t>(height), format);
}

bool QdPdfSaveImageFile(const QdBitmap& bitmap, const QdString* path, QdPdfImageFormat format, int quality) {
    const std::string file = path ? path->UTF8String() : "";
    // Cleared so that a failure which sets no errno is reported as 0, not with a stale value from
    // an earlier call.
    errno = 0;
    const bool saved = format == QdPdfImageFormat::JPEG ? bitmap.saveJPEG(file, quality) : bitmap.savePNG(file);
    if (!saved) QdPdfReportImageWriteFailure(file.c_str(), errno);
    return saved;
}

QdString* QdPdfSaveImage(const QdBitmap& bitmap, const QdString* folder, const char* name, const char* defaultName,
                         const char* tail, QdPdfImageFormat format) {
    QdRef<QdString> path = QdPdfNewImageFilePath(folder, name, defaultName, tail, format);
    // On failure the handle keeps its reference and releases the path on return.
    return QdPdfSaveImageFile(bitmap, path.get(), format) ? path.take() : nullptr;
}

void QdPdfReportImageWriteFailure(const char* path, int error) {
    if (!threadWriteFailure) threadWriteFailure = QdPdfImageWriteFailure{path ? path : "", error};
}

std::optional<QdPdfImageWriteFailure> QdPdfTakeImageWriteFailure() {
    std::optional<QdPdfImageWriteFailure> failure;
    // Swapping empties the slot, whereas moving from the optional would leave it engaged and block
    // the next report.
    failure.swap(threadWriteFailure);
    return failure;
}
