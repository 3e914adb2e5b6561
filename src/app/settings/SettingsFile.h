// Settings.xml: where it lies, and the one read or write of it that each
// settings value class makes.
//
// There is no settings object in memory: every reader loads and parses the
// file anew, every writer loads it, changes only its own elements and saves
// the whole text. One process-wide lock is held for each whole read or write,
// so a reader on the converter's thread never meets a writer of the user
// interface thread half-way, and two writers never lose each other's
// changes. A save goes to "Settings.xml.tmp" beside the file, is synced and
// renamed over it: a crash, a full disk or a refused write leaves the old
// file whole.
#pragma once

#include <QString>
#include <cstdint>
#include <mutex>

#include "foundation/markup/QdMarkupDocument.h"

// The key that the three settings dialogs and the main window share.
inline constexpr const char16_t* kOpenAfterConversionKey = u"isOpenFileAfterConversion";

// GenericDataLocation (~/.local/share) + "/Orvanta/Verdocta/Settings.xml".
// Nothing is created.
QString settingsFilePath();

// What a writer tells its dialog, which warns the user when the save failed.
struct SettingsSaveResult {
    bool saved = true;
    // Why the save failed, with the system's message where there is one;
    // empty after a save.
    QString message;
};

// One read: takes the lock, loads the file and steps into its root element
// (any name). Each lookup searches forward among the siblings after the
// element last found; one that fails leaves the position and the value as
// they were. When the file did not load, every lookup fails.
class SettingsReader {
public:
    SettingsReader();
    SettingsReader(const SettingsReader&) = delete;
    SettingsReader& operator=(const SettingsReader&) = delete;

    bool loaded() const { return loaded_; }
    // `value` := 1 when the element's text reads as a non-zero integer, else 0.
    void readFlag(const char16_t* name, int32_t& value);
    // `value` := the element's text as a decimal integer, saturated at the
    // int limits.
    void readInteger(const char16_t* name, int32_t& value);
    // Steps into the section; false, and none of its keys can be read, when
    // it is missing.
    bool enterSection(const char16_t* name);
    void leaveSection();

private:
    std::lock_guard<std::mutex> lock_;
    QdMarkupDocument document_;
    bool loaded_ = false;
};

// One write: takes the lock, makes the folders, loads the file (or starts a
// new one, "<?xml version="1.0" ?>" and an empty root "Settings", when
// nothing is at the path) and steps into its root. Each key is replaced
// where the next lookup finds it, else added right after the element last
// found or added at that level; either way it becomes the current element.
// A file that does not load is never replaced: the edits are skipped and
// save() reports why.
class SettingsWriter {
public:
    SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    // "1" for a non-zero flag, else "0".
    void writeFlag(const char16_t* name, int32_t value);
    // The value in decimal.
    void writeInteger(const char16_t* name, int32_t value);
    // Finds the section or adds it empty, and steps into it.
    void enterSection(const char16_t* name);
    void leaveSection();
    // Writes the whole text in the encoding and with the byte-order mark
    // of the file that was loaded.
    SettingsSaveResult save();

private:
    // Keeps the first reason: the file is then left as it is.
    void fail(const QString& reason);
    bool editing() const { return failure_.isEmpty(); }

    std::lock_guard<std::mutex> lock_;
    QdMarkupDocument document_;
    QString path_;
    // Empty while the edits can go on.
    QString failure_;
};
