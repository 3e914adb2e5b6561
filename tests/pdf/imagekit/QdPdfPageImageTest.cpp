/*
 * Renders pages of small documents written to a temporary folder, or of a password-protected
 * sample, and checks the bitmap, the saved image and what a failed save reports and leaves on
 * disk. A fresh folder holding just page.pdf is set up before each test, so a listing of it shows
 * any stray file. Saved images are checked by their first bytes, by decoding them again, or byte
 * for byte against a JPEG encoded straight from a bitmap of the same page.
 */
#include "pdf/imagekit/QdPdfPageImage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "PageRenderingTestSupport.h"
#include "TestFiles.h"

namespace qd_pdf_page_image_test {

namespace {

namespace fs = std::filesystem;

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
const std::string kJpegStart("\xff\xd8\xff", 3);
const fs::path kLockedFile = fs::path(QD_TEST_DATA_DIR) / "pdf/encrypted/r6-user.pdf";

// The blue, green, red and alpha bytes of a pixel.
std::string pixel(const QdBitmap& bitmap, int x, int y) {
    // The length is given because pixels hold zero bytes: red is 00 00 ff ff, which would end a C
    // string at once.
    return std::string(reinterpret_cast<const char*>(bitmap.row(y) + x * bitmap.bytesPerPixel()),
                       bitmap.bytesPerPixel());
}

class PdfPageImageTest : public testing::Test {
protected:
    // PDF y grows upward and bitmap rows grow downward, so a square from y 692 to 792 fills rows 0
    // to 99 at one pixel a point.
    void SetUp() override {
        // A red square in the top left corner of a Letter page.
        writeFile(pdf, onePageDocument("0 0 612 792", "1 0 0 rg 0 692 100 100 re f"));
    }

    // The names in the folder: a save leaves its output and nothing else.
    std::set<std::string> folderNames() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Must stay declared before pdf, whose initializer uses it: members are initialized in the
    // order of their declaration.
    TemporaryFolder folder;
    const fs::path pdf = folder / "page.pdf";
};

// The third argument is a percentage of the page's points: 100 gives one pixel a point, so 612 by
// 792. Pixel (611, 791) is the last one, which shows that the white background is opaque too.
TEST_F(PdfPageImageTest, TheBitmapIsBGRAWithOpaqueAlpha) {
    const std::unique_ptr<QdBitmap> bitmap = RenderPageBitmap(pdf.c_str(), 1, 100, nullptr);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->format(), QdPixelFormat::BGRA32);
    EXPECT_EQ(bitmap->width(), 612);
    EXPECT_EQ(bitmap->height(), 792);
    EXPECT_EQ(pixel(*bitmap, 10, 10), std::string("\x00\x00\xff\xff", 4));
    EXPECT_EQ(pixel(*bitmap, 611, 791), "\xff\xff\xff\xff");

    // An empty path and a null one both come back as a null pointer.
    EXPECT_FALSE(RenderPageBitmap("", 1, 100, nullptr));
    EXPECT_FALSE(RenderPageBitmap(nullptr, 1, 100, nullptr));
}

// The extension is matched without regard to case. With any of the last three names the save
// returns false and the folder still holds just the source.
TEST_F(PdfPageImageTest, TheExtensionChoosesTheEncoderAndTheImageDecodes) {
    const struct {
        const char* name;
        const std::string* start;  // null: nothing is written
    } cases[] = {
        {"page.jpg", &kJpegStart}, {"page.JPEG", &kJpegStart}, {"page.Png", &kPngSignature},
        {"page.tif", nullptr},     {"page.gif", nullptr},      {"page", nullptr},
    };
    for (const auto& run : cases) {
        const fs::path output = folder / run.name;
        EXPECT_EQ(SavePageImage(output.c_str(), pdf.c_str(), 1, nullptr, 0.85f), run.start != nullptr) << run.name;
        if (!run.start) {
            EXPECT_EQ(folderNames(), std::set<std::string>{"page.pdf"}) << run.name;
            continue;
        }
        EXPECT_EQ(folderNames(), (std::set<std::string>{"page.pdf", run.name})) << run.name;
        EXPECT_EQ(readFile(output).substr(0, run.start->size()), *run.start) << run.name;
        // 24 dpi: a third of the page's points.
        const std::unique_ptr<QdBitmap> image = QdBitmap::load(output.string());
        // 612 / 3 = 204 and 792 / 3 = 264. The square is 100 / 3, about 33 pixels wide, so (16,
        // 16) is near its middle, away from the edge where JPEG blurs.
        ASSERT_TRUE(image) << run.name;
        EXPECT_EQ(image->width(), 204) << run.name;
        EXPECT_EQ(image->height(), 264) << run.name;
        // The red square's middle and the white corner across from it (JPEG
        // moves colours a little).
        const std::string red = pixel(*image, 16, 16);
        const std::string white = pixel(*image, 200, 260);
        // Byte 0 is blue and byte 2 is red. The cast matters where char is signed: ff would
        // otherwise compare as -1 and fail the checks for at least 240.
        EXPECT_LE(static_cast<uint8_t>(red[0]), 16) << run.name;
        EXPECT_GE(static_cast<uint8_t>(red[2]), 240) << run.name;
        EXPECT_GE(static_cast<uint8_t>(white[0]), 240) << run.name;
        EXPECT_GE(static_cast<uint8_t>(white[2]), 240) << run.name;
        // The next round expects to find page.pdf alone, so this round's output has to go.
        fs::remove(output);
    }
}

// 33.333333 percent gives the size SavePageImage draws at, so equal files mean the same pixels
// went to the encoder at the same quality.
TEST_F(PdfPageImageTest, TheQualityIsAPercentageHeldToTheEncodersRange) {
    const std::unique_ptr<QdBitmap> bitmap = RenderPageBitmap(pdf.c_str(), 1, 33.333333, nullptr);
    ASSERT_TRUE(bitmap);
    // The quality times 100 is held to 1 to 100: 0.85 gives 85, 0 and -2 give 1, 7.5 gives 100.
    // For 1e30 and NaN the limits must apply before any conversion to int, which is undefined for
    // values an int cannot hold.
    const struct {
        float quality;
        int encoderQuality;
    } cases[] = {
        {0.85f, 85}, {0.10f, 10}, {1.0f, 100},  {0.0f, 1},
        {-2.0f, 1},  {7.5f, 100}, {1e30f, 100}, {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    const fs::path expected = folder / "expected.jpg";
    const fs::path saved = folder / "saved.jpg";
    for (const auto& run : cases) {
        ASSERT_TRUE(bitmap->saveJPEG(expected.string(), run.encoderQuality));
        ASSERT_TRUE(SavePageImage(saved.c_str(), pdf.c_str(), 1, nullptr, run.quality)) << run.quality;
        EXPECT_EQ(readFile(saved), readFile(expected)) << run.quality;
    }
}

// The first three rows fail before there is a picture, the last one while writing it. The failure
// record must tell these two kinds apart.
TEST_F(PdfPageImageTest, AFailedSaveLeavesNothingBehind) {
    const fs::path output = folder / "thumb.jpg";
    const struct {
        const char* what;
        fs::path file;
        int page;
        const char* password;
        fs::path output;
        // Why the page could not be drawn; null for a file not written.
        const char* reason;
    } cases[] = {
        {"a missing file", folder / "missing.pdf", 1, nullptr, output, "the document cannot be opened"},
        {"a wrong password", kLockedFile, 1, "wrong", output, "the password does not open the document"},
        {"a page beyond the last", pdf, 2, nullptr, output, "page 2 cannot be loaded"},
        // Rendered, but not written: the system says why.
        {"a missing output folder", pdf, 1, nullptr, folder / "gone" / "thumb.jpg", nullptr},
    };
    for (const auto& run : cases) {
        // Made anew in each round, so that nothing reported for one row can satisfy the next.
        QdPageImageFailure failure;
        EXPECT_FALSE(SavePageImage(run.output.c_str(), run.file.c_str(), run.page, run.password, 0.85f, &failure))
            << run.what;
        EXPECT_EQ(failure.notWritten, run.reason == nullptr) << run.what;
        EXPECT_EQ(failure.reason, run.reason ? run.reason : "") << run.what;
        // ENOENT because the folder "gone" does not exist. The listing below also shows that the
        // save did not create it.
        EXPECT_EQ(failure.writeError, run.reason ? 0 : ENOENT) << run.what;
        EXPECT_EQ(folderNames(), std::set<std::string>{"page.pdf"}) << run.what;
    }
    // The right password opens the same file.
    EXPECT_TRUE(SavePageImage(output.c_str(), kLockedFile.c_str(), 1, "user", 0.85f));
}

// The output name has a supported extension, so it is the password that makes the first save fail.
// The failure argument is left out here, and even then nothing may go to stderr.
TEST_F(PdfPageImageTest, AFailedSaveKeepsTheFileThatWasThere) {
    const fs::path output = folder / "thumb.png";
    writeFile(output, "an earlier image");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SavePageImage(output.c_str(), kLockedFile.c_str(), 1, "wrong", 0.85f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    EXPECT_EQ(readFile(output), "an earlier image");
    // A save that succeeds replaces it, as asked.
    ASSERT_TRUE(SavePageImage(output.c_str(), pdf.c_str(), 1, nullptr, 0.85f));
    EXPECT_EQ(readFile(output).substr(0, kPngSignature.size()), kPngSignature);
    EXPECT_EQ(folderNames(), (std::set<std::string>{"page.pdf", "thumb.png"}));
}

// At 24 dpi the square page would be 66,667 pixels a side, over 4.4 billion in all, and the strip
// about 66,667 by 264.
TEST_F(PdfPageImageTest, AHugePageIsDrawnSmallerToFitTheBound) {
    const struct {
        const char* mediaBox;
        double aspect;  // width over height
    } cases[] = {
        {"0 0 200000 200000", 1.0},
        {"0 0 200000 792", 200000.0 / 792},
    };
    for (const auto& run : cases) {
        const fs::path source = folder / "huge.pdf";
        writeFile(source, onePageDocument(run.mediaBox, "0 0 100 100 re f"));
        const fs::path output = folder / "huge.png";
        ASSERT_TRUE(SavePageImage(output.c_str(), source.c_str(), 1, nullptr, 0.85f)) << run.mediaBox;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(QdBitmap::readPixelSize(output.string(), width, height)) << run.mediaBox;
        // Widened before the multiplication, so that the product is not computed in 32 bits.
        EXPECT_LE(int64_t{width} * height, kPageImageMaxPixels) << run.mediaBox;
        // Near the bound, not far below it, and in the page's proportions.
        EXPECT_GE(int64_t{width} * height, kPageImageMaxPixels * 99 / 100) << run.mediaBox;
        // Dividing by the expected aspect makes the 1% tolerance relative, so it is as strict for
        // the strip, at about 252.5 to 1, as for the square.
        EXPECT_NEAR(static_cast<double>(width) / height / run.aspect, 1.0, 0.01) << run.mediaBox;
    }
}

}  // namespace

}  // namespace qd_pdf_page_image_test
