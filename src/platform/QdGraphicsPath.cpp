/*
 * Builds a path as figures holding two lists in step, one kind for each point. Both segment calls
 * first go through figureFrom, which begins a figure, joins a gap with a straight segment or
 * carries on from the current end, and then append their own points.
 */
#include "platform/QdGraphicsPath.h"

QdGraphicsFigure& QdGraphicsPath::figureFrom(QdPoint from) {
    if (!figureOpen_) {
        figures_.emplace_back();
        figures_.back().points.push_back(from);
        figures_.back().kinds.push_back(QdGraphicsPointKind::Start);
        figureOpen_ = true;
    } else if (!(figures_.back().points.back() == from)) {
        figures_.back().points.push_back(from);
        figures_.back().kinds.push_back(QdGraphicsPointKind::Line);
    }
    return figures_.back();
}

void QdGraphicsPath::addLine(QdPoint from, QdPoint to) {
    QdGraphicsFigure& figure = figureFrom(from);
    figure.points.push_back(to);
    figure.kinds.push_back(QdGraphicsPointKind::Line);
}

void QdGraphicsPath::addBezier(QdPoint from, QdPoint control1, QdPoint control2, QdPoint to) {
    QdGraphicsFigure& figure = figureFrom(from);
    figure.points.insert(figure.points.end(), {control1, control2, to});
    figure.kinds.insert(figure.kinds.end(), 3, QdGraphicsPointKind::Bezier);
}

void QdGraphicsPath::closeFigure() {
    if (!figureOpen_) return;
    // The closed figure stays last in the list, so lastPoint still gives its final added point,
    // not its start.
    figures_.back().closed = true;
    figureOpen_ = false;
}

bool QdGraphicsPath::lastPoint(QdPoint& point) const {
    if (figures_.empty()) return false;
    point = figures_.back().points.back();
    return true;
}
