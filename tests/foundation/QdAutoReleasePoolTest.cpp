/*
 * Pins down when an object handed to autorelease() is destroyed, with pools pushed and popped by
 * hand on the calling thread. Objects report their destruction to a local atomic counter, so a
 * test can tell one release from none or two. The pool stack belongs to a thread, so tests that
 * need an empty stack or a foreign release start a thread and join it. An object still in a pool
 * refers to that counter, so the pool has to be popped before the counter goes out of scope.
 */
#include "foundation/QdAutoReleasePool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TrackedObject.h"
#include "foundation/QdObject.h"

namespace qd_auto_release_pool_test {

TEST(QdAutoReleasePool, PopReleasesWhatWasAutoreleased) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    (new TrackedObject(&destroyed))->autorelease();
    EXPECT_EQ(destroyed, 0);
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, ObjectsGoToTheInnermostPool) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    pushAutoReleasePool();
    (new TrackedObject(&destroyed))->autorelease();
    // The inner pop destroys the object, and the outer pop must then find nothing to release, so
    // the counter stays at 1.
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 1);
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, AutoreleasedTwiceInOnePoolIsReleasedOnce) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    auto* object = new TrackedObject(&destroyed);
    // The extra retain brings the count to 2. The two autorelease calls share one pool entry, so
    // the pop releases once, 2 to 1, and the object can still be read afterwards.
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(currentPoolStack().innermost()->count(), 1u);
    popAutoReleasePool();
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, RetainedObjectSurvivesThePopInNoPool) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    auto* object = new TrackedObject(&destroyed);
    object->retain();
    object->autorelease();
    popAutoReleasePool();
    EXPECT_EQ(object->retainCount(), 1);
    // The mark outlives the pop: it says the object was autoreleased once, not that a pool holds
    // it now.
    EXPECT_TRUE(object->isAutoreleased());
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, PopWithoutPoolDoesNothing) {
    // A new thread starts with an empty stack, whatever the main thread has pushed.
    std::thread([] {
        popAutoReleasePool();
        EXPECT_TRUE(currentPoolStack().empty());
    }).join();
}

TEST(QdAutoReleasePool, ReleaseToZeroLeavesTheInnermostPool) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    auto* object = new TrackedObject(&destroyed);
    object->autorelease();
    // The count goes from 1 to 0 while the pool still lists the object. Its entry has to go as
    // well, or the pop would release a destroyed object.
    object->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(currentPoolStack().innermost()->count(), 0u);
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, ReleaseToZeroLeavesAnOuterPool) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    auto* object = new TrackedObject(&destroyed);
    object->autorelease();
    // The object stays in the outer pool while the empty inner one is innermost, so a search of
    // the innermost pool alone would miss it.
    pushAutoReleasePool();
    object->release();
    EXPECT_EQ(destroyed, 1);
    popAutoReleasePool();
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, ReleaseToZeroOnAnotherThreadLeavesTheOwnersPool) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    auto* object = new TrackedObject(&destroyed);
    object->autorelease();
    // The releasing thread has pushed no pool; the entry to remove is on the stack of the thread
    // that autoreleased. The join makes sure the release is over before the pop.
    std::thread([object] { object->release(); }).join();
    EXPECT_EQ(destroyed, 1);
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 1);
}

TEST(QdAutoReleasePool, AutoreleaseWithoutPoolCreatesOne) {
    std::thread([] {
        std::atomic<int> destroyed{0};
        ASSERT_TRUE(currentPoolStack().empty());
        (new TrackedObject(&destroyed))->autorelease();
        EXPECT_EQ(currentPoolStack().depth(), 1u);
        popAutoReleasePool();
        EXPECT_EQ(destroyed, 1);
    }).join();
}

TEST(QdAutoReleasePool, DestructorMayReleaseAnotherMemberToZero) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    // `victim` survives its own drain release (count 2 → 1) or is released by
    // `killer`'s destructor first; either way it dies exactly once.
    auto* victim = new TrackedObject(&destroyed);
    victim->retain();
    victim->autorelease();
    auto* killer = new TrackedObject(&destroyed, [victim] { victim->release(); });
    killer->autorelease();
    // With these twenty the pool has 22 members, counting victim and killer, which is the total
    // expected below.
    for (int i = 0; i < 20; ++i) (new TrackedObject(&destroyed))->autorelease();
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 22);
}

TEST(QdAutoReleasePool, DestructorMayAutoreleaseDuringTheDrain) {
    std::atomic<int> destroyed{0};
    pushAutoReleasePool();
    // The callback runs while the pop is already draining, so the same pop has to pick up the new
    // child too; no later pop would do it before the check.
    auto* parent = new TrackedObject(&destroyed, [&destroyed] { (new TrackedObject(&destroyed))->autorelease(); });
    parent->autorelease();
    popAutoReleasePool();
    EXPECT_EQ(destroyed, 2);
}

TEST(QdAutoReleasePool, ThreadsKeepTheirOwnPools) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> destroyed{0};
    std::atomic<int> created{0};
    // Objects shared by all threads: each thread retains, autoreleases and
    // releases them while the others do the same.
    std::vector<QdObject*> shared;
    // The vector's own reference is the count of 1 that must remain after the threads are done.
    for (int i = 0; i < 16; ++i) shared.push_back(new TrackedObject(&destroyed));
    created += 16;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                pushAutoReleasePool();
                for (int i = 0; i < 10; ++i) {
                    (new TrackedObject(&destroyed))->autorelease();
                    created.fetch_add(1);
                }
                for (QdObject* object : shared) {
                    object->retain();
                    object->autorelease();
                }
                pushAutoReleasePool();
                auto* inner = new TrackedObject(&destroyed);
                created.fetch_add(1);
                inner->autorelease();
                // The retain makes the count 2, the inner pop takes it to 1 and the release below
                // to 0, by which time the pool that held the object is gone.
                inner->retain();
                popAutoReleasePool();
                inner->release();
                popAutoReleasePool();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (QdObject* object : shared) {
        EXPECT_EQ(object->retainCount(), 1);
        object->release();
    }
    // Created comes to 16 shared objects plus 8 * 200 * 11 from the rounds, 17616 in all.
    EXPECT_EQ(destroyed.load(), created.load());
}

// A thread that ends with a pool still pushed leaves it behind: the next
// thread, which the system may give the same id, starts with no pool.
TEST(QdAutoReleasePool, ANewThreadNeverTakesOverTheStackOfAnEndedOne) {
    // Whether an id is given again is up to the system, so a single attempt could miss the case.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::thread([] { pushAutoReleasePool(); }).join();
        // Starts at 1 so that the check fails if the second thread never writes its answer.
        size_t depth = 1;
        std::thread([&depth] { depth = currentPoolStack().depth(); }).join();
        EXPECT_EQ(depth, 0u);
    }
}

}  // namespace qd_auto_release_pool_test
