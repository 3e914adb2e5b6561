/*
 * Runs the top-level window: it sets the scale factors, builds the list and the panels around one
 * shared model of rows, lays them out and joins their signals. Files come in by a drop or through
 * the conversion bar, and both ways end in showAddedRows, which leaves the empty look, selects the
 * last row and renders its preview. Clicks on the list arrive through an event filter and bring
 * the option panel in step with the row. A close during a conversion is refused at first; once
 * confirmed, a timer polls for the end of the run and closes then.
 */
#include "app/window/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QUrl>

#include <algorithm>

#include "app/conversion/ConversionColumns.h"
#include "app/conversion/ConversionList.h"
#include "app/conversion/ConversionRun.h"
#include "app/dialogs/OcrOptionsDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/WordOptionsDialog.h"
#include "app/settings/OpenAfterConversion.h"
#include "app/skin/SkinMenu.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/ui/Prompts.h"
#include "app/window/CaptionBar.h"
#include "app/window/ConversionBar.h"
#include "app/window/ConversionListView.h"
#include "app/window/EmptyListView.h"
#include "app/window/MainWindowPreview.h"
#include "app/window/OptionPanel.h"
#include "app/window/ShadowWindow.h"

namespace {

// The row menu's icons and its backgrounds come from this one folder; the path is handed on as it
// stands, not through skinImageFile.
const QString kRowMenuFolder = QStringLiteral("Resources.bundle/Images/ListCtrl/Menu");
const QString kCloseQuestion = QStringLiteral(
    "The document is being converted. Canceling the conversion will lose the conversion progress. Do you want to "
    "close app?\n");
constexpr int kCloseWaitMilliseconds = 20;
constexpr int kListFontPoints = 8;

// The order here is the index order of m_shadows: placeShadows reads 0 and 1 as up and down for
// their heights, 2 and 3 as left and right for their widths. A new order must change both places.
constexpr std::array<ShadowSide, 4> kShadowSides = {ShadowSide::Up, ShadowSide::Down, ShadowSide::Left,
                                                    ShadowSide::Right};

// Archives are never opened by the desktop's handler: they are shown in
// their folder.
bool isArchivePath(const QString& path) {
    // A path shorter than four characters comes back whole from right(4) and simply does not
    // match. Lowering the case makes "A.ZIP" count as an archive too.
    const QString ending = path.right(4).toLower();
    return ending == QLatin1String(".zip") || ending == QLatin1String(".rar");
}

// Shows `path` picked out in the file manager over D-Bus; where no file
// manager answers, opens its folder instead. The call does not wait for the
// answer, so the window never hangs on a slow bus.
void showInFolder(const QString& path) {
    // Worked out first, since both the missing bus and a failed call fall back on it.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems expects an array of URIs and then a startup id string; both arguments must be
    // there for the call's signature to match.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The watcher has no parent, so it deletes itself in its handler, and by deleteLater because
    // it is still sending its signal there. The handler holds the folder by value, as showInFolder
    // has returned by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) QDesktopServices::openUrl(folder);
        finished->deleteLater();
    });
}

// The opener used while m_pathOpener is empty.
void openWithDesktop(PathOpening opening, const QString& path) {
    if (opening == PathOpening::Open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        showInFolder(path);
}

// Opens a settings dialog; its OK makes the window read the settings again.
template <class Dialog>
void runSettingsDialog(MainWindow& window) {
    // The dialog lives on the stack: exec blocks in its own event loop until the dialog is closed,
    // and the connection ends with the dialog.
    Dialog dialog(&window);
    QObject::connect(&dialog, &Dialog::settingsSaved, &window, &MainWindow::reloadSettings);
    dialog.exec();
}

// The local files among the dropped URLs, in drop order.
QStringList droppedFilePaths(const QMimeData* data) {
    // URLs that are not local are left out silently, so a drag of web links alone gives an empty
    // list, which both drag handlers take as nothing to do. File types are not looked at here.
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

}  // namespace

MainWindow::MainWindow(QSize clientSize, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_clientSize(clientSize),
      m_model(makeConversionListModel()) {
    setWindowTitle(QStringLiteral("Verdocta"));
    setWindowIcon(QIcon(skinImageFile(QStringLiteral("App/icon.png"))));
    setAcceptDrops(true);
    resize(clientSize);
    // Every panel and skin size below is a design size times these.
    uiScaleX = clientSize.width() / double(kDesignWindowWidth);
    // The cast to double keeps the fraction: with the design height of 572, a client height of 858
    // gives 1.5, where whole numbers would give 1.
    uiScaleY = clientSize.height() / double(kDesignWindowHeight);

    // Each step needs the ones before it: createPanels hands m_list to two panels, connectPanels
    // reaches into the panels, and layoutPanels reads the panels' own sizes.
    setUpList();
    createPanels();
    createShadows();
    connectPanels();
    layoutPanels();
    enableControls(false);
    reloadSettings();

    // The timer is only prepared here; closeEvent starts it after a confirmed close.
    m_closeWaitTimer.setInterval(kCloseWaitMilliseconds);
    connect(&m_closeWaitTimer, &QTimer::timeout, this, &MainWindow::closeWhenConversionEnded);
}

// The panels and the list use the model, which as a member would go before
// the window's children: they go first. The bar's run waits for a
// conversion that still goes on.
MainWindow::~MainWindow() {
    // Events sent while the list is torn down would otherwise still reach eventFilter, which reads
    // m_list.
    m_list->viewport()->removeEventFilter(this);
    // The bar and the option panel hold pointers to m_list, so the list goes last. Deleting a
    // child takes it off the window's list of children, so the base destructor does not delete it
    // again.
    delete m_conversionBar;
    delete m_optionPanel;
    delete m_list;
}

// The list is made after the scale factors are set: it takes its column
// widths from them.
void MainWindow::setUpList() {
    m_list = new ConversionListView(m_model.get(), this);
    m_list->loadDefaultImages();
    m_list->setRowHeight(scaledY(53));
    QFont font(interfaceFontFamily());
    font.setPointSize(kListFontPoints);
    m_list->setFont(font);
    // An item view gets its mouse events through its viewport, so the filter sits there and not on
    // the view itself.
    m_list->viewport()->installEventFilter(this);
}

void MainWindow::createPanels() {
    m_caption = new CaptionBar(this);
    m_optionPanel = new OptionPanel(this);
    m_conversionBar = new ConversionBar(m_model.get(), m_list, this);
    m_emptyView = new EmptyListView(this);
    m_optionPanel->setConversionList(m_model.get(), m_list);
    // The list and the empty view are not shown here: layoutPanels picks one of the two by
    // m_listIsEmpty.
    m_caption->show();
    m_optionPanel->show();
    m_conversionBar->show();
}

void MainWindow::createShadows() {
    // Without support every entry of m_shadows stays null. The four are made together or not at
    // all, which is why placeShadows tests only the first.
    if (!shadowsSupported()) return;
    for (size_t side = 0; side < kShadowSides.size(); ++side)
        m_shadows[side] = std::make_unique<ShadowWindow>(kShadowSides[side], this);
}

void MainWindow::connectPanels() {
    connect(m_caption, &CaptionBar::closeRequested, this, &QWidget::close);
    connect(m_caption, &CaptionBar::minimizeRequested, this, &QWidget::showMinimized);
    connect(m_caption, &CaptionBar::preferencesRequested, this,
            [this] { runSettingsDialog<PreferencesDialog>(*this); });
    connect(m_optionPanel, &OptionPanel::wordOptionsRequested, this,
            [this] { runSettingsDialog<WordOptionsDialog>(*this); });
    connect(m_optionPanel, &OptionPanel::ocrOptionsRequested, this,
            [this] { runSettingsDialog<OcrOptionsDialog>(*this); });
    // The empty view's button is the bar's Add button in another place.
    connect(m_emptyView, &EmptyListView::addFilesRequested, this, [this] {
        // The button is looked up by its object name at each request; where none has that name,
        // nothing happens.
        if (auto* add = m_conversionBar->findChild<QAbstractButton*>(QStringLiteral("addButton"))) add->click();
    });

    // The folder is read from the panel when the function is called, not now, so a later choice
    // counts. The captured panel pointer stays good because the destructor deletes the bar before
    // the panel.
    m_conversionBar->setOutputFolderSource([panel = m_optionPanel] { return panel->outputFolder(); });
    connect(m_conversionBar, &ConversionBar::filesAdded, this, [this] { showAddedRows(); });
    connect(m_conversionBar, &ConversionBar::removeSelectedRequested, this, [this] {
        // With several rows selected only the topmost one goes; -1 means that no row is selected.
        const int selected = firstSelectedRow();
        if (selected >= 0) deleteRow(selected);
    });
    connect(m_conversionBar, &ConversionBar::listCleared, this, &MainWindow::showEmptyViewIfListEmpty);
    ConversionRun& run = m_conversionBar->conversionRun();
    // Mode 0 opens the file itself, though openOutputPath still shows an archive in its folder.
    connect(&run, &ConversionRun::openResult, this, [this](const QString& path) { openOutputPath(path, 0); });
    // Leads straight to the Browse button's handler, so the user gets the folder dialog at once.
    connect(&run, &ConversionRun::outputFolderMissing, m_optionPanel, &OptionPanel::onBrowseClicked);
    connect(&run, &ConversionRun::rowNeedsAttention, this, [this](int row) {
        selectOnlyRow(row);
        m_list->setFocus();
    });

    connect(m_list, &ConversionListView::removeRequested, this, &MainWindow::deleteRow);
    connect(m_list, &ConversionListView::openRequested, this, &MainWindow::openOutputPath);
}

// Runs again at each change between the empty and the filled look. All sizes come from
// m_clientSize and not from the window's present size, so a second call gives the same result: at
// scale 1, 572 - 12 = 560 each time, instead of 12 pixels less with every call.
void MainWindow::layoutPanels() {
    const int width = m_clientSize.width();
    // Keeps the list off the border line that paintEvent draws at x = 0. The fraction is cut, so a
    // scale of 1.5 still gives one pixel.
    const int leftGap = int(uiScaleX);
    const int rightGap = int(uiScaleY);
    // The window ends 12 scaled pixels above the client height it started
    // with.
    const int height = int(m_clientSize.height() - 12 * uiScaleY);

    m_optionPanel->show();
    m_caption->setGeometry(0, 0, width, m_caption->height());
    const int barTop = height - m_conversionBar->height();
    m_conversionBar->setGeometry(0, barTop, width, m_conversionBar->height());
    // QRect::bottom() is top + height - 1, so the 1 is added back: a caption 30 pixels high has
    // its bottom at 29, and the panels start at 30.
    const int captionBottom = m_caption->geometry().bottom() + 1;
    const int optionWidth = m_optionPanel->width();
    m_optionPanel->setGeometry(width - optionWidth, captionBottom, optionWidth, barTop - captionBottom);
    // The panels are placed by hand and no resize handler places them again, so the window must
    // keep this size.
    setFixedSize(width, height);

    const QRect listArea(leftGap, captionBottom, width - optionWidth - rightGap - leftGap, barTop - captionBottom);
    // Both views get the same rectangle and exactly one of them is visible. Callers therefore
    // change m_listIsEmpty before they call.
    m_list->setGeometry(listArea);
    m_emptyView->setGeometry(listArea);
    m_list->setVisible(!m_listIsEmpty);
    m_emptyView->setVisible(m_listIsEmpty);
}

void MainWindow::enableControls(bool enabled) {
    m_conversionBar->setControlsEnabled(enabled);
    m_optionPanel->setControlsEnabled(enabled);
}

void MainWindow::addFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    ConversionList& list = m_conversionBar->conversionList();
    // The next free row. It moves on only when a file was taken, so a refused path leaves no gap:
    // with 3 rows present and the second of three paths refused, the new rows are 3 and 4.
    int row = m_model->rowCount();
    for (const QString& path : paths)
        if (list.addPDFFile(row, path)) ++row;
    showAddedRows();
}

void MainWindow::showAddedRows() {
    const int rows = m_model->rowCount();
    if (rows == 0) return;
    // Taken for the first rows only. The flag changes before layoutPanels, which reads it to
    // choose the view.
    if (m_listIsEmpty) {
        m_listIsEmpty = false;
        layoutPanels();
        enableControls(true);
        m_optionPanel->setEmptyLook(false);
        m_optionPanel->update();
    }
    const int last = rows - 1;
    selectOnlyRow(last);
    m_list->setFocus();
    renderPreview(cellText(*m_model, last, FileSrcColumn), cellText(*m_model, last, PDFPasswordColumn));
}

void MainWindow::showRowSettings(int row) {
    const int rows = m_model->rowCount();
    if (rows == 0) return;
    // Here the selection must move along with the row number, since the option panel writes its
    // edits to the selected row. For a valid row the selection is left as the click made it.
    if (row < 0 || row >= rows) {
        row = 0;
        selectOnlyRow(row);
        m_list->setFocus();
    }
    m_optionPanel->setEmptyLook(false);
    m_optionPanel->showRowSettings(cellText(*m_model, row, PageRangeColumn),
                                   cellText(*m_model, row, FormatColumn).trimmed());
    renderPreview(cellText(*m_model, row, FileSrcColumn), cellText(*m_model, row, PDFPasswordColumn));
}

void MainWindow::renderPreview(const QString& path, const QString& password) {
    if (path.isEmpty()) return;
    // Keeps the picture clear of the frame's outline: a frame of 210 x 168 leaves 204 x 164.
    const QRect frame = m_optionPanel->previewFrameRect().adjusted(3, 2, -3, -2);
    if (frame.width() < 1 || frame.height() < 1) return;
    const QImage picture = renderPreviewPage(path, password, frame.size());
    if (picture.isNull()) return;
    m_optionPanel->setPreview(picture, fitRectKeepingAspect(picture.size(), frame));
}

void MainWindow::showContextMenu(int row, const QPoint& globalPosition) {
    showRowSettings(row);
    // A click on the free area has just selected row 0, but the menu opens only for a row that was
    // really clicked.
    if (row < 0 || row >= m_model->rowCount()) return;
    // The menu waits for the user, while rows may come and go: the command
    // goes to the row by its id.
    const QString rowId = cellText(*m_model, row, RowIndexColumn);
    const std::unique_ptr<SkinMenu> menu = makeRowMenu();
    const QAction* chosen = menu->exec(globalPosition);
    if (!chosen) return;
    // A negative answer means that the row went while the menu was open; the command is then
    // dropped instead of hitting the row that took its old number.
    const int current = rowWithId(*m_model, rowId);
    if (current >= 0) runRowMenuCommand(chosen->data().toInt(), current);
}

std::unique_ptr<SkinMenu> MainWindow::makeRowMenu() {
    auto menu = std::make_unique<SkinMenu>(this);
    const auto icon = [](const char* name) { return kRowMenuFolder + QLatin1Char('/') + QLatin1String(name); };
    menu->appendTextItem(RowMenuDelete, QStringLiteral("Delete"), icon("delete.png"));
    menu->appendSeparator();
    menu->appendTextItem(RowMenuOpenSourceFile, QStringLiteral("Open Sourece File"), icon("pdf.png"));
    menu->appendTextItem(RowMenuOpenSourceFolder, QStringLiteral("Open Sourece Directory"), icon("dir.png"));
    menu->appendTextItem(RowMenuOpenOutputFile, QStringLiteral("Open Output File"), icon("docx.png"));
    menu->appendTextItem(RowMenuOpenOutputFolder, QStringLiteral("Open Output Directory"), icon("dir-output.png"));
    menu->setBackgroundsFromFolder(kRowMenuFolder);
    return menu;
}

void MainWindow::runRowMenuCommand(int command, int row) {
    switch (command) {
        case RowMenuDelete:
            deleteRow(row);
            break;
        case RowMenuOpenSourceFile:
        case RowMenuOpenSourceFolder:
            openOutputPath(cellText(*m_model, row, FileSrcColumn), command == RowMenuOpenSourceFile ? 0 : 1);
            break;
        case RowMenuOpenOutputFile:
        case RowMenuOpenOutputFolder:
            // A row whose FileDesColumn is blank has nothing to open, and openOutputPath returns
            // at once.
            openOutputPath(cellText(*m_model, row, FileDesColumn), command == RowMenuOpenOutputFile ? 0 : 1);
            break;
        default:
            break;
    }
}

void MainWindow::deleteRow(int row) {
    // Read before the deletion, which changes the selection itself.
    const int selected = firstSelectedRow();
    // The list refuses a converting or canceling row, and the running one,
    // with the stop beep.
    if (!m_conversionBar->conversionList().deleteRow(row)) return;
    m_list->viewport()->update();
    const int remaining = m_model->rowCount();
    // With row 2 of 5 selected and deleted, 4 remain and min(2, 3) selects the row that moved up;
    // for the last row, min(4, 3) gives the new last one. If another row was selected, its
    // selection moves along with it and is left alone.
    if (remaining > 0 && (selected < 0 || selected == row)) {
        if (selected < 0) {
            m_list->selectAll();
        } else {
            selectOnlyRow(std::min(selected, remaining - 1));
        }
    }
    showEmptyViewIfListEmpty();
}

void MainWindow::showEmptyViewIfListEmpty() {
    if (m_model->rowCount() > 0) return;
    // The reverse of the first branch in showAddedRows, again with the flag set first. The preview
    // is cleared as well, because its picture belongs to a row that is gone.
    m_listIsEmpty = true;
    layoutPanels();
    enableControls(false);
    m_optionPanel->setEmptyLook(true);
    m_optionPanel->clearPreview();
}

void MainWindow::openOutputPath(const QString& path, int mode) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) return;
    // The archive test needs the trimmed path: with a blank at the end, the last four characters
    // would be "zip " and not match.
    const PathOpening opening = mode == 0 && !isArchivePath(trimmed) ? PathOpening::Open : PathOpening::ShowInFolder;
    if (m_pathOpener)
        m_pathOpener(opening, trimmed);
    else
        openWithDesktop(opening, trimmed);
}

void MainWindow::setPathOpener(PathOpener opener) {
    m_pathOpener = std::move(opener);
}

bool MainWindow::reloadSettings() {
    if (m_optionPanel) m_optionPanel->selectPrimaryLanguage();
    return reloadOpenAfterConversion(m_openAfterConversion);
}

void MainWindow::selectOnlyRow(int row) {
    const QModelIndex index = m_model->index(row, FileNameColumn);
    // Moves the current item together with the selection; with the selection alone, the arrow keys
    // would go on from the old row.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

int MainWindow::firstSelectedRow() const {
    // selectedIndexes holds one index for each selected cell in no promised order, so the smallest
    // row has to be searched for. Without a selection the answer stays -1.
    int first = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The white shows where no child covers the window, as in the gaps that layoutPanels leaves
    // beside the list.
    painter.fillRect(rect(), Qt::white);
    painter.setPen(kBorderColor);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 2);
}

void MainWindow::placeShadows() {
    if (!m_shadows[0]) return;
    // The shadows are placed in screen coordinates, hence the mapping of the window's corner.
    const QRect client(mapToGlobal(QPoint(0, 0)), size());
    const int leftWidth = m_shadows[2]->shadowSize().width();
    const int rightWidth = m_shadows[3]->shadowSize().width();
    const int upHeight = m_shadows[0]->shadowSize().height();
    const int downHeight = m_shadows[1]->shadowSize().height();
    for (size_t side = 0; side < kShadowSides.size(); ++side)
        m_shadows[side]->setGeometry(
            shadowGeometry(kShadowSides[side], client, leftWidth, rightWidth, upHeight, downHeight));
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeShadows();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placed before they are shown, so that they do not flash up at an old position.
    placeShadows();
    for (const auto& shadow : m_shadows)
        if (shadow) shadow->show();
}

void MainWindow::hideEvent(QHideEvent* event) {
    for (const auto& shadow : m_shadows)
        if (shadow) shadow->hide();
    QWidget::hideEvent(event);
}

// Accepts at once when nothing converts. Otherwise the close is refused, and after a confirmed
// question the timer calls close() again once the run has ended, which then takes the first
// branch.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_conversionBar->isConverting()) {
        // The user may close again after the run has ended but before the next tick; the poll has
        // no more work then.
        m_closeWaitTimer.stop();
        event->accept();
        return;
    }
    event->ignore();
    // A confirmed close already waits for the end of the conversion.
    if (m_closeWaitTimer.isActive()) return;
    prompts().beep(PromptSound::Exclamation);
    const PromptAnswer answer = prompts().message(this, kCloseQuestion, QStringLiteral("Warning"), PromptIcon::Warning,
                                                  PromptButtons::OkCancel);
    if (answer != PromptAnswer::Accepted) return;
    // If the run ended while the question was open, the close still goes through the timer, whose
    // first tick finds nothing converting.
    m_conversionBar->cancelConversion();
    m_list->setEnabled(false);
    enableControls(false);
    m_closeWaitTimer.start();
}

void MainWindow::closeWhenConversionEnded() {
    if (m_conversionBar->isConverting()) return;
    // Stopped before close(), which sends a new closeEvent that now finds no conversion and
    // accepts.
    m_closeWaitTimer.stop();
    close();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A window that waits to close takes no more files.
    if (m_closeWaitTimer.isActive()) return;
    // Qt sends no drop to a widget that did not accept the drag when it entered.
    if (!droppedFilePaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    // The mime data belongs to the drag and cannot be relied on after this handler, so the paths
    // are copied out now and travel into the queued call by value.
    const QStringList paths = droppedFilePaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // The files are added once the drop has ended: adding may ask for
    // passwords, and the dragging program should not wait for that.
    QMetaObject::invokeMethod(
        this, [this, paths] { addFiles(paths); }, Qt::QueuedConnection);
}

// A click on the list shows the clicked row's settings (row 0 below the last
// row); a right click also opens the row menu.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The release is used and not the press, because the view has already handled the press and
    // set its selection by then.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_list->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter sits on the viewport, so the position is already in the coordinates that
        // indexAt expects.
        const int row = m_list->indexAt(mouse->position().toPoint()).row();
        if (mouse->button() == Qt::LeftButton)
            showRowSettings(row);
        else if (mouse->button() == Qt::RightButton)
            showContextMenu(row, mouse->globalPosition().toPoint());
    }
    // The event is only watched, not swallowed: the list still gets the release afterwards.
    return QWidget::eventFilter(watched, event);
}
