// The table as plain text: two rules of em dashes around a line per row,
// cells parted by tabs, merged cells written once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TableWriterFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTableStep.h"
#include "foundation/QdAutoReleasePool.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_text_writers_test {

namespace {

using table_writer_fixture::occurrences;
using table_writer_fixture::TableGrid;

// Thirty-six em dashes. The dash takes several bytes in UTF-8, so it is appended as a string, not
// repeated as a single char.
std::string rule() {
    std::string dashes;
    for (int i = 0; i < 36; ++i) dashes += "\u2014";
    return dashes;
}

// The text of a table whose rows give `body`.
std::string framed(const std::string& body) {
    // Each row in `body` brings its own leading newline, so "\nA\nC" gives an empty line, the
    // rule, A, C and the closing rule.
    return "\n" + rule() + body + "\n" + rule() + "\n";
}

// The number of tabs on each line of the text.
std::vector<int> tabsPerLine(const std::string& text) {
    std::vector<int> counts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and rules are skipped, so words in a tested table must hold no em dash. A
        // row of empty cells still counts, since its fields are spaces.
        if (!line.empty() && line.find("\u2014") == std::string::npos) counts.push_back(occurrences(line, "\t"));
    }
    return counts;
}

class TableTextWritersTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

TEST_F(TableTextWritersTest, TwoByTwoTableIsALinePerRowBetweenRules) {
    TableGrid grid(2, 2, {"A", "B", "C", "D"});
    // Spelled out without framed(), so the row layout is checked once independently of that
    // helper.
    EXPECT_EQ(grid.text(), "\n" + rule() + "\nA\tB\nC\tD\n" + rule() + "\n");
}

struct TextCase {
    const char* name;
    // Applied to a fresh 1 x 2 grid holding "" and "B", just before its text is taken.
    std::function<void(TableGrid&)> change;
    std::string expected;
};

TEST_F(TableTextWritersTest, ARowOfOneCellIsOneLine) {
    TableGrid grid(2, 1, {"A", "C"});
    EXPECT_EQ(grid.text(), framed("\nA\nC"));
}

TEST_F(TableTextWritersTest, CellsSpansAndFloatingTables) {
    const TextCase cases[] = {
        {"an empty cell is one space", [](TableGrid&) {}, framed("\n \tB")},
        {"a cell over three grid columns adds two blank fields",
         [](TableGrid& grid) { grid.cell(0, 0)->columnSpan = 3; }, framed("\n \t \t \tB")},
        {"a floating table has a blank line before and after", [](TableGrid& grid) { grid.table->floating = 1; },
         "\n" + framed("\n \tB") + "\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a span or floating flag set by one case can't reach the
        // next.
        TableGrid grid(1, 2, {"", "B"});
        c.change(grid);
        EXPECT_EQ(grid.text(), c.expected);
    }
}

struct MergeCase {
    const char* name;
    int32_t rows, columns;
    // Row by row, with empty strings where the merge will lie; the merged cell gets its text "M"
    // from merge().
    std::vector<std::string> words;
    int32_t row, column, rowSpan, columnSpan;
    std::string body;
};

TEST_F(TableTextWritersTest, MergedCellIsWrittenOnceAndRowsKeepTheirFields) {
    const MergeCase cases[] = {
        {"a 2 x 2 block", 3, 3, {"", "", "C", "", "", "F", "G", "H", "I"}, 0, 0, 2, 2, "\nM\t \tC\n \t \tF\nG\tH\tI"},
        {"two rows of the last column", 2, 2, {"A", "", "C", ""}, 0, 1, 2, 1, "\nA\tM\nC\t "},
        {"two rows of the first column", 2, 2, {"", "B", "", "D"}, 0, 0, 2, 1, "\nM\tB\n \tD"},
        // Alone on its line, the merged cell still writes on the row's line.
        {"a whole row", 2, 2, {"", "", "C", "D"}, 0, 0, 1, 2, "\nM\t \nC\tD"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableGrid grid(c.rows, c.columns, c.words);
        grid.merge(c.row, c.column, c.rowSpan, c.columnSpan, "M");
        const std::string text = grid.text();
        EXPECT_EQ(text, framed(c.body));
        // Holds only while no other word of a case contains an M.
        EXPECT_EQ(occurrences(text, "M"), 1);
        const std::vector<int> tabs = tabsPerLine(text);
        // Covered cells still write a space and their tab, so every row has columns - 1 tabs: the
        // 3 x 3 case needs three lines of two.
        EXPECT_EQ(std::count(tabs.begin(), tabs.end(), c.columns - 1), c.rows) << text;
    }
}

TEST_F(TableTextWritersTest, BlockFoundOnThePageIsWrittenOnceInTextAndHTML) {
    QdRef<QdDocxPage> page = TableFixture::page(TableFixture::mergedBlockGrid());
    QdRef<QdArray> built = QdRef<QdArray>::adopt(new QdArray());
    detectTables(page.get(), built.get());
    // Stops the test here, as the cast below needs an object at index 0.
    ASSERT_EQ(built->count(), 1);
    auto* table = static_cast<QdDocxTable*>(built->objectAtIndex(0));
    table->prepareForOutput();
    // The merged block is the one group expected once the table is prepared.
    ASSERT_EQ(table->cellGroups->count(), 1);

    const std::string text = textFragment([&](QdTextFileWriter* writer) { table->writeText(writer, false); });
    const std::string html = htmlFragment([&](QdHTMLFileWriter* writer) { table->writeHTML(writer, false); });
    for (const char* word : {"merged", "side", "low"}) {
        EXPECT_EQ(occurrences(text, word), 1) << word << " in " << text;
        EXPECT_EQ(occurrences(html, word), 1) << word << " in " << html;
    }
    // Three rows of three fields, the covered ones included.
    EXPECT_EQ(tabsPerLine(text), (std::vector<int>{2, 2, 2})) << text;
    // HTML leaves covered cells out, unlike the text: of nine grid places the 2 x 2 block takes
    // four with one cell, so 9 - 4 + 1 = 6.
    EXPECT_EQ(occurrences(html, "<td"), 6) << html;
    EXPECT_EQ(occurrences(html, "colspan=\"2\" rowspan=\"2\""), 1) << html;
}

}  // namespace

}  // namespace qd_docx_table_text_writers_test
