// The painter of the conversion list's rows. A row is drawn whole, at the
// column positions of the conversion list, because its boxes cross cells:
// the progress bar of the file column runs under the page range and the
// indicator, and the status icon sits left of the page range's text.
#pragma once

#include <QAbstractItemDelegate>
#include <QPoint>
#include <QRect>

#include <array>

class SkinImage;
class ConversionListView;

// One button's pictures; a place that is not loaded is nullptr.
struct RowButtonImages {
    SkinImage* normal = nullptr;
    SkinImage* hover = nullptr;
    SkinImage* down = nullptr;
    SkinImage* disable = nullptr;
};

// The result formats that have a result icon, in the order they are matched.
constexpr int kResultFormatCount = 8;
extern const std::array<const char*, kResultFormatCount> kResultFormatNames;

// Every picture the list draws, held through the skin cache by the view.
struct ConversionListImages {
    SkinImage* rowHoverBackground = nullptr;  // held for the owner, never drawn
    SkinImage* rowSelectedBackground = nullptr;
    RowButtonImages fileIcon;      // normal, hover, down
    RowButtonImages removeButton;  // normal, hover, down
    RowButtonImages folderButton;  // normal, hover, down, disable
    std::array<RowButtonImages, kResultFormatCount> resultIcons;
    SkinImage* successIcon = nullptr;
    SkinImage* failureIcon = nullptr;
    SkinImage* waitingIcon = nullptr;
    SkinImage* convertingIcon = nullptr;  // held, never drawn: the frames animate
    std::array<SkinImage*, 6> animationFrames{};
};

// The buttons inside a row.
enum class RowButton { None, Remove, FileIcon, Result, Folder };

// The button of the row with bounds `rowBounds` under `point`, from geometry
// alone: the scale factors, `statusColumnLeft` (the sum of the widths of the
// columns before the status column) and whether the remove button's picture
// is loaded (without it no button reacts). Boxes are tried in the order
// remove, file icon, result icon, folder button.
RowButton hitTestRowButtons(const QRect& rowBounds, const QPoint& point, double sx, double sy, int statusColumnLeft,
                            bool removeButtonLoaded);

// The status icon's box, left of the page range's text in the cell
// `pageRangeCell` and `textTopOffset` below its top.
QRect statusIconBox(const QRect& pageRangeCell, int textTopOffset, double sx, double sy);

// The box of the file name's tooltip in the row with bounds `rowBounds`.
QRect fileNameTooltipBox(const QRect& rowBounds, double sx, double sy);

class ConversionRowDelegate : public QAbstractItemDelegate {
public:
    // Reads the images, the hot row and the pointer from `view`.
    explicit ConversionRowDelegate(const ConversionListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    struct RowTexts;

    void paintCell(QPainter& painter, QRect cell, int column, const RowTexts& texts, bool rowIsHot) const;
    void paintFileColumn(QPainter& painter, QRect cell, int rowHeight, const RowTexts& texts, bool rowIsHot) const;
    void paintProgressBar(QPainter& painter, int left, int top, const QString& indicator) const;
    void paintResultButtons(QPainter& painter, const QRect& cell, int rowHeight, const RowTexts& texts) const;
    SkinImage* statusIcon(const QString& lowerStatus) const;
    // The picture of a button in `box`: down or hover with the pointer in
    // it (nullptr when that picture is missing), else normal.
    SkinImage* pointerStateImage(const RowButtonImages& images, const QRect& box) const;

    const ConversionListView& m_view;
};
