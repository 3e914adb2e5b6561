/*
 * Turns a font dictionary into a font object, first settling its type and then choosing the class
 * to build. The type is worked out in a Detection passed from step to step: the dictionary's
 * Subtype, the descendant font, the descriptor's font file entry and last the first bytes of the
 * embedded program. The order matters, since each step tests or overrules the type left by the one
 * before. Disagreement between the sources gives a warning and does not stop the font from being
 * built.
 */
#include "pdf/fonts/GfxFontFactory.h"

#include <cstring>
#include <new>

#include "pdf/fonts/FontFileIdentifier.h"
#include "pdf/fonts/Gfx8BitFont.h"
#include "pdf/fonts/GfxCIDFont.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/Stream.h"

namespace {

using Type = GfxFontType;

// The type is the best answer so far, and expected is what the dictionaries led to. The program's
// own bytes change only the type, so a difference at the end shows that they disagree with the
// dictionaries. A mismatch among the dictionaries themselves sets the flag, which stays set.
struct Detection {
    Type type = Type::Unknown;
    Type expected = Type::Unknown;
    bool isType0 = false;
    bool mismatch = false;
};

Type typeFromSubtype(const PdfDictionaryObject& fontDict, bool& isType0) {
    PdfObjectValue subtype;
    fontDict.valueForKey("Subtype", subtype);
    const char* name = subtype.nameValue();
    isType0 = false;
    if (name && (!strcmp(name, "Type1") || !strcmp(name, "MMType1"))) return Type::Type1;
    if (name && !strcmp(name, "Type1C")) return Type::Type1C;
    if (name && !strcmp(name, "Type3")) return Type::Type3;
    if (name && !strcmp(name, "TrueType")) return Type::TrueType;
    if (name && !strcmp(name, "Type0")) {
        // A composite font has no type of its own here; findDescendant supplies it, and Unknown
        // remains if that fails.
        isType0 = true;
        return Type::Unknown;
    }
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Unknown font type: '{0:s}'", name ? name : "???");
    return Type::Unknown;
}

// The descendant of a composite font, which holds the descriptor; null
// when there is none.
void findDescendant(const PdfDictionaryObject& fontDict, Detection& detection, PdfObjectValue& descendant) {
    PdfObjectValue descendants;
    fontDict.valueForKey("DescendantFonts", descendants);
    const PdfArrayObject* array = descendants.arrayValue();
    if (!array) return;
    if (array->count() == 0) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Empty DescendantFonts array in font");
        return;
    }
    // Only the first descendant is read. It is handed back even for a font that is not Type0, and
    // detectFontType then takes the descriptor from it.
    array->itemAt(0, descendant);
    const PdfDictionaryObject* dictionary = descendant.dictionaryValue();
    if (!dictionary) return;
    if (!detection.isType0) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Non-CID font with DescendantFonts array");
    }
    PdfObjectValue subtype;
    dictionary->valueForKey("Subtype", subtype);
    // Any other descendant Subtype leaves the type Unknown until a font file settles it.
    if (subtype.isName("CIDFontType0") && detection.isType0) detection.type = Type::CIDType0;
    if (subtype.isName("CIDFontType2") && detection.isType0) detection.type = Type::CIDType2;
}

// What a FontFile3 stream's Subtype says; the last row of the table leaves
// the type and the expected type alone.
void applyFontFile3Subtype(const char* subtype, Detection& detection) {
    // A copy, because decide overwrites detection.type.
    const Type t = detection.type;
    const bool cid = detection.isType0;
    // On a mismatch the stream's Subtype wins over the earlier type. Moving expected along with
    // the type leaves the flag alone to cause the warning, unless the program's bytes disagree as
    // well.
    const auto decide = [&detection](bool matches, Type matching, Type otherwise) {
        detection.type = matches ? matching : otherwise;
        detection.mismatch = detection.mismatch || !matches;
        detection.expected = detection.type;
    };
    if (!subtype) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Unknown font type '{0:s}'", "???");
    } else if (!strcmp(subtype, "Type1")) {
        decide(t == Type::Type1, Type::Type1, cid ? Type::CIDType0 : Type::Type1);
    } else if (!strcmp(subtype, "Type1C")) {
        // A CIDFontType0 descendant with a Type1C stream is no match here: it becomes CIDType0C
        // and is flagged.
        decide(t == Type::Type1 || t == Type::Type1C, Type::Type1C, cid ? Type::CIDType0C : Type::Type1C);
    } else if (!strcmp(subtype, "TrueType")) {
        decide(t == Type::TrueType, Type::TrueType, cid ? Type::CIDType2 : Type::TrueType);
    } else if (!strcmp(subtype, "CIDFontType0C")) {
        decide(t == Type::CIDType0, Type::CIDType0C, cid ? Type::CIDType0C : Type::Type1C);
    } else if (!strcmp(subtype, "OpenType")) {
        const Type openType = t == Type::TrueType   ? Type::TrueTypeOT
                              : t == Type::Type1    ? Type::Type1COT
                              : t == Type::CIDType0 ? Type::CIDType0COT
                              : t == Type::CIDType2 ? Type::CIDType2OT
                                                    : t;
        // A type without an OpenType counterpart comes through the chain unchanged, and that
        // equality is the mismatch: TrueType becomes TrueTypeOT, while Type3 stays Type3 and is
        // flagged.
        decide(openType != t, openType, t);
    } else {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Unknown font type '{0:s}'", subtype);
    }
}

void readFontFiles(PdfReferenceResolver* table, const PdfDictionaryObject& descriptor, Detection& detection,
                   GfxFontRef& ref) {
    PdfObjectValue file;
    // The raw value is needed because the object number and generation are kept for loading the
    // program later. A value that is not a reference is passed over, and the first of the three
    // keys to hold one wins.
    descriptor.rawValueForKey("FontFile", file);
    if (file.isRef()) {
        ref = {file.refNumber(), file.refGeneration()};
        if (detection.type != Type::Type1) detection.mismatch = true;
        return;
    }
    descriptor.rawValueForKey("FontFile2", file);
    if (file.isRef()) {
        ref = {file.refNumber(), file.refGeneration()};
        if (detection.isType0) {
            // In a composite font this key decides for CIDType2 whatever the descendant said, and
            // setting expected too avoids a warning.
            detection.type = detection.expected = Type::CIDType2;
        } else if (detection.type != Type::TrueType) {
            detection.mismatch = true;
        }
        return;
    }
    descriptor.rawValueForKey("FontFile3", file);
    if (!file.isRef()) return;
    ref = {file.refNumber(), file.refGeneration()};
    PdfObjectValue stream;
    if (table) table->fetchObject(ref.number, ref.generation, stream, 0);
    // The reference stays set on this early return, so identifyFontFile still runs on it.
    if (!stream.isStream()) return;
    PdfObjectValue subtype;
    if (const PdfDictionaryObject* dictionary = stream.streamValue()->streamDict()) {
        dictionary->valueForKey("Subtype", subtype);
    }
    applyFontFile3Subtype(subtype.nameValue(), detection);
}

int readStreamByte(void* data) {
    return static_cast<Stream*>(data)->readChar();
}

Type typeFromFileKind(FontFileKind kind, bool isType0) {
    switch (kind) {
        case FontFileKind::Type1PFA:
        case FontFileKind::Type1PFB:
            return Type::Type1;
        case FontFileKind::CFF8Bit:
            return isType0 ? Type::CIDType0C : Type::Type1C;
        case FontFileKind::CFFCID:
            // CID-keyed even when the dictionary describes a simple font, so
            // createFontFromDictionary will build a GfxCIDFont for it.
            return Type::CIDType0C;
        case FontFileKind::TrueType:
        case FontFileKind::TrueTypeCollection:
            return isType0 ? Type::CIDType2 : Type::TrueType;
        case FontFileKind::OpenTypeCFF8Bit:
            return isType0 ? Type::CIDType0COT : Type::Type1COT;
        default:
            // Takes in every kind not listed, so the caller must filter out Unknown and NoMemory
            // first.
            return Type::CIDType0COT;
    }
}

// The embedded program's first bytes overrule what the dictionaries said.
void identifyFontFile(PdfReferenceResolver* table, GfxFontRef ref, Detection& detection) {
    PdfObjectValue file;
    if (table) table->fetchObject(ref.number, ref.generation, file, 0);
    Stream* stream = file.streamValue();
    if (!stream) return;
    stream->restart();
    const FontFileKind kind = identifyFontStream(readStreamByte, stream);
    stream->closeStream();
    // The type found from the dictionaries stands, and so does the file reference.
    if (kind == FontFileKind::Unknown || kind == FontFileKind::NoMemory) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Embedded font file may be invalid");
        return;
    }
    detection.type = typeFromFileKind(kind, detection.isType0);
}

}  // namespace

GfxFontType detectFontType(PdfReferenceResolver* table, const PdfDictionaryObject& fontDict,
                           GfxFontRef& embeddedFileRef) {
    embeddedFileRef = {};
    Detection detection;
    detection.type = typeFromSubtype(fontDict, detection.isType0);
    PdfObjectValue descendant;
    findDescendant(fontDict, detection, descendant);
    const PdfDictionaryObject& dictionary = descendant.isDictionary() ? *descendant.dictionaryValue() : fontDict;
    // Taken after findDescendant; before it, a Type0 font would still be Unknown here and would
    // seem to disagree with its own descendant.
    detection.expected = detection.type;
    PdfObjectValue descriptor;
    dictionary.valueForKey("FontDescriptor", descriptor);
    if (descriptor.isDictionary()) readFontFiles(table, *descriptor.dictionaryValue(), detection, embeddedFileRef);
    if (embeddedFileRef.number >= 0) identifyFontFile(table, embeddedFileRef, detection);
    if (detection.type != detection.expected || detection.mismatch) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Mismatch between font type and embedded font file");
    }
    return detection.type;
}

std::unique_ptr<GfxFont> createFontFromDictionary(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                                                  const PdfDictionaryObject& fontDict) {
    try {
        PdfObjectValue baseFont;
        fontDict.valueForKey("BaseFont", baseFont);
        std::unique_ptr<PdfByteString> name;
        if (const char* text = baseFont.nameValue()) {
            const char* star = strchr(text, '*');
            // Cuts at the first star: "A*B*C" gives "B*C". Without a BaseFont name the pointer
            // stays null.
            name = std::make_unique<PdfByteString>(star ? star + 1 : text);
        }
        GfxFontRef embeddedFileRef;
        const GfxFontType type = detectFontType(table, fontDict, embeddedFileRef);
        // Relies on the order of GfxFontType, where the types after TrueTypeOT are CID-keyed. A
        // composite font whose type is still Unknown therefore becomes a Gfx8BitFont.
        if (static_cast<int>(type) > static_cast<int>(GfxFontType::TrueTypeOT)) {
            return std::make_unique<GfxCIDFont>(table, tag, id, std::move(name), type, embeddedFileRef, fontDict);
        }
        return std::make_unique<Gfx8BitFont>(table, tag, id, std::move(name), type, embeddedFileRef, fontDict);
    } catch (const std::bad_alloc&) {
        // Null stands for exhausted memory. A font that could not be read properly is still
        // returned, so callers need to test isOk too.
        return nullptr;
    }
}
