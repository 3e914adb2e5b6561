/*
 * Carries the Word switches between a value object, Settings.xml and a conversion's Word record.
 * Both directions handle the shared flag at root level first and then step into the section, so a
 * lookup for a section key never runs among the root's keys. Copying into the Word record uses
 * neither the file nor the lock.
 */
#include "app/settings/WordOptionValues.h"

namespace {

constexpr const char16_t* kSection = u"Options-Word";

}  // namespace

bool WordOptionValues::loadSettings() {
    *this = WordOptionValues();
    SettingsReader reader;
    reader.readFlag(kOpenAfterConversionKey, openAfterConversion);
    // Without the section the lookups are skipped and the switches keep the defaults set above,
    // while the function can still return true.
    if (reader.enterSection(kSection)) {
        reader.readFlag(u"isMergeParagraph", mergeParagraph);
        reader.readFlag(u"isTrimBlankSpace", trimBlankSpace);
        reader.readFlag(u"isConvertShapes", convertShapes);
        reader.readFlag(u"isMergeImages", mergeImages);
        reader.leaveSection();
    }
    return reader.loaded();
}

SettingsSaveResult WordOptionValues::saveSettings() const {
    SettingsWriter writer;
    writer.writeFlag(kOpenAfterConversionKey, openAfterConversion);
    writer.enterSection(kSection);
    writer.writeFlag(u"isMergeParagraph", mergeParagraph);
    writer.writeFlag(u"isTrimBlankSpace", trimBlankSpace);
    writer.writeFlag(u"isConvertShapes", convertShapes);
    writer.writeFlag(u"isMergeImages", mergeImages);
    // Returns to the root level, so that any key written after this would not end up inside the
    // section.
    writer.leaveSection();
    return writer.save();
}

std::unique_ptr<QdPDF2WordOptions> WordOptionValues::makeWordOptions() const {
    QdWordSettings word;
    word.mergeParagraph = mergeParagraph;
    word.trimBlankSpace = trimBlankSpace;
    word.convertShapes = convertShapes;
    word.mergeImages = mergeImages;
    return word.makeWordOptions();
}
