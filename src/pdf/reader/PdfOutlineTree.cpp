/*
 * Reads the top level of the document outline by walking a linked list of dictionaries. The tree
 * starts at the root's First reference, lets each item read its own title, target and links, then
 * moves on through that item's Next. The walk ends at Last, at a link that is not a reference, at
 * a value that is not a dictionary, or at an item already met; the items read so far are kept.
 */
#include "pdf/reader/PdfOutlineTree.h"

#include <set>
#include <utility>

#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfEmbeddedFile.h"
#include "pdf/reader/PdfErrorReporter.h"

void PdfOutlineItem::initWithDictionary(const PdfDictionaryObject& dictionary) {
    PdfObjectValue title;
    dictionary.valueForKey("Title", title);
    if (title.isString()) title_ = PdfEmbeddedFile::decodeTextString(*title.stringValue());
    PdfObjectValue destination;
    dictionary.valueForKey("Dest", destination);
    // A is read only when Dest is null, so a Dest that yields no action does not fall back to A.
    if (!destination.isNull()) {
        action_ = LinkAction::parseDestination(destination);
    } else {
        PdfObjectValue action;
        dictionary.valueForKey("A", action);
        if (!action.isNull()) action_ = LinkAction::parseAction(action, nullptr);
    }
    // Kept as stored, because the walk over the list compares the object numbers and generations
    // of these links.
    dictionary.rawValueForKey("First", first_);
    dictionary.rawValueForKey("Last", last_);
    dictionary.rawValueForKey("Next", next_);
    PdfObjectValue count;
    dictionary.valueForKey("Count", count);
    startsOpen_ = count.isInteger() && count.integerValue() > 0;
}

void PdfOutlineTree::initWithValue(const PdfObjectValue& outlines, PdfReferenceResolver* table) {
    items_.clear();
    PdfObjectValue root;
    outlines.resolve(table, root, 0);
    const PdfDictionaryObject* dictionary = root.dictionaryValue();
    if (!dictionary) return;
    PdfObjectValue reference;
    PdfObjectValue last;
    dictionary->rawValueForKey("First", reference);
    dictionary->rawValueForKey("Last", last);
    if (!reference.isRef() || !last.isRef()) return;
    std::set<std::pair<int, int>> seen;
    for (;;) {
        PdfObjectValue item;
        reference.resolve(table, item, 0);
        const PdfDictionaryObject* itemDictionary = item.dictionaryValue();
        if (!itemDictionary) return;
        auto outlineItem = std::make_unique<PdfOutlineItem>();
        outlineItem->initWithDictionary(*itemDictionary);
        items_.push_back(std::move(outlineItem));
        seen.insert({reference.refNumber(), reference.refGeneration()});
        if (reference.refNumber() == last.refNumber() && reference.refGeneration() == last.refGeneration()) return;
        const PdfObjectValue next = items_.back()->next();
        if (!next.isRef()) return;
        // With Last naming object 9, items 5 and 6 and a Next from 6 back to 5 stop here with two
        // items.
        if (seen.count({next.refNumber(), next.refGeneration()}) > 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Loop detected in outline item list");
            return;
        }
        reference = next;
    }
}
