// The table's plain-text writers: the table stands between two rules of em
// dashes, a line per row, its cells parted by tabs. A cell's paragraphs are
// joined on its row's line, also in a row of one cell, so no row breaks into
// lines. A merged cell is written once, by its top-left member; the members
// below it hold its place with a blank field.
#include <string>

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableTurnedText.h"
#include "foundation/QdTextFileWriter.h"

namespace {

constexpr int kRuleLength = 36;

// A line feed and 36 em dashes (U+2014).
const char* lineAndRule() {
    static const std::string text = [] {
        std::string rule = "\n";
        for (int i = 0; i < kRuleLength; ++i) rule += "\u2014";
        return rule;
    }();
    return text.c_str();
}

const char* lineRuleLine() {
    static const std::string text = std::string(lineAndRule()) + "\n";
    return text.c_str();
}

// A blank field for every grid column a cell covers beyond its first.
void writeSpannedColumns(QdTextFileWriter* writer, int32_t columnSpan) {
    for (int32_t column = 1; column < columnSpan; ++column) writer->writeText("\t ");
}

}  // namespace

void QdDocxTable::writeText(QdTextFileWriter* writer, bool) {
    if (!writer || !writer->isOpen()) return;
    if (floating) writer->writeText("\n");
    writer->writeText(lineAndRule());
    for (QdObject* object : *rows) {
        auto* row = static_cast<QdDocxTableRow*>(object);
        row->sectionPropertiesRef = sectionPropertiesRef;
        row->writeText(writer, false);
    }
    writer->writeText(lineRuleLine());
    if (floating) writer->writeText("\n");
}

void QdDocxTableRow::writeText(QdTextFileWriter* writer, bool isInline) {
    if (!isInline) writer->writeText("\n");
    for (QdObject* object : *cells) {
        auto* cell = static_cast<QdDocxTableCell*>(object);
        cell->sectionPropertiesRef = sectionPropertiesRef;
        cell->writeText(writer, true);
    }
}

void QdDocxTableCell::writeText(QdTextFileWriter* writer, bool) {
    if (group) {
        if (columnIndex != group->columnIndex) return;
        group->sectionPropertiesRef = sectionPropertiesRef;
        if (rowIndex != group->rowIndex) {
            group->writeContinuationText(writer);
            return;
        }
        group->writeText(writer, true);
        return;
    }

    if (columnIndex > 0) writer->writeText("\t");
    for (QdObject* object : *nestedTables) {
        auto* nested = static_cast<QdDocxTable*>(object);
        nested->sectionProperties = nestedSectionProperties();
        nested->sectionPropertiesRef = sectionPropertiesRef;
        nested->prepareForOutput();
        nested->writeText(writer, false);
    }
    if ((!sections || sections->count() == 0) && turnedText->count() == 0) {
        writer->writeText(" ");
    } else if (sections) {
        for (QdObject* object : *sections) {
            auto* section = static_cast<QdDocxPageSection*>(object);
            section->sectionPropertiesRef = sectionPropertiesRef;
            section->writeText(writer, true);
        }
    }
    writeTurnedTextText(turnedText.get(), writer);
    writeSpannedColumns(writer, columnSpan);
}

// The lower rows of a merged cell keep its fields as an empty cell of the
// same place and span would, so that every line of the table has as many
// fields.
void QdDocxTableCellGroup::writeContinuationText(QdTextFileWriter* writer) {
    writer->writeText(columnIndex > 0 ? "\t " : " ");
    writeSpannedColumns(writer, columnSpan);
}
