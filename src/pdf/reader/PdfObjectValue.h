// One value read from a PDF file: a tagged value copied by value, whose
// arrays, dictionaries and streams are shared through reference counts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class PdfArrayObject;
class PdfByteString;
class PdfDictionaryObject;
class PdfReferenceResolver;
class Stream;

// The codes are the value kinds of the file format's object model.
enum class PdfObjectKind : int32_t {
    Boolean = 0,
    Integer = 1,
    Real = 2,
    String = 3,
    Name = 4,
    Null = 5,
    Array = 6,
    Dictionary = 7,
    Stream = 8,
    Ref = 9,
    Cmd = 10,
    Error = 11,
    Eof = 12,
    None = 13,
};

// A value owns its string, name or command text and one reference to its
// array, dictionary or stream. Copying copies the text and adds a reference;
// destruction and `release` give them back. A moved-from value is None.
// The readers answer a neutral result (false, 0, null) for another kind.
class PdfObjectValue {
public:
    PdfObjectValue() = default;
    PdfObjectValue(const PdfObjectValue& other);
    PdfObjectValue(PdfObjectValue&& other) noexcept;
    PdfObjectValue& operator=(const PdfObjectValue& other);
    PdfObjectValue& operator=(PdfObjectValue&& other) noexcept;
    ~PdfObjectValue();

    // Each init first releases what the value held.
    void initBoolean(bool value);
    void initInteger(int value);
    void initReal(double value);
    void initString(PdfByteString&& value);
    void initName(const char* name);
    void initNull();
    void initRef(int number, int generation);
    void initCommand(const char* command);
    void initError();
    void initEof();
    // A new empty array or dictionary whose references resolve through `table`.
    void initArray(PdfReferenceResolver* table);
    void initDictionary(PdfReferenceResolver* table);
    // Shares an existing dictionary (one more reference).
    void initWithDictionary(PdfDictionaryObject* dictionary);
    // Takes over the reference that the caller held.
    void initWithStream(std::unique_ptr<Stream> stream);

    void copyTo(PdfObjectValue& out) const;
    // A Ref fetched through the table (one level only); anything else, and a
    // Ref without a table, copied. `recursion` is the depth of the fetch
    // chain, 0 for a fresh lookup.
    void resolve(PdfReferenceResolver* table, PdfObjectValue& out, int recursion) const;
    void release();

    PdfObjectKind kind() const { return kind_; }
    const char* kindName() const;
    bool isBoolean() const { return kind_ == PdfObjectKind::Boolean; }
    bool isInteger() const { return kind_ == PdfObjectKind::Integer; }
    bool isReal() const { return kind_ == PdfObjectKind::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return kind_ == PdfObjectKind::String; }
    bool isName() const { return kind_ == PdfObjectKind::Name; }
    bool isName(const char* name) const;
    bool isNull() const { return kind_ == PdfObjectKind::Null; }
    bool isArray() const { return kind_ == PdfObjectKind::Array; }
    bool isDictionary() const { return kind_ == PdfObjectKind::Dictionary; }
    bool isStream() const { return kind_ == PdfObjectKind::Stream; }
    bool isRef() const { return kind_ == PdfObjectKind::Ref; }
    bool isCommand() const { return kind_ == PdfObjectKind::Cmd; }
    bool isCommand(const char* command) const;
    bool isError() const { return kind_ == PdfObjectKind::Error; }
    bool isEof() const { return kind_ == PdfObjectKind::Eof; }
    bool isNone() const { return kind_ == PdfObjectKind::None; }

    bool booleanValue() const { return isBoolean() && payload_.boolean; }
    int integerValue() const { return isInteger() ? payload_.integer : 0; }
    double realValue() const { return isReal() ? payload_.real : 0.0; }
    // An Integer or a Real as a double.
    double numberValue() const;
    const PdfByteString* stringValue() const { return isString() ? payload_.string : nullptr; }
    const char* nameValue() const { return isName() ? payload_.text : nullptr; }
    const char* commandValue() const { return isCommand() ? payload_.text : nullptr; }
    PdfArrayObject* arrayValue() const { return isArray() ? payload_.array : nullptr; }
    PdfDictionaryObject* dictionaryValue() const { return isDictionary() ? payload_.dictionary : nullptr; }
    Stream* streamValue() const { return isStream() ? payload_.stream : nullptr; }
    int refNumber() const { return isRef() ? payload_.ref.number : 0; }
    int refGeneration() const { return isRef() ? payload_.ref.generation : 0; }

    // Writes the value in PDF-like syntax for diagnostics; references are
    // printed as references, strings unescaped.
    void printTo(FILE* file) const;

private:
    void initText(PdfObjectKind kind, const char* text);
    void printTo(FILE* file, int depth) const;

    PdfObjectKind kind_ = PdfObjectKind::None;
    union Payload {
        bool boolean;
        int integer;
        double real;
        PdfByteString* string;
        char* text;
        PdfArrayObject* array;
        PdfDictionaryObject* dictionary;
        Stream* stream;
        struct {
            int number;
            int generation;
        } ref;
    } payload_{};
};
