#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SettingsTestEnvironment.h"
#include "app/settings/OcrOptionValues.h"
#include "app/settings/OpenAfterConversion.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/WordOptionValues.h"
#include "converter/ocr/QdOCRLanguages.h"

namespace settings_save_failure_test {

namespace {

using SettingsSaveFailureTest = SettingsTest;

// Each writer once, with values other than the defaults.
std::vector<SettingsSaveResult> saveWithEveryWriter() {
    PreferencesValues preferences;
    preferences.threadMaxIndex = 0;
    WordOptionValues word;
    word.mergeImages = 0;
    OcrOptionValues ocr;
    ocr.resolutionIndex = 1;
    return {preferences.saveSettings(), word.saveSettings(), ocr.saveSettings()};
}

void expectDefaultsRead() {
    PreferencesValues preferences;
    EXPECT_FALSE(preferences.loadSettings());
    EXPECT_EQ(preferences.threadMaxIndex, QdGeneralSettings::kDefaultThreadMaxIndex);
    WordOptionValues word;
    EXPECT_FALSE(word.loadSettings());
    EXPECT_EQ(word.mergeImages, 1);
    OcrOptionValues ocr;
    EXPECT_FALSE(ocr.loadSettings());
    EXPECT_EQ(ocr.resolutionIndex, OcrOptionValues::kDefaultResolutionIndex);
    int32_t openAfter = 0;
    EXPECT_FALSE(reloadOpenAfterConversion(openAfter));
    EXPECT_EQ(openAfter, 1);
}

bool contains(const QString& message, const char* part) {
    return message.contains(QString::fromUtf8(part));
}

}  // namespace

// A file that does not load is never replaced: every writer reports it and
// leaves the bytes, every reader uses its defaults.
TEST_F(SettingsSaveFailureTest, FileThatDoesNotLoadIsKept) {
    struct Case {
        const char* name;
        std::string bytes;
        // Part of the message; null for a file that reads but does not parse.
        const char* systemMessage;
    };
    const Case cases[] = {
        {"empty", "", nullptr},
        {"unclosed root", "<?xml version=\"1.0\" ?>\r\n<Settings>\r\n<isParserAnnots>0</isParserAnnots>\r\n", nullptr},
        {"two roots", "<Settings/>\r\n<Settings/>\r\n", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writeSettings(test.bytes);
        for (const SettingsSaveResult& result : saveWithEveryWriter()) {
            EXPECT_FALSE(result.saved);
            EXPECT_TRUE(contains(result.message, "not well-formed")) << result.message.toStdString();
        }
        EXPECT_EQ(settingsBytes(), test.bytes);
        expectDefaultsRead();
    }

    SCOPED_TRACE("a folder named Settings.xml");
    std::filesystem::remove(settingsFile());
    std::filesystem::create_directories(settingsFile() / "inside");
    for (const SettingsSaveResult& result : saveWithEveryWriter()) {
        EXPECT_FALSE(result.saved);
        EXPECT_TRUE(contains(result.message, strerror(EISDIR))) << result.message.toStdString();
    }
    EXPECT_TRUE(std::filesystem::is_directory(settingsFile() / "inside"));
    expectDefaultsRead();
}

// A key that holds elements cannot take its value: the save is refused as a
// whole rather than written without it.
TEST_F(SettingsSaveFailureTest, KeyHoldingElementsRefusesTheSave) {
    writeSettingsBody(
        "<isOpenFileAfterConversion>1</isOpenFileAfterConversion>\r\n<threadMax_Index><x/></threadMax_Index>\r\n");
    const std::string old = settingsBytes();
    PreferencesValues values;
    values.parserAnnots = 0;
    const SettingsSaveResult result = values.saveSettings();
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(contains(result.message, "threadMax_Index")) << result.message.toStdString();
    EXPECT_EQ(settingsBytes(), old);
}

// A folder where the temporary file goes keeps the old file and says why.
TEST_F(SettingsSaveFailureTest, FolderInPlaceOfTheTemporaryFileKeepsTheOldBytes) {
    ASSERT_TRUE(PreferencesValues().saveSettings().saved);
    const std::string old = settingsBytes();
    std::filesystem::create_directory(settingsFolder() / "Settings.xml.tmp");
    for (const SettingsSaveResult& result : saveWithEveryWriter()) {
        EXPECT_FALSE(result.saved);
        EXPECT_TRUE(contains(result.message, strerror(EISDIR))) << result.message.toStdString();
    }
    EXPECT_EQ(settingsBytes(), old);
    PreferencesValues read;
    EXPECT_TRUE(read.loadSettings());
    EXPECT_EQ(read.threadMaxIndex, QdGeneralSettings::kDefaultThreadMaxIndex);
}

// A folder that may not be written to: the save runs in a child process,
// as the user "nobody" when the test runs as root (root writes anywhere).
TEST_F(SettingsSaveFailureTest, ReadOnlyFolderKeepsTheOldBytes) {
    ASSERT_TRUE(PreferencesValues().saveSettings().saved);
    const std::string old = settingsBytes();
    for (std::filesystem::path folder = settingsFolder(); folder != folder_.path().parent_path();
         folder = folder.parent_path()) {
        chmod(folder.c_str(), 0755);
    }
    chmod(settingsFolder().c_str(), 0555);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        PreferencesValues values;
        values.threadMaxIndex = 0;
        const SettingsSaveResult result = values.saveSettings();
        const std::string report = (result.saved ? "1" : "0") + result.message.toStdString();
        const bool sent = write(pipeEnds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    chmod(settingsFolder().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become the user nobody";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0], '0');
    EXPECT_NE(report.find(strerror(EACCES)), std::string::npos) << report;
    EXPECT_EQ(settingsBytes(), old);
    EXPECT_FALSE(std::filesystem::exists(settingsFolder() / "Settings.xml.tmp"));
}

// A child saving in a tight loop is killed at random moments: the file it
// leaves always loads.
TEST_F(SettingsSaveFailureTest, KilledSaverNeverLeavesAFileThatDoesNotLoad) {
    ASSERT_TRUE(PreferencesValues().saveSettings().saved);
    std::mt19937 random(28);
    std::uniform_int_distribution<int> delay(100, 3000);
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PreferencesValues preferences;
            WordOptionValues word;
            for (int32_t i = 0;; ++i) {
                preferences.threadMaxIndex = i % 10;
                preferences.imageDPIIndex = i % 9;
                preferences.saveSettings();
                word.mergeImages = i & 1;
                word.saveSettings();
            }
        }
        usleep(static_cast<useconds_t>(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        PreferencesValues read;
        ASSERT_TRUE(read.loadSettings()) << "round " << round;
        ASSERT_GE(read.threadMaxIndex, 0);
        ASSERT_LE(read.threadMaxIndex, 9);
    }
}

// Readers and writers on several threads: each save is whole and none is
// lost, so the file ends with every key of both writers, once.
TEST_F(SettingsSaveFailureTest, ThreadsNeitherTearNorLoseSaves) {
    PreferencesValues first;
    first.threadMaxIndex = 0;
    first.imageDPIIndex = 0;
    ASSERT_TRUE(first.saveSettings().saved);
    constexpr int kSaves = 150;
    std::atomic<int> writersLeft{2};
    std::atomic<int> failures{0};
    std::thread preferencesWriter([&] {
        for (int i = 0; i < kSaves; ++i) {
            PreferencesValues values;
            // The two indexes are saved together, so a reader sees them equal.
            values.threadMaxIndex = i % 9;
            values.imageDPIIndex = i % 9;
            if (!values.saveSettings().saved) ++failures;
        }
        --writersLeft;
    });
    std::thread wordWriter([&] {
        for (int i = 0; i < kSaves; ++i) {
            WordOptionValues values;
            values.mergeImages = i & 1;
            if (!values.saveSettings().saved) ++failures;
        }
        --writersLeft;
    });
    std::thread reader([&] {
        while (writersLeft > 0) {
            PreferencesValues values;
            if (!values.loadSettings() || values.threadMaxIndex != values.imageDPIIndex) ++failures;
        }
    });
    preferencesWriter.join();
    wordWriter.join();
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(childNames(settingsFile()),
              (std::vector<std::string>{"isOpenFileAfterConversion", "Options-Word", "isParserAnnots",
                                        "threadMax_Index", "imageDPI_Index", "imageQuality_Index"}));
    WordOptionValues word;
    ASSERT_TRUE(word.loadSettings());
    EXPECT_EQ(word.mergeImages, (kSaves - 1) & 1);
}

// The OCR choices change together: a save that fails leaves the profile's
// primary language as it was, and a save that succeeds stores it.
TEST_F(SettingsSaveFailureTest, FailedOCRSaveKeepsThePrimaryLanguage) {
    setProfileOCRLanguagePrimary(QStringLiteral("eng"));
    OcrOptionValues ocr;
    ocr.primaryLanguageIndex = ocrLanguageIndexForCode("fra");

    writeSettings("");
    EXPECT_FALSE(ocr.saveSettings().saved);
    EXPECT_EQ(profileOCRLanguagePrimary(), QStringLiteral("eng"));

    std::filesystem::remove(settingsFile());
    EXPECT_TRUE(ocr.saveSettings().saved);
    EXPECT_EQ(profileOCRLanguagePrimary(), QStringLiteral("fra"));
}

}  // namespace settings_save_failure_test
