// The character collections, and their CMaps, that a PDF file may name
// without embedding them.
#pragma once

#include <string>
#include <vector>

struct CharacterCollection {
    const char* registry;
    const char* ordering;
    // The CMap from the collection's CIDs to UCS-2; null for none.
    const char* ucs2CMap;
    std::vector<const char*> cmaps;

    std::string name() const { return std::string(registry) + "-" + ordering; }
};

const std::vector<CharacterCollection>& predefinedCollections();
