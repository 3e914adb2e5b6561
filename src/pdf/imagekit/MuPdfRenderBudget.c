/*
 * Meters what MuPDF spends on a page, through two hooks that charge one shared budget. The
 * allocator counts bytes in use and a little work per allocation; the device stands in front of
 * the real one and charges each drawing call by the pixels it may touch before passing it on. Once
 * either allowance is overrun, a flag stays set, the cookie asks MuPDF to abort, and further
 * painting calls are held back while nesting calls still go through. The counters are plain
 * integers, so a budget belongs to one render on one thread.
 */
#include "pdf/imagekit/MuPdfRenderBudget.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

static void stop(MuPdfRenderBudget* budget) {
    /* Nothing is unwound here: MuPDF looks at the cookie while it interprets the page and ends the
       run early, so calls may still arrive after this. */
    budget->cookie.abort = 1;
}

static void chargeWork(MuPdfRenderBudget* budget, int64_t work) {
    budget->workLeft -= work;
    /* Landing on exactly 0 is still within the budget; only going below it spends it. The flag is
       never cleared here, so setting workLeft again later does not revive a spent budget. */
    if (budget->workLeft < 0 && !budget->workSpent) {
        budget->workSpent = true;
        stop(budget);
    }
}

void mupdf_InitRenderBudget(MuPdfRenderBudget* budget, int64_t work, int64_t bytes) {
    /* Clears the cookie and both spent flags too, so a budget must pass through here before its
       first use. */
    memset(budget, 0, sizeof *budget);
    budget->workLeft = work;
    budget->bytesLeft = bytes;
}

bool mupdf_RenderBudgetSpent(const MuPdfRenderBudget* budget) {
    return budget->workSpent || budget->memorySpent;
}

/* Whether `size` more bytes may be asked for; refusing them stops the
 * drawing. */
static bool affordsBytes(MuPdfRenderBudget* budget, size_t size) {
    /* The first test keeps the cast in the second from turning a huge size negative, which would
       pass as affordable. */
    if (size > (size_t)INT64_MAX || (int64_t)size > budget->bytesLeft) {
        budget->memorySpent = true;
        stop(budget);
        return false;
    }
    return true;
}

/* The allocator's own size of each block is what the budget counts: no
 * header of ours lengthens MuPDF's many small blocks. */
static void* budgetMalloc(void* user, size_t size) {
    MuPdfRenderBudget* budget = user;
    chargeWork(budget, MUPDF_ALLOCATION_WORK);
    /* A refusal sets memorySpent, whereas a failure of malloc itself does not. drawPage depends on
       the difference: after an error it counts the page as drawn in part only if the budget was
       spent. */
    if (!affordsBytes(budget, size)) return NULL;
    void* block = malloc(size);
    /* The usable size can exceed the size asked for, so bytesLeft may dip below zero: with 20
       left, a request for 20 that yields a block of 24 leaves -4, and the next request is refused. */
    if (block != NULL) budget->bytesLeft -= (int64_t)malloc_usable_size(block);
    return block;
}

static void budgetFree(void* user, void* block) {
    if (block == NULL) return;
    MuPdfRenderBudget* budget = user;
    /* Has to be read before the block is freed, and gives back the same measure that was taken
       when it was allocated. */
    budget->bytesLeft += (int64_t)malloc_usable_size(block);
    free(block);
}

static void* budgetRealloc(void* user, void* block, size_t size) {
    if (block == NULL) return budgetMalloc(user, size);
    if (size == 0) {
        budgetFree(user, block);
        return NULL;
    }
    MuPdfRenderBudget* budget = user;
    chargeWork(budget, MUPDF_ALLOCATION_WORK);
    /* Taken before realloc, after which the old pointer may no longer be valid. */
    const size_t before = malloc_usable_size(block);
    /* Only the growth has to be afforded, so a block can shrink even when no bytes are left. */
    if (size > before && !affordsBytes(budget, size - before)) return NULL;
    void* moved = realloc(block, size);
    /* A failed realloc leaves the old block alive, so its bytes rightly stay charged. */
    if (moved == NULL) return NULL;
    budget->bytesLeft += (int64_t)before - (int64_t)malloc_usable_size(moved);
    return moved;
}

fz_alloc_context mupdf_BudgetAllocator(MuPdfRenderBudget* budget) {
    /* The allocator keeps a pointer to the budget, which must therefore outlive the context;
       render drops the context before its local budget goes out of scope. */
    fz_alloc_context allocator = {budget, budgetMalloc, budgetRealloc, budgetFree};
    return allocator;
}

/* `super` must stay the first member: MuPDF holds a pointer to it, and the callbacks cast that
   back to BudgetDevice. The target is borrowed, so whoever made it still closes and drops it. */
typedef struct BudgetDevice {
    fz_device super;
    fz_device* target;
    fz_irect box;
    MuPdfRenderBudget* budget;
} BudgetDevice;

/* The pixels of the target that `rect` (device space) covers within the
 * clip in force: an extended shading is unbounded, yet paints only there. */
static int64_t pixelsOf(fz_context* ctx, fz_device* dev, fz_rect rect) {
    const BudgetDevice* device = (const BudgetDevice*)dev;
    /* The scissor is asked of this device, not the target, because MuPDF tracks the clip nesting
       on the device it calls. */
    rect = fz_intersect_rect(rect, fz_device_current_scissor(ctx, dev));
    const fz_irect covered = fz_intersect_irect(fz_round_rect(rect), device->box);
    /* The corners of an empty intersection may be reversed, and their product could be negative
       and hand work back. */
    if (fz_is_empty_irect(covered)) return 0;
    return (int64_t)(covered.x1 - covered.x0) * (covered.y1 - covered.y0);
}

/* Charges one call covering `rect` `times` over; false once the budget is
 * spent: painting stops there. */
static bool afford(fz_context* ctx, fz_device* dev, fz_rect rect, int64_t times) {
    BudgetDevice* device = (BudgetDevice*)dev;
    /* A fill whose bounds cover 100 x 50 pixels costs 256 + 5000 = 5256 units, and one entirely
       clipped away still costs 256. The call that overruns the budget already gets false. */
    chargeWork(device->budget, MUPDF_CALL_WORK + times * pixelsOf(ctx, dev, rect));
    return !mupdf_RenderBudgetSpent(device->budget);
}

static fz_device* targetOf(fz_device* dev) {
    return ((BudgetDevice*)dev)->target;
}

static void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                     fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
    /* The charge is for the path's bounding box, not its filled shape, so a thin diagonal line
       costs as much as a full rectangle. */
    if (afford(ctx, dev, fz_bound_path(ctx, path, NULL, ctm), 1)) {
        fz_fill_path(ctx, targetOf(dev), path, evenOdd, ctm, space, color, alpha, params);
    }
}

static void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
    /* Passing the stroke state widens the bounds by the line's thickness. */
    if (afford(ctx, dev, fz_bound_path(ctx, path, stroke, ctm), 1)) {
        fz_stroke_path(ctx, targetOf(dev), path, stroke, ctm, space, color, alpha, params);
    }
}

/* Clips, groups, masks and tiles are always passed on, so that every one
 * begun is ended in the target; their cost still counts. */
static void clipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                     fz_rect scissor) {
    afford(ctx, dev, fz_bound_path(ctx, path, NULL, ctm), 1);
    fz_clip_path(ctx, targetOf(dev), path, evenOdd, ctm, scissor);
}

static void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                           fz_matrix ctm, fz_rect scissor) {
    afford(ctx, dev, fz_bound_path(ctx, path, stroke, ctm), 1);
    fz_clip_stroke_path(ctx, targetOf(dev), path, stroke, ctm, scissor);
}

static void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* space,
                     const float* color, float alpha, fz_color_params params) {
    if (afford(ctx, dev, fz_bound_text(ctx, text, NULL, ctm), 1)) {
        fz_fill_text(ctx, targetOf(dev), text, ctm, space, color, alpha, params);
    }
}

static void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
    if (afford(ctx, dev, fz_bound_text(ctx, text, stroke, ctm), 1)) {
        fz_stroke_text(ctx, targetOf(dev), text, stroke, ctm, space, color, alpha, params);
    }
}

static void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    afford(ctx, dev, fz_bound_text(ctx, text, NULL, ctm), 1);
    fz_clip_text(ctx, targetOf(dev), text, ctm, scissor);
}

static void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                           fz_matrix ctm, fz_rect scissor) {
    afford(ctx, dev, fz_bound_text(ctx, text, stroke, ctm), 1);
    fz_clip_stroke_text(ctx, targetOf(dev), text, stroke, ctm, scissor);
}

static void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    /* Paints nothing and opens nothing, so it costs the flat call charge and may be dropped once
       the budget is spent. */
    if (afford(ctx, dev, fz_empty_rect, 0)) fz_ignore_text(ctx, targetOf(dev), text, ctm);
}

static void fillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                      fz_color_params params) {
    if (afford(ctx, dev, fz_bound_shade(ctx, shade, ctm), 1))
        fz_fill_shade(ctx, targetOf(dev), shade, ctm, alpha, params);
}

static void fillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                      fz_color_params params) {
    /* An image fills the unit square, which `ctm` maps onto the page, so the charge follows the
       drawn size: a 4000 x 4000 image shown at 10 x 10 pixels costs 256 + 100. Memory used to
       decode it is counted by the allocator. */
    if (afford(ctx, dev, fz_transform_rect(fz_unit_rect, ctm), 1)) {
        fz_fill_image(ctx, targetOf(dev), image, ctm, alpha, params);
    }
}

static void fillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* space,
                          const float* color, float alpha, fz_color_params params) {
    if (afford(ctx, dev, fz_transform_rect(fz_unit_rect, ctm), 1)) {
        fz_fill_image_mask(ctx, targetOf(dev), image, ctm, space, color, alpha, params);
    }
}

static void clipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    afford(ctx, dev, fz_transform_rect(fz_unit_rect, ctm), 1);
    fz_clip_image_mask(ctx, targetOf(dev), image, ctm, scissor);
}

static void popClip(fz_context* ctx, fz_device* dev) {
    afford(ctx, dev, fz_empty_rect, 0);
    fz_pop_clip(ctx, targetOf(dev));
}

static void beginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* space,
                      const float* backdrop, fz_color_params params) {
    /* The area counts twice at the start, and endMask then adds only the flat charge. Groups do
       the same: over 100 x 100 pixels, 20256 units to begin and 256 to end. */
    afford(ctx, dev, area, 2);
    fz_begin_mask(ctx, targetOf(dev), area, luminosity, space, backdrop, params);
}

static void endMask(fz_context* ctx, fz_device* dev) {
    afford(ctx, dev, fz_empty_rect, 0);
    fz_end_mask(ctx, targetOf(dev));
}

static void beginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* space, int isolated, int knockout,
                       int blendMode, float alpha) {
    afford(ctx, dev, area, 2);
    fz_begin_group(ctx, targetOf(dev), area, space, isolated, knockout, blendMode, alpha);
}

static void endGroup(fz_context* ctx, fz_device* dev) {
    afford(ctx, dev, fz_empty_rect, 0);
    fz_end_group(ctx, targetOf(dev));
}

static int beginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xStep, float yStep,
                     fz_matrix ctm, int id) {
    /* Unlike the area of a mask or group, this one is given before `ctm` is applied, so it is
       transformed before its pixels are counted. */
    afford(ctx, dev, fz_transform_rect(area, ctm), 1);
    /* The result must reach the caller: nonzero tells it that the target already holds this tile
       and its contents need not be drawn again. */
    return fz_begin_tile_id(ctx, targetOf(dev), area, view, xStep, yStep, ctm, id);
}

static void endTile(fz_context* ctx, fz_device* dev) {
    afford(ctx, dev, fz_empty_rect, 0);
    fz_end_tile(ctx, targetOf(dev));
}

/* This and the three callbacks below paint no pixels and are forwarded without a charge. */
static void renderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
    fz_render_flags(ctx, targetOf(dev), set, clear);
}

static void setDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces) {
    fz_set_default_colorspaces(ctx, targetOf(dev), spaces);
}

static void beginLayer(fz_context* ctx, fz_device* dev, const char* name) {
    fz_begin_layer(ctx, targetOf(dev), name);
}

static void endLayer(fz_context* ctx, fz_device* dev) {
    fz_end_layer(ctx, targetOf(dev));
}

/* Allocates through the context and so may throw; drawPage calls it inside its fz_try. No close or
   drop callback is set, so closing or dropping this device leaves the target alone, and drawPage
   does both for each, this one first. */
fz_device* mupdf_NewBudgetDevice(fz_context* ctx, fz_device* target, fz_irect box, MuPdfRenderBudget* budget) {
    BudgetDevice* device = fz_new_derived_device(ctx, BudgetDevice);
    device->target = target;
    device->box = box;
    device->budget = budget;
    /* Code that runs a page consults the hints of the device it is given, so the target's must
       show through here. */
    device->super.hints = target->hints;
    device->super.flags = target->flags;
    /* MuPDF skips a callback that is null, so an operation without an entry in this list does not
       reach the target. */
    device->super.fill_path = fillPath;
    device->super.stroke_path = strokePath;
    device->super.clip_path = clipPath;
    device->super.clip_stroke_path = clipStrokePath;
    device->super.fill_text = fillText;
    device->super.stroke_text = strokeText;
    device->super.clip_text = clipText;
    device->super.clip_stroke_text = clipStrokeText;
    device->super.ignore_text = ignoreText;
    device->super.fill_shade = fillShade;
    device->super.fill_image = fillImage;
    device->super.fill_image_mask = fillImageMask;
    device->super.clip_image_mask = clipImageMask;
    device->super.pop_clip = popClip;
    device->super.begin_mask = beginMask;
    device->super.end_mask = endMask;
    device->super.begin_group = beginGroup;
    device->super.end_group = endGroup;
    device->super.begin_tile = beginTile;
    device->super.end_tile = endTile;
    device->super.render_flags = renderFlags;
    device->super.set_default_colorspaces = setDefaultColorspaces;
    device->super.begin_layer = beginLayer;
    device->super.end_layer = endLayer;
    return &device->super;
}
