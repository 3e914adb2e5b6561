// QdDocxSeparator: a marker between the parts of a section body. It writes
// nothing; the section writers react to its kind (1 to 4).
#pragma once

#include <cstdint>

#include "docx/model/QdDocxObject.h"

class QdDocxSeparator : public QdDocxObject {
public:
    explicit QdDocxSeparator(int32_t kind) : kind(kind) {}

    QdDocxSeparator* copy() const override;
    const char* className() const override;

    int32_t kind;

protected:
    ~QdDocxSeparator() override = default;
};
