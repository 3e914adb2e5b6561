// The CSS of a run's character formatting, also used by the paragraph writer.
#pragma once

#include "docx/model/QdDocxRunProperties.h"

class QdPDF2WordOptions;
class QdString;
struct QdDocxParagraphProperties;

// Appends the declarations of `properties` to `out`. With a paragraph
// `base`, only what differs from its mark run properties is written.
// `options` may be null (exact page layout).
void cssForRunProperties(const QdPDF2WordOptions* options, QdString* out, const QdDocxRunProperties& properties,
                         const QdDocxParagraphProperties* base);

// What an element that holds runs (a paragraph) carries of the properties:
// no underline, strike-through or background, which would reach every run
// inside it, and which no run can take off again. Its runs' CSS is written
// against this record, so each run writes its own decorations.
QdDocxRunProperties blockRunProperties(const QdDocxRunProperties& properties);
