/*
 * Composes, applies and inverts affine transformations. Composition limits the entries of its
 * result; point mapping and inversion do not, so inversion checks for itself that its result is
 * finite.
 */
#include "pdf/graphics/PdfMatrix.h"

#include <cmath>

double clampMatrixEntry(double value) {
    // Tested first because both comparisons below are false for NaN, which would then pass
    // through.
    if (std::isnan(value)) return 0;
    if (value > kMaxMatrixEntry) return kMaxMatrixEntry;
    if (value < -kMaxMatrixEntry) return -kMaxMatrixEntry;
    return value;
}

PdfMatrix clampMatrix(const PdfMatrix& matrix) {
    PdfMatrix clamped;
    for (size_t i = 0; i < matrix.size(); ++i) clamped[i] = clampMatrixEntry(matrix[i]);
    return clamped;
}

PdfMatrix concatMatrices(const PdfMatrix& m, const PdfMatrix& base) {
    const auto& [a0, b0, c0, d0, e0, f0] = base;
    const auto& [a, b, c, d, e, f] = m;
    // With m a shift by (10, 0) and base a scaling by 2, e becomes 2 × 10 = 20: the shift is
    // scaled as well.
    return clampMatrix({a0 * a + c0 * b, b0 * a + d0 * b, a0 * c + c0 * d, b0 * c + d0 * d, a0 * e + c0 * f + e0,
                        b0 * e + d0 * f + f0});
}

void transformPoint(const PdfMatrix& m, double x, double y, double& tx, double& ty) {
    tx = m[0] * x + m[2] * y + m[4];
    ty = m[1] * x + m[3] * y + m[5];
}

bool invertMatrix(const PdfMatrix& m, PdfMatrix& inverse) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0 || !std::isfinite(det)) return false;
    const PdfMatrix result{m[3] / det,
                           -m[1] / det,
                           -m[2] / det,
                           m[0] / det,
                           (m[2] * m[5] - m[3] * m[4]) / det,
                           (m[1] * m[4] - m[0] * m[5]) / det};
    // A tiny determinant passes the test above, yet dividing by it can overflow: 1 / 1e-320 is
    // infinite.
    for (double entry : result) {
        if (!std::isfinite(entry)) return false;
    }
    inverse = result;
    return true;
}
