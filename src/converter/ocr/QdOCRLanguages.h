// The languages recognition offers, where their data lies and which of it is
// missing, and the recognition options built from the indexes a user picks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QdPDFOCROptions;

// One row of the language table. The row index is the language's index
// everywhere a user picks a language.
struct QdOCRLanguage {
    const char* englishName;
    const char* nativeName;
    // The engine's language code.
    const char* code;
    const char* dataFile;
    // Data for vertical writing; null for languages written horizontally only.
    const char* verticalDataFile;
};

extern const QdOCRLanguage ocrLanguages[22];

// The row of `code` compared in any case; -1 for a null, empty or unknown
// code (callers that want English in that case say so themselves).
int32_t ocrLanguageIndexForCode(const char* code);

// The system package that ships a language's data: "tesseract-ocr-" followed
// by the code with "_" written "-" ("chi_sim" -> "tesseract-ocr-chi-sim").
std::string ocrLanguagePackage(const char* code);

// The folder of the language data, the first of: the folder named by the
// environment variable VERDOCTA_TESSDATA; Resources.bundle/QdPDFOCR.bundle/
// tessdata beside the executable when it holds a .traineddata file; the
// system's /usr/share/tesseract-ocr/5/tessdata.
std::string ocrDataFolder();

// The codes of `languages` (codes joined with "+", "eng+deu") whose
// CODE.traineddata is not a file in `folder`, in the order given; with
// `withOrientation`, "osd" too when osd.traineddata is missing (orientation
// detection needs it). Empty codes are skipped.
std::vector<std::string> missingOCRLanguageData(const std::string& folder, const std::string& languages,
                                                bool withOrientation);

// The resolutions a user picks from, in dpi; index 5 (300 dpi) is the default.
extern const int32_t ocrResolutions[7];

// New recognition options (owned by the caller) from the indexes of the
// user's choices: the primary language is a row of the table (English when
// out of range); the secondary and third are a row + 1, 0 meaning none;
// the resolution an index of `ocrResolutions` (300 dpi when out of range).
// Words below 10 % confidence are dropped.
QdPDFOCROptions* makeOCROptions(int32_t primaryLanguageIndex, int32_t secondaryLanguageIndex,
                                int32_t thirdLanguageIndex, int32_t resolutionIndex, bool scanPreProcess);
