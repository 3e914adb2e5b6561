/*
 * Renders pages of small PDF files to pixels and checks their size, colors, zoom and error
 * messages. The tests write a document to a temporary folder or take an encrypted one from the
 * test data, render it, and look at single pixels or at the reported dimensions. A rendered page
 * belongs to the caller and is released through a smart pointer. A failed render gives null, and
 * its reason is read from mupdf_LastRenderError() right after the call.
 */
#include "pdf/imagekit/MuPdfPageRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "PageRenderingTestSupport.h"
#include "TestFiles.h"

namespace mu_pdf_page_renderer_test {

namespace {

namespace fs = std::filesystem;

// QD_TEST_DATA_DIR comes from the build as a string literal. The encrypted file is read in place,
// not generated like the others.
const fs::path kEncrypted = fs::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

// Pages must go back through the renderer's own release function, not delete. unique_ptr does not
// call this for null, so a failed render needs no special care.
struct ReleasePage {
    void operator()(MuPdfRenderedPage* page) const { mupdf_ReleaseRenderedPage(page); }
};
using RenderedPage = std::unique_ptr<MuPdfRenderedPage, ReleasePage>;

// Zoom is in percent, with one pixel to a point at 100, and rotation is in degrees. Page numbers
// start at 1.
RenderedPage render(const fs::path& path, int page, double zoom = 100, int rotation = 0, const char* password = nullptr,
                    bool antialias = false) {
    return RenderedPage(mupdf_RenderToBMP(path.c_str(), page, zoom, rotation, password, antialias));
}

// The red, green, blue and alpha bytes of a pixel.
std::string pixel(const MuPdfRenderedPage& page, int x, int y) {
    // Rows follow each other without padding, four bytes to a pixel: in a page 612 pixels wide,
    // pixel (10, 10) starts at byte (10 * 612 + 10) * 4 = 24520. The cast keeps the product from
    // overflowing an int on large pages.
    const unsigned char* p = page.samples + (static_cast<size_t>(y) * page.width + x) * 4;
    return std::string(reinterpret_cast<const char*>(p), 4);
}

// The length is needed because the text begins with a zero byte, which would otherwise end it at
// once.
const std::string kBlack("\x00\x00\x00\xff", 4);
const std::string kWhite("\xff\xff\xff\xff", 4);

class MuPdfPageRendererTest : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        writeFile(folder / name, bytes);
        return folder / name;
    }

    // GoogleTest makes a new fixture for each test, so files of the same name in different tests
    // do not meet.
    TemporaryFolder folder;
};

TEST_F(MuPdfPageRendererTest, DrawsThePageOnOpaqueWhiteUnderZoomAndRotation) {
    const fs::path file = write("corner.pdf", cornerSquareDocument());

    const RenderedPage upright = render(file, 1);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width, 612);
    EXPECT_EQ(upright->height, 792);
    EXPECT_EQ(pixel(*upright, 10, 10), kBlack);
    // The square covers 100 points from the top left corner: pixel 99 is its last and pixel 100 is
    // already paper.
    EXPECT_EQ(pixel(*upright, 99, 99), kBlack);
    EXPECT_EQ(pixel(*upright, 100, 100), kWhite);
    EXPECT_EQ(pixel(*upright, 611, 791), kWhite);

    const RenderedPage half = render(file, 1, 50);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 306);
    EXPECT_EQ(half->height, 396);
    EXPECT_EQ(pixel(*half, 49, 49), kBlack);
    EXPECT_EQ(pixel(*half, 50, 50), kWhite);

    // Turned a quarter counter-clockwise: the top left corner comes to the
    // bottom left, and the whole page stays within the pixels.
    const RenderedPage turned = render(file, 1, 100, 90);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 792);
    EXPECT_EQ(turned->height, 612);
    // The square now fills the lowest 100 of the 612 rows. Row 601 is ten above the last, just as
    // row 10 was ten below the first.
    EXPECT_EQ(pixel(*turned, 10, 601), kBlack);
    EXPECT_EQ(pixel(*turned, 10, 10), kWhite);
    EXPECT_EQ(pixel(*turned, 781, 601), kWhite);
}

TEST_F(MuPdfPageRendererTest, AntiAliasingOnlyWhenAsked) {
    // The triangle has slanted edges, which cross pixels partway. A square on whole pixels would
    // look the same in both modes.
    const fs::path file = write("triangle.pdf", onePageDocument("0 0 200 200", "10 10 m 190 40 l 60 190 l f"));
    for (const bool antialias : {false, true}) {
        const RenderedPage page = render(file, 1, 100, 0, nullptr, antialias);
        ASSERT_TRUE(page);
        std::set<unsigned char> levels;
        // Alpha bytes are included. They are 255 on an opaque page and so add no level of their
        // own.
        for (size_t i = 0; i < static_cast<size_t>(page->width) * page->height * 4; ++i)
            levels.insert(page->samples[i]);
        if (antialias) {
            EXPECT_GT(levels.size(), 2u);
        } else {
            EXPECT_EQ(levels, (std::set<unsigned char>{0, 255}));
        }
    }
}

// The converter reads any file as PDF: so must the pictures of its pages,
// whatever the name says.
TEST_F(MuPdfPageRendererTest, AFileIsReadAsPDFWhateverItsName) {
    for (const char* name : {"scan.cbz", "notes.txt", "report"}) {
        const RenderedPage page = render(write(name, cornerSquareDocument()), 1);
        ASSERT_TRUE(page) << name << ": " << mupdf_LastRenderError();
        EXPECT_EQ(page->width, 612) << name;
        EXPECT_EQ(pixel(*page, 10, 10), kBlack) << name;
    }
}

TEST_F(MuPdfPageRendererTest, ABackslashIsPartOfTheFileName) {
    // The name holds one backslash, which is an ordinary character in a POSIX file name. If it
    // were taken for a separator, the renderer would look for b.pdf in a folder that does not
    // exist.
    const RenderedPage page = render(write("a\\b.pdf", cornerSquareDocument()), 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width, 612);
}

TEST_F(MuPdfPageRendererTest, FailuresGiveNullAndTheirMessage) {
    const fs::path plain = write("plain.pdf", cornerSquareDocument());
    const fs::path huge = write("huge.pdf", onePageDocument("0 0 14400 14400", ""));
    const fs::path locked = kEncrypted / "r6-user.pdf";
    // Sizes are rounded up to whole pixels: 14400 points at 416.67 percent are 60000.48, hence
    // 60001. A missing password and a wrong one give the same message.
    const struct {
        const char* what;
        fs::path file;
        int page;
        const char* password;
        double zoom;
        const char* message;
    } cases[] = {
        {"a page beyond the count", plain, 2, nullptr, 100, "page 2 cannot be loaded"},
        {"page 0", plain, 0, nullptr, 100, "page 0 cannot be loaded"},
        {"a wrong password", locked, 1, "wrong", 100, "the password does not open the document"},
        {"no password", locked, 1, nullptr, 100, "the password does not open the document"},
        {"a missing file", folder / "missing.pdf", 1, nullptr, 100, "the document cannot be opened"},
        // 60,001 pixels square: refused before anything is allocated.
        {"a page over 2^28 pixels", huge, 1, nullptr, 416.67, "page 1 cannot be drawn at 60001 x 60001 pixels"},
    };
    for (const auto& run : cases) {
        // Capturing begins before the render and ends before the message is read, so the check
        // covers what the renderer itself prints.
        testing::internal::CaptureStderr();
        const RenderedPage page = render(run.file, run.page, run.zoom, 0, run.password);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << run.what << ": the caller reports";
        EXPECT_STREQ(mupdf_LastRenderError(), run.message) << run.what;
        EXPECT_FALSE(page) << run.what;
    }
}

TEST_F(MuPdfPageRendererTest, WithinABoundALargePageIsDrawnSmaller) {
    const struct {
        const char* mediaBox;
        int32_t rotation;
        int32_t width;  // 0: near the bound, square
        int32_t height;
    } cases[] = {
        // Within the bound: drawn at the zoom asked for.
        {"0 0 612 792", 0, 612, 792},
        {"0 0 612 792", 90, 792, 612},
        // MuPDF holds a page's sides to 2^24 points: the largest box there is.
        {"-3000000000 -3000000000 3000000000 3000000000", 0, 0, 0},
    };
    for (const auto& run : cases) {
        const fs::path file = write("page.pdf", onePageDocument(run.mediaBox, ""));
        // The last argument bounds the number of pixels, here 2^20 = 1048576. A letter page has
        // 612 * 792 = 484704 and fits.
        const RenderedPage page(mupdf_RenderToBMPWithin(file.c_str(), 1, 100, run.rotation, nullptr, false, 1 << 20));
        ASSERT_TRUE(page) << run.mediaBox;
        if (run.width) {
            // Exact equality: a page that fits must keep the requested zoom itself, not one worked
            // out again from its size.
            EXPECT_EQ(page->zoom, 100) << run.mediaBox;
            EXPECT_EQ(page->width, run.width) << run.mediaBox;
            EXPECT_EQ(page->height, run.height) << run.mediaBox;
            continue;
        }
        EXPECT_EQ(page->width, page->height) << run.mediaBox;
        EXPECT_LT(page->zoom, 100) << run.mediaBox;
        // A square of 1024 pixels a side holds exactly 2^20. The lower limit of 1014 makes sure
        // that the page is not shrunk much further than the bound asks.
        EXPECT_LE(page->width, 1024) << run.mediaBox;
        EXPECT_GE(page->width, 1014) << run.mediaBox;
    }
}

TEST_F(MuPdfPageRendererTest, AtADpiALargePageComesAtTheHighestWholeDpiThatFits) {
    const fs::path file = write("letter.pdf", cornerSquareDocument());
    const struct {
        int32_t dpi;
        int32_t rotation;
        // A bound of 0, here or for the side, sets no limit.
        int64_t maxPixels;
        int32_t maxSide;
        // Sizes round up before they are held against the bounds. At 105 dpi the width is 612 *
        // 105 / 72 = 892.5, so 893, and 893 x 1155 pixels still fit in 2^20.
        int32_t drawnDpi;
        int32_t width;
        int32_t height;
    } cases[] = {
        // Within the bounds: the dpi asked for.
        {72, 0, 1 << 20, 1000, 72, 612, 792},
        // 106 dpi would be 901 x 1166 pixels, over 2^20.
        {300, 0, 1 << 20, 0, 105, 893, 1155},
        // 46 dpi would make the page 506 pixels high.
        {300, 0, 0, 500, 45, 383, 495},
        {300, 90, 0, 500, 45, 495, 383},
        // Exactly at the bound: 11 inches at 100 dpi.
        {300, 0, 0, 1100, 100, 850, 1100},
    };
    for (const auto& run : cases) {
        const RenderedPage page(
            mupdf_RenderToBMPAtDpi(file.c_str(), 1, run.dpi, run.rotation, nullptr, false, run.maxPixels, run.maxSide));
        ASSERT_TRUE(page) << run.drawnDpi;
        // Zoom 100 is 72 dpi, so 105 dpi comes back as a zoom of about 145.83. The tolerance
        // allows for that division.
        EXPECT_NEAR(page->zoom * 72 / 100, run.drawnDpi, 1e-9) << run.drawnDpi;
        EXPECT_EQ(page->width, run.width) << run.drawnDpi;
        EXPECT_EQ(page->height, run.height) << run.drawnDpi;
    }

    const struct {
        int32_t dpi;
        int32_t maxSide;
        const char* message;
    } failures[] = {
        {0, 0, "page 1 cannot be drawn at 0 dpi"},
        // Not even 1 dpi fits.
        {300, 5, "page 1 cannot be drawn at 9 x 11 pixels"},
    };
    for (const auto& run : failures) {
        const RenderedPage page(mupdf_RenderToBMPAtDpi(file.c_str(), 1, run.dpi, 0, nullptr, false, 0, run.maxSide));
        EXPECT_STREQ(mupdf_LastRenderError(), run.message) << run.dpi;
        EXPECT_FALSE(page) << run.dpi;
    }
}

TEST_F(MuPdfPageRendererTest, TheRightPasswordOpensTheFile) {
    // Either of the document's two passwords is enough. The same file without one, or with a wrong
    // one, is refused in the test of failures above.
    for (const char* password : {"user", "owner"}) {
        const RenderedPage page = render(kEncrypted / "r6-user.pdf", 1, 100, 0, password);
        ASSERT_TRUE(page) << password;
        EXPECT_EQ(page->width, 612);
        EXPECT_EQ(page->height, 792);
    }
}

}  // namespace

}  // namespace mu_pdf_page_renderer_test
