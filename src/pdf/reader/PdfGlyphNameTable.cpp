/*
 * Maps glyph names to values by linear probing; slotOf serves both add and lookup, and add calls
 * grow before it probes, which keeps a free slot to end each probe.
 */
#include "pdf/reader/PdfGlyphNameTable.h"

namespace {

constexpr size_t kInitialSize = 31;

uint32_t hashOf(std::string_view name) {
    uint32_t h = 0;
    for (const char c : name) h = 17 * h + static_cast<unsigned char>(c);
    return h;
}

}  // namespace

PdfGlyphNameTable::PdfGlyphNameTable() : slots_(kInitialSize) {}

size_t PdfGlyphNameTable::slotOf(std::string_view name, const std::vector<Slot>& slots) const {
    // The table is never more than half full, so a free slot ends the probe.
    size_t index = hashOf(name) % slots.size();
    while (slots[index].used && slots[index].name != name) index = (index + 1) % slots.size();
    return index;
}

void PdfGlyphNameTable::grow() {
    std::vector<Slot> larger(2 * slots_.size() + 1);
    for (Slot& slot : slots_) {
        // The slot index depends on the table size, so names are probed for again.
        if (slot.used) larger[slotOf(slot.name, larger)] = std::move(slot);
    }
    slots_.swap(larger);
}

void PdfGlyphNameTable::add(std::string_view name, uint32_t value) {
    // With 31 slots and 15 names held, the next add grows to 63 slots, even if it only replaces a
    // value.
    if (count_ >= slots_.size() / 2) grow();
    Slot& slot = slots_[slotOf(name, slots_)];
    if (!slot.used) {
        slot.used = true;
        slot.name = name;
        ++count_;
    }
    slot.value = value;
}

uint32_t PdfGlyphNameTable::lookup(std::string_view name) const {
    const Slot& slot = slots_[slotOf(name, slots_)];
    // A name stored with value 0 reads the same as an unknown one.
    return slot.used ? slot.value : 0;
}
