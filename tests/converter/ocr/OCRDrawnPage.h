// Page images drawn for the recognition tests: lines of text set in a
// system font with cairo, at a chosen resolution, black on white or white
// on a dark band.
#pragma once

#include <cairo/cairo.h>
#include <fontconfig/fontconfig.h>
#include <leptonica/allheaders.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/ocr/QdOCRPageImagePix.h"
#include "pdf/imagekit/PageImage.h"

struct DrawnLine {
    std::string text;
    // Left and baseline in points from the top left of the page.
    double x, baseline;
    double pointSize;
    // White text on a dark band behind the line.
    bool inverted = false;
};

// A record (layout 5, buffer from malloc) of a page of width × height
// points drawn at `dpi`.
inline PageImage drawPage(double width, double height, const std::vector<DrawnLine>& lines, int32_t dpi) {
    const double scale = dpi / 72.0;
    const int32_t pixelWidth = int32_t(width * scale);
    const int32_t pixelHeight = int32_t(height * scale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const DrawnLine& line : lines) {
        cairo_set_font_size(cr, line.pointSize);
        if (line.inverted) {
            cairo_set_source_rgb(cr, 0.1, 0.15, 0.35);
            cairo_rectangle(cr, 0, line.baseline - line.pointSize * 1.5, width, line.pointSize * 2.2);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
        } else {
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        cairo_move_to(cr, line.x, line.baseline);
        cairo_show_text(cr, line.text.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    PageImage image;
    image.width = pixelWidth;
    image.height = pixelHeight;
    image.bytesPerPixel = 4;
    image.bytesPerRow = pixelWidth * 4;
    image.resolution = dpi;
    image.layout = kPageImageWordRGB;
    image.data = static_cast<uint8_t*>(std::malloc(size_t(image.bytesPerRow) * pixelHeight));
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < pixelHeight; ++y) {
        for (int32_t x = 0; x < pixelWidth; ++x) {
            uint32_t word;
            std::memcpy(&word, pixels + y * stride + x * 4, 4);
            // Cairo keeps 0x00RRGGBB; the record wants red in the top byte.
            word <<= 8;
            std::memcpy(image.data + y * image.bytesPerRow + x * 4, &word, 4);
        }
    }
    cairo_surface_destroy(surface);
    // Cairo and the font configuration keep the font they looked up for
    // good; the leak checker would count it.
    cairo_debug_reset_static_data();
    FcFini();
    return image;
}

// The record turned a quarter clockwise (`quarterTurns` 1), half a turn (2)
// or a quarter counter-clockwise (3); the given buffer is freed.
inline PageImage turnPage(PageImage image, int32_t quarterTurns) {
    Pix* pix = pageImageToPix(image);
    std::free(image.data);
    Pix* turned = quarterTurns == 2 ? pixRotate180(nullptr, pix) : pixRotate90(pix, quarterTurns == 1 ? 1 : -1);
    PageImage result = pixToPageImage(turned);
    result.resolution = image.resolution;
    pixDestroy(&turned);
    pixDestroy(&pix);
    return result;
}

// The record rotated clockwise by `degrees` about its centre, white brought
// in at the corners; the given buffer is freed.
inline PageImage rotatePage(PageImage image, float degrees) {
    Pix* pix = pageImageToPix(image);
    std::free(image.data);
    Pix* rotated = pixRotateShear(pix, pixGetWidth(pix) / 2, pixGetHeight(pix) / 2, degrees * 3.14159265f / 180.0f,
                                  L_BRING_IN_WHITE);
    PageImage result = pixToPageImage(rotated);
    result.resolution = image.resolution;
    pixDestroy(&rotated);
    pixDestroy(&pix);
    return result;
}
