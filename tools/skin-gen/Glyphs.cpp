/*
 * Draws one glyph of the skin as vector shapes, so the same coordinates serve a 14-pixel icon and
 * a 256-pixel one. drawGlyph maps the design grid onto the target box, sets a round stroking pen
 * with no brush and then runs the case for the glyph. Cases that need solid parts go through
 * drawFilled or drawDot, which swap pen and brush and put them back, so strokes and fills can
 * follow each other in either order. The caller's painter state is restored at the end.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Side of the design grid. The coordinates below are in these units, with y growing downwards.
constexpr double kGrid = 16.0;
// Pen width in grid units, scaled along with the shapes: in a 32-pixel box the line is 3.2 pixels
// wide. It reaches 0.8 units beyond the coordinates, so strokes need that much room at the grid's
// edge.
constexpr double kStroke = 1.6;

// Holds just the points. Whether the shape is closed depends on the call it is given to:
// drawPolygon joins the last point to the first, drawPolyline leaves it open.
QPolygonF polygon(std::initializer_list<QPointF> points) {
    return QPolygonF(QList<QPointF>(points));
}

// A five-pointed star around (8, 8.5), drawn as one filled polygon.
QPolygonF star() {
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Even points are the tips and odd ones the notches between them, 36 degrees apart.
        // Starting at -90 degrees puts the first tip straight up at (8, 2); point 5 is the notch
        // straight below, at (8, 11.2).
        const double radius = i % 2 == 0 ? 6.5 : 2.7;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        points << QPointF(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
    }
    return points;
}

// A gear: a ring and eight teeth.
void drawGear(QPainter& painter) {
    painter.drawEllipse(QPointF(8, 8), 3.2, 3.2);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        const QPointF unit(std::cos(angle), std::sin(angle));
        // The round cap starts a tooth at 4.6 - 0.8 = 3.8 units from the centre, inside the ring's
        // outer edge at 3.2 + 0.8 = 4, so teeth and ring join without a gap.
        painter.drawLine(QPointF(8, 8) + 4.6 * unit, QPointF(8, 8) + 6.4 * unit);
    }
}

// The outline of a page with its top right corner folded.
void drawPage(QPainter& painter, double left, double top, double right, double bottom) {
    // Taken from the width and used in both directions, which makes the fold a 45-degree cut: a
    // page 7.5 wide loses 2.625 units at the corner.
    const double fold = (right - left) * 0.35;
    painter.drawPolygon(
        polygon({{left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}}));
    // The flap's two inner edges; its slanted edge is already part of the outline.
    painter.drawPolyline(polygon({{right - fold, top}, {right - fold, top + fold}, {right, top + fold}}));
}

// Fills without a stroke, so the shape keeps its exact size. The save and restore matter because
// callers go on stroking with the pen set in drawGlyph.
void drawFilled(QPainter& painter, const QPolygonF& shape, const QColor& ink) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(shape);
    painter.restore();
}

void drawDot(QPainter& painter, QPointF centre, double radius, const QColor& ink) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

// An open V with the tip in the middle of the polyline, so the round join falls on the tip and no
// line closes the back.
void drawArrowHead(QPainter& painter, QPointF tip, QPointF back1, QPointF back2) {
    painter.drawPolyline(polygon({back1, tip, back2}));
}

}  // namespace

void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink) {
    if (glyph == Glyph::None) return;
    painter.save();
    // Translate has to come before scale: the box's corner is in the caller's units and would
    // otherwise be scaled as well. Grid point (16, 16) then lands on the box's bottom right
    // corner.
    painter.translate(box.topLeft());
    painter.scale(box.width() / kGrid, box.height() / kGrid);
    painter.setPen(QPen(ink, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without a brush, rectangles, ellipses and closed polygons below come out as outlines,
    // whatever brush the caller had set.
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
        case Glyph::None:
            break;
        case Glyph::Cross:
            painter.drawLine(QPointF(4, 4), QPointF(12, 12));
            painter.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case Glyph::Minus:
            painter.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            break;
        case Glyph::Plus:
            painter.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            painter.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
            break;
        case Glyph::Square:
            painter.drawRect(QRectF(4, 4, 8, 8));
            break;
        case Glyph::Bars:
            for (double y : {4.5, 8.0, 11.5}) painter.drawLine(QPointF(3.5, y), QPointF(12.5, y));
            break;
        case Glyph::Check:
            painter.drawPolyline(polygon({{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}}));
            break;
        case Glyph::Arrow:
            painter.drawLine(QPointF(2.5, 8), QPointF(13, 8));
            drawArrowHead(painter, {13, 8}, {9, 4}, {9, 12});
            break;
        case Glyph::Stop:
            // Same rectangle as Square but without the pen's width, so it is 8 units across where
            // the stroked one reaches 9.6.
            drawFilled(painter, QPolygonF(QRectF(4, 4, 8, 8)), ink);
            break;
        case Glyph::Gear:
            drawGear(painter);
            break;
        case Glyph::Folder:
            drawFilled(painter, polygon({{2, 3.5}, {6.5, 3.5}, {8, 5.5}, {14, 5.5}, {14, 13}, {2, 13}}), ink);
            break;
        case Glyph::PageArrow:
            drawPage(painter, 2, 2, 9.5, 14);
            painter.drawLine(QPointF(6, 9), QPointF(14.5, 9));
            drawArrowHead(painter, {14.5, 9}, {12, 6.5}, {12, 11.5});
            break;
        case Glyph::Globe:
            painter.drawEllipse(QPointF(8, 8), 5.5, 5.5);
            // The narrow ellipse shares the outer circle's height, so the two meet at the poles
            // and it reads as a meridian.
            painter.drawEllipse(QPointF(8, 8), 2.4, 5.5);
            painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
            break;
        case Glyph::Book:
            painter.drawPolygon(polygon({{2, 4}, {8, 5.5}, {14, 4}, {14, 12}, {8, 13.5}, {2, 12}}));
            painter.drawLine(QPointF(8, 5.5), QPointF(8, 13.5));
            break;
        case Glyph::Bubble:
            painter.drawRoundedRect(QRectF(2.5, 3, 11, 7.5), 2, 2);
            // The tail starts at y 10, above the bubble's lower edge at 10.5, so that it merges
            // with the stroke.
            drawFilled(painter, polygon({{5, 10}, {5, 13.5}, {8.5, 10}}), ink);
            break;
        case Glyph::Star:
            drawFilled(painter, star(), ink);
            break;
        case Glyph::Info:
            drawDot(painter, {8, 4.2}, 1.3, ink);
            painter.drawLine(QPointF(8, 7), QPointF(8, 12.5));
            break;
        case Glyph::Power:
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // From 120 degrees over 300 leaves a gap from 60 to 120, centred on the top, where the
            // vertical bar goes through.
            painter.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
            painter.drawLine(QPointF(8, 2), QPointF(8, 8));
            break;
        case Glyph::Refresh:
            painter.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 280 * 16);
            // The tip sits on the arc's starting end: 30 degrees on a circle of radius 5 around
            // (8, 8) is about (12.3, 5.5). Changing the start angle means moving the head too.
            drawArrowHead(painter, {12.3, 5.5}, {12.8, 2.3}, {9.5, 4.6});
            break;
        case Glyph::Clock:
            // Only the two hands are drawn; the clock's face is the disc of the round picture this
            // glyph is used with.
            painter.drawLine(QPointF(8, 8), QPointF(8, 3.5));
            painter.drawLine(QPointF(8, 8), QPointF(11.5, 10));
            break;
        case Glyph::Trash:
            painter.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
            painter.drawPolyline(polygon({{6.5, 4.5}, {6.5, 2.5}, {9.5, 2.5}, {9.5, 4.5}}));
            painter.drawPolygon(polygon({{4.5, 4.5}, {5.5, 13.5}, {10.5, 13.5}, {11.5, 4.5}}));
            break;
        case Glyph::Dots:
            for (double x : {3.5, 8.0, 12.5}) drawDot(painter, {x, 8}, 1.4, ink);
            break;
        case Glyph::Link:
            painter.drawRoundedRect(QRectF(1.5, 5.5, 7, 5), 2.5, 2.5);
            painter.drawRoundedRect(QRectF(7.5, 5.5, 7, 5), 2.5, 2.5);
            break;
        case Glyph::Export:
            painter.drawPolyline(polygon({{7, 4}, {3, 4}, {3, 13}, {12, 13}, {12, 9}}));
            painter.drawLine(QPointF(7.5, 8.5), QPointF(13.5, 2.5));
            drawArrowHead(painter, {13.5, 2.5}, {9.5, 2.5}, {13.5, 6.5});
            break;
        case Glyph::Eye: {
            QPainterPath almond;
            almond.moveTo(1.5, 8);
            // A quadratic curve reaches only half way to its control point: with the ends at y 8
            // and the control at y 1 the lid peaks at 4.5, and the lower one at 11.5.
            almond.quadTo(8, 1, 14.5, 8);
            almond.quadTo(8, 15, 1.5, 8);
            painter.drawPath(almond);
            drawDot(painter, {8, 8}, 2.4, ink);
            break;
        }
        case Glyph::Lock:
            painter.drawArc(QRectF(5, 2.5, 6, 8), 0, 180 * 16);
            // The arc is the upper half of an ellipse centred at y 6.5. These sides carry the
            // shackle on down to y 8, under the body that starts at 7.5.
            painter.drawLine(QPointF(5, 6.5), QPointF(5, 8));
            painter.drawLine(QPointF(11, 6.5), QPointF(11, 8));
            drawFilled(painter, QPolygonF(QRectF(3.5, 7.5, 9, 6.5)), ink);
            break;
        case Glyph::Chevron:
            painter.drawPolyline(polygon({{4.5, 6.5}, {8, 10}, {11.5, 6.5}}));
            break;
    }
    painter.restore();
}
