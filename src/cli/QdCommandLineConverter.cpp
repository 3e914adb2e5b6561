#include "QdCommandLineConverter.h"

#include <chrono>
#include <memory>
#include <vector>

#include "GlobalParams.h"
#include "PdfCoreDocument.h"
#include "QdAutoReleasePool.h"
#include "QdConversionContext.h"
#include "QdDocxPDFExporter.h"
#include "QdPDFOptions.h"
#include "QdPageRange.h"
#include "QdPdfDocument.h"
#include "QdProgressBar.h"

namespace {

// How often the wait for a run's end looks for an interruption.
constexpr std::chrono::milliseconds kInterruptPoll{100};

QdString* text(const std::string& value) { return QdString::stringWithUTF8String(value.c_str()); }

QdFileOutcome failure(QdExitCode exitCode, std::string message) { return {exitCode, std::move(message)}; }

std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

struct QdCommandLineConverter::OpenedInput {
    QdFileOutcome outcome;
    int32_t pageCount = 0;
};

QdCommandLineConverter::QdCommandLineConverter(QdProgressBar* progress, const std::atomic<bool>* interrupted)
    : progress_(progress), interrupted_(interrupted), converter_(this) {}

QdCheckedInput QdCommandLineConverter::checkInput(const std::string& input, const QdCommandLineArguments& arguments) {
    QdAutoReleasePoolScope pool;
    const OpenedInput opened = openInput(input, arguments);
    if (opened.outcome.exitCode != QdExitSuccess) return {opened.outcome, {}};
    QdCheckedInput checked;
    std::string reason;
    if (parsePageRange(arguments.pages.c_str(), checked.pages, opened.pageCount, &reason) != QdPageRangeAccepted) {
        checked.outcome = failure(QdExitBadUsage, "the page range \"" + arguments.pages + "\" does not fit: " + reason);
    }
    return checked;
}

// The converter's message does not tell a missing password from a damaged
// file.
QdCommandLineConverter::OpenedInput QdCommandLineConverter::openInput(const std::string& input,
                                                                      const QdCommandLineArguments& arguments) {
    if (!globalParams()) return {failure(QdExitConversionFailed, "The CMap configuration file is missing.")};
    bool isFolder = false;
    if (!fileExistsAtPath(text(input), &isFolder)) {
        return {failure(QdExitConversionFailed, "The PDF file does not exist.")};
    }
    if (isFolder) return {failure(QdExitConversionFailed, "The path is a folder, not a PDF file.")};
    const QdString* password = arguments.hasPassword ? text(arguments.password) : nullptr;
    const QdPdfDocument document(text(input), converter_.strMapFile(), password, password);
    if (document.isOk()) return {{}, document.getPageCount()};
    if (document.errorCode() != PdfOpenEncrypted) {
        return {failure(QdExitConversionFailed, "The PDF document cannot be opened.")};
    }
    return {failure(QdExitPasswordProblem, arguments.hasPassword
                                               ? "The password does not open the PDF document."
                                               : "The PDF document needs a password (--password).")};
}

QdFileOutcome QdCommandLineConverter::convert(const std::string& input, const std::vector<int32_t>& pages,
                                              const std::string& outputPath, const QdCommandLineArguments& arguments) {
    QdAutoReleasePoolScope pool;
    const std::unique_ptr<QdPDFOptions> options = arguments.makePDFOptions();
    QdConversionContext::resetSharedContext();
    QdConversionContext::sharedContext()->options = options.get();
    QdDocxPDFExporter exporter;
    exporter.options = options.get();
    {
        std::lock_guard<std::mutex> lock(endMutex_);
        ended_ = false;
    }
    pagesConverted_ = 0;
    progress_->start(fileName(input), static_cast<int32_t>(pages.size()));
    converter_.convertPDF(&exporter, text(input), arguments.hasPassword ? text(arguments.password) : nullptr,
                          pageListWithPages(pages), text(arguments.format), text(outputPath), options.get());
    waitForEnd();
    progress_->finish();
    QdConversionContext::resetSharedContext();

    std::lock_guard<std::mutex> lock(endMutex_);
    const int32_t total = static_cast<int32_t>(pages.size());
    return {success_ ? QdExitSuccess : QdExitConversionFailed, success_ ? "" : endMessage_,
            exporter.outputFinished(), pagesConverted_.load(), total};
}

void QdCommandLineConverter::waitForEnd() {
    std::unique_lock<std::mutex> lock(endMutex_);
    bool cancelled = false;
    while (!ended_) {
        endReached_.wait_for(lock, kInterruptPoll);
        if (cancelled || !interrupted_ || !interrupted_->load()) continue;
        cancelled = true;
        lock.unlock();
        converter_.stopConversionIfNeed();
        lock.lock();
    }
}

void QdCommandLineConverter::didStartConversion(QdPDFConverterMultiThread*, int32_t, const char*) {}

void QdCommandLineConverter::didEndConversion(QdPDFConverterMultiThread*, bool success, const char* message) {
    std::lock_guard<std::mutex> lock(endMutex_);
    ended_ = true;
    success_ = success;
    endMessage_ = message ? message : "";
    endReached_.notify_all();
}

void QdCommandLineConverter::didConvertPage(QdPDFConverterMultiThread*, int32_t pagesDone, int32_t total,
                                            bool pageSucceeded, const char*) {
    if (pageSucceeded) ++pagesConverted_;
    progress_->update(pagesDone, total);
}

void QdCommandLineConverter::willSaveDocument(QdPDFConverterMultiThread*) { progress_->saving(); }
