// The run groups of a paragraph: each line's runs in one group, with the
// letter spacing, blank runs and tab runs that keep the written text where
// the PDF drew it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdWritingScripts.h"

namespace {

// In text set without blanks, a gap of this share of the em or more still
// parts two characters: they stand in the cells of a grid, or apart from
// Latin text, not in one word.
constexpr float kWidestGapWithoutBlanks = 0.4f;

// Smaller runs laid over a tall one, written after it, take their width
// from it down to this share of its own: a sum's limits as wide as the sign
// would squeeze it to a sliver, so past that the line grows instead.
constexpr float kNarrowestUnderOverlaidRuns = 0.5f;

// A bullet or sign of a symbol font (one character, or no letters and
// digits): the run after it joins without a blank. A run of words is not
// one, whichever font the PDF names for it ("What Operating Systems Do" set
// in a font called a symbol font keeps its blanks).
bool isSymbolRun(const QdDocxRunText* run) {
    if (!run->runProperties.symbolFont) return false;
    const QdString* text = run->text();
    if (!text || run->characterCount() <= 1) return true;
    const std::string_view bytes(text->UTF8String(), static_cast<size_t>(text->byteLength()));
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Thai, Lao, Myanmar and Khmer write the words of a phrase together and part
// phrases with a blank.
bool partsPhrasesWithBlanks(char32_t character) {
    return (character >= 0x0E00 && character <= 0x0EFF) || (character >= 0x1000 && character <= 0x109F) ||
           (character >= 0x1780 && character <= 0x17FF);
}

// Chinese and Japanese set their characters in cells without blanks between
// words, and spread the cells to fill a line, so a small gap there is no
// word gap; so are the letters of Korean shown alone. Every other script has
// blanks: Korean between its words of syllables, those that write a
// phrase's words together between phrases, a gap that must not be closed.
bool isSetInCells(const QdDocxRunText* run) {
    const QdString* text = run->text();
    if (!text) return false;
    std::string_view rest(text->UTF8String(), static_cast<size_t>(std::max(0, text->byteLength())));
    if (!isMostlyWrittenWithoutBlanks(rest)) return false;
    int32_t inCells = 0;
    int32_t inPhrases = 0;
    while (!rest.empty()) {
        size_t length = 0;
        const char32_t character = firstCodePoint(rest, &length);
        if (partsPhrasesWithBlanks(character) || isHangulSyllable(character)) {
            ++inPhrases;
        } else if (isWrittenWithoutBlanks(character)) {
            ++inCells;
        }
        rest.remove_prefix(length);
    }
    return inCells > inPhrases;
}

// Builds the group and the text of one line, left to right. The line's runs
// may grow on the way: a blank run made for a gap goes in before the run
// that follows it.
class LineGroupBuilder {
public:
    LineGroupBuilder(QdDocxRunTextLine* line, bool singleLine)
        : runs_(line->runs.get()),
          group_(QdRef<QdArray>::adopt(new QdArray())),
          text_(QdRef<QdString>::adopt((new QdString())->initCopy(nullptr))),
          singleLine_(singleLine) {}

    void build() {
        if (!runs_) return;
        const std::vector<QdReadingStep> order = readingOrderOfRuns(runs_);
        if (!order.empty()) takeReadingOrder(order);
        for (int32_t i = 0; i < runs_->count(); ++i) i = place(runs_->objectAtIndex(i), i);
    }

    QdArray* group() const { return group_.get(); }
    const QdString* text() const { return text_.get(); }

private:
    // A line that holds right-to-left text is placed in reading order, so
    // that its text, and the runs its writers write, read as the line does;
    // each run comes after the gap that the reading crosses to reach it. The
    // blank runs made for gaps stay out of the line, whose runs keep their
    // order left to right.
    void takeReadingOrder(const std::vector<QdReadingStep>& order) {
        const std::vector<float> gaps = gapsBetweenRuns(runs_);
        ordered_ = QdRef<QdArray>::adopt(new QdArray());
        for (const QdReadingStep& step : order) {
            QdObject* run = runs_->objectAtIndex(step.piece);
            QdDocxRunText* text = asTextRun(run);
            if (step.readsBackwards && text && text->characterCount() > 1) {
                ordered_->addObject(turnedCopy(text).get());
            } else {
                ordered_->addObject(run);
            }
            gaps_.push_back(step.boundary >= 0 ? gaps[static_cast<size_t>(step.boundary)] : 0.0f);
        }
        runs_ = ordered_.get();
    }

    // A copy of the run where it stands, in its place in the drawing.
    static QdRef<QdDocxRunText> placedCopy(const QdDocxRunText* run) {
        QdRef<QdDocxRunText> copy = QdRef<QdDocxRunText>::adopt(run->copy());
        copy->textGeometry = run->textGeometry;
        copy->zIndex = run->zIndex;
        copy->zSpan = run->zSpan;
        copy->firstZIndex = run->firstZIndex;
        return copy;
    }

    // A copy of the run, where it stands, whose text reads backwards: the
    // line keeps the run as drawn, so that its groups are built alike
    // however often.
    static QdRef<QdDocxRunText> turnedCopy(const QdDocxRunText* run) {
        QdRef<QdDocxRunText> copy = placedCopy(run);
        const QdString* text = run->text();
        copy->setText(makeOwnedString(
                          readBackwards(std::string_view(text->UTF8String(), static_cast<size_t>(text->byteLength()))))
                          .get());
        return copy;
    }

    // The gap before the run at `index`, from the one placed before it.
    float gapBefore(const QdDocxRunText* run, int32_t index) const {
        return gaps_.empty() ? run->leftX() - previous_->rightX() : gaps_[static_cast<size_t>(index)];
    }

    // Places the run at `index`; answers the index the run now stands at.
    int32_t place(QdObject* object, int32_t index) {
        QdDocxRunText* run = asTextRun(object);
        if (!run || !previous_) {
            if (run) {
                appendText(run);
                run->letterSpacingTotal += run->extraWidth;
                previous_ = run;
            }
            group_->addObject(object);
            return index;
        }
        run->letterSpacingTotal += run->extraWidth;
        return placeAfterPrevious(run, index);
    }

    // Where the PDF font's word gap is known, it alone tells a gap inside a
    // word from one between words; the installed font's blank, which the
    // rules below otherwise go by, may be wider than the PDF's narrowest
    // word gap.
    int32_t placeAfterPrevious(QdDocxRunText* run, int32_t index) {
        QdDocxRunText* previous = previous_;
        const float gap = gapBefore(run, index);
        const float wordGap = previous->wordGapTo(run);
        const bool knowsWordGap = wordGap > 0;
        float limit = std::max(1.0f, previous->priorSpaceWidth / 3.0f);
        if (knowsWordGap) limit = std::min(limit, wordGap);
        const bool withinWord =
            knowsWordGap ? gap < wordGap : previous->characterCount() == 1 && gap < 0.5f * previous->priorSpaceWidth;
        if (overlaps(previous, run, gap)) {
            placeOverlapping(run, gap, index);
        } else if (gap < limit) {
            appendText(run);
            previous->letterSpacingTotal += gap * 0.5f;
            run->letterSpacingTotal += gap * 0.5f;
            join(run);
        } else if (withinWord) {
            joinTight(run, gap);
        } else if (gap < kWidestGapWithoutBlanks * previous->horizontalSize() &&
                   (isSetInCells(previous) || isSetInCells(run))) {
            joinTight(run, gap);
        } else if (gap >= 1.5f * previous->priorSpaceWidth && gap >= 3.1f && singleLine_) {
            placeAfterWideGap(run, gap, knowsWordGap);
        } else {
            return placeAfterWordGap(run, gap, index, knowsWordGap);
        }
        return index;
    }

    static bool overlaps(const QdDocxRunText* previous, const QdDocxRunText* run, float gap) {
        return gap < -2.0f * previous->frame().height || gap < -0.75f * previous->frame().width ||
               gap < -0.75f * run->frame().width;
    }

    // A gap narrower than the blank and than the room the installed font
    // leaves: only a guess at a gap inside a word, for runs whose PDF font's
    // word gap is not known.
    static bool isTight(const QdDocxRunText* previous, const QdDocxRunText* run, float gap, bool knowsWordGap) {
        return !knowsWordGap && gap < previous->extraWidth && gap + 0.1f < previous->priorSpaceWidth &&
               gap + 0.1f < run->priorSpaceWidth;
    }

    void placeOverlapping(QdDocxRunText* run, float gap, int32_t index) {
        QdDocxRunText* previous = previous_;
        QdRect before = previous->frame();
        QdRect after = run->frame();
        const bool overTallSign = before.height > 1.3f * after.height;
        if (runPropertiesEqual(run->runProperties, previous->runProperties)) {
            appendText(run);
            // The two merge in a copy: the line keeps its runs as drawn, so
            // that its groups come out alike however often they are built
            // (merged in place, a vowel sign's letters were written twice).
            QdRef<QdArray> pair = QdRef<QdArray>::adopt(new QdArray());
            pair->addObject(previousInGroup());
            pair->addObject(run);
            mergeRuns(pair.get(), false);
            spreadOverlap(gap, index);
        } else if (before.width + gap >= 2.0f && after.width + gap >= 2.0f) {
            appendText(run);
            run->letterSpacingTotal += gap;
            join(run);
        } else if (overTallSign || (after.height <= 1.3f * before.height && after.width <= before.width)) {
            const float spacing = previous->letterSpacingTotal;
            previous->letterSpacingTotal += std::max(gap, -after.width);
            if (overTallSign) {
                const float narrowest = -(1.0f - kNarrowestUnderOverlaidRuns) * previous->width;
                previous->letterSpacingTotal = std::max(previous->letterSpacingTotal, std::min(spacing, narrowest));
            }
            previous->letterSpacingTotal -= partWordsOver(run);
            group_->addObject(run);
        } else {
            previous->letterSpacingTotal -= partWordsOver(run);
            run->letterSpacingTotal += std::max(gap, -before.width);
            join(run);
        }
    }

    // Text of the same size drawn over the previous run on its baseline (a
    // copy of a label in another colour) is a word of its own, not the end
    // of the previous word: the previous run gets a blank, and answers its
    // width, which its spacing gives back so that the run still stands
    // where it was drawn. Accents, stacked indices and the pieces of a
    // composed symbol, single characters, stay joined.
    float partWordsOver(const QdDocxRunText* run) {
        QdDocxRunText* previous = previous_;
        const bool copyOver = std::fabs(run->baselineY() - previous->baselineY()) < 1.0f &&
                              std::fabs(run->runProperties.size - previous->runProperties.size) < 0.5f &&
                              run->characterCount() >= 2 && previous->characterCount() >= 2;
        if (!copyOver || previous->endsWithSpace || run->startsWithSpace) {
            appendText(run);
            return 0;
        }
        appendText(run, " ");
        return previousToChange()->appendTrailingSpace();
    }

    // The overlap of a run merged into its predecessor is taken back from
    // the runs around it, by their share of the characters.
    void spreadOverlap(float gap, int32_t index) {
        if (index < 2) {
            previous_->letterSpacingTotal += gap;
            return;
        }
        QdDocxRunText* sharers[3] = {asTextRun(runs_->objectAtIndex(index - 2)), previous_,
                                     asTextRun(runs_->objectAtIndex(index + 1))};
        int32_t total = 0;
        for (const QdDocxRunText* sharer : sharers) total += sharer ? sharer->characterCount() : 0;
        if (total <= 0) {
            previous_->letterSpacingTotal += gap;
            return;
        }
        for (QdDocxRunText* sharer : sharers) {
            if (sharer) sharer->letterSpacingTotal += gap * static_cast<float>(sharer->characterCount()) / total;
        }
    }

    void placeAfterWideGap(QdDocxRunText* run, float gap, bool knowsWordGap) {
        if (isTight(previous_, run, gap, knowsWordGap)) {
            joinTight(run, gap);
            return;
        }
        appendText(run, "\t");
        QdRef<QdDocxRunTab> tab = QdRef<QdDocxRunTab>::adopt(new QdDocxRunTab());
        tab->position = run->leftX();
        tab->width = gap;
        tab->runProperties = previous_->runProperties;
        group_->addObject(tab.get());
        join(run);
    }

    int32_t placeAfterWordGap(QdDocxRunText* run, float gap, int32_t index, bool knowsWordGap) {
        const QdDocxRunText* placed = previous_;
        bool spaced = gap < 1.5f * placed->priorSpaceWidth && (placed->endsWithSpace || run->startsWithSpace);
        if (isTight(placed, run, gap, knowsWordGap) || isSymbolRun(placed) || spaced) {
            joinTight(run, gap);
            return index;
        }
        appendText(run, " ");
        QdDocxRunText* previous = previousToChange();
        bool removed = false;
        QdRef<QdDocxRunText> blank = QdRef<QdDocxRunText>::adopt(previous->blankForGap(gap, &removed));
        if (!blank) {
            float added = previous->appendTrailingSpace();
            previous->letterSpacingTotal += gap - added;
            if (gap > 3.0f * previous->priorSpaceWidth) previous->letterSpacingTotal -= 1.0f;
            join(run);
            return index;
        }
        blank->letterSpacingTotal += gap - blank->width;
        if (gap > 3.0f * blank->width) blank->letterSpacingTotal -= 1.0f;
        insertObjectAtIndex(runs_, blank.get(), index);
        if (!gaps_.empty()) gaps_.insert(gaps_.begin() + index, 0.0f);
        group_->addObject(blank.get());
        join(run);
        return index + 1;
    }

    // The run placed last, to be changed. In a line read in reading order it
    // becomes a copy of the group's own: the blank it gains stands left of
    // it on the page when the line reads from the right, and grown into the
    // gap to its right it would close the gap that parts the words read
    // before it the next time the line is built.
    QdDocxRunText* previousToChange() { return ordered_ ? previousInGroup() : previous_; }

    // The run placed last, as a copy of the group's own where it is not one
    // already.
    QdDocxRunText* previousInGroup() {
        if (owned_.count(previous_)) return previous_;
        QdRef<QdDocxRunText> copy = placedCopy(previous_);
        replaceInGroup(previous_, copy.get());
        previous_ = copy.get();
        owned_.insert(copy.get());
        return previous_;
    }

    // The group with `replacement` where `run` stood.
    void replaceInGroup(const QdDocxRunText* run, QdDocxRunText* replacement) {
        QdRef<QdArray> replaced = QdRef<QdArray>::adopt(new QdArray());
        for (QdObject* item : *group_) replaced->addObject(item == run ? replacement : item);
        group_ = replaced;
    }

    void joinTight(QdDocxRunText* run, float gap) {
        appendText(run);
        previous_->letterSpacingTotal += gap;
        join(run);
    }

    void join(QdDocxRunText* run) {
        group_->addObject(run);
        previous_ = run;
    }

    void appendText(const QdDocxRunText* run, const char* separator = "") {
        text_->appendBytes(separator, -1);
        const QdString* piece = run->text();
        if (piece && piece->hasText()) text_->appendBytes(piece->UTF8String(), piece->byteLength());
    }

    QdArray* runs_;
    // The line's runs in reading order and the gap before each, for a line
    // that holds right-to-left text; empty otherwise.
    QdRef<QdArray> ordered_;
    std::vector<float> gaps_;
    QdRef<QdArray> group_;
    QdRef<QdString> text_;
    QdDocxRunText* previous_ = nullptr;
    // The copies the group holds in place of the line's runs.
    std::unordered_set<const QdDocxRunText*> owned_;
    bool singleLine_;
};

}  // namespace

void QdDocxParagraph::buildRunGroups(const QdArray* paragraphLines) {
    QdArray* groups = ensureRunGroups();
    groups->removeAllObjects();
    QdRef<QdString> paragraphText = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    if (!paragraphLines) {
        text = paragraphText;
        return;
    }
    for (QdObject* line : *paragraphLines) {
        const QdRef<QdArray>& runs = static_cast<QdDocxRunTextLine*>(line)->runs;
        if (!runs) continue;
        for (QdObject* run : *runs) {
            if (QdDocxRunText* textRun = asTextRun(run)) textRun->letterSpacingTotal = 0;
        }
    }
    bool singleLine = paragraphLines->count() <= 1;
    for (QdObject* line : *paragraphLines) {
        LineGroupBuilder builder(static_cast<QdDocxRunTextLine*>(line), singleLine);
        builder.build();
        const QdString* lineText = builder.text();
        if (lineText->hasText()) paragraphText->appendBytes(lineText->UTF8String(), lineText->byteLength());
        groups->addObject(builder.group());
    }
    text = paragraphText;
}
