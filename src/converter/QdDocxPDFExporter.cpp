#include "converter/QdDocxPDFExporter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "converter/QdDocxPDFPageParser.h"
#include "converter/QdDocxPDFPageParserOCR.h"
#include "converter/QdSystemFontMeasurer.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdConversionContext.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxHTMLPackage.h"
#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdTextUtils.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "pdf/imagekit/QdPdfPageImage.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfPageObject.h"

namespace {

// The output kinds whose page layout runs in plain-text mode.
bool isPlainText(QdOutputKind kind) {
    return kind == QdOutputText || kind == QdOutputRTF || kind == QdOutputJSON || kind == QdOutputMarkdown;
}

// The kinds whose writers are built: .docx, text and HTML.
bool isAvailable(QdOutputKind kind) {
    return kind == QdOutputDocx || kind == QdOutputText || kind == QdOutputHTML;
}

std::string textOf(const PdfByteString* bytes) {
    return bytes ? std::string(bytes->data(), static_cast<size_t>(bytes->length())) : std::string();
}

std::string joinFailureMessage(const std::vector<int32_t>& pageNumbers) {
    std::string message = pageNumbers.size() == 1 ? "Failed to join page: " : "Failed to join pages: ";
    for (size_t i = 0; i < pageNumbers.size(); ++i) {
        message += (i > 0 ? ", " : "") + std::to_string(pageNumbers[i]);
    }
    return message + ".";
}

}  // namespace

QdDocxPDFExporter::QdDocxPDFExporter() = default;

QdDocxPDFExporter::~QdDocxPDFExporter() {
    discardDocument();
}

int32_t QdDocxPDFExporter::writtenPageCount() {
    return document_ ? document_->writtenPageCount() : 0;
}

int32_t QdDocxPDFExporter::appendedPageCount() {
    return document_ ? document_->appendedPageCount() : 0;
}

bool QdDocxPDFExporter::appendFinishedPages() {
    return document_ && document_->appendFinishedPages() > 0;
}

void QdDocxPDFExporter::skipFailedPage(int32_t position) {
    if (document_) document_->skipPage(position);
}

bool QdDocxPDFExporter::convertPDFBegin(const QdString* format, const QdString* outputPath, int32_t pageTotal) {
    discardDocument();
    resetRunState();
    // Recognition without its language data would give blank pages: the
    // run fails before any output or work folder exists.
    if (isOCREnabled()) {
        const QdPDFOCROptions defaults;
        const std::string missing = missingOCRDataMessage(options->ocrOptions ? *options->ocrOptions : defaults);
        if (!missing.empty()) {
            setFailure(missing);
            return false;
        }
    }
    // The pages are built and written with the installed fonts' measures.
    document_ = std::make_unique<QdDocxDocument>(format, outputPath, pageTotal, QdSystemFontMeasurer::shared());
    document_->options = runOptions();
    if (!isAvailable(document_->outputKind())) {
        setFailure(std::string("The output format \"") + (format ? format->UTF8String() : "") +
                   "\" is not available yet.");
        discardDocument();
        return false;
    }
    if (!document_->beginDocument()) {
        setFailure(document_->errorMessage());
        discardDocument();
        return false;
    }
    return true;
}

bool QdDocxPDFExporter::convertPDFPage(PdfPageObject* page, int32_t pageNumber, int32_t position, int32_t total,
                                       const QdCancelHandle& cancel) {
    if (!page || !page->isOk() || !document_) return false;
    {
        std::lock_guard<std::mutex> lock(pageNumbersMutex_);
        pageNumbers_[position] = pageNumber;
    }
    // What an earlier page of this thread lost is that page's business.
    QdPdfTakeImageWriteFailure();
    // The part is compressed once the page's model is gone, so that the
    // compressor's memory takes the model's place instead of adding to it.
    std::vector<int32_t> claimedParts;
    const bool isFirst = position < 2;
    const bool isLast = position >= total;
    const bool plain = isPlainText(document_->outputKind());
    bool written = false;
    if (isOCREnabled()) {
        if (!ensureMediaFolder()) return false;
        QdDocxPDFPageParserOCR parser(document_.get(), runOptions(), cancel);
        // A page that could not be rendered or recognised would pass for a
        // blank one: it fails, and the converter names it.
        const bool parsed = parser.parsePageOCR(page, position, isFirst, isLast, plain);
        if (!parsed && !parser.failureReason().empty()) addNotice(parser.failureReason());
        if (parser.engineModeFellBack()) {
            addNotice("The recognition engine mode " + std::to_string(parser.requestedEngineMode()) +
                      " needs models that are not installed; mode 1 was used.");
        }
        written = parsed && !cancel.isCancelled() && keepsItsPictures() &&
                  writePageThumbnail(page, pageNumber, position) && document_->writePage(parser.page, &claimedParts);
        if (written) raisePageSize(parser.cropBox.width, parser.cropBox.height);
    } else {
        QdDocxPDFPageParser parser(document_.get(), cancel, runOptions());
        // A page whose drawing failed part-way would lose content unnoticed:
        // it fails, and the converter names it.
        const bool parsed = parser.parsePage(page, position, isFirst, isLast, plain);
        written = parsed && !cancel.isCancelled() && keepsItsPictures() &&
                  writePageThumbnail(page, pageNumber, position) && document_->writePage(parser.page, &claimedParts);
        if (written) raisePageSize(parser.cropBox.width, parser.cropBox.height);
    }
    document_->compressParts(claimedParts);
    return written && !cancel.isCancelled();
}

// A picture whose file could not be written is missing from its page, and
// the disk that refused it will refuse the rest: the output fails, saying
// why, rather than be delivered without it.
bool QdDocxPDFExporter::keepsItsPictures() {
    const std::optional<QdPdfImageWriteFailure> failure = QdPdfTakeImageWriteFailure();
    if (!failure) return true;
    document_->recordFailure(withSystemReason("Cannot write the image " + failure->path, failure->error));
    return false;
}

// The navigation bar's picture of the page, rendered from the PDF file before
// the page's part is written: a page without its picture fails, so that the
// panel never refers to a file that is not there. A page that cannot be
// rendered is named, and so is one whose picture shows only part of it (its
// drawing took more than a page image may); a picture that cannot be
// written fails the output.
bool QdDocxPDFExporter::writePageThumbnail(PdfPageObject* page, int32_t pageNumber, int32_t position) {
    const QdPDFOptions* current = runOptions();
    if (document_->outputKind() != QdOutputHTML || !current || !current->wordOptions ||
        current->wordOptions->showNavigationBar <= 0) {
        return true;
    }
    const std::string folder = std::string(document_->workFolder()->UTF8String()) + "/tempMedia/thumbnails";
    errno = 0;
    if (!ensureDirectory(utf16FromUtf8(folder.data(), folder.size()).c_str())) {
        document_->recordFailure(withSystemReason("Cannot make " + folder, errno));
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/IMG_P%05d.JPEG", position);
    const std::string pdfPath = textOf(page->document()->fileName());
    const PdfByteString* owner = page->document()->ownerPassword();
    const std::string password = textOf(owner);
    QdPageImageFailure failure;
    if (SavePageImage((folder + name).c_str(), pdfPath.c_str(), pageNumber, owner ? password.c_str() : nullptr,
                      current->imageQuality, &failure)) {
        if (failure.incomplete)
            addNotice("The thumbnail of page " + std::to_string(pageNumber) + " is incomplete: " + failure.reason);
        return true;
    }
    if (failure.notWritten) {
        document_->recordFailure(withSystemReason("Cannot write the thumbnail " + folder + name, failure.writeError));
    } else {
        addNotice("The thumbnail of page " + std::to_string(pageNumber) + " cannot be rendered: " + failure.reason);
    }
    return false;
}

bool QdDocxPDFExporter::convertPDFEnd() {
    outputFinished_ = false;
    if (!document_) {
        setFailure("The output document was not begun.");
        return false;
    }
    if (isCancelled()) {
        discardDocument();
        return false;
    }
    completeMainPart();
    if (document_->outputKind() == QdOutputHTML) writeHTMLIndex(document_.get());
    const bool finished = document_->finishDocument();
    if (!finished) setFailure(document_->errorMessage());
    const std::vector<int32_t> unreadable = document_->unreadablePages();
    discardDocument();
    outputFinished_ = finished;
    if (!finished || unreadable.empty()) return finished;
    setFailure(joinFailureMessage(pageNumbersAt(unreadable)));
    return false;
}

std::vector<int32_t> QdDocxPDFExporter::pageNumbersAt(const std::vector<int32_t>& positions) {
    std::lock_guard<std::mutex> lock(pageNumbersMutex_);
    std::vector<int32_t> numbers;
    for (const int32_t position : positions) {
        const auto found = pageNumbers_.find(position);
        numbers.push_back(found == pageNumbers_.end() ? position : found->second);
    }
    return numbers;
}

void QdDocxPDFExporter::resetRunState() {
    outputFinished_ = false;
    {
        std::lock_guard<std::mutex> lock(noticesMutex_);
        notices_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(failureMutex_);
        failure_.clear();
    }
    std::lock_guard<std::mutex> lock(pageNumbersMutex_);
    pageNumbers_.clear();
}

QdPDFOptions* QdDocxPDFExporter::runOptions() const {
    return options ? options : QdConversionContext::sharedContext()->options;
}

bool QdDocxPDFExporter::isOCREnabled() const {
    return options && options->isOCREnabled;
}

// The pictures found on recognised pages are cut into this folder.
bool QdDocxPDFExporter::ensureMediaFolder() {
    const std::string folder = std::string(document_->workFolder()->UTF8String()) + "/tempMedia";
    if (ensureDirectory(utf16FromUtf8(folder.data(), folder.size()).c_str())) return true;
    addNotice(withSystemReason("Cannot make " + folder, errno));
    return false;
}

void QdDocxPDFExporter::addNotice(const std::string& notice) {
    std::lock_guard<std::mutex> lock(noticesMutex_);
    if (std::find(notices_.begin(), notices_.end(), notice) == notices_.end()) notices_.push_back(notice);
}

std::vector<std::string> QdDocxPDFExporter::notices() {
    std::lock_guard<std::mutex> lock(noticesMutex_);
    return notices_;
}

std::string QdDocxPDFExporter::failureMessage() {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return failure_;
}

// The view and zoom of the document live in settings.xml, the one place the
// markup allows them.
void QdDocxPDFExporter::completeMainPart() {
    QdXMLFileWriter* writer = document_->documentWriter();
    if (document_->outputKind() != QdOutputDocx || !writer) return;
    writer->writeEndElementNS(kWordNamespace, "body");
    writer->writeEndElementNS(kWordNamespace, "document");
}

void QdDocxPDFExporter::discardDocument() {
    if (!document_) return;
    const std::string workFolder = document_->workFolder()->UTF8String();
    document_.reset();
    // Gone already when the document was finished.
    const std::u16string folder = utf16FromUtf8(workFolder.data(), workFolder.size());
    deleteFileOrDirectoryW(folder.c_str());
}

void QdDocxPDFExporter::setFailure(const std::string& message) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    if (failure_.empty()) failure_ = message;
}

void QdDocxPDFExporter::raisePageSize(float width, float height) {
    std::lock_guard<std::mutex> lock(pageSizeMutex_);
    document_->updateMaxPageSize(width, height);
}
