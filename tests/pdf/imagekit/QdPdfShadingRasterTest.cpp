// Shadings drawn into pixels: where radial circles paint and where they
// leave the picture clear, how far a shading's extent reaches, and that a
// shading costing more than the budget comes out coarser with a message
// instead of taking its time.
#include "pdf/imagekit/QdPdfShadingRaster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "../graphics/GraphicsTestSupport.h"
#include "pdf/graphics/GfxShading.h"
#include "reader/PdfErrorCapture.h"

namespace qd_pdf_shading_raster_test {

namespace {

// With the identity matrix and a device area starting at 0, shading coordinates are pixel
// positions as long as the picture is not made coarser, so the expected values below can be worked
// out by hand.
constexpr QdMatrix kIdentity{1, 0, 0, 1, 0, 0};

// N 1 makes the blend linear: s = 0 gives pure red, s = 1 pure blue, and s = 0.5 about 127 of
// each. Green stays 0 throughout.
const std::string kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

std::unique_ptr<GfxShading> radial(const std::string& coords, const std::string& extend) {
    return GfxShading::parse(parseObject("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords " + coords + " /Extend " +
                                         extend + " " + kRedToBlue + " >>"));
}

struct Bgra {
    int b, g, r, a;
};

// Reads four bytes per pixel in the order blue, green, red, alpha. There is no bounds check, so x
// and y must lie inside the bitmap.
Bgra pixel(const QdBitmap& bitmap, int32_t x, int32_t y) {
    const uint8_t* p = bitmap.row(y) + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Big-endian 16-bit coordinates over 0..range, components in 8 bits.
std::string meshPoint(double x, double y, double range) {
    std::string bytes;
    for (double v : {x, y}) {
        // Scales to the full 16-bit range and rounds to nearest, so v must lie in 0..range. For
        // example, 1000 of 3000 gives 21845, written as the bytes 0x55 0x55.
        const auto raw = static_cast<uint32_t>(v / range * 65535 + 0.5);
        bytes.push_back(static_cast<char>(raw >> 8));
        bytes.push_back(static_cast<char>(raw & 0xff));
    }
    return bytes;
}

// A point takes the colour of the largest s whose circle passes through
// it; inside the smallest circle that is painted none does, until the
// shading extends towards smaller circles.
TEST(ShadingRasterTest, RadialCirclesPaintOnlyWhereOneOfThemPasses) {
    // The radius at s is 40 - 30s. The middle lies inside the smallest circle of 10 and is reached
    // only by extending past s = 1, where the end colour blue goes on. The corner is about 67
    // away, beyond the largest circle of 40, and is reached only by extending before s = 0, where
    // red goes on.
    const struct {
        const char* extend;
        Bgra centre;
        Bgra ring;
        Bgra outside;
    } cases[] = {
        {"[false false]", {0, 0, 0, 0}, {128, 0, 127, 255}, {0, 0, 0, 0}},
        {"[false true]", {255, 0, 0, 255}, {128, 0, 127, 255}, {0, 0, 0, 0}},
        {"[true false]", {0, 0, 0, 0}, {128, 0, 127, 255}, {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extend);
        // Circles shrinking from radius 40 to 10 round (50, 50).
        const std::unique_ptr<GfxShading> shading = radial("[50 50 40 50 50 10]", c.extend);
        ASSERT_TRUE(shading);
        const QdPdfShadingPicture picture = QdPdfRasterizeShading(*shading, kIdentity, {0, 0, 100, 100}, false);
        ASSERT_TRUE(picture.bitmap);
        // Full width shows that the picture was not made coarser, which the pixel positions below
        // rely on.
        ASSERT_EQ(picture.bitmap->width(), 100);
        // Colours may differ by 5 steps for rounding and sampling, but alpha must match exactly,
        // as it tells painted from clear. The ring's pixel middle is 24.75 away, so s is about
        // 0.51 and red about 125 instead of 127.
        const auto near = [](Bgra shown, Bgra expected) {
            return std::abs(shown.b - expected.b) <= 5 && std::abs(shown.g - expected.g) <= 5 &&
                   std::abs(shown.r - expected.r) <= 5 && shown.a == expected.a;
        };
        EXPECT_TRUE(near(pixel(*picture.bitmap, 50, 50), c.centre));
        // About 25 from the centre: halfway.
        EXPECT_TRUE(near(pixel(*picture.bitmap, 67, 67), c.ring));
        EXPECT_TRUE(near(pixel(*picture.bitmap, 97, 97), c.outside));
    }
}

// The two circles span 10..30 and 30..90 in x, and the larger one -10..50 in y, which gives {10,
// -10, 80, 60}. Extended towards smaller circles, the radius reaches 0 at s = -0.5, where the
// centre is at x = 0, so the left edge moves to 0. The BBox is given with its corners swapped and
// comes out as x 1..5, y 2..6. The function's Domain of 1 by 2 is scaled by 10 and moved by 5.
TEST(ShadingRasterTest, ExtentHoldsWhatTheShadingCanPaint) {
    const struct {
        const char* what;
        std::string shading;
        // False where the shading has no end in some direction; the extent beside it is then not
        // compared.
        bool bounded;
        QdRect extent;
    } cases[] = {
        {"radial, not extended: both circles",
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [20 20 10 60 20 30] " + kRedToBlue + " >>",
         true,
         {10, -10, 80, 60}},
        {"radial extended towards smaller circles: down to where they vanish",
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [20 20 10 60 20 30] /Extend [true false] " + kRedToBlue +
             " >>",
         true,
         {0, -10, 90, 60}},
        {"radial extended towards larger circles",
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [20 20 10 60 20 30] /Extend [false true] " + kRedToBlue +
             " >>",
         false,
         {}},
        {"axial: no end across its axis",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] " + kRedToBlue + " >>",
         false,
         {}},
        {"axial within its BBox",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 10 0] /BBox [5 6 1 2] " + kRedToBlue + " >>",
         true,
         {1, 2, 4, 4}},
        {"function-based: its Domain under its Matrix",
         "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 2] /Matrix [10 0 0 10 5 5] /Function << "
         "/FunctionType 2 /Domain [0 1] /N 1 >> >>",
         true,
         {5, 5, 10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<GfxShading> shading = GfxShading::parse(parseObject(c.shading));
        ASSERT_TRUE(shading);
        // Starts with values that no case expects, so an extent left unwritten cannot pass for a
        // right one.
        QdRect extent{-1, -1, -1, -1};
        ASSERT_EQ(QdPdfShadingExtent(*shading, extent), c.bounded);
        if (!c.bounded) continue;
        EXPECT_FLOAT_EQ(extent.x, c.extent.x);
        EXPECT_FLOAT_EQ(extent.y, c.extent.y);
        EXPECT_FLOAT_EQ(extent.width, c.extent.width);
        EXPECT_FLOAT_EQ(extent.height, c.extent.height);
    }
}

TEST(ShadingRasterTest, BackgroundFillsWhatTheShadingLeavesWhenAskedFor) {
    // The axis runs from x = 40 to 60 and is not extended, so x = 10 lies outside the shading and
    // x = 50 in the middle of it.
    const std::unique_ptr<GfxShading> shading = GfxShading::parse(parseObject(
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 60 0] /Background [0 1 0] " + kRedToBlue + " >>"));
    ASSERT_TRUE(shading);
    for (bool withBackground : {false, true}) {
        const QdPdfShadingPicture picture = QdPdfRasterizeShading(*shading, kIdentity, {0, 0, 100, 10}, withBackground);
        ASSERT_TRUE(picture.bitmap);
        const Bgra left = pixel(*picture.bitmap, 10, 5);
        EXPECT_EQ(left.a, withBackground ? 255 : 0);
        if (withBackground) {
            EXPECT_EQ(left.g, 255);
        }
        // The shading's own pixels are opaque with or without the background.
        EXPECT_EQ(pixel(*picture.bitmap, 50, 5).a, 255);
    }
}

// Four patches over the same 3000 × 3000 pixels would write 36 million
// pixels; the picture comes out at half the resolution, twice as coarse.
TEST(ShadingRasterTest, MeshBeyondTheWorkBudgetIsDrawnCoarserWithAMessage) {
    std::string data;
    for (int patch = 0; patch < 4; ++patch) {
        // Edge flag 0 starts a new patch that shares no edge with the one before, so all twelve
        // points and four colours follow.
        data.push_back(0);
        // The control points run round the square's border at even steps of 1000, so the edges are
        // straight and each patch covers the whole square.
        const double points[12][2] = {{0, 0},       {0, 1000},    {0, 2000},    {0, 3000}, {1000, 3000}, {2000, 3000},
                                      {3000, 3000}, {3000, 2000}, {3000, 1000}, {3000, 0}, {2000, 0},    {1000, 0}};
        for (const auto& point : points) data += meshPoint(point[0], point[1], 3000);
        // All four corners get the same grey, so a patch is one flat colour: 0, 60, 120 and 180 in
        // drawing order.
        data += std::string(4, static_cast<char>(patch * 60));
    }
    const std::unique_ptr<GfxShading> shading = GfxShading::parse(
        streamObject("/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 "
                     "/BitsPerFlag 8 /Decode [0 3000 0 3000 0 1]",
                     data));
    ASSERT_TRUE(shading);
    // Has to exist before the shading is rasterized, or the message would not be counted.
    PdfErrorCapture reports;
    const QdPdfShadingPicture picture = QdPdfRasterizeShading(*shading, kIdentity, {0, 0, 3000, 3000}, false);
    ASSERT_TRUE(picture.bitmap);
    EXPECT_EQ(picture.bitmap->width(), 1500);
    // The matrix takes picture pixels back to device space: 1500 pixels times 2 cover the 3000
    // asked for.
    EXPECT_FLOAT_EQ(picture.toDevice.a, 2);
    EXPECT_FLOAT_EQ(picture.toDevice.d, 2);
    EXPECT_EQ(reports.count("drawn 2 times coarser"), 1);
    // The last patch lies on top.
    EXPECT_EQ(pixel(*picture.bitmap, 750, 750).g, 180);
}

// A mesh whose Decode reaches far beyond the picture costs no more than the
// picture: rows and columns outside it are never visited.
TEST(ShadingRasterTest, HugeTrianglesCostOnlyThePixelsTheyCover) {
    std::string data;
    const double range = 1e12;
    // The triangle's long side runs from (1e12, 0) to (0, 1e12), so the whole 64 × 64 picture lies
    // within it, next to the right angle at the origin.
    for (const auto& point : {std::array<double, 2>{0, 0}, {1e12, 0}, {0, 1e12}}) {
        data.push_back(0);
        data += meshPoint(point[0], point[1], range);
        // All three corners are white, so no blend across the huge triangle can change the
        // expected value.
        data.push_back(static_cast<char>(255));
    }
    const std::unique_ptr<GfxShading> shading = GfxShading::parse(
        streamObject("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 "
                     "/BitsPerFlag 8 /Decode [0 1000000000000 0 1000000000000 0 1]",
                     data));
    ASSERT_TRUE(shading);
    const QdPdfShadingPicture picture = QdPdfRasterizeShading(*shading, kIdentity, {0, 0, 64, 64}, false);
    ASSERT_TRUE(picture.bitmap);
    // A scale of 1 shows that the triangle's size outside the picture was not counted as work;
    // otherwise the picture would have come out coarser.
    EXPECT_FLOAT_EQ(picture.toDevice.a, 1);
    EXPECT_EQ(pixel(*picture.bitmap, 63, 63).r, 255);
}

}  // namespace

}  // namespace qd_pdf_shading_raster_test
