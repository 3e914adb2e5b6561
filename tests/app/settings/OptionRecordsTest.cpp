/*
 * Checks how stored settings become the option records that a conversion takes. Values come from
 * two stores: the settings file, written here with writeSettingsBody or saveSettings, and the
 * QSettings profile. A test usually fills the stores, loads a values object and then compares the
 * record made from it, so loading has to come before making. Tests that loop over profile values
 * clear the profile's "section" group first, because their cases share one profile.
 */
#include <gtest/gtest.h>

#include <string>

#include "SettingsTestEnvironment.h"
#include "app/settings/OcrOptionValues.h"
#include "app/settings/OpenAfterConversion.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/WordOptionValues.h"

namespace option_records_test {

namespace {

using OptionRecordsTest = SettingsTest;

}  // namespace

// Loading reports false when there is no file, yet the values object must still make complete
// records.
TEST_F(OptionRecordsTest, NoFileGivesTheDefaultRecords) {
    PreferencesValues preferences;
    EXPECT_FALSE(preferences.loadSettings());
    const std::unique_ptr<QdPDFOptions> options = preferences.makePDFOptions();
    EXPECT_EQ(options->threadMax, 4);
    // This default differs from the 300 that an index outside the table gives in
    // PreferenceRecordsFromFiles.
    EXPECT_EQ(options->imageDPI, 144);
    EXPECT_FLOAT_EQ(options->imageQuality, 0.92f);
    EXPECT_EQ(options->isParserAnnots, 1);
    EXPECT_EQ(preferences.openAfterConversion, 1);

    WordOptionValues word;
    EXPECT_FALSE(word.loadSettings());
    EXPECT_EQ(word.openAfterConversion, 1);
    const std::unique_ptr<QdPDF2WordOptions> wordOptions = word.makeWordOptions();
    // The expected values come from a default-constructed record, so this part of the test follows
    // any change to those defaults.
    const QdPDF2WordOptions defaults;
    EXPECT_EQ(wordOptions->isMergeParagraph, defaults.isMergeParagraph);
    EXPECT_EQ(wordOptions->isTrimBlankSpace, defaults.isTrimBlankSpace);
    EXPECT_EQ(wordOptions->isConvertShapes, defaults.isConvertShapes);
    EXPECT_EQ(wordOptions->isMergeImages, defaults.isMergeImages);
    EXPECT_EQ(wordOptions->layoutMode, defaults.layoutMode);
    EXPECT_EQ(wordOptions->showNavigationBar, defaults.showNavigationBar);

    OcrOptionValues ocr;
    EXPECT_FALSE(ocr.loadSettings());
    const std::unique_ptr<QdPDFOCROptions> ocrOptions = ocr.makeOCROptions();
    // "eng" stands alone: with no file there is no second or third language to join to it.
    EXPECT_STREQ(ocrOptions->languages, "eng");
    EXPECT_EQ(ocrOptions->dpi, 300);
    EXPECT_FALSE(ocrOptions->isScanPreProcess);
    EXPECT_FLOAT_EQ(ocrOptions->minimumConfidence, 10.0f);
    EXPECT_EQ(ocr.openAfterConversion, 1);
}

// Records built from the preference indexes a file holds: an index outside
// its table, too large or negative, gives the record's default.
TEST_F(OptionRecordsTest, PreferenceRecordsFromFiles) {
    // The three indexes go into the file; the other three fields are what the record must then
    // hold.
    struct Case {
        int32_t threadIndex, dpiIndex, qualityIndex;
        int32_t threadMax, imageDPI;
        float imageQuality;
    };
    // The first two rows use both ends of each table: thread indexes 0 and 9 give 1 and 10
    // threads, and resolution indexes 0 and 8 give 36 and 600. The third row lies one past each
    // end and the fourth one before the start, so both must give 4, 300 and 0.92.
    const Case cases[] = {
        {9, 0, 0, 10, 36, 0.30f},
        {0, 8, 4, 1, 600, 1.00f},
        {10, 9, 5, 4, 300, 0.92f},
        {-1, -1, -1, 4, 300, 0.92f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.threadIndex);
        // isParserAnnots is written as 0, the opposite of its default, so it shows that the file
        // was read even where the other values fall back to defaults.
        writeSettingsBody("<isParserAnnots>0</isParserAnnots>\r\n<threadMax_Index>" + std::to_string(test.threadIndex) +
                          "</threadMax_Index>\r\n<imageDPI_Index>" + std::to_string(test.dpiIndex) +
                          "</imageDPI_Index>\r\n<imageQuality_Index>" + std::to_string(test.qualityIndex) +
                          "</imageQuality_Index>\r\n");
        PreferencesValues values;
        // An index outside its table does not make the load fail; the default is chosen without an
        // error.
        ASSERT_TRUE(values.loadSettings());
        const std::unique_ptr<QdPDFOptions> options = values.makePDFOptions();
        EXPECT_EQ(options->threadMax, test.threadMax);
        EXPECT_EQ(options->imageDPI, test.imageDPI);
        EXPECT_FLOAT_EQ(options->imageQuality, test.imageQuality);
        EXPECT_EQ(options->isParserAnnots, 0);
    }
}

TEST_F(OptionRecordsTest, WordRecordFromAFile) {
    // Only one switch is in the file. The load must still succeed, and the switches left out must
    // stay on.
    writeSettingsBody("<Options-Word>\r\n<isConvertShapes>0</isConvertShapes>\r\n</Options-Word>\r\n");
    WordOptionValues values;
    ASSERT_TRUE(values.loadSettings());
    const std::unique_ptr<QdPDF2WordOptions> options = values.makeWordOptions();
    EXPECT_FALSE(options->isConvertShapes);
    EXPECT_TRUE(options->isMergeParagraph);
    EXPECT_TRUE(options->isTrimBlankSpace);
    EXPECT_TRUE(options->isMergeImages);
}

// The primary language comes from the profile, the others and the
// resolution from the file; indexes read out of range become 0.
TEST_F(OptionRecordsTest, RecognitionRecordsFromFiles) {
    // The indexes are texts because they are pasted into the file as they stand; `languages` and
    // `dpi` are the expected results.
    struct Case {
        // Null: no value in the profile.
        const char* primaryCode;
        const char* secondary;
        const char* third;
        const char* resolution;
        const char* languages;
        int32_t dpi;
    };
    // The second and third indexes count from 1, and 0 adds no language: "fra" with 3 and 0 gives
    // "fra+deu". Index 22 is the last, "ces"; 23 becomes 0 and adds nothing, so "ENG", 23 and 1
    // give "eng+eng". Repeated languages are kept. A primary code that is unknown or missing gives
    // "eng", and one in capitals is accepted. For the resolution, 9 and -1 become index 0, which
    // is 48.
    const Case cases[] = {
        {"fra", "3", "0", "5", "fra+deu", 300},  {"eng", "22", "0", "3", "eng+ces", 144},
        {"ENG", "23", "1", "9", "eng+eng", 48},  {nullptr, "1", "1", "-1", "eng+eng+eng", 48},
        {"xx", "-1", "21", "6", "eng+ukr", 600}, {"chi_sim", "11", "12", "0", "chi_sim+chi_sim+chi_tra", 48},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.languages);
        // Without this the case with a null code would read the primary language left by the case
        // before it.
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Verdocta")).remove(QStringLiteral("section"));
        if (test.primaryCode) setProfileOCRLanguagePrimary(QString::fromUtf8(test.primaryCode));
        writeSettingsBody(std::string("<Options-OCR-Tesseract>\r\n<m_LanguageSecondary>") + test.secondary +
                          "</m_LanguageSecondary>\r\n<m_LanguageThird>" + test.third +
                          "</m_LanguageThird>\r\n<m_ImageDPI>" + test.resolution +
                          "</m_ImageDPI>\r\n<isScanPreProcess>1</isScanPreProcess>\r\n</Options-OCR-Tesseract>\r\n");
        OcrOptionValues values;
        ASSERT_TRUE(values.loadSettings());
        const std::unique_ptr<QdPDFOCROptions> options = values.makeOCROptions();
        EXPECT_STREQ(options->languages, test.languages);
        EXPECT_EQ(options->dpi, test.dpi);
        EXPECT_TRUE(options->isScanPreProcess);
        EXPECT_FLOAT_EQ(options->minimumConfidence, 10.0f);
    }
}

// The options builder reads a missing switch as on, the option panel as
// off; only the text "1" is on for either.
TEST_F(OptionRecordsTest, OCRSwitchTexts) {
    // The two expected results differ only for the missing text, where the conversion reads on and
    // the panel off.
    struct Case {
        const char* text;
        bool forConversion;
        bool panelSwitch;
    };
    const Case cases[] = {
        {nullptr, true, false}, {"1", true, true}, {"0", false, false}, {"yes", false, false}, {" 1", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text ? test.text : "missing");
        // Clearing the group first means that a null text leaves the switch truly missing.
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Verdocta")).remove(QStringLiteral("section"));
        if (test.text) setProfileString(QStringLiteral("enableOCRTextRecognition"), QString::fromUtf8(test.text));
        // Nothing is loaded before the record is made, so the OCR switch has to come from the
        // profile and not from the settings file.
        EXPECT_EQ(PreferencesValues().makePDFOptions()->isOCREnabled, test.forConversion);
        EXPECT_EQ(profileOCREnabledForConversion(), test.forConversion);
        EXPECT_EQ(profileOCRSwitch(), test.panelSwitch);
    }
}

// The open-after switch saved by any dialog is what the other two and the
// main window read.
TEST_F(OptionRecordsTest, OpenAfterConversionIsShared) {
    // 0 is the opposite of the default 1, so each 0 read below must come from what the Word
    // options saved.
    WordOptionValues word;
    word.openAfterConversion = 0;
    ASSERT_TRUE(word.saveSettings().saved);
    PreferencesValues preferences;
    ASSERT_TRUE(preferences.loadSettings());
    EXPECT_EQ(preferences.openAfterConversion, 0);
    OcrOptionValues ocr;
    ASSERT_TRUE(ocr.loadSettings());
    EXPECT_EQ(ocr.openAfterConversion, 0);
    // Starts at 1 so that the 0 expected afterwards can only have been set by the reload.
    int32_t openAfter = 1;
    EXPECT_TRUE(reloadOpenAfterConversion(openAfter));
    EXPECT_EQ(openAfter, 0);

    // The same in the other direction, saved from the OCR options: `openAfter` holds 0 here and
    // must turn to 1.
    ocr.openAfterConversion = 1;
    ASSERT_TRUE(ocr.saveSettings().saved);
    EXPECT_TRUE(reloadOpenAfterConversion(openAfter));
    EXPECT_EQ(openAfter, 1);
}

// The profile holds strings in the group "section"; the folder ends in "/";
// the OCR writer stores the primary code only for a row of the table.
TEST_F(OptionRecordsTest, ProfileValuesAreStringsInTheSection) {
    // With nothing stored yet, the folder is empty, without a slash, and the format and language
    // have their defaults.
    EXPECT_EQ(profileOutputDir(), QString());
    EXPECT_EQ(profileOutputFormat(), QStringLiteral("docx"));
    EXPECT_EQ(profileOCRLanguagePrimary(), QStringLiteral("eng"));

    // The slash is added only where it is missing, so a folder that already ends in one is not
    // given a second.
    EXPECT_TRUE(setProfileOutputDir(QStringLiteral("/home/user/Verdocta")));
    EXPECT_EQ(profileOutputDir(), QStringLiteral("/home/user/Verdocta/"));
    EXPECT_TRUE(setProfileOutputDir(QStringLiteral("/srv/out/")));
    EXPECT_EQ(profileOutputDir(), QStringLiteral("/srv/out/"));
    EXPECT_TRUE(setProfileOutputFormat(QStringLiteral("html")));
    EXPECT_TRUE(setProfileOCRSwitch(true));

    OcrOptionValues ocr;
    // Row 21 is "ces". The second save, with -1, must still succeed but leave that code in the
    // profile, as checked below.
    ocr.primaryLanguageIndex = 21;
    ASSERT_TRUE(ocr.saveSettings().saved);
    ocr.primaryLanguageIndex = -1;
    ASSERT_TRUE(ocr.saveSettings().saved);

    const QSettings profile(QStringLiteral("Orvanta"), QStringLiteral("Verdocta"));
    // Shows that the profile lies under the test's own folder and not in the user's configuration.
    EXPECT_EQ(profile.fileName().toStdString(), (folder_ / "config/Orvanta/Verdocta.conf").string());
    const auto stored = [&](const char* name) { return profile.value(QStringLiteral("section/") + name); };
    EXPECT_EQ(stored("outputDir"), QVariant(QStringLiteral("/srv/out/")));
    EXPECT_EQ(stored("outputFormat"), QVariant(QStringLiteral("html")));
    // The switch was set with a bool but is held as the text "1", the one text that OCRSwitchTexts
    // finds to be on.
    EXPECT_EQ(stored("enableOCRTextRecognition"), QVariant(QStringLiteral("1")));
    EXPECT_EQ(stored("OCRLanguagePrimary"), QVariant(QStringLiteral("ces")));

    // A fresh object turns the stored "ces" back into row 21, although the last save was made with
    // -1.
    OcrOptionValues read;
    ASSERT_TRUE(read.loadSettings());
    EXPECT_EQ(read.primaryLanguageIndex, 21);
}

}  // namespace option_records_test
