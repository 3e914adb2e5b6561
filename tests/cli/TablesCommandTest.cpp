// qd-inspect tables: the tables the table step builds on the pages of a
// document written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "DiagnosticToolRuns.h"
#include "TestFiles.h"

namespace tables_command_test {

namespace fs = std::filesystem;

namespace {

// US Letter pages of the contents, in Helvetica as /F1.
std::string pdfOf(const std::vector<std::string>& contents) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    std::string kids;
    for (size_t page = 0; page < contents.size(); ++page) kids += std::to_string(4 + 2 * page) + " 0 R ";
    builder.addObject(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + ">>");
    builder.addObject(3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    for (size_t page = 0; page < contents.size(); ++page) {
        const int object = static_cast<int>(4 + 2 * page);
        builder.addObject(object,
                          "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 3 0 "
                          "R>>>> /Contents " +
                              std::to_string(object + 1) + " 0 R>>");
        builder.addStream(object + 1, "", contents[page]);
    }
    builder.addXRefTable("/Size " + std::to_string(4 + 2 * contents.size()) + " /Root 1 0 R");
    return builder.bytes();
}

// Two pages. The first holds a ruled table of 3 columns, 100 points wide,
// and 2 rows, 20 points high, its top left at (100, 100) from the page's
// top, a word in each cell, and a line of text below it; the second only
// text.
std::string tableDocument() {
    std::ostringstream table;
    table << "0.5 w\n";
    for (int row = 0; row <= 2; ++row) table << "100 " << 692 - row * 20 << " m 400 " << 692 - row * 20 << " l S\n";
    for (int column = 0; column <= 3; ++column)
        table << 100 + column * 100 << " 692 m " << 100 + column * 100 << " 652 l S\n";
    table << "BT /F1 10 Tf\n";
    // "Price" is shown in two pieces, as kerned text is.
    const char* shown[2][3] = {{"(Name) Tj", "(Count) Tj", "(Pri) Tj (ce) Tj"},
                               {"(Apples) Tj", "(12) Tj", "(3.50) Tj"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            table << "1 0 0 1 " << 105 + column * 100 << ' ' << 678 - row * 20 << " Tm " << shown[row][column] << '\n';
    }
    table << "1 0 0 1 100 600 Tm (Text below the table) Tj ET";
    return pdfOf({table.str(), "BT /F1 12 Tf 72 720 Td (A page without tables) Tj ET"});
}

// A ruled grid of 3 x 3 cells, 100 x 20 points, its top left at (100, 100)
// from the page's top, with two merged cells: the first row's first two
// cells (no rule between them) and the last column's lower two (no rule
// between them). Each grid cell holds a word; the merged ones one word in
// each of their grid cells.
std::string mergedDocument() {
    std::ostringstream page;
    page << "0.5 w\n";
    page << "100 692 m 400 692 l S 100 672 m 400 672 l S 100 652 m 300 652 l S 100 632 m 400 632 l S\n";
    page << "100 692 m 100 632 l S 200 672 m 200 632 l S 300 692 m 300 632 l S 400 692 m 400 632 l S\n";
    page << "BT /F1 10 Tf\n";
    // The head's text stands in its first column, as a title over two
    // columns does; text in both would keep them apart.
    const char* words[3][3] = {{"Head line", "", "Q"}, {"a1", "b1", "Tall"}, {"a2", "b2", "cell"}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (!*words[row][column]) continue;
            page << "1 0 0 1 " << 105 + column * 100 << ' ' << 678 - row * 20 << " Tm (" << words[row][column]
                 << ") Tj\n";
        }
    }
    page << "ET";
    return pdfOf({page.str()});
}

class TablesCommandTest : public testing::Test {
protected:
    Inspection inspect(const std::vector<std::string>& arguments) { return runInspector("tables", arguments, folder.path()); }

    std::string document(const std::string& bytes = tableDocument()) {
        writeFile(folder / "table.pdf", bytes);
        return (folder / "table.pdf").string();
    }

    TemporaryFolder folder;
};

std::vector<std::string> fieldsOf(const std::vector<std::string>& line, size_t first, size_t count) {
    return {line.begin() + static_cast<std::ptrdiff_t>(first),
            line.begin() + static_cast<std::ptrdiff_t>(first + count)};
}

TEST_F(TablesCommandTest, PrintsTheTableAndItsCells) {
    const Inspection inspection = inspect({document()});
    ASSERT_EQ(inspection.exitCode, 0);
    ASSERT_EQ(inspection.lines.size(), 7u) << "one table line and six cells";
    const std::vector<std::string>& table = inspection.lines[0];
    EXPECT_EQ(table,
              (std::vector<std::string>{"table", "1", "1", "0", "100.00", "100.00", "300.00", "40.00", "2", "3"}));
    const char* texts[] = {"Name", "Count", "Price", "Apples", "12", "3.50"};
    for (size_t i = 0; i < 6; ++i) {
        const std::vector<std::string>& cell = inspection.lines[i + 1];
        ASSERT_EQ(cell.size(), 16u) << "cell " << i;
        EXPECT_EQ(fieldsOf(cell, 0, 7),
                  (std::vector<std::string>{"cell", "1", "1", std::to_string(i / 3), std::to_string(i % 3), "1", "1"}));
        EXPECT_EQ(fieldsOf(cell, 7, 4),
                  (std::vector<std::string>{std::to_string(100 + i % 3 * 100) + ".00",
                                            std::to_string(100 + i / 3 * 20) + ".00", "100.00", "20.00"}));
        for (size_t edge = 11; edge < 15; ++edge) EXPECT_GT(std::stoi(cell[edge]), 1) << "a ruled edge, cell " << i;
        EXPECT_EQ(cell[15], texts[i]);
    }
}

TEST_F(TablesCommandTest, ListsAMergedCellOnceWithItsSpans) {
    const Inspection inspection = inspect({document(mergedDocument())});
    ASSERT_EQ(inspection.exitCode, 0);
    ASSERT_FALSE(inspection.lines.empty());
    EXPECT_EQ(inspection.lines[0],
              (std::vector<std::string>{"table", "1", "1", "0", "100.00", "100.00", "300.00", "60.00", "3", "3"}));
    // Row, column, row span, column span, x, y, width, height, text.
    const std::vector<std::vector<std::string>> cells = {
        {"0", "0", "1", "2", "100.00", "100.00", "200.00", "20.00", "Head line"},
        {"0", "2", "1", "1", "300.00", "100.00", "100.00", "20.00", "Q"},
        {"1", "0", "1", "1", "100.00", "120.00", "100.00", "20.00", "a1"},
        {"1", "1", "1", "1", "200.00", "120.00", "100.00", "20.00", "b1"},
        {"1", "2", "2", "1", "300.00", "120.00", "100.00", "40.00", "Tall cell"},
        {"2", "0", "1", "1", "100.00", "140.00", "100.00", "20.00", "a2"},
        {"2", "1", "1", "1", "200.00", "140.00", "100.00", "20.00", "b2"},
    };
    ASSERT_EQ(inspection.lines.size(), cells.size() + 1);
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::vector<std::string>& cell = inspection.lines[i + 1];
        ASSERT_EQ(cell.size(), 16u) << "cell " << i;
        std::vector<std::string> listed = fieldsOf(cell, 3, 8);
        listed.push_back(cell[15]);
        EXPECT_EQ(listed, cells[i]) << "cell " << i;
    }
}

TEST_F(TablesCommandTest, KeepsToThePagesAsked) {
    const std::string input = document();
    EXPECT_EQ(inspect({input, "1-1"}).lines.size(), 7u);
    EXPECT_EQ(inspect({input, "1"}).lines.size(), 7u);
    for (const char* pages : {"2", "2-9", "5-9"}) {
        const Inspection inspection = inspect({input, pages});
        EXPECT_EQ(inspection.exitCode, 0) << pages;
        EXPECT_TRUE(inspection.lines.empty()) << pages;
    }
}

TEST_F(TablesCommandTest, RefusesBadArguments) {
    const std::string input = document();
    EXPECT_EQ(inspect({}).exitCode, 2);
    for (const char* pages : {"0", "2-1", "x", "1-", "-2", "1-2-3"})
        EXPECT_EQ(inspect({input, pages}).exitCode, 2) << pages;
    EXPECT_EQ(inspect({input, "1", "2"}).exitCode, 2);
    EXPECT_EQ(inspect({(folder / "missing.pdf").string()}).exitCode, 1);
}

}  // namespace

}  // namespace tables_command_test
