// The shared dictionary of a PdfObjectValue: entries in the order added, a
// lookup finding the first entry with an equal key.
#pragma once

#include <memory>
#include <vector>

#include "pdf/reader/PdfObjectValue.h"

struct PdfDictionaryEntry {
    std::unique_ptr<char[]> key;  // a name without the slash
    PdfObjectValue value;
};

// Made by PdfObjectValue::initDictionary and destroyed when the last value
// that holds it is released; its count is not atomic.
class PdfDictionaryObject {
public:
    explicit PdfDictionaryObject(PdfReferenceResolver* table);
    PdfDictionaryObject(const PdfDictionaryObject&) = delete;
    PdfDictionaryObject& operator=(const PdfDictionaryObject&) = delete;

    int count() const { return static_cast<int>(entries_.size()); }
    // Copies the key and takes the value over; keys may repeat.
    void addEntry(const char* key, PdfObjectValue&& value);
    const PdfDictionaryEntry* findEntry(const char* key) const;
    // Borrowed; valid while the dictionary lives. Null out of range.
    const char* keyAt(int index) const;
    // Values with a reference fetched (a fresh fetch chain); Null out of range.
    void valueAt(int index, PdfObjectValue& out) const;
    void rawValueAt(int index, PdfObjectValue& out) const;
    // Null when the key is absent.
    void valueForKey(const char* key, PdfObjectValue& out, int recursion = 0) const;
    void rawValueForKey(const char* key, PdfObjectValue& out) const;
    // True when the stored "Type" is a Name equal to the text.
    bool isOfType(const char* type) const;

    PdfReferenceResolver* table() const { return table_; }
    // A trailer parsed before its table existed is given it afterwards.
    void setTable(PdfReferenceResolver* table) { table_ = table; }
    int incRef() { return ++referenceCount_; }
    int decRef() { return --referenceCount_; }

private:
    PdfReferenceResolver* table_;
    std::vector<PdfDictionaryEntry> entries_;
    int referenceCount_ = 1;
};
