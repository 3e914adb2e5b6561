#include "QdDocxPictureAnchoring.h"

#include <cstdint>
#include <typeinfo>

#include "QdArray.h"
#include "QdDocxPage.h"
#include "QdDocxPageSection.h"
#include "QdDocxParagraph.h"
#include "QdDocxRunImage.h"
#include "QdDocxRunPict.h"
#include "QdRef.h"

namespace {

// Past this many pictures, looking each one's paragraph up costs more than
// a page of pictures (a chart drawn as shapes, say) gains from it.
constexpr int32_t kMostPicturesPlacedSingly = 50;

QdDocxParagraph* firstBodyParagraph(const QdDocxPage* page) {
    for (QdObject* item : *page->sections) {
        if (QdDocxParagraph* paragraph = static_cast<QdDocxPageSection*>(item)->firstParagraph(true)) {
            return paragraph;
        }
    }
    return nullptr;
}

// The paragraph of the first section reaching below the picture's top that
// claims the picture's top-left corner.
QdDocxParagraph* paragraphClaiming(const QdDocxPage* page, QdRect bounds) {
    for (QdObject* item : *page->sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        if (!(bounds.y < section->frame.y + section->frame.height)) continue;
        if (QdDocxParagraph* paragraph = section->paragraphAtPoint(bounds.x, bounds.y)) return paragraph;
    }
    return nullptr;
}

// Where a picture stands on the page: its bounds, or for an image, which
// answers an empty bounds, its frame.
QdRect pictureBox(const QdDocxRunPict* picture) {
    return picture->isMemberOfClass(typeid(QdDocxRunImage)) ? picture->frame() : picture->bounds();
}

void anchorEach(const QdDocxPage* page, const QdArray* pictures, QdDocxParagraph* fallback) {
    for (QdObject* item : *pictures) {
        auto* picture = static_cast<QdDocxRunPict*>(item);
        if (QdDocxParagraph* paragraph = paragraphClaiming(page, pictureBox(picture))) {
            paragraph->addAnchoredPicture(picture);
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
    appendAll(pictures.get(), page->textBoxes.get());
    appendAll(pictures.get(), page->textPaths.get());
    if (page->sections) {
        for (QdObject* item : *page->sections) {
            appendAll(pictures.get(), static_cast<QdDocxPageSection*>(item)->floatingTables.get());
        }
    }
    anchorPicturesToParagraphs(page, pictures.get());
}
