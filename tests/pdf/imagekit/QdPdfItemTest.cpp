/*
 * Checks how shape path and image file items start out, describe themselves and are copied. Each
 * test holds its item through a reference that adopts the new object, changes some fields, and
 * then compares the item with its copy or reads its text. The recurring question is what a copy
 * shares with its source: the path of a shape is shared, while colours and attached strings become
 * objects of their own. The fixture opens an autorelease pool around each test, which the
 * temporary strings need.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageFile.h"
#include "pdf/imagekit/QdPdfShapePath.h"

namespace qd_pdf_item_test {

namespace {

// The copy arrives as an owned reference of a general type, so it is cast back and adopted without
// another retain. The cast is unchecked and relies on copy() making an object of the item's own
// class.
template <class T>
QdRef<T> copyOf(const T* item) {
    return QdRef<T>::adopt(static_cast<T*>(item->copy()));
}

class QdPdfItemTest : public testing::Test {
protected:
    // As a fixture member it outlives the local references of a test body, which are released
    // first.
    QdAutoReleasePoolScope pool;
};

TEST_F(QdPdfItemTest, ShapePathDefaultsAndDescription) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    QdRef<QdPdfShapePath> shape = QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(path.get()));
    EXPECT_EQ(shape->path(), path.get());
    // One reference is held by the test and one by the shape; a count of 2 shows that the shape
    // retains the path instead of copying it.
    EXPECT_EQ(path->retainCount(), 2);
    EXPECT_FLOAT_EQ(shape->strokeWeight, 0.1f);
    EXPECT_FLOAT_EQ(shape->fillOpacity, 1.0f);
    EXPECT_FLOAT_EQ(shape->strokeOpacity, 1.0f);
    EXPECT_EQ(shape->fillColor(), nullptr);
    shape->stroked = true;
    shape->setFrame({1, 2, 3, 4});
    const std::string description = shape->description();
    // The address changes from run to run, so the text is searched in two pieces on either side of
    // it.
    EXPECT_NE(description.find("<QdPdfShapePath 0x"), std::string::npos) << description;
    EXPECT_NE(description.find("frame:(1.000000, 2.000000, 3.000000, 4.000000), stroked:1, filled:0, "
                               "strokeweight:0.100000"),
              std::string::npos)
        << description;
}

TEST_F(QdPdfItemTest, ShapePathCopyKeepsPathAndGivesDefaultColours) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    QdRef<QdPdfShapePath> shape = QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(path.get()));
    QdRef<QdColor> red = QdRef<QdColor>::adopt((new QdColor)->initWithRGBA(255, 0, 0, 255));
    shape->setFillColor(red.get());
    red->green = 1;  // the shape holds its own copy
    shape->filled = true;
    shape->strokeWeight = 2;
    shape->opacity = 0.5f;

    QdRef<QdPdfShapePath> copy = copyOf(shape.get());
    EXPECT_EQ(copy->path(), path.get());
    ASSERT_NE(copy->fillColor(), nullptr);
    // Different objects with equal values: changing a colour of the copy must not reach the
    // source. Components run from 0 to 1, so the 255 given above reads back as 1.
    EXPECT_NE(copy->fillColor(), shape->fillColor());
    EXPECT_FLOAT_EQ(copy->fillColor()->red, 1);
    EXPECT_FLOAT_EQ(copy->fillColor()->green, 0);
    // No stroke colour was ever set on the source, yet the copy has an opaque one.
    ASSERT_NE(copy->strokeColor(), nullptr);
    EXPECT_FLOAT_EQ(copy->strokeColor()->alpha, 1);
    EXPECT_TRUE(copy->filled);
    EXPECT_FLOAT_EQ(copy->strokeWeight, 2);
    EXPECT_FLOAT_EQ(copy->opacity, 0.5f);

    // Setting null does not leave the colour empty: the getter then answers a default whose red is
    // 0.
    shape->setStrokeColor(nullptr);
    ASSERT_NE(shape->strokeColor(), nullptr);
    EXPECT_FLOAT_EQ(shape->strokeColor()->red, 0);
}

TEST_F(QdPdfItemTest, ImageFileCopiesPathAndAttachedObjects) {
    QdRef<QdPdfImageFile> image =
        QdRef<QdPdfImageFile>::adopt(new QdPdfImageFile(QdString::stringWithUTF8String("/tmp/a.png")));
    EXPECT_DOUBLE_EQ(image->horizontalResolution, 72.0);
    EXPECT_DOUBLE_EQ(image->verticalResolution, 72.0);
    EXPECT_FLOAT_EQ(image->rotation, 0);
    image->setRelationshipId(QdString::stringWithUTF8String("rId7"));
    image->rotation = 90;
    image->flipped = true;
    image->setFrame({5, 6, 7, 8});

    QdRef<QdPdfImageFile> copy = copyOf(image.get());
    EXPECT_STREQ(copy->imagePath()->UTF8String(), "/tmp/a.png");
    // Equal text in a separate string object, so the two items do not depend on each other's path.
    EXPECT_NE(copy->imagePath(), image->imagePath());
    ASSERT_NE(copy->relationshipId(), nullptr);
    EXPECT_NE(copy->relationshipId(), image->relationshipId());
    // The getter returns a general object, so the test casts it to the string it put in.
    EXPECT_STREQ(static_cast<QdString*>(copy->relationshipId())->UTF8String(), "rId7");
    // An attached object that was never set stays null in the copy.
    EXPECT_EQ(copy->imageId(), nullptr);
    EXPECT_FLOAT_EQ(copy->rotation, 90);
    EXPECT_TRUE(copy->flipped);
    EXPECT_EQ(copy->frame(), (QdRect{5, 6, 7, 8}));
    const std::string description = copy->description();
    EXPECT_NE(description.find("<QdPdfImageFile 0x"), std::string::npos);
    EXPECT_NE(description.find("displayX: 5.000000, displayY: 6.000000"), std::string::npos) << description;
}

}  // namespace

}  // namespace qd_pdf_item_test
