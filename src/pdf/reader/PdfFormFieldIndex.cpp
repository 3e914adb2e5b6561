/*
 * Walks an AcroForm's field tree once and remembers, under a widget's object number, the route to
 * the dictionary it inherits through. The constructor keeps a stack of pending nodes, and
 * pushItems gives each its route: the object number for a referenced node, the parent's route plus
 * a position for a direct one. fieldOf looks a route up and follow retraces it through the
 * objects, so routes hold only while the Fields and Kids arrays keep their order.
 */
#include "pdf/reader/PdfFormFieldIndex.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfReferenceResolver.h"

namespace {

// One node of the field tree still to visit.
struct PendingField {
    PdfObjectValue node;  // resolved
    PdfObjectValue reference;
    PdfFormFieldRoute route;
    std::optional<PdfFormFieldRoute> parent;  // of the node whose Kids held it; none at the top
};

// The items in reverse, so that the walk takes them in order.
void pushItems(std::vector<PendingField>& pending, const PdfArrayObject& items,
               const std::optional<PdfFormFieldRoute>& parent) {
    for (int i = items.count() - 1; i >= 0; --i) {
        PendingField field;
        items.rawItemAt(i, field.reference);
        items.itemAt(i, field.node);
        // Skipped items still count in i, so a stored position is the one itemAt needs in follow.
        if (!field.node.isDictionary()) continue;
        if (field.reference.isRef()) {
            field.route.anchor = {field.reference.refNumber(), field.reference.refGeneration()};
        } else {
            // A direct dictionary is reached through its parent: as item 0 in the Kids of object
            // 5, its route is anchor 5 and kids {0}. At the top the anchor stays at its default
            // and the position counts in Fields.
            if (parent) field.route = *parent;
            field.route.kids.push_back(i);
        }
        field.parent = parent;
        pending.push_back(std::move(field));
    }
}

}  // namespace

PdfFormFieldIndex::PdfFormFieldIndex(PdfReferenceResolver* table, const PdfDictionaryObject* acroForm) : table_(table) {
    PdfObjectValue fields;
    if (acroForm) acroForm->valueForKey("Fields", fields);
    if (!fields.isArray()) return;
    std::vector<PendingField> pending;
    pushItems(pending, *fields.arrayValue(), std::nullopt);
    std::unordered_set<uint64_t> visited;
    while (!pending.empty()) {
        // Moved out before the pop, because pushItems may reallocate the stack while this node's
        // route is still in use.
        PendingField field = std::move(pending.back());
        pending.pop_back();
        const PdfObjectValue& reference = field.reference;
        const uint64_t key = objectReferenceKey(reference.refNumber(), reference.refGeneration());
        // Only a referenced node can be met twice; for a direct one the key means nothing and is
        // not recorded.
        if (reference.isRef() && !visited.insert(key).second) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Loop in the Kids of form fields");
            continue;
        }
        const PdfDictionaryObject& dictionary = *field.node.dictionaryValue();
        PdfObjectValue kids;
        dictionary.valueForKey("Kids", kids);
        if (kids.isArray()) {
            pushItems(pending, *kids.arrayValue(), field.route);
            continue;
        }
        // The map is keyed by object number, which a direct leaf does not have.
        if (!reference.isRef()) continue;
        // A widget with a Parent inherits through it; one that stands alone
        // at the top is its own field.
        PdfObjectValue parent;
        dictionary.valueForKey("Parent", parent);
        const bool ownField = !parent.isNull() || !field.parent;
        fields_.emplace(key, ownField ? std::move(field.route) : std::move(*field.parent));
    }
}

PdfObjectValue PdfFormFieldIndex::fieldOf(PdfObjectRef widget, const PdfDictionaryObject& acroForm) const {
    const auto found = fields_.find(objectReferenceKey(widget.number, widget.generation));
    if (found == fields_.end()) return {};
    return follow(found->second, acroForm);
}

PdfObjectValue PdfFormFieldIndex::follow(const PdfFormFieldRoute& route, const PdfDictionaryObject& acroForm) const {
    PdfObjectValue node;
    size_t step = 0;
    if (route.anchor.number >= 0) {
        if (table_) table_->fetchObject(route.anchor.number, route.anchor.generation, node, 0);
    } else {
        PdfObjectValue fields;
        acroForm.valueForKey("Fields", fields);
        if (!fields.isArray() || route.kids.empty()) return {};
        fields.arrayValue()->itemAt(route.kids[0], node);
        // The first position was spent on Fields; the loop continues with the Kids below it.
        step = 1;
    }
    for (; step < route.kids.size() && node.isDictionary(); ++step) {
        PdfObjectValue kids;
        node.dictionaryValue()->valueForKey("Kids", kids);
        if (!kids.isArray()) return {};
        kids.arrayValue()->itemAt(route.kids[step], node);
    }
    // This can be null or another non-dictionary value when a step finds no dictionary, so callers
    // must check the type.
    return node;
}
