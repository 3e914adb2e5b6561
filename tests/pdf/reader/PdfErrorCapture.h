// Collects the reports of the reader for the life of a test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/reader/PdfErrorReporter.h"

// Registers itself as the reader's error callback while it lives and keeps a copy of each report
// in order of arrival, so that a test can run reader code first and look at categories, positions
// and texts afterwards.
struct CapturedPdfError {
    PdfErrorCategory category;
    int64_t position;
    std::string message;
};

class PdfErrorCapture {
public:
    PdfErrorCapture() { setPdfErrorCallback(&PdfErrorCapture::record, this); }
    // Sets null and not an earlier callback, so captures must not be nested.
    ~PdfErrorCapture() { setPdfErrorCallback(nullptr, nullptr); }
    // The callback holds this object's address, which a copy would not share.
    PdfErrorCapture(const PdfErrorCapture&) = delete;
    PdfErrorCapture& operator=(const PdfErrorCapture&) = delete;

    const std::vector<CapturedPdfError>& errors() const { return errors_; }
    // Reports whose message contains the text.
    int count(const std::string& text) const {
        return static_cast<int>(std::count_if(errors_.begin(), errors_.end(), [&](const CapturedPdfError& error) {
            return error.message.find(text) != std::string::npos;
        }));
    }
    void clear() { errors_.clear(); }

private:
    static void record(void* data, PdfErrorCategory category, int64_t position, const char* message) {
        static_cast<PdfErrorCapture*>(data)->errors_.push_back({category, position, message});
    }

    std::vector<CapturedPdfError> errors_;
};
