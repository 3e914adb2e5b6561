/*
 * Opens a document's catalog and turns page numbers into page objects. Initialisation settles the
 * page count first, sizes one slot per page, and then collects the other catalog values and the
 * embedded files. A page is built on first request by walking down from the root node, using each
 * node's page count to choose the child and reading nodes as they are reached. Inner nodes stay in
 * memory with their attributes, so later walks reuse them, while a released page is built again
 * from its leaf. Unreadable pages get a blank page in their slot, which keeps the numbering of the
 * others.
 */
#include "pdf/reader/PdfDocumentCatalog.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFileUtils.h"
#include "pdf/reader/PdfPageAttributes.h"
#include "pdf/reader/PdfPageObject.h"

PdfPagesNode::PdfPagesNode(PdfObjectRef reference, int count, PdfPagesNode* parent)
    : reference(reference), count(count), parent(parent), depth(parent ? parent->depth + 1 : 0) {}

// Defined here because the header only forward-declares PdfPageAttributes, and deleting through
// the unique_ptr needs the complete type. The catalog's own destructor is here for the same
// reason, with PdfPageObject.
PdfPagesNode::~PdfPagesNode() = default;

PdfDocumentCatalog::PdfDocumentCatalog() = default;

PdfDocumentCatalog::~PdfDocumentCatalog() = default;

// Fails only when the catalog is no dictionary or the page tree root is unusable. The document and
// its cross-reference table are kept as plain pointers and used again at each page load, so they
// must outlive the catalog.
bool PdfDocumentCatalog::initWithDocument(PdfCoreDocument* document) {
    document_ = document;
    crossRefTable_ = document->crossRefTable();
    ok_ = false;
    PdfObjectValue catalogValue;
    crossRefTable_->fetchObject(crossRefTable_->rootNumber(), crossRefTable_->rootGeneration(), catalogValue, 0);
    const PdfDictionaryObject* catalog = catalogValue.dictionaryValue();
    if (!catalog) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Catalog object is wrong type ({0:s})",
                       catalogValue.kindName());
        return false;
    }
    // On failure the remaining catalog values stay unread and `ok_` stays false.
    if (!readPageTreeRoot(*catalog)) return false;

    catalog->valueForKey("Dests", dests_);
    PdfObjectValue names;
    catalog->valueForKey("Names", names);
    if (const PdfDictionaryObject* nameDictionary = names.dictionaryValue()) {
        nameDictionary->valueForKey("Dests", nameTreeDests_);
    } else {
        nameTreeDests_.initNull();
    }
    readBaseUri(*catalog);
    catalog->valueForKey("Metadata", metadata_);
    catalog->valueForKey("StructTreeRoot", structTreeRoot_);
    catalog->valueForKey("Outlines", outlines_);
    catalog->valueForKey("AcroForm", acroForm_);
    catalog->valueForKey("OCProperties", ocProperties_);

    // Object numbers start at 0, so a largest number of 9 needs 10 visited flags.
    const int objectCount = crossRefTable_->largestObjectNumber() + 1;
    if (const PdfDictionaryObject* nameDictionary = names.dictionaryValue()) {
        PdfObjectValue files;
        // Fetched raw, so that a reference to the tree's root is itself marked as visited and a
        // kid pointing back to it is skipped.
        nameDictionary->rawValueForKey("EmbeddedFiles", files);
        std::vector<bool> visited(objectCount);
        readEmbeddedFileTree(files, visited);
    }
    PdfObjectValue pages;
    catalog->rawValueForKey("Pages", pages);
    // A fresh list: objects met in the name tree must not hide pages or annotations here.
    std::vector<bool> visited(objectCount);
    readFileAttachmentAnnots(pages, visited);
    ok_ = true;
    return true;
}

// A non-empty Base string of the URI dictionary wins. Otherwise the base is the folder of the
// document's file, or the bare local host when the document has no file name.
void PdfDocumentCatalog::readBaseUri(const PdfDictionaryObject& catalog) {
    PdfObjectValue uri;
    PdfObjectValue base;
    catalog.valueForKey("URI", uri);
    if (const PdfDictionaryObject* uriDictionary = uri.dictionaryValue()) uriDictionary->valueForKey("Base", base);
    if (base.isString() && base.stringValue()->length() > 0) {
        baseUri_ = *base.stringValue();
        return;
    }
    const PdfByteString* fileName = document_->fileName();
    if (!fileName) {
        baseUri_ = PdfByteString("file://localhost/");
        return;
    }
    PdfByteString folder = folderOfPath(fileName->data());
    makePathAbsolute(folder);
    baseUri_ = PdfByteString(folder.data()[0] == '/' ? "file://localhost" : "file://localhost/");
    baseUri_.appendString(folder);
}

// The page count is the root's Count. More pages than the file has objects
// cannot exist: such a Count is checked by counting the tree.
bool PdfDocumentCatalog::readPageTreeRoot(const PdfDictionaryObject& catalog) {
    PdfObjectValue reference;
    catalog.rawValueForKey("Pages", reference);
    // The root must be a reference because its node stores only number and generation, from which
    // readNode fetches it later.
    if (!reference.isRef()) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Top-level pages reference is wrong type ({0:s})",
                       reference.kindName());
        return false;
    }
    PdfObjectValue rootValue;
    catalog.valueForKey("Pages", rootValue);
    const PdfDictionaryObject* root = rootValue.dictionaryValue();
    if (!root) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Top-level pages object is wrong type ({0:s})",
                       rootValue.kindName());
        return false;
    }
    PdfObjectValue count;
    root->valueForKey("Count", count);
    // A missing or non-integer Count is taken as one page.
    int pages = count.isInteger() ? count.integerValue() : 1;
    const int objectCount = crossRefTable_->largestObjectNumber() + 1;
    // A Count of 0 is also checked by counting, without a report. With a largest object number of
    // 9, a Count of 5000 exceeds 10 and is reported and recounted.
    if (pages == 0 || pages > objectCount) {
        if (pages > objectCount) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page count {0:d} is beyond what the file can hold",
                           pages);
        }
        std::vector<bool> visited(objectCount);
        // The root is marked before its kids are counted, so a kid that refers back to it adds
        // nothing.
        visit(reference, visited);
        // Kids written in place are not limited by the visited list, so the counted sum is capped
        // too.
        pages = std::min(countKids(*root, visited, 0), objectCount);
    }
    // Counting never yields less than 0, so a negative value here comes straight from the Count
    // entry.
    if (pages < 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Invalid page count");
        pageCount_ = 0;
        return false;
    }
    pageCount_ = pages;
    root_ =
        std::make_unique<PdfPagesNode>(PdfObjectRef{reference.refNumber(), reference.refGeneration()}, pages, nullptr);
    // Slots start empty and references at (−1, −1); both vectors are indexed by page number minus
    // one.
    pages_.resize(pages);
    pageReferences_.assign(pages, PdfObjectRef{});
    return true;
}

// Pages below a node of the tree, each node counted once however often it
// is referenced. A kid that is no dictionary holds the place of one page,
// as it does when the tree is walked.
int PdfDocumentCatalog::countPageTree(const PdfObjectValue& raw, std::vector<bool>& visited, int depth) {
    // visit() refuses both repeated references and those outside the file. A repeated one adds no
    // page, but one outside the file still holds a place, like any other kid that is no
    // dictionary.
    if (raw.isRef() && !visit(raw, visited)) return isBeyond(raw, visited) ? 1 : 0;
    PdfObjectValue node;
    raw.resolve(crossRefTable_, node, 0);
    const PdfDictionaryObject* dictionary = node.dictionaryValue();
    return dictionary ? countKids(*dictionary, visited, depth) : 1;
}

// A node without a Kids array counts as one page, whatever its Type says, while an empty array
// counts as none. At the depth limit a node with kids adds 0.
int PdfDocumentCatalog::countKids(const PdfDictionaryObject& node, std::vector<bool>& visited, int depth) {
    PdfObjectValue kids;
    node.valueForKey("Kids", kids);
    const PdfArrayObject* items = kids.arrayValue();
    if (!items) return 1;
    if (depth >= kMaxTreeDepth) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page tree too deep");
        return 0;
    }
    // Before each addition the sum is at most INT_MAX, and so is the kid's count, so 64 bits
    // cannot overflow.
    int64_t sum = 0;
    for (int i = 0; i < items->count(); ++i) {
        PdfObjectValue kid;
        items->rawItemAt(i, kid);
        sum += countPageTree(kid, visited, depth + 1);
        if (sum > INT_MAX) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page tree contains too many pages");
            return INT_MAX;
        }
    }
    return static_cast<int>(sum);
}

bool PdfDocumentCatalog::isBeyond(const PdfObjectValue& raw, const std::vector<bool>& visited) {
    return raw.refNumber() < 0 || raw.refNumber() >= static_cast<int>(visited.size());
}

// Marks by object number alone: two references that differ only in generation count as the same
// object.
bool PdfDocumentCatalog::visit(const PdfObjectValue& raw, std::vector<bool>& visited) {
    const int number = raw.refNumber();
    if (number < 0 || number >= static_cast<int>(visited.size()) || visited[number]) return false;
    visited[number] = true;
    return true;
}

// Every way out of loadPage fills the slot, and running out of memory is turned into a blank page,
// so a number in range does not return null.
PdfPageObject* PdfDocumentCatalog::pageAtIndex(int n) {
    if (n < 1 || n > pageCount_) return nullptr;
    if (!pages_[n - 1]) {
        try {
            loadPage(n);
        } catch (const std::bad_alloc&) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page {0:d} too large to be read", n);
            setBlankPage(n);
        }
    }
    return pages_[n - 1].get();
}

// Pointers obtained from pageAtIndex for this page dangle afterwards. The tree nodes and the
// page's reference are kept, so loading it again reads only the leaf anew.
void PdfDocumentCatalog::releasePage(int n) {
    if (n >= 1 && n <= pageCount_) pages_[n - 1].reset();
}

PdfObjectRef PdfDocumentCatalog::pageReference(int n) const {
    if (n < 1 || n > pageCount_) return {};
    return pageReferences_[n - 1];
}

void PdfDocumentCatalog::setBlankPage(int n) {
    auto page = std::make_unique<PdfPageObject>();
    page->initBlank(document_, n);
    pages_[n - 1] = std::move(page);
}

// Walks down from the root to page n, reading the nodes on the way that
// have not been read yet.
void PdfDocumentCatalog::loadPage(int n) {
    // `index` is the page's position below the current node. For page 5 with children of 3 and 4
    // pages it starts at 4, becomes 1 after the first child, and the walk enters the second child
    // with 1.
    PdfPagesNode* node = root_.get();
    int index = n - 1;
    for (;;) {
        if (index < 0 || index >= node->count) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Internal error in page tree");
            setBlankPage(n);
            return;
        }
        // Only inner nodes are ever marked as read, so reaching a page always calls readNode,
        // which builds it and ends the walk.
        if (!node->isRead && !readNode(*node, n)) return;
        PdfPagesNode* next = nullptr;
        for (const std::unique_ptr<PdfPagesNode>& child : node->children) {
            // Counts are never negative, so a child with 0 pages is passed over and `index` cannot
            // grow.
            if (index < child->count) {
                next = child.get();
                break;
            }
            index -= child->count;
        }
        // Reached when the children's counts add up to less than the count of their parent.
        if (!next) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Invalid page count in page tree");
            setBlankPage(n);
            return;
        }
        node = next;
    }
}

// Reads an inner node's children, or makes page n when the node is a page.
// False when the walk ends here: page n is then in its slot.
bool PdfDocumentCatalog::readNode(PdfPagesNode& node, int n) {
    // Only the ancestors are compared, so a node listed in two branches is not a loop; each place
    // gets its own PdfPagesNode.
    if (isInPath(node)) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Loop in Pages tree");
        setBlankPage(n);
        return false;
    }
    if (node.depth >= kMaxTreeDepth) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page tree too deep");
        setBlankPage(n);
        return false;
    }
    PdfObjectValue value;
    if (node.direct.isNone()) {
        crossRefTable_->fetchObject(node.reference.number, node.reference.generation, value, 0);
    } else {
        value = node.direct;
    }
    const PdfDictionaryObject* dictionary = value.dictionaryValue();
    if (!dictionary) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Page tree object is wrong type ({0:s})", value.kindName());
        setBlankPage(n);
        return false;
    }
    const std::unique_ptr<PdfPageAttributes> linked = attributesOfParentLink(*dictionary, node);
    // Attributes built from a disagreeing Parent chain take precedence over those of the node the
    // walk came through.
    const PdfPageAttributes* inherited = linked ? linked.get() : node.parent ? node.parent->attributes.get() : nullptr;
    auto attributes = std::make_unique<PdfPageAttributes>();
    attributes->initWithParent(inherited, *dictionary);
    PdfObjectValue kids;
    dictionary->valueForKey("Kids", kids);
    // A Kids array alone makes a node an inner one; the Type entry is not consulted.
    if (kids.isArray()) {
        // Kept on the node because the children, read later, inherit through their `parent`
        // pointer.
        node.attributes = std::move(attributes);
        readChildren(node, kids);
        node.isRead = true;
        return true;
    }
    // Recorded before the page is built, so a page that fails and becomes blank still has its
    // reference. A kid written in place leaves (−1, −1).
    pageReferences_[n - 1] = node.reference;
    auto page = std::make_unique<PdfPageObject>();
    if (page->initWithPageDictionary(document_, n, *dictionary, std::move(attributes))) {
        pages_[n - 1] = std::move(page);
    } else {
        setBlankPage(n);
    }
    return false;
}

// A node inherits from the node its Parent entry names. That is the node
// the walk down the Kids came through, except in trees whose Kids and
// Parent entries disagree, or when the catalog's Pages names a page: then
// the Parent chain's attributes go over what the walk passed on. Null when
// the two agree or the chain cannot be read.
std::unique_ptr<PdfPageAttributes> PdfDocumentCatalog::attributesOfParentLink(const PdfDictionaryObject& dictionary,
                                                                              const PdfPagesNode& node) const {
    PdfObjectValue link;
    dictionary.rawValueForKey("Parent", link);
    if (!link.isRef()) return nullptr;
    // The usual case ends here without fetching any ancestor.
    if (node.parent && node.parent->reference == PdfObjectRef{link.refNumber(), link.refGeneration()}) return nullptr;
    // The ancestors from the parent up, each read once.
    std::vector<PdfObjectValue> chain;
    // Starting with the node itself stops a Parent chain that leads back to it, as well as one
    // that loops higher up.
    std::vector<PdfObjectRef> seen{node.reference};
    while (link.isRef() && static_cast<int>(chain.size()) < kMaxTreeDepth) {
        const PdfObjectRef reference{link.refNumber(), link.refGeneration()};
        if (std::find(seen.begin(), seen.end(), reference) != seen.end()) break;
        seen.push_back(reference);
        PdfObjectValue ancestor;
        crossRefTable_->fetchObject(reference.number, reference.generation, ancestor, 0);
        const PdfDictionaryObject* ancestorDictionary = ancestor.dictionaryValue();
        if (!ancestorDictionary) break;
        // An ancestor without a Parent sets `link` to Null, which ends the loop after that
        // ancestor has been added.
        ancestorDictionary->rawValueForKey("Parent", link);
        chain.push_back(std::move(ancestor));
    }
    if (chain.empty()) return nullptr;
    const PdfPageAttributes* walked = node.parent ? node.parent->attributes.get() : nullptr;
    std::unique_ptr<PdfPageAttributes> attributes;
    // Built from the topmost ancestor down, each inheriting from the one before. With parent P and
    // grandparent G, G is applied over the walked attributes, then P over G, and P's result is
    // returned.
    for (auto ancestor = chain.rbegin(); ancestor != chain.rend(); ++ancestor) {
        auto next = std::make_unique<PdfPageAttributes>();
        next->initWithParent(attributes ? attributes.get() : walked, *ancestor->dictionaryValue());
        attributes = std::move(next);
    }
    return attributes;
}

// Every kid keeps its place, so that the pages after one that cannot be
// read keep their numbers: a kid that is no dictionary becomes a page that
// is not ok when it is asked for. A kid written in the Kids array itself
// is read as it stands.
void PdfDocumentCatalog::readChildren(PdfPagesNode& node, const PdfObjectValue& kids) {
    // The caller has checked that `kids` is an array.
    const PdfArrayObject* items = kids.arrayValue();
    for (int i = 0; i < items->count(); ++i) {
        PdfObjectValue raw;
        PdfObjectValue kid;
        items->rawItemAt(i, raw);
        // Each kid is fetched once here for its Count; the raw item tells whether it is a
        // reference or written in place.
        items->itemAt(i, kid);
        PdfObjectValue count;
        if (const PdfDictionaryObject* dictionary = kid.dictionaryValue()) dictionary->valueForKey("Count", count);
        // A page has no Count and stands for one. A negative Count becomes 0, as loadPage would
        // otherwise move its index the wrong way when passing the child.
        const int pages = count.isInteger() ? std::max(count.integerValue(), 0) : 1;
        const PdfObjectRef reference =
            raw.isRef() ? PdfObjectRef{raw.refNumber(), raw.refGeneration()} : PdfObjectRef{};
        auto child = std::make_unique<PdfPagesNode>(reference, pages, &node);
        // A filled `direct` tells readNode to use this value instead of fetching. A referenced kid
        // is not kept and is fetched again when the walk reaches it.
        if (!raw.isRef()) child->direct = std::move(kid);
        node.children.push_back(std::move(child));
    }
}

// A kid written in place cannot be its own ancestor.
bool PdfDocumentCatalog::isInPath(const PdfPagesNode& node) const {
    // Kids written in place all carry the reference (−1, −1), so comparing them would take one
    // nested in another for a loop.
    if (!node.direct.isNone()) return false;
    for (const PdfPagesNode* ancestor = node.parent; ancestor; ancestor = ancestor->parent) {
        if (ancestor->reference == node.reference) return true;
    }
    return false;
}
