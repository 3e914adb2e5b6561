/*
 * Checks lookups on tables, rows and cells that are linked by hand, with no layout run before
 * them. The first group of tests asks for the first paragraph: a table asks its rows, a row its
 * cells, and a cell follows its chain of merged cells to the sections of the last link, with the
 * answer cached on the way. The last test asks a row for the nearest merged cell with content
 * beside a given cell. The helpers build sections whose first paragraph column is empty, so that a
 * lookup which stops at the first column fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"

namespace qd_docx_table_model_test {

namespace {

// The returned reference is the only owner at first. Links set with get() are good only while that
// reference, or an array holding the object, lives.
template <class T>
QdRef<T> make() {
    return QdRef<T>::adopt(new T());
}

// A section whose second paragraph column holds the paragraph (none: no
// paragraph at all).
QdRef<QdDocxPageSection> sectionHolding(QdDocxParagraph* paragraph) {
    QdRef<QdDocxPageSection> section = make<QdDocxPageSection>();
    section->paragraphColumns = newArray();
    section->paragraphColumns->addObject(newArray().get());
    QdRef<QdArray> column = newArray();
    // With a null paragraph the section keeps its two columns, both empty, which is not the same
    // as having no columns at all.
    if (paragraph) column->addObject(paragraph);
    section->paragraphColumns->addObject(column.get());
    return section;
}

void giveSections(QdDocxTableCell* cell, std::initializer_list<QdDocxPageSection*> sections) {
    // Replaces the cell's list instead of adding to it. A merged cell can be passed too, because
    // its type derives from the cell's.
    cell->sections = newArray();
    for (QdDocxPageSection* section : sections) cell->sections->addObject(section);
}

TEST(QdDocxTableModelTest, ANewTableHasOneGridColumnAndNoRows) {
    QdRef<QdDocxTable> table = make<QdDocxTable>();
    EXPECT_EQ(table->gridColumnCount, 1);
    // Must stop the test when there are no widths, because the next check reads the first one.
    ASSERT_FALSE(table->gridColumnWidths.empty());
    EXPECT_FLOAT_EQ(table->gridColumnWidths[0], 64.0f);
    EXPECT_EQ(table->rows->count(), 0);
    // Without rows, the bounds are the empty rectangle and the first paragraph is null, so callers
    // need to allow for both.
    EXPECT_EQ(table->bounds(), QdRect{});
    EXPECT_EQ(table->firstParagraph(), nullptr);
}

TEST(QdDocxTableModelTest, ACellsFirstParagraphComesFromItsMergedCellChain) {
    // Three different paragraphs, one for each place an answer can come from, so that the pointer
    // returned tells which place was used.
    QdRef<QdDocxParagraph> own = make<QdDocxParagraph>(), grouped = make<QdDocxParagraph>(),
                           laidOut = make<QdDocxParagraph>();
    QdRef<QdDocxPageSection> empty = sectionHolding(nullptr), holding = sectionHolding(laidOut.get());

    // Its own cached paragraph first.
    QdRef<QdDocxTableCell> cached = make<QdDocxTableCell>();
    cached->cachedFirstParagraph = own;
    EXPECT_EQ(cached->firstParagraph(), own.get());

    // Else the one cached on the group, whose sections are not read.
    QdRef<QdDocxTableCellGroup> group = make<QdDocxTableCellGroup>();
    group->cachedFirstParagraph = grouped;
    // The group and the member both get sections that hold another paragraph; the answer must
    // still be the one cached on the group.
    giveSections(group.get(), {holding.get()});
    QdRef<QdDocxTableCell> member = make<QdDocxTableCell>();
    member->group = group.get();
    giveSections(member.get(), {holding.get()});
    EXPECT_EQ(member->firstParagraph(), grouped.get());

    // Else the first section with a paragraph of the last link of the
    // chain, cached there.
    QdRef<QdDocxTableCellGroup> outer = make<QdDocxTableCellGroup>();
    // The first section has no paragraph, so the search has to go on to the second.
    giveSections(outer.get(), {empty.get(), holding.get()});
    QdRef<QdDocxTableCellGroup> inner = make<QdDocxTableCellGroup>();
    inner->group = outer.get();
    QdRef<QdDocxTableCell> deep = make<QdDocxTableCell>();
    // The chain runs from deep over inner to outer. A merged cell is itself a cell and may belong
    // to a further one, so a single step is not enough.
    deep->group = inner.get();
    EXPECT_EQ(deep->firstParagraph(), laidOut.get());
    EXPECT_EQ(outer->cachedFirstParagraph.get(), laidOut.get());
    // The links passed on the way keep no copy; only the last one caches the paragraph.
    EXPECT_FALSE(deep->cachedFirstParagraph);
    EXPECT_FALSE(inner->cachedFirstParagraph);

    // Sections without a paragraph answer null and cache nothing.
    QdRef<QdDocxTableCell> bare = make<QdDocxTableCell>();
    giveSections(bare.get(), {empty.get()});
    EXPECT_EQ(bare->firstParagraph(), nullptr);
    EXPECT_FALSE(bare->cachedFirstParagraph);
    // A cell that was never given sections or a group answers null as well.
    EXPECT_EQ(make<QdDocxTableCell>()->firstParagraph(), nullptr);
}

TEST(QdDocxTableModelTest, RowsAndTablesAnswerTheFirstParagraphOfTheirFirstCellWithOne) {
    QdRef<QdDocxParagraph> first = make<QdDocxParagraph>(), later = make<QdDocxParagraph>();
    QdRef<QdDocxPageSection> firstSection = sectionHolding(first.get()), laterSection = sectionHolding(later.get());
    QdRef<QdDocxTable> table = make<QdDocxTable>();
    QdRef<QdDocxTableRow> emptyRow = make<QdDocxTableRow>(), row = make<QdDocxTableRow>();
    // Cell 0 has no sections, cell 1 holds `first` and cell 2 `later`, so the row has to pass one
    // cell and then stop. The empty row gets three cells without sections.
    for (int i = 0; i < 3; ++i) {
        QdRef<QdDocxTableCell> cell = make<QdDocxTableCell>();
        if (i == 1) giveSections(cell.get(), {firstSection.get()});
        if (i == 2) giveSections(cell.get(), {laterSection.get()});
        row->cells->addObject(cell.get());
        emptyRow->cells->addObject(make<QdDocxTableCell>().get());
    }
    // The empty row comes first, so the table must go on to its second row.
    table->rows->addObject(emptyRow.get());
    table->rows->addObject(row.get());

    EXPECT_EQ(emptyRow->firstParagraph(), nullptr);
    EXPECT_EQ(table->firstParagraph(), first.get());
    // Asking the table alone has filled the row's cache too.
    EXPECT_EQ(row->cachedFirstParagraph.get(), first.get());
    EXPECT_EQ(table->cachedFirstParagraph.get(), first.get());
    // The cache answers from then on.
    static_cast<QdDocxTableCell*>(row->cells->objectAtIndex(1))->sections = newArray();
    // The cell has now lost both its sections and its cached paragraph. A fresh search would find
    // `later` in cell 2, so getting `first` proves that the caches answered.
    static_cast<QdDocxTableCell*>(row->cells->objectAtIndex(1))->cachedFirstParagraph = QdRef<QdDocxParagraph>();
    EXPECT_EQ(row->firstParagraph(), first.get());
    EXPECT_EQ(table->firstParagraph(), first.get());
}

TEST(QdDocxTableModelTest, TheNeighbourGroupWithContentIsSearchedLeftThenRight) {
    // Row of five cells; "g" marks a cell of a merged cell with content,
    // "e" one of a merged cell without content, "." no merged cell.
    struct Case {
        const char* name;
        std::string row;
        int asked;   // -1: a cell of another row
        int answer;  // index of the cell whose group is answered; -1 none
    };
    // In "..e.g", asked from cell 1, there is no group on the left; on the right cell 2 has a
    // group without content and is passed over, so cell 4 answers. In "e.g.g" the asked cell is
    // not in the row, and the search runs from the start to cell 2.
    const Case cases[] = {
        {"no merged cells", ".....", 2, -1},
        {"the nearest on the left first", "g.g.g", 3, 2},
        {"then the nearest on the right", "..e.g", 1, 4},
        {"the first cell searches only to the right", "g.g..", 0, 2},
        {"the cell's own group is not asked", "..g..", 2, -1},
        {"a cell not in the row: in order", "e.g.g", -1, 2},
    };
    // This section holds no paragraph, yet it counts as content: having a section is what matters.
    QdRef<QdDocxPageSection> section = sectionHolding(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTableRow> row = make<QdDocxTableRow>();
        // Keeps the groups alive until the check, since each cell is only given the plain pointer.
        std::vector<QdRef<QdDocxTableCellGroup>> groups;
        for (char kind : c.row) {
            QdRef<QdDocxTableCell> cell = make<QdDocxTableCell>();
            if (kind != '.') {
                groups.push_back(make<QdDocxTableCellGroup>());
                // An "e" group gets a list of sections that is empty, where a "g" group gets one
                // entry in it.
                groups.back()->sections = newArray();
                if (kind == 'g') groups.back()->sections->addObject(section.get());
                cell->group = groups.back().get();
            }
            row->cells->addObject(cell.get());
        }
        QdRef<QdDocxTableCell> stranger = make<QdDocxTableCell>();
        const QdDocxTableCell* asked =
            c.asked < 0 ? stranger.get() : static_cast<QdDocxTableCell*>(row->cells->objectAtIndex(c.asked));
        const QdDocxTableCellGroup* expected =
            c.answer < 0 ? nullptr : static_cast<QdDocxTableCell*>(row->cells->objectAtIndex(c.answer))->group;
        EXPECT_EQ(row->neighbourGroupWithContent(asked), expected);
    }
}

}  // namespace

}  // namespace qd_docx_table_model_test
