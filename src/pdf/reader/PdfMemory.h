// Checked allocation of the PDF reader: every impossible or failed request
// leaves as GMemException, so that the code that contains one object's
// failure can catch it and carry on with the rest of the document.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

// Thrown for a negative size, an overflowing count × size, a request above
// the reader's 2 GiB bound or an exhausted heap. It is a std::bad_alloc, so
// one handler catches it together with the standard containers' failures.
class GMemException : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

// Blocks from these helpers are freed with free().
void* checkedAlloc(int64_t size);
void* checkedAllocArray(int64_t count, int64_t size);
void* checkedRealloc(void* block, int64_t size);
void* checkedReallocArray(void* block, int64_t count, int64_t size);
char* duplicateCString(const char* text);

// Lets std::unique_ptr own a block from the helpers above.
struct PdfFreeDeleter {
    void operator()(void* block) const { free(block); }
};
