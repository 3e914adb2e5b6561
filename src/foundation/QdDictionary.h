// QdDictionary: text keys mapped to objects, kept as pairs in insertion order
// and looked up by scanning from the newest pair.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/QdObject.h"

class QdArray;
class QdString;

struct QdDictionaryPair {
    QdString* key;
    QdObject* value;
};

class QdDictionary : public QdObject {
public:
    QdDictionary();

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    const QdDictionaryPair* pairAtIndex(int32_t index) const;

    QdDictionaryPair* findPair(const QdString* key) const;
    QdObject* objectForKey(const QdString* key) const;
    QdObject* objectForCStringKey(const char* key) const;
    // A null value removes the key.
    void setObjectForKey(QdObject* value, const char* key);
    void setStringForKey(const char* value, const char* key);
    void removeObjectForKey(const QdString* key);
    // Appends without looking the key up.
    void addPair(QdString* key, QdObject* value);
    QdArray* allKeys() const;
    QdArray* allValues() const;
    // Stops after the call that sets *stop.
    void enumerateKeysAndObjects(const std::function<void(QdString* key, QdObject* value, bool* stop)>& visit) const;

    bool sorted() const { return sorted_; }

    QdObject* copy() const override;
    const char* className() const override;

protected:
    ~QdDictionary() override;

private:
    bool sorted_ = false;
    QdDictionaryPair* pairs_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};
