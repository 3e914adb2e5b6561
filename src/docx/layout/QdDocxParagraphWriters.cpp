// The paragraph's writers. Just before writing, the measured rectangles of
// the paragraph become indents and alignment, the difference between each
// line and the widest one is spread over the letter spacing of the line's
// runs, and WordprocessingML gets its automatic spacing flags. What the
// writers change on the paragraph's own runs stays changed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxHTMLLinePlacement.h"
#include "docx/model/QdDocxRunCSS.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"

namespace {

// A pitch this small would be written as 0 twentieths of a point, which
// WordprocessingML does not read as an exact height.
constexpr float kSmallestExactPitch = 0.05f;
// Lines of text are written at least this tall, so that their glyphs are not
// cut off.
constexpr float kSmallestTextPitch = 5.0f;
// A word processor condenses a character by at most this share of its size
// and ignores the letter spacing past it.
constexpr float kMostCondensingShareOfSize = 1.0f / 6.0f;
// The narrowest text scale a word processor reads, percent.
constexpr float kNarrowestTextScale = 1.0f;
// Below this room between a wrapped paragraph's longest line and the
// tightest word it wrapped, the measure cannot tell them apart.
constexpr float kLeastWrapRoom = 1.0f;
constexpr int32_t kLeftAligned = 0;
constexpr int32_t kRightAligned = 1;
constexpr int32_t kJustified = 3;

float rightEdge(QdRect rect) {
    return std::max(rect.x, rect.x + rect.width);
}
float leftEdge(QdRect rect) {
    return std::min(rect.x, rect.x + rect.width);
}

bool isTabRun(const QdObject* run) {
    return run->isMemberOfClass(typeid(QdDocxRunTab));
}

int32_t paragraphMarginMode(const QdPDF2WordOptions* options) {
    return options ? options->paragraphMarginMode : 0;
}

int32_t layoutModeOf(const QdPDF2WordOptions* options) {
    return options ? options->layoutMode : 0;
}

// How many points the indents may lose to the trimming of G4: one per 5
// points of the text size, between 1 and 6.
int32_t indentTrimBudget(float size) {
    float steps = std::roundf(size / 5.0f);
    if (!std::isfinite(steps)) return 1;
    return static_cast<int32_t>(std::clamp(steps, 1.0f, 6.0f));
}

// The share of a line's shortfall against the text box that its runs'
// letter spacing takes up.
float lineSlack(int32_t alignment, const QdDocxRunTextLine* line, QdRect textBox) {
    float slack;
    if (alignment == 1) {
        slack = 0;
    } else if (alignment == 2) {
        slack = line->box.width - textBox.width;
    } else {
        slack = rightEdge(line->box) - rightEdge(textBox);
    }
    float height = line->height;
    if (slack < -height) return std::min(4.0f, height * 0.25f);
    if (slack >= -height * 0.25f) return -std::min(4.0f, slack * 0.5f);
    return slack;
}

void removeTabRuns(QdArray* group) {
    QdRef<QdArray> tabs = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* run : *group) {
        if (isTabRun(run)) tabs->addObject(run);
    }
    if (tabs->count() > 0) group->removeObjectsInArray(tabs.get());
}

void writeColumnBreak(QdXMLFileWriter* writer) {
    startWordElement(writer, "r");
    startWordElement(writer, "rPr");
    writer->writeEndElement();
    startWordElement(writer, "br");
    writeWordAttribute(writer, "type", "column");
    writer->writeEndElement();
    writer->writeEndElement();
}

void writePictureDiv(QdHTMLFileWriter* writer, const QdArray* pictures) {
    writer->writeStartElement("div");
    writer->writeAttribute("class", "paragraph-pict");
    for (QdObject* picture : *pictures) static_cast<QdDocxObject*>(picture)->writeHTML(writer, false);
    writer->writeEndElement(false);
}

void appendRem(QdString* out, const char* declaration, double points) {
    out->appendFormat(declaration, outputNumber(pointsToRem(points)), "rem");
}

void appendExactLayoutCSS(QdString* out, const QdDocxParagraphProperties& paragraph) {
    appendRem(out, "min-height: %0.3f%s;", paragraph.lineSpacing);
    appendRem(out, "line-height: %0.3f%s;", paragraph.lineSpacing);
    if (paragraph.spaceBefore > 0) appendRem(out, "margin-top: %0.3f%s;", paragraph.spaceBefore);
    if (paragraph.spaceAfter > 0) appendRem(out, "margin-bottom: %0.3f%s;", paragraph.spaceAfter);
    if (paragraph.firstLineIndent != 0) appendRem(out, "text-indent: %0.3f%s;", paragraph.firstLineIndent);
    if (paragraph.leftIndent != 0) appendRem(out, "margin-left: %0.3f%s;", paragraph.leftIndent);
    if (paragraph.rightIndent != 0) appendRem(out, "margin-right: %0.3f%s;", paragraph.rightIndent);
}

void appendTextFlowCSS(QdString* out, const QdPDF2WordOptions* options, const QdDocxParagraphProperties& paragraph,
                       const QdDocxSectionProperties& section) {
    int32_t mode = paragraphMarginMode(options);
    if (mode != 0 && mode != 1) return;
    double width = section.pageWidth > 10 ? section.pageWidth : 596.0;
    if (paragraph.spaceBefore > 0) appendRem(out, "margin-top: %0.3f%s;", std::min(paragraph.spaceBefore, 2.4f));
    if (mode == 0) return;
    if (paragraph.spaceAfter > 0) appendRem(out, "margin-bottom: %0.3f%s;", std::min(paragraph.spaceAfter, 2.4f));
    if (paragraph.leftIndent != 0 || paragraph.firstLineIndent != 0) {
        float indent = paragraph.firstLineIndent < -5 ? paragraph.firstLineIndent
                                                      : paragraph.leftIndent + paragraph.firstLineIndent;
        out->appendFormat("text-indent: %0.3f%%;", outputNumber(std::max(indent, -20.0f) * 100.0 / width));
    }
    if (paragraph.rightIndent != 0) {
        out->appendFormat("margin-right: %0.3f%%;", outputNumber(paragraph.rightIndent * 100.0 / width));
    }
}

bool isBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

// The part of a line that shows words, as the PDF places it. The browser
// drops the blanks at either end of a line, so they take no room there.
struct LineInk {
    float left = 0;
    float right = 0;
    int32_t words = 0;
};

// Blanks at one end of a run take about a blank of the fitted font and the
// run's widening of a character each: as much as a blank the layout adds.
float blankWidthOf(const QdDocxRunText* run) {
    return run->spaceWidth + run->extraWidth / static_cast<float>(std::max(1, run->characterCount()));
}

LineInk inkOfLine(const QdArray* lineRuns) {
    LineInk ink;
    bool afterBlank = true;
    for (const QdObject* item : *lineRuns) {
        const QdDocxRunText* run = asTextRun(item);
        if (!run || !run->text()) {
            afterBlank = true;
            continue;
        }
        const std::string text(run->text()->UTF8String(), static_cast<size_t>(run->text()->byteLength()));
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) {
            afterBlank = true;
            continue;
        }
        size_t trailing = text.size() - 1 - text.find_last_not_of(" \t");
        for (char byte : text) {
            if (!isBlank(byte) && afterBlank) ++ink.words;
            afterBlank = isBlank(byte);
        }
        QdRect frame = run->frame();
        float blank = blankWidthOf(run);
        float left = leftEdge(frame) + static_cast<float>(first) * blank;
        float right = rightEdge(frame) - static_cast<float>(trailing) * blank;
        bool firstInk = ink.words == 0 || ink.right <= ink.left;
        ink.left = firstInk ? left : std::min(ink.left, left);
        ink.right = firstInk ? right : std::max(ink.right, right);
    }
    return ink;
}

// A line of one word cannot be spread: it keeps to the side the paragraph
// aligns to, so that it ends where the page ends it.
const char* lastLineAlignment(int32_t alignment, int32_t words) {
    if (words > 1) return "justify";
    if (alignment == 1) return "right";
    return alignment == 2 ? "center" : "left";
}

// The letter spacing of a run condensed past what a word processor honours
// becomes a narrower text scale: ignored, it would widen the run and wrap
// its line onto one more than the page has. The scale is whole percents,
// floored, and the rest of the width stays letter spacing, which widens. A
// run to be written narrower than the narrowest scale sets it (a copy of a
// heading drawn over it as its shadow) takes that scale without condensing:
// a run of no width or less throws a word processor's line breaking, which
// then wraps the line before it.
void narrowOvercondensedRun(QdDocxRunText* run) {
    QdDocxRunProperties& properties = run->runProperties;
    const int32_t count = run->characterCount();
    if (run->isRecognized || count == 0 || properties.scale != 100.0f || !(run->width > 0)) return;
    const float perCharacter =
        count > 1 ? run->letterSpacingTotal / static_cast<float>(count) : run->letterSpacingTotal;
    const float mostCondensing = properties.size * kMostCondensingShareOfSize;
    if (!(perCharacter < -mostCondensing)) return;
    const float written = run->width + run->letterSpacingTotal;
    const float scale = std::clamp(std::floor(100.0f * written / run->width), kNarrowestTextScale, 100.0f);
    properties.scale = scale;
    const float scaled = run->width * scale / 100.0f;
    run->letterSpacingTotal =
        written < scaled ? 0.0f : std::max(written - scaled, -mostCondensing * static_cast<float>(count));
}

// How much wider than drawn a word processor measures the runs of a line:
// the condensing of each run's last character, which it leaves out when it
// tests the fit.
float condensingAtRunEnds(const QdArray* lineRuns) {
    float total = 0;
    for (const QdObject* item : *lineRuns) {
        const QdDocxRunText* run = asTextRun(item);
        if (!run || run->isRecognized || run->characterCount() == 0) continue;
        total += std::max(0.0f, -run->spacingPerCharacter());
    }
    return total;
}

// How much wider a word processor sets the runs of a line than the page
// draws them: runs drawn over each other, as a superscript over a
// subscript, stand side by side in a line of text.
float overlapOfRunsDrawnOverEachOther(const QdArray* lineRuns) {
    float total = 0;
    float reached = -std::numeric_limits<float>::infinity();
    for (const QdObject* item : *lineRuns) {
        const QdDocxRunText* run = asTextRun(item);
        if (!run || run->characterCount() == 0) continue;
        const QdRect frame = run->frame();
        if (!(frame.width > 0)) continue;
        total += std::clamp(reached - frame.x, 0.0f, frame.width);
        reached = std::max(reached, rightEdge(frame));
    }
    return total;
}

// What a word processor measures of a line when it fills it: the width of
// its text without the blanks it ends in (they may hang past the edge), and
// the width of the blank that ends it before the next line's first word.
struct LineFit {
    bool measured = false;
    float width = 0;
    float blank = 0;
    bool endsInBlank = false;
};

float writtenSpacingOf(const QdDocxRunText* run) {
    return run->isRecognized ? 0.0f : writtenCharacterSpacing(run->spacingPerCharacter());
}

float textScaleOf(const QdDocxRunText* run) {
    return run->runProperties.scale / 100.0f;
}

// The letter spacing a run adds to its line's measure for the fit: all of
// it, but for the condensing of its last character (makeRoomForCondensedRuns).
float fitSpacingOf(const QdDocxRunText* run) {
    const float spacing = writtenSpacingOf(run);
    const int32_t counted = spacing < 0 ? run->characterCount() - 1 : run->characterCount();
    return spacing * static_cast<float>(std::max(0, counted));
}

// Each run in its installed font, at its text scale, with its letter
// spacing as written. A line holding anything but text is not measured.
LineFit fitOfLine(const QdDocxRunTextLine* line) {
    LineFit fit;
    if (!line->runs || line->runs->count() == 0) return fit;
    for (const QdObject* item : *line->runs) {
        const QdDocxRunText* run = asTextRun(item);
        if (!run || !run->text()) return fit;
        fit.width += run->width * textScaleOf(run) + fitSpacingOf(run);
    }
    const QdDocxRunText* last = asTextRun(line->runs->objectAtIndex(line->runs->count() - 1));
    std::string text(last->text()->UTF8String(), static_cast<size_t>(last->text()->byteLength()));
    // A break that shows nothing may follow the line's blank.
    constexpr std::string_view kZeroWidthSpace = "\u200B";
    while (text.size() >= kZeroWidthSpace.size() &&
           text.compare(text.size() - kZeroWidthSpace.size(), kZeroWidthSpace.size(), kZeroWidthSpace) == 0) {
        text.resize(text.size() - kZeroWidthSpace.size());
    }
    const size_t kept = text.find_last_not_of(' ');
    const size_t trailing = kept == std::string::npos ? text.size() : text.size() - 1 - kept;
    fit.blank = last->spaceWidth * textScaleOf(last) + writtenSpacingOf(last);
    fit.width -= static_cast<float>(trailing) * fit.blank;
    fit.endsInBlank = trailing > 0;
    fit.measured = true;
    return fit;
}

// The width of the word a line starts with, as its first run sets it.
float fitOfFirstWord(const QdDocxRunTextLine* line) {
    if (!line->text || !line->runs || line->runs->count() == 0) return 0;
    const QdDocxRunText* first = asTextRun(line->runs->firstObject());
    const QdString* word = line->text->leadingWord();
    if (!first || !first->text() || !word || word->length() < 1) return 0;
    // The line's measure takes no bold; the run's own width in its font
    // corrects for it.
    const float plain = line->widthOfString(first->text());
    const float ratio = plain > 0 ? first->width / plain : 1.0f;
    return line->widthOfString(word) * ratio * textScaleOf(first) +
           writtenSpacingOf(first) * static_cast<float>(word->length() - 1);
}

// The indents give up a point at a time, so that the text never wraps for
// want of a little room. Centred and justified text give from both sides,
// so that both of their edges stay near the PDF's. Text aligned to one
// side stands on that side's indent, and giving it up only moves the text
// off its place: the other indent gives first. Left-aligned text gives up
// its left indent once its right one is spent; right-aligned text never
// gives up its right indent.
void giveIndentsUpForRoom(QdDocxParagraphProperties& paragraph, int32_t budget) {
    if (paragraph.alignment != kLeftAligned && paragraph.alignment != kRightAligned) {
        while (budget > 0 && (paragraph.leftIndent > 1 || paragraph.rightIndent > 1)) {
            for (float* indent : {&paragraph.leftIndent, &paragraph.rightIndent}) {
                if (*indent > 1) {
                    *indent -= 1;
                    --budget;
                }
            }
        }
        return;
    }
    const bool rightAligned = paragraph.alignment == kRightAligned;
    float& other = rightAligned ? paragraph.leftIndent : paragraph.rightIndent;
    for (; budget > 0 && other > 1; --budget) other -= 1;
    if (rightAligned) return;
    for (; budget > 0 && paragraph.leftIndent > 1; --budget) paragraph.leftIndent -= 1;
}
}  // namespace

void cssForParagraphProperties(const QdPDF2WordOptions* options, QdString* out,
                               const QdDocxParagraphProperties& paragraph, const QdDocxSectionProperties& section) {
    if (!out) return;
    if (paragraph.alignment != 0) {
        const char* align = paragraph.alignment == 1 ? "right" : paragraph.alignment == 2 ? "center" : "justify";
        out->appendFormat("text-align: %s;", align);
    }
    int32_t layoutMode = layoutModeOf(options);
    if (layoutMode == 0) appendExactLayoutCSS(out, paragraph);
    if (layoutMode == 1) appendTextFlowCSS(out, options, paragraph, section);
}

void QdDocxParagraph::narrowOvercondensedRuns() {
    if (!runGroups) return;
    for (QdObject* group : *runGroups) {
        for (QdObject* run : *static_cast<QdArray*>(group)) {
            if (QdDocxRunText* textRun = asTextRun(run)) narrowOvercondensedRun(textRun);
        }
    }
}

void QdDocxParagraph::spreadLineSlack(int32_t alignment) {
    for (QdObject* group : *runGroups) removeTabRuns(static_cast<QdArray*>(group));
    if (!lines) return;
    int32_t count = std::min(lines->count(), runGroups->count());
    for (int32_t i = 0; i < count; ++i) {
        auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(i));
        auto* group = static_cast<QdArray*>(runGroups->objectAtIndex(i));
        float share = lineSlack(alignment, line, textRect) / static_cast<float>(std::max(5, group->count()));
        if (share == 0 || !std::isfinite(share)) continue;
        // A run of blanks alone, written into a gap between two runs of
        // words, takes no share: condensed by a run's share, the blank
        // shrank to nothing and the words it parts ran together.
        for (QdObject* run : *group) {
            QdDocxRunText* textRun = asTextRun(run);
            if (textRun && !(textRun->text() && textRun->text()->isWhitespaceOnly()))
                textRun->letterSpacingTotal += share;
        }
    }
}

void QdDocxParagraph::applyGroupRules(QdDocxParagraphProperties& paragraph, QdDocxRunProperties& run,
                                      bool spreadsSlack) {
    int32_t groups = runGroups ? runGroups->count() : 0;
    if (groups == 0) {
        if (run.size > paragraph.lineSpacing) run.size = run.sizeCopy = std::floor(paragraph.lineSpacing);
    } else if (groups == 1) {
        const auto* group = static_cast<QdArray*>(runGroups->objectAtIndex(0));
        if (std::any_of(group->begin(), group->end(), isTabRun)) {
            paragraph.alignment = 0;
            paragraphProperties.alignment = 0;
        }
    } else if (spreadsSlack) {
        spreadLineSlack(paragraph.alignment);
    }
}

void QdDocxParagraph::placeIndents(QdDocxParagraphProperties& paragraph) {
    int32_t groups = runGroups ? runGroups->count() : 0;
    switch (paragraph.alignment) {
        case 1:
            if (groups == 0) {
                paragraph.leftIndent = paragraph.rightIndent = 0;
            } else if (groups == 1) {
                paragraph.leftIndent = 0;
                paragraph.rightIndent = std::floor(areaRect.x + areaRect.width - (textRect.x + textRect.width)) - 1.0f;
            }
            break;
        case 2:
            if (groups == 0) {
                paragraph.leftIndent = paragraph.rightIndent = 0;
            } else if (groups == 1 && tabRuns()->count() > 0) {
                paragraph.alignment = 0;
            } else if (groups == 1) {
                float centre = textRect.x + textRect.width * 0.5f;
                paragraph.leftIndent = std::floor(2.0f * centre - rightEdge(areaRect) - leftEdge(areaRect));
                paragraph.rightIndent = 0;
            }
            break;
        case 3:
        case 4:
            if (groups < 2) paragraph.alignment = 0;
            break;
        default:
            break;
    }
}

void QdDocxParagraph::lendMarginToLastWord(QdDocxParagraphProperties& paragraph, int32_t budget) const {
    if (!runGroups || runGroups->count() != 1 || paragraph.alignment == 1 || paragraph.alignment == 2) return;
    if (paragraph.rightIndent > 0) return;
    const QdDocxSectionProperties& page = sectionProperties;
    if (!(page.pageWidth > 0)) return;
    // Right of a column that is not the page's last lie the space between
    // the columns and the columns beyond; right of the last, the margin. A
    // line the PDF runs past the page's edge (a listing, cut there) may run
    // as far past it on this page too: wrapped, it adds a line.
    const float reach = std::max(page.pageWidth, rightEdge(textRect) + static_cast<float>(budget));
    const float room = reach - rightEdge(areaRect);
    if (!(room > 0)) return;
    const auto* group = static_cast<const QdArray*>(runGroups->objectAtIndex(0));
    // A line that runs past its area's edge (a spreadsheet's text running
    // over its cell, which the PDF clips there) borrows its overrun too.
    const float overrun = std::max(0.0f, rightEdge(textRect) - rightEdge(areaRect));
    const float lent = static_cast<float>(budget) + overlapOfRunsDrawnOverEachOther(group) + overrun;
    paragraph.rightIndent = std::min(paragraph.rightIndent, -std::min(lent, room));
}

void QdDocxParagraph::makeRoomForCondensedRuns(QdDocxParagraphProperties& paragraph) const {
    if (!runGroups || runGroups->count() != 1 || paragraph.alignment == 1 || paragraph.alignment == 2) return;
    const float room = condensingAtRunEnds(static_cast<const QdArray*>(runGroups->objectAtIndex(0)));
    if (!(room > 0)) return;
    const QdDocxSectionProperties& page = sectionProperties;
    const bool atPageMargin =
        page.pageWidth > 0 && std::fabs(rightEdge(areaRect) - (page.pageWidth - page.marginRight)) <= 1.0f;
    // Room lent already, past the page's edge too, is never taken back.
    const float least = std::min(paragraph.rightIndent, atPageMargin ? -page.marginRight : 0.0f);
    paragraph.rightIndent = std::max(least, paragraph.rightIndent - room);
}

void QdDocxParagraph::keepWrappedWordsOffTheirLines(QdDocxParagraphProperties& paragraph) const {
    if (!lines || lines->count() < 2) return;
    if (paragraph.alignment != kLeftAligned && paragraph.alignment != kJustified) return;
    float longest = 0;
    float tightest = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < lines->count(); ++i) {
        const auto* line = static_cast<const QdDocxRunTextLine*>(lines->objectAtIndex(i));
        const LineFit fit = fitOfLine(line);
        if (!fit.measured) return;
        const float end = paragraph.leftIndent + (i == 0 ? paragraph.firstLineIndent : 0.0f) + fit.width;
        longest = std::max(longest, end);
        if (i + 1 == lines->count() || !fit.endsInBlank) continue;
        const float word = fitOfFirstWord(static_cast<const QdDocxRunTextLine*>(lines->objectAtIndex(i + 1)));
        if (word > 0) tightest = std::min(tightest, end + fit.blank + word);
    }
    // Halfway between the longest line and the tightest next word, the
    // edge leaves the word processor's sums the most room to differ from
    // ours either way.
    const float limit = (longest + tightest) / 2.0f;
    if (!(tightest - longest >= kLeastWrapRoom) || areaRect.width - paragraph.rightIndent <= limit) return;
    paragraph.rightIndent = areaRect.width - limit;
}

void QdDocxParagraph::prepareForOutput(QdDocxParagraphProperties& paragraph, QdDocxRunProperties& run,
                                       bool spreadsSlack) {
    applyGroupRules(paragraph, run, spreadsSlack);
    placeIndents(paragraph);

    giveIndentsUpForRoom(paragraph, indentTrimBudget(run.size));
    lendMarginToLastWord(paragraph, indentTrimBudget(run.size));

    if (paragraph.spaceBefore > 0 && paragraph.spaceBefore < 0.5f) paragraph.spaceBefore = 0;
    if (text && text->length() >= 1) {
        // Text smaller than the pitch floor keeps its own pitch: every line
        // written taller than the PDF's lowers the rest of the page.
        const float floor = std::min(kSmallestTextPitch, std::max(run.size, kSmallestExactPitch));
        if (paragraph.lineSpacing < floor) paragraph.lineSpacing = floor;
    } else if (run.size > paragraph.lineSpacing && paragraph.lineSpacing < 5) {
        run.size = run.sizeCopy = 5;
    }
    if (!(paragraph.lineSpacing >= kSmallestExactPitch)) paragraph.lineSpacing = kSmallestExactPitch;
}

void QdDocxParagraph::writeDocx(QdXMLFileWriter* writer) {
    convertLeaderRuns();
    startWordElement(writer, "p");
    QdDocxParagraphProperties paragraph = paragraphProperties;
    QdDocxRunProperties run = runProperties;
    QdDocxSectionProperties section = sectionProperties;
    prepareForOutput(paragraph, run);
    narrowOvercondensedRuns();
    makeRoomForCondensedRuns(paragraph);
    keepWrappedWordsOffTheirLines(paragraph);
    std::vector<QdDocxTabStop> stops = tabStops();

    bool autoSpaceDE = false;
    bool autoSpaceDN = false;
    if (auto* last = lines ? static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(lines->count() - 1)) : nullptr) {
        float slack = areaRect.x + areaRect.width - (last->box.x + last->box.width);
        autoSpaceDN = paragraph.lineSpacing / 5.0f > slack;
        autoSpaceDE = paragraph.lineSpacing * 0.5f > slack;
    }
    run.characterSpacing = 0;
    writeParagraphProperties(writer, paragraph, run, section, static_cast<int32_t>(stops.size()), stops.data(),
                             autoSpaceDE, autoSpaceDN);
    if (columnBreakBefore) writeColumnBreak(writer);
    if (runGroups) {
        for (QdObject* group : *runGroups) {
            for (QdObject* child : *static_cast<QdArray*>(group)) {
                auto* node = static_cast<QdDocxObject*>(child);
                node->sectionPropertiesRef = sectionPropertiesRef;
                node->writeDocx(writer);
            }
        }
    }
    writer->writeEndElement();
}

bool QdDocxParagraph::referenceRunsBeforeTab() {
    for (QdObject* run : *static_cast<QdArray*>(runGroups->objectAtIndex(0))) {
        if (isTabRun(run)) return true;
        static_cast<QdDocxObject*>(run)->sectionPropertiesRef = sectionPropertiesRef;
    }
    return false;
}

void QdDocxParagraph::writeTextIndent(QdTextFileWriter* writer) {
    float size = runProperties.size;
    float pitch = paragraphProperties.lineSpacing;
    if ((!text || text->length() == 0) && pitch < size && pitch < 5) size = 5;
    float indent = paragraphProperties.firstLineIndent + paragraphProperties.leftIndent;
    switch (paragraphProperties.alignment) {
        case 2:
            if (paragraphProperties.leftIndent > 2 * size) writer->writeText("  ");
            break;
        case 0:
        case 3:
        case 4:
            if (indent > 4 * size) {
                writer->writeText("    ");
            } else if (indent > 2 * size) {
                writer->writeText("  ");
            }
            break;
        default:
            break;
    }
}

// A thin paragraph without text (filler between blocks) adds no line; one
// with text starts a line of its own however small its pitch, or its words
// would run into the previous paragraph's.
void QdDocxParagraph::writeText(QdTextFileWriter* writer, bool isInline) {
    if (isInline || columnBreakBefore) {
        writer->writeText(" ");
    } else if (paragraphProperties.lineSpacing > 5 || (text && text->hasText())) {
        writer->writeLineEnd();
    }
    int32_t groups = runGroups ? runGroups->count() : 0;
    if (groups == 0) return;
    if (groups == 1) {
        if (referenceRunsBeforeTab()) paragraphProperties.alignment = 0;
    } else {
        spreadLineSlack(paragraphProperties.alignment);
    }
    if (!isInline) writeTextIndent(writer);
    for (QdObject* group : *runGroups) {
        for (QdObject* child : *static_cast<QdArray*>(group)) {
            auto* node = static_cast<QdDocxObject*>(child);
            node->sectionPropertiesRef = sectionPropertiesRef;
            node->writeText(writer, isInline);
        }
    }
}

bool QdDocxParagraph::placesLinesInHTML(int32_t layoutMode) const {
    return layoutMode == 0 && QdDocxHTMLLinePlacement::current() && lines && runGroups && lines->count() > 0 &&
           lines->count() == runGroups->count();
}

void QdDocxParagraph::writePlacedLinesHTML(QdHTMLFileWriter* writer, const QdDocxParagraphProperties& paragraph) {
    const QdPoint origin = QdDocxHTMLLinePlacement::current()->origin();
    for (int32_t i = 0; i < runGroups->count(); ++i) {
        QdRef<QdArray> lineRuns = QdRef<QdArray>::adopt(new QdArray());
        for (QdObject* run : *static_cast<QdArray*>(runGroups->objectAtIndex(i))) {
            if (asTextRun(run) || isTabRun(run)) lineRuns->addObject(run);
        }
        if (lineRuns->count() == 0) continue;
        const auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(i));
        LineInk ink = inkOfLine(lineRuns.get());
        if (ink.words == 0) {
            ink.left = leftEdge(line->box);
            ink.right = rightEdge(line->box);
        }
        writer->writeStartElement("span");
        writer->writeAttribute("class", "line");
        // The line's bottom edge is trimmed to its baseline and lifted by its
        // own height, so the baseline lies on the page's whatever the
        // browser's font; the word gaps spread to the page's line width.
        QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
        style->appendFormat("position: absolute;");
        appendRem(style.get(), "left: %0.3f%s;", ink.left - origin.x);
        appendRem(style.get(), "top: %0.3f%s;", line->baseline - origin.y);
        appendRem(style.get(), "width: %0.3f%s;", std::max(0.0f, ink.right - ink.left));
        style->appendFormat("transform: translateY(-100%%); text-box: trim-end text alphabetic;");
        style->appendFormat("white-space: nowrap; text-indent: 0; text-align: left; text-align-last: %s;",
                            lastLineAlignment(paragraph.alignment, ink.words));
        writer->writeAttribute("style", style->UTF8String());
        for (QdObject* run : *lineRuns) {
            if (QdDocxRunText* text = asTextRun(run)) {
                text->writeFittedHTML(writer, ink.words > 1);
            } else {
                static_cast<QdDocxObject*>(run)->writeHTML(writer, false);
            }
        }
        writer->writeEndElement(true);
    }
}

void QdDocxParagraph::writeHTML(QdHTMLFileWriter* writer, bool isLast) {
    convertLeaderRuns();
    const QdPDF2WordOptions* options = QdDocxWriteContext::of(*writer).wordOptions();
    const bool placesLines = placesLinesInHTML(layoutModeOf(options));
    QdDocxParagraphProperties paragraph = paragraphProperties;
    QdDocxRunProperties run = runProperties;
    QdDocxSectionProperties section = sectionProperties;
    prepareForOutput(paragraph, run, !placesLines);
    run.characterSpacing = 0;
    // The runs write what differs from what the p element carries.
    run = blockRunProperties(run);
    paragraph.markRunProperties = run;

    QdRef<QdArray> textRuns = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> pictures = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> children = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* group : *runGroups) children->addObjectsFromArray(static_cast<QdArray*>(group));
    for (QdObject* child : *children) {
        auto* node = static_cast<QdDocxRun*>(child);
        node->sectionPropertiesRef = sectionPropertiesRef;
        node->paragraphPropertiesRef = &paragraph;
        node->nodeRect = nodeRect;
        bool isText = asTextRun(child) || isTabRun(child);
        if (isText) {
            textRuns->addObject(child);
        } else if (!picturesWrittenApart) {
            pictures->addObject(child);
        }
    }

    float width = section.pageWidth > 10 ? section.pageWidth - section.marginLeft - section.marginRight : 524.0f;
    bool picturesFirst =
        (width - paragraph.leftIndent - paragraph.rightIndent) * 0.5f + paragraph.leftIndent > width * 0.5f;
    if (picturesFirst && pictures->count() > 0) writePictureDiv(writer, pictures.get());

    if (layoutModeOf(options) != 1 || textRuns->count() > 0) {
        writer->writeStartElement("p");
        if (paragraphMarginMode(options) == 0 && !isLast) writer->writeAttribute("class", "lineBreak");
        QdRef<QdString> style = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
        cssForParagraphProperties(options, style.get(), paragraph, section);
        cssForRunProperties(options, style.get(), run, nullptr);
        // The placed lines take no room in the flow: the p keeps the height
        // its lines had there.
        if (placesLines) appendRem(style.get(), "height: %0.3f%s;", paragraph.lineSpacing * runGroups->count());
        if (style->hasText()) writer->writeAttribute("style", style->UTF8String());
        if (placesLines) {
            writePlacedLinesHTML(writer, paragraph);
        } else {
            for (QdObject* child : *textRuns) static_cast<QdDocxObject*>(child)->writeHTML(writer, false);
        }
        writer->writeEndElement(false);
    }
    if (!picturesFirst && pictures->count() > 0) writePictureDiv(writer, pictures.get());

    // The working properties end with this call; no run keeps pointing at them.
    for (QdObject* child : *children) static_cast<QdDocxRun*>(child)->paragraphPropertiesRef = nullptr;
}
