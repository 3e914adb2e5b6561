// QdPDFExporter: what the converter drives to turn the pages it hands over
// into one output document. One exporter serves one run: one begin step, one
// page step per page on the page workers, the in-order joining of finished
// pages, one end step.
//
// Calling order of the converter: setCancelHandle and convertPDFBegin on the
// document's thread; then, concurrently on the page workers, convertPDFPage
// for each page, appendFinishedPages after each page that succeeded,
// skipFailedPage and appendFinishedPages after each page that failed, and
// appendedPageCount after every page; convertPDFEnd once on the document's
// thread after every worker ended (also after a cancel); stopConvertPDF from
// any thread when the user cancels. An implementation guards its own page
// bookkeeping, which several workers reach at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/QdCancelHandle.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class PdfPageObject;
class QdPDFOptions;

class QdPDFExporter {
public:
    QdPDFExporter() = default;
    virtual ~QdPDFExporter();
    QdPDFExporter(const QdPDFExporter&) = delete;
    QdPDFExporter& operator=(const QdPDFExporter&) = delete;

    // Page parts produced so far.
    virtual int32_t writtenPageCount();
    // Leading positions, in position order, that are settled: their pages
    // are part of the output, or were given up through skipFailedPage.
    virtual int32_t appendedPageCount();
    // Appends every finished page that is next in position order, passing
    // over skipped positions; true when at least one was appended.
    virtual bool appendFinishedPages();
    // Prepares the output for `pageTotal` positions; false when it cannot be
    // made (failureMessage() may say why). Keeps the format and the path.
    virtual bool convertPDFBegin(const QdString* format, const QdString* outputPath, int32_t pageTotal);
    // Converts the page at its 1-based position among the `total` pages of
    // the run; true when the page's part exists. The page's steps stop early
    // once `cancel` is cancelled.
    virtual bool convertPDFPage(PdfPageObject* page, int32_t pageNumber, int32_t position, int32_t total,
                                const QdCancelHandle& cancel);
    // The position will never have a part: the join goes on past it.
    virtual void skipFailedPage(int32_t position);
    // Finishes the output; true when it is complete. Returns false at once,
    // leaving the output unfinished, when the run was cancelled.
    virtual bool convertPDFEnd();
    // Told that the user cancelled; the cancel flag is already set.
    virtual void stopConvertPDF();
    // Why the begin or end step failed; empty when there is nothing to say.
    virtual std::string failureMessage();

    // The converter's cancel handle of the run, set once before the begin
    // step so that no page step ever changes it; never cancelled until then.
    void setCancelHandle(QdCancelHandle handle) { cancelHandle_ = std::move(handle); }
    const QdCancelHandle& cancelHandle() const { return cancelHandle_; }
    bool isCancelled() const { return cancelHandle_.isCancelled(); }

    const QdString* format() const { return format_.get(); }
    const QdString* outputPath() const { return outputPath_.get(); }

    // The options of the run; set by the creator, not owned.
    QdPDFOptions* options = nullptr;

private:
    QdRef<QdString> format_;
    QdRef<QdString> outputPath_;
    QdCancelHandle cancelHandle_;
};
