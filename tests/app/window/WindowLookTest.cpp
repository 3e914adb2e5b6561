// The window tests share the conversion tests' environment: an offscreen
// QApplication, settings in temporary XDG folders and recording prompts. It
// is registered here, once for the whole program.
#include "conversion/ConversionTestEnvironment.h"
#include "window/WindowLook.h"

#include <QFileInfo>
#include <QImage>

namespace {

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ConversionTestEnvironment);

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
