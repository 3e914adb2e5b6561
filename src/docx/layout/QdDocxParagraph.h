// QdDocxParagraph: one paragraph of the page model: the text lines it was
// made from, the runs it writes grouped by line, its paragraph, run and
// section property records, and the vertical metrics its exact line spacing
// comes from. Its writers turn the measured geometry into indents,
// alignment, letter spacing and tab stops just before writing.
//
// Implemented over several files: the model (QdDocxParagraph.cpp), the run
// groups (QdDocxParagraphRunGroups.cpp), the spacing
// (QdDocxParagraphSpacing.cpp), tab stops and leaders
// (QdDocxParagraphTabs.cpp) and the writers (QdDocxParagraphWriters.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdDocxRunPict;
class QdDocxRunText;
class QdPDF2WordOptions;

class QdDocxParagraph : public QdDocxObject, public QdDocxFlowContent {
public:
    // Default property records (no section break), no lines, no groups.
    QdDocxParagraph();
    // A paragraph of the given lines (none for null), with its run groups,
    // alignment, exact line spacing and first word; the section record's
    // break flag is cleared.
    QdDocxParagraph(float spaceAbove, float contentHeight, const QdArray* paragraphLines, float spaceBelow,
                    int32_t alignment, const QdDocxSectionProperties& section, QdRect area);

    // One w:p element.
    void writeDocx(QdXMLFileWriter* writer) override;
    // The paragraph's text, indented by blanks.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // One p element, with the paragraph's pictures in a div before or after it.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    // The records, metrics and rectangles by value; lines, run groups, text
    // and first word shared with this paragraph.
    QdDocxParagraph* copy() const override;
    const char* className() const override;

    // As content of a text box: all line runs in one group, then written.
    void writeTextBoxDocx(QdXMLFileWriter* writer) override;
    void writeTextBoxText(QdTextFileWriter* writer) override;
    void writeTextBoxHTML(QdHTMLFileWriter* writer) override;
    void appendLineRuns(QdArray* runs) override;
    // Where the paragraph's room starts in the flow: the top of its text
    // less the space above it and what the tables beside it added to it. The
    // space before is that space less what the pitch of its lines took of
    // it, so the top less the space before would start lower than the word
    // processor starts the paragraph.
    float anchorOriginY() const override;

    // The page parser's way of filling a paragraph: the runs become its first
    // line, or join it unarranged when it exists.
    void addRuns(const QdArray* runs);
    // The first exact QdDocxRunText of the first group, or null.
    QdDocxRunText* firstTextRun();
    // The runs of all lines in line order.
    QdRef<QdArray> allLineRuns() const;
    // The run groups become one group holding allLineRuns.
    void flattenLineRuns();
    // A pitch of at most 1 point, no section break, no runs in the lines and
    // no picture in the groups: the writers skip it.
    bool isBlank() const;
    // A picture, text box, text path or table is anchored in the groups.
    bool holdsPicture() const;
    // Puts a picture with a description at the front of the first group and
    // anchors it here, offset from the text box.
    void addAnchoredPicture(QdDocxRunPict* picture);
    // The same for each picture of the list in turn (QdDocxRunPict), so the
    // last ends up first.
    void addAnchoredPictures(const QdArray* pictures);

    // The space before the paragraph goes to a paragraph of its own in
    // front of it: it keeps none above its text.
    void dropSpaceBefore();

    // One group per line, with the spacing, blanks and tabs that keep the
    // runs' horizontal positions; the paragraph text is rebuilt.
    void buildRunGroups(const QdArray* paragraphLines);
    // The text box and the first word of the first line with its width.
    void measureFirstWord();
    // Spacing before, pitch and spacing after (exact) from the lines and the
    // metrics; the run properties follow the first line's last text run.
    void computeExactLineSpacing();

    // The QdDocxRunTab runs of all groups, in order.
    QdRef<QdArray> tabRuns() const;
    // One tab stop per tab run, measured from the area's left edge: right
    // stops for a right-aligned paragraph, left ones otherwise.
    std::vector<QdDocxTabStop> tabStops() const;
    // Runs that draw dots, dashes or underscores over another run become a
    // blank, and the run they cover gets the matching underline.
    void convertLeaderRuns();

    // QdArray per line of runs: text, tab, blank and anchored picture runs.
    QdRef<QdArray> runGroups;
    QdDocxParagraphProperties paragraphProperties = makeDefaultParagraphProperties();
    // The paragraph mark's run properties.
    QdDocxRunProperties runProperties = makeDefaultRunProperties();
    // A set break flag makes the paragraph close a section.
    QdDocxSectionProperties sectionProperties = makeDefaultSectionProperties();
    // QdDocxRunTextLine objects, top to bottom.
    QdRef<QdArray> lines;
    uint8_t columnBreakBefore = 0;
    // Set by a section's text-flow writer, which writes the paragraph's
    // pictures itself, after the text they sit beside: the paragraph's HTML
    // writer leaves them out.
    uint8_t picturesWrittenApart = 0;
    // The column or region the paragraph stands in: indents and tab stops
    // are measured from it.
    QdRect areaRect;
    // Union of the frames of the text runs.
    QdRect textRect;
    QdRef<QdString> text;
    // Free space above the first line, height of the lines and free space
    // below the last line, points.
    float spaceAbove = 0;
    float contentHeight = 0;
    float spaceBelow = 0;
    // What the placement of tables added to the space before (negative:
    // took from it) to keep the text where the PDF has it beside a table
    // the word processor draws shorter or taller. The word processor puts
    // it above the paragraph's room.
    float spaceBeforeAddedByTables = 0;
    float firstWordWidth = 0;
    // Null when the first line has no word.
    QdRef<QdString> firstWord;

protected:
    ~QdDocxParagraph() override = default;

private:
    QdArray* ensureRunGroups();
    // Steps shared by the WordprocessingML and HTML writers, on the working
    // copies of the paragraph and run properties.
    // `spreadsSlack` false keeps each line's runs and spacing as they are, for
    // a writer that places the lines itself.
    void prepareForOutput(QdDocxParagraphProperties& paragraph, QdDocxRunProperties& run, bool spreadsSlack = true);
    void applyGroupRules(QdDocxParagraphProperties& paragraph, QdDocxRunProperties& run, bool spreadsSlack);
    void placeIndents(QdDocxParagraphProperties& paragraph);
    // A line of one paragraph may run `budget` points past the right edge of
    // its column, into the margin or the space between columns: the line
    // fits the PDF's page to the point, and a word processor's font a little
    // wider would wrap its last word onto a line, and the page's last lines
    // onto a page, of their own. A line of pieces placed by tabs wraps at
    // every blank, one sign to a line. Runs drawn over each other, set side
    // by side, take their overlap on top, and a line that already runs past
    // the column's edge (text the PDF clips at a cell's edge) its overrun.
    void lendMarginToLastWord(QdDocxParagraphProperties& paragraph, int32_t budget) const;
    // With two or more groups: tab runs leave the groups, and each line's
    // runs get the letter spacing that evens its length out.
    void spreadLineSlack(int32_t alignment);
    // Runs condensed past what a word processor honours are narrowed
    // instead (WordprocessingML only: a browser honours any letter spacing).
    void narrowOvercondensedRuns();
    // A word processor measures a line for its fit without the letter
    // spacing of each run's last character: a line of condensed runs needs
    // that much more room than it is drawn in, or its last word wraps. The
    // one line of a paragraph gets it from its right indent, and at the
    // page's right margin from the margin (WordprocessingML only).
    void makeRoomForCondensedRuns(QdDocxParagraphProperties& paragraph) const;
    // A wrapped paragraph's edge stands short of where each line's next
    // word would have fitted: the page wrapped that word, and with the room
    // to take it the word processor runs every line after differently. The
    // lines are measured as the word processor sets them, and the edge
    // moves only where the lines' own widths leave room for it (left-aligned
    // and justified text, WordprocessingML only).
    void keepWrappedWordsOffTheirLines(QdDocxParagraphProperties& paragraph) const;
    // The runs of the only group up to its first tab run get the section
    // reference; answers whether there is a tab run.
    bool referenceRunsBeforeTab();
    void writeTextIndent(QdTextFileWriter* writer);
    // The exact HTML layout breaks the lines where the page breaks them,
    // inside a QdDocxHTMLLinePlacement: each run group is one line placed
    // with its baseline on the page's and as wide as the page's line. Needs
    // one line per group.
    bool placesLinesInHTML(int32_t layoutMode) const;
    void writePlacedLinesHTML(QdHTMLFileWriter* writer, const QdDocxParagraphProperties& paragraph);
    void computeSingleGroupSpacing(QdDocxParagraphProperties& properties, float lineHeight) const;
    void computeMultiGroupSpacing(QdDocxParagraphProperties& properties, float lineHeight) const;
};

// Blank paragraphs of one pitch that fill `height` points from `top` down,
// with the given alignment, indents and records; empty when there is no
// height to fill. Heights are held to the largest page a PDF describes.
QdRef<QdArray> makeBlankParagraphs(int32_t alignment, float height, float minimumSize, float leftIndent,
                                   float rightIndent, const QdDocxSectionProperties& section, float top,
                                   const QdDocxRunProperties& run, QdRect area);

// A blank paragraph of a point or less is not written: less space than this
// stays where it is.
inline constexpr float kSmallestSpacer = 1.0f;
// One blank paragraph `height` points high with no space around it, set in
// the format of `model` and standing just above it.
QdRef<QdDocxParagraph> makeSpacerParagraph(const QdDocxParagraph* model, float height);

// Appends the CSS declarations of a paragraph to `out`; `options` may be
// null (exact page layout).
void cssForParagraphProperties(const QdPDF2WordOptions* options, QdString* out,
                               const QdDocxParagraphProperties& paragraph, const QdDocxSectionProperties& section);
