// How one run of the converter ended, as a value a front end can act on
// without knowing the reader: what kind of end it was, the pages that failed,
// and the message the delegate was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class QdConversionStatus {
    // Every page asked for is in the finished output.
    Converted,
    // The document is encrypted and no password was given.
    NeedsPassword,
    // The document is encrypted and the password given does not open it.
    WrongPassword,
    // Nothing at the path, a folder, or no PDF document the reader opens.
    Unreadable,
    // The page list or range names no page the document has; see
    // `pageRangeError`.
    NoValidPages,
    Cancelled,
    // The output is finished but lacks the pages in `failedPages`.
    PagesFailed,
    // The run could not go on: the CMap configuration is missing, or the
    // output could not be made or written.
    Failed,
};

struct QdConversionResult {
    QdConversionStatus status = QdConversionStatus::Failed;
    // Failed page numbers, ascending, each once; also kept when the output
    // failed after them.
    std::vector<int32_t> failedPages;
    // The valid pages the run was to convert; 0 until the document is open
    // and its pages are known.
    int32_t pageTotal = 0;
    // Why a page range text does not fit the document, in words a user
    // reads; empty unless the run was given a range and it did not fit.
    std::string pageRangeError;
    // The end message of the delegate: empty when converted.
    std::string message;

    bool converted() const { return status == QdConversionStatus::Converted; }
};
