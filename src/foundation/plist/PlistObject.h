// Plist::Object: one property-list value of any of the eight types, or empty.
//
// The value lives in a holder behind a placeholder pointer; copying an Object
// copies the whole value tree, so trees are plain values with one owner.
// Read a value with objectCast: the pointer form answers null unless the
// held type is exactly T, the reference form raises Plist::bad_obj_cast.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/plist/PlistDate.h"
#include "foundation/plist/PlistError.h"

namespace Plist {

class Object;

// The held types: dict (keys in byte order), array, string (UTF-8), data,
// date, real, integer and boolean (for both true and false).
using Dictionary = std::map<std::string, Object>;
using Array = std::vector<Object>;
using String = std::string;
using Data = std::vector<uint8_t>;
using Real = double;
using Integer = int64_t;
using Boolean = bool;

class Object {
public:
    class placeholder {
    public:
        virtual ~placeholder() = default;
        virtual const std::type_info& type() const = 0;
        virtual std::unique_ptr<placeholder> clone() const = 0;
    };

    template <class T>
    class holder final : public placeholder {
    public:
        explicit holder(T content) : value(std::move(content)) {}
        const std::type_info& type() const override { return typeid(T); }
        std::unique_ptr<placeholder> clone() const override { return std::make_unique<holder>(value); }

        T value;
    };

    Object() = default;
    Object(Dictionary value);
    Object(Array value);
    Object(String value);
    Object(const char* value);  // null gives the empty string
    Object(Data value);
    Object(Date value);
    Object(Real value);
    Object(Boolean value);
    // Every other integer type is held as Integer, so that casts find it.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Object(T value) : Object(std::in_place, static_cast<Integer>(value)) {}

    Object(const Object& other);
    Object(Object&& other) noexcept = default;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept = default;
    virtual ~Object();

    bool empty() const { return content_ == nullptr; }
    // typeid(void) when empty.
    const std::type_info& type() const;

private:
    template <class T>
    Object(std::in_place_t, T value) : content_(std::make_unique<holder<T>>(std::move(value))) {}

    template <class T>
    friend T* objectCast(Object* object);
    template <class T>
    friend const T* objectCast(const Object* object);

    std::unique_ptr<placeholder> content_;
};

template <class T>
T* objectCast(Object* object) {
    if (!object || !object->content_ || object->content_->type() != typeid(T)) return nullptr;
    return &static_cast<Object::holder<T>*>(object->content_.get())->value;
}

template <class T>
const T* objectCast(const Object* object) {
    if (!object || !object->content_ || object->content_->type() != typeid(T)) return nullptr;
    return &static_cast<const Object::holder<T>*>(object->content_.get())->value;
}

template <class T>
T& objectCast(Object& object) {
    T* value = objectCast<T>(&object);
    if (!value) throw bad_obj_cast();
    return *value;
}

template <class T>
const T& objectCast(const Object& object) {
    const T* value = objectCast<T>(&object);
    if (!value) throw bad_obj_cast();
    return *value;
}

}  // namespace Plist
