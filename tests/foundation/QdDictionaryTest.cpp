/*
 * Checks a dictionary that keeps its key and value pairs in one growing block and compares keys by
 * their text. It retains what it stores, which the tests follow through retain counts and
 * destruction counters. Removal fills the gap with the last pair, so the order of the pairs holds
 * only until something is removed. Setting a key replaces its value, whereas addPair appends
 * without looking for the key.
 */
#include "foundation/QdDictionary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "TrackedObject.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_dictionary_test {

namespace {

using DictionaryRef = QdRef<QdDictionary>;

// Copies the texts out before the pool scope ends, because the array of keys may not live past it.
// The order is that of the stored pairs.
std::vector<std::string> keysOf(const QdDictionary* dictionary) {
    QdAutoReleasePoolScope pool;
    std::vector<std::string> keys;
    for (QdObject* key : *dictionary->allKeys()) keys.push_back(static_cast<QdString*>(key)->UTF8String());
    return keys;
}

QdRef<QdString> key(const char* text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(-1, text));
}

}  // namespace

TEST(QdDictionary, SettingAKeyTwiceReplacesItsValue) {
    std::atomic<int> destroyed{0};
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    EXPECT_EQ(dictionary->objectForCStringKey("a"), nullptr);
    auto* first = new TrackedObject(&destroyed);
    auto* second = new TrackedObject(&destroyed);
    dictionary->setObjectForKey(first, "a");
    dictionary->setObjectForKey(second, "b");
    // The dictionary is now the sole owner of first, so replacing the value under "a" destroys it.
    first->release();
    dictionary->setObjectForKey(second, "a");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dictionary->count(), 2);
    EXPECT_EQ(dictionary->objectForCStringKey("a"), second);
    // One reference is the test's own, and the pairs "a" and "b" hold one each.
    EXPECT_EQ(second->retainCount(), 3);
    // Setting the value that is already there must come out even, with the count still 3.
    dictionary->setObjectForKey(second, "a");
    EXPECT_EQ(second->retainCount(), 3);
    second->release();
    dictionary = DictionaryRef();
    EXPECT_EQ(destroyed, 2);
}

TEST(QdDictionary, NullValueRemovesAndRemovalMovesTheLastPair) {
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    dictionary->setObjectForKey(nullptr, "absent");
    EXPECT_EQ(dictionary->count(), 0);
    for (const char* name : {"first", "second", "third"}) dictionary->setStringForKey(name, name);
    dictionary->setObjectForKey(nullptr, "first");
    // The last pair moved into slot 0, so the order is third, second and no longer that of
    // insertion.
    EXPECT_EQ(keysOf(dictionary.get()), (std::vector<std::string>{"third", "second"}));
    dictionary->removeObjectForKey(key("missing").get());
    EXPECT_EQ(dictionary->count(), 2);
}

TEST(QdDictionary, KeysMatchByText) {
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    dictionary->setStringForKey("v", "key");
    dictionary->setStringForKey("empty", "");
    // A null text is stored as an empty string, whereas a null object passed to setObjectForKey
    // removes the key.
    dictionary->setStringForKey(nullptr, "nothing");
    // Percent signs in a key or a value are plain text and not a format to fill in.
    dictionary->setStringForKey("%s%d", "%s");
    EXPECT_NE(dictionary->objectForKey(key("key").get()), nullptr);
    EXPECT_EQ(dictionary->objectForKey(key("kez").get()), nullptr);
    EXPECT_EQ(dictionary->objectForKey(key("keys").get()), nullptr);
    EXPECT_STREQ(static_cast<QdString*>(dictionary->objectForCStringKey(""))->UTF8String(), "empty");
    EXPECT_STREQ(static_cast<QdString*>(dictionary->objectForCStringKey("nothing"))->UTF8String(), "");
    EXPECT_STREQ(static_cast<QdString*>(dictionary->objectForCStringKey("%s"))->UTF8String(), "%s%d");
    EXPECT_EQ(dictionary->objectForCStringKey(nullptr), nullptr);
}

TEST(QdDictionary, AddPairKeepsDuplicatesAndLookupFindsTheNewest) {
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    auto firstValue = key("old");
    auto secondValue = key("new");
    // The temporary key is gone at the end of the statement, so the dictionary has to keep its own
    // reference.
    dictionary->addPair(key("k").get(), firstValue.get());
    dictionary->addPair(key("k").get(), secondValue.get());
    EXPECT_EQ(dictionary->count(), 2);
    EXPECT_EQ(dictionary->objectForCStringKey("k"), secondValue.get());
    EXPECT_EQ(dictionary->findPair(key("k").get()), dictionary->pairAtIndex(1));
    // Removal takes the oldest match although lookup finds the newest. The second pair moves to
    // slot 0 and the first value is left with the test's reference alone.
    dictionary->removeObjectForKey(key("k").get());
    EXPECT_EQ(dictionary->objectForCStringKey("k"), secondValue.get());
    EXPECT_EQ(firstValue->retainCount(), 1);
    EXPECT_EQ(dictionary->pairAtIndex(1), nullptr);
}

TEST(QdDictionary, PairBlockGrowsByDoubling) {
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    EXPECT_EQ(dictionary->capacity(), 0);
    for (int i = 0; i < 9; ++i) {
        dictionary->setStringForKey("v", std::to_string(i).c_str());
        // The first pair brings room for 8, and the ninth, at i = 8, doubles it to 16.
        EXPECT_EQ(dictionary->capacity(), i < 8 ? 8 : 16);
    }
}

TEST(QdDictionary, CopyHoldsTheSameObjectsAtTheExactCapacity) {
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    for (const char* name : {"a", "b", "c"}) dictionary->setStringForKey(name, name);
    QdObject* value = dictionary->objectForCStringKey("b");
    DictionaryRef copy = DictionaryRef::adopt(static_cast<QdDictionary*>(dictionary->copy()));
    EXPECT_EQ(copy->capacity(), 3);
    EXPECT_EQ(copy->objectForCStringKey("b"), value);
    // The copy shares the value and does not duplicate it: one reference for each dictionary.
    EXPECT_EQ(value->retainCount(), 2);
    copy->setStringForKey("d", "d");
    // A copy has no spare room, so the fourth pair doubles 3 to 6.
    EXPECT_EQ(copy->capacity(), 6);
    EXPECT_EQ(dictionary->count(), 3);
    EXPECT_STREQ(copy->className(), "QdDictionary");

    // Doubling a capacity of 0 would give 0 again, so growth from an empty copy needs a starting
    // size. The source dies with this statement, and the copy must manage without it.
    DictionaryRef empty =
        DictionaryRef::adopt(static_cast<QdDictionary*>(DictionaryRef::adopt(new QdDictionary)->copy()));
    EXPECT_EQ(empty->capacity(), 0);
    empty->setStringForKey("v", "k");
    EXPECT_EQ(empty->count(), 1);
}

TEST(QdDictionary, EnumerationStopsWhenAsked) {
    DictionaryRef dictionary = DictionaryRef::adopt(new QdDictionary);
    for (const char* name : {"a", "b", "c"}) dictionary->setStringForKey(name, name);
    std::vector<std::string> seen;
    // Setting stop on the second pair still counts that pair as visited; the third is not reached.
    dictionary->enumerateKeysAndObjects([&seen](QdString* key, QdObject*, bool* stop) {
        seen.push_back(key->UTF8String());
        *stop = seen.size() == 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    // The array of values is used until the end of the test, so the pool has to stay open that
    // long.
    QdAutoReleasePoolScope pool;
    QdArray* values = dictionary->allValues();
    ASSERT_EQ(values->count(), 3);
    EXPECT_EQ(values->objectAtIndex(2), dictionary->objectForCStringKey("c"));
}

}  // namespace qd_dictionary_test
