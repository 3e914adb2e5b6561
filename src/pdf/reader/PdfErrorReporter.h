// The one channel through which the reader reports recoverable problems.
// Reporting never changes the caller's course.
#pragma once

#include <cstdint>

enum class PdfErrorCategory {
    SyntaxWarning = 0,
    SyntaxError = 1,
    Config = 2,
    CommandLine = 3,
    IO = 4,
    Permission = 5,
    Unimplemented = 6,
    Internal = 7,
};

// "Syntax Warning", "Syntax Error", ... as written in the log line.
const char* pdfErrorCategoryName(PdfErrorCategory category);

using PdfErrorCallback = void (*)(void* data, PdfErrorCategory category, int64_t position, const char* message);

// Installs a process-wide callback (null removes it). It may be called from
// any reading thread at once.
void setPdfErrorCallback(PdfErrorCallback callback, void* data);

// The configuration store's "errQuiet" switch: when on and no callback is
// installed, reports are dropped before they are formatted.
void setPdfErrorQuiet(bool quiet);

// `position` is the byte position where the problem was met, or −1;
// `format` is a brace format of PdfByteString.
void reportPdfError(PdfErrorCategory category, int64_t position, const char* format, ...);
