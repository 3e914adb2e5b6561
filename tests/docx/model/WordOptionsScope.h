// Puts word options with a chosen layout mode in force for the length of a
// test, as the document does while it writes a page part, and takes them
// out again.
#pragma once

#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdPDFOptions.h"

class WordOptionsScope {
public:
    explicit WordOptionsScope(int layoutMode) { options_.wordOptions->layoutMode = layoutMode; }
    WordOptionsScope(const WordOptionsScope&) = delete;
    WordOptionsScope& operator=(const WordOptionsScope&) = delete;

    QdPDF2WordOptions* wordOptions() { return options_.wordOptions.get(); }
    // For a document, which puts them in force for each part it writes.
    const QdPDFOptions* options() const { return &options_; }

private:
    QdPDFOptions options_;
    QdDocxWriteContext context_{&options_, 0};
    QdDocxWriteContext::Scope inForce_{context_};
};
