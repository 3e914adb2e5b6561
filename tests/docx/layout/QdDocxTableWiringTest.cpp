// Tables on their way from the table step to the output: each goes to one
// section of its page, and each is written exactly once in every format,
// also when no paragraph can hold it as a floating table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxPictureAnchoring.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxSeparator.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"

namespace qd_docx_table_wiring_test {

namespace {

class TableWiringTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// A table that counts how often each format writes it; the writers proper
// are tested with the tables.
class CountedTable : public QdDocxTable {
public:
    using QdDocxTable::writeDocx;
    void writeDocx(QdXMLFileWriter*) override { ++docxWrites; }
    void writeText(QdTextFileWriter*, bool) override { ++textWrites; }
    void writeHTML(QdHTMLFileWriter*, bool) override { ++htmlWrites; }

    int docxWrites = 0, textWrites = 0, htmlWrites = 0;
};

QdRef<CountedTable> makeTable(QdRect box) {
    QdRef<CountedTable> table = QdRef<CountedTable>::adopt(new CountedTable());
    table->box = box;
    return table;
}

// A page split into bands one above the other, each a section without
// paragraphs.
QdRef<QdDocxPage> pageOfBands(const std::vector<QdRect>& bands) {
    QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
    for (size_t i = 0; i < bands.size(); ++i) {
        QdRef<QdDocxPageSection> section = makeDefaultPageSection(page->sectionProperties);
        section->paragraphColumns = QdRef<QdArray>::adopt(new QdArray());
        section->frame = bands[i];
        // No blank paragraphs below the text either.
        section->bottomSpace = 0;
        section->page = page.get();
        section->isFirstPage = section->isLastPage = 1;
        section->isFirstSection = i == 0;
        section->isLastSection = i + 1 == bands.size();
        page->sections->addObject(section.get());
    }
    return page;
}

QdDocxPageSection* sectionAt(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxPageSection*>(page->sections->objectAtIndex(index));
}

// The index of the section whose tables hold the table once; -1 for none,
// -2 when it is held more than once.
int32_t sectionHolding(const QdDocxPage* page, const QdDocxTable* table) {
    int32_t found = -1;
    for (int32_t i = 0; i < page->sections->count(); ++i) {
        const QdArray* tables = sectionAt(page, i)->tables.get();
        for (QdObject* item : *tables) {
            if (item != table) continue;
            if (found != -1) return -2;
            found = i;
        }
    }
    return found;
}

TEST_F(TableWiringTest, EachTableGoesToOneSection) {
    // Bands: 0 from y 72 to 272, 1 from 272 to 572, 2 from 572 to 720.
    const std::vector<QdRect> bands = {{72, 72, 468, 200}, {72, 272, 468, 300}, {72, 572, 468, 148}};
    struct Case {
        const char* name;
        QdRect table;
        int32_t section;
    };
    const Case cases[] = {
        {"inside the second band", {100, 300, 200, 100}, 1},
        {"holding the first band and reaching into the second", {50, 60, 520, 240}, 0},
        {"a quarter in the first band, the rest in the second", {100, 247, 200, 100}, 1},
        {"more than half in the last band", {100, 550, 200, 100}, 2},
        {"exactly half in each of two later bands", {100, 522, 200, 100}, 0},
        {"below every band", {100, 740, 100, 40}, 0},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = pageOfBands(bands);
        QdRef<CountedTable> table = makeTable(c.table);
        page->tables->addObject(table.get());
        page->placeTablesAndAssembleSections();
        EXPECT_EQ(sectionHolding(page.get(), table.get()), c.section) << c.name;
        EXPECT_EQ(table->page, page.get()) << c.name;
        // Placing again gives the table to the same section, still once.
        page->placeTablesAndAssembleSections();
        EXPECT_EQ(sectionHolding(page.get(), table.get()), c.section) << c.name << ", placed again";
    }
}

TEST_F(TableWiringTest, APageWithoutSectionsKeepsItsTablesUnplaced) {
    QdRef<QdDocxPage> page = pageOfBands({});
    QdRef<CountedTable> table = makeTable({100, 100, 200, 100});
    page->tables->addObject(table.get());
    page->placeTablesAndAssembleSections();
    EXPECT_EQ(page->tables->count(), 1);
}

struct Writes {
    int docx, text, html;
    bool operator==(const Writes&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Writes& writes) {
    return out << "docx " << writes.docx << ", text " << writes.text << ", html " << writes.html;
}

// The page written in every format, once.
void writePage(QdDocxPage* page) {
    xmlFragment([&](QdXMLFileWriter* writer) { page->writePageDocx(writer); });
    textFragment([&](QdTextFileWriter* writer) { page->writePageText(writer); });
    htmlFragment([&](QdHTMLFileWriter* writer) { page->writePageHTML(writer); });
}

Writes writesOf(const CountedTable* table) {
    return {table->docxWrites, table->textWrites, table->htmlWrites};
}

bool isClosing(const QdObject* object) {
    return object->isMemberOfClass(typeid(QdDocxProperty)) || object->isMemberOfClass(typeid(QdDocxSeparator));
}

TEST_F(TableWiringTest, AFloatingTableNoParagraphHoldsFlowsInItsSectionBody) {
    // The bands have no paragraph: nothing can hold the floating tables.
    // A prepared table and one never prepared both flow, in their order,
    // before the closing section property and end marker of their band.
    QdRef<QdDocxPage> page = pageOfBands({{72, 72, 468, 300}, {72, 372, 468, 348}});
    QdRef<CountedTable> prepared = makeTable({100, 100, 200, 100});
    QdRef<CountedTable> unprepared = makeTable({100, 250, 200, 60});
    QdRef<CountedTable> lower = makeTable({150, 400, 300, 100});
    prepared->prepareForOutput();
    for (CountedTable* table : {prepared.get(), unprepared.get(), lower.get()}) page->tables->addObject(table);
    page->placeTablesAndAssembleSections();
    ASSERT_EQ(sectionAt(page.get(), 0)->floatingTables->count(), 2) << "the body assembly left them floating";

    anchorPagePictures(page.get());

    const std::vector<std::pair<int32_t, std::vector<const CountedTable*>>> expected = {
        {0, {prepared.get(), unprepared.get()}}, {1, {lower.get()}}};
    for (const auto& [index, tables] : expected) {
        const QdDocxPageSection* section = sectionAt(page.get(), index);
        EXPECT_EQ(section->floatingTables->count(), 0) << "section " << index;
        const QdArray* body = section->body.get();
        const int32_t first = body->indexOfObject(tables.front());
        ASSERT_GT(first, 0) << "section " << index << ": after the start marker";
        for (size_t k = 0; k < tables.size(); ++k) {
            EXPECT_EQ(body->objectAtIndex(first + static_cast<int32_t>(k)), tables[k]) << "section " << index;
        }
        for (int32_t i = first + static_cast<int32_t>(tables.size()); i < body->count(); ++i) {
            EXPECT_TRUE(isClosing(body->objectAtIndex(i))) << "section " << index << ", object " << i;
        }
    }
    writePage(page.get());
    for (const CountedTable* table : {prepared.get(), unprepared.get(), lower.get()}) {
        EXPECT_EQ(table->floating, 0);
        EXPECT_NE(table->pictInfo(), nullptr) << "prepared before it is written";
        EXPECT_EQ(table->anchorParagraph, nullptr);
        EXPECT_EQ(writesOf(table), (Writes{1, 1, 1}));
    }
    EXPECT_FLOAT_EQ(prepared->tableProperties.indent, 100 - page->sectionProperties.marginLeft)
        << "inline, indented from the left margin";
}

// Body text in two blocks far apart, as the page layout makes it.
const char* const kTwoParagraphs = R"(
    page 612 792
    "The first paragraph opens the page"     72 90  300 12 "Times New Roman" 11
    "and runs on to a second line of text."  72 104 300 12 "Times New Roman" 11
    "A second paragraph starts lower down"   72 300 300 12 "Times New Roman" 11
    "and also keeps to two lines of text."   72 314 300 12 "Times New Roman" 11
)";

TEST_F(TableWiringTest, AFloatingTableAParagraphHoldsIsWrittenOnceWithIt) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    page->layoutPage(nullptr);
    // Over the second paragraph's text: no room among the paragraphs.
    QdRef<CountedTable> table = makeTable({100, 296, 200, 40});
    table->prepareForOutput();
    table->setFloatingPlacement();
    page->tables->addObject(table.get());
    page->placeTablesAndAssembleSections();
    anchorPagePictures(page.get());

    ASSERT_NE(table->anchorParagraph, nullptr);
    EXPECT_EQ(table->floating, 1);
    writePage(page.get());
    EXPECT_EQ(writesOf(table.get()), (Writes{1, 1, 1}));
}

}  // namespace

}  // namespace qd_docx_table_wiring_test
