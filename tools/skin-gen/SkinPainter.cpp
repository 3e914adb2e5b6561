/*
 * Turns a row of the skin's image table and one of its file names into a finished picture.
 * paintSkinImage starts from a transparent image, hands it to the routine for the row's kind and
 * then recolours the pixels for the button state read from the name. The routines therefore draw
 * the normal look; only check boxes and radio buttons need the state while painting, to show their
 * mark. Spinner and shadow read the name itself, as frame number and side. Sizes are the table's
 * pixels at scale 1.0.
 */
#include "SkinPainter.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QRgb>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QColor kDarkInk(60, 64, 72);
const QColor kWhite(255, 255, 255);
const QColor kBoxEdge(122, 138, 153);

// Dark glyphs on light faces, white ones on the others.
QColor inkOn(const QColor& face) {
    // qGray weighs the channels and gives 0 to 255. The light button face comes to 220 and gets
    // dark ink; the amber comes to 169 and still gets white.
    return qGray(face.rgb()) > 170 ? kDarkInk : kWhite;
}

// The centred square that holds a glyph on a face of `size`.
QRectF glyphBox(QSize size, double share) {
    // The shorter side sets the size, so glyphs keep their proportions on wide buttons. A 120 × 36
    // button with share 0.62 gets a box of 22.32, placed at (48.84, 6.84).
    const double side = std::min(size.width(), size.height()) * share;
    return QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

void paintButton(QPainter& painter, QSize size, const ImageSet& set) {
    // A one-pixel pen is centred on its path. Moving the path in by half a pixel puts the border
    // exactly on the outermost pixels instead of half outside the image.
    const QRectF face = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(size.width(), size.height()) * 0.18;
    painter.setPen(QPen(set.colour.darker(112), 1));
    painter.setBrush(set.colour);
    painter.drawRoundedRect(face, radius, radius);
    drawGlyph(painter, set.glyph, glyphBox(size, 0.62), inkOn(set.colour));
}

void paintRound(QPainter& painter, QSize size, const ImageSet& set) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(set.colour);
    // No inset is needed here, since without a pen the disc ends at the image's edge.
    painter.drawEllipse(QRectF(QPointF(0, 0), size));
    drawGlyph(painter, set.glyph, glyphBox(size, 0.66), inkOn(set.colour));
}

// Check boxes and radio buttons show their checked look as their "down"
// picture.
void paintCheckBox(QPainter& painter, QSize size, const ImageSet& set, bool checked) {
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(checked ? set.colour.darker(115) : kBoxEdge, 1));
    // Hover and disabled boxes are painted unchecked and get their look later from applyState.
    // That step also darkens the checked one, so its final fill is deeper than the set's colour.
    painter.setBrush(checked ? set.colour : kWhite);
    painter.drawRoundedRect(box, 2.5, 2.5);
    if (checked) drawGlyph(painter, set.glyph, glyphBox(size, 0.8), kWhite);
}

void paintRadio(QPainter& painter, QSize size, const ImageSet& set, bool checked) {
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(checked ? set.colour.darker(115) : kBoxEdge, 1));
    painter.setBrush(kWhite);
    painter.drawEllipse(box);
    if (!checked) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(set.colour);
    // The factors are radii, so the dot is a little over half as wide as the box: in a 16-pixel
    // image the box is 15 wide and the dot's radius is 4.05.
    painter.drawEllipse(box.center(), box.width() * 0.27, box.height() * 0.27);
}

// A page with a folded corner and a coloured band across its middle; from
// 24 pixels up also lines of "text" above and below the band and a light
// stripe in it for its label.
void paintDocument(QPainter& painter, QSize size, const ImageSet& set) {
    const double w = size.width(), h = size.height();
    // The page leaves 16 percent of the width free at the left; the band starts at 6 percent and
    // so sticks out past the page's edge.
    const QRectF page(w * 0.16, h * 0.04, w * 0.68, h * 0.92);
    const double fold = page.width() * 0.32;
    const QPolygonF outline{QList<QPointF>{page.topLeft(),
                                           {page.right() - fold, page.top()},
                                           {page.right(), page.top() + fold},
                                           page.bottomRight(),
                                           page.bottomLeft()}};
    // The outline grows with the picture but never drops below one pixel: 1 at a width of 36,
    // about 2.8 at 100.
    painter.setPen(QPen(QColor(160, 166, 174), std::max(1.0, w / 36)));
    painter.setBrush(kWhite);
    painter.drawPolygon(outline);
    painter.setBrush(QColor(220, 224, 230));
    // The flap is painted over the page and keeps the outline's pen, so its edges match the
    // page's.
    painter.drawPolygon(QPolygonF{QList<QPointF>{{page.right() - fold, page.top()},
                                                 {page.right() - fold, page.top() + fold},
                                                 {page.right(), page.top() + fold}}});
    painter.setPen(Qt::NoPen);
    painter.setBrush(set.colour);
    painter.drawRoundedRect(QRectF(w * 0.06, h * 0.46, w * 0.64, h * 0.3), w * 0.05, w * 0.05);
    // Line heights are 3 percent of the picture's: about one pixel at 36, but half a pixel at 16,
    // which antialiasing would smear.
    if (w >= 24) {
        painter.setBrush(QColor(200, 205, 212));
        for (double y : {0.82, 0.88})
            painter.drawRect(QRectF(page.left() + w * 0.1, h * y, page.width() * 0.6, h * 0.03));
        painter.drawRect(QRectF(page.left() + w * 0.1, h * 0.28, page.width() * 0.45, h * 0.03));
        // Partly transparent, so the band's colour tints the stripe and it follows the document
        // type.
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawRect(QRectF(w * 0.14, h * 0.59, w * 0.44, h * 0.04));
    }
}

// Frame `number` (1 to 6) of the converting animation: an arc that turns by
// 60 degrees per frame, clockwise.
void paintSpinner(QPainter& painter, QSize size, const ImageSet& set, int number) {
    const QRectF disc(QPointF(0, 0), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(228, 238, 245));
    painter.drawEllipse(disc);
    const double pen = size.width() * 0.16;
    painter.setPen(QPen(set.colour, pen, Qt::SolidLine, Qt::RoundCap));
    // Frame 1 starts at the top, frame 2 at 30 degrees and frame 6 at -210, which equals 150. One
    // more step of 60 leads back to 90, so the animation loops without a jump.
    const int startDegrees = 90 - (number - 1) * 60;
    // The negative span runs clockwise and covers a third of the circle. Insetting by the full pen
    // width keeps the stroke within the disc, with half a pen width to spare.
    painter.drawArc(disc.adjusted(pen, pen, -pen, -pen), startDegrees * 16, -120 * 16);
}

void paintFrame(QPainter& painter, QSize size, const ImageSet& set) {
    painter.fillRect(QRect(QPoint(0, 0), size), set.colour);
    // A set without an edge colour has an invalid QColor here and stays a plain fill.
    if (!set.edge.isValid()) return;
    painter.setPen(QPen(set.edge, 1));
    painter.setBrush(Qt::NoBrush);
    // The path runs through pixel centres: at a width of 24 from 0.5 to 23.5, so the border fills
    // the outermost pixel on each side.
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
}

void paintMenuStrip(QPainter& painter, QSize size, const ImageSet& set) {
    painter.fillRect(QRect(QPoint(0, 0), size), set.colour);
    // The divider takes the last pixel column, over the fill; the order of the two calls matters.
    painter.fillRect(QRect(size.width() - 1, 0, 1, size.height()), set.edge);
}

void paintSeparator(QPainter& painter, QSize size, const ImageSet& set) {
    painter.fillRect(QRect(QPoint(0, 0), size), set.colour);
    painter.fillRect(QRect(0, size.height() / 2, size.width(), 1), set.edge);
}

// A soft shadow outside the window's side `side`: black whose alpha falls
// from the window's edge to nothing at the outer edge. The upper and lower
// shadows also span the left and right ones and fade out over them at their
// ends.
void paintShadow(QPainter& painter, QSize size, const std::string& side) {
    // Widths of the left and right shadow pictures, which must equal the sizes in the image table,
    // or the corners fade over the wrong stretch.
    constexpr int kLeftWidth = 20;
    constexpr int kRightWidth = 22;
    const QRectF area(QPointF(0, 0), size);
    // Each line runs from the outer edge to the one touching the window. The "up" picture lies
    // above the window, so its line goes from top to bottom.
    const std::map<std::string, QLineF> outerToWindow{
        {"up", QLineF(area.topLeft(), area.bottomLeft())},
        {"down", QLineF(area.bottomLeft(), area.topLeft())},
        {"left", QLineF(area.topLeft(), area.topRight())},
        {"right", QLineF(area.topRight(), area.topLeft())},
    };
    // Throws std::out_of_range for a name that isn't one of the four sides.
    const QLineF direction = outerToWindow.at(side);
    QLinearGradient depth(direction.p1(), direction.p2());
    depth.setColorAt(0, QColor(0, 0, 0, 0));
    // At half depth the alpha is 24 rather than the 45 a straight ramp to 90 would give, so most
    // of the darkness stays close to the window.
    depth.setColorAt(0.5, QColor(0, 0, 0, 24));
    depth.setColorAt(1, QColor(0, 0, 0, 90));
    painter.fillRect(area, depth);
    if (side == "up" || side == "down") {
        QLinearGradient ends(area.topLeft(), area.topRight());
        ends.setColorAt(0, QColor(0, 0, 0, 0));
        // Stops are fractions of the width: for 807 pixels the left fade ends at 20 / 807, about
        // 0.025, and the right one begins at about 0.973. Only the alpha of these colours has an
        // effect.
        ends.setColorAt(double(kLeftWidth) / size.width(), Qt::black);
        ends.setColorAt(1 - double(kRightWidth) / size.width(), Qt::black);
        ends.setColorAt(1, QColor(0, 0, 0, 0));
        // DestinationIn multiplies what is already painted by the alpha of the new fill, so the
        // depth gradient survives in the middle and fades at both ends. It has to come after the
        // depth fill.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(area, ends);
    }
}

// The password prompt's background: a light page with a large lock at the
// left; the prompt writes the file name and size to its right.
void paintBackdrop(QPainter& painter, QSize size, const ImageSet& set) {
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(250, 250, 252));
    // Positions are fixed pixels, laid out for the table's 450 × 215 background; only the dividing
    // line below follows the width.
    const QRectF disc(40, 35, 110, 110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(225, 236, 244));
    painter.drawEllipse(disc);
    // The glyph takes the set's colour itself, because the disc behind it has a fixed light tone.
    // The inset leaves it a box of 74 pixels.
    drawGlyph(painter, set.glyph, disc.adjusted(18, 18, -18, -18), set.colour);
    // Starts at x 170 and ends 30 pixels before the right edge: at a width of 450 it runs to 420.
    painter.fillRect(QRect(170, 100, size.width() - 200, 1), QColor(226, 228, 232));
}

// Moves a channel the given share of the way to the target: 55 toward 255 with share 0.3 gives
// 115. Shares from 0 to 1 keep the result between the two values, so it needs no clamping.
int channelToward(int value, int target, double share) {
    return static_cast<int>(std::lround(value + (target - value) * share));
}

QRgb mixed(QRgb pixel, int target, double share) {
    return qRgba(channelToward(qRed(pixel), target, share), channelToward(qGreen(pixel), target, share),
                 channelToward(qBlue(pixel), target, share), qAlpha(pixel));
}

// Hover lightens a pixel, down darkens it, disable turns it into a light
// grey; alpha stays.
QRgb inState(QRgb pixel, ButtonState state) {
    switch (state) {
        case ButtonState::Normal:
            break;
        case ButtonState::Hover:
            return mixed(pixel, 255, 0.3);
        case ButtonState::Down:
            return mixed(pixel, 0, 0.15);
        case ButtonState::Disabled: {
            // Dropping the colour first makes disabled pictures of different hues look alike. The
            // skin's red (214, 69, 65) has grey 118 and ends as 165.
            const int grey = channelToward(qGray(pixel), 235, 0.4);
            return qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
    return pixel;
}

// Works on the finished picture, so face, border and glyph change together. Pure white stays white
// under hover, and pure black stays black under down.
void applyState(QImage& image, ButtonState state) {
    if (state == ButtonState::Normal) return;
    for (int y = 0; y < image.height(); ++y) {
        // Treating a line as QRgb values relies on the 32-bit format chosen in paintSkinImage; an
        // image of another depth would be misread.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = inState(line[x], state);
    }
}

}  // namespace

// The table maps file names, some with a prefix or suffix, to states. Names not in it count as
// Normal, which covers "normal" and "cancel" as well as single icons such as "quit".
ButtonState buttonStateOfName(const std::string& name) {
    static const std::map<std::string, ButtonState> states{
        {"hover", ButtonState::Hover},
        {"hover_2", ButtonState::Hover},
        {"inputbtn_highlight", ButtonState::Hover},
        {"down", ButtonState::Down},
        {"down_2", ButtonState::Down},
        {"inputbtn_down", ButtonState::Down},
        {"disable", ButtonState::Disabled},
        {"inputbtn_disable", ButtonState::Disabled},
        {"cancel-disable", ButtonState::Disabled},
    };
    const auto found = states.find(name);
    return found == states.end() ? ButtonState::Normal : found->second;
}

QImage paintSkinImage(const ImageSet& set, const std::string& name) {
    // This format stores colours not multiplied by alpha, so applyState can change the channels
    // and leave the alpha as it is.
    QImage image(set.size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and rounded corners and discs don't cover the whole
    // area.
    image.fill(Qt::transparent);
    const ButtonState state = buttonStateOfName(name);
    {
        // The painter lives in its own block so that it has finished with the image before
        // applyState writes to the pixels directly.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (set.picture) {
            case Picture::Button:
                paintButton(painter, set.size, set);
                break;
            case Picture::Round:
                paintRound(painter, set.size, set);
                break;
            case Picture::CheckBox:
                paintCheckBox(painter, set.size, set, state == ButtonState::Down);
                break;
            case Picture::Radio:
                paintRadio(painter, set.size, set, state == ButtonState::Down);
                break;
            case Picture::Document:
                paintDocument(painter, set.size, set);
                break;
            case Picture::Spinner:
                // std::stoi throws if the name doesn't start with a number, so spinner names have
                // to be frame numbers.
                paintSpinner(painter, set.size, set, std::stoi(name));
                break;
            case Picture::Frame:
                paintFrame(painter, set.size, set);
                break;
            case Picture::MenuStrip:
                paintMenuStrip(painter, set.size, set);
                break;
            case Picture::Separator:
                paintSeparator(painter, set.size, set);
                break;
            case Picture::Backdrop:
                paintBackdrop(painter, set.size, set);
                break;
            case Picture::Shadow:
                paintShadow(painter, set.size, name);
                break;
        }
    }
    // Runs for every kind of picture. The shadow named "down" counts as a pressed state too, but
    // its pixels are black and darkening leaves them unchanged.
    applyState(image, state);
    return image;
}
