// Per-thread autorelease pools.
//
// Every thread that runs engine code keeps a stack of pools; autorelease()
// puts an object into the innermost one, and popping the pool gives back one
// reference of every object in it. The process-wide registry maps each thread
// to its stack.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QdObject;

// A set of objects awaiting one release each. A pool belongs to the thread
// that pushed it, but a release to zero on any thread may take an object out
// of it, so membership changes go through the pool's own mutex.
class QdAutoReleasePool {
public:
    QdAutoReleasePool();
    ~QdAutoReleasePool();
    QdAutoReleasePool(const QdAutoReleasePool&) = delete;
    QdAutoReleasePool& operator=(const QdAutoReleasePool&) = delete;

    // Inserts the object unless it already waits here; answers whether it was
    // inserted.
    bool insert(QdObject* object);
    // Takes the object out when it waits here; answers whether it did.
    bool erase(QdObject* object);
    bool contains(QdObject* object) const;
    size_t count() const;

    // Gives every member one release. Members added while draining (by a
    // destructor that autoreleases) are drained too; members taken out while
    // draining are not visited.
    void drain();

private:
    mutable std::mutex mutex_;
    std::unordered_set<QdObject*> members_;
};

// One thread's pools, innermost last. Touched only by its own thread.
class QdAutoReleasePoolStack {
public:
    QdAutoReleasePool* innermost() const;
    bool empty() const { return pools_.empty(); }
    size_t depth() const { return pools_.size(); }
    void push();
    void pop();

private:
    std::vector<std::unique_ptr<QdAutoReleasePool>> pools_;
};

// The process-wide map from thread to pool stack, and the list of live pools
// through which a release to zero finds every pool an object waits in. It is
// created on first use and never destroyed, so that detached threads still
// running at process exit can use it.
class QdAutoReleasePoolRegistry {
public:
    static QdAutoReleasePoolRegistry& shared();

    // The calling thread's stack, created empty on the thread's first use
    // and given up when the thread ends.
    QdAutoReleasePoolStack& currentStack();

    void registerPool(QdAutoReleasePool* pool);
    void unregisterPool(QdAutoReleasePool* pool);
    // Takes the object out of every live pool that holds it.
    void eraseFromAllPools(QdObject* object);

private:
    QdAutoReleasePoolRegistry() = default;
    // A later thread may be given the id of one that ended: it starts with a
    // stack of its own, never with the pools of the thread before it.
    void endCurrentThread();

    std::mutex stacksMutex_;
    std::unordered_map<std::thread::id, std::unique_ptr<QdAutoReleasePoolStack>> stacks_;
    // Stacks of ended threads that still held pools: their members stay
    // waiting, as they would on a thread that never ended.
    std::vector<std::unique_ptr<QdAutoReleasePoolStack>> endedStacks_;
    std::mutex poolsMutex_;
    std::unordered_set<QdAutoReleasePool*> pools_;
};

QdAutoReleasePoolStack& currentPoolStack();
void pushAutoReleasePool();
void popAutoReleasePool();

// Pushes a pool for the lifetime of the scope.
class QdAutoReleasePoolScope {
public:
    QdAutoReleasePoolScope() { pushAutoReleasePool(); }
    ~QdAutoReleasePoolScope() { popAutoReleasePool(); }
    QdAutoReleasePoolScope(const QdAutoReleasePoolScope&) = delete;
    QdAutoReleasePoolScope& operator=(const QdAutoReleasePoolScope&) = delete;
};
