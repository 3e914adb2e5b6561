/*
 * A hash table from byte strings to pointers or integers, with entries chained in buckets. Adding,
 * finding and removing all choose the bucket through the same hash, and the table grows before an
 * insertion once it has as many entries as buckets. It stores the key pointers it is given and
 * deletes the keys only if told to at construction; values that are pointers are never freed here.
 */
#include "pdf/reader/PdfStringHash.h"

#include "pdf/reader/PdfByteString.h"

namespace {

constexpr size_t kInitialBuckets = 7;

}  // namespace

PdfStringHash::PdfStringHash(bool deleteKeys) : deleteKeys_(deleteKeys), buckets_(kInitialBuckets, nullptr) {}

PdfStringHash::~PdfStringHash() {
    for (Entry* head : buckets_) {
        while (head) {
            Entry* next = head->next;
            if (deleteKeys_) delete head->key;
            delete head;
            head = next;
        }
    }
}

// The sum wraps at 32 bits. "AB" gives 17 * 65 + 66 = 1171, which is bucket 2 of 7 but bucket 1 of
// 15, so a bucket number holds for one table size only.
unsigned PdfStringHash::bucketOf(const PdfByteString& key, size_t bucketCount) const {
    uint32_t h = 0;
    for (int i = 0; i < key.length(); ++i) h = 17 * h + key.byteAt(i);
    return static_cast<unsigned>(h % bucketCount);
}

// The key is not copied: its bytes must stay unchanged while it is in the table, or later lookups
// search the wrong bucket. No check is made for an equal key already there.
PdfStringHash::Entry* PdfStringHash::addEntry(PdfByteString* key) {
    // Growing has to come before the bucket is chosen, since it changes the bucket count.
    if (static_cast<size_t>(count_) >= buckets_.size()) expand();
    const unsigned bucket = bucketOf(*key, buckets_.size());
    Entry* entry = new Entry{key, {nullptr}, buckets_[bucket]};
    buckets_[bucket] = entry;
    ++count_;
    return entry;
}

void PdfStringHash::add(PdfByteString* key, void* value) {
    addEntry(key)->value.pointer = value;
}

void PdfStringHash::add(PdfByteString* key, int value) {
    addEntry(key)->value.integer = value;
}

// Relinks the existing entries into 2n + 1 buckets (7, 15, 31) without allocating new ones, so
// pointers to entries stay valid.
void PdfStringHash::expand() {
    std::vector<Entry*> larger(buckets_.size() * 2 + 1, nullptr);
    for (Entry* head : buckets_) {
        while (head) {
            Entry* next = head->next;
            const unsigned bucket = bucketOf(*head->key, larger.size());
            head->next = larger[bucket];
            larger[bucket] = head;
            head = next;
        }
    }
    buckets_.swap(larger);
}

PdfStringHash::Entry* PdfStringHash::find(const PdfByteString& key) const {
    for (Entry* entry = buckets_[bucketOf(key, buckets_.size())]; entry; entry = entry->next) {
        if (entry->key->compareTo(key) == 0) return entry;
    }
    return nullptr;
}

void* PdfStringHash::lookup(const PdfByteString& key) const {
    const Entry* entry = find(key);
    return entry ? entry->value.pointer : nullptr;
}

// A result of 0 can mean a missing key or a stored 0. Values must be read back as the kind they
// were added as.
int PdfStringHash::lookupInt(const PdfByteString& key) const {
    const Entry* entry = find(key);
    return entry ? entry->value.integer : 0;
}

PdfStringHash::Entry* PdfStringHash::unlink(const PdfByteString& key) {
    // Walks the links rather than the entries, so the head of a bucket and an entry further down
    // are taken out in the same way.
    for (Entry** link = &buckets_[bucketOf(key, buckets_.size())]; *link; link = &(*link)->next) {
        Entry* entry = *link;
        if (entry->key->compareTo(key) == 0) {
            *link = entry->next;
            --count_;
            if (deleteKeys_) delete entry->key;
            // The entry now belongs to the caller, which reads the value and deletes it. Its key
            // may already be gone.
            return entry;
        }
    }
    return nullptr;
}

void* PdfStringHash::remove(const PdfByteString& key) {
    Entry* entry = unlink(key);
    if (!entry) return nullptr;
    void* value = entry->value.pointer;
    delete entry;
    return value;
}

int PdfStringHash::removeInt(const PdfByteString& key) {
    Entry* entry = unlink(key);
    if (!entry) return 0;
    const int value = entry->value.integer;
    delete entry;
    return value;
}

// Finishes the current chain, then skips empty buckets. The iterator points at the entry last
// returned, so that entry must not be removed before the next step.
const PdfStringHash::Entry* PdfStringHash::advance(Iterator& iterator) const {
    const auto* entry = static_cast<const Entry*>(iterator.entry);
    if (entry) entry = entry->next;
    while (!entry && iterator.bucket + 1 < static_cast<int>(buckets_.size())) {
        entry = buckets_[++iterator.bucket];
    }
    // Past the last bucket, so that further calls keep returning null.
    if (!entry) iterator.bucket = static_cast<int>(buckets_.size());
    iterator.entry = entry;
    return entry;
}

bool PdfStringHash::nextEntry(Iterator& iterator, const PdfByteString*& key, void*& value) const {
    const Entry* entry = advance(iterator);
    if (!entry) return false;
    key = entry->key;
    value = entry->value.pointer;
    return true;
}

bool PdfStringHash::nextEntry(Iterator& iterator, const PdfByteString*& key, int& value) const {
    const Entry* entry = advance(iterator);
    if (!entry) return false;
    key = entry->key;
    value = entry->value.integer;
    return true;
}

void PdfStringHash::endIteration(Iterator& iterator) const {
    iterator.bucket = static_cast<int>(buckets_.size());
    iterator.entry = nullptr;
}
