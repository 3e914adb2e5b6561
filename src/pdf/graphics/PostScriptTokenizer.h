// Splits the text of a calculator program into tokens.
#pragma once

#include <string>

class Stream;

class PostScriptTokenizer {
public:
    // Longer tokens are read whole but kept to this many bytes: no number or
    // operator name of a sound program comes near it.
    static constexpr size_t kMaxTokenLength = 255;
    // The token at the end of the data; no operator has this name.
    static constexpr char kEndMarker = '\xff';

    // The stream is borrowed and read from where it stands.
    explicit PostScriptTokenizer(Stream& stream) : stream_(stream) {}

    // "{", "}", a number (digits, "." and "-"), or a byte followed by
    // letters and digits; white space and comments are skipped.
    std::string next();

    static bool isNumberToken(const std::string& token);

private:
    void skipBlanksAndComments();
    void appendWhile(std::string& token, bool (*accept)(int byte));

    Stream& stream_;
};
