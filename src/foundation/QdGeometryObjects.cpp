/*
 * Turns a point or rectangle object into readable text and into a fresh copy. Each
 * descriptionWithIndent() formats the value into a temporary string, describe() wraps it with
 * indent, type name and address, and keepDescription() stores the result in the object. The
 * returned pointer therefore lasts until that object is described again or destroyed.
 */
#include "foundation/QdGeometryObjects.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

// Deep enough for any nesting a description walks; keeps a wild level from
// asking for gigabytes of spaces.
constexpr int32_t kMaxIndentLevel = 256;

std::string indentFor(int32_t level) {
    // Clamping makes a negative level give no indent: level 2 gives 8 spaces, and level 1000 stops
    // at 1024.
    return std::string(4 * std::clamp(level, 0, kMaxIndentLevel), ' ');
}

// "%s<%s 0x%p>%s": indent, type name, address and the value text.
char* describe(int32_t level, const QdObject* object, const QdString* value) {
    QdRef<QdString> text = QdRef<QdString>::adopt(new QdString);
    text->initWithFormat("%s<%s 0x%p>%s", indentFor(level).c_str(), object->typeName(),
                         static_cast<const void*>(object), value->UTF8String());
    // `text` gives up its string on return, so the answer is a strdup copy, which
    // keepDescription() can later pass to free.
    char* kept = strdup(text->UTF8String());
    if (!kept) exitWithMessage("Out of memory\n");
    return kept;
}

}  // namespace

QdObject* QdPointClass::copy() const {
    auto* object = new QdPointClass(point.x, point.y);
    // The constructor leaves the tag at 0, so it is carried over separately.
    object->tag = tag;
    return object;
}

const char* QdPointClass::className() const {
    return "QdPointClass";
}

const char* QdPointClass::descriptionWithIndent(int32_t level) {
    QdRef<QdString> value = QdRef<QdString>::adopt(new QdString);
    value->initWithFormat("{%f, %f}", static_cast<double>(point.x), static_cast<double>(point.y));
    return keepDescription(describe(level, this, value.get()));
}

QdObject* QdRectClass::copy() const {
    auto* object = new QdRectClass(rect);
    object->tag = tag;
    return object;
}

const char* QdRectClass::className() const {
    return "QdRectClass";
}

const char* QdRectClass::descriptionWithIndent(int32_t level) {
    QdRef<QdString> value = QdRef<QdString>::adopt(new QdString);
    value->initWithFormat("{{%f, %f}, {%f, %f}}", static_cast<double>(rect.x), static_cast<double>(rect.y),
                          static_cast<double>(rect.width), static_cast<double>(rect.height));
    return keepDescription(describe(level, this, value.get()));
}
