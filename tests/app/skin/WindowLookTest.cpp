#include "SkinTestEnvironment.h"
#include "app/skin/WindowLook.h"

#include <QFileInfo>
#include <QImage>

namespace window_look_test {

namespace {

// The windows name their pictures below the program's folder; the build
// draws them there.
TEST(WindowLookTest, SkinPicturesLieBesideTheProgram) {
    EXPECT_TRUE(programFolder().endsWith(QLatin1Char('/')));
    for (const char* name : {"Status/Convert/normal.png", "Caption/Exit/hover.png", "decrypt/bk.png"}) {
        const QString path = skinImageFile(QLatin1String(name));
        EXPECT_TRUE(QFileInfo(path).isAbsolute()) << name;
        EXPECT_FALSE(QImage(path).isNull()) << name;
    }
}

}  // namespace

}  // namespace window_look_test
