#include "QdDocxTextBoxLayout.h"

#include "QdDocxNewArray.h"
#include "QdDocxPage.h"
#include "QdDocxPageSection.h"
#include "QdDocxRunTextArrays.h"
#include "QdDocxSectionBody.h"
#include "QdDocxTextBoxInfo.h"
#include "QdDocxTextRegion.h"

namespace {

// Room between the text and the edge of its box.
constexpr float kBoxPadding = 2.0f;

// A size that is not a number counts as none.
float sizeOrNone(float size) {
    return size > 0 ? size : 0.0f;
}

QdRect paddedBox(QdRect box) {
    return {box.x - kBoxPadding, box.y - kBoxPadding, sizeOrNone(box.width + 2 * kBoxPadding),
            sizeOrNone(box.height + 2 * kBoxPadding)};
}

// The box as a region of the page: the page's size, the box's distance
// from each page edge as the margins.
QdDocxSectionProperties regionProperties(QdRect box, const QdDocxPage* page) {
    QdDocxSectionProperties properties = makeDefaultSectionProperties();
    properties.type = 6;
    properties.pageWidth = page->pageWidth();
    properties.pageHeight = page->pageHeight();
    properties.marginTop = box.y;
    properties.marginLeft = box.x;
    properties.marginRight = page->pageWidth() - (box.x + box.width);
    properties.marginBottom = page->pageHeight() - (box.y + box.height);
    properties.headerDistance = properties.footerDistance = properties.gutter = 0;
    return properties;
}

}  // namespace

QdRef<QdDocxRunTextBox> makeTextBoxFromLines(QdArray* runs, QdDocxPage* page) {
    if (!runs || runs->count() == 0 || !page) return QdRef<QdDocxRunTextBox>();
    const QdRect box = paddedBox(unionOfRunFrames(runs));
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->lineWidth = 1.0f;
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;

    QdRef<QdDocxRunTextBox> textBox = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox());
    const auto* first = static_cast<const QdDocxRun*>(runs->objectAtIndex(0));
    textBox->isRecognized = first->isRecognized;
    textBox->fromAnnotation = first->fromAnnotation;
    textBox->sourceTag = first->sourceTag;
    textBox->zIndex = first->zIndex;
    textBox->firstZIndex = first->firstZIndex;

    QdRef<QdArray> sections =
        layoutTextRegion(runs, QdDocxPageSection::TextBoxRegion, regionProperties(box, page), page);
    for (QdObject* item : *sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        section->page = page;
        assembleSectionBody(section);
    }
    textBox->drawingOrder = page->nextTextBoxNumber++;
    textBox->sections = sections;
    textBox->setPictInfo(info.get());
    return textBox;
}

void makeAnnotationTextBox(QdDocxPage* page) {
    QdRef<QdArray> runs = newArray();
    for (QdObject* item : *page->textRuns) {
        if (static_cast<QdDocxRun*>(item)->fromAnnotation) runs->addObject(item);
    }
    if (runs->count() == 0) return;
    page->textRuns->removeObjectsInArray(runs.get());
    QdRef<QdArray> groups = groupAnnotationRuns(runs.get());
    for (QdObject* group : *groups) {
        QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(static_cast<QdArray*>(group), page);
        if (box) page->textBoxes->addObject(box.get());
    }
}
