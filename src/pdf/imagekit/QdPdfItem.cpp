/*
 * Implements the fields that drawable items share: setting the frame, copying, and describing an
 * item as text. copyItemFieldsInto and keepItemDescription are the pieces a subclass can reuse in
 * its own copy and description.
 */
#include "pdf/imagekit/QdPdfItem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

// Deep enough for any nesting; keeps a wild level from asking for
// gigabytes of spaces.
constexpr int32_t kMaxIndentLevel = 256;

}  // namespace

void QdPdfItem::setFrame(QdRect frame) {
    displayX = frame.x;
    displayY = frame.y;
    displayWidth = frame.width;
    displayHeight = frame.height;
}

// Makes a plain QdPdfItem, so a subclass that does not override this loses its type and its own
// fields in the copy.
QdObject* QdPdfItem::copy() const {
    auto* item = new QdPdfItem;
    copyItemFieldsInto(item);
    return item;
}

const char* QdPdfItem::className() const {
    return "QdPdfItem";
}

const char* QdPdfItem::descriptionWithIndent(int32_t level) {
    QdRef<QdString> text = QdRef<QdString>::adopt(new QdString);
    text->initWithFormat("displayX: %f, displayY: %f, displayWidth: %f, displayHeight: %f",
                         static_cast<double>(displayX), static_cast<double>(displayY),
                         static_cast<double>(displayWidth), static_cast<double>(displayHeight));
    return keepItemDescription(level, text->UTF8String());
}

// The tag travels along with the drawing fields.
void QdPdfItem::copyItemFieldsInto(QdPdfItem* item) const {
    item->tag = tag;
    item->matrix = matrix;
    item->setFrame(frame());
    item->opacity = opacity;
}

const char* QdPdfItem::keepItemDescription(int32_t level, const char* text) {
    // Four spaces a level: level 3 gives 12, and a negative level gives none.
    const std::string indent(4 * static_cast<size_t>(std::clamp(level, 0, kMaxIndentLevel)), ' ');
    QdRef<QdString> description = QdRef<QdString>::adopt(new QdString);
    description->initWithFormat("%s<%s 0x%p>%s", indent.c_str(), typeName(), static_cast<const void*>(this), text);
    // Duplicated because `description` lets go of its string when the method returns.
    char* kept = strdup(description->UTF8String());
    if (!kept) throw std::bad_alloc();
    return keepDescription(kept);
}
