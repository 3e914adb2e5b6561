// Optimised saving: which files are kept, scaled or re-encoded, in which
// format and at which size and quality.
#include "pdf/imagekit/QdPdfOptimizedImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "platform/QdBitmap.h"

namespace qd_pdf_optimized_image_test {

namespace {

namespace fs = std::filesystem;

// The default of -1 lies outside any image and means no transparent pixel; x alone decides whether
// there is one.
struct Transparency {
    int32_t x = -1, y = -1;
};

// A gray gradient image; the pixel at `hole` transparent when given (the
// file is then a PNG with alpha).
std::string writeImage(const TemporaryFolder& folder, const char* fileName, int32_t width, int32_t height,
                       Transparency hole = {}, bool jpeg = false) {
    const bool alpha = hole.x >= 0;
    std::unique_ptr<QdBitmap> bitmap =
        QdBitmap::create(width, height, alpha ? QdPixelFormat::BGRA32 : QdPixelFormat::BGR24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap->row(y);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = row + static_cast<size_t>(x) * bitmap->bytesPerPixel();
            // Equal components give grey, and the value wraps after 255. The gradient gives a
            // resize or a JPEG encoder real content to work on, unlike a flat colour.
            pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>((x + y) % 256);
            if (alpha) pixel[3] = (x == hole.x && y == hole.y) ? 0 : 255;
        }
    }
    const std::string path = (folder / fileName).string();
    // The flag picks the encoder, not the file name, so a caller asking for JPEG has to pass a
    // matching name itself.
    EXPECT_TRUE(jpeg ? bitmap->saveJPEG(path, 95) : bitmap->savePNG(path));
    return path;
}

// Copies the text before releasing the owned result. An empty string stands for null, which the
// call gives both for a file that is kept and for one that fails.
std::string optimize(const std::string& path, const TemporaryFolder& folder, int32_t dpi, float quality) {
    const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
    QdString* result =
        QdPdfSaveOptimizedImage(QdString::stringWithUTF8String(path.c_str()), "Pic", media, dpi, quality);
    if (!result) return "";
    std::string text = result->UTF8String();
    result->release();
    return text;
}

TEST(SaveOptimizedImage, ChoosesKeepScaleOrReencodeAndTheFormat) {
    struct Case {
        const char* label;
        int32_t width, height;
        Transparency hole;
        int32_t dpi;
        float quality;
        // Empty: the file is kept.
        const char* extension;
        int32_t outWidth, outHeight;
    };
    // The scaled sizes are two thirds of 1000 and 800 rounded down, 666.7 to 666 and 533.3 to 533.
    // The holes at (32, 16) and (16, 48) lie on multiples of 16 and make the image count as
    // transparent, so it becomes a PNG or is kept. The hole at (17, 3) lies off that grid and the
    // image is treated as opaque.
    const Case cases[] = {
        {"small and not scaled", 40, 40, {}, 150, 0.9f, "", 0, 0},
        {"scaled, opaque", 1000, 800, {}, 96, 0.9f, ".JPEG", 666, 533},
        {"scaled, transparent on the grid", 1000, 800, {32, 16}, 96, 0.9f, ".PNG", 666, 533},
        {"not scaled, transparent on the grid", 600, 600, {16, 48}, 300, 0.8f, "", 0, 0},
        {"not scaled, transparent off the grid", 600, 600, {17, 3}, 300, 0.8f, ".JPEG", 600, 600},
        {"not scaled, quality above 0.9", 600, 600, {}, 300, 0.95f, "", 0, 0},
        {"not scaled, below 512 pixels", 511, 600, {}, 300, 0.5f, "", 0, 0},
        {"narrower than 32 pixels", 31, 600, {}, 72, 0.5f, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Pool and folder are renewed for every case, so a file from one cannot affect the next.
        QdAutoReleasePoolScope pool;
        TemporaryFolder folder;
        const std::string source = writeImage(folder, "source.png", c.width, c.height, c.hole);
        const std::string result = optimize(source, folder, c.dpi, c.quality);
        // An empty extension marks a case whose source is kept; there is no new file to examine,
        // so the loop moves on.
        if (!*c.extension) {
            EXPECT_EQ(result, "");
            continue;
        }
        ASSERT_NE(result, "");
        EXPECT_EQ(fs::path(result).filename().string().rfind("IMG_Pic_Opt_", 0), 0u);
        EXPECT_EQ(fs::path(result).extension(), c.extension);
        int32_t width = 0, height = 0;
        ASSERT_TRUE(QdBitmap::readPixelSize(result, width, height));
        EXPECT_EQ(width, c.outWidth);
        EXPECT_EQ(height, c.outHeight);
    }
}

TEST(SaveOptimizedImage, ReencodesAJpegAtTheQualityAsked) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // Written at quality 95, so encoding again at 80 makes a different file. At 300 dpi a 600
    // pixel image is not scaled, which leaves the encoding as the only change.
    const std::string source = writeImage(folder, "photo.jpg", 600, 600, {}, true);
    const std::string result = optimize(source, folder, 300, 0.8f);
    ASSERT_NE(result, "");
    EXPECT_EQ(fs::path(result).extension(), ".JPEG");
    // The same pixels encoded at quality 80 give the same bytes.
    const std::string reference = (folder / "reference.jpg").string();
    // The quality is a fraction of 1 in the call and a percentage here, 0.8 against 80. Both files
    // start from the same decoded source, so a different quality or an unexpected resize would
    // show in the bytes.
    ASSERT_TRUE(QdBitmap::load(source)->saveJPEG(reference, 80));
    EXPECT_EQ(readFile(result), readFile(reference));
}

TEST(SaveOptimizedImage, MissingInputsAndFailedSavesAnswerNull) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // The same size and settings give a scaled file in the table above, so a null below comes from
    // the missing input and not from a decision to keep the file.
    const std::string source = writeImage(folder, "big.png", 1000, 800);
    const QdString* path = QdString::stringWithUTF8String(source.c_str());
    const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
    EXPECT_EQ(QdPdfSaveOptimizedImage(nullptr, "Pic", media, 96, 0.9f), nullptr);
    EXPECT_EQ(QdPdfSaveOptimizedImage(path, nullptr, media, 96, 0.9f), nullptr);
    EXPECT_EQ(QdPdfSaveOptimizedImage(path, "Pic", nullptr, 96, 0.9f), nullptr);
    // A path that is given but names no file is answered like a missing argument.
    EXPECT_EQ(optimize((folder / "absent.png").string(), folder, 96, 0.9f), "");

    const QdString* missing = QdString::stringWithUTF8String((folder / "missing").c_str());
    EXPECT_EQ(QdPdfSaveOptimizedImage(path, "Pic", missing, 96, 0.9f), nullptr);
    // The failed save must not have created the folder it was pointed at.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    // The failed save is kept for the caller to report; taking it leaves the
    // thread clean for what it saves next.
    EXPECT_TRUE(QdPdfTakeImageWriteFailure());
}

}  // namespace

}  // namespace qd_pdf_optimized_image_test
