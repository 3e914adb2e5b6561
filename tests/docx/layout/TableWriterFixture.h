// Hand-built tables for the writer tests: a grid of rows × columns cells,
// each 100 × 20 points with the grid's top-left corner at (100, 100), whose
// cells hold one section with a stand-in word, and merged cells laid over
// blocks of them. The stand-in writes as a paragraph does: its word alone
// when joined on a line, else on a line of its own; in HTML a p element.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdDocxNewArray.h"
#include "foundation/QdArray.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdRef.h"
#include "foundation/QdTextFileWriter.h"
#include "model/DocxFragments.h"

namespace table_writer_fixture {

class StandInWord : public QdDocxObject {
public:
    explicit StandInWord(std::string word) : word_(std::move(word)) {}

    void writeText(QdTextFileWriter* writer, bool isInline) override {
        writer->writeText(((isInline ? "" : "\n") + word_).c_str());
    }
    void writeHTML(QdHTMLFileWriter* writer, bool) override {
        writer->writeStartElement("p");
        writer->writeText(false, word_.c_str(), false);
        writer->writeEndElement(true);
    }

private:
    ~StandInWord() override = default;
    std::string word_;
};

// One section whose body is the word; null for an empty word.
inline QdRef<QdArray> sectionsWithWord(const std::string& word) {
    if (word.empty()) return {};
    QdRef<QdDocxPageSection> section = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection());
    section->body = newArray();
    section->body->addObject(QdRef<StandInWord>::adopt(new StandInWord(word)).get());
    QdRef<QdArray> sections = newArray();
    sections->addObject(section.get());
    return sections;
}

class TableGrid {
public:
    static constexpr float kLeft = 100, kTop = 100, kCellWidth = 100, kRowHeight = 20;

    // `words` row by row; an empty word leaves its cell without sections.
    TableGrid(int32_t rowCount, int32_t columnCount, const std::vector<std::string>& words) {
        table->box = {kLeft, kTop, kCellWidth * static_cast<float>(columnCount),
                      kRowHeight * static_cast<float>(rowCount)};
        table->gridColumnCount = columnCount;
        table->gridColumnWidths.assign(static_cast<size_t>(columnCount), kCellWidth);
        table->tableProperties.rowCount = rowCount;
        table->tableProperties.columnCount = columnCount;
        for (int32_t r = 0; r < rowCount; ++r) {
            QdRef<QdDocxTableRow> row = QdRef<QdDocxTableRow>::adopt(new QdDocxTableRow());
            row->table = table.get();
            row->rowIndex = r;
            row->y = kTop + kRowHeight * static_cast<float>(r);
            row->height = row->rowProperties.height = kRowHeight;
            for (int32_t c = 0; c < columnCount; ++c) {
                QdRef<QdDocxTableCell> cell = QdRef<QdDocxTableCell>::adopt(new QdDocxTableCell());
                cell->row = row.get();
                cell->rowIndex = r;
                cell->columnIndex = c;
                cell->rowSpan = cell->columnSpan = 1;
                cell->x = kLeft + kCellWidth * static_cast<float>(c);
                cell->y = row->y;
                cell->width = cell->cellProperties.width = kCellWidth;
                cell->height = kRowHeight;
                const size_t index = static_cast<size_t>(r * columnCount + c);
                if (index < words.size()) cell->sections = sectionsWithWord(words[index]);
                row->cells->addObject(cell.get());
            }
            table->rows->addObject(row.get());
        }
    }

    QdDocxTableRow* row(int32_t r) const { return static_cast<QdDocxTableRow*>(table->rows->objectAtIndex(r)); }
    QdDocxTableCell* cell(int32_t r, int32_t c) const {
        return static_cast<QdDocxTableCell*>(row(r)->cells->objectAtIndex(c));
    }

    // A merged cell over `rows` × `columns` cells from (r, c), holding the
    // word; its members lose their own words.
    QdDocxTableCellGroup* merge(int32_t r, int32_t c, int32_t rows, int32_t columns, const std::string& word) {
        QdRef<QdArray> block = newArray();
        for (int32_t i = r; i < r + rows; ++i) {
            QdRef<QdArray> blockRow = newArray();
            for (int32_t k = c; k < c + columns; ++k) {
                cell(i, k)->sections = QdRef<QdArray>();
                blockRow->addObject(cell(i, k));
            }
            block->addObject(blockRow.get());
        }
        QdRef<QdDocxTableCellGroup> group = QdRef<QdDocxTableCellGroup>::adopt(new QdDocxTableCellGroup(block.get()));
        group->sections = sectionsWithWord(word);
        table->cellGroups->addObject(group.get());
        return group.get();
    }

    std::string text() const {
        return textFragment([&](QdTextFileWriter* writer) { table->writeText(writer, false); });
    }
    std::string html() const {
        return htmlFragment([&](QdHTMLFileWriter* writer) { table->writeHTML(writer, false); });
    }

    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::adopt(new QdDocxTable());
};

// How often `needle` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

}  // namespace table_writer_fixture
