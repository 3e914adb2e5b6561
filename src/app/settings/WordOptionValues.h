// The Word options: the switches the Word options dialog edits, their reader
// and writer of Settings.xml (section "Options-Word"), and the Word record of
// a conversion built from them.
#pragma once

#include <cstdint>
#include <memory>

#include "app/settings/SettingsFile.h"
#include "converter/QdOptionDefaults.h"
#include "docx/model/QdPDFOptions.h"

class WordOptionValues {
public:
    int32_t openAfterConversion = 1;
    // Every switch starts as a default QdPDF2WordOptions has it (all on).
    int32_t mergeParagraph = QdWordSettings().mergeParagraph;
    int32_t trimBlankSpace = QdWordSettings().trimBlankSpace;
    int32_t convertShapes = QdWordSettings().convertShapes;
    int32_t mergeImages = QdWordSettings().mergeImages;

    // The defaults, then "isOpenFileAfterConversion" and the four switches
    // of "Options-Word" (none when the section is missing). False when the
    // file did not load.
    bool loadSettings();
    // "isOpenFileAfterConversion", then the section with "isMergeParagraph",
    // "isTrimBlankSpace", "isConvertShapes" and "isMergeImages".
    SettingsSaveResult saveSettings() const;
    // A default record with the four switches set.
    std::unique_ptr<QdPDF2WordOptions> makeWordOptions() const;
};
