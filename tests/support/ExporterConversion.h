// What a converter test converts with, set up as the front ends set it up:
// the run's options handed to the exporter and to every run, and a delegate
// that records the callbacks. A fixture derives from it to keep the names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingDelegate.h"
#include "converter/QdDocxPDFExporter.h"
#include "converter/QdPDFConverterMultiThread.h"
#include "converter/QdPageRange.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdString.h"

class ExporterConversion {
public:
    ExporterConversion() : converter(&delegate) { exporter.options = &options; }

    // Converts the pages (1-based, in output order) of the source into the
    // output in the format ("docx", "txt", "html") and waits for the end.
    void convert(const std::filesystem::path& source, const std::vector<int32_t>& pages, const char* format,
                 const std::filesystem::path& output) {
        converter.convertPDF(&exporter, QdString::stringWithUTF8String(source.c_str()), nullptr,
                             pageListWithPages(pages), QdString::stringWithUTF8String(format),
                             QdString::stringWithUTF8String(output.c_str()), &options);
        ASSERT_TRUE(delegate.waitForEnds());
    }

    RecordingDelegate delegate;
    QdPDFOptions options;
    QdDocxPDFExporter exporter;
    // Also makes the reader's configuration store, once per process.
    QdPDFConverterMultiThread converter;
};
