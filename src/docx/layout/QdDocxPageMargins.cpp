#include "docx/layout/QdDocxPageMargins.h"

#include <algorithm>
#include <cmath>

namespace {

// The usual margins: half an inch, one inch and two inches.
constexpr float kHalfInch = 36.0f;
constexpr float kInch = 72.0f;
constexpr float kTwoInches = 144.0f;
// A header or footer sits this far from the page edge.
constexpr float kHeaderDistance = 35.4f;

float roundMargin(float value) {
    if (value < kHalfInch - 0.25f) return std::ceil(value);
    if (value < kInch - 0.25f) return kHalfInch;
    if (value < kTwoInches - 0.25f) return kInch;
    return kTwoInches;
}

// Opposite margins that are both large become the smaller of the two.
void evenOut(float& a, float& b, float threshold) {
    float smaller = std::min(a, b);
    if (smaller > threshold) a = b = smaller;
}

}  // namespace

QdDocxPageMargins quantizePageMargins(QdDocxPageMargins measured) {
    QdDocxPageMargins result;
    result.top = roundMargin(measured.top);
    result.right = roundMargin(measured.right);
    result.bottom = roundMargin(measured.bottom);
    result.left = roundMargin(measured.left);
    evenOut(result.left, result.right, kHalfInch - 0.25f);
    evenOut(result.top, result.bottom, kInch - 0.25f);

    if (result.top > measured.top) result.top = measured.top;
    if (result.left > measured.left) {
        result.left = measured.left;
        if (result.right > measured.left) result.right = measured.left;
    }
    if (result.right > measured.right) {
        result.right = measured.right;
        if (result.left > measured.right) result.left = measured.right;
    }
    if (result.bottom > measured.bottom) result.bottom = measured.bottom;

    result.headerDistance = result.top >= kHalfInch ? kHeaderDistance : 0.0f;
    result.footerDistance = result.bottom >= kHalfInch ? kHeaderDistance : 0.0f;
    return result;
}
