/*
 * Draws the option panel and keeps its controls, the stored profile and the rows of the conversion
 * list in step. Clicks and edits go to the profile or to the cells of a row; showRowSettings goes
 * the other way and fills the controls from a row without writing anything back. The page range
 * follows the focus: the row's id is kept when the field gains it, and the text is checked against
 * that row when the field loses it. Until setConversionList has been called, edits change only the
 * controls and the profile.
 */
#include "app/window/OptionPanel.h"

#include "app/conversion/ConversionColumns.h"
#include "app/conversion/ConversionList.h"
#include "app/dialogs/OcrLanguageList.h"
#include "app/settings/ProfileStore.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/ui/Prompts.h"
#include "app/window/ConversionListView.h"
#include "converter/QdPageRange.h"
#include "converter/ocr/QdOCRLanguages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include <iterator>
#include <vector>

namespace {

// Both the text in the range field and the value in a row's cell: showRowSettings compares the
// cell with it to choose the radio button.
const QString kAllPages = QStringLiteral("All Pages");
// This array and the next one share their index, which is also the entry's place in the format
// list, so a new format goes into both at the same place. The first word must stay equal to
// defaultOutputFormat, since outputFormatIndex answers 0 for an unknown word.
const char* const kFormatWords[] = {"docx", "txt", "html"};
const char* const kFormatEntries[] = {"Microsoft Word(.docx)", "UTF-8 Plain Text(.txt)", "Web Source Files(.html)"};

// Where the controls stand in the 230-pixel-wide design of the panel.
struct DesignRect {
    int x, y, width, height;
};
constexpr int kDesignPanelWidth = 230;
constexpr int kDesignPanelHeight = 462;
constexpr DesignRect kPreviewLabel{12, 4, 200, 16};
constexpr DesignRect kPreviewFrame{10, 22, 210, 168};
constexpr DesignRect kPageRangeLabel{12, 196, 200, 16};
constexpr DesignRect kAllPagesRadio{14, 218, 16, 16};
constexpr DesignRect kAllPagesLabel{36, 217, 120, 18};
constexpr DesignRect kCustomRadio{14, 242, 16, 16};
constexpr DesignRect kCustomLabel{36, 241, 52, 18};
constexpr DesignRect kPageRangeField{90, 239, 124, 22};
constexpr DesignRect kHintLabel{90, 262, 124, 16};
constexpr DesignRect kFormatLabel{12, 280, 200, 16};
constexpr DesignRect kFormatList{12, 298, 170, 26};
constexpr DesignRect kWordOptionsButton{186, 299, 24, 24};
constexpr DesignRect kOcrSwitch{14, 332, 16, 16};
constexpr DesignRect kOcrLabel{36, 331, 170, 18};
constexpr DesignRect kLanguageList{12, 352, 170, 26};
constexpr DesignRect kOcrOptionsButton{186, 353, 24, 24};
constexpr DesignRect kOutputFolderLabel{12, 384, 200, 16};
constexpr DesignRect kOutputFolderField{12, 402, 206, 22};
constexpr DesignRect kBrowseButton{86, 430, 64, 24};
constexpr DesignRect kRevealButton{154, 430, 64, 24};
// The Word options button's right edge stands this far left of the panel's.
constexpr int kWordOptionsRightGap = 20;

const QColor kFilledBackground(245, 245, 248);
const QColor kPreviewPen(200, 200, 200);
const QColor kEmptyPreviewFill(227, 227, 227);
const QColor kFilledPreviewFill(245, 245, 245);
const QColor kHintColour(128, 128, 128);

// Uses the scale factors as they are at the time of the call, so the panel must be made after the
// main window has set them.
QRect scaledRect(const DesignRect& design) {
    return QRect(scaledX(design.x), scaledY(design.y), scaledX(design.width), scaledY(design.height));
}

// `folder` must end with a slash, as the file names are simply put behind it: "Radio/" gives
// "Radio/normal.png".
void setFourImages(SkinButton& button, const QString& folder) {
    button.setImagePaths(
        skinImageFile(folder + QStringLiteral("normal.png")), skinImageFile(folder + QStringLiteral("hover.png")),
        skinImageFile(folder + QStringLiteral("down.png")), skinImageFile(folder + QStringLiteral("disable.png")));
}

QLabel* makeLabel(const QString& text, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    // Set without a colour group, the colour holds for all of them, so the label keeps it when
    // disabled.
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The folder chooser used by default. It gives an empty string when the user cancels, which
// onBrowseClicked takes as no choice.
QString openFolderWithDialog(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
}

void openFolderOnDesktop(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The message for a page range that does not fit a document of
// `pageCount` pages.
QString pageRangeErrorText(const QString& fileName, int pageCount) {
    // Each arg works on its own literal before the parts are joined, so a "%1" inside the file
    // name is left as it is.
    return QStringLiteral("\"") + fileName + QStringLiteral("\", %1 Pages \n").arg(pageCount) +
           QStringLiteral(
               "\n You may filled in the error page range value, E.g. 1,5,3-12, and the max page "
               "number is %1!")
               .arg(pageCount);
}

}  // namespace

QString outputFormatWord(int index) {
    // Also catches the -1 that a combo box gives when it has no current entry.
    if (index < 0 || index >= static_cast<int>(std::size(kFormatWords))) return defaultOutputFormat();
    return QLatin1String(kFormatWords[index]);
}

// The comparison is exact, so "TXT" or a word with a blank around it ends at 0, the Word entry.
// For that reason showRowSettings trims the cell's text first.
int outputFormatIndex(const QString& format) {
    for (int index = 0; index < static_cast<int>(std::size(kFormatWords)); ++index) {
        if (format == QLatin1String(kFormatWords[index])) return index;
    }
    return 0;
}

QString defaultOutputFormat() {
    return QStringLiteral("docx");
}

QString defaultOutputFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Verdocta");
}

OptionPanel::OptionPanel(QWidget* parent)
    : QWidget(parent), m_chooseFolder(openFolderWithDialog), m_openFolder(openFolderOnDesktop) {
    QString folder = defaultOutputFolder();
    // A folder that cannot be made shows up when a conversion starts.
    QDir().mkpath(folder);
    const QString picked = profileOutputDir();
    // The stored folder takes the place of the default one, which has been made on disk all the
    // same.
    if (!picked.isEmpty()) folder = picked;
    // OCR is off at every start: the switch reads the value stored here.
    setProfileOCRSwitch(false);

    setFont(QFont(interfaceFontFamily(), 9));
    // Qt puts off the resize event of a widget that is not shown yet, so resizeEvent finds
    // m_wordOptionsButton already made.
    resize(scaledX(kDesignPanelWidth), scaledY(kDesignPanelHeight));
    createControls();
    m_outputFolderField->setText(folder);
    setUpSkins();
    setUpFormatList();
    setUpLanguageList();
    selectPrimaryLanguage();
    placeControls();
    applyBackgroundColour();
    updateOcrControls();
    // Connected last, so that filling the lists runs no handler. The first addItem makes entry 0
    // current; with onFormatChanged connected, that would store "docx" over the user's format
    // before setUpFormatList has read it.
    connectControls();
}

OptionPanel::~OptionPanel() = default;

void OptionPanel::createControls() {
    m_previewLabel = makeLabel(QStringLiteral("Preview"), kTextColor, this);
    m_pageRangeLabel = makeLabel(QStringLiteral("Page Range:"), kTextColor, this);
    m_allPagesRadio = new SkinButton(this);
    m_allPagesLabel = makeLabel(kAllPages, kTextColor, this);
    m_customRadio = new SkinButton(this);
    m_customLabel = makeLabel(QStringLiteral("Custom:"), kTextColor, this);
    m_pageRangeField = new QLineEdit(this);
    m_hintLabel = makeLabel(QStringLiteral("E.g. 1,5,3-12"), kHintColour, this);
    m_formatLabel = makeLabel(QStringLiteral("Output Format:"), kTextColor, this);
    m_formatList = new SkinComboBox(this);
    m_wordOptionsButton = new SkinButton(this);
    m_ocrSwitch = new SkinButton(this);
    m_ocrLabel = makeLabel(QStringLiteral("OCR Text Recognition"), kTextColor, this);
    m_languageList = new SkinComboBox(this);
    m_ocrOptionsButton = new SkinButton(this);
    m_outputFolderLabel = makeLabel(QStringLiteral("Output Directory:"), kTextColor, this);
    m_outputFolderField = new QLineEdit(this);
    m_browseButton = new SkinButton(this);
    m_revealButton = new SkinButton(this);

    // The three clickable labels act as their buttons do; the range field
    // reports gaining and losing the focus.
    for (QWidget* watched : {static_cast<QWidget*>(m_allPagesLabel), static_cast<QWidget*>(m_customLabel),
                             static_cast<QWidget*>(m_ocrLabel), static_cast<QWidget*>(m_pageRangeField)}) {
        watched->installEventFilter(this);
    }
}

void OptionPanel::placeControls() {
    // Not a widget but the rectangle in which paintEvent draws the frame; the main window asks for
    // it to fit the preview into it.
    m_previewFrame = scaledRect(kPreviewFrame);
    m_previewLabel->setGeometry(scaledRect(kPreviewLabel));
    m_pageRangeLabel->setGeometry(scaledRect(kPageRangeLabel));
    m_allPagesRadio->setGeometry(scaledRect(kAllPagesRadio));
    m_allPagesLabel->setGeometry(scaledRect(kAllPagesLabel));
    m_customRadio->setGeometry(scaledRect(kCustomRadio));
    m_customLabel->setGeometry(scaledRect(kCustomLabel));
    m_pageRangeField->setGeometry(scaledRect(kPageRangeField));
    m_hintLabel->setGeometry(scaledRect(kHintLabel));
    m_formatLabel->setGeometry(scaledRect(kFormatLabel));
    m_formatList->setGeometry(scaledRect(kFormatList));
    m_wordOptionsButton->setGeometry(scaledRect(kWordOptionsButton));
    m_ocrSwitch->setGeometry(scaledRect(kOcrSwitch));
    m_ocrLabel->setGeometry(scaledRect(kOcrLabel));
    m_languageList->setGeometry(scaledRect(kLanguageList));
    m_ocrOptionsButton->setGeometry(scaledRect(kOcrOptionsButton));
    m_outputFolderLabel->setGeometry(scaledRect(kOutputFolderLabel));
    m_outputFolderField->setGeometry(scaledRect(kOutputFolderField));
    m_browseButton->setGeometry(scaledRect(kBrowseButton));
    m_revealButton->setGeometry(scaledRect(kRevealButton));
}

void OptionPanel::setUpSkins() {
    setFourImages(*m_browseButton, QStringLiteral("Option/Brown/"));
    setFourImages(*m_revealButton, QStringLiteral("Option/Reveal/"));
    setFourImages(*m_wordOptionsButton, QStringLiteral("Option/Preference/"));
    setFourImages(*m_ocrOptionsButton, QStringLiteral("Option/Preference/"));

    m_ocrSwitch->setCheckBoxMode(true);
    setCheckBoxImages(programFolder(), *m_ocrSwitch, profileOCRSwitch() ? 1 : 0);
    // The radio buttons are check boxes with other pictures, so nothing makes them exclude each
    // other but checkRadios, which always sets both.
    for (SkinButton* radio : {m_allPagesRadio, m_customRadio}) {
        setFourImages(*radio, QStringLiteral("Radio/"));
        radio->setCheckBoxMode(true);
    }
    checkRadios(true);
}

void OptionPanel::setUpFormatList() {
    m_formatList->applyComboSkin();
    m_formatList->iconPaths.docx = skinImageFile(QStringLiteral("Option/ComboBox/docx.png"));
    m_formatList->iconPaths.txt = skinImageFile(QStringLiteral("Option/ComboBox/txt.png"));
    // The HTML entry shows no icon; the default is the Word picture.
    m_formatList->iconPaths.defaultIconPath = m_formatList->iconPaths.docx;
    for (int index = 0; index < static_cast<int>(std::size(kFormatEntries)); ++index) {
        m_formatList->addItem(QLatin1String(kFormatEntries[index]), index);
    }
    m_formatList->setCurrentIndex(outputFormatIndex(profileOutputFormat()));
}

void OptionPanel::setUpLanguageList() {
    m_languageList->applyComboSkin();
    m_languageList->iconPaths.defaultIconPath = skinImageFile(QStringLiteral("Option/ComboBox/earth.png"));
    fillLanguageCombo(*m_languageList, false);
}

void OptionPanel::selectPrimaryLanguage() {
    // A code that is not found gives a negative index and falls back to the first entry. An index
    // past the end of the list, as with an empty list, leaves the choice as it is.
    int index = ocrLanguageIndexForCode(profileOCRLanguagePrimary().toUtf8().constData());
    if (index < 0) index = 0;
    if (index >= m_languageList->count()) return;
    // Showing the stored choice is no choice of the user's.
    const QSignalBlocker quiet(m_languageList);
    m_languageList->setCurrentIndex(index);
}

void OptionPanel::connectControls() {
    connect(m_formatList, &QComboBox::currentIndexChanged, this, &OptionPanel::onFormatChanged);
    connect(m_languageList, &QComboBox::currentIndexChanged, this, &OptionPanel::onLanguageChanged);
    connect(m_ocrSwitch, &QAbstractButton::clicked, this, &OptionPanel::onOCRSwitchClicked);
    connect(m_allPagesRadio, &QAbstractButton::clicked, this, &OptionPanel::onAllPagesClicked);
    connect(m_customRadio, &QAbstractButton::clicked, this, &OptionPanel::onCustomClicked);
    // Only the user's typing counts; texts the program sets touch no row.
    connect(m_pageRangeField, &QLineEdit::textEdited, this, &OptionPanel::onPageRangeChanged);
    connect(m_browseButton, &QAbstractButton::clicked, this, &OptionPanel::onBrowseClicked);
    connect(m_revealButton, &QAbstractButton::clicked, this, &OptionPanel::onRevealClicked);
    connect(m_wordOptionsButton, &QAbstractButton::clicked, this, &OptionPanel::wordOptionsRequested);
    connect(m_ocrOptionsButton, &QAbstractButton::clicked, this, &OptionPanel::ocrOptionsRequested);
}

void OptionPanel::setConversionList(QStandardItemModel* model, ConversionListView* list) {
    m_model = model;
    m_list = list;
    // A remembered id belongs to the model that was set before and must not be looked up in the
    // new one.
    m_focusedRowId.clear();
}

QColor OptionPanel::backgroundColour() const {
    return m_emptyLook ? QApplication::palette().color(QPalette::Button) : kFilledBackground;
}

void OptionPanel::applyBackgroundColour() {
    // The image buttons fill their face with the panel's colour.
    for (SkinButton* button : {m_allPagesRadio, m_customRadio, m_ocrSwitch, m_wordOptionsButton, m_ocrOptionsButton}) {
        // Painted with the same backgroundColour() as paintEvent uses, so the buttons' faces do
        // not stand out when the look changes.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, backgroundColour());
        button->setPalette(palette);
    }
    update();
}

void OptionPanel::setEmptyLook(bool empty) {
    m_emptyLook = empty;
    applyBackgroundColour();
}

// `rectInPanel` is in the panel's own coordinates, and paintEvent uses it unchanged. Storing the
// QImage copies no pixels, as Qt shares them until one side writes.
void OptionPanel::setPreview(const QImage& picture, const QRect& rectInPanel) {
    m_previewPicture = picture;
    m_previewRect = rectInPanel;
    update();
}

void OptionPanel::clearPreview() {
    // A null picture makes paintEvent draw the eye picture again.
    m_previewPicture = QImage();
    m_previewRect = QRect();
    update();
}

QRect OptionPanel::previewFrameRect() const {
    return m_previewFrame;
}

void OptionPanel::showRowSettings(const QString& pageRange, const QString& format) {
    const bool allPages = pageRange == kAllPages;
    checkRadios(allPages);
    // The field is only ever enabled here: for "All Pages" it stays as it was, so the user can
    // still click into it and begin a range of their own.
    if (!allPages) m_pageRangeField->setEnabled(true);
    setPageRangeText(pageRange);
    // Without the blocker a new index would run onFormatChanged, which sets the format of the
    // whole list and resets its rows. The range field needs none, because setText sends no
    // textEdited.
    const QSignalBlocker quiet(m_formatList);
    m_formatList->setCurrentIndex(outputFormatIndex(format.trimmed()));
}

void OptionPanel::setPageRangeText(const QString& text) {
    m_pageRangeField->setText(text);
}

QString OptionPanel::pageRangeText() const {
    return m_pageRangeField->text();
}

QString OptionPanel::outputFolder() const {
    return m_outputFolderField->text();
}

void OptionPanel::setControlsEnabled(bool enabled) {
    // Stored before the loop because updateOcrControls reads it. The language list and the OCR
    // options button are not in the loop, as they depend on the switch as well. The Word options,
    // Browse and Reveal buttons are not touched and stay usable with an empty list.
    m_controlsEnabled = enabled;
    for (QWidget* control : {static_cast<QWidget*>(m_ocrSwitch), static_cast<QWidget*>(m_ocrLabel),
                             static_cast<QWidget*>(m_formatList), static_cast<QWidget*>(m_pageRangeField),
                             static_cast<QWidget*>(m_allPagesRadio), static_cast<QWidget*>(m_customRadio),
                             static_cast<QWidget*>(m_allPagesLabel), static_cast<QWidget*>(m_customLabel)}) {
        control->setEnabled(enabled);
    }
    updateOcrControls();
}

void OptionPanel::updateOcrControls() {
    // Both must hold: a checked switch does not enable the language list while the panel's
    // controls are off.
    const bool on = m_controlsEnabled && m_ocrSwitch->checkState() == 1;
    m_languageList->setEnabled(on);
    m_ocrOptionsButton->setEnabled(on);
}

int OptionPanel::selectedRow() const {
    if (!m_model || !m_list || !m_list->selectionModel()) return -1;
    int first = -1;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes()) {
        if (first < 0 || index.row() < first) first = index.row();
    }
    // Without a selection `first` is still -1, which passes this test and is returned as the
    // answer for "none". With several rows selected it is the topmost one.
    return first < m_model->rowCount() ? first : -1;
}

void OptionPanel::setSelectedRowRange(const QString& text) {
    const int row = selectedRow();
    // Without a selected row the text stays in the field alone.
    if (row < 0) return;
    setCellText(*m_model, row, PageRangeColumn, text);
}

void OptionPanel::checkRadios(bool allPages) {
    m_allPagesRadio->setCheckState(allPages ? 1 : 0);
    m_customRadio->setCheckState(allPages ? 0 : 1);
}

// One format holds for the whole list: the choice goes to the profile and to each row that is not
// being worked on, not just to the selected one.
void OptionPanel::onFormatChanged(int index) {
    if (index < 0) return;
    const QString word = outputFormatWord(index);
    setProfileOutputFormat(word);
    if (!m_model) return;
    // Held back so that the view does not repaint for each of the four cells written in a row.
    // Updates must be turned on again below, so no early return may come between.
    if (m_list) m_list->setUpdatesEnabled(false);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString status = cellText(*m_model, row, StatusColumn);
        // A row in work keeps the format it was started with, and its status belongs to the run.
        if (status == QLatin1String("Converting") || status == QLatin1String("Canceling")) continue;
        setCellText(*m_model, row, FormatColumn, word);
        // A result made in the old format no longer fits the row, so the row goes back to its
        // state before a conversion. With FileDesColumn emptied, the row menu's output commands do
        // nothing for it.
        setCellText(*m_model, row, StatusColumn, QStringLiteral("Ready!"));
        setCellText(*m_model, row, FileDesColumn, QString());
        setCellText(*m_model, row, IndicatorColumn, QString());
    }
    if (m_list) {
        m_list->setUpdatesEnabled(true);
        m_list->viewport()->update();
    }
}

void OptionPanel::onOCRSwitchClicked() {
    setProfileOCRSwitch(m_ocrSwitch->checkState() == 1);
    updateOcrControls();
}

void OptionPanel::onOCRLabelClicked() {
    // onOCRSwitchClicked only reads the state, so the flip is done here first: 1 becomes 0, any
    // other state becomes 1.
    if (m_ocrSwitch->checkBoxMode()) m_ocrSwitch->setCheckState(m_ocrSwitch->checkState() == 1 ? 0 : 1);
    // Called directly, since the click fell on the label and the switch has sent no signal of its
    // own.
    onOCRSwitchClicked();
}

void OptionPanel::onLanguageChanged(int index) {
    if (index < 0) return;
    // The entry's data serves as the index into ocrLanguages, hence the range check before the
    // table is read.
    const int language = m_languageList->itemData(index).toInt();
    if (language < 0 || language >= static_cast<int>(std::size(ocrLanguages))) return;
    setProfileOCRLanguagePrimary(QString::fromUtf8(ocrLanguages[language].code));
}

void OptionPanel::onAllPagesClicked() {
    // The radio buttons follow the click even without a selected row; the field and the cell
    // change only when there is one.
    checkRadios(true);
    if (selectedRow() < 0) return;
    setPageRangeText(kAllPages);
    setSelectedRowRange(kAllPages);
}

void OptionPanel::onCustomClicked() {
    checkRadios(false);
    if (selectedRow() < 0) return;
    // The field's text becomes the row's range as it stands. It is not checked here but when the
    // field loses the focus.
    setSelectedRowRange(pageRangeText().trimmed());
    m_pageRangeField->setEnabled(true);
}

void OptionPanel::onPageRangeChanged(const QString& text) {
    // Each keystroke goes straight to the row, so an unfinished range such as "3-" stands in its
    // cell until the field is left and checked.
    setSelectedRowRange(text.trimmed());
}

void OptionPanel::onPageRangeFocus() {
    const int row = selectedRow();
    // A focus gained without a selected row leaves nothing to check later.
    if (row < 0) {
        m_focusedRowId.clear();
        return;
    }
    // Kept by id and not by number: the click that takes the focus away may already have selected
    // another row, and deleted rows shift the numbers.
    m_focusedRowId = cellText(*m_model, row, RowIndexColumn);
    // Going into the field counts as choosing Custom, just like a click on its radio button, and
    // the row takes over the field's text at once.
    checkRadios(false);
    setSelectedRowRange(pageRangeText().trimmed());
}

void OptionPanel::onPageRangeLeave() {
    if (!m_model || m_focusedRowId.isEmpty()) return;
    const int row = rowWithId(*m_model, m_focusedRowId);
    // The row was deleted while the field had the focus, so there is nothing left to check.
    if (row < 0) return;
    const int pageCount = cellText(*m_model, row, PageCountColumn).trimmed().toInt();
    // toInt gives 0 for a text that is no number, so a row without a known page count is not
    // checked.
    if (pageCount <= 0) return;
    std::vector<int32_t> pages;
    // Only the verdict counts; the parsed pages are thrown away.
    if (parsePageRange(pageRangeText().toUtf8().constData(), pages, pageCount) == QdPageRangeAccepted) return;

    const QString fileName = fileNameOfPath(cellText(*m_model, row, FileSrcColumn));
    prompts().message(this, pageRangeErrorText(fileName, pageCount), QGuiApplication::applicationDisplayName(),
                      PromptIcon::Stop);
    setPageRangeText(kAllPages);
    // Written to the row found by its id and not through setSelectedRowRange, as another row may
    // be selected by now.
    setCellText(*m_model, row, PageRangeColumn, kAllPages);
    if (m_list) m_list->viewport()->update();
}

void OptionPanel::onBrowseClicked() {
    if (!m_chooseFolder) return;
    QString folder = m_chooseFolder(this, QStringLiteral("Please select the output directory:"));
    if (folder.isEmpty()) return;
    // The root folder "/" already ends with a slash and gets no second one.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    m_outputFolderField->setText(folder);
    // The constructor reads this back at the next start and prefers it to the default folder.
    setProfileOutputDir(folder);
}

void OptionPanel::onRevealClicked() {
    // Read from the field itself, so a folder the user typed is opened too. A field with nothing
    // but blanks opens nothing.
    QString folder = outputFolder().trimmed();
    if (folder.isEmpty() || !m_openFolder) return;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    m_openFolder(folder);
}

bool OptionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageRangeField) {
        // The field's own context menu takes the focus only for a moment:
        // the user is still editing.
        const bool forPopup = (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
                              static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
        // The row's id is taken on the way in and used on the way out. If opening the context menu
        // counted as leaving, the range would be checked, and perhaps reset, in the middle of an
        // edit.
        if (event->type() == QEvent::FocusIn && !forPopup) onPageRangeFocus();
        if (event->type() == QEvent::FocusOut && !forPopup) onPageRangeLeave();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::MouseButtonRelease) return QWidget::eventFilter(watched, event);
    auto* label = qobject_cast<QLabel*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release counts as a click only with the left button, on an enabled label and with the
    // pointer still over it; dragging off the label calls the click off, as it does with a button.
    if (!label || !label->isEnabled() || mouse->button() != Qt::LeftButton ||
        !label->rect().contains(mouse->position().toPoint())) {
        return QWidget::eventFilter(watched, event);
    }
    if (label == m_allPagesLabel) onAllPagesClicked();
    if (label == m_customLabel) onCustomClicked();
    if (label == m_ocrLabel) onOCRLabelClicked();
    return QWidget::eventFilter(watched, event);
}

void OptionPanel::mousePressEvent(QMouseEvent* event) {
    // Dragging the panel moves the main window.
    QWindow* handle = window()->windowHandle();
    // The handle is null until the top-level window has a native window; a press then moves
    // nothing.
    if (event->button() == Qt::LeftButton && handle) handle->startSystemMove();
    QWidget::mousePressEvent(event);
}

void OptionPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Holds the button at a fixed distance from the right edge whatever width the panel is given.
    // At scale 1 and the design width this is 230 - 20 - 24 = 186, the x of kWordOptionsButton.
    m_wordOptionsButton->move(width() - scaledX(kWordOptionsRightGap) - m_wordOptionsButton->width(),
                              m_wordOptionsButton->y());
}

void OptionPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), backgroundColour());

    painter.setPen(kBorderColor);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);

    painter.setPen(QPen(kPreviewPen, 2));
    painter.setBrush(m_emptyLook ? kEmptyPreviewFill : kFilledPreviewFill);
    painter.drawRoundedRect(m_previewFrame, 5.5, 5.5);

    if (!m_previewPicture.isNull()) {
        // The rectangle already has the picture's proportions, so drawImage scales it without
        // distortion. The eye below is only for a panel without a preview.
        painter.drawImage(m_previewRect, m_previewPicture);
        return;
    }
    const QImage eye(skinImageFile(QStringLiteral("NoItemUI/default_eye.png")));
    // A missing image file leaves the frame empty.
    if (eye.isNull()) return;
    const QRect inner = m_previewFrame.adjusted(3, 3, -3, -3);
    // Drawn at its own size and centred: an eye 64 pixels wide in an inner width of 204 starts
    // (204 - 64) / 2 = 70 pixels in.
    painter.drawImage(inner.x() + (inner.width() - eye.width()) / 2, inner.y() + (inner.height() - eye.height()) / 2,
                      eye);
}
