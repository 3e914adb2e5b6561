// QdDocxRunPath: the run of one painted vector path: the path in page
// points, its paint (a QdDocxPathInfo), its box, and the class of its shape
// that the layout steps, the path merging and table detection rely on.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPict.h"
#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"

class QdDocxRunPath : public QdDocxRunPict {
public:
    // Index into the kind names; classification gives Shape, the lines,
    // SmallSquare and Rectangle; merging gives the lines and Rectangle.
    enum Kind : int32_t {
        Shape = 0,
        HorizontalLine = 1,
        VerticalLine = 2,
        ItalicLine = 3,
        SmallSquare = 4,
        SmallCircle = 5,
        Rectangle = 6,
        Unknown = 7,
    };

    QdDocxRunPath();

    // A new copy of the path (a new empty one for null), then the box, the
    // subpaths and the curve flag follow it.
    void setPath(const QdPath* path);
    // Keeps the moveTo and lineTo points (QdPointClass; an empty list for
    // null) and classifies the shape from them.
    void setPoints(const QdArray* points);
    // The box of the path, widened to the line width across a stroked line
    // thinner than 0.01; zero for a path without elements.
    void updateFrame();
    // Clears tableCandidate unless the path is made only of moveTo, close
    // and horizontal or vertical sides (a close's side back to the subpath
    // start included). Nothing happens without a path or a set flag.
    void checkRulingSegments();

    // w:r holding the path in the drawing markup of `wordVersion`.
    void writeDocx(QdXMLFileWriter* writer) override;
    // w:r holding the path as a VML shape for markup version 2006, as a
    // DrawingML shape with a VML fallback for 2007 ... 2009 and 20010, with
    // nothing inside for any other version.
    void writeDocx(QdXMLFileWriter* writer, int32_t markupVersion);
    // Nothing.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // A div of class "shape" holding an inline SVG graphic.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    // Run properties, flags, a copy of the clip list, the path and points,
    // the same description (shared), then the kind, curve flag and table
    // flag of this run; border style, drawing order, wrap mode and anchor
    // as a new run has them.
    QdDocxRunPath* copy() const override;
    const char* className() const override;

    // The description as a path description, or null.
    QdDocxPathInfo* pathInfo() const;
    // "Shape", "Horizontal Line", ... ("Unknow" for 7).
    static const char* kindName(int32_t kind);

    const QdPath* path() const { return path_.get(); }
    // QdPointClass, or null.
    const QdArray* points() const { return points_.get(); }
    // QdPath, one per moveTo of the path.
    const QdArray* subpaths() const { return subpaths_.get(); }

    // The box of the path on the page (see updateFrame). Named apart from
    // the run's frame(), which answers the empty rectangle for paths.
    QdRect pathFrame;
    // QdPath: the clip paths in force when the path was painted; null
    // without any.
    QdRef<QdArray> clipPaths;
    int32_t kind = Shape;
    // Set and cleared by table detection.
    bool tableCandidate = false;
    // Border-style index found by the border analysis.
    int32_t borderStyle = 0;
    // Some element is a quadratic or cubic curve.
    bool hasCurves = false;

protected:
    ~QdDocxRunPath() override = default;

private:
    // The description's paint adjusted for writing (a filled bar thinner
    // than a point becomes a stroked line) and the path to write.
    QdRef<QdPath> preparePathForWriting();
    void writePathVML(QdXMLFileWriter* writer);
    void writePathAlternateContent(QdXMLFileWriter* writer);
    void writePathDrawing(QdXMLFileWriter* writer);

    QdRef<QdPath> path_;
    QdRef<QdArray> points_;
    QdRef<QdArray> subpaths_;
};

// The DrawingML a:path of the path, relative to its bounding box, in EMU.
void writePathGeometry(QdXMLFileWriter* writer, const QdPath* path);
