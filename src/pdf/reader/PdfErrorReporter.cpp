/*
 * Formats error reports and passes them to an installed callback, or to the debug log when there
 * is none. The callback with its data is shared under a mutex, and the quiet flag is atomic.
 */
#include "pdf/reader/PdfErrorReporter.h"

#include <atomic>
#include <cstdarg>
#include <iterator>
#include <mutex>

#include "foundation/QdDiagnostics.h"
#include "pdf/reader/PdfByteString.h"

namespace {

// Indexed by the value of PdfErrorCategory, so the order must follow the enum.
const char* const kCategoryNames[] = {
    "Syntax Warning", "Syntax Error",     "Config Error",          "Command Line Error",
    "I/O Error",      "Permission Error", "Unimplemented Feature", "Internal Error",
};

struct InstalledCallback {
    PdfErrorCallback callback = nullptr;
    void* data = nullptr;
};

std::mutex callbackMutex;
InstalledCallback installed;
std::atomic<bool> quiet{false};

InstalledCallback currentCallback() {
    std::lock_guard<std::mutex> lock(callbackMutex);
    return installed;
}

}  // namespace

const char* pdfErrorCategoryName(PdfErrorCategory category) {
    const auto index = static_cast<size_t>(category);
    return index < std::size(kCategoryNames) ? kCategoryNames[index] : "Unknown Error";
}

// A report already under way may still call the previous callback after this returns, so its data
// must stay valid until then.
void setPdfErrorCallback(PdfErrorCallback callback, void* data) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    installed = InstalledCallback{callback, data};
}

// Silences only the debug log; an installed callback still receives each report.
void setPdfErrorQuiet(bool isQuiet) {
    quiet.store(isQuiet);
}

void reportPdfError(PdfErrorCategory category, int64_t position, const char* format, ...) {
    // Called outside the lock, so that a callback may report in turn.
    const InstalledCallback target = currentCallback();
    if (!target.callback && quiet.load()) return;
    va_list args;
    va_start(args, format);
    PdfByteString message;
    try {
        message.appendFormatArgs(format, args);
    } catch (const std::bad_alloc&) {
        // Without memory for the arguments, the unformatted text is reported instead.
        message.clear().appendCString(format);
    }
    va_end(args);
    if (target.callback) {
        // The text belongs to the local `message`, so a callback must copy what it wants to keep.
        target.callback(target.data, category, position, message.data());
    } else if (position >= 0) {
        debugLog("[PDF]%s (%lld): %s", pdfErrorCategoryName(category), static_cast<long long>(position),
                 message.data());
    } else {
        debugLog("[PDF]%s: %s", pdfErrorCategoryName(category), message.data());
    }
}
