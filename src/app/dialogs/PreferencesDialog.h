// The general preferences dialog ("Preferences"): page worker threads, the
// resolution and JPEG quality of images, whether each result is opened
// after conversion, and whether annotations are converted. It shows the
// values of PreferencesValues as Settings.xml holds them when it opens; OK
// saves them (a failed save is reported and the dialog stays open), any
// other way of closing keeps nothing.
#pragma once

#include <QDialog>

#include "app/settings/PreferencesValues.h"

class SkinButton;
class SkinComboBox;

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget* parent);

signals:
    // After OK wrote the values: the main window reloads its settings.
    void settingsSaved();

private:
    void onOkClicked();

    PreferencesValues m_values;
    SkinComboBox* m_threadList = nullptr;
    SkinComboBox* m_resolutionList = nullptr;
    SkinComboBox* m_qualityList = nullptr;
    SkinButton* m_openAfterBox = nullptr;
    SkinButton* m_annotationsBox = nullptr;
};
