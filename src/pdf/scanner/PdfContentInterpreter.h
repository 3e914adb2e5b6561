// PdfContentInterpreter: runs the content streams of one page drawing (the
// page's contents, its forms and its annotation appearances) and reports
// what they paint straight to the receiver of the drawing: every font
// selection and character, every painted path, pattern paint, shading and
// image. It draws nothing itself.
//
// The graphics state works in the page's user space (its base CTM is the
// identity); reports carry the state with the CTM in force. Content errors
// go to the reader's error reporter and the operator is dropped. The abort
// callback is asked before every object of a content stream and before every
// report; a non-zero answer ends the drawing early. Exceptions (an exhausted
// heap, a failed export) leave the interpreter through drawContents and end
// the page's drawing; every state and parser is owned, so nothing leaks.
//
// What a page draws again and again is read once per drawing: a form's
// XObject, resources and decoded content, a pattern's or shading's parse.
//
// One interpreter per page drawing, on the thread that draws the page.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QdGeometry.h"
#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/PdfMatrix.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/scanner/PdfPageDrawing.h"
#include "platform/QdBrush.h"

class GfxColorSpace;
class GfxPattern;
class GfxShading;
class GfxShadingPattern;
class PdfArrayObject;
class PdfByteString;
class PdfCoreDocument;
class PdfCrossRefTable;
class PdfDictionaryObject;
class PdfDrawingReceiver;
class PdfFontCache;
class PdfFontDictionary;
class PdfGraphicsState;
class PdfObjectParser;
class PdfOptionalContentSet;
class Stream;
struct PdfBox;

class PdfContentInterpreter : public PdfAnnotationPainter {
public:
    using Handler = void (PdfContentInterpreter::*)(PdfObjectValue* args, int count);

    // Operands beyond this many before one operator are dropped.
    static constexpr int kMaxOperands = 33;
    // Forms nest at most this deep (soft masks are looked at only up to
    // kMaxSoftMaskDepth); a form that is already being drawn is not drawn
    // again inside itself.
    static constexpr int kMaxFormDepth = 100;
    static constexpr int kMaxSoftMaskDepth = 20;
    // Forms drawn in one page drawing at most: nested forms that each draw
    // the next several times would otherwise multiply without end, and
    // every path they paint becomes part of the page model.
    static constexpr int kMaxFormsDrawn = 1 << 16;
    // Saved states (q) nest at most this deep; a q beyond it and its Q are
    // ignored. Every save copies the state, colour spaces included.
    static constexpr int kMaxSaveDepth = 1024;
    // Open marked-content sections remembered at most; deeper ones only
    // count, so that their EMC still matches.
    static constexpr int kMaxMarkedContentDepth = 1 << 16;
    // Dash arrays keep at most this many values.
    static constexpr int kMaxDashValues = 1024;
    // A form drawn again in the same drawing is not fetched, its resources
    // not resolved and its content not decoded again: the drawing keeps
    // this many forms at most, with this many bytes of content in all.
    static constexpr size_t kMaxKeptForms = 1024;
    static constexpr int64_t kMaxKeptFormBytes = int64_t{64} << 20;
    // Patterns and shadings named by reference are parsed once per drawing
    // and kept, this many of each at most. The functions of the shadings a
    // drawing parses hold this many values in all (beyond those of small
    // ones); a shading that would exceed it is not drawn.
    static constexpr size_t kMaxKeptPaints = 1024;
    static constexpr int64_t kMaxShadingItems = int64_t{1} << 23;

    // `receiver` and `resources` may be null; without `cropBox` the page box
    // is the only clip. The abort callback must be given. Fonts of indirect
    // font dictionaries come from `fontCache`, the document's, when one is
    // given (it must belong to this thread); without it every font is loaded
    // for this drawing alone.
    PdfContentInterpreter(PdfCoreDocument* document, PdfDrawingReceiver* receiver, const PdfDictionaryObject* resources,
                          double hDPI, double vDPI, const PdfBox& pageBox, const PdfBox* cropBox, int rotate,
                          PdfAbortCheck abortCheck, void* abortData, PdfFontCache* fontCache = nullptr);
    ~PdfContentInterpreter() override;
    PdfContentInterpreter(const PdfContentInterpreter&) = delete;
    PdfContentInterpreter& operator=(const PdfContentInterpreter&) = delete;

    // A content stream or an array of streams read as one; the flag tells
    // a page's contents from a form's and changes nothing.
    void drawContents(const PdfObjectValue& contents, bool topLevel);
    // q and Q for the page drawing.
    void saveState();
    void restoreState();
    // One annotation's normal appearance (a resolved value) fitted into the
    // rectangle, then the Link border when one is given, in a graphics state
    // of its own: nothing of one annotation reaches the next. `key` names the
    // annotation ("Annot%d") for the reports made inside it.
    void drawAnnotationForm(const PdfObjectValue& appearance, const PdfAnnotationBorder* border, double xMin,
                            double yMin, double xMax, double yMax, const char* key) override;
    // Runs one operator on its operands after checking them.
    void execOp(const PdfObjectValue& op, PdfObjectValue* args, int count);

    PdfGraphicsState& state() { return *state_; }
    // Whether an optional-content value (a reference to a layer or a
    // membership dictionary) leaves its content visible; true for anything
    // the document's optional content does not know.
    bool isOptionalContentVisible(const PdfObjectValue& optionalContent) override;
    // How many BT operators and text-showing operations ran so far.
    int textObjectCount() const { return textObjectCount_; }
    int showCount() const { return showCount_; }
    // How many times the content stream of a form was decoded so far.
    int formStreamReads() const { return formStreamReads_; }

private:
    friend class ContentOperatorTable;

    enum class ResourceKind { XObject, ColorSpace, Pattern, Shading, ExtGState, Properties };
    // A form XObject by object number and generation.
    using FormId = std::pair<int, int>;
    static constexpr int kResourceKinds = 6;
    // The resources of the page, of a form or of an annotation appearance.
    // Fonts are loaded when a font is first looked for, since most forms
    // show no text.
    struct ResourceNode {
        PdfObjectValue fontEntry;  // as stored
        bool hasOwner = false;
        FormId owner;
        bool fontsLoaded = false;
        // Borrowed from the interpreter's font dictionaries.
        PdfFontDictionary* fonts = nullptr;
        // By ResourceKind: each a Dictionary, or None when it is missing.
        std::array<PdfObjectValue, kResourceKinds> dictionaries;
    };
    // A form drawn by reference, as the drawing keeps it: the XObject
    // resolved, its resources (without fonts, which are kept by owner
    // anyway) and, once read, its decoded content.
    struct FormRecord {
        PdfObjectValue form;
        std::unique_ptr<ResourceNode> resources;
        std::shared_ptr<const std::vector<uint8_t>> content;
        bool contentTooLarge = false;
    };
    struct MarkedContent {
        enum Kind { OptionalContent = 0, ActualText = 1, Other = 2 };
        Kind kind;
        // Whether content was visible before the section began.
        bool visibleBefore;
    };
    // The ActualText span being shown: its text, the state of its first
    // glyph with the text indices of its report stamped, and how far its
    // glyphs reach from there.
    struct ActualTextSpan {
        std::vector<uint32_t> units;
        std::unique_ptr<PdfGraphicsState> firstGlyph;
        int firstGlyphFormDepth = 0;
        // The inverse of the first glyph's text matrix × CTM, when it has one.
        bool hasTextSpace = false;
        PdfMatrix toTextSpace{};
        // The direction of the first glyph's advance, and the farthest end
        // of a glyph along it from the first glyph's origin, in the first
        // glyph's text space.
        double directionX = 1;
        double directionY = 0;
        double reach = 0;
        // The advances added up: the reach when there is no text space.
        double sumX = 0;
        double sumY = 0;
        // Once the span's text is reported, the rest of its glyphs only hide.
        bool reported = false;
    };

    // Reports through the reader's error channel at the parser's position.
    template <typename... Args>
    void error(const char* format, Args... args) const;
    template <typename... Args>
    void warning(const char* format, Args... args) const;
    // Reports a limit the first time one page drawing reaches it: a file
    // may reach it again and again.
    void errorOnce(bool& reported, const char* message);
    int64_t streamPosition() const;

    // Loop and dispatch (PdfContentInterpreter.cpp).
    void runParser(PdfObjectParser& parser);
    void runLoop();
    bool cancelledAfterOperator();
    bool isAborted();
    void addToOperatorCounter(int64_t amount);

    // Resource stack (PdfContentInterpreterResources.cpp).
    std::unique_ptr<ResourceNode> resourceNodeOf(const PdfDictionaryObject* resources, const FormId* owner) const;
    static std::unique_ptr<ResourceNode> copyOf(const ResourceNode& node);
    void pushResources(const PdfDictionaryObject* resources, const FormId* owner);
    void pushResources(std::unique_ptr<ResourceNode> node);
    void popResources();
    // An XObject by name, and its entry as stored; a form the drawing keeps
    // is not fetched again.
    bool lookupXObject(const char* name, PdfObjectValue& out, PdfObjectValue& raw);
    PdfFontDictionary* loadFonts(ResourceNode& node);
    GfxFont* lookupFont(const char* tag);
    // The font of the resources that is this object; null when none is.
    GfxFont* lookupFontObject(int number, int generation);
    bool lookupResource(ResourceKind kind, const char* name, PdfObjectValue& out, PdfObjectValue* raw) const;
    PdfOptionalContentSet* optionalContent();

    // Patterns and shadings (PdfContentInterpreterShadings.cpp).
    std::unique_ptr<GfxPattern> lookupPattern(const char* name);
    std::unique_ptr<GfxPattern> keptPattern(const PdfObjectValue& value, const PdfObjectValue& raw);
    // The shading, named: one the drawing keeps, or else the one parsed
    // into `parsed`; null when it cannot be had.
    const GfxShading* lookupShading(const char* name, std::unique_ptr<GfxShading>& parsed);
    // Whether the drawing may still parse the shading, whose cost is then
    // taken from what it may spend.
    bool affordsShading(const PdfObjectValue& shading);

    // State stack.
    // Makes an unlinked copy of the state current; the state it replaced is
    // handed back, with its path, to be given to restoreToState. The copy has
    // the current path only when `withPath`: most callers draw paths of their
    // own, and copying a long path for every form or shading is quadratic.
    std::unique_ptr<PdfGraphicsState> pushStateCopy(bool withPath = false);
    // Drops every state since pushStateCopy and makes `saved` current.
    void restoreToState(std::unique_ptr<PdfGraphicsState> saved);
    // Intersects the clip with the user-space rectangle and keeps it among
    // the clip paths; the current path is cleared.
    void clipToRectangle(double x0, double y0, double x1, double y1);

    // Marked content and compatibility sections
    // (PdfContentInterpreterMarkedContent.cpp).
    void opBeginMarkedContent(PdfObjectValue* args, int count);
    void opEndMarkedContent(PdfObjectValue* args, int count);
    void opMarkPoint(PdfObjectValue* args, int count);
    void opBeginCompatSection(PdfObjectValue* args, int count);
    void opEndCompatSection(PdfObjectValue* args, int count);
    bool markedContentProperties(const PdfObjectValue& operand, PdfObjectValue& properties, PdfObjectValue& raw) const;
    // Ends the marked content nested deeper than `depth`.
    void closeMarkedContent(size_t depth);
    // Takes the place of reporting a glyph inside an ActualText span; false
    // once the drawing is cancelled.
    bool coverGlyph(double dx, double dy);
    void reportActualText();
    void endActualText();

    // Graphics state, paths, painting and clipping
    // (PdfContentInterpreterGraphics.cpp, PdfContentInterpreterPaths.cpp).
    void opSave(PdfObjectValue* args, int count);
    void opRestore(PdfObjectValue* args, int count);
    void opConcatMatrix(PdfObjectValue* args, int count);
    void opSetLineWidth(PdfObjectValue* args, int count);
    void opSetLineCap(PdfObjectValue* args, int count);
    void opSetLineJoin(PdfObjectValue* args, int count);
    void opSetMiterLimit(PdfObjectValue* args, int count);
    void opSetDash(PdfObjectValue* args, int count);
    void opSetFlat(PdfObjectValue* args, int count);
    void opSetRenderingIntent(PdfObjectValue* args, int count);
    void opSetExtGState(PdfObjectValue* args, int count);
    void opSetFillGray(PdfObjectValue* args, int count);
    void opSetStrokeGray(PdfObjectValue* args, int count);
    void opSetFillRGBColor(PdfObjectValue* args, int count);
    void opSetStrokeRGBColor(PdfObjectValue* args, int count);
    void opSetFillCMYKColor(PdfObjectValue* args, int count);
    void opSetStrokeCMYKColor(PdfObjectValue* args, int count);
    void opFillColorSpace(PdfObjectValue* args, int count);
    void opStrokeColorSpace(PdfObjectValue* args, int count);
    void opSetFillColor(PdfObjectValue* args, int count);
    void opSetStrokeColor(PdfObjectValue* args, int count);
    void opSetFillColorN(PdfObjectValue* args, int count);
    void opSetStrokeColorN(PdfObjectValue* args, int count);
    void opBeginSubpath(PdfObjectValue* args, int count);
    void opLineSegment(PdfObjectValue* args, int count);
    void opCubicTo(PdfObjectValue* args, int count);
    void opCubicToFromCurrent(PdfObjectValue* args, int count);
    void opCubicToEndControl(PdfObjectValue* args, int count);
    void opAppendRectangle(PdfObjectValue* args, int count);
    void opCloseSubpath(PdfObjectValue* args, int count);
    void opClip(PdfObjectValue* args, int count);
    void opEOClip(PdfObjectValue* args, int count);
    void opEndPath(PdfObjectValue* args, int count);
    void opStroke(PdfObjectValue* args, int count);
    void opCloseStroke(PdfObjectValue* args, int count);
    void opFill(PdfObjectValue* args, int count);
    void opEOFill(PdfObjectValue* args, int count);
    void opFillStroke(PdfObjectValue* args, int count);
    void opEOFillStroke(PdfObjectValue* args, int count);
    void opCloseFillStroke(PdfObjectValue* args, int count);
    void opCloseEOFillStroke(PdfObjectValue* args, int count);
    // True, with a warning, while colour operators are to be ignored.
    bool ignoresColor();
    void setDash(const PdfArrayObject& array, double phase);
    void applyExtGState(const PdfDictionaryObject& dictionary);
    void applyExtGStateFont(const PdfDictionaryObject& dictionary);
    // Makes the font and size current, as Tf does.
    void setFont(GfxFont* font, double size);
    void applyTransferFunctions(const PdfObjectValue& value);
    void applySoftMask(const PdfObjectValue& value);
    void setDeviceColor(bool fill, std::unique_ptr<GfxColorSpace> space, const PdfObjectValue* args);
    void setColorSpace(bool fill, const PdfObjectValue& operand);
    void setColor(bool fill, const PdfObjectValue* args, int count, const char* message);
    void setColorN(bool fill, const PdfObjectValue* args, int count, const char* message);
    bool needsCurrentPoint(const char* message);
    void paintPath(bool close, bool stroke, bool fill, bool evenOdd);
    void endPath();
    void reportPath(bool stroke, bool fill, bool evenOdd, const char* patternName);

    // Text (PdfContentInterpreterText.cpp).
    void opBeginText(PdfObjectValue* args, int count);
    void opEndText(PdfObjectValue* args, int count);
    void opSetCharSpacing(PdfObjectValue* args, int count);
    void opSetWordSpacing(PdfObjectValue* args, int count);
    void opSetHorizScaling(PdfObjectValue* args, int count);
    void opSetTextLeading(PdfObjectValue* args, int count);
    void opSetTextRise(PdfObjectValue* args, int count);
    void opSetTextRender(PdfObjectValue* args, int count);
    void opSetFont(PdfObjectValue* args, int count);
    void opSetTextMatrix(PdfObjectValue* args, int count);
    void opTextMove(PdfObjectValue* args, int count);
    void opTextMoveSet(PdfObjectValue* args, int count);
    void opTextNextLine(PdfObjectValue* args, int count);
    void opShowText(PdfObjectValue* args, int count);
    void opMoveShowText(PdfObjectValue* args, int count);
    void opMoveSetShowText(PdfObjectValue* args, int count);
    void opShowSpaceText(PdfObjectValue* args, int count);
    void opSetCharWidth(PdfObjectValue* args, int count);
    void opSetCacheDevice(PdfObjectValue* args, int count);
    void moveToNextLine(double tx, double ty);
    // One character code of a shown string, decoded, with its advance in
    // text space.
    struct ShownGlyph {
        GfxFontChar decoded;
        double dx = 0;
        double dy = 0;
    };
    static constexpr size_t kGlyphsLaidOut = 512;
    std::vector<ShownGlyph> layOutGlyphs(const GfxFont& font, const PdfByteString& text, int& at,
                                         float& previousWidth) const;
    void doShowText(const PdfByteString& text);
    // Reports the glyph (or covers it by the ActualText being shown) and
    // moves past it; false once the drawing is cancelled.
    bool showGlyph(const ShownGlyph& glyph);
    bool showGlyphs(const std::vector<ShownGlyph>& glyphs);
    // The colour the glyphs of one pattern-filled string were last shown in.
    struct PatternTextPaint {
        std::optional<QdArgbColor> shown;
    };
    bool showGlyphsInPatternColors(const std::vector<ShownGlyph>& glyphs, PatternTextPaint& paint);
    std::vector<QdRect> glyphBoxes(const std::vector<ShownGlyph>& glyphs) const;
    // False once the drawing is cancelled.
    bool reportText(const uint32_t* units, int count, double dx, double dy);
    // One character report with the state given, whose text indices are
    // stamped already.
    void deliverText(const PdfGraphicsState& state, const uint32_t* units, int count, double dx, double dy);

    // XObjects, images, shadings and patterns (PdfContentInterpreterXObjects.cpp,
    // PdfContentInterpreterImages.cpp).
    void opXObject(PdfObjectValue* args, int count);
    void opBeginImage(PdfObjectValue* args, int count);
    void opStrayImageData(PdfObjectValue* args, int count);
    void opStrayEndImage(PdfObjectValue* args, int count);
    void opShadingFill(PdfObjectValue* args, int count);
    std::string itemKey(const char* kind, const char* name) const;
    void drawForm(const PdfObjectValue& ref, const PdfObjectValue& form, const std::string& key);
    void drawAppearance(const PdfObjectValue& appearance, const PdfDictionaryObject& dictionary, const double* bbox,
                        double xMin, double yMin, double xMax, double yMax);
    void drawAnnotationBorder(const PdfAnnotationBorder& border, double xMin, double yMin, double xMax, double yMax);
    // The record of a form drawn by reference, made on its first drawing;
    // null once the drawing keeps kMaxKeptForms others.
    FormRecord* formRecord(const FormId& id, const PdfObjectValue& form);
    std::shared_ptr<const std::vector<uint8_t>> formContent(FormRecord& record);
    void drawFormContents(const PdfObjectValue& form, FormRecord* record);
    void runFormBody(const PdfObjectValue& form, std::unique_ptr<ResourceNode> resources, FormRecord* record,
                     const PdfMatrix& matrix, const double* bbox, bool transparencyGroup);
    void drawSoftMask(const PdfDictionaryObject& group);
    void reportShadingFill(const GfxShading& shading, const std::string& name);
    void fillWithPattern(bool text);
    void fillWithShadingPattern(const GfxShadingPattern& pattern, bool text);
    struct MaskImage;
    // `name` is the resource name, "Inline" for inline images.
    void drawImage(const PdfObjectValue& ref, Stream* stream, bool inlineImage, const std::string& name);
    void drawStencilMask(const PdfObjectValue& ref, Stream* stream, int width, int height, int bits, bool inlineImage,
                         const std::string& key);
    void drawSampledImage(const PdfObjectValue& ref, Stream* stream, int width, int height, int bits,
                          int colorSpaceMode, bool inlineImage, const std::string& key);
    bool readMaskImage(const PdfObjectValue& value, bool soft, MaskImage& mask) const;
    std::vector<double> readMatte(const PdfDictionaryObject& softMask, int components) const;
    std::unique_ptr<GfxColorSpace> imageColorSpace(const PdfObjectValue& value) const;
    bool readInlineImageDictionary(PdfObjectValue& dictionary);
    std::vector<uint8_t> readInlineImageData(Stream& source, const PdfDictionaryObject& dictionary,
                                             int64_t declaredSize) const;
    int64_t inlineImageSize(const PdfDictionaryObject& dictionary) const;

    PdfCoreDocument* document_;
    PdfCrossRefTable* crossRefTable_;
    PdfDrawingReceiver* receiver_;
    PdfAbortCheck abortCheck_;
    void* abortData_;
    PdfFontCache* fontCache_;
    bool printCommands_ = false;

    std::vector<std::unique_ptr<ResourceNode>> resources_;
    // Font dictionaries of resources that can be named (by the Font entry's
    // reference, else by the form whose resources they are), kept for the
    // whole drawing: a form drawn again does not load its fonts again, and
    // a font a report has seen stays where it was. Those of the other
    // resources (an annotation appearance's own) are kept to the end of the
    // drawing too, so that no font of the drawing takes the place of
    // another: the page's reader tells fonts apart by their address.
    std::map<FormId, std::unique_ptr<PdfFontDictionary>> fontsByReference_;
    std::map<FormId, std::unique_ptr<PdfFontDictionary>> fontsByForm_;
    std::vector<std::unique_ptr<PdfFontDictionary>> unnamedFonts_;
    std::unique_ptr<PdfOptionalContentSet> optionalContent_;
    bool optionalContentRead_ = false;

    std::unique_ptr<PdfGraphicsState> state_;
    int saveDepth_ = 0;
    int ignoredSaves_ = 0;
    int pendingClip_ = 0;
    PdfMatrix baseMatrix_;

    int64_t operatorCounter_ = 0;
    int64_t lastAbortCheck_ = 0;
    int ignoreUndefined_ = 0;
    int formDepth_ = 0;
    int formsDrawn_ = 0;
    bool formsLimitReported_ = false;
    bool formDepthReported_ = false;
    std::vector<FormId> formsBeingDrawn_;
    std::map<FormId, FormRecord> forms_;
    std::map<FormId, std::unique_ptr<GfxPattern>> patterns_;
    std::map<FormId, std::unique_ptr<GfxShading>> shadings_;
    int64_t shadingItemsLeft_ = kMaxShadingItems;
    bool shadingLimitReported_ = false;
    int64_t keptFormBytes_ = 0;
    int formStreamReads_ = 0;
    bool contentVisible_ = true;
    std::vector<MarkedContent> markedContent_;
    // The outermost ActualText span open, if any.
    std::unique_ptr<ActualTextSpan> actualText_;
    int uncountedMarkedContent_ = 0;
    bool markedContentDepthReported_ = false;
    int textObjectCount_ = 0;
    int showCount_ = 0;
    // Set once the current text object shows a glyph in a clipping mode.
    bool textClipShown_ = false;
    PdfObjectParser* parser_ = nullptr;
};

template <typename... Args>
void PdfContentInterpreter::error(const char* format, Args... args) const {
    reportPdfError(PdfErrorCategory::SyntaxError, streamPosition(), format, args...);
}

template <typename... Args>
void PdfContentInterpreter::warning(const char* format, Args... args) const {
    reportPdfError(PdfErrorCategory::SyntaxWarning, streamPosition(), format, args...);
}
