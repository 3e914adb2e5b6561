/*
 * Lays out the button strip and connects its clicks to the row store and the conversion run. Add
 * passes chosen files to the store row by row, Clear empties it, Remove asks the owner through a
 * signal, and Convert starts the run or, while one is active, offers to cancel it. The run reports
 * back through signals that swap the Convert pictures, lock the button during a pending cancel and
 * drive the list's animation. The running row's id is copied from the run to the store by
 * followRunningRow, which has to happen before rows are removed.
 */
#include "app/window/ConversionBar.h"

#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QWindow>

#include "app/conversion/ConversionColumns.h"
#include "app/dialogs/PasswordPrompt.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/ui/Prompts.h"
#include "app/window/ConversionListView.h"

namespace {

// Design sizes and places of the bar's buttons: Add, Remove and Clear from
// the left, Convert and the hidden anchor button from the right edge.
constexpr int kListButtonWidth = 96;
constexpr int kListButtonHeight = 32;
constexpr int kListButtonsLeft = 10;
constexpr int kListButtonGap = 10;
constexpr int kConvertWidth = 120;
constexpr int kConvertHeight = 36;
constexpr int kAnchorSize = 24;
constexpr int kBarHeight = 56;
constexpr int kAnchorRightMargin = 10;
constexpr int kConvertToAnchorGap = 20;

const char* const kCancelQuestion =
    "The document is being converted. Canceling the conversion will lose the conversion progress. Do you want to "
    "cancel?\n";

// For "Convert" and "normal" this looks up Status/Convert/normal.png.
QString statusImage(const QString& folder, const QString& state) {
    return skinImageFile(QStringLiteral("Status/") + folder + QLatin1Char('/') + state + QStringLiteral(".png"));
}

void setFolderImages(SkinButton& button, const QString& folder) {
    button.setImagePaths(statusImage(folder, QStringLiteral("normal")), statusImage(folder, QStringLiteral("hover")),
                         statusImage(folder, QStringLiteral("down")), statusImage(folder, QStringLiteral("disable")));
}

// The parent owns the button. Its size is final here, but its place is left to the constructor and
// layOutRightButtons.
SkinButton* makeButton(QWidget* parent, const char* objectName, const QString& folder, int width, int height) {
    auto* button = new SkinButton(parent);
    button->setObjectName(QLatin1String(objectName));
    setFolderImages(*button, folder);
    button->resize(scaledX(width), scaledY(height));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The top that centres a control of `height` design pixels in the bar.
int centredTop(int height) {
    // Dividing by 2.0 keeps a half pixel until after scaling. The 32-pixel list buttons get the
    // design top (56 - 32) / 2 = 12, and the 36-pixel Convert button gets 10.
    return scaledY((kBarHeight - height) / 2.0);
}

QStringList chooseFiles(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, QString(), QString(), QStringLiteral("PDF Files(*.pdf)"));
}

}  // namespace

ConversionBar::ConversionBar(QStandardItemModel* model, ConversionListView* list, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_list(list),
      m_conversionList(*model, parent),
      m_conversionRun(model),
      m_fileChooser(chooseFiles),
      m_separator(new QWidget(this)),
      m_addButton(makeButton(this, "addButton", QStringLiteral("AddFiles"), kListButtonWidth, kListButtonHeight)),
      m_removeButton(makeButton(this, "removeButton", QStringLiteral("Remove"), kListButtonWidth, kListButtonHeight)),
      m_clearButton(makeButton(this, "clearButton", QStringLiteral("CleanAll"), kListButtonWidth, kListButtonHeight)),
      m_convertButton(makeButton(this, "convertButton", QStringLiteral("Convert"), kConvertWidth, kConvertHeight)),
      m_anchorButton(makeButton(this, "anchorButton", QStringLiteral("OptionPanel"), kAnchorSize, kAnchorSize)) {
    resize(scaledX(kDesignWindowWidth), scaledY(kBarHeight));

    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setAutoFillBackground(true);
    QPalette separatorColours = m_separator->palette();
    separatorColours.setColor(QPalette::Window, kBorderColor);
    m_separator->setPalette(separatorColours);
    m_separator->setGeometry(0, 0, width(), 1);

    int left = scaledX(kListButtonsLeft);
    for (SkinButton* button : {m_addButton, m_removeButton, m_clearButton}) {
        button->move(left, centredTop(kListButtonHeight));
        // The next button starts one button width and one gap further right, 96 + 10 = 106 design
        // pixels after the start of this one.
        left = scaledPosition(left, kListButtonWidth + kListButtonGap, uiScaleX);
    }
    // Only the tops are settled here; the horizontal places depend on the bar's width and follow
    // in layOutRightButtons.
    m_convertButton->move(m_convertButton->x(), centredTop(kConvertHeight));
    m_anchorButton->move(m_anchorButton->x(), centredTop(kAnchorSize));
    // The anchor is never shown by this class, yet it still has a geometry, and Convert is placed
    // relative to it.
    m_anchorButton->hide();

    // window() is evaluated when a password is asked for, not now, so the dialog belongs to the
    // top-level window the bar has at that moment.
    m_conversionList.setPasswordPrompt(
        [this](const QString& path, const QString& fileName, const QString& sizeText, QString& password,
               QString& pageCount) { return askPassword(window(), path, fileName, sizeText, password, pageCount); });

    connect(m_addButton, &SkinButton::clicked, this, &ConversionBar::onAddFiles);
    connect(m_removeButton, &SkinButton::clicked, this, &ConversionBar::onRemoveFile);
    connect(m_clearButton, &SkinButton::clicked, this, &ConversionBar::onClearList);
    connect(m_convertButton, &SkinButton::clicked, this, &ConversionBar::onConvert);

    connect(&m_conversionRun, &ConversionRun::convertingChanged, this, &ConversionBar::onConvertingChanged);
    connect(&m_conversionRun, &ConversionRun::cancelRequested, this, &ConversionBar::onCancelRequested);
    connect(&m_conversionRun, &ConversionRun::animationTick, this, &ConversionBar::onAnimationTick);
    // The run picks its next row right after the cells of the previous one
    // change; by the time a queued call arrives it has done so.
    connect(m_model, &QStandardItemModel::dataChanged, this, &ConversionBar::followRunningRow, Qt::QueuedConnection);
    // The resize event from the resize above is held back while the bar is hidden, so the
    // right-hand buttons are placed once by hand.
    layOutRightButtons();
}

ConversionBar::~ConversionBar() = default;

void ConversionBar::setOutputFolderSource(std::function<QString()> source) {
    m_outputFolderSource = std::move(source);
}

// The chooser is called without a check for emptiness, so it has to be a callable function. The
// output folder source, in contrast, may stay unset.
void ConversionBar::setFileChooser(FileChooser chooser) {
    m_fileChooser = std::move(chooser);
}

bool ConversionBar::cancelConversion() {
    return m_conversionRun.cancel();
}

bool ConversionBar::isConverting() const {
    return m_conversionRun.isConverting();
}

// The flag is kept because Convert also depends on the run: updateConvertButton combines both
// whenever either one changes.
void ConversionBar::setControlsEnabled(bool enabled) {
    m_controlsEnabled = enabled;
    m_removeButton->setEnabled(enabled);
    m_clearButton->setEnabled(enabled);
    updateConvertButton();
}

void ConversionBar::onAddFiles() {
    const QStringList paths = m_fileChooser(window());
    if (paths.isEmpty()) return;
    const int rowsBefore = m_model->rowCount();
    int row = rowsBefore;
    // `row` moves on only when the store took the file, so a refused one leaves no gap. With two
    // rows present and the second of three files refused, the first goes to row 2 and the third to
    // row 3, the place the second was tried at.
    for (const QString& path : paths) {
        if (m_conversionList.addPDFFile(row, path)) ++row;
    }
    if (m_model->rowCount() > 0) emit filesAdded(rowsBefore);
}

void ConversionBar::onRemoveFile() {
    // A queued update from dataChanged may still be waiting, so the store is told the running row
    // now, before the receiver of the signal removes anything.
    followRunningRow();
    emit removeSelectedRequested();
}

void ConversionBar::onClearList() {
    // Clearing spares the running row, so the store needs its current id first; the queued update
    // could come too late for that.
    followRunningRow();
    m_conversionList.clearList();
    emit listCleared();
}

void ConversionBar::onConvert() {
    if (!m_conversionRun.isConverting()) {
        // Without a folder source the run gets an empty folder text. The source is asked at each
        // start, so a folder changed between two runs is picked up.
        m_conversionRun.start(m_outputFolderSource ? m_outputFolderSource() : QString());
        // The run may have picked its first row inside start, and the queued update would bring
        // the id only later.
        followRunningRow();
        return;
    }
    prompts().beep(PromptSound::Exclamation);
    const PromptAnswer answer = prompts().message(window(), QLatin1String(kCancelQuestion), QStringLiteral("Warning"),
                                                  PromptIcon::Warning, PromptButtons::OkCancel);
    // The run can end while the question is open. cancelConversion then finds nothing to stop,
    // which ConversionRun::cancel allows for.
    if (answer == PromptAnswer::Accepted) cancelConversion();
}

// Called at the start and at the end of a run. The same button serves both purposes, so its
// pictures have to change together with what a click on it does in onConvert.
void ConversionBar::onConvertingChanged(bool converting) {
    if (converting) {
        const QString cancel = statusImage(QStringLiteral("Convert"), QStringLiteral("cancel"));
        // Normal, hover and down share one cancel picture; the separate disabled one shows while a
        // cancel is pending.
        m_convertButton->setImagePaths(cancel, cancel, cancel,
                                       statusImage(QStringLiteral("Convert"), QStringLiteral("cancel-disable")));
    } else {
        setFolderImages(*m_convertButton, QStringLiteral("Convert"));
    }
    followRunningRow();
    updateConvertButton();
    // repaint draws at once, whereas update would wait for the event loop, so the new look shows
    // even if work follows directly.
    m_convertButton->repaint();
}

// The run goes on until it has really stopped. Disabling the button until then keeps a second
// cancel from being asked for.
void ConversionBar::onCancelRequested() {
    updateConvertButton();
    m_convertButton->repaint();
}

// The list view may be null, and then there is nothing to animate.
void ConversionBar::onAnimationTick(int frame) {
    if (!m_list) return;
    m_list->setAnimationFrame(frame);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The status is compared without regard to case or outer blanks and may hold more text:
        // "Converting 40%" counts, "Waiting" does not.
        if (!cellText(*m_model, row, StatusColumn).trimmed().toLower().contains(QLatin1String("converting"))) continue;
        m_list->viewport()->update(m_list->statusIconBox(row));
    }
}

// The row is passed as an id rather than a row number, so the store can compare it with ids of its
// rows.
void ConversionBar::followRunningRow() {
    m_conversionList.setRunningRowId(m_conversionRun.runningRowId());
}

void ConversionBar::updateConvertButton() {
    // Both conditions are needed: a cancel request matters only while a run is active, so the
    // button comes back when the run ends even if the request is still marked.
    const bool cancelPending = m_conversionRun.isConverting() && m_conversionRun.isCancelRequested();
    m_convertButton->setEnabled(m_controlsEnabled && !cancelPending);
}

void ConversionBar::layOutRightButtons() {
    m_separator->resize(width(), 1);
    // The anchor has to move first because Convert is measured from it. At width 800 and scale 1
    // the anchor goes to 800 - 10 - 24 = 766 and Convert to 766 - 20 - 120 = 626.
    m_anchorButton->move(width() - scaledX(kAnchorRightMargin) - m_anchorButton->width(), m_anchorButton->y());
    m_convertButton->move(m_anchorButton->x() - scaledX(kConvertToAnchorGap) - m_convertButton->width(),
                          m_convertButton->y());
    m_convertButton->update();
}

void ConversionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutRightButtons();
}

// Once the window system has taken over the move, the press counts as handled and does not reach
// the parent. Other buttons, or a window without a native handle, get the usual treatment.
void ConversionBar::mousePressEvent(QMouseEvent* event) {
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle) {
        handle->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ConversionBar::paintEvent(QPaintEvent*) {
    // Drawn whole off screen, then shown in one piece.
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends this painter before the image is drawn, as a picture must not be
        // shown while it is still being painted on.
        QPainter painter(&canvas);
        // A new QImage holds undefined pixels, so the fill has to cover the whole area before
        // anything else is drawn.
        painter.fillRect(rect(), kPanelBackColor);
        painter.setPen(kBorderColor);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QPainter(this).drawImage(0, 0, canvas);
}
