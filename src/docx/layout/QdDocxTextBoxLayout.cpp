#include "docx/layout/QdDocxTextBoxLayout.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextColumn.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxSectionBody.h"
#include "docx/layout/QdDocxShapesToImages.h"
#include "docx/layout/QdDocxTextCleanup.h"
#include "docx/layout/QdDocxTextLayout.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/layout/QdDocxTextRegion.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunTextArrays.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "docx/model/QdPDFOptions.h"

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

// Paths are grouped into frames as they are grouped into pictures.
constexpr float kFrameNeighbourDistance = -16.0f;
// A shape up to this many times as tall as the line it lies on marks words
// within the line, not lines of a box.
constexpr float kLineTallMark = 2.0f;
// How far a word beside such a shape may reach into it.
constexpr float kMarkOverlap = 1.0f;
// Paths or paint less opaque than this do not frame text.
constexpr float kLeastFrameOpacity = 0.95f;
// A frame must be wider and higher than this.
constexpr float kSmallestFrameSide = 13.0f;
// Text this close outside a frame still counts as inside.
constexpr float kFrameReach = 8.0f;
// A plain rectangle beside the page's column is at most this share of the
// page's width.
constexpr float kWidestBoxBesideTheFlow = 0.5f;
// A text box keeps its size, with this much room to spare on its right and
// below: office suites lay the text out with spacing of their own and clip
// what does not fit, and room there keeps it whole without moving it. A box
// that grows with its text makes the office suite lay its page out again,
// and when that page starts a new page after columns balanced at the end of
// the page before (whether it does depends on how the earlier pages' text
// fills them, which a page cannot know) the layout loops for ever.
constexpr float kKeptBoxSpareWidth = 20.0f;
constexpr float kKeptBoxSpareHeight = 10.0f;

// A wrapped line may reach this far past the widest line before it is
// wrapped again, as in the page's own columns.
constexpr float kWrapAllowance = 3.0f;

// The room to spare is for a wider face, not for more words: a paragraph
// of several lines keeps its right edge where its lines end, or the word
// processor would pull the next line's first word up into the room and
// wrap every line after it elsewhere.
void keepLineEndsOfWrappedParagraphs(const QdDocxRunTextBox* box, float boxRight) {
    for (QdObject* section : *box->sections) {
        const QdArray* body = static_cast<QdDocxPageSection*>(section)->body.get();
        if (!body) continue;
        for (QdObject* item : *body) {
            auto* paragraph = dynamic_cast<QdDocxParagraph*>(item);
            if (!paragraph || !paragraph->lines || paragraph->lines->count() < 2) continue;
            const float wrapRight = paragraph->textRect.x + paragraph->textRect.width + kWrapAllowance;
            paragraph->paragraphProperties.rightIndent = std::max(0.0f, boxRight - wrapRight);
        }
    }
}

void keepSizeWithRoomToSpare(QdDocxRunTextBox* box) {
    box->growsWithText = 0;
    QdDocxTextBoxInfo* info = box->textBoxInfo();
    info->width += kKeptBoxSpareWidth;
    info->height += kKeptBoxSpareHeight;
    keepLineEndsOfWrappedParagraphs(box, info->x + info->width);
}

float areaOf(QdRect rect) {
    return rect.width * rect.height;
}

bool isOpaqueEnough(float opacity) {
    return opacity >= kLeastFrameOpacity;
}

// A path that paints nothing counts as visible: it still outlines the box.
bool isVisibleFramePath(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    if (!info) return true;
    if (!isOpaqueEnough(info->opacity)) return false;
    if (info->filled)
        return isOpaqueEnough(info->fillOpacity()) || (info->stroked && isOpaqueEnough(info->strokeOpacity()));
    if (info->stroked) return isOpaqueEnough(info->strokeOpacity());
    return true;
}

// The united frame of a group's visible paths and the earliest drawing
// order among them.
struct DrawnFrame {
    QdRect box{};
    int32_t zIndex = 0;
    bool isVisible = false;
    // Every visible path of it is filled: it paints an area, as a
    // background does, rather than lines round one.
    bool isPainted = true;
};

DrawnFrame visibleFrameOf(const QdArray* group) {
    DrawnFrame frame;
    for (QdObject* item : *group) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        if (!isVisibleFramePath(path)) continue;
        const bool hasArea = frame.box.width > 0 && frame.box.height > 0;
        frame.box = hasArea ? rectUnion(frame.box, path->pathFrame) : path->pathFrame;
        frame.zIndex = frame.isVisible ? std::min(frame.zIndex, path->zIndex) : path->zIndex;
        frame.isVisible = true;
        frame.isPainted = frame.isPainted && path->pathInfo() && path->pathInfo()->filled;
    }
    return frame;
}

QdRect grownBy(QdRect box, float distance) {
    return {box.x - distance, box.y - distance, sizeOrNone(box.width + 2 * distance),
            sizeOrNone(box.height + 2 * distance)};
}

// The text runs drawn after `zIndex` that lie mostly within the box, in
// drawing order.
QdRef<QdArray> textDrawnWithin(const QdDocxPage* page, QdRect box, int32_t zIndex) {
    QdRef<QdArray> runs = newArray();
    for (QdObject* item : *page->textRuns) {
        const auto* run = static_cast<const QdDocxRun*>(item);
        if (run->zIndex <= zIndex) continue;
        const QdRect frame = run->frame();
        if (areaOf(rectIntersection(frame, box)) > areaOf(frame) / 2) runs->addObject(item);
    }
    sortRunsByZOrder(runs.get());
    return runs;
}

// The two runs stand on one line: each reaches past the middle of the
// other's height.
bool shareALine(QdRect a, QdRect b) {
    const float overlap = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return overlap > std::min(a.height, b.height) / 2;
}

// Every line of the runs, each as the frame of its first run.
std::vector<QdRect> linesOf(const QdArray* runs) {
    std::vector<QdRect> lines;
    for (QdObject* item : *runs) {
        const QdRect frame = static_cast<const QdDocxRun*>(item)->frame();
        if (std::none_of(lines.begin(), lines.end(), [&](QdRect line) { return shareALine(line, frame); }))
            lines.push_back(frame);
    }
    return lines;
}

// A plain rectangle round lines of text frames them only where the page's
// own text runs on beside it, on the same lines, as it does round a box that
// the text wraps round: left in the flow, its lines and the column's would
// be read as one, and their words interleaved. A rectangle round a
// paragraph or a table's cell stands alone on its lines; one round a word
// (a highlight) holds a single line; one round the body of the page, with
// the lines' numbers beside it, is wider than a box set beside a column.
bool standsBesideTheFlow(const QdDocxPage* page, QdRect reach, const QdArray* framed) {
    if (reach.width > kWidestBoxBesideTheFlow * page->pageWidth()) return false;
    const std::vector<QdRect> lines = linesOf(framed);
    if (lines.size() < 2) return false;
    for (QdObject* item : *page->textRuns) {
        const QdRect frame = static_cast<const QdDocxRun*>(item)->frame();
        const bool beside = frame.x + frame.width <= reach.x || frame.x >= reach.x + reach.width;
        if (beside && std::any_of(lines.begin(), lines.end(), [&](QdRect line) { return shareALine(line, frame); }))
            return true;
    }
    return false;
}

// Shapes each no taller than a line of the framed text, with words of the
// page's text on the same lines within a line's height of them, mark words
// within those lines (the rounded box of inline code, a highlight): they
// frame no box. Boxed, the words left a gap in their line that its other
// words were spread over. Boxes set side by side (a timetable's) stand
// taller, or further apart.
bool marksWordsInTheFlow(const QdDocxPage* page, const QdArray* group, const QdArray* framed) {
    float tallestLine = 0;
    for (QdObject* item : *framed) {
        tallestLine = std::max(tallestLine, static_cast<const QdDocxRun*>(item)->frame().height);
    }
    QdRect shapes{};
    for (QdObject* item : *group) {
        const QdRect bounds = static_cast<const QdDocxRunPath*>(item)->bounds();
        if (bounds.height > kLineTallMark * tallestLine) return false;
        shapes = shapes.width > 0 ? rectUnion(shapes, bounds) : bounds;
    }
    const std::vector<QdRect> lines = linesOf(framed);
    for (QdObject* item : *page->textRuns) {
        if (framed->containsObject(item)) continue;
        const QdRect frame = static_cast<const QdDocxRun*>(item)->frame();
        const float apart = std::max(shapes.x - (frame.x + frame.width), frame.x - (shapes.x + shapes.width));
        if (apart >= -kMarkOverlap && apart <= tallestLine &&
            std::any_of(lines.begin(), lines.end(), [&](QdRect line) { return shareALine(line, frame); }))
            return true;
    }
    return false;
}

int32_t lastDrawingOrder(const QdArray* runs) {
    int32_t last = INT32_MIN;
    for (QdObject* item : *runs) last = std::max(last, static_cast<const QdDocxRun*>(item)->zIndex);
    return last;
}

// The frame's number among the pictures of the page: that of its last path,
// which a picture made of its paths takes too.
int32_t lastPictureNumber(const QdArray* paths) {
    int32_t last = 0;
    for (QdObject* item : *paths) last = std::max(last, static_cast<const QdDocxRunPict*>(item)->drawingOrder);
    return last;
}

// Makes room in the page's drawing order for `count` objects right after
// `zIndex`: everything drawn later moves on by `count`.
void makeRoomAfter(QdDocxPage* page, int32_t zIndex, int32_t count) {
    for (const QdRef<QdArray>* list : {&page->textBoxes, &page->textRuns, &page->images, &page->paths, &page->tables}) {
        if (!*list) continue;
        for (QdObject* item : **list) {
            auto* run = static_cast<QdDocxRun*>(item);
            if (run->zIndex > zIndex) run->zIndex += count;
        }
    }
}

// The pictures of the page that the layout numbers: paths, images and the
// text boxes already made.
template <typename Visit>
void forEachNumberedPicture(const QdDocxPage* page, Visit visit) {
    for (const QdRef<QdArray>* list : {&page->paths, &page->images, &page->textBoxes}) {
        if (!*list) continue;
        for (QdObject* item : **list) visit(static_cast<QdDocxRunPict*>(item));
    }
}

// The highest number of a picture drawn up to `zIndex`.
int32_t lastPictureNumberUpTo(const QdDocxPage* page, int32_t zIndex) {
    int32_t last = 0;
    forEachNumberedPicture(page, [&](const QdDocxRunPict* picture) {
        if (picture->zIndex <= zIndex) last = std::max(last, picture->drawingOrder);
    });
    return last;
}

// Makes room in the pictures' numbering right after `number`: every picture
// numbered later moves on by one.
void makeRoomInPictureNumbers(QdDocxPage* page, int32_t number) {
    forEachNumberedPicture(page, [&](QdDocxRunPict* picture) {
        if (picture->drawingOrder > number) ++picture->drawingOrder;
    });
    if (page->nextPictureNumber > number) ++page->nextPictureNumber;
}

// Every line of the framed text becomes a text box of the size measured on
// the page. Lining the runs up renumbers them from 0, so each box takes back
// the drawing order its text had on the page. When some of the text was
// drawn before the frame's last path, the boxes of that text go right after
// that path instead: the frame may become one picture drawn where its last
// path was, and that picture must not cover them. For the same reason each
// box is stacked in the document as a picture numbered after the frame, and
// after every other picture drawn before its own line (the steps of a
// gradient behind a slide's text, the panel a poster's later caption sits
// on), ahead of those drawn after it.
void boxFramedText(QdDocxPage* page, const QdArray* group) {
    if (static_cast<const QdDocxRun*>(group->objectAtIndex(0))->fromAnnotation) return;
    const DrawnFrame frame = visibleFrameOf(group);
    if (!frame.isVisible || !(frame.box.width > kSmallestFrameSide && frame.box.height > kSmallestFrameSide)) return;
    // A painted area under the middle of the page is its background (the
    // rings of a slide's gradient), not a frame round some of its text. A
    // drawing's border of lines round the whole sheet still frames the
    // text of its title block.
    if (frame.isPainted && rectContainsRect(frame.box, page->centreRegion())) return;
    const QdRect reach = grownBy(frame.box, kFrameReach);
    QdRef<QdArray> runs = textDrawnWithin(page, reach, frame.zIndex);
    if (runs->count() == 0) return;
    if (!pathGroupIsDense(group) && !standsBesideTheFlow(page, reach, runs.get())) return;
    if (marksWordsInTheFlow(page, group, runs.get())) return;
    std::unordered_map<const QdObject*, int32_t> drawnAt;
    for (QdObject* run : *runs) drawnAt.emplace(run, static_cast<QdDocxRun*>(run)->zIndex);
    const int32_t frameEnd = lastDrawingOrder(group);
    const int32_t frameNumber = lastPictureNumber(group);
    const bool drawnAfterFrame = static_cast<const QdDocxRun*>(runs->objectAtIndex(0))->zIndex > frameEnd;
    // The runs put aside as blanks or copies are framed text too: they
    // leave the page's flow with the rest.
    QdRef<QdArray> collected = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs.get()));
    page->textRuns->removeObjectsInArray(collected.get());
    QdRef<QdArray> lines = groupRunsIntoLines(runs.get(), page->trimsBlankSpace());
    // Everything drawn after the frame moves on to make room for the boxes.
    const int32_t room = drawnAfterFrame ? 0 : lines->count();
    if (room > 0) makeRoomAfter(page, frameEnd, room);
    int32_t next = frameEnd;
    for (QdObject* item : *lines) {
        auto* line = static_cast<QdArray*>(item);
        int32_t lineEnd = INT32_MIN;
        for (QdObject* run : *line) {
            const auto found = drawnAt.find(run);
            if (found != drawnAt.end()) lineEnd = std::max(lineEnd, found->second);
        }
        if (lineEnd > frameEnd) lineEnd += room;
        QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(line, page);
        if (!box) continue;
        const auto found = drawnAt.find(line->objectAtIndex(0));
        if (!drawnAfterFrame) {
            box->zIndex = box->firstZIndex = ++next;
        } else if (found != drawnAt.end()) {
            box->zIndex = box->firstZIndex = found->second;
        }
        const int32_t below = std::max(frameNumber, lastPictureNumberUpTo(page, std::max(lineEnd, frameEnd)));
        makeRoomInPictureNumbers(page, below);
        box->drawingOrder = below + 1;
        page->textBoxes->addObject(box.get());
    }
}

// The runs of one column of a page's text, and how far right the column's
// room reaches: to the next column beside it, or to the right edge of the
// page's text.
struct ColumnRuns {
    QdRef<QdArray> runs;
    float reachesRightTo = 0;
};

// The runs of a whole page's text cut into the columns the page's own text
// would make (QdDocxTextLayout.h), top to bottom and left to right within
// each band. Blank runs that make no line are left out.
std::vector<ColumnRuns> runsByColumn(const QdArray* runs, bool trimBlanks) {
    QdRef<QdArray> ordered = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    ordered->sort(compareRunsByYDescending);
    QdRef<QdArray> putAside = newArray();
    QdRef<QdArray> lines = makeLinesFromRuns(ordered.get(), putAside.get(), trimBlanks);
    std::vector<ColumnRuns> result;
    if (lines->count() == 0) return result;
    arrangeLines(lines.get());
    const QdRect text = boundingBoxOfTextLines(lines.get());
    const float textRight = text.x + text.width;
    QdRef<QdArray> columns = columnsOfPageText(lines.get());
    for (QdObject* item : *columns) {
        std::vector<ColumnRuns> band;
        for (QdObject* subColumn : *static_cast<QdDocxRunTextColumn*>(item)->subColumns) {
            auto* subLines = static_cast<QdArray*>(subColumn);
            if (subLines->count() == 0) continue;
            ColumnRuns column{newArray(), textRight};
            for (QdObject* line : *subLines)
                column.runs->addObjectsFromArray(static_cast<QdDocxRunTextLine*>(line)->runs.get());
            if (!band.empty()) band.back().reachesRightTo = boundingBoxOfTextLines(subLines).x;
            band.push_back(std::move(column));
        }
        result.insert(result.end(), band.begin(), band.end());
    }
    return result;
}

}  // namespace

QdRef<QdDocxRunTextBox> makeTextBoxFromLines(QdArray* runs, QdDocxPage* page, float reachesRightTo) {
    if (!runs || runs->count() == 0 || !page) return QdRef<QdDocxRunTextBox>();
    QdRect box = paddedBox(unionOfRunFrames(runs));
    box.width = std::max(box.width, reachesRightTo - box.x);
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
    keepSizeWithRoomToSpare(textBox.get());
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
    for (QdObject* item : *groups) {
        auto* group = static_cast<QdArray*>(item);
        // Lining the runs up renumbers them: their place in the drawing is
        // read first.
        const int32_t textEnd = lastDrawingOrder(group);
        QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(group, page);
        if (!box) continue;
        // The text of an annotation's appearance is drawn over its box: a
        // button's caption over the button's face.
        const int32_t below = lastPictureNumberUpTo(page, textEnd);
        makeRoomInPictureNumbers(page, below);
        box->drawingOrder = below + 1;
        page->textBoxes->addObject(box.get());
    }
}

void makeCoveredTextBoxes(QdDocxPage* page, const QdPDFOptions* options) {
    if (isFlowingHTMLLayout(page, options)) return;
    QdRef<QdArray> runs = newArray();
    for (QdObject* item : *page->textRuns) {
        if (static_cast<QdDocxRun*>(item)->runProperties.paint == QdTextPaint::UnpaintedUnderPicture)
            runs->addObject(item);
    }
    if (runs->count() == 0) return;
    page->textRuns->removeObjectsInArray(runs.get());
    for (const ColumnRuns& column : runsByColumn(runs.get(), page->trimsBlankSpace())) {
        QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(column.runs.get(), page, column.reachesRightTo);
        if (box) page->textBoxes->addObject(box.get());
    }
    page->sortObjectsByZOrder();
}

void detectFramedTextBoxes(QdDocxPage* page, const QdPDFOptions* options) {
    if (isFlowingHTMLLayout(page, options)) return;
    const int32_t pathCount = page->paths ? page->paths->count() : 0;
    if (pathCount == 0 || pathCount > kMostPathsGrouped) return;
    QdRef<QdArray> paths = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->paths.get()));
    sortRunsByZOrder(paths.get());
    QdRef<QdArray> groups =
        groupEveryPathByProximity(page, paths.get(), kFrameNeighbourDistance, kFrameNeighbourDistance);
    if (page->isCancelled()) return;
    for (QdObject* group : *groups) boxFramedText(page, static_cast<QdArray*>(group));
    page->sortObjectsByZOrder();
}

QdRef<QdArray> groupRunsIntoLines(QdArray* runs, bool trimBlanks) {
    QdRef<QdArray> lines = newArray();
    if (!runs) return lines;
    runs->removeObjectsInArray(overprintedDuplicates(runs, true).get());
    sortRunsByZOrder(runs);
    QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    QdRef<QdArray> putAside = newArray();
    while (rest->count() > 0) {
        QdRef<QdArray> line = splitRunsForLines(rest.get());
        rest->removeObjectsInArray(line.get());
        if (setAsideBlankRuns(line.get(), putAside.get(), trimBlanks)) lines->addObject(line.get());
    }
    runs->removeObjectsInArray(putAside.get());
    renumberZOrder(runs);
    renumberSequence(runs);
    return lines;
}
