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

namespace fs = std::filesystem;

namespace {

// Two US Letter pages. The first holds a ruled table of 3 columns, 100
// points wide, and 2 rows, 20 points high, its top left at (100, 100) from
// the page's top, a word in each cell, and a line of text below it; the
// second only text.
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

    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R 6 0 R] /Count 2>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 5 0 R>>>> "
                      "/Contents 4 0 R>>");
    builder.addStream(4, "", table.str());
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    builder.addObject(6,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources <</Font <</F1 5 0 R>>>> "
                      "/Contents 7 0 R>>");
    builder.addStream(7, "", "BT /F1 12 Tf 72 720 Td (A page without tables) Tj ET");
    builder.addXRefTable("/Size 8 /Root 1 0 R");
    return builder.bytes();
}

class TablesCommandTest : public testing::Test {
protected:
    Inspection inspect(const std::vector<std::string>& arguments) { return runInspector("tables", arguments, folder.path()); }

    std::string document() {
        writeFile(folder / "table.pdf", tableDocument());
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
