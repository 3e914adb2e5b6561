// Loading and parsing: the tag pairing that builds the element table.
#include "foundation/markup/QdMarkupDocument.h"

#include <unordered_map>
#include <vector>

#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupNode.h"
#include "foundation/markup/QdMarkupResults.h"

namespace {

// Elements expected per character of text when the table is first sized.
constexpr int32_t kCharactersPerElement = 64;

}  // namespace

QdMarkupDocument::QdMarkupDocument() {
    setDocument(nullptr);
}

QdMarkupDocument::QdMarkupDocument(std::u16string_view text) : text_(text) {
    parseDocument();
}

bool QdMarkupDocument::setDocument(const char16_t* text) {
    text_ = text ? text : u"";
    results_.clear();
    return parseDocument();
}

bool QdMarkupDocument::load(std::u16string_view path) {
    results_.clear();
    text_.clear();
    QdMarkupFile file(flags_ & ~kMarkupModeFlags);
    bool read = file.open(path);
    if (read) {
        read = file.readText(text_);
        read = file.close() && read;
    }
    flags_ = file.flags() & ~kMarkupModeFlags;
    results_ += file.results();
    return parseDocument() && read;
}

void QdMarkupDocument::resetCursor() {
    parent_ = 0;
    current_ = 0;
    child_ = 0;
}

bool QdMarkupDocument::parseDocument() {
    resetCursor();
    freePosition_ = 1;
    const auto length = static_cast<int32_t>(text_.size());
    elements_.reserve(length / kCharactersPerElement + 8);
    elements_[0] = QdMarkupElement{};
    elements_[0].length = length;
    if (text_.empty()) return false;

    const int32_t root = pairTags();
    if (root == 0) {
        QdMarkupResult("no_root_element").appendTo(results_);
    } else if (elements_[root].nextSibling != 0) {
        QdMarkupResult("root_has_sibling").appendTo(results_);
    }
    return !(elements_[0].flags & kMarkupIllFormed) && root != 0 && elements_[root].nextSibling == 0;
}

int32_t QdMarkupDocument::newRecord() {
    if (freePosition_ >= elements_.capacity()) elements_.reserve(elements_.capacity() + elements_.capacity() / 2 + 1);
    elements_[freePosition_] = QdMarkupElement{};
    return freePosition_++;
}

// Links the record into the parent after `previous`, or as its first child
// when `previous` is 0. The first child's previous pointer names the last.
void QdMarkupDocument::linkAfter(int32_t position, int32_t parent, int32_t previous) {
    QdMarkupElement& element = elements_[position];
    QdMarkupElement& owner = elements_[parent];
    element.parent = parent;
    if (previous == 0) {
        const int32_t oldFirst = owner.firstChild;
        element.nextSibling = oldFirst;
        element.flags |= kMarkupFirstChild;
        if (oldFirst != 0) {
            element.previousSibling = elements_[oldFirst].previousSibling;
            elements_[oldFirst].previousSibling = position;
            elements_[oldFirst].flags &= ~kMarkupFirstChild;
        } else {
            element.previousSibling = position;
        }
        owner.firstChild = position;
        return;
    }
    QdMarkupElement& before = elements_[previous];
    const int32_t next = before.nextSibling;
    element.nextSibling = next;
    element.previousSibling = previous;
    before.nextSibling = position;
    if (next != 0) {
        elements_[next].previousSibling = position;
    } else {
        elements_[owner.firstChild].previousSibling = position;
    }
}

// The elements whose start tags are still open, innermost last, with a
// count per name: an end tag that no open element matches is known lone
// without a search.
struct QdMarkupDocument::OpenElements {
    std::vector<int32_t> positions;
    std::unordered_map<std::u16string_view, int32_t> names;
    // Elements were closed without end tags and their children moved up.
    bool moved = false;
};

// Reads the text node by node, pairs start and end tags, and answers the
// first top-level element.
int32_t QdMarkupDocument::pairTags() {
    OpenElements open;
    const auto length = static_cast<int32_t>(text_.size());
    for (int32_t offset = 0; offset < length;) {
        const QdMarkupNode node = readMarkupNode(text_, offset);
        offset = node.end;
        if (node.kind == kMarkupNodeElement) {
            startElement(node, open);
        } else if (node.kind == kMarkupNodeEndTag) {
            endElement(node, open);
        } else if (node.kind == kMarkupNodeError) {
            markError(open);
            QdMarkupResult result(node.error);
            if (node.unterminatedType) result.text("type", utf16FromUtf8(node.unterminatedType));
            result.number("offset", node.start).appendTo(results_);
        }
    }
    closeOpenElements(open, 0, length);
    if (open.moved) setLevelsFromTree();
    return elements_[0].firstChild;
}

// A start tag: the last child of the innermost open element, and open
// itself unless it is an empty-element tag.
void QdMarkupDocument::startElement(const QdMarkupNode& node, OpenElements& open) {
    const int32_t parent = open.positions.empty() ? 0 : open.positions.back();
    const int32_t position = newRecord();
    QdMarkupElement& element = elements_[position];
    element.start = node.start;
    element.startTagLength = node.end - node.start;
    element.length = element.startTagLength;
    element.level = static_cast<int32_t>(open.positions.size());
    linkAfter(position, parent, lastChild(parent));
    if (!node.emptyElement) {
        open.positions.push_back(position);
        ++open.names[tagName(position)];
    }
}

// An end tag closes the innermost open element of its name, and every one
// still open inside it as unended; without one it is a lone end tag.
void QdMarkupDocument::endElement(const QdMarkupNode& node, OpenElements& open) {
    const std::u16string_view name = markupTagName(text_, node);
    const auto named = open.names.find(name);
    if (named == open.names.end() || named->second == 0) {
        markError(open);
        QdMarkupResult("lone_end_tag").text("tagname", name).number("offset", node.start).appendTo(results_);
        return;
    }
    size_t depth = open.positions.size() - 1;
    while (tagName(open.positions[depth]) != name) --depth;
    const int32_t position = open.positions[depth];
    closeOpenElements(open, depth + 1, node.start);
    QdMarkupElement& element = elements_[position];
    element.length = node.end - element.start;
    element.endTagLength = node.end - node.start;
    --open.names[name];
    open.positions.pop_back();
}

void QdMarkupDocument::markError(const OpenElements& open) {
    elements_[0].flags |= kMarkupIllFormed;
    if (!open.positions.empty()) elements_[open.positions.back()].flags |= kMarkupHoldsError;
}

// Closes the open elements from `depth` inwards as unended, found so at
// `foundAt`.
void QdMarkupDocument::closeOpenElements(OpenElements& open, size_t depth, int32_t foundAt) {
    if (open.positions.size() == depth) return;
    closeUnended(open.positions.data() + depth, static_cast<int32_t>(open.positions.size() - depth), foundAt);
    for (size_t i = depth; i < open.positions.size(); ++i) --open.names[tagName(open.positions[i])];
    open.positions.resize(depth);
    open.moved = true;
}

// Closes the open elements `open[0..count)` (outermost first) as start tags
// without end tags, found unclosed at `foundAt`. Each loses its content: its
// children follow it as siblings under the element that stays open, so that
// together they read, in document order, e1, children of e1, e2, children
// of e2 ... Every child is relinked once.
void QdMarkupDocument::closeUnended(int32_t* open, int32_t count, int32_t foundAt) {
    elements_[0].flags |= kMarkupIllFormed;
    const int32_t owner = elements_[open[0]].parent;
    for (int32_t i = count - 1; i >= 0; --i) {
        if (results_.size() >= kMaxMarkupResultsLength) break;
        const QdMarkupElement& element = elements_[open[i]];
        QdMarkupResult("unended_start_tag")
            .text("tagname", tagName(open[i]))
            .number("offset", element.start)
            .number("offset2", foundAt)
            .appendTo(results_);
    }
    bool heldError = false;
    int32_t last = open[count - 1];
    for (int32_t i = 0; i < count; ++i) {
        QdMarkupElement& element = elements_[open[i]];
        heldError = heldError || (element.flags & kMarkupHoldsError);
        element.flags = (element.flags & ~kMarkupHoldsError) | kMarkupUnended;
        element.length = element.startTagLength;
        element.endTagLength = 0;
        const int32_t first = element.firstChild;
        if (first == 0) continue;
        element.firstChild = 0;
        element.nextSibling = first;
        QdMarkupElement& firstChild = elements_[first];
        firstChild.previousSibling = open[i];
        firstChild.flags &= ~kMarkupFirstChild;
        for (int32_t child = first; child != 0; child = elements_[child].nextSibling) {
            elements_[child].parent = owner;
            last = child;
        }
    }
    if (heldError && owner != 0) elements_[owner].flags |= kMarkupHoldsError;
    elements_[elements_[owner].firstChild].previousSibling = last;
}

// Levels after children have moved up: each element one below its parent.
void QdMarkupDocument::setLevelsFromTree() {
    for (int32_t position = nextInDocumentOrder(0); position != 0; position = nextInDocumentOrder(position)) {
        QdMarkupElement& element = elements_[position];
        element.level = element.parent == 0 ? 0 : elements_[element.parent].level + 1;
    }
}
