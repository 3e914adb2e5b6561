// What the page parser makes of a page's graphics: path runs from painted
// paths, image runs from images and from pattern and shading fills, and the
// runs an opaque cover removes. Pages are hand-written content streams on a
// US Letter page (612 × 792 points: page y = 792 − PDF y).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../pdf/fonts/FontTestSupport.h"
#include "PageParserObjects.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdNumber.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace qd_docx_pdf_page_parser_graphics_test {

namespace {

namespace fs = std::filesystem;

constexpr float kPageHeight = 792;

// A circle of radius 50 round (200, 200), as four curves.
const std::string kCircle =
    "250 200 m 250 227.6 227.6 250 200 250 c 172.4 250 150 227.6 150 200 c "
    "150 172.4 172.4 150 200 150 c 227.6 150 250 172.4 250 200 c h ";

// Resources: /F1 Helvetica; images /Jp (a 70 × 50 JPEG) and /Im (2 × 2
// RGB), both written as PNG files, and /Jm (a JPEG stencil mask, whose data
// is copied into a JPEG file); pattern /P1 (a tiling pattern of /Im); shading
// /Sh1 (axial, red to blue, over a green Background); graphics states
// /Op90, /Op80 and /Op60 (fill opacity) and /Half (fill 0.5, stroke 0.25);
// form /Grp, a transparency group drawing /Im over the unit square at /Op60.
std::string graphicsPdf(const std::string& content) {
    PdfFileBuilder builder;
    addOnePage(builder,
               "/Font <</F1 5 0 R>> /XObject <</Jp 6 0 R /Im 7 0 R /Jm 10 0 R /Grp 11 0 R>> /Pattern <</P1 8 0 R>>"
               " /Shading <</Sh1 9 0 R>> /ExtGState <</Op90 <</ca 0.9>> /Op80 <</ca 0.8>>"
               " /Op60 <</ca 0.6>> /Half <</ca 0.5 /CA 0.25>>>>",
               content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addStream(6,
                      "/Type /XObject /Subtype /Image /Width 70 /Height 50 /ColorSpace /DeviceRGB"
                      " /BitsPerComponent 8 /Filter /DCTDecode",
                      readFile(fs::path(QD_TEST_DATA_DIR) / "dct/420.jpg"));
    builder.addStream(7,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB"
                      " /BitsPerComponent 8",
                      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12));
    builder.addStream(8,
                      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
                      " /Resources <</XObject <</Tile 7 0 R>>>>",
                      "10 0 0 10 0 0 cm /Tile Do");
    builder.addObject(9,
                      "<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] /Background [0 1 0]"
                      " /Function <</FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1>>>>");
    builder.addStream(10,
                      "/Type /XObject /Subtype /Image /Width 70 /Height 50 /ImageMask true /BitsPerComponent 1"
                      " /Filter /DCTDecode",
                      readFile(fs::path(QD_TEST_DATA_DIR) / "dct/grey.jpg"));
    builder.addStream(11,
                      "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group <</S /Transparency>>"
                      " /Resources <</XObject <</Im 7 0 R>> /ExtGState <</Op60 <</ca 0.6>>>>>>",
                      "/Op60 gs /Im Do");
    builder.addXRefTable("/Size 12 /Root 1 0 R");
    return builder.bytes();
}

template <class T>
std::vector<T*> itemsOf(const QdArray* array) {
    std::vector<T*> items;
    if (!array) return items;
    for (QdObject* item : *array) items.push_back(static_cast<T*>(item));
    return items;
}

std::vector<double> dashesOf(const QdDocxPathInfo* info) {
    std::vector<double> lengths;
    if (!info->dashPattern()) return lengths;
    for (QdObject* item : *info->dashPattern()) lengths.push_back(static_cast<QdNumber*>(item)->value());
    return lengths;
}

void expectBox(QdRect box, QdRect expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(box.x, expected.x, tolerance) << what;
    EXPECT_NEAR(box.y, expected.y, tolerance) << what;
    EXPECT_NEAR(box.width, expected.width, tolerance) << what;
    EXPECT_NEAR(box.height, expected.height, tolerance) << what;
}

class PageParserGraphicsTest : public testing::Test {
protected:
    PageParserGraphicsTest() {
        useFontStore();
        // More than the largest resolution, which clipped images get.
        options.imageDPI = 1000;
    }

    // The page model as the scan leaves it, before the layout; `plain` as
    // for the text formats.
    QdDocxPage* scan(const std::string& content, bool plain = false) {
        writeFile(folder / "page.pdf", graphicsPdf(content));
        if (!openForPageParser(folder / "page.pdf", folder.path(), plain ? "txt" : "docx", cancelHandle, &options, pdf,
                               output, parser)) {
            return nullptr;
        }
        parser->setupPageGeometry(pdf->getPage(1), 0);
        parser->plainText = plain;
        EXPECT_EQ(parser->scanPageIntoModel(pdf->getPage(1), 1, true, true, plain), QdPdfScanDrawn);
        return parser->page;
    }

    std::vector<QdDocxRunPath*> paths() const { return itemsOf<QdDocxRunPath>(parser->page->paths.get()); }
    std::vector<QdDocxRunImage*> images() const { return itemsOf<QdDocxRunImage>(parser->page->images.get()); }
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (auto* run : itemsOf<QdDocxRunText>(parser->page->textRuns.get())) all.push_back(run->text()->UTF8String());
        return all;
    }
    QdDocxRunPath* onlyPath() const {
        EXPECT_EQ(paths().size(), 1u);
        return paths().empty() ? nullptr : paths()[0];
    }
    QdDocxRunImage* onlyImage() const {
        EXPECT_EQ(images().size(), 1u);
        return images().empty() ? nullptr : images()[0];
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    QdPDFOptions options;
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    std::unique_ptr<QdDocxPDFPageParser> parser;
};

TEST_F(PageParserGraphicsTest, APaintedPathBecomesAPathRunWithItsPaintInPagePoints) {
    scan("1 0 0 RG 0 0 1 rg /Half gs 3 w 1 J 100 100 200 50 re B");
    QdDocxRunPath* run = onlyPath();
    ASSERT_TRUE(run);
    const QdDocxPathInfo* info = run->pathInfo();
    ASSERT_TRUE(info);
    expectBox(run->bounds(), {100, kPageHeight - 150, 200, 50}, 1e-3f, "box");
    EXPECT_EQ(run->kind, QdDocxRunPath::Rectangle);
    EXPECT_TRUE(info->filled);
    EXPECT_TRUE(info->stroked);
    EXPECT_FLOAT_EQ(info->lineWidth, 3);
    EXPECT_EQ(info->lineCap, 1);
    EXPECT_EQ(info->fillRGBA(), (QdRGBA{0, 0, 255, 127}));
    EXPECT_EQ(info->strokeRGBA(), (QdRGBA{255, 0, 0, 63}));
    EXPECT_FALSE(info->dashPattern());
    EXPECT_FALSE(run->clipPaths);
}

TEST_F(PageParserGraphicsTest, ThinPathsTakeTheLineWidthAndUnusablePathsAreDropped) {
    // A stroked horizontal line is as high as its stroke, at least 0.1.
    scan("2 w 100 100 m 300 100 l S");
    ASSERT_TRUE(onlyPath());
    expectBox(onlyPath()->bounds(), {100, kPageHeight - 101, 200, 2}, 1e-3f, "line");
    EXPECT_EQ(onlyPath()->kind, QdDocxRunPath::HorizontalLine);
    scan("0 w 100 100 m 300 100 l S");
    ASSERT_TRUE(onlyPath());
    EXPECT_NEAR(onlyPath()->bounds().height, 0.1f, 1e-6);

    const char* dropped[] = {
        "100 100 m S",            // one element
        "100 100 m 300 100 l f",  // filled, with no height
        "700 100 50 50 re f",     // right of the page
        "100 -80 50 50 re f",     // below it
    };
    for (const char* content : dropped) {
        scan(content);
        EXPECT_TRUE(paths().empty()) << content;
    }
    scan("590 100 50 50 re f");
    EXPECT_EQ(paths().size(), 1u) << "over the page's edge";
}

TEST_F(PageParserGraphicsTest, DashesKeepTheirLengthsAsTheLineWidthDoes) {
    struct Case {
        const char* content;
        std::vector<double> dashes;
        float lineWidth;
    };
    const Case cases[] = {
        {"[6 3] 0 d 2 w 100 100 m 300 100 l S", {6, 3}, 2},
        // A quarter turn: the dashes run down the page, just as long.
        {"0 1 -1 0 300 300 cm [6 3] 0 d 2 w 0 0 m 100 0 l S", {6, 3}, 2},
        {"2 0 0 2 0 0 cm [6 0 3] 0 d 1 w 50 50 m 150 50 l S", {12, 0, 6}, 2},
    };
    for (const Case& c : cases) {
        scan(c.content);
        ASSERT_TRUE(onlyPath()) << c.content;
        EXPECT_EQ(dashesOf(onlyPath()->pathInfo()), c.dashes) << c.content;
        EXPECT_FLOAT_EQ(onlyPath()->pathInfo()->lineWidth, c.lineWidth) << c.content;
    }
    // Thirty dashes: the first twenty are kept.
    std::string dash = "[";
    for (int i = 1; i <= 30; ++i) dash += std::to_string(i) + " ";
    scan(dash + "] 0 d 100 100 m 500 100 l S");
    ASSERT_TRUE(onlyPath());
    const std::vector<double> kept = dashesOf(onlyPath()->pathInfo());
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front(), 1);
    EXPECT_EQ(kept.back(), 20);
}

TEST_F(PageParserGraphicsTest, ClipsShapeWhatAPathRunShows) {
    // A rectangle under a rectangular clip is cut to what shows, exactly.
    scan("150 150 100 100 re W n 100 100 200 200 re f");
    ASSERT_TRUE(onlyPath());
    expectBox(onlyPath()->bounds(), {150, kPageHeight - 250, 100, 100}, 1e-3f, "cut");
    EXPECT_FALSE(onlyPath()->clipPaths);

    // A rectangle filled over a round clip paints the circle.
    scan(kCircle + "W n 150 150 100 100 re f");
    ASSERT_TRUE(onlyPath());
    EXPECT_TRUE(onlyPath()->hasCurves);
    expectBox(onlyPath()->bounds(), {150, kPageHeight - 250, 100, 100}, 0.5f, "circle");
    EXPECT_FALSE(onlyPath()->clipPaths);

    // A box's border, drawn as the whole box filled through its round
    // outline and then a band along its bottom edge, is that band: painted
    // as the circle, it hid everything in the box.
    scan(kCircle + "W n 150 150 100 3 re W n 150 150 100 100 re f");
    ASSERT_TRUE(onlyPath());
    expectBox(onlyPath()->bounds(), {150, kPageHeight - 153, 100, 3}, 0.5f, "band");
    ASSERT_TRUE(onlyPath()->clipPaths) << "the round outline still cuts the band in a picture";

    // Anything else keeps its clip paths for the layout.
    scan(kCircle + "W n 100 200 m 300 200 l S");
    ASSERT_TRUE(onlyPath());
    ASSERT_TRUE(onlyPath()->clipPaths);
    EXPECT_EQ(onlyPath()->clipPaths->count(), 1);

    // A path the clip hides is dropped.
    scan("400 400 50 50 re W n 100 100 100 100 re f");
    EXPECT_TRUE(paths().empty());

    // A clip round no area at all, as a form whose bounding box is
    // [0 0 0 0] sets, hides the paths and pictures drawn under it.
    scan("150 150 0 0 re W n 100 100 100 100 re f 100 0 0 100 100 100 cm /Im Do");
    EXPECT_TRUE(paths().empty());
    EXPECT_TRUE(images().empty());
}

TEST_F(PageParserGraphicsTest, AnImageRunIsCentredOnTheImageWithItsTurnAndMirror) {
    struct Case {
        const char* matrix;
        float rotation;
        uint8_t flipped;
        QdRect box;
        QdRect frame;
    };
    const Case cases[] = {
        {"200 0 0 100 100 300", 0, 0, {100, 392, 200, 100}, {100, 392, 200, 100}},
        // A quarter turn counter-clockwise: its edges measure 100 and 200.
        {"0 100 -200 0 300 400", 270, 0, {150, 242, 100, 200}, {100, 292, 200, 100}},
        // Mirrored left to right.
        {"-200 0 0 100 300 400", 180, 1, {100, 292, 200, 100}, {100, 292, 200, 100}},
    };
    for (const Case& c : cases) {
        scan(std::string("q ") + c.matrix + " cm /Im Do Q");
        QdDocxRunImage* run = onlyImage();
        ASSERT_TRUE(run) << c.matrix;
        const QdDocxImageInfo* info = run->imageInfo();
        EXPECT_NEAR(info->rotation, c.rotation, 1e-3) << c.matrix;
        EXPECT_EQ(info->flipY, c.flipped) << c.matrix;
        EXPECT_EQ(info->flipX, 0) << c.matrix;
        expectBox(info->box(), c.box, 1e-3f, c.matrix);
        expectBox(run->frame(), c.frame, 1e-3f, c.matrix);
        EXPECT_EQ(info->pixelWidth, 2);
        EXPECT_DOUBLE_EQ(info->hres, 72);
        EXPECT_STREQ(info->fileName()->UTF8String(), run->imageFile->lastPathComponent()->UTF8String());
        EXPECT_TRUE(fs::exists(run->imageFile->UTF8String()));
        EXPECT_STREQ(run->imageID->UTF8String(), info->imageID()->UTF8String());
    }
}

// The layout weighs an image's opacity with a transparency group's content
// taken as at most 0.8 opaque; the opacity it is drawn with, which fades its
// pixels, is only what the page's opacities multiply to.
TEST_F(PageParserGraphicsTest, AnImageKeepsTheOpacityItIsDrawnWith) {
    struct Case {
        const char* content;
        float opacity, drawnOpacity;
    };
    const Case cases[] = {
        {"200 0 0 100 100 300 cm /Im Do", 1.0f, 1.0f},
        {"/Op60 gs 200 0 0 100 100 300 cm /Im Do", 0.6f, 0.6f},
        {"200 0 0 100 100 300 cm /Grp Do", 0.48f, 0.6f},
        {"/Half gs 200 0 0 100 100 300 cm /Grp Do", 0.24f, 0.3f},
    };
    for (const Case& c : cases) {
        scan(std::string("q ") + c.content + " Q");
        QdDocxRunImage* run = onlyImage();
        ASSERT_TRUE(run) << c.content;
        EXPECT_NEAR(run->imageInfo()->opacity, c.opacity, 1e-5) << c.content;
        EXPECT_NEAR(run->imageInfo()->drawnOpacity, c.drawnOpacity, 1e-5) << c.content;
    }
}

TEST_F(PageParserGraphicsTest, AClippedImageIsDrawnAgainAtTheOptionResolution) {
    const std::string image = "200 0 0 200 100 100 cm /Im Do";
    for (const std::string& clip : {std::string("150 150 100 100 re W n "), kCircle + "W n "}) {
        scan("q " + clip + image + " Q");
        QdDocxRunImage* run = onlyImage();
        ASSERT_TRUE(run) << clip;
        const QdDocxImageInfo* info = run->imageInfo();
        EXPECT_NE(std::string(run->imageFile->UTF8String()).find("_Clip"), std::string::npos) << clip;
        expectBox(info->box(), {150, kPageHeight - 250, 100, 100}, 1.0f, clip);
        // 1000 dpi is drawn at 600.
        EXPECT_NEAR(info->hres, 600, 2) << clip;
        EXPECT_NEAR(info->vres, 600, 2) << clip;
        EXPECT_NEAR(info->pixelWidth, 100 * 600 / 72, 3) << clip;
        EXPECT_EQ(info->rotation, 0) << clip;
    }
    // A clip that holds the image leaves it as it is.
    scan("q 50 50 400 400 re W n " + image + " Q");
    ASSERT_TRUE(onlyImage());
    EXPECT_EQ(std::string(onlyImage()->imageFile->UTF8String()).find("_Clip"), std::string::npos);
    EXPECT_DOUBLE_EQ(onlyImage()->imageInfo()->hres, 72);
    // One the clip hides is dropped.
    scan("q 400 400 50 50 re W n " + image + " Q");
    EXPECT_TRUE(images().empty());
}

TEST_F(PageParserGraphicsTest, AnOpaqueRectangleRemovesTheTextItHides) {
    const std::string before = "BT /F1 12 Tf 102 700 Td (i) Tj 400 0 Td (Far) Tj ET ";
    const std::string after = " 0 g BT /F1 12 Tf 110 680 Td (Yes) Tj ET";
    scan(before + "1 g 100 650 100 100 re f" + after);
    EXPECT_EQ(texts(), (std::vector<std::string>{"F", "a", "r", "Y", "e", "s"}));
    EXPECT_EQ(paths().size(), 1u) << "the cover itself stays";

    const std::vector<std::string> all = {"i", "F", "a", "r", "Y", "e", "s"};
    const char* covers[] = {
        "1 g 100 650 15 100 re f",            // too narrow to hide, though the i fits
        "/Op90 gs 1 g 100 650 100 100 re f",  // not opaque
        "1 g 100 650 100 100 re S",           // not filled
    };
    for (const char* cover : covers) {
        scan(before + cover + after);
        EXPECT_EQ(texts(), all) << cover;
    }
}

TEST_F(PageParserGraphicsTest, AnOpaqueJPEGPictureRemovesTheShapesItHides) {
    const std::string shapes = "0 0 1 rg 120 620 30 30 re f 0.5 w 130 700 m 180 700 l S 400 400 50 50 re f ";
    scan(shapes + "q /Op80 gs 200 0 0 200 100 550 cm /Jm Do Q");
    ASSERT_TRUE(onlyImage());
    ASSERT_NE(std::string(onlyImage()->imageFile->UTF8String()).find(".JPEG"), std::string::npos);
    ASSERT_EQ(paths().size(), 1u);
    EXPECT_NEAR(paths()[0]->bounds().x, 400, 1e-3) << "the shape beside the picture stays";
    EXPECT_EQ(images().size(), 1u);

    const char* kept[] = {
        "q /Op80 gs 200 0 0 200 100 550 cm /Jp Do Q",  // a PNG file
        "q /Op60 gs 200 0 0 200 100 550 cm /Jm Do Q",  // not opaque enough
        "q 0 200 -200 0 300 550 cm /Jm Do Q",          // turned
    };
    for (const char* picture : kept) {
        scan(shapes + picture);
        EXPECT_EQ(paths().size(), 3u) << picture;
    }
}

TEST_F(PageParserGraphicsTest, PatternAndShadingFillsBecomePaintedImageRuns) {
    scan("q 100 100 200 200 re W n /Sh1 sh Q");
    QdDocxRunImage* shading = onlyImage();
    ASSERT_TRUE(shading);
    EXPECT_TRUE(shading->isPaintedFill);
    expectBox(shading->frame(), {100, kPageHeight - 300, 200, 200}, 1.0f, "shading");
    const QdDocxImageInfo* info = shading->imageInfo();
    EXPECT_STREQ(info->imageID()->UTF8String(), "Sh1");
    EXPECT_NEAR(info->pixelWidth, 200 * 300 / 72, 2);
    EXPECT_NEAR(info->hres, 300, 1);
    EXPECT_TRUE(fs::exists(shading->imageFile->UTF8String()));

    scan("/Pattern cs /P1 scn 100 100 200 150 re f");
    QdDocxRunImage* pattern = onlyImage();
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->isPaintedFill);
    EXPECT_TRUE(paths().empty());
    expectBox(pattern->frame(), {100, kPageHeight - 250, 200, 150}, 1.0f, "pattern");
    EXPECT_STREQ(pattern->imageInfo()->imageID()->UTF8String(), "P1");
    EXPECT_NEAR(pattern->imageInfo()->vres, 300, 1);

    // A shading under a matrix that cannot be undone paints nothing.
    scan("q 100 100 200 200 re W n 0 0 0 0 0 0 cm /Sh1 sh Q");
    EXPECT_TRUE(images().empty());
}

// Text filled with a gradient is often clipping text with the shading
// painted through it: a picture of the whole shading covered the text.
TEST_F(PageParserGraphicsTest, PaintThroughClippingTextColoursItsGlyphs) {
    // Sh1 runs from red at x 100 to blue at x 300; A spans x 110 to 126.
    const std::string clippingText = "q BT /F1 24 Tf 7 Tr 110 700 Td (AB) Tj ET ";
    const std::string after = " Q 0 g BT /F1 12 Tf 110 600 Td (C) Tj ET";
    scan(clippingText + "/Sh1 sh" + after);
    EXPECT_TRUE(images().empty());
    std::vector<QdDocxRunText*> runs = itemsOf<QdDocxRunText>(parser->page->textRuns.get());
    ASSERT_EQ(runs.size(), 3u);
    const QdRGBA a = runs[0]->runProperties.color;
    const QdRGBA b = runs[1]->runProperties.color;
    EXPECT_GT(a.red, 210);
    EXPECT_LT(a.blue, 45);
    EXPECT_GT(b.blue, a.blue + 10);
    EXPECT_EQ(runs[0]->runProperties.paint, QdTextPaint::Filled);
    EXPECT_EQ(runs[2]->runProperties.color.blue, 0) << "text after the clip keeps its colour";

    // The tiling pattern's cell is red, green, blue and white: a glyph
    // over a cell and a half takes a mix of all of them.
    scan(clippingText + "/Pattern cs /P1 scn 0 0 612 792 re f" + after);
    EXPECT_TRUE(images().empty());
    runs = itemsOf<QdDocxRunText>(parser->page->textRuns.get());
    ASSERT_EQ(runs.size(), 3u);
    const QdRGBA mixed = runs[0]->runProperties.color;
    EXPECT_TRUE(mixed.red > 60 && mixed.green > 60 && mixed.blue > 60) << mixed.red << " " << mixed.green;

    // Text that does not clip leaves the shading a picture.
    scan("q BT /F1 24 Tf 110 700 Td (AB) Tj ET /Sh1 sh" + after);
    EXPECT_EQ(images().size(), 1u);
}

TEST_F(PageParserGraphicsTest, RunsAreNumberedInDrawingOrderAndPicturesApart) {
    scan(
        "BT /F1 12 Tf 100 700 Td (A) Tj ET 100 100 50 50 re f q 50 0 0 50 300 300 cm /Im Do Q "
        "BT /F1 12 Tf 100 650 Td (B) Tj ET 10 w 300 100 m 400 100 l S");
    const auto text = itemsOf<QdDocxRunText>(parser->page->textRuns.get());
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(paths().size(), 2u);
    ASSERT_EQ(images().size(), 1u);
    const std::vector<int32_t> zIndexes = {text[0]->zIndex, paths()[0]->zIndex, images()[0]->zIndex, text[1]->zIndex,
                                           paths()[1]->zIndex};
    EXPECT_EQ(zIndexes, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(paths()[0]->drawingOrder, 0);
    EXPECT_EQ(images()[0]->drawingOrder, 1);
    EXPECT_EQ(paths()[1]->drawingOrder, 2);
}

TEST_F(PageParserGraphicsTest, PlainTextKeepsPathsAndMakesNoImageRuns) {
    scan(
        "100 100 50 50 re f q 50 0 0 50 300 300 cm /Jp Do Q /Pattern cs /P1 scn 300 100 50 50 re f "
        "q 400 400 50 50 re W n /Sh1 sh Q",
        true);
    EXPECT_EQ(paths().size(), 1u);
    EXPECT_TRUE(images().empty());
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_graphics_test
