/*
 * Checks the reference count, copying and class queries of QdObject. A new object belongs to its
 * creator with a count of one, retain() and release() move that count, and the object is destroyed
 * when it reaches zero. TrackedObject reports its destruction through a counter passed by pointer.
 * Tests that hold plain pointers release them by hand, the others leave that to QdRef.
 */
#include "foundation/QdObject.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "TrackedObject.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"

namespace qd_object_test {

TEST(QdObject, NewObjectIsOwnedOnceAndInNoPool) {
    QdAutoReleasePoolScope pool;
    QdObject* object = new QdObject;
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_FALSE(object->isAutoreleased());
    EXPECT_FALSE(currentPoolStack().innermost()->contains(object));
    object->release();
}

TEST(QdObject, CopyIsADistinctObjectWithTheSameTag) {
    QdObject* object = new QdObject;
    object->tag = 42;
    QdObject* copy = object->copy();
    EXPECT_NE(copy, object);
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_EQ(copy->tag, 42);
    copy->release();
    object->release();
}

TEST(QdObject, RetainThenReleaseKeepsTheObject) {
    std::atomic<int> destroyed{0};
    auto* object = new TrackedObject(&destroyed);
    object->retain();
    EXPECT_EQ(object->retainCount(), 2);
    object->release();
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdObject, ClassQueriesAreExact) {
    // The counter is declared before the handles, so it is still there when the tracked object is
    // destroyed and reports to it.
    std::atomic<int> destroyed{0};
    QdRef<QdObject> plain = QdRef<QdObject>::adopt(new QdObject);
    QdRef<TrackedObject> tracked = QdRef<TrackedObject>::adopt(new TrackedObject(&destroyed));
    EXPECT_TRUE(plain->isMemberOfClass(typeid(QdObject)));
    // The match is exact: an object of a derived class is not a member of its base class.
    EXPECT_FALSE(tracked->isMemberOfClass(typeid(QdObject)));
    EXPECT_TRUE(tracked->isMemberOfClass(typeid(TrackedObject)));
    EXPECT_NE(plain->classHash(), tracked->classHash());
    EXPECT_STREQ(plain->className(), "QdObject");
    EXPECT_EQ(std::string(plain->typeName()), "QdObject");
    EXPECT_EQ(std::string(tracked->typeName()), "TrackedObject");
    EXPECT_STREQ(plain->description(), plain->typeName());
    EXPECT_TRUE(plain->isEqual(plain.get()));
    EXPECT_FALSE(plain->isEqual(tracked.get()));
    EXPECT_EQ(plain->self(), plain.get());
}

TEST(QdObject, RefHandleGivesBackItsReference) {
    std::atomic<int> destroyed{0};
    {
        auto ref = QdRef<TrackedObject>::adopt(new TrackedObject(&destroyed));
        QdRef<TrackedObject> second = ref;
        EXPECT_EQ(ref->retainCount(), 2);
        // Copying the handle added a reference, but moving it only hands that one over, so the
        // count stays at 2.
        QdRef<TrackedObject> moved = std::move(second);
        EXPECT_EQ(ref->retainCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

}  // namespace qd_object_test
