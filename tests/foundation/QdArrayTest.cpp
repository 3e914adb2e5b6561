/*
 * Checks the reference-counted containers QdArray and QdNumber: growth and shrinking of storage,
 * ownership of items, lookup, copying, sorting and numeric conversion. Arrays are created with new
 * and handed to an ArrayRef, which takes over that first reference and gives it up when reassigned
 * or destroyed. Objects returned autoreleased need a pool scope opened earlier in the same test.
 * Most tests give items consecutive tags and compare the list of tags, so order and identity show
 * at once.
 */
#include "foundation/QdArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "TrackedObject.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdNumber.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_array_test {

namespace {

using ArrayRef = QdRef<QdArray>;

// An array of `count` fresh objects that only the array holds.
ArrayRef arrayOfObjects(int count) {
    ArrayRef array = ArrayRef::adopt(new QdArray);
    for (int i = 0; i < count; ++i) {
        auto* object = new QdObject;
        object->tag = i;
        array->addObject(object);
        // The array retained the object when it was added, so dropping the creator's reference
        // leaves the array as sole owner.
        object->release();
    }
    return array;
}

std::vector<int32_t> tagsOf(const QdArray* array) {
    std::vector<int32_t> tags;
    for (QdObject* item : *array) tags.push_back(item->tag);
    return tags;
}

}  // namespace

TEST(QdArray, CapacityDoublesFromEight) {
    ArrayRef array = ArrayRef::adopt(new QdArray);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 8);
    // A null object is ignored and does not take a slot.
    array->addObject(nullptr);
    EXPECT_EQ(array->count(), 0);
    for (int i = 1; i <= 17; ++i) {
        array->addInt(i);
        EXPECT_EQ(array->capacity(), i <= 8 ? 8 : i <= 16 ? 16 : 32) << i;
    }
    // A growth step replaces doubling with a fixed increment: 32 + 3 = 35. Shrinking then returns
    // to 32, still enough for the 17 items.
    array->setGrowthStep(3);
    array->growCapacity();
    EXPECT_EQ(array->capacity(), 35);
    array->shrinkCapacity();
    EXPECT_EQ(array->capacity(), 32);
}

TEST(QdArray, IndexesOutsideTheItemsAnswerNull) {
    ArrayRef empty = ArrayRef::adopt(new QdArray);
    EXPECT_EQ(empty->objectAtIndex(0), nullptr);
    EXPECT_EQ(empty->firstObject(), nullptr);
    ArrayRef array = arrayOfObjects(3);
    EXPECT_EQ(array->objectAtIndex(-1), nullptr);
    // The bound is the item count, not the capacity: index 3 lies within the eight slots but past
    // the last item.
    EXPECT_EQ(array->objectAtIndex(3), nullptr);
    EXPECT_EQ(array->firstObject()->tag, 0);
}

// The creator and two arrays make three references. After the creator's release each array that
// goes away drops one, and the object is destroyed with the second. From then on only the counter
// may be read, not the pointer.
TEST(QdArray, ItemsAreRetainedByEachArray) {
    std::atomic<int> destroyed{0};
    auto* object = new TrackedObject(&destroyed);
    ArrayRef first = ArrayRef::adopt(new QdArray);
    ArrayRef second = ArrayRef::adopt(new QdArray);
    first->addObject(object);
    second->addObject(object);
    EXPECT_EQ(object->retainCount(), 3);
    object->release();
    first = ArrayRef();
    EXPECT_EQ(object->retainCount(), 1);
    second = ArrayRef();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdArray, RemoveObjectAtIndexShrinksWhenHalfIsFree) {
    for (bool shrink : {true, false}) {
        ArrayRef array = arrayOfObjects(10);
        ASSERT_EQ(array->capacity(), 16);
        EXPECT_TRUE(array->removeObjectAtIndex(0, shrink));
        EXPECT_EQ(array->capacity(), 16);
        // Nine items remain after the first removal, so index 8 is the last one. Taking it leaves
        // eight in 16 slots, and that is the point where shrinking sets in, if asked for.
        EXPECT_TRUE(array->removeObjectAtIndex(8, shrink));
        EXPECT_EQ(array->capacity(), shrink ? 8 : 16);
        EXPECT_EQ(tagsOf(array.get()), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_FALSE(array->removeObjectAtIndex(8, shrink));
        EXPECT_FALSE(array->removeObjectAtIndex(-1, shrink));
    }
    EXPECT_FALSE(ArrayRef::adopt(new QdArray)->removeObjectAtIndex(0, true));
}

TEST(QdArray, RemoveObjectsInArrayShrinksOnlyWhenSparse) {
    ArrayRef array = arrayOfObjects(12);
    ArrayRef unwanted = ArrayRef::adopt(new QdArray);
    unwanted->addObject(array->objectAtIndex(4));
    // Listing the same object twice removes it once and must not upset the count: 12 becomes 11,
    // too many for eight slots.
    unwanted->addObject(array->objectAtIndex(4));
    EXPECT_TRUE(array->removeObjectsInArray(unwanted.get()));
    EXPECT_EQ(array->count(), 11);
    EXPECT_EQ(array->capacity(), 16);
    EXPECT_EQ(tagsOf(array.get()), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));

    unwanted = ArrayRef::adopt(new QdArray);
    // Tag 4 is already gone, so indexes 0, 5 and 10 hold tags 0, 6 and 11. Eight items are left
    // and fit the smaller storage exactly.
    for (int index : {0, 5, 10}) unwanted->addObject(array->objectAtIndex(index));
    EXPECT_TRUE(array->removeObjectsInArray(unwanted.get()));
    EXPECT_EQ(array->capacity(), 8);
    EXPECT_EQ(tagsOf(array.get()), (std::vector<int32_t>{1, 2, 3, 5, 7, 8, 9, 10}));

    // These objects have tags 0 and 1 as well, but they are different instances, so nothing
    // matches and the call reports false.
    ArrayRef strangers = arrayOfObjects(2);
    EXPECT_FALSE(array->removeObjectsInArray(strangers.get()));
    EXPECT_FALSE(array->removeObjectsInArray(nullptr));
    EXPECT_FALSE(array->removeObjectsInArray(ArrayRef::adopt(new QdArray).get()));
    // The array is both the list to remove and the one being changed. At least one slot has to
    // remain, because doubling a capacity of zero would get nowhere.
    EXPECT_TRUE(array->removeObjectsInArray(array.get()));
    EXPECT_EQ(array->count(), 0);
    EXPECT_GE(array->capacity(), 1);
}

TEST(QdArray, RemoveAllObjectsStartsAgainWithEightSlots) {
    ArrayRef empty = ArrayRef::adopt(new QdArray);
    EXPECT_FALSE(empty->removeAllObjects());
    EXPECT_EQ(empty->capacity(), 8);
    // Twenty items had grown the storage to 32 slots, so the 8 below shows that it was replaced
    // and not merely emptied.
    ArrayRef array = arrayOfObjects(20);
    EXPECT_TRUE(array->removeAllObjects());
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 8);
}

TEST(QdArray, IndexOfObjectByValueMatchesExactClassesOnly) {
    // Declared first so that it outlives the autoreleased string, number and object used below.
    QdAutoReleasePoolScope pool;
    ArrayRef array = ArrayRef::adopt(new QdArray);
    array->addCString("text");
    array->addInt(3);
    array->addBool(true);
    array->addCString("");
    array->addCString(nullptr);
    // The last two addCString calls add nothing, which leaves the text, the number and the boolean
    // at indexes 0 to 2.
    EXPECT_EQ(array->count(), 3);

    QdString* sameText = QdString::stringWithUTF8String("text");
    // An integer 3 and a double 3.0 match by value because both are QdNumber objects; the kind
    // does not matter. Without the value option only the same instance matches.
    auto* three = qdAutorelease(new QdNumber(QdNumber::Double, 3.0));
    EXPECT_EQ(array->indexOfObject(sameText, true), 0);
    EXPECT_EQ(array->indexOfObject(three, true), 1);
    EXPECT_EQ(array->indexOfObject(sameText, false), -1);
    EXPECT_EQ(array->indexOfObject(three, false), -1);
    EXPECT_EQ(array->indexOfObject(array->objectAtIndex(2), false), 2);
    EXPECT_EQ(array->indexOfObject(nullptr, true), -1);
    EXPECT_EQ(array->indexOfObject(qdAutorelease(new QdObject), true), -1);
    EXPECT_TRUE(array->containsObject(array->objectAtIndex(1)));
    // containsObject compares instances, so an equal string that is not in the array is not found.
    EXPECT_FALSE(array->containsObject(sameText));
}

TEST(QdArray, CopiesAndSubarraysShareItemsNotStorage) {
    ArrayRef array = arrayOfObjects(5);
    ArrayRef copy = ArrayRef::adopt(static_cast<QdArray*>(array->copy()));
    ArrayRef initialised = ArrayRef::adopt((new QdArray)->initWithArray(array.get()));
    EXPECT_EQ(tagsOf(copy.get()), tagsOf(array.get()));
    EXPECT_EQ(initialised->objectAtIndex(2), array->objectAtIndex(2));
    // One reference each from the original, the copy and the initialised array.
    EXPECT_EQ(array->objectAtIndex(2)->retainCount(), 3);
    array->removeObjectAtIndex(0, false);
    EXPECT_EQ(copy->count(), 5);
    EXPECT_EQ(ArrayRef::adopt((new QdArray)->initWithArray(nullptr))->capacity(), 8);

    QdAutoReleasePoolScope pool;
    // The range is clipped, not shifted: -2 with length 4 covers -2 to 1, of which 0 and 1 exist.
    // A negative length gives an empty array, not null.
    EXPECT_EQ(tagsOf(copy->subarrayWithRange(-2, 4)), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(tagsOf(copy->subarrayWithRange(3, 100)), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(copy->subarrayWithRange(1, -1)->count(), 0);
    EXPECT_TRUE(copy->subarrayWithRange(0, 1)->isAutoreleased());
}

TEST(QdArray, AddObjectsFromArrayAppendsInOrderEvenFromItself) {
    ArrayRef array = arrayOfObjects(6);
    ArrayRef other = arrayOfObjects(3);
    array->addObjectsFromArray(other.get());
    array->addObjectsFromArray(nullptr);
    EXPECT_EQ(tagsOf(array.get()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 1, 2}));
    // Appending an array to itself must stop at the nine items it had at the start. The 18 that
    // result exceed 16 slots, so the capacity becomes 32.
    array->addObjectsFromArray(array.get());
    EXPECT_EQ(array->count(), 18);
    EXPECT_EQ(array->capacity(), 32);
    EXPECT_EQ(array->objectAtIndex(17), other->objectAtIndex(2));
    // One reference from other and two from array, which now holds the object twice.
    EXPECT_EQ(other->objectAtIndex(2)->retainCount(), 3);
}

// Sorting starts from the reversed order, so the even tags must come out as 4, 2, 0. A sort that
// fell back on tag order would give 0, 2, 4 and fail.
TEST(QdArray, ReverseAndStableSort) {
    ArrayRef array = arrayOfObjects(6);
    array->reverse();
    EXPECT_EQ(tagsOf(array.get()), (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
    // Sorting by parity keeps the order within each parity.
    array->sort([](QdObject* a, QdObject* b) { return a->tag % 2 - b->tag % 2; });
    EXPECT_EQ(tagsOf(array.get()), (std::vector<int32_t>{4, 2, 0, 5, 3, 1}));
}

// Integer kinds cut off the fraction toward zero, clamp to the 32-bit range and turn NaN into 0. A
// Boolean becomes 0 or 1, and a Float carries its rounding back into the double. Copies must keep
// both the kind and the converted value.
TEST(QdNumber, ValueIsKeptInTheKindsOwnWidth) {
    struct Case {
        QdNumber::Kind kind;
        double given;
        double kept;
    };
    const Case cases[] = {
        {QdNumber::Boolean, 5, 1},
        {QdNumber::Boolean, 0, 0},
        {QdNumber::Integer, 3.9, 3},
        {QdNumber::Integer, -3.9, -3},
        {QdNumber::Count, 1e12, 2147483647},
        {QdNumber::Integer, NAN, 0},
        {QdNumber::Float, 0.1, static_cast<double>(0.1f)},
        {QdNumber::Double, 0.1, 0.1},
    };
    for (const Case& c : cases) {
        QdRef<QdNumber> number = QdRef<QdNumber>::adopt(new QdNumber(c.kind, c.given));
        EXPECT_EQ(number->value(), c.kept) << c.kind << " " << c.given;
        EXPECT_EQ(number->kind(), c.kind);
        QdRef<QdNumber> copy = QdRef<QdNumber>::adopt(static_cast<QdNumber*>(number->copy()));
        EXPECT_EQ(copy->value(), c.kept);
        EXPECT_EQ(copy->kind(), c.kind);
    }
    QdRef<QdNumber> huge = QdRef<QdNumber>::adopt(new QdNumber(QdNumber::Double, -1e300));
    // The double itself holds -1e300; only reading it as an integer clamps. A bare C++ cast of
    // such a value would be undefined.
    EXPECT_EQ(huge->intValue(), INT32_MIN);
    EXPECT_STREQ(huge->className(), "QdNumber");
}

}  // namespace qd_array_test
