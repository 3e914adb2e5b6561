// What a front end learns of a PDF file before it converts it: whether the
// file opens with the password given, why not, and how many pages it has.
// The front ends ask here rather than the reader, whose types stay below the
// converter; the file is opened and closed again within the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class QdPdfFileStatus {
    // Read whole: the page count is the document's.
    Opened,
    // Nothing could be opened at the path.
    FileError,
    // No PDF, or one whose structure could not be rebuilt.
    Damaged,
    // The structure reads, the document catalog does not.
    BadCatalog,
    // Encrypted, and no password or a wrong one was given.
    NeedsPassword,
};

struct QdPdfFileCheck {
    QdPdfFileStatus status = QdPdfFileStatus::FileError;
    // 0 unless opened.
    int32_t pageCount = 0;

    bool opened() const { return status == QdPdfFileStatus::Opened; }
};

// Opens the file at the UTF-8 `path`, with `password` (as owner and as user
// password) when given: an empty password is a password.
QdPdfFileCheck checkPdfFile(const std::string& path, const std::optional<std::string>& password = std::nullopt);
