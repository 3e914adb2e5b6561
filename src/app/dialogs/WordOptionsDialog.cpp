/*
 * Shows the Word switches as check boxes and writes them back on OK. The constructor loads
 * m_values, then builds the four layout switches from a local table that ties each member pointer
 * to its label, hint and stored state. Those pointers are the only link between the two halves:
 * onOkClicked reads the state of each box through them, saves, and only then signals and closes.
 */
#include "app/dialogs/WordOptionsDialog.h"

#include "app/dialogs/SettingsDialogParts.h"
#include "app/skin/SkinButton.h"

namespace {

// This dialog's labels are a shade darker than the other dialogs'.
const QColor kWordLabelColor(15, 15, 15);

// Design places: the check boxes' left edge, the hints' (under the label
// text), their width, and the distance from one switch to the next.
constexpr int kLeft = 30;
// Equals kLeft plus the box side and label gap in SettingsDialogParts.cpp (30 + 16 + 8); change
// them together or the hints no longer line up with the labels.
constexpr int kHintLeft = 54;
constexpr int kHintWidth = 400;
constexpr int kSwitchStep = 60;

}  // namespace

WordOptionsDialog::WordOptionsDialog(QWidget* parent) : QDialog(parent) {
    m_values.loadSettings();
    setUpSettingsDialog(*this, QStringLiteral("Settings"), 480, 440);

    addSettingsLabel(*this, SettingsFont::Title, kWordLabelColor, QStringLiteral("Advanced Options of Word"),
                     QRect(kLeft, 15, 420, 32));

    m_openAfterBox = addSettingsCheckBox(*this, QStringLiteral("Open file after conversion"), kWordLabelColor, kLeft,
                                         70, m_values.openAfterConversion);

    // Each switch with the line that explains its default.
    struct Switch {
        // A reference to the member pointer, so the loop's assignment fills the dialog's own field
        // even though the table is const. A switch missing from the table would leave its pointer
        // null for onOkClicked.
        SkinButton*& box;
        const char* label;
        const char* hint;
        int32_t state;
    };
    const Switch switches[] = {
        {m_mergeParagraphBox, "Merge Paragraph if Need", "Default is Yes, merge text lines into one continue paragraph",
         m_values.mergeParagraph},
        {m_trimBlankSpaceBox, "Trim Blank Space Characters",
         "Default is Yes, delete useless original blank space texts", m_values.trimBlankSpace},
        {m_convertShapesBox, "Convert Shapes to Image", "Default is No, merge shapes to single image",
         m_values.convertShapes},
        {m_mergeImagesBox, "Merge intersect images", "Default is Yes, Merge intersect images to single image",
         m_values.mergeImages},
    };
    // The boxes land at 120, 180, 240 and 300, each hint 20 below its box. The last hint ends at
    // 338, clear of the OK button at 405; a fifth switch would end at 398.
    int top = 120;
    for (const Switch& item : switches) {
        item.box = addSettingsCheckBox(*this, QLatin1String(item.label), kWordLabelColor, kLeft, top, item.state);
        addSettingsLabel(*this, SettingsFont::Text, kSettingsHintColor, QLatin1String(item.hint),
                         QRect(kHintLeft, top + 20, kHintWidth, 18));
        top += kSwitchStep;
    }

    SkinButton* ok = addSettingsOkButton(*this, 395, 405);
    connect(ok, &SkinButton::clicked, this, &WordOptionsDialog::onOkClicked);
}

void WordOptionsDialog::onOkClicked() {
    m_values.openAfterConversion = m_openAfterBox->checkState();
    m_values.mergeParagraph = m_mergeParagraphBox->checkState();
    m_values.trimBlankSpace = m_trimBlankSpaceBox->checkState();
    m_values.convertShapes = m_convertShapesBox->checkState();
    m_values.mergeImages = m_mergeImagesBox->checkState();
    // On failure nothing is signalled and the dialog stays open with the boxes as the user set
    // them.
    if (!confirmSettingsSaved(*this, m_values.saveSettings())) return;
    emit settingsSaved();
    accept();
}
