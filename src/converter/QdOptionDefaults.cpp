/*
 * Turns stored preference values into the option records a conversion reads. List choices come in
 * as table indexes, switches as integers or text, and both become plain fields. The combined
 * builder starts from the general record, lets a direct worker count override the index, and
 * attaches the Word record, so the caller owns one object with both.
 */
#include "converter/QdOptionDefaults.h"

namespace {

// The table entry at the index, or the fallback for an index outside it.
template <class Value, size_t Size>
Value tableValue(const std::array<Value, Size>& table, int32_t index, Value fallback) {
    // An index equal to Size is already outside: for the nine resolutions, 8 gives 600 and 9 gives
    // the fallback.
    if (index < 0 || static_cast<size_t>(index) >= Size) return fallback;
    return table[static_cast<size_t>(index)];
}

}  // namespace

std::unique_ptr<QdPDFOptions> QdGeneralSettings::makePDFOptions() const {
    auto options = std::make_unique<QdPDFOptions>();
    // The fallback is the fresh record's own value. The default indexes 3, 5 and 3 give 4 workers,
    // 144 dpi and quality 0.92.
    options->threadMax = tableValue(threadCountTable, threadMaxIndex, options->threadMax);
    options->imageDPI = tableValue(imageDPITable, imageDPIIndex, options->imageDPI);
    options->imageQuality = tableValue(imageQualityTable, imageQualityIndex, options->imageQuality);
    options->isParserAnnots = parserAnnots != 0 ? 1 : 0;
    options->isOCREnabled = enableOCRTextRecognition == "1";
    return options;
}

std::unique_ptr<QdPDF2WordOptions> QdWordSettings::makeWordOptions() const {
    auto options = std::make_unique<QdPDF2WordOptions>();
    options->isMergeParagraph = mergeParagraph != 0;
    options->isTrimBlankSpace = trimBlankSpace != 0;
    options->isConvertShapes = convertShapes != 0;
    options->isMergeImages = mergeImages != 0;
    return options;
}

std::unique_ptr<QdPDFOptions> makeConversionOptions(const QdGeneralSettings& general, const QdWordSettings& word,
                                                    int32_t threadMax) {
    std::unique_ptr<QdPDFOptions> options = general.makePDFOptions();
    // Zero, the default argument, and negative numbers keep the count chosen by index.
    if (threadMax > 0) options->threadMax = threadMax;
    options->wordOptions = word.makeWordOptions();
    return options;
}
