// What the cells of a table found by the page's table step hold beside the
// text that runs across them, and how they write it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableStep.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_cell_content_test {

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
// text does; the page keeps no text box of it. Turned text beside a cell's
// text that runs across stays a text box of the page, turned where it was
// drawn: the cell would set it across.
TEST_F(TableCellContentTest, TurnedHeaderTextGoesIntoItsCellAndTurnsItsLines) {
    QdRef<QdDocxPage> page = TableFixture::page(headerGrid());
    QdRef<QdDocxRunTextBox> up = turnedBox("Quantity", {206, 110, 12, 50}, 270);
    QdRef<QdDocxRunTextBox> down = turnedBox("Weight", {246, 110, 12, 50}, 90);
    QdRef<QdDocxRunTextBox> elsewhere = turnedBox("Margin", {400, 110, 12, 50}, 270);
    QdRef<QdDocxRunTextBox> besideText = turnedBox("Nature", {180, 110, 12, 50}, 270);
    for (QdDocxRunTextBox* box : {up.get(), down.get(), elsewhere.get(), besideText.get()})
        page->textBoxes->addObject(box);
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
    const std::string across = cellXML(cellAt(table.get(), 0, 0));
    EXPECT_EQ(across.find("textDirection"), std::string::npos);
    EXPECT_EQ(across.find("Nature"), std::string::npos) << across;
    EXPECT_TRUE(page->textBoxes->containsObject(besideText.get()));
    EXPECT_TRUE(page->textBoxes->containsObject(elsewhere.get()));
}

// A label turned up the lower of two rows whose first cells merge, the
// heading of the upper row set across in the merged cell: the label stays
// a turned text box of the page.
TEST_F(TableCellContentTest, TurnedTextInAMergedCellBesideTextAcrossStaysOnThePage) {
    std::string grid;
    for (float y : {100, 170, 190}) grid += TableFixture::segment(100, y, 280, y);
    grid += TableFixture::segment(200, 130, 280, 130);
    for (float x : {100, 200, 240, 280}) grid += TableFixture::segment(x, 100, x, 190);
    grid += "text \"Earnings\" 104 104 40 12\ntext \"3\" 204 104 8 12\ntext \"4\" 204 134 8 12\n";
    grid += "text \"Apples\" 104 174 40 12\ntext \"1.5\" 244 174 16 12\n";
    QdRef<QdDocxPage> page = TableFixture::page(grid);
    QdRef<QdDocxRunTextBox> label = turnedBox("Nature", {184, 134, 12, 32}, 270);
    page->textBoxes->addObject(label.get());
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    const std::string xml = cellXML(cellAt(table.get(), 0, 0));
    EXPECT_NE(xml.find("Earnings"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Nature"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("textDirection"), std::string::npos) << xml;
    EXPECT_TRUE(page->textBoxes->containsObject(label.get()));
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

// A grid of 3 × 3 cells, 100 × 20 points, at (100, 100), drawn by `cell`
// (a path line for the cell's rectangle) with its word in each.
std::string gridOfCells(const std::function<std::string(float x, float y, int row)>& cell) {
    std::string page;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float x = 100 + 100 * column, y = 100 + 20 * row;
            std::ostringstream text;
            text << "text \"r" << row << 'c' << column << "\" " << x + 4 << ' ' << y + 4 << " 30 10\n";
            page += cell(x, y, row) + text.str();
        }
    }
    return page;
}

std::string rectangle(float x, float y, float width, float height, const std::string& paint) {
    std::ostringstream out;
    out << "path re " << x << ' ' << y << ' ' << width << ' ' << height << ' ' << paint << '\n';
    return out.str();
}

// The fill colour of the cell's shading, "" without shading.
std::string shadingOf(const QdDocxTableCell* cell) {
    const QdDocxShading& shading = cell->cellProperties.shading;
    if (shading.pattern == 0) return "";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", shading.fill.red, shading.fill.green, shading.fill.blue);
    return hex;
}

// "row,column" of every grid cell that a merged cell covers with another.
std::string mergedCells(const QdDocxTable* table) {
    std::string merged;
    for (QdObject* row : *table->rows) {
        for (QdObject* item : *static_cast<QdDocxTableRow*>(row)->cells) {
            const auto* cell = static_cast<QdDocxTableCell*>(item);
            if (!cell->group) continue;
            merged +=
                (merged.empty() ? "" : " ") + std::to_string(cell->rowIndex) + "," + std::to_string(cell->columnIndex);
        }
    }
    return merged;
}

// Rows shaded by rectangles drawn under the ruling take the rectangles as
// the shading of their cells, and the rectangles leave the page's drawings:
// the shading moves with its row wherever the table is placed. A
// rectangle over part of a cell stays a drawing.
TEST_F(TableCellContentTest, RectanglesFillingRowsBecomeTheirCellsShading) {
    std::string description = rectangle(100, 100, 300, 20, "f rgb=666666");
    description += rectangle(100, 120, 300, 20, "f rgb=D9D9D9");
    description += rectangle(310, 144, 40, 12, "f rgb=FFFF00");
    description += gridOfCells([](float x, float y, int) {
        return TableFixture::segment(x, y, x + 100, y) + TableFixture::segment(x, y, x, y + 20);
    });
    description += TableFixture::segment(100, 160, 400, 160) + TableFixture::segment(400, 100, 400, 160);
    QdRef<QdDocxPage> page = TableFixture::page(description);
    QdRef<QdArray> fills = TableFixture::paths(description);
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(shadingOf(cellAt(table.get(), 0, column)), "666666") << column;
        EXPECT_EQ(shadingOf(cellAt(table.get(), 1, column)), "D9D9D9") << column;
        EXPECT_EQ(shadingOf(cellAt(table.get(), 2, column)), "") << column;
    }
    EXPECT_EQ(mergedCells(table.get()), "") << "rows shaded alike keep their ruled cells";
    EXPECT_EQ(page->paths->count(), 1) << "only the highlight over part of a cell stays a drawing";
    const std::string xml = cellXML(cellAt(table.get(), 1, 0));
    EXPECT_NE(xml.find("w:fill=\"D9D9D9\""), std::string::npos) << xml;
}

// A table drawn as one stroked rectangle per cell, and one drawn as filled
// rectangles with white gaps between them, are found as tables of their
// cells. The gaps part the cells as white borders, so cells shaded alike
// are not merged into one block.
TEST_F(TableCellContentTest, TablesOfOneRectanglePerCellAreFound) {
    struct Case {
        const char* name;
        std::function<std::string(float x, float y, int row)> cell;
        const char* shading[2];
        int32_t innerBorderStyle;
        QdRGBA innerBorderColour;
    };
    const Case cases[] = {
        {"stroked",
         [](float x, float y, int) { return rectangle(x, y, 100, 20, "S w=0.5"); },
         {"", ""},
         2,
         {0, 0, 0, 255}},
        {"filled with white gaps",
         [](float x, float y, int row) { return rectangle(x, y, 98, 18, row == 0 ? "f rgb=999999" : "f rgb=E5E5E5"); },
         {"999999", "E5E5E5"},
         2,
         {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxPage> page = TableFixture::page(gridOfCells(c.cell));
        QdRef<QdDocxTable> table = preparedTable(page.get());
        ASSERT_TRUE(table);
        ASSERT_EQ(table->rows->count(), 3);
        ASSERT_EQ(cellAt(table.get(), 0, 0)->row->cells->count(), 3);
        EXPECT_EQ(mergedCells(table.get()), "");
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                QdDocxTableCell* cell = cellAt(table.get(), row, column);
                ASSERT_EQ(cell->textRuns->count(), 1);
                EXPECT_EQ(static_cast<QdDocxRunText*>(cell->textRuns->firstObject())->text()->UTF8String(),
                          "r" + std::to_string(row) + "c" + std::to_string(column));
                EXPECT_EQ(shadingOf(cell), c.shading[row == 0 ? 0 : 1]);
            }
        }
        const QdDocxBorder& inner = cellAt(table.get(), 1, 0)->cellProperties.borders.entries[QdDocxBorders::Right];
        EXPECT_EQ(inner.style, c.innerBorderStyle);
        EXPECT_EQ(inner.color, c.innerBorderColour);
        EXPECT_EQ(page->textRuns->count(), 0);
    }
}

// Rectangles that stand alone, or tile without text in them (the boxes of a
// form), stay drawings.
TEST_F(TableCellContentTest, RectanglesThatAreNoTableStayDrawings) {
    std::string boxes;
    for (int k = 0; k < 6; ++k) boxes += rectangle(100 + 20 * k, 300, 20, 20, "S");
    for (int k = 0; k < 6; ++k) boxes += rectangle(100 + 20 * k, 320, 20, 20, "S");
    boxes += rectangle(100, 400, 200, 60, "S") + "text \"A note in a box\" 110 420 80 10\n";
    QdRef<QdDocxPage> page = TableFixture::page(boxes);
    QdRef<QdArray> built = newArray();
    detectTables(page.get(), built.get());
    EXPECT_EQ(built->count(), 0);
    EXPECT_EQ(page->paths->count(), 13);
}

// White ruling drawn over a grey header parts the header's cells: they
// keep their own shading and text instead of merging into one grey block.
TEST_F(TableCellContentTest, WhiteRulingPartsShadedCells) {
    std::string description = rectangle(100, 100, 300, 20, "f rgb=808080");
    description += gridOfCells([](float x, float y, int row) {
        const std::string colour = row == 0 ? " rgb=FFFFFF" : "";
        return TableFixture::segment(x, y, x + 100, y) + "path m " + std::to_string(x) + " " + std::to_string(y) +
               " l " + std::to_string(x) + " " + std::to_string(y + 20) + " S w=1" + colour + "\n";
    });
    description += TableFixture::segment(100, 160, 400, 160) + TableFixture::segment(400, 100, 400, 160);
    QdRef<QdDocxPage> page = TableFixture::page(description);
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    EXPECT_EQ(mergedCells(table.get()), "");
    const QdDocxBorder& between = cellAt(table.get(), 0, 1)->cellProperties.borders.entries[QdDocxBorders::Right];
    EXPECT_EQ(between.style, 2);
    EXPECT_EQ(between.color, (QdRGBA{255, 255, 255, 255}));
    EXPECT_EQ(shadingOf(cellAt(table.get(), 0, 1)), "808080");
}

// A picture in a cell is written in that cell, anchored to its paragraph,
// placed from the cell's left edge in WordprocessingML, and leaves the
// page's pictures.
TEST_F(TableCellContentTest, APictureGoesIntoItsCell) {
    std::string description = gridOfCells([](float x, float y, int) {
        return TableFixture::segment(x, y, x + 100, y) + TableFixture::segment(x, y, x, y + 20);
    });
    description += TableFixture::segment(100, 160, 400, 160) + TableFixture::segment(400, 100, 400, 160);
    description += "image 240 122 16 16\nimage 450 122 16 16\n";
    QdRef<QdDocxPage> page = TableFixture::page(description);
    QdRef<QdArray> images = newArray();
    images->addObjectsFromArray(page->images.get());
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    auto* inside = static_cast<QdDocxRunImage*>(images->objectAtIndex(0));
    QdDocxTableCell* cell = cellAt(table.get(), 1, 1);
    ASSERT_EQ(cell->images->count(), 1);
    EXPECT_EQ(cell->images->firstObject(), inside);
    EXPECT_EQ(page->images->count(), 1);
    EXPECT_FALSE(page->images->containsObject(inside));
    EXPECT_EQ(inside->anchorParagraph, cell->firstParagraph());
    const std::string xml = cellXML(cell);
    EXPECT_NE(xml.find("<v:imagedata"), std::string::npos) << xml;
    EXPECT_NE(xml.find("margin-left:40.00pt"), std::string::npos) << "placed from the cell's edge: " << xml;
    EXPECT_NE(xml.find("r1c1"), std::string::npos) << xml;
    EXPECT_FLOAT_EQ(inside->imageInfo()->x, 240) << "the page's place stays for the other writers";
}

}  // namespace

}  // namespace qd_docx_table_cell_content_test
