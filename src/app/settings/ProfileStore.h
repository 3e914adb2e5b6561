// The profile: what the option panel chooses (output folder and format, the
// OCR switch, the primary recognition language), kept as strings in the
// group "section" of QSettings("Orvanta", "Verdocta"). Each call makes a
// QSettings object of its own, so any thread may call these. No
// QCoreApplication is needed, as the names are given directly; the file
// lies in $XDG_CONFIG_HOME/Orvanta/Verdocta.conf, the folder as QSettings
// first read it in this process (it reads it once).
#pragma once

#include <QString>

// Any value of the group as a string; `fallback` when it is missing.
QString profileString(const QString& name, const QString& fallback);
// False when the profile could not be written.
bool setProfileString(const QString& name, const QString& value);

// The last folder picked with the folder chooser, ending in "/"; empty when
// none was picked yet (the panel then uses its own default folder).
QString profileOutputDir();
// Stores the folder with a "/" added when it does not end in one.
bool setProfileOutputDir(const QString& folder);

// "docx", "txt" or "html" as the panel last stored it; "docx" when missing.
QString profileOutputFormat();
bool setProfileOutputFormat(const QString& format);

// The option panel's OCR switch: on only for the text "1"; a missing value
// reads as off. The panel stores "0" each time it is made, so that OCR is
// off at every start.
bool profileOCRSwitch();
bool setProfileOCRSwitch(bool on);
// The same value as the options builder reads it: a missing value reads as
// on, any text but "1" as off. The panel's start makes sure the value is
// never missing in the running program.
bool profileOCREnabledForConversion();

// The engine's code of the primary recognition language; "eng" when missing.
QString profileOCRLanguagePrimary();
bool setProfileOCRLanguagePrimary(const QString& code);
