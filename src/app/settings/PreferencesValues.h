// The general preferences: the values the preferences dialog edits, their
// reader and writer of Settings.xml, and the option record of a conversion
// built from them. The conversion bar uses it without a dialog: a fresh
// object, loadSettings, makePDFOptions for each document it starts.
#pragma once

#include <cstdint>
#include <memory>

#include "app/settings/SettingsFile.h"
#include "converter/QdOptionDefaults.h"
#include "docx/model/QdPDFOptions.h"

class PreferencesValues {
public:
    // Indexes into threadCountTable, imageDPITable and imageQualityTable;
    // -1 when the dialog's list had no selection.
    int32_t threadMaxIndex = QdGeneralSettings::kDefaultThreadMaxIndex;
    int32_t imageDPIIndex = QdGeneralSettings::kDefaultImageDPIIndex;
    int32_t imageQualityIndex = QdGeneralSettings::kDefaultImageQualityIndex;
    int32_t openAfterConversion = 1;
    int32_t parserAnnots = QdPDFOptions().isParserAnnots;

    // The defaults, then "isOpenFileAfterConversion", "isParserAnnots",
    // "threadMax_Index", "imageDPI_Index" and "imageQuality_Index" as the
    // file holds them; indexes are kept as read, out of range or not. False
    // when the file did not load (the defaults stand).
    bool loadSettings();
    // Writes the five keys.
    SettingsSaveResult saveSettings() const;
    // A new record with default sub-records: an index outside its table
    // leaves that value at the record's own default, and OCR is on when the
    // profile's "enableOCRTextRecognition" is "1" or missing.
    std::unique_ptr<QdPDFOptions> makePDFOptions() const;
};
