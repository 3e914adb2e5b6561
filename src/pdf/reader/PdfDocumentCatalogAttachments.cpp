// The files a document embeds: the EmbeddedFiles name tree and the file
// attachment annotations of its pages.
#include "PdfArrayObject.h"
#include "PdfCrossRefTable.h"
#include "PdfDictionaryObject.h"
#include "PdfDocumentCatalog.h"
#include "PdfErrorReporter.h"

void PdfDocumentCatalog::readEmbeddedFileTree(const PdfObjectValue& raw, std::vector<bool>& visited, int depth) {
    if (raw.isRef() && !visit(raw, visited)) return;
    if (depth >= kMaxTreeDepth) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Embedded file tree too deep");
        return;
    }
    PdfObjectValue node;
    raw.resolve(crossRefTable_, node, 0);
    const PdfDictionaryObject* dictionary = node.dictionaryValue();
    if (!dictionary) return;
    PdfObjectValue kids;
    dictionary->valueForKey("Kids", kids);
    if (const PdfArrayObject* items = kids.arrayValue()) {
        for (int i = 0; i < items->count(); ++i) {
            PdfObjectValue kid;
            items->rawItemAt(i, kid);
            readEmbeddedFileTree(kid, visited, depth + 1);
        }
        return;
    }
    PdfObjectValue names;
    dictionary->valueForKey("Names", names);
    const PdfArrayObject* pairs = names.arrayValue();
    if (!pairs) return;
    for (int i = 0; i + 1 < pairs->count(); i += 2) {
        PdfObjectValue name;
        PdfObjectValue fileSpec;
        pairs->itemAt(i, name);
        pairs->itemAt(i + 1, fileSpec);
        PdfEmbeddedFile file;
        if (PdfEmbeddedFile::fromFileSpec(fileSpec, name, file)) embeddedFiles_.push_back(file);
    }
}

void PdfDocumentCatalog::readFileAttachmentAnnots(const PdfObjectValue& raw, std::vector<bool>& visited, int depth) {
    if (raw.isRef() && !visit(raw, visited)) return;
    if (depth >= kMaxTreeDepth) return;
    PdfObjectValue node;
    raw.resolve(crossRefTable_, node, 0);
    const PdfDictionaryObject* dictionary = node.dictionaryValue();
    if (!dictionary) return;
    PdfObjectValue kids;
    dictionary->valueForKey("Kids", kids);
    if (const PdfArrayObject* items = kids.arrayValue()) {
        for (int i = 0; i < items->count(); ++i) {
            PdfObjectValue kid;
            items->rawItemAt(i, kid);
            readFileAttachmentAnnots(kid, visited, depth + 1);
        }
        return;
    }
    readAttachments(*dictionary, visited);
}

// An annotation list or an annotation shared by many pages is read once.
void PdfDocumentCatalog::readAttachments(const PdfDictionaryObject& page, std::vector<bool>& visited) {
    PdfObjectValue rawAnnots;
    PdfObjectValue annots;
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
        if (!subtype.isName("FileAttachment") || !fileSpec.isDictionary()) continue;
        PdfObjectValue contents;
        dictionary->valueForKey("Contents", contents);
        PdfEmbeddedFile file;
        if (PdfEmbeddedFile::fromFileSpec(fileSpec, contents, file)) embeddedFiles_.push_back(file);
    }
}
