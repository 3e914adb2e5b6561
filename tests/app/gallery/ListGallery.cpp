/*
 * Draws the conversion list with a single row, once for each of four states. Each picture has its
 * own model and view: the state's texts fill the model, the view is set up and shown, and then
 * grabbed. No conversion runs; progress, status and result are plain cell texts.
 */
#include "GalleryPictures.h"

#include "app/conversion/ConversionColumns.h"
#include "app/window/ConversionListView.h"

#include <QCoreApplication>
#include <QFont>
#include <QStandardItemModel>

#include <memory>

namespace {

struct RowState {
    const char* name;
    const char* indicator;
    const char* status;
    const char* result;
    int animationFrame;
};

// One row of the conversion list in `state`, as the main window sets the
// list up: its pictures, rows 53 pixels high and an 8-point font.
QImage rowPicture(const RowState& state) {
    std::unique_ptr<QStandardItemModel> model = makeConversionListModel();
    model->insertRow(0);
    // The order here must follow the column numbers, since the index in the array is the column
    // written. With fewer than twelve texts the remaining columns would be empty.
    const QString texts[ConversionColumnCount] = {QStringLiteral("annual-report-2024.pdf"),
                                                  QStringLiteral("1.0 MB"),
                                                  QStringLiteral("12"),
                                                  QStringLiteral("All Pages"),
                                                  QLatin1String(state.indicator),
                                                  QStringLiteral("docx"),
                                                  QLatin1String(state.status),
                                                  QStringLiteral("/home/user/annual-report-2024.pdf"),
                                                  QLatin1String(state.result),
                                                  QString(),
                                                  QStringLiteral("1"),
                                                  QString()};
    for (int column = 0; column < ConversionColumnCount; ++column) setCellText(*model, 0, column, texts[column]);

    // The view only borrows the model, so it is declared after it and destroyed before it.
    ConversionListView view(model.get());
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(8);
    view.setFont(font);
    view.loadDefaultImages();
    view.setRowHeight(53);
    view.setAnimationFrame(state.animationFrame);
    // The left edge asked for one past the last column gives the full width, so the picture holds
    // one row and nothing beside it.
    view.resize(view.columnLeft(ConversionColumnCount), 53);
    view.show();
    // Lets the events that follow show() be handled before the grab.
    QCoreApplication::processEvents();
    return view.grab().toImage();
}

}  // namespace

std::vector<GalleryPicture> rowPictures() {
    const RowState states[] = {
        {"row-ready", "0%", "Ready!", "", 0},
        {"row-converting-45", "45%", "Converting", "", 2},
        {"row-success", "100%", "Success", "/home/user/annual-report-2024.docx", 0},
        {"row-failed", "0%", "Failed", "", 0},
    };
    // Only the converting row uses an animation frame other than 0.
    std::vector<GalleryPicture> pictures;
    for (const RowState& state : states) pictures.push_back({QLatin1String(state.name), rowPicture(state)});
    return pictures;
}
