#include "docx/layout/QdDocxPictureAnchoring.h"

#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunPict.h"
#include "docx/model/QdDocxSeparator.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

namespace {

// Past this many pictures, looking each one's paragraph up costs more than
// a page of pictures (a chart drawn as shapes, say) gains from it.
constexpr int32_t kMostPicturesPlacedSingly = 50;
// The kind of separator that ends a section's body.
constexpr int32_t kBodyEndSeparator = 2;

QdDocxParagraph* firstBodyParagraph(const QdDocxPage* page) {
    for (QdObject* item : *page->sections) {
        if (QdDocxParagraph* paragraph = static_cast<QdDocxPageSection*>(item)->firstParagraph(true)) {
            return paragraph;
        }
    }
    return nullptr;
}

struct Claim {
    QdDocxPageSection* section = nullptr;
    QdDocxParagraph* paragraph = nullptr;
};

// The paragraph of the first section reaching below the picture's top that
// claims the picture's top-left corner, with its section.
Claim paragraphClaiming(const QdDocxPage* page, QdRect bounds) {
    for (QdObject* item : *page->sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        if (!(bounds.y < section->frame.y + section->frame.height)) continue;
        if (QdDocxParagraph* paragraph = section->paragraphAtPoint(bounds.x, bounds.y)) return {section, paragraph};
    }
    return {};
}

bool hasSeveralColumns(const QdDocxPageSection* section) {
    return section->paragraphColumns && section->paragraphColumns->count() > 1;
}

// A word processor balances a section's columns by laying their paragraphs
// out more than once, and an object that starts left of the later column
// whose paragraph holds it can be left on a page of its own after the
// document on the way (a brace or a parenthesis opening a column's formula).
// Such a picture is held by the first column's last paragraph, after which
// the reader meets it as the later columns begin; any other keeps the
// paragraph that claims it. In columns the picture is placed from the
// page's top.
QdDocxParagraph* holderInColumns(const Claim& claim, QdRect box) {
    const auto* first = static_cast<const QdArray*>(claim.section->paragraphColumns->objectAtIndex(0));
    if (box.x >= claim.paragraph->areaRect.x || first->containsObject(claim.paragraph)) return claim.paragraph;
    QdDocxParagraph* last = lastParagraphOfArray(first);
    return last ? last : claim.paragraph;
}

// Where a picture stands on the page: its bounds, or for an image, which
// answers an empty bounds, its frame.
QdRect pictureBox(const QdDocxRunPict* picture) {
    return picture->isMemberOfClass(typeid(QdDocxRunImage)) ? picture->frame() : picture->bounds();
}

void anchorEach(const QdDocxPage* page, const QdArray* pictures, QdDocxParagraph* fallback) {
    for (QdObject* item : *pictures) {
        auto* picture = static_cast<QdDocxRunPict*>(item);
        const QdRect box = pictureBox(picture);
        if (const Claim claim = paragraphClaiming(page, box); claim.paragraph) {
            if (hasSeveralColumns(claim.section)) {
                holderInColumns(claim, box)->addAnchoredPicture(picture);
                picture->anchorParagraph = nullptr;
            } else {
                claim.paragraph->addAnchoredPicture(picture);
            }
        } else if (fallback) {
            // Held by the fallback so that it is written, but placed from
            // the page's top: the fallback's text may lie far from it.
            fallback->addAnchoredPicture(picture);
            picture->anchorParagraph = nullptr;
        }
    }
}

void appendAll(QdArray* pictures, const QdArray* list) {
    if (list) pictures->addObjectsFromArray(list);
}

void appendLastFirst(QdArray* pictures, const QdArray* list) {
    if (!list) return;
    for (int32_t i = list->count() - 1; i >= 0; --i) pictures->addObject(list->objectAtIndex(i));
}

bool isClosingObject(const QdObject* object) {
    if (object->isMemberOfClass(typeid(QdDocxProperty))) return true;
    const auto* separator = dynamic_cast<const QdDocxSeparator*>(object);
    return separator && separator->kind == kBodyEndSeparator;
}

// Where the body's closing objects (its last section property and end
// marker) begin.
int32_t closingPosition(const QdArray* body) {
    int32_t position = body->count();
    while (position > 0 && isClosingObject(body->objectAtIndex(position - 1))) --position;
    return position;
}

// Puts `objects` into the body before `position`. The body may be shared
// with a copy of the section: it changes in place.
void insertIntoBody(QdArray* body, int32_t position, const QdArray* objects) {
    QdRef<QdArray> joined = QdRef<QdArray>::adopt(new QdArray());
    for (int32_t i = 0; i < position; ++i) joined->addObject(body->objectAtIndex(i));
    joined->addObjectsFromArray(objects);
    for (int32_t i = position; i < body->count(); ++i) joined->addObject(body->objectAtIndex(i));
    body->removeAllObjects();
    body->addObjectsFromArray(joined.get());
}

// A floating table that no paragraph can hold would be written nowhere: it
// flows with the section's text instead, before the body's closing
// objects, keeping the order of the section's floating tables.
void flowUnheldTables(QdDocxPageSection* section, const std::vector<QdDocxTable*>& tables) {
    if (tables.empty()) return;
    if (!section->body) section->body = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> flowing = QdRef<QdArray>::adopt(new QdArray());
    for (QdDocxTable* table : tables) {
        // A table never prepared has no cells laid out to write.
        if (!table->pictInfo()) table->prepareForOutput();
        table->setInlinePlacement();
        flowing->addObject(table);
        section->floatingTables->removeObjectAtIndex(section->floatingTables->indexOfObject(table), false);
    }
    insertIntoBody(section->body.get(), closingPosition(section->body.get()), flowing.get());
}

// The paragraph that opens a section's body and its position there; null
// when a table opens it or it holds no paragraph.
QdDocxParagraph* openingParagraph(const QdDocxPageSection* section, int32_t* position) {
    if (!section->body) return nullptr;
    for (int32_t i = 0; i < section->body->count(); ++i) {
        QdObject* object = section->body->objectAtIndex(i);
        if (auto* paragraph = dynamic_cast<QdDocxParagraph*>(object)) {
            *position = i;
            return paragraph;
        }
        if (dynamic_cast<QdDocxTable*>(object)) return nullptr;
    }
    return nullptr;
}

}  // namespace

void anchorPicturesToParagraphs(QdDocxPage* page, const QdArray* pictures) {
    if (!page || !page->sections || !pictures) return;
    QdDocxParagraph* fallback = firstBodyParagraph(page);
    if (pictures->count() <= kMostPicturesPlacedSingly) {
        anchorEach(page, pictures, fallback);
        return;
    }
    if (fallback) fallback->addAnchoredPictures(pictures);
}

void anchorPagePictures(QdDocxPage* page) {
    QdRef<QdArray> pictures = QdRef<QdArray>::adopt(new QdArray());
    appendAll(pictures.get(), page->images.get());
    appendAll(pictures.get(), page->paths.get());
    // A paragraph puts each picture it takes in front of those it holds, so
    // the text boxes go in last first: their text then reads in the order
    // the page lists them.
    appendLastFirst(pictures.get(), page->textBoxes.get());
    appendAll(pictures.get(), page->textPaths.get());
    if (!page->sections) {
        anchorPicturesToParagraphs(page, pictures.get());
        return;
    }
    // Every paragraph can hold a picture once some body paragraph exists,
    // the first one taking what no other claims; a table also needs the
    // frame it is placed by.
    const bool anyHolder = firstBodyParagraph(page) != nullptr;
    std::vector<std::pair<QdDocxPageSection*, std::vector<QdDocxTable*>>> unheld;
    for (QdObject* item : *page->sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        unheld.push_back({section, {}});
        if (!section->floatingTables) continue;
        for (QdObject* object : *section->floatingTables) {
            auto* table = dynamic_cast<QdDocxTable*>(object);
            if (table && !(anyHolder && table->pictInfo())) {
                unheld.back().second.push_back(table);
            } else {
                pictures->addObject(object);
            }
        }
    }
    anchorPicturesToParagraphs(page, pictures.get());
    for (const auto& [section, tables] : unheld) flowUnheldTables(section, tables);
    for (QdObject* item : *page->sections) clearSpaceAboveOpeningAnchors(static_cast<QdDocxPageSection*>(item));
}

void clearSpaceAboveOpeningAnchors(QdDocxPageSection* section) {
    int32_t position = 0;
    QdDocxParagraph* paragraph = openingParagraph(section, &position);
    if (!paragraph || !paragraph->holdsPicture()) return;
    QdDocxParagraphProperties& properties = paragraph->paragraphProperties;
    if (!(properties.spaceBefore > kSmallestSpacer)) return;
    QdRef<QdDocxParagraph> spacer = makeSpacerParagraph(paragraph, properties.spaceBefore);
    spacer->columnBreakBefore = paragraph->columnBreakBefore;
    spacer->sectionProperties.hasBreak = paragraph->sectionProperties.hasBreak;
    paragraph->columnBreakBefore = 0;
    paragraph->sectionProperties.hasBreak = 0;
    paragraph->dropSpaceBefore();
    QdRef<QdArray> spacers = QdRef<QdArray>::adopt(new QdArray());
    spacers->addObject(spacer.get());
    insertIntoBody(section->body.get(), position, spacers.get());
}
