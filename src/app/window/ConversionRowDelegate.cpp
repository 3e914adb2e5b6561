/*
 * Draws the rows of the conversion list and tells which button of a row lies under a point. paint
 * reads the row's texts, the pictures and the pointer state from the view, fills the background
 * and hands each visible column to paintCell, which passes the file column to paintFileColumn and
 * adds the result buttons to the status column. The drawing methods and hitTestRowButtons work out
 * the same boxes separately from the same design offsets, so a shift in one must be made in the
 * other. No row state is kept between paints, so a change in the view shows only after a repaint.
 */
#include "app/window/ConversionRowDelegate.h"

#include "app/conversion/ConversionColumns.h"
#include "app/skin/SkinImage.h"
#include "app/skin/SkinScale.h"
#include "app/window/ConversionListView.h"

#include <QColor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

// A name's index also picks its set in ConversionListImages::resultIcons, so this order and the
// order in which that array is filled must agree.
const std::array<const char*, kResultFormatCount> kResultFormatNames = {"docx", "xlsx", "pptx", "csv",
                                                                        "txt",  "html", "rtf",  "image"};

namespace {

const QColor kBackgroundColour(255, 255, 255);
const QColor kNameColour(0, 0, 0);
const QColor kGreyTextColour(128, 128, 128);
const QColor kProgressOutlineColour(200, 200, 200);
const QColor kProgressTrackColour(182, 225, 254);
const QColor kProgressFillColour(153, 223, 152);
// The corner ellipse of the progress bar is 8 x 8 pixels at every scale.
constexpr double kProgressCornerRadius = 4.0;

// A box by its edges: right and bottom lie just outside it, so the rounding
// of each edge follows the layout rules one edge at a time.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
    // The test is half open: the pixel at left counts and the one at right does not, so two boxes
    // that share an edge cannot both claim a point.
    bool contains(const QPoint& point) const {
        return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
    }
};

// The top that centres `designHeight` scaled pixels in a row of `rowHeight`
// starting at `rowTop`.
int centredTop(int rowTop, int rowHeight, double designHeight, double sy) {
    // The sum is truncated once, at the end: at scale 1 a 36 pixel box in a 60 pixel row starting
    // at 0 gets top 12. A row lower than the box gives a top above the row.
    return static_cast<int>((rowHeight - designHeight * sy) * 0.5 + rowTop);
}

// A square button box of `design` pixels at (left, centred in the row).
Box centredBox(int left, int rowTop, int rowHeight, double design, double sx, double sy) {
    Box box;
    box.left = left;
    box.top = centredTop(rowTop, rowHeight, design, sy);
    box.right = scaledPosition(box.left, design, sx);
    box.bottom = scaledPosition(box.top, design, sy);
    return box;
}

// A picture that is not loaded is nullptr and draws nothing, so callers can pass on what they
// picked without testing it.
void drawImage(QPainter& painter, const SkinImage* image, const Box& box) {
    if (image) image->drawStretched(painter, box.left, box.top, box.right - box.left, box.bottom - box.top);
}

// One line, left and top aligned, cut with an ellipsis at the box's width.
void drawLine(QPainter& painter, const Box& box, const QString& text) {
    const QRect rect = box.rect();
    // A column narrower than the offsets already applied leaves an empty or negative rectangle,
    // with no room for even the ellipsis.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

// The integer at the start of `text` (white space and a sign allowed), 0
// when there is none.
int leadingInteger(const QString& text) {
    int position = 0;
    while (position < text.size() && text.at(position).isSpace()) ++position;
    int sign = 1;
    if (position < text.size() && (text.at(position) == QLatin1Char('-') || text.at(position) == QLatin1Char('+'))) {
        if (text.at(position) == QLatin1Char('-')) sign = -1;
        ++position;
    }
    long long value = 0;
    // The size check stops the loop before value can overflow: the most it can reach is 1000000 *
    // 10 + 9 = 10000009, which fits an int with either sign. What follows the digits is ignored,
    // so "42%" gives 42 and "12.5%" gives 12.
    while (position < text.size() && text.at(position).isDigit() && value <= 1000000) {
        value = value * 10 + text.at(position).digitValue();
        ++position;
    }
    return static_cast<int>(sign * value);
}

// A rounded rectangle covering the pixels left .. right - 1 and
// top .. bottom - 1, outline included.
void drawRoundedBox(QPainter& painter, int left, int top, int right, int bottom) {
    if (right - left < 1 || bottom - top < 1) return;
    // Without antialiasing a one pixel pen draws the outline one pixel past the rectangle's width
    // and height, so both are shortened by 1 to stay inside right and bottom.
    painter.drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), kProgressCornerRadius,
                            kProgressCornerRadius, Qt::AbsoluteSize);
}

}  // namespace

// At scale 1, in a row starting at 0, the remove button covers x 5 to 19 and the file icon 22 to
// 57. Counted from the status column, the result icon covers 60 to 95 and the folder button 100 to
// 113. Whether the row is hot, has a result or shows a result icon plays no part here.
RowButton hitTestRowButtons(const QRect& rowBounds, const QPoint& point, double sx, double sy, int statusColumnLeft,
                            bool removeButtonLoaded) {
    if (!removeButtonLoaded) return RowButton::None;
    const int top = rowBounds.top();
    const int height = rowBounds.height();

    const int removeLeft = scaledPosition(rowBounds.left(), 5, sx);
    if (centredBox(removeLeft, top, height, 15, sx, sy).contains(point)) return RowButton::Remove;

    const int fileIconLeft = scaledPosition(scaledPosition(removeLeft, 15, sx), 2, sx);
    if (centredBox(fileIconLeft, top, height, 36, sx, sy).contains(point)) return RowButton::FileIcon;

    // 55 is the sum of the shifts paintCell applies in the status column: 5 - 40 + 90.
    const int resultLeft = scaledPosition(statusColumnLeft, 55, sx);
    if (centredBox(scaledPosition(resultLeft, 5, sx), top, height, 36, sx, sy).contains(point))
        return RowButton::Result;
    if (centredBox(scaledPosition(resultLeft, 45, sx), top, height, 14, sx, sy).contains(point))
        return RowButton::Folder;
    return RowButton::None;
}

// At scale 1 a cell at 300 gives an icon covering x 249 to 262, just short of 265, where paintCell
// starts the text.
QRect statusIconBox(const QRect& pageRangeCell, int textTopOffset, double sx, double sy) {
    // The cell's text starts 5 design pixels in; the icon lies 56 left of it.
    const int left = scaledPosition(scaledPosition(pageRangeCell.left(), 5, sx), -56, sx);
    const int top = pageRangeCell.top() + textTopOffset;
    return QRect(left, top, scaledPosition(left, 14, sx) - left, scaledPosition(top, 14, sy) - top);
}

QRect fileNameTooltipBox(const QRect& rowBounds, double sx, double sy) {
    Box box;
    box.left = scaledPosition(rowBounds.left(), 56, sx);
    box.top = static_cast<int>((rowBounds.height() - 36 * sy) * 0.5 + 2 * sx + rowBounds.top());
    box.right = scaledPosition(box.left, 200, sx);
    box.bottom = scaledPosition(box.top, 36, sy);
    return box.rect();
}

// The texts of a row that more than one cell reads.
struct ConversionRowDelegate::RowTexts {
    int row = 0;
    QString format;
    QString indicator;
    QString lowerStatus;
    QString fileDes;
};

// Only the reference is stored. The view holds this delegate as a member declared before its
// pictures and column widths, so those do not exist yet and must not be read here.
ConversionRowDelegate::ConversionRowDelegate(const ConversionListView& view) : m_view(view) {}

QSize ConversionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Asking for the column after the last one gives the summed width of all columns.
    const int width = m_view.columnLeft(ConversionColumnCount);
    const int height = m_view.rowHeight() > 0 ? m_view.rowHeight() : option.fontMetrics.height();
    return QSize(width, height);
}

bool ConversionRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView*, const QStyleOptionViewItem&,
                                      const QModelIndex&) {
    // The view shows the file name's tooltip itself as the pointer moves;
    // the cells have no tooltip of their own that could replace it.
    return event->type() == QEvent::ToolTip;
}

void ConversionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Each row is drawn on the view's backing store, which already buffers
    // the whole paint, so no separate memory picture is needed.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRect row(option.rect.left(), option.rect.top(), m_view.columnLeft(ConversionColumnCount),
                    option.rect.height());
    // The item's rectangle and the summed columns can differ in width, so their union is filled
    // and neither part keeps old pixels.
    painter->fillRect(option.rect.united(row), kBackgroundColour);

    const double sx = uiScaleX;
    const SkinImage* selected = m_view.images().rowSelectedBackground;
    if ((option.state & QStyle::State_Selected) && selected) {
        // The width shrinks by the same design pixel that the left edge moves in, which keeps the
        // right edge at the end of the columns.
        const int left = scaledPosition(row.left(), 1, sx);
        selected->drawNinePart(*painter, QRect(left, row.top(), row.left() + row.width() - left, row.height()));
    }

    RowTexts texts;
    texts.row = index.row();
    // Trimming lets the exact format match and the test for a final '%' work on padded cells, and
    // the lower case status makes statusIcon's search ignore case.
    texts.format = m_view.cell(texts.row, FormatColumn).trimmed();
    texts.indicator = m_view.cell(texts.row, IndicatorColumn).trimmed();
    texts.lowerStatus = m_view.cell(texts.row, StatusColumn).trimmed().toLower();
    texts.fileDes = m_view.cell(texts.row, FileDesColumn).trimmed();
    const bool rowIsHot = texts.row == m_view.hotRow();

    painter->setFont(m_view.font());
    // Columns of width 0 only store data: they are not drawn.
    for (int column = 0; column < ConversionColumnCount; ++column) {
        const int width = m_view.columnWidths()[column];
        if (width <= 0) continue;
        const QRect cell(row.left() + m_view.columnLeft(column), row.top(), width, row.height());
        // No clip is set to the cell, because boxes reach into neighbouring columns. Where they
        // cross, the column with the higher index is painted on top.
        paintCell(*painter, cell, column, texts, rowIsHot);
    }
    painter->restore();
}

void ConversionRowDelegate::paintCell(QPainter& painter, QRect cell, int column, const RowTexts& texts,
                                      bool rowIsHot) const {
    const double sx = uiScaleX;
    Box box{scaledPosition(cell.left(), 5, sx), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()};
    if (column == FileNameColumn) {
        paintFileColumn(painter, box.rect(), cell.height(), texts, rowIsHot);
        return;
    }
    const int offset = m_view.textTopOffset();
    if (column == PageRangeColumn) {
        const QRect icon = statusIconBox(cell, offset, sx, uiScaleY);
        drawImage(painter, statusIcon(texts.lowerStatus),
                  Box{icon.left(), icon.top(), icon.left() + icon.width(), icon.top() + icon.height()});
    }
    painter.setPen(kGreyTextColour);
    // The text starts 35 design pixels left of its cell (5 - 40) while the right edge stays put,
    // so the line gains that room.
    box.left = scaledPosition(box.left, -40, sx);
    box.top += offset;
    drawLine(painter, box, m_view.cell(texts.row, column).left(255));

    if (column == StatusColumn) {
        // The left edge moves to 55 design pixels inside the cell, and the text offset is taken
        // out again because the buttons are centred in the full row height. paintResultButtons
        // reads only the left and top, so a narrow column does not matter to it.
        box.left = scaledPosition(box.left, 90, sx);
        box.top -= offset;
        paintResultButtons(painter, box.rect(), cell.height(), texts);
    }
}

void ConversionRowDelegate::paintFileColumn(QPainter& painter, QRect cell, int rowHeight, const RowTexts& texts,
                                            bool rowIsHot) const {
    const double sx = uiScaleX;
    const double sy = uiScaleY;
    const ConversionListImages& images = m_view.images();
    Box box{cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()};

    // The remove button shows on the hot row only, but its place is kept on
    // every row so that the names line up.
    if (images.removeButton.normal && rowIsHot) {
        const Box remove = centredBox(box.left, box.top, rowHeight, 15, sx, sy);
        drawImage(painter, pointerStateImage(images.removeButton, remove.rect()), remove);
    }
    box.left = scaledPosition(box.left, 15, sx);

    if (images.fileIcon.normal) {
        const Box icon = centredBox(scaledPosition(box.left, 2, sx), box.top, rowHeight, 36, sx, sy);
        drawImage(painter, pointerStateImage(images.fileIcon, icon.rect()), icon);
    }
    // The icon and its gaps are skipped in one truncated sum, whether or not the icon is loaded.
    // At scale 1 the name starts 64 pixels into the column: 5 + 15 + 8 + 36.
    box.left = static_cast<int>(box.left + 8 * sx + 36 * sx);

    painter.setPen(kNameColour);
    box.top += m_view.textTopOffset();
    const QString name = m_view.cell(texts.row, FileNameColumn).left(255);
    // A name wider than 170 design pixels is cut there by drawLine; a shorter one keeps the box up
    // to the cell's end.
    if (painter.fontMetrics().horizontalAdvance(name) > 170 * sx) box.right = scaledPosition(box.left, 170, sx);
    drawLine(painter, box, name);

    Box second = box;
    second.top = scaledPosition(box.top, 20, sy);
    painter.setPen(kGreyTextColour);
    drawLine(
        painter, second,
        m_view.cell(texts.row, PageCountColumn) + QStringLiteral(" Pages, ") + m_view.cell(texts.row, FileSizeColumn));

    paintProgressBar(painter, second.left, second.top, texts.indicator);
}

void ConversionRowDelegate::paintProgressBar(QPainter& painter, int left, int top, const QString& indicator) const {
    if (!indicator.endsWith(QLatin1Char('%'))) return;
    // A share above 100 would run the fill past the track's end.
    const int percent = std::min(leadingInteger(indicator), 100);
    // Zero, a negative number or no number draws nothing at all, not even the empty track.
    if (percent <= 0) return;
    const int barLeft = scaledPosition(left, 110, uiScaleX);
    const int barTop = scaledPosition(top, 3, uiScaleY);
    const int barRight = scaledPosition(barLeft, 260, uiScaleX);
    const int barBottom = scaledPosition(barTop, 11, uiScaleY);
    // The fill is a share of the track's pixel width: at scale 1 the track is 260 wide, so "50%"
    // ends 130 pixels in, and "150%", capped at 100, ends with the track.
    const int fillRight = static_cast<int>((barRight - barLeft) * (percent / 100.0) + barLeft);

    painter.setPen(QPen(kProgressOutlineColour, 1));
    painter.setBrush(kProgressTrackColour);
    drawRoundedBox(painter, barLeft, barTop, barRight, barBottom);
    painter.setBrush(kProgressFillColour);
    drawRoundedBox(painter, barLeft, barTop, fillRight, barBottom);
    // The painter is shared by all cells of the row, so a brush left set would fill shapes drawn
    // later.
    painter.setBrush(Qt::NoBrush);
}

void ConversionRowDelegate::paintResultButtons(QPainter& painter, const QRect& cell, int rowHeight,
                                               const RowTexts& texts) const {
    const double sx = uiScaleX;
    const double sy = uiScaleY;
    const ConversionListImages& images = m_view.images();
    const bool noResult = texts.fileDes.isEmpty();
    // Without a result the buttons show their disabled picture and ignore the pointer.
    const auto chooseImage = [&](const RowButtonImages& set, const Box& box) {
        return noResult ? set.disable : pointerStateImage(set, box.rect());
    };

    // The format names are matched exactly: "DOCX" has no icon.
    for (int format = 0; format < kResultFormatCount; ++format) {
        if (texts.format != QLatin1String(kResultFormatNames[format])) continue;
        const RowButtonImages& set = images.resultIcons[format];
        // A format can match and still have no picture loaded, as with "xlsx"; its place then
        // stays empty, while the folder button below is drawn for any format.
        if (set.normal) {
            const Box icon = centredBox(scaledPosition(cell.left(), 5, sx), cell.top(), rowHeight, 36, sx, sy);
            drawImage(painter, chooseImage(set, icon), icon);
        }
        break;
    }
    if (images.folderButton.normal) {
        const Box folder = centredBox(scaledPosition(cell.left(), 45, sx), cell.top(), rowHeight, 14, sx, sy);
        drawImage(painter, chooseImage(images.folderButton, folder), folder);
    }
}

SkinImage* ConversionRowDelegate::statusIcon(const QString& lowerStatus) const {
    const ConversionListImages& images = m_view.images();
    if (lowerStatus.contains(QLatin1String("success"))) return images.successIcon;
    if (lowerStatus.contains(QLatin1String("failed"))) return images.failureIcon;
    if (lowerStatus.contains(QLatin1String("ready")) || lowerStatus.contains(QLatin1String("cancel")))
        return images.waitingIcon;
    // Any other status, an empty one included, counts as converting. The index is not checked
    // here, so the view's frame must stay within 0 to 5.
    return images.animationFrames[m_view.animationFrame()];
}

SkinImage* ConversionRowDelegate::pointerStateImage(const RowButtonImages& images, const QRect& box) const {
    if (!box.contains(m_view.pointer())) return images.normal;
    // buttonDown belongs to the whole view, not to one button, so whichever button is under the
    // pointer shows as pressed.
    return m_view.buttonDown() ? images.down : images.hover;
}
