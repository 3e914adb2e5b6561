/*
 * Keeps a few shared maps in order of last use, and loads CMaps through that cache. A CMap request
 * looks in the cache, then checks the chain of loads under way, and only then parses. The loader
 * is handed the cache itself, so a parse can come back for another CMap.
 */
#include "pdf/reader/PdfSharedMapCache.h"

#include <algorithm>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfMapLoader.h"

// At least one place, so that a full cache always has an entry to drop.
PdfSharedMapCache::PdfSharedMapCache(int size) : size_(static_cast<size_t>(std::max(size, 1))) {
    entries_.reserve(size_);
}

PdfSharedMap* PdfSharedMapCache::find(std::string_view key) {
    const auto hit =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.key == key; });
    if (hit == entries_.end()) return nullptr;
    // Moves the hit to the front and keeps the order of the rest: finding C in A, B, C gives C, A,
    // B.
    std::rotate(entries_.begin(), hit, hit + 1);
    PdfSharedMap* map = entries_.front().map.get();
    map->retain();
    return map;
}

void PdfSharedMapCache::add(std::string key, PdfSharedMap* map) {
    // Dropping the entry gives back only the cache's reference; the map lives on while others hold
    // one.
    if (entries_.size() == size_) entries_.pop_back();
    map->retain();
    entries_.insert(entries_.begin(), Entry{std::move(key), PdfSharedRef<PdfSharedMap>(map)});
}

namespace {

// The collection's length goes first, so that no two pairs share a key.
std::string cmapKey(const PdfByteString& collection, const PdfByteString& name) {
    // "AB" with "C" gives "2:ABC", while "A" with "BC" gives "1:ABC".
    std::string key = std::to_string(collection.length());
    key.push_back(':');
    key.append(collection.data(), collection.length());
    key.append(name.data(), name.length());
    return key;
}

}  // namespace

PdfCMapCache::PdfCMapCache(const PdfMapLoader& loader) : loader_(loader) {}

PdfSharedMap* PdfCMapCache::getCMap(const PdfByteString& collection, const PdfByteString& name) {
    const std::string key = cmapKey(collection, name);
    if (PdfSharedMap* cached = cache_.find(key)) return cached;
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end() ||
        loading_.size() >= static_cast<size_t>(kMaxNesting)) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Bad usecmap chain at CMap_pdf '{0:t}' of '{1:t}' collection",
                       &name, &collection);
        return nullptr;
    }
    PdfSharedMap* cmap = load(collection, name, key);
    if (!cmap) return nullptr;
    // The cache takes a reference of its own, leaving the one from loading to the caller. A failed
    // load is not stored, so the next request tries again.
    cache_.add(key, cmap);
    return cmap;
}

PdfSharedMap* PdfCMapCache::load(const PdfByteString& collection, const PdfByteString& name, const std::string& key) {
    loading_.push_back(key);
    // Takes the key off the chain on every way out, also when parsing throws.
    struct Done {
        std::vector<std::string>& loading;
        ~Done() { loading.pop_back(); }
    } done{loading_};
    return loader_.parseCMap(*this, collection, name);
}
