/*
 * Shows the conversion rows as a one-column list whose delegate draws all columns, and handles the
 * small buttons inside each row itself. Column widths and row rectangles are worked out here, and
 * the hit tests, hot row, tooltip and animation all build on rowBounds. Mouse events store the
 * pointer position, test it against the rows and end in removeRequested or openRequested. The
 * pictures are acquired from the shared skin resources by loadImages and have to be given back
 * through releaseImages, which happens before each reload and in the destructor.
 */
#include "app/window/ConversionListView.h"

#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolTip>

namespace {

const QString kDefaultImageFolder = QStringLiteral("Resources.bundle/Images/ListCtrl");

// Calls `visit` on every picture place of `images`.
template <typename Visit>
void forEachImagePlace(ConversionListImages& images, Visit visit) {
    // The places are visited by reference, so a visitor can change the pointer itself. A picture
    // place added to ConversionListImages has to be visited here too, or releaseImages would pass
    // it over.
    const auto visitSet = [&](RowButtonImages& set) {
        visit(set.normal);
        visit(set.hover);
        visit(set.down);
        visit(set.disable);
    };
    visit(images.rowHoverBackground);
    visit(images.rowSelectedBackground);
    visitSet(images.fileIcon);
    visitSet(images.removeButton);
    visitSet(images.folderButton);
    for (RowButtonImages& set : images.resultIcons) visitSet(set);
    visit(images.successIcon);
    visit(images.failureIcon);
    visit(images.waitingIcon);
    visit(images.convertingIcon);
    for (SkinImage*& frame : images.animationFrames) visit(frame);
}

// Gives -1 for an unknown name. loadImages uses the result directly as an array index, so each
// format it loads has to appear in kResultFormatNames.
int resultFormatIndex(const char* name) {
    for (int format = 0; format < kResultFormatCount; ++format)
        if (qstrcmp(kResultFormatNames[format], name) == 0) return format;
    return -1;
}

}  // namespace

ConversionListView::ConversionListView(QStandardItemModel* model, QWidget* parent)
    : QListView(parent), m_model(model), m_delegate(*this), m_textTopOffset(scaledY(8)) {
    // Each width is scaled on its own and columnLeft adds up the results, so neighbouring columns
    // meet without gaps from rounding.
    for (int column = 0; column < ConversionColumnCount; ++column)
        m_columnWidths[column] = scaledX(conversionColumnDesignWidth(column));
    setModel(model);
    setModelColumn(FileNameColumn);
    // A view does not take ownership of its delegate, so a member can serve here.
    setItemDelegate(&m_delegate);
    // One measured size then holds for all rows, which keeps long lists quick but requires equal
    // row heights.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse moves without a button pressed set the hot row.
    setMouseTracking(true);
}

ConversionListView::~ConversionListView() {
    releaseImages();
}

void ConversionListView::loadImages(const QString& folder) {
    // The old pictures go back first; overwriting the pointers below would otherwise lose them
    // while they still count as acquired.
    releaseImages();
    const auto acquire = [&folder](const QString& name) {
        return skinResources().acquireImage(folder + QLatin1Char('/') + name);
    };
    m_images.rowHoverBackground = acquire("bk/item_bg_hover.png");
    m_images.rowSelectedBackground = acquire("bk/item_bg_selected.png");
    // Either picture may be missing, so the pointer is checked before the margins are set on it.
    for (SkinImage* background : {m_images.rowHoverBackground, m_images.rowSelectedBackground})
        if (background) background->ninePartMargins = QMargins(2, 2, 2, 2);

    // The file icon and the remove button have no disabled picture, hence the null in the last
    // place.
    m_images.fileIcon = {acquire("pdf/normal.png"), acquire("pdf/hover.png"), acquire("pdf/down.png"), nullptr};
    for (const char* format : {"docx", "txt", "html"}) {
        const QString prefix = QLatin1String(format) + QLatin1Char('/');
        const auto acquireState = [&](const char* state) { return acquire(prefix + QLatin1String(state)); };
        m_images.resultIcons[resultFormatIndex(format)] = {acquireState("normal.png"), acquireState("hover.png"),
                                                           acquireState("down.png"), acquireState("disable.png")};
    }
    m_images.folderButton = {acquire("search/normal.png"), acquire("search/hover.png"), acquire("search/down.png"),
                             acquire("search/disable.png")};
    m_images.removeButton = {acquire("remove/normal.png"), acquire("remove/hover.png"), acquire("remove/down.png"),
                             nullptr};
    m_images.waitingIcon = acquire("status/waiting.png");
    m_images.successIcon = acquire("status/success.png");
    m_images.failureIcon = acquire("status/failure.png");
    m_images.convertingIcon = acquire("status/converting.png");
    for (int frame = 0; frame < static_cast<int>(m_images.animationFrames.size()); ++frame)
        m_images.animationFrames[frame] = acquire(QStringLiteral("status/%1.png").arg(frame + 1));
    viewport()->update();
}

void ConversionListView::loadDefaultImages() {
    loadImages(kDefaultImageFolder);
}

// Also runs at the first loadImages, when nothing has been acquired yet.
void ConversionListView::releaseImages() {
    forEachImagePlace(m_images, [](SkinImage*& image) { skinResources().releaseImage(image); });
}

void ConversionListView::setRowHeight(int height) {
    m_rowHeight = height;
    // The uniform row size is measured again only by a new layout.
    doItemsLayout();
}

// Adds the widths of the columns before `column`. With widths 200, 60 and 100 column 2 starts at
// 260. ConversionColumnCount as the argument gives the total width, which rowBounds uses.
int ConversionListView::columnLeft(int column) const {
    int left = 0;
    for (int before = 0; before < column && before < ConversionColumnCount; ++before) left += m_columnWidths[before];
    return left;
}

void ConversionListView::setAnimationFrame(int frame) {
    // A frame number out of range is held at the nearest end instead of wrapping round: with 8
    // frames, 12 becomes 7 and -1 becomes 0.
    m_animationFrame = qBound(0, frame, static_cast<int>(m_images.animationFrames.size()) - 1);
    viewport()->update();
}

QString ConversionListView::cell(int row, int column) const {
    return cellText(*m_model, row, column);
}

// Takes position and height from the view, so scrolling is included, but replaces the width by the
// sum of the columns. The result is in viewport coordinates, like the mouse positions it is
// compared with.
QRect ConversionListView::rowBounds(int row) const {
    const QRect item = visualRect(m_model->index(row, FileNameColumn));
    return QRect(item.left(), item.top(), columnLeft(ConversionColumnCount), item.height());
}

// The icon lies in the page range column, not in the status column. ConversionBar uses this box to
// repaint the icon of a converting row.
QRect ConversionListView::statusIconBox(int row) const {
    const QRect bounds = rowBounds(row);
    const QRect cell(bounds.left() + columnLeft(PageRangeColumn), bounds.top(),
                     columnLeft(PageRangeColumn + 1) - columnLeft(PageRangeColumn), bounds.height());
    // The leading :: is needed because this member hides the free function of the same name.
    return ::statusIconBox(cell, m_textTopOffset, uiScaleX, uiScaleY);
}

void ConversionListView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    m_pointer = point;
    if (event->button() == Qt::LeftButton) {
        // Remembers the press until a release acts on it and clears the flag.
        m_buttonDown = true;
        // Tested without notifying, so nothing is signalled yet. Qt takes ownership of the posted
        // event and delivers it after this handler has returned.
        if (hitTestButtons(point, false)) {
            // A row button acts on the release, which is sent at once; the
            // press itself leaves the selection alone.
            QCoreApplication::postEvent(
                viewport(), new QMouseEvent(QEvent::MouseButtonRelease, event->position(), event->globalPosition(),
                                            Qt::LeftButton, Qt::NoButton, event->modifiers()));
            return;
        }
    }
    // A press below the last row neither selects nor deselects.
    if (!indexAt(point).isValid()) return;
    QListView::mousePressEvent(event);
}

void ConversionListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    m_pointer = point;
    // The posted release arrives first and clears the flag, so the real release of the same click
    // finds it false and does not trigger the button a second time.
    if (event->button() == Qt::LeftButton && m_buttonDown) {
        hitTestButtons(point, true);
        m_buttonDown = false;
    }
    QListView::mouseReleaseEvent(event);
}

void ConversionListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    m_pointer = point;
    updateHotRow(point);
    // The tooltip needs the screen position as well, while the row tests work in viewport
    // coordinates.
    updateTooltip(point, event->globalPosition().toPoint());
    viewport()->update();
    QListView::mouseMoveEvent(event);
}

void ConversionListView::leaveEvent(QEvent* event) {
    // The hot row stays until the pointer moves over the list again; only
    // the buttons lose their hover look.
    m_pointer = QPoint(-1, -1);
    // The point (-1, -1) lies outside the viewport, and the repaint makes the buttons show that
    // the pointer has gone.
    viewport()->update();
    QListView::leaveEvent(event);
}

// Finds the first row with a button under `point`; `notify` decides whether its signal is sent or
// the hit is just reported. The press handler uses the plain test, the release handler the
// notifying one.
bool ConversionListView::hitTestButtons(const QPoint& point, bool notify) {
    // The open buttons count only when someone listens for them.
    const bool openListened = isSignalConnected(QMetaMethod::fromSignal(&ConversionListView::openRequested));
    const int statusColumnLeft = columnLeft(StatusColumn);
    // The hit test is told whether the remove button has a picture at all, so it can take a
    // missing one into account.
    const bool removeLoaded = m_images.removeButton.normal != nullptr;
    bool hit = false;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const RowButton button =
            hitTestRowButtons(rowBounds(row), point, uiScaleX, uiScaleY, statusColumnLeft, removeLoaded);
        if (button == RowButton::None) continue;
        // With no listener, a press on the file, result or folder button counts as a press on the
        // row and selects it as usual.
        if (button != RowButton::Remove && !openListened) continue;
        hit = true;
        if (notify) notifyButton(row, button);
        // Stopping right after the signal matters: a receiver of removeRequested may delete the
        // row, and the row numbers after it would no longer fit the loop.
        break;
    }
    viewport()->update();
    return hit;
}

// The second argument of openRequested is 1 for the folder button and 0 for the two file buttons.
// The file icon passes the source path, the other two the output path.
void ConversionListView::notifyButton(int row, RowButton button) {
    switch (button) {
        case RowButton::Remove:
            emit removeRequested(row);
            break;
        case RowButton::FileIcon:
            emit openRequested(cell(row, FileSrcColumn), 0);
            break;
        case RowButton::Result:
            emit openRequested(cell(row, FileDesColumn), 0);
            break;
        case RowButton::Folder:
            emit openRequested(cell(row, FileDesColumn), 1);
            break;
        case RowButton::None:
            break;
    }
}

void ConversionListView::updateHotRow(const QPoint& point) {
    const int shrinkX = scaledX(3);
    const int shrinkY = scaledY(3);
    m_hotRow = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Shrinking each row by 3 scaled pixels leaves a strip between neighbours where no row is
        // hot. At scale 1 a row from y 40 to 79 is hot from 43 to 76.
        if (rowBounds(row).adjusted(shrinkX, shrinkY, -shrinkX, -shrinkY).contains(point)) {
            m_hotRow = row;
            return;
        }
    }
}

void ConversionListView::updateTooltip(const QPoint& point, const QPoint& globalPoint) {
    int row = -1;
    for (int candidate = 0; candidate < m_model->rowCount() && row < 0; ++candidate)
        if (rowBounds(candidate).contains(point)) row = candidate;
    // While the tooltip of this row is showing, further moves inside the row neither show it again
    // nor hide it, even outside the name box. With no tooltip and no row under the pointer there
    // is nothing to do either.
    if (row == m_tooltipRow) return;
    // Until its tooltip shows, the row is tested again on each move, so the text appears as soon
    // as the pointer reaches the name box.
    if (row >= 0 && fileNameTooltipBox(rowBounds(row), uiScaleX, uiScaleY).contains(point)) {
        m_tooltipRow = row;
        QToolTip::showText(globalPoint, cell(row, FileNameColumn), viewport());
    } else {
        // Reached on leaving the row whose tooltip was showing, or in a row whose name box is not
        // under the pointer; -1 lets that row show its text later.
        m_tooltipRow = -1;
        QToolTip::hideText();
    }
}
