// Documents opened from bytes written to a temporary file.
#pragma once

#include <memory>
#include <string>

#include "TestFiles.h"
#include "pdf/reader/PdfCoreDocument.h"

// Opens the bytes as file `name` of the folder; passwords may be null.
inline std::unique_ptr<PdfCoreDocument> openDocument(const TemporaryFolder& folder, const std::string& bytes,
                                                     const char* ownerPassword = nullptr,
                                                     const char* userPassword = nullptr,
                                                     const std::string& name = "test.pdf") {
    const std::filesystem::path path = folder / name;
    writeFile(path, bytes);
    auto document = std::make_unique<PdfCoreDocument>();
    const PdfByteString owner(ownerPassword ? ownerPassword : "");
    const PdfByteString user(userPassword ? userPassword : "");
    document->initWithFileName(std::make_unique<PdfByteString>(path.c_str()), ownerPassword ? &owner : nullptr,
                               userPassword ? &user : nullptr, nullptr);
    return document;
}

// A sound catalog (object 1), page tree (2) and its one page (3).
inline constexpr const char* kOnePageCatalog = "<</Type /Catalog /Pages 2 0 R>>";
inline constexpr const char* kOnePageTree = "<</Type /Pages /Kids [3 0 R] /Count 1>>";
inline constexpr const char* kOnePage = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 100]>>";
