/*
 * Renders pages of opened documents into a PageImage record and checks its size, row length, dpi,
 * pixels and, on failure, the reason given. The page object comes from a QdPdfDocument, but the
 * drawing reads the file on disk again, so a page that was read without trouble can still fail to
 * render. The receiver owns the pixels, which OwnedImage frees. One test compares the result with
 * mutool's drawing and is skipped where that tool is missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PageRenderingTestSupport.h"
#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/imagekit/QdPdfPageImage.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_pdf_render_page_to_buffer_test {

namespace {

namespace fs = std::filesystem;

const fs::path kLockedFile = fs::path(QD_TEST_DATA_DIR) / "pdf/encrypted/r6-user.pdf";

// Null stays null, so a password left out is passed on as absent and not as an empty string. The
// string is not released here; the fixture's pool has to be alive.
QdString* text(const char* value) {
    return value ? QdString::stringWithUTF8String(value) : nullptr;
}

// The owner password comes before the user password. A document comes back even if it could not be
// opened, so a caller that needs it to be usable checks isOk().
std::unique_ptr<QdPdfDocument> open(const fs::path& path, const char* owner = nullptr, const char* user = nullptr) {
    return std::make_unique<QdPdfDocument>(text(path.c_str()), text("cmapfile"), text(owner), text(user));
}

// The record's pixels are the receiver's, freed with free().
struct OwnedImage : PageImage {
    // Freeing null does nothing, so a record left empty by a failed render can be destroyed as
    // well. The record must not be copied, or both copies would free the same pixels.
    ~OwnedImage() { free(data); }
};

// The layout of an empty record is the same value a rendered one has, so it cannot tell them
// apart; the null data and zero sizes do.
void expectEmpty(const PageImage& image, const char* what) {
    EXPECT_EQ(image.data, nullptr) << what;
    EXPECT_EQ(image.width, 0) << what;
    EXPECT_EQ(image.height, 0) << what;
    EXPECT_EQ(image.bytesPerPixel, 0) << what;
    EXPECT_EQ(image.bytesPerRow, 0) << what;
    EXPECT_EQ(image.resolution, 0) << what;
    EXPECT_EQ(image.layout, kPageImageRGBA) << what;
}

// The red, green, blue and alpha bytes of a pixel.
std::string pixel(const PageImage& image, int x, int y) {
    // Rows are found by bytesPerRow and pixels by a fixed 4 bytes, so this suits the RGBA layout
    // only.
    return std::string(reinterpret_cast<const char*>(image.data) + static_cast<size_t>(y) * image.bytesPerRow + x * 4,
                       4);
}

// The count keeps the zero bytes, at which the literal would otherwise end.
const std::string kBlack("\x00\x00\x00\xff", 4);
const std::string kWhite("\xff\xff\xff\xff", 4);

// An RGB picture in a binary PNM file, as the reference renderer writes it.
struct ReferencePicture {
    int width = 0;
    int height = 0;
    // Three bytes a pixel, row after row without padding: pixel (x, y) starts at (y * width + x) *
    // 3.
    std::string samples;
};

// Accepts just the form asked of mutool: P6 with a maximum of 255. If a number in the header
// cannot be read, it ends up as 0 and the file is refused.
bool readPNM(const fs::path& path, ReferencePicture& out) {
    const std::string bytes = readFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int maximum = 0;
    in >> magic >> out.width >> out.height >> maximum;
    if (magic != "P6" || maximum != 255 || out.width < 1 || out.height < 1) return false;
    // The position is just after the maximum's last digit, and one whitespace byte separates it
    // from the samples. Skipping more whitespace would be wrong, as a sample may have the value of
    // a space or a line feed.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    out.samples = bytes.substr(start);
    // The size must match exactly, so a file cut short is refused: a picture of 4 by 2 needs 24
    // bytes.
    return out.samples.size() == static_cast<size_t>(out.width) * out.height * 3;
}

// The shell reports a missing command with a status other than 0, so this is true only if mutool
// was found and ran.
bool hasReferenceRenderer() {
    return std::system("mutool -v >/dev/null 2>&1") == 0;
}

class PdfRenderPageToBufferTest : public testing::Test {
protected:
    // Belongs to the fixture so that it outlives the documents, which are locals of the test
    // bodies.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

// 612 x 300 / 72 = 2550 and 792 x 300 / 72 = 3300; one pixel of difference is allowed for
// rounding.
TEST_F(PdfRenderPageToBufferTest, ALetterPageAt300DpiIs2550By3300RGBAPixels) {
    writeFile(folder / "letter.pdf", cornerSquareDocument());
    const std::unique_ptr<QdPdfDocument> document = open(folder / "letter.pdf");
    OwnedImage image;
    ASSERT_TRUE(QdPdfRenderPageToBuffer(&image, document->getPage(1), 300));
    EXPECT_NEAR(image.width, 2550, 1);
    EXPECT_NEAR(image.height, 3300, 1);
    EXPECT_EQ(image.bytesPerPixel, 4);
    // Rows are packed without padding: 2550 pixels take 10,200 bytes.
    EXPECT_EQ(image.bytesPerRow, image.width * 4);
    EXPECT_EQ(image.resolution, 300);
    EXPECT_EQ(image.layout, kPageImageRGBA);
    // The square's 100 points are 416.67 pixels; the last row is white.
    EXPECT_EQ(pixel(image, 400, 400), kBlack);
    EXPECT_EQ(pixel(image, 420, 420), kWhite);
    EXPECT_EQ(pixel(image, 0, image.height - 1), kWhite);
}

// Turned and cropped pages come out as the reference renderer draws them at
// the same resolution without anti-aliasing: same size, same pixels.
TEST_F(PdfRenderPageToBufferTest, TurnedAndCroppedPagesMatchTheReferenceRenderer) {
    if (!hasReferenceRenderer()) GTEST_SKIP() << "the reference renderer (mutool) is missing";
    const std::string resources = "/Resources <</Font <</F1 <</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>>>>>";
    // Shapes in three colours, a diagonal and a line of text, running over
    // the edges of the crop boxes below.
    const std::string content =
        "1 0 0 rg 50 600 200 150 re f 0 0 1 rg 300 100 250 80 re f 0 0.5 0 rg 90 140 120 420 re f "
        "0 g 3 w 20 20 m 590 770 l S BT /F1 36 Tf 72 400 Td (Turned, cropped page) Tj ET";
    // The quarter turn swaps the sides to 3300 by 2550. The first crop box is 305.5 by 373.45
    // points, about 1272.9 by 1556 pixels, so its edges fall within pixels. The second is 440 by
    // 620 points and comes out as 620 by 440, about 2583 by 1833 pixels.
    const struct {
        const char* what;
        std::string entries;
    } cases[] = {
        {"a quarter turn", "/Rotate 90 " + resources},
        {"a crop box off the pixel grid", "/CropBox [101.5 150.25 407 523.7] " + resources},
        {"a crop box turned three quarters", "/Rotate 270 /CropBox [60 80 500 700] " + resources},
    };
    for (const auto& run : cases) {
        const fs::path source = folder / "page.pdf";
        const fs::path reference = folder / "reference.pnm";
        writeFile(source, onePageDocument("0 0 612 792", content, run.entries));
        // The options must match our own render and the PNM reader: 300 dpi, no anti-aliasing and
        // three colour channels. Both paths are quoted for the shell.
        const std::string command = "mutool draw -q -r 300 -A 0 -c rgb -o " + shellQuoted(reference.string()) + " " +
                                    shellQuoted(source.string()) + " 1 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << run.what;
        ReferencePicture expected;
        ASSERT_TRUE(readPNM(reference, expected)) << run.what;

        const std::unique_ptr<QdPdfDocument> document = open(source);
        OwnedImage image;
        ASSERT_TRUE(QdPdfRenderPageToBuffer(&image, document->getPage(1), 300)) << run.what;
        EXPECT_NEAR(image.width, expected.width, 1) << run.what;
        EXPECT_NEAR(image.height, expected.height, 1) << run.what;
        // The sizes may differ by a pixel, so only the area both pictures have is compared.
        const int width = std::min(image.width, expected.width);
        const int height = std::min(image.height, expected.height);
        int64_t equal = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The reference has no alpha, so ours is left out.
                const std::string ours = pixel(image, x, y).substr(0, 3);
                equal += ours == expected.samples.substr((static_cast<size_t>(y) * expected.width + x) * 3, 3);
            }
        }
        // Up to 1% of the pixels may differ, which leaves room for shape edges that the two
        // drawings round differently.
        EXPECT_GE(static_cast<double>(equal) / (int64_t{width} * height), 0.99) << run.what;
    }
}

// A 200-inch page at 300 dpi would be 60,000 pixels a side: it comes at the
// highest whole dpi within 32767 pixels a side and 2^27 pixels, in
// proportion, and the record says at which. A black rectangle over the
// page's left (or lower left) part shows that the drawing follows that dpi.
TEST_F(PdfRenderPageToBufferTest, AHugePageComesAtTheHighestDpiWithinTheBounds) {
    // One dpi more would break a bound. The strip is 32,600 pixels long at 163 dpi and would be
    // 32,800 at 164. The square has 11,400 pixels a side at 57 dpi, about 130.0 million in all,
    // and would have 134.6 million at 58, above 2^27.
    const struct {
        const char* what;
        double widthPoints;
        double heightPoints;
        int32_t resolution;
    } cases[] = {
        // 32767 x 72 / 14400 = 163.8 dpi: the side decides.
        {"a 200 x 1 inch strip", 14400, 72, 163},
        // sqrt(2^27) x 72 / 14400 = 57.9 dpi: the pixel count decides.
        {"a 200 inch square", 14400, 14400, 57},
    };
    for (const auto& run : cases) {
        const std::string mediaBox = "0 0 " + std::to_string(run.widthPoints) + " " + std::to_string(run.heightPoints);
        const std::string half = std::to_string(run.widthPoints / 2);
        // The rectangle is as high as it is wide. On the strip it runs far past the top and covers
        // the left half; on the square it covers the lower left quarter.
        writeFile(folder / "huge.pdf", onePageDocument(mediaBox, "0 0 " + half + " " + half + " re f"));
        const std::unique_ptr<QdPdfDocument> document = open(folder / "huge.pdf");
        OwnedImage image;
        ASSERT_TRUE(QdPdfRenderPageToBuffer(&image, document->getPage(1), 300)) << run.what;
        EXPECT_EQ(image.resolution, run.resolution) << run.what;
        EXPECT_LE(image.width, kRecognitionImageMaxSide) << run.what;
        EXPECT_LE(image.height, kRecognitionImageMaxSide) << run.what;
        EXPECT_LE(int64_t{image.width} * image.height, kRecognitionImageMaxPixels) << run.what;
        EXPECT_NEAR(image.width, run.widthPoints * run.resolution / 72, 1) << run.what;
        EXPECT_NEAR(image.height, run.heightPoints * run.resolution / 72, 1) << run.what;
        EXPECT_EQ(image.bytesPerRow, image.width * 4) << run.what;
        // The rectangle's right edge, half way along, and its top edge.
        const int edge = static_cast<int>(run.widthPoints / 2 * run.resolution / 72);
        // The edge is at x 16,300 on the strip and 5700 on the square. The bottom row is inside
        // the rectangle on both pages, and probing two pixels to either side allows for rounding.
        const int bottom = image.height - 1;
        EXPECT_EQ(pixel(image, edge - 2, bottom), kBlack) << run.what;
        EXPECT_EQ(pixel(image, edge + 2, bottom), kWhite) << run.what;
        // Only the square is high enough for this: the strip has about 163 rows and the
        // rectangle's top lies beyond them.
        if (image.height > edge + 2) {
            EXPECT_EQ(pixel(image, 0, image.height - edge + 2), kBlack) << run.what;
            EXPECT_EQ(pixel(image, 0, image.height - edge - 2), kWhite) << run.what;
        }
    }
}

// Each document knows just one of the two passwords, and drawing the page must succeed with that
// one alone. At 72 dpi a point is a pixel, so the size is exact.
TEST_F(PdfRenderPageToBufferTest, AnEncryptedDocumentRendersWithEitherPasswordItWasOpenedWith) {
    const std::unique_ptr<QdPdfDocument> byOwner = open(kLockedFile, "owner", nullptr);
    const std::unique_ptr<QdPdfDocument> byUser = open(kLockedFile, nullptr, "user");
    for (QdPdfDocument* document : {byOwner.get(), byUser.get()}) {
        ASSERT_TRUE(document->isOk());
        OwnedImage image;
        ASSERT_TRUE(QdPdfRenderPageToBuffer(&image, document->getPage(1), 72));
        EXPECT_EQ(image.width, 612);
        EXPECT_EQ(image.height, 792);
    }
}

// Whatever the record held before, a page that cannot be rendered leaves it
// empty and says so.
TEST_F(PdfRenderPageToBufferTest, APageThatCannotBeRenderedLeavesTheRecordEmpty) {
    const fs::path plain = folder / "plain.pdf";
    writeFile(plain, cornerSquareDocument());
    const std::unique_ptr<QdPdfDocument> document = open(plain);
    const std::unique_ptr<QdPdfDocument> wrongPassword = open(kLockedFile, "wrong", "wrong");
    // The reader holds the file open; what MuPDF finds on disk was changed.
    const fs::path replaced = folder / "replaced.pdf";
    writeFile(replaced, cornerSquareDocument());
    const std::unique_ptr<QdPdfDocument> nowLocked = open(replaced);
    const fs::path removed = folder / "removed.pdf";
    writeFile(removed, cornerSquareDocument());
    const std::unique_ptr<QdPdfDocument> nowGone = open(removed);
    // Both pages are fetched while their files are still intact. Fetched after the change below,
    // they might not show that it is the drawing that fails.
    PdfPageObject* lockedPage = nowLocked->getPage(1);
    PdfPageObject* gonePage = nowGone->getPage(1);
    // From here on the file on disk needs a password that the open document was never given.
    fs::copy_file(kLockedFile, replaced, fs::copy_options::overwrite_existing);
    fs::remove(removed);

    // The first three rows fail for want of a readable page, the fourth at the dpi, and the last
    // two when the file is opened again for drawing. The message must name the right one of these.
    const struct {
        const char* what;
        PdfPageObject* page;
        int32_t dpi;
        const char* message;
    } cases[] = {
        {"no page", nullptr, 300, "the page cannot be read"},
        {"a page beyond the count", document->getPage(2), 300, "the page cannot be read"},
        {"a wrong password", wrongPassword->getPage(1), 300, "the page cannot be read"},
        {"a dpi of 0", document->getPage(1), 0, "page 1 cannot be drawn at 0 dpi"},
        {"a file now locked", lockedPage, 300, "the password does not open the document"},
        {"a file now gone", gonePage, 300, "the document cannot be opened"},
    };
    for (const auto& run : cases) {
        OwnedImage image;
        // Stale values, so that the check for an empty record fails if the call returns without
        // clearing it.
        image.width = 7;
        image.resolution = 300;
        std::string reason;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(QdPdfRenderPageToBuffer(&image, run.page, run.dpi, &reason)) << run.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << run.what << ": the caller reports";
        EXPECT_EQ(reason, run.message) << run.what;
        expectEmpty(image, run.what);
    }
}

}  // namespace

}  // namespace qd_pdf_render_page_to_buffer_test
