// verdocta-skin-gallery OUTDIR: draws the skinned controls at scale 1.0 into
// OUTDIR, one PNG per picture, and prints "name<TAB>width<TAB>height" for
// each, so that a reader can look at them and a test can check their sizes.
#include "GalleryPictures.h"
#include "app/skin/SkinScale.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

std::vector<GalleryPicture> allPictures() {
    std::vector<GalleryPicture> pictures;
    for (auto make : {checkBoxPictures, rowPictures, menuPictures, comboPictures}) {
        std::vector<GalleryPicture> family = make();
        for (GalleryPicture& picture : family) pictures.push_back(std::move(picture));
    }
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: verdocta-skin-gallery OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    uiScaleX = 1.0;
    uiScaleY = 1.0;

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "verdocta-skin-gallery: cannot make the folder %s\n", argv[1]);
        return 1;
    }
    for (const GalleryPicture& picture : allPictures()) {
        const QString path = folder.filePath(picture.name + QStringLiteral(".png"));
        if (!picture.image.save(path, "PNG")) {
            std::fprintf(stderr, "verdocta-skin-gallery: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\t%d\t%d\n", qPrintable(picture.name), picture.image.width(), picture.image.height());
    }
    return 0;
}
