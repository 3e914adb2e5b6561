// QdNumber: a boxed number, so that numbers can live in arrays and
// dictionaries. Readers take value(); the kind says what it was made from.
#pragma once

#include <cstdint>

#include "foundation/QdObject.h"

class QdNumber : public QdObject {
public:
    enum Kind : int32_t { Boolean = 0, Integer = 1, Count = 2, Float = 3, Double = 4 };

    // The value is kept as the kind holds it: 0 or 1 for a boolean, a 32-bit
    // integer (truncated, saturated, NaN as 0) for kinds 1 and 2, a 32-bit
    // float for kind 3.
    QdNumber(Kind kind, double value);

    double value() const { return value_; }
    Kind kind() const { return kind_; }
    int32_t intValue() const;
    bool boolValue() const { return value_ != 0; }

    QdObject* copy() const override;
    const char* className() const override;

protected:
    ~QdNumber() override = default;

private:
    double value_;
    Kind kind_;
};
