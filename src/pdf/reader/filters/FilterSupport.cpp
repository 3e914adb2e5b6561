/*
 * Reads optional integer settings with a fallback, and extends a source's PostScript description
 * by one more filter.
 */
#include "pdf/reader/filters/FilterSupport.h"

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

int integerParameter(const PdfDictionaryObject* parameters, const char* key, int defaultValue) {
    if (!parameters) return defaultValue;
    PdfObjectValue value;
    parameters->valueForKey(key, value);
    return value.isInteger() ? value.integerValue() : defaultValue;
}

std::unique_ptr<PdfByteString> appendPostScriptFilter(Stream* source, int psLevel, int minimumLevel, const char* indent,
                                                      const char* text) {
    // Tested first, so a level that is too low never asks the source.
    if (psLevel < minimumLevel) return nullptr;
    std::unique_ptr<PdfByteString> description = source->postScriptFilter(psLevel, indent);
    if (!description) return nullptr;
    // The new text goes last, so filters stand in the order the data passes through them, source
    // first.
    description->appendCString(indent);
    description->appendCString(text);
    return description;
}
