/* What one page render through MuPDF may spend. MuPDF itself bounds neither
 * the time nor the memory of a page: forms that draw forms, each a
 * transparency group, take minutes. The renderer measures the work by what
 * MuPDF asks of it: each device call costs MUPDF_CALL_WORK and one unit per
 * pixel it covers within the clip (twice for groups and soft masks, which
 * are drawn and then composed), each allocation MUPDF_ALLOCATION_WORK.
 * Once the work is spent the interpreter is asked to stop and nothing more
 * is painted: the page holds what was drawn by then. Memory beyond the
 * budget's is refused, which makes MuPDF give up the drawing the same way.
 * C, for MuPDF's error handling; internal to the page renderer. */
#pragma once

#include <mupdf/fitz.h>
#include <stdbool.h>
#include <stdint.h>

#include "pdf/imagekit/MuPdfPageRenderer.h"

typedef struct MuPdfRenderBudget {
    int64_t workLeft;
    int64_t bytesLeft;
    /* Whether the work, or the memory, ran out. */
    bool workSpent;
    bool memorySpent;
    /* Handed to every run of the page: its abort flag stops the
     * interpreter once the budget is spent. */
    fz_cookie cookie;
} MuPdfRenderBudget;

void mupdf_InitRenderBudget(MuPdfRenderBudget* budget, int64_t work, int64_t bytes);

/* Whether the render had to stop short. */
bool mupdf_RenderBudgetSpent(const MuPdfRenderBudget* budget);

/* The allocator for a context whose memory the budget pays for. */
fz_alloc_context mupdf_BudgetAllocator(MuPdfRenderBudget* budget);

/* A device passing on to `target` the calls the budget affords, charging
 * the pixels each covers within `box`, the target's pixels. The target
 * stays the caller's, who closes and drops it after this device. */
fz_device* mupdf_NewBudgetDevice(fz_context* ctx, fz_device* target, fz_irect box, MuPdfRenderBudget* budget);
