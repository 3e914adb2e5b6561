/*
 * Wraps malloc and realloc so that a size out of range or a failed call throws, while a request
 * for zero bytes returns null instead of a block. The array forms test count and size before
 * multiplying, then pass the product to the plain forms.
 */
#include "pdf/reader/PdfMemory.h"

#include <cstring>

namespace {

// Sizes are signed 32-bit throughout the reader; anything larger is a
// corrupt count read from a file.
constexpr int64_t kMaxBlockSize = INT32_MAX;

bool isImpossibleArray(int64_t count, int64_t size) {
    // Testing the size first avoids a division by zero. The bound is strict: for size 4 the
    // quotient is 536870911, so that count is refused and 536870910 is the largest allowed.
    return size <= 0 || count < 0 || count >= kMaxBlockSize / size;
}

}  // namespace

const char* GMemException::what() const noexcept {
    return "PDF reader allocation failed";
}

void* checkedAlloc(int64_t size) {
    if (size < 0 || size > kMaxBlockSize) throw GMemException();
    if (size == 0) return nullptr;
    void* block = malloc(static_cast<size_t>(size));
    if (!block) throw GMemException();
    return block;
}

void* checkedAllocArray(int64_t count, int64_t size) {
    if (count == 0) return nullptr;
    if (isImpossibleArray(count, size)) throw GMemException();
    return checkedAlloc(count * size);
}

void* checkedRealloc(void* block, int64_t size) {
    if (size < 0 || size > kMaxBlockSize) throw GMemException();
    if (size == 0) {
        free(block);
        return nullptr;
    }
    void* resized = realloc(block, static_cast<size_t>(size));
    // realloc leaves the old block allocated when it fails, so the caller still owns it after the
    // exception.
    if (!resized) throw GMemException();
    return resized;
}

void* checkedReallocArray(void* block, int64_t count, int64_t size) {
    if (count == 0) {
        free(block);
        return nullptr;
    }
    if (isImpossibleArray(count, size)) throw GMemException();
    return checkedRealloc(block, count * size);
}

char* duplicateCString(const char* text) {
    if (!text) return nullptr;
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(checkedAlloc(static_cast<int64_t>(length) + 1));
    memcpy(copy, text, length + 1);
    return copy;
}
