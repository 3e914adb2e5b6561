/*
 * Builds a fixed-size box of labels and an OK button, then paints the background and logo beneath
 * them. Geometry is computed once in the constructor from the scale factors of that moment, while
 * the logo's size is computed again at each paint. The child widgets belong to the dialog through
 * their parent, which deletes them.
 */
#include "app/window/AboutDialog.h"

#include "app/skin/SkinScale.h"
#include "app/skin/WindowLook.h"
#include "app/window/CaptionBar.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kAboutBackColor(245, 245, 248);

// Design sizes of the box, in pixels at scale 1. The logo's position stays
// unscaled; its size and everything else follow the scale.
const QPoint kLogoPosition(70, 30);
const double kLogoSize = 64.0;
const double kWidth = 500.0;
const double kHeight = 270.0;
const double kTextLeft = 160.0;
const double kTitleFontHeight = 14.0;

QLabel* makeLabel(const QString& text, QWidget* parent, double x, double y, double width, double height) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(scaledX(x), scaledY(y), scaledX(width), scaledY(height));
    label->setPalette(QPalette(kTextColor, kAboutBackColor));
    return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About the Company"));
    // The size must be set before the OK button is placed, because its position is taken from
    // width() and height().
    setFixedSize(scaledX(kWidth), scaledY(kHeight));

    QFont labelFont(interfaceFontFamily());
    labelFont.setPointSize(9);
    // Child widgets inherit this font; the title then replaces it with its own.
    setFont(labelFont);

    m_title = makeLabel(QStringLiteral("Verdocta"), this, kTextLeft, 34, 300, 24);
    QFont titleFont(QStringLiteral("Microsoft YaHei"));
    titleFont.setPixelSize(scaledX(kTitleFontHeight));
    titleFont.setWeight(QFont::Normal);
    m_title->setFont(titleFont);

    m_version = makeLabel(QStringLiteral("Version: ") + QLatin1String(kAppVersion), this, kTextLeft, 64, 300, 20);
    m_description = makeLabel(QStringLiteral("Converts PDF documents into editable Word documents, plain text "
                                             "and web pages.\nSupport: ") +
                                  QLatin1String(kSupportMailAddress),
                              this, kLogoPosition.x(), 124, 360, 60);
    m_description->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Measured from the bottom right corner: at scale 1 the button starts at (400, 226) and leaves
    // 20 pixels to its right and 18 below.
    ok->setGeometry(width() - scaledX(100), height() - scaledY(44), scaledX(80), scaledY(26));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kAboutBackColor);
    painter.setPen(kAboutBackColor);
    painter.drawRect(0, 0, width() - 1, height() - 1);
    const QImage logo(skinImageFile(QStringLiteral("App/about_logo.png")));
    // At scale 1.5 the 64-pixel logo is drawn 96 pixels wide, still starting at (70, 30). A
    // picture that cannot be loaded leaves plain background there.
    if (!logo.isNull()) painter.drawImage(QRect(kLogoPosition, QSize(scaledX(kLogoSize), scaledY(kLogoSize))), logo);
}
