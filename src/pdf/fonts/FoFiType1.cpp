/*
 * Scans the opening lines of a Type 1 font program as plain text, without running any PostScript.
 * A file in PFB segments is first joined into one run of bytes, so a single line scanner serves
 * both forms. Each accessor goes through parse, which does its work on the first call and leaves
 * the results in members. The name and encoding pointers handed out may lead into those members,
 * so callers must not keep them longer than the reader.
 */
#include "pdf/fonts/FoFiType1.h"

#include <charconv>

#include "pdf/fonts/tables/BaseEncodings.h"

namespace {

// Lines examined by parse. A whole encoding array counts as one of them and has its own bound
// below.
constexpr int kMaxParsedLines = 100;
constexpr int kMaxEncodingLines = 300;
constexpr size_t kMaxFontNameLine = 255;
constexpr uint8_t kPFBMarker = 0x80;

bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

// Cuts the next token off the front of text. The token is empty when only blanks remain, so
// callers test the token and not text.
std::string_view takeToken(std::string_view& text) {
    text = skipBlanks(text);
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    const std::string_view token = text.substr(0, end);
    text = text.substr(end);
    return token;
}

// A decimal code, or an octal one after "8#"; −1 when the token is neither.
int parseCode(std::string_view token) {
    int base = 10;
    if (startsWith(token, "8#")) {
        base = 8;
        token.remove_prefix(2);
    }
    int code = -1;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), code, base);
    // The token must be used up whole: "8#101" gives 65, but "65x" gives −1.
    return error == std::errc() && end == token.data() + token.size() ? code : -1;
}

}  // namespace

FoFiType1::FoFiType1(const uint8_t* bytes, int length) : FoFiBase(bytes, length) {}

FoFiType1::FoFiType1(std::vector<uint8_t> unwrapped) : FoFiBase(std::move(unwrapped)) {}

std::unique_ptr<FoFiType1> FoFiType1::fromBytes(const uint8_t* bytes, int length) {
    if (length > 0 && bytes[0] == kPFBMarker) {
        return std::unique_ptr<FoFiType1>(new FoFiType1(unwrapPFB(bytes, length)));
    }
    return std::unique_ptr<FoFiType1>(new FoFiType1(bytes, length));
}

// Appends the bodies of the segments up to the first that is not a whole
// text or binary segment.
std::vector<uint8_t> FoFiType1::unwrapPFB(const uint8_t* bytes, int length) {
    std::vector<uint8_t> out;
    int64_t pos = 0;
    while (pos + 6 <= length && bytes[pos] == kPFBMarker && (bytes[pos + 1] == 1 || bytes[pos + 1] == 2)) {
        // The length is little-endian. Its top byte is widened first, because shifting it as an
        // int could run into the sign bit.
        const uint32_t segment = bytes[pos + 2] | (bytes[pos + 3] << 8) | (bytes[pos + 4] << 16) |
                                 (static_cast<uint32_t>(bytes[pos + 5]) << 24);
        if (segment > static_cast<uint64_t>(length - (pos + 6))) break;
        out.insert(out.end(), bytes + pos + 6, bytes + pos + 6 + segment);
        pos += 6 + static_cast<int64_t>(segment);
    }
    return out;
}

const char* FoFiType1::fontName() {
    parse();
    return name_ ? name_->c_str() : nullptr;
}

const char* const* FoFiType1::encodingNames() {
    parse();
    return encoding_;
}

const std::array<double, 6>& FoFiType1::fontMatrix() {
    parse();
    return fontMatrix_;
}

int FoFiType1::nextLine(int pos) const {
    while (pos < length() && data()[pos] != '\r' && data()[pos] != '\n') ++pos;
    if (pos >= length()) return -1;
    // CR LF is one line end; otherwise the pair would yield an extra empty line and use up the
    // line bounds.
    if (data()[pos] == '\r' && pos + 1 < length() && data()[pos + 1] == '\n') ++pos;
    return pos + 1 < length() ? pos + 1 : -1;
}

std::string_view FoFiType1::lineAt(int pos) const {
    int end = pos;
    while (end < length() && data()[end] != '\r' && data()[end] != '\n') ++end;
    return {reinterpret_cast<const char*>(data()) + pos, static_cast<size_t>(end - pos)};
}

void FoFiType1::parse() {
    if (parsed_) return;
    // Set before the scan, so a file that yields nothing is not scanned again on the next call.
    parsed_ = true;
    int pos = length() > 0 ? 0 : -1;
    for (int examined = 0; examined < kMaxParsedLines && pos >= 0 && (!name_ || !encoding_); ++examined) {
        const std::string_view line = lineAt(pos);
        if (!name_ && startsWith(line, "/FontName")) {
            readFontName(line);
        } else if (!encoding_ && startsWith(line, "/Encoding StandardEncoding def")) {
            encoding_ = kStandardEncoding;
        } else if (!encoding_ && startsWith(line, "/Encoding 256 array")) {
            pos = readEncodingArray(pos);
            encoding_ = ownedEncoding_.data();
            // readEncodingArray has already moved pos past the array; another nextLine would skip
            // a line unread.
            continue;
        } else if (!matrixRead_ && startsWith(line, "/FontMatrix")) {
            readFontMatrix(line);
        }
        pos = nextLine(pos);
    }
}

void FoFiType1::readFontName(std::string_view line) {
    line = line.substr(0, kMaxFontNameLine);
    // The search starts just after the nine characters of "/FontName", so it finds the slash of
    // the value: "/FontName /Abc def" gives "Abc".
    const size_t slash = line.find('/', 9);
    if (slash == std::string_view::npos) return;
    const std::string_view rest = line.substr(slash + 1);
    const size_t end = rest.find_first_of(" \t\r\n");
    name_ = std::string(rest.substr(0, end));
}

void FoFiType1::readFontMatrix(std::string_view line) {
    // Set even when the line turns out malformed, so only the first /FontMatrix line is tried.
    matrixRead_ = true;
    const size_t open = line.find('[');
    if (open == std::string_view::npos) return;
    std::string_view numbers = line.substr(open + 1);
    numbers = numbers.substr(0, numbers.find(']'));
    for (size_t i = 0; i < fontMatrix_.size(); ++i) {
        const std::string_view token = takeToken(numbers);
        double value;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (token.empty() || error != std::errc() || end != token.data() + token.size()) return;
        fontMatrix_[i] = value;
    }
}

int FoFiType1::readEncodingArray(int pos) {
    // All 256 strings exist before one is filled. The vector does not grow afterwards, which keeps
    // the c_str pointers in ownedEncoding_ valid.
    ownedNames_.assign(256, std::nullopt);
    ownedEncoding_.fill(nullptr);
    pos = nextLine(pos);
    for (int lines = 0; lines < kMaxEncodingLines && pos >= 0; ++lines, pos = nextLine(pos)) {
        const std::string_view line = skipBlanks(lineAt(pos));
        if (startsWith(line, "dup")) {
            readEncodingGroups(line);
            continue;
        }
        std::string_view rest = line;
        takeToken(rest);
        // The array ends at a line whose second token is "def", as in "readonly def". A line
        // starting "0 1 255" has "1" there and is passed over.
        if (takeToken(rest) == "def") return nextLine(pos);
    }
    return pos;
}

// One or more "dup code /name put" groups.
void FoFiType1::readEncodingGroups(std::string_view line) {
    while (takeToken(line) == "dup") {
        const int code = parseCode(takeToken(line));
        const std::string_view name = takeToken(line);
        if (takeToken(line) != "put" || name.size() < 2 || name[0] != '/') return;
        // A code out of range is dropped, but the groups after it are still read. For a repeated
        // code the last name wins.
        if (code >= 0 && code <= 255) {
            ownedNames_[code] = std::string(name.substr(1));
            ownedEncoding_[code] = ownedNames_[code]->c_str();
        }
    }
}
