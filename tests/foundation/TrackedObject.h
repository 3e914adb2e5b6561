// A QdObject that counts its destructions, for ownership tests.
#pragma once

#include <atomic>
#include <functional>

#include "foundation/QdObject.h"

// The counter is held by pointer and must outlive the object. The protected destructor rules out
// stack instances and a direct delete from outside.
class TrackedObject : public QdObject {
public:
    explicit TrackedObject(std::atomic<int>* destroyed, std::function<void()> onDestroy = {})
        : destroyed_(destroyed), onDestroy_(std::move(onDestroy)) {}

protected:
    ~TrackedObject() override {
        // Runs before the count rises, so the callback sees a count that leaves this object out.
        if (onDestroy_) onDestroy_();
        destroyed_->fetch_add(1);
    }

private:
    std::atomic<int>* destroyed_;
    std::function<void()> onDestroy_;
};
