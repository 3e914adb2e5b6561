// The columns of the conversion list. The list's model is the only store of
// a row's data: each row is one PDF file, and its cells hold the path, page
// count, page range, output format, password, progress and result as texts.
#pragma once

#include <QString>

#include <memory>

class QObject;
class QStandardItemModel;

enum ConversionColumn {
    FileNameColumn = 0,  // the part of the path after its last separator
    FileSizeColumn,      // "1.0 MB"
    PageCountColumn,     // decimal page count
    PageRangeColumn,     // "All Pages" or a custom range
    IndicatorColumn,     // progress, such as "45%"
    FormatColumn,        // "docx", "txt" or "html"
    StatusColumn,        // "Ready!", "Converting", "Success" ...
    FileSrcColumn,       // the full source path
    FileDesColumn,       // the output path once saving began, else empty
    PDFPasswordColumn,   // the password that opened the file, or empty
    RowIndexColumn,      // the row's unique number among all added files
    PageIndexColumn,     // always empty
    ConversionColumnCount
};

// The column's name ("FileName", "FileSize", ...).
QString conversionColumnName(int column);

// The column's width in design pixels (scaled by uiScaleX); 0 hides a
// column that only stores data. The visible ones are the file name, the
// page range, the indicator and the status.
int conversionColumnDesignWidth(int column);

// An empty model with the twelve columns, their names as header texts.
std::unique_ptr<QStandardItemModel> makeConversionListModel(QObject* parent = nullptr);

// The text of a cell, empty for a row or column out of range.
QString cellText(const QStandardItemModel& model, int row, int column);
// Sets the text of a cell of an existing row.
void setCellText(QStandardItemModel& model, int row, int column, const QString& text);
// The row whose "RowIndex" cell is `rowId`, or -1. The id is unique and
// stays with its row when rows above it are removed.
int rowWithId(const QStandardItemModel& model, const QString& rowId);
