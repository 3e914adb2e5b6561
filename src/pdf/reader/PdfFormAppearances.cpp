// Appearance streams generated from values: for the widgets of an
// interactive form whose appearances are out of date (NeedAppearances), and
// for FreeText annotations that carry none. The text is content-stream text
// with every number written with two decimals; it shows single bytes in the
// DA's font, or, for FreeText beyond single bytes, the 2-byte codes of a
// composite font made for it.
#include "pdf/reader/PdfFormAppearances.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFormFieldIndex.h"
#include "pdf/reader/PdfFormUnicodeFont.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

// Field flags (Ff).
constexpr int kMultilineFlag = 0x1000;
constexpr int kRadioFlag = 0x8000;
constexpr int kPushButtonFlag = 0x10000;
constexpr int kComboFlag = 0x20000;
constexpr int kCombFlag = 0x1000000;

// Without a font a byte is taken as half an em wide.
constexpr double kUnknownGlyphWidth = 0.5;

// A list box row's height in font sizes.
constexpr double kListRowHeight = 1.1;

// The bezier handle of a quarter circle of radius 1.
constexpr double kCircleHandle = 0.55228475;

// The font of text generated for a FreeText annotation whose DA names no
// font of the form's resources.
constexpr const char* kFreeTextDefaultAppearance = "/Helv 12 Tf 0 g";
constexpr const char* kFreeTextBaseFont = "Helvetica";

// The field's dictionary, then its Parent chain: where inherited values are
// looked up before the AcroForm dictionary. A chain that comes back to a
// dictionary it passed ends there, with a report.
class FieldChain {
public:
    // The visited set holds references, as a loop can close only through one. The field's own
    // reference is not known here, so a loop back to the field adds it a second time before it is
    // noticed; lookups are not changed by that, since the first match wins.
    FieldChain(const PdfObjectValue& field, const PdfDictionaryObject& acroForm) : acroForm_(acroForm) {
        std::unordered_set<uint64_t> visited;
        PdfObjectValue current = field;
        while (current.isDictionary()) {
            PdfObjectValue parentReference;
            PdfObjectValue parent;
            current.dictionaryValue()->rawValueForKey("Parent", parentReference);
            current.dictionaryValue()->valueForKey("Parent", parent);
            // The dictionary is moved into the chain after both reads of Parent, because current
            // is empty of its value from here until the next parent is put in.
            chain_.push_back(std::move(current));
            if (parentReference.isRef() &&
                !visited.insert(objectReferenceKey(parentReference.refNumber(), parentReference.refGeneration()))
                     .second) {
                reportPdfError(PdfErrorCategory::SyntaxError, -1, "Loop in the Parent chain of a form field");
                break;
            }
            current = std::move(parent);
        }
    }

    // The first value found for the key; Null when none.
    PdfObjectValue lookup(const char* key) const {
        // The nearest dictionary wins, whatever the type of its value: a wrongly typed entry in
        // the field hides a good one in a parent. Callers that need a certain type must check it
        // themselves, as is done for DA.
        PdfObjectValue value;
        for (const PdfObjectValue& dictionary : chain_) {
            dictionary.dictionaryValue()->valueForKey(key, value);
            if (!value.isNull()) return value;
        }
        acroForm_.valueForKey(key, value);
        return value;
    }

    int lookupInteger(const char* key) const { return lookup(key).integerValue(); }

private:
    std::vector<PdfObjectValue> chain_;
    // Held by reference, so the AcroForm dictionary must outlive the chain.
    const PdfDictionaryObject& acroForm_;
};

// A null dictionary yields a Null value, so a lookup can go through a missing MK, DR or Font entry
// without a check at each step.
PdfObjectValue valueOf(const PdfDictionaryObject* dictionary, const char* key) {
    PdfObjectValue value;
    if (dictionary) dictionary->valueForKey(key, value);
    return value;
}

// An array with at least one element, or null.
const PdfArrayObject* nonEmptyArray(const PdfObjectValue& value) {
    // The pointer belongs to the value passed in, which the caller must keep alive while it uses
    // the array.
    const PdfArrayObject* array = value.arrayValue();
    return array && array->count() > 0 ? array : nullptr;
}

std::string bytesOf(const PdfByteString& text) {
    return std::string(text.data(), static_cast<size_t>(text.length()));
}

// Text is UTF-16BE when it starts with the byte order mark FE FF.
bool isUtf16(const std::string& text) {
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE &&
           static_cast<unsigned char>(text[1]) == 0xFF;
}

// The units of UTF-16BE text after its byte order mark; a last odd byte is
// dropped.
std::vector<char16_t> utf16Units(const std::string& text) {
    std::vector<char16_t> units;
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        units.push_back(static_cast<char16_t>((static_cast<unsigned char>(text[i]) << 8) |
                                              static_cast<unsigned char>(text[i + 1])));
    }
    return units;
}

// UTF-16BE text as one byte per unit, "?" for a unit beyond one byte. Other
// text as it is.
std::string singleByteText(const std::string& text) {
    // The result has one byte per unit, so a surrogate pair turns into two question marks.
    if (!isUtf16(text)) return text;
    std::string bytes;
    for (const char16_t unit : utf16Units(text)) bytes.push_back(unit > 0xFF ? '?' : static_cast<char>(unit));
    return bytes;
}

// UTF-16BE text as characters: surrogate pairs joined, a unit of a broken
// pair replaced by U+FFFD.
std::u32string utf16Characters(const std::string& text) {
    const std::vector<char16_t> units = utf16Units(text);
    std::u32string characters;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A high unit counts only with a low one right behind it. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600, and the extra step of i keeps the low unit from being read
        // again as a broken pair.
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            characters.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            characters.push_back(high || low ? U'\uFFFD' : unit);
        }
    }
    return characters;
}

bool beyondOneByte(const std::u32string& characters) {
    return std::any_of(characters.begin(), characters.end(), [](char32_t c) { return c > 0xFF; });
}

// Fill (g, rg, k) or stroke (G, RG, K) colour from a colour array of one to
// four numbers, lightened (+1) or darkened (-1) when asked.
void appendColor(PdfByteString& out, const PdfArrayObject& color, bool fill, int adjust) {
    const int count = std::min(color.count(), 4);
    double c[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        PdfObjectValue item;
        color.itemAt(i, item);
        // An element that is no number counts as 0, so the operator still gets its full set of
        // operands.
        c[i] = item.isNumber() ? item.numberValue() : 0;
    }
    // Adding ink darkens a CMYK colour: the adjustment runs the other way.
    const int lighten = count == 4 ? -adjust : adjust;
    for (int i = 0; i < count; ++i) {
        if (lighten > 0) c[i] = 0.5 * c[i] + 0.5;
        if (lighten < 0) c[i] = 0.5 * c[i];
    }
    if (count <= 2) {
        out.appendFormat("{0:.2f} {1:c}\n", c[0], fill ? 'g' : 'G');
    } else if (count == 3) {
        out.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:s}\n", c[0], c[1], c[2], fill ? "rg" : "RG");
    } else {
        out.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:c}\n", c[0], c[1], c[2], c[3], fill ? 'k' : 'K');
    }
}

void appendCurve(PdfByteString& out, double x1, double y1, double x2, double y2, double x3, double y3) {
    out.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} {4:.2f} {5:.2f} c\n", x1, y1, x2, y2, x3, y3);
}

// Four quarter curves run anticlockwise from the rightmost point back to it. The handles lie
// kCircleHandle times the radius along the tangents: radius 10 puts the first one at (x + 10, y +
// 5.52).
void appendCircle(PdfByteString& out, double x, double y, double r, bool fill) {
    const double k = kCircleHandle * r;
    out.appendFormat("{0:.2f} {1:.2f} m\n", x + r, y);
    appendCurve(out, x + r, y + k, x + k, y + r, x, y + r);
    appendCurve(out, x - k, y + r, x - r, y + k, x - r, y);
    appendCurve(out, x - r, y - k, x - k, y - r, x, y - r);
    appendCurve(out, x + k, y - r, x + r, y - k, x + r, y);
    // The lower-case "s" closes the path before stroking, which joins the ends where the circle
    // began.
    out.appendCString(fill ? "f\n" : "s\n");
}

// Lengths of 3 and 2 give "[ 3.00 2.00] 0 d". The dash stays in the graphics state, so it must be
// written before the path it applies to is stroked.
void appendDash(PdfByteString& out, const PdfAnnotationBorder& border) {
    out.appendCString("[");
    for (double length : border.dash) out.appendFormat(" {0:.2f}", length);
    out.appendCString("] 0 d\n");
}

// A radio button's round border.
void appendRoundBorder(PdfByteString& out, const PdfAnnotationBorder& border, const PdfArrayObject& color, double w,
                       double h) {
    // The circle is centred in the box and sized by the shorter side. No clip is set here, unlike
    // in the rectangular border.
    const double bw = border.width;
    const double r = std::min(w, h) / 2;
    if (border.type == PdfAnnotationBorder::Beveled || border.type == PdfAnnotationBorder::Inset) {
        const int first = border.type == PdfAnnotationBorder::Beveled ? 1 : -1;
        out.appendFormat("{0:.2f} w\n", bw / 2);
        appendColor(out, color, false, 0);
        appendCircle(out, w / 2, h / 2, r - bw / 4, false);
        // The inner ring runs at r - 0.75 bw, here cut at its 45 degree points, whose offset from
        // the centre is v on both axes. With r = 10 and bw = 2 that is 8.5 / 1.414 = 6.01. k1 and
        // k2 are v times 1 plus and 1 minus the circle handle, 9.33 and 2.69, which places the
        // handles on the tangents at those points.
        const double v = (r - 0.75 * bw) / std::sqrt(2.0);
        const double k1 = 1.55228475 * v;
        const double k2 = 0.44771525 * v;
        const double cx = w / 2;
        const double cy = h / 2;
        // The first arc goes from upper right over the top and down the left side to lower left;
        // the second returns along the bottom and right in the opposite shade. Bevelled lightens
        // the upper left half and darkens the other, inset the reverse.
        appendColor(out, color, false, first);
        out.appendFormat("{0:.2f} {1:.2f} m\n", cx + v, cy + v);
        appendCurve(out, cx + k2, cy + k1, cx - k2, cy + k1, cx - v, cy + v);
        appendCurve(out, cx - k1, cy + k2, cx - k1, cy - k2, cx - v, cy - v);
        out.appendCString("S\n");
        appendColor(out, color, false, -first);
        out.appendFormat("{0:.2f} {1:.2f} m\n", cx - v, cy - v);
        appendCurve(out, cx - k2, cy - k1, cx + k2, cy - k1, cx + v, cy - v);
        appendCurve(out, cx + k1, cy - k2, cx + k1, cy + k2, cx + v, cy + v);
        out.appendCString("S\n");
        return;
    }
    if (border.type == PdfAnnotationBorder::Dashed) appendDash(out, border);
    out.appendFormat("{0:.2f} w\n", bw);
    appendColor(out, color, false, 0);
    // The stroke spreads half its width to both sides of the path, so a radius smaller by bw / 2
    // puts the outer edge on the box.
    appendCircle(out, w / 2, h / 2, r - bw / 2, false);
}

void appendBevel(PdfByteString& out, const PdfArrayObject& color, int adjust, double w, double h, double bw,
                 bool upperLeft) {
    // Half of a bevelled frame, filled as a six-cornered shape. Both halves share the slanted
    // edges at the lower left and upper right corners, so together they cover a frame bw wide
    // without overlapping.
    appendColor(out, color, true, adjust);
    out.appendCString("0 0 m\n");
    if (upperLeft) {
        out.appendFormat("0 {0:.2f} l\n", h);
        out.appendFormat("{0:.2f} {1:.2f} l\n", w, h);
        out.appendFormat("{0:.2f} {1:.2f} l\n", w - bw, h - bw);
        out.appendFormat("{0:.2f} {1:.2f} l\n", bw, h - bw);
    } else {
        out.appendFormat("{0:.2f} 0 l\n", w);
        out.appendFormat("{0:.2f} {1:.2f} l\n", w, h);
        out.appendFormat("{0:.2f} {1:.2f} l\n", w - bw, h - bw);
        out.appendFormat("{0:.2f} {1:.2f} l\n", w - bw, bw);
    }
    out.appendFormat("{0:.2f} {0:.2f} l\n", bw);
    out.appendCString("f\n");
}

// A rectangular border, then the clip inside it.
void appendRectangleBorder(PdfByteString& out, const PdfAnnotationBorder& border, const PdfArrayObject& color, double w,
                           double h) {
    // The closing clip stays in force for what the appearance draws afterwards, because no q
    // surrounds it. Border parts must therefore be written before it, and the text that follows is
    // cut at the border's inner edge.
    const double bw = border.width;
    switch (border.type) {
        case PdfAnnotationBorder::Beveled:
        case PdfAnnotationBorder::Inset: {
            const int first = border.type == PdfAnnotationBorder::Beveled ? 1 : -1;
            appendBevel(out, color, first, w, h, bw, true);
            appendBevel(out, color, -first, w, h, bw, false);
            break;
        }
        case PdfAnnotationBorder::Underlined:
            out.appendFormat("{0:.2f} w\n", bw);
            appendColor(out, color, false, 0);
            out.appendFormat("0 0 m {0:.2f} 0 l s\n", w);
            break;
        default:
            if (border.type == PdfAnnotationBorder::Dashed) appendDash(out, border);
            out.appendFormat("{0:.2f} w\n", bw);
            appendColor(out, color, false, 0);
            // The path runs along the middle of the border: 100 wide with a border of 2 starts at
            // 1 and is 98 wide, so the stroke covers 0 to 2 and 98 to 100.
            out.appendFormat("{0:.2f} {0:.2f} {1:.2f} {2:.2f} re s\n", bw / 2, w - bw, h - bw);
            break;
    }
    // "W n" takes the rectangle as the clip without painting it. The border is left out on all
    // four sides, for the underlined style too.
    out.appendFormat("{0:.2f} {0:.2f} {1:.2f} {2:.2f} re W n\n", bw, w - 2 * bw, h - 2 * bw);
}

// A DA string split into its tokens, with the font and size its last Tf
// names and the operands of its last Tm.
class DefaultAppearance {
public:
    DefaultAppearance(const PdfObjectValue& da, const PdfFormFonts* fonts, bool forceZapfDingbats) : fonts_(fonts) {
        if (const PdfByteString* text = da.stringValue()) split(bytesOf(*text));
        // Going backwards makes the last Tf and the last Tm count, as they are the ones in force
        // when text is shown. The index tests make sure the operands exist. In "0 g /Helv 12 Tf"
        // the operator is token 4, so tf_ is 2, the font name, and tf_ + 1 the size.
        for (int i = static_cast<int>(tokens_.size()) - 1; i >= 0; --i) {
            if (tf_ < 0 && i >= 2 && tokens_[static_cast<size_t>(i)] == "Tf") tf_ = i - 2;
            if (tm_ < 0 && i >= 6 && tokens_[static_cast<size_t>(i)] == "Tm") tm_ = i - 6;
        }
        // A value that is no string leaves no tokens and ends here too. The size is then 0 and
        // widths come from kUnknownGlyphWidth.
        if (tf_ < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Missing 'Tf' operator in field's DA string");
            return;
        }
        std::string& name = tokens_[static_cast<size_t>(tf_)];
        // The name is changed in the token list itself, so the font is both looked up and later
        // written out as /ZaDb.
        if (forceZapfDingbats && name != "/ZaDb") name = "/ZaDb";
        // A size of 0, also what atof gives for text that is no number, tells the callers to
        // choose a size that fits.
        size_ = std::atof(tokens_[static_cast<size_t>(tf_ + 1)].c_str());
        if (name.empty() || name[0] != '/') {
            reportPdfError(PdfErrorCategory::SyntaxError, -1,
                           "Invalid font name in 'Tf' operator in field's DA string");
        } else if (!fonts_ || !fonts_->hasFont(name.c_str() + 1)) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Unknown font in field's DA string");
        } else {
            fontTag_ = name.substr(1);
            hasFont_ = true;
        }
    }

    double size() const { return size_; }
    // The chosen size written back into the Tf operands.
    void setSize(double size) {
        size_ = size;
        // Must run before appendWithPosition, which copies the tokens out; otherwise the stream
        // would still carry the size 0.
        if (tf_ >= 0) tokens_[static_cast<size_t>(tf_ + 1)] = bytesOf(PdfByteString::format("{0:.2f}", size));
    }
    double glyphWidth(unsigned char byte) const {
        // hasFont_ is set after fonts_ was found to exist and to know the tag, so fonts_ needs no
        // check here.
        return hasFont_ ? fonts_->glyphWidth(fontTag_.c_str(), byte) : kUnknownGlyphWidth;
    }

    // The tokens, each followed by a blank, then the text position: into the
    // DA's own Tm when it has one, else as a Tm of its own.
    void appendWithPosition(PdfByteString& out, double x, double y, bool xAsZeroToken) {
        // tm_ is the first of six operands, so + 4 and + 5 are the horizontal and vertical
        // position. The DA's own scale and slant stay as they are. Repeated calls overwrite the
        // two tokens, which lets a list box use one object for its rows.
        if (tm_ >= 0) {
            tokens_[static_cast<size_t>(tm_ + 4)] =
                xAsZeroToken ? std::string("0") : bytesOf(PdfByteString::format("{0:.2f}", x));
            tokens_[static_cast<size_t>(tm_ + 5)] = bytesOf(PdfByteString::format("{0:.2f}", y));
        }
        for (const std::string& token : tokens_) {
            out.appendBytes(token.data(), static_cast<int>(token.size())).appendChar(' ');
        }
        if (tm_ >= 0) return;
        if (xAsZeroToken) {
            out.appendFormat("1 0 0 1 0 {0:.2f} Tm\n", y);
        } else {
            out.appendFormat("1 0 0 1 {0:.2f} {1:.2f} Tm\n", x, y);
        }
    }

private:
    void split(const std::string& text) {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && PdfTokenReader::isWhiteSpace(text[i])) ++i;
            const size_t start = i;
            while (i < text.size() && !PdfTokenReader::isWhiteSpace(text[i])) ++i;
            if (i > start) tokens_.push_back(text.substr(start, i - start));
        }
    }

    const PdfFormFonts* fonts_;
    std::vector<std::string> tokens_;
    int tf_ = -1;
    int tm_ = -1;
    std::string fontTag_;
    bool hasFont_ = false;
    double size_ = 0;
};

// The characters an appearance shows and the codes that show them: a byte
// each in the DA's font, or the 2-byte codes of a composite font made for
// text beyond single bytes.
class ShownText {
public:
    // The cast to unsigned char keeps bytes from 0x80 up from turning into huge characters where
    // char is signed.
    explicit ShownText(const std::string& bytes) {
        for (const char byte : bytes) characters_.push_back(static_cast<unsigned char>(byte));
    }
    // Keeps a pointer to the font, which must outlive this object.
    ShownText(std::u32string characters, const PdfFormUnicodeFont& font)
        : characters_(std::move(characters)), font_(&font) {}

    size_t size() const { return characters_.size(); }
    char32_t operator[](size_t i) const { return characters_[i]; }

    // At size 1.
    double width(size_t i, const DefaultAppearance& da) const {
        // Single-byte text holds characters up to 0xFF, so the narrowing loses nothing there.
        return font_ ? font_->width(characters_[i]) : da.glyphWidth(static_cast<unsigned char>(characters_[i]));
    }
    double width(size_t start, size_t end, const DefaultAppearance& da) const {
        double width = 0;
        for (size_t i = start; i < end; ++i) width += this->width(i, da);
        return width;
    }

    // Characters start .. end - 1 shown with Tj.
    void appendShow(PdfByteString& out, size_t start, size_t end) const {
        if (font_) {
            // The codes come from the font made for these characters, so the stream must be given
            // resources that hold that same font under the DA's tag.
            font_->appendCodes(out, characters_.data() + start, end - start);
            out.appendCString(" Tj\n");
            return;
        }
        out.appendChar('(');
        for (size_t i = start; i < end; ++i) appendEscaped(out, static_cast<unsigned char>(characters_[i]));
        out.appendCString(") Tj\n");
    }

private:
    static void appendEscaped(PdfByteString& out, unsigned char byte) {
        // Brackets and backslash would end or alter a PDF string and get a backslash. Control
        // bytes and those above 0x7F become octal, 0xE9 as \351, with three digits so that a digit
        // shown next is not read as part of the code.
        if (byte == '(' || byte == ')' || byte == '\\') {
            out.appendChar('\\').appendChar(static_cast<char>(byte));
        } else if (byte < 0x20 || byte > 0x7F) {
            out.appendFormat("\\{0:03o}", static_cast<int>(byte));
        } else {
            out.appendChar(static_cast<char>(byte));
        }
    }

    std::u32string characters_;
    const PdfFormUnicodeFont* font_ = nullptr;
};

ShownText singleByteShown(const PdfByteString& text) {
    return ShownText(singleByteText(bytesOf(text)));
}

// A size that fits the text's width into `room` and its height into
// `height`: finite and not negative even for an empty text or a field
// narrower than its border.
double fittingSize(double room, double width, double height) {
    // The width is measured at size 1, so room / width is the size that just fills the room. Room
    // 90, width 6 and height 20 give min(15, 20) = 15. Fractions are cut off, so rounding cannot
    // make the text too wide.
    double size = width > 0 ? std::min(room / width, height) : height;
    if (!std::isfinite(size)) size = 0;
    return std::max(0.0, std::floor(size));
}

struct LineBreak {
    size_t end;    // after the line's last character
    double width;  // of the line's characters at the size
    size_t next;   // where the next line starts
};

bool isLineEnd(char32_t c) {
    return c == '\r' || c == '\n';
}

// The line that starts at `start`: as many characters as fit in wMax, broken
// before the last run of blanks when the line overflows, and never empty
// unless it starts at a line end or a run of blanks.
LineBreak layoutLine(const ShownText& text, size_t start, const DefaultAppearance& da, double size, double wMax) {
    // Adds up widths until a line end or the first character that goes past wMax, which is left at
    // i. With half-em characters at size 10 and a wMax of 17, "ab cd" reaches 5, 10, 15 and then
    // 20, so i stops at the "c".
    double width = 0;
    size_t i = start;
    bool overflowed = false;
    for (; i < text.size() && !isLineEnd(text[i]); ++i) {
        width += text.width(i, da) * size;
        if (width > wMax) {
            overflowed = true;
            break;
        }
    }
    size_t end = i;
    if (overflowed) {
        // The search starts at the overflowing character itself, since a blank there still allows
        // a break right before it. It then steps back over the whole run, so that trailing blanks
        // do not count in the line's width. In "ab cd" the line ends at 2.
        size_t blank = i;
        while (blank > start && text[blank] != ' ') --blank;
        if (blank > start) {
            while (blank > start && text[blank - 1] == ' ') --blank;
            end = blank;
        } else {
            // A word wider than the line is cut where it overflows, but keeps at least one
            // character: with a very small wMax the callers' loops would otherwise stand still.
            end = std::max(i, start + 1);
        }
    }
    // The blanks at the break are swallowed and then a single line end, CR LF counting as one. A
    // break just before a line end thus makes no extra empty line, while a second line end in a
    // row gives an empty line of its own.
    size_t next = end;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next < text.size() && text[next] == '\r') {
        ++next;
        if (next < text.size() && text[next] == '\n') ++next;
    } else if (next < text.size() && text[next] == '\n') {
        ++next;
    }
    return {end, text.width(start, end, da) * size, next};
}

// Uses the same layoutLine as the drawing does, so the count matches what is drawn at that size.
// The loop ends because next lies beyond start for every line. An empty text has no lines, and a
// line end at the very end adds none.
int countLines(const ShownText& text, const DefaultAppearance& da, double size, double wMax) {
    int lines = 0;
    for (size_t start = 0; start < text.size(); start = layoutLine(text, start, da, size, wMax).next) ++lines;
    return lines;
}

// A multiline layout takes precedence over comb cells, and a combSize of 0 or less means an
// ordinary line. Quadding other than 1 or 2 is drawn from the left, and a rotation other than 90,
// 180 or 270 leaves the text upright.
struct TextLayout {
    bool multiline = false;
    int combSize = 0;
    int quadding = 0;
    bool textField = false;
    bool forceZapfDingbats = false;
    int rotation = 0;
};

// The text keeps 2 units from the border on the side it leans on. For dx 100, border 1 and a text
// 40 wide, x is 3 on the left, 30 centred and 57 on the right.
double quaddedX(int quadding, double dx, double bw, double width) {
    if (quadding == 1) return (dx - width) / 2;
    if (quadding == 2) return dx - bw - 2 - width;
    return bw + 2;
}

// Text drawn into the annotation's rectangle as one line, as comb cells or
// as lines wrapped to the width.
void appendText(PdfByteString& out, const ShownText& text, const PdfObjectValue& da, const PdfFormFonts* fonts,
                const TextLayout& layout, const PdfAnnotation& annotation) {
    // The steps depend on each other: the size must be settled first, then the DA is written with
    // the starting position, then the strings. The DA is parsed anew for each text, so a chosen
    // size does not carry over to the next widget.
    DefaultAppearance appearance(da, fonts, layout.forceZapfDingbats);
    const double bw = annotation.border().width;
    const double width = annotation.xMax() - annotation.xMin();
    const double height = annotation.yMax() - annotation.yMin();
    if (layout.textField) out.appendCString("/Tx BMC\n");
    out.appendCString("q\n");
    double dx = width;
    double dy = height;
    // The matrix turns the text's own upright axes into the box. At 90 degrees a point (x, y)
    // lands on (width - y, x), so the text runs along the box's height, and dx and dy change
    // places. All later layout works in the turned box.
    if (layout.rotation == 90) {
        out.appendFormat("0 1 -1 0 {0:.2f} 0 cm\n", width);
        std::swap(dx, dy);
    } else if (layout.rotation == 180) {
        out.appendFormat("-1 0 0 -1 {0:.2f} {1:.2f} cm\n", width, height);
    } else if (layout.rotation == 270) {
        out.appendFormat("0 -1 1 0 0 {0:.2f} cm\n", height);
        std::swap(dx, dy);
    }
    out.appendCString("BT\n");
    if (layout.multiline) {
        // Takes off the border and the 2 units that quaddedX keeps free on both sides.
        const double wMax = dx - 2 * bw - 4;
        dy -= 3;
        if (appearance.size() == 0) {
            double size = 20;
            // Tries whole sizes from 20 down and settles for 1 when none fits. The last baseline
            // lies at dy less lines times size, and at least 0.33 sizes must remain below it. With
            // dy 47 and three lines, 15 leaves 2 where 4.95 is needed, while 14 leaves 5 where
            // 4.62 is needed, so 14 is taken.
            for (; size > 1; --size) {
                if (dy - countLines(text, appearance, size, wMax) * size >= 0.33 * size) break;
            }
            appearance.setSize(size);
        }
        const double size = appearance.size();
        // Starts at the top edge with x 0; the first Td then moves down one size to the first
        // baseline and sideways to the line's own x.
        appearance.appendWithPosition(out, 0, dy, true);
        double previousX = 0;
        for (size_t start = 0; start < text.size();) {
            const LineBreak line = layoutLine(text, start, appearance, size, wMax);
            const double x = quaddedX(layout.quadding, dx, bw, line.width);
            // Td counts from the start of the previous line and not from the box, so the last x
            // has to be taken off. Lines at 30 and then 20 give moves of 30 and -10.
            out.appendFormat("{0:.2f} {1:.2f} Td\n", x - previousX, -size);
            previousX = x;
            text.appendShow(out, start, line.end);
            start = line.next;
        }
    } else if (layout.combSize > 0) {
        // The box inside the border is cut into equal cells. A width of 104 with a border of 2 and
        // ten cells gives cells of 10. The automatic size treats a character as one em wide, so
        // here it is at most 10.
        const double cell = (dx - 2 * bw) / layout.combSize;
        if (appearance.size() == 0) appearance.setSize(fittingSize(cell, 1, dy - 2 * bw));
        const double size = appearance.size();
        // Worked out in double, because a text longer than the comb would wrap round in unsigned
        // arithmetic. Four characters in ten cells leave six empty: centring shifts the start by
        // three cells, right alignment by six.
        const double emptyCells = layout.combSize - static_cast<double>(text.size());
        double x = bw + 2;
        if (layout.quadding == 1) x += emptyCells / 2 * cell;
        if (layout.quadding == 2) x += emptyCells * cell;
        appearance.appendWithPosition(out, x, dy / 2 - 0.4 * size, false);
        for (size_t i = 0; i < text.size(); ++i) {
            // One cell per character whatever its width, so the characters stay in step with the
            // cells. The first is already placed by the Tm.
            if (i > 0) out.appendFormat("{0:.2f} 0 Td\n", cell);
            text.appendShow(out, i, i + 1);
        }
    } else {
        // Measured at size 1, so the same figure serves to choose the size and then, multiplied by
        // it, to align the line.
        const double tw = text.width(0, text.size(), appearance);
        if (appearance.size() == 0) appearance.setSize(fittingSize(dx - 4 - 2 * bw, tw, dy - 2 * bw));
        const double size = appearance.size();
        // The baseline lies 0.4 sizes below the middle of the box: a height of 20 at size 10 puts
        // it at 6.
        appearance.appendWithPosition(out, quaddedX(layout.quadding, dx, bw, tw * size), dy / 2 - 0.4 * size, false);
        text.appendShow(out, 0, text.size());
    }
    out.appendCString("ET\nQ\n");
    if (layout.textField) out.appendCString("EMC\n");
}

std::string optionText(const PdfObjectValue& option) {
    if (const PdfByteString* text = option.stringValue()) return singleByteText(bytesOf(*text));
    // An option can be a pair, of which the second element is the text shown. Anything else gives
    // an empty text, so the option keeps its row and the indices still match the Opt array.
    if (const PdfArrayObject* pair = option.arrayValue(); pair && pair->count() == 2) {
        PdfObjectValue shown;
        pair->itemAt(1, shown);
        if (const PdfByteString* text = shown.stringValue()) return singleByteText(bytesOf(*text));
    }
    return {};
}

bool isSelected(const std::string& option, const PdfObjectValue& value) {
    // Both sides go through singleByteText, so a UTF-16 value matches an option stored as plain
    // bytes. Options with the same text are selected together.
    if (const PdfByteString* text = value.stringValue()) return singleByteText(bytesOf(*text)) == option;
    if (const PdfArrayObject* values = value.arrayValue()) {
        for (int i = 0; i < values->count(); ++i) {
            PdfObjectValue item;
            values->itemAt(i, item);
            if (const PdfByteString* text = item.stringValue(); text && singleByteText(bytesOf(*text)) == option) {
                return true;
            }
        }
    }
    return false;
}

// The options from the first visible one down, selected ones highlighted.
void appendListBox(PdfByteString& out, const PdfArrayObject& options, const PdfObjectValue& value, int topIndex,
                   const PdfObjectValue& da, const PdfFormFonts* fonts, int quadding, const PdfAnnotation& annotation) {
    // One parsed DA serves all rows, so they share the size found from the widest option. Options
    // above the first visible one are measured too, which keeps the size the same wherever the
    // list is scrolled to.
    DefaultAppearance appearance(da, fonts, false);
    const double bw = annotation.border().width;
    const double width = annotation.xMax() - annotation.xMin();
    const double height = annotation.yMax() - annotation.yMin();
    std::vector<std::string> texts;
    double maxWidth = 0;
    for (int i = 0; i < options.count(); ++i) {
        PdfObjectValue option;
        options.itemAt(i, option);
        texts.push_back(optionText(option));
        const ShownText shown(texts.back());
        maxWidth = std::max(maxWidth, shown.width(0, shown.size(), appearance));
    }
    // A row is 1.1 sizes high: the first row's baseline stays inside the
    // box only when one row fits into the height.
    if (appearance.size() == 0) {
        appearance.setSize(fittingSize(width - 4 - 2 * bw, maxWidth, (height - 2 * bw) / kListRowHeight));
    }
    const double size = appearance.size();
    // The inner max keeps the upper bound from falling below 0 for an empty list, as clamp needs
    // ordered bounds. A top index past the end shows the last option.
    const int first = std::clamp(topIndex, 0, std::max(0, options.count() - 1));
    // y is the row's baseline. With height 50 and size 10 the first is at 39, the highlight covers
    // 37 to 48 and the next row is at 28. Rows below the box are written as well and are cut off
    // by the stream's BBox.
    double y = height - kListRowHeight * size;
    for (size_t i = static_cast<size_t>(first); i < texts.size(); ++i) {
        const ShownText text(texts[i]);
        const bool selected = isSelected(texts[i], value);
        out.appendCString("q\n");
        if (selected) {
            out.appendCString("0 g f\n");
            out.appendFormat("{0:.2f} {1:.2f} {2:.2f} {3:.2f} re f\n", bw, y - 0.2 * size, width - 2 * bw,
                             kListRowHeight * size);
        }
        out.appendCString("BT\n");
        const double x = quaddedX(quadding, width, bw, text.width(0, text.size(), appearance) * size);
        appearance.appendWithPosition(out, x, y, false);
        // Written after the DA's tokens, which may set a colour of their own and would otherwise
        // undo the white.
        if (selected) out.appendCString("1 g\n");
        text.appendShow(out, 0, text.size());
        out.appendCString("ET\nQ\n");
        y -= kListRowHeight * size;
    }
}

// The stream that replaces an annotation's appearance.
PdfObjectValue appearanceStream(PdfReferenceResolver* table, const PdfByteString& text, double width, double height,
                                const PdfObjectValue& resources) {
    // The box starts at 0 0 with the annotation's width and height, so the drawing code works from
    // the rectangle's lower left corner and not in page coordinates.
    PdfObjectValue dictionaryValue;
    dictionaryValue.initDictionary(table);
    PdfDictionaryObject& dictionary = *dictionaryValue.dictionaryValue();
    PdfObjectValue length;
    length.initInteger(text.length());
    dictionary.addEntry("Length", std::move(length));
    PdfObjectValue subtype;
    subtype.initName("Form");
    dictionary.addEntry("Subtype", std::move(subtype));
    PdfObjectValue bbox;
    bbox.initArray(table);
    for (double corner : {0.0, 0.0, width, height}) {
        PdfObjectValue number;
        number.initReal(corner);
        bbox.arrayValue()->addItem(std::move(number));
    }
    dictionary.addEntry("BBox", std::move(bbox));
    if (resources.isDictionary()) dictionary.addEntry("Resources", PdfObjectValue(resources));
    // Copies the bytes, so the stream does not depend on the text it was made from.
    std::vector<uint8_t> bytes(text.data(), text.data() + text.length());
    PdfObjectValue stream;
    // The dictionary moves into the stream, so the reference to it above must not be used after
    // this line. Entries have to be added before.
    stream.initWithStream(std::make_unique<MemStream>(std::move(bytes), std::move(dictionaryValue)));
    return stream;
}

std::unique_ptr<PdfFormFonts> readFonts(const PdfObjectValue& resources, PdfReferenceResolver* table,
                                        const PdfFormFontReader& reader) {
    // Null means no fonts at all; the layout then measures with kUnknownGlyphWidth.
    const PdfObjectValue fonts = valueOf(resources.dictionaryValue(), "Font");
    return fonts.isDictionary() ? reader.read(table, *fonts.dictionaryValue()) : nullptr;
}

// The fonts of the resources the last widget used: the fields of a form
// mostly share the form's resources, whose fonts are then read once.
class LastFormFonts {
public:
    explicit LastFormFonts(const PdfFormFontReader& reader) : reader_(reader) {}

    const PdfFormFonts* fontsOf(const PdfObjectValue& resources, PdfReferenceResolver* table) {
        PdfObjectValue fonts = valueOf(resources.dictionaryValue(), "Font");
        if (!fonts.isDictionary()) return nullptr;
        // Compares the dictionary's address, not its contents: equal dictionaries held apart are
        // read again. The pointer handed out stays good until a call with another Font dictionary
        // replaces the fonts, so callers must not keep it from one widget to the next.
        if (fonts.dictionaryValue() != dictionary_.dictionaryValue()) {
            fonts_ = reader_.read(table, *fonts.dictionaryValue());
            dictionary_ = std::move(fonts);
        }
        return fonts_.get();
    }

private:
    const PdfFormFontReader& reader_;
    PdfObjectValue dictionary_;  // held, so that no other dictionary takes its address
    std::unique_ptr<PdfFormFonts> fonts_;
};

void appendCentred(PdfByteString& out, const PdfByteString& text, const PdfObjectValue& da, const PdfFormFonts* fonts,
                   bool forceZapfDingbats, int rotation, const PdfAnnotation& annotation) {
    // A single line without the /Tx marks, which are left for text and choice fields.
    TextLayout layout;
    layout.quadding = 1;
    layout.forceZapfDingbats = forceZapfDingbats;
    layout.rotation = rotation;
    appendText(out, singleByteShown(text), da, fonts, layout, annotation);
}

// One widget's appearance from its field's type, flags and value.
// A push button without a caption of its own (MK CA) would be redrawn as
// its border alone: its stored appearance, which shows the caption the
// author drew, is kept instead.
bool keepsStoredCaption(const PdfAnnotation& annotation, const FieldChain& chain, const PdfDictionaryObject& widget) {
    // There must be a stored appearance to keep, and the field must be a push button by its
    // inherited type and flags. The caption is looked up in the widget's own MK, as that entry is
    // not inherited.
    if (!annotation.appearance().isRef() && !annotation.appearance().isStream()) return false;
    if (!chain.lookup("FT").isName("Btn") || !(chain.lookupInteger("Ff") & kPushButtonFlag)) return false;
    const PdfObjectValue mk = valueOf(&widget, "MK");
    return !valueOf(mk.dictionaryValue(), "CA").isString();
}

void buildWidgetAppearance(PdfAnnotation& annotation, const PdfObjectValue& field, const PdfDictionaryObject& widget,
                           const PdfDictionaryObject& acroForm, LastFormFonts& formFonts) {
    if (annotation.subtype().length() > 0 && annotation.subtype().compareToCString("Widget") != 0) return;
    // Draws in the order background, border, content, because later marks cover earlier ones and
    // the rectangular border leaves a clip for the content. Returning before
    // setGeneratedAppearance leaves the annotation's appearance untouched.
    const FieldChain chain(field, acroForm);
    if (keepsStoredCaption(annotation, chain, widget)) return;
    const PdfAnnotationBorder& border = annotation.border();
    const double w = annotation.xMax() - annotation.xMin();
    const double h = annotation.yMax() - annotation.yMin();
    const PdfObjectValue mk = valueOf(&widget, "MK");
    const PdfDictionaryObject* characteristics = mk.dictionaryValue();
    PdfByteString out;

    const PdfObjectValue background = valueOf(characteristics, "BG");
    if (const PdfArrayObject* color = nonEmptyArray(background)) {
        appendColor(out, *color, true, 0);
        out.appendFormat("0 0 {0:.2f} {1:.2f} re f\n", w, h);
    }
    const PdfObjectValue type = chain.lookup("FT");
    const int flags = chain.lookupInteger("Ff");
    const PdfObjectValue caption = valueOf(characteristics, "CA");
    const PdfObjectValue borderColorValue = valueOf(characteristics, "BC");
    const PdfArrayObject* borderColor = nonEmptyArray(borderColorValue);
    if (characteristics && border.width > 0) {
        // Without a border colour the border takes the background's; bevelled and inset styles
        // then still show through their lighter and darker halves.
        if (const PdfArrayObject* color = borderColor ? borderColor : nonEmptyArray(background)) {
            // The round border is for radio buttons without a caption, whose mark is a filled
            // circle. One with a caption shows text and gets the rectangle.
            if (type.isName("Btn") && (flags & kRadioFlag) && !caption.isString()) {
                appendRoundBorder(out, border, *color, w, h);
            } else {
                appendRectangleBorder(out, border, *color, w, h);
            }
        }
    }

    // The same resources supply the widths here and go into the finished stream below, so the text
    // is measured with the fonts it will be shown in.
    const PdfObjectValue resources = chain.lookup("DR");
    const PdfFormFonts* fonts = formFonts.fontsOf(resources, annotation.crossRefTable());
    PdfObjectValue da = chain.lookup("DA");
    // The chain returns the first DA of any type, so one that is no string would hide the form's;
    // the AcroForm is asked directly in that case.
    if (!da.isString()) acroForm.valueForKey("DA", da);
    const int rotation = valueOf(characteristics, "R").integerValue();
    const PdfObjectValue value = chain.lookup("V");

    if (type.isName("Btn")) {
        // The radio flag is tested before the push button flag, and a button with neither is a
        // check box.
        if (flags & kRadioFlag) {
            const char* state = value.nameValue();
            // The field's value names the chosen state, and the widget whose own state has that
            // name is the one drawn as on. The others of the group get just background and border.
            if (state && annotation.appearanceState().compareToCString(state) == 0) {
                if (const PdfByteString* text = caption.stringValue()) {
                    appendCentred(out, *text, da, fonts, true, rotation, annotation);
                } else if (borderColor) {
                    appendColor(out, *borderColor, true, 0);
                    // The radius is a fifth of the shorter side: 4 in a box of 20 by 20.
                    appendCircle(out, w / 2, h / 2, std::min(w, h) * 0.2, true);
                }
            }
        } else if (flags & kPushButtonFlag) {
            if (const PdfByteString* text = caption.stringValue()) {
                appendCentred(out, *text, da, fonts, false, rotation, annotation);
            }
        } else if (value.isName() && !value.isName("Off")) {
            const PdfByteString check("3");
            const PdfByteString* text = caption.stringValue();
            appendCentred(out, text ? *text : check, da, fonts, true, rotation, annotation);
        }
    } else if (type.isName("Tx")) {
        // The default value stands in when the field has no string value. With neither, the stream
        // holds background and border alone.
        const PdfObjectValue text = value.isString() ? value : chain.lookup("DV");
        if (const PdfByteString* bytes = text.stringValue()) {
            TextLayout layout;
            layout.multiline = (flags & kMultilineFlag) != 0;
            // A comb field without a positive MaxLen has no cells to divide into and is drawn as
            // an ordinary line.
            layout.combSize = (flags & kCombFlag) ? chain.lookupInteger("MaxLen") : 0;
            layout.quadding = chain.lookupInteger("Q");
            layout.textField = true;
            layout.rotation = rotation;
            appendText(out, singleByteShown(*bytes), da, fonts, layout, annotation);
        }
    } else if (type.isName("Ch")) {
        const int quadding = chain.lookupInteger("Q");
        // The options and the top index come from the field's own dictionary, not from its
        // parents, whereas the flags, value and quadding are inherited.
        const PdfObjectValue options = valueOf(field.dictionaryValue(), "Opt");
        if ((flags & kComboFlag) && value.isString()) {
            TextLayout layout;
            layout.quadding = quadding;
            layout.textField = true;
            layout.rotation = rotation;
            appendText(out, singleByteShown(*value.stringValue()), da, fonts, layout, annotation);
        } else if (const PdfArrayObject* list = options.arrayValue()) {
            const int topIndex = valueOf(field.dictionaryValue(), "TI").integerValue();
            appendListBox(out, *list, value, topIndex, da, fonts, quadding, annotation);
        }
    } else if (!type.isName("Sig")) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Unknown field type");
    }

    std::string text = bytesOf(out);
    annotation.setGeneratedAppearance(appearanceStream(annotation.crossRefTable(), out, w, h, resources),
                                      std::move(text));
}

// The font name the DA's last Tf sets, without the slash; empty when none.
std::string defaultAppearanceFont(const std::string& da) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < da.size()) {
        while (i < da.size() && std::isspace(static_cast<unsigned char>(da[i]))) ++i;
        const size_t start = i;
        while (i < da.size() && !std::isspace(static_cast<unsigned char>(da[i]))) ++i;
        if (i > start) tokens.push_back(da.substr(start, i - start));
    }
    // Runs from the last token down to index 2, so the two operands before a Tf exist. The last Tf
    // decides: if its operand is no name, the result is empty and earlier ones are not tried.
    for (size_t k = tokens.size(); k-- > 2;) {
        if (tokens[k] == "Tf")
            return tokens[k - 2].size() > 1 && tokens[k - 2][0] == '/' ? tokens[k - 2].substr(1) : "";
    }
    return {};
}

// Resources whose Font dictionary holds the one font under the tag.
PdfObjectValue fontResources(PdfReferenceResolver* table, const std::string& fontTag, PdfObjectValue font) {
    // Built from the inside out, as each dictionary is moved into the one around it.
    PdfObjectValue fonts;
    fonts.initDictionary(table);
    fonts.dictionaryValue()->addEntry(fontTag.c_str(), std::move(font));
    PdfObjectValue resources;
    resources.initDictionary(table);
    resources.dictionaryValue()->addEntry("Font", std::move(fonts));
    return resources;
}

// Resources holding the DA's font: the form's when they have it, else a
// standard sans-serif font under that name.
PdfObjectValue freeTextResources(PdfReferenceResolver* table, const std::string& fontTag,
                                 const PdfDictionaryObject* acroForm) {
    const PdfObjectValue formResources = valueOf(acroForm, "DR");
    const PdfObjectValue formFonts = valueOf(formResources.dictionaryValue(), "Font");
    // The form's resources are returned whole, not just the one font.
    if (formFonts.isDictionary() && !valueOf(formFonts.dictionaryValue(), fontTag.c_str()).isNull()) {
        return formResources;
    }
    PdfObjectValue font;
    font.initDictionary(table);
    const std::pair<const char*, const char*> entries[] = {
        {"Type", "Font"}, {"Subtype", "Type1"}, {"BaseFont", kFreeTextBaseFont}, {"Encoding", "WinAnsiEncoding"}};
    for (const auto& [key, name] : entries) {
        PdfObjectValue value;
        value.initName(name);
        font.dictionaryValue()->addEntry(key, std::move(value));
    }
    return fontResources(table, fontTag, std::move(font));
}

// The BaseFont of the resources' font under the tag; the standard
// sans-serif font when it names none.
std::string baseFontName(const PdfObjectValue& resources, const std::string& fontTag) {
    const PdfObjectValue fonts = valueOf(resources.dictionaryValue(), "Font");
    const PdfObjectValue font = valueOf(fonts.dictionaryValue(), fontTag.c_str());
    const PdfObjectValue name = valueOf(font.dictionaryValue(), "BaseFont");
    return name.isName() ? name.nameValue() : kFreeTextBaseFont;
}

// A FreeText annotation's Contents drawn as a multiline text field would be.
// Contents with characters beyond one byte are shown in a composite font
// made for them, measured in the widths of the font the DA names.
void buildFreeTextAppearance(PdfAnnotation& annotation, const PdfDictionaryObject& dictionary,
                             const PdfDictionaryObject* acroForm, const PdfFormFontReader& fontReader) {
    const PdfObjectValue contents = valueOf(&dictionary, "Contents");
    // Leaves the annotation without an appearance when there is no text to draw.
    if (!contents.isString()) return;
    const PdfObjectValue daValue = valueOf(&dictionary, "DA");
    std::string da = daValue.isString() ? bytesOf(*daValue.stringValue()) : std::string();
    std::string fontTag = defaultAppearanceFont(da);
    if (fontTag.empty()) {
        // The default goes in front, so what the DA sets itself still wins: "1 0 0 rg" becomes
        // "/Helv 12 Tf 0 g 1 0 0 rg", red text in Helvetica at 12.
        da = std::string(kFreeTextDefaultAppearance) + " " + da;
        fontTag = defaultAppearanceFont(da);
    }
    PdfReferenceResolver* table = annotation.crossRefTable();
    PdfObjectValue resources = freeTextResources(table, fontTag, acroForm);
    const std::unique_ptr<PdfFormFonts> fonts = readFonts(resources, table, fontReader);
    PdfObjectValue daString;
    daString.initString(PdfByteString(da.data(), static_cast<int>(da.size())));
    TextLayout layout;
    layout.multiline = true;
    layout.quadding = valueOf(&dictionary, "Q").integerValue();
    PdfByteString out;
    const std::string value = bytesOf(*contents.stringValue());
    // Left empty for text without a byte order mark, which sends it down the single-byte path
    // below.
    std::u32string characters = isUtf16(value) ? utf16Characters(value) : std::u32string();
    if (beyondOneByte(characters)) {
        // Must be made before the characters are moved into the ShownText. The widths come from
        // the DA's font in the original resources, or half an em when that font is not known.
        const PdfFormUnicodeFont font(characters, [&](unsigned char byte) {
            return fonts && fonts->hasFont(fontTag.c_str()) ? fonts->glyphWidth(fontTag.c_str(), byte)
                                                            : kUnknownGlyphWidth;
        });
        appendText(out, ShownText(std::move(characters), font), daString, fonts.get(), layout, annotation);
        // The composite font takes the tag the DA already names, so the Tf in the stream now
        // selects it. The arguments are worked out before the assignment, so the base font name is
        // still read from the old resources.
        resources = fontResources(table, fontTag, font.fontDictionary(table, baseFontName(resources, fontTag).c_str()));
    } else {
        appendText(out, ShownText(singleByteText(value)), daString, fonts.get(), layout, annotation);
    }
    std::string text = bytesOf(out);
    annotation.setGeneratedAppearance(appearanceStream(table, out, annotation.xMax() - annotation.xMin(),
                                                       annotation.yMax() - annotation.yMin(), resources),
                                      std::move(text));
}

bool isUsableRectangle(const PdfDictionaryObject& dictionary) {
    const PdfObjectValue rect = valueOf(&dictionary, "Rect");
    return rect.isArray() && rect.arrayValue()->count() == 4;
}

}  // namespace

// The document's index, or one of this list's own when it has no document.
void PdfAnnotationList::buildFormAppearances(const PdfDictionaryObject& acroForm, const PdfFormFontReader& fonts) {
    std::optional<PdfFormFieldIndex> ownIndex;
    // The own index lives outside the conditional, so the reference to it holds for the whole
    // loop.
    const PdfFormFieldIndex& index = document_ ? document_->formFieldIndex() : ownIndex.emplace(table_, &acroForm);
    // Shared by all widgets of the list, so fields with the same Font dictionary have it read
    // once.
    LastFormFonts formFonts(fonts);
    for (const std::unique_ptr<PdfAnnotation>& annotation : annotations_) {
        const PdfObjectRef reference = annotation->reference();
        // The index finds fields by object reference, so an annotation without one cannot be
        // matched to a field.
        if (reference.number < 0) continue;
        const PdfObjectValue field = index.fieldOf(reference, acroForm);
        if (!field.isDictionary()) continue;
        PdfObjectValue widget;
        table_->fetchObject(reference.number, reference.generation, widget, 0);
        if (!widget.isDictionary()) continue;
        buildWidgetAppearance(*annotation, field, *widget.dictionaryValue(), acroForm, formFonts);
    }
}

void PdfAnnotationList::buildFreeTextAppearances(const PdfObjectValue& annots, const PdfDictionaryObject* acroForm,
                                                 const PdfFormFontReader& fonts) {
    PdfObjectValue array;
    annots.resolve(table_, array, 0);
    if (!array.isArray()) return;
    // The list holds the dictionaries with a usable Rect, in order.
    size_t next = 0;
    for (int i = 0; i < array.arrayValue()->count() && next < annotations_.size(); ++i) {
        PdfObjectValue reference;
        PdfObjectValue item;
        array.arrayValue()->rawItemAt(i, reference);
        array.arrayValue()->itemAt(i, item);
        // Skipped entries have no annotation in the list, so next must not move on for them.
        if (!item.isDictionary() || !isUsableRectangle(*item.dictionaryValue())) continue;
        PdfAnnotation& annotation = *annotations_[next++];
        // Checks that the two lists are still in step. A different reference means the remaining
        // pairs cannot be relied on, and stopping keeps one annotation's text from being drawn
        // into another. An entry written directly in the array has no reference to compare.
        if (reference.isRef() &&
            !(annotation.reference() == PdfObjectRef{reference.refNumber(), reference.refGeneration()})) {
            return;
        }
        if (annotation.subtype().compareToCString("FreeText") != 0) continue;
        if (annotation.appearance().isRef() || annotation.appearance().isStream()) continue;
        buildFreeTextAppearance(annotation, *item.dictionaryValue(), acroForm, fonts);
    }
}
