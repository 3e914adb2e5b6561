#include "MuPdfCMapLoader.h"

fz_context* cmapExportNewContext(void) {
    return fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
}

void cmapExportDropContext(fz_context* ctx) {
    fz_drop_context(ctx);
}

pdf_cmap* cmapExportLoadCMap(fz_context* ctx, const char* name) {
    /* Volatile: it is set between the setjmp and a possible longjmp. */
    pdf_cmap* volatile cmap = NULL;
    fz_try(ctx) {
        cmap = pdf_load_system_cmap(ctx, name);
    }
    fz_catch(ctx) {
        return NULL;
    }
    return cmap;
}

void cmapExportDropCMap(fz_context* ctx, pdf_cmap* cmap) {
    pdf_drop_cmap(ctx, cmap);
}
