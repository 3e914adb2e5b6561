// A map that fonts of several worker threads share: the code-to-Unicode
// maps, CMaps and Unicode output maps. It counts its references under its own
// lock and deletes itself on the last release.
#pragma once

#include <memory>
#include <mutex>

class PdfSharedMap {
public:
    PdfSharedMap(const PdfSharedMap&) = delete;
    PdfSharedMap& operator=(const PdfSharedMap&) = delete;

    void retain();
    // The call that drops the last reference deletes the map.
    void release();

protected:
    // The creator holds the first reference.
    PdfSharedMap() = default;
    virtual ~PdfSharedMap() = default;

private:
    std::mutex lock_;
    int references_ = 1;
};

// Holds one reference and gives it back when it goes.
struct PdfSharedMapReleaser {
    void operator()(PdfSharedMap* map) const { map->release(); }
};

template <class Map>
using PdfSharedRef = std::unique_ptr<Map, PdfSharedMapReleaser>;
