/*
 * Finds list items whose bullet is a drawn shape and flags their text lines. The paths are first
 * reduced to plausible bullet shapes sorted by the height of their middle; each line then looks up
 * only the shapes between its top and its baseline. The flag is only ever set here, so a line
 * without a match keeps its earlier value.
 */
#include "docx/layout/QdDocxDrawnBullets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"

namespace {

// A bullet's larger side is at most this share of its line's height, its
// smaller side at least this share of its larger one.
constexpr float kLargestBulletShare = 0.6f;
constexpr float kLeastBulletAspect = 0.5f;
// Smaller shapes are specks, not bullets.
constexpr float kSmallestBullet = 1.0f;
// The bullet ends at most this many line heights left of the text.
constexpr float kWidestBulletGap = 2.0f;

struct Bullet {
    float right, middleY;
    float larger;
};

std::vector<Bullet> bulletShapes(const QdArray* paths) {
    std::vector<Bullet> bullets;
    if (!paths) return bullets;
    for (const QdObject* item : *paths) {
        const auto* path = dynamic_cast<const QdDocxRunPath*>(item);
        const QdDocxPathInfo* info = path ? path->pathInfo() : nullptr;
        if (!info || !info->filled || path->fromAnnotation) continue;
        const QdRect bounds = path->bounds();
        const float larger = std::max(bounds.width, bounds.height);
        const float smaller = std::min(bounds.width, bounds.height);
        // A 4 by 3 shape passes, as 3 is at least 2; a 4 by 1.5 dash fails. The negated form also
        // rejects a larger side that is not a number.
        if (!(larger >= kSmallestBullet) || !(smaller >= kLeastBulletAspect * larger)) continue;
        const Bullet bullet{bounds.x + bounds.width, bounds.y + bounds.height / 2, larger};
        // Broken geometry sorts nowhere.
        if (!std::isfinite(bullet.right) || !std::isfinite(bullet.middleY)) continue;
        bullets.push_back(bullet);
    }
    // The binary search over the lines' tops relies on this order, and a middle that is not a
    // number would break the sort's comparison.
    std::sort(bullets.begin(), bullets.end(), [](const Bullet& a, const Bullet& b) { return a.middleY < b.middleY; });
    return bullets;
}

bool isBulletOf(const Bullet& bullet, const QdDocxRunTextLine* line) {
    const float height = line->box.height;
    const float gap = line->box.x - bullet.right;
    return bullet.larger <= kLargestBulletShare * height && gap > 0 && gap <= kWidestBulletGap * height;
}

}  // namespace

void markLinesAfterDrawnBullets(const QdArray* lines, const QdArray* paths) {
    if (!lines || lines->count() == 0) return;
    const std::vector<Bullet> bullets = bulletShapes(paths);
    if (bullets.empty()) return;
    for (QdObject* item : *lines) {
        auto* line = static_cast<QdDocxRunTextLine*>(item);
        const float top = line->box.y;
        auto at = std::lower_bound(bullets.begin(), bullets.end(), top,
                                   [](const Bullet& bullet, float y) { return bullet.middleY < y; });
        for (; at != bullets.end() && at->middleY <= line->baseline; ++at) {
            // A shape at the right height may be too large or too far away, so the search goes on
            // to the next one.
            if (!isBulletOf(*at, line)) continue;
            line->followsDrawnBullet = true;
            break;
        }
    }
}
