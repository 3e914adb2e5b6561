// Searching, comparing, cutting, case mapping, paths, splitting and tests of
// QdString.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/QdArray.h"
#include "foundation/QdCharacterSet.h"
#include "foundation/QdDiagnostics.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"

namespace {

// Upper bound on the numbers uniqueFilePath tries, so that its loop ends even in a folder full of
// numbered names.
constexpr int32_t kMaxUniqueNumber = 99999999;

// Sequence length by lead byte for walking characters: stray continuation
// bytes and FE, FF are characters of one byte.
int32_t positionSequenceLength(char lead) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and pass as
    // one-byte characters.
    auto byte = static_cast<unsigned char>(lead);
    if (byte < 0xC0 || byte >= 0xFE) return 1;
    if (byte < 0xE0) return 2;
    if (byte < 0xF0) return 3;
    if (byte < 0xF8) return 4;
    return byte < 0xFC ? 5 : 6;
}

// The character's byte length, cut at the end of the text.
int32_t characterLengthAt(const char* text, int32_t offset, int32_t end) {
    // Needs offset < end. A lead byte E4 announces 3 bytes, but as the last byte of the text it
    // yields 1, so walking by this length does not step past the end.
    return std::min(positionSequenceLength(text[offset]), end - offset);
}

// Touches A to Z alone and ignores the locale, so bytes of multibyte characters compare and copy
// unchanged.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool bytesEqual(const char* a, const char* b, int32_t count, bool ignoreCase) {
    for (int32_t i = 0; i < count; ++i) {
        char x = ignoreCase ? asciiLower(a[i]) : a[i];
        char y = ignoreCase ? asciiLower(b[i]) : b[i];
        if (x != y) return false;
    }
    return true;
}

// Steps through the members by whole characters, so a match starts at a character boundary: a
// stray byte A9 does not match inside the member C3 A9. The test of m + length keeps the
// comparison inside the list when its last sequence is cut short.
bool isMemberOf(const char* members, int32_t memberLength, const char* character, int32_t length, bool ignoreCase) {
    for (int32_t m = 0; m < memberLength; m += positionSequenceLength(members[m])) {
        int32_t memberCharacterLength = positionSequenceLength(members[m]);
        if (memberCharacterLength == length && m + length <= memberLength &&
            bytesEqual(members + m, character, length, ignoreCase))
            return true;
    }
    return false;
}

// The one- and two-byte characters that end a leading word.
bool isWordSeparator(const char* character, int32_t length) {
    // strchr also finds the terminator of its list, so a NUL byte has to be excluded separately.
    if (length == 1) return strchr(" \t\r\n.,;:?!'\"()[]{}-", character[0]) != nullptr && character[0] != '\0';
    // C2 AB and C2 BB are the UTF-8 forms of the guillemets « and ».
    return length == 2 && character[0] == '\xC2' && (character[1] == '\xAB' || character[1] == '\xBB');
}

bool isCWhitespace(char c) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Lets callers treat a null string and one without text alike, as empty. The view borrows the
// string's buffer, so it must not be used after the string is changed.
std::string_view textOf(const QdString* string) {
    return string && string->hasText() ? std::string_view(string->buffer(), static_cast<size_t>(string->byteLength()))
                                       : std::string_view();
}

// Works on a copy, so the receiver keeps its backslashes while the path methods need to look for
// '/' alone.
std::string slashedPath(const QdString* string) {
    std::string path(textOf(string));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool existsAtPath(const std::string& path) {
    // Ill-formed UTF-8 turns into U+FFFD on the way, so such a path is looked up under the
    // replaced name.
    return fileExistsW(utf16FromUtf8(path.data(), path.size()).c_str());
}

// Maps the ASCII bytes and leaves every multibyte sequence alone, even an
// ASCII letter cut into one.
std::string caseMapped(std::string_view source, char (*map)(char)) {
    std::string text(source);
    for (size_t i = 0; i < text.size(); ++i) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xC0 && lead < 0xF8) {
            // Adds one less than the sequence length because the loop's own ++i takes the last
            // step: E4 at index 0 moves i to 2, then to 3. A sequence cut short may push i past
            // the size, which ends the loop.
            i += static_cast<size_t>(positionSequenceLength(text[i]) - 1);
        } else {
            text[i] = map(text[i]);
        }
    }
    return text;
}

}  // namespace

QdRef<QdString> makeOwnedString(std::string_view bytes) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(static_cast<int32_t>(bytes.size()), bytes.data()));
}

// Makes the result of nearly every cutting and mapping method here. The count is clipped before it
// is narrowed to int32_t, since a larger size_t could turn negative; the clip is by bytes and may
// fall inside a character.
QdString* QdString::autoreleasedWithBytes(const char* bytes, size_t count) {
    auto* string = new QdString;
    string->appendRaw(bytes, static_cast<int32_t>(std::min<size_t>(count, kMaxByteLength)));
    return qdAutorelease(string);
}

// Orders by the first differing byte, taken as signed, so multibyte characters sort below ASCII:
// "é" against "a" gives -61 - 97 = -158. When one text is a prefix of the other, the longer is
// greater. Null counts as empty.
int32_t QdString::compare(const char* text) const {
    std::string_view other(text ? text : "");
    std::string_view own = textOf(this);
    size_t common = std::min(own.size(), other.size());
    for (size_t i = 0; i < common; ++i) {
        if (own[i] != other[i]) return static_cast<signed char>(own[i]) - static_cast<signed char>(other[i]);
    }
    if (own.size() == other.size()) return 0;
    return own.size() > other.size() ? 1 : -1;
}

bool QdString::isEqualToCString(const char* text) const {
    return compare(text) == 0;
}

bool QdString::isEqualToString(const QdString* other) const {
    // Compares the full byte lengths, embedded NULs included. A null argument is unequal even to
    // an empty string, whereas compare takes null for "".
    return other && textOf(this) == textOf(other);
}

// Offset and result count bytes, not characters: "bc" in "abcabc" from offset 2 gives {4, 2}. A
// negative offset means 0, and an empty needle is found at the offset itself, even at the very end
// of the text.
QdRange QdString::rangeOfString(const char* text, int32_t offset) const {
    if (!text) return QdNotFound;
    offset = std::max(offset, 0);
    if (offset > byteLength_) return QdNotFound;
    std::string_view needle(text);
    if (needle.empty()) return {offset, 0};
    size_t found = textOf(this).find(needle, static_cast<size_t>(offset));
    if (found == std::string_view::npos) return QdNotFound;
    return {static_cast<int32_t>(found), static_cast<int32_t>(needle.size())};
}

bool QdString::containsString(const char* text) const {
    // Relies on QdNotFound having a negative location. An empty text is contained in every string,
    // because it is found at offset 0.
    return text && rangeOfString(text, 0).location >= 0;
}

// Answers a character index, unlike rangeOfString, so offset and index advance side by side: in
// "é," the comma is at byte 2 but the result is {1, 1}.
QdRange QdString::rangeOfCharacterFromSet(const QdCharacterSet* set, uint32_t options) const {
    if (!set || !hasText()) return QdNotFound;
    bool ignoreCase = (options & QdCaseInsensitiveSearch) != 0;
    // The member array may be filled to its last byte without a terminator, so the scan is bounded
    // by its size.
    auto memberLength = static_cast<int32_t>(strnlen(set->members, sizeof set->members));
    int32_t offset = 0;
    int32_t index = 0;
    if (options & QdSkipFirstCharacterSearch) {
        offset = characterLengthAt(buffer_, 0, byteLength_);
        index = 1;
    }
    for (; offset < byteLength_; ++index) {
        int32_t length = positionSequenceLength(buffer_[offset]);
        // A sequence cut short by the end of the text is no member, which makes it a match for an
        // inverted set.
        bool member = length <= byteLength_ - offset &&
                      isMemberOf(set->members, memberLength, buffer_ + offset, length, ignoreCase);
        // A plain set stops at the first member, an inverted one at the first character that is
        // not a member.
        if (member != set->inverted) return {index, 1};
        offset += characterLengthAt(buffer_, offset, byteLength_);
    }
    return QdNotFound;
}

int32_t QdString::indexOfCharacter(char byte) const {
    if (!hasText()) return -1;
    // The extra byte takes in the terminator after the text, so a search for '\0' answers the byte
    // length unless a NUL comes earlier.
    const void* found = memchr(buffer_, byte, static_cast<size_t>(byteLength_) + 1);
    return found ? static_cast<int32_t>(static_cast<const char*>(found) - buffer_) : -1;
}

int32_t QdString::lastIndexOfCharacter(char byte) const {
    if (!hasText()) return -1;
    // The terminator lies outside the range searched below, so its position is answered directly.
    if (byte == '\0') return byteLength_;
    const void* found = memrchr(buffer_, byte, static_cast<size_t>(byteLength_));
    return found ? static_cast<int32_t>(static_cast<const char*>(found) - buffer_) : -1;
}

// Index and length are in bytes, so a cut may split a character. A negative length means the rest
// of the text; an index equal to the byte length is already out of range and gives an empty
// string.
QdString* QdString::subString(int32_t index, int32_t length) const {
    if (index < 0 || index >= byteLength_) {
        debugLog("QdString::subString: pos %d 超出范围 [0, %d)", index, byteLength_);
        return autoreleasedWithBytes(nullptr, 0);
    }
    int32_t available = byteLength_ - index;
    if (length < 0) {
        length = available;
    } else if (length > available) {
        // Logged before the length is clipped, so that the message shows the value the caller
        // asked for.
        debugLog("QdString::subString: 请求长度 %d 导致越界，已截断", length);
        length = available;
    }
    return autoreleasedWithBytes(buffer_ + index, static_cast<size_t>(length));
}

QdString* QdString::prefixOfLength(int32_t n) const {
    return subString(0, n);
}

QdString* QdString::suffixOfLength(int32_t n) const {
    if (n <= 0) return autoreleasedWithBytes(nullptr, 0);
    // Clipping first keeps the start from going negative: n = 9 on 5 bytes becomes 5 and starts at
    // 0.
    n = std::min(n, byteLength_);
    return subString(byteLength_ - n, n);
}

QdString* QdString::substringWithRange(int32_t start, int32_t length) const {
    start = std::max(start, 0);
    if (start >= byteLength_) return autoreleasedWithBytes(nullptr, 0);
    // The sum is taken in 64 bits, since start + length may exceed int32_t when a caller passes a
    // huge length to mean the rest.
    int64_t end = length < 0 ? byteLength_ : std::min<int64_t>(byteLength_, int64_t{start} + length);
    // strnlen ends the piece at an embedded NUL, which subString would copy along.
    return autoreleasedWithBytes(buffer_ + start, strnlen(buffer_ + start, static_cast<size_t>(end - start)));
}

// Counts characters and turns them into byte offsets by walking the text. For "aéb" with start 1
// and length 1, from is 1 and to is 3, which cuts out the two bytes of "é". A negative length runs
// to the end.
QdString* QdString::substringWithCharacterRange(int32_t start, int32_t length) const {
    int32_t characters = this->length();
    start = std::max(start, 0);
    if (start >= characters) return autoreleasedWithBytes(nullptr, 0);
    auto advance = [this](int32_t offset, int64_t count) {
        for (int64_t k = 0; k < count && offset < byteLength_ && buffer_[offset] != '\0'; ++k)
            offset += characterLengthAt(buffer_, offset, byteLength_);
        return offset;
    };
    int32_t from = advance(0, start);
    int64_t end = length < 0 ? characters : std::min<int64_t>(characters, int64_t{start} + length);
    // A range that reaches the last character takes all remaining bytes instead of walking,
    // because advance would stop at a NUL.
    int32_t to = end < characters ? advance(from, end - start) : byteLength_;
    return autoreleasedWithBytes(buffer_ + from, static_cast<size_t>(to - from));
}

QdString* QdString::substringFromCharacterIndex(int32_t index) const {
    return substringWithCharacterRange(std::max(index, 0), -1);
}

QdString* QdString::substringToCharacterIndex(int32_t n) const {
    // A negative n passes through as a negative length and so gives the whole text.
    return substringWithCharacterRange(0, n);
}

// Cuts before the first separator or character of three or more bytes, which keeps scripts such as
// Chinese from forming one long word: "ab 中" gives "ab". Without text the result is null, not an
// empty string.
QdString* QdString::leadingWord() const {
    if (!hasText()) return nullptr;
    int32_t offset = 0;
    while (offset < byteLength_) {
        int32_t length = characterLengthAt(buffer_, offset, byteLength_);
        if (positionSequenceLength(buffer_[offset]) >= 3 || isWordSeparator(buffer_ + offset, length)) {
            // A separator or wide character in first place is a word by itself, so "中文" gives "中"
            // and a caller that removes the word moves forward.
            if (offset == 0) offset = length;
            break;
        }
        offset += length;
    }
    return autoreleasedWithBytes(buffer_, static_cast<size_t>(offset));
}

QdString* QdString::uppercaseString() const {
    std::string text = caseMapped(textOf(this), asciiUpper);
    return autoreleasedWithBytes(text.data(), text.size());
}

QdString* QdString::lowercaseString() const {
    std::string text = caseMapped(textOf(this), asciiLower);
    return autoreleasedWithBytes(text.data(), text.size());
}

// Without a slash the whole text is the component; a path that ends in a slash gives an empty
// string.
QdString* QdString::lastPathComponent() const {
    std::string path = slashedPath(this);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    return autoreleasedWithBytes(path.data(), path.size());
}

QdString* QdString::stringByDeletingLastPathComponent() const {
    std::string path = slashedPath(this);
    size_t slash = path.rfind('/');
    // Removes the slash as well, so "a/b" gives "a" and "/a" gives an empty string; a path without
    // a slash stays whole.
    if (slash != std::string::npos) path.erase(slash);
    return autoreleasedWithBytes(path.data(), path.size());
}

QdString* QdString::stringByAppendingPathComponent(const QdString* component) const {
    std::string path = slashedPath(this);
    // An empty base gets no slash, since that would turn a relative component into an absolute
    // path.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(textOf(component));
    return autoreleasedWithBytes(path.data(), path.size());
}

QdString* QdString::stringByDeletingPathExtension() const {
    std::string path = slashedPath(this);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) path.erase(dot);
    return autoreleasedWithBytes(path.data(), path.size());
}

QdString* QdString::stringByAppendingPathExtension(const QdString* extension) const {
    std::string path = slashedPath(this);
    if (!path.empty() && path.back() != '.') path.push_back('.');
    path.append(textOf(extension));
    return autoreleasedWithBytes(path.data(), path.size());
}

// Returns the text unchanged when nothing exists there. Otherwise it counts up from 2 until a name
// is free: "a/b.txt" becomes "a/b (2).txt", while "a/b", having no extension, becomes "a/b2".
QdString* QdString::uniqueFilePath() const {
    std::string path = slashedPath(this);
    // Only a dot in the file name starts an extension: numbering a folder
    // name would answer a path in a folder that does not exist.
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    bool dotInName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string base = dotInName ? path.substr(0, dot) : path;
    std::string extension = dotInName ? path.substr(dot + 1) : std::string();
    std::string candidate(textOf(this));
    for (int32_t number = 2; existsAtPath(candidate) && number <= kMaxUniqueNumber; ++number) {
        candidate =
            extension.empty() ? base + std::to_string(number) : base + " (" + std::to_string(number) + ")." + extension;
    }
    return autoreleasedWithBytes(candidate.data(), candidate.size());
}

// Gives one piece more than there are separators, empty ones included: "a,b," split at "," gives
// "a", "b" and "". An empty separator puts the receiver itself, not a copy, into the array.
QdArray* QdString::componentsSeparatedByString(const QdString* separator) const {
    auto* pieces = qdAutorelease(new QdArray);
    std::string_view separatorText = textOf(separator);
    if (separatorText.empty()) {
        pieces->addObject(const_cast<QdString*>(this));
        return pieces;
    }
    std::string_view text = textOf(this);
    size_t position = 0;
    while (position + separatorText.size() <= text.size()) {
        size_t found = text.find(separatorText, position);
        if (found == std::string_view::npos) break;
        pieces->addObject(autoreleasedWithBytes(text.data() + position, found - position));
        position = found + separatorText.size();
    }
    pieces->addObject(autoreleasedWithBytes(text.data() + position, text.size() - position));
    return pieces;
}

// Builds the result aside and swaps it in at the end, so a result over kMaxByteLength leaves the
// string as it was. Replaced text is not searched again: "a" to "ab" turns "aa" into "abab". A
// null replacement deletes the target.
void QdString::replaceOccurrencesOfString(const char* target, const char* replacement) {
    if (!target || !*target || !hasText()) return;
    if (replacement && strcmp(target, replacement) == 0) return;
    std::string_view text = textOf(this);
    std::string_view targetText(target);
    std::string_view replacementText(replacement ? replacement : "");
    std::string result;
    size_t position = 0;
    while (position + targetText.size() <= text.size()) {
        size_t found = text.find(targetText, position);
        if (found == std::string_view::npos) break;
        result.append(text.substr(position, found - position)).append(replacementText);
        position = found + targetText.size();
        // Checked in the loop too, so that a growing result stops early instead of using up
        // memory.
        if (result.size() > static_cast<size_t>(kMaxByteLength)) return;
    }
    result.append(text.substr(position));
    if (result.size() > static_cast<size_t>(kMaxByteLength)) return;
    // From here the view into the old buffer must not be read; result holds its own bytes.
    setByteLength(0);
    appendRaw(result.data(), static_cast<int32_t>(result.size()));
}

bool QdString::isWhitespaceOnly() const {
    std::string_view text = textOf(this);
    return !text.empty() && std::all_of(text.begin(), text.end(), isCWhitespace);
}

bool QdString::isNumeric() const {
    if (!buffer_) return false;
    std::string_view text = textOf(this);
    // all_of is true for an empty range, so an empty text in an existing buffer passes, while a
    // string without a buffer was refused above.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool QdString::isMostlyMultibyte() const {
    if (!buffer_) return false;
    auto bytes = static_cast<int32_t>(strnlen(buffer_, static_cast<size_t>(byteLength_)));
    int32_t characters = CountUtf8Chars(buffer_);
    // The difference is the number of bytes beyond one per character, and it must exceed a third
    // of all bytes. Two three-byte characters give 2 < 4, true; "abcdé" gives 2 < 1, false.
    return characters != 0 && characters < bytes && bytes / 3 < bytes - characters;
}

bool fileExistsAtPath(const QdString* path, bool* isDirectory) {
    if (!path || !path->hasText()) return false;
    // The converted block is released with free on every return. A failed conversion answers false
    // and leaves isDirectory unwritten.
    std::unique_ptr<char16_t, decltype(&free)> wide(path->copyUTF16String(), &free);
    return wide && fileExistsW(wide.get(), isDirectory);
}

bool ensureDirectoryAtPath(const QdString* path) {
    if (!path || !path->hasText()) return false;
    std::unique_ptr<char16_t, decltype(&free)> wide(path->copyUTF16String(), &free);
    return wide && ensureDirectory(wide.get());
}

// The file system names the program in UTF-8 whatever code page the caller
// names, so the code page changes nothing here.
QdString* pathInProgramFolder(const QdString* relativePath, int32_t) {
    std::error_code error;
    // On Linux this link names the running executable. The overload with an error code reports
    // failure without throwing.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    QdString* folder = error ? QdString::stringWithUTF8String(nullptr)
                             : QdString::stringWithUTF8String(program.c_str())->stringByDeletingLastPathComponent();
    std::string_view relative = textOf(relativePath);
    auto* path = (new QdString)->initWithString(folder);
    // Joined without adding a separator, and the folder has lost its last slash: for /opt/app/run,
    // "/data" gives "/opt/app/data".
    path->appendBytes(relative.data(), static_cast<int32_t>(relative.size()));
    return qdAutorelease(path);
}
