// The page's table step: which areas become tables, what each table takes
// from the page (its ruling paths and the text its cells write, nested
// tables' too), the frame round the page, and that a page without tables,
// or one where the step is cancelled, comes out exactly as it went in.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableStep.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/tables/QdDocxTableParser.h"
#include "foundation/QdAutoReleasePool.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_step_test {

namespace {

class TableStepTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// A ruled grid of `columns` × `rows` cells of `width` × `height` points
// with its top left at (x, y), drawn line by line, and a word in each cell.
// `paint` follows every path's operators.
std::string grid(float x, float y, int columns, int rows, float width, float height,
                 const std::string& paint = "S w=0.5") {
    std::ostringstream out;
    for (int row = 0; row <= rows; ++row) {
        out << "path m " << x << ' ' << y + row * height << " l " << x + columns * width << ' ' << y + row * height
            << ' ' << paint << '\n';
    }
    for (int column = 0; column <= columns; ++column) {
        out << "path m " << x + column * width << ' ' << y << " l " << x + column * width << ' ' << y + rows * height
            << ' ' << paint << '\n';
    }
    return out.str();
}

std::string cellWords(float x, float y, int columns, int rows, float width, float height) {
    std::ostringstream out;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            out << "text \"r" << row << 'c' << column << "\" " << x + column * width + 4 << ' ' << y + row * height + 4
                << ' ' << std::min(30.0f, width - 8) << ' ' << std::min(10.0f, height - 8) << '\n';
        }
    }
    return out.str();
}

// A 3 × 4 table of words, 300 × 80 points, at (100, 100).
std::string wordTable() {
    return grid(100, 100, 3, 4, 100, 20) + cellWords(100, 100, 3, 4, 100, 20);
}

QdRef<QdArray> detect(QdDocxPage* page) {
    QdRef<QdArray> built = QdRef<QdArray>::adopt(new QdArray());
    detectTables(page, built.get());
    return built;
}

QdDocxTable* tableAt(const QdArray* tables, int32_t index) {
    return static_cast<QdDocxTable*>(tables->objectAtIndex(index));
}

// What the step may not change on the page.
struct PageState {
    explicit PageState(const QdDocxPage* page)
        : paths(objects(page->paths.get())),
          textRuns(objects(page->textRuns.get())),
          images(objects(page->images.get())),
          tableCount(page->tables->count()) {}

    static std::vector<const QdObject*> objects(const QdArray* list) { return {list->begin(), list->end()}; }

    bool operator==(const PageState&) const = default;

    std::vector<const QdObject*> paths, textRuns, images;
    int32_t tableCount;
};

int32_t candidateCount(const QdDocxPage* page) {
    int32_t count = 0;
    for (QdObject* path : *page->paths) count += static_cast<QdDocxRunPath*>(path)->tableCandidate ? 1 : 0;
    return count;
}

// The step left the page as it found it and the finder empty.
void expectHandedBack(const QdDocxPage* page, const PageState& before, const std::string& context) {
    EXPECT_TRUE(PageState(page) == before) << context;
    EXPECT_EQ(candidateCount(page), 0) << context;
    EXPECT_EQ(page->pageBorderKind, 0) << context;
    EXPECT_EQ(page->tableParser->candidatePaths->count(), 0) << context;
    EXPECT_EQ(page->tableParser->rulingLines->count(), 0) << context;
}

bool isStraightLine(const QdObject* item) {
    const QdRect frame = static_cast<const QdDocxRunPath*>(item)->pathFrame;
    return frame.width < 2 || frame.height < 2;
}

std::vector<std::string> texts(const QdArray* runs) {
    std::vector<std::string> result;
    for (QdObject* run : *runs) result.push_back(static_cast<QdDocxRunText*>(run)->text()->UTF8String());
    return result;
}

// The page kept `tables`, lost every ruling line and kept the text
// `pageText`; the finder is empty.
void expectTablesTaken(const QdDocxPage* page, int32_t tables, const std::vector<std::string>& pageText,
                       const std::string& context) {
    EXPECT_EQ(page->tables->count(), tables) << context;
    for (QdObject* path : *page->paths) EXPECT_FALSE(isStraightLine(path)) << context << ": a ruling path stayed";
    EXPECT_EQ(texts(page->textRuns.get()), pageText) << context;
    EXPECT_EQ(candidateCount(page), 0) << context;
    EXPECT_EQ(page->tableParser->candidatePaths->count(), 0) << context;
    EXPECT_EQ(page->tableParser->rulingLines->count(), 0) << context;
}

TEST_F(TableStepTest, TheTableTakesThePlaceOfItsLinesAndText) {
    QdRef<QdDocxPage> page =
        TableFixture::page("path re 20 500 50 50 f rgb=3366CC\n" + wordTable() + "text \"outside\" 100 300 60 12\n");
    QdRef<QdArray> built = detect(page.get());
    ASSERT_EQ(built->count(), 1);
    QdDocxTable* table = tableAt(built.get(), 0);
    EXPECT_NEAR(table->box.x, 100, 1);
    EXPECT_NEAR(table->box.y, 100, 1);
    EXPECT_NEAR(table->box.width, 300, 1);
    EXPECT_NEAR(table->box.height, 80, 1);
    EXPECT_EQ(table->textRuns->count(), 12) << "every cell's word, not the one below";
    EXPECT_EQ(table->onWhiteBackground, 1);
    ASSERT_EQ(page->tables->count(), 1);
    EXPECT_EQ(page->tables->objectAtIndex(0), table) << "the table the inspector is given is the page's";
    expectTablesTaken(page.get(), 1, {"outside"}, "one table");
    ASSERT_EQ(page->paths->count(), 1) << "the unrelated box stays a drawing";
    EXPECT_EQ(page->pageBorderKind, 0);
    // The page's objects are numbered again in drawing order, the table among them.
    std::vector<int32_t> order;
    for (QdObject* run : *page->paths) order.push_back(static_cast<QdDocxRun*>(run)->zIndex);
    order.push_back(table->zIndex);
    for (QdObject* run : *page->textRuns) order.push_back(static_cast<QdDocxRun*>(run)->zIndex);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
}

// Ticks standing on the bottom rule of a tall cell, as a comb field's
// dividers do: too short for an edge of their own, they draw no border, and
// the cells they part merge again. They stay drawings, each where it
// stands; the grid's rules are the table's.
TEST_F(TableStepTest, TicksInsideACellStayDrawings) {
    std::string ticks;
    for (int tick = 1; tick <= 5; ++tick) {
        const float x = 200 + 15.0f * static_cast<float>(tick);
        ticks +=
            "path m " + std::to_string(x) + " 160 l " + std::to_string(x) + (tick % 2 ? " 150" : " 156") + " S w=0.5\n";
    }
    QdRef<QdDocxPage> page =
        TableFixture::page(grid(100, 100, 3, 2, 100, 60) + cellWords(100, 100, 3, 2, 100, 60) + ticks);
    const std::vector<const QdObject*> tickPaths(page->paths->begin() + page->paths->count() - 5, page->paths->end());
    QdRef<QdArray> built = detect(page.get());
    ASSERT_EQ(built->count(), 1);
    EXPECT_EQ(page->paths->count(), 5);
    for (const QdObject* tick : tickPaths) EXPECT_TRUE(page->paths->containsObject(tick));
    EXPECT_EQ(candidateCount(page.get()), 0);
}

TEST_F(TableStepTest, ANestedTableTakesItsTextToo) {
    // A 2 x 2 table whose first cell holds a 2 x 2 table of its own.
    const std::string page = grid(100, 100, 2, 2, 200, 100) + grid(120, 120, 2, 2, 60, 30) +
                             cellWords(120, 120, 2, 2, 60, 30) + "text \"outer\" 320 120 40 10\n" +
                             "text \"below\" 100 400 40 10\n";
    QdRef<QdDocxPage> described = TableFixture::page(page);
    QdRef<QdArray> built = detect(described.get());
    ASSERT_EQ(built->count(), 1);
    ASSERT_EQ(tableAt(built.get(), 0)->nestedTables->count(), 1);
    expectTablesTaken(described.get(), 1, {"below"}, "nested");
}

TEST_F(TableStepTest, ThePipelineKeepsItsTablesThroughTheTableStep) {
    QdRef<QdDocxPage> page = TableFixture::page(wordTable());
    QdRef<QdArray> built = QdRef<QdArray>::adopt(new QdArray());
    EXPECT_TRUE(page->layoutThroughTables(nullptr, false, built.get()));
    EXPECT_EQ(built->count(), 1);
    EXPECT_EQ(page->tables->count(), 1);
    expectTablesTaken(page.get(), 1, {}, "pipeline");
}

TEST_F(TableStepTest, APageWithoutPathsGetsAnEmptyTableList) {
    QdRef<QdDocxPage> page = TableFixture::page("text \"alone\" 100 100 40 12\n");
    page->tables->addObject(TableFixture::path("m 0 0 l 10 0 S").get());
    EXPECT_EQ(detect(page.get())->count(), 0);
    EXPECT_EQ(page->tables->count(), 0);
}

TEST_F(TableStepTest, APageOfMoreThan2000PathsIsNotSearched) {
    // Specks far below the table: no lines, no blobs, no crossing shapes.
    for (const int paths : {2000, 2001}) {
        std::ostringstream specks;
        const int tableLines = 5 + 4;
        for (int i = 0; i < paths - tableLines; ++i)
            specks << "path re " << 20 + (i % 50) * 10 << ' ' << 600 + i / 50 * 4 << " 1 1 f\n";
        QdRef<QdDocxPage> page = TableFixture::page(wordTable() + specks.str());
        ASSERT_EQ(page->paths->count(), paths);
        const PageState before(page.get());
        const int32_t found = detect(page.get())->count();
        if (paths <= 2000) {
            EXPECT_EQ(found, 1);
            EXPECT_EQ(page->paths->count(), paths - tableLines) << "the specks stay, the table's lines leave";
        } else {
            EXPECT_EQ(found, 0);
            expectHandedBack(page.get(), before, std::to_string(paths) + " paths");
        }
    }
}

TEST_F(TableStepTest, AreasThatAreNoTablesAreRejected) {
    struct Case {
        const char* name;
        std::string page;
        int32_t tables;
    };
    const Case cases[] = {
        {"within 5 points of the page size both ways",
         grid(3, 1.5f, 4, 30, 152, 26.3f) + cellWords(3, 1.5f, 4, 30, 152, 26.3f), 0},
        {"the page's width only", grid(3, 100, 4, 4, 152, 30) + cellWords(3, 100, 4, 4, 152, 30), 1},
        {"a 20 x 20 grid", grid(100, 100, 2, 2, 10, 10) + "text \"x\" 102 102 6 6\n", 0},
        {"lines without text", grid(100, 100, 3, 4, 100, 20), 0},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = TableFixture::page(c.page);
        const PageState before(page.get());
        EXPECT_EQ(detect(page.get())->count(), c.tables) << c.name;
        if (c.tables == 0) {
            EXPECT_TRUE(PageState(page.get()).paths == before.paths) << c.name;
            EXPECT_TRUE(PageState(page.get()).textRuns == before.textRuns) << c.name;
            EXPECT_EQ(candidateCount(page.get()), 0) << c.name;
        } else {
            expectTablesTaken(page.get(), c.tables, {}, c.name);
        }
    }
}

// A frame round the page, 36 points in, drawn as four lines 1.5 points wide.
std::string pageFrame() {
    return "path m 36 36 l 576 36 S w=1.5 rgb=884422\n"
           "path m 36 36 l 36 756 S w=1.5 rgb=884422\n"
           "path m 576 36 l 576 756 S w=1.5 rgb=884422\n"
           "path m 36 756 l 576 756 S w=1.5 rgb=884422\n";
}

int32_t framePathsLeft(const QdDocxPage* page) {
    int32_t count = 0;
    for (QdObject* item : *page->paths) {
        const QdRect frame = static_cast<QdDocxRunPath*>(item)->pathFrame;
        count += frame.width > 500 || frame.height > 500 ? 1 : 0;
    }
    return count;
}

TEST_F(TableStepTest, AFrameRoundThePageBecomesItsBordersWhenAnAreaPasses) {
    struct Case {
        const char* name;
        std::string inside;
        int32_t borderKind;
        int32_t framePaths;
    };
    const Case cases[] = {
        // The page takes the frame, so it stops drawing its lines.
        {"a table in the frame", wordTable(), 2, 0},
        // An area that passes the checks and builds no table still lets
        // the page take the frame.
        {"lines without text", grid(100, 100, 3, 4, 100, 20), 2, 0},
        // No area passes: the frame stays a drawing and the page gets no borders.
        {"a 20 x 20 grid", grid(100, 100, 2, 2, 10, 10) + "text \"x\" 102 102 6 6\n", 0, 4},
        {"text only", "text \"alone\" 100 100 40 12\n", 0, 4},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = TableFixture::page(pageFrame() + c.inside);
        detect(page.get());
        EXPECT_EQ(page->pageBorderKind, c.borderKind) << c.name;
        EXPECT_EQ(framePathsLeft(page.get()), c.framePaths) << c.name;
        EXPECT_EQ(candidateCount(page.get()), 0) << c.name;
        if (c.borderKind == 0) continue;
        const QdDocxBorder& top = page->pageBorders.entries[QdDocxBorders::Top];
        EXPECT_EQ(top.style, 2) << c.name;
        EXPECT_FLOAT_EQ(top.width, 1.5f) << c.name;
        EXPECT_EQ(top.color.red, 0x88) << c.name;
        EXPECT_NEAR(top.space, 36, 0.01) << c.name;
    }
}

// A spreadsheet's grid: the lines between its cells run from one side of a
// frame to the other, and the one frame round them is all that bounds the
// first and last rows and columns.
TEST_F(TableStepTest, AFrameRoundAGridRulesItsOuterRowsAndColumns) {
    std::ostringstream page;
    page << "path re 100 100 300 48 S w=0.5\n";
    for (int row = 1; row < 4; ++row)
        page << "path m 100 " << 100 + row * 12 << " l 400 " << 100 + row * 12 << " S w=0.5\n";
    for (int column = 1; column < 3; ++column)
        page << "path m " << 100 + column * 100 << " 100 l " << 100 + column * 100 << " 148 S w=0.5\n";
    const std::string words = cellWords(100, 100, 3, 4, 100, 12);
    QdRef<QdDocxPage> framed = TableFixture::page(page.str() + words + "text \"Share prices\" 100 80 60 10\n");
    QdRef<QdArray> built = detect(framed.get());
    ASSERT_EQ(built->count(), 1);
    EXPECT_EQ(tableAt(built.get(), 0)->textRuns->count(), 12) << "the words of the first row and column too";
    expectTablesTaken(framed.get(), 1, {"Share prices"}, "a framed grid");
    EXPECT_EQ(framed->paths->count(), 0) << "the frame is the table's border";

    // A frame round all of the page's text is the page's own: it stays a
    // drawing.
    QdRef<QdDocxPage> bordered = TableFixture::page(page.str() + words);
    detect(bordered.get());
    EXPECT_EQ(bordered->paths->count(), 1);
}

// Grid lines across a chart, an axis, and a label in each band; with
// `bars`, columns of different heights painted over them afterwards.
std::string barChart(bool bars) {
    std::ostringstream out;
    for (int step = 0; step <= 5; ++step) out << "path m 100 " << 200 + step * 60 << " l 500 " << 200 + step * 60 << " S w=0.4\n";
    out << "path m 100 200 l 100 500 S w=0.8\n";
    for (int step = 0; step < 5; ++step) out << "text \"" << 100 - step * 20 << "\" 104 " << 204 + step * 60 << " 14 10\n";
    const int heights[] = {120, 260, 180, 90, 230, 150};
    for (int n = 0; bars && n < 6; ++n)
        out << "path re " << 115 + n * 64 << ' ' << 500 - heights[n] << " 40 " << heights[n] << " f rgb=3366CC\n";
    return out.str();
}

TEST_F(TableStepTest, ABarChartPaintedOverItsGridIsNoTable) {
    // Without bars the ruled bands read as a one-column table; the bars,
    // drawn long after the lines, still count against it.
    EXPECT_EQ(detect(TableFixture::page(barChart(false)).get())->count(), 1);
    EXPECT_EQ(detect(TableFixture::page(barChart(true)).get())->count(), 0);
}

// A timetable's shaded cells, merged down over one, two and three rows,
// stand on one top and differ in height as a chart's bars do; each side
// lies on a rule of the grid, though, so the grid stays a table.
TEST_F(TableStepTest, ShadedCellsMergedOverRowsAreNoChart) {
    std::ostringstream page;
    const int rows[] = {1, 2, 3};
    for (int column = 0; column < 3; ++column)
        page << "path re " << 100 + column * 100 << " 100 100 " << 20 * rows[column] << " f rgb=FCE4D6\n";
    page << grid(100, 100, 3, 3, 100, 20) << cellWords(100, 100, 3, 3, 100, 20);
    EXPECT_EQ(detect(TableFixture::page(page.str()).get())->count(), 1);
}

TEST_F(TableStepTest, ShapesCrossingTheTableMakeItADrawing) {
    // The 300-point table allows (300 + 10.2) / 96 = 3.2 large shapes over
    // its edge, drawn among its lines (z 0 to 8).
    for (const int shapes : {3, 4}) {
        std::ostringstream page;
        page << grid(100, 100, 3, 4, 100, 20);
        for (int i = 0; i < shapes; ++i) page << "path re " << 110 + i * 70 << " 60 40 60 f rgb=3366CC z=3\n";
        page << cellWords(100, 100, 3, 4, 100, 20);
        EXPECT_EQ(detect(TableFixture::page(page.str()).get())->count(), shapes <= 3 ? 1 : 0) << shapes << " shapes";
    }
}

TEST_F(TableStepTest, AColouredFillDrawnUnderTheTableIsItsBackground) {
    struct Case {
        const char* name;
        std::string under;
        uint8_t onWhite;
    };
    const Case cases[] = {
        {"white page", "", 1},
        {"blue box drawn first", "path re 90 90 320 100 f rgb=CCDDFF\n", 0},
        {"white box drawn first", "path re 90 90 320 100 f rgb=FFFFFF\n", 1},
        {"blue box covering half", "path re 90 90 160 100 f rgb=CCDDFF\n", 1},
        {"blue box, then a white one", "path re 90 90 320 100 f rgb=CCDDFF\npath re 95 95 310 90 f rgb=FFFFFF\n", 1},
        {"picture under the page's middle", "image 0 0 612 792\n", 0},
        {"small picture", "image 0 0 100 100\n", 1},
    };
    for (const Case& c : cases) {
        QdRef<QdArray> built = detect(TableFixture::page(c.under + wordTable()).get());
        ASSERT_EQ(built->count(), 1) << c.name;
        EXPECT_EQ(tableAt(built.get(), 0)->onWhiteBackground, c.onWhite) << c.name;
    }
}

// Boxes an office suite drew each from the middle of a side, joined by
// short rules and labelled, read as tables. A cell
// shades only with a rectangle, so their paint stays a drawing behind the
// table: taken with the rulings, the boxes were lost and their labels,
// white on white, with them.
TEST_F(TableStepTest, BoxesNoCellShadesWithStayDrawings) {
    std::ostringstream page;
    for (int box = 0; box < 3; ++box) {
        const float left = 34 + 135.5f * static_cast<float>(box);
        const float middle = left + 55;
        page << "path m " << middle << " 205 l " << left << " 205 l " << left << " 279 l " << left + 110 << " 279 l "
             << left + 110 << " 205 l " << middle << " 205 h f rgb=1F77B4\n";
        page << "text \"Phase\" " << left + 30 << " 235 40 14\n";
        if (box < 2) page << "path m " << left + 113 << " 241.6 l " << left + 132 << " 241.6 S w=0.85 rgb=555555\n";
    }
    QdRef<QdDocxPage> made = TableFixture::page(page.str());
    QdRef<QdArray> built = detect(made.get());
    ASSERT_GE(built->count(), 1);
    int32_t boxes = 0;
    for (QdObject* item : *made->paths) boxes += static_cast<QdDocxRunPath*>(item)->pathFrame.width > 100 ? 1 : 0;
    EXPECT_EQ(boxes, 3);
}

// A table ruled round its outline, its header row parted by a rule and
// its body rows shaded in bands, as a word processor's banded table styles
// draw it: the band's edges part the rows that no rule parts.
TEST_F(TableStepTest, AShadedBandBetweenTheOutlineRulesMakesItsRow) {
    const std::string outline =
        "path m 100 100 l 400 100 S\npath m 100 120 l 400 120 S\npath m 100 160 l 400 160 S\n"
        "path m 100 100 l 100 160 S\npath m 400 100 l 400 160 S\npath m 200 100 l 200 120 S\n"
        "path m 300 100 l 300 120 S\n";
    struct Case {
        const char* name;
        std::string band;
        int32_t rows;
    };
    const Case cases[] = {
        {"no band", "", 2},
        {"a band from rule to rule", "path re 100 120 300 20 f rgb=D3DFEE z=0\n", 3},
        {"a band whose edges are ruled too", "path re 100 120 300 20 f rgb=D3DFEE z=0\npath m 100 140 l 400 140 S\n",
         3},
        {"a box short of the right rule", "path re 100 120 250 20 f rgb=D3DFEE z=0\n", 2},
    };
    for (const Case& c : cases) {
        QdRef<QdArray> built = detect(TableFixture::page(c.band + outline + cellWords(100, 100, 3, 3, 100, 20)).get());
        ASSERT_EQ(built->count(), 1) << c.name;
        EXPECT_EQ(tableAt(built.get(), 0)->rows->count(), c.rows) << c.name;
    }
}

TEST_F(TableStepTest, ARunGoesToTheTableHoldingMoreThanHalfOfIt) {
    struct Case {
        const char* name;
        const char* run;
        int32_t runs;
    };
    // The table's top edge lies at y = 100.
    const Case cases[] = {
        {"three quarters inside", "text \"edge\" 120 95 40 20\n", 13},
        {"a quarter inside", "text \"edge\" 120 85 40 20\n", 12},
    };
    for (const Case& c : cases) {
        QdRef<QdArray> built = detect(TableFixture::page(wordTable() + c.run).get());
        ASSERT_EQ(built->count(), 1) << c.name;
        EXPECT_EQ(tableAt(built.get(), 0)->textRuns->count(), c.runs) << c.name;
    }
}

// A path run that sets the cancel flag when its paint has been read a
// given number of times, counted over all such runs of the page.
class TripwirePath : public QdDocxRunPath {
public:
    explicit TripwirePath(const QdDocxRunPath* model) {
        zIndex = model->zIndex;
        firstZIndex = model->firstZIndex;
        drawingOrder = model->drawingOrder;
        setPictInfo(model->pictInfo());
        updateFrame();
        setPath(model->path());
        setPoints(model->points());
        fromAnnotation = model->fromAnnotation;
    }

    void arm(std::atomic<bool>* flag, int* readsLeft) {
        flag_ = flag;
        readsLeft_ = readsLeft;
    }

    QdDocxRunPictInfo* pictInfo() const override {
        if (readsLeft_ && --*readsLeft_ == 0) flag_->store(true, std::memory_order_relaxed);
        return QdDocxRunPath::pictInfo();
    }

private:
    std::atomic<bool>* flag_ = nullptr;
    int* readsLeft_ = nullptr;
};

// Every path of the page made a tripwire.
void armPaths(QdDocxPage* page, std::atomic<bool>* flag, int* readsLeft) {
    QdRef<QdArray> armed = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* item : *page->paths) {
        QdRef<TripwirePath> path = QdRef<TripwirePath>::adopt(new TripwirePath(static_cast<QdDocxRunPath*>(item)));
        path->arm(flag, readsLeft);
        armed->addObject(path.get());
    }
    page->paths = armed;
}

TEST_F(TableStepTest, ACancelAnywhereEndsInTheCleanUp) {
    // A table with a shading box among its lines, so that every stage reads
    // paint; the flag is set at each read in turn.
    const std::string description = "path re 200 120 100 20 f rgb=DDDDDD z=3\n" + wordTable();
    int cancelledRuns = 0;
    for (int trip = 1;; ++trip) {
        QdRef<QdDocxPage> page = TableFixture::page(description);
        std::atomic<bool> cancelled{false};
        int readsLeft = 0;
        armPaths(page.get(), &cancelled, &readsLeft);
        const QdCancelHandle handle(&cancelled);
        page->cancel = &handle;
        const PageState before(page.get());
        readsLeft = trip;
        QdRef<QdArray> built = detect(page.get());
        if (!cancelled.load()) {
            EXPECT_EQ(built->count(), 1) << "the run that reads paint " << trip - 1 << " times";
            break;
        }
        ++cancelledRuns;
        EXPECT_EQ(built->count(), 0) << "cancelled at read " << trip;
        expectHandedBack(page.get(), before, "cancelled at read " + std::to_string(trip));
        ASSERT_LT(trip, 100000) << "the step never ends";
    }
    EXPECT_GT(cancelledRuns, 20);
}

TEST_F(TableStepTest, ACancelBeforeTheStepChangesNothing) {
    QdRef<QdDocxPage> page = TableFixture::page(wordTable());
    std::atomic<bool> cancelled{true};
    const QdCancelHandle handle(&cancelled);
    page->cancel = &handle;
    const PageState before(page.get());
    EXPECT_EQ(detect(page.get())->count(), 0);
    expectHandedBack(page.get(), before, "cancelled before");
}

}  // namespace

}  // namespace qd_docx_table_step_test
