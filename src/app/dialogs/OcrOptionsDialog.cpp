/*
 * Shows the stored OCR settings in a fixed layout of lists and check boxes and writes them back
 * when OK is clicked. The constructor loads m_values, builds the controls from top to bottom and
 * selects the stored entries; after that m_values stays untouched until onOkClicked copies the
 * controls back and saves. The values exchanged are list positions, not the item data attached to
 * the entries.
 */
#include "app/dialogs/OcrOptionsDialog.h"

#include <QPainter>

#include <iterator>

#include "app/dialogs/OcrLanguageList.h"
#include "app/dialogs/SettingsDialogParts.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "converter/ocr/QdOCRLanguages.h"

namespace {

const QColor kSeparatorColor(209, 209, 209);

// Design places: the left edge of the labels and hints, the lists' left
// edge and width, and the hints' width.
constexpr int kLeft = 30;
constexpr int kListLeft = 215;
constexpr int kListWidth = 235;
constexpr int kLabelWidth = 180;
constexpr int kHintWidth = 440;

// The separators: from (left, y) to (right, y), in design pixels.
struct Separator {
    int left;
    int right;
    int y;
};
// The first line, at y = 50, runs under the title, whose label spans y 12 to 44; the third reaches
// 450 instead of 400.
constexpr Separator kSeparators[] = {{30, 400, 50}, {30, 400, 150}, {30, 450, 270}};

// The stored index, or no selection when it lies outside the list.
void selectEntry(SkinComboBox& list, int index) {
    // Depends on the list being filled already: with 3 entries index 2 is selected, while 3 or -1
    // clears the selection. A list left cleared reports -1 from currentIndex(), which OK then
    // stores in m_values.
    list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

}  // namespace

OcrOptionsDialog::OcrOptionsDialog(QWidget* parent) : QDialog(parent) {
    m_values.loadSettings();
    setUpSettingsDialog(*this, QStringLiteral("Settings"), 500, 460);

    addSettingsLabel(*this, SettingsFont::Title, kSettingsLabelColor, QStringLiteral("OCR Recognition Options:"),
                     QRect(kLeft, 12, kHintWidth, 32));
    addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor,
                     QStringLiteral("Please manually enable OCR text recognition when converting scanned "
                                    "documents, and select the correct language for recognition."),
                     QRect(kLeft, 60, kHintWidth, 36));

    const QString earth = skinImageFile(QStringLiteral("Option/ComboBox/earth.png"));
    // The label before a list, both on one line at `top`.
    const auto addListRow = [&](const char* label, int top, const QString& iconPath) {
        // The label is 20 high and the list 24, so the offset of 2 centres them: for top 108 the
        // label spans 110 to 130 and the list 108 to 132.
        addSettingsLabel(*this, SettingsFont::Heading, kSettingsLabelColor, QLatin1String(label),
                         QRect(kLeft, top + 2, kLabelWidth, 20));
        return addSettingsList(*this, QRect(kListLeft, top, kListWidth, 24), iconPath);
    };

    m_primaryList = addListRow("Primary Language:", 108, earth);
    fillLanguageCombo(*m_primaryList, false);
    selectEntry(*m_primaryList, m_values.primaryLanguageIndex);

    m_secondaryList = addListRow("Secondary Language:", 162, earth);
    fillLanguageCombo(*m_secondaryList, true);
    // Position 0 is "None" here, so the stored number is one more than the language's table index:
    // 3 selects table entry 2. The primary list has no such shift.
    selectEntry(*m_secondaryList, m_values.secondaryLanguageIndex);

    m_thirdList = addListRow("Third language:", 194, earth);
    fillLanguageCombo(*m_thirdList, true);
    selectEntry(*m_thirdList, m_values.thirdLanguageIndex);

    addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor,
                     QStringLiteral("Please select the different recognition languages, avoiding selecting "
                                    "languages that do not exist in the document."),
                     QRect(kLeft, 226, kHintWidth, 36));

    m_resolutionList = addListRow("Image Resolution:", 282, QString());
    for (int index = 0; index < static_cast<int>(std::size(ocrResolutions)); ++index) {
        m_resolutionList->addItem(QStringLiteral("%1 dpi").arg(ocrResolutions[index]), index);
    }
    selectEntry(*m_resolutionList, m_values.resolutionIndex);
    addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor,
                     QStringLiteral("300 DPI resolution is recommended. Lower is faster, higher is more accurate "
                                    "but slower. Reduce DPI for large PDF pages."),
                     QRect(kLeft, 314, kHintWidth, 36));

    m_preProcessBox = addSettingsCheckBox(*this, QStringLiteral("Scanning pre-processing"), kSettingsLabelColor, kLeft,
                                          362, m_values.scanPreProcess);
    m_openAfterBox = addSettingsCheckBox(*this, QStringLiteral("Open file after conversion"), kSettingsLabelColor,
                                         kLeft, 390, m_values.openAfterConversion);

    SkinButton* ok = addSettingsOkButton(*this, 415, 425);
    connect(ok, &SkinButton::clicked, this, &OcrOptionsDialog::onOkClicked);
}

void OcrOptionsDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    // Keeps each one-pixel line on a single pixel row instead of blending it over two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(kSeparatorColor);
    for (const Separator& line : kSeparators) {
        const int y = scaledY(line.y);
        painter.drawLine(scaledX(line.left), y, scaledX(line.right), y);
    }
}

void OcrOptionsDialog::onOkClicked() {
    m_values.primaryLanguageIndex = m_primaryList->currentIndex();
    m_values.secondaryLanguageIndex = m_secondaryList->currentIndex();
    m_values.thirdLanguageIndex = m_thirdList->currentIndex();
    m_values.resolutionIndex = m_resolutionList->currentIndex();
    m_values.scanPreProcess = m_preProcessBox->checkState();
    m_values.openAfterConversion = m_openAfterBox->checkState();
    // On a failed save the edited values stay in m_values and no signal goes out, so OK can be
    // clicked again.
    if (!confirmSettingsSaved(*this, m_values.saveSettings())) return;
    // Emitted only after the save, so a receiver that reloads the settings reads the new values.
    emit settingsSaved();
    accept();
}
