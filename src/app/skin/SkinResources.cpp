/*
 * Makes skin fonts on demand and shares loaded pictures by name. Both font paths use the same
 * usability check; a failed height falls back to the default font, which itself falls back to the
 * system's. Pictures are handed out as raw pointers that the cache owns, so each successful
 * acquire needs one matching release.
 */
#include "app/skin/SkinResources.h"

#include "app/skin/SkinScale.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kSkinFontFamily = "Microsoft YaHei";
const double kDefaultFontDesignPixels = 12.0;

// A font is usable when it has a pixel height and resolves to some family;
// the family may be a substitute for the one asked for.
bool isUsableFont(const QFont& font, int pixelHeight) {
    return pixelHeight > 0 && !QFontInfo(font).family().isEmpty();
}

QFont skinFont(int pixelHeight, bool bold) {
    QFont font(QString::fromLatin1(kSkinFontFamily));
    if (pixelHeight > 0) font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QString skinImagePath(const QString& name) {
    const QString besideProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    return QFileInfo::exists(besideProgram) ? besideProgram : name;
}

}  // namespace

const QFont& SkinResources::defaultFont() {
    if (!m_defaultFont) {
        // At scale 1.5 this gives 18 pixels; at 0.05 the product 0.6 truncates to 0, and the
        // system font is chosen.
        const int pixelHeight = scaledX(kDefaultFontDesignPixels);
        QFont font = skinFont(pixelHeight, false);
        if (!isUsableFont(font, pixelHeight)) font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        m_defaultFont = std::make_unique<QFont>(font);
    }
    return *m_defaultFont;
}

const QFont& SkinResources::createFont(int pixelHeight, bool bold) {
    const auto key = std::make_pair(pixelHeight, bold);
    const auto known = m_fonts.find(key);
    if (known != m_fonts.end()) return known->second;
    QFont font = skinFont(pixelHeight, bold);
    if (!isUsableFont(font, pixelHeight)) return defaultFont();
    // Map nodes do not move, so references returned earlier stay valid as further heights are
    // added.
    return m_fonts.emplace(key, font).first->second;
}

SkinImage* SkinResources::acquireImage(const QString& name) {
    if (name.isEmpty()) return nullptr;
    const auto cached = m_images.find(name);
    if (cached != m_images.end()) {
        ++cached->second.referenceCount;
        return cached->second.image.get();
    }
    auto image = std::make_unique<SkinImage>();
    if (!image->loadFromFile(skinImagePath(name))) return nullptr;
    // The new entry starts with a count of 1, which already stands for this caller.
    ImageCacheEntry& entry = m_images[name];
    entry.image = std::move(image);
    return entry.image.get();
}

void SkinResources::releaseImage(SkinImage*& image) {
    if (!image) return;
    // The cache is keyed by name but the caller holds only the pointer, so the entry is found by a
    // linear search.
    for (auto entry = m_images.begin(); entry != m_images.end(); ++entry) {
        if (entry->second.image.get() != image) continue;
        if (--entry->second.referenceCount <= 0) m_images.erase(entry);
        image = nullptr;
        return;
    }
}

int SkinResources::imageReferenceCount(const QString& name) const {
    const auto cached = m_images.find(name);
    return cached == m_images.end() ? 0 : cached->second.referenceCount;
}

SkinResources& skinResources() {
    static SkinResources resources;
    return resources;
}

void drawSkinLine(QPainter& painter, const QLine& line) {
    // Stepped by hand so that the end point stays unpainted, whatever the
    // direction; Qt's own lines include it.
    const int dx = line.dx();
    const int dy = line.dy();
    // The longer axis sets the number of points: (0, 0) to (4, 2) paints (0, 0), (1, 1), (2, 1)
    // and (3, 2). Equal end points give zero steps, so nothing is painted and the division below
    // is not reached.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    painter.save();
    painter.setPen(QPen(QColor(237, 239, 238), 1));
    for (int step = 0; step < steps; ++step) {
        const double t = static_cast<double>(step) / steps;
        painter.drawPoint(line.x1() + static_cast<int>(std::lround(t * dx)),
                          line.y1() + static_cast<int>(std::lround(t * dy)));
    }
    painter.restore();
}
