// Puts word options with a chosen layout mode into the conversion context for
// the length of a test, and takes them out again.
#pragma once

#include "QdConversionContext.h"
#include "QdPDFOptions.h"

class WordOptionsScope {
public:
    explicit WordOptionsScope(int layoutMode) {
        options_.wordOptions->layoutMode = layoutMode;
        QdConversionContext::sharedContext()->options = &options_;
    }
    ~WordOptionsScope() { QdConversionContext::sharedContext()->options = nullptr; }
    WordOptionsScope(const WordOptionsScope&) = delete;
    WordOptionsScope& operator=(const WordOptionsScope&) = delete;

    QdPDF2WordOptions* wordOptions() { return options_.wordOptions.get(); }

private:
    QdPDFOptions options_;
};
