// The option records a conversion starts from, built from the preferences
// and the Word options as the settings keep them: the value tables behind
// the preference lists, their default entries, and the builders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "docx/model/QdPDFOptions.h"

// Page workers, image resolution (dpi) and JPEG quality a preference index
// selects.
inline constexpr std::array<int32_t, 10> threadCountTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
inline constexpr std::array<int32_t, 9> imageDPITable = {36, 48, 72, 96, 120, 144, 216, 300, 600};
inline constexpr std::array<float, 5> imageQualityTable = {0.30f, 0.60f, 0.83f, 0.92f, 1.00f};

// The general preferences.
struct QdGeneralSettings {
    static constexpr int32_t kDefaultThreadMaxIndex = 3;
    static constexpr int32_t kDefaultImageDPIIndex = 5;
    static constexpr int32_t kDefaultImageQualityIndex = 3;

    int32_t threadMaxIndex = kDefaultThreadMaxIndex;
    int32_t imageDPIIndex = kDefaultImageDPIIndex;
    int32_t imageQualityIndex = kDefaultImageQualityIndex;
    int32_t parserAnnots = QdPDFOptions().isParserAnnots;
    // The profile's text value "enableOCRTextRecognition"; OCR is on only
    // when it is exactly "1", which is also what a missing value reads as.
    std::string enableOCRTextRecognition = "1";

    // A new record with default sub-records: an index outside its table
    // leaves that value at the record's own default. The resolution is kept
    // as the table gives it; the engine limits it where it reads it.
    std::unique_ptr<QdPDFOptions> makePDFOptions() const;
};

// The switches of the Word options; every one is on by default.
struct QdWordSettings {
    int32_t mergeParagraph = QdPDF2WordOptions().isMergeParagraph;
    int32_t trimBlankSpace = QdPDF2WordOptions().isTrimBlankSpace;
    int32_t convertShapes = QdPDF2WordOptions().isConvertShapes;
    int32_t mergeImages = QdPDF2WordOptions().isMergeImages;

    // A default record with the four switches set; the conversion makes it
    // the wordOptions of its QdPDFOptions.
    std::unique_ptr<QdPDF2WordOptions> makeWordOptions() const;
};

// The options of one conversion: the general record with the Word record of
// `word` in place. A `threadMax` above 0 gives the page workers directly, in
// place of the preference's index (the command line takes 1 .. 16).
std::unique_ptr<QdPDFOptions> makeConversionOptions(const QdGeneralSettings& general, const QdWordSettings& word,
                                                    int32_t threadMax = 0);
