/*
 * Checks how the Preferences, Word and OCR option records save to and load from one shared
 * Settings.xml: where new keys land, how value texts become numbers, how lookups move through the
 * file and what a save does to its encoding. The fixture points the stores at a temporary folder.
 * Some tests save records and read them back into fresh ones; others write raw text first and then
 * load it. All three records share the key isOpenFileAfterConversion, so the last save sets it for
 * all.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SettingsTestEnvironment.h"
#include "app/settings/OcrOptionValues.h"
#include "app/settings/OpenAfterConversion.h"
#include "app/settings/PreferencesValues.h"
#include "app/settings/WordOptionValues.h"

namespace settings_file_test {

namespace {

using SettingsFileTest = SettingsTest;

// Values unlike every default, so that reading them back proves each key
// was found.
PreferencesValues changedPreferences() {
    PreferencesValues values;
    values.openAfterConversion = 0;
    values.parserAnnots = 0;
    values.threadMaxIndex = 9;
    values.imageDPIIndex = 0;
    values.imageQualityIndex = 4;
    return values;
}

WordOptionValues changedWordOptions() {
    // trimBlankSpace keeps its default here, and expectChangedValuesRead expects it as 1.
    WordOptionValues values;
    values.openAfterConversion = 0;
    values.mergeParagraph = 0;
    values.convertShapes = 0;
    values.mergeImages = 0;
    return values;
}

OcrOptionValues changedOcrOptions() {
    OcrOptionValues values;
    values.openAfterConversion = 0;
    // These indexes are tied to the text fra+ces+deu in expectChangedValuesRead: 1, 22 and 3 must
    // go on naming those languages in that order.
    values.primaryLanguageIndex = 1;
    values.secondaryLanguageIndex = 22;
    values.thirdLanguageIndex = 3;
    values.resolutionIndex = 6;
    values.scanPreProcess = 1;
    return values;
}

// Saves in the order of the letters: P preferences, W Word options, O OCR
// options.
void saveInOrder(const std::string& order) {
    for (const char dialog : order) {
        const SettingsSaveResult result = dialog == 'P'   ? changedPreferences().saveSettings()
                                          : dialog == 'W' ? changedWordOptions().saveSettings()
                                                          : changedOcrOptions().saveSettings();
        // A failed assertion leaves only this helper; the calling test still goes on to its own
        // checks.
        ASSERT_TRUE(result.saved) << result.message.toStdString();
    }
}

// Every value the dialogs of `order` saved reads back.
void expectChangedValuesRead(const std::string& order) {
    if (order.find('P') != std::string::npos) {
        PreferencesValues preferences;
        EXPECT_TRUE(preferences.loadSettings());
        const PreferencesValues expected = changedPreferences();
        EXPECT_EQ(preferences.openAfterConversion, 0);
        EXPECT_EQ(preferences.parserAnnots, expected.parserAnnots);
        EXPECT_EQ(preferences.threadMaxIndex, expected.threadMaxIndex);
        EXPECT_EQ(preferences.imageDPIIndex, expected.imageDPIIndex);
        EXPECT_EQ(preferences.imageQualityIndex, expected.imageQualityIndex);
    }
    if (order.find('W') != std::string::npos) {
        WordOptionValues word;
        EXPECT_TRUE(word.loadSettings());
        EXPECT_EQ(word.openAfterConversion, 0);
        EXPECT_EQ(word.mergeParagraph, 0);
        EXPECT_EQ(word.trimBlankSpace, 1);
        EXPECT_EQ(word.convertShapes, 0);
        EXPECT_EQ(word.mergeImages, 0);
    }
    if (order.find('O') != std::string::npos) {
        OcrOptionValues ocr;
        EXPECT_TRUE(ocr.loadSettings());
        EXPECT_EQ(ocr.openAfterConversion, 0);
        EXPECT_EQ(ocr.primaryLanguageIndex, 1);
        EXPECT_EQ(ocr.secondaryLanguageIndex, 22);
        EXPECT_EQ(ocr.thirdLanguageIndex, 3);
        EXPECT_EQ(ocr.resolutionIndex, 6);
        EXPECT_EQ(ocr.scanPreProcess, 1);
        EXPECT_STREQ(ocr.makeOCROptions()->languages, "fra+ces+deu");
    }
    // The start value -1 is neither on nor off, so a reload that reports success without filling
    // the variable still fails.
    int32_t openAfter = -1;
    EXPECT_TRUE(reloadOpenAfterConversion(openAfter));
    EXPECT_EQ(openAfter, 0);
}

}  // namespace

TEST_F(SettingsFileTest, FirstSaveMakesTheFoldersAndTheFile) {
    EXPECT_EQ(settingsFilePath().toStdString(), settingsFile().string());
    PreferencesValues values;
    EXPECT_FALSE(values.loadSettings());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data"));

    // The failed load left the defaults in place, so the bytes expected below pin the default
    // values, the key order and the CR LF line ends.
    const SettingsSaveResult result = values.saveSettings();
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(settingsBytes(),
              "<?xml version=\"1.0\" ?>\r\n<Settings>\r\n"
              "<isOpenFileAfterConversion>1</isOpenFileAfterConversion>\r\n"
              "<isParserAnnots>1</isParserAnnots>\r\n"
              "<threadMax_Index>3</threadMax_Index>\r\n"
              "<imageDPI_Index>5</imageDPI_Index>\r\n"
              "<imageQuality_Index>3</imageQuality_Index>\r\n"
              "</Settings>\r\n");
    EXPECT_FALSE(std::filesystem::exists(settingsFolder() / "Settings.xml.tmp"));
}

// A key or section a writer adds goes right after the element last found or
// added at its level; every reader still finds all of its keys.
TEST_F(SettingsFileTest, ElementOrderFollowsTheSaves) {
    const std::vector<std::string> wordKeys = {"isMergeParagraph", "isTrimBlankSpace", "isConvertShapes",
                                               "isMergeImages"};
    // The primary language is missing here because it is kept in the profile and not in
    // Settings.xml.
    const std::vector<std::string> ocrKeys = {"m_LanguageSecondary", "m_LanguageThird", "m_ImageDPI",
                                              "isScanPreProcess"};
    struct Case {
        std::string order;
        std::vector<std::string> rootChildren;
    };
    // Take OPW. O leaves the shared key followed by its section. P finds the shared key and adds
    // its four keys right behind it, which pushes the OCR section to the end. W finds the shared
    // key again and puts Options-Word directly after it. In PWOPWO the second round finds every
    // element and moves nothing.
    const Case cases[] = {
        {"WP",
         {"isOpenFileAfterConversion", "isParserAnnots", "threadMax_Index", "imageDPI_Index", "imageQuality_Index",
          "Options-Word"}},
        {"WO", {"isOpenFileAfterConversion", "Options-OCR-Tesseract", "Options-Word"}},
        {"PWOPWO",
         {"isOpenFileAfterConversion", "Options-OCR-Tesseract", "Options-Word", "isParserAnnots", "threadMax_Index",
          "imageDPI_Index", "imageQuality_Index"}},
        {"OPW",
         {"isOpenFileAfterConversion", "Options-Word", "isParserAnnots", "threadMax_Index", "imageDPI_Index",
          "imageQuality_Index", "Options-OCR-Tesseract"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.order);
        // Each order starts from no file, or elements left by the case before would decide the
        // positions.
        std::filesystem::remove(settingsFile());
        saveInOrder(test.order);
        EXPECT_EQ(childNames(settingsFile()), test.rootChildren);
        EXPECT_EQ(childNames(settingsFile(), u"Options-Word"), wordKeys);
        if (test.order.find('O') != std::string::npos) {
            EXPECT_EQ(childNames(settingsFile(), u"Options-OCR-Tesseract"), ocrKeys);
        }
        expectChangedValuesRead(test.order);
    }
}

// Flags are on when their text reads as a non-zero integer; integers read as
// the C library reads them, saturated at the int limits. An index outside
// the thread table gives the record's default of 4 threads.
TEST_F(SettingsFileTest, ValueTextsReadAsLeadingIntegers) {
    struct Case {
        const char* flagText;
        const char* indexText;
        int32_t flag;
        int32_t index;
        int32_t threadMax;
    };
    // Index 0 gives 1 thread, 7 gives 8 and 9 gives 10, while 12 and both int limits lie outside
    // the table. The flag -3 loads as 1, so a flag is held as 0 or 1 and not as the number read.
    // In the last row the character reference decodes first, so the flag text is 10.
    const Case cases[] = {
        {"true", "12abc", 0, 12, 4},           {"yes", " 7", 0, 7, 8}, {" 1", "99999999999", 1, INT_MAX, 4},
        {"+1", "-99999999999", 1, INT_MIN, 4}, {"-3", "", 1, 0, 1},    {"0", "abc", 0, 0, 1},
        {"1&#x30;", "&#x39;", 1, 9, 10},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.flagText) + " / " + test.indexText);
        // The texts go in as raw markup, which leaves character references to the parser. The
        // shared key is absent, and the load must succeed without it.
        writeSettingsBody(std::string("<isParserAnnots>") + test.flagText + "</isParserAnnots>\r\n<threadMax_Index>" +
                          test.indexText + "</threadMax_Index>\r\n");
        PreferencesValues values;
        ASSERT_TRUE(values.loadSettings());
        EXPECT_EQ(values.parserAnnots, test.flag);
        EXPECT_EQ(values.threadMaxIndex, test.index);
        EXPECT_EQ(values.makePDFOptions()->threadMax, test.threadMax);
    }
}

// Each lookup searches forward from the key last found, and a section's keys
// are read only inside it; the root may have any name.
TEST_F(SettingsFileTest, LookupsSearchForwardOnly) {
    // The preferences look for the shared key first and find it behind isParserAnnots, so the
    // search for isParserAnnots starts too late and its 0 is missed. threadMax_Index comes later
    // and is still found: one miss does not end the search.
    writeSettings(
        "<?xml version=\"1.0\" ?>\r\n<Einstellungen>\r\n<isParserAnnots>0</isParserAnnots>\r\n"
        "<isOpenFileAfterConversion>0</isOpenFileAfterConversion>\r\n<threadMax_Index>0</threadMax_Index>\r\n"
        "<isMergeParagraph>0</isMergeParagraph>\r\n</Einstellungen>\r\n");
    PreferencesValues preferences;
    ASSERT_TRUE(preferences.loadSettings());
    EXPECT_EQ(preferences.openAfterConversion, 0);
    EXPECT_EQ(preferences.parserAnnots, 1);
    EXPECT_EQ(preferences.threadMaxIndex, 0);
    WordOptionValues word;
    ASSERT_TRUE(word.loadSettings());
    // The key stands directly under the root and not inside Options-Word, so its 0 is ignored and
    // the default 1 stays.
    EXPECT_EQ(word.mergeParagraph, 1);
}

namespace {

// Writes the byte-order mark, then two bytes for each UTF-16 code unit: the character < is 0x003C
// and becomes 3C 00 in little-endian order, 00 3C in big-endian.
std::string utf16Bytes(const std::string& utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : QString::fromUtf8(utf8).toStdU16String()) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

}  // namespace

// One settings text in five encodings reads alike; a save keeps the file's
// byte-order mark or declared encoding, and the text it did not touch.
TEST_F(SettingsFileTest, AnyEncodingReadsAlikeAndSavesInItsOwn) {
    const std::string body =
        "<Settings>\r\n<!-- café -->\r\n<isOpenFileAfterConversion>0</isOpenFileAfterConversion>\r\n"
        "<Options-Word>\r\n<isConvertShapes>0</isConvertShapes>\r\n</Options-Word>\r\n</Settings>\r\n";
    const std::string plain = "<?xml version=\"1.0\" ?>\r\n" + body;
    std::string windows1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\r\n" + body;
    // The é is the only character outside ASCII: C3 A9 in UTF-8, the single byte E9 in
    // windows-1252. The swap makes the bytes agree with the declared encoding.
    windows1252.replace(windows1252.find("\xC3\xA9"), 2, "\xE9");
    struct Case {
        const char* name;
        std::string bytes;
        // What the saved file starts with.
        std::string head;
    };
    // The UTF-16 heads contain zero bytes, so their length is given as 6, the mark and two code
    // units; without it the string would end at the first zero.
    const Case cases[] = {
        {"UTF-8", plain, "<?xml"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + plain, "\xEF\xBB\xBF<?xml"},
        {"UTF-16LE", utf16Bytes(plain, false), std::string("\xFF\xFE<\0?\0", 6)},
        {"UTF-16BE", utf16Bytes(plain, true), std::string("\xFE\xFF\0<\0?", 6)},
        {"windows-1252", windows1252, "<?xml version=\"1.0\" encoding=\"windows-1252\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writeSettings(test.bytes);
        WordOptionValues word;
        ASSERT_TRUE(word.loadSettings());
        EXPECT_EQ(word.openAfterConversion, 0);
        EXPECT_EQ(word.convertShapes, 0);
        // The file has no isMergeImages, so the default shows, and the save below has to add the
        // key to the section.
        EXPECT_EQ(word.mergeImages, 1);

        word.mergeImages = 0;
        ASSERT_TRUE(word.saveSettings().saved);
        const std::string saved = settingsBytes();
        EXPECT_EQ(saved.substr(0, test.head.size()), test.head);
        QdMarkupDocument document;
        // The document decodes whichever encoding was saved, so one search serves all five cases
        // and shows that é survived.
        ASSERT_TRUE(document.load(QString::fromStdString(settingsFile().string()).toStdU16String()));
        EXPECT_NE(document.text().find(u"<!-- café -->"), std::u16string::npos);
        WordOptionValues again;
        ASSERT_TRUE(again.loadSettings());
        EXPECT_EQ(again.mergeImages, 0);
        EXPECT_EQ(again.convertShapes, 0);
    }
}

}  // namespace settings_file_test
