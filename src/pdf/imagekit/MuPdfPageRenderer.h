/* Renders one page of a PDF file into pixels with MuPDF, on its own: the file
 * is opened by path for every call and shares nothing with the reader's
 * document. Each call makes and frees its own MuPDF context, so page workers
 * render at once without sharing state. Plain C: MuPDF's error handling
 * jumps with longjmp, which must never cross a C++ object's lifetime. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A rendered page: rows top to bottom without padding, 4 bytes per pixel in
 * the order red, green, blue, alpha, the alpha always 255 (the page is drawn
 * on opaque white). `samples` holds width x 4 x height bytes from malloc: a
 * caller may take it over (and free it with free) by setting the field to
 * null before releasing the page. */
typedef struct MuPdfRenderedPage {
    int32_t width;
    int32_t height;
    /* The zoom the page was drawn at: the zoom asked for, unless a bound
     * lowered it. */
    double zoom;
    unsigned char* samples;
    /* Whether the drawing stopped short of the page's end: it took more
     * work or memory than a render may (mupdf_LastRenderError says which),
     * and the samples hold what was drawn by then. */
    bool incomplete;
} MuPdfRenderedPage;

/* No page is rendered larger than this many pixels: the size comes from the
 * file. */
#define MUPDF_MAX_RENDER_PIXELS (INT64_C(1) << 28)

/* What drawing one page may take. Work is counted in units: one per pixel
 * a drawing call covers, MUPDF_CALL_WORK per call and
 * MUPDF_ALLOCATION_WORK per allocation MuPDF makes while it draws (see
 * MuPdfRenderBudget.h); a page of N pixels may take MUPDF_WORK_FLOOR +
 * MUPDF_WORK_PER_PIXEL x N units: a few seconds at most, far more than
 * dense pages of text, paths and images need. MuPDF's own memory (the
 * pixels drawn into are not part of it) is held to MUPDF_RENDERER_BYTES, of
 * which its caches keep at most MUPDF_STORE_BYTES. */
#define MUPDF_CALL_WORK INT64_C(256)
#define MUPDF_ALLOCATION_WORK INT64_C(16)
#define MUPDF_WORK_FLOOR (INT64_C(1) << 27)
#define MUPDF_WORK_PER_PIXEL INT64_C(128)
#define MUPDF_RENDERER_BYTES (INT64_C(512) << 20)
#define MUPDF_STORE_BYTES ((size_t)64 << 20)

/* Page `pageNumber` (1-based) of the file at the UTF-8 `path`, scaled by
 * `zoom` percent (100: one pixel per point) and turned by `rotation`
 * degrees, its contents and then its annotations drawn without
 * anti-aliasing unless `antialias`, as far as the work and memory bounds
 * below allow. `password` (null: none) opens an
 * encrypted file. The path is used as given. Null on any failure, whose
 * reason mupdf_LastRenderError tells; release the result with
 * mupdf_ReleaseRenderedPage. */
MuPdfRenderedPage* mupdf_RenderToBMP(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                     const char* password, bool antialias);

/* As mupdf_RenderToBMP, but a page larger than `maxPixels` at `zoom` is drawn
 * at the lower zoom that fits it, keeping its proportions: the size of a
 * page image is bounded whatever the page's size. A bound below 1 or above
 * MUPDF_MAX_RENDER_PIXELS counts as MUPDF_MAX_RENDER_PIXELS. */
MuPdfRenderedPage* mupdf_RenderToBMPWithin(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                           const char* password, bool antialias, int64_t maxPixels);

/* As mupdf_RenderToBMPWithin, with `work` units (0: the default) for the
 * drawing in place of the budget its size gives. */
MuPdfRenderedPage* mupdf_RenderToBMPWithBudget(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                               const char* password, bool antialias, int64_t maxPixels, int64_t work);

/* Page `pageNumber` at `dpi` dots per inch (zoom dpi / 72 x 100), or at the
 * highest whole dpi below it at which the page holds no more than
 * `maxPixels` pixels and neither side is longer than `maxSide` pixels; the
 * record's zoom is that of the dpi drawn at. A pixel bound below 1 or above
 * MUPDF_MAX_RENDER_PIXELS counts as MUPDF_MAX_RENDER_PIXELS, a side bound
 * below 1 as none. Null, with its reason, when not even 1 dpi fits or a dpi
 * below 1 is asked for. */
MuPdfRenderedPage* mupdf_RenderToBMPAtDpi(const char* path, int32_t pageNumber, int32_t dpi, int32_t rotation,
                                          const char* password, bool antialias, int64_t maxPixels, int32_t maxSide);

/* Why the calling thread's last render failed ("page 2 cannot be loaded")
 * or stopped short, without a line end; "" after a render that drew its
 * whole page. */
const char* mupdf_LastRenderError(void);

/* Frees the samples (unless taken over) and the record; null is allowed. */
void mupdf_ReleaseRenderedPage(MuPdfRenderedPage* page);

#ifdef __cplusplus
}
#endif
