// QdCommandLineConverter: converts the inputs of verdocta-convert one after
// another with the converter and the docx exporter that the desktop program
// uses, waiting for each run's end and showing its pages on the progress
// bar. It is the converter's delegate, and reads how each run ended from the
// converter's result: the document is opened by the converter alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/QdCommandLineArguments.h"
#include "converter/QdConversionResult.h"
#include "converter/QdPDFConverterMultiThread.h"
#include "converter/QdPDFConverterMultiThreadDelegate.h"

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
    // What the run met beyond its result: why pages failed recognition, an
    // engine mode that fell back.
    std::vector<std::string> notices;
};

// The exit code and message of a run's result: a password problem is 3, a
// page range the document cannot take is bad usage (2), any other failure 1.
// `pageRange` is the range the run was given, for the message.
QdFileOutcome outcomeOfResult(const QdConversionResult& result, const std::string& pageRange);

class QdCommandLineConverter : public QdPDFConverterMultiThreadDelegate {
public:
    // The progress bar and the flag are not owned; the options serve every
    // conversion. Once `interrupted` is set the running conversion is
    // cancelled.
    QdCommandLineConverter(QdProgressBar* progress, const std::atomic<bool>* interrupted,
                           std::unique_ptr<QdPDFOptions> options);

    // Converts the pages of the argument's range of the input into
    // `outputPath`.
    QdFileOutcome convert(const std::string& input, const std::string& outputPath,
                          const QdCommandLineArguments& arguments);

    void didStartConversion(QdPDFConverterMultiThread* converter, int32_t status, const char* message) override;
    void didEndConversion(QdPDFConverterMultiThread* converter, bool success, const char* message) override;
    void didConvertPage(QdPDFConverterMultiThread* converter, int32_t pagesDone, int32_t total, bool pageSucceeded,
                        const char* message) override;
    void willSaveDocument(QdPDFConverterMultiThread* converter) override;

private:
    // Waits for the end callback, cancelling once interrupted.
    void waitForEnd();

    QdProgressBar* const progress_;
    const std::atomic<bool>* const interrupted_;
    const std::unique_ptr<QdPDFOptions> options_;
    std::mutex endMutex_;
    std::condition_variable endReached_;
    bool ended_ = false;
    QdConversionResult result_;
    std::atomic<int32_t> pagesConverted_{0};
    // Last: its destructor waits for the run's thread, which calls back.
    QdPDFConverterMultiThread converter_;
};
