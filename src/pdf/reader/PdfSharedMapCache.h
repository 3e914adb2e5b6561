// Most-recently-used caches of shared maps: the configuration store keeps its
// cidToUnicode and unicodeToUnicode maps in two PdfCodeToUnicodeCache of 4,
// keyed by collection and by file name, and its CMaps in a PdfCMapCache.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/PdfSharedMap.h"

class PdfByteString;
class PdfMapLoader;

// Holds one reference to each map in it. Not locked: its owner locks.
class PdfSharedMapCache {
public:
    explicit PdfSharedMapCache(int size);

    // The map under the key, moved to the front, with one more reference for
    // the caller; null when there is none.
    PdfSharedMap* find(std::string_view key);
    // Puts the map in front and takes one reference to it; when the cache is
    // full, the least recently used map is released.
    void add(std::string key, PdfSharedMap* map);

private:
    struct Entry {
        std::string key;
        PdfSharedRef<PdfSharedMap> map;
    };

    std::vector<Entry> entries_;
    size_t size_;
};

using PdfCodeToUnicodeCache = PdfSharedMapCache;

// The named CMaps, keyed by collection and the name asked for, parsed through
// the loader on a miss. Used under the configuration store's CMap lock only.
class PdfCMapCache {
public:
    static constexpr int kSize = 4;
    // Bounds a chain of CMaps that inherit one another.
    static constexpr int kMaxNesting = 16;

    explicit PdfCMapCache(const PdfMapLoader& loader);

    // The CMap with one reference for the caller, or null. A CMap asked for
    // again while it is being parsed (a usecmap loop), or below too deep a
    // chain, is reported and answered with null.
    PdfSharedMap* getCMap(const PdfByteString& collection, const PdfByteString& name);

private:
    PdfSharedMap* load(const PdfByteString& collection, const PdfByteString& name, const std::string& key);

    PdfSharedMapCache cache_{kSize};
    const PdfMapLoader& loader_;
    std::vector<std::string> loading_;
};
