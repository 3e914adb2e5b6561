#include "foundation/QdAutoReleasePool.h"

#include "foundation/QdDiagnostics.h"
#include "foundation/QdObject.h"

QdAutoReleasePool::QdAutoReleasePool() {
    QdAutoReleasePoolRegistry::shared().registerPool(this);
}

QdAutoReleasePool::~QdAutoReleasePool() {
    // Unregister first: a release to zero on another thread may be searching
    // the live pools and must not reach this one once it starts to go away.
    QdAutoReleasePoolRegistry::shared().unregisterPool(this);
}

bool QdAutoReleasePool::insert(QdObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!members_.insert(object).second) return false;
    object->poolMemberships_.fetch_add(1);
    return true;
}

bool QdAutoReleasePool::erase(QdObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (members_.erase(object) == 0) return false;
    object->poolMemberships_.fetch_sub(1);
    return true;
}

bool QdAutoReleasePool::contains(QdObject* object) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return members_.count(object) != 0;
}

size_t QdAutoReleasePool::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return members_.size();
}

void QdAutoReleasePool::drain() {
    // Take one member out at a time and release it outside the lock: its
    // destructor may release other members to zero (which takes them out
    // before we reach them) or autorelease new objects into this pool.
    for (;;) {
        QdObject* object;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (members_.empty()) return;
            auto first = members_.begin();
            object = *first;
            members_.erase(first);
            object->poolMemberships_.fetch_sub(1);
        }
        object->release();
    }
}

QdAutoReleasePool* QdAutoReleasePoolStack::innermost() const {
    return pools_.empty() ? nullptr : pools_.back().get();
}

void QdAutoReleasePoolStack::push() {
    pools_.push_back(std::make_unique<QdAutoReleasePool>());
    debugLog("QdAutoReleasePool created");
}

void QdAutoReleasePoolStack::pop() {
    if (pools_.empty()) return;
    // The pool stays innermost while it drains, so objects autoreleased by
    // destructors land in it and are drained with it.
    pools_.back()->drain();
    pools_.pop_back();
    debugLog("QdAutoReleasePool destroyed");
}

QdAutoReleasePoolRegistry& QdAutoReleasePoolRegistry::shared() {
    static auto* registry = new QdAutoReleasePoolRegistry;
    return *registry;
}

QdAutoReleasePoolStack& QdAutoReleasePoolRegistry::currentStack() {
    struct ThreadSlot {
        QdAutoReleasePoolStack* stack = nullptr;
        ~ThreadSlot() {
            if (stack) QdAutoReleasePoolRegistry::shared().endCurrentThread();
        }
    };
    thread_local ThreadSlot cached;
    if (cached.stack) return *cached.stack;
    std::lock_guard<std::mutex> lock(stacksMutex_);
    auto& slot = stacks_[std::this_thread::get_id()];
    if (!slot) slot = std::make_unique<QdAutoReleasePoolStack>();
    cached.stack = slot.get();
    return *cached.stack;
}

void QdAutoReleasePoolRegistry::endCurrentThread() {
    std::lock_guard<std::mutex> lock(stacksMutex_);
    auto found = stacks_.find(std::this_thread::get_id());
    if (found == stacks_.end()) return;
    if (!found->second->empty()) endedStacks_.push_back(std::move(found->second));
    stacks_.erase(found);
}

void QdAutoReleasePoolRegistry::registerPool(QdAutoReleasePool* pool) {
    std::lock_guard<std::mutex> lock(poolsMutex_);
    pools_.insert(pool);
}

void QdAutoReleasePoolRegistry::unregisterPool(QdAutoReleasePool* pool) {
    std::lock_guard<std::mutex> lock(poolsMutex_);
    pools_.erase(pool);
}

void QdAutoReleasePoolRegistry::eraseFromAllPools(QdObject* object) {
    std::lock_guard<std::mutex> lock(poolsMutex_);
    for (QdAutoReleasePool* pool : pools_) {
        if (object->poolMemberships_.load() == 0) return;
        pool->erase(object);
    }
}

QdAutoReleasePoolStack& currentPoolStack() {
    return QdAutoReleasePoolRegistry::shared().currentStack();
}

void pushAutoReleasePool() {
    currentPoolStack().push();
}

void popAutoReleasePool() {
    currentPoolStack().pop();
}
