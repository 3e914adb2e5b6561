/*
 * Reads a document's optional content groups as layers, builds the tree in which they are listed,
 * and decides whether content tied to a group or membership dictionary is visible. Layers must be
 * read before the default configuration, because its OFF and Order arrays are matched to them by
 * object reference. Visibility queries then use the layers' on flags, combined by a policy or a
 * nested expression. The layer list owns the layers; the reference map and the tree hold plain
 * pointers, which hold good until the next initialisation. Depth limits and countdown budgets end
 * the walk through cyclic input.
 */
#include "pdf/reader/PdfOptionalContentSet.h"

#include <algorithm>
#include <cstring>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfEmbeddedFile.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

enum class Policy { AllOn, AnyOn, AnyOff, AllOff };

Policy readPolicy(const PdfDictionaryObject& membership) {
    PdfObjectValue policy;
    membership.valueForKey("P", policy);
    if (policy.isName("AllOn")) return Policy::AllOn;
    if (policy.isName("AnyOff")) return Policy::AnyOff;
    if (policy.isName("AllOff")) return Policy::AllOff;
    // AnyOn also covers a missing P, a value that is not a name and an unknown name.
    return Policy::AnyOn;
}

// ON for "ON", Off for any other name, NotGiven without one.
int readUsageState(const PdfDictionaryObject& usage, const char* category, const char* key) {
    PdfObjectValue entry;
    usage.valueForKey(category, entry);
    const PdfDictionaryObject* dictionary = entry.dictionaryValue();
    if (!dictionary) return PdfContentLayer::NotGiven;
    PdfObjectValue state;
    dictionary->valueForKey(key, state);
    if (!state.isName()) return PdfContentLayer::NotGiven;
    return state.isName("ON") ? PdfContentLayer::On : PdfContentLayer::Off;
}

void reportError(const char* message) {
    reportPdfError(PdfErrorCategory::SyntaxError, -1, message);
}

}  // namespace

PdfOptionalContentSet::PdfOptionalContentSet() = default;

PdfOptionalContentSet::~PdfOptionalContentSet() = default;

// Clears earlier results first, so it can be called again for another document. Without a
// document, a catalog or a properties dictionary it stops early, with configured_ false and an
// empty display root.
void PdfOptionalContentSet::initWithDocument(PdfCoreDocument* document) {
    layers_.clear();
    layersByReference_.clear();
    configured_ = false;
    displayRoot_ = std::make_unique<PdfDisplayNode>();
    displayNodesLeft_ = kMaxDisplayNodes;
    table_ = document ? document->crossRefTable() : nullptr;
    const PdfDocumentCatalog* catalog = document ? document->catalog() : nullptr;
    if (!catalog) return;
    PdfObjectValue properties;
    catalog->ocProperties().resolve(table_, properties, 0);
    const PdfDictionaryObject* dictionary = properties.dictionaryValue();
    if (!dictionary) return;
    // Set as soon as the properties are a dictionary, even if the groups or the default
    // configuration turn out to be unusable.
    configured_ = true;
    PdfObjectValue groups;
    dictionary->valueForKey("OCGs", groups);
    readLayers(groups);
    PdfObjectValue configuration;
    dictionary->valueForKey("D", configuration);
    readDefaultConfiguration(configuration);
    // parseOrder may return null and its result is stored unchecked, so this keeps the root
    // non-null.
    if (!displayRoot_) displayRoot_ = std::make_unique<PdfDisplayNode>();
}

void PdfOptionalContentSet::readLayers(const PdfObjectValue& groups) {
    const PdfArrayObject* array = groups.arrayValue();
    if (!array) return;
    for (int i = 0; i < array->count(); ++i) {
        PdfObjectValue raw;
        PdfObjectValue group;
        array->rawItemAt(i, raw);
        // Layers are identified by object and generation number, so a group written directly into
        // the array has nothing to be found by and is passed over.
        if (!raw.isRef()) continue;
        raw.resolve(table_, group, 0);
        const PdfDictionaryObject* dictionary = group.dictionaryValue();
        if (!dictionary) continue;
        PdfObjectValue name;
        dictionary->valueForKey("Name", name);
        if (!name.isString()) {
            reportError("Missing or invalid Name in OCG");
            continue;
        }
        auto layer = std::make_unique<PdfContentLayer>();
        layer->reference = {raw.refNumber(), raw.refGeneration()};
        layer->name = PdfEmbeddedFile::decodeTextString(*name.stringValue());
        PdfObjectValue usage;
        dictionary->valueForKey("Usage", usage);
        if (const PdfDictionaryObject* usageDictionary = usage.dictionaryValue()) {
            layer->viewState = readUsageState(*usageDictionary, "View", "ViewState");
            layer->printState = readUsageState(*usageDictionary, "Print", "PrintState");
        }
        // A group listed twice is found as its first layer.
        layersByReference_.emplace(objectReferenceKey(raw.refNumber(), raw.refGeneration()), layer.get());
        // The map had to take its pointer first, since the move empties `layer`. The layer itself
        // stays put on the heap when the vector grows. A repeated group gets a second entry here,
        // while lookups keep reaching the first.
        layers_.push_back(std::move(layer));
    }
}

// Only OFF and Order are consulted. A bad reference in OFF is reported and the remaining entries
// are still applied.
void PdfOptionalContentSet::readDefaultConfiguration(const PdfObjectValue& configuration) {
    const PdfDictionaryObject* dictionary = configuration.dictionaryValue();
    if (!dictionary) {
        reportError("Missing or invalid default viewing OCCD");
        return;
    }
    PdfObjectValue off;
    dictionary->valueForKey("OFF", off);
    if (const PdfArrayObject* array = off.arrayValue()) {
        for (int i = 0; i < array->count(); ++i) {
            PdfObjectValue raw;
            array->rawItemAt(i, raw);
            if (!raw.isRef()) continue;
            if (PdfContentLayer* layer = layerFor(raw)) {
                layer->on = false;
            } else {
                reportError("Invalid OCG reference in OFF array in default viewing OCCD");
            }
        }
    }
    PdfObjectValue order;
    // Kept raw because parseOrder must see the reference itself to recognise a layer. The resolved
    // copy serves just to check for an array; with anything else the empty root stays.
    dictionary->rawValueForKey("Order", order);
    PdfObjectValue resolved;
    order.resolve(table_, resolved, 0);
    if (resolved.isArray()) displayRoot_ = parseOrder(order, 0);
}

PdfContentLayer* PdfOptionalContentSet::findLayer(int number, int generation) {
    const auto found = layersByReference_.find(objectReferenceKey(number, generation));
    return found == layersByReference_.end() ? nullptr : found->second;
}

PdfContentLayer* PdfOptionalContentSet::layerFor(const PdfObjectValue& raw) {
    return raw.isRef() ? findLayer(raw.refNumber(), raw.refGeneration()) : nullptr;
}

// Turns one Order entry into a node: a leaf for a known layer, a group for an array, null for
// anything else. When the depth or the node budget is exceeded, the budget becomes -1, which makes
// the calls that follow return null. The rest of the order is then dropped, while nodes already
// built remain in the tree.
std::unique_ptr<PdfDisplayNode> PdfOptionalContentSet::parseOrder(const PdfObjectValue& raw, int depth) {
    if (depth > kMaxOrderDepth || displayNodesLeft_ == 0) {
        reportError("Loop detected in optional content order");
        displayNodesLeft_ = -1;
    }
    if (displayNodesLeft_ < 0) return nullptr;
    --displayNodesLeft_;
    // Checked before resolving, because a layer is known by its reference and not by the
    // dictionary behind it.
    if (PdfContentLayer* layer = layerFor(raw)) {
        auto leaf = std::make_unique<PdfDisplayNode>();
        leaf->name = layer->name;
        leaf->layer = layer;
        return leaf;
    }
    PdfObjectValue value;
    raw.resolve(table_, value, 0);
    const PdfArrayObject* array = value.arrayValue();
    if (!array) return nullptr;
    auto node = std::make_unique<PdfDisplayNode>();
    int first = 0;
    PdfObjectValue label;
    array->itemAt(0, label);
    // A leading string names the group and is not a child: [(Maps) 5 0 R 6 0 R], with both
    // references known layers, gives a node named Maps with two leaves.
    if (label.isString()) {
        node->name = PdfEmbeddedFile::decodeTextString(*label.stringValue());
        first = 1;
    }
    for (int i = first; i < array->count(); ++i) {
        PdfObjectValue item;
        array->rawItemAt(i, item);
        if (std::unique_ptr<PdfDisplayNode> child = parseOrder(item, depth + 1)) addOrderChild(*node, std::move(child));
    }
    return node;
}

// An unlabelled group right after a child lists that child's sub-items.
void PdfOptionalContentSet::addOrderChild(PdfDisplayNode& node, std::unique_ptr<PdfDisplayNode> child) {
    // For [5 0 R [6 0 R 7 0 R]] the inner array arrives as a nameless node without a layer, so
    // leaves 6 and 7 move under leaf 5 and the emptied node is dropped. With no earlier child to
    // attach to, such a group is kept as a child of its own.
    if (!child->layer && child->name.empty() && !node.children.empty()) {
        PdfDisplayNode& previous = *node.children.back();
        for (std::unique_ptr<PdfDisplayNode>& grandchild : child->children) {
            previous.children.push_back(std::move(grandchild));
        }
        return;
    }
    node.children.push_back(std::move(child));
}

// A document without a configuration has no optional content: every group
// is on and every membership dictionary shows its content.
bool PdfOptionalContentSet::isObjectVisible(const PdfObjectValue& value, bool& visible) {
    if (value.isNull() || !configured_) return false;
    if (PdfContentLayer* layer = layerFor(value)) {
        visible = layer->on;
        return true;
    }
    PdfObjectValue resolved;
    value.resolve(table_, resolved, 0);
    const PdfDictionaryObject* membership = resolved.dictionaryValue();
    if (!membership || !membership->isOfType("OCMD")) return false;
    PdfObjectValue expression;
    membership->rawValueForKey("VE", expression);
    PdfObjectValue expressionValue;
    expression.resolve(table_, expressionValue, 0);
    // An array in VE takes precedence over P and OCGs, which are consulted only without one. The
    // step budget is refilled for each query, so earlier queries do not use it up.
    if (expressionValue.isArray()) {
        expressionStepsLeft_ = kMaxExpressionSteps;
        visible = evalVisibilityExpression(expression, 0);
    } else {
        visible = evaluatePolicy(*membership);
    }
    return true;
}

// A group that the configuration does not list is on, as every group is
// unless the configuration turns it off.
PdfOptionalContentSet::GroupState PdfOptionalContentSet::groupState(const PdfObjectValue& raw) {
    if (const PdfContentLayer* layer = layerFor(raw)) return layer->on ? GroupState::On : GroupState::Off;
    PdfObjectValue value;
    raw.resolve(table_, value, 0);
    const PdfDictionaryObject* group = value.dictionaryValue();
    // Off can come only from a known layer; here the type alone tells a group from an array, a
    // null or some other dictionary.
    return group && group->isOfType("OCG") ? GroupState::On : GroupState::NotAGroup;
}

// Entries that are not groups (null, or names of missing objects) count for
// nothing; without any group the dictionary has no effect.
bool PdfOptionalContentSet::evaluatePolicy(const PdfDictionaryObject& membership) {
    const Policy policy = readPolicy(membership);
    PdfObjectValue groups;
    membership.rawValueForKey("OCGs", groups);
    std::vector<GroupState> states;
    // OCGs may be one group or an array of them. The single form is tried first, and an array
    // falls through because it is not a dictionary.
    if (const GroupState single = groupState(groups); single != GroupState::NotAGroup) {
        states.push_back(single);
    } else {
        PdfObjectValue resolved;
        groups.resolve(table_, resolved, 0);
        const PdfArrayObject* array = resolved.arrayValue();
        for (int i = 0; array && i < array->count(); ++i) {
            PdfObjectValue raw;
            array->rawItemAt(i, raw);
            const GroupState state = groupState(raw);
            if (state != GroupState::NotAGroup) states.push_back(state);
        }
    }
    if (states.empty()) return true;
    const auto count = [&](GroupState wanted) { return std::count(states.begin(), states.end(), wanted); };
    // With one group on and one off, AllOn and AllOff are false while AnyOn and AnyOff are true.
    // Counting the opposite state suffices for the two All policies, since each entry in `states`
    // is either On or Off.
    switch (policy) {
        case Policy::AllOn:
            return count(GroupState::Off) == 0;
        case Policy::AnyOff:
            return count(GroupState::Off) > 0;
        case Policy::AllOff:
            return count(GroupState::On) == 0;
        case Policy::AnyOn:
            break;
    }
    return count(GroupState::On) > 0;
}

// Evaluates a group as its on state and an array as an operator with operands, recursively.
// Malformed parts count as true, though an enclosing Not still inverts that.
bool PdfOptionalContentSet::evalVisibilityExpression(const PdfObjectValue& raw, int depth) {
    // Reaching either limit reports once per query. The first overrun leaves the counter at -1 or
    // above, so it reports and sets -2; later calls find a lower value and stay silent. They also
    // return true at once, so the recursion unwinds quickly.
    if (depth > kMaxExpressionDepth || --expressionStepsLeft_ < 0) {
        if (expressionStepsLeft_ >= -1) reportError("Loop detected in optional content visibility expression");
        expressionStepsLeft_ = -2;
        return true;
    }
    if (const GroupState state = groupState(raw); state != GroupState::NotAGroup) return state == GroupState::On;
    PdfObjectValue value;
    raw.resolve(table_, value, 0);
    const PdfArrayObject* array = value.arrayValue();
    PdfObjectValue op;
    if (array) array->itemAt(0, op);
    // `op` can be a name only if `array` is non-null, so the count is not read through a null
    // pointer. Not takes exactly one operand; with another number it is rejected as invalid below.
    const bool isNot = op.isName("Not") && array->count() == 2;
    if (!isNot && !op.isName("And") && !op.isName("Or")) {
        reportError("Invalid optional content visibility expression");
        return true;
    }
    PdfObjectValue operand;
    if (isNot) {
        array->rawItemAt(1, operand);
        return !evalVisibilityExpression(operand, depth + 1);
    }
    const bool isAnd = op.isName("And");
    for (int i = 1; i < array->count(); ++i) {
        array->rawItemAt(i, operand);
        // Stops at the first operand that settles the result. For And with operands on, off: true
        // equals isAnd and the loop goes on, then false differs and the result is false. Or stops
        // in the same way at the first true. Without operands And gives true and Or gives false.
        if (evalVisibilityExpression(operand, depth + 1) != isAnd) return !isAnd;
    }
    return isAnd;
}
