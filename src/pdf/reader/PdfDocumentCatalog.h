// The document catalog: the page tree, read lazily one page at a time and
// keeping each tree node it has read, and the catalog values that the
// outline, optional-content and annotation code read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfEmbeddedFile.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfCoreDocument;
class PdfCrossRefTable;
class PdfDictionaryObject;
class PdfPageAttributes;
class PdfPageObject;

struct PdfObjectRef {
    int number = -1;
    int generation = -1;

    bool operator==(const PdfObjectRef&) const = default;
};

// An object's number and generation as one key, for maps keyed by object.
inline uint64_t objectReferenceKey(int number, int generation) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32) | static_cast<uint32_t>(generation);
}

// One node of the page tree; inner nodes keep their children and the
// attributes they pass on once read.
struct PdfPagesNode {
    PdfPagesNode(PdfObjectRef reference, int count, PdfPagesNode* parent);
    ~PdfPagesNode();

    // (−1, −1) for a kid written in its parent's Kids, which `direct` holds.
    PdfObjectRef reference;
    PdfObjectValue direct;
    int count;  // pages below
    PdfPagesNode* parent;
    int depth;  // 0 for the root
    bool isRead = false;
    std::vector<std::unique_ptr<PdfPagesNode>> children;
    std::unique_ptr<PdfPageAttributes> attributes;
};

class PdfDocumentCatalog {
public:
    // Deeper page trees and name trees are not followed: sound files stay
    // far below.
    static constexpr int kMaxTreeDepth = 256;

    PdfDocumentCatalog();
    PdfDocumentCatalog(const PdfDocumentCatalog&) = delete;
    PdfDocumentCatalog& operator=(const PdfDocumentCatalog&) = delete;
    ~PdfDocumentCatalog();

    bool initWithDocument(PdfCoreDocument* document);
    bool isOk() const { return ok_; }

    int pageCount() const { return pageCount_; }
    // Page n (1-based), loaded when its slot is empty; the same object until
    // it is released. A page that cannot be read is a blank one that is not
    // ok; null only for a number outside 1..pageCount.
    PdfPageObject* pageAtIndex(int n);
    void releasePage(int n);
    // (−1, −1) until page n has been loaded.
    PdfObjectRef pageReference(int n) const;

    const PdfObjectValue& dests() const { return dests_; }
    const PdfObjectValue& nameTreeDests() const { return nameTreeDests_; }
    const PdfObjectValue& metadata() const { return metadata_; }
    const PdfObjectValue& structTreeRoot() const { return structTreeRoot_; }
    const PdfObjectValue& outlines() const { return outlines_; }
    const PdfObjectValue& acroForm() const { return acroForm_; }
    const PdfObjectValue& ocProperties() const { return ocProperties_; }
    const PdfByteString& baseUri() const { return baseUri_; }
    const std::vector<PdfEmbeddedFile>& embeddedFiles() const { return embeddedFiles_; }

private:
    bool readPageTreeRoot(const PdfDictionaryObject& catalog);
    int countPageTree(const PdfObjectValue& raw, std::vector<bool>& visited, int depth);
    int countKids(const PdfDictionaryObject& node, std::vector<bool>& visited, int depth);
    void loadPage(int n);
    bool readNode(PdfPagesNode& node, int n);
    std::unique_ptr<PdfPageAttributes> attributesOfParentLink(const PdfDictionaryObject& dictionary,
                                                              const PdfPagesNode& node) const;
    void readChildren(PdfPagesNode& node, const PdfObjectValue& kids);
    void setBlankPage(int n);
    bool isInPath(const PdfPagesNode& node) const;

    void readBaseUri(const PdfDictionaryObject& catalog);
    void readEmbeddedFileTree(const PdfObjectValue& tree, std::vector<bool>& visited);
    void readFileAttachmentAnnots(const PdfObjectValue& pages, std::vector<bool>& visited);
    void readAttachments(const PdfDictionaryObject& page, std::vector<bool>& visited);
    // Calls `readLeaf` for each leaf of a tree of Kids arrays (a name tree,
    // the page tree), each node once; a walk that reaches kMaxTreeDepth
    // stops there, with `tooDeepReport` when one is given.
    void walkTreeLeaves(const PdfObjectValue& raw, std::vector<bool>& visited, int depth, const char* tooDeepReport,
                        const std::function<void(const PdfDictionaryObject&)>& readLeaf);
    // Marks a reference as visited; false when it was already, or names no
    // object of the file.
    static bool visit(const PdfObjectValue& raw, std::vector<bool>& visited);
    // True for a reference that names no object of the file.
    static bool isBeyond(const PdfObjectValue& raw, const std::vector<bool>& visited);

    PdfCoreDocument* document_ = nullptr;
    PdfCrossRefTable* crossRefTable_ = nullptr;
    std::unique_ptr<PdfPagesNode> root_;
    std::vector<std::unique_ptr<PdfPageObject>> pages_;
    std::vector<PdfObjectRef> pageReferences_;
    int pageCount_ = 0;
    PdfObjectValue dests_;
    PdfObjectValue nameTreeDests_;
    PdfObjectValue metadata_;
    PdfObjectValue structTreeRoot_;
    PdfObjectValue outlines_;
    PdfObjectValue acroForm_;
    PdfObjectValue ocProperties_;
    PdfByteString baseUri_;
    std::vector<PdfEmbeddedFile> embeddedFiles_;
    bool ok_ = false;
};
