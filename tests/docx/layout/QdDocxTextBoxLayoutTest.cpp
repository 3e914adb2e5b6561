#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "QdAutoReleasePool.h"
#include "QdDocxPage.h"
#include "QdDocxPageSection.h"
#include "QdDocxProperty.h"
#include "QdDocxRunTextBox.h"
#include "QdDocxTextBoxLayout.h"
#include "QdPDFOptions.h"
#include "QdTextFileWriter.h"
#include "model/DocxFragments.h"

namespace {

using namespace picture_fixture;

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

std::vector<std::string> textsOf(const QdArray* runs) {
    std::vector<std::string> texts;
    for (QdObject* item : *runs) texts.push_back(static_cast<QdDocxRunText*>(item)->text()->UTF8String());
    return texts;
}

// The text of the box's sections as the text output writes it.
std::string textOfBox(QdDocxRunTextBox* box) {
    TemporaryFolder folder;
    const std::string path = (folder / "box.txt").string();
    QdRef<QdTextFileWriter> writer =
        QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
    for (QdObject* section : *box->sections) static_cast<QdDocxPageSection*>(section)->writeText(writer.get(), false);
    writer->close();
    return readFile(path);
}

// The page's text as the text output writes it, after the page layout.
std::string laidOutText(QdDocxPage* page) {
    page->layoutPage(nullptr, true);
    TemporaryFolder folder;
    const std::string path = (folder / "page.txt").string();
    QdRef<QdTextFileWriter> writer =
        QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
    page->writePageText(writer.get());
    writer->close();
    return readFile(path);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A sticky note's text at the top and a free-text comment in the margin,
// both drawn by annotation appearances, among the page's own text.
QdRef<QdDocxPage> annotatedPage() {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Quarterly report"        72  72 150 14 Arial 12 z=0
        "Check these figures"    400  60 120 10 Arial 9  z=1
        "Revenue grew by four percent" 72 100 200 12 Arial 10 z=2
        "Hello World"            480 300  70 10 Arial 9  z=3
    )");
    for (int32_t i : {1, 3}) {
        auto* run = static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(i));
        run->fromAnnotation = 1;
        run->annotationIndex = 0;
    }
    return page;
}

TEST_F(TextBoxLayoutTest, AllAnnotationTextOfAPageGoesIntoOneBox) {
    QdRef<QdDocxPage> page = annotatedPage();
    makeAnnotationTextBox(page.get());
    EXPECT_EQ(textsOf(page->textRuns.get()),
              (std::vector<std::string>{"Quarterly report", "Revenue grew by four percent"}));
    ASSERT_EQ(page->textBoxes->count(), 1);
    auto* box = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(0));
    EXPECT_TRUE(box->fromAnnotation);
    const std::string boxText = textOfBox(box);
    EXPECT_NE(boxText.find("Check these figures"), std::string::npos) << boxText;
    EXPECT_NE(boxText.find("Hello World"), std::string::npos) << boxText;

    // Nothing to do on a page without annotation text.
    QdRef<QdDocxPage> plain = LayoutFixture::page(R"(
        "Total due"   110 108 60 12 Arial 10 z=1
        "42.00 EUR"   110 122 60 12 Arial 10 z=2
    )");
    makeAnnotationTextBox(plain.get());
    EXPECT_EQ(plain->textBoxes->count(), 0);
    EXPECT_EQ(plain->textRuns->count(), 2);
}

TEST_F(TextBoxLayoutTest, TheLaidOutPageShowsAnnotationTextOnlyInItsBox) {
    QdRef<QdDocxPage> page = annotatedPage();
    const std::string text = laidOutText(page.get());
    EXPECT_EQ(occurrences(text, "Check these figures"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Hello World"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Revenue grew"), 1u) << text;
    ASSERT_EQ(page->sections->count(), 1);
    const std::string body = [&] {
        std::string all;
        for (QdObject* item : *page->textRuns) all += static_cast<QdDocxRunText*>(item)->text()->UTF8String();
        return all;
    }();
    EXPECT_EQ(body.find("Hello"), std::string::npos) << body;
    EXPECT_EQ(body.find("Check"), std::string::npos) << body;
}

}  // namespace
