// skin-gen FOLDER: draws every picture of the user interface's skin into
// FOLDER (the program's Resources.bundle/Images), one PNG per picture, in
// the subfolders the skinned controls load them from.
#include <QDir>
#include <QString>
#include <cstdio>

#include "SkinImageTable.h"
#include "SkinPainter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-gen FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    int written = 0;
    for (const ImageSet& set : skinImageSets()) {
        const QString folder = QString::fromStdString(set.folder);
        if (!root.mkpath(folder)) {
            std::fprintf(stderr, "skin-gen: cannot make the folder %s\n", qPrintable(root.filePath(folder)));
            return 1;
        }
        for (const std::string& name : set.names) {
            const QString path = root.filePath(folder + "/" + QString::fromStdString(name) + ".png");
            if (!paintSkinImage(set, name).save(path, "PNG")) {
                std::fprintf(stderr, "skin-gen: cannot write %s\n", qPrintable(path));
                return 1;
            }
            ++written;
        }
    }
    std::printf("skin-gen: %d images written into %s\n", written, qPrintable(root.path()));
    return 0;
}
