/*
 * Turns the converter's callbacks into one blocking call per input. convert clears the last run's
 * state, starts the converter and sleeps in waitForEnd until didEndConversion stores the result
 * under endMutex_. Meanwhile page callbacks feed the progress bar and an atomic count of converted
 * pages. The result then becomes an exit code and message, completed from the exporter and that
 * count.
 */
#include "cli/QdCommandLineConverter.h"

#include <chrono>

#include "cli/QdProgressBar.h"
#include "converter/QdDocxPDFExporter.h"
#include "foundation/QdAutoReleasePool.h"

namespace {

// How often the wait for a run's end looks for an interruption.
constexpr std::chrono::milliseconds kInterruptPoll{100};

QdString* text(const std::string& value) {
    return QdString::stringWithUTF8String(value.c_str());
}

QdFileOutcome failure(QdExitCode exitCode, std::string message) {
    QdFileOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.message = std::move(message);
    return outcome;
}

std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Fills only the exit code and message of a failure; convert adds the page counts and notices
// afterwards.
QdFileOutcome outcomeOfResult(const QdConversionResult& result, const std::string& pageRange) {
    switch (result.status) {
        case QdConversionStatus::Converted:
            return {};
        case QdConversionStatus::NeedsPassword:
            return failure(QdExitPasswordProblem, "The PDF document needs a password (--password).");
        case QdConversionStatus::WrongPassword:
            return failure(QdExitPasswordProblem, "The password does not open the PDF document.");
        case QdConversionStatus::NoValidPages:
            // A document without pages is no fault of the range.
            if (result.pageRangeError.empty()) break;
            return failure(QdExitBadUsage,
                           "the page range \"" + pageRange + "\" does not fit: " + result.pageRangeError);
        case QdConversionStatus::Unreadable:
        case QdConversionStatus::Cancelled:
        case QdConversionStatus::PagesFailed:
        case QdConversionStatus::Failed:
            break;
    }
    return failure(QdExitConversionFailed, result.message);
}

QdCommandLineConverter::QdCommandLineConverter(QdProgressBar* progress, const std::atomic<bool>* interrupted,
                                               std::unique_ptr<QdPDFOptions> options)
    : progress_(progress), interrupted_(interrupted), options_(std::move(options)), converter_(this) {}

QdFileOutcome QdCommandLineConverter::convert(const std::string& input, const std::string& outputPath,
                                              const QdCommandLineArguments& arguments) {
    QdAutoReleasePoolScope pool;
    QdDocxPDFExporter exporter;
    exporter.options = options_.get();
    {
        // Cleared before the start: ended_ is still true after an earlier run, and waitForEnd
        // would return at once with the old result.
        std::lock_guard<std::mutex> lock(endMutex_);
        ended_ = false;
    }
    pagesConverted_ = 0;
    // The page count is known once the converter has opened the document.
    progress_->start(fileName(input), 0);
    // A null password means none was given, so an empty one given by the user still goes in as a
    // string. The exporter lives in this stack frame, so the wait below must last until the run
    // has ended.
    converter_.convertPDFPageRange(&exporter, text(input), arguments.hasPassword ? text(arguments.password) : nullptr,
                                   text(arguments.pages), text(arguments.format), text(outputPath), options_.get());
    waitForEnd();
    progress_->finish();

    std::lock_guard<std::mutex> lock(endMutex_);
    QdFileOutcome outcome = outcomeOfResult(result_, arguments.pages);
    outcome.outputWritten = exporter.outputFinished();
    outcome.pagesConverted = pagesConverted_.load();
    outcome.pagesTotal = result_.pageTotal;
    outcome.notices = exporter.notices();
    return outcome;
}

void QdCommandLineConverter::waitForEnd() {
    std::unique_lock<std::mutex> lock(endMutex_);
    bool cancelled = false;
    while (!ended_) {
        endReached_.wait_for(lock, kInterruptPoll);
        if (cancelled || !interrupted_ || !interrupted_->load()) continue;
        cancelled = true;
        // didEndConversion needs this mutex, so it is free while the converter is told to stop. An
        // end that arrives in this gap is not lost, as the loop tests ended_ again after
        // relocking. The stop is requested once, and the cancelled run is still awaited.
        lock.unlock();
        converter_.stopConversionIfNeed();
        lock.lock();
    }
}

void QdCommandLineConverter::didStartConversion(QdPDFConverterMultiThread*, int32_t, const char*) {}

void QdCommandLineConverter::didEndConversion(QdPDFConverterMultiThread* converter, bool, const char*) {
    std::lock_guard<std::mutex> lock(endMutex_);
    ended_ = true;
    // Stored under the same lock as ended_, so a waiter that sees the end also sees its result.
    result_ = converter->result();
    endReached_.notify_all();
}

void QdCommandLineConverter::didConvertPage(QdPDFConverterMultiThread*, int32_t pagesDone, int32_t total,
                                            bool pageSucceeded, const char*) {
    // Failed pages move the bar but not this count: 10 pages with 2 failures leave 8.
    if (pageSucceeded) ++pagesConverted_;
    progress_->update(pagesDone, total);
}

void QdCommandLineConverter::willSaveDocument(QdPDFConverterMultiThread*) {
    progress_->saving();
}
