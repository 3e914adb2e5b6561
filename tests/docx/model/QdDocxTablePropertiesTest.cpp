/*
 * Checks the XML written for table, row and cell properties, by exact text, by fragments and by
 * the sequence of element names. Tables and cells start from default records, rows from a reset
 * one, and each test changes the fields it needs before calling the writer. Cell output also
 * depends on the table and on the cell's place in it, since borders are compared with those of the
 * table. Lengths go in as points and come out in twentieths, while border widths come out in
 * eighths, so a width of 1 becomes 8. Element order is tested closely because the WordprocessingML
 * schema prescribes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxFragments.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxTableProperties.h"

namespace qd_docx_table_properties_test {

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string tableXML(const QdDocxTableProperties& table) {
    return xmlFragment([&](QdXMLFileWriter* writer) { writeTableProperties(writer, table); });
}

// Takes the column before the row, so the arguments 0, 1 mean the first column of the second row.
// Both spans are fixed at 1; a test that needs a wider cell has to call the writer itself.
std::string cellXML(const QdDocxTableProperties& table, const QdDocxCellProperties& cell, int32_t column, int32_t row) {
    return xmlFragment([&](QdXMLFileWriter* writer) { writeCellProperties(writer, table, cell, column, 1, row, 1); });
}

// Three rows and three columns give the grid a cell at 1, 1 that touches no outer edge, so its
// sides meet the inside borders of the table.
QdDocxTableProperties gridTable() {
    QdDocxTableProperties table = makeDefaultTableProperties();
    table.rowCount = 3;
    table.columnCount = 3;
    return table;
}

TEST(QdDocxTableProperties, DefaultTable) {
    const std::string single = " w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>";
    EXPECT_EQ(tableXML(makeDefaultTableProperties()),
              "<w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:type=\"auto\" w:w=\"0\"/><w:jc w:val=\"left\"/>"
              "<w:tblBorders><w:top" +
                  single + "<w:left" + single + "<w:bottom" + single + "<w:right" + single + "<w:insideH" + single +
                  "<w:insideV" + single +
                  "</w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
                  "<w:tblCellMar><w:top w:type=\"dxa\" w:w=\"0\"/><w:left w:type=\"dxa\" w:w=\"0\"/>"
                  "<w:bottom w:type=\"dxa\" w:w=\"0\"/><w:right w:type=\"dxa\" w:w=\"0\"/></w:tblCellMar>"
                  "<w:tblLook w:val=\"01E0\"/></w:tblPr>");
}

TEST(QdDocxTableProperties, FloatingTableWithEverySetting) {
    QdDocxTableProperties table = makeDefaultTableProperties();
    // The default table writes no w:tblpPr; these distances bring it in. The page anchors expected
    // below come from the default record, as nothing here sets them.
    table.positionX = 72;
    table.positionY = 36;
    table.topFromText = 2;
    setRecordText(table.caption, "Results & <costs>");
    table.indent = 5;
    table.shading.pattern = 1;
    table.shading.fill = {0xCC, 0xDD, 0xEE, 255};
    table.cellSpacing = 1;
    table.lookFirstRow = 1;
    table.lookNoVBand = 1;
    table.columnBandSize = 2;
    table.rowBandSize = 1;
    // With style 1 on every side, the element list below has no tblBorders at all, unlike the
    // default table with its six single borders.
    for (QdDocxBorder& border : table.borders.entries) border.style = 1;
    std::string xml = tableXML(table);
    EXPECT_TRUE(isWellFormedFragment(xml));
    // The names come as one flat list in document order, nested elements included, which is why
    // the four margin sides follow tblCellMar directly.
    EXPECT_EQ(fragmentElementNames(xml),
              (std::vector<std::string>{"tblPr", "tblStyle", "tblpPr", "tblStyleRowBandSize", "tblStyleColBandSize",
                                        "tblW", "jc", "tblCellSpacing", "tblInd", "shd", "tblLayout", "tblCellMar",
                                        "top", "left", "bottom", "right", "tblLook", "tblCaption"}));
    EXPECT_TRUE(contains(xml,
                         "<w:tblpPr w:leftFromText=\"0\" w:rightFromText=\"0\" w:topFromText=\"40\" "
                         "w:bottomFromText=\"0\" w:vertAnchor=\"page\" w:horzAnchor=\"page\" w:tblpX=\"1440\" "
                         "w:tblpY=\"720\"/>"));
    EXPECT_TRUE(contains(xml, "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"CCDDEE\"/>"));
    EXPECT_TRUE(contains(xml, "<w:tblLook w:firstRow=\"true\" w:noVBand=\"true\" w:val=\"01E0\"/>"));
    EXPECT_TRUE(contains(xml, "<w:tblCaption w:val=\"Results &amp; &lt;costs&gt;\"/>"));
    // The position and text distance are still set, yet with both anchors at 0 the whole
    // positioning element must disappear.
    table.verticalAnchor = table.horizontalAnchor = 0;
    EXPECT_FALSE(contains(tableXML(table), "tblpPr"));
}

TEST(QdDocxTableProperties, ClearedRecordsWriteOnlyWhatIsAlwaysWritten) {
    QdDocxTableProperties table = makeDefaultTableProperties();
    table.clear();
    EXPECT_EQ(tableXML(table), "<w:tblPr><w:jc w:val=\"left\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr>");
    QdDocxCellProperties cell = makeDefaultCellProperties();
    cell.clear();
    // As with the section's page borders, clearing restores a border width of 8, not 0.
    EXPECT_EQ(cell.borders.entries[0].width, 8.0f);
    EXPECT_EQ(cell.widthType, 0);
}

TEST(QdDocxTableProperties, RowProperties) {
    QdDocxRowProperties row;
    // The row is reset before its first use, and with nothing else set it must still give an empty
    // w:trPr element instead of no output.
    row.reset();
    EXPECT_FLOAT_EQ(row.borders[3].width, 8.0f);
    EXPECT_EQ(xmlFragment([&](QdXMLFileWriter* writer) { writeRowProperties(writer, row); }), "<w:trPr/>");
    row.cantSplit = row.hidden = row.isHeader = 1;
    row.alignment = 2;
    row.heightRule = 2;
    // A height of 18 becomes 360 and the spacing of 0.5 becomes 10; rule 2 is written as exact and
    // spacing type 2 as dxa.
    row.height = 18;
    row.cellSpacingType = 2;
    row.cellSpacing = 0.5f;
    EXPECT_EQ(xmlFragment([&](QdXMLFileWriter* writer) { writeRowProperties(writer, row); }),
              "<w:trPr><w:cantSplit w:val=\"true\"/><w:hidden w:val=\"true\"/><w:tblHeader w:val=\"true\"/>"
              "<w:jc w:val=\"center\"/><w:trHeight w:val=\"360\" w:hRule=\"exact\"/>"
              "<w:tblCellSpacing w:type=\"dxa\" w:w=\"10\"/></w:trPr>");
}

TEST(QdDocxTableProperties, CellBordersAreWrittenWhereTheyDifferFromTheTable) {
    QdDocxTableProperties table = gridTable();
    QdDocxCellProperties cell = makeDefaultCellProperties();
    // Default cell borders equal the default table's, so no w:tcBorders is written and the margins
    // are all that is left.
    EXPECT_EQ(cellXML(table, cell, 0, 0),
              "<w:tcPr><w:tcMar><w:top w:type=\"dxa\" w:w=\"0\"/><w:left w:type=\"dxa\" "
              "w:w=\"0\"/><w:bottom w:type=\"dxa\" w:w=\"0\"/><w:right w:type=\"dxa\" "
              "w:w=\"0\"/></w:tcMar></w:tcPr>");
    // The first row's top side is compared with the table's top, the second
    // row's with insideH.
    table.borders.entries[QdDocxBorders::Top].width = 2;
    EXPECT_TRUE(contains(cellXML(table, cell, 0, 0),
                         "<w:tcBorders><w:top w:val=\"single\" w:sz=\"8\" "
                         "w:space=\"0\" w:color=\"000000\"/></w:tcBorders>"));
    EXPECT_FALSE(contains(cellXML(table, cell, 0, 1), "tcBorders"));
    // Puts the table's top border back to the width the cell has, so the next check depends on the
    // inside borders alone.
    table.borders.entries[QdDocxBorders::Top].width = 1;
    table.borders.entries[QdDocxBorders::InsideH].width = 2;
    // The sides come in the schema's order, diagonals last.
    cell.borders.entries[QdDocxBorders::TopLeftToBottomRight] = QdDocxBorder{2, 1, {0, 0, 0, 255}, 0, 0};
    // For the middle cell, top and bottom are written because insideH is now 2 wide against the
    // cell's 1, and left because its style differs from insideV. The right side still matches and
    // is missing from the expected list. The names after tcMar are margins, not borders.
    cell.borders.entries[QdDocxBorders::Left].style = 4;
    cell.borders.entries[QdDocxBorders::InsideV].style = 2;
    EXPECT_EQ(fragmentElementNames(cellXML(table, cell, 1, 1)),
              (std::vector<std::string>{"tcPr", "tcBorders", "top", "left", "bottom", "insideV", "tl2br", "tcMar",
                                        "top", "left", "bottom", "right"}));
}

TEST(QdDocxTableProperties, CellChildrenFollowTheSchemaOrder) {
    QdDocxTableProperties table = gridTable();
    QdDocxCellProperties cell = makeDefaultCellProperties();
    cell.gridSpan = 2;
    cell.hideMark = cell.noWrap = cell.fitText = 1;
    cell.shading.pattern = 10;
    // Each colour channel takes two hex digits, so 1, 2, 3 must give 010203 with its leading
    // zeros.
    cell.shading.fill = {1, 2, 3, 255};
    cell.verticalAlign = 2;
    cell.width = 72;
    cell.verticalMerge = 3;
    // Type 0 on this first margin is enough to drop the whole w:tcMar element; the other three
    // sides are left as they were and are not written either.
    cell.margins[0].type = 0;
    // Calls the writer directly to pass a column span of 2, in line with the gridSpan set above,
    // which the helper can't do.
    std::string xml =
        xmlFragment([&](QdXMLFileWriter* writer) { writeCellProperties(writer, table, cell, 0, 2, 0, 1); });
    EXPECT_EQ(fragmentElementNames(xml), (std::vector<std::string>{"tcPr", "tcW", "gridSpan", "vMerge", "shd", "noWrap",
                                                                   "tcFitText", "vAlign", "hideMark"}));
    // A vertical merge of 3 is written as a bare w:vMerge, which in WordprocessingML continues the
    // merge from the cell above. The value 2 tested below starts a new one with restart.
    EXPECT_TRUE(contains(xml, "<w:tcW w:w=\"1440\" w:type=\"auto\"/><w:gridSpan w:val=\"2\"/><w:vMerge/>"));
    EXPECT_TRUE(contains(xml, "<w:shd w:fill=\"010203\" w:color=\"000000\" w:val=\"solid\"/>"));
    cell.verticalMerge = 2;
    EXPECT_TRUE(contains(cellXML(table, cell, 0, 0), "<w:vMerge w:val=\"restart\"/>"));
}

}  // namespace

}  // namespace qd_docx_table_properties_test
