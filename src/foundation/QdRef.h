// QdRef: a small RAII handle that owns one reference of a QdObject, for code
// inside an implementation that must not leak on an early return.
#pragma once

#include <utility>

#include "foundation/QdObject.h"

template <class T>
class QdRef {
public:
    QdRef() = default;

    // Takes over a reference the caller owns (from a constructor or copy()).
    static QdRef adopt(T* object) {
        QdRef ref;
        ref.object_ = object;
        return ref;
    }

    // Adds a reference of its own to a borrowed or autoreleased object.
    static QdRef retain(T* object) { return adopt(qdRetain(object)); }

    QdRef(const QdRef& other) : object_(qdRetain(other.object_)) {}
    QdRef(QdRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    QdRef& operator=(QdRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~QdRef() { qdRelease(object_); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Hands the reference back to the caller.
    T* take() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};
