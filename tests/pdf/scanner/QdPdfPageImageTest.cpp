/*
 * Checks the rendering of a PDF page to a bitmap and the saving of it as an image file. Each test
 * starts from a one-page document written to a temporary folder, so the expected sizes, colours
 * and bytes can be worked out from the page itself. RenderPageBitmap is checked pixel by pixel;
 * SavePageImage is checked through the files it leaves, or does not leave, in that folder.
 */
#include "QdPdfPageImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PageRenderingTestSupport.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);
const std::string kJpegStart("\xff\xd8\xff", 3);

class PdfPageImageTest : public testing::Test {
protected:
    void SetUp() override {
        // A red square in the top left corner of a Letter page.
        writeFile(pdf, onePageDocument("0 0 612 792", "1 0 0 rg 0 692 100 100 re f"));
    }

    TemporaryFolder folder;
    // Declared after the folder because its initialiser uses it; members are initialised in the
    // order of declaration.
    const fs::path pdf = folder / "page.pdf";
};

TEST_F(PdfPageImageTest, TheBitmapIsBGRAWithOpaqueAlpha) {
    // The scale is a percentage: at 100 one point becomes one pixel, hence 612 x 792.
    const std::unique_ptr<QdBitmap> bitmap = RenderPageBitmap(pdf.c_str(), 1, 100, nullptr);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->format(), QdPixelFormat::BGRA32);
    EXPECT_EQ(bitmap->width(), 612);
    EXPECT_EQ(bitmap->height(), 792);
    // Row 10 lies inside the square, so rows run from the top of the page down. The explicit
    // length is needed because the literal begins with a zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap->row(10) + 10 * 4), 4), std::string("\x00\x00\xff\xff", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap->row(791) + 611 * 4), 4), "\xff\xff\xff\xff");

    EXPECT_FALSE(RenderPageBitmap("", 1, 100, nullptr));
    EXPECT_FALSE(RenderPageBitmap(nullptr, 1, 100, nullptr));
}

TEST_F(PdfPageImageTest, TheExtensionChoosesTheEncoder) {
    // Mixed-case names show that the case of the extension does not matter.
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
            EXPECT_FALSE(fs::exists(output)) << run.name;
            continue;
        }
        EXPECT_EQ(readFile(output).substr(0, run.start->size()), *run.start) << run.name;
        // 24 dpi: a third of the page's points.
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(QdBitmap::readPixelSize(output.string(), width, height)) << run.name;
        // 612 / 3 = 204 and 792 / 3 = 264.
        EXPECT_EQ(width, 204) << run.name;
        EXPECT_EQ(height, 264) << run.name;
    }
}

TEST_F(PdfPageImageTest, TheQualityIsAPercentage) {
    // A third of full size matches the scale SavePageImage uses, so both files can be compared
    // byte for byte, with 0.85 there standing for 85 here.
    const std::unique_ptr<QdBitmap> bitmap = RenderPageBitmap(pdf.c_str(), 1, 33.333333, nullptr);
    ASSERT_TRUE(bitmap);
    const fs::path expected = folder / "expected.jpg";
    ASSERT_TRUE(bitmap->saveJPEG(expected.string(), 85));
    const fs::path saved = folder / "saved.jpg";
    ASSERT_TRUE(SavePageImage(saved.c_str(), pdf.c_str(), 1, nullptr, 0.85f));
    EXPECT_EQ(readFile(saved), readFile(expected));
    ASSERT_TRUE(SavePageImage(saved.c_str(), pdf.c_str(), 1, nullptr, 0.10f));
    EXPECT_NE(readFile(saved), readFile(expected));
}

TEST_F(PdfPageImageTest, APageThatCannotBeRenderedSavesNothing) {
    const fs::path output = folder / "missing.png";
    // Capturing has to begin before the call, which reports the absent second page on stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SavePageImage(output.c_str(), pdf.c_str(), 2, nullptr, 0.85f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, pdf page (2) is null\n");
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
