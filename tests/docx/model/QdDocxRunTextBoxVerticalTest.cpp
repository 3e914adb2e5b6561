// Text boxes of vertical writing: written with the vertical flow of text
// turned a quarter turn, but upright, and never taken for turned text.
#include <gtest/gtest.h>

#include <string>

#include "DocxFragments.h"
#include "docx/model/QdDocxRunTextBox.h"

namespace qd_docx_run_text_box_vertical_test {

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The same shape of description serves both kinds of box, so a test that passes 90 with either
// flag shows the effect of verticalWriting alone. There is no fixture here, and the tests open
// their own pool.
QdRef<QdDocxRunTextBox> textBox(float rotation, bool verticalWriting) {
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->x = 410;
    info->y = 92;
    info->width = 100;
    info->height = 130;
    info->rotation = rotation;
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    box->verticalWriting = verticalWriting;
    return box;
}

TEST(VerticalTextBoxTest, FlowsDownItsColumnsInWordAndUprightInHTML) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxRunTextBox> box = textBox(90, true);
    const std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { box->writeDocx(writer); });
    EXPECT_TRUE(isWellFormedFragment(xml));
    // At 90 degrees x marks the right edge, so the left margin is 410 - 100 = 310, while the top
    // stays at 92.
    EXPECT_TRUE(contains(xml, "margin-left:310pt;margin-top:92pt;width:100pt;height:130pt;")) << xml;
    EXPECT_TRUE(contains(xml, "<v:textbox style=\"layout-flow:vertical\"")) << xml;
    // Upright columns read downwards: no flow reversed in HTML either.
    const std::string html = htmlFragment([&](QdHTMLFileWriter* writer) { box->writeHTML(writer, false); });
    EXPECT_TRUE(contains(html, "writing-mode: vertical-rl;z-index")) << html;
    QdRef<QdDocxRunTextBox> turned = textBox(90, false);
    EXPECT_TRUE(contains(htmlFragment([&](QdHTMLFileWriter* writer) { turned->writeHTML(writer, false); }),
                         "writing-mode: vertical-rl; direction:rtl;"));
}

TEST(VerticalTextBoxTest, IsNotTakenForTurnedTextAndSurvivesACopy) {
    QdAutoReleasePoolScope pool;
    QdRef<QdArray> boxes = QdRef<QdArray>::adopt(new QdArray());
    for (int i = 0; i < 3; ++i) boxes->addObject(textBox(90, true).get());
    boxes->addObject(textBox(0, false).get());
    // The three vertical boxes outnumber the upright one, yet the answer is 0: their 90 degrees
    // are not counted as a turn.
    EXPECT_EQ(dominantTextBoxRotation(boxes.get()), 0);
    boxes->addObject(textBox(270, false).get());
    boxes->addObject(textBox(270, false).get());
    // Two boxes at 270 beat the single upright one. Counted as 90, the vertical boxes would win
    // with three; counted as upright, they would make it four against two. They are left out of
    // the vote.
    EXPECT_EQ(dominantTextBoxRotation(boxes.get()), 270);

    QdRef<QdDocxRunTextBox> box = textBox(90, true);
    QdRef<QdDocxRunTextBox> copy = QdRef<QdDocxRunTextBox>::adopt(box->copy());
    EXPECT_TRUE(copy->verticalWriting);
}

}  // namespace

}  // namespace qd_docx_run_text_box_vertical_test
