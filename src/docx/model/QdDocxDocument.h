// QdDocxDocument: the one output object of a conversion. Page workers have it
// write each finished page into a part file of its own; the finished parts
// are appended in page order to the main writer (word/document.xml of a
// .docx, the text output, or index.html); finishing writes the package.
//
// The work folder "<output folder>/.<output name>.<process id>.<host>.<random>"
// holds the part files, the package parts and "tempMedia". It belongs to this
// run alone, and a later run beside the same output removes it if this
// process was killed. The output file only appears, complete, when
// finishDocument succeeds; an output already there, or a name reserved for
// it, stays untouched until then. Any part that fails to write fails the
// document: finishDocument then answers false and errorMessage() says why,
// with the system's reason where it gave one.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "docx/model/QdPDFOutputWriter.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextFileWriter.h"
#include "foundation/QdXMLFileWriter.h"

class QdDocxPagePart;
class QdPDFOptions;

enum QdOutputKind : int32_t {
    QdOutputDocx = 0,
    QdOutputText = 1,
    QdOutputRTF = 2,
    QdOutputHTML = 3,
    QdOutputJSON = 4,
    QdOutputMarkdown = 5,
};

// One relationship of word/document.xml. Image relationships carry their own
// random id and the image file they point to; the others are numbered by
// their place when written.
struct QdDocxRelationship {
    std::string type;
    std::string target;
    std::string relationID;
    std::string mediaPath;
};

// Where the compression of a .docx part stands.
enum class QdPartCompression {
    // Not compressed: the join compresses the part file itself.
    Failed,
    // Waits for the part before it, its dictionary, to be written.
    WaitingForPrevious,
    // A worker compresses it; the join waits for it.
    Running,
    Done,
};

// A finished page's part file and, for a .docx once compressed, the part as a
// deflate segment (see QdDeflateEncoder) of `content`, primed with the part
// of `dictionaryPosition` (0 for none): the join copies it as it is when that
// part is the one joined right before it.
struct QdDocxPartFile {
    std::string path;
    QdPartCompression compression = QdPartCompression::Failed;
    std::string segmentPath;
    QdDeflatedContent content;
    int32_t dictionaryPosition = 0;
};

// One entry of word/fontTable.xml.
struct QdDocxFontEntry {
    std::string pitch;
    std::string altName;
    std::string charset;
    std::string family;
};

class QdDocxDocument : public QdPDFOutputWriter {
public:
    // `format` is the output format without a dot ("docx", "txt", "html",
    // ...); anything unknown gives a .docx. Makes the run's work folder (and
    // the folder of the output when it is missing); when that fails,
    // workFolder() is empty and the document has failed. The measurer,
    // borrowed for the document's life, is the one its pages are built and
    // written with.
    QdDocxDocument(const QdString* format, const QdString* outputPath, int32_t pageCount,
                   const QdTextMeasurer& measurer = QdTextMeasurer::standIn());
    ~QdDocxDocument() override;
    QdDocxDocument(const QdDocxDocument&) = delete;
    QdDocxDocument& operator=(const QdDocxDocument&) = delete;

    // Called once before any page is converted; false when the work folder
    // or the main writer could not be made, and for HTML when a viewer file
    // is missing or something already takes the output path.
    bool beginDocument();
    // Writes the page's part file; safe from several workers at once. A null
    // page does nothing. A .docx part is then compressed, with others that
    // waited for it; given `claimedParts`, their positions are answered there
    // instead, for the caller to compress once it has let go of the page's
    // memory: it must pass every one of them to compressParts, as the join
    // waits for them.
    bool writePage(QdDocxPagePart* page, std::vector<int32_t>* claimedParts = nullptr);
    void compressParts(const std::vector<int32_t>& positions);
    // Appends every finished part that is next in page order to the main
    // writer; answers how many were appended by this call.
    int32_t appendFinishedPages();
    // The position will never have a part (its page failed): the join passes
    // over it, and a part already written for it is left out. Once passed it
    // counts in appendedPageCount, though not in what appendFinishedPages
    // answers.
    void skipPage(int32_t position);
    // Positions, ascending, whose part was written but could not be opened
    // when its turn came: the join passed over them as over skipped ones.
    std::vector<int32_t> unreadablePages();
    int32_t writtenPageCount();
    int32_t appendedPageCount();
    // Called once after the main writer was completed by the exporter: writes
    // the package, zips it or moves the text into place, and removes the work
    // folder. False, with the output left as it was, on any failure.
    bool finishDocument();

    // The media file of an image run: a new relationship whose id, unique in
    // the package, is answered to the caller (who owns it); null for a path
    // without text. Safe from several workers at once.
    QdString* addImageRelationship(const QdString* imagePath);
    // Points the relationship to a new file; the old file stays in the
    // package while another relationship still uses it. Answers the id (owned
    // by the caller), or null when the id is unknown or its target is not the
    // old file.
    QdString* replaceImageRelationship(const QdString* oldPath, const QdString* relationID, const QdString* newPath);

    void openMainWriter();
    // Binds the prefixes of a WordprocessingML document part.
    static void writeDocumentNamespaces(QdXMLFileWriter* writer);

    // The package's lists; read by the package writers once no worker runs.
    void addDefaultFonts();
    void addRelationship(const char* type, const char* target);
    const std::vector<QdDocxFontEntry>& fonts() const { return fonts_; }
    const std::vector<QdDocxRelationship>& relationships() const { return relationships_; }
    const std::vector<std::string>& mediaFiles() const { return mediaFiles_; }
    // Part files of the positions 1..pageCount written so far.
    std::vector<std::string> pageFilePaths();
    // What word/document.xml holds once the main writer is closed: its file
    // is a deflate segment of this content.
    QdDeflatedContent documentContent() const;

    // The folder of the template parts; the one beside the program unless set.
    const QdString* templateFolder() const { return templateFolder_.get(); }
    void setTemplateFolder(const QdString* folder);

    // The folder of the HTML viewer files; the one beside the program unless
    // set.
    const std::string& htmlBundleFolder() const { return htmlBundleFolder_; }
    void setHTMLBundleFolder(const std::string& folder) { htmlBundleFolder_ = folder; }
    std::string htmlBundlePath(const char* name) const { return htmlBundleFolder_ + "/" + name; }
    // The HTML page parts that index.html shows, by position: every position
    // 1..pageCount with a part, but for those skipped.
    std::map<int32_t, std::string> htmlPageParts();

    const QdString* outputPath() const { return outputPath_.get(); }
    const QdString* workFolder() const { return workFolder_.get(); }
    int32_t pageCount() const { return pageCount_; }
    QdOutputKind outputKind() const { return outputKind_; }
    QdXMLFileWriter* documentWriter() const { return documentWriter_.get(); }
    QdTextFileWriter* textWriter() const { return textWriter_.get(); }
    QdHTMLFileWriter* htmlWriter() const { return htmlWriter_.get(); }

    // Keeps the first failure; the document then fails.
    void recordFailure(const std::string& message);
    bool hasFailed();
    std::string errorMessage();

    // Not owned: the options of the run, set by the exporter before the
    // first page; null: the defaults. Every page part is written with them.
    const QdPDFOptions* options = nullptr;
    // What the page parsers building pages for this document and the writers
    // of its parts measure text with.
    const QdTextMeasurer& textMeasurer() const { return measurer_; }

    // Written by the exporter as the document's view and zoom settings.
    char viewMode[32] = "page";
    float zoomPercent = 120.0f;

private:
    void makeWorkFolder();
    std::string workPath(const char* relative) const;
    // False, with the system's reason (0 when it gave none), when the part
    // could not be written completely.
    bool writePagePart(QdDocxPagePart* page, const std::string& path, int* reason);
    // With the page lock held: the positions whose compression the writer of
    // this part takes on, now that it is written.
    std::vector<int32_t> claimCompressions(int32_t position, QdDocxPartFile* part);
    // Compresses the part of a claimed position; on a failure the join
    // compresses it.
    void compressPart(int32_t position);
    bool appendPart(int32_t position, const QdDocxPartFile& part);
    // With the page lock held: the files the join no longer needs once the
    // part at `position` has joined, into `files`, and out of the list.
    void takeJoinedFiles(int32_t position, std::vector<std::string>* files);
    // Appends the parts that are next in page order while it finds them;
    // called with joinLock_ held. Answers how many it appended.
    int32_t joinFinishedParts();
    // Closes the main writer unless the exporter already did, and answers
    // whether everything it wrote reached its file.
    bool completeMainWriter();
    bool finishText();
    void removeWorkFolder();
    std::string uniqueRelationID();

    const QdTextMeasurer& measurer_;
    QdRef<QdXMLFileWriter> documentWriter_;
    QdRef<QdTextFileWriter> textWriter_;
    QdRef<QdHTMLFileWriter> htmlWriter_;
    QdRef<QdString> outputPath_;
    QdRef<QdString> workFolder_;
    bool workFolderMade_ = false;
    QdRef<QdString> templateFolder_;
    std::string htmlBundleFolder_;
    int32_t pageCount_;
    QdOutputKind outputKind_;

    std::mutex pageLock_;
    std::map<int32_t, QdDocxPartFile> pageFiles_;
    std::set<int32_t> skippedPages_;
    std::vector<int32_t> unreadablePages_;
    int32_t pagesWritten_ = 0;
    int32_t pagesAppended_ = 0;

    // Held by the worker that appends parts to the main writer; the main
    // writer and lastJoinedPosition_ are its own while workers run.
    std::mutex joinLock_;
    // Set by a worker that found the join taken: the joining worker looks
    // for finished parts once more.
    std::atomic<bool> joinRequested_{false};
    // The position whose part the main writer took last, right before
    // anything that follows; 0 before the first.
    int32_t lastJoinedPosition_ = 0;

    std::mutex mediaLock_;
    std::vector<QdDocxRelationship> relationships_;
    std::vector<std::string> mediaFiles_;
    std::unordered_set<std::string> relationIDs_;
    std::vector<QdDocxFontEntry> fonts_;

    std::mutex errorLock_;
    std::string errorMessage_;
    bool finished_ = false;
};
