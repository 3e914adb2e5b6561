// QdSystemFontMeasurer: the model's text measuring on the installed fonts
// (SystemFont_IsFontNameExist, FontconfigFontSource::servingFamily and
// SystemFont_GetFontWidthForString). The
// exporter hands the shared one to the output document of each conversion,
// which hands it on to page building and writing; safe on any thread.
//
// Font fitting asks about every character of a page, mostly the same few
// questions. The installed fonts are read once for the process, so an answer
// never changes: each thread keeps the answers it had in a memo of its own,
// and the shared font lookups (which take locks) see only its first
// questions.
#pragma once

#include "docx/model/QdTextMeasurer.h"

class QdSystemFontMeasurer : public QdTextMeasurer {
public:
    // One for the process, living as long as it.
    static const QdSystemFontMeasurer& shared();

    // A run's own font must be installed under exactly its name; a
    // substitute is installed when fontconfig serves it, through an alias
    // or not.
    bool isFontInstalled(const char* fontName, bool asRunFont) const override;
    float widthOfString(const char* fontName, float size, bool bold, bool italic, const char* text) const override;
};
