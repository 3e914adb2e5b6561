// The CSS of a run's character formatting, also used by the paragraph writer.
#pragma once

class QdPDF2WordOptions;
class QdString;
struct QdDocxParagraphProperties;
struct QdDocxRunProperties;

// Appends the declarations of `properties` to `out`. With a paragraph
// `base`, only what differs from its mark run properties is written.
// `options` may be null (exact page layout).
void cssForRunProperties(const QdPDF2WordOptions* options, QdString* out, const QdDocxRunProperties& properties,
                         const QdDocxParagraphProperties* base);
