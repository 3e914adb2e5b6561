/*
 * Converts a value once, at construction, to what its kind can hold, so readers need no conversion
 * by kind.
 */
#include "foundation/QdNumber.h"

#include <cfloat>
#include <cmath>

namespace {

// Truncates toward zero into the 32-bit range; NaN is 0.
int32_t saturatedInt(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast, because casting an out-of-range double to an integer
    // is undefined: 3e9 gives INT32_MAX.
    if (value >= INT32_MAX) return INT32_MAX;
    if (value <= INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

double valueOfKind(QdNumber::Kind kind, double value) {
    switch (kind) {
        case QdNumber::Boolean:
            return value != 0 ? 1 : 0;
        case QdNumber::Integer:
        case QdNumber::Count:
            return saturatedInt(value);
        case QdNumber::Float:
            // A value beyond the float range, an infinity or NaN skips the cast and stays a
            // double.
            return std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : value;
        case QdNumber::Double:
            break;
    }
    return value;
}

}  // namespace

QdNumber::QdNumber(Kind kind, double value) : value_(valueOfKind(kind, value)), kind_(kind) {}

int32_t QdNumber::intValue() const {
    return saturatedInt(value_);
}

QdObject* QdNumber::copy() const {
    auto* number = new QdNumber(kind_, value_);
    number->tag = tag;
    return number;
}

const char* QdNumber::className() const {
    return "QdNumber";
}
