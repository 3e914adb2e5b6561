// The brace formatter of PdfByteString.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/reader/PdfByteString.h"

namespace {

// Conversions write backwards from the end of this scratch buffer and stop
// at its first byte, whatever width or precision is asked for.
constexpr int kScratchSize = 65;
// A field wider than this is cut: widths come from our own messages.
constexpr int kMaxFieldWidth = 1 << 16;

// Decides how an argument is taken from the va_list and which conversion prints it. Several
// spellings share a class, as "x" and "lx" both do with Int.
enum class ArgumentClass { Int, UInt, Int64, UInt64, Double, Char, Text, ByteString, Spaces };

struct FormatType {
    // No entry of the table is a prefix of another, so at most one can match at a given position.
    // A new spelling must keep this, or its place in the table starts to matter.
    const char* letters;
    ArgumentClass argument;
    int base;
};

// Matched in this order against the format; l is the 32-bit form.
constexpr FormatType kTypes[] = {
    {"d", ArgumentClass::Int, 10},       {"x", ArgumentClass::Int, 16},       {"o", ArgumentClass::Int, 8},
    {"b", ArgumentClass::Int, 2},        {"ud", ArgumentClass::UInt, 10},     {"ux", ArgumentClass::UInt, 16},
    {"uo", ArgumentClass::UInt, 8},      {"ub", ArgumentClass::UInt, 2},      {"ld", ArgumentClass::Int, 10},
    {"lx", ArgumentClass::Int, 16},      {"lo", ArgumentClass::Int, 8},       {"lb", ArgumentClass::Int, 2},
    {"uld", ArgumentClass::UInt, 10},    {"ulx", ArgumentClass::UInt, 16},    {"ulo", ArgumentClass::UInt, 8},
    {"ulb", ArgumentClass::UInt, 2},     {"lld", ArgumentClass::Int64, 10},   {"llx", ArgumentClass::Int64, 16},
    {"llo", ArgumentClass::Int64, 8},    {"llb", ArgumentClass::Int64, 2},    {"ulld", ArgumentClass::UInt64, 10},
    {"ullx", ArgumentClass::UInt64, 16}, {"ullo", ArgumentClass::UInt64, 8},  {"ullb", ArgumentClass::UInt64, 2},
    {"f", ArgumentClass::Double, 0},     {"g", ArgumentClass::Double, 0},     {"c", ArgumentClass::Char, 0},
    {"s", ArgumentClass::Text, 0},       {"t", ArgumentClass::ByteString, 0}, {"w", ArgumentClass::Spaces, 0},
};

// One fetched argument; a placeholder that reuses it under another class of
// type reads a neutral value instead of reinterpreting bits.
struct Argument {
    // Names the field that holds the fetched value. After "{0:d}" has fetched argument 0, a later
    // "{0:s}" finds the slot Integer, so convert uses a null pointer and prints an empty text.
    enum Slot { Integer, Real, Pointer } slot = Integer;
    int64_t integer = 0;
    double real = 0.0;
    const void* pointer = nullptr;
};

// For "{0:-8.2f}" this holds index 0, swapAlignment set, width 8, precision 2 and the "f" entry of
// kTypes. Parts left out keep these defaults, and a width of 0 means no padding.
struct Placeholder {
    int index = 0;
    bool swapAlignment = false;
    bool zeroFill = false;
    int width = 0;
    int precision = 0;
    const FormatType* type = nullptr;
};

// Digits come out lowest first, so filling from the back puts them in reading order without a
// reversal. The 65 bytes hold the 64 binary digits of a 64-bit value and a sign. No NUL is
// written, so text() must be used together with digits().
class Scratch {
public:
    void put(char c) {
        // Characters that no longer fit are dropped; the number loops also test full() so that
        // they end.
        if (start_ > 0) buffer_[--start_] = c;
    }
    bool full() const { return start_ == 0; }
    int digits() const { return kScratchSize - start_; }
    const char* text() const { return buffer_ + start_; }

private:
    char buffer_[kScratchSize];
    int start_ = kScratchSize;
};

const char kDigits[] = "0123456789abcdef";

// Writes the digits, then the zero fill, then the sign, each in front of the last. 42 in base 16
// gives 'a' (42 % 16 = 10), then '2', which reads "2a".
void formatUnsigned(uint64_t value, bool zeroFill, int width, int base, bool negative, Scratch& out) {
    // The loop below writes nothing for zero, so its single digit is written here.
    if (value == 0) out.put('0');
    for (; value != 0 && !out.full(); value /= base) out.put(kDigits[value % base]);
    if (zeroFill) {
        // The sign takes one place of the width: -5 with width 4 is filled to three digits and
        // becomes "-005". The fill stops at 64 characters, which leaves a byte for the sign.
        const int target = negative ? width - 1 : width;
        while (out.digits() < target && out.digits() < kScratchSize - 1) out.put('0');
    }
    if (negative) out.put('-');
}

void formatSignedInteger(int64_t value, bool zeroFill, int width, int base, Scratch& out) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude, 2 to
    // the power 63, does not fit the signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    formatUnsigned(magnitude, zeroFill, width, base, negative, out);
}

// A digit of a double that may be huge, infinite or NaN.
char digitOf(double d) {
    // The difference passed in can be slightly off a whole number, so it is rounded and not cut.
    const double digit = std::floor(d + 0.5);
    // The range is tested before the cast, because casting a NaN or an out-of-range double to int
    // is undefined. A NaN fails both comparisons and gives '0'.
    return digit >= 0 && digit <= 9 ? static_cast<char>('0' + static_cast<int>(digit)) : '0';
}

void formatDouble(double x, int precision, bool trim, Scratch& out) {
    // Scales the value to a whole number, rounded half up, so the digits can be peeled off from
    // the right. 3.14159 with precision 2 becomes 314, which gives 4, 1, the point and 3: "3.14".
    double v = std::floor(std::fabs(x) * std::pow(10.0, precision) + 0.5);
    bool wroteFraction = false;
    for (int i = 0; i < precision && !out.full(); ++i) {
        // Adding the half before the division keeps the product well away from a whole number, so
        // a small rounding error in the 0.1 cannot change the result of floor.
        const double next = std::floor((v + 0.5) * 0.1);
        const char digit = digitOf(v - 10 * next);
        // With trim, zeros are skipped until the first other digit from the right: 2.5 with
        // precision 2 is 250, the 0 is dropped and "2.5" remains. Zeros further left are kept.
        if (!trim || wroteFraction || digit != '0') {
            out.put(digit);
            wroteFraction = true;
        }
        v = next;
    }
    if (wroteFraction || !trim) out.put('.');
    // The body runs at least once, so a value below 1 still gets its leading 0. For an infinite
    // value v never falls, and only the full buffer ends the loop.
    do {
        const double next = std::floor((v + 0.5) * 0.1);
        out.put(digitOf(v - 10 * next));
        v = next;
    } while (v > 0 && !out.full());
    if (x < 0) out.put('-');
}

// Moves p past the digits and returns 0 when there are none.
int readDecimal(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        // Once the value reaches the limit, further digits are read but not added, so the result
        // stays below 655360 and cannot overflow: "99999999" gives 99999.
        if (value < kMaxFieldWidth) value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

// Parses the placeholder after its "{"; false for a malformed one.
bool parsePlaceholder(const char*& p, Placeholder& placeholder) {
    if (*p < '0' || *p > '9') return false;
    placeholder.index = readDecimal(p);
    // p moves on even when the byte is the closing NUL, so a caller must not read through p after
    // a false result.
    if (*p++ != ':') return false;
    // The order is fixed: the minus, then the zero flag, then the width. In "08d" the 0 is taken
    // as the flag and 8 as the width.
    if (*p == '-') {
        placeholder.swapAlignment = true;
        ++p;
    }
    if (*p == '0') {
        placeholder.zeroFill = true;
        ++p;
    }
    placeholder.width = readDecimal(p);
    if (*p == '.') {
        ++p;
        placeholder.precision = readDecimal(p);
    }
    for (const FormatType& type : kTypes) {
        const size_t n = strlen(type.letters);
        // strncmp stops at a NUL, so a format that ends early is not read past its end.
        if (strncmp(p, type.letters, n) == 0) {
            placeholder.type = &type;
            p += n;
            break;
        }
    }
    return placeholder.type && *p++ == '}';
}

// Takes the next argument, so calls must follow the order of the arguments. The class has to fit
// what the caller passed, since va_arg cannot check it.
Argument fetchArgument(ArgumentClass argumentClass, va_list& args) {
    Argument argument;
    switch (argumentClass) {
        case ArgumentClass::Int:
        case ArgumentClass::Char:
        case ArgumentClass::Spaces:
            // A char passed through "..." is promoted to int, so Char is read as int too.
            argument.integer = va_arg(args, int);
            break;
        case ArgumentClass::UInt:
            // Widening from unsigned int adds zeros, so 4294967295 stays positive in the 64-bit
            // field.
            argument.integer = va_arg(args, unsigned int);
            break;
        case ArgumentClass::Int64:
            argument.integer = va_arg(args, long long);
            break;
        case ArgumentClass::UInt64:
            argument.integer = static_cast<int64_t>(va_arg(args, unsigned long long));
            break;
        case ArgumentClass::Double:
            argument.slot = Argument::Real;
            argument.real = va_arg(args, double);
            break;
        case ArgumentClass::Text:
        case ArgumentClass::ByteString:
            argument.slot = Argument::Pointer;
            argument.pointer = va_arg(args, const void*);
            break;
    }
    return argument;
}

// The text of one placeholder and how it is aligned in its width.
struct Field {
    // Points either into the Scratch or at the argument's own bytes, without a copy, so both must
    // outlive the Field.
    const char* text = nullptr;
    int length = 0;
    bool leftAligned = false;
    int width = 0;
};

void convertNumber(const Placeholder& placeholder, const Argument& argument, Scratch& scratch) {
    const int64_t integer = argument.slot == Argument::Integer ? argument.integer : 0;
    const bool zeroFill = placeholder.zeroFill;
    const int width = placeholder.width;
    const int base = placeholder.type->base;
    switch (placeholder.type->argument) {
        case ArgumentClass::Int:
            // The cast matters when an argument first fetched as 64 bits is printed again by a
            // 32-bit type: only its low 32 bits count.
            formatSignedInteger(static_cast<int32_t>(integer), zeroFill, width, base, scratch);
            break;
        case ArgumentClass::Int64:
            formatSignedInteger(integer, zeroFill, width, base, scratch);
            break;
        case ArgumentClass::UInt:
            // Drops the sign extension of an argument first read as int: -1 printed again with
            // "ux" gives "ffffffff".
            formatUnsigned(static_cast<uint32_t>(integer), zeroFill, width, base, false, scratch);
            break;
        case ArgumentClass::UInt64:
            formatUnsigned(static_cast<uint64_t>(integer), zeroFill, width, base, false, scratch);
            break;
        default:
            formatDouble(argument.slot == Argument::Real ? argument.real : 0.0, placeholder.precision,
                         placeholder.type->letters[0] == 'g', scratch);
            break;
    }
}

Field convert(const Placeholder& placeholder, const Argument& argument, Scratch& scratch) {
    const int64_t integer = argument.slot == Argument::Integer ? argument.integer : 0;
    const void* pointer = argument.slot == Argument::Pointer ? argument.pointer : nullptr;
    Field field;
    field.width = placeholder.width;
    switch (placeholder.type->argument) {
        case ArgumentClass::Char:
            scratch.put(static_cast<char>(integer));
            field.leftAligned = true;
            break;
        case ArgumentClass::Text:
            field.text = pointer ? static_cast<const char*>(pointer) : "";
            field.length = static_cast<int>(strlen(field.text));
            field.leftAligned = true;
            return field;
        case ArgumentClass::ByteString: {
            const auto* string = static_cast<const PdfByteString*>(pointer);
            field.text = string ? string->data() : "";
            // The stored length is used and not strlen, so NUL bytes inside the string are printed
            // as well.
            field.length = string ? string->length() : 0;
            field.leftAligned = true;
            return field;
        }
        case ArgumentClass::Spaces:
            // Here the argument is the width and the text stays empty, so the padding in expand
            // makes the spaces: "{0:w}" with 4 appends four. A negative count gives none.
            field.width = static_cast<int>(std::clamp<int64_t>(integer, 0, kMaxFieldWidth));
            break;
        default:
            convertNumber(placeholder, argument, scratch);
            break;
    }
    field.text = scratch.text();
    field.length = scratch.digits();
    return field;
}

// Appends one expanded placeholder, padded with spaces on the side away from
// its alignment.
void expand(const Placeholder& placeholder, const Argument& argument, PdfByteString& out) {
    Scratch scratch;
    const Field field = convert(placeholder, argument, scratch);
    // Numbers stand to the right and texts to the left unless the minus swaps them: "{0:6d}" with
    // 42 puts four spaces before it, "{0:-6d}" puts them after.
    const bool leftAligned = field.leftAligned != placeholder.swapAlignment;
    // Negative when the text is longer than the width; then neither loop runs and the text is
    // appended whole.
    const int padding = std::min(field.width, kMaxFieldWidth) - field.length;
    if (!leftAligned) {
        for (int i = 0; i < padding; ++i) out.appendChar(' ');
    }
    out.appendBytes(field.text, field.length);
    if (leftAligned) {
        for (int i = 0; i < padding; ++i) out.appendChar(' ');
    }
}

}  // namespace

PdfByteString& PdfByteString::appendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatArgs(format, args);
    va_end(args);
    return *this;
}

PdfByteString PdfByteString::format(const char* format, ...) {
    PdfByteString result;
    va_list args;
    va_start(args, format);
    result.appendFormatArgs(format, args);
    va_end(args);
    return result;
}

PdfByteString& PdfByteString::appendFormatArgs(const char* format, va_list args) {
    if (!format) return *this;
    va_list list;
    // Reading goes through a local copy, which leaves the caller's list to its own va_end. The
    // local also has the true va_list type that fetchArgument's reference needs, where a parameter
    // may have decayed to a pointer.
    va_copy(list, args);
    std::vector<Argument> fetched;
    fetched.reserve(8);
    for (const char* p = format; *p;) {
        if (*p == '{' && p[1] == '{') {
            appendChar('{');
            p += 2;
        } else if (*p == '}') {
            // A single "}" outside a placeholder is plain text and is written as well.
            appendChar('}');
            p += p[1] == '}' ? 2 : 1;
        } else if (*p == '{') {
            ++p;
            Placeholder placeholder;
            // Leaving the loop keeps what was appended so far and still reaches va_end.
            if (!parsePlaceholder(p, placeholder)) break;
            const size_t index = static_cast<size_t>(placeholder.index);
            // An argument can be fetched only after the ones before it, because the type of a
            // skipped one is unknown. A format that starts with "{1:d}" therefore ends here.
            if (index > fetched.size()) break;
            // First use fetches and later uses read the stored value: "{0:s} {1:d} {0:s}" takes
            // two arguments from the list.
            if (index == fetched.size()) fetched.push_back(fetchArgument(placeholder.type->argument, list));
            expand(placeholder, fetched[index], *this);
        } else {
            const char* run = p;
            while (*p && *p != '{' && *p != '}') ++p;
            appendBytes(run, static_cast<int>(p - run));
        }
    }
    va_end(list);
    return *this;
}
