// QdDocxRunText: one piece of horizontal text on a page: its UTF-8 text,
// measured widths, the spacing that makes its width match the PDF, and its
// three writers.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRun.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdDocxRunText : public QdDocxRun {
public:
    QdDocxRunText();
    // An empty run with these properties.
    explicit QdDocxRunText(const QdDocxRunProperties& properties);

    // The frame of the text geometry.
    QdRect frame() const override;

    // w:r with the run properties and a w:t; recognised text with line
    // feeds becomes runs separated by w:br. Unpainted text is hidden text,
    // or under a picture ordinary text at half its size.
    void writeDocx(QdXMLFileWriter* writer) override;
    // The text's bytes, nothing more, painted or not.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // An inline span styled by what differs from the paragraph; unpainted
    // text is transparent.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;
    // The span of a line that its writer fits to the page's line width: the
    // letter spacing is written to a hundredth of a point and a little below
    // the run's, so that the browser's line is no wider than the page's and
    // its word gaps take up the rest. With `gapsSpread`, the line's word
    // gaps are widened to fit it, and they take the run's widening first:
    // a justified line is widened at its blanks, not between its letters.
    void writeFittedHTML(QdHTMLFileWriter* writer, bool gapsSpread);

    // A text run with this one's properties, text, language, widths and
    // indexes; its drawing order and geometry are those of a new run.
    QdDocxRunText* copy() const override;
    const char* className() const override;

    const QdString* text() const { return text_.get(); }
    // A copy of `text` (empty for null) becomes the text, unless it is the
    // text already; the space flags follow its first and last bytes.
    void setText(const QdString* text);
    // Keeps a reference to `text` itself (null as empty) as the text, with
    // the space flags of setText: for a string nobody changes any more, such
    // as a character the scanner made. The run never changes a text that
    // another holder keeps: it copies it first.
    void shareText(const QdString* text);
    // Characters of the text.
    int32_t characterCount() const { return text_ ? text_->length() : 0; }
    const QdString* language() const { return language_.get(); }
    void setLanguage(const QdString* language);

    // Appends one blank and widens the run by it; answers spaceWidth.
    float appendTrailingSpace();
    // Appends a zero-width space: a place where a word processor may break
    // the line, which shows nothing and leaves the width as it is.
    void appendBreakOpportunity();
    // With zSpan 2 or more: trims a trailing blank (setting *removed) and
    // answers a new one-blank run placed right after this one, owned by the
    // caller; null when zSpan is below 2.
    QdDocxRunText* splitTrailingSeparator(bool* removed);
    // The one-blank run that carries a gap of `gap` points after this run,
    // owned by the caller: splitTrailingSeparator's, else a new one where
    // the gap is wider than two blanks (as the spacing of this run's text
    // such a gap would spread its letters apart) and narrower than the
    // widest spacing one blank may have. Null when the run's text is to take
    // the gap (appendTrailingSpace).
    QdDocxRunText* blankForGap(float gap, bool* removed);
    // Font fitting: the size rounded to half points, the text measured with
    // the run's measurer in the installed font or its substitute, and the
    // difference to the PDF width kept as character spacing.
    void roundFontSizeToHalfPoints();

    // Not owned, never null: what font fitting asks which fonts are
    // installed and how wide the text is in them. The page parser gives
    // every run it makes its document's measurer; copies and the runs made
    // from a run keep it.
    const QdTextMeasurer* measurer = &QdTextMeasurer::standIn();

    // Width of one blank in the run's font and size, points.
    float spaceWidth = 0;
    // The blank width of the PDF's own metrics, as it stood before the first
    // font fitting (a quarter of the size when that was below 0.1); later
    // fittings keep it. Word and line decisions go by it, never by the
    // installed font's blank.
    float priorSpaceWidth = 0;
    // Width of the text in the chosen installed font, points.
    float width = 0;
    // PDF width minus width.
    float extraWidth = 0;
    // The narrowest gap after the run that parts two words, points, from the
    // PDF font's own metrics (its space, else a share of its size); 0 when
    // the run's maker did not know them. The installed font's space above
    // says nothing about where the PDF meant a word to end.
    float wordGap = 0;
    // Spacing spread evenly over the characters by the writers, points.
    float letterSpacingTotal = 0;
    int32_t textObjectIndex = 0;
    // Runs of one text-showing operation share it.
    int32_t showTextIndex = 0;
    uint8_t startsWithSpace = 0;
    uint8_t endsWithSpace = 0;
    // Position in creation order and the positions the run covers.
    int32_t sequenceStart = 0;
    int32_t sequenceLength = 1;

    // The narrowest gap between this run and `next` (null: none) that parts
    // two words: this run's wordGap, else next's; 0 when neither knows.
    float wordGapTo(const QdDocxRunText* next) const;
    // letterSpacingTotal spread over the characters.
    float spacingPerCharacter() const;

protected:
    ~QdDocxRunText() override = default;

private:
    // startsWithSpace and endsWithSpace from the text's first and last bytes.
    void noteSpaceFlags();
    // `fitted`: writeFittedHTML's letter spacing, of which the line's word
    // gaps take `gapShare` points.
    void writeSpanHTML(QdHTMLFileWriter* writer, bool fitted, float gapShare);
    // Blanks between the text's first and last character that are not blanks.
    int32_t innerBlankCount() const;
    void writeRecognizedLines(QdXMLFileWriter* writer, const QdDocxRunProperties& properties);

    QdRef<QdString> text_;
    QdRef<QdString> language_;
};
