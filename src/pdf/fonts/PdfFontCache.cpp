/*
 * Keeps fonts in two linked structures: a list in order of use holds the entries, and a map finds
 * them by key. A hit moves its entry to the front; a miss builds the font and, when full, drops
 * the entry at the back.
 */
#include "pdf/fonts/PdfFontCache.h"

#include "pdf/fonts/GfxFontFactory.h"

PdfFontCache::PdfFontCache(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

PdfFontCache::~PdfFontCache() = default;

std::shared_ptr<GfxFont> PdfFontCache::font(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                                            const PdfDictionaryObject& fontDict) {
    Key key{id.number, id.generation, std::string(tag.data(), static_cast<size_t>(tag.length()))};
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        // Splicing relinks the node without copying it, so the iterator stored in byKey_ stays
        // valid.
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->font;
    }
    std::shared_ptr<GfxFont> built = createFontFromDictionary(table, tag, id, fontDict);
    ++buildCount_;
    // Without memory the next page tries again; a font that is not ok stays
    // so.
    if (!built) return nullptr;
    // The empty pointer is stored below like a font, so a later request is a hit that answers null
    // without building again.
    if (!built->isOk()) built.reset();
    if (entries_.size() >= capacity_) {
        // The map entry goes first, because its key is read from the list node that pop_back
        // destroys.
        byKey_.erase(entries_.back().key);
        entries_.pop_back();
    }
    entries_.push_front({key, built});
    byKey_.emplace(std::move(key), entries_.begin());
    return built;
}
