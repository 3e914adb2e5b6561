// The objects a page parser works with, made for one file as the exporter
// makes them: the document, the output it writes into and the parser.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "converter/QdDocxPDFPageParser.h"
#include "docx/model/QdDocxDocument.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdString.h"
#include "pdf/scanner/QdPdfDocument.h"

// Opens `file` for a page parser writing `kind` ("docx" or "txt") into
// out.KIND in `folder`. The parser and its output go first: they hold on
// to the document they were made for. The parser borrows `cancel`; the
// output is made with `measurer`, which the page is built with. False when
// the document is not ok.
inline bool openForPageParser(const std::filesystem::path& file, const std::filesystem::path& folder,
                              const std::string& kind, const QdCancelHandle& cancel, QdPDFOptions* options,
                              std::unique_ptr<QdPdfDocument>& pdf, std::unique_ptr<QdDocxDocument>& output,
                              std::unique_ptr<QdDocxPDFPageParser>& parser,
                              const QdTextMeasurer& measurer = QdTextMeasurer::standIn()) {
    parser.reset();
    output.reset();
    pdf = std::make_unique<QdPdfDocument>(QdString::stringWithUTF8String(file.c_str()), nullptr, nullptr, nullptr);
    if (!pdf->isOk()) {
        ADD_FAILURE() << file << " does not open";
        return false;
    }
    const std::filesystem::path out = folder / ("out." + kind);
    output = std::make_unique<QdDocxDocument>(QdString::stringWithUTF8String(kind.c_str()),
                                              QdString::stringWithUTF8String(out.c_str()), 1, measurer);
    parser = std::make_unique<QdDocxPDFPageParser>(output.get(), cancel, options);
    return true;
}
