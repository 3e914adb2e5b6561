// Word options with a chosen layout mode for the length of a test: the
// fragment writers of DocxFragments.h attach their write context to every
// writer they make while the scope lasts, as the document attaches a page's
// context to the writer of its part; the one before comes back after.
#pragma once

#include "DocxFragments.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdPDFOptions.h"

class WordOptionsScope {
public:
    explicit WordOptionsScope(int layoutMode) : previous_(fragmentWriteContext) {
        options_.wordOptions->layoutMode = layoutMode;
        fragmentWriteContext = &context_;
    }
    ~WordOptionsScope() { fragmentWriteContext = previous_; }
    WordOptionsScope(const WordOptionsScope&) = delete;
    WordOptionsScope& operator=(const WordOptionsScope&) = delete;

    QdPDF2WordOptions* wordOptions() { return options_.wordOptions.get(); }
    // For a document, which makes each part's context with them.
    const QdPDFOptions* options() const { return &options_; }

private:
    QdPDFOptions options_;
    QdDocxWriteContext context_{&options_, 0};
    QdDocxWriteContext* previous_;
};
