/*
 * Keeps a growable block of pointers to reference-counted objects, retaining each on entry and
 * releasing it when it is removed or the array is destroyed. Growing and shrinking both end in
 * resizeTo, which may move the block, so pointers into items_ must not be held across a change. A
 * positive growthStep_ is a fixed step; otherwise capacity doubles and halves. The removing
 * methods put the block and count_ in order before they release anything, since a release can run
 * code that looks at the array again.
 */
#include "foundation/QdArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdNumber.h"
#include "foundation/QdString.h"

namespace {

constexpr int32_t kInitialCapacity = 8;
constexpr int64_t kMaxCapacity = 536870910;

QdObject** newItemBlock(int32_t capacity) {
    return static_cast<QdObject**>(allocArrayOrExit(capacity, sizeof(QdObject*)));
}

}  // namespace

QdArray::QdArray() : capacity_(kInitialCapacity), items_(newItemBlock(kInitialCapacity)) {
    debugLog("QdArray::QdArray()");
}

QdArray::~QdArray() {
    debugLog("QdArray::~QdArray()");
    for (int32_t i = 0; i < count_; ++i) {
        debugLog("Array[%d / %d]->release()", i, count_);
        items_[i]->release();
    }
    free(items_);
}

QdArray* QdArray::initWithArray(const QdArray* other) {
    // Copying from itself has to stop here, as removeAllObjects would empty the source.
    if (!other || other == this || other->capacity_ == 0) return this;
    removeAllObjects();
    // removeAllObjects leaves a block in place even when the array is empty, so it is freed before
    // being replaced.
    free(items_);
    items_ = newItemBlock(other->capacity_);
    capacity_ = other->capacity_;
    for (int32_t i = 0; i < other->count_; ++i) items_[i] = other->items_[i]->retain();
    count_ = other->count_;
    growthStep_ = 0;
    return this;
}

QdObject* QdArray::objectAtIndex(int32_t index) const {
    return index >= 0 && index < count_ ? items_[index] : nullptr;
}

QdObject* QdArray::firstObject() const {
    return objectAtIndex(0);
}

bool QdArray::containsObject(const QdObject* object) const {
    debugLog("QdArray::containsObject()");
    return std::find(begin(), end(), object) != end();
}

int32_t QdArray::indexOfObject(const QdObject* object, bool byValue) const {
    debugLog("QdArray::indexOfObject()");
    if (!object) return -1;
    // Identity is tried over the whole array first, so the same object at index 1 wins over an
    // equal value at index 0.
    auto found = std::find(begin(), end(), object);
    if (found != end()) return static_cast<int32_t>(found - begin());
    if (!byValue) return -1;
    if (object->isMemberOfClass(typeid(QdString))) {
        auto* text = static_cast<const QdString*>(object);
        found = std::find_if(begin(), end(), [text](const QdObject* item) {
            return item->isMemberOfClass(typeid(QdString)) && text->isEqualToString(static_cast<const QdString*>(item));
        });
    } else if (object->isMemberOfClass(typeid(QdNumber))) {
        // Only value() is compared, so the kinds of the two numbers play no part.
        double value = static_cast<const QdNumber*>(object)->value();
        found = std::find_if(begin(), end(), [value](const QdObject* item) {
            return item->isMemberOfClass(typeid(QdNumber)) && static_cast<const QdNumber*>(item)->value() == value;
        });
    }
    return found != end() ? static_cast<int32_t>(found - begin()) : -1;
}

QdArray* QdArray::subarrayWithRange(int32_t start, int32_t length) const {
    auto* subarray = qdAutorelease(new QdArray);
    // The end is worked out from the start as given, so a negative start uses up length: start -2
    // with length 5 yields the items 0 to 2. The 64-bit sum cannot overflow.
    int64_t last = std::min<int64_t>(count_, int64_t{start} + length);
    for (int64_t i = std::max(start, 0); i < last; ++i) subarray->addObject(items_[i]);
    return subarray;
}

void QdArray::addObject(QdObject* object) {
    debugLog("QdArray::addObject()");
    if (!object) return;
    if (count_ >= capacity_) growCapacity();
    items_[count_++] = object->retain();
}

void QdArray::addCString(const char* text) {
    debugLog("QdArray::addObject()-Char*");
    if (!text || !*text) return;
    auto* string = (new QdString)->initWithBytes(-1, text);
    addObject(string);
    // Gives up the reference from new, leaving the array's own retain to keep the string alive.
    string->release();
}

void QdArray::addInt(int32_t value) {
    debugLog("QdArray::addObject()-Int");
    auto* number = new QdNumber(QdNumber::Integer, value);
    addObject(number);
    number->release();
}

void QdArray::addBool(bool value) {
    debugLog("QdArray::addObject()-Int");
    auto* number = new QdNumber(QdNumber::Boolean, value ? 1 : 0);
    addObject(number);
    number->release();
}

void QdArray::addDouble(double value) {
    debugLog("QdArray::addObject()-double");
    auto* number = new QdNumber(QdNumber::Double, value);
    addObject(number);
    number->release();
}

void QdArray::addObjectsFromArray(const QdArray* other) {
    if (!other || other->count_ == 0) return;
    // Read once, so that appending an array to itself copies only the original items: [a, b]
    // becomes [a, b, a, b].
    int32_t added = other->count_;
    while (int64_t{capacity_} - count_ < added) growCapacity();
    // Read the other's block only now: when it is this array, growing moved it.
    for (int32_t i = 0; i < added; ++i) items_[count_ + i] = other->items_[i]->retain();
    count_ += added;
}

bool QdArray::removeObjectAtIndex(int32_t index, bool shrink) {
    debugLog("QdArray::removeObjectAtIndex:%ld", static_cast<long>(index));
    if (index < 0 || index >= count_) return false;
    QdObject* item = items_[index];
    memmove(items_ + index, items_ + index + 1, sizeof(QdObject*) * static_cast<size_t>(count_ - index - 1));
    --count_;
    // The item leaves the array before its release, so a destructor that
    // looks at the array finds it consistent.
    item->release();
    if (shrink) shrinkIfSparse();
    return true;
}

bool QdArray::removeObjectsInArray(const QdArray* other) {
    if (!other || count_ == 0 || other->count_ == 0) return false;
    // Built before anything moves, so passing this array itself also works and empties it.
    // Matching is by pointer, and every occurrence goes even if the other array holds it once.
    std::unordered_set<const QdObject*> unwanted(other->begin(), other->end());
    std::vector<QdObject*> removed;
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (unwanted.count(items_[i])) {
            removed.push_back(items_[i]);
        } else {
            // Kept items slide down in their old order; kept never passes i, so no unread slot is
            // overwritten.
            items_[kept++] = items_[i];
        }
    }
    count_ = kept;
    for (auto item = removed.rbegin(); item != removed.rend(); ++item) (*item)->release();
    if (removed.empty()) return false;
    shrinkIfSparse();
    return true;
}

bool QdArray::removeAllObjects() {
    debugLog("QdArray::removeAllObjects:%ld", static_cast<long>(count_));
    if (count_ == 0) return false;
    // The old block is set aside and an empty one installed first, so code run by a release finds
    // a valid empty array.
    QdObject** oldItems = items_;
    int32_t oldCount = count_;
    items_ = newItemBlock(kInitialCapacity);
    capacity_ = kInitialCapacity;
    count_ = 0;
    for (int32_t i = 0; i < oldCount; ++i) oldItems[i]->release();
    free(oldItems);
    return true;
}

void QdArray::reverse() {
    // Only the order changes, so no reference counts are touched.
    std::reverse(items_, items_ + count_);
}

void QdArray::sort(const std::function<int(QdObject*, QdObject*)>& compare) {
    const auto before = [&compare](QdObject* a, QdObject* b) { return compare(a, b) < 0; };
    // Arrays are mostly sorted again in the order they already have; a
    // stable sort would leave them as they are.
    if (std::is_sorted(items_, items_ + count_, before)) return;
    std::stable_sort(items_, items_ + count_, before);
}

void QdArray::growCapacity() {
    // Without a step, 8 slots become 16 and then 32; with a step of 5, 8 become 13. The sum is
    // 64-bit, so it cannot overflow before resizeTo passes it on with the limit.
    int64_t step = growthStep_ > 0 ? growthStep_ : capacity_;
    resizeTo(int64_t{capacity_} + step);
}

void QdArray::shrinkCapacity() {
    // At least one slot has to remain: doubling a capacity of zero gives zero, and the growing
    // loop in addObjectsFromArray would never end.
    int64_t step = growthStep_ > 0 ? growthStep_ : capacity_ / 2;
    // Never below the items held, and never below one slot.
    resizeTo(std::max<int64_t>({int64_t{capacity_} - step, count_, 1}));
}

void QdArray::resizeTo(int64_t newCapacity) {
    items_ = static_cast<QdObject**>(reallocArrayOrExit(items_, newCapacity, sizeof(QdObject*), kMaxCapacity));
    capacity_ = static_cast<int32_t>(newCapacity);
}

void QdArray::shrinkIfSparse() {
    int32_t step = growthStep_ > 0 ? growthStep_ : capacity_ / 2;
    // One call takes at most one step: 64 slots with 3 items left become 32, not 8.
    if (capacity_ - count_ >= step) shrinkCapacity();
}

QdObject* QdArray::copy() const {
    // The copy is shallow: both arrays hold the same objects, each retained once more.
    // initWithArray does not carry the tag over, so it is set separately.
    auto* array = (new QdArray)->initWithArray(this);
    array->tag = tag;
    return array;
}

const char* QdArray::className() const {
    return "QdArray";
}
