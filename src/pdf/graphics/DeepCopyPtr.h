// An owning pointer that copies its object through the object's virtual
// `copy`, so that classes holding colour spaces, patterns, functions or
// shadings copy deeply with their default copy operations.
#pragma once

#include <memory>
#include <utility>

template <typename T>
class DeepCopyPtr {
public:
    DeepCopyPtr() = default;
    DeepCopyPtr(std::unique_ptr<T> object) : object_(std::move(object)) {}
    DeepCopyPtr(const DeepCopyPtr& other) : object_(other.object_ ? other.object_->copy() : nullptr) {}
    DeepCopyPtr(DeepCopyPtr&&) noexcept = default;
    DeepCopyPtr& operator=(const DeepCopyPtr& other) {
        if (this != &other) object_ = other.object_ ? other.object_->copy() : nullptr;
        return *this;
    }
    DeepCopyPtr& operator=(DeepCopyPtr&&) noexcept = default;

    // Constness stays with the holder, as for a plain pointer: functions and
    // shadings evaluated through a const holder keep their caches.
    T* get() const { return object_.get(); }
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    std::unique_ptr<T> object_;
};
