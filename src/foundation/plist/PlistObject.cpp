/*
 * Gives the value wrapper its non-template members. The converting constructors delegate to the
 * private in-place one, which puts the value in a holder of its exact type, and copies go through
 * the holder's clone.
 */
#include "foundation/plist/PlistObject.h"

namespace Plist {

Object::Object(Dictionary value) : Object(std::in_place, std::move(value)) {}
Object::Object(Array value) : Object(std::in_place, std::move(value)) {}
Object::Object(String value) : Object(std::in_place, std::move(value)) {}
Object::Object(const char* value) : Object(std::in_place, String(value ? value : "")) {}
Object::Object(Data value) : Object(std::in_place, std::move(value)) {}
Object::Object(Date value) : Object(std::in_place, value) {}
Object::Object(Real value) : Object(std::in_place, value) {}
Object::Object(Boolean value) : Object(std::in_place, value) {}

Object::Object(const Object& other) : content_(other.content_ ? other.content_->clone() : nullptr) {}

Object& Object::operator=(const Object& other) {
    // The clone is complete before the old tree is released, so assigning an object nested inside
    // this one works.
    if (this != &other) content_ = other.content_ ? other.content_->clone() : nullptr;
    return *this;
}

Object::~Object() = default;

const std::type_info& Object::type() const {
    return content_ ? content_->type() : typeid(void);
}

}  // namespace Plist
