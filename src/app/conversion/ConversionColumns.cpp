/*
 * Maps each list column to its name and width, builds the empty model, and gives other code text
 * access to its cells. Both lookups read one table by column number, and the model takes its
 * headers from there. Rows are searched by the text of their id cell, read through cellText like
 * that of any other cell.
 */
#include "app/conversion/ConversionColumns.h"

#include <QStandardItemModel>

namespace {

struct ColumnInfo {
    const char* name;
    int designWidth;
};

// Entries must stand in the order of the ConversionColumn enum, since the column number is the
// index: column 4 gives "Indicator" and 55.
const ColumnInfo kColumns[ConversionColumnCount] = {
    {"FileName", 290}, {"FileSize", 0}, {"PageCount", 0}, {"PageRange", 50},  {"Indicator", 55}, {"Format", 0},
    {"Status", 134},   {"FileSrc", 0},  {"FileDes", 0},   {"PDFPassword", 0}, {"RowIndex", 0},   {"PageIndex", 0},
};

}  // namespace

QString conversionColumnName(int column) {
    if (column < 0 || column >= ConversionColumnCount) return {};
    return QString::fromLatin1(kColumns[column].name);
}

int conversionColumnDesignWidth(int column) {
    if (column < 0 || column >= ConversionColumnCount) return 0;
    return kColumns[column].designWidth;
}

std::unique_ptr<QStandardItemModel> makeConversionListModel(QObject* parent) {
    auto model = std::make_unique<QStandardItemModel>(0, ConversionColumnCount, parent);
    for (int column = 0; column < ConversionColumnCount; ++column)
        model->setHeaderData(column, Qt::Horizontal, conversionColumnName(column));
    return model;
}

QString cellText(const QStandardItemModel& model, int row, int column) {
    // Null both for an index outside the model and for a cell that never got an item.
    const QStandardItem* item = model.item(row, column);
    return item ? item->text() : QString();
}

void setCellText(QStandardItemModel& model, int row, int column, const QString& text) {
    // Checked here because QStandardItemModel::setItem would otherwise grow the model to fit a row
    // or column past its end.
    if (row < 0 || row >= model.rowCount() || column < 0 || column >= ConversionColumnCount) return;
    QStandardItem* item = model.item(row, column);
    if (item)
        item->setText(text);
    else
        model.setItem(row, column, new QStandardItem(text));
}

int rowWithId(const QStandardItemModel& model, const QString& rowId) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (cellText(model, row, RowIndexColumn) == rowId) return row;
    return -1;
}
