// A table from glyph name to a 32-bit value: the configuration store's
// glyph-name-to-Unicode table. Open addressing with linear probing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PdfGlyphNameTable {
public:
    PdfGlyphNameTable();

    // An existing name has its value replaced.
    void add(std::string_view name, uint32_t value);
    // 0 when the name is unknown.
    uint32_t lookup(std::string_view name) const;

private:
    struct Slot {
        bool used = false;
        std::string name;
        uint32_t value = 0;
    };

    size_t slotOf(std::string_view name, const std::vector<Slot>& slots) const;
    void grow();

    std::vector<Slot> slots_;
    size_t count_ = 0;
};
