// QdArray: the engine's ordered list of retained objects.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/QdObject.h"

class QdArray : public QdObject {
public:
    QdArray();
    // Fills a fresh array with the other's items, each retained.
    QdArray* initWithArray(const QdArray* other);

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    // 0 or less: grow by doubling and shrink by halving.
    int32_t growthStep() const { return growthStep_; }
    void setGrowthStep(int32_t step) { growthStep_ = step; }

    QdObject* objectAtIndex(int32_t index) const;
    QdObject* firstObject() const;
    bool containsObject(const QdObject* object) const;
    // By identity; with byValue, failing that, strings by text and numbers by
    // value (exact classes only). -1 when absent.
    int32_t indexOfObject(const QdObject* object, bool byValue = false) const;
    // Autoreleased array of the items of a range that exist.
    QdArray* subarrayWithRange(int32_t start, int32_t length) const;

    void addObject(QdObject* object);
    void addCString(const char* text);
    void addInt(int32_t value);
    void addBool(bool value);
    void addDouble(double value);
    void addObjectsFromArray(const QdArray* other);
    bool removeObjectAtIndex(int32_t index, bool shrink);
    bool removeObjectsInArray(const QdArray* other);
    bool removeAllObjects();
    void reverse();
    // Stable sort by a three-way comparison (negative, 0, positive).
    void sort(const std::function<int(QdObject*, QdObject*)>& compare);

    // Capacity plus the growth step, or doubled when the step is 0 or less.
    void growCapacity();
    // Capacity minus the growth step, or halved when the step is 0 or less;
    // never below the count or one slot.
    void shrinkCapacity();

    QdObject* const* begin() const { return items_; }
    QdObject* const* end() const { return items_ + count_; }

    QdObject* copy() const override;
    const char* className() const override;

protected:
    ~QdArray() override;

private:
    // Ends the process for an impossible capacity or exhausted memory.
    void resizeTo(int64_t newCapacity);
    // Shrinks once when at least one growth step of slots is free.
    void shrinkIfSparse();

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    QdObject** items_ = nullptr;
    int32_t growthStep_ = 0;
};
