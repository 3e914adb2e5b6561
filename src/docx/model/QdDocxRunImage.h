// QdDocxRunImage: the run of one picture that exists as an image file (a
// scanned image, a rasterised fill, shapes drawn into an image, merged
// images), written as a VML picture.
#pragma once

#include "docx/model/QdDocxImageInfo.h"
#include "docx/model/QdDocxRunPict.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdDocxRunImage : public QdDocxRunPict {
public:
    QdDocxRunImage();

    // The picture's box; for a rotated picture the box of its rotated
    // outline.
    QdRect frame() const override;
    // The empty rectangle: image runs answer their box through frame().
    QdRect bounds() const override;

    // w:r holding the picture in the markup of wordVersion.
    void writeDocx(QdXMLFileWriter* writer) override;
    // w:r holding the picture: VML for markup version 2006, DrawingML for
    // 2007, no picture otherwise.
    void writeDocxMarkup(QdXMLFileWriter* writer, int markupVersion);
    // Nothing.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // An img element placed on the page (exact layout) or in the flow, its
    // source a file of the package's images folder or a data URI, as the
    // resource mode says.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    // zIndex, sourceTag, run properties, text geometry and the OCR marks,
    // with copies of the three strings and of the description.
    QdDocxRunImage* copy() const override;
    const char* className() const override;

    // The description as an image description, or null.
    QdDocxImageInfo* imageInfo() const;

    // The description's identifier, kept by the run.
    QdRef<QdString> imageID;
    // The package's identifier of the image file, from the media step.
    QdRef<QdString> relationshipID;
    // Path of the image file in the temporary media folder.
    QdRef<QdString> imageFile;

protected:
    ~QdDocxRunImage() override = default;

private:
    void writeImageVML(QdXMLFileWriter* writer);
    void writeImageDrawing(QdXMLFileWriter* writer);
};
