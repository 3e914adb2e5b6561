/*
 * Checks runs that draw their text as a shape: the VML for Word, the positioned div for HTML, the
 * bracketed plain text, and copying. The fixture makes a run from a description and a set of run
 * properties, and tests alter these before writing. A write context, when attached, supplies the
 * measurer that decides whether a substitute font is used. Writing is not free of side effects:
 * font fitting and capitals change the run itself, so the order of writes within a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocxFragments.h"
#include "WordOptionsScope.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdColor.h"

namespace qd_docx_run_text_path_test {

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Only the font "B" is installed.
class OnlyB : public QdTextMeasurer {
public:
    // The bold argument is ignored, and the comparison is exact, so "A" and the default font both
    // count as missing.
    bool isFontInstalled(const char* name, bool) const override { return strcmp(name, "B") == 0; }
};

class TextPathTest : public ::testing::Test {
protected:
    // The y of 100.5 shows the two scales: 100.50pt in the VML and 10.05rem in the HTML. A line
    // width is set, but stroked stays off, so no stroke weight appears until a test turns it on.
    QdRef<QdDocxRunTextPath> textPath(const char* text) {
        QdRef<QdDocxTextPathInfo> info = QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
        info->x = 72;
        info->y = 100.5f;
        info->width = 200;
        info->height = 40;
        info->filled = true;
        info->fillColor = QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(255, 0, 0, 255));
        info->lineWidth = 1;
        // A local passed by address: the run has to take its own copy of the properties, because
        // tests read and change them after this function has returned.
        QdDocxRunProperties properties = makeDefaultRunProperties();
        properties.size = 24;
        QdRef<QdDocxRunTextPath> path = QdRef<QdDocxRunTextPath>::adopt(
            new QdDocxRunTextPath(QdString::stringWithUTF8String(text), info.get(), &properties));
        // Gives a z-index of 3 * 1024 - 251657216 = -251654144 in Word and -999997 in HTML.
        path->drawingOrder = 3;
        return path;
    }

    // Written with `context` attached when one is given.
    std::string vml(QdDocxRunTextPath* path, QdDocxWriteContext* context = nullptr) {
        return xmlFragment([&](QdXMLFileWriter* writer) {
            if (context) writer->setAttachment(context);
            path->writeDocx(writer);
        });
    }

    std::string html(QdDocxRunTextPath* path, QdDocxWriteContext* context = nullptr) {
        return htmlFragment([&](QdHTMLFileWriter* writer) {
            if (context) writer->setAttachment(context);
            path->writeHTML(writer, false);
        });
    }

    QdAutoReleasePoolScope pool_;
};

TEST_F(TextPathTest, VMLShape) {
    QdRef<QdDocxRunTextPath> path = textPath("Big & bold");
    path->runProperties.bold = 1;
    path->runProperties.italic = 1;
    std::string xml = vml(path.get());
    EXPECT_TRUE(isWellFormedFragment(xml)) << xml;
    // Drops the run's opening in front of the picture; the closing w:r stays in the expected text
    // below.
    std::string pict = xml.substr(xml.find("<w:pict>"));
    // The shape's type is defined in front of it: a reader without the
    // definition drew no text at all.
    std::string shapeType = pict.substr(0, pict.find("<v:shape "));
    EXPECT_TRUE(
        shapeType.starts_with("<w:pict><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\""))
        << shapeType;
    EXPECT_TRUE(contains(shapeType, "<v:path textpathok=\"t\""));
    EXPECT_TRUE(contains(shapeType, "<v:textpath on=\"t\" fitshape=\"t\"/></v:shapetype>"));
    // What follows the type definition is compared whole, with the shape number masked. The
    // ampersand has to be escaped in the string attribute, and the quotes round the font name
    // inside the style attribute too.
    EXPECT_EQ(
        withoutShapeNumbers(pict.substr(shapeType.size()), "TextPath "),
        "<v:shape id=\"TextPath N\" o:spid=\"_x0000_t136\" type=\"#_x0000_t136\" "
        "style=\"position:absolute;left:0.00;text-align:left;margin-left:72.00pt;margin-top:100.50pt;"
        "width:200.00pt;height:40.00pt;mso-position-horizontal-relative:page;"
        "mso-position-vertical-relative:page;z-index:-251654144\" filled=\"t\" fillcolor=\"#FF0000\" "
        "stroked=\"f\"><o:extrusion v:ext=\"view\" autorotationcenter=\"t\"/>"
        "<v:textpath style=\"font-family:&quot;Times New Roman&quot;;font-weight:bold;font-style:italic;font-size:24pt;"
        "v-text-kern:t;mso-text-shadow:auto\" string=\"Big &amp; bold\"/>"
        "<w10:wrap anchorx=\"page\" anchory=\"page\"/></v:shape></w:pict></w:r>");
    // The picture must sit inside a w:r, as the outermost element.
    EXPECT_EQ(fragmentElementNames(xml).front(), "r");
}

TEST_F(TextPathTest, EveryShapeHasItsOwnId) {
    QdRef<QdDocxRunTextPath> path = textPath("a");
    // The same run written twice, with no context attached, still gets two different numbers.
    std::vector<std::string> ids = shapeIds(vml(path.get()) + vml(path.get()), "TextPath ");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(TextPathTest, TurnedMirroredTranslucentAndOutlined) {
    QdRef<QdDocxRunTextPath> path = textPath("x");
    QdDocxTextPathInfo* info = path->textPathInfo();
    // A negative width must not reach the style, where its absolute value of 200.00pt is written.
    info->width = -200;
    info->rotation = 90;
    info->flipX = info->flipY = true;
    info->opacity = 0.5f;
    info->stroked = true;
    info->lineWidth = 2;
    path->wrapMode = QdDocxRunPict::InFrontOfText;
    std::string xml = vml(path.get());
    EXPECT_TRUE(contains(xml, "width:200.00pt;"));
    // Both mirror flags share one flip property. In front of the text the z-index is 3 * 1024 +
    // 251659264 = 251662336.
    EXPECT_TRUE(contains(xml, "rotation:90;flip:x y;z-index:251662336\""));
    EXPECT_TRUE(contains(xml, "stroked=\"t\" strokeweight=\"2pt\" strokecolor=\"#FFFFFF\">"));
    // The suffix f counts 65536ths, of which an exact half would be 32768. The expected 32896
    // equals 128 * 257, which matches an opacity first rounded to 128 out of 255.
    EXPECT_TRUE(contains(xml, "<v:fill opacity=\"32896f\"/>"));
    info->flipY = false;
    EXPECT_TRUE(contains(vml(path.get()), "flip:x;z-index"));
}

TEST_F(TextPathTest, SubstituteFontAndCapitalsReachBothWriters) {
    OnlyB measurer;
    // The context refers to the measurer, so the measurer is declared first and outlives it.
    QdDocxWriteContext part(nullptr, 1, measurer);
    QdRef<QdDocxRunTextPath> path = textPath("title");
    // "A" is missing for this measurer and "B" is installed, which is the case where the
    // substitute takes over.
    setRecordText(path->runProperties.fontNames[0], "A");
    setRecordText(path->runProperties.substituteFontNames[0], "B");
    path->runProperties.allCaps = 1;
    std::string xml = vml(path.get(), &part);
    EXPECT_TRUE(contains(xml, "font-family:&quot;B&quot;;"));
    EXPECT_TRUE(contains(xml, "string=\"TITLE\""));
    // The capitals are now stored in the run, not merely written out. The HTML write below
    // therefore starts from a run that has already been fitted and capitalised, and a fresh run is
    // needed to test another measurer.
    EXPECT_STREQ(path->text()->UTF8String(), "TITLE");
    std::string page = html(path.get(), &part);
    EXPECT_TRUE(contains(page, "font-family:'B';"));
    EXPECT_TRUE(contains(page, ">TITLE</div>"));

    // A part written with another measurer fits with that one: the stand-in
    // has neither font, and the names stay.
    QdRef<QdDocxRunTextPath> unfitted = textPath("title");
    setRecordText(unfitted->runProperties.fontNames[0], "A");
    setRecordText(unfitted->runProperties.substituteFontNames[0], "B");
    EXPECT_TRUE(contains(vml(unfitted.get()), "font-family:&quot;A&quot;;"));
}

// A font name from the document stays inside the font-family value of the
// VML style: its quote, semicolon and line break add no property.
TEST_F(TextPathTest, FontNameCannotAddAVMLStyleProperty) {
    QdRef<QdDocxRunTextPath> path = textPath("x");
    setRecordText(path->runProperties.fontNames[0], "Evil\";rotation:90;\nflip:x");
    const std::string xml = vml(path.get());
    EXPECT_TRUE(isWellFormedFragment(xml)) << xml;
    // Two layers of escaping meet here: the quote gets a backslash for the style syntax, then
    // becomes an entity for the XML attribute. The semicolons may stay because they are inside the
    // quoted name, and the line break is removed.
    EXPECT_TRUE(contains(xml, "<v:textpath style=\"font-family:&quot;Evil\\&quot;;rotation:90;flip:x&quot;;font-size:"))
        << xml;
}

TEST_F(TextPathTest, TextAndHTML) {
    QdRef<QdDocxRunTextPath> path = textPath("a<b");
    // Plain text puts the run in square brackets and escapes nothing, whereas the HTML has to turn
    // the less-than sign into an entity.
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { path->writeText(writer, false); }), "[a<b]");
    path->runProperties.italic = 1;
    path->runProperties.underline = 1;
    path->textPathInfo()->rotation = 45;
    path->textPathInfo()->opacity = 0.25f;
    EXPECT_EQ(html(path.get()),
              "\n<div class=\"textpath\" style=\"left: 7.20rem;top: 10.05rem;width:  20.00rem;height: 4.00rem;"
              "font-family:'Times New Roman';font-style:italic;text-decoration:underline;color: #FF0000;"
              "transform:rotate(45deg);opacity:0.25;z-index: -999997;\">a&lt;b</div>");
    {
        // The inner block ends this scope before the next one opens, so the two layout modes do
        // not overlap. Mode 1 writes nothing for the run.
        WordOptionsScope flowing(1);
        EXPECT_EQ(html(path.get()), "");
    }
    WordOptionsScope other(2);
    // Mode 2 keeps the div but starts its style with the font: left, top, width and height are
    // gone.
    EXPECT_TRUE(html(path.get()).starts_with("\n<div class=\"textpath\" style=\"font-family:"));
}

TEST_F(TextPathTest, CopyHasItsOwnTextAndDescription) {
    QdRef<QdDocxRunTextPath> path = textPath("abc");
    path->sourceTag = 4;
    path->zIndex = 8;
    QdRef<QdDocxRunTextPath> copy = QdRef<QdDocxRunTextPath>::adopt(path->copy());
    EXPECT_STREQ(copy->className(), "QdDocxRunTextPath");
    EXPECT_STREQ(copy->text()->UTF8String(), "abc");
    // The text and the description are objects of the copy's own, while the fill colour inside the
    // description is shared.
    EXPECT_NE(copy->text(), path->text());
    ASSERT_NE(copy->textPathInfo(), nullptr);
    EXPECT_NE(copy->textPathInfo(), path->textPathInfo());
    EXPECT_FLOAT_EQ(copy->textPathInfo()->x, 72);
    EXPECT_EQ(copy->textPathInfo()->fillColor.get(), path->textPathInfo()->fillColor.get());
    EXPECT_EQ(copy->sourceTag, 4);
    // The place in the drawing order is not carried over, and the frame is empty as well; bounds
    // still answer because they come from the copied description.
    EXPECT_EQ(copy->zIndex, 0);
    EXPECT_FLOAT_EQ(copy->runProperties.size, 24);
    EXPECT_EQ(copy->bounds(), (QdRect{72, 100.5f, 200, 40}));
    EXPECT_EQ(copy->frame(), QdRect{});
}

// A run made without arguments must not trip the writers: bounds are all zero, the VML stays well
// formed, and the HTML still has a z-index.
TEST_F(TextPathTest, ARunWithoutDescriptionStillWritesAShape) {
    QdRef<QdDocxRunTextPath> path = QdRef<QdDocxRunTextPath>::adopt(new QdDocxRunTextPath());
    EXPECT_EQ(path->bounds(), QdRect{});
    EXPECT_TRUE(isWellFormedFragment(vml(path.get())));
    EXPECT_TRUE(contains(html(path.get()), "z-index: -999999;"));
}

}  // namespace

}  // namespace qd_docx_run_text_path_test
