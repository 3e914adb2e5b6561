// Affine matrices [a b c d e f] of the graphics state, paths, patterns and
// shadings: x' = a·x + c·y + e, y' = b·x + d·y + f.
#pragma once

#include <array>

using PdfMatrix = std::array<double, 6>;

inline constexpr PdfMatrix kIdentityMatrix{1, 0, 0, 1, 0, 0};

// Entries of the state's matrices stay within this bound, so that products
// of matrices and points stay finite.
inline constexpr double kMaxMatrixEntry = 1e10;

// The entry limited to ±kMaxMatrixEntry; NaN becomes 0, so that a matrix
// built from a bad operand is singular rather than poisoned.
double clampMatrixEntry(double value);

// Every entry limited as by clampMatrixEntry.
PdfMatrix clampMatrix(const PdfMatrix& matrix);

// m × base: the transformation m followed by base, entries limited.
PdfMatrix concatMatrices(const PdfMatrix& m, const PdfMatrix& base);

void transformPoint(const PdfMatrix& m, double x, double y, double& tx, double& ty);

// False, leaving `inverse` as it was, when the matrix is singular or its
// inverse is not finite.
bool invertMatrix(const PdfMatrix& m, PdfMatrix& inverse);
