// The path under construction in the graphics state, and the form in which
// clip paths are kept. Coordinates are in user space; every path and
// subpath carries the matrix under which it is to be read and a fill rule,
// so that a clip path stays meaningful after the CTM changes.
#pragma once

#include <memory>
#include <vector>

#include "pdf/graphics/PdfMatrix.h"

struct PdfBox;

// The clip type of a clip operator and the fill-rule code of a path.
enum PdfClipType : int {
    clipNone = 0,
    clipNonZero = 1,
    clipEvenOdd = 2,
};

struct PdfPathPoint {
    double x = 0;
    double y = 0;
    // Set on the two control points of a cubic segment; the segment ends at
    // the next point without the flag.
    bool curve = false;
};

// A run of points that always holds at least its starting point.
class PdfSubpath {
public:
    PdfSubpath(double x, double y);

    void appendPoint(double x, double y);
    void appendCurve(double x1, double y1, double x2, double y2, double x3, double y3);
    void close() { closed_ = true; }

    int getPointCount() const { return static_cast<int>(points_.size()); }
    const PdfPathPoint& getPoint(int i) const { return points_[i]; }
    double getX(int i) const { return points_[i].x; }
    double getY(int i) const { return points_[i].y; }
    bool isCurve(int i) const { return points_[i].curve; }
    const PdfPathPoint& getFirstPoint() const { return points_.front(); }
    const PdfPathPoint& getLastPoint() const { return points_.back(); }
    bool isClosed() const { return closed_; }

    int getFillRule() const { return fillRule_; }
    void setFillRule(int fillRule) { fillRule_ = fillRule; }
    const PdfMatrix& getCTM() const { return ctm_; }
    void setCTM(const PdfMatrix& ctm) { ctm_ = ctm; }

private:
    std::vector<PdfPathPoint> points_;
    bool closed_ = false;
    int fillRule_ = clipNone;
    PdfMatrix ctm_ = kIdentityMatrix;
};

// Value semantics: copying a path duplicates its subpaths.
class PdfPath {
public:
    // Points beyond this many, over all subpaths, are dropped: a content
    // stream can add points without end.
    static constexpr int kMaxPoints = 1 << 20;

    std::unique_ptr<PdfPath> copy() const { return std::make_unique<PdfPath>(*this); }

    // Starts a new subpath at (x, y), opened by the next segment.
    void moveTo(double x, double y);
    // The segments need a current point and are dropped without one.
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    // Closes the last subpath; the closing edge back to its first point stays
    // implicit, and the next segment starts from that first point.
    void closePath();

    bool hasCurrentPoint() const { return justMoved_ || !subpaths_.empty(); }
    // Where the next segment starts: the point of a pending move, the first
    // point of a closed subpath, else the last point. False without one.
    bool getCurrentPoint(double& x, double& y) const;
    bool isJustMoved() const { return justMoved_; }
    double getFirstX() const { return firstX_; }
    double getFirstY() const { return firstY_; }

    int getSubpathCount() const { return static_cast<int>(subpaths_.size()); }
    const PdfSubpath& getSubpath(int i) const { return subpaths_[i]; }
    int getPointCount() const { return pointCount_; }

    int getFillRule() const { return fillRule_; }
    void setFillRule(int fillRule) { fillRule_ = fillRule; }
    const PdfMatrix& getCTM() const { return ctm_; }
    void setCTM(const PdfMatrix& ctm) { ctm_ = ctm; }
    // Sets the matrix and fill rule of the path and of every subpath.
    void stamp(const PdfMatrix& ctm, int fillRule);

    // The bounding box of every point, control points included, mapped
    // through m; false, leaving the box alone, for a path without points.
    bool getBounds(const PdfMatrix& m, PdfBox& box) const;

private:
    // The subpath that the next segment of `points` points extends, opened
    // as the current point requires; null without a current point or room.
    PdfSubpath* subpathForSegment(int points);
    bool hasRoomFor(int points) const { return pointCount_ <= kMaxPoints - points; }

    std::vector<PdfSubpath> subpaths_;
    int pointCount_ = 0;
    bool justMoved_ = false;
    double firstX_ = 0;
    double firstY_ = 0;
    int fillRule_ = clipNone;
    PdfMatrix ctm_ = kIdentityMatrix;
};
