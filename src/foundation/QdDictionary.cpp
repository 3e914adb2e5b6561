/*
 * Stores keys and values in one growing array of pairs, without hashing, so a lookup takes time in
 * proportion to the count. Each pair holds its own references, given up on replacement, removal or
 * destruction. Setting a value by C string builds a temporary key, searches for it with findPair,
 * then either swaps the pair's contents or leaves the append to addPair, which grows a full array
 * first.
 */
#include "foundation/QdDictionary.h"

#include <cstdlib>

#include "foundation/QdArray.h"
#include "foundation/QdDiagnostics.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

constexpr int32_t kFirstCapacity = 8;
constexpr int64_t kMaxPairs = 268435454;

bool keysMatch(const QdString* stored, const QdString* key) {
    return stored && (stored == key || stored->isEqualToString(key));
}

QdRef<QdString> keyFromCString(const char* text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(-1, text));
}

}  // namespace

QdDictionary::QdDictionary() = default;

QdDictionary::~QdDictionary() {
    for (int32_t i = 0; i < count_; ++i) {
        qdRelease(pairs_[i].key);
        qdRelease(pairs_[i].value);
    }
    free(pairs_);
}

const QdDictionaryPair* QdDictionary::pairAtIndex(int32_t index) const {
    return index >= 0 && index < count_ ? &pairs_[index] : nullptr;
}

// Scanning backwards lets the newest of several equal keys win, which addPair can create. The
// result points into pairs_, so a later addPair or removal may invalidate it.
QdDictionaryPair* QdDictionary::findPair(const QdString* key) const {
    if (!key) return nullptr;
    for (int32_t i = count_ - 1; i >= 0; --i) {
        if (keysMatch(pairs_[i].key, key)) return &pairs_[i];
    }
    return nullptr;
}

// The value is not retained for the caller; the dictionary's own reference goes when the pair is
// replaced or removed.
QdObject* QdDictionary::objectForKey(const QdString* key) const {
    QdDictionaryPair* pair = findPair(key);
    return pair ? pair->value : nullptr;
}

QdObject* QdDictionary::objectForCStringKey(const char* key) const {
    if (!key) return nullptr;
    return objectForKey(keyFromCString(key).get());
}

void QdDictionary::setObjectForKey(QdObject* value, const char* key) {
    if (!key) return;
    QdRef<QdString> keyString = keyFromCString(key);
    if (!value) {
        removeObjectForKey(keyString.get());
        return;
    }
    QdDictionaryPair* pair = findPair(keyString.get());
    if (!pair) {
        addPair(keyString.get(), value);
        return;
    }
    // Retain the new value before releasing the old one, which may be the same.
    QdObject* oldValue = pair->value;
    QdString* oldKey = pair->key;
    pair->value = value->retain();
    // The key object is replaced too, though its text matches; the pair keeps its index.
    pair->key = qdRetain(keyString.get());
    qdRelease(oldValue);
    qdRelease(oldKey);
}

void QdDictionary::setStringForKey(const char* value, const char* key) {
    // A null text is replaced before the string is built, so it does not take the removal path of
    // setObjectForKey.
    auto string = QdRef<QdString>::adopt((new QdString)->initWithBytes(-1, value ? value : ""));
    setObjectForKey(string.get(), key);
}

void QdDictionary::removeObjectForKey(const QdString* key) {
    if (!key || !pairs_) return;
    for (int32_t i = 0; i < count_; ++i) {
        if (!keysMatch(pairs_[i].key, key)) continue;
        QdDictionaryPair removed = pairs_[i];
        // The last pair fills the gap, so nothing is shifted but the order changes: removing A
        // from A, B, C leaves C, B.
        pairs_[i] = pairs_[count_ - 1];
        --count_;
        qdRelease(removed.key);
        qdRelease(removed.value);
        return;
    }
}

void QdDictionary::addPair(QdString* key, QdObject* value) {
    if (count_ >= capacity_) {
        // Growth from empty runs 8, 16, 32. The product is 64 bits wide and reallocArrayOrExit
        // ends the process above kMaxPairs, so the cast back to 32 bits loses nothing.
        int64_t newCapacity = capacity_ == 0 ? kFirstCapacity : int64_t{capacity_} * 2;
        pairs_ = static_cast<QdDictionaryPair*>(
            reallocArrayOrExit(pairs_, newCapacity, sizeof(QdDictionaryPair), kMaxPairs));
        capacity_ = static_cast<int32_t>(newCapacity);
    }
    pairs_[count_++] = {qdRetain(key), qdRetain(value)};
    sorted_ = false;
}

QdArray* QdDictionary::allKeys() const {
    auto* keys = qdAutorelease(new QdArray);
    for (int32_t i = 0; i < count_; ++i) keys->addObject(pairs_[i].key);
    return keys;
}

QdArray* QdDictionary::allValues() const {
    auto* values = qdAutorelease(new QdArray);
    for (int32_t i = 0; i < count_; ++i) values->addObject(pairs_[i].value);
    return values;
}

void QdDictionary::enumerateKeysAndObjects(
    const std::function<void(QdString* key, QdObject* value, bool* stop)>& visit) const {
    bool stop = false;
    // The count is read afresh each time, as the visitor may change the dictionary.
    for (int32_t i = 0; i < count_ && !stop; ++i) {
        if (pairs_[i].key && pairs_[i].value) visit(pairs_[i].key, pairs_[i].value, &stop);
    }
}

QdObject* QdDictionary::copy() const {
    auto* dictionary = new QdDictionary;
    dictionary->tag = tag;
    dictionary->sorted_ = sorted_;
    dictionary->pairs_ = static_cast<QdDictionaryPair*>(allocArrayOrExit(count_, sizeof(QdDictionaryPair)));
    // The copy gets no spare room: with 3 pairs, its first addPair doubles the capacity to 6.
    dictionary->capacity_ = count_;
    for (int32_t i = 0; i < count_; ++i) dictionary->pairs_[i] = {qdRetain(pairs_[i].key), qdRetain(pairs_[i].value)};
    dictionary->count_ = count_;
    return dictionary;
}

const char* QdDictionary::className() const {
    return "QdDictionary";
}
