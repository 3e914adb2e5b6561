// QdPDFConverterMultiThread: converts one PDF document at a time into one
// output document. It opens the document on a background thread of its own,
// queues the valid pages of the page list, lets up to sixteen page workers
// drive the exporter page by page (each on its own clone of the document),
// and reports start, progress, saving and end to its delegate.
//
// A run succeeds only when every valid page was converted and the exporter
// finished the output. Pages that fail are named in the end message; the
// pages after them are still joined in order. A run with no valid page fails
// before the exporter is started. How a run ended is also kept as a
// QdConversionResult, so that a front end tells a password problem from a
// damaged file without opening the document itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "converter/QdConversionResult.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdPDFConverterMultiThreadDelegate;
class QdPDFExporter;
class QdPDFOptions;
class QdPageTaskQueue;
class QdPdfDocument;
struct PageTask;

class QdPDFConverterMultiThread {
public:
    // The most page workers of one run, whatever the options ask for.
    static constexpr int32_t kMaxWorkerThreads = 16;

    // Also creates the PDF reader's configuration store from the CMap
    // configuration beside the program, once per process; without that file
    // every run ends Failed, its message naming the missing path. The
    // delegate is not owned and must not be null.
    explicit QdPDFConverterMultiThread(QdPDFConverterMultiThreadDelegate* delegate);
    // Cancels a running conversion and waits until its thread has ended;
    // never from one of the converter's own callbacks.
    ~QdPDFConverterMultiThread();
    QdPDFConverterMultiThread(const QdPDFConverterMultiThread&) = delete;
    QdPDFConverterMultiThread& operator=(const QdPDFConverterMultiThread&) = delete;

    // Starts converting on a background thread. Ignored, without any
    // callback, when the exporter or the source path is null or while a
    // conversion runs. The texts and the page list (QdNumber page numbers,
    // 1-based, in output order) are retained; the exporter and the options
    // must stay alive until didEndConversion. The password, when given,
    // serves as owner and user password. From acceptance to the end callback
    // the options are also those of the shared conversion context.
    void convertPDF(QdPDFExporter* exporter, const QdString* sourcePath, const QdString* password,
                    const QdArray* pageList, const QdString* outputFormat, const QdString* outputPath,
                    QdPDFOptions* options);
    // The same, on the calling thread when `background` is false: every
    // callback has then run when it returns.
    void _convertPDF(QdPDFExporter* exporter, const QdString* sourcePath, const QdString* password,
                     const QdArray* pageList, const QdString* outputFormat, const QdString* outputPath,
                     QdPDFOptions* options, bool background);
    // convertPDF with the pages as a range text ("All Pages", "1,5,3-12"),
    // read with parsePageRange against the page count once the document is
    // open: a range that does not fit ends the run NoValidPages, with the
    // reason in the result's pageRangeError.
    void convertPDFPageRange(QdPDFExporter* exporter, const QdString* sourcePath, const QdString* password,
                             const QdString* pageRange, const QdString* outputFormat, const QdString* outputPath,
                             QdPDFOptions* options);
    // Asks the running conversion to stop; callable from any thread at any
    // time, and it waits for nothing. Workers take no further page, the
    // long steps of the page in hand see the flag and stop early.
    void stopConversionIfNeed();

    bool isRunning() const { return isRunning_.load(); }
    // Stays set after a cancelled run until the next accepted conversion.
    bool isCancelled() const { return isCancelled_.load(); }
    // How the last run that ended went; set before its didEndConversion, so
    // the delegate may read it there.
    QdConversionResult result() const;

    // The arguments of the current or last accepted conversion; read them
    // only while no conversion is being started.
    const QdString* sourcePath() const { return sourcePath_.get(); }
    const QdString* password() const { return password_.get(); }
    const QdArray* pageList() const { return pageList_.get(); }
    const QdString* outputFormat() const { return outputFormat_.get(); }
    const QdString* outputPath() const { return outputPath_.get(); }
    QdPDFOptions* options() const { return options_; }
    // The CMap configuration file beside the program.
    const QdString* strMapFile() const { return strMapFile_.get(); }

    // Free for the client, which finds its row through them in every
    // callback; the converter only clears them at construction.
    char16_t clientTag[1024] = {};
    int32_t clientRow = 0;

private:
    struct RunArguments;

    void start(RunArguments arguments, bool background);
    void startBackgroundThread(std::unique_ptr<RunArguments> arguments);
    void convertPDFThreadProc(std::unique_ptr<RunArguments> arguments);
    void _runConvertPDF(const RunArguments& arguments);
    QdConversionResult convertDocument(const RunArguments& arguments);
    QdConversionResult _startConvertPDFQueue(const RunArguments& arguments, QdPdfDocument* document,
                                             const QdArray* pageList);
    void runWorkers(QdPDFExporter* exporter, QdPdfDocument* document, QdPageTaskQueue* queue, int32_t threadMax);
    // Reads the pages of the document itself, or of a clone of its own.
    void _convertPageWorker(QdPDFExporter* exporter, QdPdfDocument* document, bool onClone, QdPageTaskQueue* queue);
    bool convertPage(QdPDFExporter* exporter, QdPdfDocument* document, const PageTask& task);
    void settleFailedPage(QdPDFExporter* exporter, QdPageTaskQueue* queue, const PageTask& task);
    void reportPageProgress(QdPDFExporter* exporter, int32_t total, bool pageSucceeded);
    void endRun(QdConversionResult result);
    void setExporterInUse(QdPDFExporter* exporter);

    QdPDFConverterMultiThreadDelegate* const delegate_;
    QdRef<QdString> sourcePath_;
    QdRef<QdString> password_;
    QdRef<QdArray> pageList_;
    QdRef<QdString> strMapFile_;
    // Why the reader's configuration store could not be made; empty when
    // it was.
    std::string configurationError_;
    QdRef<QdString> outputFormat_;
    QdRef<QdString> outputPath_;
    QdPDFOptions* options_ = nullptr;
    std::atomic<bool> isRunning_{false};
    // Read by every long-running step through the run's QdCancelHandle,
    // which the exporter holds.
    std::atomic<bool> isCancelled_{false};

    // Guards the exporter between the begin and end steps, so that a stop
    // request never reaches an exporter that the client may free.
    std::mutex exporterMutex_;
    QdPDFExporter* exporterInUse_ = nullptr;

    mutable std::mutex resultMutex_;
    QdConversionResult result_;

    // Page callbacks one at a time, so that the pages done never go back.
    std::mutex progressMutex_;

    // Background threads still running, awaited by the destructor.
    std::mutex threadsMutex_;
    std::condition_variable threadsEnded_;
    int32_t activeThreads_ = 0;
};
