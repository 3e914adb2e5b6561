// The pictures the page parser makes of shadings and patterns show the
// colours a reference renderer gives the same page: every shading kind,
// shading patterns filling and stroking paths, coloured and uncoloured
// tiling patterns whose cells draw paths. Each page is written here; the
// reference is the page rendered by mutool at 72 dpi when it is installed,
// else the colours it gave, kept in the table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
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
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "platform/QdBitmap.h"

namespace qd_docx_pdf_page_parser_shading_test {

namespace {

namespace fs = std::filesystem;

// Points and pixels are the same here: at 72 dpi one point is one pixel, so this is both the
// page's side in user space and the reference's side in pixels. The MediaBox in pagePdf and the
// Decode ranges of the meshes spell out the same 200, so a change here has to be made there too.
constexpr int kPageSide = 200;
// Per component, out of 255: the reference draws at 72 dpi with its own
// rounding of gradients and its own cutting of meshes.
constexpr int kTolerance = 14;

// White by default, so an empty {} in a sample means bare paper, and shownAt starts from the same
// value when no picture covers a place.
struct Rgb {
    int r = 255, g = 255, b = 255;
};

// A place of the page in PDF user space and the colour the reference shows
// there.
struct Sample {
    // The place has to lie on the page, with x from 0 to below 200 and y above 0 up to 200. rowOf
    // turns a y of 0 into row 200, one past the last row.
    double x;
    double y;
    Rgb color;
};

// One page and what it must look like. pagePdf puts the strings into the file unchecked, so they
// have to be valid PDF syntax as they stand. The kind also becomes part of the gtest name, which
// allows only letters, digits and underscores and has to be unique.
struct FillCase {
    // The test's name.
    const char* kind;
    // The page's Resources entries.
    std::string resources;
    // The page's content stream. It names its pattern or shading by the key that the resources
    // give it, such as /P1 or /Sh1.
    std::string content;
    // Further objects, from number 5 on.
    std::vector<std::string> objects;
    // Besides painted places, most cases name one that has to stay white, so that a fill spilling
    // past its shape fails as well as a wrong colour.
    std::vector<Sample> samples;
};

// Tests are named by their kind.
void PrintTo(const FillCase& fill, std::ostream* os) {
    *os << fill.kind;
}

// Builds the body of a stream object for FillCase::objects. Length counts the data alone, without
// the newline set before endstream. Mesh data may hold zero bytes, which a std::string carries and
// counts like any others.
std::string stream(const std::string& entries, const std::string& data) {
    return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// Mesh data: coordinates in 16 bits over 0..200, colour components and
// flags in 8.
struct MeshData {
    // Filled strictly in call order, so the calls have to follow the layout of the shading type:
    // flag, point, colour for each vertex of a free-form mesh; point, colour for a lattice; one
    // flag, all points, then four colours for a patch. Every value fills whole bytes, so no
    // padding bits are needed between vertices.
    std::string bytes;

    // Each method returns the object itself so that calls chain. The chain starts from a
    // temporary, which lives until the full expression ends, long enough for stream() to copy its
    // bytes.
    MeshData& flag(int value) {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    // Writes x, then y, each as 16 bits with the high byte first, as PDF reads them. The Decode
    // range 0..200 maps back to 0..65535: 20 gives 0.1 * 65535 + 0.5 = 6554, or 0x199A, written as
    // 19 9A. Values outside 0..200 do not fit.
    MeshData& point(double x, double y) {
        for (double v : {x, y}) {
            const auto raw = static_cast<uint32_t>(v / kPageSide * 65535 + 0.5);
            bytes.push_back(static_cast<char>(raw >> 8));
            bytes.push_back(static_cast<char>(raw & 0xff));
        }
        return *this;
    }
    // Takes as many components as the shading has: three for DeviceRGB, or the single parameter of
    // a shading with a Function. Each has to be within 0..1 and is rounded to a byte, so 0.5
    // becomes 128.
    MeshData& color(std::vector<double> components) {
        for (double c : components) bytes.push_back(static_cast<char>(static_cast<int>(c * 255 + 0.5)));
        return *this;
    }
};

// Linear in its parameter t, giving (1 - t, 0, t): t = 0.125 gives about 223 0 32. The expected
// colours of the cases using it can be worked out by hand this way.
const std::string kRedToBlue = "/Function <</FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1>>";
// Sixteen and eight bits match what MeshData::point and MeshData::color write; changing one side
// alone would shift every value after the first. The leading space parts the entries from those
// they are appended to.
const std::string kMeshEntries = " /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8";
// The ranges of x, of y and of the three colour components, in that order. The first two undo the
// division by kPageSide in MeshData::point.
const std::string kRgbDecode = " /Decode [0 200 0 200 0 1 0 1 0 1]";

// Further objects are numbered from 5 in pagePdf, so a case with one object refers to it as 5 0 R.
// The samples keep away from the edges of shapes, where smoothing would blur the colour, and their
// values are those of the pixel's centre rather than of the exact point.
std::vector<FillCase> fillCases() {
    std::vector<FillCase> cases;
    // The gradient runs from x = 20 to x = 180, so the pixel at x = 40, with its centre at 40.5,
    // has t = 20.5 / 160 = 0.128, or 222 0 33. The place (100, 60) lies between the two strokes
    // and stays white unless the path is filled.
    cases.push_back({"AxialPatternStrokingAnOpenPath",
                     "/Pattern <</P1 <</PatternType 2 /Shading <</ShadingType 2 /ColorSpace /DeviceRGB"
                     " /Coords [20 0 180 0] " +
                         kRedToBlue + " /Extend [true true]>>>>>>",
                     "/Pattern CS /P1 SCN 20 w 20 40 m 100 160 l 180 40 l S",
                     {},
                     {{40, 70, {222, 0, 33}}, {160, 70, {30, 0, 224}}, {100, 60, {}}, {100, 150, {126, 0, 128}}}});
    // Circle s has its centre at x = 80 + 40s and a radius of 10 + 50s, so its right edge is at 90
    // + 90s. That edge reaches x = 150 at s = 2/3, hence 85 0 170. The place (80, 100) is inside
    // the small circle and (20, 100) outside the large one: they are painted only because both
    // ends extend.
    cases.push_back({"RadialWithBothCirclesAndExtend",
                     "/Shading <</Sh1 <</ShadingType 3 /ColorSpace /DeviceRGB /Coords [80 100 10 120 100 60] " +
                         kRedToBlue + " /Extend [true true]>>>>",
                     "/Sh1 sh",
                     {},
                     {{80, 100, {255, 0, 0}}, {150, 100, {85, 0, 170}}, {20, 100, {0, 0, 255}}}});
    // The function pushes 0.5 on top of its two inputs, so red is x, green is y and blue is half.
    // The Matrix maps the unit square to 50..150 on the page: (75, 75) comes from (0.25, 0.25).
    // The two white samples lie outside that square, where nothing is painted.
    cases.push_back({"FunctionBased",
                     "/Shading <</Sh1 <</ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1]"
                     " /Matrix [100 0 0 100 50 50] /Function 5 0 R>>>>",
                     "/Sh1 sh",
                     {stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0.5 }")},
                     {{75, 75, {63, 63, 127}}, {125, 140, {192, 229, 127}}, {20, 20, {}}, {180, 100, {}}}});
    // The fourth vertex has flag 1, so it forms a second triangle with the last two vertices of
    // the first and the mesh covers the whole square. At (150, 150) the weights are 0.1875 for
    // green, 0.1875 for blue and 0.625 for white, giving 159 207 207.
    cases.push_back({"FreeFormTriangleMesh",
                     "/Shading <</Sh1 5 0 R>>",
                     "/Sh1 sh",
                     {stream("/ShadingType 4 /BitsPerFlag 8" + kMeshEntries + kRgbDecode, MeshData()
                                                                                              .flag(0)
                                                                                              .point(20, 20)
                                                                                              .color({1, 0, 0})
                                                                                              .flag(0)
                                                                                              .point(180, 20)
                                                                                              .color({0, 1, 0})
                                                                                              .flag(0)
                                                                                              .point(20, 180)
                                                                                              .color({0, 0, 1})
                                                                                              .flag(1)
                                                                                              .point(180, 180)
                                                                                              .color({1, 1, 1})
                                                                                              .bytes)},
                     {{73, 73, {86, 84, 84}}, {150, 150, {159, 207, 207}}, {100, 10, {}}}});
    // A lattice has no flags; its rows of two vertices make one cell. Each vertex carries only t,
    // which is interpolated before the function turns it into a colour. With t of 0, 0.5, 0.5 and
    // 1 at the corners, t is the same whichever diagonal cuts the cell: 0.125 at (40, 40) and 0.5
    // in the middle.
    cases.push_back({"LatticeMeshWithAFunction",
                     "/Shading <</Sh1 5 0 R>>",
                     "/Sh1 sh",
                     {stream("/ShadingType 5 /VerticesPerRow 2 /ColorSpace /DeviceRGB /BitsPerCoordinate 16"
                             " /BitsPerComponent 8 /Decode [0 200 0 200 0 1] " +
                                 kRedToBlue,
                             MeshData()
                                 .point(20, 20)
                                 .color({0})
                                 .point(180, 20)
                                 .color({0.5})
                                 .point(20, 180)
                                 .color({0.5})
                                 .point(180, 180)
                                 .color({1})
                                 .bytes)},
                     {{100, 100, {126, 0, 128}}, {40, 40, {223, 0, 32}}, {160, 160, {31, 0, 223}}, {10, 100, {}}}});
    // The twelve points go round the boundary from (20, 20) up the left side, and the four colours
    // belong to the corners in that order. The left side's inner control points are at x = 50, so
    // that side bows in to 20 / 4 + 50 * 3 / 4 = 42.5 at half height. That leaves (25, 100)
    // outside the patch and white.
    cases.push_back({"CoonsPatchMesh",
                     "/Shading <</Sh1 5 0 R>>",
                     "/Sh1 sh",
                     {stream("/ShadingType 6 /BitsPerFlag 8" + kMeshEntries + kRgbDecode, MeshData()
                                                                                              .flag(0)
                                                                                              .point(20, 20)
                                                                                              .point(50, 73)
                                                                                              .point(50, 127)
                                                                                              .point(20, 180)
                                                                                              .point(73, 180)
                                                                                              .point(127, 180)
                                                                                              .point(180, 180)
                                                                                              .point(180, 127)
                                                                                              .point(180, 73)
                                                                                              .point(180, 20)
                                                                                              .point(127, 20)
                                                                                              .point(73, 20)
                                                                                              .color({1, 0, 0})
                                                                                              .color({0, 1, 0})
                                                                                              .color({0, 0, 1})
                                                                                              .color({1, 1, 1})
                                                                                              .bytes)},
                     {{105, 100, {127, 127, 116}}, {25, 100, {}}, {160, 40, {222, 197, 221}}}});
    // The same walk round the boundary, then the four inner control points that a Coons patch
    // lacks, in the order of the corners they are nearest to. The points are symmetric about the
    // centre, so the middle shows the mean of the corner colours: red, green, blue and yellow give
    // 127 127 63.
    cases.push_back({"TensorProductPatchMesh",
                     "/Shading <</Sh1 5 0 R>>",
                     "/Sh1 sh",
                     {stream("/ShadingType 7 /BitsPerFlag 8" + kMeshEntries + kRgbDecode, MeshData()
                                                                                              .flag(0)
                                                                                              .point(20, 20)
                                                                                              .point(20, 73)
                                                                                              .point(20, 127)
                                                                                              .point(20, 180)
                                                                                              .point(73, 180)
                                                                                              .point(127, 180)
                                                                                              .point(180, 180)
                                                                                              .point(180, 127)
                                                                                              .point(180, 73)
                                                                                              .point(180, 20)
                                                                                              .point(127, 20)
                                                                                              .point(73, 20)
                                                                                              .point(40, 40)
                                                                                              .point(40, 160)
                                                                                              .point(160, 160)
                                                                                              .point(160, 40)
                                                                                              .color({1, 0, 0})
                                                                                              .color({0, 1, 0})
                                                                                              .color({0, 0, 1})
                                                                                              .color({1, 1, 0})
                                                                                              .bytes)},
                     {{100, 100, {127, 127, 63}}, {30, 30, {238, 33, 0}}, {100, 190, {}}}});
    // Three nested limits, each with a sample. Inside the circle (100, 140) has t = 40 / 50 = 0.8.
    // The circles do not extend, so (40, 40) shows the green background, while (25, 25) is inside
    // the filled path but outside the BBox and stays white.
    cases.push_back({"RadialPatternFillingAPathOverItsBackgroundInsideItsBBox",
                     "/Pattern <</P1 <</PatternType 2 /Shading <</ShadingType 3 /ColorSpace /DeviceRGB"
                     " /Coords [100 100 0 100 100 50] " +
                         kRedToBlue + " /Background [0 1 0] /BBox [30 30 170 170]>>>>>>",
                     "/Pattern cs /P1 scn 20 20 160 160 re f",
                     {},
                     {{100, 100, {255, 0, 0}}, {100, 140, {50, 0, 204}}, {40, 40, {0, 255, 0}}, {25, 25, {}}}});
    // Cells repeat every 20 points from the page's origin, so a place is judged by its offset in
    // its cell. (145, 125) is at (5, 5), in the red square; (30, 35) is at (10, 15), on the blue
    // line; (35, 30) is at (15, 10), where the cell draws nothing. (10, 10) lies outside the
    // filled path.
    cases.push_back(
        {"ColouredTilingPatternDrawingPaths",
         "/Pattern <</P1 5 0 R>>",
         "/Pattern cs /P1 scn 20 20 160 160 re f",
         {stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20"
                 " /Resources <<>>",
                 "1 0 0 rg 0 0 10 10 re f 0 0 1 RG 2 w 0 15 m 20 15 l S")},
         {{25, 25, {255, 0, 0}}, {145, 125, {255, 0, 0}}, {35, 30, {}}, {30, 35, {0, 0, 255}}, {10, 10, {}}}});
    // With PaintType 2 the cell sets no colour of its own: the components given to scn before the
    // pattern's name colour it, through the DeviceRGB named in CS0. Its green of 0.5 shows as 128.
    cases.push_back({"UncolouredTilingPatternDrawingPaths",
                     "/ColorSpace <</CS0 [/Pattern /DeviceRGB]>> /Pattern <</P2 5 0 R>>",
                     "/CS0 cs 0 0.5 0 /P2 scn 20 20 160 160 re f",
                     {stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20"
                             " /Resources <<>>",
                             "0 0 10 10 re f")},
                     {{25, 25, {0, 128, 0}}, {105, 165, {0, 128, 0}}, {35, 35, {}}}});
    return cases;
}

// Objects 1 to 4 are the catalog, the page tree, the page and its content; the case's own objects
// follow in their listed order. The trailer's Size has to be one more than the highest number,
// which is where the counter ends: 6 for a case with one object.
std::string pagePdf(const FillCase& fill) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources <<" +
                             fill.resources + ">>>>");
    builder.addStream(4, "", fill.content);
    int number = 5;
    for (const std::string& object : fill.objects) builder.addObject(number++, object);
    builder.addXRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return builder.bytes();
}

// The pixel a 72-dpi rendering shows at the place: its column and row.
int columnOf(const Sample& sample) {
    return static_cast<int>(sample.x);
}

// Rows count down from the top while y counts up: y = 70 gives row 130, the pixel covering y from
// 69 to 70.
int rowOf(const Sample& sample) {
    return static_cast<int>(kPageSide - sample.y);
}

// The page as mutool renders it at 72 dpi, or null when it is not installed.
std::unique_ptr<QdBitmap> referenceRendering(const fs::path& pdf, const fs::path& png) {
    // A missing tool is no failure: the caller then compares with the table. So it does when the
    // drawing fails or the picture cannot be loaded.
    if (std::system("command -v mutool > /dev/null 2>&1") != 0) return nullptr;
    // Both paths stand in single quotes for the shell, so neither may contain one itself.
    const std::string command = "mutool draw -q -r 72 -o '" + png.string() + "' '" + pdf.string() + "' 1 2>/dev/null";
    if (std::system(command.c_str()) != 0) return nullptr;
    return QdBitmap::load(png.string());
}

// Reads the bytes of a pixel as blue, green, red and, with four bytes to the pixel, alpha; with
// three the pixel counts as opaque. The place is not checked against the bitmap's size, so callers
// have to keep it inside.
Rgb pixelOf(const QdBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.row(y) + static_cast<size_t>(x) * bitmap.bytesPerPixel();
    const int alpha = bitmap.bytesPerPixel() == 4 ? p[3] : 255;
    // Over white paper.
    auto over = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
    return {over(p[2]), over(p[1]), over(p[0])};
}

class PageParserShadingTest : public testing::TestWithParam<FillCase> {
protected:
    PageParserShadingTest() { useFontStore(); }

    // The geometry is set up before the scan, which places the pictures by it. A failed ASSERT
    // only leaves this method, so the test has to check HasFatalFailure() before it uses the
    // parser's page.
    void scan(const fs::path& pdfPath) {
        ASSERT_TRUE(openForPageParser(pdfPath, folder.path(), "docx", cancelHandle, &options, pdf, output, parser));
        parser->setupPageGeometry(pdf->getPage(1), 0);
        ASSERT_EQ(parser->scanPageIntoModel(pdf->getPage(1), 1, true, true, false), QdPdfScanDrawn);
    }

    // What the page's pictures show at the place (page points, y down), the
    // last picture drawn on top; white where none is.
    Rgb shownAt(double x, double y) const {
        Rgb shown;
        for (QdObject* object : *parser->page->images) {
            const auto* run = static_cast<QdDocxRunImage*>(object);
            const QdRect frame = run->frame();
            // The right and bottom edges are left out, so a place on the border of two touching
            // pictures belongs to one of them only.
            if (!(x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height)) continue;
            const std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(run->imageFile->UTF8String());
            // A picture that cannot be loaded counts as not drawn, so the samples expecting a
            // colour there fail by their comparison.
            if (!bitmap) continue;
            // The picture may have more pixels than the page has points, so the place is scaled
            // from the frame to the bitmap. In a frame 100 points wide with 300 pixels, 40.5
            // points in is column 121. Rounding could reach the width itself, which the clamp
            // below keeps inside.
            const auto column = static_cast<int>((x - frame.x) / frame.width * bitmap->width());
            const auto row = static_cast<int>((y - frame.y) / frame.height * bitmap->height());
            const Rgb pixel =
                pixelOf(*bitmap, std::min(column, bitmap->width() - 1), std::min(row, bitmap->height() - 1));
            // A clear pixel leaves what lies under it.
            if (pixel.r != 255 || pixel.g != 255 || pixel.b != 255) shown = pixel;
        }
        return shown;
    }

    // Members are destroyed in reverse order, so the pool, declared first, outlives the parser and
    // the documents that use its objects.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // Declared before the handle, which keeps its address. It is not set in these tests, so the
    // scan runs to its end.
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    QdPDFOptions options;
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    // Declared last and so destroyed first, while the two documents and the options given to
    // openForPageParser still exist.
    std::unique_ptr<QdDocxPDFPageParser> parser;
};

TEST_P(PageParserShadingTest, PictureShowsTheReferenceColours) {
    const FillCase& fill = GetParam();
    const fs::path pdfPath = folder / "page.pdf";
    writeFile(pdfPath, pagePdf(fill));
    scan(pdfPath);
    // Without this the loop would go on to read a page that a failed scan may not have left
    // behind.
    ASSERT_FALSE(HasFatalFailure());
    const std::unique_ptr<QdBitmap> reference = referenceRendering(pdfPath, folder / "reference.png");
    for (const Sample& sample : fill.samples) {
        const int column = columnOf(sample);
        const int row = rowOf(sample);
        const Rgb expected = reference ? pixelOf(*reference, column, row) : sample.color;
        // Asks for the centre of the very pixel read from the reference, so both sides are
        // compared at one place: the sample (40, 70) is pixel (40, 130), asked for at (40.5,
        // 130.5).
        const Rgb shown = shownAt(column + 0.5, row + 0.5);
        const std::string where = "at (" + std::to_string(sample.x) + ", " + std::to_string(sample.y) + "): expected " +
                                  std::to_string(expected.r) + " " + std::to_string(expected.g) + " " +
                                  std::to_string(expected.b) + ", shown " + std::to_string(shown.r) + " " +
                                  std::to_string(shown.g) + " " + std::to_string(shown.b);
        // EXPECT rather than ASSERT, so one run reports each sample and component that is off,
        // with its place and both colours.
        EXPECT_NEAR(shown.r, expected.r, kTolerance) << where;
        EXPECT_NEAR(shown.g, expected.g, kTolerance) << where;
        EXPECT_NEAR(shown.b, expected.b, kTolerance) << where;
        if (reference) {
            // The table holds what the reference gives, for machines
            // without it.
            EXPECT_NEAR(sample.color.r, expected.r, kTolerance) << "table " << where;
            EXPECT_NEAR(sample.color.g, expected.g, kTolerance) << "table " << where;
            EXPECT_NEAR(sample.color.b, expected.b, kTolerance) << "table " << where;
        }
    }
}

// Names each test after its kind instead of its index, as in
// Kinds/PageParserShadingTest.PictureShowsTheReferenceColours/FunctionBased, so a filter keeps its
// meaning when cases are added or moved.
INSTANTIATE_TEST_SUITE_P(Kinds, PageParserShadingTest, testing::ValuesIn(fillCases()),
                         [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.kind); });

}  // namespace

}  // namespace qd_docx_pdf_page_parser_shading_test
