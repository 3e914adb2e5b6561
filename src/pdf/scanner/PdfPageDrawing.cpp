#include "PdfPageDrawing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <string>
#include <system_error>
#include <vector>

#include "GlobalParams.h"
#include "PdfArrayObject.h"
#include "PdfContentInterpreter.h"
#include "PdfCrossRefTable.h"
#include "PdfDictionaryObject.h"
#include "PdfErrorReporter.h"
#include "PdfGraphicsState.h"
#include "PdfPageAttributes.h"
#include "PdfPageObject.h"

namespace {

// Annotation flags that keep an annotation from being drawn.
constexpr int kAnnotationHidden = 0x2;
constexpr int kAnnotationPrint = 0x4;
constexpr int kAnnotationNoView = 0x20;

int normalizedRotation(int rotate) {
    if (rotate >= 360) return rotate - 360;
    if (rotate < 0) return rotate + 360;
    return rotate;
}

// The part of the box that a slice in pixels at the resolutions covers,
// turned with the page.
PdfBox sliceBox(const PdfBox& box, int rotate, double sx, double sy, int x, int y, int w, int h) {
    switch (rotate) {
        case 90:
            return {box.x1 + y * sy, box.y1 + x * sx, box.x1 + (y + h) * sy, box.y1 + (x + w) * sx};
        case 180:
            return {box.x2 - (x + w) * sx, box.y1 + y * sy, box.x2 - x * sx, box.y1 + (y + h) * sy};
        case 270:
            return {box.x2 - (y + h) * sy, box.y2 - (x + w) * sx, box.x2 - y * sy, box.y2 - x * sx};
        default:
            return {box.x1 + x * sx, box.y2 - (y + h) * sy, box.x1 + (x + w) * sx, box.y2 - y * sy};
    }
}

double pointsPerPixel(double dpi) {
    return dpi > 0 ? 72.0 / dpi : 1.0;
}

bool readNumber(const PdfArrayObject& array, int index, double& value) {
    PdfObjectValue item;
    array.itemAt(index, item);
    if (!item.isNumber()) return false;
    value = item.numberValue();
    return true;
}

std::vector<double> readNumbers(const PdfObjectValue& value) {
    std::vector<double> numbers;
    const PdfArrayObject* array = value.arrayValue();
    for (int i = 0; array && i < array->count(); ++i) {
        double number = 0;
        readNumber(*array, i, number);
        numbers.push_back(number);
    }
    return numbers;
}

// BS when it is a dictionary, else the Border array; C for the colour.
PdfAnnotationBorder readBorder(const PdfDictionaryObject& annotation) {
    PdfAnnotationBorder border;
    PdfObjectValue value;
    annotation.valueForKey("BS", value);
    if (const PdfDictionaryObject* style = value.dictionaryValue()) {
        PdfObjectValue entry;
        style->valueForKey("S", entry);
        const char* names[] = {"S", "D", "B", "I", "U"};
        border.type = PdfAnnotationBorder::Solid;
        for (int i = 0; i < 5; ++i) {
            if (entry.isName(names[i])) border.type = i;
        }
        style->valueForKey("W", entry);
        if (entry.isNumber()) border.width = entry.numberValue();
        style->valueForKey("D", entry);
        if (entry.isArray()) border.dash = readNumbers(entry);
    } else if (annotation.valueForKey("Border", value); value.isArray() && value.arrayValue()->count() >= 3) {
        const PdfArrayObject& array = *value.arrayValue();
        readNumber(array, 2, border.width);
        if (array.count() >= 4) {
            PdfObjectValue dash;
            array.itemAt(3, dash);
            if (dash.isArray()) {
                border.type = PdfAnnotationBorder::Dashed;
                border.dash = readNumbers(dash);
            } else {
                border.width = 0;
            }
        }
    }
    annotation.valueForKey("C", value);
    if (const PdfArrayObject* color = value.arrayValue(); color && color->count() == 3) {
        double rgb[3];
        if (readNumber(*color, 0, rgb[0]) && readNumber(*color, 1, rgb[1]) && readNumber(*color, 2, rgb[2])) {
            border.red = rgb[0];
            border.green = rgb[1];
            border.blue = rgb[2];
        }
    }
    return border;
}

// The normal appearance for the annotation's appearance state, resolved;
// Null when there is none.
PdfObjectValue normalAppearance(const PdfDictionaryObject& annotation, PdfReferenceResolver* table) {
    PdfObjectValue appearances;
    PdfObjectValue normal;
    PdfObjectValue chosen;
    chosen.initNull();
    annotation.valueForKey("AP", appearances);
    const PdfDictionaryObject* dictionary = appearances.dictionaryValue();
    if (!dictionary) return chosen;
    dictionary->rawValueForKey("N", normal);
    PdfObjectValue resolvedNormal;
    normal.resolve(table, resolvedNormal, 0);
    if (const PdfDictionaryObject* states = resolvedNormal.dictionaryValue()) {
        PdfObjectValue state;
        annotation.valueForKey("AS", state);
        const char* name = state.isName() ? state.nameValue() : states->count() == 1 ? states->keyAt(0) : "Off";
        PdfObjectValue entry;
        states->rawValueForKey(name, entry);
        if (entry.isRef()) entry.resolve(table, chosen, 0);
    } else if (normal.isRef()) {
        chosen = std::move(resolvedNormal);
    }
    return chosen;
}

// One annotation as the annotation list would draw it; false when it is
// not drawn.
bool drawAnnotation(PdfContentInterpreter& interpreter, const PdfDictionaryObject& annotation,
                    PdfReferenceResolver* table, bool printing, int index) {
    PdfObjectValue value;
    annotation.valueForKey("Rect", value);
    const PdfArrayObject* rect = value.arrayValue();
    if (!rect || rect->count() != 4) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Bad bounding box for annotation");
        return false;
    }
    double corners[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) readNumber(*rect, i, corners[i]);
    annotation.valueForKey("F", value);
    const int flags = value.isInteger() ? value.integerValue() : 0;
    if ((flags & kAnnotationHidden) || (!printing && (flags & kAnnotationNoView)) ||
        (printing && !(flags & kAnnotationPrint))) {
        return true;
    }
    annotation.rawValueForKey("OC", value);
    if (!interpreter.isOptionalContentVisible(value)) return true;
    annotation.valueForKey("Subtype", value);
    const bool link = value.isName("Link");
    const PdfAnnotationBorder border = readBorder(annotation);
    const std::string key = "Annot" + std::to_string(index);
    interpreter.drawAnnotationForm(normalAppearance(annotation, table), link ? &border : nullptr,
                                   std::min(corners[0], corners[2]), std::min(corners[1], corners[3]),
                                   std::max(corners[0], corners[2]), std::max(corners[1], corners[3]), key.c_str());
    return true;
}

void drawPageAnnotations(PdfContentInterpreter& interpreter, const PdfObjectValue& annots, PdfReferenceResolver* table,
                         bool printing) {
    PdfObjectValue list;
    annots.resolve(table, list, 0);
    const PdfArrayObject* array = list.arrayValue();
    if (!array) return;
    if (globalParams() && globalParams()->printsCommands() && array->count() > 0) std::printf("***** Annotations\n");
    int index = 0;
    PdfObjectValue item;
    for (int i = 0; i < array->count(); ++i) {
        array->itemAt(i, item);
        if (const PdfDictionaryObject* annotation = item.dictionaryValue()) {
            if (drawAnnotation(interpreter, *annotation, table, printing, index)) ++index;
        }
    }
}

}  // namespace

PdfDrawResult drawPage(PdfPageObject& page, PdfDrawingReceiver* receiver, double hDPI, double vDPI, int rotate,
                       bool useMediaBox, bool crop, bool printing, PdfAbortCheck abortCheck, void* abortData,
                       bool drawAnnotations) {
    return drawPageSlice(page, receiver, hDPI, vDPI, rotate, useMediaBox, crop, -1, -1, -1, -1, printing, abortCheck,
                         abortData, drawAnnotations);
}

// A failure ends the drawing; the interpreter owns its states and parsers,
// so nothing of the drawing outlives it.
PdfDrawResult drawPageSlice(PdfPageObject& page, PdfDrawingReceiver* receiver, double hDPI, double vDPI, int rotate,
                            bool useMediaBox, bool crop, int sliceX, int sliceY, int sliceWidth, int sliceHeight,
                            bool printing, PdfAbortCheck abortCheck, void* abortData, bool drawAnnotations) {
    try {
        rotate = normalizedRotation(rotate + page.rotate());
        const PdfBox& base = useMediaBox ? page.mediaBox() : page.cropBox();
        PdfBox box = base;
        if (sliceWidth >= 0 && sliceHeight >= 0) {
            box = sliceBox(base, rotate, pointsPerPixel(hDPI), pointsPerPixel(vDPI), sliceX, sliceY, sliceWidth,
                           sliceHeight);
        } else if (!useMediaBox) {
            crop = false;
        }
        if (globalParams() && globalParams()->printsCommands()) {
            const PdfBox& media = page.mediaBox();
            const PdfBox& cropped = page.cropBox();
            std::printf("***** MediaBox = ll:%g,%g ur:%g,%g\n", media.x1, media.y1, media.x2, media.y2);
            std::printf("***** CropBox = ll:%g,%g ur:%g,%g\n", cropped.x1, cropped.y1, cropped.x2, cropped.y2);
            std::printf("***** Rotate = %d\n", page.rotate());
        }
        PdfContentInterpreter interpreter(page.document(), receiver, page.resources().dictionaryValue(), hDPI, vDPI,
                                          box, crop ? &page.cropBox() : nullptr, rotate, abortCheck, abortData,
                                          page.fontCache());
        PdfObjectValue contents;
        page.contents().resolve(page.crossRefTable(), contents, 0);
        if (!contents.isNull()) {
            interpreter.saveState();
            interpreter.drawContents(contents, true);
            interpreter.restoreState();
        }
        if (drawAnnotations && (!globalParams() || globalParams()->drawsAnnotations())) {
            interpreter.saveState();
            interpreter.state().drawingAnnotations = true;
            drawPageAnnotations(interpreter, page.annots(), page.crossRefTable(), printing);
            interpreter.restoreState();
        }
        return PdfDrawResult::Drawn;
    } catch (const std::bad_alloc&) {
        return PdfDrawResult::OutOfMemory;
    } catch (const std::ios_base::failure&) {
        return PdfDrawResult::FileError;
    } catch (const std::filesystem::filesystem_error&) {
        return PdfDrawResult::FileError;
    } catch (const std::exception&) {
        return PdfDrawResult::Failed;
    }
}
