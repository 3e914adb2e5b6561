/*
 * Carries the general preferences between a value object, Settings.xml and a conversion's option
 * record. Loading and saving name the same root-level keys in the same order, which suits the
 * reader's forward search: a key lying before the one last found is missed and keeps its default.
 */
#include "app/settings/PreferencesValues.h"

#include "app/settings/ProfileStore.h"

bool PreferencesValues::loadSettings() {
    *this = PreferencesValues();
    SettingsReader reader;
    reader.readFlag(kOpenAfterConversionKey, openAfterConversion);
    reader.readFlag(u"isParserAnnots", parserAnnots);
    reader.readInteger(u"threadMax_Index", threadMaxIndex);
    reader.readInteger(u"imageDPI_Index", imageDPIIndex);
    reader.readInteger(u"imageQuality_Index", imageQualityIndex);
    return reader.loaded();
}

SettingsSaveResult PreferencesValues::saveSettings() const {
    SettingsWriter writer;
    writer.writeFlag(kOpenAfterConversionKey, openAfterConversion);
    writer.writeFlag(u"isParserAnnots", parserAnnots);
    writer.writeInteger(u"threadMax_Index", threadMaxIndex);
    writer.writeInteger(u"imageDPI_Index", imageDPIIndex);
    writer.writeInteger(u"imageQuality_Index", imageQualityIndex);
    return writer.save();
}

std::unique_ptr<QdPDFOptions> PreferencesValues::makePDFOptions() const {
    QdGeneralSettings general;
    general.threadMaxIndex = threadMaxIndex;
    general.imageDPIIndex = imageDPIIndex;
    general.imageQualityIndex = imageQualityIndex;
    general.parserAnnots = parserAnnots;
    // The record holds this switch as one character of text. It is read from the profile at each
    // call, not from Settings.xml, so a change made after loadSettings still counts.
    general.enableOCRTextRecognition.assign(1, profileOCREnabledForConversion() ? '1' : '0');
    return general.makePDFOptions();
}
