#include "docx/layout/QdDocxLineMerging.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "docx/layout/QdDocxListMarkers.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxParagraphAlignment.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdCharacterSet.h"
#include "foundation/QdString.h"
#include "foundation/QdWritingScripts.h"

namespace {

constexpr std::string_view kBulletMarks = "·•★☆♦◆◊◇‣⇒➢";
constexpr std::string_view kBoxMarks = "□√◇◼";
// The vertical alignment of a raised run, and the most characters of the
// mark that opens a footnote ("12", "*", "†").
constexpr int32_t kSuperscript = 1;
constexpr int32_t kLongestMark = 3;
// Tabs that end this close to each other end at one tab stop; gaps this
// close in width are stretched alike.
constexpr float kSameTabStop = 1.0f;
constexpr float kSameStretch = 0.5f;
// Runs read as right-aligned and as centred.
constexpr int32_t kRightAlignedRun = 1;
constexpr int32_t kCentredRun = 2;
// A run read as justified, and the fewest lines whose right edges are
// counted to confirm it.
constexpr int32_t kJustifiedRun = 3;
constexpr int32_t kLeastLinesToJudgeEdges = 4;
// Lines within this share of each other's height are of one font and size;
// lines of that height following one another from this many to this many
// heights apart are wrapped lines or paragraphs, not words raised or far
// apart; pitches this close are one, and a pitch this much wider another.
constexpr float kSameHeight = 0.03f;
constexpr float kLeastPitch = 0.9f;
constexpr float kMostPitch = 3.0f;
constexpr float kSharedPitch = 0.5f;
constexpr float kPitchTolerance = 2.0f;
// A line the column wrapped ends within this share of the column's width
// from its right edge; a justified line ends this close to it.
constexpr float kWrappedReach = 0.2f;
constexpr float kEdgeTolerance = 1.0f;
// One-word lines further apart than this many times their height are labels;
// a label in a script written without blanks holds at most this many
// characters.
constexpr float kLabelSpacing = 1.6f;
constexpr int32_t kLongestLabelWithoutBlanks = 6;
// A line whose words this many no-break spaces part, and no blank, keeps
// its end.
constexpr int32_t kLeastNoBreakSpaces = 2;

QdRef<QdArray> arrayWith(const QdArray* items, QdObject* extra) {
    QdRef<QdArray> array = newArray();
    array->addObjectsFromArray(items);
    array->addObject(extra);
    return array;
}

QdDocxParagraph* asParagraph(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxParagraph)) ? static_cast<QdDocxParagraph*>(object) : nullptr;
}

QdDocxParagraph* paragraphAt(const QdArray* paragraphs, int32_t index) {
    return static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(index));
}

QdDocxRunTextLine* firstLineOf(const QdDocxParagraph* paragraph) {
    return paragraph->lines ? static_cast<QdDocxRunTextLine*>(paragraph->lines->firstObject()) : nullptr;
}

std::string_view textOf(const QdDocxRunTextLine* line) {
    if (!line->text) return {};
    return {line->text->UTF8String(), static_cast<size_t>(std::max(0, line->text->byteLength()))};
}

// The line's text without the blanks and tabs at either end.
std::string_view trimmedTextOf(const QdDocxRunTextLine* line) {
    const std::string_view text = textOf(line);
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

int32_t characterCount(const QdDocxRunTextLine* line) {
    return line->text ? line->text->length() : 0;
}

// Characters of UTF-8 text, as a string counts them.
int32_t characterCount(std::string_view text) {
    return CountUtf8Chars(std::string(text).c_str());
}

size_t characterBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return lead >= 0xC0 ? 2 : 1;
}

std::string_view firstCharacter(std::string_view text) {
    if (text.empty()) return {};
    return text.substr(0, std::min(characterBytes(static_cast<unsigned char>(text[0])), text.size()));
}

std::string_view lastCharacter(std::string_view text) {
    if (text.empty()) return {};
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return text.substr(start);
}

// Any character of `marks` (UTF-8) stands in the text.
bool containsAnyOf(std::string_view text, std::string_view marks) {
    for (size_t i = 0; i < marks.size();) {
        std::string_view mark = firstCharacter(marks.substr(i));
        if (text.find(mark) != std::string_view::npos) return true;
        i += mark.size();
    }
    return false;
}

bool endsWithColon(const QdDocxRunTextLine* line) {
    std::string_view last = lastCharacter(textOf(line));
    return last == ":" || last == "：";
}

// A table-of-contents or leader line: rows of dots.
bool hasLeaderDots(const QdDocxRunTextLine* line, bool withEllipsis) {
    std::string_view text = textOf(line);
    int32_t count = characterCount(line);
    return (count >= 4 && text.find("....") != std::string_view::npos) ||
           (count >= 8 && text.find("····") != std::string_view::npos) ||
           (withEllipsis && count >= 3 && text.find("…") != std::string_view::npos);
}

// The widest gap between neighbouring runs of a line of three or more runs.
float widestRunGap(const QdDocxRunTextLine* line) {
    if (!line->runs || line->runs->count() <= 2) return 0;
    float widest = 0;
    for (int32_t i = 1; i < line->runs->count(); ++i) {
        auto* before = static_cast<QdDocxRun*>(line->runs->objectAtIndex(i - 1));
        auto* after = static_cast<QdDocxRun*>(line->runs->objectAtIndex(i));
        widest = std::max(widest, after->leftX() - before->rightX());
    }
    return widest;
}

// The line opens with a lower-case letter: it goes on with a sentence, and
// starts no paragraph.
bool opensLowerCase(const QdDocxRunTextLine* line) {
    const std::string_view text = trimmedTextOf(line);
    return !text.empty() && std::islower(static_cast<unsigned char>(text.front())) != 0;
}

// The column wrapped `line` before `next`. In a justified column the line
// was stretched to the right edge; a last line stops short of it. Else the
// line reaches near the edge, and the first word of the next line, at the
// next line's mean character width and after a blank, would have run past
// it: a line the writer ended by choice leaves room for that word. A next
// line without a blank, as one of Chinese text, tells nothing.
bool wrappedBefore(const QdDocxRunTextLine* line, const QdDocxRunTextLine* next, const QdDocxColumnLines* column) {
    if (!column) return false;
    const std::string_view text = trimmedTextOf(next);
    const size_t blank = text.find_first_of(" \t");
    const int32_t count = characterCount(next);
    if (blank == std::string_view::npos || count <= 0) return false;
    const float width = column->rightEdge() - column->leftEdge();
    const float end = line->box.x + line->box.width;
    if (column->isJustified()) return column->reachesRightEdge(end);
    if (end < column->rightEdge() - kWrappedReach * width) return false;
    const float meanWidth = next->box.width / static_cast<float>(count);
    const float firstWord = static_cast<float>(characterCount(text.substr(0, blank)) + 1) * meanWidth;
    return end + firstWord > column->rightEdge();
}

// A line ending in a colon ends its paragraph, as a heading or the lead-in
// of a list does, unless the line below goes on with the sentence: it opens
// in lower case, or the column wrapped the colon's line before it.
bool endsAtColon(const QdDocxRunTextLine* line, const QdDocxParagraph* below, const QdDocxColumnLines* column) {
    if (!endsWithColon(line)) return false;
    const QdDocxRunTextLine* next = below ? firstLineOf(below) : nullptr;
    return !next || !(opensLowerCase(next) || wrappedBefore(line, next, column));
}

// The first paragraph cannot take the next one, `below`: no text to
// continue, a table row, a leader line or a heading ending in a colon.
bool standsAlone(const QdDocxParagraph* paragraph, const QdDocxParagraph* below, const QdDocxColumnLines* column) {
    const QdDocxRunTextLine* line = firstLineOf(paragraph);
    if (!line || characterCount(line) < 2) return true;
    float gap = widestRunGap(line);
    if (gap > 3.7f * line->box.height || gap > 120.0f) return true;
    return hasLeaderDots(line, false) || endsAtColon(line, below, column);
}

// The widest tab a line that continues a paragraph may hold.
float wideTabLimit(const QdDocxParagraph* paragraph) {
    float height = paragraph->textRect.height;
    return height > 24.0f ? 2.0f * height : 24.0f;
}

// Two or more gaps of one width: the stretched blanks of a justified line
// in a narrow column, not tabs, however wide.
bool stretchedAlike(const QdArray* tabs) {
    if (tabs->count() < 2) return false;
    float narrowest = std::numeric_limits<float>::max();
    float widest = 0;
    for (QdObject* tab : *tabs) {
        narrowest = std::min(narrowest, static_cast<QdDocxRunTab*>(tab)->width);
        widest = std::max(widest, static_cast<QdDocxRunTab*>(tab)->width);
    }
    return widest - narrowest <= kSameStretch;
}

bool hasWideTab(const QdDocxParagraph* paragraph) {
    const float limit = wideTabLimit(paragraph);
    QdRef<QdArray> tabs = paragraph->tabRuns();
    if (stretchedAlike(tabs.get())) return false;
    return std::any_of(tabs->begin(), tabs->end(),
                       [limit](QdObject* tab) { return static_cast<QdDocxRunTab*>(tab)->width > limit; });
}

// The paragraph holds a tab that ends where a wide tab of the head of the
// run ends: rows of a table without rules, set at the same tab stops. A
// wrapped line starts at its paragraph's indent, never after a tab there.
bool tabsAtStopsOf(const QdDocxParagraph* paragraph, const QdDocxParagraph* head) {
    QdRef<QdArray> headTabs = head->tabRuns();
    QdRef<QdArray> tabs = paragraph->tabRuns();
    const float limit = wideTabLimit(head);
    for (QdObject* item : *headTabs) {
        const auto* stop = static_cast<QdDocxRunTab*>(item);
        if (!(stop->width > limit)) continue;
        if (std::any_of(tabs->begin(), tabs->end(), [stop](QdObject* tab) {
                return std::fabs(static_cast<QdDocxRunTab*>(tab)->position - stop->position) <= kSameTabStop;
            })) {
            return true;
        }
    }
    return false;
}

bool sharesRunSize(const QdDocxParagraph* paragraph, const QdDocxParagraph* previous) {
    QdRef<QdArray> runs = paragraph->allLineRuns();
    QdRef<QdArray> previousRuns = previous->allLineRuns();
    for (QdObject* run : *runs) {
        float size = static_cast<QdDocxRun*>(run)->runProperties.size;
        for (QdObject* other : *previousRuns) {
            if (std::fabs(size - static_cast<QdDocxRun*>(other)->runProperties.size) < 1.0f) return true;
        }
    }
    return false;
}

float rightOf(QdRect box) {
    return box.x + box.width;
}
float centreOf(QdRect box) {
    return box.x + box.width / 2.0f;
}

// The alignment of the first two lines of a run.
int32_t alignmentOfTwoLines(const QdDocxRunTextLine* a, const QdDocxRunTextLine* b, QdRect area) {
    float tolerance = std::max(1.0f, a->box.height / 10.0f);
    bool left = std::fabs(a->box.x - b->box.x) < tolerance;
    bool right = std::fabs(rightOf(a->box) - rightOf(b->box)) < tolerance;
    if (left) return right ? 3 : 0;
    if (right) {
        if (a->box.x <= b->box.x) return 1;
        return a->box.x < centreOf(area) ? 0 : 1;
    }
    return std::fabs(centreOf(a->box) - centreOf(b->box)) < tolerance ? 2 : 0;
}

// The line lies where a line of the run with that alignment belongs.
bool placedLikeRun(const QdDocxRunTextLine* line, const QdDocxRunTextLine* reference, int32_t alignment,
                   int32_t index) {
    float tolerance = std::max(1.0f, reference->box.height / 10.0f);
    switch (alignment) {
        case 0:
        case 3:
        case 4:
            if (index == 1) return std::fabs(reference->box.x - line->box.x) <= 4.1f * line->box.height;
            return std::fabs(line->box.x - reference->box.x) <= tolerance;
        case 1:
            if (index >= 2 && rightOf(line->box) - rightOf(reference->box) > tolerance) return false;
            return rightOf(reference->box) - rightOf(line->box) <= tolerance;
        case 2:
            return std::fabs(centreOf(line->box) - centreOf(reference->box)) <= tolerance;
        default:
            return true;
    }
}

// The alignment of the first lines of two or more paragraphs.
int32_t alignmentOfRun(const QdArray* paragraphs) {
    if (paragraphs->count() == 2) {
        const QdDocxParagraph* first = paragraphAt(paragraphs, 0);
        return alignmentOfTwoLines(firstLineOf(first), firstLineOf(paragraphAt(paragraphs, 1)), first->areaRect);
    }
    return paragraphs->count() == 3 ? alignmentOfThreeParagraphs(paragraphs) : alignmentOfParagraphRun(paragraphs);
}

// The state of the run while paragraphs are added to it.
struct RunState {
    QdRef<QdArray> run;
    int32_t alignment = 0;
    float pitch = 0;
    QdDocxRunTextLine* reference = nullptr;
    QdDocxParagraph* previous = nullptr;
    // The first line of the run and the list marker it starts with, if any.
    const QdDocxRunTextLine* first = nullptr;
    QdListMarker item;
    // The width of that marker and the blank after it: where the item's
    // text starts at the least.
    float markerWidth = 0;
    // The whole column the run stands in, when known.
    const QdDocxColumnLines* column = nullptr;
};

// The line opens with a raised mark of a few characters before its text,
// as a footnote opens with its number: a word processor never starts a
// wrapped line with a raised mark, which clings to the word before it.
bool opensWithRaisedMark(const QdDocxRunTextLine* line) {
    if (!line->runs || line->runs->count() < 2) return false;
    const auto* first = dynamic_cast<const QdDocxRunText*>(line->runs->objectAtIndex(0));
    if (!first || !first->text() || first->runProperties.verticalAlign != kSuperscript) return false;
    const std::string text(first->text()->UTF8String(), static_cast<size_t>(first->text()->byteLength()));
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return false;
    const size_t blanks = begin + text.size() - 1 - text.find_last_not_of(' ');
    return first->characterCount() - static_cast<int32_t>(blanks) <= kLongestMark;
}

// The line opens with a number set close against a capitalised word, as a
// footnote's own text opens with its plain number ("2Fugiat"): after a line
// that ends a sentence it starts a note of its own. Running text puts a
// blank after a number.
bool opensWithCloseSetNumber(const QdDocxRunTextLine* line) {
    const std::string_view text = trimmedTextOf(line);
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 0 || digits > static_cast<size_t>(kLongestMark) || text.size() < digits + 2) return false;
    return std::isupper(static_cast<unsigned char>(text[digits])) != 0 &&
           std::islower(static_cast<unsigned char>(text[digits + 1])) != 0;
}

// The enumerator a line opens with when it is set close against a capital
// ("10.Of"), as an office suite sets a number wider than its item's indent;
// kind None for any other text.
QdListMarker closeSetEnumeratorOf(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const size_t digits = text.find_first_not_of("0123456789", start);
    if (digits == start || digits == std::string_view::npos || digits + 1 >= text.size()) return {};
    if ((text[digits] != '.' && text[digits] != ')') ||
        std::isupper(static_cast<unsigned char>(text[digits + 1])) == 0) {
        return {};
    }
    return listMarkerOf(std::string(text.substr(0, digits + 1)) + " ");
}

// The list marker of a run's first line, set apart from its text or close.
QdListMarker itemMarkerOf(std::string_view text) {
    const QdListMarker marker = listMarkerOf(text);
    return marker.isMarker() ? marker : closeSetEnumeratorOf(text);
}

// The line starts a new list item. A bullet sign does wherever it stands,
// and so does a bullet drawn beside it; a dash or an enumerator only after
// a line that ends a sentence or after the item it follows, since a wrapped
// line of running text may start with a number ("in" / "1998. The ...") or
// a dash.
bool startsListItem(const QdDocxRunTextLine* line, const RunState& state) {
    if (line->followsDrawnBullet || opensWithRaisedMark(line)) return true;
    if (line->runs && line->runs->count() > 0 &&
        static_cast<QdDocxRun*>(line->runs->objectAtIndex(0))->runProperties.symbolFont) {
        return true;
    }
    std::string_view text = textOf(line);
    if (containsAnyOf(text, kBulletMarks) || containsAnyOf(text, kBoxMarks)) return true;
    if (isListSign(firstCodePoint(text)) || text.substr(0, 2) == "o ") return true;
    QdListMarker marker = listMarkerOf(text);
    if (!marker.isMarker()) {
        if (followsMarker(closeSetEnumeratorOf(text), state.item)) return true;
        return opensWithCloseSetNumber(line) && endsSentence(textOf(state.reference));
    }
    return marker.isCertain() || endsSentence(textOf(state.reference)) || followsMarker(marker, state.item);
}

// How far apart two left edges may be and still line up.
float itemTolerance(const RunState& state) {
    return std::max(1.0f, state.first->box.height / 10.0f);
}

// The second line of a list item may hang below the item's text: past the
// marker and its blank, as far as a first line may be indented.
bool hangsBelowItem(const QdDocxRunTextLine* line, const RunState& state) {
    if (!state.item.isMarker()) return false;
    float indent = line->box.x - state.first->box.x;
    float tolerance = itemTolerance(state);
    return indent > std::max(tolerance, state.markerWidth - tolerance) && indent <= 4.1f * line->box.height;
}

// The line is none of the item the run started with: it stands left of the
// item's marker, or it would be the item's second line but stands neither
// under the marker nor past it (as the indented first line of the next
// paragraph does).
bool leavesItem(const QdDocxRunTextLine* line, const RunState& state, int32_t index) {
    if (!state.item.isMarker()) return false;
    float indent = line->box.x - state.first->box.x;
    float tolerance = itemTolerance(state);
    if (indent < -tolerance) return true;
    return index == 1 && indent > tolerance && !hangsBelowItem(line, state);
}

// The second line of a run of two stands nearer the line of the same height
// below it than the first line stands above it: it starts the paragraph
// below rather than ending the first one, which is set apart by the
// paragraph spacing.
bool standsNearerToNext(const QdArray* paragraphs, const RunState& state) {
    if (state.run->count() != 2 || paragraphs->count() < 3) return false;
    const QdDocxParagraph* next = asParagraph(paragraphs->objectAtIndex(2));
    const QdDocxRunTextLine* below = next ? firstLineOf(next) : nullptr;
    const QdDocxRunTextLine* line = state.reference;
    if (!below || !(std::fabs(below->box.height - line->box.height) <= 0.2f * line->box.height)) return false;
    return std::fabs(below->baseline - line->baseline) + 2.0f < state.pitch;
}

// Every text run of the line is set in a font of one width.
bool isFixedPitch(const QdDocxRunTextLine* line) {
    if (!line->runs || line->runs->count() == 0) return false;
    for (QdObject* item : *line->runs) {
        const auto* run = dynamic_cast<const QdDocxRunText*>(item);
        if (run && !run->runProperties.fixedPitch) return false;
    }
    return true;
}

// Lines set in one width keep the writer's line ends, as code and typed
// listings do, unless the line above reaches near the column's right edge,
// where the column wrapped it.
bool keepsItsLineEnds(const QdDocxRunTextLine* line, const RunState& state) {
    const QdDocxColumnLines* column = state.column;
    if (!column || !isFixedPitch(line) || !isFixedPitch(state.reference)) return false;
    const QdRect above = state.reference->box;
    return above.x + above.width < column->rightEdge() - kWrappedReach * (column->rightEdge() - column->leftEdge());
}

// The text holds a character of a script written without blanks (CJK).
bool holdsTextWithoutBlanks(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const std::string_view c = firstCharacter(text.substr(i));
        if (c.empty()) break;
        if (isWrittenWithoutBlanks(firstCodePoint(c))) return true;
        i += c.size();
    }
    return false;
}

// The line's words are parted by no-break spaces alone, two or more of
// them, as a browser prints preformatted text: no word processor wrapped
// such a line, which ends where its writer broke it.
bool partsWordsWithNoBreakSpaces(const QdDocxRunTextLine* line) {
    constexpr std::string_view kNoBreakSpace = "\u00A0";
    std::string_view text = trimmedTextOf(line);
    if (text.find_first_of(" \t") != std::string_view::npos) return false;
    while (text.starts_with(kNoBreakSpace)) text.remove_prefix(kNoBreakSpace.size());
    while (text.ends_with(kNoBreakSpace)) text.remove_suffix(kNoBreakSpace.size());
    int32_t parts = 0;
    for (size_t at = text.find(kNoBreakSpace); at != std::string_view::npos;
         at = text.find(kNoBreakSpace, at + kNoBreakSpace.size())) {
        ++parts;
    }
    return parts >= kLeastNoBreakSpaces;
}

// The line holds one word: no blank stands between its first and last
// characters. A script written without blanks sets a sentence the same
// way, so a line of it is one word only when it is as short as a label.
bool isOneWord(const QdDocxRunTextLine* line) {
    const std::string_view text = trimmedTextOf(line);
    if (text.empty() || text.find_first_of(" \t") != std::string_view::npos) return false;
    return characterCount(text) <= kLongestLabelWithoutBlanks || !holdsTextWithoutBlanks(text);
}

// Lines of one word each, set further apart than a wrapped paragraph's
// lines stand, are labels or items one under another, as a form's field
// names are: a column narrow enough to wrap after every word sets its lines
// close.
bool standsApartAsLabels(const QdDocxRunTextLine* line, const QdDocxRunTextLine* above) {
    if (!isOneWord(line) || !isOneWord(above)) return false;
    return std::fabs(line->baseline - above->baseline) > kLabelSpacing * above->box.height;
}

// The text run of the line that holds most of its characters: the line's
// body text, as against a raised or lowered figure.
const QdDocxRun* bodyRunOf(const QdDocxRunTextLine* line) {
    const QdDocxRun* body = nullptr;
    int32_t most = 0;
    if (!line->runs) return body;
    for (QdObject* item : *line->runs) {
        const auto* run = dynamic_cast<const QdDocxRunText*>(item);
        const int32_t count = run && run->text() ? run->text()->length() : 0;
        if (count > most) {
            most = count;
            body = run;
        }
    }
    return body;
}

// The baseline of the line's body text. The line's own baseline is the
// lowest of its runs', which a lowered figure moves down, so that the
// line would stand further from the line above than its paragraph's pitch.
float bodyBaselineOf(const QdDocxRunTextLine* line) {
    const QdDocxRun* body = bodyRunOf(line);
    return body ? body->baselineY() : line->baseline;
}

// Whether the paragraph at `index` continues the run; `alignment` is set
// to the run's alignment with it.
bool continuesRun(const RunState& state, QdDocxParagraph* paragraph, int32_t index, float& pitch, int32_t& alignment) {
    const QdDocxRunTextLine* line = firstLineOf(paragraph);
    if (!line || hasWideTab(paragraph) || tabsAtStopsOf(paragraph, asParagraph(state.run->objectAtIndex(0)))) {
        return false;
    }
    const QdDocxRunTextLine* reference = state.reference;
    if (!(std::fabs(line->box.height - reference->box.height) <= 0.2f * reference->box.height)) return false;
    if (startsListItem(line, state) || leavesItem(line, state, index) || hasLeaderDots(line, true)) return false;
    if (keepsItsLineEnds(line, state) || standsApartAsLabels(line, reference) ||
        partsWordsWithNoBreakSpaces(reference)) {
        return false;
    }
    if (!sharesRunSize(paragraph, state.previous)) return false;
    const float gap = std::fabs(bodyBaselineOf(line) - bodyBaselineOf(reference));
    pitch = index == 1 ? gap : state.pitch;
    if (index >= 2 && !(std::fabs(gap - pitch) <= kPitchTolerance)) return false;
    QdRef<QdArray> trial = arrayWith(state.run.get(), paragraph);
    if (pitch > 0 && !pitchIsConsistent(trial.get(), pitch)) return false;
    alignment = alignmentOfRun(trial.get());
    if (!wrapsLikeOneParagraph(trial.get(), alignment)) {
        // A first line indented (or hanging) by about as much as it ends
        // short of (or past) the lines below it looks centred with them; when
        // the lines do not wrap like centred text they are read as a
        // left-aligned paragraph.
        if (alignment != 2 || !(std::fabs(state.first->box.x - line->box.x) > itemTolerance(state))) return false;
        alignment = 0;
        if (!wrapsLikeOneParagraph(trial.get(), alignment)) return false;
    }
    return placedLikeRun(line, reference, alignment, index);
}

bool isPunctuation(std::string_view c, const QdCharacterSet* punctuation) {
    return strstr(punctuation->members, std::string(c).c_str()) != nullptr;
}

// Full-width Latin on both sides of the seam, in a line that puts blanks
// between its words: English set in full-width forms, whose line ended
// between two words.
bool endsAmongFullWidthWords(std::string_view lineText, std::string_view last, std::string_view first) {
    if (!isFullWidthLatin(firstCodePoint(last)) || !isFullWidthLatin(firstCodePoint(first))) return false;
    return lineText.find(' ') != std::string_view::npos;
}

// Where two lines meet a blank goes between them, unless either side is
// text written without blanks (CJK) or there is one already. Other
// multi-byte letters (accented Latin, Greek, Cyrillic) take a blank.
bool seamNeedsBlank(const QdDocxRunTextLine* line, const QdDocxRunTextLine* next, const QdCharacterSet* punctuation) {
    std::string_view lineText = textOf(line);
    std::string_view nextText = textOf(next);
    std::string_view last = lastCharacter(lineText);
    std::string_view first = firstCharacter(nextText);
    if (endsAmongFullWidthWords(trimmedTextOf(line), last, first)) return true;
    auto joinsWithoutBlank = [punctuation](std::string_view c) {
        return c.size() > 1 && !isPunctuation(c, punctuation) && isWrittenWithoutBlanks(firstCodePoint(c));
    };
    if (joinsWithoutBlank(last) || joinsWithoutBlank(first)) return false;
    auto isBlank = [](std::string_view c) { return c.size() == 1 && strchr(" \t\n\r\v\f", c[0]); };
    return !isBlank(last) && !isBlank(first);
}

// A word processor breaks no line before a closing bracket, a slash or
// most stops, not even after a blank: where the PDF starts a line with one
// (a listing's "// comment" under a comment), the line before would run on
// into it and wrap a word early. The seam gets a break that shows nothing.
bool startsWithNoBreakBefore(const QdDocxRunTextLine* next) {
    const std::string_view first = firstCharacter(textOf(next));
    return first.size() == 1 && first[0] != '\0' && strchr(")]}!?,.:;/", first[0]) != nullptr;
}

// Korean joins no blank where two lines meet (the line may end inside a
// word), yet a word processor breaks Hangul only at blanks: the seam gets a
// break that shows nothing, or the line would run on into the next one's
// first word and wrap where the page does not.
bool seamNeedsHangulBreak(const QdDocxRunTextLine* line, const QdDocxRunTextLine* next) {
    const char32_t last = firstCodePoint(lastCharacter(textOf(line)));
    const char32_t first = firstCodePoint(firstCharacter(textOf(next)));
    auto isBlank = [](char32_t c) { return c == 0 || c == ' ' || c == '\t'; };
    return (isHangul(last) || isHangul(first)) && !isBlank(last) && !isBlank(first);
}

float floorToTwentieths(float points) {
    return std::floor(points * 20.0f) / 20.0f;
}

void placeJoinedIndents(QdDocxParagraph* joined, const QdArray* paragraphs, int32_t alignment) {
    if (alignment < 0 || alignment > 4) return;
    QdDocxParagraphProperties& properties = joined->paragraphProperties;
    if (alignment == 2) {
        float smallest = paragraphAt(paragraphs, 0)->paragraphProperties.leftIndent;
        for (QdObject* item : *paragraphs) {
            smallest = std::min(smallest, static_cast<QdDocxParagraph*>(item)->paragraphProperties.leftIndent);
        }
        properties.leftIndent = std::max(0.0f, smallest);
        properties.firstLineIndent = 0;
    } else {
        float smallest = paragraphAt(paragraphs, 1)->paragraphProperties.leftIndent;
        for (int32_t i = 2; i < paragraphs->count(); ++i) {
            smallest = std::min(smallest, paragraphAt(paragraphs, i)->paragraphProperties.leftIndent);
        }
        properties.leftIndent = std::max(0.0f, floorToTwentieths(smallest));
        properties.firstLineIndent =
            floorToTwentieths(paragraphAt(paragraphs, 0)->paragraphProperties.leftIndent - properties.leftIndent);
    }
    float textRight = rightOf(joined->textRect) + 3.0f;
    float areaRight = rightOf(joined->areaRect);
    if (areaRight > textRight) properties.rightIndent = std::max(0.0f, floorToTwentieths(areaRight - textRight));
}

// Most lines but the last of a justified run end together. Two of the
// three lines the alignment is read from may end together by chance in
// ragged text, which the word processor would then spread to full lines.
bool linesEndTogether(const QdArray* run) {
    const int32_t full = run->count() - 1;
    float right = -std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < full; ++i) right = std::max(right, rightOf(firstLineOf(paragraphAt(run, i))->box));
    int32_t together = 0;
    for (int32_t i = 0; i < full; ++i) {
        const QdDocxRunTextLine* line = firstLineOf(paragraphAt(run, i));
        const float tolerance = std::max(1.0f, line->box.height / 10.0f);
        if (right - rightOf(line->box) <= tolerance) ++together;
    }
    return 2 * together >= full;
}

}  // namespace

// The lines open in the same weight.
bool openAlike(const QdDocxRunTextLine* a, const QdDocxRunTextLine* b) {
    if (!a->runs || !b->runs || a->runs->count() == 0 || b->runs->count() == 0) return false;
    return static_cast<QdDocxRun*>(a->runs->objectAtIndex(0))->runProperties.bold ==
           static_cast<QdDocxRun*>(b->runs->objectAtIndex(0))->runProperties.bold;
}

// The second line of a run of two hangs under a first line the column
// wrapped, and ends well short of the column's edge: the last line of an
// entry set with a hanging indent, as a bibliography's, rather than the
// indented first line of the paragraph below, which runs on to the edge.
// The two stand at the pitch the column's lines of their height keep, so
// that the column's edge is not the pair's own.
bool hangsUnderWrappedLine(const RunState& state) {
    const QdDocxColumnLines* column = state.column;
    if (state.alignment == kCentredRun || state.alignment == kRightAlignedRun || !column) return false;
    const float pitch = column->pitchFor(state.first->box.height);
    if (!(pitch > 0) || !(std::fabs(state.pitch - pitch) <= kPitchTolerance)) return false;
    if (!wrappedBefore(state.first, state.reference, column)) return false;
    const QdRect second = state.reference->box;
    const float width = column->rightEdge() - column->leftEdge();
    return second.x + second.width < column->rightEdge() - kWrappedReach * width;
}

// The second line of a run of two starts further in than the first, as the
// indented first line of a paragraph below does, and not below a list
// item's text nor hanging under a wrapped first line. A centred or
// right-aligned pair set alike starts its shorter last line further in by
// its alignment alone; a title over a subtitle of another weight stays two
// paragraphs.
bool indentsFurther(const RunState& state, const QdDocxParagraph* first) {
    if ((state.alignment == kCentredRun || state.alignment == kRightAlignedRun) &&
        openAlike(state.first, state.reference)) {
        return false;
    }
    const float indent = paragraphAt(state.run.get(), 1)->paragraphProperties.leftIndent;
    return indent - first->paragraphProperties.leftIndent > 1.0f && !hangsBelowItem(state.reference, state) &&
           !hangsUnderWrappedLine(state);
}

// A run of two lines set further apart than the column's wrapped lines of
// their height: two one-line paragraphs and the spacing between them, as
// two centred sentences under each other.
bool spacedWiderThanColumn(const RunState& state, const QdDocxColumnLines* column) {
    if (!column || state.run->count() != 2) return false;
    const float pitch = column->pitchFor(state.first->box.height);
    return pitch > 0 && state.pitch > pitch + kPitchTolerance;
}

QdRef<QdArray> mergeLinesIntoParagraphs(const QdArray* paragraphs, int32_t* alignmentOut,
                                        const QdDocxColumnLines* column) {
    RunState state;
    state.run = newArray();
    if (!paragraphs || paragraphs->count() == 0) return state.run;
    QdDocxParagraph* first = asParagraph(paragraphs->objectAtIndex(0));
    state.run->addObject(paragraphs->objectAtIndex(0));
    if (paragraphs->count() < 2 || !first || standsAlone(first, asParagraph(paragraphs->objectAtIndex(1)), column)) {
        return state.run;
    }

    state.alignment = first->paragraphProperties.alignment;
    state.column = column;
    state.reference = firstLineOf(first);
    state.previous = first;
    state.first = state.reference;
    state.item = itemMarkerOf(textOf(state.first));
    if (state.item.isMarker()) {
        std::string marker(textOf(state.first).substr(0, state.item.length));
        marker.erase(0, std::min(marker.size(), marker.find_first_not_of(" \t")));
        state.markerWidth = state.first->widthOfString(makeOwnedString(marker + " ").get());
    }
    for (int32_t i = 1; i < paragraphs->count(); ++i) {
        QdDocxParagraph* paragraph = asParagraph(paragraphs->objectAtIndex(i));
        float pitch = 0;
        int32_t alignment = 0;
        if (!paragraph || !continuesRun(state, paragraph, i, pitch, alignment)) break;
        state.run->addObject(paragraph);
        state.pitch = pitch;
        state.alignment = alignment;
        state.reference = firstLineOf(paragraph);
        state.previous = paragraph;
        const QdDocxParagraph* below =
            i + 1 < paragraphs->count() ? asParagraph(paragraphs->objectAtIndex(i + 1)) : nullptr;
        if (endsAtColon(state.reference, below, column)) break;
    }
    if (state.alignment == kJustifiedRun && state.run->count() >= kLeastLinesToJudgeEdges &&
        !linesEndTogether(state.run.get())) {
        state.alignment = 0;
    }
    if (state.run->count() == 2 && (indentsFurther(state, first) || standsNearerToNext(paragraphs, state) ||
                                    spacedWiderThanColumn(state, column))) {
        state.run->removeObjectAtIndex(1, false);
    }
    if (state.run->count() > 1 && alignmentOut) *alignmentOut = state.alignment;
    return state.run;
}

QdRef<QdDocxParagraph> joinParagraphs(const QdArray* paragraphs, int32_t alignment) {
    if (!paragraphs || paragraphs->count() == 0) return QdRef<QdDocxParagraph>();
    QdDocxParagraph* first = paragraphAt(paragraphs, 0);
    if (paragraphs->count() == 1) return QdRef<QdDocxParagraph>::retain(first);
    QdDocxParagraph* last = paragraphAt(paragraphs, paragraphs->count() - 1);

    QdRef<QdArray> lines = newArray();
    float total = 0;
    uint8_t columnBreak = 0;
    for (QdObject* item : *paragraphs) {
        auto* paragraph = static_cast<QdDocxParagraph*>(item);
        if (paragraph->lines) lines->addObjectsFromArray(paragraph->lines.get());
        total += paragraph->spaceAbove + paragraph->contentHeight + paragraph->spaceBelow;
        if (paragraph->columnBreakBefore) columnBreak = 1;
    }
    const QdCharacterSet* punctuation = QdCharacterSet::punctuationCharacterSet();
    for (int32_t i = 1; i < lines->count(); ++i) {
        auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(i - 1));
        auto* next = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(i));
        if (seamNeedsBlank(line, next, punctuation)) {
            line->appendSpaceToLastRun();
            if (startsWithNoBreakBefore(next)) line->appendBreakOpportunityToLastRun();
        } else if (seamNeedsHangulBreak(line, next) || startsWithNoBreakBefore(next)) {
            line->appendBreakOpportunityToLastRun();
        }
    }

    QdRef<QdDocxParagraph> joined = QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(first->spaceAbove, total - first->spaceAbove - last->spaceBelow, lines.get(),
                            last->spaceBelow, alignment, first->sectionProperties, first->areaRect));
    joined->columnBreakBefore = columnBreak;
    joined->runProperties = first->runProperties;
    placeJoinedIndents(joined.get(), paragraphs, alignment);
    joined->sectionProperties = first->sectionProperties;
    return joined;
}

int32_t alignmentOfParagraphRun(const QdArray* paragraphs) {
    if (!paragraphs || paragraphs->count() < 3) return 0;
    QdRef<QdArray> three = newArray();
    three->addObject(paragraphs->objectAtIndex(0));
    three->addObject(paragraphs->objectAtIndex(1));
    three->addObject(paragraphs->objectAtIndex(paragraphs->count() - 1));
    return alignmentOfThreeParagraphs(three.get());
}

bool pitchIsConsistent(const QdArray* paragraphs, float pitch) {
    if (!paragraphs) return false;
    float heights = 0;
    for (QdObject* item : *paragraphs) {
        auto* paragraph = static_cast<QdDocxParagraph*>(item);
        heights += paragraph->spaceAbove + paragraph->contentHeight + paragraph->spaceBelow;
    }
    float slack = 0.3f * pitch + heights - static_cast<float>(paragraphs->count()) * pitch;
    return slack > std::min(-pitch / 5.0f, -1.0f);
}

QdDocxColumnLines::QdDocxColumnLines(const QdArray* paragraphs) {
    if (!paragraphs) return;
    std::vector<HeightPitch> pairs;
    const QdDocxRunTextLine* above = nullptr;
    bool first = true;
    for (QdObject* item : *paragraphs) {
        const QdDocxParagraph* paragraph = asParagraph(item);
        const QdDocxRunTextLine* line = paragraph ? firstLineOf(paragraph) : nullptr;
        if (line) {
            left_ = first ? line->box.x : std::min(left_, line->box.x);
            right_ = first ? line->box.x + line->box.width : std::max(right_, line->box.x + line->box.width);
            first = false;
        }
        if (line && above && std::fabs(line->box.height - above->box.height) <= kSameHeight * above->box.height) {
            const float gap = line->baseline - above->baseline;
            if (gap >= kLeastPitch * line->box.height && gap <= kMostPitch * line->box.height) {
                pairs.push_back({line->box.height, gap});
            }
        }
        above = line;
    }
    countLinesAtRightEdge(paragraphs);
    std::sort(pairs.begin(), pairs.end(), [](const HeightPitch& a, const HeightPitch& b) {
        return a.height != b.height ? a.height < b.height : a.pitch < b.pitch;
    });
    for (size_t start = 0; start < pairs.size();) {
        size_t end = start;
        while (end < pairs.size() && pairs[end].height <= pairs[start].height * (1 + kSameHeight)) ++end;
        std::vector<float> gaps;
        for (size_t i = start; i < end; ++i) gaps.push_back(pairs[i].pitch);
        std::sort(gaps.begin(), gaps.end());
        for (size_t i = 0; i + 1 < gaps.size(); ++i) {
            if (gaps[i + 1] - gaps[i] <= kSharedPitch) {
                pitches_.push_back({pairs[start].height, gaps[i + 1]});
                break;
            }
        }
        start = end;
    }
}

void QdDocxColumnLines::countLinesAtRightEdge(const QdArray* paragraphs) {
    int32_t lines = 0;
    int32_t atEdge = 0;
    for (QdObject* item : *paragraphs) {
        const QdDocxParagraph* paragraph = asParagraph(item);
        const QdDocxRunTextLine* line = paragraph ? firstLineOf(paragraph) : nullptr;
        if (!line) continue;
        ++lines;
        if (reachesRightEdge(line->box.x + line->box.width)) ++atEdge;
    }
    justified_ = atEdge >= kLeastLinesToJudgeEdges && 2 * atEdge >= lines;
}

bool QdDocxColumnLines::reachesRightEdge(float end) const {
    return end >= right_ - kEdgeTolerance;
}

float QdDocxColumnLines::pitchFor(float height) const {
    for (const HeightPitch& entry : pitches_) {
        if (std::fabs(entry.height - height) <= kSameHeight * height) return entry.pitch;
    }
    return 0;
}
