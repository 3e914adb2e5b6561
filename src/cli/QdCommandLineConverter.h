// QdCommandLineConverter: converts the inputs of verdocta-convert one after
// another with the converter and the docx exporter that the desktop program
// uses, waiting for each run's end and showing its pages on the progress
// bar. It is the converter's delegate.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "QdCommandLineArguments.h"
#include "QdPDFConverterMultiThread.h"
#include "QdPDFConverterMultiThreadDelegate.h"

class QdProgressBar;

struct QdFileOutcome {
    QdExitCode exitCode = QdExitSuccess;
    // Why the conversion failed; empty on success.
    std::string message;
    // Whether a complete output is at the output path (also after a run that
    // failed only some pages).
    bool outputWritten = false;
    // Pages converted into the output, of the pages asked for.
    int32_t pagesConverted = 0;
    int32_t pagesTotal = 0;
};

// An input checked before its output is given a place.
struct QdCheckedInput {
    // Success when the input can be converted.
    QdFileOutcome outcome;
    // The pages to convert, in page order.
    std::vector<int32_t> pages;
};

class QdCommandLineConverter : public QdPDFConverterMultiThreadDelegate {
public:
    // Neither is owned. Once `interrupted` is set the running conversion is
    // cancelled.
    QdCommandLineConverter(QdProgressBar* progress, const std::atomic<bool>* interrupted);

    // Opens the input once before the converter does, to tell a folder, a
    // damaged file and a missing or wrong password (exit 3) apart, and reads
    // the page range against its page count (exit 2 when it does not fit).
    QdCheckedInput checkInput(const std::string& input, const QdCommandLineArguments& arguments);
    // Converts the pages of a checked input into `outputPath`.
    QdFileOutcome convert(const std::string& input, const std::vector<int32_t>& pages, const std::string& outputPath,
                          const QdCommandLineArguments& arguments);

    void didStartConversion(QdPDFConverterMultiThread* converter, int32_t status, const char* message) override;
    void didEndConversion(QdPDFConverterMultiThread* converter, bool success, const char* message) override;
    void didConvertPage(QdPDFConverterMultiThread* converter, int32_t pagesDone, int32_t total,
                        bool pageSucceeded, const char* message) override;
    void willSaveDocument(QdPDFConverterMultiThread* converter) override;

private:
    struct OpenedInput;

    OpenedInput openInput(const std::string& input, const QdCommandLineArguments& arguments);
    // Waits for the end callback, cancelling once interrupted.
    void waitForEnd();

    QdProgressBar* const progress_;
    const std::atomic<bool>* const interrupted_;
    std::mutex endMutex_;
    std::condition_variable endReached_;
    bool ended_ = false;
    bool success_ = false;
    std::atomic<int32_t> pagesConverted_{0};
    std::string endMessage_;
    // Last: its destructor waits for the run's thread, which calls back.
    QdPDFConverterMultiThread converter_;
};
