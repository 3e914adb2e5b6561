/*
 * Draws on small surfaces and compares single pixels or whole rows with worked-out results. Most
 * tests get a surface from surfaceOf, draw on it, take the pixels out with toBitmap, then read
 * them with pixelAt or as a string with coverageRow. Smoothing is off unless a test asks for it,
 * so a pixel is either painted or not and rows can be compared exactly. Apart from the constant
 * colours the tests share nothing, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GraphicsPathShapes.h"
#include "platform/QdDrawingSurface.h"

namespace qd_drawing_surface_test {

namespace {

// The fields follow the byte order of a 32-bit pixel, so pixelAt can fill them straight from
// memory.
struct Pixel {
    int blue, green, red, alpha;
    bool operator==(const Pixel&) const = default;
};

// Works only for bitmaps of four bytes per pixel; a BGR24 row would be misread. Nothing checks the
// range, so x and y must lie inside the bitmap. For x = 2 the bytes are 8 to 11 of the row.
Pixel pixelAt(const QdBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// One character per pixel of a row: '#' opaque, '.' transparent, '~'
// partly covered.
std::string coverageRow(const QdBitmap& bitmap, int y) {
    std::string row;
    for (int x = 0; x < bitmap.width(); ++x) {
        int alpha = pixelAt(bitmap, x, y).alpha;
        // Only alpha counts here, so rows of different opaque colours read the same. Tests that
        // care about colour need pixelAt as well.
        row += alpha == 255 ? '#' : alpha == 0 ? '.' : '~';
    }
    return row;
}

// QdArgbColor takes alpha first and blue last, while Pixel starts with blue and ends with alpha.
// That is why kRed and kRedPixel list different numbers for the same colour.
const QdArgbColor kRed{255, 255, 0, 0};
const QdArgbColor kBlue{255, 0, 0, 255};
const Pixel kRedPixel{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};

// The new surface is used without a null check, so the size must be one that create accepts.
std::unique_ptr<QdDrawingSurface> surfaceOf(int width, int height, bool smoothing = false) {
    std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(width, height);
    surface->setSmoothing(smoothing);
    surface->setInterpolation(QdInterpolation::NearestNeighbor);
    return surface;
}

TEST(QdDrawingSurfaceTest, SurfacesOutsideTheLimitsAreRefused) {
    // A size that is refused gives a null pointer: first a side of zero, then a side one past the
    // limit, then 400 million pixels in all.
    EXPECT_EQ(QdDrawingSurface::create(0, 10), nullptr);
    EXPECT_EQ(QdDrawingSurface::create(QdDrawingSurface::kMaxSide + 1, 10), nullptr);
    EXPECT_EQ(QdDrawingSurface::create(20000, 20000), nullptr);
    std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(3, 2);
    ASSERT_NE(surface, nullptr);
    std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
    // A new surface starts fully transparent; (2, 1) is the last pixel of a 3 by 2 surface.
    EXPECT_EQ(pixelAt(*pixels, 2, 1), kClear);
}

TEST(QdDrawingSurfaceTest, FilledRectangleWithAndWithoutSmoothing) {
    auto sharp = surfaceOf(6, 4);
    // The rectangle spans x 1.2 to 4.3 and y 0.6 to 2.6. The centres 1.5, 2.5 and 3.5 are inside
    // but 4.5 is not, which gives three columns; the rows with centres 1.5 and 2.5 are painted.
    sharp->fillRect({1.2f, 0.6f, 3.1f, 2}, QdBrush::solid(kRed));
    std::unique_ptr<QdBitmap> pixels = sharp->toBitmap();
    // Pixels whose centres lie inside.
    EXPECT_EQ(coverageRow(*pixels, 0), "......");
    EXPECT_EQ(coverageRow(*pixels, 1), ".###..");
    EXPECT_EQ(coverageRow(*pixels, 2), ".###..");
    EXPECT_EQ(coverageRow(*pixels, 3), "......");
    EXPECT_EQ(pixelAt(*pixels, 1, 1), kRedPixel);

    auto smooth = surfaceOf(6, 4, true);
    // From 1.5 to 4.5 the rectangle covers half of columns 1 and 4, so their alpha is about half
    // of 255. Vertically it lies on pixel edges, so only the sides are soft.
    smooth->fillRect({1.5f, 1, 3, 2}, QdBrush::solid(kRed));
    pixels = smooth->toBitmap();
    EXPECT_EQ(coverageRow(*pixels, 1), ".~##~.");
    EXPECT_NEAR(pixelAt(*pixels, 1, 1).alpha, 128, 2);
    // Straight alpha: the colour of a half-covered pixel is still red.
    EXPECT_EQ(pixelAt(*pixels, 1, 1).red, 255);
}

TEST(QdDrawingSurfaceTest, PartOfTheSurfaceAsABitmap) {
    auto surface = surfaceOf(6, 5);
    surface->fillRect({2, 1, 1, 1}, QdBrush::solid(kRed));
    // The part has its own origin: surface pixel (2, 1) becomes (0, 0).
    std::unique_ptr<QdBitmap> part = surface->toBitmap(2, 1, 3, 2);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 3);
    EXPECT_EQ(part->height(), 2);
    EXPECT_EQ(pixelAt(*part, 0, 0), kRedPixel);
    EXPECT_EQ(pixelAt(*part, 1, 0), kClear);
    EXPECT_EQ(pixelAt(*part, 0, 1), kClear);
    // Rectangles reaching off the surface give nothing.
    EXPECT_FALSE(surface->toBitmap(4, 0, 3, 1));
    // A negative start is refused, not cut down to the visible part, and so is a width of zero.
    EXPECT_FALSE(surface->toBitmap(-1, 0, 2, 2));
    EXPECT_FALSE(surface->toBitmap(0, 0, 0, 2));
}

TEST(QdDrawingSurfaceTest, FillModesDecideAboutHoles) {
    // Both squares run the same way round, so the inner one has winding number 2. Winding fills
    // whatever is not zero; Alternate fills only odd counts and leaves a hole.
    for (auto [mode, hole] : {std::pair{QdGraphicsFillMode::Winding, '#'}, {QdGraphicsFillMode::Alternate, '.'}}) {
        QdGraphicsPath path(mode);
        addRectFigure(path, 0, 0, 6, 6);
        addRectFigure(path, 2, 2, 2, 2);
        auto surface = surfaceOf(6, 6);
        surface->fillPath(path, QdBrush::solid(kRed));
        std::string expected = std::string("##") + hole + hole + "##";
        // Row 2 crosses the inner square at columns 2 and 3, the two places where the modes
        // differ.
        EXPECT_EQ(coverageRow(*surface->toBitmap(), 2), expected);
    }
}

TEST(QdDrawingSurfaceTest, DashesAreWholePenWidths) {
    struct Case {
        std::vector<float> dashes;
        const char* row;
    } cases[] = {
        // 3.7 and 2.2 widths of 2 pixels: 6 on, 4 off.
        {{3.7f, 2.2f}, "######....######....######....##"},
        {{3, 0.5f}, "################################"},
        {{}, "################################"},
    };
    // Dash lengths are multiples of the pen width and lose their fraction. A gap of 0.5 widths
    // therefore vanishes and the line is solid, just as with no pattern at all. In the first case
    // a period is 10 pixels, so 32 pixels hold three periods and two pixels of a fourth dash.
    for (const Case& c : cases) {
        auto surface = surfaceOf(32, 4);
        QdGraphicsPath line(QdGraphicsFillMode::Winding);
        // A pen 2 wide centred on y = 2 covers y from 1 to 3, which is exactly rows 1 and 2.
        line.addLine({0, 2}, {32, 2});
        QdPen pen(QdBrush::solid(kRed), 2);
        pen.setDashPattern(c.dashes);
        surface->strokePath(line, pen);
        std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
        EXPECT_EQ(coverageRow(*pixels, 1), c.row);
        EXPECT_EQ(coverageRow(*pixels, 2), c.row);
        EXPECT_EQ(coverageRow(*pixels, 3), std::string(32, '.'));
    }
}

TEST(QdDrawingSurfaceTest, TextureBrushRepeatsUnderItsMatrix) {
    std::shared_ptr<QdBitmap> tile = QdBitmap::create(2, 1, QdPixelFormat::BGRA32);
    tile->fill(0, 0, 255);
    // Bytes 4 to 7 are the second pixel; its green, byte 5, is already 0 from the fill.
    tile->row(0)[4] = 255;  // the second pixel blue
    tile->row(0)[6] = 0;
    tile->row(0)[7] = 255;
    auto surface = surfaceOf(12, 2);
    // Each tile pixel 2 device pixels wide, the tile starting at x = 1.
    surface->fillRect({0, 0, 12, 2}, QdBrush::texture(tile, {2, 0, 0, 2, 1, 0}));
    std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
    std::string colours;
    for (int x = 0; x < 12; ++x) colours += pixelAt(*pixels, x, 1).red == 255 ? 'r' : 'b';
    // Device x = 0 has its centre at 0.5, which maps back to (0.5 - 1) / 2 = -0.25 and wraps round
    // to the blue pixel. The pattern thus also has to repeat to the left of the tile's start.
    EXPECT_EQ(colours, "brrbbrrbbrrb");
}

TEST(QdDrawingSurfaceTest, LinearGradientPadsOrStopsAtEachEnd) {
    const std::vector<QdGradientStop> blackToWhite{{0, {255, 0, 0, 0}}, {1, {255, 255, 255, 255}}};
    struct Case {
        bool extendStart, extendEnd;
        uint8_t alphaBefore, alphaAfter;
    };
    for (const Case& c :
         {Case{true, true, 255, 255}, Case{false, true, 0, 255}, Case{true, false, 255, 0}, Case{false, false, 0, 0}}) {
        // The axis runs from y = 10 to 20, which leaves ten rows on either side to show whether
        // the end colour is carried on or drawing stops.
        auto surface = surfaceOf(2, 30);
        surface->fillRect({0, 0, 2, 30},
                          QdBrush::linearGradient({0, 10}, {0, 20}, blackToWhite, c.extendStart, c.extendEnd));
        std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
        // Pixel centres at 0.5 and 9.5 of the 10-unit axis.
        EXPECT_NEAR(pixelAt(*pixels, 1, 10).green, 13, 3);
        // Row 19 is at 0.95 of the axis: 0.95 * 255 is about 242. Row 10 is at 0.05, about 13.
        EXPECT_NEAR(pixelAt(*pixels, 1, 19).green, 242, 3);
        EXPECT_EQ(pixelAt(*pixels, 1, 15).alpha, 255);
        EXPECT_EQ(pixelAt(*pixels, 1, 3).alpha, c.alphaBefore);
        EXPECT_EQ(pixelAt(*pixels, 1, 26).alpha, c.alphaAfter);
        if (c.extendStart) {
            EXPECT_EQ(pixelAt(*pixels, 1, 3).green, 0);
        }
        if (c.extendEnd) {
            EXPECT_EQ(pixelAt(*pixels, 1, 26).green, 255);
        }
    }
    // Three stops: the middle one shows at the middle of the axis.
    auto surface = surfaceOf(20, 1);
    surface->fillRect({0, 0, 20, 1},
                      QdBrush::linearGradient({0, 0}, {20, 0}, {{0, kRed}, {0.5, kBlue}, {1, kRed}}, true, true));
    // The centre 10.5 is at 0.525 of the axis, a twentieth of the way from blue back to red, so
    // blue is about 242 and not quite 255.
    EXPECT_GT(pixelAt(*surface->toBitmap(), 10, 0).blue, 230);
    // Nothing for a gradient without an axis or without stops.
    auto flat = surfaceOf(2, 2);
    // Both fills must leave the surface untouched, so one check at the end covers the two.
    flat->fillRect({0, 0, 2, 2}, QdBrush::linearGradient({1, 1}, {1, 1}, {{0, kRed}, {1, kBlue}}, true, true));
    flat->fillRect({0, 0, 2, 2}, QdBrush::linearGradient({0, 0}, {2, 0}, {}, true, true));
    EXPECT_EQ(pixelAt(*flat->toBitmap(), 0, 0), kClear);
}

TEST(QdDrawingSurfaceTest, BitmapsAreScaledByNearestNeighbour) {
    std::unique_ptr<QdBitmap> image = QdBitmap::create(2, 2, QdPixelFormat::BGRA32);
    const uint8_t colours[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {50, 100, 200, 128}};
    // Pixel i goes to row i / 2, column i % 2; i = 3 lands in row 1 at byte 4.
    for (int i = 0; i < 4; ++i) std::copy(colours[i], colours[i] + 4, image->row(i / 2) + (i % 2) * 4);
    auto surface = surfaceOf(6, 6);
    surface->drawBitmap(*image, {0, 0, 6, 6});
    std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Each image pixel becomes a block of 3 by 3. Surface pixel (4, 5) gives 1 * 2 + 1 =
            // 3, the half-transparent colour.
            const uint8_t* c = colours[(y / 3) * 2 + x / 3];
            Pixel p = pixelAt(*pixels, x, y);
            // Premultiplying and back loses under one step in 128.
            EXPECT_LE(std::abs(p.blue - c[0]) + std::abs(p.green - c[1]) + std::abs(p.red - c[2]), 2) << x << y;
            EXPECT_EQ(p.alpha, c[3]);
        }
    }
}

TEST(QdDrawingSurfaceTest, TransformFlipsAndStateIsRestored) {
    auto surface = surfaceOf(4, 6);
    // Maps y to 6 - y, so world y runs upwards and world 0 is the bottom edge.
    surface->setTransform({1, 0, 0, -1, 0, 6});
    surface->save();
    // Doubles a and turns smoothing on inside the saved state; both must be undone by restore
    // while the flip set before save stays.
    surface->concatTransform({2, 0, 0, 1, 0, 0});
    surface->setSmoothing(true);
    surface->restore();
    EXPECT_FALSE(surface->smoothing());
    EXPECT_EQ(surface->transform().d, -1);
    EXPECT_EQ(surface->transform().a, 1);
    // The bottom two rows of world space are the last two of the surface.
    surface->fillRect({0, 0, 4, 2}, QdBrush::solid(kRed));
    std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
    EXPECT_EQ(coverageRow(*pixels, 3), "....");
    EXPECT_EQ(coverageRow(*pixels, 4), "####");
    EXPECT_EQ(coverageRow(*pixels, 5), "####");

    // A transform without inverse draws nothing.
    auto flat = surfaceOf(4, 4);
    // Every point collapses onto (1, 1), so that is the pixel to check.
    flat->setTransform({0, 0, 0, 0, 1, 1});
    flat->fillRect({0, 0, 4, 4}, QdBrush::solid(kRed));
    EXPECT_EQ(pixelAt(*flat->toBitmap(), 1, 1), kClear);
}

TEST(QdDrawingSurfaceTest, ClipLimitsDrawingAndReportsWorldBounds) {
    auto surface = surfaceOf(8, 8);
    surface->setTransform({2, 0, 0, 2, 0, 0});
    surface->save();
    // At 2 pixels per unit the circle has its centre at (4, 4) and a radius of 4 pixels, and the
    // rectangle below removes everything above device row 2.
    surface->intersectClip(circlePath(2, 2, 2));
    surface->intersectClip(rectPath(0, 1, 4, 10));
    // The bounds are in world units: the circle spans 0 to 4, and cutting at y = 1 leaves a height
    // of 3.
    QdRect bounds = surface->clipBounds();
    EXPECT_NEAR(bounds.x, 0, 0.1);
    EXPECT_NEAR(bounds.y, 1, 0.1);
    EXPECT_NEAR(bounds.width, 4, 0.1);
    EXPECT_NEAR(bounds.height, 3, 0.1);
    surface->fillRect({0, 0, 4, 4}, QdBrush::solid(kRed));
    surface->restore();
    std::unique_ptr<QdBitmap> pixels = surface->toBitmap();
    // The circle alone would reach row 1, so an empty row shows that both clips apply together.
    EXPECT_EQ(coverageRow(*pixels, 1), "........");
    EXPECT_EQ(coverageRow(*pixels, 6), ".######.");
    EXPECT_EQ(coverageRow(*pixels, 4), "########");
    EXPECT_EQ(coverageRow(*pixels, 7), "..####..");
    EXPECT_TRUE(surface->clip().isInfinite());

    // A clip beside the surface: nothing shows, but it is not empty.
    surface->intersectClip(rectPath(10, 0, 5, 5));
    // The scale was set before save, so it still holds after restore: world x = 10 is device x =
    // 20, well past the 8 columns.
    EXPECT_TRUE(surface->isVisibleClipEmpty());
    EXPECT_FALSE(surface->isClipEmpty());
    EXPECT_NEAR(surface->clipBounds().x, 10, 0.01);
    surface->fillRect({0, 0, 4, 4}, QdBrush::solid(kBlue));
    EXPECT_EQ(pixelAt(*surface->toBitmap(), 0, 0), kClear);
}

TEST(QdDrawingSurfaceTest, BitmapsComeBackAsTheyWentIn) {
    std::unique_ptr<QdBitmap> opaque = QdBitmap::create(2, 1, QdPixelFormat::BGR24);
    opaque->fill(10, 20, 30);
    auto surface = QdDrawingSurface::fromBitmap(*opaque);
    ASSERT_NE(surface, nullptr);
    // BGR24 has no alpha, so its pixels come back opaque.
    EXPECT_EQ(pixelAt(*surface->toBitmap(), 1, 0), (Pixel{10, 20, 30, 255}));

    std::unique_ptr<QdBitmap> clear = QdBitmap::create(1, 1, QdPixelFormat::BGRA32);
    clear->fill(10, 20, 30, 0);
    // Fully transparent pixels keep no colour.
    EXPECT_EQ(pixelAt(*QdDrawingSurface::fromBitmap(*clear)->toBitmap(), 0, 0), kClear);
}

}  // namespace

}  // namespace qd_drawing_surface_test
