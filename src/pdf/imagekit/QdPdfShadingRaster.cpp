#include "pdf/imagekit/QdPdfShadingRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/graphics/GfxAxialShading.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxFunctionShading.h"
#include "pdf/graphics/GfxGouraudTriangleShading.h"
#include "pdf/graphics/GfxPatchMeshShading.h"
#include "pdf/graphics/GfxRadialShading.h"
#include "pdf/graphics/PdfMatrix.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// A one-parameter shading's colours are looked up at this many places of
// the parameter instead of evaluating its functions for every pixel.
constexpr int kLookupSize = 1024;
// Setting up a mesh triangle costs as much as writing this many pixels.
constexpr int64_t kTriangleCost = 16;
// Patches are cut into cells about this many device pixels wide, into at
// most kMostPatchCuts along each side; a costly mesh takes wider cells, up
// to kWidestPatchCell, before it is drawn on a coarser grid.
constexpr double kPatchCellPixels = 4;
constexpr double kWidestPatchCell = 64;
constexpr int kMostPatchCuts = 64;
// A costly shading is drawn on a grid at most this much coarser.
constexpr int kCoarsest = 64;

struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

Rgb rgbOf(const GfxColorSpace& space, const GfxColor& color) {
    GfxRGB rgb;
    space.toRGB(color, rgb);
    return {static_cast<float>(colorToDouble(rgb.r)), static_cast<float>(colorToDouble(rgb.g)),
            static_cast<float>(colorToDouble(rgb.b))};
}

uint8_t toByte(float value) {
    // NaN becomes 0.
    return static_cast<uint8_t>(value > 0 ? std::min(value, 1.0f) * 255.0f + 0.5f : 0.0f);
}

struct Box {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    static Box empty() { return {INFINITY, INFINITY, -INFINITY, -INFINITY}; }
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool isEmpty() const { return !(x1 >= x0 && y1 >= y0); }
};

// The picture being drawn: opaque pixels where the shading paints.
class Picture {
public:
    Picture(int32_t width, int32_t height) : bitmap_(QdBitmap::create(width, height, QdPixelFormat::BGRA32)) {}

    bool isValid() const { return bitmap_ != nullptr; }
    int32_t width() const { return bitmap_->width(); }
    int32_t height() const { return bitmap_->height(); }
    void put(int32_t x, int32_t y, Rgb color) {
        uint8_t* pixel = bitmap_->row(y) + static_cast<size_t>(x) * 4;
        pixel[0] = toByte(color.b);
        pixel[1] = toByte(color.g);
        pixel[2] = toByte(color.r);
        pixel[3] = 255;
    }
    void fill(Rgb color) { bitmap_->fill(toByte(color.b), toByte(color.g), toByte(color.r)); }
    std::unique_ptr<QdBitmap> take() { return std::move(bitmap_); }

private:
    std::unique_ptr<QdBitmap> bitmap_;
};

// The colours of a shading's functions along one parameter, from `low` to
// `high`; beyond them the colour of the nearer end.
class ParameterColors {
public:
    template <typename ColorAt>
    ParameterColors(const GfxColorSpace& space, double low, double high, ColorAt colorAt)
        : low_(low), scale_(high > low ? (kLookupSize - 1) / (high - low) : 0), colors_(kLookupSize) {
        for (int i = 0; i < kLookupSize; ++i) {
            GfxColor color;
            colorAt(low + (high - low) * i / (kLookupSize - 1), color);
            colors_[i] = rgbOf(space, color);
        }
    }

    // NaN gives the colour at `low`.
    Rgb at(double t) const {
        const double place = (t - low_) * scale_ + 0.5;
        const int index = place > 0 ? static_cast<int>(std::min(place, double(kLookupSize - 1))) : 0;
        return colors_[index];
    }

private:
    double low_;
    double scale_;
    std::vector<Rgb> colors_;
};

void drawAxial(const GfxAxialShading& axial, const PdfMatrix& toShading, Picture& picture) {
    const double dx = axial.getX1() - axial.getX0();
    const double dy = axial.getY1() - axial.getY0();
    // An axis this short has no direction to vary along.
    if (std::fabs(dx) < 0.01 && std::fabs(dy) < 0.01) return;
    const double lengthSquared = dx * dx + dy * dy;
    // The place s along the axis (0 at its start, 1 at its end) is affine
    // in the picture's coordinates.
    const double perX = (toShading[0] * dx + toShading[1] * dy) / lengthSquared;
    const double perY = (toShading[2] * dx + toShading[3] * dy) / lengthSquared;
    const double origin = ((toShading[4] - axial.getX0()) * dx + (toShading[5] - axial.getY0()) * dy) / lengthSquared;
    const double t0 = axial.getT0();
    const double t1 = axial.getT1();
    const ParameterColors colors(axial.getColorSpace(), 0, 1,
                                 [&](double s, GfxColor& color) { axial.colorAt(t0 + (t1 - t0) * s, color); });
    for (int32_t y = 0; y < picture.height(); ++y) {
        const double rowStart = origin + perY * (y + 0.5) + perX * 0.5;
        for (int32_t x = 0; x < picture.width(); ++x) {
            const double s = rowStart + perX * x;
            if ((s < 0 && !axial.getExtendStart()) || (s > 1 && !axial.getExtendEnd())) continue;
            picture.put(x, y, colors.at(s));
        }
    }
}

// The circles of a radial shading: the one at s has its centre at
// c0 + s (c1 − c0) and radius r0 + s (r1 − r0). A point takes the colour of
// the largest s whose circle passes through it, among the circles of
// non-negative radius that the shading paints.
class RadialGeometry {
public:
    explicit RadialGeometry(const GfxRadialShading& radial) : radial_(radial) {
        const double* k = radial.getCoords();
        dx_ = k[3] - k[0];
        dy_ = k[4] - k[1];
        dr_ = k[5] - k[2];
        a_ = dx_ * dx_ + dy_ * dy_ - dr_ * dr_;
        // Then the equation for s has lost its square term.
        linear_ = std::fabs(a_) <= 1e-9 * std::max(dx_ * dx_ + dy_ * dy_, dr_ * dr_);
    }

    // The s of the point (x, y) of shading space; false when no circle
    // painted passes through it.
    bool place(double x, double y, double& s) const {
        const double* k = radial_.getCoords();
        const double px = x - k[0];
        const double py = y - k[1];
        // |p − s d|² = (r0 + s dr)², that is a s² − 2 b s + c = 0.
        const double b = px * dx_ + py * dy_ + k[2] * dr_;
        const double c = px * px + py * py - k[2] * k[2];
        if (linear_) {
            if (b == 0) return false;
            s = c / (2 * b);
            return paints(s);
        }
        const double discriminant = b * b - a_ * c;
        if (!(discriminant >= 0)) return false;
        const double root = std::sqrt(discriminant);
        const double high = std::max((b + root) / a_, (b - root) / a_);
        const double low = std::min((b + root) / a_, (b - root) / a_);
        s = paints(high) ? high : low;
        return paints(s);
    }

private:
    bool paints(double s) const {
        return radial_.getCoords()[2] + s * dr_ >= 0 && (s >= 0 || radial_.getExtendStart()) &&
               (s <= 1 || radial_.getExtendEnd());
    }

    const GfxRadialShading& radial_;
    double dx_ = 0;
    double dy_ = 0;
    double dr_ = 0;
    double a_ = 0;
    bool linear_ = false;
};

void drawRadial(const GfxRadialShading& radial, const PdfMatrix& toShading, Picture& picture) {
    const RadialGeometry geometry(radial);
    const double t0 = radial.getT0();
    const double t1 = radial.getT1();
    const ParameterColors colors(radial.getColorSpace(), 0, 1,
                                 [&](double s, GfxColor& color) { radial.colorAt(t0 + (t1 - t0) * s, color); });
    for (int32_t y = 0; y < picture.height(); ++y) {
        for (int32_t x = 0; x < picture.width(); ++x) {
            double sx = 0;
            double sy = 0;
            transformPoint(toShading, x + 0.5, y + 0.5, sx, sy);
            double s = 0;
            if (geometry.place(sx, sy, s)) picture.put(x, y, colors.at(s));
        }
    }
}

// The functions are evaluated on a grid of pixels `step` apart and the
// colours between its points interpolated; whether a pixel lies in the
// Domain is decided for every pixel.
void drawFunctionBased(const GfxFunctionShading& shading, const PdfMatrix& toShading, Picture& picture) {
    PdfMatrix shadingToDomain;
    if (!invertMatrix(shading.getMatrix(), shadingToDomain)) return;
    const PdfMatrix toDomain = concatMatrices(toShading, shadingToDomain);
    const double* domain = shading.getDomain();
    const double xMin = std::min(domain[0], domain[1]);
    const double xMax = std::max(domain[0], domain[1]);
    const double yMin = std::min(domain[2], domain[3]);
    const double yMax = std::max(domain[2], domain[3]);

    const int64_t width = picture.width();
    const int64_t height = picture.height();
    auto nodesAlong = [](int64_t pixels, int64_t step) { return (pixels - 1 + step - 1) / step + 1; };
    int64_t step = std::max<int64_t>(
        1, static_cast<int64_t>(std::sqrt(double(width) * double(height) / double(kQdPdfFunctionSamples))));
    while (nodesAlong(width, step) * nodesAlong(height, step) > kQdPdfFunctionSamples) ++step;
    const int64_t columns = nodesAlong(width, step);
    const int64_t rows = nodesAlong(height, step);

    std::vector<Rgb> nodes(static_cast<size_t>(columns * rows));
    for (int64_t row = 0; row < rows; ++row) {
        for (int64_t column = 0; column < columns; ++column) {
            double u = 0;
            double v = 0;
            transformPoint(toDomain, double(column * step) + 0.5, double(row * step) + 0.5, u, v);
            GfxColor color;
            shading.colorAt(u, v, color);
            nodes[static_cast<size_t>(row * columns + column)] = rgbOf(shading.getColorSpace(), color);
        }
    }

    auto mix = [](Rgb p, Rgb q, float f) {
        return Rgb{p.r + (q.r - p.r) * f, p.g + (q.g - p.g) * f, p.b + (q.b - p.b) * f};
    };
    for (int64_t y = 0; y < height; ++y) {
        const int64_t row = y / step;
        const int64_t nextRow = std::min(row + 1, rows - 1);
        const auto fy = static_cast<float>(y - row * step) / static_cast<float>(step);
        for (int64_t x = 0; x < width; ++x) {
            double u = 0;
            double v = 0;
            transformPoint(toDomain, x + 0.5, y + 0.5, u, v);
            if (!(u >= xMin && u <= xMax && v >= yMin && v <= yMax)) continue;
            const int64_t column = x / step;
            const int64_t nextColumn = std::min(column + 1, columns - 1);
            const auto fx = static_cast<float>(x - column * step) / static_cast<float>(step);
            const Rgb top = mix(nodes[row * columns + column], nodes[row * columns + nextColumn], fx);
            const Rgb bottom = mix(nodes[nextRow * columns + column], nodes[nextRow * columns + nextColumn], fx);
            picture.put(static_cast<int32_t>(x), static_cast<int32_t>(y), mix(top, bottom, fy));
        }
    }
}

// A mesh point in picture space with the values that vary linearly across
// a triangle: red, green and blue, or the parameter alone when the shading
// has functions.
struct MeshPoint {
    double x = 0;
    double y = 0;
    float value[3] = {};
};

// Triangles filled at the pixel centres they hold, later ones over earlier
// ones; a centre on an edge two triangles share is painted by both, so no
// seam opens between them.
class TrianglePainter {
public:
    TrianglePainter(Picture& picture, const ParameterColors* colors) : picture_(picture), colors_(colors) {}

    void fill(const MeshPoint& p, const MeshPoint& q, const MeshPoint& r) {
        const double qx = q.x - p.x, qy = q.y - p.y, rx = r.x - p.x, ry = r.y - p.y;
        const double area = qx * ry - rx * qy;
        if (!(std::fabs(area) > 1e-12) || !std::isfinite(area)) return;
        double perX[3];
        double perY[3];
        const int channels = colors_ ? 1 : 3;
        for (int i = 0; i < channels; ++i) {
            const double dq = q.value[i] - p.value[i];
            const double dr = r.value[i] - p.value[i];
            perX[i] = (dq * ry - dr * qy) / area;
            perY[i] = (qx * dr - rx * dq) / area;
        }
        const double top = std::max(std::min({p.y, q.y, r.y}), -1.0);
        const double bottom = std::min(std::max({p.y, q.y, r.y}), double(picture_.height()) + 1);
        const auto firstRow = static_cast<int32_t>(std::max(0.0, std::ceil(top - 0.5)));
        const auto lastRow = static_cast<int32_t>(std::min(double(picture_.height() - 1), std::floor(bottom - 0.5)));
        const MeshPoint* corners[3] = {&p, &q, &r};
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            const double y = row + 0.5;
            double left = INFINITY;
            double right = -INFINITY;
            for (int e = 0; e < 3; ++e) crossing(*corners[e], *corners[(e + 1) % 3], y, left, right);
            if (!(right >= left)) continue;
            const auto firstColumn = static_cast<int32_t>(std::max(0.0, std::ceil(std::max(left, -1.0) - 0.5)));
            const auto lastColumn = static_cast<int32_t>(
                std::min(double(picture_.width() - 1), std::floor(std::min(right, double(picture_.width())) - 0.5)));
            for (int32_t column = firstColumn; column <= lastColumn; ++column) {
                float values[3];
                for (int i = 0; i < channels; ++i) {
                    values[i] = static_cast<float>(p.value[i] + (column + 0.5 - p.x) * perX[i] + (y - p.y) * perY[i]);
                }
                picture_.put(column, row, colors_ ? colors_->at(values[0]) : Rgb{values[0], values[1], values[2]});
            }
        }
    }

private:
    // Widens [left, right] by where the edge from a to b meets the row at y.
    static void crossing(const MeshPoint& a, const MeshPoint& b, double y, double& left, double& right) {
        if (!(y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y))) return;
        if (a.y == b.y) {
            left = std::min({left, a.x, b.x});
            right = std::max({right, a.x, b.x});
            return;
        }
        const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        left = std::min(left, x);
        right = std::max(right, x);
    }

    Picture& picture_;
    const ParameterColors* colors_;
};

// The values a mesh colour stands for: its parameter with functions, else
// its RGB.
void setValues(const GfxShading& shading, const GfxColor& color, float* value) {
    if (shading.getFunctionCount() > 0) {
        value[0] = static_cast<float>(colorToDouble(color.c[0]));
        return;
    }
    const Rgb rgb = rgbOf(shading.getColorSpace(), color);
    value[0] = rgb.r;
    value[1] = rgb.g;
    value[2] = rgb.b;
}

// The colours along the mesh's parameter, between the least and the
// greatest value its points give; null without functions.
template <typename Parameters>
std::unique_ptr<ParameterColors> meshColors(const GfxShading& shading, Parameters parameters) {
    if (shading.getFunctionCount() == 0) return nullptr;
    double low = INFINITY;
    double high = -INFINITY;
    parameters([&](const GfxColor& color) {
        low = std::min(low, colorToDouble(color.c[0]));
        high = std::max(high, colorToDouble(color.c[0]));
    });
    if (!(high >= low)) low = high = 0;
    return std::make_unique<ParameterColors>(shading.getColorSpace(), low, high, [&](double t, GfxColor& color) {
        FunctionValues in{};
        in[0] = t;
        shading.evaluateFunctions(in, color);
    });
}

MeshPoint meshPoint(const PdfMatrix& toPicture, double x, double y) {
    MeshPoint point;
    transformPoint(toPicture, x, y, point.x, point.y);
    return point;
}

// The work of a triangle in picture space: its rows and its pixels inside
// the picture, and its setting up.
double triangleWork(const MeshPoint& p, const MeshPoint& q, const MeshPoint& r, double width, double height) {
    const double rows =
        std::clamp(std::max({p.y, q.y, r.y}), 0.0, height) - std::clamp(std::min({p.y, q.y, r.y}), 0.0, height);
    const double columns =
        std::clamp(std::max({p.x, q.x, r.x}), 0.0, width) - std::clamp(std::min({p.x, q.x, r.x}), 0.0, width);
    const double area = std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    return rows + std::min(area, rows * columns) + kTriangleCost;
}

struct TriangleMesh {
    const GfxGouraudTriangleShading& shading;
    // Device points, the picture's area at its origin.
    std::vector<MeshPoint> points;

    TriangleMesh(const GfxGouraudTriangleShading& mesh, const PdfMatrix& toArea) : shading(mesh) {
        points.reserve(static_cast<size_t>(mesh.getVertexCount()));
        for (int i = 0; i < mesh.getVertexCount(); ++i) {
            const GfxGouraudVertex& vertex = mesh.getVertex(i);
            points.push_back(meshPoint(toArea, vertex.x, vertex.y));
            setValues(mesh, vertex.color, points.back().value);
        }
    }

    bool valid(const std::array<int, 3>& triangle) const {
        return std::all_of(triangle.begin(), triangle.end(),
                           [&](int index) { return index >= 0 && index < static_cast<int>(points.size()); });
    }

    // Work on a grid `coarseness` times coarser than the device pixels.
    double work(double width, double height, int coarseness) const {
        double total = 0;
        for (int i = 0; i < shading.getTriangleCount(); ++i) {
            const std::array<int, 3>& t = shading.getTriangle(i);
            if (!valid(t)) continue;
            total += triangleWork(scaled(points[t[0]], coarseness), scaled(points[t[1]], coarseness),
                                  scaled(points[t[2]], coarseness), width / coarseness, height / coarseness);
        }
        return total;
    }

    void draw(Picture& picture, int coarseness) const {
        const std::unique_ptr<ParameterColors> colors = meshColors(shading, [&](auto take) {
            for (int i = 0; i < shading.getVertexCount(); ++i) take(shading.getVertex(i).color);
        });
        TrianglePainter painter(picture, colors.get());
        for (int i = 0; i < shading.getTriangleCount(); ++i) {
            const std::array<int, 3>& t = shading.getTriangle(i);
            if (!valid(t)) continue;
            painter.fill(scaled(points[t[0]], coarseness), scaled(points[t[1]], coarseness),
                         scaled(points[t[2]], coarseness));
        }
    }

    static MeshPoint scaled(MeshPoint point, int coarseness) {
        point.x /= coarseness;
        point.y /= coarseness;
        return point;
    }
};

double bernstein(int i, double t) {
    const double s = 1 - t;
    switch (i) {
        case 0:
            return s * s * s;
        case 1:
            return 3 * t * s * s;
        case 2:
            return 3 * t * t * s;
        default:
            return t * t * t;
    }
}

// A patch mesh cut into triangles: each patch into cuts × cuts cells of
// its (u, v) square, drawn row by row of rising v, so that where a patch
// folds over itself the larger v shows, and patch after patch.
class PatchMesh {
public:
    PatchMesh(const GfxPatchMeshShading& mesh, const PdfMatrix& toArea) : shading_(mesh), toArea_(toArea) {
        for (int i = 0; i < mesh.getPatchCount(); ++i) {
            const GfxPatch& patch = mesh.getPatch(i);
            Box box = Box::empty();
            for (int u = 0; u < 4; ++u) {
                for (int v = 0; v < 4; ++v) {
                    double x = 0;
                    double y = 0;
                    transformPoint(toArea, patch.x[u][v], patch.y[u][v], x, y);
                    box.add(x, y);
                }
            }
            boxes_.push_back(box);
        }
    }

    // Work with cells `cell` device pixels wide on a grid `coarseness`
    // times coarser than the device pixels.
    double work(double width, double height, double cell, int coarseness) const {
        double total = 0;
        for (const Box& box : boxes_) {
            const double cuts = cutsOf(box, cell, coarseness);
            const double columns = std::clamp(box.x1, 0.0, width) - std::clamp(box.x0, 0.0, width);
            const double rows = std::clamp(box.y1, 0.0, height) - std::clamp(box.y0, 0.0, height);
            total += 2 * cuts * cuts * kTriangleCost + columns * rows / (double(coarseness) * coarseness);
        }
        return total;
    }

    void draw(Picture& picture, double cell, int coarseness) const {
        const std::unique_ptr<ParameterColors> colors = meshColors(shading_, [&](auto take) {
            for (int i = 0; i < shading_.getPatchCount(); ++i) {
                for (const auto& column : shading_.getPatch(i).color) {
                    for (const GfxColor& color : column) take(color);
                }
            }
        });
        TrianglePainter painter(picture, colors.get());
        const PdfMatrix toPicture = concatMatrices(toArea_, {1.0 / coarseness, 0, 0, 1.0 / coarseness, 0, 0});
        for (int i = 0; i < shading_.getPatchCount(); ++i) {
            const int cuts = cutsOf(boxes_[i], cell, coarseness);
            drawPatch(shading_.getPatch(i), toPicture, cuts, painter);
        }
    }

private:
    static int cutsOf(const Box& box, double cell, int coarseness) {
        const double size = std::max(box.x1 - box.x0, box.y1 - box.y0) / coarseness;
        if (!(size > cell)) return 1;
        return static_cast<int>(std::min(std::ceil(size / cell), double(kMostPatchCuts)));
    }

    void drawPatch(const GfxPatch& patch, const PdfMatrix& toPicture, int cuts, TrianglePainter& painter) const {
        float corners[2][2][3] = {};
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) setValues(shading_, patch.color[i][j], corners[i][j]);
        }
        const int side = cuts + 1;
        std::vector<MeshPoint> grid(static_cast<size_t>(side * side));
        for (int row = 0; row <= cuts; ++row) {
            const double v = double(row) / cuts;
            for (int column = 0; column <= cuts; ++column) {
                const double u = double(column) / cuts;
                double x = 0;
                double y = 0;
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j) {
                        const double weight = bernstein(i, u) * bernstein(j, v);
                        x += patch.x[i][j] * weight;
                        y += patch.y[i][j] * weight;
                    }
                }
                MeshPoint& point = grid[static_cast<size_t>(row * side + column)];
                point = meshPoint(toPicture, x, y);
                for (int k = 0; k < 3; ++k) {
                    point.value[k] =
                        static_cast<float>((1 - u) * (1 - v) * corners[0][0][k] + u * (1 - v) * corners[1][0][k] +
                                           (1 - u) * v * corners[0][1][k] + u * v * corners[1][1][k]);
                }
            }
        }
        for (int row = 0; row < cuts; ++row) {
            for (int column = 0; column < cuts; ++column) {
                const MeshPoint& a = grid[static_cast<size_t>(row * side + column)];
                const MeshPoint& b = grid[static_cast<size_t>(row * side + column + 1)];
                const MeshPoint& c = grid[static_cast<size_t>((row + 1) * side + column + 1)];
                const MeshPoint& d = grid[static_cast<size_t>((row + 1) * side + column)];
                painter.fill(a, b, c);
                painter.fill(a, c, d);
            }
        }
    }

    const GfxPatchMeshShading& shading_;
    PdfMatrix toArea_;
    std::vector<Box> boxes_;
};

// How much coarser than the device pixels a shading of `work` (counted on
// the device grid, proportional to the pixels) must be drawn.
int coarsenessFor(double work) {
    if (!(work > double(kQdPdfShadingWork))) return 1;
    return static_cast<int>(std::min(std::ceil(std::sqrt(work / double(kQdPdfShadingWork))), double(kCoarsest)));
}

void reportCoarser(const GfxShading& shading, int coarseness) {
    reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                   "Shading of type {0:d} is too costly to draw in full: drawn {1:d} times coarser", shading.getType(),
                   coarseness);
}

// The picture of a shading: its size `coarseness` times coarser than the
// area, the map of shading space onto its pixels.
struct Canvas {
    Picture picture;
    PdfMatrix toPicture;
    int coarseness;
};

std::unique_ptr<Canvas> canvasFor(const PdfMatrix& toArea, QdRect area, int coarseness) {
    const auto width = static_cast<int32_t>(std::ceil(area.width / coarseness));
    const auto height = static_cast<int32_t>(std::ceil(area.height / coarseness));
    auto canvas = std::make_unique<Canvas>(Canvas{
        Picture(width, height), concatMatrices(toArea, {1.0 / coarseness, 0, 0, 1.0 / coarseness, 0, 0}), coarseness});
    if (!canvas->picture.isValid()) return nullptr;
    return canvas;
}

void drawPatchMesh(const GfxPatchMeshShading& mesh, const PdfMatrix& toArea, QdRect area,
                   std::unique_ptr<Canvas>& canvas, const Rgb* background) {
    const PatchMesh patches(mesh, toArea);
    double cell = kPatchCellPixels;
    int coarseness = 1;
    // Wider cells first, a coarser grid only when the widest still cost too much.
    for (; coarseness < kCoarsest; coarseness *= 2) {
        for (cell = kPatchCellPixels; cell <= kWidestPatchCell; cell *= 2) {
            if (patches.work(area.width, area.height, cell, coarseness) <= double(kQdPdfShadingWork)) break;
        }
        if (cell <= kWidestPatchCell) break;
    }
    cell = std::min(cell, kWidestPatchCell);
    if (coarseness > 1 || cell > kPatchCellPixels) reportCoarser(mesh, coarseness);
    canvas = canvasFor(toArea, area, coarseness);
    if (!canvas) return;
    if (background) canvas->picture.fill(*background);
    patches.draw(canvas->picture, cell, coarseness);
}

void drawTriangleMesh(const GfxGouraudTriangleShading& mesh, const PdfMatrix& toArea, QdRect area,
                      std::unique_ptr<Canvas>& canvas, const Rgb* background) {
    const TriangleMesh triangles(mesh, toArea);
    int coarseness = 1;
    while (coarseness < kCoarsest && triangles.work(area.width, area.height, coarseness) > double(kQdPdfShadingWork)) {
        coarseness *= 2;
    }
    if (coarseness > 1) reportCoarser(mesh, coarseness);
    canvas = canvasFor(toArea, area, coarseness);
    if (!canvas) return;
    if (background) canvas->picture.fill(*background);
    triangles.draw(canvas->picture, coarseness);
}

// The kinds sampled pixel by pixel cost one a pixel.
void drawSampled(const GfxShading& shading, const PdfMatrix& toArea, QdRect area, std::unique_ptr<Canvas>& canvas,
                 const Rgb* background) {
    const int coarseness = coarsenessFor(double(area.width) * double(area.height));
    if (coarseness > 1) reportCoarser(shading, coarseness);
    canvas = canvasFor(toArea, area, coarseness);
    if (!canvas) return;
    if (background) canvas->picture.fill(*background);
    PdfMatrix toShading;
    if (!invertMatrix(canvas->toPicture, toShading)) return;
    if (const auto* axial = dynamic_cast<const GfxAxialShading*>(&shading)) {
        drawAxial(*axial, toShading, canvas->picture);
    } else if (const auto* radial = dynamic_cast<const GfxRadialShading*>(&shading)) {
        drawRadial(*radial, toShading, canvas->picture);
    } else if (const auto* function = dynamic_cast<const GfxFunctionShading*>(&shading)) {
        drawFunctionBased(*function, toShading, canvas->picture);
    }
}

// Where a radial shading paints: its two circles and, at an end it extends
// towards smaller circles, the point where they vanish; nothing bounds an
// end that it extends towards larger or equal circles.
bool radialExtent(const GfxRadialShading& radial, Box& box) {
    const double* k = radial.getCoords();
    const double dr = k[5] - k[2];
    const bool sameCircle = k[0] == k[3] && k[1] == k[4] && dr == 0;
    auto addCircle = [&](double s) {
        const double r = std::max(0.0, k[2] + s * dr);
        const double x = k[0] + s * (k[3] - k[0]);
        const double y = k[1] + s * (k[4] - k[1]);
        box.add(x - r, y - r);
        box.add(x + r, y + r);
    };
    addCircle(0);
    addCircle(1);
    if (radial.getExtendStart() && !sameCircle) {
        if (!(dr > 0)) return false;
        addCircle(-k[2] / dr);
    }
    if (radial.getExtendEnd() && !sameCircle) {
        if (!(dr < 0)) return false;
        addCircle(-k[2] / dr);
    }
    return true;
}

bool kindExtent(const GfxShading& shading, Box& box) {
    box = Box::empty();
    if (const auto* function = dynamic_cast<const GfxFunctionShading*>(&shading)) {
        const double* domain = function->getDomain();
        for (int corner = 0; corner < 4; ++corner) {
            double x = 0;
            double y = 0;
            transformPoint(function->getMatrix(), domain[corner % 2], domain[2 + corner / 2], x, y);
            box.add(x, y);
        }
        return true;
    }
    if (const auto* radial = dynamic_cast<const GfxRadialShading*>(&shading)) return radialExtent(*radial, box);
    if (const auto* triangles = dynamic_cast<const GfxGouraudTriangleShading*>(&shading)) {
        for (int i = 0; i < triangles->getVertexCount(); ++i) {
            box.add(triangles->getVertex(i).x, triangles->getVertex(i).y);
        }
        return true;
    }
    if (const auto* patches = dynamic_cast<const GfxPatchMeshShading*>(&shading)) {
        for (int i = 0; i < patches->getPatchCount(); ++i) {
            const GfxPatch& patch = patches->getPatch(i);
            for (int u = 0; u < 4; ++u) {
                for (int v = 0; v < 4; ++v) box.add(patch.x[u][v], patch.y[u][v]);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

QdPdfShadingPicture QdPdfRasterizeShading(const GfxShading& shading, QdMatrix toDevice, QdRect area,
                                          bool withBackground) {
    if (!(area.width >= 1 && area.height >= 1)) return {};
    const PdfMatrix toArea = concatMatrices({toDevice.a, toDevice.b, toDevice.c, toDevice.d, toDevice.tx, toDevice.ty},
                                            {1, 0, 0, 1, -double(area.x), -double(area.y)});
    Rgb backgroundColor;
    const Rgb* background = nullptr;
    if (withBackground && shading.hasBackground()) {
        backgroundColor = rgbOf(shading.getColorSpace(), shading.getBackground());
        background = &backgroundColor;
    }
    std::unique_ptr<Canvas> canvas;
    if (const auto* patches = dynamic_cast<const GfxPatchMeshShading*>(&shading)) {
        drawPatchMesh(*patches, toArea, area, canvas, background);
    } else if (const auto* triangles = dynamic_cast<const GfxGouraudTriangleShading*>(&shading)) {
        drawTriangleMesh(*triangles, toArea, area, canvas, background);
    } else {
        drawSampled(shading, toArea, area, canvas, background);
    }
    if (!canvas) return {};
    const auto scale = static_cast<float>(canvas->coarseness);
    return {canvas->picture.take(), {scale, 0, 0, scale, area.x, area.y}};
}

bool QdPdfShadingExtent(const GfxShading& shading, QdRect& extent) {
    Box box;
    bool bounded = kindExtent(shading, box);
    if (shading.hasBBox()) {
        const double* b = shading.getBBox();
        const Box own{std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
        box = bounded ? Box{std::max(box.x0, own.x0), std::max(box.y0, own.y0), std::min(box.x1, own.x1),
                            std::min(box.y1, own.y1)}
                      : own;
        bounded = true;
    }
    if (!bounded) return false;
    extent =
        box.isEmpty() ? QdRect{} : QdRect{float(box.x0), float(box.y0), float(box.x1 - box.x0), float(box.y1 - box.y0)};
    return true;
}

QdArgbColor QdPdfOpaqueColor(const GfxColorSpace& space, const GfxColor& color) {
    GfxRGB rgb;
    space.toRGB(color, rgb);
    auto byte = [](GfxColorComp c) {
        return static_cast<uint8_t>(std::clamp<int64_t>((static_cast<int64_t>(c) * 255 + 32768) >> 16, 0, 255));
    };
    QdArgbColor argb;
    argb.red = byte(rgb.r);
    argb.green = byte(rgb.g);
    argb.blue = byte(rgb.b);
    return argb;
}
