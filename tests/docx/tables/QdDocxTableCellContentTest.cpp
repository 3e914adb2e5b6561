// What the cells of a table found by the page's table step hold beside the
// text that runs across them, and how they write it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QdAutoReleasePool.h"
#include "QdDocxPage.h"
#include "QdDocxParagraph.h"
#include "QdDocxRunTextBox.h"
#include "QdDocxTable.h"
#include "QdDocxTableCell.h"
#include "QdDocxTableStep.h"
#include "QdDocxTextBoxInfo.h"
#include "TableFixture.h"
#include "model/DocxFragments.h"

namespace {

class TableCellContentTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// A ruled grid at (100, 100): columns 100, 40 and 40 wide, a header row 70
// high and a body row 20 high, a word in each body cell.
std::string headerGrid() {
    std::string page;
    for (float y : {100, 170, 190}) page += TableFixture::segment(100, y, 280, y);
    for (float x : {100, 200, 240, 280}) page += TableFixture::segment(x, 100, x, 190);
    page += "text \"Apples\" 104 174 40 12\ntext \"3\" 204 174 8 12\ntext \"1.5\" 244 174 16 12\n";
    page += "text \"Product\" 104 104 40 12\n";
    return page;
}

// A text box of the page parser holding one paragraph of `word` at `angle`
// (90, 270, or 90 with vertical writing), its text over `frame`.
QdRef<QdDocxRunTextBox> turnedBox(const std::string& word, QdRect frame, float angle, bool vertical = false) {
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->rotation = angle;
    info->width = frame.width;
    info->height = frame.height;
    info->x = angle == 90 ? frame.x + frame.width : frame.x;
    info->y = angle == 270 ? frame.y + frame.height : frame.y;
    QdRef<QdArray> paragraphs = newArray();
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->addRuns(LayoutFixture::runs("\"" + word + "\" 0 0 30 9 Arial 9").get());
    paragraphs->addObject(paragraph.get());
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(paragraphs.get(), info.get()));
    box->verticalWriting = vertical ? 1 : 0;
    return box;
}

// The one table the step builds on the page, prepared.
QdRef<QdDocxTable> preparedTable(QdDocxPage* page) {
    QdRef<QdArray> built = newArray();
    detectTables(page, built.get());
    if (built->count() != 1) return {};
    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::retain(static_cast<QdDocxTable*>(built->firstObject()));
    table->prepareForOutput();
    return table;
}

QdDocxTableCell* cellAt(const QdDocxTable* table, int32_t row, int32_t column) {
    const auto* tableRow = static_cast<const QdDocxTableRow*>(table->rows->objectAtIndex(row));
    return static_cast<QdDocxTableCell*>(tableRow->cells->objectAtIndex(column));
}

std::string cellXML(QdDocxTableCell* cell) {
    return xmlFragment([&](QdXMLFileWriter* writer) { cell->writeDocx(writer); });
}

// Header text turned up the cell, turned down it and set in vertical
// writing goes into the cell it is drawn in, whose lines then run as its
// text does; the page keeps no text box of it.
TEST_F(TableCellContentTest, TurnedHeaderTextGoesIntoItsCellAndTurnsItsLines) {
    QdRef<QdDocxPage> page = TableFixture::page(headerGrid());
    QdRef<QdDocxRunTextBox> up = turnedBox("Quantity", {206, 110, 12, 50}, 270);
    QdRef<QdDocxRunTextBox> down = turnedBox("Weight", {246, 110, 12, 50}, 90);
    QdRef<QdDocxRunTextBox> elsewhere = turnedBox("Margin", {400, 110, 12, 50}, 270);
    for (QdDocxRunTextBox* box : {up.get(), down.get(), elsewhere.get()}) page->textBoxes->addObject(box);
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);

    struct Expected {
        int32_t column;
        QdDocxRunTextBox* box;
        const char* direction;
        const char* word;
    };
    for (const Expected& expected :
         {Expected{1, up.get(), "btLr", "Quantity"}, Expected{2, down.get(), "tbRl", "Weight"}}) {
        SCOPED_TRACE(expected.word);
        QdDocxTableCell* cell = cellAt(table.get(), 0, expected.column);
        ASSERT_EQ(cell->turnedText->count(), 1);
        EXPECT_EQ(cell->turnedText->firstObject(), expected.box);
        const std::string xml = cellXML(cell);
        EXPECT_NE(xml.find(std::string("<w:textDirection w:val=\"") + expected.direction + "\"/>"), std::string::npos)
            << xml;
        EXPECT_NE(xml.find(expected.word), std::string::npos) << xml;
        EXPECT_FALSE(page->textBoxes->containsObject(expected.box));
    }
    // Beside text that runs across, the cell keeps its lines across.
    EXPECT_EQ(cellXML(cellAt(table.get(), 0, 0)).find("textDirection"), std::string::npos);
    EXPECT_TRUE(page->textBoxes->containsObject(elsewhere.get()));
}

TEST_F(TableCellContentTest, VerticalWritingRunsDownItsCell) {
    QdRef<QdDocxPage> page = TableFixture::page(headerGrid());
    QdRef<QdDocxRunTextBox> vertical = turnedBox("\u6570\u91CF", {252, 104, 10, 20}, 90, true);
    page->textBoxes->addObject(vertical.get());
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    const std::string xml = cellXML(cellAt(table.get(), 0, 2));
    EXPECT_NE(xml.find("<w:textDirection w:val=\"tbRl\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\u6570\u91CF"), std::string::npos) << xml;
    const std::string text =
        textFragment([&](QdTextFileWriter* writer) { cellAt(table.get(), 0, 2)->writeText(writer, true); });
    EXPECT_NE(text.find("\u6570\u91CF"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "a cell's text stays on its row's line";
}

}  // namespace
