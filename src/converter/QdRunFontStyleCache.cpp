#include "converter/QdRunFontStyleCache.h"

#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/fonts/FontNameClassifier.h"
#include "pdf/fonts/FontSubstitution.h"
#include "pdf/fonts/GfxFont.h"

namespace {

std::string byteStringText(const PdfByteString* text) {
    return text ? std::string(text->data(), text->length()) : "";
}

void appendByteString(std::string& key, const PdfByteString* text) {
    if (text) key.append(text->data(), text->length());
    // A NUL parts the fields; a name holding NUL bytes still gets a key of
    // its own, since the lengths go in as well.
    key.push_back('\0');
    const size_t length = text ? text->length() : 0;
    key.append(reinterpret_cast<const char*>(&length), sizeof length);
}

// The family every reader's machine has for the kind of face the font
// descriptor describes, its serif flag completed from its name: TeX's fonts
// describe themselves as symbolic, with no serif, and their book substitute
// (Century for CMR10) is seldom installed.
const char* commonFamilyFor(int flags, const std::string& name) {
    if (flags & kFontFixedWidth) return "Courier New";
    return completedSerifFlag(makeOwnedString(name).get(), (flags & kFontSerif) != 0) ? "Times New Roman" : "Arial";
}

struct RunFontNames {
    std::string chosen;
    std::string substitute;
};

// The run's font when it is installed, else the font book's substitute for
// it, else a common family of the same kind: a run names a font the reader
// has, wherever it ends up (text boxes and text paths are not measured, so
// they would keep the name the PDF gives).
RunFontNames runFontNames(const QdTextMeasurer& fonts, const GfxFont& font, const std::string& display) {
    std::string substitute = byteStringText(font.substituteName());
    const std::string own = !display.empty() ? display : !substitute.empty() ? substitute : "Arial";
    if (substitute.empty()) substitute = own;
    if (fonts.isFontInstalled(own.c_str(), true)) return {own, substitute};
    if (!fonts.isFontInstalled(substitute.c_str(), false)) substitute = commonFamilyFor(font.flags(), own);
    return {substitute, substitute};
}

QdRunFontStyle styleFor(const QdTextMeasurer& fonts, const GfxFont& font) {
    QdRunFontStyle style;
    style.properties = makeDefaultRunProperties();
    const std::string display = byteStringText(font.name());
    const RunFontNames names = runFontNames(fonts, font, display);
    for (int32_t i = 0; i < QdDocxRunProperties::fontNameCount; ++i) {
        setRecordText(style.properties.fontNames[i], names.chosen.c_str());
        setRecordText(style.properties.substituteFontNames[i], names.substitute.c_str());
    }
    setRecordText(style.properties.fallbackFontName, names.chosen.c_str());
    style.properties.symbolFont = isSymbolFontName(display.c_str());
    const QdRef<QdString> displayName = makeOwnedString(display);
    style.properties.fixedPitch = (font.flags() & kFontFixedWidth) != 0 || FontName_IsMonospace(displayName.get());
    style.boldByName = FontName_IsBold(displayName.get());
    style.italicByName = FontName_IsItalic(displayName.get());
    return style;
}

}  // namespace

const QdRunFontStyle& QdRunFontStyleCache::styleOf(const GfxFont& font) {
    key_.clear();
    appendByteString(key_, font.name());
    appendByteString(key_, font.substituteName());
    const int flags = font.flags();
    key_.append(reinterpret_cast<const char*>(&flags), sizeof flags);
    if (const auto found = styles_.find(key_); found != styles_.end()) return found->second;
    return styles_.emplace(key_, styleFor(measurer_, font)).first->second;
}
