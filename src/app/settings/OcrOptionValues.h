// The recognition options: the languages, resolution and pre-processing the
// OCR options dialog edits, their reader and writer (the primary language in
// the profile, the rest in the section "Options-OCR-Tesseract" of
// Settings.xml), and the recognition record of a conversion built from them.
#pragma once

#include <cstdint>
#include <memory>

#include "app/settings/SettingsFile.h"
#include "docx/model/QdPDFOptions.h"

class OcrOptionValues {
public:
    // Index of `ocrResolutions` a missing value gives: 300 dpi.
    static constexpr int32_t kDefaultResolutionIndex = 5;

    // Row of `ocrLanguages`; -1 when the dialog's list had no selection.
    int32_t primaryLanguageIndex = 0;
    // 0 for none, n for row n - 1 of `ocrLanguages`.
    int32_t secondaryLanguageIndex = 0;
    int32_t thirdLanguageIndex = 0;
    // Index of `ocrResolutions`.
    int32_t resolutionIndex = kDefaultResolutionIndex;
    int32_t scanPreProcess = QdPDFOCROptions().isScanPreProcess;
    int32_t openAfterConversion = 1;

    // The primary language from the profile's "OCRLanguagePrimary" (English
    // for a missing or unknown code), the defaults, then
    // "isOpenFileAfterConversion" and the four keys of the section
    // "Options-OCR-Tesseract". An index read out of range becomes 0: a
    // further language outside 0 ... 22 none, a resolution outside 0 ... 6
    // the first entry (48 dpi). False when the file did not load.
    bool loadSettings();
    // The primary language's code to the profile when the index is a row
    // of the table; then "isOpenFileAfterConversion" and the section with
    // "m_LanguageSecondary", "m_LanguageThird", "m_ImageDPI" and
    // "isScanPreProcess".
    SettingsSaveResult saveSettings() const;
    // The languages joined with "+" (repeats kept), the resolution (300 dpi
    // for an index out of range), pre-processing, and words under 10 %
    // confidence dropped.
    std::unique_ptr<QdPDFOCROptions> makeOCROptions() const;
};
