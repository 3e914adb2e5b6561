#include "docx/model/QdDocxDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "docx/model/QdDocxHTMLPackage.h"
#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdDocxPackage.h"
#include "docx/model/QdDocxPagePart.h"
#include "docx/model/QdDocxWriteContext.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdRandom.h"
#include "foundation/QdTextUtils.h"

namespace {

// The work folder's name keeps at most this many characters of the output
// name, and never more bytes than leave room in a 255-byte file name for the
// dot and for the run's process id, host and random tail.
constexpr int32_t kMaxWorkNameCharacters = 128;
constexpr size_t kMaxWorkNameBytes = 200;
// Makes no name of its own that could be taken for the output folder or its
// parent.
constexpr const char* kFallbackWorkName = "document";
constexpr const char* kTextOutputName = "/text-output.txt";
constexpr const char* kRelationIDAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Long enough that two pages of one document practically never draw the same
// id: a redraw after a clash would depend on which page came first, and the
// document would differ with the thread count.
constexpr int kRelationIDLength = 12;
// A compressed part beside its part file.
constexpr const char* kSegmentSuffix = ".deflate";
// The compressor's window: no match reaches further back.
constexpr size_t kDictionaryBytes = 32768;

std::u16string widePath(const std::string& path) {
    return utf16FromUtf8(path.data(), path.size());
}

// The path as the file system takes it: backslashes read as "/".
std::string fileSystemPathOf(const QdString* path) {
    std::string text = path ? path->UTF8String() : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `characters` UTF-8 characters, then at most `bytes` bytes, never
// cutting a character in two.
std::string utf8Prefix(const std::string& text, int32_t characters, size_t bytes) {
    size_t end = 0;
    int32_t counted = 0;
    while (end < text.size() && counted < characters) {
        ++end;
        while (end < text.size() && isContinuationByte(text[end])) ++end;
        ++counted;
    }
    end = std::min(end, bytes);
    while (end > 0 && end < text.size() && isContinuationByte(text[end])) --end;
    return text.substr(0, end);
}

// The output name as the work folder carries it.
std::string workNameFor(const std::string& outputPath) {
    std::string name = lastComponent(outputPath);
    if (name.size() > static_cast<size_t>(kMaxWorkNameCharacters)) {
        name = utf8Prefix(name, kMaxWorkNameCharacters, kMaxWorkNameBytes);
    }
    if (name.empty() || name == ".") name = kFallbackWorkName;
    return name;
}

bool isDirectory(const std::string& path) {
    bool directory = false;
    return fileExistsW(widePath(path).c_str(), &directory) && directory;
}

QdOutputKind outputKindFor(const QdString* format) {
    const std::string text = format ? format->UTF8String() : "";
    if (text == "txt") return QdOutputText;
    if (text == "rtf") return QdOutputRTF;
    if (text == "html") return QdOutputHTML;
    if (text == "json") return QdOutputJSON;
    if (text == "md") return QdOutputMarkdown;
    return QdOutputDocx;
}

char relationIDCharacter() {
    std::mt19937& engine = threadRandomEngine();
    uint64_t product;
    do {
        product = 62ull * engine();
    } while (static_cast<uint32_t>(product) < 4);
    return kRelationIDAlphabet[product >> 32];
}

bool isAllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The last `length` bytes of the file, or all of a shorter one; empty when
// it cannot be read.
std::string fileTail(const std::string& path, size_t length) {
    FILE* file = fopenUTF8(path.c_str(), "rb");
    if (!file) return {};
    std::string tail;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t size = ftello(file);
        const off_t start = size > static_cast<off_t>(length) ? size - static_cast<off_t>(length) : 0;
        if (size >= 0 && fseeko(file, start, SEEK_SET) == 0) {
            tail.resize(static_cast<size_t>(size - start));
            tail.resize(fread(tail.data(), 1, tail.size(), file));
        }
    }
    fclose(file);
    return tail;
}

// Compresses the file into a deflate segment at `segmentPath`, primed with
// the dictionary; false when anything failed.
bool compressFile(const std::string& path, const std::string& segmentPath, const std::string& dictionary,
                  QdDeflatedContent* content) {
    FILE* source = fopenUTF8(path.c_str(), "rb");
    FILE* output = source ? fopenUTF8(segmentPath.c_str(), "wb") : nullptr;
    bool compressed = false;
    if (output) {
        QdDeflateEncoder encoder(output);
        const bool primed = dictionary.empty() || encoder.setDictionary(dictionary.data(), dictionary.size());
        compressed = primed && encoder.writeFileContents(source) && encoder.finish();
        *content = encoder.content();
    }
    if (source) fclose(source);
    if (output && fclose(output) != 0) compressed = false;
    return compressed;
}

bool appendFileTo(QdFileWriter* writer, const std::string& path) {
    FILE* file = fopenUTF8(path.c_str(), "rb");
    const bool appended = file && writer->appendFileContents(file);
    if (file) fclose(file);
    return appended;
}

bool isReadableFile(const std::string& path) {
    FILE* file = fopenUTF8(path.c_str(), "rb");
    if (file) fclose(file);
    return file != nullptr;
}

// Closes a writer unless its owner already did; answers whether everything
// written reached the file.
template <class Writer>
bool closeWriter(Writer* writer) {
    return writer->isOpen() ? writer->close() : !writer->hasError();
}

// Closes a part's writer; on a failure `reason` takes what the system said
// when the file did not open, or else about the write that failed.
template <class Writer>
bool closePart(Writer* writer, int openError, int* reason) {
    if (writer->close()) return true;
    *reason = openError != 0 ? openError : errno;
    return false;
}

}  // namespace

QdDocxDocument::QdDocxDocument(const QdString* format, const QdString* outputPath, int32_t pageCount,
                               const QdTextMeasurer& measurer)
    : measurer_(measurer),
      outputPath_(makeOwnedString(fileSystemPathOf(outputPath))),
      templateFolder_(QdRef<QdString>::retain(docxTemplateFolder())),
      htmlBundleFolder_(defaultHTMLBundleFolder()),
      pageCount_(pageCount),
      outputKind_(outputKindFor(format)) {
    makeWorkFolder();
}

// A folder of this run alone: two runs writing the same output never share
// one, and nothing a user keeps beside the output is reused or removed.
// Folders that killed runs left there go first.
void QdDocxDocument::makeWorkFolder() {
    const std::string output = outputPath_->UTF8String();
    const std::string folder = folderOf(output);
    ensureDirectory(widePath(folder).c_str());
    removeAbandonedRunFolders(folder);
    int error = 0;
    const std::string work = makeRunFolder(folder, workNameFor(output), &error);
    workFolderMade_ = !work.empty();
    // Empty when none was made, so that no path below it is ever written and
    // a removal of the work folder removes nothing.
    workFolder_ = makeOwnedString(work);
    if (!workFolderMade_) recordFailure(withSystemReason("Cannot create the work folder in " + folder, error));
}

QdDocxDocument::~QdDocxDocument() = default;

std::string QdDocxDocument::workPath(const char* relative) const {
    return std::string(workFolder_->UTF8String()) + relative;
}

void QdDocxDocument::setTemplateFolder(const QdString* folder) {
    templateFolder_ = makeOwnedString(fileSystemPathOf(folder));
}

void QdDocxDocument::recordFailure(const std::string& message) {
    std::lock_guard<std::mutex> lock(errorLock_);
    if (errorMessage_.empty()) errorMessage_ = message.empty() ? "The conversion failed" : message;
}

bool QdDocxDocument::hasFailed() {
    std::lock_guard<std::mutex> lock(errorLock_);
    return !errorMessage_.empty();
}

std::string QdDocxDocument::errorMessage() {
    std::lock_guard<std::mutex> lock(errorLock_);
    return errorMessage_;
}

void QdDocxDocument::writeDocumentNamespaces(QdXMLFileWriter* writer) {
    writer->setPrefix("w", kWordNamespace);
    writer->setPrefix("v", kVMLNamespace);
    writer->setPrefix("r", kRelationshipsNamespace);
    writer->setPrefix("o", kOfficeNamespace);
    writer->setPrefix("wp", kWordDrawingNamespace);
    writer->setPrefix("w10", kWordVMLNamespace);
    writer->setPrefix("m", kMathNamespace);
    writer->setPrefix("wne", kWordMLNamespace);
    writer->setPrefix("mc", kMarkupCompatibilityNamespace);
}

void QdDocxDocument::addDefaultFonts() {
    fonts_ = {{"variable", "Times New Roman", "0", "roman"}, {"variable", "Arial", "0", "swiss"}};
}

void QdDocxDocument::addRelationship(const char* type, const char* target) {
    std::lock_guard<std::mutex> lock(mediaLock_);
    relationships_.push_back({type, target, "", ""});
}

void QdDocxDocument::openMainWriter() {
    if (!workFolderMade_) return;
    switch (outputKind_) {
        case QdOutputDocx: {
            if (documentWriter_) closeWriter(documentWriter_.get());
            ensureDirectory(widePath(workPath("/word")).c_str());
            // Compressed as it is written, so that zipping only copies it.
            documentWriter_ = QdRef<QdXMLFileWriter>::adopt(new QdXMLFileWriter(
                makeOwnedString(workPath("/word/document.xml")).get(), true, QdFileContent::Deflated));
            writeDocumentNamespaces(documentWriter_.get());
            break;
        }
        case QdOutputText:
            // The text goes to the work folder first and becomes the output only
            // once complete, so a cancelled or failed run leaves no partial file.
            if (textWriter_) closeWriter(textWriter_.get());
            textWriter_ = QdRef<QdTextFileWriter>::adopt(
                new QdTextFileWriter(makeOwnedString(workPath(kTextOutputName)).get(), true));
            break;
        case QdOutputHTML:
            if (htmlWriter_) closeWriter(htmlWriter_.get());
            htmlWriter_ = QdRef<QdHTMLFileWriter>::adopt(
                new QdHTMLFileWriter(makeOwnedString(workPath("/index.html")).get(), true));
            break;
        default:
            break;
    }
}

bool QdDocxDocument::beginDocument() {
    if (!workFolderMade_) return false;
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        pagesWritten_ = 0;
        pagesAppended_ = 0;
        lastJoinedPosition_ = 0;
        skippedPages_.clear();
        unreadablePages_.clear();
    }
    // What the system says when the main writer does not open.
    errno = 0;
    switch (outputKind_) {
        case QdOutputDocx: {
            addDefaultFonts();
            {
                std::lock_guard<std::mutex> lock(mediaLock_);
                relationships_.clear();
                mediaFiles_.clear();
                relationIDs_.clear();
            }
            addRelationship(kStylesRelationshipType, "styles.xml");
            addRelationship(kFontTableRelationshipType, "fontTable.xml");
            addRelationship(kThemeRelationshipType, "theme/theme1.xml");
            addRelationship(kSettingsRelationshipType, "settings.xml");
            addRelationship(kWebSettingsRelationshipType, "webSettings.xml");
            openMainWriter();
            QdXMLFileWriter* writer = documentWriter_.get();
            writer->writeStartDocument("UTF-8", "1.0", "yes");
            writer->writeStartElementNS(kWordNamespace, "document");
            writer->writeAttribute("xml:space", "preserve");
            // Left open: the first appended page closes its start tag.
            writer->writeStartElementNS(kWordNamespace, "body");
            if (writer->hasError()) {
                recordFailure(withSystemReason("Cannot write " + workPath("/word/document.xml"), errno));
            }
            break;
        }
        case QdOutputText:
            openMainWriter();
            if (textWriter_->hasError()) {
                recordFailure(withSystemReason("Cannot write " + workPath(kTextOutputName), errno));
            }
            break;
        case QdOutputHTML: {
            std::lock_guard<std::mutex> lock(mediaLock_);
            mediaFiles_.clear();
        }
            // Nothing is converted for a package that could not be made.
            if (!checkHTMLBundle(this) || !checkHTMLOutputIsFree(this)) break;
            openMainWriter();
            htmlWriter_->writeRaw("<!DOCTYPE html>");
            htmlWriter_->writeStartElement("html");
            htmlWriter_->writeAttribute("lang", "en");
            if (htmlWriter_->hasError()) {
                recordFailure(withSystemReason("Cannot write " + workPath("/index.html"), errno));
            }
            break;
        default:
            break;
    }
    return !hasFailed();
}

bool QdDocxDocument::writePagePart(QdDocxPagePart* page, const std::string& path, int* reason) {
    const QdRef<QdString> partPath = makeOwnedString(path);
    // Everything the part's writers read besides the page travels with its
    // writer.
    QdDocxWriteContext context(options, page->pagePosition(), measurer_);
    errno = 0;
    switch (outputKind_) {
        case QdOutputDocx: {
            ensureDirectory(widePath(workPath("/word")).c_str());
            const auto writer = QdRef<QdXMLFileWriter>::adopt(new QdXMLFileWriter(partPath.get(), false));
            const int openError = writer->isOpen() ? 0 : errno;
            // Every prefix is bound, none declared: the part is a fragment of
            // w:body, whose document element declares them.
            writeDocumentNamespaces(writer.get());
            writer->pushNamespaceScope();
            writer->setAttachment(&context);
            page->writeDocxPart(writer.get());
            return closePart(writer.get(), openError, reason);
        }
        case QdOutputText: {
            const auto writer = QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(partPath.get(), false));
            const int openError = writer->isOpen() ? 0 : errno;
            writer->setAttachment(&context);
            page->writeTextPart(writer.get());
            return closePart(writer.get(), openError, reason);
        }
        case QdOutputHTML: {
            const auto writer = QdRef<QdHTMLFileWriter>::adopt(new QdHTMLFileWriter(partPath.get(), false));
            const int openError = writer->isOpen() ? 0 : errno;
            // The fragment is inlined five levels deep into index.html.
            writer->setDepth(5);
            writer->setAttachment(&context);
            page->writeHTMLPart(writer.get());
            return closePart(writer.get(), openError, reason);
        }
        default:
            return true;
    }
}

bool QdDocxDocument::writePage(QdDocxPagePart* page, std::vector<int32_t>* claimedParts) {
    if (!page || !workFolderMade_) return false;
    const int32_t position = page->pagePosition();
    if (position < 1 || position > pageCount_) {
        recordFailure("Page position " + std::to_string(position) + " is outside the page list");
        return false;
    }
    const bool hasPart = outputKind_ == QdOutputDocx || outputKind_ == QdOutputText || outputKind_ == QdOutputHTML;
    const char* pattern = outputKind_ == QdOutputDocx   ? "/word/page-%d.xml"
                          : outputKind_ == QdOutputText ? "/page-%d.txt"
                                                        : "/page-%d.html";
    char relative[48];
    snprintf(relative, sizeof relative, pattern, position);
    QdDocxPartFile part;
    part.path = workPath(relative);
    int failure = 0;
    if (!writePagePart(page, part.path, &failure)) {
        deleteFileOrDirectoryW(widePath(part.path).c_str());
        recordFailure(withSystemReason("Cannot write the part of page " + std::to_string(position) + " to " + part.path,
                                       failure));
        return false;
    }
    std::vector<int32_t> claimed;
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        ++pagesWritten_;
        if (!hasPart) {
            pageFiles_.erase(position);
            return true;
        }
        if (outputKind_ == QdOutputDocx) claimed = claimCompressions(position, &part);
        pageFiles_[position] = std::move(part);
    }
    if (claimedParts) {
        claimedParts->insert(claimedParts->end(), claimed.begin(), claimed.end());
    } else {
        compressParts(claimed);
    }
    return true;
}

void QdDocxDocument::compressParts(const std::vector<int32_t>& positions) {
    for (const int32_t position : positions) compressPart(position);
}

// Each worker compresses its own part, so that the join only copies bytes.
// The part before it serves as the dictionary: pages share most of their
// markup, and a part compressed alone comes out far larger. So a part waits
// for the one before it, and whichever of the two is written last compresses
// it. The segment is valid only right after that part, which the join checks.
std::vector<int32_t> QdDocxDocument::claimCompressions(int32_t position, QdDocxPartFile* part) {
    std::vector<int32_t> claimed;
    const bool previousIsKnown =
        position == 1 || pageFiles_.count(position - 1) != 0 || skippedPages_.count(position - 1) != 0;
    part->compression = previousIsKnown ? QdPartCompression::Running : QdPartCompression::WaitingForPrevious;
    if (previousIsKnown) claimed.push_back(position);
    const auto next = pageFiles_.find(position + 1);
    if (next != pageFiles_.end() && next->second.compression == QdPartCompression::WaitingForPrevious) {
        next->second.compression = QdPartCompression::Running;
        claimed.push_back(position + 1);
    }
    return claimed;
}

void QdDocxDocument::compressPart(int32_t position) {
    std::string path;
    std::string previousPath;
    {
        std::lock_guard<std::mutex> lock(pageLock_);
        path = pageFiles_.at(position).path;
        const auto previous = pageFiles_.find(position - 1);
        if (previous != pageFiles_.end() && !skippedPages_.count(position - 1)) previousPath = previous->second.path;
    }
    const std::string dictionary = previousPath.empty() ? std::string() : fileTail(previousPath, kDictionaryBytes);
    const std::string segmentPath = path + kSegmentSuffix;
    QdDeflatedContent content;
    const bool compressed = compressFile(path, segmentPath, dictionary, &content);
    if (!compressed) deleteFileOrDirectoryW(widePath(segmentPath).c_str());
    std::lock_guard<std::mutex> lock(pageLock_);
    QdDocxPartFile& part = pageFiles_.at(position);
    part.compression = compressed ? QdPartCompression::Done : QdPartCompression::Failed;
    if (!compressed) return;
    part.segmentPath = segmentPath;
    part.content = content;
    part.dictionaryPosition = dictionary.empty() ? 0 : position - 1;
}

bool QdDocxDocument::appendPart(int32_t position, const QdDocxPartFile& part) {
    if (outputKind_ != QdOutputDocx && outputKind_ != QdOutputText) return true;
    bool appended = false;
    if (outputKind_ == QdOutputDocx && documentWriter_) {
        // Closes the start tag of w:body that beginDocument left open; the
        // first part appended need not be position 1, which may be skipped.
        documentWriter_->writeCharacters(nullptr);
        const bool segmentFits = part.compression == QdPartCompression::Done &&
                                 (part.dictionaryPosition == 0 || part.dictionaryPosition == lastJoinedPosition_);
        FILE* segment = segmentFits ? fopenUTF8(part.segmentPath.c_str(), "rb") : nullptr;
        if (segment) {
            appended = documentWriter_->appendDeflatedContents(segment, part.content);
            fclose(segment);
        } else {
            appended = appendFileTo(documentWriter_.get(), part.path);
        }
        lastJoinedPosition_ = position;
    } else if (outputKind_ == QdOutputText && textWriter_) {
        appended = appendFileTo(textWriter_.get(), part.path);
    }
    return appended;
}

// One worker joins at a time, and outside the page lock: the others go on
// writing and compressing their parts while it copies. A worker that finds
// the join taken leaves a request, and the joining worker looks once more
// before it is done, so that no finished part waits for a later call.
int32_t QdDocxDocument::appendFinishedPages() {
    int32_t appended = 0;
    joinRequested_.store(true);
    while (joinRequested_.load()) {
        std::unique_lock<std::mutex> join(joinLock_, std::try_to_lock);
        if (!join.owns_lock()) break;
        joinRequested_.store(false);
        appended += joinFinishedParts();
    }
    return appended;
}

int32_t QdDocxDocument::joinFinishedParts() {
    std::vector<std::string> finishedFiles;
    int32_t appended = 0;
    for (;;) {
        int32_t position = 0;
        QdDocxPartFile part;
        {
            std::lock_guard<std::mutex> lock(pageLock_);
            while (pagesAppended_ < pageCount_ && skippedPages_.count(pagesAppended_ + 1)) ++pagesAppended_;
            if (pagesAppended_ >= pageCount_) break;
            const auto found = pageFiles_.find(pagesAppended_ + 1);
            // A part being compressed joins once its worker is done with it.
            if (found == pageFiles_.end() || found->second.compression == QdPartCompression::Running) break;
            // Passed from here on: a later skip of the position changes nothing.
            position = ++pagesAppended_;
            part = found->second;
        }
        // Nothing of a part that cannot be opened reaches the main writer, so
        // only its page is lost; a part that fails halfway spoils the writer.
        const bool readable = isReadableFile(part.path);
        if (readable) {
            errno = 0;
            if (!appendPart(position, part)) recordFailure(withSystemReason("Cannot append the part " + part.path, errno));
        }
        std::lock_guard<std::mutex> lock(pageLock_);
        if (!readable) {
            unreadablePages_.push_back(position);
            continue;
        }
        ++appended;
        takeJoinedFiles(position, &finishedFiles);
    }
    // Removed outside the lock, as the workers go on meanwhile; what is left
    // goes with the work folder.
    for (const std::string& path : finishedFiles) deleteFileOrDirectoryW(widePath(path).c_str());
    return appended;
}

// Once a part has joined, its segment is done with, and so is the part before
// it, which only served as its dictionary. Nothing is needed of the joined
// part itself but its file, the dictionary of the part after it.
void QdDocxDocument::takeJoinedFiles(int32_t position, std::vector<std::string>* files) {
    if (outputKind_ != QdOutputDocx && outputKind_ != QdOutputText) return;
    QdDocxPartFile& part = pageFiles_.at(position);
    if (!part.segmentPath.empty()) files->push_back(part.segmentPath);
    part.segmentPath.clear();
    const auto previous = pageFiles_.find(position - 1);
    // A part that was skipped while another worker compressed it stays until
    // the end, as that worker still reads it.
    if (previous == pageFiles_.end() || previous->second.compression == QdPartCompression::Running) return;
    files->push_back(previous->second.path);
    if (!previous->second.segmentPath.empty()) files->push_back(previous->second.segmentPath);
    pageFiles_.erase(previous);
}

std::vector<int32_t> QdDocxDocument::unreadablePages() {
    std::lock_guard<std::mutex> lock(pageLock_);
    return unreadablePages_;
}

void QdDocxDocument::skipPage(int32_t position) {
    std::lock_guard<std::mutex> lock(pageLock_);
    if (position > pagesAppended_ && position <= pageCount_) skippedPages_.insert(position);
}

int32_t QdDocxDocument::writtenPageCount() {
    std::lock_guard<std::mutex> lock(pageLock_);
    return pagesWritten_;
}

int32_t QdDocxDocument::appendedPageCount() {
    std::lock_guard<std::mutex> lock(pageLock_);
    return pagesAppended_;
}

std::map<int32_t, std::string> QdDocxDocument::htmlPageParts() {
    std::lock_guard<std::mutex> lock(pageLock_);
    std::map<int32_t, std::string> parts;
    for (const auto& [position, part] : pageFiles_) {
        if (position < 1 || position > pageCount_ || skippedPages_.count(position)) continue;
        if (std::find(unreadablePages_.begin(), unreadablePages_.end(), position) != unreadablePages_.end()) continue;
        parts.emplace(position, part.path);
    }
    return parts;
}

std::vector<std::string> QdDocxDocument::pageFilePaths() {
    std::lock_guard<std::mutex> lock(pageLock_);
    std::vector<std::string> paths;
    for (const auto& [position, part] : pageFiles_) {
        if (position < 1 || position > pageCount_) continue;
        paths.push_back(part.path);
        if (!part.segmentPath.empty()) paths.push_back(part.segmentPath);
    }
    return paths;
}

QdDeflatedContent QdDocxDocument::documentContent() const {
    return documentWriter_ ? documentWriter_->deflatedContent() : QdDeflatedContent();
}

std::string QdDocxDocument::uniqueRelationID() {
    for (;;) {
        std::string characters(kRelationIDLength, '0');
        for (char& character : characters) character = relationIDCharacter();
        // All-digit ids could match the "rId_<n>" names of the numbered
        // relationships.
        if (isAllDigits(characters)) continue;
        std::string id = "rId_" + characters;
        if (relationIDs_.insert(id).second) return id;
    }
}

QdString* QdDocxDocument::addImageRelationship(const QdString* imagePath) {
    if (!imagePath || !imagePath->hasText()) return nullptr;
    const std::string path = fileSystemPathOf(imagePath);
    const std::string target = "media/" + lastComponent(path);
    std::lock_guard<std::mutex> lock(mediaLock_);
    mediaFiles_.push_back(path);
    std::string id = uniqueRelationID();
    relationships_.push_back({kImageRelationshipType, target, id, path});
    return makeOwnedString(id).take();
}

QdString* QdDocxDocument::replaceImageRelationship(const QdString* oldPath, const QdString* relationID,
                                                   const QdString* newPath) {
    if (!oldPath || !relationID || !newPath || !oldPath->hasText() || !newPath->hasText()) return nullptr;
    const std::string previous = fileSystemPathOf(oldPath);
    const std::string replacement = fileSystemPathOf(newPath);
    const std::string id = relationID->UTF8String();
    std::lock_guard<std::mutex> lock(mediaLock_);
    const auto relationship = std::find_if(relationships_.begin(), relationships_.end(),
                                           [&](const QdDocxRelationship& entry) { return entry.relationID == id; });
    if (relationship == relationships_.end() || relationship->target != "media/" + lastComponent(previous)) {
        return nullptr;
    }
    relationship->target = "media/" + lastComponent(replacement);
    relationship->mediaPath = replacement;
    const bool stillUsed = std::any_of(relationships_.begin(), relationships_.end(),
                                       [&](const QdDocxRelationship& entry) { return entry.mediaPath == previous; });
    if (!stillUsed) mediaFiles_.erase(std::remove(mediaFiles_.begin(), mediaFiles_.end(), previous), mediaFiles_.end());
    if (std::find(mediaFiles_.begin(), mediaFiles_.end(), replacement) == mediaFiles_.end()) {
        mediaFiles_.push_back(replacement);
    }
    return makeOwnedString(id).take();
}

bool QdDocxDocument::completeMainWriter() {
    switch (outputKind_) {
        case QdOutputDocx:
            return documentWriter_ && closeWriter(documentWriter_.get());
        case QdOutputText:
            return textWriter_ && closeWriter(textWriter_.get());
        case QdOutputHTML:
            return htmlWriter_ && closeWriter(htmlWriter_.get());
        default:
            return true;
    }
}

void QdDocxDocument::removeWorkFolder() {
    if (workFolderMade_) deleteFileOrDirectoryW(widePath(workFolder_->UTF8String()).c_str());
}

bool QdDocxDocument::finishText() {
    const std::string output = outputPath_->UTF8String();
    if (rename(workPath(kTextOutputName).c_str(), output.c_str()) != 0) {
        recordFailure(withSystemReason("Cannot write the output file " + output, errno));
    }
    removeWorkFolder();
    return !hasFailed();
}

bool QdDocxDocument::finishDocument() {
    if (finished_) return false;
    finished_ = true;
    // Made again, it would be packed without the pages it lost.
    if (workFolderMade_ && !isDirectory(workFolder_->UTF8String())) {
        recordFailure(std::string("The work folder ") + workFolder_->UTF8String() + " has disappeared");
    }
    errno = 0;
    if (!completeMainWriter()) {
        recordFailure(
            withSystemReason("Cannot complete the main part of " + std::string(outputPath_->UTF8String()), errno));
    }
    if (outputKind_ == QdOutputRTF || outputKind_ == QdOutputJSON || outputKind_ == QdOutputMarkdown) {
        recordFailure("This output format is not supported");
    }
    if (hasFailed()) {
        removeWorkFolder();
        return false;
    }
    if (outputKind_ == QdOutputHTML) return writeHTMLPackage(this);
    return outputKind_ == QdOutputDocx ? writeDocxPackage(this) : finishText();
}
