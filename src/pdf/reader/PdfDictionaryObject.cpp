/*
 * Stores the entries of a PDF dictionary in the order they were added and searches them from the
 * front. The raw getters hand out the value as stored, so a reference stays a reference, while the
 * others resolve it through the table. A missing key or an index out of range gives null.
 */
#include "pdf/reader/PdfDictionaryObject.h"

#include <cstring>
#include <utility>

PdfDictionaryObject::PdfDictionaryObject(PdfReferenceResolver* table) : table_(table) {}

void PdfDictionaryObject::addEntry(const char* key, PdfObjectValue&& value) {
    // The key is copied, so the caller keeps its own buffer. Duplicates are not looked for: both
    // entries stay, and lookups by key find the first.
    const size_t length = strlen(key);
    auto copy = std::make_unique<char[]>(length + 1);
    memcpy(copy.get(), key, length + 1);
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 8 : entries_.size() * 2);
    entries_.push_back(PdfDictionaryEntry{std::move(copy), std::move(value)});
}

const PdfDictionaryEntry* PdfDictionaryObject::findEntry(const char* key) const {
    for (const PdfDictionaryEntry& entry : entries_) {
        if (strcmp(entry.key.get(), key) == 0) return &entry;
    }
    return nullptr;
}

const char* PdfDictionaryObject::keyAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return entries_[index].key.get();
}

void PdfDictionaryObject::valueAt(int index, PdfObjectValue& out) const {
    if (index < 0 || index >= count()) {
        out.initNull();
        return;
    }
    entries_[index].value.resolve(table_, out, 0);
}

void PdfDictionaryObject::rawValueAt(int index, PdfObjectValue& out) const {
    if (index < 0 || index >= count()) {
        out.initNull();
        return;
    }
    entries_[index].value.copyTo(out);
}

void PdfDictionaryObject::valueForKey(const char* key, PdfObjectValue& out, int recursion) const {
    if (const PdfDictionaryEntry* entry = findEntry(key)) {
        entry->value.resolve(table_, out, recursion);
    } else {
        out.initNull();
    }
}

void PdfDictionaryObject::rawValueForKey(const char* key, PdfObjectValue& out) const {
    if (const PdfDictionaryEntry* entry = findEntry(key)) {
        entry->value.copyTo(out);
    } else {
        out.initNull();
    }
}

bool PdfDictionaryObject::isOfType(const char* type) const {
    // The stored value is compared without resolving it, so a Type given as a reference does not
    // match.
    const PdfDictionaryEntry* entry = findEntry("Type");
    return entry && entry->value.isName(type);
}
