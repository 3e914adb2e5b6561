// Navigation, reading and editing the elements, and saving.
#include <algorithm>
#include <climits>

#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupDocument.h"
#include "foundation/markup/QdMarkupNode.h"

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";
// The two lengths are those of the delimiters readContentNodes strips from a CDATA node, so they
// must match what makeCDATASection writes.
constexpr int32_t kCDATAPrefixLength = 9;  // "<![CDATA["
constexpr int32_t kCDATASuffixLength = 3;  // "]]>"

int32_t sizeOf(std::u16string_view text) {
    return static_cast<int32_t>(text.size());
}

std::u16string endTagOf(std::u16string_view name) {
    return u"</" + std::u16string(name) + u">";
}

// The content of an element that holds markup: text unescaped and CDATA
// sections as they are; white space between nodes, comments and processing
// instructions are left out.
std::u16string readContentNodes(std::u16string_view content) {
    std::u16string data;
    for (int32_t offset = 0; offset < sizeOf(content);) {
        const QdMarkupNode node = readMarkupNode(content, offset);
        // The loop moves on only by node.end, so it relies on readMarkupNode ending each node
        // beyond the offset it was given.
        offset = node.end;
        const std::u16string_view whole =
            content.substr(static_cast<size_t>(node.start), static_cast<size_t>(node.end - node.start));
        if (node.kind == kMarkupNodeText) {
            data += unescapeText(whole);
        } else if (node.kind == kMarkupNodeCDATA) {
            // "<![CDATA[a<b]]>" has 15 units, so 15 - 9 - 3 leaves the 3 of "a<b". The lower limit
            // of 0 keeps a section too short for both delimiters from giving a negative length.
            const int32_t inner = std::max(sizeOf(whole) - kCDATAPrefixLength - kCDATASuffixLength, 0);
            data += whole.substr(static_cast<size_t>(kCDATAPrefixLength), static_cast<size_t>(inner));
        }
    }
    return data;
}

}  // namespace

std::u16string_view QdMarkupDocument::tagName(int32_t position) const {
    // The name starts one unit after the "<". The result is a view into text_, so it must be used
    // or copied before the next edit; the editing methods build their end tag from it as a string
    // of its own first.
    return markupNameAt(text_, elements_[position].start + 1);
}

int32_t QdMarkupDocument::nextAfterSubtree(int32_t position) const {
    // Climbs from the record until it or an ancestor has a next sibling, which is the first record
    // outside the subtree. Reaching record 0 means that nothing follows.
    for (; position != 0; position = elements_[position].parent) {
        if (elements_[position].nextSibling != 0) return elements_[position].nextSibling;
    }
    return 0;
}

int32_t QdMarkupDocument::nextInDocumentOrder(int32_t position) const {
    const int32_t first = elements_[position].firstChild;
    return first != 0 || position == 0 ? first : nextAfterSubtree(position);
}

int32_t QdMarkupDocument::lastChild(int32_t parent) const {
    const int32_t first = elements_[parent].firstChild;
    // The previousSibling of a first child holds the parent's last child, so no walk along the
    // siblings is needed.
    return first == 0 ? 0 : elements_[first].previousSibling;
}

bool QdMarkupDocument::findElement(const char16_t* name) {
    const std::u16string_view wanted = name ? name : u"";
    // The current element itself is not tested, so repeated calls with one name step through all
    // later siblings of that name. An earlier sibling is found only after resetPosition.
    int32_t candidate = current_ != 0 ? elements_[current_].nextSibling : elements_[parent_].firstChild;
    for (; candidate != 0; candidate = elements_[candidate].nextSibling) {
        if (wanted.empty() || tagName(candidate) == wanted) {
            current_ = candidate;
            child_ = 0;
            return true;
        }
    }
    return false;
}

void QdMarkupDocument::resetPosition() {
    current_ = 0;
    child_ = 0;
}

bool QdMarkupDocument::intoElement() {
    if (current_ == 0) return false;
    parent_ = current_;
    // The child position becomes the current one, so going into an element continues at the child
    // that was reached there; outOfElement does the reverse and keeps the place in the same way.
    current_ = child_;
    child_ = 0;
    return true;
}

bool QdMarkupDocument::outOfElement() {
    if (parent_ == 0) return false;
    child_ = current_;
    current_ = parent_;
    parent_ = elements_[parent_].parent;
    return true;
}

std::u16string QdMarkupDocument::getElementData(int32_t position) const {
    if (position <= 0 || position >= freePosition_) return {};
    const QdMarkupElement& element = elements_[position];
    // Equal lengths mean that the element ends with its start tag, as "<a/>" does, so there is no
    // content to read.
    if (element.firstChild != 0 || element.length == element.startTagLength) return {};
    const std::u16string_view content = std::u16string_view(text_).substr(
        static_cast<size_t>(element.contentStart()),
        static_cast<size_t>(std::max(element.contentEnd() - element.contentStart(), 0)));
    // Without a "<" the content is one run of text, and unescaping it whole also keeps its white
    // space. Otherwise it is read node by node.
    if (content.find(u'<') == std::u16string_view::npos) return unescapeText(content);
    return readContentNodes(content);
}

// The document text grows by half again, plus 128 characters, when it must.
void QdMarkupDocument::replaceText(int32_t offset, int32_t removed, std::u16string_view inserted) {
    const size_t needed = text_.size() - static_cast<size_t>(removed) + inserted.size();
    // Reserving can move the buffer before the replacement reads `inserted`, so `inserted` must
    // not be a view into text_.
    if (needed > text_.capacity()) text_.reserve(needed + needed / 2 + 128);
    text_.replace(static_cast<size_t>(offset), static_cast<size_t>(removed), inserted);
}

// Moves this record and every one after it in document order by `delta`.
void QdMarkupDocument::shiftFrom(int32_t position, int32_t delta) {
    // The walk follows the links and never the offsets, so it stays correct while the starts are
    // being changed.
    for (; position != 0; position = nextInDocumentOrder(position)) elements_[position].start += delta;
}

// The ancestors of the record, up to the document, hold `delta` more.
void QdMarkupDocument::growAncestors(int32_t position, int32_t delta) {
    while (position != 0) {
        // Stepping to the parent first leaves the record's own length alone: the caller has to set
        // that itself.
        position = elements_[position].parent;
        elements_[position].length += delta;
    }
}

bool QdMarkupDocument::setElementData(int32_t position, std::u16string_view text) {
    // An element with children is refused, because replacing its content would leave their records
    // pointing at text that is gone.
    if (position <= 0 || position >= freePosition_ || elements_[position].firstChild != 0) return false;
    QdMarkupElement& element = elements_[position];
    const std::u16string escaped = escapeText(text);
    const int32_t oldLength = element.length;
    if (element.length == element.startTagLength) {
        // No content yet: an empty-element tag loses its "/", a start tag
        // without end tag keeps its ">"; both get the text and an end tag.
        const std::u16string endTag = endTagOf(tagName(position));
        // In "<a/>" the "/" is two units before the end of the tag. The flag is tested too, so
        // that a start tag recorded as having no end tag keeps all its characters.
        const bool emptyTag = !(element.flags & kMarkupUnended) && element.startTagLength >= 2 &&
                              text_[static_cast<size_t>(element.contentStart() - 2)] == u'/';
        const int32_t removed = emptyTag ? 2 : 0;
        const std::u16string inserted = (emptyTag ? u">" : u"") + escaped + endTag;
        // "<a/>" with the text "x" loses "/>" at offset 2 and gets ">x</a>". The start tag shrinks
        // from 4 units to 3, the end tag has 4 and the length becomes 3 + 1 + 4 = 8, a delta of 4.
        replaceText(element.contentStart() - removed, removed, inserted);
        element.startTagLength -= removed ? 1 : 0;
        element.endTagLength = sizeOf(endTag);
        element.length = element.startTagLength + sizeOf(escaped) + element.endTagLength;
        element.flags &= ~kMarkupUnended;
    } else {
        replaceText(element.contentStart(), element.contentEnd() - element.contentStart(), escaped);
        element.length = element.startTagLength + sizeOf(escaped) + element.endTagLength;
    }
    // Content that may have held the error has been replaced by escaped text.
    element.flags &= ~kMarkupHoldsError;
    const int32_t delta = element.length - oldLength;
    // The element has no children, so the first record to move is the one after it in document
    // order; its ancestors only grow longer, since they start before the change.
    shiftFrom(nextAfterSubtree(position), delta);
    growAncestors(position, delta);
    return true;
}

bool QdMarkupDocument::insertElement(const char16_t* name, const char16_t* text, uint32_t flags) {
    const bool hasText = text && *text;
    // Checked before any markup is built, so a refused call changes neither the text nor the
    // cursor. An empty text counts as none and leads to an empty or unended tag.
    if (((flags & kMarkupInsertAsChild) && current_ == 0) || ((flags & kMarkupInsertUnended) && hasText)) {
        return false;
    }
    const std::u16string tag = name ? name : u"";
    std::u16string markup = u"<" + tag;
    if (hasText) {
        markup += u">" + ((flags & kMarkupInsertCDATA) ? makeCDATASection(text) : escapeText(text)) + endTagOf(tag);
    } else if (flags & kMarkupInsertUnended) {
        markup += u">";
    } else {
        markup += (flags & kMarkupInsertSpacedEmptyTag) ? u" />" : u"/>";
    }
    return insertNodeText(markup, flags);
}

bool QdMarkupDocument::addElement(const char16_t* name, const char16_t* text, uint32_t flags) {
    // Both placing flags are removed, so the element goes after the current one, or after the last
    // child of the parent when there is no current one.
    return insertElement(name, text, flags & ~(kMarkupInsertAsChild | kMarkupInsertBefore));
}

// Past the white space at `offset` when a tag or the end of the text follows
// it, so that an element added after a sibling keeps that sibling's line
// break with the sibling.
int32_t QdMarkupDocument::afterWhiteSpaceBeforeTag(int32_t offset) const {
    int32_t end = offset;
    while (end < sizeOf(text_) && isMarkupWhiteSpace(text_[end])) ++end;
    // When other text follows, the offset stays directly behind the sibling, so that white space
    // belonging to that text is not split from it.
    return end == sizeOf(text_) || text_[end] == u'<' ? end : offset;
}

// Where a new element goes: into the current element (as a child) or its
// parent, after the reference element or at the end of the content, or
// before it or at the start with kMarkupInsertBefore.
QdMarkupDocument::Insertion QdMarkupDocument::insertionPlace(uint32_t flags) const {
    const bool asChild = flags & kMarkupInsertAsChild;
    Insertion place;
    place.parent = asChild ? current_ : parent_;
    const int32_t reference = asChild ? child_ : current_;
    const QdMarkupElement& owner = elements_[place.parent];
    const int32_t contentEnd = place.parent != 0 ? owner.contentEnd() : sizeOf(text_);
    if (flags & kMarkupInsertBefore) {
        // The flag has to be tested because the previousSibling of a first child is the last
        // child; used as it stands, it would link the new element behind the whole row.
        const bool first = reference == 0 || (elements_[reference].flags & kMarkupFirstChild);
        place.previous = first ? 0 : elements_[reference].previousSibling;
        const int32_t next = reference != 0 ? reference : owner.firstChild;
        // Without any element to stand before, the markup goes to the start of the parent's
        // content, or to the end of the text at the top level.
        place.offset = next != 0 ? elements_[next].start : place.parent != 0 ? owner.contentStart() : contentEnd;
    } else {
        place.previous = reference != 0 ? reference : lastChild(place.parent);
        place.offset = reference != 0 ? elements_[reference].end() : contentEnd;
    }
    // Applies only when the place lies directly behind the previous sibling. For "<a/>\r\n<b/>"
    // and an element added after "a", the offset moves from 4 to 6, so the new element starts on
    // the line of "b" and its own line break pushes "b" down.
    if (place.previous != 0 && place.offset == elements_[place.previous].end()) {
        place.offset = afterWhiteSpaceBeforeTag(place.offset);
    }
    return place;
}

// Puts the markup into a parent without content, on a line of its own: an
// empty-element tag becomes a start tag and an end tag around it, a start
// tag without end tag gets one. Answers where the markup begins.
int32_t QdMarkupDocument::openEmptyParent(int32_t parent, std::u16string_view markup, std::u16string_view lineBreak,
                                          int32_t& delta) {
    QdMarkupElement& owner = elements_[parent];
    // A parent such as "<a></a>" already has its end tag, so only the markup and the line breaks
    // are put between its tags.
    const bool noEndTag = owner.length == owner.startTagLength;
    const bool emptyTag =
        noEndTag && !(owner.flags & kMarkupUnended) && text_[static_cast<size_t>(owner.contentStart() - 2)] == u'/';
    const int32_t removed = emptyTag ? 2 : 0;
    const std::u16string endTag = noEndTag ? endTagOf(tagName(parent)) : u"";
    std::u16string inserted = emptyTag ? u">" : u"";
    inserted += std::u16string(lineBreak) + std::u16string(markup) + std::u16string(lineBreak) + endTag;
    const int32_t at = owner.contentStart() - removed;
    replaceText(at, removed, inserted);
    // The parent's length is left unchanged here; insertNodeText adds `delta` to it and to its
    // ancestors.
    delta = sizeOf(inserted) - removed;
    if (noEndTag) {
        owner.startTagLength -= removed ? 1 : 0;
        owner.endTagLength = sizeOf(endTag);
        owner.flags &= ~kMarkupUnended;
    }
    // With "<a/>" at offset 0 and "<b/>" as markup, 13 units replace the 2 removed at offset 2, so
    // `delta` is 11. The result 2 + 1 + 2 = 5 is the offset of "<b/>" in the new text.
    return at + (emptyTag ? 1 : 0) + sizeOf(lineBreak);
}

bool QdMarkupDocument::insertNodeText(std::u16string_view markup, uint32_t flags) {
    if ((flags & kMarkupInsertAsChild) && current_ == 0) return false;
    const QdMarkupNode tag = markup.empty() ? QdMarkupNode{} : readMarkupNode(markup, 0);
    // The markup has to begin with an element tag; anything else, and empty markup, is refused
    // before the text is touched.
    if (tag.kind != kMarkupNodeElement) return false;

    // Has to be worked out before the text changes, because it reads the offsets of the existing
    // records.
    const Insertion place = insertionPlace(flags);
    const std::u16string_view lineBreak = (flags & kMarkupInsertNoLineBreak) ? u"" : kLineBreak;
    const QdMarkupElement& owner = elements_[place.parent];
    int32_t markupStart = place.offset;
    int32_t delta = sizeOf(markup) + sizeOf(lineBreak);
    // Equal bounds cover "<a/>", "<a></a>" and a start tag without end tag. A parent holding only
    // white space is not empty in this sense: its new child goes in at the place found above.
    if (place.parent != 0 && owner.contentEnd() == owner.contentStart()) {
        markupStart = openEmptyParent(place.parent, markup, lineBreak, delta);
    } else {
        replaceText(place.offset, 0, std::u16string(markup) + std::u16string(lineBreak));
    }
    elements_[place.parent].length += delta;
    growAncestors(place.parent, delta);

    // The record of the new element: a start tag, an end tag at the end of
    // the markup, or neither when the markup is only a start tag.
    const size_t endTagAt = markup.rfind(u"</");
    // Markup that ends with its first tag, without being an empty-element tag, is a lone start tag
    // and is indexed as unended.
    const bool unended = !tag.emptyElement && tag.end == sizeOf(markup);
    const bool hasEndTag = !tag.emptyElement && !unended && endTagAt != std::u16string_view::npos &&
                           static_cast<int32_t>(endTagAt) >= tag.end;
    // Growing the table can move records of its last segment, so references taken earlier, such as
    // `owner`, are not used from here on.
    const int32_t position = newRecord();
    QdMarkupElement& element = elements_[position];
    element.start = markupStart;
    element.startTagLength = tag.end;
    element.length = hasEndTag ? sizeOf(markup) : tag.end;
    element.endTagLength = hasEndTag ? sizeOf(markup) - static_cast<int32_t>(endTagAt) : 0;
    element.flags = unended ? kMarkupUnended : 0;
    element.level = place.parent == 0 ? 0 : elements_[place.parent].level + 1;
    linkAfter(position, place.parent, place.previous);
    // Has to follow linkAfter, since the next record is found through the new element's links. The
    // new record already holds its final start and is not shifted.
    shiftFrom(nextAfterSubtree(position), delta);

    if (flags & kMarkupInsertAsChild) {
        child_ = position;
    } else {
        current_ = position;
        child_ = 0;
    }
    return true;
}

bool QdMarkupDocument::setIntElement(const char16_t* name, int value) {
    const std::u16string text = utf16FromUtf8(std::to_string(value).c_str());
    // The search begins after the current element and moves the cursor to the match. An element
    // found with children makes the call fail in setElementData; no second one is added.
    if (findElement(name)) return setElementData(current_, text);
    return addElement(name, text.c_str());
}

bool QdMarkupDocument::getBoolElement(const char16_t* name, int& value) {
    if (!findElement(name)) return false;
    // Text without leading digits reads as 0, so "true" gives 0, while "2" and "-1" give 1.
    value = integerFromText(getElementData(current_)) != 0 ? 1 : 0;
    return true;
}

bool QdMarkupDocument::writeTextFile(std::u16string_view text, std::u16string& results, std::u16string_view path,
                                     uint32_t& flags) {
    // The mode bits passed in are dropped except for appending, and writing is always set.
    QdMarkupFile file((flags & ~kMarkupModeFlags) | kMarkupWriting | (flags & kMarkupAppending));
    bool written = file.open(path);
    if (written) {
        // The encoding is chosen only when open left none set, and before writeText, which depends
        // on it.
        if (file.encoding().empty()) {
            const std::u16string declared = getDeclaredEncoding(text);
            file.setEncoding(declared.empty() ? u"UTF-8" : declared);
        }
        written = file.writeText(text);
        // close stands first so that it runs even after a failed write; success needs both.
        written = file.close() && written;
    }
    flags = file.flags() & ~kMarkupModeFlags;
    results += file.results();
    return written;
}

int integerFromText(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The cap of one above INT_MAX keeps the product far inside 64 bits however many digits
        // follow, and still lets "-2147483648" be read exactly. A positive value is cut to INT_MAX
        // at the end.
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{INT_MAX} + 1);
    }
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(std::min<int64_t>(value, INT_MAX));
}
