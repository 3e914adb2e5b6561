// The Word options dialog ("Settings"): the four page layout switches of the
// Word output and the shared "open after conversion" switch, as
// WordOptionValues reads them from Settings.xml when it opens. OK saves them
// (a failed save is reported and the dialog stays open), any other way of
// closing keeps nothing.
#pragma once

#include <QDialog>

#include "app/settings/WordOptionValues.h"

class SkinButton;

class WordOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit WordOptionsDialog(QWidget* parent);

signals:
    // After OK wrote the values: the main window reloads its settings.
    void settingsSaved();

private:
    void onOkClicked();

    WordOptionValues m_values;
    SkinButton* m_openAfterBox = nullptr;
    SkinButton* m_mergeParagraphBox = nullptr;
    SkinButton* m_trimBlankSpaceBox = nullptr;
    SkinButton* m_convertShapesBox = nullptr;
    SkinButton* m_mergeImagesBox = nullptr;
};
