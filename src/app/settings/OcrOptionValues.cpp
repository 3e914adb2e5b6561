#include "app/settings/OcrOptionValues.h"

#include <iterator>

#include "app/settings/ProfileStore.h"
#include "converter/ocr/QdOCRLanguages.h"

namespace {

constexpr const char16_t* kSection = u"Options-OCR-Tesseract";
constexpr int32_t kLanguageCount = static_cast<int32_t>(std::size(ocrLanguages));
constexpr int32_t kResolutionCount = static_cast<int32_t>(std::size(ocrResolutions));

// The index when it lies in first ... last, else 0.
int32_t indexInRange(int32_t index, int32_t first, int32_t last) {
    return index >= first && index <= last ? index : 0;
}

}  // namespace

bool OcrOptionValues::loadSettings() {
    *this = OcrOptionValues();
    SettingsReader reader;
    // The profile is read under the same lock, so that one load sees one
    // dialog's save whole.
    const int32_t primary = ocrLanguageIndexForCode(profileOCRLanguagePrimary().toUtf8().constData());
    primaryLanguageIndex = indexInRange(primary, 0, kLanguageCount - 1);
    reader.readFlag(kOpenAfterConversionKey, openAfterConversion);
    if (reader.enterSection(kSection)) {
        reader.readInteger(u"m_LanguageSecondary", secondaryLanguageIndex);
        reader.readInteger(u"m_LanguageThird", thirdLanguageIndex);
        reader.readInteger(u"m_ImageDPI", resolutionIndex);
        reader.readFlag(u"isScanPreProcess", scanPreProcess);
        reader.leaveSection();
        secondaryLanguageIndex = indexInRange(secondaryLanguageIndex, 0, kLanguageCount);
        thirdLanguageIndex = indexInRange(thirdLanguageIndex, 0, kLanguageCount);
        resolutionIndex = indexInRange(resolutionIndex, 0, kResolutionCount - 1);
    }
    return reader.loaded();
}

SettingsSaveResult OcrOptionValues::saveSettings() const {
    SettingsSaveResult result;
    {
        SettingsWriter writer;
        writer.writeFlag(kOpenAfterConversionKey, openAfterConversion);
        writer.enterSection(kSection);
        writer.writeInteger(u"m_LanguageSecondary", secondaryLanguageIndex);
        writer.writeInteger(u"m_LanguageThird", thirdLanguageIndex);
        writer.writeInteger(u"m_ImageDPI", resolutionIndex);
        writer.writeFlag(u"isScanPreProcess", scanPreProcess);
        writer.leaveSection();
        result = writer.save();
    }
    // The primary language lives in the profile; it changes only with the
    // rest of the choices, so that a failed save keeps the former ones.
    if (result.saved && primaryLanguageIndex >= 0 && primaryLanguageIndex < kLanguageCount)
        setProfileOCRLanguagePrimary(QString::fromUtf8(ocrLanguages[primaryLanguageIndex].code));
    return result;
}

std::unique_ptr<QdPDFOCROptions> OcrOptionValues::makeOCROptions() const {
    return std::unique_ptr<QdPDFOCROptions>(::makeOCROptions(primaryLanguageIndex, secondaryLanguageIndex,
                                                             thirdLanguageIndex, resolutionIndex, scanPreProcess != 0));
}
