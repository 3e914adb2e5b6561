// An open PDF file read at explicit offsets, so that any number of streams
// over it keep their own positions. Shared by the document and every stream
// made over it; closed with the last of them.
#pragma once

#include <cstdint>
#include <memory>

class PdfFile {
public:
    // Opens a file by UTF-8 path for reading; null when it cannot be opened
    // or is not a regular file.
    static std::shared_ptr<PdfFile> open(const char* path);

    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;
    ~PdfFile();

    int64_t size() const { return size_; }
    // Up to `count` bytes at `offset`; the number read, 0 at or past the end
    // and on a read error.
    int64_t readAt(int64_t offset, uint8_t* buffer, int64_t count) const;

private:
    PdfFile(int descriptor, int64_t size);

    int descriptor_;
    int64_t size_;
};
