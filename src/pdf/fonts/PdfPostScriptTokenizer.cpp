/*
 * Cuts a stream of bytes into tokens with one byte of look-ahead. nextToken skips blanks and
 * comments, and then the first byte decides how the rest is read. Strings and hex strings take in
 * their closing byte, while a regular run stops before the byte that ends it, which stays in the
 * look-ahead for the next call. The free functions turn hex tokens into numbers.
 */
#include "pdf/fonts/PdfPostScriptTokenizer.h"

#include <utility>

#include "pdf/reader/PdfTokenReader.h"

namespace {

int hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

}  // namespace

PdfPostScriptTokenizer::PdfPostScriptTokenizer(std::function<int()> source) : source_(std::move(source)) {}

int PdfPostScriptTokenizer::readByte() {
    // Hands out the peeked byte and empties the slot in one step. The end of the input is also −1
    // and so cannot be held here; the source is asked again, which is why it must go on answering
    // −1.
    if (lookAhead_ >= 0) return std::exchange(lookAhead_, -1);
    return source_();
}

int PdfPostScriptTokenizer::peekByte() {
    if (lookAhead_ < 0) lookAhead_ = source_();
    return lookAhead_;
}

void PdfPostScriptTokenizer::skipBlanksAndComments() {
    for (;;) {
        const int byte = peekByte();
        if (PdfTokenReader::isWhiteSpace(byte)) {
            readByte();
        } else if (byte == '%') {
            int skipped = readByte();
            while (skipped >= 0 && skipped != '\n' && skipped != '\r') skipped = readByte();
        } else {
            return;
        }
    }
}

void PdfPostScriptTokenizer::appendKept(std::string& token, int byte) {
    // Only the storing stops at the limit, not the reading, so the next token still starts in the
    // right place. A hex string cut this way loses its ">" and is then refused by
    // parsePdfHexToken.
    if (token.size() < kMaxTokenLength) token.push_back(static_cast<char>(byte));
}

bool PdfPostScriptTokenizer::nextToken(std::string& token) {
    token.clear();
    skipBlanksAndComments();
    const int first = readByte();
    if (first < 0) return false;
    appendKept(token, first);
    if (first == '(') {
        int previous = first;
        for (int byte = readByte(); byte >= 0; byte = readByte()) {
            appendKept(token, byte);
            // A ")" after a backslash belongs to the string and does not end it.
            if (byte == ')' && previous != '\\') break;
            previous = byte;
        }
    } else if (first == '<') {
        for (int byte = readByte(); byte >= 0; byte = readByte()) {
            if (PdfTokenReader::isWhiteSpace(byte)) continue;
            appendKept(token, byte);
            if (byte == '>') break;
        }
    } else if (first != '[' && first != ']') {
        // The first byte was kept without a delimiter test, so "/Name" comes out as one token with
        // its slash. Peeking leaves the byte that ends the run unread: "12[" gives "12" and then
        // "[".
        for (int byte = peekByte();
             byte >= 0 && !PdfTokenReader::isWhiteSpace(byte) && !PdfTokenReader::isDelimiter(byte);
             byte = peekByte()) {
            appendKept(token, readByte());
        }
    }
    return true;
}

// Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 16 + 15 = 31. Eight
// digits fill the 32 bits, so none is shifted out. `value` is written only on success.
bool parsePdfHex(std::string_view digits, uint32_t& value) {
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t result = 0;
    for (char digit : digits) {
        const int nibble = hexDigitValue(digit);
        if (nibble < 0) return false;
        result = (result << 4) | static_cast<uint32_t>(nibble);
    }
    value = result;
    return true;
}

bool parsePdfHexToken(std::string_view token, uint32_t& value) {
    // The size test keeps a lone "<" from serving as both brackets. "<>" passes it, but its empty
    // digits fail in parsePdfHex.
    if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
    return parsePdfHex(token.substr(1, token.size() - 2), value);
}
