/*
 * Checks the rendering of a PDF page into a caller's PageRasterImage record. A document is opened
 * from a file, one of its pages goes to QdPdfRenderPageToBuffer with a resolution, and the record
 * then holds either pixels with their layout or zeros throughout. The pixel buffer passes to the
 * caller, so the tests use a record that frees it.
 */
#include "QdPdfPageRaster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "PageRenderingTestSupport.h"
#include "PdfPageObject.h"
#include "QdAutoReleasePool.h"
#include "QdPdfDocument.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Null stays null, so a password that was not given reaches the document as absent and not as an
// empty string.
QdString* text(const char* value) {
    return value ? QdString::stringWithUTF8String(value) : nullptr;
}

std::unique_ptr<QdPdfDocument> open(const fs::path& path, const char* owner = nullptr, const char* user = nullptr) {
    return std::make_unique<QdPdfDocument>(text(path.c_str()), text("cmapfile"), text(owner), text(user));
}

// The record's pixels are the receiver's, freed with free().
struct OwnedRaster : PageRasterImage {
    // A record left empty needs no special case, since free() does nothing on null.
    ~OwnedRaster() { free(data); }
};

// Every field is checked, so a refused page may not leave a stale size or layout beside the null
// buffer.
void expectEmpty(const PageRasterImage& raster) {
    EXPECT_EQ(raster.data, nullptr);
    EXPECT_EQ(raster.width, 0);
    EXPECT_EQ(raster.height, 0);
    EXPECT_EQ(raster.bytesPerPixel, 0);
    EXPECT_EQ(raster.bytesPerRow, 0);
    EXPECT_EQ(raster.resolution, 0);
    EXPECT_EQ(raster.layoutCode, 0);
}

class PdfPageRasterTest : public testing::Test {
protected:
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

TEST_F(PdfPageRasterTest, ALetterPageAt300DpiIs2550By3300RGBAPixels) {
    writeFile(folder / "letter.pdf", cornerSquareDocument());
    const std::unique_ptr<QdPdfDocument> document = open(folder / "letter.pdf");
    OwnedRaster raster;
    // 612 x 300 / 72 = 2550 and 792 x 300 / 72 = 3300; the checks allow one pixel for rounding.
    QdPdfRenderPageToBuffer(&raster, document->getPage(1), 300);
    ASSERT_NE(raster.data, nullptr);
    EXPECT_NEAR(raster.width, 2550, 1);
    EXPECT_NEAR(raster.height, 3300, 1);
    EXPECT_EQ(raster.bytesPerPixel, 4);
    EXPECT_EQ(raster.bytesPerRow, raster.width * 4);
    EXPECT_EQ(raster.resolution, 300);
    EXPECT_EQ(raster.layoutCode, kPageRasterLayoutRGBA);
    // The square's 100 points are 416.67 pixels; the last row is white.
    const unsigned char* inside = raster.data + 400 * raster.bytesPerRow + 400 * 4;
    const unsigned char* lastRow = raster.data + static_cast<size_t>(raster.height - 1) * raster.bytesPerRow;
    // The length is given because the literal starts with zero bytes, which would otherwise end
    // the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inside), 4), std::string("\0\0\0\xff", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lastRow), 4), std::string("\xff\xff\xff\xff", 4));
}

TEST_F(PdfPageRasterTest, AnEncryptedDocumentRendersWithEitherPasswordItWasOpenedWith) {
    const fs::path locked = fs::path(QD_TEST_DATA_DIR) / "pdf/encrypted/r6-user.pdf";
    const std::unique_ptr<QdPdfDocument> byOwner = open(locked, "owner", nullptr);
    const std::unique_ptr<QdPdfDocument> byUser = open(locked, nullptr, "user");
    // One document is opened with just the owner password and the other with just the user
    // password. At 72 dpi a point is a pixel, so the width is 612.
    for (QdPdfDocument* document : {byOwner.get(), byUser.get()}) {
        ASSERT_TRUE(document->isOk());
        OwnedRaster raster;
        QdPdfRenderPageToBuffer(&raster, document->getPage(1), 72);
        EXPECT_NE(raster.data, nullptr);
        EXPECT_EQ(raster.width, 612);
    }
}

TEST_F(PdfPageRasterTest, APageOver2To28PixelsLeavesTheRecordEmpty) {
    // 14400 x 300 / 72 = 60000 pixels a side, or 3,600,000,000 in all, against a limit of
    // 268,435,456.
    writeFile(folder / "huge.pdf", onePageDocument("0 0 14400 14400", ""));
    const std::unique_ptr<QdPdfDocument> document = open(folder / "huge.pdf");
    OwnedRaster raster;
    // A value left from before shows that the call clears the record and does not merely leave it
    // untouched.
    raster.width = 7;
    testing::internal::CaptureStderr();
    QdPdfRenderPageToBuffer(&raster, document->getPage(1), 300);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error, pdf page (1) cannot be rendered at 60000 x 60000 pixels\n");
    expectEmpty(raster);
}

TEST_F(PdfPageRasterTest, WithoutAPageTheRecordIsEmpty) {
    OwnedRaster raster;
    // Preset so that a call returning early without clearing the record would be noticed.
    raster.width = 7;
    QdPdfRenderPageToBuffer(&raster, nullptr, 300);
    expectEmpty(raster);
}

}  // namespace
