/*
 * Works out a font's display name, substitute name and style flags from its PDF names.
 * QdPdfNameFont picks a source name, cleans it, tries the standard names, then the replacement
 * rules, and last a CJK counterpart of what a style rule chose. Later stages override earlier
 * ones: a replacement overwrites the substitute name that a standard match has set. The font is
 * both input and output, so the order of reads and writes matters.
 */
#include "pdf/scanner/QdPdfFontNaming.h"

#include <algorithm>
#include <memory>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/FontBook.h"
#include "pdf/fonts/FontScriptDetection.h"
#include "pdf/fonts/FontSubstitution.h"
#include "pdf/fonts/GfxFont.h"

namespace {

// True for empty text as well, which is how QdPdfCleanFontName comes to cut a lone trailing '-'.
bool isAllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unique_ptr<PdfByteString> byteStringOf(std::string_view text) {
    return std::make_unique<PdfByteString>(text.data(), static_cast<int>(text.size()));
}

// The byte string's text up to a first NUL, as reader texts reach the
// engine. Names in a legacy encoding are common: each byte run that forms no
// UTF-8 character becomes U+FFFD, so that the rest of the name, with its
// style words, still serves and only well-formed text reaches the output.
std::string utf8Text(const PdfByteString* bytes) {
    if (!bytes) return {};
    const std::u16string wide = utf16FromUtf8(bytes->data());
    return utf8FromUtf16(wide.data(), wide.size());
}

// Step 2 of the naming: the embedded font program's name wins over BaseFont,
// and a font with neither is "Null".
void chooseSourceName(GfxFont& font) {
    const PdfByteString* embedded = font.embeddedFontName();
    if (!font.name()) {
        font.setName(std::make_unique<PdfByteString>(embedded ? *embedded : PdfByteString("Null")));
    } else if (embedded && embedded->length() > 1) {
        // An embedded name of one byte or less does not displace an existing name. The name is
        // copied, as the font keeps its embedded name separately.
        font.setName(std::make_unique<PdfByteString>(*embedded));
    }
}

// Separate bools because the replacement lookup takes a pointer to each and may change it.
// readFlags fills them by position, so the order of the fields must match its list.
struct StyleFlags {
    bool bold, italic, fixedPitch, serif, allCaps;
};

StyleFlags readFlags(int flags) {
    return {(flags & kFontBold) != 0, (flags & kFontItalic) != 0, (flags & kFontFixedWidth) != 0,
            (flags & kFontSerif) != 0, (flags & kFontAllCaps) != 0};
}

// Sets or clears just these five bits; the font's other flags pass through unchanged.
int writeFlags(int flags, const StyleFlags& style) {
    auto apply = [&flags](int bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    apply(kFontBold, style.bold);
    apply(kFontItalic, style.italic);
    apply(kFontFixedWidth, style.fixedPitch);
    apply(kFontSerif, style.serif);
    apply(kFontAllCaps, style.allCaps);
    return flags;
}

// An installed font of the font's CJK script standing in for a Latin
// replacement the style rules chose; null for other scripts.
const QdString* localisedReplacement(int language, const QdString* replacement) {
    // The finders' result is not owned here, so the caller copies its text.
    switch (language) {
        case kFontLanguageChinese:
            return SystemFont_FindChineseSimplifiedFont(replacement, true);
        case kFontLanguageBopomofo:
            return SystemFont_FindChineseTraditionalFont(replacement, true);
        case kFontLanguageHangul:
            return SystemFont_FindKoreanFont(replacement, true);
        case kFontLanguageKana:
            return SystemFont_FindJapaneseFont(replacement, true);
        default:
            return nullptr;
    }
}

}  // namespace

std::string QdPdfCleanFontName(std::string_view name, std::string* withoutSubset) {
    if (const size_t plus = name.find('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
    // Taken before the digits are cut: "ABCDEF+Arial-12" gives "Arial-12" here and "Arial" as the
    // result.
    if (withoutSubset) *withoutSubset = name;
    // Only the last dash is looked at, and only once: "Foo-1-2" loses "-2" and comes out as "Foo
    // 1", while "Arial-Bold" keeps its style word and becomes "Arial Bold".
    if (const size_t dash = name.rfind('-'); dash != std::string_view::npos && isAllDigits(name.substr(dash + 1))) {
        name = name.substr(0, dash);
    }
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        if (c != '*') cleaned += c == '-' ? ' ' : c;
    }
    return cleaned;
}

void QdPdfNameFont(GfxFont& font) {
    if (font.substituteName() && font.substituteName()->length() > 0) return;
    // Strings the lookups autorelease last until this function returns, so names meant for the
    // font are copied into byte strings of its own.
    QdAutoReleasePoolScope pool;
    chooseSourceName(font);

    std::string fontNameA;
    std::string cleanedName;
    const std::string pdfFontName = utf8Text(font.name());
    if (!pdfFontName.empty()) cleanedName = QdPdfCleanFontName(pdfFontName, &fontNameA);
    std::string cleanedEmbedded;
    const std::string pdfEmbeddedName = utf8Text(font.embeddedFontName());
    if (!pdfEmbeddedName.empty()) {
        std::string embeddedWithoutSubset;
        cleanedEmbedded = QdPdfCleanFontName(pdfEmbeddedName, &embeddedWithoutSubset);
        // The embedded name supplies the style source only when the font's name gave none.
        if (fontNameA.empty()) fontNameA = embeddedWithoutSubset;
    }
    // With no embedded name, or one that cleaning leaves empty, the cleaned font name serves.
    QdRef<QdString> workingName = makeOwnedString(cleanedEmbedded.empty() ? cleanedName : cleanedEmbedded);
    font.setName(byteStringOf(workingName->UTF8String()));

    // The lookup returns a reference the caller owns, so it is adopted, not retained; the same
    // goes for the replacement below.
    QdRef<QdString> standardName = QdRef<QdString>::adopt(FontBook_FindStandardNameByFontName(workingName.get()));
    if (standardName) {
        if (standardName->isEqualToCString("Courier")) standardName = makeOwnedString("Courier New");
        font.setName(byteStringOf(standardName->UTF8String()));
        font.setSubstituteName(byteStringOf(standardName->UTF8String()));
        // The replacement rules then search by the standard name, "Courier New" in place of
        // "Courier", and no longer by the name from the PDF.
        workingName = standardName;
    }

    StyleFlags style = readFlags(font.flags());
    bool styleRuleUsed = false;
    const QdRef<QdString> styleSource = makeOwnedString(fontNameA);
    const QdRef<QdString> alternateName = makeOwnedString(cleanedEmbedded);
    // The style bools go in as the font's flags have them and may come back changed. The uncut
    // name goes along as style source, since cleaning may have removed parts of it.
    QdRef<QdString> replacement = QdRef<QdString>::adopt(FontBookReplace_FindReplaceNameByFont(
        workingName.get(), workingName.get(), &style.bold, &style.italic, &style.fixedPitch, &style.serif,
        &style.allCaps, styleSource.get(), alternateName.get(), &styleRuleUsed));
    // Only a replacement chosen by a style rule is localised; one found without such a rule is
    // kept as it is. If no installed font of the script turns up, the Latin replacement stays.
    if (replacement && styleRuleUsed) {
        const QdString* localised = localisedReplacement(font.getFontLanguage(), replacement.get());
        if (localised && localised->hasText()) replacement = makeOwnedString(localised->UTF8String());
    }
    // Written even when no replacement was found, so style changes made by the lookup are kept.
    font.setFlags(writeFlags(font.flags(), style));
    // Without a replacement, a substitute name set by the standard match stays. With neither, the
    // name stays unset and the early return above does not apply on the next call.
    if (replacement) font.setSubstituteName(byteStringOf(replacement->UTF8String()));
}
