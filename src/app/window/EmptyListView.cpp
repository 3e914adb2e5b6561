/*
 * Shows a start page with a picture, two lines of text and a button for adding files.
 * emptyListGeometry derives the layout from the client size and the scale factors alone;
 * resizeEvent applies it to the child widgets and paintEvent to the picture, which stay aligned
 * because both call it with the same values. A click on the button leaves the page as
 * addFilesRequested.
 */
#include "app/window/EmptyListView.h"

#include "app/skin/SkinButton.h"
#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/window/CaptionBar.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kEmptyBackColor(245, 245, 245);

void setTextColor(QLabel& label) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, kTextColor);
    label.setPalette(palette);
}

}  // namespace

// At scale 1 an 800 x 600 client puts the picture at (350, 195), the first line at (295, 305), the
// second at (295, 330) and the button at (410, 330). Nothing is clamped, so a very small client
// gives negative positions.
EmptyListGeometry emptyListGeometry(QSize client, double sx, double sy) {
    // Sums are formed in doubles and truncated once; halvings are integer
    // divisions.
    const int width = client.width();
    const int height = client.height();
    EmptyListGeometry geometry;
    const int pictureWidth = static_cast<int>(sx * 100);
    const int pictureHeight = static_cast<int>(sy * 100);
    const int pictureLeft = (width - pictureWidth) / 2;
    const int pictureTop = (height - pictureHeight) / 2 - static_cast<int>(sy * 55);
    geometry.picture = QRect(pictureLeft, pictureTop, pictureWidth, pictureHeight);

    const int textLeft = static_cast<int>((width - sx * 250) * 0.5 + sx * 20);
    const int textWidth = scaledPosition(textLeft, 250, sx) - textLeft;
    const int firstTop = scaledPosition(pictureTop + pictureHeight, 10, sy);
    const int firstBottom = scaledPosition(firstTop, 20, sy);
    geometry.firstLine = QRect(textLeft, firstTop, textWidth, firstBottom - firstTop);
    const int secondTop = scaledPosition(firstBottom, 5, sy);
    geometry.secondLine = QRect(textLeft, secondTop, textWidth, scaledPosition(secondTop, 20, sy) - secondTop);

    geometry.button =
        QRect(scaledPosition(textLeft, 115, sx), secondTop, static_cast<int>(sx * 96), static_cast<int>(sy * 22));
    return geometry;
}

EmptyListView::EmptyListView(QWidget* parent) : QWidget(parent) {
    QFont font(interfaceFontFamily());
    font.setPointSize(11);
    setFont(font);

    m_firstLine = new QLabel(QStringLiteral("Drag files here to get started"), this);
    m_secondLine = new QLabel(QStringLiteral("Or click here to"), this);
    setTextColor(*m_firstLine);
    setTextColor(*m_secondLine);

    // The button is created after the labels because its box overlaps that of the second line, and
    // Qt stacks later siblings on top.
    m_addFiles = new SkinButton(this);
    m_addFiles->setText(QStringLiteral("Add files..."));
    m_addFiles->setImagePaths(skinImageFile(QStringLiteral("NoItemUI/AddFiles/normal_2.png")),
                              skinImageFile(QStringLiteral("NoItemUI/AddFiles/hover_2.png")),
                              skinImageFile(QStringLiteral("NoItemUI/AddFiles/down_2.png")), QString());
    m_addFiles->resize(scaledX(96), scaledY(22));
    connect(m_addFiles, &SkinButton::clicked, this, &EmptyListView::addFilesRequested);
}

void EmptyListView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kEmptyBackColor);
    // A picture that cannot be read leaves its place empty.
    const QImage picture(skinImageFile(QStringLiteral("NoItemUI/default_pdf.png")));
    if (!picture.isNull()) painter.drawImage(emptyListGeometry(size(), uiScaleX, uiScaleY).picture, picture);
}

// Qt also sends a resize event before a widget is first shown, so the children get their first
// positions here.
void EmptyListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const EmptyListGeometry geometry = emptyListGeometry(size(), uiScaleX, uiScaleY);
    m_firstLine->setGeometry(geometry.firstLine);
    m_secondLine->setGeometry(geometry.secondLine);
    m_addFiles->setGeometry(geometry.button);
}

// QLabel ignores presses on plain text, so those on the two lines arrive here as well.
void EmptyListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragWindowOf(this);
    QWidget::mousePressEvent(event);
}
