// Annotations drawn with their page: appearances fitted onto their
// rectangles, Link borders, and a graphics state of their own for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "PdfContentInterpreterTestSupport.h"

namespace pdf_annotation_drawing_test {

namespace {

// A full colour component; a /C array of [1 0 0] is expected to come back as {kOne, 0, 0}.
constexpr GfxColorComp kOne = 0x10000;

// Builds a one-page document around a list of annotations and sorts the reported paths by
// annotation. Position is the link between the two halves: entry i becomes object 10 + i and its
// paths are looked up under the key "Annot" + i. A test calls openAnnotations, then drawPage, and
// only then pathsOf, which reads what the delegate has recorded.
class AnnotationDrawingTest : public InterpreterTest {
protected:
    // A page whose contents draw nothing and whose Annots are the objects
    // `annotations` numbered from 10; appearances and other objects go to
    // `extra`.
    void openAnnotations(const std::vector<std::string>& annotations, const std::map<int, std::string>& extra = {},
                         const std::map<int, std::pair<std::string, std::string>>& streams = {}) {
        OnePageDocument description;
        description.content = "";
        std::string annots;
        for (size_t i = 0; i < annotations.size(); ++i) {
            // The tests number their streams from 30, so a list may hold at most 20 annotations
            // before the two ranges collide.
            const int number = 10 + static_cast<int>(i);
            description.objects[number] = "<</Type /Annot " + annotations[i] + ">>";
            annots += std::to_string(number) + " 0 R ";
        }
        // Runs after the annotations are stored, so an entry in `extra` with the same number
        // replaces the annotation.
        for (const auto& [number, body] : extra) description.objects[number] = body;
        description.streams = streams;
        description.page = "/Contents 4 0 R /Annots [" + annots + "]";
        open(description);
    }

    // The paths reported while the annotation named `key` was drawn.
    std::vector<const ReportedPath*> pathsOf(const std::string& key) const {
        // The result points into delegate.paths rather than copying, so collect it after drawing
        // has finished.
        std::vector<const ReportedPath*> found;
        for (const ReportedPath& path : delegate.paths) {
            // The whole key must match: with more than ten annotations, a prefix test would give
            // the paths of "Annot10" to "Annot1" as well.
            if (path.formKey == key) found.push_back(&path);
        }
        return found;
    }
};

// Writes a box as a PDF array, usable for both /Rect and /BBox. %g keeps six significant digits,
// enough for the small whole numbers in these tables.
std::string boxText(const PdfBox& box) {
    char text[100];
    snprintf(text, sizeof text, "[%g %g %g %g]", box.x1, box.y1, box.x2, box.y2);
    return text;
}

// The bounding box of the four corners of `box` under `m`.
PdfBox mappedBox(const PdfMatrix& m, const PdfBox& box) {
    // Starts inside out, so the first corner replaces all four bounds.
    PdfBox mapped{1e9, 1e9, -1e9, -1e9};
    // All four corners are needed because a turn changes which ones are extreme: under [0 1 -1 0 0
    // 0] the point (x, y) goes to (-y, x), so [0 0 100 20] becomes [-20 0 0 100].
    for (double x : {box.x1, box.x2}) {
        for (double y : {box.y1, box.y2}) {
            double u, v;
            transformPoint(m, x, y, u, v);
            mapped = {std::min(mapped.x1, u), std::min(mapped.y1, v), std::max(mapped.x2, u), std::max(mapped.y2, v)};
        }
    }
    return mapped;
}

TEST_F(AnnotationDrawingTest, AppearancesAreFittedOntoTheRectangleThroughTheirMatrix) {
    struct Case {
        const char* name;
        PdfBox rect;
        PdfBox bbox;
        const char* matrix;
        PdfMatrix expected;
    };
    // The expected matrix is /Matrix followed by a scale and a move that take the transformed box
    // onto the rectangle. For "a quarter turn, scaled" the box becomes [-20 0 0 100], 20 by 100,
    // and the rectangle is 40 by 50, so the scales are 2 and 0.5. The move is 10 + 20 * 2 = 50
    // across and 10 up, giving {0, 0.5, -2, 0, 50, 10}. A side of length zero after /Matrix cannot
    // be divided by, so its scale is 1.
    const Case cases[] = {
        {"scaled", {20, 20, 60, 60}, {0, 0, 10, 10}, "", {4, 0, 0, 4, 20, 20}},
        {"a box away from the origin", {0, 0, 20, 40}, {10, 10, 20, 30}, "", {2, 0, 0, 2, -20, -20}},
        {"a matrix that moves", {0, 0, 20, 20}, {0, 0, 10, 10}, "/Matrix [1 0 0 1 5 5]", {2, 0, 0, 2, 0, 0}},
        {"a quarter turn", {10, 10, 30, 110}, {0, 0, 100, 20}, "/Matrix [0 1 -1 0 0 0]", {0, 1, -1, 0, 30, 10}},
        {"a quarter turn, scaled",
         {10, 10, 50, 60},
         {0, 0, 100, 20},
         "/Matrix [0 1 -1 0 0 0]",
         {0, 0.5, -2, 0, 50, 10}},
        {"a half turn", {0, 0, 10, 20}, {0, 0, 10, 20}, "/Matrix [-1 0 0 -1 0 0]", {-1, 0, 0, -1, 10, 20}},
        {"a matrix of five numbers is the identity",
         {0, 0, 20, 20},
         {0, 0, 10, 10},
         "/Matrix [2 0 0 2 5]",
         {2, 0, 0, 2, 0, 0}},
        {"a zero-width box keeps the scale 1", {20, 20, 60, 60}, {0, 0, 0, 10}, "", {1, 0, 0, 4, 20, 20}},
        {"a zero-width box turned: the zero height keeps 1",
         {20, 20, 60, 60},
         {0, 0, 0, 10},
         "/Matrix [0 1 -1 0 0 0]",
         {0, 1, -4, 0, 60, 20}},
    };
    std::vector<std::string> annotations;
    std::map<int, std::pair<std::string, std::string>> streams;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int number = 30 + static_cast<int>(i);
        annotations.push_back("/Subtype /Square /Rect " + boxText(c.rect) + " /AP <</N " + std::to_string(number) +
                              " 0 R>>");
        // One stroked line per appearance, so each annotation reports exactly one path, whose ctm
        // is the fitted matrix.
        streams[number] = {"/BBox " + boxText(c.bbox) + " " + c.matrix, "0 0 m 1 1 l S"};
    }
    openAnnotations(annotations, {}, streams);
    ASSERT_EQ(drawPage(), PdfDrawResult::Drawn);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<const ReportedPath*> paths = pathsOf("Annot" + std::to_string(i));
        // Stops the test here if the count is off, since paths[0] is read next.
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0]->ctm, c.expected);
        EXPECT_EQ(paths[0]->formDepth, 1);
        EXPECT_TRUE(paths[0]->drawingAnnotations);
        // A box without width cannot fill its rectangle at any scale, so the corner check applies
        // only to the others.
        if (c.bbox.x1 != c.bbox.x2) {
            const PdfBox mapped = mappedBox(paths[0]->ctm, c.bbox);
            EXPECT_NEAR(mapped.x1, c.rect.x1, 1e-9);
            EXPECT_NEAR(mapped.y1, c.rect.y1, 1e-9);
            EXPECT_NEAR(mapped.x2, c.rect.x2, 1e-9);
            EXPECT_NEAR(mapped.y2, c.rect.y2, 1e-9);
        }
    }
}

TEST_F(AnnotationDrawingTest, LinkBordersFollowTheirStyle) {
    struct Case {
        const char* name;
        const char* entries;
        // Path elements in the border: 5 for an outline around the rectangle, 2 for the single
        // line of an underline. With 0, the width, dash and color of the case are not compared.
        int elements;  // 0: no border drawn
        double width;
        std::vector<double> dash;
        GfxRGB color;
    };
    const GfxRGB blue{0, 0, kOne};
    // Without /C the color is blue, and without a width it is 1. In "a fourth Border number" the
    // width is 2, yet nothing is drawn because the fourth entry is a number, not a dash array.
    const Case cases[] = {
        {"the default: solid, 1, blue", "", 5, 1, {}, blue},
        {"Border width 0", "/Border [0 0 0]", 0, 0, {}, blue},
        {"BS width 0", "/BS <</W 0>>", 0, 0, {}, blue},
        {"a fourth Border number", "/Border [0 0 2 3]", 0, 0, {}, blue},
        {"dashed, red", "/BS <</S /D /W 2 /D [4 2]>> /C [1 0 0]", 5, 2, {4, 2}, {kOne, 0, 0}},
        {"dashed without lengths", "/BS <</S /D /W 2>>", 5, 2, {}, blue},
        {"Border dash array", "/Border [0 0 3 [1 1]]", 5, 3, {1, 1}, blue},
        {"underlined", "/BS <</S /U /W 1.5>>", 2, 1.5, {}, blue},
        {"beveled is drawn solid", "/BS <</S /B>>", 5, 1, {}, blue},
        {"an appearance without a box", "/AP <</N 30 0 R>>", 0, 0, {}, blue},
        {"an appearance, then the border", "/AP <</N 31 0 R>>", 5, 1, {}, blue},
    };
    std::vector<std::string> annotations;
    for (const Case& c : cases) annotations.push_back(std::string("/Subtype /Link /Rect [10 10 50 30] ") + c.entries);
    // These two follow the table, so their keys come right after those of the cases.
    annotations.push_back("/Subtype /Square /Rect [10 10 50 30] /Border [0 0 3]");
    annotations.push_back("/Subtype /Link /Rect [10 10 10 30]");
    // Stream 30 has no /BBox, so neither its line nor a border appears. Stream 31 has a box but no
    // content, so the one path reported for its annotation must be the border.
    openAnnotations(annotations, {}, {{30, {"/Matrix [1 0 0 1 0 0]", "0 0 m 1 1 l S"}}, {31, {"/BBox [0 0 1 1]", ""}}});
    ASSERT_EQ(drawPage(), PdfDrawResult::Drawn);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<const ReportedPath*> paths = pathsOf("Annot" + std::to_string(i));
        if (c.elements == 0) {
            EXPECT_TRUE(paths.empty());
            continue;
        }
        ASSERT_EQ(paths.size(), 1u);
        const ReportedPath& border = *paths[0];
        EXPECT_TRUE(border.stroke && !border.fill);
        EXPECT_EQ(border.path->count(), c.elements);
        // Outline and underline both begin at the lower left corner of the rectangle.
        EXPECT_EQ(firstPoint(*border.path), (std::pair<float, float>{10, 10}));
        EXPECT_DOUBLE_EQ(border.lineWidth, c.width);
        EXPECT_EQ(border.dash, c.dash);
        EXPECT_EQ(border.strokeColor.r, c.color.r);
        EXPECT_EQ(border.strokeColor.g, c.color.g);
        EXPECT_EQ(border.strokeColor.b, c.color.b);
    }
    // Only the annotation using stream 30 lacks a box; the other cases must not report this error.
    EXPECT_EQ(errors.count("Bad form bounding box"), 1);
    const size_t others = std::size(cases);
    EXPECT_TRUE(pathsOf("Annot" + std::to_string(others)).empty());      // only Links get a border
    EXPECT_TRUE(pathsOf("Annot" + std::to_string(others + 1)).empty());  // an empty rectangle draws nothing
}

// A Link's red dashed border and its name key stay with it: the next
// annotation strokes in the default black, width 1, solid, under its own key,
// and after the last the state is the page's again.
TEST_F(AnnotationDrawingTest, EachAnnotationStartsFromThePageState) {
    // The first Link changes dash, width and color, so anything it leaves behind would show in the
    // two after it. Each annotation draws one path, hence index n in delegate.paths belongs to
    // "Annot" + n.
    openAnnotations({"/Subtype /Link /Rect [10 10 50 30] /BS <</S /D /W 4 /D [3]>> /C [1 0 0]",
                     "/Subtype /Link /Rect [10 40 50 60]", "/Subtype /Square /Rect [10 70 50 90] /AP <</N 30 0 R>>"},
                    {}, {{30, {"/BBox [0 0 10 10]", "0 0 m 10 10 l S"}}});
    ASSERT_EQ(drawPage(), PdfDrawResult::Drawn);
    ASSERT_EQ(delegate.paths.size(), 3u);
    const ReportedPath& blue = delegate.paths[1];
    EXPECT_EQ(blue.formKey, "Annot1");
    EXPECT_TRUE(blue.dash.empty());
    EXPECT_DOUBLE_EQ(blue.lineWidth, 1);
    EXPECT_EQ(blue.strokeColor.r, 0);
    EXPECT_EQ(blue.strokeColor.b, kOne);
    const ReportedPath& stroke = delegate.paths[2];
    EXPECT_EQ(stroke.formKey, "Annot2");
    EXPECT_TRUE(stroke.dash.empty());
    // The appearance is stretched 4 by 2 onto its rectangle, but the reported width is the one in
    // the graphics state, not scaled.
    EXPECT_DOUBLE_EQ(stroke.lineWidth, 1);
    EXPECT_EQ(stroke.strokeColor.r, 0);
    EXPECT_EQ(stroke.strokeColor.g, 0);
    EXPECT_EQ(stroke.strokeColor.b, 0);

    // Calls the drawing routine directly, so the state can be inspected after the last annotation.
    // The border's dash, width and key all differ from the defaults checked below, so a value left
    // unrestored would be noticed.
    PdfContentInterpreter& interpreter = newInterpreter();
    PdfAnnotationBorder border;
    border.dash = {2};
    border.type = PdfAnnotationBorder::Dashed;
    border.width = 3;
    interpreter.drawAnnotationForm(streamValue(""), &border, 0, 0, 10, 10, "Annot0");
    EXPECT_EQ(state().formNameKey, "");
    EXPECT_EQ(state().getStrokeColorSpace().getKind(), GfxColorSpaceKind::DeviceGray);
    EXPECT_DOUBLE_EQ(state().lineWidth, 1);
    EXPECT_TRUE(state().getLineDash().empty());
}

}  // namespace

}  // namespace pdf_annotation_drawing_test
