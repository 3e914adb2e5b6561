// The OCR options dialog ("Settings"): the three recognition languages, the
// resolution the pages are recognised at, scan pre-processing and the
// shared "open after conversion" switch, as OcrOptionValues reads them from
// the profile and Settings.xml when it opens. OK saves them (a failed save
// is reported and the dialog stays open), any other way of closing keeps
// nothing.
#pragma once

#include <QDialog>

#include "app/settings/OcrOptionValues.h"

class SkinButton;
class SkinComboBox;

class OcrOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit OcrOptionsDialog(QWidget* parent);

signals:
    // After OK wrote the values: the main window re-selects the primary
    // language and reloads its settings.
    void settingsSaved();

protected:
    // The face, then the separator lines between the groups of controls.
    void paintEvent(QPaintEvent* event) override;

private:
    void onOkClicked();

    OcrOptionValues m_values;
    SkinComboBox* m_primaryList = nullptr;
    SkinComboBox* m_secondaryList = nullptr;
    SkinComboBox* m_thirdList = nullptr;
    SkinComboBox* m_resolutionList = nullptr;
    SkinButton* m_preProcessBox = nullptr;
    SkinButton* m_openAfterBox = nullptr;
};
