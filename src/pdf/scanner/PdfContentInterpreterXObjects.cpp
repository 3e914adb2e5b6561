// XObjects, forms, soft masks, shadings, pattern fills of text and stencil
// masks, and annotation appearances. Each of them works on a copy of the
// state and leaves the caller's state as it was.
#include <algorithm>
#include <string>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/GfxShadingPattern.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfTokenReader.h"
#include "pdf/reader/Stream.h"
#include "pdf/scanner/PdfContentInterpreter.h"
#include "pdf/scanner/PdfDrawingReceiver.h"

namespace {

// Names of XObjects are cut to this many bytes in name keys, and form name
// keys to this many.
constexpr size_t kMaxNameKeyLength = 127;
constexpr size_t kMaxFormNameKeyLength = 255;
// The group opacity a transparency group gives its content at most.
constexpr float kGroupOpacity = 0.8f;

// The first four entries of BBox, which must be numbers.
bool readBBox(const PdfDictionaryObject& dictionary, double* box) {
    // The box is written entry by entry, so a false return may leave it half filled and callers
    // must not use it then. Entries past the fourth are ignored.
    PdfObjectValue value;
    dictionary.valueForKey("BBox", value);
    const PdfArrayObject* array = value.arrayValue();
    if (!array || array->count() < 4) return false;
    PdfObjectValue item;
    for (int i = 0; i < 4; ++i) {
        array->itemAt(i, item);
        if (!item.isNumber()) return false;
        box[i] = item.numberValue();
    }
    return true;
}

// Matrix when it holds six numbers, else the identity.
PdfMatrix readMatrix(const PdfDictionaryObject& dictionary) {
    PdfObjectValue value;
    dictionary.valueForKey("Matrix", value);
    const PdfArrayObject* array = value.arrayValue();
    // Stricter than the BBox reader: an array of seven numbers gives the identity, not a matrix
    // made of its first six.
    if (!array || array->count() != 6) return kIdentityMatrix;
    PdfMatrix matrix;
    PdfObjectValue item;
    for (int i = 0; i < 6; ++i) {
        array->itemAt(i, item);
        if (!item.isNumber()) return kIdentityMatrix;
        matrix[static_cast<size_t>(i)] = item.numberValue();
    }
    return matrix;
}

bool isTransparencyGroup(const PdfDictionaryObject& dictionary) {
    PdfObjectValue group;
    dictionary.valueForKey("Group", group);
    PdfObjectValue kind;
    if (const PdfDictionaryObject* groupDictionary = group.dictionaryValue()) groupDictionary->valueForKey("S", kind);
    return kind.isName("Transparency");
}

// An absent FormType is accepted, as the entry is optional; anything present other than the
// integer 1 counts as unknown. Callers report it and carry on.
bool hasUnknownFormType(const PdfDictionaryObject& dictionary) {
    PdfObjectValue formType;
    dictionary.valueForKey("FormType", formType);
    return !formType.isNull() && !(formType.isInteger() && formType.integerValue() == 1);
}

// The limit counts bytes, so a multi-byte character that straddles it is split. A name of 130
// bytes cut to 127 loses its last three. The text must not be null.
std::string cut(const char* text, size_t length) {
    std::string cutText(text);
    if (cutText.size() > length) cutText.resize(length);
    return cutText;
}

}  // namespace

// Finds the object by name and chooses by its Subtype. The reference travels along with the
// resolved object because drawForm keys its kept records and its recursion check by object number
// and generation.
void PdfContentInterpreter::opXObject(PdfObjectValue* args, int) {
    const char* name = args[0].nameValue();
    PdfObjectValue object;
    PdfObjectValue ref;
    if (!lookupXObject(name, object, ref)) {
        error("XObject '{0:s}' is unknown", name);
        return;
    }
    Stream* stream = object.streamValue();
    const PdfDictionaryObject* dictionary = stream ? stream->streamDict() : nullptr;
    if (!dictionary) {
        error("XObject '{0:s}' is wrong type", name);
        return;
    }
    PdfObjectValue subtype;
    dictionary->valueForKey("Subtype", subtype);
    const std::string key = cut(name, kMaxNameKeyLength);
    if (subtype.isName("Image")) {
        PdfObjectValue optionalContent;
        // A hidden image is skipped outright. A hidden form is still run, with contentVisible_
        // lowered for its whole body.
        dictionary->rawValueForKey("OC", optionalContent);
        if (isOptionalContentVisible(optionalContent)) drawImage(ref, stream, false, key);
    } else if (subtype.isName("Form")) {
        drawForm(ref, object, key);
    } else if (subtype.isName("PS")) {
        return;
    } else if (subtype.isName()) {
        error("Unknown XObject subtype '{0:s}'", subtype.nameValue());
    } else {
        error("XObject subtype is missing or wrong type");
    }
}

// The early returns all come before the depth, the visibility and the name key are changed, so
// they have nothing to undo. A form with a bad BBox has already been counted in formsDrawn_. The
// form must be a stream with a dictionary, which opXObject has checked.
void PdfContentInterpreter::drawForm(const PdfObjectValue& ref, const PdfObjectValue& form, const std::string& key) {
    // Tested before the depth is raised, so a form met at exactly kMaxFormDepth is still drawn and
    // its content runs one level deeper.
    if (formDepth_ > kMaxFormDepth) {
        errorOnce(formDepthReported_, "Form XObjects nest too deeply");
        return;
    }
    const FormId id{ref.refNumber(), ref.refGeneration()};
    // A form that names itself, directly or through others, is dropped here without an error: when
    // A draws B and B draws A, the second A stops. A form without a reference has no identity to
    // compare and is held back by the depth and count limits alone.
    if (ref.isRef() && std::find(formsBeingDrawn_.begin(), formsBeingDrawn_.end(), id) != formsBeingDrawn_.end()) {
        return;
    }
    // This bounds the total, which the depth limit cannot: if every form draws the next one ten
    // times, ten levels already mean ten thousand million drawings.
    if (formsDrawn_ >= kMaxFormsDrawn) {
        errorOnce(formsLimitReported_, "Too many form XObjects drawn on one page");
        return;
    }
    ++formsDrawn_;
    const PdfDictionaryObject& dictionary = *form.streamValue()->streamDict();
    if (hasUnknownFormType(dictionary)) error("Unknown form type");
    PdfObjectValue optionalContent;
    dictionary.rawValueForKey("OC", optionalContent);
    const bool visible = isOptionalContentVisible(optionalContent);
    double bbox[4];
    if (!readBBox(dictionary, bbox)) {
        error("Bad form bounding box");
        return;
    }
    // Null when the form has no reference or the table of records is full. The resources are then
    // built for this drawing alone and the content is read from the stream.
    FormRecord* record = ref.isRef() ? formRecord(id, form) : nullptr;
    std::unique_ptr<ResourceNode> resources;
    if (record) {
        // The body takes ownership of the node it is given, so the record keeps its own and hands
        // out a copy.
        resources = copyOf(*record->resources);
    } else {
        PdfObjectValue resourcesEntry;
        dictionary.valueForKey("Resources", resourcesEntry);
        resources = resourceNodeOf(resourcesEntry.dictionaryValue(), ref.isRef() ? &id : nullptr);
    }

    const bool visibleBefore = contentVisible_;
    const std::string keyBefore = state_->formNameKey;
    // Visibility is only ever narrowed on the way in: a visible form inside hidden content stays
    // hidden.
    contentVisible_ = contentVisible_ && visible;
    ++formDepth_;
    // Depth and name key must be in the state before runFormBody starts, so that everything
    // reported from the body carries them.
    state_->formDepth = formDepth_;
    state_->formNameKey = cut(key.c_str(), kMaxFormNameKeyLength);
    if (ref.isRef()) formsBeingDrawn_.push_back(id);
    runFormBody(form, std::move(resources), record, readMatrix(dictionary), bbox, isTransparencyGroup(dictionary));
    // Nested forms have removed their own ids by now, so the last entry is this form's.
    if (ref.isRef()) formsBeingDrawn_.pop_back();
    state_->formNameKey = keyBefore;
    --formDepth_;
    state_->formDepth = formDepth_;
    contentVisible_ = visibleBefore;
}

PdfContentInterpreter::FormRecord* PdfContentInterpreter::formRecord(const FormId& id, const PdfObjectValue& form) {
    const auto known = forms_.find(id);
    if (known != forms_.end()) return &known->second;
    // A full table takes no new forms, but those already in it are still found above.
    if (forms_.size() >= kMaxKeptForms) return nullptr;
    PdfObjectValue resources;
    form.streamValue()->streamDict()->valueForKey("Resources", resources);
    FormRecord record;
    record.form = form;
    record.resources = resourceNodeOf(resources.dictionaryValue(), &id);
    return &forms_.emplace(id, std::move(record)).first->second;
}

// The form's content decoded in full, once: null, and never tried again,
// when it does not fit what the drawing keeps of its forms.
std::shared_ptr<const std::vector<uint8_t>> PdfContentInterpreter::formContent(FormRecord& record) {
    if (record.content || record.contentTooLarge) return record.content;
    // Counts reads begun. A form too large to keep counts twice at its first drawing: here, and
    // again when drawFormContents falls back to the stream.
    ++formStreamReads_;
    Stream& stream = *record.form.streamValue();
    // The budget is shared by all kept forms, so whether one fits depends on what was kept before
    // it, not on its size alone.
    const int64_t room = kMaxKeptFormBytes - keptFormBytes_;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    stream.restart();
    uint8_t block[16 << 10];
    for (int got; (got = stream.readBlock(block, sizeof block)) > 0;) {
        // Checked before the bytes are added, so the copy never outgrows the room. With room for
        // 20000 bytes, a first block of 16384 fits; a second of 5000 would make 21384, so the form
        // is given up and the budget stays uncharged.
        if (static_cast<int64_t>(bytes->size()) + got > room) {
            record.contentTooLarge = true;
            return nullptr;
        }
        bytes->insert(bytes->end(), block, block + got);
    }
    // The budget counts size, not capacity, so the spare room left by the vector's growth is given
    // back first.
    bytes->shrink_to_fit();
    keptFormBytes_ += static_cast<int64_t>(bytes->size());
    record.content = std::move(bytes);
    return record.content;
}

// A form drawn by reference runs from its kept content; anything else, and
// a form too large to keep, from its stream.
void PdfContentInterpreter::drawFormContents(const PdfObjectValue& form, FormRecord* record) {
    // This local pointer keeps the bytes alive for as long as the parser runs over them.
    const std::shared_ptr<const std::vector<uint8_t>> content = record ? formContent(*record) : nullptr;
    if (!content) {
        ++formStreamReads_;
        drawContents(form, false);
        return;
    }
    // The kept bytes are already decoded, so the form's own dictionary, with its filters, would no
    // longer describe them.
    PdfObjectValue noDictionary;
    auto stream =
        std::make_unique<MemStream>(content->data(), 0, static_cast<int64_t>(content->size()), std::move(noDictionary));
    PdfObjectParser parser(crossRefTable_, std::make_unique<PdfTokenReader>(std::move(stream)), false);
    runParser(parser);
}

// Whatever the form's content leaves open (saved states, a pending clip,
// marked content) ends with it.
void PdfContentInterpreter::runFormBody(const PdfObjectValue& form, std::unique_ptr<ResourceNode> resources,
                                        FormRecord* record, const PdfMatrix& matrix, const double* bbox,
                                        bool transparencyGroup) {
    pushResources(std::move(resources));
    std::unique_ptr<PdfGraphicsState> entryState = pushStateCopy();
    // Points the caller has not painted yet must not become part of the form's first path.
    state_->clearPath();
    const int saveDepthBefore = saveDepth_;
    const int ignoredSavesBefore = ignoredSaves_;
    const int pendingClipBefore = pendingClip_;
    const size_t markedContentBefore = markedContent_.size();
    const int uncountedMarkedContentBefore = uncountedMarkedContent_;
    const PdfMatrix baseMatrixBefore = baseMatrix_;
    // The form counts its saves from zero, apart from the caller's: a caller three saves deep is
    // at zero in here and at three again afterwards.
    saveDepth_ = 0;
    ignoredSaves_ = 0;
    pendingClip_ = clipNone;
    // The BBox is given in the form's own space, so Matrix has to be applied before the clip.
    state_->concatCTM(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    clipToRectangle(bbox[0], bbox[1], bbox[2], bbox[3]);
    if (transparencyGroup) {
        // With formOpacity 1 and a fill opacity of 0.5, the cap gives 0.8 and the product 0.4,
        // while groupOpacity goes from 1 to 0.5. A group nested in this one, drawn at fill opacity
        // 1, keeps 0.4, as that is already below the cap.
        state_->formOpacity = std::min(state_->formOpacity, kGroupOpacity);
        state_->formOpacity *= static_cast<float>(state_->fillOpacity);
        state_->groupOpacity *= static_cast<float>(state_->fillOpacity);
        // The group as a whole takes the alpha in force at Do; its own
        // content starts opaque, else that alpha would count twice.
        state_->fillOpacity = 1.0;
        state_->strokeOpacity = 1.0;
    }
    // Taken once Matrix is in the CTM, because pattern matrices inside the form are relative to
    // the space its content starts in. Later changes of the CTM do not move them.
    baseMatrix_ = state_->getCTM();

    drawFormContents(form, record);

    baseMatrix_ = baseMatrixBefore;
    closeMarkedContent(markedContentBefore);
    // A span begun outside whose first glyph was shown in here is reported
    // now, while the fonts of this form are still there.
    if (actualText_ && actualText_->firstGlyph && actualText_->firstGlyphFormDepth >= formDepth_) reportActualText();
    uncountedMarkedContent_ = uncountedMarkedContentBefore;
    pendingClip_ = pendingClipBefore;
    ignoredSaves_ = ignoredSavesBefore;
    saveDepth_ = saveDepthBefore;
    // The state goes back before the resources are popped, since it may still point at a font
    // found through them.
    restoreToState(std::move(entryState));
    popResources();
}

void PdfContentInterpreter::drawSoftMask(const PdfDictionaryObject& group) {
    if (formDepth_ > kMaxSoftMaskDepth) return;
    if (hasUnknownFormType(group)) error("Unknown form type");
    double bbox[4];
    if (!readBBox(group, bbox)) {
        error("Bad form bounding box");
        return;
    }
    if (state_->fillOpacity < 1) state_->fillOpacity *= 0.5;
}

void PdfContentInterpreter::opShadingFill(PdfObjectValue* args, int) {
    // Tested before the lookup, so a hidden shading is neither parsed nor charged to the drawing's
    // budget of function values.
    if (!contentVisible_) return;
    const char* name = args[0].nameValue();
    // Owns the shading only when lookupShading did not keep it, so it has to live until the report
    // is done.
    std::unique_ptr<GfxShading> parsed;
    const GfxShading* shading = lookupShading(name, parsed);
    if (!shading) return;
    std::unique_ptr<PdfGraphicsState> saved = pushStateCopy();
    if (shading->hasBBox()) {
        const double* box = shading->getBBox();
        clipToRectangle(box[0], box[1], box[2], box[3]);
    }
    state_->setFillColorSpace(shading->getColorSpace().copy());
    reportShadingFill(*shading, name);
    restoreToState(std::move(saved));
}

// The receiver gets the live state with the shading, so callers set the clip, the matrix and the
// colour space first.
void PdfContentInterpreter::reportShadingFill(const GfxShading& shading, const std::string& name) {
    if (isAborted()) return;
    if (!receiver_) return;
    const std::string key = itemKey("ShadingFill_", name.c_str());
    receiver_->qdpdf_callBack_didScanShadingFill(state_.get(), &shading, key.c_str());
}

// Tiling patterns are not drawn and leave nothing to report.
void PdfContentInterpreter::fillWithPattern(bool text) {
    const GfxPattern* pattern = state_->getFillPattern();
    if (!pattern || pattern->getType() == 1) return;
    if (pattern->getType() == 2) {
        fillWithShadingPattern(static_cast<const GfxShadingPattern&>(*pattern), text);
    } else {
        error("Unknown pattern type ({0:d}) in fill", pattern->getType());
    }
}

// The shading is reported under its pattern's matrix, clipped to the path
// (text has been clipped to its box already) and to the shading's BBox.
void PdfContentInterpreter::fillWithShadingPattern(const GfxShadingPattern& pattern, bool text) {
    const GfxShading& shading = pattern.getShading();
    const std::string name = pattern.getName();
    std::unique_ptr<PdfGraphicsState> saved = pushStateCopy(true);
    // The path becomes the clip while the matrix it was built under is still in force; only then
    // is it cleared and the CTM replaced.
    if (!text) {
        state_->clipToPath();
        state_->saveClipPath(clipNonZero);
    }
    state_->clearPath();
    // Replaces the CTM instead of adding to it, so a transformation in force at the fill does not
    // shift the gradient. The shading's BBox is in pattern space and is therefore clipped after
    // this.
    state_->setCTM(concatMatrices(pattern.getMatrix(), baseMatrix_));
    if (shading.hasBBox()) {
        const double* box = shading.getBBox();
        clipToRectangle(box[0], box[1], box[2], box[3]);
    }
    state_->setFillColorSpace(shading.getColorSpace().copy());
    // Background applies to pattern fills only, which is why opShadingFill does not set it.
    if (shading.hasBackground()) state_->fillColor = shading.getBackground();
    reportShadingFill(shading, name);
    restoreToState(std::move(saved));
}

// The annotation's own graphics state ends with it: a Link border's colour,
// width and dash and the name key never reach the next annotation.
void PdfContentInterpreter::drawAnnotationForm(const PdfObjectValue& appearance, const PdfAnnotationBorder* border,
                                               double xMin, double yMin, double xMax, double yMax, const char* key) {
    // A rectangle without width or height would scale the appearance to nothing; its border is
    // left out too.
    if (xMin == xMax || yMin == yMax) return;
    std::unique_ptr<PdfGraphicsState> saved = pushStateCopy();
    state_->formNameKey = cut(key, kMaxFormNameKeyLength);
    if (const PdfDictionaryObject* dictionary =
            appearance.isStream() ? appearance.streamValue()->streamDict() : nullptr) {
        double bbox[4];
        if (readBBox(*dictionary, bbox)) {
            drawAppearance(appearance, *dictionary, bbox, xMin, yMin, xMax, yMax);
        } else {
            error("Bad form bounding box");
            // An unusable BBox costs the annotation its border as well, whereas one with no
            // appearance stream still gets it.
            border = nullptr;
        }
    }
    if (border && border->width > 0) drawAnnotationBorder(*border, xMin, yMin, xMax, yMax);
    restoreToState(std::move(saved));
}

// The appearance's BBox, mapped by its Matrix, is fitted onto the
// annotation's rectangle.
void PdfContentInterpreter::drawAppearance(const PdfObjectValue& appearance, const PdfDictionaryObject& dictionary,
                                           const double* bbox, double xMin, double yMin, double xMax, double yMax) {
    const PdfMatrix m = readMatrix(dictionary);
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    // All four corners are needed because Matrix may rotate. BBox 0 0 10 20 under 0 1 -1 0 0 0
    // gives (0,0), (0,10), (-20,0) and (-20,10), so x runs from -20 to 0 and y from 0 to 10. The
    // first corner seeds the extremes.
    for (int i = 0; i < 4; ++i) {
        double x = 0;
        double y = 0;
        transformPoint(m, bbox[i % 2 == 0 ? 0 : 2], bbox[i < 2 ? 1 : 3], x, y);
        x0 = i == 0 ? x : std::min(x0, x);
        y0 = i == 0 ? y : std::min(y0, y);
        x1 = i == 0 ? x : std::max(x1, x);
        y1 = i == 0 ? y : std::max(y1, y);
    }
    // A box with no extent in one direction keeps scale 1 there, which avoids a division by zero.
    const double sx = x1 - x0 == 0 ? 1 : (xMax - xMin) / (x1 - x0);
    const double sy = y1 - y0 == 0 ? 1 : (yMax - yMin) / (y1 - y0);
    // Matrix first, then scale and shift. If x runs from -20 to 0 and the rectangle from 100 to
    // 140, sx is 2 and the shift is 100 + 40 = 140, so -20 lands on 100 and 0 on 140.
    const PdfMatrix fitted{
        m[0] * sx, m[1] * sy, m[2] * sx, m[3] * sy, m[4] * sx + xMin - sx * x0, m[5] * sy + yMin - sy * y0};
    PdfObjectValue resources;
    dictionary.valueForKey("Resources", resources);
    ++formDepth_;
    state_->formDepth = formDepth_;
    // With no record the content is read from the stream, and the appearance is not run as a
    // transparency group even if it has a Group entry.
    runFormBody(appearance, resourceNodeOf(resources.dictionaryValue(), nullptr), nullptr, fitted, bbox, false);
    --formDepth_;
    state_->formDepth = formDepth_;
}

// Stroked in the border's colour, width and dash, which the caller's
// restore takes away again.
void PdfContentInterpreter::drawAnnotationBorder(const PdfAnnotationBorder& border, double xMin, double yMin,
                                                 double xMax, double yMax) {
    // The three components set below are red, green and blue, so a pattern or another colour space
    // must be gone before they are stored.
    if (state_->getStrokeColorSpace().getKind() != GfxColorSpaceKind::DeviceRGB) {
        state_->setStrokePattern(nullptr);
        state_->setStrokeColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
    }
    state_->strokeColor.c[0] = doubleToColor(border.red);
    state_->strokeColor.c[1] = doubleToColor(border.green);
    state_->strokeColor.c[2] = doubleToColor(border.blue);
    state_->lineWidth = border.width;
    if (border.type == PdfAnnotationBorder::Dashed && !border.dash.empty()) state_->setLineDash(border.dash, 0);
    state_->clearPath();
    state_->currentX = xMin;
    state_->currentY = yMin;
    PdfPath& path = state_->getPath();
    path.moveTo(xMin, yMin);
    path.lineTo(xMax, yMin);
    // An underline is just the bottom edge, from (xMin, yMin) to (xMax, yMin); other types go on
    // round the rectangle and close it.
    if (border.type != PdfAnnotationBorder::Underlined) {
        path.lineTo(xMax, yMax);
        path.lineTo(xMin, yMax);
        path.closePath();
    }
    path.stamp(state_->getCTM(), clipNonZero);
    if (!isAborted()) {
        if (receiver_) receiver_->qdpdf_callBack_didScanPath(state_.get(), true, false, false);
    }
}
