// Pages whose images are drawn smaller than their samples: the scanner has
// each written with the pixels its drawn size needs at the delegate's image
// resolution, once per page unless it is drawn larger later, and not at all
// when the clip hides it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ScannerTestSupport.h"
#include "TestFiles.h"
#include "fonts/FontTestSupport.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace qd_pdf_scanner_drawn_size_test {

namespace {

class ResolutionDelegate : public RecordingDelegate {
public:
    int32_t imageResolution() const override { return resolution; }
    int32_t resolution = 0;
};

// A gray image of width x height samples named /Im0 (object 10).
std::map<int, std::pair<std::string, std::string>> grayImage(int width, int height) {
    return {{10,
             {"/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
                  " /ColorSpace /DeviceGray /BitsPerComponent 8",
              std::string(static_cast<size_t>(width) * height, static_cast<char>(128))}}};
}

const char* kImageResource = "/XObject <</Im0 10 0 R>>";

class ScannerDrawnSizeTest : public testing::Test {
protected:
    ScannerDrawnSizeTest() { useFontStore(); }

    int scan(const std::string& bytes, int32_t resolution) {
        delegate.resolution = resolution;
        writeFile(folder / "page.pdf", bytes);
        document = std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String((folder / "page.pdf").c_str()),
                                                   nullptr, nullptr, nullptr);
        if (!document->isOk()) return 0;
        QdPdfScanner scanner(&delegate, QdString::stringWithUTF8String(folder.path().c_str()), QdCancelHandle::none());
        return scanner.scanPageAtIndex(document->getPage(1), 1, false, true);
    }

    std::pair<int, int> pixelsOf(size_t image) const {
        const QdPdfXObjectImage& reported = *delegate.images.at(image);
        return {static_cast<int>(reported.pixelWidth), static_cast<int>(reported.pixelHeight)};
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    ResolutionDelegate delegate;
    std::unique_ptr<QdPdfDocument> document;
};

TEST_F(ScannerDrawnSizeTest, AnImageHasNoMorePixelsThanItsDrawnSizeNeeds) {
    struct Case {
        const char* what;
        const char* placement;
        int32_t resolution;
        std::pair<int, int> pixels;
    };
    const Case cases[] = {
        {"a quarter of its samples at 144 dpi", "72 0 0 54 10 10 cm", 144, {144, 108}},
        {"turned a quarter", "0 54 -72 0 100 10 cm", 144, {108, 144}},
        {"larger than its samples", "240 0 0 180 10 10 cm", 144, {400, 300}},
        {"without an image resolution", "72 0 0 54 10 10 cm", 0, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate.images.clear();
        ASSERT_EQ(
            scan(onePagePdf(std::string("q ") + c.placement + " /Im0 Do Q", kImageResource, {}, grayImage(400, 300)),
                 c.resolution),
            QdPdfScanDrawn);
        ASSERT_EQ(delegate.images.size(), 1u);
        EXPECT_EQ(pixelsOf(0), c.pixels);
    }
}

// A slide's bar: a form of 4,000 by 740 units scaled down to 125 points,
// drawn 40 times, stretching a two-by-two image whose soft mask is far
// larger over its whole box. One file serves every drawing, at the bar's
// size at 144 dpi.
TEST_F(ScannerDrawnSizeTest, AMaskedImageInAFormDrawnManyTimesIsWrittenOnceAtItsDrawnSize) {
    std::string content;
    for (int i = 0; i < 40; ++i) {
        content += "q 0.03125 0 0 0.03125 " + std::to_string(10 + (i % 4) * 15) + " " +
                   std::to_string(10 + (i / 4) * 18) + " cm /Fm0 Do Q\n";
    }
    const int maskWidth = 800;
    const int maskHeight = 148;
    const std::map<int, std::pair<std::string, std::string>> streams = {
        {10,
         {"/Type /XObject /Subtype /Form /BBox [0 0 4000 740] /Resources <</XObject <</Im0 11 0 R>>>>",
          "q 4000 0 0 740 0 0 cm /Im0 Do Q"}},
        {11,
         {"/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 "
          "/SMask 12 0 R",
          std::string("\x40\x80", 2)}},
        {12,
         {"/Type /XObject /Subtype /Image /Width " + std::to_string(maskWidth) + " /Height " +
              std::to_string(maskHeight) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
          std::string(static_cast<size_t>(maskWidth) * maskHeight, static_cast<char>(200))}},
    };
    ASSERT_EQ(scan(onePagePdf(content, "/XObject <</Fm0 10 0 R>>", {}, streams), 144), QdPdfScanDrawn);
    ASSERT_EQ(delegate.images.size(), 40u);
    for (const QdRef<QdPdfXObjectImage>& image : delegate.images) {
        EXPECT_EQ(image.get(), delegate.images[0].get()) << "one export for the page";
    }
    // 125 x 23.125 points at 144 dpi.
    EXPECT_EQ(pixelsOf(0), (std::pair<int, int>{250, 47}));
}

// Drawn larger than its file has pixels for, the image is written again,
// and the larger file serves the smaller drawing after it.
TEST_F(ScannerDrawnSizeTest, AnImageDrawnLargerLaterIsWrittenAgain) {
    const std::string content =
        "q 20 0 0 15 10 10 cm /Im0 Do Q q 100 0 0 75 10 50 cm /Im0 Do Q "
        "q 20 0 0 15 150 10 cm /Im0 Do Q";
    ASSERT_EQ(scan(onePagePdf(content, kImageResource, {}, grayImage(400, 300)), 72), QdPdfScanDrawn);
    ASSERT_EQ(delegate.images.size(), 3u);
    EXPECT_EQ(pixelsOf(0), (std::pair<int, int>{20, 15}));
    EXPECT_EQ(pixelsOf(1), (std::pair<int, int>{100, 75}));
    EXPECT_EQ(delegate.images[2].get(), delegate.images[1].get());
}

TEST_F(ScannerDrawnSizeTest, AnImageTheClipHidesIsNotWritten) {
    const std::string content =
        "q 0 0 20 20 re W n 100 0 0 75 50 50 cm /Im0 Do Q "
        "q 0 0 60 60 re W n 100 0 0 75 50 50 cm /Im0 Do Q";
    ASSERT_EQ(scan(onePagePdf(content, kImageResource, {}, grayImage(40, 30)), 72), QdPdfScanDrawn);
    ASSERT_EQ(delegate.images.size(), 1u) << "only the drawing the clip lets show";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "tempMedia"), {}), 1);
}

}  // namespace

}  // namespace qd_pdf_scanner_drawn_size_test
