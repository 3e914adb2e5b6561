// The files a document embeds: the EmbeddedFiles name tree and the file
// attachment annotations of its pages.
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"

// Each leaf's Names array alternates names and file specifications. Pairs that embed no file are
// skipped, and the rest are added in tree order.
void PdfDocumentCatalog::readEmbeddedFileTree(const PdfObjectValue& tree, std::vector<bool>& visited) {
    walkTreeLeaves(tree, visited, 0, "Embedded file tree too deep", [this](const PdfDictionaryObject& leaf) {
        PdfObjectValue names;
        leaf.valueForKey("Names", names);
        const PdfArrayObject* pairs = names.arrayValue();
        if (!pairs) return;
        // The bound needs a complete pair: an array of three items yields one file and its last
        // name is ignored.
        for (int i = 0; i + 1 < pairs->count(); i += 2) {
            PdfObjectValue name;
            PdfObjectValue fileSpec;
            pairs->itemAt(i, name);
            pairs->itemAt(i + 1, fileSpec);
            PdfEmbeddedFile file;
            if (PdfEmbeddedFile::fromFileSpec(fileSpec, name, file)) embeddedFiles_.push_back(file);
        }
    });
}

// A page tree too deep is reported when its pages are read.
void PdfDocumentCatalog::readFileAttachmentAnnots(const PdfObjectValue& pages, std::vector<bool>& visited) {
    // Page nodes, annotation arrays and annotations share one visited list, so an object read in
    // any of these roles is not read again in another.
    walkTreeLeaves(pages, visited, 0, nullptr,
                   [this, &visited](const PdfDictionaryObject& page) { readAttachments(page, visited); });
}

// Items are passed on raw, so references are marked before they are resolved. Marking ends cycles,
// while the depth limit bounds the recursion on long chains and on kids nested in place.
void PdfDocumentCatalog::walkTreeLeaves(const PdfObjectValue& raw, std::vector<bool>& visited, int depth,
                                        const char* tooDeepReport,
                                        const std::function<void(const PdfDictionaryObject&)>& readLeaf) {
    if (raw.isRef() && !visit(raw, visited)) return;
    if (depth >= kMaxTreeDepth) {
        if (tooDeepReport) reportPdfError(PdfErrorCategory::SyntaxError, -1, "{0:s}", tooDeepReport);
        return;
    }
    // `node` holds the dictionary for as long as the kids or the leaf callback use the borrowed
    // pointer.
    PdfObjectValue node;
    raw.resolve(crossRefTable_, node, 0);
    const PdfDictionaryObject* dictionary = node.dictionaryValue();
    if (!dictionary) return;
    PdfObjectValue kids;
    dictionary->valueForKey("Kids", kids);
    const PdfArrayObject* items = kids.arrayValue();
    // Without a Kids array the node is a leaf, whatever its Type; the callback decides what to
    // make of it.
    if (!items) {
        readLeaf(*dictionary);
        return;
    }
    for (int i = 0; i < items->count(); ++i) {
        PdfObjectValue kid;
        items->rawItemAt(i, kid);
        walkTreeLeaves(kid, visited, depth + 1, tooDeepReport, readLeaf);
    }
}

// An annotation list or an annotation shared by many pages is read once.
void PdfDocumentCatalog::readAttachments(const PdfDictionaryObject& page, std::vector<bool>& visited) {
    PdfObjectValue rawAnnots;
    PdfObjectValue annots;
    // Read raw to see whether the list is a reference, since only references can be marked as
    // visited.
    page.rawValueForKey("Annots", rawAnnots);
    if (rawAnnots.isRef() && !visit(rawAnnots, visited)) return;
    rawAnnots.resolve(crossRefTable_, annots, 0);
    const PdfArrayObject* items = annots.arrayValue();
    if (!items) return;
    for (int i = 0; i < items->count(); ++i) {
        PdfObjectValue raw;
        PdfObjectValue annotation;
        items->rawItemAt(i, raw);
        if (raw.isRef() && !visit(raw, visited)) continue;
        raw.resolve(crossRefTable_, annotation, 0);
        const PdfDictionaryObject* dictionary = annotation.dictionaryValue();
        if (!dictionary) continue;
        PdfObjectValue subtype;
        PdfObjectValue fileSpec;
        dictionary->valueForKey("Subtype", subtype);
        dictionary->valueForKey("FS", fileSpec);
        // A file specification that is a plain string names a file without embedding one, so only
        // dictionaries go on.
        if (!subtype.isName("FileAttachment") || !fileSpec.isDictionary()) continue;
        PdfObjectValue contents;
        dictionary->valueForKey("Contents", contents);
        PdfEmbeddedFile file;
        // Nothing compares entries, so a file found both in the name tree and in an annotation is
        // listed twice.
        if (PdfEmbeddedFile::fromFileSpec(fileSpec, contents, file)) embeddedFiles_.push_back(file);
    }
}
