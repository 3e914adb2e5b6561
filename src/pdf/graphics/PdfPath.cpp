/*
 * Collects points into subpaths and answers for the current point and the bounds. A move is only
 * remembered; the next segment or close creates the subpath, so repeated moves leave nothing
 * behind. Lines and curves go through subpathForSegment, which extends the last subpath or opens
 * one if room is left, and then add their own points to pointCount_. That count has to match the
 * points held in all subpaths, since the size limit rests on it.
 */
#include "pdf/graphics/PdfPath.h"

#include <algorithm>
#include <cmath>

#include "pdf/reader/PdfPageAttributes.h"

PdfSubpath::PdfSubpath(double x, double y) : points_{{x, y, false}} {}

void PdfSubpath::appendPoint(double x, double y) {
    points_.push_back({x, y, false});
}

void PdfSubpath::appendCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    points_.push_back({x1, y1, true});
    points_.push_back({x2, y2, true});
    points_.push_back({x3, y3, false});
}

void PdfPath::moveTo(double x, double y) {
    justMoved_ = true;
    firstX_ = x;
    firstY_ = y;
}

void PdfPath::lineTo(double x, double y) {
    if (PdfSubpath* subpath = subpathForSegment(1)) {
        subpath->appendPoint(x, y);
        pointCount_ += 1;
    }
}

void PdfPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (PdfSubpath* subpath = subpathForSegment(3)) {
        subpath->appendCurve(x1, y1, x2, y2, x3, y3);
        pointCount_ += 3;
    }
}

void PdfPath::closePath() {
    // A move followed directly by a close becomes a closed subpath of one point.
    if (justMoved_) {
        if (!hasRoomFor(1)) return;
        subpaths_.emplace_back(firstX_, firstY_);
        pointCount_ += 1;
        justMoved_ = false;
    }
    if (!subpaths_.empty()) subpaths_.back().close();
}

bool PdfPath::getCurrentPoint(double& x, double& y) const {
    if (justMoved_) {
        x = firstX_;
        y = firstY_;
    } else if (subpaths_.empty()) {
        return false;
    } else {
        const PdfSubpath& last = subpaths_.back();
        const PdfPathPoint& point = last.isClosed() ? last.getFirstPoint() : last.getLastPoint();
        x = point.x;
        y = point.y;
    }
    return true;
}

// A closed subpath ends where it began, so a segment after it starts a new
// subpath at that first point.
PdfSubpath* PdfPath::subpathForSegment(int points) {
    double startX = 0;
    double startY = 0;
    if (!getCurrentPoint(startX, startY)) return nullptr;
    // With no move pending, getCurrentPoint can only have succeeded because a subpath exists, so
    // back() is valid here.
    const bool opensSubpath = justMoved_ || subpaths_.back().isClosed();
    // The starting point is counted with the segment, so a curve after a move needs room for 4
    // points; if that is lacking, nothing is added and the move stays pending.
    if (!hasRoomFor(points + (opensSubpath ? 1 : 0))) return nullptr;
    if (opensSubpath) {
        subpaths_.emplace_back(startX, startY);
        pointCount_ += 1;
        justMoved_ = false;
    }
    return &subpaths_.back();
}

void PdfPath::stamp(const PdfMatrix& ctm, int fillRule) {
    ctm_ = ctm;
    fillRule_ = fillRule;
    // Reaches only the subpaths present now; one opened later starts with the identity matrix and
    // clipNone.
    for (PdfSubpath& subpath : subpaths_) {
        subpath.setCTM(ctm);
        subpath.setFillRule(fillRule);
    }
}

bool PdfPath::getBounds(const PdfMatrix& m, PdfBox& box) const {
    bool found = false;
    PdfBox bounds;
    for (const PdfSubpath& subpath : subpaths_) {
        for (int i = 0; i < subpath.getPointCount(); ++i) {
            double x = 0;
            double y = 0;
            transformPoint(m, subpath.getX(i), subpath.getY(i), x, y);
            // Huge coordinates under a large matrix may meet as inf − inf.
            if (std::isnan(x) || std::isnan(y)) continue;
            if (!found) {
                // Seeded from the first usable point, since starting at zero would pull the origin
                // into the box.
                bounds = {x, y, x, y};
                found = true;
            }
            bounds.x1 = std::min(bounds.x1, x);
            bounds.y1 = std::min(bounds.y1, y);
            bounds.x2 = std::max(bounds.x2, x);
            bounds.y2 = std::max(bounds.y2, y);
        }
    }
    if (found) box = bounds;
    return found;
}
