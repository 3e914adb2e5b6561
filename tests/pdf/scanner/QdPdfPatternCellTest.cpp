// Tiling pattern cells drawn over the plane: cut to their BBox and placed
// at their steps, overlapping cells and a fine lattice through a tile that
// does not drift, uncoloured cells and strokes, patterns inside cells, and
// the budgets that keep a costly cell bounded.
#include "pdf/scanner/QdPdfPatternCell.h"

#include <gtest/gtest.h>

#include <string>

#include "../graphics/GraphicsTestSupport.h"
#include "fonts/FontTestSupport.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxTilingPattern.h"
#include "platform/QdBitmap.h"
#include "platform/QdDrawingSurface.h"
#include "platform/QdGraphicsPath.h"
#include "reader/PdfErrorCapture.h"

namespace qd_pdf_pattern_cell_test {

namespace {

constexpr QdMatrix kIdentity{1, 0, 0, 1, 0, 0};

std::unique_ptr<GfxPattern> tiling(const std::string& entries, const std::string& content,
                                   const std::string& resources = "<< >>") {
    return GfxPattern::parse(
        streamObject("/PatternType 1 /TilingType 1 /Resources " + resources + " " + entries, content));
}

QdGraphicsPath rectangle(float x, float y, float width, float height) {
    QdGraphicsPath path(QdGraphicsFillMode::Winding);
    path.addLine({x, y}, {x + width, y});
    path.addLine({x + width, y}, {x + width, y + height});
    path.addLine({x + width, y + height}, {x, y + height});
    path.closeFigure();
    return path;
}

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << c.r << " " << c.g << " " << c.b << " " << c.a;
}

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// The shape on a surface of `side` pixels whose world space is device space
// scaled by `scale`, filled (or stroked) with the pattern.
std::unique_ptr<QdBitmap> painted(const GfxPattern& pattern, const QdGraphicsPath& shape, float scale = 1,
                                  const QdPdfPatternPaint& paint = {}, bool stroke = false, int32_t side = 100) {
    std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(side, side);
    surface->setSmoothing(false);
    surface->concatTransform({scale, 0, 0, scale, 0, 0});
    const QdPdfPatternCell cell(static_cast<const GfxTilingPattern&>(pattern), paint, nullptr);
    cell.paint(*surface, shape, kIdentity, stroke);
    return surface->toBitmap();
}

Rgba at(const QdBitmap& bitmap, double x, double y) {
    const uint8_t* p = bitmap.row(static_cast<int32_t>(y)) + static_cast<size_t>(x) * 4;
    return {p[2], p[1], p[0], p[3]};
}

TEST(PatternCellTest, CellsRepeatAtTheirStepsCutToTheirBBox) {
    // The cell's font is loaded as a page's would be.
    useFontStore();
    // The cell's content overflows its 10 × 10 BBox; steps of 20 leave gaps.
    // Its text is not drawn.
    const std::unique_ptr<GfxPattern> pattern =
        tiling("/PaintType 1 /BBox [0 0 10 10] /XStep 20 /YStep 20",
               "1 0 0 rg -5 -5 20 20 re f 0 0 1 rg BT /F1 12 Tf 0 0 Td (W) Tj ET",
               "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    ASSERT_TRUE(pattern);
    const std::unique_ptr<QdBitmap> bitmap = painted(*pattern, rectangle(0, 0, 100, 100));
    EXPECT_EQ(at(*bitmap, 5, 5), kRed);
    EXPECT_EQ(at(*bitmap, 15, 5), kClear);
    EXPECT_EQ(at(*bitmap, 5, 15), kClear);
    EXPECT_EQ(at(*bitmap, 25, 5), kRed);
    EXPECT_EQ(at(*bitmap, 85, 85), kRed);
}

TEST(PatternCellTest, OverlappingCellsAllShowTheLaterOnTop) {
    // Each cell: red from 0 to 5, blue on to 30; the next starts at 20.
    const std::unique_ptr<GfxPattern> pattern =
        tiling("/PaintType 1 /BBox [0 0 30 10] /XStep 20 /YStep 10", "0 0 1 rg 0 0 30 10 re f 1 0 0 rg 0 0 5 10 re f");
    ASSERT_TRUE(pattern);
    const std::unique_ptr<QdBitmap> bitmap = painted(*pattern, rectangle(0, 0, 100, 100));
    EXPECT_EQ(at(*bitmap, 2, 5), kRed);
    EXPECT_EQ(at(*bitmap, 10, 5), kBlue);
    EXPECT_EQ(at(*bitmap, 22, 5), kRed);
    EXPECT_EQ(at(*bitmap, 27, 5), kBlue);
}

// 87 steps of 1.1 units across the surface at 300 dpi go through a tile of
// whole steps; the last step lies where the first one says.
TEST(PatternCellTest, AFineLatticeThroughATileDoesNotDrift) {
    const std::unique_ptr<GfxPattern> pattern =
        tiling("/PaintType 1 /BBox [0 0 1.1 1.1] /XStep 1.1 /YStep 1.1", "1 0 0 rg 0 0 0.55 0.55 re f");
    ASSERT_TRUE(pattern);
    constexpr float kScale = 300.0f / 72;
    const std::unique_ptr<QdBitmap> bitmap = painted(*pattern, rectangle(0, 0, 96, 96), kScale, {}, false, 400);
    for (int step : {0, 40, 86}) {
        SCOPED_TRACE(step);
        const double square = (1.1 * step + 0.275) * kScale;
        const double gap = (1.1 * step + 0.825) * kScale;
        EXPECT_GT(at(*bitmap, square, square).r, 200);
        EXPECT_GT(at(*bitmap, square, square).a, 200);
        EXPECT_LT(at(*bitmap, gap, gap).a, 50);
    }
}

TEST(PatternCellTest, UncolouredCellPaintsInTheGivenColourAlongAStrokeToo) {
    // The cell's own colour is not its to choose.
    const std::unique_ptr<GfxPattern> pattern =
        tiling("/PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10", "1 0 0 rg 0 0 10 10 re f");
    ASSERT_TRUE(pattern);
    QdPdfPatternPaint paint;
    paint.color = {255, 0, 128, 0};
    paint.strokeWidth = 10;
    QdGraphicsPath line(QdGraphicsFillMode::Winding);
    line.addLine({50, 10}, {50, 90});
    const std::unique_ptr<QdBitmap> bitmap = painted(*pattern, line, 1, paint, true);
    EXPECT_EQ(at(*bitmap, 50, 50), (Rgba{0, 128, 0, 255}));
    EXPECT_EQ(at(*bitmap, 47, 20), (Rgba{0, 128, 0, 255}));
    EXPECT_EQ(at(*bitmap, 60, 50), kClear);
}

TEST(PatternCellTest, PatternsInsideACellPaintOneLevelDeep) {
    GraphicsObjects objects;
    // P1 fills its cell with P2, blue squares; P3 paints a red square and
    // fills its cell with itself.
    objects.addStream(10,
                      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                      "/Resources << /Pattern << /P2 11 0 R >> >>",
                      "/Pattern cs /P2 scn 0 0 10 10 re f");
    objects.addStream(11,
                      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
                      "/Resources << >>",
                      "0 0 1 rg 0 0 2 2 re f");
    objects.addStream(12,
                      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                      "/Resources << /Pattern << /P3 12 0 R >> >>",
                      "1 0 0 rg 0 0 5 5 re f /Pattern cs /P3 scn 0 0 10 10 re f");
    const std::unique_ptr<GfxPattern> outer = GfxPattern::parse(objects.fetch(10));
    ASSERT_TRUE(outer);
    std::unique_ptr<QdBitmap> bitmap = painted(*outer, rectangle(0, 0, 100, 100));
    EXPECT_EQ(at(*bitmap, 1, 1), kBlue);
    EXPECT_EQ(at(*bitmap, 5, 5), kBlue);
    EXPECT_EQ(at(*bitmap, 3, 3), kClear);
    EXPECT_EQ(at(*bitmap, 9, 9), kBlue);

    const std::unique_ptr<GfxPattern> selfPainting = GfxPattern::parse(objects.fetch(12));
    ASSERT_TRUE(selfPainting);
    bitmap = painted(*selfPainting, rectangle(0, 0, 100, 100));
    EXPECT_EQ(at(*bitmap, 2, 2), kRed);
    EXPECT_EQ(at(*bitmap, 7, 7), kClear);
}

// A cell that paints more than the cell keeps is cut short, and still
// repeats over the whole fill; one whose BBox reaches over so many steps
// that drawing every cell that meets a tile would cost too much leaves some
// of them out.
TEST(PatternCellTest, CostlyCellsAreCutShortWithMessages) {
    std::string content = "1 0 0 rg";
    for (int i = 0; i < QdPdfPatternCell::kMostItems + 100; ++i) content += " 0 0 1 1 re f";
    const struct {
        const char* bbox;
        const char* message;
        bool filledEverywhere;
    } cases[] = {
        {"[0 0 1 1]", "paints more than", true},
        {"[0 0 100 100]", "some of its cells are left out", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bbox);
        const std::unique_ptr<GfxPattern> pattern =
            tiling(std::string("/PaintType 1 /XStep 1 /YStep 1 /BBox ") + c.bbox, content);
        ASSERT_TRUE(pattern);
        PdfErrorCapture reports;
        const std::unique_ptr<QdBitmap> bitmap = painted(*pattern, rectangle(0, 0, 100, 100));
        EXPECT_EQ(reports.count(c.message), 1);
        if (c.filledEverywhere) {
            EXPECT_EQ(at(*bitmap, 50, 50), kRed);
            EXPECT_EQ(at(*bitmap, 99, 99), kRed);
        }
    }
}

}  // namespace

}  // namespace qd_pdf_pattern_cell_test
