/*
 * Builds, copies and adjusts the settings records of a conversion. The copying constructors take a
 * pointer and accept null, which leaves the defaults in place. The word and Excel records are
 * assigned whole, while the others copy field by field, so a field added to those needs its own
 * line in the copy. QdPDFOptions owns its sub-records, and a copy shares none of them with its
 * source.
 */
#include "docx/model/QdPDFOptions.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most capacity - 1 bytes and always ends the field with a NUL, so
// an overlong or unterminated source can never run past the field.
template <size_t capacity>
void copyText(char (&field)[capacity], const char* text) {
    // Clearing the whole field first puts the closing NUL in place and leaves nothing of a longer
    // earlier text. It also means the text must not point into the field itself. With a capacity
    // of 128, at most 127 bytes are copied.
    std::memset(field, 0, capacity);
    if (text) std::memcpy(field, text, strnlen(text, capacity - 1));
}

// Each sub-record of a copied options record is a fresh object of its own;
// a missing source record gives the defaults.
template <class Record>
std::unique_ptr<Record> copyRecord(const std::unique_ptr<Record>& source) {
    return std::make_unique<Record>(source.get());
}

}  // namespace

QdPDF2WordOptions::QdPDF2WordOptions(const QdPDF2WordOptions* other) {
    if (other) *this = *other;
}

QdPDFOCROptions::QdPDFOCROptions() {
    setLanguages("eng");
}

// Delegating to the default constructor first sets "eng", so a null source still leaves a usable
// language.
QdPDFOCROptions::QdPDFOCROptions(const QdPDFOCROptions* other) : QdPDFOCROptions() {
    if (!other) return;
    dpi = other->dpi;
    isScanPreProcess = other->isScanPreProcess;
    reserved1 = other->reserved1;
    engineMode = other->engineMode;
    copyText(languages, other->languages);
    minimumConfidence = other->minimumConfidence;
}

void QdPDFOCROptions::setLanguages(const char* text) {
    copyText(languages, text);
}

QdPDF2ImageOptions::QdPDF2ImageOptions() {
    copyText(namePrefix, "IMG");
}

QdPDF2ImageOptions::QdPDF2ImageOptions(const QdPDF2ImageOptions* other) : QdPDF2ImageOptions() {
    if (!other) return;
    dpi = other->dpi;
    reserved1 = other->reserved1;
    scale = other->scale;
    copyText(namePrefix, other->namePrefix);
    reserved2 = other->reserved2;
}

QdPDF2ExcelOptions::QdPDF2ExcelOptions(const QdPDF2ExcelOptions* other) {
    if (other) *this = *other;
}

QdPDF2ElementOptions::QdPDF2ElementOptions() {
    copyText(namePrefix, "IMG");
}

QdPDF2ElementOptions::QdPDF2ElementOptions(const QdPDF2ElementOptions* other) : QdPDF2ElementOptions() {
    if (!other) return;
    reserved1 = other->reserved1;
    scale = other->scale;
    copyText(namePrefix, other->namePrefix);
}

QdPDFOptions::QdPDFOptions()
    : wordOptions(std::make_unique<QdPDF2WordOptions>()),
      reservedOptions(std::make_unique<QdPDFReservedOptions>()),
      excelOptions(std::make_unique<QdPDF2ExcelOptions>()),
      imageOptions(std::make_unique<QdPDF2ImageOptions>()),
      elementOptions(std::make_unique<QdPDF2ElementOptions>()),
      ocrOptions(std::make_unique<QdPDFOCROptions>()) {}

// The delegated constructor creates the sub-records before the null test, so none of the pointers
// is null after either path; the copies below then replace the default records.
QdPDFOptions::QdPDFOptions(const QdPDFOptions* other) : QdPDFOptions() {
    if (!other) return;
    reserved1 = other->reserved1;
    isParserAnnots = other->isParserAnnots;
    imageDPI = other->imageDPI;
    imageQuality = other->imageQuality;
    threadMax = other->threadMax;
    reserved2 = other->reserved2;
    isOCREnabled = other->isOCREnabled;
    wordOptions = copyRecord(other->wordOptions);
    excelOptions = copyRecord(other->excelOptions);
    imageOptions = copyRecord(other->imageOptions);
    elementOptions = copyRecord(other->elementOptions);
    ocrOptions = copyRecord(other->ocrOptions);
}

QdPDFOptions::~QdPDFOptions() = default;

void QdPDFOptions::setImageDPI(int32_t dpi) {
    // A dpi of 50 becomes 72 and 1200 becomes 600. The field is public and the copying constructor
    // takes it as it is, so values set without this method are not held to the range.
    imageDPI = std::clamp(dpi, minimumImageDPI, maximumImageDPI);
}
