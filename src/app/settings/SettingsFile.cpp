/*
 * Reads and edits Settings.xml through objects that each cover one whole operation. The
 * constructor takes the process-wide lock, loads the document and steps into its root; lookups or
 * edits then move a position through it, and the lock goes when the object is destroyed. A writer
 * changes nothing on disk before save(), and its first failure turns the later edits into no-ops,
 * so callers need to check only the result of save().
 */
#include "app/settings/SettingsFile.h"

#include <QFile>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "foundation/QdDiagnostics.h"
#include "foundation/markup/QdMarkupResults.h"

namespace {

// Held for each whole read or write of the file in this process.
std::mutex& settingsFileMutex() {
    // A local static is built on the first call, and the language makes that safe when several
    // threads arrive at once.
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path fileSystemPathOf(const QString& path) {
    // Gives the standard library the same bytes that Qt uses for the file name, so that both reach
    // the same file when the path is not plain ASCII.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The system's message of the file layer's last "file_error" record; empty
// when the file layer met no error.
QString fileErrorMessage(const std::u16string& results) {
    return QString::fromStdU16String(resultValue(results, u"file_error", u"msg"));
}

}  // namespace

QString settingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Orvanta/Verdocta/Settings.xml");
}

// The lock is taken before the load and, as the first member, released last. The mutex is not
// recursive: a second reader or writer made on the same thread while this one lives would block on
// itself.
SettingsReader::SettingsReader() : lock_(settingsFileMutex()) {
    loaded_ = document_.load(settingsFilePath().toStdU16String());
    if (!loaded_) {
        debugLog("Failed to load Settings.xml");
        return;
    }
    document_.findElement();
    document_.intoElement();
}

void SettingsReader::readFlag(const char16_t* name, int32_t& value) {
    int flag = 0;
    // The local flag keeps the caller's value, normally a default, untouched when the lookup
    // fails.
    if (loaded_ && document_.getBoolElement(name, flag)) value = flag;
}

void SettingsReader::readInteger(const char16_t* name, int32_t& value) {
    if (loaded_ && document_.findElement(name)) {
        value = integerFromText(document_.getElementData(document_.currentPosition()));
    }
}

bool SettingsReader::enterSection(const char16_t* name) {
    // Call leaveSection only after a true result; otherwise the position would leave the root
    // instead of the section.
    return loaded_ && document_.findElement(name) && document_.intoElement();
}

void SettingsReader::leaveSection() {
    if (loaded_) document_.outOfElement();
}

SettingsWriter::SettingsWriter() : lock_(settingsFileMutex()), path_(settingsFilePath()) {
    const std::filesystem::path path = fileSystemPathOf(path_);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder is already there.
    if (error) {
        fail(QStringLiteral("The folder of Settings.xml cannot be made: ") + QString::fromStdString(error.message()));
        return;
    }
    // Only a path where nothing at all lies gets a new file; anything else
    // there (a folder, a broken link, an unreadable file) has to load first.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        document_.setDocument(u"<?xml version=\"1.0\" ?>\r\n");
        document_.addElement(u"Settings");
        // Goes back to the start, so that the steps after this branch enter the new root just as
        // they enter a loaded one.
        document_.resetPosition();
    } else if (!document_.load(path_.toStdU16String())) {
        const QString message = fileErrorMessage(document_.results());
        fail(message.isEmpty() ? QStringLiteral("Settings.xml is not well-formed XML and is left as it is")
                               : QStringLiteral("Settings.xml cannot be read: ") + message);
        return;
    }
    document_.findElement();
    document_.intoElement();
}

void SettingsWriter::fail(const QString& reason) {
    // A later failure is often a result of the first, so the first reason is the one reported.
    if (failure_.isEmpty()) failure_ = reason;
}

void SettingsWriter::writeFlag(const char16_t* name, int32_t value) {
    writeInteger(name, value != 0 ? 1 : 0);
}

void SettingsWriter::writeInteger(const char16_t* name, int32_t value) {
    if (editing() && !document_.setIntElement(name, value)) {
        fail(QStringLiteral("Settings.xml holds an element ") + QString::fromStdU16String(name) +
             QStringLiteral(" that cannot take a value"));
    }
}

void SettingsWriter::enterSection(const char16_t* name) {
    if (!editing()) return;
    if (!document_.findElement(name) && !document_.addElement(name)) {
        // The recorded failure also stops the writes that follow, so keys meant for the section
        // cannot land in its parent.
        fail(QStringLiteral("Settings.xml cannot take the section ") + QString::fromStdU16String(name));
        return;
    }
    document_.intoElement();
}

void SettingsWriter::leaveSection() {
    if (editing()) document_.outOfElement();
}

SettingsSaveResult SettingsWriter::save() {
    if (editing()) {
        std::u16string results;
        uint32_t flags = document_.flags();
        if (!QdMarkupDocument::writeTextFile(document_.text(), results, path_.toStdU16String(), flags)) {
            fail(QStringLiteral("Settings.xml cannot be written: ") + fileErrorMessage(results));
        }
    }
    // Tested again because the write above may itself have failed.
    if (editing()) return {};
    debugLog("Failed to save Settings.xml");
    return {false, failure_};
}
