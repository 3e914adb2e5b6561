/* Loads the CMaps built into libmupdf. MuPDF reports failures by longjmp,
   which must never cross a C++ frame, so every call that may raise one is
   kept behind these C functions. */
#ifndef CMAP_EXPORT_MUPDF_CMAP_LOADER_H
#define CMAP_EXPORT_MUPDF_CMAP_LOADER_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Null when no context can be made. */
fz_context* cmapExportNewContext(void);
void cmapExportDropContext(fz_context* ctx);

/* The built-in CMap of that name with the CMaps it uses, or null when
   libmupdf has none of that name. */
pdf_cmap* cmapExportLoadCMap(fz_context* ctx, const char* name);
void cmapExportDropCMap(fz_context* ctx, pdf_cmap* cmap);

#ifdef __cplusplus
}
#endif

#endif
