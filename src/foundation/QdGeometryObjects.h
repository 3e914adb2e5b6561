// Boxed points and rectangles, for arrays and dictionaries.
#pragma once

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"

class QdPointClass : public QdObject {
public:
    QdPointClass(float x, float y) : point{x, y} {}

    QdObject* copy() const override;
    const char* className() const override;
    const char* descriptionWithIndent(int32_t level) override;

    // May be changed in place: descriptionWithIndent() formats the current value on each call and
    // keeps no earlier one.
    QdPoint point;

protected:
    // Protected, so outside code has to give the object up through release() and cannot delete it
    // or place it on the stack.
    ~QdPointClass() override = default;
};

class QdRectClass : public QdObject {
public:
    explicit QdRectClass(QdRect rect) : rect(rect) {}

    QdObject* copy() const override;
    const char* className() const override;
    const char* descriptionWithIndent(int32_t level) override;

    QdRect rect;

protected:
    ~QdRectClass() override = default;
};
