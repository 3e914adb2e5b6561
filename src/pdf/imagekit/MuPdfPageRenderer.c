#include "pdf/imagekit/MuPdfPageRenderer.h"

#include <math.h>
#include <mupdf/fitz.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "pdf/imagekit/MuPdfRenderBudget.h"

/* Each step that may throw has a function of its own: its fz_try holds no
 * more than the calls of that step, and what it sets across the jump is
 * volatile. The steps after it run only once it has succeeded, so every
 * caller frees exactly what was made. */

/* Why the calling thread's last render failed: page workers render at once,
 * and each caller reads its own reason. */
static _Thread_local char lastError[160];

static void setRenderError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(lastError, sizeof lastError, format, arguments);
    va_end(arguments);
}

/* The renderer's reasons are the only ones a caller hears: MuPDF's own
 * notes on damaged files are dropped. */
static void dropMessage(void* user, const char* message) {
    (void)user;
    (void)message;
}

static bool registerHandlers(fz_context* ctx) {
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
    }
    fz_catch(ctx) {
        return false;
    }
    return true;
}

/* Read as PDF whatever the file's name: MuPDF would choose its reader by the
 * extension, and a PDF named "scan.cbz" or "notes.txt" would not open, or
 * would be drawn as plain text. */
static fz_document* openDocument(fz_context* ctx, const char* path) {
    fz_stream* volatile stream = NULL;
    fz_document* volatile document = NULL;
    fz_try(ctx) {
        stream = fz_open_file(ctx, path);
        document = fz_open_document_with_stream(ctx, "application/pdf", stream);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        return NULL;
    }
    return document;
}

/* True when the document can be read: it needs no password, or `password`
 * unlocks it. */
static bool unlockDocument(fz_context* ctx, fz_document* document, const char* password) {
    volatile bool unlocked = false;
    fz_try(ctx) {
        unlocked = !fz_needs_password(ctx, document) ||
                   (password != NULL && fz_authenticate_password(ctx, document, password));
    }
    fz_catch(ctx) {
        return false;
    }
    return unlocked;
}

/* -1 when the pages cannot be counted. */
static int countPages(fz_context* ctx, fz_document* document) {
    volatile int count = -1;
    fz_try(ctx) {
        count = fz_count_pages(ctx, document);
    }
    fz_catch(ctx) {
        return -1;
    }
    return count;
}

/* `index` is 0-based. */
static fz_page* loadPage(fz_context* ctx, fz_document* document, int index) {
    fz_page* volatile page = NULL;
    fz_try(ctx) {
        page = fz_load_page(ctx, document, index);
    }
    fz_catch(ctx) {
        return NULL;
    }
    return page;
}

static bool boundPage(fz_context* ctx, fz_page* page, fz_rect* bounds) {
    fz_try(ctx) {
        *bounds = fz_bound_page(ctx, page);
    }
    fz_catch(ctx) {
        return false;
    }
    return true;
}

/* Draws the page's contents, then its annotations and form fields, into
 * `samples` (3 bytes per pixel over `box`) cleared to white, as far as the
 * budget goes. A drawing the budget stopped counts as drawn: the samples
 * hold what was drawn by then. */
static bool drawPage(fz_context* ctx, fz_page* page, fz_matrix ctm, fz_irect box, unsigned char* samples,
                     MuPdfRenderBudget* budget) {
    fz_pixmap* volatile pixmap = NULL;
    fz_device* volatile drawing = NULL;
    fz_device* volatile device = NULL;
    fz_try(ctx) {
        pixmap = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), box, NULL, 0, samples);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        drawing = fz_new_draw_device(ctx, fz_identity, pixmap);
        device = mupdf_NewBudgetDevice(ctx, drawing, box, budget);
        fz_run_page_contents(ctx, page, device, ctm, &budget->cookie);
        if (!mupdf_RenderBudgetSpent(budget)) fz_run_page_annots(ctx, page, device, ctm, &budget->cookie);
        if (!mupdf_RenderBudgetSpent(budget)) fz_run_page_widgets(ctx, page, device, ctm, &budget->cookie);
        fz_close_device(ctx, device);
        fz_close_device(ctx, drawing);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_device(ctx, drawing);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) {
        return mupdf_RenderBudgetSpent(budget);
    }
    return true;
}

/* Widens `count` packed RGB pixels at the start of `samples` to RGBA with
 * alpha 255, in place: from the last pixel back, each pixel's source lies
 * at or before its destination and after every destination still to come. */
static void widenToRGBA(unsigned char* samples, size_t count) {
    for (size_t i = count; i-- > 0;) {
        const unsigned char red = samples[i * 3];
        const unsigned char green = samples[i * 3 + 1];
        const unsigned char blue = samples[i * 3 + 2];
        samples[i * 4] = red;
        samples[i * 4 + 1] = green;
        samples[i * 4 + 2] = blue;
        samples[i * 4 + 3] = 255;
    }
}

/* The page's bounds under `ctm`, rounded out to whole pixels; the box's
 * corners are ints, so its sides are measured in 64 bits. */
static void pixelSize(fz_rect bounds, fz_matrix ctm, fz_irect* box, int64_t* width, int64_t* height) {
    *box = fz_round_rect(fz_transform_rect(bounds, ctm));
    *width = (int64_t)box->x1 - box->x0;
    *height = (int64_t)box->y1 - box->y0;
}

static fz_matrix pageTransform(double zoom, int32_t rotation) {
    return fz_pre_rotate(fz_scale(zoom / 100, zoom / 100), (float)-rotation);
}

/* What a render must keep within, 0 meaning no bound. With `wholeDpi` a
 * lowered zoom is always that of a whole number of dots per inch. */
typedef struct RenderLimits {
    int64_t maxPixels;
    int64_t maxSide;
    bool wholeDpi;
    /* The work the drawing may take; 0 for the default of its size. */
    int64_t work;
} RenderLimits;

static bool fitsLimits(int64_t width, int64_t height, const RenderLimits* limits) {
    if (limits->maxPixels > 0 && width * height > limits->maxPixels) return false;
    return limits->maxSide <= 0 || (width <= limits->maxSide && height <= limits->maxSide);
}

/* The factor by which the sides must shrink to fit, were the box not
 * rounded out to whole pixels. */
static double shrinkFactor(int64_t width, int64_t height, const RenderLimits* limits) {
    double factor = 1;
    if (limits->maxPixels > 0 && width * height > limits->maxPixels) {
        factor = sqrt((double)limits->maxPixels / ((double)width * (double)height));
    }
    const int64_t longest = width > height ? width : height;
    if (limits->maxSide > 0 && longest > limits->maxSide) {
        factor = fmin(factor, (double)limits->maxSide / (double)longest);
    }
    return factor;
}

static double zoomOfDpi(double dpi) {
    return dpi / 72 * 100;
}

/* The zoom below `zoom` to try after `factor`. A free zoom keeps a little
 * to spare for the rounding out; a whole dpi is the highest that the factor
 * allows, one lower than the last tried at most and 1 at least (0 once 1
 * dpi was tried), so that the tries end at the highest dpi that fits. */
static double lowerZoom(double zoom, double factor, bool wholeDpi) {
    if (!wholeDpi) return zoom * factor * 0.999;
    const double current = round(zoom * 72 / 100);
    if (current <= 1) return 0;
    const double allowed = floor(zoom * factor * 72 / 100 + 1e-9);
    return zoomOfDpi(fmax(1, fmin(allowed, current - 1)));
}

/* `zoom`, or the lower zoom at which the page's pixel box keeps within the
 * limits. The factor would be exact but for the rounding out to whole
 * pixels, so a few tries settle it; a box that still does not fit fails the
 * size check of the render. */
static double fittingZoom(fz_rect bounds, double zoom, int32_t rotation, const RenderLimits* limits) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        fz_irect box;
        int64_t width;
        int64_t height;
        pixelSize(bounds, pageTransform(zoom, rotation), &box, &width, &height);
        if (width < 1 || height < 1 || fitsLimits(width, height, limits)) break;
        const double lower = lowerZoom(zoom, shrinkFactor(width, height, limits), limits->wholeDpi);
        if (lower <= 0) break;
        zoom = lower;
    }
    return zoom;
}

/* The work a page of `pixels` pixels may take: enough to cover every
 * pixel many times over and to draw a dense page of paths and text. */
static int64_t workBudgetFor(int64_t pixels, const RenderLimits* limits) {
    if (limits->work > 0) return limits->work;
    return MUPDF_WORK_FLOOR + MUPDF_WORK_PER_PIXEL * pixels;
}

static MuPdfRenderedPage* renderPage(fz_context* ctx, fz_page* page, int32_t pageNumber, double zoom, int32_t rotation,
                                     const RenderLimits* limits, MuPdfRenderBudget* budget) {
    fz_rect bounds;
    if (!boundPage(ctx, page, &bounds)) {
        setRenderError("page %d has no bounds", pageNumber);
        return NULL;
    }
    const double drawnZoom = fittingZoom(bounds, zoom, rotation, limits);
    const fz_matrix ctm = pageTransform(drawnZoom, rotation);
    fz_irect box;
    int64_t width;
    int64_t height;
    pixelSize(bounds, ctm, &box, &width, &height);
    if (width < 1 || height < 1 || width * height > MUPDF_MAX_RENDER_PIXELS || !fitsLimits(width, height, limits)) {
        setRenderError("page %d cannot be drawn at %lld x %lld pixels", pageNumber, (long long)width,
                       (long long)height);
        return NULL;
    }
    MuPdfRenderedPage* rendered = calloc(1, sizeof *rendered);
    unsigned char* samples = malloc((size_t)width * 4 * (size_t)height);
    if (rendered == NULL || samples == NULL) {
        setRenderError("no memory to draw page %d", pageNumber);
        free(rendered);
        free(samples);
        return NULL;
    }
    budget->workLeft = workBudgetFor(width * height, limits);
    if (!drawPage(ctx, page, ctm, box, samples, budget)) {
        setRenderError("page %d cannot be drawn", pageNumber);
        free(rendered);
        free(samples);
        return NULL;
    }
    widenToRGBA(samples, (size_t)width * (size_t)height);
    rendered->width = (int32_t)width;
    rendered->height = (int32_t)height;
    rendered->zoom = drawnZoom;
    rendered->samples = samples;
    rendered->incomplete = mupdf_RenderBudgetSpent(budget);
    if (rendered->incomplete) {
        setRenderError("page %d is drawn only in part: it takes more %s than a page image may", pageNumber,
                       budget->memorySpent ? "memory" : "work");
    }
    return rendered;
}

static MuPdfRenderedPage* renderFromDocument(fz_context* ctx, fz_document* document, int32_t pageNumber, double zoom,
                                             int32_t rotation, const char* password, const RenderLimits* limits,
                                             MuPdfRenderBudget* budget) {
    if (!unlockDocument(ctx, document, password)) {
        setRenderError("the password does not open the document");
        return NULL;
    }
    const int count = countPages(ctx, document);
    if (count < 0) {
        setRenderError("the pages of the document cannot be counted");
        return NULL;
    }
    fz_page* page = pageNumber >= 1 && pageNumber <= count ? loadPage(ctx, document, pageNumber - 1) : NULL;
    if (page == NULL) {
        setRenderError("page %d cannot be loaded", pageNumber);
        return NULL;
    }
    MuPdfRenderedPage* rendered = renderPage(ctx, page, pageNumber, zoom, rotation, limits, budget);
    fz_drop_page(ctx, page);
    return rendered;
}

static MuPdfRenderedPage* renderWithContext(fz_context* ctx, const char* path, int32_t pageNumber, double zoom,
                                            int32_t rotation, const char* password, const RenderLimits* limits,
                                            MuPdfRenderBudget* budget) {
    if (!registerHandlers(ctx)) {
        setRenderError("the document handlers cannot be registered");
        return NULL;
    }
    fz_document* document = openDocument(ctx, path);
    if (document == NULL) {
        setRenderError("the document cannot be opened");
        return NULL;
    }
    MuPdfRenderedPage* rendered =
        renderFromDocument(ctx, document, pageNumber, zoom, rotation, password, limits, budget);
    fz_drop_document(ctx, document);
    return rendered;
}

static MuPdfRenderedPage* render(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                 const char* password, bool antialias, const RenderLimits* limits) {
    lastError[0] = '\0';
    if (path == NULL) {
        setRenderError("the document cannot be opened");
        return NULL;
    }
    /* Opening the document is not metered: its work is bounded by the
     * file, and a page drawing starts with a budget of its own. */
    MuPdfRenderBudget budget;
    mupdf_InitRenderBudget(&budget, INT64_MAX, MUPDF_RENDERER_BYTES);
    const fz_alloc_context allocator = mupdf_BudgetAllocator(&budget);
    fz_context* ctx = fz_new_context(&allocator, NULL, MUPDF_STORE_BYTES);
    if (ctx == NULL) {
        setRenderError("no memory for a renderer");
        return NULL;
    }
    fz_set_error_callback(ctx, dropMessage, NULL);
    fz_set_warning_callback(ctx, dropMessage, NULL);
    fz_set_aa_level(ctx, antialias ? 8 : 0);
    /* Plain device colour conversion, as the command-line renderer of the
     * same MuPDF build does: the pixels are for recognition and previews,
     * and colour management would only slow them down. */
    fz_disable_icc(ctx);
    MuPdfRenderedPage* rendered = renderWithContext(ctx, path, pageNumber, zoom, rotation, password, limits, &budget);
    fz_drop_context(ctx);
    return rendered;
}

MuPdfRenderedPage* mupdf_RenderToBMP(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                     const char* password, bool antialias) {
    const RenderLimits none = {0, 0, false, 0};
    return render(path, pageNumber, zoom, rotation, password, antialias, &none);
}

static int64_t pixelBound(int64_t maxPixels) {
    return maxPixels < 1 || maxPixels > MUPDF_MAX_RENDER_PIXELS ? MUPDF_MAX_RENDER_PIXELS : maxPixels;
}

MuPdfRenderedPage* mupdf_RenderToBMPWithin(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                           const char* password, bool antialias, int64_t maxPixels) {
    const RenderLimits limits = {pixelBound(maxPixels), 0, false, 0};
    return render(path, pageNumber, zoom, rotation, password, antialias, &limits);
}

MuPdfRenderedPage* mupdf_RenderToBMPWithBudget(const char* path, int32_t pageNumber, double zoom, int32_t rotation,
                                               const char* password, bool antialias, int64_t maxPixels, int64_t work) {
    const RenderLimits limits = {pixelBound(maxPixels), 0, false, work > 0 ? work : 0};
    return render(path, pageNumber, zoom, rotation, password, antialias, &limits);
}

MuPdfRenderedPage* mupdf_RenderToBMPAtDpi(const char* path, int32_t pageNumber, int32_t dpi, int32_t rotation,
                                          const char* password, bool antialias, int64_t maxPixels, int32_t maxSide) {
    if (dpi < 1) {
        setRenderError("page %d cannot be drawn at %d dpi", pageNumber, dpi);
        return NULL;
    }
    const RenderLimits limits = {pixelBound(maxPixels), maxSide > 0 ? maxSide : 0, true, 0};
    return render(path, pageNumber, zoomOfDpi(dpi), rotation, password, antialias, &limits);
}

const char* mupdf_LastRenderError(void) {
    return lastError;
}

void mupdf_ReleaseRenderedPage(MuPdfRenderedPage* page) {
    if (page == NULL) return;
    free(page->samples);
    free(page);
}
