// QdDocxPDFPageParser: turns one PDF page into one laid-out QdDocxPage. The
// docx exporter makes one parser per page, calls parsePage once, hands the
// page model to the output document and destroys the parser.
//
// parsePage fixes where the page lands in the model (rotation, crop box,
// size limits), has a QdPdfScanner report the page's drawing to the parser,
// closes the text box or text path still open, scans once more turned when
// most of the text came out in rotated text boxes, and runs the page's
// layout. Every shown character becomes a horizontal text run, joins a text
// box (text turned by a quarter turn, or vertical writing) or a text path
// (any other angle).
//
// Painted paths become path runs; images, pattern fills and shading fills
// become image runs (not in the plain output formats, which keep paths
// only); an opaque rectangle or JPEG picture removes the runs it hides.
//
// Implemented over five files: set-up, scanning and layout hand-off
// (QdDocxPDFPageParser.cpp), characters and run properties
// (QdDocxPDFPageParserText.cpp), text boxes and text paths
// (QdDocxPDFPageParserTextBoxes.cpp), vertical writing
// (QdDocxPDFPageParserVertical.cpp), images, paths, pattern and shading
// fills (QdDocxPDFPageParserGraphics.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/QdPageBoxes.h"
#include "converter/QdPdfFontMetrics.h"
#include "converter/QdRunFontStyleCache.h"
#include "docx/model/QdDocxRunProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"
#include "platform/QdBrush.h"

class GfxFont;
class PdfPageObject;
class QdDocxDocument;
class QdDocxPage;
class QdDocxPathInfo;
class QdDocxRunPict;
class QdDocxRunText;
class QdDocxRunTextBox;
class QdPDFOptions;
class QdTextMeasurer;

// Where a page lands in the page model: points from the top left of its crop
// box after the page's rotation, y down, scaled as a whole so that the long
// side is at most 1583 points and the short side at least 7 (the long side's
// limit wins when both cannot hold).
struct QdDocxPageGeometry {
    // 0, 90, 180 or 270.
    int32_t rotation = 0;
    // The boxes with x and y, width and height exchanged for a quarter turn;
    // cropBox has the model's page size.
    QdRect mediaBox;
    QdRect cropBox;
    // Maps PDF user space onto the page model.
    QdMatrix pageMatrix;
    float scale = 1.0f;
};

// The geometry for the page's boxes at a rotation in degrees (any whole
// number, brought to the nearest quarter turn as pages are shown).
QdDocxPageGeometry QdDocxPageGeometryForBoxes(const QdPageBoxes& boxes, int32_t rotation);
// The five boxes of the page as the reader holds them.
QdPageBoxes QdPageBoxesOfPage(const PdfPageObject& page);

// One character's place: its font size, the matrix from text space to the
// page model at its position, and its glyph box under that matrix.
struct QdDocxGlyphRecord {
    float size = 1.0f;
    QdMatrix matrix;
    QdGlyphGeometry box;
};

class QdDocxPDFPageParser : public QdPdfScannerDelegate {
public:
    // Borrows the document, the cancel handle and the options (null:
    // defaults). The document's measurer is the one the page is built with.
    QdDocxPDFPageParser(QdDocxDocument* document, const QdCancelHandle& cancel, QdPDFOptions* options);
    // Releases the page model.
    ~QdDocxPDFPageParser() override;
    QdDocxPDFPageParser(const QdDocxPDFPageParser&) = delete;
    QdDocxPDFPageParser& operator=(const QdDocxPDFPageParser&) = delete;

    // Builds and lays out the page model of the page; `position` is its
    // 1-based place among the converted pages, `plainText` is set for the
    // text, rtf, json and md formats. False when the page is null or not ok,
    // or when its drawing failed part-way (the model then holds only what
    // came before the failure); true otherwise, also after a cancel.
    bool parsePage(PdfPageObject* page, int32_t position, bool isFirst, bool isLast, bool plainText);

    // The steps of parsePage. The page model scanned from the page, turned
    // once more when its text came out rotated, not yet laid out; the
    // scanner's result (QdPdfScanResult), QdPdfScanNoPage for a missing page.
    int scanPage(PdfPageObject* page, int32_t position, bool isFirst, bool isLast, bool plainText);
    // The geometry of the page turned back by
    // `extraRotation` degrees.
    void setupPageGeometry(const PdfPageObject* page, int32_t extraRotation);
    // A new page model scanned from the page with the current geometry; the
    // scanner's result (QdPdfScanResult), QdPdfScanNoPage for a missing page.
    int scanPageIntoModel(PdfPageObject* page, int32_t position, bool isFirst, bool isLast, bool plainText);
    // After a scan: the turn (90, 180 or 270) that makes the page's text
    // horizontal when most of it came out in rotated text boxes; 0 when
    // none is needed. Boxes of vertical writing hold upright text and do
    // not count.
    int32_t correctiveRotation() const;

    // The scanner's reports.
    void didScanText(QdPdfScanner* scanner, const PdfGraphicsState* state, QdString* text, float dx, float dy) override;
    void didScanImage(QdPdfScanner* scanner, const PdfGraphicsState* state, QdPdfXObjectImage* image) override;
    void didScanPath(QdPdfScanner* scanner, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                     bool eoFill) override;
    void didScanPathPattern(QdPdfScanner* scanner, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                            bool eoFill, const PdfMatrix& baseMatrix) override;
    void didScanShadingFill(QdPdfScanner* scanner, const PdfGraphicsState* state, const GfxShading* shading) override;

    // Font, size, bold, italic and colour of what the state draws with the
    // character being placed; `referenceAngle` is the direction upright
    // glyphs have (0 for horizontal text, the box angle in text boxes).
    QdDocxRunProperties runPropertiesFromState(float referenceAngle) const;

    // Close the pending text box or text path into a run of the page.
    void flushTextBox();
    void flushTextPath();

    // The state of the report in progress; null outside a report.
    const PdfGraphicsState* state = nullptr;
    // The scanner while a scan runs.
    QdPdfScanner* scanner = nullptr;
    // The page model: one reference, owned.
    QdDocxPage* page = nullptr;
    // Set at the start of a scan, cleared by the first horizontal run:
    // leading blanks of a page are dropped.
    uint8_t atLineStart = 1;
    QdRect mediaBox;
    // Its size is the model's page size.
    QdRect cropBox;
    uint8_t plainText = 0;
    QdPDFOptions* options;
    const QdCancelHandle& cancel;
    // Whether annotations are drawn after the contents: the options ask for
    // it and the reader's configuration does not forbid it. Decided once,
    // here, so that the drawing only follows the answer.
    const bool drawsAnnotations;
    int32_t rotation = 0;
    QdMatrix pageMatrix;
    // The character last placed and the one a restarted run starts from.
    QdDocxGlyphRecord currentGlyph;
    QdDocxGlyphRecord previousGlyph;
    QdDocxDocument* document;
    // The document's measurer (the stand-in without a document): it chooses
    // the runs' fonts, and every text run the parser makes carries it.
    const QdTextMeasurer& measurer;

private:
    bool isCancelled() const;
    // How the state paints the character: filled, only stroked, or not at
    // all. A blank takes the paint of the text before it.
    QdTextPaint textPaint(const QdString* text) const;
    // textPaint of a character that joins a run, remembered when it is no
    // blank.
    QdTextPaint takeTextPaint(const QdString* text);
    // The colour as text shows it at the opacity over a white page: light
    // grey when too faint.
    static QdRGBA shownColor(QdRGBA color, double opacity);
    // runPropertiesFromState for text painted so: outlined text takes the
    // stroke colour, unpainted text its fill colour, opaque.
    QdDocxRunProperties textRunProperties(float referenceAngle, QdTextPaint paint) const;
    // textRunProperties for the character being placed, worked out
    // again only when what it depends on changed since the last character:
    // a line of text in one font, size and colour shares one record. The
    // record takes the glyph's drawn stretch (takeDrawnStretch).
    const QdDocxRunProperties& currentRunProperties(float referenceAngle, QdTextPaint paint) const;
    // Size and text scale from the glyph's drawn height and width.
    void takeDrawnStretch(QdDocxRunProperties& properties) const;
    // The character's matrix with the text position moved by (dx, dy) in
    // text space.
    QdMatrix glyphMatrixAt(double dx, double dy) const;
    QdGlyphGeometry glyphBoxUnder(QdMatrix matrix) const;
    QdDocxGlyphRecord advancedGlyph(float dx, float dy) const;
    // The smallest advance of the font so far, the current one included,
    // in text space.
    double smallestAdvance(float dx) const;
    // The size of the state's text in text space: the font size, times
    // the scale of a Type 3 font that draws larger than it.
    double textSize() const;
    // The width and height the character's em is drawn at, page points.
    QdSize drawnEmSize() const;
    // The blank of the PDF's font on the page; 0 when the font has none to go by.
    float fontBlankWidth() const;
    // The narrowest gap after the character being placed that parts two
    // words, page points, from the PDF font's own metrics.
    float wordGapWidth() const;
    // Widens the word gap of the run, just made for `glyph`, and of the runs
    // before it on its line by how far apart the line sets its glyphs.
    void noteLetterSpread(QdDocxRunText* run, const QdGlyphGeometry& glyph);
    bool isCharacterKept(const QdString* text) const;
    bool isVisibleInClip(QdRect box) const;
    QdRGBA fillColorBytes() const;
    QdRGBA strokeColorBytes() const;

    void startText(const QdString* text, float dx, float dy);
    // What takeSizedSignMatrix made of the character: no sign, a sign of
    // its line of text, or a sign that stands in a box of its own.
    enum class SizedSign { None, InLine, Boxed };
    // For a sized sign or a bar piece of the extension font, makes the
    // character matrix one whose em box is the box the glyph is drawn in;
    // None, with the matrix as it was, for any other glyph.
    SizedSign takeSizedSignMatrix();
    // `glyph` is the character's box under its matrix.
    void addHorizontalRun(const QdString* text, const QdGlyphGeometry& glyph, float dx, float dy);
    void startTextBox(const QdString* text, float dx, float dy);
    // The run of the character, which belongs to the open box.
    QdDocxRunText* addToTextBox(const QdString* text, float dx, float dy);
    // Puts a glyph drawn many times taller than its width, or a sized sign
    // or piece, in a text box of its own, closed at once.
    void addStretchedGlyph(const QdString* text, float dx, float dy);
    void continueTextBox(const QdString* text, float dx, float dy);
    // Puts the page into text-box mode with a new box whose description has
    // its corner at `corner` and the angle, and a first paragraph of the
    // line pitch. The box belongs to the page.
    QdDocxRunTextBox* openTextBox(QdPoint corner, float angle, float pitch);
    // A run of the character for the open box's last paragraph, of width 0,
    // with the run properties for the reference angle; the paragraph's line
    // pitch grows to `lineHeight`. The run belongs to the box.
    QdDocxRunText* addTextBoxRun(const QdString* text, float referenceAngle, float lineHeight);
    // Puts the run at the end of the open box's last paragraph, whose line
    // pitch grows to `lineHeight`.
    void placeTextBoxRun(QdDocxRunText* run, float lineHeight);
    // Ends the open box's last paragraph and starts another.
    void startTextBoxParagraph(float pitch, float leftIndent);
    // Hands the characters gathered for the text box's last paragraph to it.
    void closeTextBoxParagraph();
    // Closes the text box and starts over with the character.
    void restartText(const QdString* text, float dx, float dy);
    void startTextPath(const QdString* text, float dx, float dy);
    void appendToTextPath(const QdString* text, float dx, float dy);
    void continueTextPath(const QdString* text, float dx, float dy);

    // Vertical writing: characters of a font in writing mode 1 stand
    // upright, one below the other; each column becomes a paragraph of a
    // text box whose text flows down and whose columns follow right to
    // left. CJK characters of a horizontal font that are set one below the
    // other are a column too. True when the character was vertical writing
    // and is placed (or dropped); any other character first closes an open
    // box of vertical writing and is left to the other modes.
    bool takeVerticalCharacter(const QdString* text, float dx, float dy);
    // The glyph stands upright on the page, its baseline level.
    bool isUprightCharacter() const;
    // The font writes vertically and the glyph stands upright on the page.
    bool isUprightVerticalCharacter() const;
    // The character's cell on the page: one em wide, centred on its
    // position, from there one advance down.
    QdRect verticalCell(float dy) const;
    void startVerticalTextBox(const QdString* text, QdRect cell, float dx, float dy);
    // Places the character after the last one of the open box: below it in
    // its column or, when `mayStartColumn`, at the top of the next column.
    // False, placing nothing, when it does neither.
    bool continueVerticalText(const QdString* text, QdRect cell, float dx, float dy, bool mayStartColumn);
    // A CJK character of a horizontal font set right below the one drawn
    // just before, a run of the page: both become a column of vertical
    // writing, the next one of the box of vertical writing closed right
    // before that run when it stands beside it. False when the character
    // does not stand so.
    bool stackUnderLastRun(const QdString* text, QdRect cell, float dx, float dy);
    // Opens again the box of vertical writing closed right before the run
    // was drawn, when `cell` stands where its next column would: true when
    // it did, with a new column started at the cell.
    bool reopenVerticalBox(const QdDocxRunText* run, QdRect cell);
    // Starts a paragraph for a column (or a piece of one after a long gap)
    // whose top lies at `top`.
    void startVerticalColumn(float pitch, float top);
    // Adds the character below the open column; `columnEnd` is where the
    // column ended before it.
    void addToVerticalColumn(const QdString* text, QdRect cell, float columnEnd, float dx, float dy);

    // Graphics. The state's CTM followed by the page matrix: user space onto
    // the page model.
    QdMatrix graphicsMatrix() const;
    // The state's clip paths as QdPath items; null without any.
    QdRef<QdArray> clipPathArray() const;
    // The folder the image kit writes into.
    const QdString* mediaFolder(const QdPdfScanner* reporting) const;
    // Closes the pending text box, and the pending text path too when
    // `textPathToo`, before a picture is added, so that drawing order
    // follows the content stream.
    void closePendingText(bool textPathToo);
    // Cuts the path (page points) by the state's clip paths: false when
    // nothing of it shows. A filled rectangle becomes the part of it inside
    // rectangular clips, or the clip shape it fills; `clipPaths` is emptied
    // when the path no longer needs them.
    bool clipPath(const QdPath* reported, QdRef<QdPath>& shape, QdRef<QdArray>& clipPaths, float lineWidth,
                  bool fill) const;
    // The paint of a path in the box.
    QdRef<QdDocxPathInfo> pathInfoFor(QdRect box, float lineWidth, bool stroke, bool fill) const;
    // Dash lengths scaled into page points as the line width is.
    std::vector<double> pageDashLengths(QdMatrix toPage) const;
    // Flags, drawing order, picture number and run properties of a new
    // path or image run.
    void stampPictureRun(QdDocxRunPict* run) const;
    // Image resolution of the options, dots per inch, 72 to 600.
    int32_t imageResolution() const override;
    // An image run of a rasterised pattern or shading fill: the file covers
    // `box` on the page.
    void addPaintedFill(const QdString* file, QdRect box, const std::string& name);
    // Paint through the glyphs of the text that clips it (the state's text
    // clip): the glyphs take the colours `colorsIn` gives for their boxes on
    // the page, where the paint reaches them. False when no text clips.
    bool colorClippingText(const std::function<std::vector<QdArgbColor>(const std::vector<QdRect>& boxes)>& colorsIn);
    // Removes the text runs, paths and images lying wholly inside the area.
    void eraseRunsUnder(QdRect area);

    // The matrix of the character being placed.
    QdMatrix characterMatrix_;
    // Set while a sized sign of its line is placed: its box is measured with
    // a bracket's ascent and descent, as the installed font draws it, for
    // the extension font's own set its baseline at the sign's top.
    bool signInLine_ = false;
    // Set once the scan of the page has painted anything but text: white
    // text may then stand on it and is kept.
    bool somethingPainted_ = false;
    // How the last character that was not a blank was painted.
    QdTextPaint lastTextPaint_ = QdTextPaint::Filled;
    // The runs of the open text box's last paragraph after its first, added
    // to its line once the paragraph ends: the line measures all its runs
    // again on each addition.
    QdRef<QdArray> textBoxParagraphRuns_;
    // The text of the open text path, set on it once it is closed.
    std::string textPathText_;
    // Where the open text path's baseline starts, and the unit step across
    // it from the glyphs' tops towards their feet.
    QdPoint textPathOrigin_;
    QdPoint textPathDown_;
    // Measured once per font: looking them up does not change the parser.
    mutable QdPdfFontMetricsCache fontMetrics_;
    // The font names and style words of each font, worked out once.
    mutable QdRunFontStyleCache fontStyles_;
    // The smallest advance (per unit of font size) each font has shown in
    // the scan so far; emptied when a scan starts, since fonts serve many
    // pages. A font keeps its address for the whole drawing.
    mutable std::unordered_map<const GfxFont*, double> smallestWidths_;
    // What the run properties of the last character were drawn from, and
    // the record.
    struct RunPropertiesMemo {
        bool valid = false;
        const GfxFont* font = nullptr;
        GfxFontRef fontId;
        std::string fontName;
        std::string substituteName;
        int fontFlags = 0;
        int renderMode = 0;
        double fontSize = 0;
        double fillOpacity = 0;
        double strokeOpacity = 0;
        QdTextPaint paint = QdTextPaint::Filled;
        QdRGBA fill;
        QdRGBA stroke;
        float matrix[4] = {};
        float referenceAngle = 0;
        QdDocxRunProperties properties;
    };
    mutable RunPropertiesMemo runPropertiesMemo_;
    // The cell of the character last placed in the open box of vertical
    // writing.
    QdRect verticalCell_;
    // The horizontal line being drawn: its runs, the word gap each had from
    // its font, the steps from where each glyph's advance ended to where the
    // next was placed (sorted), the spread they gave the runs and where the
    // last glyph ended.
    struct LetterSpread {
        QdRef<QdArray> runs;
        std::vector<float> fontWordGaps;
        std::vector<float> steps;
        float spread = 0;
        QdPoint end;
    };
    LetterSpread letterSpread_;
};
