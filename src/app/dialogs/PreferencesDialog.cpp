/*
 * Builds a fixed page of controls from a loaded PreferencesValues and copies the controls back
 * into it when OK is clicked. The constructor loads the values, fills each list from a converter
 * table and then selects the stored row, so a row number and a table index are the same thing
 * throughout. Edits live only in the controls until onOkClicked reads them into m_values and
 * saves. The helpers in the unnamed namespace turn table values into row texts.
 */
#include "app/dialogs/PreferencesDialog.h"

#include <cmath>

#include "app/dialogs/SettingsDialogParts.h"
#include "app/skin/SkinButton.h"
#include "app/skin/SkinComboBox.h"
#include "converter/QdOptionDefaults.h"

namespace {

// Design places: the left edge of every control, the width of the lists and
// of the lines under them.
constexpr int kLeft = 30;
constexpr int kListWidth = 220;
constexpr int kLineWidth = 420;

// One entry per table value, its index as item data; the default entry
// says so.
template <typename Table, typename Text>
void fillList(SkinComboBox& list, const Table& table, int defaultIndex, Text entryText) {
    // Rows go in table order, so row n always stands for table[n]. With a default index of 2 the
    // third row gets the suffix; the suffix is display text only and the item data stays the plain
    // index.
    for (int index = 0; index < static_cast<int>(table.size()); ++index) {
        QString text = entryText(table[index]);
        if (index == defaultIndex) text += QStringLiteral(" (Default)");
        list.addItem(text, index);
    }
}

// The stored index, or no selection when it lies outside the list.
void selectEntry(SkinComboBox& list, int index) {
    // The check uses the rows present now, so the list must be filled first: with five rows 0 to 4
    // are selected, while 5 gives no selection, and an empty list never gets one.
    list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

QString threadsText(int32_t count) {
    return QStringLiteral("%1 threads").arg(count);
}

QString dpiText(int32_t dpi) {
    return QStringLiteral("%1 dpi").arg(dpi);
}

// The product is formed in single precision, so 0.83 reads 83%.
QString qualityText(float quality) {
    const float percent = quality * 100.0f;
    // Rounds to the nearest whole number, because a cast alone would turn a product such as
    // 82.99999 into 82%.
    return QStringLiteral("%1%").arg(static_cast<int>(std::lround(percent)));
}

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    m_values.loadSettings();
    setUpSettingsDialog(*this, QStringLiteral("Preferences"), 480, 400);

    addSettingsLabel(*this, SettingsFont::Title, kSettingsLabelColor, QStringLiteral("General Setting"),
                     QRect(kLeft, 15, kLineWidth, 32));

    // The three list blocks share one pattern, 80 design pixels apart (58, 138, 218): the list
    // sits 20 below its heading and the hint 46 below it.
    addSettingsLabel(*this, SettingsFont::Heading, kSettingsLabelColor, QStringLiteral("Conversion Multi-threads:"),
                     QRect(kLeft, 58, kLineWidth, 18));
    m_threadList = addSettingsList(*this, QRect(kLeft, 78, kListWidth, 24));
    fillList(*m_threadList, threadCountTable, QdGeneralSettings::kDefaultThreadMaxIndex, threadsText);
    selectEntry(*m_threadList, m_values.threadMaxIndex);
    addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor,
                     QStringLiteral("Multiple threads can reduce conversion time, but it will consume more CPU "
                                    "resources"),
                     QRect(kLeft, 104, kLineWidth, 32));

    addSettingsLabel(*this, SettingsFont::Heading, kSettingsLabelColor, QStringLiteral("Image Element DPI:"),
                     QRect(kLeft, 138, kLineWidth, 18));
    m_resolutionList = addSettingsList(*this, QRect(kLeft, 158, kListWidth, 24));
    fillList(*m_resolutionList, imageDPITable, QdGeneralSettings::kDefaultImageDPIIndex, dpiText);
    selectEntry(*m_resolutionList, m_values.imageDPIIndex);
    addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor,
                     QStringLiteral("Reducing DPI will decrease file size and lower image quality"),
                     QRect(kLeft, 184, kLineWidth, 32));

    addSettingsLabel(*this, SettingsFont::Heading, kSettingsLabelColor,
                     QStringLiteral("Image Element Quality - JPEG only:"), QRect(kLeft, 218, kLineWidth, 18));
    m_qualityList = addSettingsList(*this, QRect(kLeft, 238, kListWidth, 24));
    fillList(*m_qualityList, imageQualityTable, QdGeneralSettings::kDefaultImageQualityIndex, qualityText);
    selectEntry(*m_qualityList, m_values.imageQualityIndex);
    addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor,
                     QStringLiteral("The higher quality of the image, the larger the file size"),
                     QRect(kLeft, 264, kLineWidth, 32));

    m_openAfterBox = addSettingsCheckBox(*this, QStringLiteral("Open file after conversion"), kSettingsLabelColor,
                                         kLeft, 302, m_values.openAfterConversion);
    m_annotationsBox = addSettingsCheckBox(*this, QStringLiteral("Convert PDF annotations"), kSettingsLabelColor, kLeft,
                                           328, m_values.parserAnnots);

    SkinButton* ok = addSettingsOkButton(*this, 395, 365);
    connect(ok, &SkinButton::clicked, this, &PreferencesDialog::onOkClicked);
}

void PreferencesDialog::onOkClicked() {
    // The row number is stored directly as the table index, which holds only while fillList adds
    // every table entry in order.
    m_values.threadMaxIndex = m_threadList->currentIndex();
    m_values.imageDPIIndex = m_resolutionList->currentIndex();
    m_values.imageQualityIndex = m_qualityList->currentIndex();
    m_values.openAfterConversion = m_openAfterBox->checkState();
    m_values.parserAnnots = m_annotationsBox->checkState();
    // A failed save returns before the signal and accept(), so the controls keep the user's
    // choices and OK can be clicked again. The signal must follow the save, since its receiver
    // reloads from the file.
    if (!confirmSettingsSaved(*this, m_values.saveSettings())) return;
    emit settingsSaved();
    accept();
}
