#include <gtest/gtest.h>

#include <string>

#include "LayoutFixture.h"
#include "QdAutoReleasePool.h"
#include "QdDocxPage.h"
#include "QdDocxPageSection.h"
#include "QdDocxProperty.h"
#include "QdDocxRunTextBox.h"
#include "QdDocxTextBoxLayout.h"
#include "model/DocxFragments.h"

namespace {

class TextBoxLayoutTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

TEST_F(TextBoxLayoutTest, TextSetApartBecomesALaidOutTextBox) {
    // The two lines of a label printed up the side of the page, as the page
    // parser collects rotated text, drawn after other things on the page.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Draft for review" 20 300 80 10 Arial 9 z=7
        "not for release"  20 312 75 10 Arial 9 z=8
    )");
    page->nextTextBoxNumber = 4;
    auto* first = static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(0));
    first->sourceTag = 11;
    QdRef<QdArray> runs = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->textRuns.get()));
    QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(runs.get(), page.get());
    ASSERT_TRUE(box);

    QdDocxTextBoxInfo* info = box->textBoxInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->x, 18);
    EXPECT_FLOAT_EQ(info->y, 298);
    EXPECT_FLOAT_EQ(info->width, 84);
    EXPECT_FLOAT_EQ(info->height, 26);
    EXPECT_FLOAT_EQ(info->lineWidth, 1);
    EXPECT_FLOAT_EQ(info->opacity, 1);
    EXPECT_FALSE(info->filled);
    EXPECT_FALSE(info->stroked);
    EXPECT_EQ(box->zIndex, 7);
    EXPECT_EQ(box->sourceTag, 11);
    EXPECT_EQ(box->drawingOrder, 4);
    EXPECT_EQ(page->nextTextBoxNumber, 5);

    // One region section of the page, assembled without a final section.
    ASSERT_EQ(box->sections->count(), 1);
    auto* section = static_cast<QdDocxPageSection*>(box->sections->objectAtIndex(0));
    EXPECT_EQ(section->page, page.get());
    EXPECT_EQ(section->regionKind, QdDocxPageSection::TextBoxRegion);
    EXPECT_EQ(section->sectionProperties.type, 6);
    EXPECT_FLOAT_EQ(section->sectionProperties.marginLeft, 18);
    EXPECT_FLOAT_EQ(section->sectionProperties.marginRight, 612 - 102);
    EXPECT_FLOAT_EQ(section->sectionProperties.marginBottom, 792 - 324);
    ASSERT_TRUE(section->body);
    for (QdObject* object : *section->body) EXPECT_FALSE(object->isMemberOfClass(typeid(QdDocxProperty)));

    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { box->writeDocx(writer); });
    ASSERT_TRUE(isWellFormedFragment(xml));
    EXPECT_LT(xml.find("Draft for review"), xml.find("not for release"));
    EXPECT_EQ(xml.find("<w:sectPr"), std::string::npos);
}

TEST_F(TextBoxLayoutTest, NothingToBoxGivesNoBox) {
    QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
    QdRef<QdArray> none = QdRef<QdArray>::adopt(new QdArray());
    EXPECT_FALSE(makeTextBoxFromLines(none.get(), page.get()));
    EXPECT_FALSE(makeTextBoxFromLines(nullptr, page.get()));
    QdRef<QdArray> runs = LayoutFixture::runs(R"("x" 20 300 10 10 Arial 9)");
    EXPECT_FALSE(makeTextBoxFromLines(runs.get(), nullptr));
    EXPECT_EQ(page->nextTextBoxNumber, 1);
}

}  // namespace
