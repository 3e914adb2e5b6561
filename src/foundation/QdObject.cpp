/*
 * Implements counted lifetime, runtime type names and default descriptions for the object
 * hierarchy. An object starts with one reference; release() destroys it when the last is given
 * back, after removing it from any autorelease pool it waits in. autorelease() puts the object in
 * the thread's innermost pool without adding a reference.
 */
#include "foundation/QdObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <typeindex>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdDiagnostics.h"

namespace {

// Readable class names, demangled once per class and kept for the process.
const char* demangledName(const std::type_info& type) {
    static std::mutex mutex;
    // Allocated and never freed, so names already handed out stay valid even during process exit.
    // Map nodes do not move on insertion, which keeps earlier c_str() pointers good.
    static auto* names = new std::map<std::type_index, std::string>;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = names->find(type);
    if (found != names->end()) return found->second.c_str();
    int status = 0;
    std::unique_ptr<char, decltype(&free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &free);
    // If demangling fails, the raw type name is used instead.
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    return names->emplace(type, std::move(name)).first->second.c_str();
}

}  // namespace

QdObject::QdObject() {
    debugLog("QdObject::QdObject()");
}

QdObject::~QdObject() {
    debugLog("QdObject::~QdObject(%s)", "QdObject");
    // Nothing may read a dying object on another thread, so the marks need
    // no fence: one per object destroyed is a cost every page pays thousands
    // of times.
    retainCount_.store(0, std::memory_order_relaxed);
    autoreleased_.store(false, std::memory_order_relaxed);
    free(descriptionText_);
    descriptionText_ = nullptr;
}

void* QdObject::operator new(size_t size) {
    void* memory = malloc(size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void QdObject::operator delete(void* memory) {
    debugLog("QdObject::delete");
    free(memory);
}

QdObject* QdObject::copy() const {
    auto* object = new QdObject;
    object->tag = tag;
    return object;
}

QdObject* QdObject::retain() {
    retainCount_.fetch_add(1);
    return this;
}

// Lowers the count without ever destroying the object, unlike release().
void QdObject::decrementRetainCount() {
    retainCount_.fetch_sub(1);
}

bool QdObject::autorelease() {
    debugLog("QdObject::autorelease");
    QdAutoReleasePoolStack& stack = currentPoolStack();
    if (stack.empty()) {
        debugLog("autoreleasepool: no active pool, creating default pool");
        stack.push();
    }
    // Set before the insertion, because release() looks at this mark before it considers a pool
    // search.
    autoreleased_.store(true);
    if (!stack.innermost()->insert(this)) debugLog("Attempted to autorelease an object that is already in the pool.");
    return true;
}

void QdObject::release() {
    debugLog("QdObject::release");
    // fetch_sub answers the old count: 2 leaves 1 and returns, while 1 leaves 0 and goes on to
    // destroy. The single atomic step lets just one thread see the drop to zero.
    if (retainCount_.fetch_sub(1) - 1 > 0) return;
    // Must come before the delete, or a pool would keep a pointer to freed memory and release it
    // when drained.
    if (autoreleased_.load() && poolMemberships_.load() > 0)
        QdAutoReleasePoolRegistry::shared().eraseFromAllPools(this);
    delete this;
}

int32_t QdObject::retainCount() const {
    return retainCount_.load();
}

const char* QdObject::typeName() const {
    return demangledName(typeid(*this));
}

const std::type_info& QdObject::classType() const {
    return typeid(*this);
}

const char* QdObject::className() const {
    return "QdObject";
}

bool QdObject::isMemberOfClass(const std::type_info& type) const {
    return typeid(*this).hash_code() == type.hash_code();
}

const char* QdObject::description() {
    return descriptionWithIndent(0);
}

const char* QdObject::descriptionWithIndent(int32_t) {
    return typeName();
}

bool QdObject::isEqual(const QdObject* other) const {
    return other == this;
}

QdObject* QdObject::self() {
    return this;
}

size_t QdObject::classHash() const {
    return typeid(*this).hash_code();
}

const char* QdObject::keepDescription(char* text) {
    // Invalidates the pointer returned by the previous description. `text` must be a different
    // block from the kept one.
    free(descriptionText_);
    descriptionText_ = text;
    return descriptionText_;
}
