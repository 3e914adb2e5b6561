// PdfFontCache: the fonts of one document, built once and kept for every
// page drawn after, so that a font shown on many pages is loaded once. A
// font is known by the reference of its font dictionary and the resource
// name it is shown under (the name is part of the font). Fonts written
// directly into a resource dictionary have no such identity and are not
// kept here.
//
// One cache per document handle, and so per page worker: each worker draws
// its pages on a clone of its own, so a cache is only ever used by one
// thread and needs no lock.
//
// At most `capacity` fonts are kept; the least recently asked for goes
// first. Fonts are shared: one that leaves the cache lives on while a page
// drawing still holds it.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "pdf/fonts/GfxFont.h"

class PdfDictionaryObject;
class PdfReferenceResolver;

class PdfFontCache {
public:
    // Enough for the fonts of the pages around the one drawn in documents
    // with many typefaces; a font's size lies between a few and some
    // hundred kilobytes (a CID font with its maps).
    static constexpr size_t kDefaultCapacity = 128;

    explicit PdfFontCache(size_t capacity = kDefaultCapacity);
    PdfFontCache(const PdfFontCache&) = delete;
    PdfFontCache& operator=(const PdfFontCache&) = delete;
    ~PdfFontCache();

    // The font of the font dictionary `fontDict`, the object `id`, shown
    // under `tag`: built on the first request and handed out again after.
    // Null when the dictionary gives no usable font, which is remembered
    // as well.
    std::shared_ptr<GfxFont> font(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                                  const PdfDictionaryObject& fontDict);

    size_t size() const { return entries_.size(); }
    // How many fonts were built since the cache was made.
    int buildCount() const { return buildCount_; }

private:
    using Key = std::tuple<int, int, std::string>;
    struct Entry {
        Key key;
        std::shared_ptr<GfxFont> font;
    };

    size_t capacity_;
    // Most recently asked for first.
    std::list<Entry> entries_;
    std::map<Key, std::list<Entry>::iterator> byKey_;
    int buildCount_ = 0;
};
