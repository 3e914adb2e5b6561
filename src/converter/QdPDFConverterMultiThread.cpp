/*
 * Converts a PDF page by page on several threads and reports the outcome to a delegate. A request
 * claims the single run slot, puts its options in the shared context and goes on in a detached
 * thread or on the calling one. The run checks the path, opens the document, turns the wanted
 * pages into a queue and lets workers take from it, while finished pages are appended to the
 * output. The result then passes through one closing step, which stores it, frees the slot and
 * tells the delegate. Cancelling sets a flag shared with the exporter; destruction waits for the
 * background threads.
 */
#include "converter/QdPDFConverterMultiThread.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "converter/QdPDFConverterMultiThreadDelegate.h"
#include "converter/QdPDFExporter.h"
#include "converter/QdPageRange.h"
#include "converter/QdPageTaskQueue.h"
#include "docx/model/QdConversionContext.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdDiagnostics.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"

namespace {

constexpr const char* kCMapConfiguration = "/Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile";

constexpr const char* kMissingFileMessage = "The PDF file does not exist.";
constexpr const char* kFolderMessage = "The path is a folder, not a PDF file.";
constexpr const char* kNamedPipeMessage = "The path is a named pipe, not a PDF file.";
constexpr const char* kSocketMessage = "The path is a socket, not a PDF file.";
constexpr const char* kDeviceMessage = "The path is a device, not a PDF file.";
constexpr const char* kCannotOpenMessage = "The PDF document cannot be opened.";
constexpr const char* kCancelledMessage = "PDF conversion has been canceled.";
constexpr const char* kNoValidPagesMessage = "No valid pages to convert.";
constexpr const char* kNoConfigurationMessage = "The CMap configuration file is missing.";
// Ends in a colon and a space because the constructor appends the path it looked for.
constexpr const char* kMissingConfigurationMessage = "The CMap configuration file is missing: ";
constexpr const char* kCannotCreateOutputMessage = "The output document cannot be created.";
constexpr const char* kCannotWriteOutputMessage = "The output document cannot be written.";
constexpr const char* kMissingPagesMessage = "The output document is missing pages.";
constexpr const char* kCannotStartThreadMessage = "The conversion thread cannot be started.";
constexpr const char* kConversionErrorMessage = "The PDF document cannot be converted.";

// The delegate receives at most this many bytes of message.
constexpr size_t kMaxMessageBytes = 1023;
// Room for the page numbers of the failed-pages sentence, so that the other
// sentences still fit beside it.
constexpr size_t kFailedPagesBudget = 800;

// Lists page numbers while they fit the budget, then counts the rest. Pages 2, 5 and 9 give
// "Failed to convert pages: 2, 5, 9."; numbers left out end the text with " and 40 more." instead.
// The caller passes at least one page.
std::string failedPagesMessage(const std::vector<int32_t>& pages) {
    std::string text = pages.size() == 1 ? "Failed to convert page: " : "Failed to convert pages: ";
    size_t listed = 0;
    for (; listed < pages.size(); ++listed) {
        const std::string item = (listed > 0 ? ", " : "") + std::to_string(pages[listed]);
        // The test comes before the append and includes the separator, so a number is never cut in
        // half: 797 bytes of text plus ", 12" would make 801, and the list stops.
        if (text.size() + item.size() > kFailedPagesBudget) break;
        text += item;
    }
    if (listed < pages.size()) text += " and " + std::to_string(pages.size() - listed) + " more";
    return text + ".";
}

void appendSentence(std::string& message, const std::string& sentence) {
    if (!message.empty()) message += " ";
    message += sentence;
}

std::string messageOrDefault(std::string message, const char* fallback) {
    return message.empty() ? fallback : message;
}

// Why a path that is there and no folder is still no file to read: a named
// pipe would wait for a writer, a device may never end. Null for a regular
// file, and for one that cannot be looked at, which opening reports.
const char* notAFileMessage(const QdString* path) {
    struct stat status;
    // stat follows symbolic links, so a link to a regular file passes, and a link to a pipe is
    // reported as a pipe.
    if (stat(path->UTF8String(), &status) != 0 || S_ISREG(status.st_mode)) return nullptr;
    if (S_ISFIFO(status.st_mode)) return kNamedPipeMessage;
    if (S_ISSOCK(status.st_mode)) return kSocketMessage;
    return kDeviceMessage;
}

QdConversionResult ended(QdConversionStatus status, std::string message) {
    QdConversionResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

// An encrypted document that did not open wants a password, or another one.
QdConversionResult openingFailure(const QdPdfDocument& document, bool passwordGiven) {
    if (document.errorCode() != PdfOpenEncrypted) return ended(QdConversionStatus::Unreadable, kCannotOpenMessage);
    // The text is the same in both cases; the status alone tells the client whether to ask for a
    // password or to ask again.
    return ended(passwordGiven ? QdConversionStatus::WrongPassword : QdConversionStatus::NeedsPassword,
                 kCannotOpenMessage);
}

template <class Object>
QdRef<Object> retained(const Object* object) {
    // Callers pass pointers to const while a run holds references to the non-const type, hence the
    // cast.
    return QdRef<Object>::retain(const_cast<Object*>(object));
}

// Cut to kMaxMessageBytes without splitting a UTF-8 sequence.
std::string fittedMessage(std::string message) {
    message.resize(utf8PrefixLength(message.data(), message.size(), kMaxMessageBytes));
    return message;
}

// A step of the exporter on a page worker: an exception must not end the
// process, it fails the step.
template <class Step>
bool guarded(int32_t pageNumber, Step step) {
    try {
        // A step that returns false and one that throws look the same to the caller, so both get
        // the same failure handling.
        return step();
    } catch (const std::exception& error) {
        debugLog("Failed to convert page: %d (%s)", pageNumber, error.what());
        return false;
    }
}

}  // namespace

// What one run needs, carried to the thread that performs it. The strings and the page list are
// held by reference, so a background run can use them after the request has returned. The exporter
// and the options are plain pointers, which the client must keep valid until the run has ended.
struct QdPDFConverterMultiThread::RunArguments {
    QdPDFExporter* exporter;
    QdRef<QdString> sourcePath;
    QdRef<QdString> password;
    // Either the page numbers or a range text to read against the document.
    QdRef<QdArray> pageList;
    QdRef<QdString> pageRange;
    QdRef<QdString> outputFormat;
    QdRef<QdString> outputPath;
    QdPDFOptions* options;
};

// Sets up the font configuration without failing. A missing path or file is only noted in
// configurationError_, and convertDocument returns that note as the result when there are no
// global parameters. If those already exist, the note has no effect.
QdPDFConverterMultiThread::QdPDFConverterMultiThread(QdPDFConverterMultiThreadDelegate* delegate)
    : delegate_(delegate) {
    QdAutoReleasePoolScope pool;
    QdString* path = pathInProgramFolder(QdString::stringWithUTF8String(kCMapConfiguration));
    // Held as a member because each document a run opens is given this path again.
    strMapFile_ = QdRef<QdString>::retain(path);
    if (!path || !path->hasText()) {
        configurationError_ = kNoConfigurationMessage;
        return;
    }
    if (!fileExistsAtPath(path)) {
        configurationError_ = kMissingConfigurationMessage + std::string(path->UTF8String());
        return;
    }
    // The font code's loader gives the store its glyph names and CMaps:
    // without it text known only by glyph names or CIDs is lost.
    QdPdfInitializeGlobalParams(path->UTF8String(), &PdfFontMapLoader::instance());
}

// Background threads are detached and use this object up to their last lock, so it must outlive
// them: the active run is cancelled first, then the count has to reach zero. A run on the calling
// thread is not counted.
QdPDFConverterMultiThread::~QdPDFConverterMultiThread() {
    stopConversionIfNeed();
    std::unique_lock<std::mutex> lock(threadsMutex_);
    threadsEnded_.wait(lock, [this] { return activeThreads_ == 0; });
}

// Returns as soon as the thread is launched; the outcome arrives through the delegate.
void QdPDFConverterMultiThread::convertPDF(QdPDFExporter* exporter, const QdString* sourcePath,
                                           const QdString* password, const QdArray* pageList,
                                           const QdString* outputFormat, const QdString* outputPath,
                                           QdPDFOptions* options) {
    _convertPDF(exporter, sourcePath, password, pageList, outputFormat, outputPath, options, true);
}

void QdPDFConverterMultiThread::_convertPDF(QdPDFExporter* exporter, const QdString* sourcePath,
                                            const QdString* password, const QdArray* pageList,
                                            const QdString* outputFormat, const QdString* outputPath,
                                            QdPDFOptions* options, bool background) {
    // The empty braces leave the range text unset, so convertDocument uses the page list as given.
    start({exporter,
           retained(sourcePath),
           retained(password),
           retained(pageList),
           {},
           retained(outputFormat),
           retained(outputPath),
           options},
          background);
}

void QdPDFConverterMultiThread::convertPDFPageRange(QdPDFExporter* exporter, const QdString* sourcePath,
                                                    const QdString* password, const QdString* pageRange,
                                                    const QdString* outputFormat, const QdString* outputPath,
                                                    QdPDFOptions* options) {
    // Here the page list stays unset and the text is kept, because it can be read only once the
    // document is open and its page count known.
    start({exporter,
           retained(sourcePath),
           retained(password),
           {},
           retained(pageRange),
           retained(outputFormat),
           retained(outputPath),
           options},
          true);
}

// Returns a copy, since endRun may replace the stored result from another thread. While a run is
// active this is still the result of the one before.
QdConversionResult QdPDFConverterMultiThread::result() const {
    std::lock_guard<std::mutex> lock(resultMutex_);
    return result_;
}

// A request without an exporter or a source path, or one made during a run, is dropped without a
// call to the delegate.
void QdPDFConverterMultiThread::start(RunArguments arguments, bool background) {
    if (!arguments.exporter || !arguments.sourcePath) return;
    // The exchange tests and claims the slot in one step, so of two requests made at once only one
    // goes on.
    if (isRunning_.exchange(true)) {
        debugLog("Already converting, ignore new request.");
        return;
    }
    // Written only after the slot is claimed, so that an ignored request leaves the values of the
    // active run alone.
    sourcePath_ = arguments.sourcePath;
    password_ = arguments.password;
    pageList_ = arguments.pageList;
    outputFormat_ = arguments.outputFormat;
    outputPath_ = arguments.outputPath;
    options_ = arguments.options;
    // Cleared before the delegate hears of the start, so that an earlier cancel does not carry
    // over, while a stop requested inside didStartConversion still counts for this run.
    isCancelled_.store(false);
    // No run reads the context now, so it may be replaced.
    QdConversionContext::resetSharedContext();
    QdConversionContext::sharedContext()->options = options_;

    delegate_->didStartConversion(this, 1, "");

    auto owned = std::make_unique<RunArguments>(std::move(arguments));
    if (background) {
        startBackgroundThread(std::move(owned));
    } else {
        // The calling thread is occupied until the run ends, and didEndConversion arrives before
        // the request returns.
        QdAutoReleasePoolScope pool;
        _runConvertPDF(*owned);
    }
}

// Sets the flag the run looks at between pages, then passes the stop on to the exporter if one is
// registered. The lock is held during that call so that the run cannot unregister the exporter,
// and the client then free it, halfway through. There is no wait for the run to end.
void QdPDFConverterMultiThread::stopConversionIfNeed() {
    isCancelled_.store(true);
    std::lock_guard<std::mutex> lock(exporterMutex_);
    if (exporterInUse_) exporterInUse_->stopConvertPDF();
}

void QdPDFConverterMultiThread::startBackgroundThread(std::unique_ptr<RunArguments> arguments) {
    {
        // Counted before the thread exists. If the thread counted itself, the destructor could see
        // zero and finish while the thread was still starting.
        std::lock_guard<std::mutex> lock(threadsMutex_);
        ++activeThreads_;
    }
    try {
        std::thread(&QdPDFConverterMultiThread::convertPDFThreadProc, this, std::move(arguments)).detach();
        return;
    } catch (const std::system_error& error) {
        debugLog("Thread creation failed: %s", error.what());
    }
    {
        // No thread will take back the count, so it is done here. The run is then closed like any
        // other, which frees the slot and informs the delegate.
        std::lock_guard<std::mutex> lock(threadsMutex_);
        --activeThreads_;
        threadsEnded_.notify_all();
    }
    endRun(ended(QdConversionStatus::Failed, kCannotStartThreadMessage));
}

void QdPDFConverterMultiThread::convertPDFThreadProc(std::unique_ptr<RunArguments> arguments) {
    {
        QdAutoReleasePoolScope pool;
        _runConvertPDF(*arguments);
    }
    // Released while the count still holds the destructor back, as is the pool above.
    arguments.reset();
    std::lock_guard<std::mutex> lock(threadsMutex_);
    --activeThreads_;
    // Notified with the mutex still locked: the waiting destructor cannot go on and destroy the
    // condition variable until this thread lets go. Nothing of the object may be used after that.
    threadsEnded_.notify_all();
}

// An exception from the conversion becomes a Failed result, so endRun still frees the slot. By
// then convertDocument has unwound: its workers are joined and its document is gone before the
// delegate hears of the end.
void QdPDFConverterMultiThread::_runConvertPDF(const RunArguments& arguments) {
    QdConversionResult result;
    try {
        result = convertDocument(arguments);
    } catch (const std::exception& error) {
        debugLog("Conversion failed: %s", error.what());
        result = ended(QdConversionStatus::Failed, kConversionErrorMessage);
    }
    endRun(std::move(result));
}

// Checks the path before opening anything, and opens the document before touching the exporter, so
// a file that cannot be read starts no output.
QdConversionResult QdPDFConverterMultiThread::convertDocument(const RunArguments& arguments) {
    if (!globalParams()) {
        return ended(QdConversionStatus::Failed, messageOrDefault(configurationError_, kNoConfigurationMessage));
    }
    bool isFolder = false;
    if (!fileExistsAtPath(arguments.sourcePath.get(), &isFolder)) {
        return ended(QdConversionStatus::Unreadable, kMissingFileMessage);
    }
    if (isFolder) return ended(QdConversionStatus::Unreadable, kFolderMessage);
    if (const char* message = notAFileMessage(arguments.sourcePath.get())) {
        return ended(QdConversionStatus::Unreadable, message);
    }
    QdPdfDocument document(arguments.sourcePath.get(), strMapFile_.get(), arguments.password.get(),
                           arguments.password.get());
    // Only a null reference counts as no password. A client that passes any string gets
    // WrongPassword, not NeedsPassword, for an encrypted document that does not open.
    if (!document.isOk()) return openingFailure(document, arguments.password.get() != nullptr);

    QdRef<QdArray> pageList = arguments.pageList;
    if (arguments.pageRange) {
        std::vector<int32_t> pages;
        std::string reason;
        if (parsePageRange(arguments.pageRange->UTF8String(), pages, document.getPageCount(), &reason) !=
            QdPageRangeAccepted) {
            // The message stays the general one; the parser's own reason travels separately in
            // pageRangeError.
            QdConversionResult result = ended(QdConversionStatus::NoValidPages, kNoValidPagesMessage);
            result.pageRangeError = reason;
            return result;
        }
        pageList = retained(pageListWithPages(pages));
    }
    QdConversionResult result = _startConvertPDFQueue(arguments, &document, pageList.get());
    // Looked at last, when the workers have ended. A cancel replaces status and message even if
    // the pages were all done, but the page total and the failed pages stay in the result.
    if (isCancelled_.load()) {
        result.status = QdConversionStatus::Cancelled;
        result.message = kCancelledMessage;
    }
    return result;
}

// Takes the exporter through its order of calls: cancel handle, convertPDFBegin, the pages,
// convertPDFEnd. If the beginning fails, the end is not called. The workers hold a pointer to the
// queue on this stack frame, so they must be finished before the method returns.
QdConversionResult QdPDFConverterMultiThread::_startConvertPDFQueue(const RunArguments& arguments,
                                                                    QdPdfDocument* document, const QdArray* pageList) {
    QdPageTaskQueue queue(pageList, document->getPageCount());
    if (queue.total() == 0) return ended(QdConversionStatus::NoValidPages, kNoValidPagesMessage);

    QdPDFExporter* exporter = arguments.exporter;
    // The total is captured by value because the handle stays with the exporter, while the queue
    // ends with this method.
    exporter->setCancelHandle(QdCancelHandle(&isCancelled_, [this, exporter, total = queue.total()](bool succeeded) {
        reportPageProgress(exporter, total, succeeded);
    }));
    // This deleter frees nothing. It only clears the registration, so that leaving by an early
    // return or an exception also unregisters the exporter.
    auto clearInUse = [this](QdPDFExporter*) { setExporterInUse(nullptr); };
    std::unique_ptr<QdPDFExporter, decltype(clearInUse)> inUse(exporter, clearInUse);
    setExporterInUse(exporter);
    if (!exporter->convertPDFBegin(arguments.outputFormat.get(), arguments.outputPath.get(), queue.total())) {
        QdConversionResult result =
            ended(QdConversionStatus::Failed, messageOrDefault(exporter->failureMessage(), kCannotCreateOutputMessage));
        result.pageTotal = queue.total();
        return result;
    }

    // Without options, the worker count of a default record applies.
    const int32_t threadMax = arguments.options ? arguments.options->threadMax : QdPDFOptions().threadMax;
    runWorkers(exporter, document, &queue, threadMax);
    bool complete = true;
    // After a cancel the output is closed as it stands: remaining pages are not skipped, the
    // delegate gets no willSaveDocument, and complete stays true, so no missing pages are
    // reported.
    if (!isCancelled_.load()) {
        // Pages no worker took are marked as skipped before the last append. The exporter's
        // position is one above the ordinal, so ordinal 4 is skipped as 5.
        for (const PageTask& task : queue.abandonRemaining()) exporter->skipFailedPage(task.ordinal + 1);
        exporter->appendFinishedPages();
        complete = exporter->appendedPageCount() >= queue.total();
        delegate_->willSaveDocument(this);
    }
    // Unregistered before the output is closed, so a stop that arrives during convertPDFEnd sets
    // the flag but no longer calls into the exporter.
    inUse.reset();
    const bool finished = exporter->convertPDFEnd();

    QdConversionResult result;
    result.pageTotal = queue.total();
    result.failedPages = queue.failedPages();
    if (!result.failedPages.empty()) appendSentence(result.message, failedPagesMessage(result.failedPages));
    if (!complete) appendSentence(result.message, kMissingPagesMessage);
    if (!finished) {
        appendSentence(result.message, messageOrDefault(exporter->failureMessage(), kCannotWriteOutputMessage));
    }
    // A failed close outweighs everything else. Otherwise an empty message means success, and any
    // sentence collected above means PagesFailed: one bad page out of ten still gives an output,
    // with "Failed to convert page: 4." as its message.
    result.status = !finished                ? QdConversionStatus::Failed
                    : result.message.empty() ? QdConversionStatus::Converted
                                             : QdConversionStatus::PagesFailed;
    return result;
}

// The document itself waits here while the workers run: the first worker
// reads its pages, and only the others open clones, which cost a document's
// memory each. Opening a clone reads nothing that reading pages changes.
void QdPDFConverterMultiThread::runWorkers(QdPDFExporter* exporter, QdPdfDocument* document, QdPageTaskQueue* queue,
                                           int32_t threadMax) {
    // At least one worker, and never more than there are pages: a request for 0 becomes 1, and a
    // document range of 2 pages gets at most 2.
    const int32_t count = std::min(std::clamp(threadMax, 1, kMaxWorkerThreads), queue->total());
    // A std::jthread joins when destroyed, so leaving this method in any way waits for the
    // workers, which use the caller's queue and document.
    std::vector<std::jthread> workers;
    workers.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        try {
            workers.emplace_back(&QdPDFConverterMultiThread::_convertPageWorker, this, exporter, document, i > 0,
                                 queue);
        } catch (const std::system_error& error) {
            // The workers already running take the whole queue.
            debugLog("Thread creation failed: %s", error.what());
            // If not even the first thread started, the pages stay in the queue and the caller
            // skips them.
            break;
        }
    }
}

// Takes one page after another until the queue gives none. A worker asks for the next page only
// when its last is done, so a slow page does not hold up a fixed share of others.
void QdPDFConverterMultiThread::_convertPageWorker(QdPDFExporter* exporter, QdPdfDocument* document, bool onClone,
                                                   QdPageTaskQueue* queue) {
    QdAutoReleasePoolScope pool;
    std::unique_ptr<QdPdfDocument> clone;
    if (onClone) {
        try {
            clone = document->clone();
        } catch (const std::exception& error) {
            debugLog("Cannot clone the document: %s", error.what());
        }
        // The other workers take this one's share.
        if (!clone || !clone->isOk()) return;
    }
    QdPdfDocument* pages = onClone ? clone.get() : document;

    const QdCancelHandle& cancel = exporter->cancelHandle();
    while (const std::optional<PageTask> task = queue->take(cancel)) {
        const bool converted = guarded(task->pageNumber, [&] { return convertPage(exporter, pages, *task); });
        // A page interrupted by a cancel is not recorded as failed. Settling comes before the
        // progress report, so that the report's count includes pages this step lets through.
        if (!converted && !isCancelled_.load()) settleFailedPage(exporter, queue, *task);
        cancel.reportPageDone(converted);
    }
}

// Gives false for a page that cannot be read, is not in order or is refused by the exporter; the
// worker then settles it. The pool belongs to one page, so temporary objects do not pile up over
// the worker's whole life.
bool QdPDFConverterMultiThread::convertPage(QdPDFExporter* exporter, QdPdfDocument* document, const PageTask& task) {
    QdAutoReleasePoolScope pool;
    PdfPageObject* page = document->getPage(task.pageNumber);
    if (!page) {
        debugLog("Cannot read page: %d", task.pageNumber);
        return false;
    }
    // The document keeps the page, so the guard hands it back with releasePage instead of deleting
    // it. Declared after the pool, it runs before the pool is emptied.
    auto release = [document, &task](PdfPageObject*) { document->releasePage(task.pageNumber); };
    const std::unique_ptr<PdfPageObject, decltype(release)> loaded(page, release);
    if (!page->isOk()) return false;
    if (!exporter->convertPDFPage(page, task.pageNumber, task.ordinal + 1, task.total, exporter->cancelHandle())) {
        return false;
    }
    exporter->appendFinishedPages();
    return true;
}

// Notes the page for the final message first, then has the exporter skip its place and append what
// is finished. The outcome of guarded is dropped, since the page already counts as failed.
void QdPDFConverterMultiThread::settleFailedPage(QdPDFExporter* exporter, QdPageTaskQueue* queue,
                                                 const PageTask& task) {
    debugLog("Failed to convert page: %d", task.pageNumber);
    queue->recordFailure(task.pageNumber);
    guarded(task.pageNumber, [&] {
        exporter->skipFailedPage(task.ordinal + 1);
        return exporter->appendFinishedPages();
    });
}

// Workers report from their own threads; the lock gives the delegate one progress call at a time
// and keeps the count read and the call together.
void QdPDFConverterMultiThread::reportPageProgress(QdPDFExporter* exporter, int32_t total, bool pageSucceeded) {
    std::lock_guard<std::mutex> lock(progressMutex_);
    delegate_->didConvertPage(this, exporter->appendedPageCount(), total, pageSucceeded, "");
}

// The order matters: the result is stored and the slot freed before the delegate is told, so that
// it can read result() and request the next run from inside didEndConversion.
void QdPDFConverterMultiThread::endRun(QdConversionResult result) {
    result.message = fittedMessage(std::move(result.message));
    const bool converted = result.converted();
    // Copied because the result is moved away below, and a new run could replace the stored one
    // while the delegate still reads the text.
    const std::string message = result.message;
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        result_ = std::move(result);
    }
    // The client may free the options once the run has ended.
    QdConversionContext::resetSharedContext();
    isRunning_.store(false);
    delegate_->didEndConversion(this, converted, message.c_str());
}

// Uses the same lock as stopConversionIfNeed, so clearing waits for a stop call in progress, and
// no later one reaches the exporter.
void QdPDFConverterMultiThread::setExporterInUse(QdPDFExporter* exporter) {
    std::lock_guard<std::mutex> lock(exporterMutex_);
    exporterInUse_ = exporter;
}
