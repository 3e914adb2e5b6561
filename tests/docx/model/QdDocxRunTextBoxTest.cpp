/*
 * Checks what a text box run writes as VML inside WordprocessingML, as HTML and as plain text, and
 * what its copies and helper queries return. The fixture builds a box from a description of its
 * place and size, a test changes a few fields, and a fragment helper returns the markup as a
 * string to compare. Stub paragraphs and sections supply the content, so the expected strings hold
 * little besides the box's own markup. Lengths appear in points in the VML and in rem, ten points
 * to one, in the HTML.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxFragments.h"
#include "WordOptionsScope.h"
#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxWriteContext.h"
#include "foundation/QdColor.h"
#include "foundation/QdNumber.h"

namespace qd_docx_run_text_box_test {

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A paragraph or section as the text box sees it: it writes its name and
// hands out its runs.
class FlowStub : public QdDocxObject, public QdDocxFlowContent {
public:
    // The run list starts empty, so a stub contributes no runs until a test adds some through
    // runs().
    explicit FlowStub(const char* name) : name_(name), runs_(QdRef<QdArray>::adopt(new QdArray())) {}

    void writeTextBoxDocx(QdXMLFileWriter* writer) override {
        writer->writeStartElementNS(kWordNamespace, "p");
        writer->writeCharacters(name_.c_str());
        writer->writeEndElement();
    }
    void writeTextBoxText(QdTextFileWriter* writer) override { writer->writeText(name_.c_str()); }
    void writeTextBoxHTML(QdHTMLFileWriter* writer) override {
        writer->writeStartElement("p");
        writer->writeText(false, name_.c_str(), false);
        writer->writeEndElement(false);
    }
    // Appends to the caller's array and leaves what it already holds, so several stubs can fill
    // one list in turn.
    void appendLineRuns(QdArray* runs) override { runs->addObjectsFromArray(runs_.get()); }
    // The anchor test depends on this number: a box at y 300 lands 300 - 250 = 50 points below its
    // paragraph.
    float anchorOriginY() const override { return 250; }

    QdArray* runs() { return runs_.get(); }

protected:
    // Protected because stubs are reference counted: none can live on the stack or be deleted
    // directly, and the last QdRef ends it.
    ~FlowStub() override = default;

private:
    std::string name_;
    QdRef<QdArray> runs_;
};

class TextBoxTest : public ::testing::Test {
protected:
    // The four lengths all differ, so a swapped pair shows in the expected strings. The drawing
    // order of 2 also reaches them: 2 * 1024 - 251657216 = -251655168 as the z-index in Word, and
    // -999998 in HTML.
    QdRef<QdDocxRunTextBox> textBox(float rotation = 0) {
        QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
        info->x = 100;
        info->y = 300;
        info->width = 50;
        info->height = 200;
        info->rotation = rotation;
        QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
        box->drawingOrder = 2;
        return box;
    }

    // The list has to keep a reference of its own: a caller may drop the returned one at the end
    // of its statement, while the box reads the stub later.
    QdRef<FlowStub> addFlow(QdArray* list, const char* name) {
        QdRef<FlowStub> flow = QdRef<FlowStub>::adopt(new FlowStub(name));
        list->addObject(flow.get());
        return flow;
    }

    // Written with `context` attached when one is given.
    std::string vml(QdDocxRunTextBox* box, QdDocxWriteContext* context = nullptr) {
        return xmlFragment([&](QdXMLFileWriter* writer) {
            // Must come before writeDocx, which draws on the context for the shape's id. The
            // writer is new for each call, so numbering that runs on over several boxes has to
            // live in the context.
            if (context) writer->setAttachment(context);
            box->writeDocx(writer);
        });
    }

    std::string html(QdDocxRunTextBox* box) {
        return htmlFragment([&](QdHTMLFileWriter* writer) { box->writeHTML(writer, false); });
    }

    // As a fixture member the pool is open before the test body starts and closes after the body's
    // own objects are gone, so autoreleased objects stay valid throughout.
    QdAutoReleasePoolScope pool_;
};

TEST_F(TextBoxTest, EmptyBoxWritesOneSmallParagraph) {
    QdRef<QdDocxRunTextBox> box = textBox();
    std::string xml = vml(box.get());
    EXPECT_TRUE(isWellFormedFragment(xml)) << xml;
    // Cuts off the run's opening and properties, which is why the expected string ends in a
    // closing w:r that it never opened. Without a w:pict in the output, substr would throw.
    std::string shape = xml.substr(xml.find("<w:pict>"));
    // Shape numbers are not fixed when no context is attached, so they are replaced by N first.
    // The w:sz value counts half points: 12 makes the empty paragraph 6 points high.
    EXPECT_EQ(withoutShapeNumbers(shape, "TextBox "),
              "<w:pict>" + kTextBoxShapeType +
                  "<v:shape id=\"TextBox N\" o:spid=\"_x0000_t202\" type=\"#_x0000_t202\" "
                  "style=\"position:absolute;left:0;text-align:left;mso-position-horizontal-relative:page;"
                  "margin-left:100pt;width:50pt;height:200pt;mso-position-vertical-relative:page;margin-top:300.00pt;"
                  "z-index:-251655168;mso-wrap-style:square;mso-wrap-distance-left:0pt;mso-wrap-distance-top:0pt;"
                  "mso-wrap-distance-right:0pt;mso-wrap-distance-bottom:0pt;v-text-anchor:top\" filled=\"f\" "
                  "stroked=\"f\"><v:textbox style=\"mso-fit-shape-to-text:t\" inset=\"0pt,0pt,0pt,0pt\">"
                  "<w:txbxContent><w:p><w:pPr><w:rPr><w:sz w:val=\"12\"/><w:szCs w:val=\"12\"/></w:rPr></w:pPr></w:p>"
                  "</w:txbxContent></v:textbox><w10:wrap anchorx=\"page\" anchory=\"page\"/></v:shape></w:pict></w:r>");
}

TEST_F(TextBoxTest, ABoxOfFixedSizeDoesNotGrowWithItsText) {
    QdRef<QdDocxRunTextBox> box = textBox();
    // The default asks Word to fit the shape to its text; clearing the flag drops the whole style
    // attribute from v:textbox, and a copy must carry the cleared flag along.
    box->growsWithText = 0;
    const std::string xml = vml(box.get());
    EXPECT_TRUE(isWellFormedFragment(xml)) << xml;
    EXPECT_TRUE(contains(xml, "<v:textbox inset=\"0pt,0pt,0pt,0pt\">")) << xml;
    EXPECT_FALSE(contains(xml, "fit-shape-to-text")) << xml;
    EXPECT_EQ(QdRef<QdDocxRunTextBox>::adopt(box->copy())->growsWithText, 0);
}

// The description's x and y name a corner that moves with the turn, so the written margins are
// shifted. At 270 degrees the top is y less the height, 300 - 200 = 100; at 180 the left is x less
// the width, 100 - 50 = 50.
TEST_F(TextBoxTest, RotationPlacesTheBoxAndTurnsItsText) {
    QdRef<QdDocxRunTextBox> turned = textBox(270);
    std::string xml = vml(turned.get());
    EXPECT_TRUE(contains(xml,
                         "margin-left:100pt;margin-top:100pt;width:50pt;height:200pt;"
                         "mso-position-vertical-relative:page;z-index"));
    EXPECT_TRUE(contains(xml, "style=\"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top\""));
    QdRef<QdDocxRunTextBox> upsideDown = textBox(180);
    xml = vml(upsideDown.get());
    EXPECT_TRUE(contains(xml, "margin-left:50pt;margin-top:300pt;"));
    EXPECT_TRUE(contains(xml, "rotation:180;mso-wrap-edited:f;mso-wrap-style:square;"));
    EXPECT_TRUE(contains(xml, "layout-flow:horizontal;mso-layout-flow-alt:left-to-right"));
    QdRef<QdDocxRunTextBox> quarter = textBox(90);
    // A quarter turn of 90 degrees is the plain vertical flow; 270 needs the additional
    // bottom-to-top setting, and 180 stays horizontal with a rotation of the shape.
    EXPECT_TRUE(contains(vml(quarter.get()), "style=\"layout-flow:vertical\""));
}

TEST_F(TextBoxTest, AnchoredBoxIsPlacedFromItsParagraph) {
    QdRef<QdDocxRunTextBox> box = textBox();
    QdRef<FlowStub> paragraph = QdRef<FlowStub>::adopt(new FlowStub("anchor"));
    box->anchorParagraph = paragraph.get();
    // Both the reference and the offset change: the margin is 300 - 250 = 50 and is measured from
    // the paragraph instead of the page.
    EXPECT_TRUE(contains(vml(box.get()), "height:200pt;mso-position-vertical-relative:paragraph;margin-top:50pt;"));
}

TEST_F(TextBoxTest, FrameWithDashedBorderAndInsets) {
    QdRef<QdDocxRunTextBox> box = textBox();
    QdDocxTextBoxInfo* info = box->textBoxInfo();
    info->filled = info->stroked = true;
    info->fillColor = QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(0, 0, 255, 255));
    info->lineWidth = 1;
    info->dashPattern = QdRef<QdArray>::adopt(new QdArray());
    info->dashPattern->addDouble(3);
    info->dashPattern->addDouble(3);
    info->dashPhase = 2;
    // The fraction is lost in the wrap distance, where 7.2 is written as 7pt.
    info->insetLeft = 7.2f;
    std::string xml = vml(box.get());
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_TRUE(contains(xml, "mso-wrap-distance-left:7pt;"));
    // No line colour was given, and the stroke is then written as white. The pattern of 3 on and 3
    // off becomes the named style "dash", with the phase in an attribute of its own.
    EXPECT_TRUE(contains(xml,
                         "filled=\"t\" fillcolor=\"#0000FF\" stroked=\"t\" strokeweight=\"1pt\" "
                         "strokecolor=\"#FFFFFF\"><v:stroke dashstyle=\"dash\" dashPhase=\"2\"/><v:textbox"));
}

TEST_F(TextBoxTest, ContentComesFromSectionsElseParagraphs) {
    QdRef<QdDocxRunTextBox> box = textBox();
    addFlow(box->paragraphs.get(), "first");
    addFlow(box->paragraphs.get(), "second");
    // The stubs appear in the order they were added, with nothing between them.
    EXPECT_TRUE(contains(vml(box.get()), "<w:txbxContent><w:p>first</w:p><w:p>second</w:p></w:txbxContent>"));
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { box->writeText(writer, false); }), "{firstsecond}");
    // One section is enough to hide the paragraphs: they stay in their list, but none of the
    // writers shows them any more.
    addFlow(box->sections.get(), "section");
    EXPECT_TRUE(contains(vml(box.get()), "<w:txbxContent><w:p>section</w:p></w:txbxContent>"));
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { box->writeText(writer, false); }), "{section}");
    EXPECT_TRUE(contains(html(box.get()), "<div class=\"textbox-content\">\n\t\t<p>section</p>\n\t</div>"));
}

TEST_F(TextBoxTest, CollectedRunsFollowTheContent) {
    QdRef<QdDocxRunTextBox> box = textBox();
    // An empty box still returns an array, so callers can ask for its count without a null check.
    EXPECT_EQ(box->collectSectionRuns()->count(), 0);
    QdRef<QdDocxRun> a = QdRef<QdDocxRun>::adopt(new QdDocxRun());
    QdRef<QdDocxRun> b = QdRef<QdDocxRun>::adopt(new QdDocxRun());
    addFlow(box->paragraphs.get(), "p")->runs()->addObject(a.get());
    QdRef<QdArray> runs = box->collectSectionRuns();
    ASSERT_EQ(runs->count(), 1);
    EXPECT_EQ(runs->objectAtIndex(0), a.get());
    // Here too the section replaces the paragraph as the source, so the second collection holds b
    // alone and not a and b.
    addFlow(box->sections.get(), "s")->runs()->addObject(b.get());
    runs = box->collectSectionRuns();
    ASSERT_EQ(runs->count(), 1);
    EXPECT_EQ(runs->objectAtIndex(0), b.get());
}

TEST_F(TextBoxTest, HTMLByLayoutMode) {
    QdRef<QdDocxRunTextBox> box = textBox(90);
    QdDocxTextBoxInfo* info = box->textBoxInfo();
    info->stroked = true;
    info->lineWidth = 0.5f;
    info->insetTop = info->insetLeft = info->insetBottom = info->insetRight = 2;
    // With 24 points of height the box is 2.40rem high, and the empty paragraph inside takes the
    // same 2.40rem as its font size.
    info->height = 24;
    EXPECT_EQ(
        html(box.get()),
        "\n<div class=\"textbox\" style=\"border: 0.50pt solid #FFFFFF;padding: 2pt 2pt 2pt 2pt;"
        "left: 5.00rem;top: 30.00rem;width:  5.00rem;height: 2.40rem;writing-mode: vertical-rl; "
        "direction:rtl;z-index: -999998;\">\n\t<div class=\"textbox-content\">\n\t\t<p style=\"font-size: 2.40rem;\">"
        "</p>\n\t</div>\n</div>");
    // At 90 degrees the left edge was (100 - 50) / 10 = 5.00rem and the top 30.00rem. At 180 the
    // left stays so, but the top becomes (300 + 24) / 10 = 32.40rem, and a CSS transform does the
    // turning.
    info->rotation = 180;
    EXPECT_TRUE(contains(html(box.get()),
                         "left: 5.00rem;top: 32.40rem;width:  5.00rem;height: 2.40rem;"
                         "writing-mode: horizontal-tb;transform: rotate(180deg);z-index"));
    // In this layout mode the box is still written but hidden, and its place, size and turn are
    // left out.
    WordOptionsScope flowing(1);
    EXPECT_TRUE(contains(html(box.get()), "padding: 2pt 2pt 2pt 2pt;display:none;z-index: -999998;\""));
}

TEST_F(TextBoxTest, CopySharesTheContentAndCopiesTheDescription) {
    QdRef<QdDocxRunTextBox> box = textBox(90);
    box->sourceTag = 3;
    box->isPaintedFill = 1;
    box->isRecognized = 1;
    box->textBoxInfo()->dashPattern = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdDocxRunTextBox> copy = QdRef<QdDocxRunTextBox>::adopt(box->copy());
    EXPECT_STREQ(copy->className(), "QdDocxRunTextBox");
    // Both boxes point at the same lists, so content added through one shows up in the other. The
    // description is a separate object, and changing its rotation or size on a copy leaves the
    // first box alone.
    EXPECT_EQ(copy->paragraphs.get(), box->paragraphs.get());
    EXPECT_EQ(copy->sections.get(), box->sections.get());
    ASSERT_NE(copy->textBoxInfo(), nullptr);
    EXPECT_NE(copy->textBoxInfo(), box->textBoxInfo());
    EXPECT_FLOAT_EQ(copy->textBoxInfo()->rotation, 90);
    // The new description is shallow: it refers to the same pattern array, so changing the array
    // in place would reach both boxes.
    EXPECT_EQ(copy->textBoxInfo()->dashPattern.get(), box->textBoxInfo()->dashPattern.get());
    EXPECT_EQ(copy->sourceTag, 3);
    EXPECT_EQ(copy->isPaintedFill, 1);
    EXPECT_EQ(copy->isRecognized, 1);
    // Bounds are the description's raw numbers: the quarter turn does not shift x by the width as
    // it does in the written margins.
    EXPECT_EQ(copy->bounds(), (QdRect{100, 300, 50, 200}));
}

TEST_F(TextBoxTest, DominantRotation) {
    // The parameter type is spelled out because a braced list gives an auto parameter nothing to
    // deduce from.
    auto rotationOf = [&](std::initializer_list<float> rotations) {
        QdRef<QdArray> boxes = QdRef<QdArray>::adopt(new QdArray());
        for (float rotation : rotations) boxes->addObject(textBox(rotation).get());
        return dominantTextBoxRotation(boxes.get());
    };
    EXPECT_EQ(rotationOf({90, 90, 90, 0, 0}), 90);
    // A tie of two against two yields 90 here.
    EXPECT_EQ(rotationOf({90, 90, 180, 180}), 90);
    EXPECT_EQ(rotationOf({270, 268, 180}), 270);
    EXPECT_EQ(rotationOf({-90, 0}), 0);
    EXPECT_EQ(rotationOf({}), 0);
    // No list and an empty list both answer 0, the same as upright text.
    EXPECT_EQ(dominantTextBoxRotation(nullptr), 0);
}

TEST_F(TextBoxTest, PictureZIndexByWrapMode) {
    QdRef<QdDocxRunTextBox> box = textBox();
    box->drawingOrder = 3;
    // The drawing order is multiplied by 1024, then moved far below or far above zero by the wrap
    // mode; without a wrap mode the bare order of 3 is used in Word and HTML alike.
    EXPECT_EQ(box->wordZIndex(), 3072 - 251657216);
    box->wrapMode = QdDocxRunPict::InFrontOfText;
    EXPECT_EQ(box->wordZIndex(), 3072 + 251659264);
    box->wrapMode = 0;
    EXPECT_EQ(box->wordZIndex(), 3);
    EXPECT_EQ(box->htmlZIndex(), 3);
}

// Ids are unique across the pages of a document, and a page written again
// (another run, another thread) gets the same ones.
TEST_F(TextBoxTest, EveryBoxOfADocumentHasItsOwnRepeatableId) {
    QdRef<QdDocxRunTextBox> first = textBox();
    QdRef<QdDocxRunTextBox> second = textBox();
    // The part of the page at `position` holding the boxes.
    auto partIds = [this](int32_t position, const std::vector<QdDocxRunTextBox*>& boxes) {
        // A new context for each call, so equal ids for page one can come only from the position
        // and the order of the boxes, not from a counter left over from an earlier call.
        QdDocxWriteContext context(nullptr, position);
        std::string xml;
        for (QdDocxRunTextBox* box : boxes) xml += vml(box, &context);
        return shapeIds(xml, "TextBox ");
    };
    std::vector<std::string> pageOne = partIds(1, {first.get(), second.get()});
    std::vector<std::string> pageTwo = partIds(2, {first.get()});
    std::vector<std::string> pageOneAgain = partIds(1, {first.get(), second.get()});
    ASSERT_EQ(pageOne.size(), 2u);
    ASSERT_EQ(pageTwo.size(), 1u);
    EXPECT_NE(pageOne[0], pageOne[1]);
    EXPECT_NE(pageTwo[0], pageOne[0]);
    EXPECT_NE(pageTwo[0], pageOne[1]);
    EXPECT_EQ(pageOneAgain, pageOne);
}

}  // namespace

}  // namespace qd_docx_run_text_box_test
