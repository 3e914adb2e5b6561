// Stores of their own for each settings test, and ways to look at the file.
//
// Settings.xml lies under XDG_DATA_HOME, which QStandardPaths reads at every
// call; the profile lies under XDG_CONFIG_HOME, which QSettings reads only
// once per process, so the profile's folder is also given with
// QSettings::setPath. Neither needs a QCoreApplication: the profile's
// organisation and application names are passed to QSettings directly.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "foundation/markup/QdMarkupDocument.h"

class SettingsTest : public testing::Test {
protected:
    SettingsTest() {
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((folder_ / "config").string()));
    }

    std::filesystem::path settingsFile() const { return folder_ / "data/Orvanta/Verdocta/Settings.xml"; }
    std::filesystem::path settingsFolder() const { return settingsFile().parent_path(); }
    void writeSettings(const std::string& bytes) const { writeFile(settingsFile(), bytes); }
    // A file of the root "Settings" around the markup, as UTF-8.
    void writeSettingsBody(const std::string& body) const {
        writeSettings("<?xml version=\"1.0\" ?>\r\n<Settings>\r\n" + body + "</Settings>\r\n");
    }
    std::string settingsBytes() const { return readFile(settingsFile()); }

    TemporaryFolder folder_;
};

// The names of the children of the file's root element, or of the root's
// child `section`, in document order; empty when the file does not load.
inline std::vector<std::string> childNames(const std::filesystem::path& file, const char16_t* section = nullptr) {
    QdMarkupDocument document;
    std::vector<std::string> names;
    if (!document.load(QString::fromStdString(file.string()).toStdU16String())) return names;
    document.findElement();
    document.intoElement();
    if (section != nullptr && !(document.findElement(section) && document.intoElement())) return names;
    while (document.findElement()) {
        names.push_back(
            QString::fromStdU16String(std::u16string(document.tagName(document.currentPosition()))).toStdString());
    }
    return names;
}
