// The image kit's files: how every writer of the kit names, creates and
// saves the bitmaps it turns into image files of the work folder.
//
// A file is named "IMG_" + name + a writer's own tail + "_" + 16 random
// characters + "." + extension, under the folder the caller gives; the
// random characters come from the calling thread's generator (QdRandom),
// which the scanner seeds at the start of each page. A file that cannot be
// written leaves its picture out of the page being drawn, which goes on; the
// failure is kept for the worker's thread, whose caller takes it once the
// page is done and fails the output that would lack the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "platform/QdBitmap.h"

enum class QdPdfImageFormat { PNG, JPEG };

// The longest file name (not path) the kit makes, in bytes.
constexpr size_t kQdPdfMaxImageFileName = 255;
// The number of random characters in every name.
constexpr int kQdPdfImageRandomLength = 16;

// An image file that could not be written, and the system's reason (0 when
// it gave none).
struct QdPdfImageWriteFailure {
    std::string path;
    int error = 0;
};

// The encoder for a format name, compared without case: "PNG", and "JPEG"
// (also "JPG"). False for any other format.
bool QdPdfImageEncoderForFormat(const char* formatName, QdPdfImageFormat& format);

// A new path "<folder>/IMG_<name><tail>_<random>.<PNG|JPEG>", with
// defaultName for a null or empty name. A file name over
// kQdPdfMaxImageFileName bytes loses the end of the name (never part of a
// UTF-8 sequence), not its tail or random characters.
QdRef<QdString> QdPdfNewImageFilePath(const QdString* folder, const char* name, const char* defaultName,
                                      const char* tail, QdPdfImageFormat format);

// A bitmap of the size for an image file, all transparent black. Null when
// a side is below 1 or the area exceeds QdBitmap::kMaxPixels: sizes come
// from files and are checked before anything is allocated.
std::unique_ptr<QdBitmap> QdPdfCreateImageBitmap(int64_t width, int64_t height, QdPixelFormat format);

// Writes the bitmap to the path (JPEG at `quality`, 1 to 100). On failure
// keeps it as the thread's write failure, and leaves no file behind.
bool QdPdfSaveImageFile(const QdBitmap& bitmap, const QdString* path, QdPdfImageFormat format, int quality = 90);

// Draws a new path and saves the bitmap there: the path (a new reference
// for the caller), or null when nothing was written.
QdString* QdPdfSaveImage(const QdBitmap& bitmap, const QdString* folder, const char* name, const char* defaultName,
                         const char* tail, QdPdfImageFormat format);

// Keeps the file as the calling thread's write failure, unless one is kept
// already: the first says why the rest failed too.
void QdPdfReportImageWriteFailure(const char* path, int error);
// The calling thread's write failure since the last call, if any; the thread
// has none afterwards.
std::optional<QdPdfImageWriteFailure> QdPdfTakeImageWriteFailure();
