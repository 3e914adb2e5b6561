/*
 * Lists the fonts of one page with type, name, encoding, flags and detected script. The document
 * is opened, the page's Font resources are resolved, and a font dictionary builds the font objects
 * from them. Each resource tag is then paired by index with its font and printed. The listing goes
 * to stdout, while the PDF library's reports and failures to open the file or find the page go to
 * stderr, so the two can be separated.
 */
#include "FontCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "InspectedPage.h"
#include "pdf/fonts/Gfx8BitFont.h"
#include "pdf/fonts/GfxCIDFont.h"
#include "pdf/fonts/PdfFontDictionary.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfPageObject.h"

namespace {

// Indexed by the numeric value of the font type, so the order must match that enumeration.
const char* const kFontTypeNames[] = {"unknown",   "Type1",        "Type1C",      "Type1C-OT",
                                      "Type3",     "TrueType",     "TrueType-OT", "CIDType0",
                                      "CIDType0C", "CIDType0C-OT", "CIDType2",    "CIDType2-OT"};

// Indexed by the number that getFontLanguage answers. Several numbers share the label "Latin",
// which is why the report prints the number too.
const char* const kScriptNames[] = {
    "not computed", "none",     "Latin",  "Latin", "Latin",      "Latin",   "Latin",    "Latin",         "Latin",
    "Latin",        "Latin",    "Latin",  "Latin", "Latin",      "Chinese", "Bopomofo", "Hangul",        "Kana",
    "Greek",        "Cyrillic", "Arabic", "Thai",  "Devanagari", "Khmer",   "Myanmar",  "no Unicode map"};

// The callback's context and its number are left unnamed because the report doesn't use them.
void printReport(void*, PdfErrorCategory category, int64_t, const char* message) {
    fprintf(stderr, "%s: %s\n", pdfErrorCategoryName(category), message);
}

std::string encodingSource(const GfxFont& font) {
    // Decides which of the two casts is valid, as the casts themselves check nothing.
    if (font.isCIDFont()) {
        const auto& cid = static_cast<const GfxCIDFont&>(font);
        const PdfCMap* cmap = cid.cmap();
        // A CMap that is absent or has no name is shown as "embedded CMap".
        std::string source = cmap && cmap->name() ? cmap->name()->data() : "embedded CMap";
        return source + " (" + cid.collection().data() + ")";
    }
    const auto& simple = static_cast<const Gfx8BitFont&>(font);
    std::string source = simple.baseEncodingSource() ? simple.baseEncodingSource() : "none";
    // Differences are added to whatever the base is, so a font without a base encoding can read
    // "none + Differences".
    return simple.hasDifferences() ? source + " + Differences" : source;
}

void printFont(const char* tag, GfxFont* font, const PdfDictionaryObject& fonts) {
    if (!font) {
        printf("%s: no usable font\n", tag);
        return;
    }
    // The font's dictionary is looked up again by its tag, since ToUnicode is read from there and
    // not from the font object. Only a stream counts: a ToUnicode given as a name prints "no".
    PdfObjectValue fontDict;
    fonts.valueForKey(tag, fontDict);
    PdfObjectValue toUnicode;
    if (fontDict.isDictionary()) fontDict.dictionaryValue()->valueForKey("ToUnicode", toUnicode);
    const int script = font->getFontLanguage();
    printf("%s: type %s, name %s, encoding %s, ToUnicode %s, flags 0x%x, script %d (%s)\n", tag,
           kFontTypeNames[static_cast<int>(font->fontType())], font->name() ? font->name()->data() : "(none)",
           encodingSource(*font).c_str(), toUnicode.isStream() ? "yes" : "no", font->flags(), script,
           kScriptNames[script]);
}

}  // namespace

int inspectFonts(std::span<char*> arguments) {
    PageArguments parsed;
    if (!parsePageArguments(arguments, parsed)) return 2;
    setPdfErrorCallback(printReport, nullptr);
    initializeInspectorStore();
    PdfCoreDocument document;
    const PdfByteString password(parsed.password ? parsed.password : "");
    // Null when no password was given, which keeps that case apart from an empty password. It
    // points at `password`, which must live until the document has been opened.
    const PdfByteString* given = parsed.password ? &password : nullptr;
    document.initWithFileName(std::make_unique<PdfByteString>(parsed.file), given, given, nullptr);
    if (!document.isOk()) {
        fprintf(stderr, "qd-inspect: cannot open '%s' (error %d)\n", parsed.file, document.errorCode());
        return 1;
    }
    PdfDocumentCatalog& catalog = *document.catalog();
    PdfPageObject* page = catalog.pageAtIndex(parsed.page);
    if (!page) {
        fprintf(stderr, "qd-inspect: no page %d (the file has %d)\n", parsed.page, catalog.pageCount());
        return 1;
    }
    const PdfDictionaryObject* resources = page->resources().dictionaryValue();
    PdfObjectValue raw;
    PdfObjectValue fonts;
    if (resources) {
        // `raw` keeps the entry as written, possibly a reference, while `fonts` holds what it
        // leads to. The reference is needed below, the resolved dictionary for the entries.
        resources->rawValueForKey("Font", raw);
        resources->valueForKey("Font", fonts);
    }
    // Also reached without resources, as `fonts` is then still null. A page without fonts is a
    // normal result, hence the 0.
    if (!fonts.isDictionary()) {
        printf("page %d: no fonts\n", parsed.page);
        return 0;
    }
    const PdfDictionaryObject& fontEntries = *fonts.dictionaryValue();
    // The reference is passed only if the Font entry is indirect; a direct dictionary has none to
    // give.
    const PdfFontDictionary dictionary(document.crossRefTable(), raw.isRef() ? &raw : nullptr, fontEntries);
    printf("page %d: %d fonts\n", parsed.page, dictionary.count());
    // Tag and font belong together by position alone. A font that could not be built is null here,
    // and printFont reports it under its tag.
    for (int i = 0; i < dictionary.count(); ++i) printFont(fontEntries.keyAt(i), dictionary.fontAt(i), fontEntries);
    return 0;
}
