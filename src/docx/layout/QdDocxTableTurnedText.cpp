/*
 * Tells which text boxes hold turned or vertical text, works out their page rectangle and the
 * direction a cell's lines run, and writes their content as Word, plain text or HTML. The three
 * writers share one walk over the boxes and differ only in what they call on each flow object.
 */
#include "docx/layout/QdDocxTableTurnedText.h"

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "foundation/QdArray.h"

namespace {

constexpr float kTurnedClockwise = 90;
constexpr float kTurnedAnticlockwise = 270;

// The box's sections when it has them, else its paragraphs.
template <class Write>
void forEachFlow(const QdArray* boxes, Write write) {
    if (!boxes) return;
    for (QdObject* item : *boxes) {
        const auto* box = static_cast<const QdDocxRunTextBox*>(item);
        // Sections and paragraphs are alternatives: once a box has a section, its own paragraph
        // list is not written.
        const QdArray* content =
            box->sections && box->sections->count() > 0 ? box->sections.get() : box->paragraphs.get();
        if (!content) continue;
        for (QdObject* object : *content) {
            if (auto* flow = dynamic_cast<QdDocxFlowContent*>(object)) write(flow);
        }
    }
}

}  // namespace

bool isTurnedTextBox(const QdDocxRunTextBox* box) {
    const QdDocxTextBoxInfo* info = box ? box->textBoxInfo() : nullptr;
    if (!info || box->fromAnnotation) return false;
    // Angles are compared exactly, so a box at 90.5 degrees counts only if its writing is
    // vertical.
    return box->verticalWriting || info->rotation == kTurnedClockwise || info->rotation == kTurnedAnticlockwise;
}

QdRect turnedTextFrame(const QdDocxRunTextBox* box) {
    const QdDocxTextBoxInfo* info = box ? box->textBoxInfo() : nullptr;
    if (!info) return {};
    // The stored point is a corner of the turned text, here the bottom left: y 300 and height 80
    // give a top of 220. At 90 degrees it is the top right, so the width comes off x instead.
    if (info->rotation == kTurnedAnticlockwise) return {info->x, info->y - info->height, info->width, info->height};
    if (info->rotation == kTurnedClockwise) return {info->x - info->width, info->y, info->width, info->height};
    return {info->x, info->y, info->width, info->height};
}

int32_t cellTextDirectionOf(const QdDocxRunTextBox* box) {
    const QdDocxTextBoxInfo* info = box ? box->textBoxInfo() : nullptr;
    if (!info) return kCellTextAcross;
    // Vertical writing runs down even at 270 degrees.
    return info->rotation == kTurnedAnticlockwise && !box->verticalWriting ? kCellTextUp : kCellTextDown;
}

void writeTurnedTextDocx(const QdArray* boxes, QdXMLFileWriter* writer) {
    forEachFlow(boxes, [&](QdDocxFlowContent* flow) { flow->writeTextBoxDocx(writer); });
}

// Joined on the row's line as the cell's own paragraphs are.
void writeTurnedTextText(const QdArray* boxes, QdTextFileWriter* writer) {
    forEachFlow(boxes, [&](QdDocxFlowContent* flow) {
        if (auto* paragraph = dynamic_cast<QdDocxParagraph*>(flow)) {
            paragraph->flattenLineRuns();
            paragraph->writeText(writer, true);
        } else if (auto* section = dynamic_cast<QdDocxPageSection*>(flow)) {
            section->writeText(writer, true);
        }
    });
}

void writeTurnedTextHTML(const QdArray* boxes, QdHTMLFileWriter* writer) {
    forEachFlow(boxes, [&](QdDocxFlowContent* flow) { flow->writeTextBoxHTML(writer); });
}
