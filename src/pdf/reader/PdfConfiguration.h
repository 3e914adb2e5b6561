// Everything the configuration file sets, with the values that hold when it
// does not. Filled by PdfConfigParser while the store is built and only read
// afterwards, so any thread may read it without a lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/reader/PdfGlyphNameTable.h"
#include "pdf/reader/PdfKeyBinding.h"

// "psResidentFont16" and "psResidentFontCC" records.
struct PdfResidentFont16 {
    std::string name;  // font name, or collection
    int writingMode = 0;
    std::string postScriptName;
    std::string encoding;
};

// Stored for completeness; the converter prints nothing.
struct PdfPostScriptSettings {
    std::optional<std::string> file;
    int paperWidth = 612;
    int paperHeight = 792;
    int imageableLowerLeftX = 0;
    int imageableLowerLeftY = 0;
    int imageableUpperRightX = 612;
    int imageableUpperRightY = 792;
    bool crop = true;
    bool expandSmaller = false;
    bool shrinkLarger = true;
    bool center = true;
    bool duplex = false;
    int level = 2;
    std::map<std::string, std::string> residentFonts;
    std::vector<PdfResidentFont16> residentFonts16;
    std::vector<PdfResidentFont16> residentFontsCC;
    bool embedType1 = true;
    bool embedTrueType = true;
    bool embedCIDPostScript = true;
    bool embedCIDTrueType = true;
    bool fontPassthrough = false;
    bool preload = false;
    bool opi = false;
    bool asciiHex = false;
    bool uncompressPreloadedImages = false;
    double rasterResolution = 300;
    bool rasterMono = false;
    bool alwaysRasterize = false;
};

struct PdfTextOutputSettings {
    std::string encoding = "Latin1";
    // 0 unix, 1 dos, 2 mac.
    int endOfLine = 1;
    bool pageBreaks = true;
    bool keepTinyChars = false;
};

// Viewer and rasteriser settings: stored, never read by the converter.
struct PdfViewerSettings {
    std::string initialZoom = "125";
    bool continuousView = false;
    bool enableT1lib = true;
    bool enableFreeType = true;
    bool disableFreeTypeHinting = false;
    bool antialias = true;
    bool vectorAntialias = true;
    bool antialiasPrinting = false;
    bool strokeAdjust = true;
    // 0 none, 1 dispersed, 2 clustered, 3 stochastic clustered.
    int screenType = 0;
    int screenSize = -1;
    int screenDotRadius = -1;
    double screenGamma = 1.0;
    double screenBlackThreshold = 0.0;
    double screenWhiteThreshold = 1.0;
    double minLineWidth = 0.0;
    bool overprintPreview = false;
    std::optional<std::string> launchCommand;
    std::optional<std::string> urlCommand;
    std::optional<std::string> movieCommand;
};

struct PdfConfiguration {
    PdfConfiguration() : keyBindings(defaultPdfKeyBindings()) {}

    PdfGlyphNameTable nameToUnicode;
    std::map<std::string, std::string> cidToUnicodeFiles;  // by collection
    // By font-name pattern, in the order first configured: the first pattern
    // found in a font's name wins.
    std::vector<std::pair<std::string, std::string>> unicodeToUnicodeFiles;
    std::map<std::string, std::string> unicodeMapFiles;           // by encoding name
    std::map<std::string, std::vector<std::string>> cmapFolders;  // by collection
    std::vector<std::string> toUnicodeFolders;
    std::map<std::string, std::string> fontFiles;  // by font name
    std::vector<std::string> fontFolders;
    std::map<std::string, std::string> fontFilesByCollection;

    PdfPostScriptSettings postScript;
    PdfTextOutputSettings textOutput;
    PdfViewerSettings viewer;

    bool drawAnnotations = true;
    bool mapNumericCharNames = true;
    bool mapUnknownCharNames = false;
    bool printCommands = false;
    bool errQuiet = false;

    std::vector<PdfKeyBinding> keyBindings;
};
