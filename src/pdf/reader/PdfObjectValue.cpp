/*
 * Implements a tagged PDF value: a kind and a union payload that must change together, since the
 * kind alone tells `release` how to free the payload. The init methods drop the old content before
 * setting both. Copy construction and copy assignment go through copyTo, which duplicates text and
 * shares containers and streams by count, while moves hand the payload over and leave None behind.
 * Resolving follows a reference through the table, and printing walks nested values recursively.
 */
#include "pdf/reader/PdfObjectValue.h"

#include <charconv>
#include <cstring>
#include <utility>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfMemory.h"
#include "pdf/reader/PdfReferenceResolver.h"
#include "pdf/reader/Stream.h"

namespace {

// Indexed by the numeric value of PdfObjectKind, so the order must match the enum: Ref is 9 and
// picks the tenth entry.
const char* const kKindNames[] = {
    "Boolean",    "Integer", "Real", "String", "Name",  "Null", "Array",
    "Dictionary", "Stream",  "Ref",  "Cmd",    "Error", "Eof",  "None",
};

// Printing stops descending here; parsed values never nest deeper.
constexpr int kMaxPrintDepth = PdfReferenceResolver::kMaxRecursion + 1;

}  // namespace

PdfObjectValue::PdfObjectValue(const PdfObjectValue& other) {
    // The member initialisers have already made this value None, so the release inside copyTo
    // finds nothing to free.
    other.copyTo(*this);
}

// The pointer bits stay behind in `other`, but its kind None makes its release skip them. No count
// changes, as the reference just changes hands.
PdfObjectValue::PdfObjectValue(PdfObjectValue&& other) noexcept
    : kind_(std::exchange(other.kind_, PdfObjectKind::None)), payload_(other.payload_) {}

PdfObjectValue& PdfObjectValue::operator=(const PdfObjectValue& other) {
    if (this != &other) other.copyTo(*this);
    return *this;
}

PdfObjectValue& PdfObjectValue::operator=(PdfObjectValue&& other) noexcept {
    if (this != &other) {
        release();
        kind_ = std::exchange(other.kind_, PdfObjectKind::None);
        payload_ = other.payload_;
    }
    return *this;
}

PdfObjectValue::~PdfObjectValue() {
    release();
}

// Strings are deleted, text goes back through free, and shared objects are deleted when this was
// the last reference. Resetting the kind to None makes a second call harmless, so the destructor
// may follow an explicit release.
void PdfObjectValue::release() {
    switch (kind_) {
        case PdfObjectKind::String:
            delete payload_.string;
            break;
        case PdfObjectKind::Name:
        case PdfObjectKind::Cmd:
            free(payload_.text);
            break;
        case PdfObjectKind::Array:
            if (payload_.array->decRef() == 0) delete payload_.array;
            break;
        case PdfObjectKind::Dictionary:
            if (payload_.dictionary->decRef() == 0) delete payload_.dictionary;
            break;
        case PdfObjectKind::Stream:
            if (payload_.stream->decRef() == 0) delete payload_.stream;
            break;
        default:
            break;
    }
    kind_ = PdfObjectKind::None;
    payload_ = Payload{};
}

void PdfObjectValue::initBoolean(bool value) {
    release();
    kind_ = PdfObjectKind::Boolean;
    payload_.boolean = value;
}

void PdfObjectValue::initInteger(int value) {
    release();
    kind_ = PdfObjectKind::Integer;
    payload_.integer = value;
}

void PdfObjectValue::initReal(double value) {
    release();
    kind_ = PdfObjectKind::Real;
    payload_.real = value;
}

void PdfObjectValue::initString(PdfByteString&& value) {
    // Built before the old content is given up, so an allocation that throws leaves the value as
    // it was.
    auto* string = new PdfByteString(std::move(value));
    release();
    kind_ = PdfObjectKind::String;
    payload_.string = string;
}

void PdfObjectValue::initText(PdfObjectKind kind, const char* text) {
    // Copied before release because `text` may point into this very value, as in
    // value.initName(value.nameValue()). A null pointer is stored as empty text, so the strcmp
    // calls here get a real string.
    char* copy = duplicateCString(text ? text : "");
    release();
    kind_ = kind;
    payload_.text = copy;
}

void PdfObjectValue::initName(const char* name) {
    initText(PdfObjectKind::Name, name);
}

void PdfObjectValue::initCommand(const char* command) {
    initText(PdfObjectKind::Cmd, command);
}

void PdfObjectValue::initNull() {
    release();
    kind_ = PdfObjectKind::Null;
}

void PdfObjectValue::initRef(int number, int generation) {
    release();
    kind_ = PdfObjectKind::Ref;
    payload_.ref.number = number;
    payload_.ref.generation = generation;
}

void PdfObjectValue::initError() {
    release();
    kind_ = PdfObjectKind::Error;
}

void PdfObjectValue::initEof() {
    release();
    kind_ = PdfObjectKind::Eof;
}

void PdfObjectValue::initArray(PdfReferenceResolver* table) {
    auto* array = new PdfArrayObject(table);
    release();
    kind_ = PdfObjectKind::Array;
    payload_.array = array;
}

void PdfObjectValue::initDictionary(PdfReferenceResolver* table) {
    auto* dictionary = new PdfDictionaryObject(table);
    release();
    kind_ = PdfObjectKind::Dictionary;
    payload_.dictionary = dictionary;
}

void PdfObjectValue::initWithDictionary(PdfDictionaryObject* dictionary) {
    // Counted before release, because this value may already hold the same dictionary. With one
    // reference the count goes 1, 2, 1; the other way round it would reach 0 and the dictionary
    // would be deleted.
    dictionary->incRef();
    release();
    kind_ = PdfObjectKind::Dictionary;
    payload_.dictionary = dictionary;
}

// The stream must not be null: release and copyTo use the pointer unchecked. Once taken out of the
// unique_ptr, its lifetime depends on the reference count.
void PdfObjectValue::initWithStream(std::unique_ptr<Stream> stream) {
    release();
    kind_ = PdfObjectKind::Stream;
    payload_.stream = stream.release();
}

// Text kinds return early because their init methods do the release themselves. The shared kinds
// add a reference before `out` lets go, in case `out` holds the last other reference to the same
// object. The remaining kinds are plain bits in the union and need only the final assignment.
void PdfObjectValue::copyTo(PdfObjectValue& out) const {
    if (&out == this) return;
    switch (kind_) {
        case PdfObjectKind::String:
            out.initString(PdfByteString(*payload_.string));
            return;
        case PdfObjectKind::Name:
        case PdfObjectKind::Cmd:
            out.initText(kind_, payload_.text);
            return;
        case PdfObjectKind::Array:
            payload_.array->incRef();
            break;
        case PdfObjectKind::Dictionary:
            payload_.dictionary->incRef();
            break;
        case PdfObjectKind::Stream:
            payload_.stream->incRef();
            break;
        default:
            break;
    }
    out.release();
    out.kind_ = kind_;
    out.payload_ = payload_;
}

// The recursion depth is passed on unchanged, so a caller inside a fetch must add its own level
// first.
void PdfObjectValue::resolve(PdfReferenceResolver* table, PdfObjectValue& out, int recursion) const {
    if (isRef() && table) {
        table->fetchObject(payload_.ref.number, payload_.ref.generation, out, recursion);
    } else {
        copyTo(out);
    }
}

const char* PdfObjectValue::kindName() const {
    return kKindNames[static_cast<int>(kind_)];
}

bool PdfObjectValue::isName(const char* name) const {
    return isName() && strcmp(payload_.text, name) == 0;
}

bool PdfObjectValue::isCommand(const char* command) const {
    return isCommand() && strcmp(payload_.text, command) == 0;
}

double PdfObjectValue::numberValue() const {
    if (isInteger()) return payload_.integer;
    return isReal() ? payload_.real : 0.0;
}

void PdfObjectValue::printTo(FILE* file) const {
    printTo(file, 0);
}

void PdfObjectValue::printTo(FILE* file, int depth) const {
    // Past the limit nothing is printed for the nested value, but the enclosing brackets are still
    // closed.
    if (depth > kMaxPrintDepth) return;
    // Declared ahead of the switch because a jump to a case label may not pass its initialisation.
    // The loops below reuse it for each element.
    PdfObjectValue item;
    switch (kind_) {
        case PdfObjectKind::Boolean:
            fputs(payload_.boolean ? "true" : "false", file);
            break;
        case PdfObjectKind::Integer:
            fprintf(file, "%d", payload_.integer);
            break;
        case PdfObjectKind::Real: {
            // "%g" in the C locale, whatever the process locale says.
            char number[32];
            // Six significant digits: 0.5 prints as 0.5 and 1234567.0 as 1.23457e+06. Results this
            // short fit the buffer, and to_chars adds no terminator, so the length comes from
            // result.ptr.
            const auto result =
                std::to_chars(number, number + sizeof number, payload_.real, std::chars_format::general, 6);
            fwrite(number, 1, static_cast<size_t>(result.ptr - number), file);
            break;
        }
        case PdfObjectKind::String:
            fputc('(', file);
            // Written by length rather than as a C string, so zero bytes inside the string do not
            // cut it short.
            fwrite(payload_.string->data(), 1, static_cast<size_t>(payload_.string->length()), file);
            fputc(')', file);
            break;
        case PdfObjectKind::Name:
            fprintf(file, "/%s", payload_.text);
            break;
        case PdfObjectKind::Null:
            fputs("null", file);
            break;
        case PdfObjectKind::Array:
            fputc('[', file);
            for (int i = 0; i < payload_.array->count(); ++i) {
                if (i > 0) fputc(' ', file);
                // Raw items keep references unresolved, so an array that refers back to itself
                // prints something like [1 5 0 R] instead of being followed round.
                payload_.array->rawItemAt(i, item);
                item.printTo(file, depth + 1);
            }
            fputc(']', file);
            break;
        case PdfObjectKind::Dictionary:
            fputs("<<", file);
            for (int i = 0; i < payload_.dictionary->count(); ++i) {
                // A dictionary with two entries comes out as << /Type /Page /Count 3 >>.
                fprintf(file, " /%s ", payload_.dictionary->keyAt(i));
                payload_.dictionary->rawValueAt(i, item);
                item.printTo(file, depth + 1);
            }
            fputs(" >>", file);
            break;
        case PdfObjectKind::Stream:
            fputs("<stream>", file);
            break;
        case PdfObjectKind::Ref:
            fprintf(file, "%d %d R", payload_.ref.number, payload_.ref.generation);
            break;
        case PdfObjectKind::Cmd:
            fputs(payload_.text, file);
            break;
        case PdfObjectKind::Error:
            fputs("<error>", file);
            break;
        case PdfObjectKind::Eof:
            fputs("<EOF>", file);
            break;
        case PdfObjectKind::None:
            fputs("<none>", file);
            break;
    }
}
