// A chained hash table from byte-string keys to a pointer or an integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PdfByteString;

class PdfStringHash {
public:
    // Where an iteration stands; a plain value, so ending an iteration early
    // or twice frees nothing.
    struct Iterator {
        int bucket = -1;
        const void* entry = nullptr;
    };

    // With `deleteKeys` the table owns its keys and deletes them on removal
    // and with itself.
    explicit PdfStringHash(bool deleteKeys);
    PdfStringHash(const PdfStringHash&) = delete;
    PdfStringHash& operator=(const PdfStringHash&) = delete;
    ~PdfStringHash();

    int count() const { return count_; }
    // Keys are not checked for duplicates: a later equal key shadows an
    // earlier one for lookup.
    void add(PdfByteString* key, void* value);
    void add(PdfByteString* key, int value);
    void* lookup(const PdfByteString& key) const;
    int lookupInt(const PdfByteString& key) const;
    void* remove(const PdfByteString& key);
    int removeInt(const PdfByteString& key);

    Iterator startIteration() const { return Iterator{}; }
    // The next pair; false, for ever, once every entry has been visited.
    bool nextEntry(Iterator& iterator, const PdfByteString*& key, void*& value) const;
    bool nextEntry(Iterator& iterator, const PdfByteString*& key, int& value) const;
    // Ends an iteration early; the iterator then reports the end.
    void endIteration(Iterator& iterator) const;

private:
    struct Entry {
        PdfByteString* key;
        union {
            void* pointer;
            int integer;
        } value;
        Entry* next;
    };

    unsigned bucketOf(const PdfByteString& key, size_t bucketCount) const;
    Entry* addEntry(PdfByteString* key);
    Entry* find(const PdfByteString& key) const;
    Entry* unlink(const PdfByteString& key);
    const Entry* advance(Iterator& iterator) const;
    void expand();

    bool deleteKeys_;
    std::vector<Entry*> buckets_;
    int count_ = 0;
};
