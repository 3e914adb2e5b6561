/*
 * Cuts a byte stream into tokens with one byte of lookahead, so that the byte ending a token stays
 * in the stream for the next call. The first byte decides how a token goes on: braces stand alone,
 * number bytes gather number bytes, and anything else gathers letters and digits.
 */
#include "pdf/graphics/PostScriptTokenizer.h"

#include "pdf/reader/Stream.h"

namespace {

// The C library's tests in the C locale, whatever locale the process runs in.
bool isBlank(int byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool isDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

bool isAlphanumeric(int byte) {
    return isDigit(byte) || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool isNumberByte(int byte) {
    return isDigit(byte) || byte == '.' || byte == '-';
}

}  // namespace

std::string PostScriptTokenizer::next() {
    skipBlanksAndComments();
    const int first = stream_.readChar();
    if (first < 0) return std::string(1, kEndMarker);
    std::string token(1, static_cast<char>(first));
    if (first == '{' || first == '}') return token;
    // The two classes differ, so 2mul splits into 2 and mul, while a name such as x2 stays whole.
    appendWhile(token, isNumberByte(first) ? isNumberByte : isAlphanumeric);
    return token;
}

bool PostScriptTokenizer::isNumberToken(const std::string& token) {
    return !token.empty() && isNumberByte(static_cast<unsigned char>(token[0]));
}

void PostScriptTokenizer::skipBlanksAndComments() {
    for (int byte = stream_.peekChar(); byte >= 0; byte = stream_.peekChar()) {
        if (byte == '%') {
            do {
                stream_.readChar();
                // The line end is left unread and skipped as a blank on the next turn.
                byte = stream_.peekChar();
            } while (byte >= 0 && byte != '\r' && byte != '\n');
        } else if (isBlank(byte)) {
            stream_.readChar();
        } else {
            return;
        }
    }
}

void PostScriptTokenizer::appendWhile(std::string& token, bool (*accept)(int byte)) {
    for (int byte = stream_.peekChar(); byte >= 0 && accept(byte); byte = stream_.peekChar()) {
        stream_.readChar();
        // Excess bytes are consumed all the same, or they would come back as a token of their own.
        if (token.size() < kMaxTokenLength) token.push_back(static_cast<char>(byte));
    }
}
