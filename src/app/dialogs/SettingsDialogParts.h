// The pieces the three settings dialogs are made of: the light dialog face,
// labels in the dialogs' fonts and colours, skinned lists, skinned check
// boxes whose label toggles them too, the skinned OK button, and the warning
// of a save that failed. Every place and size is given in design pixels and
// scaled here.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include "app/settings/SettingsFile.h"

class QDialog;
class QLabel;
class SkinButton;
class SkinComboBox;

// The face of every settings dialog.
inline const QColor kSettingsFaceColor(245, 245, 248);
// Titles, headings and check box labels.
inline const QColor kSettingsLabelColor(25, 25, 25);
// The explaining lines under the controls.
inline const QColor kSettingsHintColor(90, 90, 90);

enum class SettingsFont {
    Title,    // 24 pixels, extra bold
    Heading,  // 14 pixels, bold
    Text      // 12 pixels
};

// The window title, the fixed size and the light face (also behind the
// check boxes' images).
void setUpSettingsDialog(QDialog& dialog, const QString& title, int designWidth, int designHeight);

// A label; Text labels wrap at the rectangle's width.
QLabel* addSettingsLabel(QDialog& dialog, SettingsFont font, const QColor& color, const QString& text,
                         const QRect& designRect);

// A skinned list with no items yet; `iconPath` (may be empty) is shown
// before every entry.
SkinComboBox* addSettingsList(QDialog& dialog, const QRect& designRect, const QString& iconPath = QString());

// A skinned check box at `designLeft`, `designTop` in `checkState` (1
// checked), followed by its label; a click on either toggles the box.
SkinButton* addSettingsCheckBox(QDialog& dialog, const QString& text, const QColor& labelColor, int designLeft,
                                int designTop, int checkState);

// The OK button, 68 x 20 design pixels, with the Settings images.
SkinButton* addSettingsOkButton(QDialog& dialog, int designLeft, int designTop);

// False, after telling the user why, when the settings were not saved.
bool confirmSettingsSaved(QDialog& dialog, const SettingsSaveResult& result);
