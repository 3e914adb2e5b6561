// The stack of resource dictionaries: the page's, then one per form or
// annotation appearance being drawn; lookups go from the innermost outward.
#include "pdf/fonts/PdfFontDictionary.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/scanner/PdfContentInterpreter.h"

namespace {

// In the order of ResourceKind.
constexpr const char* kResourceKeys[] = {"XObject", "ColorSpace", "Pattern", "Shading", "ExtGState", "Properties"};

}  // namespace

// The Font entry is kept raw, because loadFonts chooses its cache by whether it is a reference;
// the other kinds are fetched by value now. Null resources still give a node, so that a push can
// always be paired with a pop.
std::unique_ptr<PdfContentInterpreter::ResourceNode> PdfContentInterpreter::resourceNodeOf(
    const PdfDictionaryObject* resources, const FormId* owner) const {
    auto node = std::make_unique<ResourceNode>();
    if (resources) {
        resources->rawValueForKey("Font", node->fontEntry);
        for (int kind = 0; kind < kResourceKinds; ++kind) {
            PdfObjectValue value;
            resources->valueForKey(kResourceKeys[kind], value);
            // An entry of another type leaves its slot without a dictionary, and lookups pass over
            // it to the next outer node.
            if (value.isDictionary()) node->dictionaries[kind] = std::move(value);
        }
    }
    if (owner) {
        node->hasOwner = true;
        node->owner = *owner;
    }
    return node;
}

// The copy starts without fonts: loadFonts finds the owner's again.
std::unique_ptr<PdfContentInterpreter::ResourceNode> PdfContentInterpreter::copyOf(const ResourceNode& node) {
    auto copy = std::make_unique<ResourceNode>();
    // With a direct Font entry and no owner there is nothing to find the fonts by, so loadFonts
    // builds a new dictionary for the copy.
    copy->fontEntry = node.fontEntry;
    copy->hasOwner = node.hasOwner;
    copy->owner = node.owner;
    copy->dictionaries = node.dictionaries;
    return copy;
}

void PdfContentInterpreter::pushResources(const PdfDictionaryObject* resources, const FormId* owner) {
    pushResources(resourceNodeOf(resources, owner));
}

void PdfContentInterpreter::pushResources(std::unique_ptr<ResourceNode> node) {
    resources_.push_back(std::move(node));
}

// The stack must not be empty here. The node goes, but its font dictionary stays, since the
// interpreter's caches own it and the node holds a plain pointer.
void PdfContentInterpreter::popResources() {
    resources_.pop_back();
}

PdfFontDictionary* PdfContentInterpreter::loadFonts(ResourceNode& node) {
    if (node.fontsLoaded) return node.fonts;
    // Set before the entry is resolved, so that a missing or malformed Font entry is not tried
    // again at each lookup.
    node.fontsLoaded = true;
    const PdfObjectValue& raw = node.fontEntry;
    PdfObjectValue fonts;
    raw.resolve(crossRefTable_, fonts, 0);
    const PdfDictionaryObject* dictionary = fonts.dictionaryValue();
    if (!dictionary) return nullptr;
    // A referenced entry is cached by its object number and generation, so two forms that both
    // name 12 0 R share one dictionary. A direct entry is cached by its owner, and without an
    // owner it gets a slot of its own.
    std::unique_ptr<PdfFontDictionary>* slot = nullptr;
    if (raw.isRef()) {
        slot = &fontsByReference_[{raw.refNumber(), raw.refGeneration()}];
    } else if (node.hasOwner) {
        slot = &fontsByForm_[node.owner];
    } else {
        slot = &unnamedFonts_.emplace_back();
    }
    // A filled slot means that an earlier node loaded the same fonts, which are then reused.
    if (!*slot) {
        *slot =
            std::make_unique<PdfFontDictionary>(crossRefTable_, raw.isRef() ? &raw : nullptr, *dictionary, fontCache_);
    }
    node.fonts = slot->get();
    return node.fonts;
}

// A tag missing from the inner fonts is sought further out, so a form can use the fonts of
// whatever draws it. Fonts load on the way, only as far out as the search goes.
GfxFont* PdfContentInterpreter::lookupFont(const char* tag) {
    for (auto node = resources_.rbegin(); node != resources_.rend(); ++node) {
        PdfFontDictionary* fonts = loadFonts(**node);
        if (!fonts) continue;
        if (GfxFont* font = fonts->lookup(tag)) return font;
    }
    return nullptr;
}

// Finds a font by its object id instead of its tag, among the nodes now on the stack only; null if
// none of them holds it.
GfxFont* PdfContentInterpreter::lookupFontObject(int number, int generation) {
    for (auto node = resources_.rbegin(); node != resources_.rend(); ++node) {
        PdfFontDictionary* fonts = loadFonts(**node);
        if (!fonts) continue;
        for (int i = 0; i < fonts->count(); ++i) {
            GfxFont* font = fonts->fontAt(i);
            if (font && font->fontId().number == number && font->fontId().generation == generation) return font;
        }
    }
    return nullptr;
}

bool PdfContentInterpreter::lookupXObject(const char* name, PdfObjectValue& out, PdfObjectValue& raw) {
    const int slot = static_cast<int>(ResourceKind::XObject);
    for (auto node = resources_.rbegin(); node != resources_.rend(); ++node) {
        const PdfDictionaryObject* dictionary = (*node)->dictionaries[slot].dictionaryValue();
        // The innermost node that has the name ends the search, whatever its value turns out to
        // be.
        if (!dictionary || !dictionary->findEntry(name)) continue;
        dictionary->rawValueForKey(name, raw);
        // A form already recorded under this reference is taken from forms_ instead of being
        // fetched again. A direct object has no number to look up, so it counts as unknown.
        const auto known = raw.isRef() ? forms_.find({raw.refNumber(), raw.refGeneration()}) : forms_.end();
        if (known != forms_.end()) {
            out = known->second.form;
            return true;
        }
        dictionary->valueForKey(name, out);
        return true;
    }
    return false;
}

// The same outward walk without the form cache. On false neither out nor raw has been written; raw
// may be null when the caller does not need the stored value.
bool PdfContentInterpreter::lookupResource(ResourceKind kind, const char* name, PdfObjectValue& out,
                                           PdfObjectValue* raw) const {
    const int slot = static_cast<int>(kind);
    for (auto node = resources_.rbegin(); node != resources_.rend(); ++node) {
        const PdfDictionaryObject* dictionary = (*node)->dictionaries[slot].dictionaryValue();
        if (!dictionary || !dictionary->findEntry(name)) continue;
        dictionary->valueForKey(name, out);
        if (raw) dictionary->rawValueForKey(name, *raw);
        return true;
    }
    return false;
}
