// Base64 (RFC 4648, standard alphabet, no line breaks) and data URIs
// (RFC 2397) of image files, which the HTML output embeds in its pages.
#pragma once

#include <cstddef>
#include <cstdint>

// Where an encoding stands between two calls: the position inside the current
// group of three input bytes, and the bits of the next 6-bit value already
// taken from the previous byte.
struct QdBase64EncoderState {
    int32_t step = 0;
    uint8_t pending = 0;
};

// The characters that `count` input bytes need, with padding, without the
// terminator.
size_t base64EncodedLength(size_t count);

// Encodes consecutive pieces of one input: writes the characters of every
// complete group and of the started one and answers how many it wrote; the
// state keeps what belongs to the next call. `output` holds 4 characters for
// every 3 input bytes, rounded up.
size_t base64EncodeBlock(const uint8_t* input, size_t count, char* output, QdBase64EncoderState* state);
// Writes the rest of a started group with its padding; answers 0, 2 or 3.
size_t base64EncodeFinish(char* output, QdBase64EncoderState* state);

// The largest image file embedded unless the caller forces it.
inline constexpr int64_t kDataURIFileSizeLimit = 32768;

// "data:<MIME type>;base64,<the file's bytes>" with the MIME type chosen from
// the file's extension ("application/octet-stream" when none fits), in a new
// block that the caller frees with free(); `length` (may be null) receives its
// length. Null when the file cannot be read, is over the limit without
// `force`, or would make a text longer than a 32-bit length.
char* dataURIForImageFile(const char* path, bool force, int32_t* length);
