// The table as HTML: the table element and its container, the colgroup,
// rows and cells with their spans, borders and geometry in CSS.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TableWriterFixture.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdString.h"
#include "model/WordOptionsScope.h"

namespace qd_docx_table_html_writers_test {

namespace {

using Side = QdDocxBorders::Side;
using table_writer_fixture::occurrences;
using table_writer_fixture::TableGrid;

// The style attribute of the first element that starts with `tag`; "" when
// it has none.
std::string styleOf(const std::string& html, const std::string& tag) {
    // A missing element gives text that no expected style matches, so it can't pass for an element
    // without a style, which gives "".
    const size_t start = html.find(tag);
    if (start == std::string::npos) return "<no " + tag + ">";
    const size_t end = html.find('>', start);
    const size_t style = html.find("style=\"", start);
    // The search for the attribute runs on past the tag, so a style found beyond the closing '>'
    // belongs to a later element and doesn't count.
    if (style == std::string::npos || style > end) return "";
    // The 7 is the length of style=" with its opening quote; the result runs from there to the
    // next quote.
    return html.substr(style + 7, html.find('"', style + 7) - style - 7);
}

// A border entry for the cases below, opaque black unless a colour is given. Style 0 or 1 makes a
// side that writes nothing; 2 and 3 are both expected as solid.
QdDocxBorder border(int32_t style, float width, QdRGBA color = {0, 0, 0, 255}) {
    QdDocxBorder entry;
    entry.style = style;
    entry.width = width;
    entry.color = color;
    return entry;
}

// Runs `write` on a fresh string and returns what it appended, so a CSS method can be tested by
// itself, without the elements around it. The std::string is built before `text` releases its
// object.
std::string css(const std::function<void(QdString*)>& write) {
    QdRef<QdString> text = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    write(text.get());
    return text->UTF8String();
}

class TableHTMLWritersTest : public ::testing::Test {
protected:
    // As a fixture member the pool is set up before a test's body and outlives the locals of that
    // body.
    QdAutoReleasePoolScope pool;
};

// The sides stand in the order top, left, bottom, right, and the cases fill them by position, so
// reordering these members would silently swap the sides of each case.
struct BorderCase {
    const char* name;
    QdDocxBorder top, left, bottom, right;
    const char* expected;
};

TEST_F(TableHTMLWritersTest, CellBordersUseTheShortestDeclarations) {
    const QdDocxBorder thin = border(2, 0.75f);
    const QdDocxBorder none = border(0, 0);
    const BorderCase cases[] = {
        {"four equal sides", thin, thin, thin, thin, "border: max(0.68px, 0.075rem) solid #000000; "},
        {"colours within 5 are equal", thin, border(2, 0.75f, {3, 2, 0, 255}), thin, thin,
         "border: max(0.68px, 0.075rem) solid #000000; "},
        {"a top border only", thin, none, none, none, "border-top: max(0.68px, 0.075rem) solid #000000; "},
        {"top equal to bottom, left to right", border(2, 1.5f, {255, 0, 0, 255}), border(2, 0.5f),
         border(2, 1.5f, {255, 0, 0, 255}), border(2, 0.5f),
         "border-block: max(0.68px, 0.150rem) solid #FF0000; border-inline: max(0.68px, 0.050rem) solid #000000; "},
        {"top and bottom differ", border(2, 1), border(2, 0.5f), border(2, 2), border(2, 0.5f),
         "border-top: max(0.68px, 0.100rem) solid #000000; border-bottom: max(0.68px, 0.200rem) solid #000000; "
         "border-inline: max(0.68px, 0.050rem) solid #000000; "},
        {"left and right differ, a nil side writes nothing", thin, border(1, 0), thin, border(3, 0.75f),
         "border-block: max(0.68px, 0.075rem) solid #000000; border-right: max(0.68px, 0.075rem) solid #000000; "},
    };
    for (const BorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableGrid grid(1, 1, {"A"});
        QdDocxBorder* entries = grid.cell(0, 0)->cellProperties.borders.entries;
        entries[Side::Top] = c.top;
        entries[Side::Left] = c.left;
        entries[Side::Bottom] = c.bottom;
        entries[Side::Right] = c.right;
        // The whole style is compared, so a cell one column wide must write nothing but its
        // borders here.
        EXPECT_EQ(styleOf(grid.html(), "<td"), c.expected);
    }
}

TEST_F(TableHTMLWritersTest, MergedBlockIsOneCellWithSpans) {
    TableGrid grid(3, 3, {"", "", "C", "", "", "F", "G", "H", "I"});
    grid.merge(0, 0, 2, 2, "M");
    const std::string html = grid.html();
    // The block covers 4 of the 9 grid cells and is written once: 9 - 4 + 1 = 6.
    EXPECT_EQ(occurrences(html, "<td"), 6) << html;
    EXPECT_EQ(occurrences(html, "<p>M</p>"), 1) << html;
    const size_t merged = html.find("<td colspan=\"2\" rowspan=\"2\" style=\"");
    ASSERT_NE(merged, std::string::npos) << html;
    EXPECT_LT(merged, html.find("<p>C</p>"));
    // Two grid columns wide: the cell states its width.
    EXPECT_NE(styleOf(html.substr(merged), "<td").find("width: 20.000rem;"), std::string::npos);
    // Cutting the text at the merged cell's paragraph makes the next <td that of "C", which is one
    // column wide and leaves its width to the grid. The merged cell states 20.000rem, the 200
    // points of its two columns.
    EXPECT_EQ(styleOf(html.substr(html.find("<p>M</p>")), "<td").find("width"), std::string::npos);
}

TEST_F(TableHTMLWritersTest, TableCellsAndTheEmptyCellParagraph) {
    TableGrid grid(1, 2, {"", "B"});
    grid.cell(0, 1)->cellProperties.shading.pattern = 1;
    grid.cell(0, 1)->cellProperties.shading.fill = {0x33, 0x66, 0x99, 255};
    grid.cell(0, 1)->cellProperties.verticalAlign = 2;
    const std::string html = grid.html();
    EXPECT_EQ(styleOf(html, "<table"), "table-layout: fixed;border-collapse:collapse;");
    EXPECT_NE(html.find("<table class=\"table\""), std::string::npos);
    // The empty cell holds one paragraph without content.
    const size_t empty = html.find("<p style=\"");
    ASSERT_NE(empty, std::string::npos) << html;
    // Both searches meet at the same '>' only if the paragraph's opening tag is followed at once
    // by its end tag, so nothing stands between them.
    EXPECT_EQ(html.find("></p>", empty), html.find('>', empty)) << html;
    EXPECT_LT(empty, html.find("<p>B</p>"));
    // Searching from the empty paragraph skips the first cell's tag and lands on the second cell,
    // the one with shading and bottom alignment.
    EXPECT_NE(
        styleOf(html.substr(html.find("<td", empty)), "<td").find("background-color: #336699;vertical-align: bottom;"),
        std::string::npos)
        << html;
}

TEST_F(TableHTMLWritersTest, FloatingTableStandsInAPositionedContainer) {
    TableGrid grid(1, 1, {"A"});
    QdDocxTable* table = grid.table.get();
    table->box = {100, 200, 300, 150};
    // The container moves out by the border widths: top 200 - 1 = 199 points gives 19.90rem, left
    // 100 - 1 = 99 gives 9.90rem.
    table->tableProperties.borders.entries[Side::Top].width = 1;
    table->tableProperties.borders.entries[Side::Left].width = 1;
    table->floating = 1;
    EXPECT_EQ(styleOf(grid.html(), "<div class=\"table-container\""),
              "position: absolute;top: 19.90rem;left: 9.90rem;text-align: left;z-index: 0;");
    table->floating = 0;
    EXPECT_EQ(grid.html().find("table-container"), std::string::npos);
}

// An empty `nodeRect` leaves the measure to the section's page, or to the default page when
// `owner` is false.
struct FlowContainerCase {
    const char* name;
    float width;
    QdRect nodeRect;
    bool owner;
    const char* expected;
};

// Offsets and widths become percentages of the width they are measured against. Without a section
// the left margin is (100 - 2.4) / 596 = 16.38% and the width 300 / 596 = 50.34%. With one it is
// (100 - 72) / 612 = 4.58% and 300 / 612 = 49.02%. In the frame it is 28 / 468 = 5.98% and 200 /
// 468 = 42.74%.
TEST_F(TableHTMLWritersTest, FloatingContainerInTheTextFlowMeasuresAgainstThePage) {
    // html() takes no layout mode, so the text flow is chosen through the options, which hold
    // while this scope lives.
    WordOptionsScope flowing(1);
    const FlowContainerCase cases[] = {
        {"no section: 596 wide, margin 2.4",
         300,
         {},
         false,
         "margin-top: 0.24%;min-width: 24.00rem;margin-left: 16.38%;width: 50.34%;text-align: left;z-index: 0;"},
        {"the section's page",
         300,
         {},
         true,
         "margin-top: 0.24%;min-width: 24.00rem;margin-left: 4.58%;width: 49.02%;text-align: left;z-index: 0;"},
        {"the frame it is written in",
         200,
         {72, 0, 468, 100},
         true,
         "margin-top: 0.24%;margin-left: 5.98%;width: 42.74%;text-align: left;z-index: 0;"},
    };
    for (const FlowContainerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableGrid grid(1, 1, {"A"});
        QdDocxTable* table = grid.table.get();
        table->floating = 1;
        table->textBoxInfo = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
        table->textBoxInfo->x = 100;
        table->textBoxInfo->width = c.width;
        table->nodeRect = c.nodeRect;
        QdDocxSectionProperties section = makeDefaultSectionProperties();
        section.pageWidth = 612;
        section.marginLeft = 72;
        // The table gets the address of a local of this loop pass, so html() has to run before the
        // pass ends.
        table->sectionPropertiesRef = c.owner ? &section : nullptr;
        EXPECT_EQ(styleOf(grid.html(), "<div class=\"table-container\""), c.expected);
    }
}

// `offset` is the horizontal position when `positioned` is set and the indent otherwise; `owner`
// says whether the table has a section to measure against.
struct TableCssCase {
    const char* name;
    int layoutMode;
    bool positioned;
    float offset;
    bool owner;
    float frameWidth;
    const char* expected;
};

// The exact layout writes offsets in rem, 59.6 points as 5.960rem, and drops an indent as small as
// 0.05. The flow writes a share of a width: 52.4 / 524, 59.6 / 596, 46.8 / (612 - 72 - 72) and
// 61.2 / 612 all give 10.00%. Layout 2 writes no offset at all.
TEST_F(TableHTMLWritersTest, TableCssByLayoutModeAndPlacement) {
    const TableCssCase cases[] = {
        {"exact, positioned", 0, true, 59.6f, false, 300, "left: 5.960rem;top: 3.000rem;table-layout: fixed;"},
        {"exact, indented", 0, false, 28, false, 300, "margin-left: 2.800rem;table-layout: fixed;"},
        {"exact, a negligible indent", 0, false, 0.05f, false, 300, "table-layout: fixed;"},
        {"flow, indented, no section: of 524", 1, false, 52.4f, false, 300,
         "margin-left: 10.00%;margin-top: 0.240rem;"},
        {"flow, positioned, no section: of 596", 1, true, 59.6f, false, 300,
         "margin-left: 10.00%;margin-top: 0.240rem;"},
        {"flow, indented, in a section: of its text width", 1, false, 46.8f, true, 300,
         "margin-left: 10.00%;margin-top: 0.240rem;"},
        {"flow, positioned, in a section: of its page", 1, true, 61.2f, true, 300,
         "margin-left: 10.00%;margin-top: 0.240rem;"},
        {"flow, a frame without width", 1, false, 0, false, 0, "margin-top: 0.240rem;table-layout: fixed;"},
        {"another layout", 2, true, 59.6f, false, 300, "table-layout: fixed;"},
    };
    for (const TableCssCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableGrid grid(1, 1, {"A"});
        QdDocxTable* table = grid.table.get();
        // Empty borders keep border-collapse out of the expected text; a table with the grid's own
        // borders writes it.
        table->tableProperties.borders = makeEmptyBorders();
        table->textBoxInfo = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
        table->textBoxInfo->width = c.frameWidth;
        // Both anchors at 0 make the table an indented one. The other branch keeps the anchors the
        // grid comes with, under which the position counts.
        if (!c.positioned) {
            table->tableProperties.verticalAnchor = table->tableProperties.horizontalAnchor = 0;
            table->tableProperties.indent = c.offset;
        } else {
            table->tableProperties.positionX = c.offset;
            table->tableProperties.positionY = 30;
        }
        QdDocxSectionProperties section = makeDefaultSectionProperties();
        section.pageWidth = 612;
        section.marginLeft = section.marginRight = 72;
        table->sectionPropertiesRef = c.owner ? &section : nullptr;
        EXPECT_EQ(css([&](QdString* out) { table->tableCss(out, c.layoutMode); }), c.expected);
    }
}

TEST_F(TableHTMLWritersTest, TableCssAlignmentBordersShadingAndSpacing) {
    TableGrid grid(1, 1, {"A"});
    QdDocxTableProperties& properties = grid.table->tableProperties;
    properties.verticalAnchor = properties.horizontalAnchor = 0;
    properties.alignment = 2;
    properties.borders = makeEmptyBorders();
    // One bordered side is enough for border-collapse.
    properties.borders.entries[Side::Right].style = 2;
    properties.shading.pattern = 1;
    properties.cellSpacingType = 2;
    properties.cellSpacing = 2;
    EXPECT_EQ(css([&](QdString* out) { grid.table->tableCss(out, 0); }),
              "table-layout: fixed;text-align: center;border-collapse:collapse;border-spacing: 0.200rem;");
    // Pattern 1 with the fill left as it was wrote no background above; here pattern and fill
    // change together.
    properties.shading.pattern = 10;
    properties.shading.fill = {255, 204, 0, 255};
    EXPECT_NE(css([&](QdString* out) { grid.table->tableCss(out, 0); }).find("background-color: #FFCC00;"),
              std::string::npos);
}

TEST_F(TableHTMLWritersTest, ColGroupHasAColumnPerGridColumn) {
    TableGrid grid(1, 3, {"A", "B", "C"});
    // Two widths for three columns, so the writer has to cope with a list shorter than the column
    // count.
    grid.table->gridColumnWidths = {100, 50.5f};
    auto colGroup = [&] { return htmlFragment([&](QdHTMLFileWriter* writer) { grid.table->writeColGroup(writer); }); };
    std::string html = colGroup();
    // The count is 4 because <colgroup starts with the same letters as the three <col elements.
    EXPECT_EQ(occurrences(html, "<col"), 4) << html;
    EXPECT_EQ(occurrences(html, "<col style=\"width: 10.000rem;\">"), 1) << html;
    EXPECT_EQ(occurrences(html, "<col style=\"width: 5.050rem;\">"), 1) << html;
    // The grid holds no width for the third column.
    EXPECT_EQ(occurrences(html, "<col>"), 1) << html;
    {
        WordOptionsScope flowing(1);
        EXPECT_EQ(occurrences(colGroup(), "<col>"), 3);
    }
    // The column count decides, not the widths: two are still held, yet not even an empty colgroup
    // is written.
    grid.table->gridColumnCount = 0;
    EXPECT_EQ(colGroup(), "");
}

struct RowCase {
    const char* name;
    int layoutMode;
    int32_t heightRule;
    float height;
    uint8_t hidden;
    int32_t alignment;
    const char* expected;
};

// Height rule 0 writes no height, 1 means at least and 2 exact. An "at least" height of 4 points
// is raised to 5, hence 0.500rem.
TEST_F(TableHTMLWritersTest, RowCssGivesItsHeightInTheExactLayout) {
    const RowCase cases[] = {
        {"no height rule", 0, 0, 20, 0, 0, ""},
        {"exact", 0, 2, 20, 0, 0, "height: 2.000rem;"},
        {"at least, borders included", 0, 1, 20, 0, 0, "height: 2.000rem;"},
        {"at least, 5 points at the least", 0, 1, 4, 0, 0, "height: 0.500rem;"},
        {"hidden and right-aligned", 0, 0, 20, 1, 1, "display: none;text-align: right;"},
        {"the text flow has no heights", 1, 2, 20, 0, 0, ""},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        WordOptionsScope options(c.layoutMode);
        TableGrid grid(1, 1, {"A"});
        QdDocxRowProperties& row = grid.row(0)->rowProperties;
        row.heightRule = c.heightRule;
        row.height = c.height;
        row.hidden = c.hidden;
        row.alignment = c.alignment;
        // Every case has a 1 point bottom border, and a height of 20 must still come out as
        // 2.000rem, without the border added.
        row.borders[Side::Bottom] = border(2, 1);
        // rowCss takes the layout mode as an argument while html() reads it from the options, so
        // both are set from the same case and must agree.
        EXPECT_EQ(css([&](QdString* out) { grid.row(0)->rowCss(out, c.layoutMode); }), c.expected);
        EXPECT_EQ(styleOf(grid.html(), "<tr"), c.expected);
    }
}

// With both anchors at 0 the space around the table is spread over its rows: (6 + 4) / 5 = 2
// points each, so 20 becomes 22, or 2.200rem. With anchors at 2 the rows stay at 2.000rem.
TEST_F(TableHTMLWritersTest, InlineTableRowsShareTheSpacingAroundIt) {
    for (int32_t anchor : {0, 2}) {
        SCOPED_TRACE(anchor);
        TableGrid grid(5, 1, {"A", "B", "C", "D", "E"});
        grid.table->tableProperties.horizontalAnchor = grid.table->tableProperties.verticalAnchor = anchor;
        grid.table->spaceBefore = 6;
        grid.table->spaceAfter = 4;
        // Without a height rule a row writes no height, and the added space would not show.
        for (int32_t r = 0; r < 5; ++r) grid.row(r)->rowProperties.heightRule = 2;
        EXPECT_EQ(occurrences(grid.html(), anchor == 0 ? "height: 2.200rem;" : "height: 2.000rem;"), 5);
    }
}

}  // namespace

}  // namespace qd_docx_table_html_writers_test
