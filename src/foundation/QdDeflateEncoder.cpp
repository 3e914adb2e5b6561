#include "foundation/QdDeflateEncoder.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t kInputBlockSize = 1 << 14;
constexpr size_t kOutputBlockSize = 1 << 14;
// The compressor's hash and symbol buffers: at 6 they take 32 KiB instead of
// 128 KiB; on page parts the output is the same to within a few bytes.
constexpr int kMemoryLevel = 6;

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
        ready_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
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

QdDeflateEncoder::QdDeflateEncoder(FILE* output) : output_(output) {
    failed_ = !output_;
}

QdDeflateEncoder::~QdDeflateEncoder() = default;

bool QdDeflateEncoder::ensureStream() {
    if (failed_) return false;
    if (stream_) return true;
    stream_ = std::make_unique<Stream>();
    if (!stream_->isReady()) failed_ = true;
    input_.reserve(kInputBlockSize);
    outputBuffer_.resize(kOutputBlockSize);
    return !failed_;
}

void QdDeflateEncoder::releaseStream() {
    stream_.reset();
    std::vector<unsigned char>().swap(input_);
    std::vector<unsigned char>().swap(outputBuffer_);
    hasHistory_ = false;
}

bool QdDeflateEncoder::writeOutput(const unsigned char* bytes, size_t length) {
    if (length > 0 && fwrite(bytes, 1, length, output_) != length) failed_ = true;
    return !failed_;
}

bool QdDeflateEncoder::compress(int flush) {
    if (!ensureStream()) return false;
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

bool QdDeflateEncoder::setDictionary(const void* bytes, size_t length) {
    if (hasHistory_ || !bytes || !ensureStream()) return false;
    const size_t window = size_t{1} << MAX_WBITS;
    const auto* start = static_cast<const Bytef*>(bytes);
    if (length > window) {
        start += length - window;
        length = window;
    }
    return deflateSetDictionary(&stream_->get(), start, static_cast<uInt>(length)) == Z_OK;
}

bool QdDeflateEncoder::write(const void* bytes, size_t length) {
    if (!bytes || !ensureStream()) return false;
    const auto* input = static_cast<const unsigned char*>(bytes);
    content_.crc = static_cast<uint32_t>(crc32_z(content_.crc, input, length));
    content_.size += length;
    while (length > 0) {
        const size_t taken = std::min(length, kInputBlockSize - input_.size());
        input_.insert(input_.end(), input, input + taken);
        input += taken;
        length -= taken;
        hasHistory_ = true;
        if (input_.size() == kInputBlockSize && !compress(Z_NO_FLUSH)) return false;
    }
    return true;
}

bool QdDeflateEncoder::writeFileContents(FILE* source) {
    if (!source || !ensureStream()) return false;
    // Read straight into the input block, which is compressed whenever full.
    for (;;) {
        const size_t used = input_.size();
        input_.resize(kInputBlockSize);
        const size_t count = fread(input_.data() + used, 1, kInputBlockSize - used, source);
        input_.resize(used + count);
        if (count == 0) break;
        content_.crc = static_cast<uint32_t>(crc32_z(content_.crc, input_.data() + used, count));
        content_.size += count;
        hasHistory_ = true;
        if (input_.size() == kInputBlockSize && !compress(Z_NO_FLUSH)) return false;
    }
    return !ferror(source);
}

// A sync flush ends the output on a byte boundary. The compressor is let go
// there: what comes next starts a new one, without history, whose output may
// follow any segment. So a writer that only joins segments keeps none.
bool QdDeflateEncoder::finish() {
    if (failed_) return false;
    const bool flushed = !hasHistory_ || compress(Z_SYNC_FLUSH);
    releaseStream();
    return flushed;
}

bool QdDeflateEncoder::appendSegment(FILE* source, const QdDeflatedContent& content) {
    if (!source || !finish()) return false;
    std::vector<unsigned char> block(kOutputBlockSize);
    size_t count;
    while ((count = fread(block.data(), 1, block.size(), source)) > 0) {
        if (!writeOutput(block.data(), count)) return false;
    }
    if (ferror(source)) {
        failed_ = true;
        return false;
    }
    content_.append(content);
    return true;
}
