/*
 * Checks the three forms in which a path run is written: a VML shape, a DrawingML shape with a VML
 * fallback, and an SVG graphic in HTML. A description is filled in first, then makeRun gives it
 * the path's box and ties it to a run, and the run is written into a string that is compared whole
 * or searched for parts. Writing is not free of side effects: a thin bar or a stroked line changes
 * the description it was written from. For that reason each run here gets a description of its
 * own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DocxFragments.h"
#include "WordOptionsScope.h"
#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"

namespace qd_docx_run_path_writer_test {

namespace {

constexpr const char* kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
// The parser reports elements as namespace|name, so these names are put before a local name to ask
// for one exact element whatever prefix was written.
constexpr const char* kWordShapeNamespace = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// A paragraph whose anchor origin is all a picture needs of it.
class AnchorParagraph : public QdDocxFlowContent {
public:
    // The origin is a parameter so that a test can pick the number that is subtracted from the
    // shape's top edge.
    explicit AnchorParagraph(float originY) : originY_(originY) {}
    void writeTextBoxDocx(QdXMLFileWriter*) override {}
    void writeTextBoxText(QdTextFileWriter*) override {}
    void writeTextBoxHTML(QdHTMLFileWriter*) override {}
    void appendLineRuns(QdArray*) override {}
    float anchorOriginY() const override { return originY_; }

private:
    float originY_;
};

QdRef<QdColor> makeColor(int32_t red, int32_t green, int32_t blue) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(red, green, blue, 255));
}

QdRef<QdPath> rectanglePath(float x, float y, float width, float height) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(x, y);
    path->lineTo(x + width, y);
    path->lineTo(x + width, y + height);
    path->lineTo(x, y + height);
    path->closePath();
    return path;
}

// A path run over its own box, as the page parser makes one: zIndex 4,
// drawing order 3, behind the text.
QdRef<QdDocxRunPath> makeRun(const QdPath* path, QdDocxPathInfo* info) {
    // The box is taken from the bare path and written into the caller's description, so a
    // description passed to two runs would end up with the box of the second. The stroke is not
    // part of it; the writers add their own margin.
    const QdRect box = path->boundingBox();
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    // The points are never set here, so the run is not classified. Tests that depend on the kind
    // assign it themselves.
    run->setPictInfo(info);
    run->setPath(path);
    run->zIndex = 4;
    run->drawingOrder = 3;
    return run;
}

// The fill is opaque red apart from the given opacity, which is why the expected texts below
// contain FF0000.
QdRef<QdDocxPathInfo> filledInfo(float fillOpacity) {
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->filled = true;
    info->setFillOpacity(fillOpacity);
    info->setFillColor(makeColor(255, 0, 0).get());
    return info;
}

std::string vmlOf(QdDocxRunPath* run) {
    return xmlFragment([&](QdXMLFileWriter* writer) { run->writeDocx(writer); });
}

std::string htmlOf(QdDocxRunPath* run) {
    return htmlFragment([&](QdHTMLFileWriter* writer) { run->writeHTML(writer, false); });
}

// The text between `start` and the next `end`, empty when absent.
std::string between(const std::string& text, const std::string& start, const std::string& end) {
    size_t from = text.find(start);
    if (from == std::string::npos) return {};
    from += start.size();
    // If the end is missing, the count wraps to a very large number and substr stops at the end of
    // the text, so the rest of the text comes back instead of an empty string.
    return text.substr(from, text.find(end, from) - from);
}

// VML coordinates are in twentieths of a point: x 100 is 2000 and y 220 is 4400. The shape's box
// is 1 point larger on each side than the path, so the origin is 1980,3980 and the size 52 by 22
// points, 1040 by 440 units. The alternative text still shows the path's own box.
TEST(QdDocxRunPathWriter, VMLShapeOfAFilledAndStrokedRectangle) {
    QdRef<QdDocxPathInfo> info = filledInfo(0.5f);
    info->stroked = true;
    info->lineWidth = 1.5f;
    info->setStrokeColor(makeColor(0, 0, 255).get());
    const double dashes[] = {6, 3};
    // The pattern of 6 and 3 is written as the named style dash, and the phase of 2.5 loses its
    // fraction and becomes 2.
    info->setDashPattern(dashes, 2, 2.5);
    QdRef<QdDocxRunPath> run = makeRun(rectanglePath(100, 200, 50, 20).get(), info.get());
    run->kind = QdDocxRunPath::Rectangle;

    const std::string xml = vmlOf(run.get());
    EXPECT_TRUE(isWellFormedFragment(xml));
    // The run properties are copied from the output itself, so the comparison fixes everything
    // around them without depending on their content.
    const std::string expected =
        "<w:r><w:rPr>" + between(xml, "<w:rPr>", "</w:rPr>") +
        "</w:rPr><w:pict><v:shape id=\"WS_Shape_5\" type=\"Shape_5\""
        " alt=\"Rectangle, Index(5), Rect(100, 200, 50, 20), Stroked(1), Filled(1)\""
        " coordorigin=\"1980,3980\" coordsize=\"1040,440\" path=\"m2000,4000l3000,4000l3000,4400l2000,4400xe\""
        " style=\"position:absolute;width:52.00pt;height:22.00pt;mso-position-horizontal-relative:page;"
        "margin-left:99.00pt;mso-position-vertical-relative:page;margin-top:199.00pt;z-index:-251654144\""
        " filled=\"true\" fillcolor=\"#FF0000\" stroked=\"true\" strokeweight=\"1.50pt\" strokecolor=\"#0000FF\">"
        "<v:path arrowok=\"t\"/><v:fill type=\"solid\" opacity=\"32896f\"/>"
        "<v:stroke dashstyle=\"dash\" dashPhase=\"2\"/><w10:wrap type=\"none\"/></v:shape></w:pict></w:r>";
    EXPECT_EQ(xml, expected);
}

TEST(QdDocxRunPathWriter, VMLPaintVariants) {
    QdAutoReleasePoolScope pool;
    struct Case {
        const char* name;
        bool filled, stroked;
        float lineWidth, strokeOpacity, opacity;
        int32_t wrapMode;
        // Three pieces that must each occur somewhere in the markup; their order is not checked.
        const char* expected[3];
    };
    // A stroke of 0.004 would round to 0.00pt, so it is raised to 0.01pt. In the second case the
    // stroke's opacity is multiplied by that of the whole shape, 0.5 x 0.5 = 0.25, which gives
    // 16448f, half of the 32896f written for 0.5. With a wrap mode that is neither in front nor
    // behind, the z-index is simply the drawing order, 3.
    const Case cases[] = {
        {"hairline stroke", false, true, 0.004f, 1, 1, QdDocxRunPict::BehindText,
         {"strokeweight=\"0.01pt\"", "<v:fill opacity=\"0\"/>", "<v:stroke dashstyle=\"solid\"/>"}},
        {"translucent stroke in front", false, true, 2, 0.5f, 0.5f, QdDocxRunPict::InFrontOfText,
         {"z-index:251662336\"", "<v:stroke opacity=\"16448f\" dashstyle=\"solid\"/>", "filled=\"false\""}},
        {"opaque fill, other wrap", true, false, 1, 1, 1, 0,
         {"z-index:3\"", "<v:fill type=\"solid\"/>", "stroked=\"false\"><v:path"}},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPathInfo> info = filledInfo(1);
        info->filled = c.filled;
        info->stroked = c.stroked;
        info->lineWidth = c.lineWidth;
        info->setStrokeOpacity(c.strokeOpacity);
        info->opacity = c.opacity;
        // At 40 by 40 the rectangle is far from being a thin bar, so a filled case is not turned
        // into a line.
        QdRef<QdDocxRunPath> run = makeRun(rectanglePath(10, 10, 40, 40).get(), info.get());
        run->wrapMode = c.wrapMode;
        const std::string xml = vmlOf(run.get());
        EXPECT_TRUE(isWellFormedFragment(xml)) << c.name;
        for (const char* part : c.expected) EXPECT_NE(xml.find(part), std::string::npos) << c.name << ": " << xml;
    }
}

// A filled bar 0.5 wide becomes a line along its left edge, from (30, 40) to (30, 140), or 600,800
// to 600,2800 in twentieths of a point. Its stroke takes over the bar's width and fill colour. A
// flat bar becomes a line along its top edge in the same way.
TEST(QdDocxRunPathWriter, ThinFilledBarsAreWrittenAsStrokedLines) {
    QdRef<QdDocxPathInfo> upright = filledInfo(1);
    QdRef<QdDocxRunPath> bar = makeRun(rectanglePath(30, 40, 0.5f, 100).get(), upright.get());
    std::string xml = vmlOf(bar.get());
    EXPECT_NE(xml.find("path=\"m600,800l600,2800e\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("filled=\"false\" stroked=\"true\" strokeweight=\"0.50pt\" strokecolor=\"#FF0000\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<v:fill opacity=\"0\"/>"), std::string::npos) << xml;
    // The conversion is made in the description itself. Whoever reads it after writing finds a
    // stroked line with no fill, and anyone sharing the description sees that as well.
    EXPECT_TRUE(upright->stroked) << "the description stays changed";
    EXPECT_FALSE(upright->filled);
    EXPECT_FLOAT_EQ(upright->lineWidth, 0.5f);
    EXPECT_EQ(upright->strokeRGBA(), upright->fillRGBA());

    QdRef<QdDocxPathInfo> level = filledInfo(0.5f);
    QdRef<QdDocxRunPath> rule = makeRun(rectanglePath(30, 40, 200, 0.75f).get(), level.get());
    xml = vmlOf(rule.get());
    EXPECT_NE(xml.find("path=\"m600,800l4600,800e\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("strokeweight=\"0.75pt\""), std::string::npos) << xml;
    // The opacity of 0.5 was set for the fill. Without carrying it over, the line that replaces
    // the bar would come out opaque.
    EXPECT_NE(xml.find("<v:stroke opacity=\"32896f\" dashstyle=\"solid\"/>"), std::string::npos)
        << "the fill's opacity goes with it: " << xml;
}

TEST(QdDocxRunPathWriter, AFillClosesItsOpenSubpaths) {
    // Two abutting rectangles merged into one outline and a second subpath,
    // neither closed: readers fill only closed paths.
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(30, 40);
    path->lineTo(130, 40);
    path->lineTo(130, 60);
    path->lineTo(30, 60);
    path->moveTo(30, 80);
    path->lineTo(130, 80);
    path->lineTo(130, 100);
    QdRef<QdDocxPathInfo> filled = filledInfo(1);
    QdRef<QdDocxRunPath> run = makeRun(path.get(), filled.get());
    // Each subpath ends in x, the close command, also the first one just before the second move.
    // Only the written text is closed: the same path is used again below with its ends open.
    EXPECT_NE(vmlOf(run.get()).find("path=\"m600,800l2600,800l2600,1200l600,1200xm600,1600l2600,1600l2600,2000xe\""),
              std::string::npos)
        << vmlOf(run.get());

    QdRef<QdDocxPathInfo> stroked = filledInfo(1);
    // Closing would draw an extra side along the stroke, so a shape that is both filled and
    // stroked is written with its subpaths as they are.
    stroked->stroked = true;
    QdRef<QdDocxRunPath> outline = makeRun(path.get(), stroked.get());
    EXPECT_NE(vmlOf(outline.get()).find("l2600,2000e\""), std::string::npos)
        << "a stroke keeps its open ends: " << vmlOf(outline.get());
}

TEST(QdDocxRunPathWriter, AnchoredShapeIsPlacedFromItsParagraph) {
    QdRef<QdDocxPathInfo> info = filledInfo(1);
    QdRef<QdDocxRunPath> run = makeRun(rectanglePath(100, 200, 50, 20).get(), info.get());
    // The run keeps a plain pointer to this stack object, so the shape must not be written after
    // the paragraph is gone.
    AnchorParagraph paragraph(150);
    run->anchorParagraph = &paragraph;
    const std::string xml = vmlOf(run.get());
    // The top of 200 less the 1 point margin is 199, and less the paragraph's origin of 150 it is
    // 49.
    EXPECT_NE(xml.find("mso-position-vertical-relative:paragraph;margin-top:49.00pt;"), std::string::npos) << xml;
}

// Lengths are in EMU, 12700 to the point. The path's box is 72 by 72 points, so position, extent
// and path size all read 914400, and the stroke of 1 point is 12700. Unlike the VML box, this one
// has no margin added.
TEST(QdDocxRunPathWriter, DrawingMLShapeWithItsVMLFallback) {
    QdRef<QdDocxPathInfo> info = filledInfo(0.5f);
    info->stroked = true;
    info->lineWidth = 1;
    info->setStrokeColor(makeColor(0, 128, 0).get());
    const double dashes[] = {4, 4};
    info->setDashPattern(dashes, 2, 0);
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(72, 144);
    path->lineTo(144, 144);
    path->curveTo(144, 180, 108, 216, 72, 216);
    path->closePath();
    QdRef<QdDocxRunPath> run = makeRun(path.get(), info.get());

    const std::string xml = writeFragment<QdXMLFileWriter>(
        [&](QdXMLFileWriter* writer) { run->writeDocx(writer, 2007); },
        [](QdXMLFileWriter* writer) {
            for (const auto& binding : kFragmentPrefixes) writer->setPrefix(binding[0], binding[1]);
            // The drawing needs these two prefixes besides the common ones. wps is left unbound on
            // purpose of the check below, which expects it to be declared on the Choice element
            // that requires it.
            writer->setPrefix("wp", kWordDrawingNamespace);
            writer->setPrefix("mc", kMarkupCompatibilityNamespace);
            writer->pushNamespaceScope();
        });
    const std::string document = "<root xmlns:w=\"" + std::string(kWordNamespace) + "\" xmlns:v=\"" +
                                 kVMLNamespace + "\" xmlns:o=\"" + kOfficeNamespace + "\" xmlns:w10=\"" +
                                 kWordVMLNamespace + "\" xmlns:wp=\"" + kWordDrawingNamespace + "\" xmlns:mc=\"" +
                                 kMarkupCompatibilityNamespace + "\">" + xml + "</root>";
    ParsedXML parsed = parseXML(document, true);
    ASSERT_TRUE(parsed.ok) << parsed.error << " in " << xml;
    const std::string drawing = std::string(kDrawingNamespace) + "|";
    const std::string shape = std::string(kWordShapeNamespace) + "|";
    auto has = [&](const std::string& name) {
        return std::find(parsed.elements.begin(), parsed.elements.end(), name) != parsed.elements.end();
    };
    EXPECT_TRUE(has(shape + "wsp"));
    EXPECT_TRUE(has(drawing + "cubicBezTo"));
    EXPECT_NE(xml.find("<a:prstDash val=\"dash\"/></a:ln>"), std::string::npos) << xml;
    EXPECT_TRUE(has(std::string(kVMLNamespace) + "|shape")) << "the fallback";

    EXPECT_NE(xml.find("<mc:Choice xmlns:wps=\"" + std::string(kWordShapeNamespace) + "\" Requires=\"wps\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("relativeHeight=\"251662336\" behindDoc=\"1\""), std::string::npos)
        << "behind the text by behindDoc, ordered by the in-front z-index as images are: " << xml;
    EXPECT_NE(xml.find("<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<wp:extent cx=\"914400\" cy=\"914400\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>"),
              std::string::npos)
        << "the shape at its frame's origin, neither turned nor flipped: " << xml;
    // Points are relative to the frame's corner at (72, 144). The control point (144, 180) becomes
    // (72, 36), which is 914400 by 457200, and (108, 216) becomes (36, 72).
    EXPECT_NE(xml.find("<a:path w=\"914400\" h=\"914400\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
                       "<a:lnTo><a:pt x=\"914400\" y=\"0\"/></a:lnTo><a:cubicBezTo><a:pt x=\"914400\" y=\"457200\"/>"
                       "<a:pt x=\"457200\" y=\"914400\"/><a:pt x=\"0\" y=\"914400\"/></a:cubicBezTo><a:close/>"
                       "</a:path>"),
              std::string::npos)
        << xml;
    // Alpha is in 1000ths of a percent, so an opacity of 0.5 is 50000.
    EXPECT_NE(xml.find("<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<a:ln cap=\"flat\" cmpd=\"sng\" w=\"12700\"><a:solidFill><a:srgbClr val=\"008000\">"),
              std::string::npos)
        << xml;
}

TEST(QdDocxRunPathWriter, OtherMarkupVersionsWriteAnEmptyRun) {
    QdRef<QdDocxPathInfo> info = filledInfo(1);
    QdRef<QdDocxRunPath> run = makeRun(rectanglePath(0, 0, 10, 10).get(), info.get());
    const std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { run->writeDocx(writer, 2012); });
    EXPECT_EQ(xml.find("<w:pict>"), std::string::npos) << xml;
    // The closing tags of the properties and the run are 14 characters together. Finding them at
    // that distance from the end shows that nothing was written between the properties and the end
    // of the run.
    EXPECT_EQ(xml.rfind("</w:rPr></w:r>"), xml.size() - 14) << xml;
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { run->writeText(writer, false); }), "");
}

// Ten points make one rem, so x 100 is 10.00rem and the top of 48 is 4.80rem. The level line has
// no height of its own; its stroke width of 2 is added above and below, giving y 48 and height 4
// while x and width stay as they were.
TEST(QdDocxRunPathWriter, SVGGraphicInThePageLayout) {
    WordOptionsScope options(0);
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->stroked = true;
    info->lineWidth = 2;
    info->setStrokeOpacity(0.5f);
    info->setStrokeColor(makeColor(0, 0, 255).get());
    // Dash lengths are written as whole numbers and not below 1: 3.7 becomes 3, and 0.4 becomes 1
    // instead of 0.
    const double dashes[] = {3.7, 0.4};
    info->setDashPattern(dashes, 2, 0);
    QdRef<QdPath> line = QdRef<QdPath>::adopt(new QdPath());
    line->moveTo(100, 50);
    line->lineTo(200, 50);
    QdRef<QdDocxRunPath> run = makeRun(line.get(), info.get());
    run->kind = QdDocxRunPath::HorizontalLine;
    run->wrapMode = QdDocxRunPict::InFrontOfText;

    // The positioned div carries the z-index that stacks it over the text.
    const std::string html = htmlOf(run.get());
    EXPECT_EQ(html,
              "\n<div class=\"shape\" qd-pdf-x=\"100.00\" qd-pdf-y=\"48.00\" qd-pdf-width=\"100.00\""
              " qd-pdf-height=\"4.00\" style=\"display: block;left: 10.00rem;top: 4.80rem;width: 10.00rem;"
              "height: 0.40rem;z-index: 3;\">\n\t<svg class=\"graphic\" viewbox=\"100.00,48.00,100.00,4.00\""
              " style=\"display: block; left: 0.00rem; top: -0.00rem;width: 10.00rem;height: 0.40rem;z-index: 3;\""
              " id=\"WS_Shape_5\">\n\t\t<path d=\"M 100.0000 50.0000 L 200.0000 50.0000 \" fill=\"none\""
              " stroke=\"#0000FF\" stroke-width=\"2.0000\" stroke-opacity=\"0.5000\" stroke-dasharray=\"3 1\">"
              "</path>\n\t</svg>\n</div>");
    // The widened box stays in the description after writing, so code that reads it later gets 48
    // and not the line's own 50.
    EXPECT_FLOAT_EQ(info->y, 48) << "the box is widened in place";
}

// In the text flow sizes are shares of a surrounding width, capped by the shape's own size in rem:
// 300 points give at most 30.00rem. A horizontal line also gets a minimum width and an absolute
// position, which other shapes do not.
TEST(QdDocxRunPathWriter, SVGGraphicInTheTextFlow) {
    WordOptionsScope options(1);
    QdRef<QdDocxPathInfo> lineInfo = filledInfo(1);
    QdRef<QdDocxRunPath> line = makeRun(rectanglePath(50, 50, 300, 10).get(), lineInfo.get());
    line->kind = QdDocxRunPath::HorizontalLine;
    std::string html = htmlOf(line.get());
    EXPECT_EQ(between(html, "style=\"", "\""),
              "position: absolute;display: none;min-width: 24.00rem;margin-left: 7.99%;width: 50.34%;"
              "max-width: 30.00rem;max-height: 1.00rem;")
        << html;

    QdRef<QdDocxPathInfo> shapeInfo = filledInfo(0.25f);
    QdRef<QdDocxRunPath> shape = makeRun(rectanglePath(120, 300, 100, 80).get(), shapeInfo.get());
    // With a node rectangle the shares are taken from it: the left margin is (120 - 70) / 400 =
    // 12.5% and the width 100 / 400 = 25%.
    shape->nodeRect = QdRect{70, 280, 400, 100};
    html = htmlOf(shape.get());
    EXPECT_EQ(between(html, "style=\"", "\""),
              "display: inline-block;margin-left: 12.50%;width: 25.00%;max-width: 10.00rem;max-height: 8.00rem;")
        << html;
    EXPECT_NE(html.find("fill=\"#FF0000\" stroke=\"none\" fill-opacity=\"0.2500\""), std::string::npos) << html;

    QdDocxSectionProperties section;
    section.pageWidth = 400;
    section.marginLeft = 20;
    // Emptying the node rectangle makes the section the reference. The margin is then measured
    // from the page's left margin, (120 - 20) / 400 = 25%, and the width is again 100 / 400 of the
    // page.
    shape->nodeRect = QdRect{};
    shape->sectionPropertiesRef = &section;
    html = htmlOf(shape.get());
    EXPECT_EQ(between(html, "style=\"", "\""),
              "display: inline-block;margin-left: 25.00%;width: 25.00%;max-width: 10.00rem;max-height: 8.00rem;")
        << html;
}

}  // namespace

}  // namespace qd_docx_run_path_writer_test
