// QdObject: the reference-counted root of every engine object.
//
// Ownership: a constructor or copy() hands its caller one reference; retain()
// adds one; release() gives one back; autorelease() hands the caller's
// reference to the calling thread's innermost autorelease pool, which gives it
// back when the pool is popped. An object is destroyed when its count reaches
// zero, and only then; destructors are protected so that nothing deletes an
// object behind its count. A release to zero takes the object out of every
// pool it still waits in, on whichever thread, so no drain touches it later.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

class QdObject {
public:
    QdObject();
    QdObject(const QdObject&) = delete;
    QdObject& operator=(const QdObject&) = delete;

    // The sixteen operations, in the order every class keeps.
    virtual QdObject* copy() const;
    virtual QdObject* retain();
    virtual void decrementRetainCount();
    virtual bool autorelease();
    virtual void release();
    virtual int32_t retainCount() const;
    virtual const char* typeName() const;
    virtual const std::type_info& classType() const;
    virtual const char* className() const;
    virtual bool isMemberOfClass(const std::type_info& type) const;
    virtual const char* description();
    virtual const char* descriptionWithIndent(int32_t level);
    virtual bool isEqual(const QdObject* other) const;
    virtual QdObject* self();
    virtual size_t classHash() const;

    // Every engine object is allocated and freed through these.
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    bool isAutoreleased() const { return autoreleased_.load(); }

    int32_t tag = 0;

protected:
    virtual ~QdObject();

    // Replaces the kept description text (taking ownership of a malloc'ed
    // string) and answers it.
    const char* keepDescription(char* text);

private:
    friend class QdAutoReleasePool;
    friend class QdAutoReleasePoolRegistry;

    std::atomic<int32_t> retainCount_{1};
    std::atomic<bool> autoreleased_{false};
    // Number of pools this object currently waits in; lets a release to zero
    // skip the pool search for objects that wait nowhere.
    std::atomic<int32_t> poolMemberships_{0};
    char* descriptionText_ = nullptr;
};

// Answers `object` retained (null stays null).
template <class T>
T* qdRetain(T* object) {
    if (object) object->retain();
    return object;
}

// Gives back one reference of `object` (null is ignored).
inline void qdRelease(QdObject* object) {
    if (object) object->release();
}

// Answers `object` after handing the caller's reference to the innermost pool.
template <class T>
T* qdAutorelease(T* object) {
    if (object) object->autorelease();
    return object;
}
