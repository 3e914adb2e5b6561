/*
 * Checks the turn, page size and matrix that QdDocxPageGeometryForBoxes derives from a PDF page's
 * boxes and rotation. Each row of a table is made into page boxes, and the crop box's corners are
 * sent through the resulting matrix and compared with the corners of the expected page. PDF y runs
 * up and page y runs down from the top left, so the matrix has to flip as well as move, turn and
 * scale. A separate test pins the scale factor itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "converter/QdDocxPDFPageParser.h"

namespace qd_docx_pdf_page_parser_geometry_test {

namespace {

struct GeometryCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and spaces.
    const char* name;
    // x1, y1, x2, y2 of the MediaBox and the CropBox.
    double media[4];
    double crop[4];
    // In degrees, and not limited to quarter turns: −90 becomes 270, 450 becomes 90, 45 goes up to
    // 90 and 44 down to 0.
    int32_t rotation;
    // What the rotation becomes, and the page size in the model.
    int32_t turn;
    float width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GeometryCase. Failures then show the name instead of raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.name;
}

// The page expected in place of a crop box that is not usable.
constexpr double kA4[4] = {0, 0, 595, 842};

// Sizes are kept between 7 and 1583 by one factor for both sides. "wide" is 2000 long, so 1583 /
// 2000 makes it 1583 × 791.5; "narrow" is 5 across, so 7 / 5 makes it 7 × 840. In "narrow and
// long" that factor would give a length of 2100, so the upper limit wins and the width ends at 5 ×
// 1583 / 1500, below 7.
const GeometryCase kCases[] = {
    {"upright", {0, 0, 595, 842}, {0, 0, 595, 842}, 0, 0, 595, 842},
    {"quarter turn", {0, 0, 595, 842}, {0, 0, 595, 842}, 90, 90, 842, 595},
    {"half turn", {0, 0, 595, 842}, {0, 0, 595, 842}, 180, 180, 595, 842},
    {"three quarters", {0, 0, 595, 842}, {0, 0, 595, 842}, 270, 270, 842, 595},
    {"cropped", {0, 0, 600, 800}, {50, 100, 450, 700}, 0, 0, 400, 600},
    {"cropped quarter turn", {0, 0, 600, 800}, {50, 100, 450, 700}, 90, 90, 600, 400},
    {"cropped half turn", {0, 0, 600, 800}, {50, 100, 450, 700}, 180, 180, 400, 600},
    {"cropped three quarters", {0, 0, 600, 800}, {50, 100, 450, 700}, 270, 270, 600, 400},
    {"below the origin", {-100, -50, 500, 750}, {-100, -50, 300, 400}, 0, 0, 400, 450},
    {"below the origin turned", {-100, -50, 500, 750}, {-100, -50, 300, 400}, 90, 90, 450, 400},
    {"below the origin half turn", {-100, -50, 500, 750}, {-100, -50, 300, 400}, 180, 180, 400, 450},
    {"below the origin three quarters", {-100, -50, 500, 750}, {-100, -50, 300, 400}, 270, 270, 450, 400},
    {"turned backwards", {0, 0, 595, 842}, {0, 0, 595, 842}, -90, 270, 842, 595},
    {"more than a turn", {0, 0, 595, 842}, {0, 0, 595, 842}, 450, 90, 842, 595},
    {"nearer a quarter turn", {0, 0, 595, 842}, {0, 0, 595, 842}, 45, 90, 842, 595},
    {"nearer upright", {0, 0, 595, 842}, {0, 0, 595, 842}, 44, 0, 595, 842},
    {"nearer three quarters", {0, 0, 595, 842}, {0, 0, 595, 842}, 300, 270, 842, 595},
    {"wide", {0, 0, 2000, 1000}, {0, 0, 2000, 1000}, 0, 0, 1583, 791.5f},
    {"wide turned", {0, 0, 2000, 1000}, {0, 0, 2000, 1000}, 90, 90, 791.5f, 1583},
    {"wide cropped and turned", {-500, 0, 2000, 1200}, {-400, 100, 1600, 1100}, 270, 270, 791.5f, 1583},
    {"narrow", {0, 0, 5, 600}, {0, 0, 5, 600}, 0, 0, 7, 840},
    {"narrow and long", {0, 0, 5, 1500}, {0, 0, 5, 1500}, 0, 0, 5.2766666f, 1583},
    {"narrow and long turned", {0, 0, 5, 1500}, {0, 0, 5, 1500}, 90, 90, 1583, 5.2766666f},
    {"longest unscaled", {0, 0, 1583, 7}, {0, 0, 1583, 7}, 0, 0, 1583, 7},
    {"tiny", {0, 0, 1, 2}, {0, 0, 1, 2}, 180, 180, 7, 14},
    {"huge", {-1e30, -1e30, 1e30, 1e30}, {-1e30, -1e30, 1e30, 1e30}, 90, 90, 1583, 1583},
    {"far from the origin", {1e6, 2e6, 1e6 + 600, 2e6 + 800}, {1e6, 2e6, 1e6 + 600, 2e6 + 800}, 90, 90, 800, 600},
    {"no size", {0, 0, 1e-9, 1e-9}, {0, 0, 1e-9, 1e-9}, 0, 0, 595, 842},
    {"not finite", {0, 0, 1e300, 1e300}, {0, 0, 1e300, 1e300}, 0, 0, 595, 842},
    {"not a number", {0, 0, NAN, 500}, {0, 0, NAN, 500}, 270, 270, 842, 595},
};

// The bleed, trim and art boxes follow the crop box, so only the media box can differ from it.
QdPageBoxes boxesOf(const GeometryCase& c) {
    QdPageBoxes boxes;
    std::copy(c.media, c.media + 4, boxes.mediaBox);
    std::copy(c.crop, c.crop + 4, boxes.cropBox);
    std::copy(c.crop, c.crop + 4, boxes.bleedBox);
    std::copy(c.crop, c.crop + 4, boxes.trimBox);
    std::copy(c.crop, c.crop + 4, boxes.artBox);
    return boxes;
}

// Tells which crop boxes the expectations take as they are. A NaN edge makes a side not finite;
// 1e300 is finite as a double but beyond a float, which the last test catches. Only the longer
// side has to exceed 1e-3.
bool usable(const double box[4]) {
    const double width = box[2] - box[0];
    const double height = box[3] - box[1];
    return std::isfinite(width) && std::isfinite(height) && std::max(width, height) > 1e-3 &&
           std::max(std::fabs(box[2]), std::fabs(box[3])) < 3e38;
}

// The tolerance grows with the value: 0.001 for an expected 0, but 0.8 for 800.
void expectNear(float actual, float expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-3 * std::max(1.0f, std::fabs(expected))) << what;
}

class PageGeometryTest : public testing::TestWithParam<GeometryCase> {};

// The crop box's corners, clockwise from its top left as drawn upright, land
// on the page's corners clockwise from the one the rotation brings to the
// top left; the page is the crop box's size after the turn and the limits.
TEST_P(PageGeometryTest, CropBoxCornersLandOnThePageCorners) {
    const GeometryCase& c = GetParam();
    const QdDocxPageGeometry geometry = QdDocxPageGeometryForBoxes(boxesOf(c), c.rotation);
    EXPECT_EQ(geometry.rotation, c.turn);
    expectNear(geometry.cropBox.width, c.width, "page width");
    expectNear(geometry.cropBox.height, c.height, "page height");
    // A right page size does not prove a usable matrix, since huge coordinates can overflow a
    // float.
    for (float value : {geometry.pageMatrix.a, geometry.pageMatrix.b, geometry.pageMatrix.c, geometry.pageMatrix.d,
                        geometry.pageMatrix.tx, geometry.pageMatrix.ty}) {
        EXPECT_TRUE(std::isfinite(value));
    }

    const double* crop = usable(c.crop) ? c.crop : kA4;
    // Clockwise from the top left; the top edge is crop[3] because PDF y runs up.
    const QdPoint corners[4] = {{static_cast<float>(crop[0]), static_cast<float>(crop[3])},
                                {static_cast<float>(crop[2]), static_cast<float>(crop[3])},
                                {static_cast<float>(crop[2]), static_cast<float>(crop[1])},
                                {static_cast<float>(crop[0]), static_cast<float>(crop[1])}};
    const QdPoint pageCorners[4] = {{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}};
    // The index of the crop corner that lands at the page's top left. A turn of 90 gives (4 − 1) %
    // 4 = 3, the bottom left, as a clockwise quarter turn does; the outer % 4 brings an upright
    // page's 4 back to 0.
    const int32_t topLeft = (4 - c.turn / 90) % 4;
    for (int32_t i = 0; i < 4; ++i) {
        // Goes on clockwise from there: at a turn of 90, corners 3, 0, 1, 2 meet page corners 0,
        // 1, 2, 3.
        const QdPoint& corner = corners[(topLeft + i) % 4];
        const QdPoint landed = transformPoint(geometry.pageMatrix, corner.x, corner.y);
        const std::string what = "corner " + std::to_string(i);
        expectNear(landed.x, pageCorners[i].x, what + " x");
        expectNear(landed.y, pageCorners[i].y, what + " y");
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageGeometryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GeometryCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest does not accept spaces in test names.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(PageGeometryScaleTest, ScalesTheContentWithThePage) {
    QdPageBoxes boxes;
    const double wide[4] = {0, 0, 2000, 1000};
    std::copy(wide, wide + 4, boxes.mediaBox);
    std::copy(wide, wide + 4, boxes.cropBox);
    const QdDocxPageGeometry geometry = QdDocxPageGeometryForBoxes(boxes, 0);
    EXPECT_FLOAT_EQ(geometry.scale, 1583.0f / 2000.0f);
    // The middle of the box stays the middle when y is flipped, so only the scale shows: 1000 ×
    // 0.7915 = 791.5 and 500 × 0.7915 = 395.75.
    const QdPoint middle = transformPoint(geometry.pageMatrix, 1000, 500);
    EXPECT_NEAR(middle.x, 791.5f, 1e-3);
    EXPECT_NEAR(middle.y, 395.75f, 1e-3);
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_geometry_test
