/*
 * Checks how skin images are loaded, shared by name, counted and dropped. Small one-colour PNG
 * files are written into a temporary current folder, and the colour of an image's centre pixel
 * then tells which file, or which state of a file, was read. The cache under test belongs to the
 * fixture and is not the shared one, so its counts start at zero in each test.
 */
#include "SkinTestEnvironment.h"
#include "app/skin/SkinResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace skin_image_cache_test {

namespace {

// Each test works in its own temporary current folder, where names that are
// not beside the program are looked up.
class SkinImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        // Kept so that TearDown can leave the temporary folder before m_folder is destroyed and
        // removes it; some platforms refuse to delete a current folder.
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    }
    void TearDown() override { QDir::setCurrent(m_previousFolder); }

    static QRgb centreOf(const SkinImage* image) {
        return image->image().pixel(image->width() / 2, image->height() / 2);
    }

    QTemporaryDir m_folder;
    QString m_previousFolder;
    SkinResources m_resources;
};

TEST_F(SkinImageCacheTest, SameNameIsSharedCountedAndReloadedAfterItsLastRelease) {
    ASSERT_TRUE(writeSolidPng(QStringLiteral("normal.png"), Qt::red));
    SkinImage* first = m_resources.acquireImage(QStringLiteral("normal.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(centreOf(first), QColor(Qt::red).rgb());

    // The file changes on disk: a cached name does not read it again.
    ASSERT_TRUE(writeSolidPng(QStringLiteral("normal.png"), Qt::blue));
    SkinImage* second = m_resources.acquireImage(QStringLiteral("normal.png"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(m_resources.imageReferenceCount(QStringLiteral("normal.png")), 2);
    EXPECT_EQ(centreOf(second), QColor(Qt::red).rgb());

    // Releasing takes the pointer by reference and clears just that variable. The second pointer
    // to the same image stays usable because one reference remains.
    m_resources.releaseImage(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(m_resources.imageReferenceCount(QStringLiteral("normal.png")), 1);
    EXPECT_EQ(centreOf(second), QColor(Qt::red).rgb());

    m_resources.releaseImage(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(m_resources.cachedImageCount(), 0);

    // The last release dropped the entry, so this reads the file again and finds the blue picture.
    SkinImage* again = m_resources.acquireImage(QStringLiteral("normal.png"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(centreOf(again), QColor(Qt::blue).rgb());
    EXPECT_EQ(m_resources.imageReferenceCount(QStringLiteral("normal.png")), 1);
}

TEST_F(SkinImageCacheTest, MissingOrUnreadableFileAnswersNoneAndIsTriedAgain) {
    ASSERT_TRUE(writeSolidPng(QStringLiteral("kept.png"), Qt::green));
    SkinImage* kept = m_resources.acquireImage(QStringLiteral("kept.png"));
    ASSERT_NE(kept, nullptr);

    EXPECT_EQ(m_resources.acquireImage(QString()), nullptr);
    EXPECT_EQ(m_resources.acquireImage(QStringLiteral("missing.png")), nullptr);
    QFile broken(QStringLiteral("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the buffered text out, so the load meets a file that exists but does not
    // decode.
    broken.close();
    EXPECT_EQ(m_resources.acquireImage(QStringLiteral("broken.png")), nullptr);
    // Only kept.png is counted: failed loads leave no entry, which is why missing.png can be found
    // once it exists.
    EXPECT_EQ(m_resources.cachedImageCount(), 1);
    EXPECT_EQ(m_resources.imageReferenceCount(QStringLiteral("missing.png")), 0);

    ASSERT_TRUE(writeSolidPng(QStringLiteral("missing.png"), Qt::green));
    SkinImage* found = m_resources.acquireImage(QStringLiteral("missing.png"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(m_resources.imageReferenceCount(QStringLiteral("missing.png")), 1);
}

TEST_F(SkinImageCacheTest, ReleasingAnImageOutsideTheCacheLeavesThePointer) {
    ASSERT_TRUE(writeSolidPng(QStringLiteral("held.png"), Qt::green));
    SkinImage* held = m_resources.acquireImage(QStringLiteral("held.png"));
    ASSERT_NE(held, nullptr);

    SkinImage own;
    // Loaded from the same file as the cached image, so only the object itself tells them apart.
    // Its release must not lower the count of held.png.
    ASSERT_TRUE(own.loadFromFile(QStringLiteral("held.png")));
    SkinImage* foreign = &own;
    m_resources.releaseImage(foreign);
    EXPECT_EQ(foreign, &own);

    SkinImage* none = nullptr;
    m_resources.releaseImage(none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(m_resources.imageReferenceCount(QStringLiteral("held.png")), 1);
}

TEST_F(SkinImageCacheTest, FileBesideTheProgramComesBeforeTheCurrentFolder) {
    const QString name = QStringLiteral("app_skin_tests_beside_program.png");
    const QString besideProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    ASSERT_TRUE(writeSolidPng(besideProgram, Qt::red));
    ASSERT_TRUE(writeSolidPng(name, Qt::blue));
    SkinImage* image = m_resources.acquireImage(name);
    // Removed before the assertion, which would leave the test on failure and keep the file beside
    // the program.
    QFile::remove(besideProgram);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(centreOf(image), QColor(Qt::red).rgb());
}

TEST_F(SkinImageCacheTest, LoadingTwiceKeepsTheFirstPicture) {
    ASSERT_TRUE(writeSolidPng(QStringLiteral("a.png"), Qt::red));
    ASSERT_TRUE(writeSolidPng(QStringLiteral("b.png"), Qt::blue));
    SkinImage image;
    EXPECT_TRUE(image.loadFromFile(QStringLiteral("a.png")));
    // An image that already holds a picture refuses another load, so it stays red.
    EXPECT_FALSE(image.loadFromFile(QStringLiteral("b.png")));
    EXPECT_EQ(centreOf(&image), QColor(Qt::red).rgb());
}

}  // namespace

}  // namespace skin_image_cache_test
