// The exceptions of the property-list reader.
#pragma once

#include <stdexcept>
#include <typeinfo>

namespace Plist {

// Every malformed input ends the read with one of these; its text says why.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reference cast asked an Object for a type it does not hold.
class bad_obj_cast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "Plist: bad object cast"; }
};

}  // namespace Plist
