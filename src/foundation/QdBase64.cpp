/*
 * Turns bytes into Base64 text and wraps a whole image file as a data URI. The encoder is a small
 * state machine: base64EncodeBlock can be called repeatedly with one state, and base64EncodeFinish
 * must follow the last call to write the leftover bits and padding. dataURIForImageFile measures
 * the file, checks its size against the limits, reads it in one go, then writes prefix, encoded
 * bytes and terminator into one exactly sized block.
 */
#include "foundation/QdBase64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <sys/stat.h>

#include "foundation/QdFileUtils.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const size_t kLongestExtension = 8;

struct MimeType {
    const char* extension;
    const char* type;
};

const MimeType kMimeTypes[] = {
    {"png", "image/png"},     {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
    {"svg", "image/svg+xml"}, {"webp", "image/webp"}, {"bmp", "image/bmp"},   {"ico", "image/x-icon"},
};

// unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// The extension after the path's last '.', lower-cased with the ASCII rule
// and cut to its first eight characters, so a longer one matches nothing.
std::string lowerCaseExtension(const char* path) {
    // A dot in a folder name also counts: "a.b/c" yields "b/c", which matches no table entry and
    // falls to the generic type.
    const char* dot = strrchr(path, '.');
    if (!dot) return {};
    std::string extension(dot + 1, strnlen(dot + 1, kLongestExtension));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::string dataURIPrefix(const char* path) {
    std::string extension = lowerCaseExtension(path);
    for (const MimeType& mime : kMimeTypes) {
        if (extension == mime.extension) return std::string("data:") + mime.type + ";base64,";
    }
    return "data:application/octet-stream;base64,";
}

// The size of a regular file, with its position back at the start; -1 for
// anything else (a folder, a device, a pipe), whose size says nothing.
int64_t measuredSize(FILE* file) {
    struct stat status;
    // Reading to a measured size needs a length that fseeko can find, so other kinds of file are
    // refused here.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) return -1;
    return static_cast<int64_t>(size);
}

}  // namespace

// Rounds up to whole groups: 3 bytes need 4 characters, 4 bytes need (4 + 2) / 3 * 4 = 8.
size_t base64EncodedLength(size_t count) {
    return (count + 2) / 3 * 4;
}

size_t base64EncodeBlock(const uint8_t* input, size_t count, char* output, QdBase64EncoderState* state) {
    char* out = output;
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = input[i];
        switch (state->step) {
            case 0:
                *out++ = kAlphabet[byte >> 2];
                // The low two bits become the top of the next 6-bit value. For the single byte
                // 0x4D, 'T' (19) is written and 16 stays pending, which base64EncodeFinish turns
                // into "Q==".
                state->pending = static_cast<uint8_t>((byte & 3) << 4);
                state->step = 1;
                break;
            case 1:
                *out++ = kAlphabet[state->pending | (byte >> 4)];
                state->pending = static_cast<uint8_t>((byte & 15) << 2);
                state->step = 2;
                break;
            // The third byte completes the group, so it yields two characters and leaves nothing
            // pending.
            default:
                *out++ = kAlphabet[state->pending | (byte >> 6)];
                *out++ = kAlphabet[byte & 63];
                state->pending = 0;
                state->step = 0;
                break;
        }
    }
    return static_cast<size_t>(out - output);
}

size_t base64EncodeFinish(char* output, QdBase64EncoderState* state) {
    size_t written = 0;
    if (state->step == 1 || state->step == 2) {
        output[written++] = kAlphabet[state->pending];
        output[written++] = '=';
        if (state->step == 1) output[written++] = '=';
    }
    // Back to the initial state, so the same state can start another input.
    state->step = 0;
    state->pending = 0;
    return written;
}

char* dataURIForImageFile(const char* path, bool force, int32_t* length) {
    if (!path) return nullptr;
    UniqueFile file(fopenUTF8(path, "rb"));
    if (!file) return nullptr;
    int64_t size = measuredSize(file.get());
    if (size < 0) return nullptr;
    // A file of exactly the limit still passes.
    if (!force && size > kDataURIFileSizeLimit) return nullptr;
    std::string prefix = dataURIPrefix(path);
    // Whole groups of three bytes, so the encoded length below cannot overflow.
    const int64_t maxSize = (INT32_MAX - static_cast<int64_t>(prefix.size())) / 4 * 3;
    if (size > maxSize) return nullptr;

    auto fileSize = static_cast<size_t>(size);
    // An empty file still gets a one-byte block, and nothrow turns exhausted memory into a null
    // result.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[fileSize ? fileSize : 1]);
    // A file that shrank since it was measured gives a short read and is refused.
    if (!bytes || fread(bytes.get(), 1, fileSize, file.get()) != fileSize) return nullptr;
    file.reset();

    size_t textLength = prefix.size() + base64EncodedLength(fileSize);
    // Allocated with malloc because the caller releases it with free().
    auto* text = static_cast<char*>(malloc(textLength + 1));
    if (!text) return nullptr;
    memcpy(text, prefix.data(), prefix.size());
    QdBase64EncoderState state;
    char* out = text + prefix.size();
    out += base64EncodeBlock(bytes.get(), fileSize, out, &state);
    out += base64EncodeFinish(out, &state);
    *out = '\0';
    // Set on success alone; every earlier return leaves the caller's variable untouched.
    if (length) *length = static_cast<int32_t>(out - text);
    return text;
}
