/*
 * Checks how a picture run is copied, measured and written as Word markup. Each run test starts
 * from a picture placed in a given box, sets fields on the run or on the image description it
 * holds, and then looks at the copy, the frame or the written fragment. The markup version passed
 * to the writer picks the form: 2006 gives VML, 2007 gives a DrawingML anchor, and 2010 gives a
 * run with its properties and no picture. Fragments are compared literally where the exact text
 * matters and parsed under a root element where namespaces and element order matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommaDecimalLocale.h"
#include "DocxFragments.h"
#include "PictureRunFixture.h"
#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxImageInfo.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxValueNames.h"

namespace qd_docx_run_image_test {

namespace {

// The picture writers also name relationships (r) and DrawingML anchors (wp),
// which the page part binds with the rest.
const char* const kImagePrefixes[][2] = {{"w", kWordNamespace},          {"v", kVMLNamespace},
                                         {"o", kOfficeNamespace},        {"w10", kWordVMLNamespace},
                                         {"r", kRelationshipsNamespace}, {"wp", kWordDrawingNamespace}};

// Writes the run alone, without the document around it. The prefixes are bound on the writer, so
// the markup can use them although the fragment has no root element that declares them.
std::string imageFragment(QdDocxRunImage* run, int markupVersion) {
    return writeFragment<QdXMLFileWriter>([&](QdXMLFileWriter* writer) { run->writeDocxMarkup(writer, markupVersion); },
                                          [](QdXMLFileWriter* writer) {
                                              for (const auto& binding : kImagePrefixes)
                                                  writer->setPrefix(binding[0], binding[1]);
                                              writer->pushNamespaceScope();
                                          });
}

// The fragment uses prefixes that it does not declare, so it is wrapped in a root that binds the
// same table. A prefix missing from the table, such as the a and pic of DrawingML, has to be
// declared by the fragment itself.
ParsedXML parseImageFragment(const std::string& fragment) {
    std::string document = "<root";
    for (const auto& binding : kImagePrefixes) {
        document += std::string(" xmlns:") + binding[0] + "=\"" + binding[1] + "\"";
    }
    return parseXML(document + ">" + fragment + "</root>", true);
}

// The part of the text from the first `start` to the end of the last `end`.
std::string between(const std::string& text, const std::string& start, const std::string& end) {
    size_t from = text.find(start);
    // Searching for the last end keeps repeated or nested elements of the same name inside the
    // result. Both delimiters are part of the returned text, and if either is missing the result
    // is empty.
    size_t to = text.rfind(end);
    if (from == std::string::npos || to == std::string::npos) return "";
    return text.substr(from, to + end.size() - from);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A paragraph as an anchored picture sees it: its text box starts at 250
// once its space before is taken off.
class AnchorStub : public QdDocxObject, public QdDocxFlowContent {
public:
    void writeTextBoxDocx(QdXMLFileWriter*) override {}
    void writeTextBoxText(QdTextFileWriter*) override {}
    void writeTextBoxHTML(QdHTMLFileWriter*) override {}
    void appendLineRuns(QdArray*) override {}
    float anchorOriginY() const override { return 250; }

protected:
    // With a protected destructor the stub cannot live on the stack or be deleted directly; tests
    // hold it through a QdRef, which works because it is also a QdDocxObject.
    ~AnchorStub() override = default;
};

// A picture as the page parser leaves it: behind the text, faded, turned a
// quarter and mirrored, with its file, identifier and relationship.
QdRef<QdDocxRunImage> fadedTurnedPicture() {
    // The fractions in the box are deliberate test values: they show which outputs round and which
    // keep decimals. The expected strings below depend on these numbers, for example zIndex 4
    // appears as index 5 and 320.25 as the top edge, so a change here changes several tests.
    QdRef<QdDocxRunImage> run = imageRunIn({100.4f, 320.25f, 50, 80});
    QdDocxImageInfo* info = run->imageInfo();
    info->rotation = 90;
    info->flipX = 1;
    info->opacity = 0.6f;
    run->zIndex = 4;
    run->drawingOrder = 3;
    run->imageFile = stringOf("/work/.out/tempMedia/IMG_Im1_ABC.PNG");
    run->imageID = stringOf("Im1");
    run->relationshipID = stringOf("rId7");
    return run;
}

// The source gets values that differ from what a new description holds, so a field forgotten by
// copy() would show up as a mismatch.
TEST(QdDocxImageInfo, CopyTakesEveryFieldButTheSoftMaskMark) {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo());
    info->x = 1;
    info->width = 30;
    info->opacity = 0.5f;
    QdRef<QdString> name = stringOf("Im3");
    info->setImageID(name.get());
    info->setFileName(name.get());
    info->pixelWidth = 640;
    info->pixelHeight = 480;
    // This mark is the exception: the copy is expected to read 0 although the source has 1.
    info->fromSoftMask = 1;
    info->rotation = 45;
    info->flipY = 1;
    info->hres = 300;
    info->corners[2] = {7, 8};

    QdRef<QdDocxImageInfo> copy = QdRef<QdDocxImageInfo>::adopt(info->copy());
    EXPECT_STREQ(copy->className(), "QdDocxImageInfo");
    EXPECT_EQ(copy->box(), info->box());
    EXPECT_FLOAT_EQ(copy->opacity, 0.5f);
    // The pointers must differ while the text is equal: the copy has its own string objects, so
    // changing one description's identifier cannot reach the other.
    EXPECT_NE(copy->imageID(), name.get());
    EXPECT_STREQ(copy->imageID()->UTF8String(), "Im3");
    EXPECT_STREQ(copy->fileName()->UTF8String(), "Im3");
    EXPECT_EQ(copy->pixelWidth, 640);
    EXPECT_EQ(copy->pixelHeight, 480);
    EXPECT_EQ(copy->fromSoftMask, 0);
    EXPECT_FLOAT_EQ(copy->rotation, 45);
    EXPECT_EQ(copy->flipY, 1);
    EXPECT_DOUBLE_EQ(copy->hres, 300);
    // vres was never set on the source, so 72 is the value a new description starts with, next to
    // the 300 set for hres.
    EXPECT_DOUBLE_EQ(copy->vres, 72);
    EXPECT_EQ(copy->corners[2], (QdPoint{7, 8}));
}

// Fields that describe the picture and its place in the page order survive the copy. Those that
// tie it to a paragraph or a layer go back to their starting values: the anchor becomes null,
// drawingOrder falls from 3 to 1, zSpan from 3 to 1, and the wrap mode returns to behind the text.
TEST(QdDocxRunImage, CopyKeepsPlacementAndStringsButNotTheAnchoring) {
    QdRef<QdDocxRunImage> run = fadedTurnedPicture();
    QdRef<AnchorStub> anchor = QdRef<AnchorStub>::adopt(new AnchorStub());
    // The run gets a plain pointer to the stub, so the local reference has to stay alive for as
    // long as the run may use it.
    run->anchorParagraph = anchor.get();
    run->wrapMode = QdDocxRunPict::InFrontOfText;
    run->sourceTag = 9;
    run->zSpan = 3;

    QdRef<QdDocxRunImage> copy = QdRef<QdDocxRunImage>::adopt(run->copy());
    EXPECT_STREQ(copy->className(), "QdDocxRunImage");
    EXPECT_EQ(copy->zIndex, 4);
    EXPECT_EQ(copy->firstZIndex, 4);
    EXPECT_EQ(copy->sourceTag, 9);
    EXPECT_EQ(copy->zSpan, 1);
    EXPECT_EQ(copy->anchorParagraph, nullptr);
    EXPECT_EQ(copy->drawingOrder, 1);
    EXPECT_EQ(copy->wrapMode, QdDocxRunPict::BehindText);
    ASSERT_NE(copy->imageInfo(), nullptr);
    // The image description is duplicated as well, so turning or fading the copy leaves the
    // original picture as it was.
    EXPECT_NE(copy->imageInfo(), run->imageInfo());
    EXPECT_FLOAT_EQ(copy->imageInfo()->rotation, 90);
    for (auto [copied, original] :
         {std::pair{copy->imageFile.get(), run->imageFile.get()}, std::pair{copy->imageID.get(), run->imageID.get()},
          std::pair{copy->relationshipID.get(), run->relationshipID.get()}}) {
        EXPECT_NE(copied, original);
        EXPECT_TRUE(copied->isEqualToString(original));
    }
}

TEST(QdDocxRunImage, TurnedPictureAnswersItsTurnedOutlineAsFrame) {
    // 50 wide and 80 high, turned a quarter about its top-left corner at
    // (200, 300): it covers 80 x 50 to the left of that corner.
    QdRef<QdDocxRunImage> run = imageRunIn({200, 300, 50, 80});
    QdDocxImageInfo* info = run->imageInfo();
    // The matrix maps the unit square to the picture's outline. Its corners land on (200, 300),
    // (200, 350), (120, 300) and (120, 350), which span x 120 to 200 and y 300 to 350, hence the
    // frame {120, 300, 80, 50}.
    info->transform = QdMatrix{0, 50, -80, 0, 200, 300};
    // While rotation is 0 the matrix is ignored and the plain box is the frame.
    EXPECT_EQ(run->frame(), (QdRect{200, 300, 50, 80}));
    info->rotation = 90;
    EXPECT_EQ(run->frame(), (QdRect{120, 300, 80, 50}));
    EXPECT_EQ(run->bounds(), QdRect{});
    // A negative angle does not take the outline from the matrix either; the frame is the plain
    // box again.
    info->rotation = -90;
    EXPECT_EQ(run->frame(), (QdRect{200, 300, 50, 80}));
}

// With an anchor the vertical position is relative to the paragraph: 320.25 less the stub's origin
// of 250 is 70.25, written as 70pt without its fraction. The horizontal position stays relative to
// the page at 100.40pt. The alternative text shows the file's name without its folders, and an
// index one above zIndex.
TEST(QdDocxRunImage, VMLOfAFadedTurnedPictureAnchoredToAParagraph) {
    QdRef<QdDocxRunImage> run = fadedTurnedPicture();
    QdRef<AnchorStub> anchor = QdRef<AnchorStub>::adopt(new AnchorStub());
    run->anchorParagraph = anchor.get();
    const std::string xml = imageFragment(run.get(), 2006);
    ASSERT_TRUE(parseImageFragment(xml).ok) << xml;
    EXPECT_EQ(between(xml, "<w:pict>", "</w:pict>"),
              "<w:pict><v:shape type=\"#_x0000_t75\" alt=\"Image, Index(5), Rect(100, 320, 50, 80), "
              "File(IMG_Im1_ABC.PNG)\" filled=\"false\" stroked=\"false\" style=\"position:absolute;"
              "width:50.00pt;height:80.00pt;rotation:90;flip:x;z-index:-251654144;"
              "mso-position-horizontal-relative:page;margin-left:100.40pt;"
              "mso-position-vertical-relative:paragraph;margin-top:70pt;\">"
              "<v:imagedata r:id=\"rId7\" o:title=\"Im1\" gain=\"34078f\" blacklevel=\"11796f\"/>"
              "<v:fill opacity=\"39475f\"/></v:shape></w:pict>");
}

// Optional parts are left out rather than written empty: no alt without a file name, no r:id
// without a relationship, no rotation at angle 0. The title is the exception and appears as an
// empty string. Without an anchor the top margin is measured from the page.
TEST(QdDocxRunImage, VMLOfAPictureWithoutFileOrIdentifiers) {
    // Under a locale with a decimal comma, 12.5 must still be written as 12.50pt, since a comma
    // would not be a valid length in the style attribute.
    CommaDecimalLocale locale;
    QdRef<QdDocxRunImage> run = imageRunIn({10, 12.5f, 20, 30});
    QdDocxImageInfo* info = run->imageInfo();
    info->flipX = 1;
    info->flipY = 1;
    info->wrapKind = 1;
    run->drawingOrder = 2;
    run->wrapMode = QdDocxRunPict::InFrontOfText;
    run->imageFile = stringOf("");
    const std::string xml = imageFragment(run.get(), 2006);
    ASSERT_TRUE(parseImageFragment(xml).ok) << xml;
    EXPECT_EQ(between(xml, "<w:pict>", "</w:pict>"),
              "<w:pict><v:shape type=\"#_x0000_t75\" filled=\"false\" stroked=\"false\" style=\"position:absolute;"
              "width:20.00pt;height:30.00pt;flip:x y;z-index:251661312;"
              "mso-position-horizontal-relative:page;margin-left:10.00pt;"
              "mso-position-vertical-relative:page;margin-top:12.50pt;\">"
              "<v:imagedata o:title=\"\"/><w10:wrap type=\"topAndBottom\"/></v:shape></w:pict>");
}

TEST(QdDocxRunImage, WritesOnlyTheRunOutsideVMLAndDrawingML) {
    QdRef<QdDocxRunImage> run = fadedTurnedPicture();
    // The general Word version constant has to give the same markup as 2006, that is the VML form.
    EXPECT_EQ(imageFragment(run.get(), 2006), imageFragment(run.get(), wordVersion));
    const std::vector<std::string> names = fragmentElementNames(imageFragment(run.get(), 2010));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "r");
    EXPECT_EQ(names[1], "rPr");
    for (const char* picture : {"pict", "drawing"}) {
        EXPECT_EQ(std::count(names.begin(), names.end(), picture), 0) << picture;
    }
    // A picture adds nothing to plain text output, not even a line break.
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { run->writeText(writer, true); }), "");
}

// Lengths are in EMU, 12700 to the point: 100.4 becomes 1275080, 320.25 becomes 4067175, and the
// 50 by 80 box becomes 635000 by 1016000. Angles are in 60000ths of a degree, so 90 gives 5400000.
TEST(QdDocxRunImage, DrawingMLAnchorOfAFadedTurnedPicture) {
    QdRef<QdDocxRunImage> run = fadedTurnedPicture();
    run->imageInfo()->flipY = 1;
    const std::string xml = imageFragment(run.get(), 2007);
    ParsedXML parsed = parseImageFragment(xml);
    ASSERT_TRUE(parsed.ok) << parsed.error << " in " << xml;
    // The elements from the picture on, after the run's properties.
    std::string names;
    // Element 0 is the root added for parsing. Collection starts at the drawing element and then
    // takes everything after it, so the list also fixes the order that the schema asks for.
    for (size_t i = 1; i < parsed.elements.size(); ++i) {
        // Parsed names have the form namespace|name. For a name without a bar, find gives npos,
        // which wraps to 0 when 1 is added, and the whole name is kept.
        std::string name = parsed.elements[i].substr(parsed.elements[i].find('|') + 1);
        if (name == "drawing" || !names.empty()) names += name + " ";
    }
    EXPECT_EQ(names,
              "drawing anchor simplePos positionH posOffset positionV posOffset extent effectExtent wrapNone docPr "
              "cNvGraphicFramePr graphicFrameLocks graphic graphicData pic nvPicPr cNvPr cNvPicPr blipFill blip "
              "alphaModFix stretch fillRect spPr xfrm off ext prstGeom avLst ");
    // Behind the text by behindDoc; DrawingML's relative height is unsigned.
    EXPECT_TRUE(contains(xml, "relativeHeight=\"251662336\" behindDoc=\"1\"")) << xml;
    EXPECT_TRUE(contains(xml, "<wp:positionH relativeFrom=\"page\"><wp:posOffset>1275080</wp:posOffset>")) << xml;
    EXPECT_TRUE(contains(xml, "<wp:positionV relativeFrom=\"page\"><wp:posOffset>4067175</wp:posOffset>")) << xml;
    EXPECT_TRUE(contains(xml, "<wp:extent cx=\"635000\" cy=\"1016000\"/>")) << xml;
    // Both identifiers in the drawing are zIndex plus one, here 5, the same number as in the VML
    // alternative text.
    EXPECT_TRUE(contains(xml, "<wp:docPr id=\"5\" name=\"Im1\"/>")) << xml;
    EXPECT_TRUE(contains(xml, "r:embed=\"rId7\" cstate=\"print\"><a:alphaModFix amt=\"36000\"/>")) << xml;
    EXPECT_TRUE(contains(xml, "<a:xfrm rot=\"5400000\" flipH=\"1\" flipV=\"1\">")) << xml;
    EXPECT_TRUE(contains(xml, "<pic:cNvPr id=\"5\" name=\"Image 5\"/>")) << xml;
}

}  // namespace

}  // namespace qd_docx_run_image_test
