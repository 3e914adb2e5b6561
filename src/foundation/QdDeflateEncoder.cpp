#include "QdDeflateEncoder.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t kInputBlockSize = 1 << 15;
constexpr size_t kOutputBlockSize = 1 << 15;

}  // namespace

void QdDeflatedContent::append(const QdDeflatedContent& next) {
    crc = static_cast<uint32_t>(crc32_combine(crc, next.crc, static_cast<z_off_t>(next.size)));
    size += next.size;
}

// The compressor's state, as a raw stream: no zlib header or trailer, as a
// zip entry holds it.
class QdDeflateEncoder::Stream {
public:
    Stream() {
        ready_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Stream() {
        if (ready_) deflateEnd(&stream_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool isReady() const { return ready_; }
    z_stream& get() { return stream_; }

private:
    z_stream stream_ = {};
    bool ready_ = false;
};

QdDeflateEncoder::QdDeflateEncoder(FILE* output) : output_(output), stream_(std::make_unique<Stream>()) {
    failed_ = !output_ || !stream_->isReady();
    input_.reserve(kInputBlockSize);
    outputBuffer_.resize(kOutputBlockSize);
}

QdDeflateEncoder::~QdDeflateEncoder() = default;

bool QdDeflateEncoder::writeOutput(const unsigned char* bytes, size_t length) {
    if (length > 0 && fwrite(bytes, 1, length, output_) != length) failed_ = true;
    return !failed_;
}

bool QdDeflateEncoder::compress(int flush) {
    if (failed_) return false;
    z_stream& stream = stream_->get();
    stream.next_in = input_.data();
    stream.avail_in = static_cast<uInt>(input_.size());
    do {
        stream.next_out = outputBuffer_.data();
        stream.avail_out = static_cast<uInt>(outputBuffer_.size());
        if (deflate(&stream, flush) == Z_STREAM_ERROR) {
            failed_ = true;
            return false;
        }
        if (!writeOutput(outputBuffer_.data(), outputBuffer_.size() - stream.avail_out)) return false;
    } while (stream.avail_out == 0);
    input_.clear();
    return true;
}

bool QdDeflateEncoder::write(const void* bytes, size_t length) {
    if (failed_ || !bytes) return false;
    const auto* input = static_cast<const unsigned char*>(bytes);
    content_.crc = static_cast<uint32_t>(crc32_z(content_.crc, input, length));
    content_.size += length;
    while (length > 0) {
        const size_t taken = std::min(length, kInputBlockSize - input_.size());
        input_.insert(input_.end(), input, input + taken);
        input += taken;
        length -= taken;
        hasHistory_ = true;
        hasPendingOutput_ = true;
        if (input_.size() == kInputBlockSize && !compress(Z_NO_FLUSH)) return false;
    }
    return true;
}

bool QdDeflateEncoder::setDictionary(const void* bytes, size_t length) {
    if (failed_ || hasHistory_ || !bytes) return false;
    const size_t window = size_t{1} << MAX_WBITS;
    const auto* start = static_cast<const Bytef*>(bytes);
    if (length > window) {
        start += length - window;
        length = window;
    }
    return deflateSetDictionary(&stream_->get(), start, static_cast<uInt>(length)) == Z_OK;
}

bool QdDeflateEncoder::writeFileContents(FILE* source) {
    if (failed_ || !source) return false;
    unsigned char block[kInputBlockSize];
    size_t count;
    while ((count = fread(block, 1, sizeof block, source)) > 0) {
        if (!write(block, count)) return false;
    }
    return !ferror(source);
}

bool QdDeflateEncoder::finish() {
    if (failed_) return false;
    if (!hasPendingOutput_) return true;
    hasPendingOutput_ = false;
    return compress(Z_SYNC_FLUSH);
}

bool QdDeflateEncoder::appendSegment(FILE* source, const QdDeflatedContent& content) {
    if (failed_ || !source) return false;
    // A full flush ends on a byte boundary and clears the history, so that no
    // later match reaches into the segment, whose bytes the compressor never
    // saw.
    if (hasHistory_ && !compress(Z_FULL_FLUSH)) return false;
    hasHistory_ = false;
    hasPendingOutput_ = false;
    size_t count;
    while ((count = fread(outputBuffer_.data(), 1, outputBuffer_.size(), source)) > 0) {
        if (!writeOutput(outputBuffer_.data(), count)) return false;
    }
    if (ferror(source)) {
        failed_ = true;
        return false;
    }
    content_.append(content);
    return true;
}
