// What every fuzz target shares: the reader's reports are formatted and
// dropped (formatting is code under test too, printing would only slow the
// run), the configuration store is the converter's, and the input is handed
// over as the bytes of a stream.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "pdf/fonts/PdfFontMapLoader.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"

namespace fuzz {

inline void dropReport(void*, PdfErrorCategory, int64_t, const char*) {}

// The store reads the CMap configuration that the build exports beside the
// programs, as the converter does, so that named CMaps and collections load.
inline void setUpReader() {
    static const bool ready = [] {
        setPdfErrorCallback(&dropReport, nullptr);
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::string config =
            error ? std::string()
                  : (program.parent_path() / "Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile").string();
        QdPdfInitializeGlobalParams(config.c_str(), &PdfFontMapLoader::instance());
        return true;
    }();
    (void)ready;
}

inline PdfObjectValue nullValue() {
    PdfObjectValue value;
    value.initNull();
    return value;
}

// A stream over a copy of the input, with the dictionary given.
inline std::unique_ptr<MemStream> streamOver(const uint8_t* data, size_t size,
                                             PdfObjectValue dictionary = nullValue()) {
    return std::make_unique<MemStream>(std::vector<uint8_t>(data, data + size), std::move(dictionary));
}

// Reads at most `limit` bytes: a decoder may rightly expand a small input a
// thousandfold, and a target must not spend its time on that.
inline size_t drain(Stream& stream, size_t limit) {
    stream.restart();
    size_t read = 0;
    while (read < limit && stream.readChar() >= 0) ++read;
    return read;
}

// The same through readBlock, which a decoder may answer with a path of its
// own.
inline size_t drainBlocks(Stream& stream, size_t limit) {
    stream.restart();
    std::vector<uint8_t> block(4096);
    size_t read = 0;
    for (int n; read < limit && (n = stream.readBlock(block.data(), static_cast<int>(block.size()))) > 0;) {
        read += static_cast<size_t>(n);
    }
    return read;
}

// The bytes as a file that lives in memory only, for the readers that open
// documents by path: no disk is touched and nothing is left behind.
class MemoryFile {
public:
    MemoryFile(const void* data, size_t size) : descriptor_(memfd_create("fuzz-input", 0)) {
        const auto* bytes = static_cast<const char*>(data);
        for (size_t written = 0; descriptor_ >= 0 && written < size;) {
            const ssize_t count = write(descriptor_, bytes + written, size - written);
            if (count <= 0) break;
            written += static_cast<size_t>(count);
        }
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }
    ~MemoryFile() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    int descriptor_;
    std::string path_;
};

}  // namespace fuzz
