/*
 * Shared helpers for reporting errors and reading number arrays: readNumbers is strict and
 * reports, readOptionalNumbers is lenient and silent.
 */
#include "pdf/graphics/GraphicsSupport.h"

#include <cstdarg>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

void reportGraphicsError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PdfByteString message;
    message.appendFormatArgs(format, args);
    va_end(args);
    // The finished text is passed as an argument, not as the format, so braces inside it are not
    // interpreted a second time.
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "{0:t}", &message);
}

bool readNumbers(const PdfArrayObject& array, int count, double* values, const char* message) {
    PdfObjectValue item;
    for (int i = 0; i < count; ++i) {
        array.itemAt(i, item);
        if (!item.isNumber()) {
            reportGraphicsError(message);
            return false;
        }
        // Values before a bad entry are already stored when false is returned.
        values[i] = item.numberValue();
    }
    return true;
}

void readOptionalNumbers(const PdfDictionaryObject& dictionary, const char* key, int count, double* values) {
    PdfObjectValue array;
    dictionary.valueForKey(key, array);
    if (!array.isArray() || array.arrayValue()->count() != count) return;
    PdfObjectValue item;
    for (int i = 0; i < count; ++i) {
        array.arrayValue()->itemAt(i, item);
        // Checked entry by entry: if only the second of four is not a number, the other three are
        // still replaced.
        if (item.isNumber()) values[i] = item.numberValue();
    }
}
