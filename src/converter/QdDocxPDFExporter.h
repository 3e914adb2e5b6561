// QdDocxPDFExporter: the exporter of .docx and text output. It owns the
// output document of one run, has one page parser per page build the page
// model, writes each model into its own part file, joins the parts in
// position order as they become ready, and finishes the package at the end.
//
// One exporter serves one run at a time; the front end gives it the run's
// options before handing it to the converter. With OCR on, each page is
// recognised from a picture of it instead of read from its content; the run
// fails at the begin step when language data it needs is missing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "converter/QdPDFExporter.h"

class QdDocxDocument;

class QdDocxPDFExporter : public QdPDFExporter {
public:
    QdDocxPDFExporter();
    // A document left unfinished (a cancelled run, or one whose end step
    // never came) is discarded with its work folder.
    ~QdDocxPDFExporter() override;

    int32_t writtenPageCount() override;
    int32_t appendedPageCount() override;
    bool appendFinishedPages() override;
    // Discards a document left from an earlier run, makes the output
    // document and its work folder, and installs the system's text measurer.
    bool convertPDFBegin(const QdString* format, const QdString* outputPath, int32_t pageTotal) override;
    // False when the page is missing or not ok, a picture, its thumbnail
    // or its part could not be written, its thumbnail could not be
    // rendered, or the run was cancelled meanwhile.
    bool convertPDFPage(PdfPageObject* page, int32_t pageNumber, int32_t position, int32_t total,
                        const QdCancelHandle& cancel) override;
    void skipFailedPage(int32_t position) override;
    // Completes the main part and finishes the package. After a cancel the
    // document is discarded with its work folder, and an output already at
    // the path stays as it was.
    bool convertPDFEnd() override;
    std::string failureMessage() override;

    // What the run met that the end message does not say: why pages failed
    // to be recognised, and a recognition engine mode that fell back. Each
    // text once, in the order first met; emptied by the begin step.
    std::vector<std::string> notices();

    // Whether the last end step put a complete output file in place.
    bool outputFinished() const { return outputFinished_; }
    // The output document between the begin and end steps; null otherwise.
    QdDocxDocument* document() const { return document_.get(); }

private:
    // The options given to the exporter, else those the front end put into
    // the shared conversion context; null: the defaults. The one place the
    // shared context is read: the document and the page parsers are handed
    // the answer.
    QdPDFOptions* runOptions() const;
    bool isOCREnabled() const;
    bool ensureMediaFolder();
    void addNotice(const std::string& notice);
    void discardDocument();
    void resetRunState();
    void completeMainPart();
    void setFailure(const std::string& message);
    void raisePageSize(float width, float height);
    // False, with the document's failure, when a picture of the page just
    // drawn could not be written.
    bool keepsItsPictures();
    // False when the page's thumbnail, which an HTML package with a
    // navigation bar needs, could not be made.
    bool writePageThumbnail(PdfPageObject* page, int32_t pageNumber, int32_t position);
    // The page numbers converted at the positions.
    std::vector<int32_t> pageNumbersAt(const std::vector<int32_t>& positions);

    std::unique_ptr<QdDocxDocument> document_;
    // Several workers raise the largest page size at once.
    std::mutex pageSizeMutex_;
    std::mutex failureMutex_;
    std::string failure_;
    bool outputFinished_ = false;
    std::mutex noticesMutex_;
    std::vector<std::string> notices_;
    std::mutex pageNumbersMutex_;
    std::map<int32_t, int32_t> pageNumbers_;
};
