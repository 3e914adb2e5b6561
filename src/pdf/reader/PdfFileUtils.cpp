/*
 * Handles paths as plain byte strings and opens and reads files through C stdio. makePathAbsolute
 * joins the current folder to a relative path and hands the result to foldPath, which works on the
 * text alone, so neither the file's existence nor symbolic links play a part. openFileUtf8 runs
 * utf8ToWideString as a gate and drops the wide text, while openFileWithFallback opens without
 * that gate and reports a failure. The helpers share no state; readFileLine leaves its place
 * between calls in the FILE itself.
 */
#include "pdf/reader/PdfFileUtils.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdf/reader/PdfErrorReporter.h"

PdfByteString homeFolder() {
    const char* home = getenv("HOME");
    return PdfByteString(home ? home : ".");
}

PdfByteString& appendToPath(PdfByteString& path, const char* name) {
    return path.appendChar('/').appendCString(name);
}

PdfByteString folderOfPath(const char* path) {
    if (const char* slash = strrchr(path, '/')) return PdfByteString(path, static_cast<int>(slash - path));
    if (const char* backslash = strrchr(path, '\\')) return PdfByteString(path, static_cast<int>(backslash - path));
    if (const char* colon = strrchr(path, ':')) return PdfByteString(path, static_cast<int>(colon - path) + 1);
    return PdfByteString();
}

namespace {

// Folds "." and ".." out of an absolute path, as the platform's full-path
// call does without touching the file system.
std::string foldPath(const std::string& path) {
    // A stack of folder names: ".." pops the last one and does nothing at the root, while "." and
    // the empty parts made by doubled or trailing slashes are dropped. "/a/./b//../c" leaves a and
    // c, so "/a/c".
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        // The last part has no slash after it; taking the end of the text makes begin pass
        // path.size() and ends the loop.
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string folded;
    for (const std::string& part : parts) folded += "/" + part;
    return folded.empty() ? "/" : folded;
}

}  // namespace

void makePathAbsolute(PdfByteString& path) {
    std::string full(path.data(), path.length());
    if (full.empty() || full[0] != '/') {
        char folder[PATH_MAX];
        if (!getcwd(folder, sizeof folder)) {
            path.clear();
            return;
        }
        full = std::string(folder) + "/" + full;
    }
    const std::string folded = foldPath(full);
    path = PdfByteString(folded.data(), static_cast<int>(folded.size()));
}

char* readFileLine(char* buffer, int size, FILE* file) {
    if (size <= 1) return nullptr;
    int stored = 0;
    while (stored < size - 1) {
        const int c = fgetc(file);
        if (c == EOF) break;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
        if (c == '\r') {
            // A CR may be half of a CR LF pair, which takes one more byte to tell. That byte goes
            // back to the file when it belongs to the next line, or when the buffer has no room
            // left beside the NUL.
            const int next = fgetc(file);
            if (next == '\n' && stored < size - 1) {
                buffer[stored++] = '\n';
            } else if (next != EOF) {
                ungetc(next, file);
            }
            break;
        }
    }
    if (stored == 0) return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

std::optional<std::u16string> utf8ToWideString(const char* text) {
    std::u16string wide;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int extra;
        uint32_t value;
        if (*p < 0x80) {
            extra = 0;
            value = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            extra = 1;
            value = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            extra = 2;
            value = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            extra = 3;
            value = *p & 0x07;
        } else {
            return std::nullopt;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if (*p == 0) return std::nullopt;
            value = (value << 6) | (*p & 0x3F);
        }
        // UTF-16 needs a surrogate pair here: U+1F600 less 0x10000 is 0xF600, whose upper ten bits
        // give D83D and lower ten DE00.
        if (value >= 0x10000) {
            value -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + ((value >> 10) & 0x3FF)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(value));
        }
    }
    return wide;
}

FILE* openFileUtf8(const char* path, const char* mode) {
    // Paths reach the file system as UTF-8 here; only their validity is checked.
    if (!utf8ToWideString(path) || !utf8ToWideString(mode)) return nullptr;
    return fopen(path, mode);
}

FILE* openFileWithFallback(const char* path, const char* mode) {
    // The narrow and the UTF-8 open are one call here: paths are UTF-8 bytes.
    if (FILE* file = fopen(path, mode)) return file;
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Can't open file: {0:s}", path);
    return nullptr;
}
