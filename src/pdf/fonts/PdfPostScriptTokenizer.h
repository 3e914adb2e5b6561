// Splits the PostScript-like text of CMaps and ToUnicode streams into tokens:
// strings "(...)", hex strings "<...>" without their blanks, "[" and "]",
// and runs of regular bytes; blanks and "%" comments are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class PdfPostScriptTokenizer {
public:
    // Longer tokens are read whole but kept to this many bytes: no token of a
    // sound CMap comes near it.
    static constexpr size_t kMaxTokenLength = 255;

    // `source` answers the next byte, or −1 at the end of the input for ever.
    explicit PdfPostScriptTokenizer(std::function<int()> source);

    // False, with an empty token, at the end of the input; a token cut off by
    // the end of the input is still answered.
    bool nextToken(std::string& token);

private:
    int readByte();
    int peekByte();
    void skipBlanksAndComments();
    void appendKept(std::string& token, int byte);

    std::function<int()> source_;
    int lookAhead_ = -1;
};

// The hex digits as one number, most significant first: false for an empty
// text, a byte that is not a hex digit, or more than 8 digits.
bool parsePdfHex(std::string_view digits, uint32_t& value);
// The hex digits of a "<...>" token; false when it is not of that form or
// its digits do not parse.
bool parsePdfHexToken(std::string_view token, uint32_t& value);
