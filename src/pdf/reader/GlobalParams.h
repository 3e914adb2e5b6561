// The reader's process-wide configuration store: which folders hold the CMaps
// of a character collection, which files map a collection's CIDs or a font's
// codes to Unicode, the Unicode value of a glyph name, and a few switches. It
// shares the maps it has loaded between all worker threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/PdfConfiguration.h"
#include "pdf/reader/PdfMapLoader.h"
#include "pdf/reader/PdfSharedMapCache.h"
#include "pdf/reader/PdfUnicodeOutputMap.h"

class PdfByteString;

class GlobalParams {
public:
    static constexpr int kCodeToUnicodeCacheSize = 4;

    // Reads the configuration file at `path` (UTF-8), or, when that is null,
    // empty or does not open, the first "qdpdfrc" that opens in the home
    // folder or the program's folder; with none the defaults hold. `loader`,
    // which must outlive the store, gives the font code's glyph names and map
    // parsers; null gives none.
    explicit GlobalParams(const char* path, const PdfMapLoader* loader = nullptr);
    GlobalParams(const GlobalParams&) = delete;
    GlobalParams& operator=(const GlobalParams&) = delete;

    // The first file "<folder>/<name>" that opens, over the collection's
    // CMap folders in configured order; the caller closes it. Null when none
    // opens, and for a name that would leave the folder.
    FILE* findCMapFile(const PdfByteString& collection, const PdfByteString& cmapName);
    // The same over the toUnicode folders.
    FILE* findToUnicodeFile(const PdfByteString& name);

    // The maps below hold one reference for the caller, who releases it.
    // The collection's cidToUnicode map, read once and then shared.
    PdfSharedMap* cidToUnicodeMapForCollection(const PdfByteString& collection);
    // The unicodeToUnicode map of the first configured pattern that occurs in
    // the font's name, read once per file and then shared.
    PdfSharedMap* unicodeToUnicodeMapForFont(const PdfByteString& fontName);
    // A named CMap of the collection, read once and then shared.
    PdfSharedMap* cmapForCollection(const PdfByteString& collection, const PdfByteString& cmapName);
    // One of the resident output maps ("Latin1", "UTF-8", ...), or null.
    PdfUnicodeOutputMap* residentUnicodeOutputMap(const PdfByteString& name) const;

    // 0 when the name is unknown.
    uint32_t unicodeForGlyphName(std::string_view name) const;

    // The settings do not change once the store is built, so these and
    // configuration() take no lock.
    bool drawsAnnotations() const { return config_.drawAnnotations; }
    bool mapsNumericCharNames() const { return config_.mapNumericCharNames; }
    bool mapsUnknownCharNames() const { return config_.mapUnknownCharNames; }
    bool printsCommands() const { return config_.printCommands; }
    bool isErrQuiet() const { return config_.errQuiet; }
    const PdfConfiguration& configuration() const { return config_; }

private:
    void readConfigFile(const char* path);
    FILE* findFileInFolders(const std::vector<std::string>& folders, const PdfByteString& name);

    const PdfMapLoader& loader_;
    PdfConfiguration config_;
    std::map<std::string, PdfSharedRef<PdfUnicodeOutputMap>> residentUnicodeMaps_;

    // Guards the file lookups and the code-to-Unicode caches. Recursive, so
    // that a parser running under it may look files up.
    std::recursive_mutex mainLock_;
    PdfCodeToUnicodeCache cidToUnicodeCache_{kCodeToUnicodeCacheSize};
    PdfCodeToUnicodeCache unicodeToUnicodeCache_{kCodeToUnicodeCacheSize};
    // Guards the CMap cache alone, so that loading a CMap never waits for a
    // code-to-Unicode map. Taken before the main lock, never after it.
    std::recursive_mutex cmapLock_;
    PdfCMapCache cmapCache_;
};

// Creates the one process-wide store on the first call and applies its
// "errQuiet" switch to the error reporter; later calls do nothing. Threads
// that arrive while it is being built wait for it.
void QdPdfInitializeGlobalParams(const char* path, const PdfMapLoader* loader = nullptr);

// The process-wide store; null until it exists. It is never freed.
GlobalParams* globalParams();
