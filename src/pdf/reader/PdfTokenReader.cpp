/*
 * Splits the bytes of a list of streams into tokens, one per readToken call. Both constructors
 * bring their input into an array, which openStreamFrom walks with one current stream at a time.
 * readTokenUnguarded skips white space and comments and picks a reader by the first byte; text is
 * gathered in the shared token_, which readToken empties first. readChar crosses from one stream
 * to the next, while peekChar stays in the current one and so decides where a name, number or
 * command ends.
 */
#include "pdf/reader/PdfTokenReader.h"

#include <utility>

#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

namespace {

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Integer digits beyond this no longer change a double noticeably, and
// stopping here keeps it finite.
constexpr double kLargestAccumulated = 1e300;

}  // namespace

// Makes list_ an array whatever the object is, since openStreamFrom relies on that. With an object
// that is neither stream nor array the list stays empty, and each token comes out as end of file.
PdfTokenReader::PdfTokenReader(PdfReferenceResolver* table, const PdfObjectValue& object) : table_(table) {
    if (object.isArray()) {
        object.copyTo(list_);
    } else {
        list_.initArray(nullptr);
        if (object.isStream()) {
            list_.arrayValue()->addItem(PdfObjectValue(object));
        } else {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Content is not a stream ({0:s})", object.kindName());
        }
    }
    openStreamFrom(0);
}

PdfTokenReader::PdfTokenReader(std::unique_ptr<Stream> stream) {
    PdfObjectValue item;
    item.initWithStream(std::move(stream));
    list_.initArray(nullptr);
    list_.arrayValue()->addItem(std::move(item));
    openStreamFrom(0);
}

PdfTokenReader::~PdfTokenReader() {
    if (Stream* stream = currentStream()) stream->closeStream();
}

// Makes the first stream at or after index the current one. When none is left, current_ is not
// touched, so the finished stream stays in place.
bool PdfTokenReader::openStreamFrom(int index) {
    const PdfArrayObject* list = list_.arrayValue();
    PdfObjectValue raw;
    PdfObjectValue candidate;
    for (listIndex_ = index; listIndex_ < list->count(); ++listIndex_) {
        list->rawItemAt(listIndex_, raw);
        raw.resolve(table_, candidate, 0);
        if (candidate.isStream()) {
            if (Stream* stream = currentStream()) stream->closeStream();
            current_ = std::move(candidate);
            currentStream()->restart();
            return true;
        }
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Content item {0:d} is not a stream ({1:s})", listIndex_,
                       candidate.kindName());
    }
    return false;
}

// Loops because the stream just opened may be empty: with three streams of which the second has no
// bytes, the last byte of the first is followed by the first byte of the third.
int PdfTokenReader::readChar() {
    while (Stream* stream = currentStream()) {
        const int c = stream->readChar();
        if (c >= 0) return c;
        // The last stream stays current at its end, so that its position
        // stays known and a parser can still reposition it.
        if (!openStreamFrom(listIndex_ + 1)) return -1;
    }
    return -1;
}

int PdfTokenReader::peekChar() {
    Stream* stream = currentStream();
    return stream ? stream->peekChar() : -1;
}

int64_t PdfTokenReader::position() {
    Stream* stream = currentStream();
    return stream ? stream->position() : -1;
}

bool PdfTokenReader::isWhiteSpace(int c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The end of data, −1, is neither white space nor a delimiter, so loops that use both tests must
// check for c >= 0 as well.
bool PdfTokenReader::isDelimiter(int c) {
    switch (c) {
        case '%':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

void PdfTokenReader::skipToNextLine() {
    for (;;) {
        const int c = readChar();
        if (c < 0 || c == '\n') return;
        if (c == '\r') {
            if (peekChar() == '\n') readChar();
            return;
        }
    }
}

// Resets the state that the readers below share, so one token reports excess length at most once.
// Running out of memory while a token is collected gives an error object instead of ending the
// parse.
void PdfTokenReader::readToken(PdfObjectValue& out) {
    token_.clear();
    tooLongReported_ = false;
    try {
        readTokenUnguarded(out);
    } catch (const std::bad_alloc&) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Token too large to be read");
        out.initError();
    }
}

void PdfTokenReader::readTokenUnguarded(PdfObjectValue& out) {
    int c;
    for (;;) {
        c = readChar();
        if (c < 0) {
            out.initEof();
            return;
        }
        if (c == '%') {
            while (c >= 0 && c != '\r' && c != '\n') c = readChar();
            if (c < 0) {
                out.initEof();
                return;
            }
        } else if (!isWhiteSpace(c)) {
            break;
        }
    }
    // The tests for << and >> must come before those for a single < or >, or dictionary brackets
    // would be taken for a hex string or an illegal byte. A byte that fits no case starts a
    // command.
    if (isDigit(c) || c == '-' || c == '.') {
        readNumber(c, out);
    } else if (c == '(') {
        readLiteralString(out);
    } else if (c == '/') {
        readName(out);
    } else if (c == '<' && peekChar() == '<') {
        readChar();
        out.initCommand("<<");
    } else if (c == '<') {
        readHexString(out);
    } else if (c == '>' && peekChar() == '>') {
        readChar();
        out.initCommand(">>");
    } else if (c == '>') {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Illegal character '>'");
        out.initError();
    } else if (c == '[' || c == ']') {
        out.initCommand(c == '[' ? "[" : "]");
    } else if (c == ')' || c == '{' || c == '}') {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Illegal character '{0:c}'", c);
        out.initError();
    } else {
        readCommand(c, out);
    }
}

// The callers keep reading past the limit, so the next token starts after the real end of this one
// and not in its middle.
void PdfTokenReader::appendStringByte(int c, int maxLength, const char* what) {
    if (static_cast<int>(token_.size()) < maxLength) {
        token_.push_back(static_cast<char>(c));
    } else if (!tooLongReported_) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "{0:s} too long: cut at {1:d} bytes", what,
                       maxLength);
        tooLongReported_ = true;
    }
}

// Starts after the opening parenthesis. Balanced inner parentheses belong to the string: for
// (a(b)c) the depth goes 1, 2, 1, 0 and the text is a(b)c.
void PdfTokenReader::readLiteralString(PdfObjectValue& out) {
    int depth = 1;
    for (;;) {
        int c = readChar();
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        } else if (c == '\\') {
            // An escaped byte skips the depth count above, so \( and \) are plain text. A byte
            // with no case of its own stands for itself, without the backslash.
            c = readChar();
            switch (c) {
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case '\r':
                    if (peekChar() == '\n') readChar();
                    continue;
                case '\n':
                    continue;
                default:
                    if (c >= '0' && c <= '7') {
                        // Up to three octal digits: \101 gives 1 * 64 + 0 * 8 + 1 = 65, and \777
                        // gives 511, cut to 255. Peeking leaves a byte that is not an octal digit
                        // for the next turn.
                        int value = c - '0';
                        for (int i = 0; i < 2 && peekChar() >= '0' && peekChar() <= '7'; ++i) {
                            value = value * 8 + (readChar() - '0');
                        }
                        c = value & 0xFF;
                    }
                    break;
            }
        }
        if (c < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unterminated string");
            break;
        }
        appendStringByte(c, kMaxStringLength, "String");
    }
    out.initString(PdfByteString(token_.data(), static_cast<int>(token_.size())));
}

// The variable high holds the first digit of a pair, or −1 between pairs. <48 6> gives the bytes
// 0x48 and 0x60, as a missing last digit counts as 0.
void PdfTokenReader::readHexString(PdfObjectValue& out) {
    int high = -1;
    for (;;) {
        const int c = readChar();
        if (c == '>') break;
        if (c < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Unterminated hex string");
            break;
        }
        if (isWhiteSpace(c)) continue;
        int digit = hexValue(c);
        if (digit < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Illegal character <{0:02x}> in hex string", c);
            digit = 0;
        }
        if (high < 0) {
            high = digit;
        } else {
            appendStringByte(high << 4 | digit, kMaxStringLength, "Hex string");
            high = -1;
        }
    }
    if (high >= 0) appendStringByte(high << 4, kMaxStringLength, "Hex string");
    out.initString(PdfByteString(token_.data(), static_cast<int>(token_.size())));
}

// The slash is already consumed, so a slash followed by white space or a delimiter gives an empty
// name. # with two hex digits stands for one byte: A#20B becomes "A B".
void PdfTokenReader::readName(PdfObjectValue& out) {
    for (int c = peekChar(); c >= 0 && !isWhiteSpace(c) && !isDelimiter(c); c = peekChar()) {
        readChar();
        const int high = c == '#' ? hexValue(peekChar()) : -1;
        if (high >= 0) {
            readChar();
            int low = readChar();
            if (hexValue(low) < 0) {
                reportPdfError(PdfErrorCategory::SyntaxError, position(), "Illegal digit in hex char in name");
                low = '0';
            }
            c = high << 4 | hexValue(low);
        }
        appendStringByte(c, kMaxNameLength, "Name");
    }
    // A decoded zero byte ends the name's text.
    out.initName(token_.c_str());
}

// The sign, point or digit in first is already consumed. The whole part is built twice, as an
// integer and as a double, because only its end tells which one is needed.
void PdfTokenReader::readNumber(int first, PdfObjectValue& out) {
    const bool negative = first == '-';
    int64_t integer = 0;
    double real = 0.0;
    bool isReal = first == '.';
    if (isDigit(first)) integer = first - '0';
    real = static_cast<double>(integer);
    if (!isReal) {
        while (isDigit(peekChar())) {
            const int digit = readChar() - '0';
            // Stopping once the value is above INT32_MAX keeps the 64-bit product from
            // overflowing, however many digits follow.
            if (integer <= INT32_MAX) integer = integer * 10 + digit;
            if (real < kLargestAccumulated) real = real * 10 + digit;
        }
        if (peekChar() == '.') {
            readChar();
            isReal = true;
        }
    }
    // A value that does not fit in 32 bits is kept as a Real rather than
    // wrapped into a small, plausible integer.
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
    if (!isReal && integer <= limit) {
        out.initInteger(static_cast<int>(negative ? -integer : integer));
        return;
    }
    // The fraction's digits are gathered as a whole number and divided once,
    // so that values like 0.75 come out exact; digits past what a double
    // holds are read and dropped.
    int64_t fraction = 0;
    double divisor = 1.0;
    for (int c = peekChar(); isReal && (isDigit(c) || c == '-'); c = peekChar()) {
        readChar();
        if (c == '-') {
            reportPdfError(PdfErrorCategory::SyntaxWarning, position(), "Badly formatted number");
            continue;
        }
        // With at most 17 digits taken, fraction stays below 10^17 and fits in 64 bits.
        if (divisor < 1e17) {
            fraction = fraction * 10 + (c - '0');
            divisor *= 10.0;
        }
    }
    // The sign is applied last, so the fraction adds to the size of the number: -12.5 is built as
    // 12 + 5 / 10 and then negated.
    real += static_cast<double>(fraction) / divisor;
    out.initReal(negative ? -real : real);
}

// Reads up to white space, a delimiter or the end of the current stream. Only the exact words
// true, false and null become values.
void PdfTokenReader::readCommand(int first, PdfObjectValue& out) {
    token_.push_back(static_cast<char>(first));
    for (int c = peekChar(); c >= 0 && !isWhiteSpace(c) && !isDelimiter(c); c = peekChar()) {
        readChar();
        if (static_cast<int>(token_.size()) == kMaxCommandLength) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Command token too long");
            break;
        }
        token_.push_back(static_cast<char>(c));
    }
    if (token_ == "true") {
        out.initBoolean(true);
    } else if (token_ == "false") {
        out.initBoolean(false);
    } else if (token_ == "null") {
        out.initNull();
    } else {
        out.initCommand(token_.c_str());
    }
}
