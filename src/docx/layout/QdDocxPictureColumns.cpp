#include "docx/layout/QdDocxPictureColumns.h"

#include <algorithm>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxRunTextColumn.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunPict.h"
#include "foundation/QdGeometry.h"

namespace {

// The white channel between two columns is at least this wide.
constexpr float kNarrowestChannel = 6.0f;
// Smaller shapes are rules, marks and underlines rather than pictures.
constexpr float kSmallestPictureSide = 24.0f;
// A run of more blocks, or a page of more pictures, is no pair of columns
// with a few figures; the bounds keep the checks' cost small on any page.
constexpr size_t kMostBlocksInRun = 32;
constexpr size_t kMostPictures = 200;
// A block stands beside an item of the other side when they share at least
// this share of the lower of their two heights.
constexpr float kSharedHeightShare = 0.5f;
// Rows of items side by side leave at least this much white between them
// across both sides; two columns may leave less where their gaps meet by
// chance.
constexpr float kNarrowestRowGutter = 6.0f;

float rightOf(QdRect rect) {
    return rect.x + rect.width;
}

float bottomOf(QdRect rect) {
    return rect.y + rect.height;
}

struct Block {
    QdDocxRunTextColumn* column;
    QdRect box;
    bool onRight;
};

// A stretch of heights on the page.
struct Span {
    float top;
    float bottom;
};

// A run of blocks on two sides, and the inner edges of the two sides.
struct TwoSides {
    std::vector<Block> blocks;
    float leftEdge = 0;   // right edge of the left side
    float rightEdge = 0;  // left edge of the right side
};

QdDocxRunTextColumn* columnAt(const QdArray* columns, int32_t index) {
    return static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(index));
}

bool isOneBlock(const QdDocxRunTextColumn* column) {
    return column->subColumns && column->subColumns->count() == 1;
}

std::vector<QdRect> pictureFrames(const QdDocxPage* page) {
    std::vector<QdRect> frames;
    for (const QdArray* list : {page->images.get(), page->paths.get()}) {
        if (!list) continue;
        for (QdObject* item : *list) {
            // An image knows its frame before it has a description; a
            // shape has only its description's box.
            auto* picture = static_cast<QdDocxRunPict*>(item);
            QdRect frame = picture->frame();
            if (rectIsEmpty(frame)) frame = picture->bounds();
            if (frame.width >= kSmallestPictureSide && frame.height >= kSmallestPictureSide) frames.push_back(frame);
        }
    }
    return frames;
}

// Whether `box` goes to the left or the right side of the run, keeping a
// channel between them; false when it fits neither.
bool placeOnSide(TwoSides& sides, QdDocxRunTextColumn* column) {
    const QdRect box = column->box;
    if (rightOf(box) + kNarrowestChannel <= sides.rightEdge) {
        sides.leftEdge = std::max(sides.leftEdge, rightOf(box));
        sides.blocks.push_back({column, box, false});
        return true;
    }
    if (box.x >= sides.leftEdge + kNarrowestChannel) {
        sides.rightEdge = std::min(sides.rightEdge, box.x);
        sides.blocks.push_back({column, box, true});
        return true;
    }
    return false;
}

// The longest run of one-block columns from `start` that stand on two
// sides of a channel; fewer than two blocks when the first two do not.
TwoSides runOfTwoSides(const QdArray* columns, int32_t start) {
    TwoSides sides;
    if (start + 1 >= columns->count()) return sides;
    QdDocxRunTextColumn* first = columnAt(columns, start);
    QdDocxRunTextColumn* second = columnAt(columns, start + 1);
    if (!isOneBlock(first) || !isOneBlock(second)) return sides;
    QdDocxRunTextColumn* left = first->box.x <= second->box.x ? first : second;
    QdDocxRunTextColumn* right = left == first ? second : first;
    if (rightOf(left->box) + kNarrowestChannel > right->box.x) return sides;
    sides.leftEdge = rightOf(left->box);
    sides.rightEdge = right->box.x;
    sides.blocks.push_back({first, first->box, first == right});
    sides.blocks.push_back({second, second->box, second == right});
    for (int32_t k = start + 2; k < columns->count(); ++k) {
        QdDocxRunTextColumn* next = columnAt(columns, k);
        if (sides.blocks.size() == kMostBlocksInRun || !isOneBlock(next) || !placeOnSide(sides, next)) break;
    }
    return sides;
}

// Read top to bottom, some block of the right side comes before one of the
// left: the columns are out of their reading order.
bool interleaves(const TwoSides& sides) {
    bool rightSeen = false;
    for (const Block& block : sides.blocks) {
        if (block.onRight) rightSeen = true;
        if (!block.onRight && rightSeen) return true;
    }
    return false;
}

bool sharesHeight(QdRect a, QdRect b) {
    float shared = std::min(bottomOf(a), bottomOf(b)) - std::max(a.y, b.y);
    return shared > 0 && shared >= kSharedHeightShare * std::min(a.height, b.height);
}

// Whether the block has a picture or a block of the other side beside it.
bool hasCompanion(const TwoSides& sides, const Block& block, const std::vector<QdRect>& pictures) {
    for (const Block& other : sides.blocks) {
        if (other.onRight != block.onRight && sharesHeight(block.box, other.box)) return true;
    }
    for (const QdRect& picture : pictures) {
        bool onOtherSide = block.onRight ? rightOf(picture) <= sides.rightEdge : picture.x >= sides.leftEdge;
        if (onOtherSide && sharesHeight(block.box, picture)) return true;
    }
    return false;
}

QdRect boxOf(const TwoSides& sides) {
    QdRect box = sides.blocks.front().box;
    for (const Block& block : sides.blocks) box = rectUnion(box, block.box);
    return box;
}

// A picture across the channel within the run spans both columns, unless it
// lies behind the whole run.
bool pictureCrossesChannel(const TwoSides& sides, const std::vector<QdRect>& pictures) {
    const QdRect box = boxOf(sides);
    for (const QdRect& picture : pictures) {
        if (!(picture.y < bottomOf(box) && bottomOf(picture) > box.y)) continue;
        if (rectContainsRect(picture, box)) continue;
        if (picture.x < sides.leftEdge && rightOf(picture) > sides.rightEdge) return true;
    }
    return false;
}

// The heights, within [top, bottom], that none of the boxes covers.
std::vector<Span> uncoveredHeights(std::vector<QdRect> boxes, float top, float bottom) {
    std::sort(boxes.begin(), boxes.end(), [](QdRect a, QdRect b) { return a.y < b.y; });
    std::vector<Span> uncovered;
    float reached = top;
    for (const QdRect& box : boxes) {
        if (box.y > reached) uncovered.push_back({reached, std::min(box.y, bottom)});
        reached = std::max(reached, bottomOf(box));
        if (reached >= bottom) break;
    }
    if (reached < bottom) uncovered.push_back({reached, bottom});
    return uncovered;
}

// Blocks and pictures set in rows, each row's items side by side, leave a
// white band across both sides between the rows; two columns, each going
// its own way, leave none.
bool standsInRows(const TwoSides& sides, const std::vector<QdRect>& pictures) {
    const QdRect box = boxOf(sides);
    std::vector<QdRect> left;
    std::vector<QdRect> right;
    for (const Block& block : sides.blocks) (block.onRight ? right : left).push_back(block.box);
    for (const QdRect& picture : pictures) {
        if (!(picture.y < bottomOf(box) && bottomOf(picture) > box.y)) continue;
        if (rightOf(picture) <= sides.rightEdge) left.push_back(picture);
        if (picture.x >= sides.leftEdge) right.push_back(picture);
    }
    for (const Span& a : uncoveredHeights(left, box.y, bottomOf(box))) {
        for (const Span& b : uncoveredHeights(right, box.y, bottomOf(box))) {
            if (std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >= kNarrowestRowGutter) return true;
        }
    }
    return false;
}

bool standsAsTwoColumns(const TwoSides& sides, const std::vector<QdRect>& pictures) {
    if (sides.blocks.size() < 2 || !interleaves(sides) || pictureCrossesChannel(sides, pictures)) return false;
    const bool besideEachOther = std::all_of(sides.blocks.begin(), sides.blocks.end(),
                                             [&](const Block& block) { return hasCompanion(sides, block, pictures); });
    return besideEachOther && !standsInRows(sides, pictures);
}

QdRef<QdDocxRunTextColumn> joinedColumn(const TwoSides& sides) {
    QdRef<QdArray> left = newArray();
    QdRef<QdArray> right = newArray();
    for (const Block& block : sides.blocks)
        (block.onRight ? right : left)->addObjectsFromArray(block.column->lines.get());
    QdRef<QdArray> lines = newArray();
    lines->addObjectsFromArray(left.get());
    lines->addObjectsFromArray(right.get());
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(lines.get(), true);
    column->subColumns = newArray();
    column->subColumns->addObject(left.get());
    column->subColumns->addObject(right.get());
    return column;
}

QdRef<QdDocxRunTextColumn> oneBlockColumn(const QdArray* lines, int32_t first, int32_t end) {
    QdRef<QdArray> part = newArray();
    for (int32_t k = first; k < end; ++k) part->addObject(lines->objectAtIndex(k));
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(part.get(), true);
    column->subColumns = newArray();
    column->subColumns->addObject(part.get());
    return column;
}

// Where a one-block column's lines, top to bottom, pass from one side of a
// channel to the other once: the index of the first line of the second
// side, or 0 when they do not.
int32_t sideChangeOf(const QdDocxRunTextColumn* column) {
    const QdArray* lines = column->lines.get();
    const int32_t n = lines ? lines->count() : 0;
    if (!isOneBlock(column) || n < 2) return 0;
    std::vector<QdRect> boxes;
    for (QdObject* line : *lines) boxes.push_back(static_cast<QdDocxRunTextLine*>(line)->box);
    // The reach of the lines after each index, for one pass over them.
    std::vector<float> laterLeft(n);
    std::vector<float> laterRight(n);
    std::vector<float> laterTop(n);
    laterLeft[n - 1] = boxes[n - 1].x;
    laterRight[n - 1] = rightOf(boxes[n - 1]);
    laterTop[n - 1] = boxes[n - 1].y;
    for (int32_t k = n - 2; k >= 0; --k) {
        laterLeft[k] = std::min(laterLeft[k + 1], boxes[k].x);
        laterRight[k] = std::max(laterRight[k + 1], rightOf(boxes[k]));
        laterTop[k] = std::min(laterTop[k + 1], boxes[k].y);
    }
    float left = boxes[0].x;
    float right = rightOf(boxes[0]);
    float bottom = bottomOf(boxes[0]);
    for (int32_t k = 1; k < n; ++k) {
        const bool apart = right + kNarrowestChannel <= laterLeft[k] || laterRight[k] + kNarrowestChannel <= left;
        if (apart && bottom <= laterTop[k]) return k;
        left = std::min(left, boxes[k].x);
        right = std::max(right, rightOf(boxes[k]));
        bottom = std::max(bottom, bottomOf(boxes[k]));
    }
    return 0;
}

// The columns with each one that stacks a block of one side on a block of
// the other split in two, and for each piece the index of its column: the
// column rules stack such blocks when one ends just above where the next
// begins, before the sides are known.
struct Pieces {
    QdRef<QdArray> columns = newArray();
    std::vector<int32_t> origins;
};

Pieces piecesOf(const QdArray* columns) {
    Pieces pieces;
    for (int32_t i = 0; i < columns->count(); ++i) {
        QdDocxRunTextColumn* column = columnAt(columns, i);
        const int32_t change = sideChangeOf(column);
        if (change == 0) {
            pieces.columns->addObject(column);
            pieces.origins.push_back(i);
            continue;
        }
        pieces.columns->addObject(oneBlockColumn(column->lines.get(), 0, change).get());
        pieces.columns->addObject(oneBlockColumn(column->lines.get(), change, column->lines->count()).get());
        pieces.origins.insert(pieces.origins.end(), {i, i});
    }
    return pieces;
}

// A run that takes one piece of a split column and not the other would
// part the column's blocks: they go together or stay whole.
bool keepsSplitColumnsWhole(const Pieces& pieces, int32_t start, size_t count) {
    const int32_t end = start + static_cast<int32_t>(count);
    const bool cutsFirst = start > 0 && pieces.origins[start - 1] == pieces.origins[start];
    const bool cutsLast =
        end < static_cast<int32_t>(pieces.origins.size()) && pieces.origins[end] == pieces.origins[end - 1];
    return !cutsFirst && !cutsLast;
}

}  // namespace

QdRef<QdArray> joinColumnsBesidePictures(const QdArray* columns, const QdDocxPage* page) {
    QdRef<QdArray> joined = newArray();
    if (!columns) return joined;
    const std::vector<QdRect> pictures = page ? pictureFrames(page) : std::vector<QdRect>();
    if (pictures.size() > kMostPictures) {
        joined->addObjectsFromArray(columns);
        return joined;
    }
    const Pieces pieces = piecesOf(columns);
    const auto accepts = [&](const TwoSides& sides, int32_t start) {
        return standsAsTwoColumns(sides, pictures) && keepsSplitColumnsWhole(pieces, start, sides.blocks.size());
    };
    for (int32_t i = 0; i < pieces.columns->count();) {
        TwoSides sides = runOfTwoSides(pieces.columns.get(), i);
        bool stands = accepts(sides, i);
        // A run may reach past its two columns into blocks beside nothing.
        while (!stands && sides.blocks.size() > 2) {
            sides.blocks.pop_back();
            stands = accepts(sides, i);
        }
        if (stands) {
            joined->addObject(joinedColumn(sides).get());
            i += static_cast<int32_t>(sides.blocks.size());
            continue;
        }
        // A piece that joins nothing goes back to being its whole column.
        const int32_t origin = pieces.origins[i];
        joined->addObject(columnAt(columns, origin));
        while (i < pieces.columns->count() && pieces.origins[i] == origin) ++i;
    }
    return joined;
}
