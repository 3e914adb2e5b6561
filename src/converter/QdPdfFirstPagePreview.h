// The first page of a PDF file as pixels, at the size a front end's preview
// frame has: drawn by the page renderer the recognition uses, which opens
// the file on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Rows top to bottom without padding, 4 bytes a pixel in the order red,
// green, blue, alpha; the alpha is always 255 (the page lies on white).
struct QdPagePixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> rgba;
};

// Page 1 of the file at `path` (as given to the file system), opened with
// `password` when given, at the zoom at which it fits `width` x `height`,
// never above 100 % (one pixel a point). However large the page, no render
// holds more pixels than the frame. Nothing when the file gives no page or
// the frame is empty.
std::optional<QdPagePixels> renderFirstPageToFit(const std::string& path, const std::optional<std::string>& password,
                                                 int32_t width, int32_t height);
