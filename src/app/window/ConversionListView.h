// The conversion list: one uniform-height item per row of a model with the
// conversion list's twelve columns, each row painted whole by
// ConversionRowDelegate from skin pictures, with buttons inside the row
// (remove, open the source, open the result, show the result in its folder)
// that the view reports through its signals. It has no header: the list is
// shown without one, so nothing of a header is drawn.
#pragma once

#include "app/conversion/ConversionColumns.h"
#include "app/window/ConversionRowDelegate.h"

#include <QListView>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

class QStandardItemModel;

class ConversionListView : public QListView {
    Q_OBJECT

public:
    // Shows `model`'s column 0; the widths of the columns are taken from the
    // design widths and uiScaleX at this point, and `textTopOffset` from
    // uiScaleY.
    explicit ConversionListView(QStandardItemModel* model, QWidget* parent = nullptr);
    ~ConversionListView() override;

    // Acquires the list's pictures below `folder` (bk/, pdf/, docx/, txt/,
    // html/, search/, remove/, status/), releasing those held before. The
    // formats other than docx, txt and html keep no result icon.
    void loadImages(const QString& folder);
    // loadImages of "Resources.bundle/Images/ListCtrl".
    void loadDefaultImages();
    const ConversionListImages& images() const { return m_images; }

    // The height of every row when above 0.
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

    // The scaled widths of the twelve columns, 0 for hidden ones.
    const std::array<int, ConversionColumnCount>& columnWidths() const { return m_columnWidths; }
    // The left of `column` relative to a row's left edge.
    int columnLeft(int column) const;

    // The frame of the converting animation, 0 to 5.
    void setAnimationFrame(int frame);
    int animationFrame() const { return m_animationFrame; }

    int hotRow() const { return m_hotRow; }
    bool buttonDown() const { return m_buttonDown; }
    int textTopOffset() const { return m_textTopOffset; }
    // The pointer in viewport coordinates, or (-1, -1) when it is not over
    // the list.
    QPoint pointer() const { return m_pointer; }
    // The row whose file name the tooltip shows, -1 for none.
    int tooltipRow() const { return m_tooltipRow; }

    // The bounds of `row` in viewport coordinates: as wide as the columns.
    QRect rowBounds(int row) const;
    // The box of `row`'s status icon in viewport coordinates.
    QRect statusIconBox(int row) const;

    // The text of a cell of `row`.
    QString cell(int row, int column) const;

signals:
    // The remove button of `row` was clicked.
    void removeRequested(int row);
    // A row button asks to open `path`: mode 0 opens it, mode 1 shows it in
    // its folder. The result buttons send it also when the row has no
    // result yet (an empty path).
    void openRequested(const QString& path, int mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void releaseImages();
    // The button under `point` in the first row that has one; with `notify`
    // its signal is sent. Repaints the list.
    bool hitTestButtons(const QPoint& point, bool notify);
    void notifyButton(int row, RowButton button);
    void updateHotRow(const QPoint& point);
    void updateTooltip(const QPoint& point, const QPoint& globalPoint);

    QStandardItemModel* m_model;
    ConversionRowDelegate m_delegate;
    ConversionListImages m_images;
    std::array<int, ConversionColumnCount> m_columnWidths{};
    int m_rowHeight = 0;
    // The first row counts as hot until the pointer first moves over the list.
    int m_hotRow = 0;
    bool m_buttonDown = false;
    int m_textTopOffset;
    int m_animationFrame = 0;
    QPoint m_pointer{-1, -1};
    int m_tooltipRow = -1;
};
