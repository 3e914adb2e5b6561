// Inflates raw deflate data the way an unzip tool reads an entry, for tests
// of compressed parts: a whole stream, or segments that stop on a byte
// boundary without a final block.
#pragma once

#include <zlib.h>

#include <optional>
#include <string>

// The inflated bytes, or nothing when the data is not valid deflate data.
// `dictionary` stands for the bytes that precede the data in its stream.
inline std::optional<std::string> inflateRaw(const std::string& data, const std::string& dictionary = {}) {
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    if (!dictionary.empty() && inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                                    static_cast<uInt>(dictionary.size())) != Z_OK) {
        inflateEnd(&stream);
        return std::nullopt;
    }
    std::string output;
    char block[1 << 16];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        output.append(block, sizeof block - stream.avail_out);
    } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    inflateEnd(&stream);
    // A segment ends with all its input taken and no final block seen.
    const bool valid = status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR;
    if (!valid || stream.avail_in > 0) return std::nullopt;
    return output;
}
