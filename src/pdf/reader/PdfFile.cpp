#include "pdf/reader/PdfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::shared_ptr<PdfFile> PdfFile::open(const char* path) {
    if (!path) return nullptr;
    // Opening a named pipe would wait for a writer; without blocking it
    // opens at once and is refused below. Reads of a regular file are the
    // same either way.
    int descriptor;
    do {
        descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<PdfFile>(new PdfFile(descriptor, static_cast<int64_t>(status.st_size)));
}

PdfFile::PdfFile(int descriptor, int64_t size) : descriptor_(descriptor), size_(size) {}

PdfFile::~PdfFile() {
    ::close(descriptor_);
}

int64_t PdfFile::readAt(int64_t offset, uint8_t* buffer, int64_t count) const {
    if (offset < 0 || count <= 0) return 0;
    int64_t total = 0;
    while (total < count) {
        const ssize_t n =
            pread(descriptor_, buffer + total, static_cast<size_t>(count - total), static_cast<off_t>(offset + total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}
