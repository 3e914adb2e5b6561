/*
 * Keeps text in one heap block and covers growing, formatting, UTF-16 and code-page conversion,
 * and file reading. Byte, string, wide and formatted input is prepared by its own method and then
 * goes through appendRaw(), which asks reserve() for room; reserve() is where the block is
 * replaced. Between calls buffer_ is either null or NUL-terminated with bufferSize_ above
 * byteLength_, and characterCount_ is -1 until length() fills it. Printf-style output runs under a
 * C locale set for the calling thread. The file readers open in binary mode and handle line ends
 * themselves.
 */
#include "foundation/QdString.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdTextUtils.h"

namespace {

constexpr int32_t kFormatBufferSize = 1024;
constexpr size_t kMaxWideUnitsWithTerminator = 10240;
constexpr size_t kFileChunkSize = 65536;

// Sequence length by lead byte for counting characters: a stray continuation
// byte counts as a character of its own.
int32_t countedSequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // CountUtf8Chars() has already stepped past this byte, so 0 just means that no further bytes
    // belong to it.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 7;
}

// The C locale, made once; formatting switches to it for the calling thread
// only, so that a comma-decimal user locale never reaches the output.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Holds the calling thread in the C locale for its lifetime, then restores the earlier one. If the
// C locale could not be made, previous_ stays null and formatting runs under the locale already in
// force.
class CLocaleScope {
public:
    CLocaleScope() : previous_(cLocale() ? uselocale(cLocale()) : nullptr) {}
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// Naming the byte order keeps iconv from writing a byte-order mark, as it may for plain "UTF-16",
// and lets the output be copied straight into char16_t units.
const char* nativeUtf16Name() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

std::string codePageName(int32_t codePage) {
    return "CP" + std::to_string(codePage);
}

bool isUtf8CodePage(int32_t codePage) {
    return codePage == QdCodePageDefault || codePage == QdCodePageUTF8;
}

// One iconv conversion descriptor, opened per call as the descriptors are not
// safe to share between threads.
class IconvConverter {
public:
    // Appends a replacement for the sequence at the start of `rest` to the
    // output and answers how many input bytes it stands for.
    using InvalidHandler = std::function<size_t(std::string_view rest, std::string& output)>;

    IconvConverter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~IconvConverter() {
        if (valid()) iconv_close(descriptor_);
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of the input; without a handler an invalid or cut-short
    // sequence ends the conversion with false.
    bool convert(std::string_view input, std::string& output, const InvalidHandler& onInvalid) {
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char chunk[4096];
        while (inLeft > 0) {
            char* out = chunk;
            size_t outLeft = sizeof chunk;
            size_t result = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
            // Saved before append(), which may allocate and change errno.
            int error = errno;
            output.append(chunk, static_cast<size_t>(out - chunk));
            // E2BIG only means that the chunk is full: iconv has advanced `in` and `inLeft`, so
            // the next round resumes there with an empty chunk.
            if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
            if (!onInvalid) return false;
            // What remains is an invalid, unconvertible or cut-short sequence. Skipping at least
            // one byte guarantees progress, and the upper bound keeps a sequence cut off at the
            // end of the input from making inLeft wrap around.
            size_t skip = std::clamp<size_t>(onInvalid(std::string_view(in, inLeft), output), 1, inLeft);
            in += skip;
            inLeft -= skip;
        }
        // A call without input writes whatever closing bytes a stateful encoding needs to return
        // to its initial state.
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        iconv(descriptor_, nullptr, nullptr, &out, &outLeft);
        output.append(chunk, static_cast<size_t>(out - chunk));
        return true;
    }

private:
    iconv_t descriptor_;
};

size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0xE0) return lead < 0x80 ? 1 : 2;
    return lead < 0xF0 ? 3 : 4;
}

// UTF-8 into a single-byte or multibyte code page; characters the code page
// lacks become "?".
std::string utf8ToCodePage(const std::string& utf8, int32_t codePage) {
    std::string output;
    IconvConverter converter(codePageName(codePage).c_str(), "UTF-8");
    if (!converter.valid()) return output;
    converter.convert(utf8, output, [](std::string_view rest, std::string& out) {
        out.push_back('?');
        // Skips the whole character, so a three-byte one with lead 0xE2 becomes one "?" rather
        // than three.
        return utf8SequenceLength(static_cast<unsigned char>(rest.front()));
    });
    return output;
}

// A code page's text as UTF-16; bytes that form no character become U+FFFD.
std::u16string codePageToUtf16(std::string_view bytes, int32_t codePage) {
    std::string output;
    IconvConverter converter(nativeUtf16Name(), codePageName(codePage).c_str());
    if (!converter.valid()) return {};
    converter.convert(bytes, output, [](std::string_view, std::string& out) {
        const char16_t replacement = 0xFFFD;
        out.append(reinterpret_cast<const char*>(&replacement), sizeof replacement);
        // Moves on by a single byte, so each rejected byte gets its own U+FFFD and decoding is
        // retried at the very next one.
        return size_t{1};
    });
    std::u16string wide(output.size() / 2, u'\0');
    memcpy(wide.data(), output.data(), wide.size() * 2);
    return wide;
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Turns CR LF into LF, as a text-mode read on the original platform did; a CR
// at the end of a chunk waits for the next chunk's first byte.
class LineEndFilter {
public:
    // Holds each CR back until the next byte is known. For "a CR CR LF" the second CR releases the
    // first, and the LF swallows the second, giving "a CR LF". The state outlives the call, so
    // finish() must follow the last feed() or a final CR is lost.
    void feed(const char* bytes, size_t count, std::string& output) {
        for (size_t i = 0; i < count; ++i) {
            if (pendingCR_ && bytes[i] != '\n') output.push_back('\r');
            pendingCR_ = bytes[i] == '\r';
            if (!pendingCR_) output.push_back(bytes[i]);
        }
    }
    void finish(std::string& output) {
        if (pendingCR_) output.push_back('\r');
        pendingCR_ = false;
    }

private:
    bool pendingCR_ = false;
};

// The growing line block of getline(), freed however the reading ends.
struct LineBuffer {
    char* data = nullptr;
    size_t capacity = 0;
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { free(data); }
};

void deliverLine(std::string& line, bool endedWithLineFeed, bool firstLine, void* context,
                 void (*callback)(void*, const char*)) {
    // Only a CR directly before the LF belongs to the line end; a last line without LF keeps its
    // CR.
    if (endedWithLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
    if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    // The pointer is valid only during the callback, as the caller's string goes away after it.
    if (callback) callback(context, line.c_str());
}

}  // namespace

QdString::QdString() = default;

QdString::~QdString() {
    free(buffer_);
}

// The step is the first power of two from 8 that reaches the length, capped at 1 MiB, and the
// result is the next multiple above the length, so the terminator fits. Length 100 gives step 128
// and size 128; length 128 gives 256; length 0 gives 8.
int32_t QdString::bufferSizeForLength(int32_t n) {
    int64_t length = std::max<int64_t>(n, 0);
    int64_t step = 8;
    while (step < length && step < 1048576) step *= 2;
    return static_cast<int32_t>(std::min<int64_t>((length + step) / step * step, INT32_MAX));
}

bool QdString::reserve(int32_t n) {
    characterCount_ = -1;
    n = std::max(n, 0);
    if (n > kMaxByteLength) {
        debugLog("QdString: Memory allocation failed during resize");
        return false;
    }
    int32_t size = bufferSizeForLength(n);
    // Growth inside one size step costs nothing: going from 100 to 120 bytes stays in the same
    // 128-byte block.
    if (buffer_ && size == bufferSize_) return true;
    char* block = static_cast<char*>(calloc(static_cast<size_t>(size), 1));
    if (!block) {
        debugLog(buffer_ ? "QdString: Memory allocation failed during resize" : "QdString: Memory allocation failed");
        return false;
    }
    if (buffer_) {
        // A smaller request can cut the text: 100 bytes with n = 3 move to an 8-byte block and
        // keep three. The zeroed block supplies the terminator.
        byteLength_ = std::min(n, byteLength_);
        memcpy(block, buffer_, static_cast<size_t>(byteLength_));
        free(buffer_);
    }
    buffer_ = block;
    bufferSize_ = size;
    return true;
}

void QdString::resizeBuffer(int32_t n) {
    reserve(n);
}

void QdString::setByteLength(int32_t n) {
    n = std::clamp(n, 0, kMaxByteLength);
    // A length equal to bufferSize_ must also grow, since the terminator goes at index n. When
    // growth is refused, the old length stays.
    if ((!buffer_ || n >= bufferSize_) && !reserve(n)) return;
    byteLength_ = n;
    buffer_[n] = '\0';
    characterCount_ = -1;
}

bool QdString::appendRaw(const char* bytes, int32_t count) {
    if (count <= 0) return true;
    // Compared by subtraction because byteLength_ + count could overflow int32_t.
    if (count > kMaxByteLength - byteLength_) {
        debugLog("QdString: Memory allocation failed during resize");
        return false;
    }
    std::less<const char*> before;
    // The source may lie in this string's own buffer, which reserve() can free before the copy, so
    // it is duplicated first. The duplicate lies outside the buffer, so the recursion goes one
    // level deep. std::less orders pointers even into unrelated blocks.
    if (buffer_ && !before(bytes, buffer_) && before(bytes, buffer_ + bufferSize_)) {
        std::string ownText(bytes, static_cast<size_t>(count));
        return appendRaw(ownText.data(), count);
    }
    if (!reserve(byteLength_ + count)) return false;
    memcpy(buffer_ + byteLength_, bytes, static_cast<size_t>(count));
    byteLength_ += count;
    buffer_[byteLength_] = '\0';
    return true;
}

QdString* QdString::initWithBytes(int32_t count, const char* bytes) {
    // A null source leaves the string without a buffer, while an empty one still gets a buffer
    // from reserve(0).
    if (!bytes) return this;
    // Stops at the first NUL even with a count: 10 bytes starting "abc" and a NUL give length 3.
    size_t available = count < 0 ? strlen(bytes) : strnlen(bytes, static_cast<size_t>(count));
    reserve(0);
    appendRaw(bytes, static_cast<int32_t>(std::min<size_t>(available, INT32_MAX)));
    return this;
}

// An empty or null source adds no buffer. The full byte length is copied, including any NUL
// inside, whereas setString() stops at the first one.
QdString* QdString::initWithString(const QdString* other) {
    if (other && other->hasText()) appendRaw(other->buffer_, other->byteLength_);
    return this;
}

QdString* QdString::initCopy(const QdString* other) {
    reserve(0);
    return initWithString(other);
}

QdString* QdString::initWithFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    appendFormatV(format, arguments);
    va_end(arguments);
    return this;
}

QdString* QdString::initStringWithWideString(const char16_t* wide, int32_t codePage) {
    appendWide(wide, codePage);
    return this;
}

QdString* QdString::stringWithUTF8String(const char* text) {
    return qdAutorelease((new QdString)->initWithBytes(-1, text));
}

QdString* QdString::stringWithFormat(const char* format, ...) {
    auto* string = new QdString;
    va_list arguments;
    va_start(arguments, format);
    string->appendFormatV(format, arguments);
    va_end(arguments);
    return qdAutorelease(string);
}

QdString* QdString::stringByAppendingFormat(const QdString* string, const char* format, ...) {
    // The source is copied and left unchanged; a null source yields just the formatted text.
    auto* result = (new QdString)->initWithString(string);
    va_list arguments;
    va_start(arguments, format);
    result->appendFormatV(format, arguments);
    va_end(arguments);
    return qdAutorelease(result);
}

QdString* QdString::stringWithWideString(const char16_t* wide, int32_t codePage) {
    return qdAutorelease((new QdString)->initStringWithWideString(wide, codePage));
}

void QdString::appendWide(const char16_t* wide, int32_t codePage) {
    if (!wide) return;
    std::string text = utf8FromUtf16(wide);
    // From here the text is in the code page's bytes, not UTF-8. If iconv does not know the code
    // page, the conversion answers an empty text and nothing is appended.
    if (!isUtf8CodePage(codePage)) text = utf8ToCodePage(text, codePage);
    appendRaw(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
}

void QdString::appendFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    appendFormatV(format, arguments);
    va_end(arguments);
}

// Formats into a stack buffer first and, if that is too small, again into a heap block of the
// measured size. Because the result is complete before appendRaw() runs, arguments may point into
// this string's own buffer.
void QdString::appendFormatV(const char* format, va_list arguments) {
    if (!format || !*format) return;
    CLocaleScope locale;
    char local[kFormatBufferSize];
    va_list firstPass;
    // vsnprintf uses up the list it is given, so each pass works on a copy.
    va_copy(firstPass, arguments);
    int needed = vsnprintf(local, sizeof local, format, firstPass);
    va_end(firstPass);
    if (needed < 0) {
        debugLog("QdString::appendFormatV: 格式化失败");
        return;
    }
    // The measured length excludes the terminator: 1023 bytes fit the 1024-byte buffer, 1024 do
    // not.
    if (needed < kFormatBufferSize) {
        // Measured again because a "%c" given 0 puts a NUL inside the output, and the text ends
        // there.
        appendRaw(local, static_cast<int32_t>(strlen(local)));
        return;
    }
    std::unique_ptr<char, decltype(&free)> heap(static_cast<char*>(malloc(static_cast<size_t>(needed) + 1)), &free);
    if (!heap) {
        debugLog("QdString::appendFormatV: malloc 失败，使用截断内容");
        appendRaw(local, static_cast<int32_t>(strlen(local)));
        return;
    }
    va_list secondPass;
    va_copy(secondPass, arguments);
    vsnprintf(heap.get(), static_cast<size_t>(needed) + 1, format, secondPass);
    va_end(secondPass);
    appendRaw(heap.get(), static_cast<int32_t>(strnlen(heap.get(), static_cast<size_t>(needed))));
}

void QdString::appendBytes(const char* bytes, int32_t count) {
    if (!bytes || count == 0) return;
    size_t available = count < 0 ? strlen(bytes) : strnlen(bytes, static_cast<size_t>(count));
    appendRaw(bytes, static_cast<int32_t>(std::min<size_t>(available, INT32_MAX)));
}

QdString* QdString::setString(const QdString* other) {
    // Without this check, clearing the buffer below would erase the text about to be copied.
    if (other == this) return this;
    if (buffer_) setByteLength(0);
    if (other && other->hasText())
        appendRaw(other->buffer_,
                  static_cast<int32_t>(strnlen(other->buffer_, static_cast<size_t>(other->byteLength_))));
    return this;
}

int32_t QdString::length() const {
    if (!buffer_) return 0;
    // Counting stops at the first NUL. reserve() and setByteLength() reset the cache, but writing
    // through mutableBuffer() does not, so setByteLength() must follow such a write.
    if (characterCount_ < 0) characterCount_ = std::min(CountUtf8Chars(buffer_), byteLength_);
    return characterCount_;
}

int32_t CountUtf8Chars(const char* text) {
    if (!text) return 0;
    int64_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int32_t sequenceLength = countedSequenceLength(*p++);
        // Takes only continuation bytes, so a cut-short sequence counts once and the byte after it
        // starts a new character. A NUL is no continuation byte, which keeps the scan from passing
        // the terminator.
        for (int32_t taken = 1; taken < sequenceLength && (*p & 0xC0) == 0x80; ++taken) ++p;
        ++count;
    }
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

char16_t* QdString::copyUTF16String() const {
    if (!buffer_ || byteLength_ <= 0) return nullptr;
    IconvConverter converter(nativeUtf16Name(), "UTF-8");
    std::string units;
    // The empty handler makes malformed UTF-8 fail the whole conversion, so no partial text is
    // answered.
    if (!converter.valid() ||
        !converter.convert(std::string_view(buffer_, static_cast<size_t>(byteLength_)), units, {}))
        return nullptr;
    auto* block = static_cast<char16_t*>(malloc(units.size() + sizeof(char16_t)));
    if (!block) return nullptr;
    memcpy(block, units.data(), units.size());
    block[units.size() / 2] = u'\0';
    return block;
}

std::u16string wideStringFromString(const QdString* string, int32_t codePage) {
    if (!string || !string->hasText()) return {};
    std::string_view text(string->buffer(), strnlen(string->buffer(), static_cast<size_t>(string->byteLength())));
    // Every character takes at least one unit per four bytes, so a longer text
    // cannot fit and is not converted at all.
    if (text.size() > 4 * kMaxWideUnitsWithTerminator) return {};
    std::u16string wide =
        isUtf8CodePage(codePage) ? utf16FromUtf8(text.data(), text.size()) : codePageToUtf16(text, codePage);
    // 10,239 units still fit beside the terminator; one more gives an empty result, not a
    // shortened one.
    if (wide.size() + 1 > kMaxWideUnitsWithTerminator) return {};
    return wide;
}

QdString* QdString::createWithContentsOfFile(const QdString* path) {
    if (!path || !path->hasText()) return nullptr;
    FileHandle file(fopenUTF8(path->buffer_, "rb"));
    if (!file) return nullptr;
    auto* string = new QdString;
    LineEndFilter lineEnds;
    std::unique_ptr<char[]> chunk(new char[kFileChunkSize]);
    std::string text;
    size_t read = 0;
    bool complete = true;
    while (complete && (read = fread(chunk.get(), 1, kFileChunkSize, file.get())) > 0) {
        // A NUL inside the chunk makes `usable` smaller than `read`, which ends the loop after
        // this part is appended.
        size_t usable = strnlen(chunk.get(), read);
        text.clear();
        lineEnds.feed(chunk.get(), usable, text);
        // One chunk yields at most 65,537 bytes, its own plus a CR held from the chunk before, so
        // the cast cannot overflow.
        bool appended = string->appendRaw(text.data(), static_cast<int32_t>(text.size()));
        complete = appended && usable == read;
    }
    // A read error (a folder, a failing device) is no empty file.
    if (ferror(file.get())) {
        string->release();
        return nullptr;
    }
    text.clear();
    // Writes out a CR that was the last byte read, which the filter is still holding.
    lineEnds.finish(text);
    string->appendRaw(text.data(), static_cast<int32_t>(text.size()));
    return string;
}

void QdString::readTextFileLines(const char* path, void* context, void (*callback)(void* context, const char* line)) {
    FileHandle file(path ? fopenUTF8(path, "rb") : nullptr);
    if (!file) return;
    LineBuffer buffer;
    ssize_t read = 0;
    bool firstLine = true;
    // getline() counts the LF in its result and answers -1 at the end. "a LF LF b" gives "a", ""
    // and "b"; an LF at the end of the file adds no empty line.
    while ((read = getline(&buffer.data, &buffer.capacity, file.get())) > 0) {
        bool endedWithLineFeed = buffer.data[read - 1] == '\n';
        std::string line(buffer.data, static_cast<size_t>(read) - (endedWithLineFeed ? 1 : 0));
        deliverLine(line, endedWithLineFeed, firstLine, context, callback);
        firstLine = false;
    }
}

QdObject* QdString::copy() const {
    auto* string = new QdString;
    // Keeps the difference between a string without a buffer and an empty one that has it.
    if (buffer_) string->initCopy(this);
    string->tag = tag;
    return string;
}

const char* QdString::className() const {
    return "QdString";
}
