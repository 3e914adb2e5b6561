// The image kit's files: how every writer of the kit names, creates and
// saves the bitmaps it turns into image files of the work folder.
//
// A file is named "IMG_" + name + a writer's own tail + "_" + 16 random
// characters + "." + extension, under the folder the caller gives; the
// random characters come from the calling thread's generator (QdRandom),
// which the scanner seeds at the start of each page. Problems are written
// to the standard error stream: a worker never waits on them.
#pragma once

#include <cstdint>
#include <memory>

#include "QdBitmap.h"
#include "QdRef.h"
#include "QdString.h"

enum class QdPdfImageFormat { PNG, JPEG };

// The longest file name (not path) the kit makes, in bytes.
constexpr size_t kQdPdfMaxImageFileName = 255;
// The number of random characters in every name.
constexpr int kQdPdfImageRandomLength = 16;
// What a failed save says, followed by the path.
inline constexpr const char* kQdPdfSaveFailedMessage = "Failed to save image!\n";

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
// a side is below 1, and null with a message when the area exceeds
// QdBitmap::kMaxPixels: sizes come from files and are checked before
// anything is allocated.
std::unique_ptr<QdBitmap> QdPdfCreateImageBitmap(int64_t width, int64_t height, QdPixelFormat format);

// Writes the bitmap to the path (JPEG at `quality`, 1 to 100). On failure
// prints failureMessage and the path, and leaves no file behind.
bool QdPdfSaveImageFile(const QdBitmap& bitmap, const QdString* path, QdPdfImageFormat format, int quality = 90,
                        const char* failureMessage = kQdPdfSaveFailedMessage);

// Draws a new path and saves the bitmap there: the path (a new reference
// for the caller), or null when nothing was written.
QdString* QdPdfSaveImage(const QdBitmap& bitmap, const QdString* folder, const char* name, const char* defaultName,
                         const char* tail, QdPdfImageFormat format);

// Prints the message and the path to the standard error stream.
void QdPdfReportImageFileProblem(const char* message, const char* path);
