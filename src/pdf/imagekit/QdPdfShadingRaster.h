// Shadings drawn into pixels for the pattern painter: every kind (function
// based, axial, radial, free-form and lattice triangle meshes, Coons and
// tensor patch meshes) as a picture of device pixels, which the painter
// then lays into a shape under the clip.
//
// Pixels are sampled at their centres: the colour of an axial or radial
// shading is looked up per pixel, a function-based shading is evaluated on
// a grid of at most kQdPdfFunctionSamples points and interpolated between
// them, meshes are cut into triangles whose colours (or, with a Function,
// whose parameter) vary linearly. The work is bounded: a shading that
// would cost more than kQdPdfShadingWork is drawn coarser, with a message.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/QdGeometry.h"
#include "platform/QdBitmap.h"
#include "platform/QdBrush.h"

class GfxColorSpace;
class GfxShading;
struct GfxColor;

// What one shading may cost: a pixel written, a function evaluated and a
// sixteenth of a triangle set up each count one.
constexpr int64_t kQdPdfShadingWork = int64_t{1} << 25;
// Points at which a function-based shading's functions are evaluated at
// most.
constexpr int64_t kQdPdfFunctionSamples = int64_t{1} << 16;

// A shading drawn into pixels: BGRA32 with straight alpha, clear where the
// shading paints nothing, and the map of its pixel space onto device
// pixels (a scale above 1 when it was drawn coarser). No bitmap when
// nothing could be drawn.
struct QdPdfShadingPicture {
    std::shared_ptr<const QdBitmap> bitmap;
    QdMatrix toDevice;
};

// The shading, whose space `toDevice` maps onto device pixels, over the
// whole device pixels of `area`. With `withBackground` the pixels it leaves
// take its Background, when it has one. Its BBox is not applied: the
// painter clips to it.
QdPdfShadingPicture QdPdfRasterizeShading(const GfxShading& shading, QdMatrix toDevice, QdRect area,
                                          bool withBackground);

// The rectangle of shading space outside which the shading paints nothing
// (its BBox, the Domain of a function-based shading, the circles of a radial
// one that does not grow without end, the points of a mesh); false when it
// may paint anywhere. The Background is not counted.
bool QdPdfShadingExtent(const GfxShading& shading, QdRect& extent);

// The colour in the space as RGB bytes, opaque.
QdArgbColor QdPdfOpaqueColor(const GfxColorSpace& space, const GfxColor& color);
