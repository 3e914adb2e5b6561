// What every skinned control shares: the default font, the further fonts by
// pixel height and the counted cache of skin pictures. Used from the user
// interface thread only; only the making of the process-wide instance is
// safe from several threads.
#pragma once

#include "app/skin/SkinImage.h"

#include <QFont>
#include <QLine>
#include <QPainter>
#include <QString>

#include <map>
#include <memory>
#include <utility>

class SkinResources {
public:
    SkinResources() = default;
    SkinResources(const SkinResources&) = delete;
    SkinResources& operator=(const SkinResources&) = delete;

    // "Microsoft YaHei" at (int)(12 * uiScaleX) pixels, made at first use
    // with the scale that holds then. When that font cannot be made (no
    // usable pixel height, no family resolved) the system's general font
    // takes its place rather than failing the program.
    const QFont& defaultFont();

    // The default font at `pixelHeight` pixels. One font per height and
    // weight for the life of the process, so that opening a menu again makes
    // no new font. A height that cannot be made answers the default font.
    const QFont& createFont(int pixelHeight, bool bold = false);

    // The picture called `name` (a path below the program's folder, else
    // relative to the current folder), loaded once and shared: a cached name
    // raises its count. Nullptr for an empty name or a picture that cannot be
    // read; nothing is cached then, so a later call tries the file again.
    SkinImage* acquireImage(const QString& name);
    // Drops one reference to the cached `image` and clears the pointer; the
    // picture is freed with its last reference. An image not in the cache is
    // left alone and so is the pointer.
    void releaseImage(SkinImage*& image);

    // The count of the cached `name`, 0 when it is not cached.
    int imageReferenceCount(const QString& name) const;
    int cachedImageCount() const { return static_cast<int>(m_images.size()); }

private:
    struct ImageCacheEntry {
        std::unique_ptr<SkinImage> image;
        int referenceCount = 1;
    };

    std::unique_ptr<QFont> m_defaultFont;
    std::map<std::pair<int, bool>, QFont> m_fonts;
    std::map<QString, ImageCacheEntry> m_images;
};

// The one instance of the process, made on first call.
SkinResources& skinResources();

// The thin light line of the skinned menus: one pixel wide in
// RGB(237, 239, 238) from the line's first point up to, but not including,
// its second.
void drawSkinLine(QPainter& painter, const QLine& line);
