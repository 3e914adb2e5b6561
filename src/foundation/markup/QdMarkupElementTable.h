// The index of a markup document: one fixed-size record per element, kept in
// segments of 65,536 records so that a large document never needs one huge
// block.
#pragma once

#include <cstdint>
#include <vector>

// Element flags.
constexpr uint32_t kMarkupFirstChild = 0x80000;
// A start tag that has no end tag.
constexpr uint32_t kMarkupUnended = 0x100000;
// A syntax error or a lone end tag lies inside the element.
constexpr uint32_t kMarkupHoldsError = 0x200000;
// Record 0 only: the document is not well formed.
constexpr uint32_t kMarkupIllFormed = 0x800000;

// One element. Offsets and lengths count UTF-16 units of the document text;
// every field is a full 32-bit value, so long names and deep nesting never
// overflow into their neighbours.
struct QdMarkupElement {
    // Offset of the element's "<".
    int32_t start = 0;
    // From the start to the end of the end tag, or of the start tag when
    // there is no end tag.
    int32_t length = 0;
    int32_t startTagLength = 0;
    // 0 when there is no end tag.
    int32_t endTagLength = 0;
    // 0 at the top level, the parent's level plus 1 below it.
    int32_t level = 0;
    uint32_t flags = 0;
    // Positions of the related records; 0 is the document itself, or none.
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t nextSibling = 0;
    // For a first child: the last child of the parent (itself when alone).
    int32_t previousSibling = 0;

    int32_t end() const { return start + length; }
    int32_t contentStart() const { return start + startTagLength; }
    int32_t contentEnd() const { return start + length - endTagLength; }
};

// Records by position: segment number times 65,536 plus the slot. Record 0
// stands for the document. Only the last segment is sized below 65,536.
class QdMarkupElementTable {
public:
    static constexpr int32_t kSegmentSize = 65536;

    // Room for at least `count` records; existing records keep their values,
    // new ones start cleared.
    void reserve(int32_t count);
    int32_t capacity() const { return capacity_; }

    QdMarkupElement& operator[](int32_t position) {
        return segments_[position / kSegmentSize][position % kSegmentSize];
    }
    const QdMarkupElement& operator[](int32_t position) const {
        return segments_[position / kSegmentSize][position % kSegmentSize];
    }

private:
    std::vector<std::vector<QdMarkupElement>> segments_;
    int32_t capacity_ = 0;
};
