/*
 * Draws a read-only combo box from skin images and fixed colours, and keeps its button's look in
 * step with the drop-down list. applyComboSkin loads the images and scaled sizes; the geometry
 * methods derive the field and the button from them, and paintEvent combines these with the
 * enabled, pressed and hover state. Mouse events set that state, while an event filter on the
 * list's container and viewport learns when the list closes and reports right-button releases.
 * Calling applyComboSkin again replaces the images and sizes.
 */
#include "app/skin/SkinComboBox.h"

#include "app/skin/SkinComboItemDelegate.h"
#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>

#include <algorithm>
#include <utility>

namespace {

const char* const kImageFolder = "Resources.bundle/Images/Option/ComboBox/";
const QColor kSkinFrameColour(55, 141, 192);
const QColor kDisabledFrameColour(140, 140, 140);
const QColor kSelectionTextColour(0, 0, 0);
// The edge a drop-down box leaves around its selection field.
const int kFieldEdge = 3;

SkinImage* acquireComboImage(const char* name) {
    return skinResources().acquireImage(QLatin1String(kImageFolder) + QLatin1String(name));
}

void replaceImage(SkinImage*& slot, const char* name) {
    // The new image is acquired before the old one is released, so applying the same skin again
    // never drops the slot's hold on an image it is about to use.
    SkinImage* image = acquireComboImage(name);
    skinResources().releaseImage(slot);
    slot = image;
}

// The list drops below the box, as wide as the box and at most
// `maxVisibleItems` high, whatever the platform's style would do instead
// (some lay the whole list over the box).
class DropDownListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Taken from the application's palette in a fixed colour group, so the shade does not change when
// the window loses activation.
QColor buttonFaceColour() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
}

QColor greyTextColour() {
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

}  // namespace

QString iconPathFor(const ComboIconPaths& paths, const QString& text) {
    const std::pair<const char*, const QString*> words[] = {
        {"docx", &paths.docx}, {"xlsx", &paths.xlsx}, {"pptx", &paths.pptx}, {"csv", &paths.csv},
        {"txt", &paths.txt},   {"rtf", &paths.rtf},   {"html", &paths.html}, {"Image", &paths.image},
    };
    // The first word found wins, so the table's order decides for a text that holds several. The
    // match respects case: "docx" matches, "DOCX" falls through to the default. A matching word
    // whose path is empty returns that empty path, not the default.
    for (const auto& [word, path] : words)
        if (text.contains(QLatin1String(word), Qt::CaseSensitive)) return *path;
    return paths.defaultIconPath;
}

QFont comboTextFont() {
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(8);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

SkinComboBox::SkinComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    auto* style = new DropDownListStyle;
    // QWidget::setStyle does not take ownership; as a child of the box, the style is deleted with
    // it.
    style->setParent(this);
    setStyle(style);
    // Without tracking, move events come only while a mouse button is held, and the hover image
    // would not follow the pointer.
    setMouseTracking(true);
    m_delegate = new SkinComboItemDelegate(*this);
    setItemDelegate(m_delegate);
    watchPopup();
}

// Gives back the images that applyComboSkin acquired through the shared skin resources.
SkinComboBox::~SkinComboBox() {
    for (SkinImage** slot : {&m_dropButtonNormal, &m_dropButtonHover, &m_dropButtonDown, &m_dropButtonDisabled})
        skinResources().releaseImage(*slot);
}

void SkinComboBox::applyComboSkin() {
    replaceImage(m_dropButtonNormal, "inputbtn_normal.png");
    replaceImage(m_dropButtonHover, "inputbtn_highlight.png");
    replaceImage(m_dropButtonDown, "inputbtn_down.png");
    replaceImage(m_dropButtonDisabled, "inputbtn_disable.png");
    m_buttonWidth = scaledX(17);
    m_selectionFieldHeight = scaledY(20);
    m_frameColour = kSkinFrameColour;
    setFont(skinResources().createFont(scaledX(20)));
    m_itemHeight = scaledY(24);
    m_delegate->applySkin();
    // The box and its open list together reach (int)(250 * sy) down.
    const int listExtent = scaledY(250) - sizeHint().height();
    // sizeHint depends on m_selectionFieldHeight, so that is set earlier. At scale 1 the box is 20
    // + 2 * 3 = 26 high, which leaves 250 - 26 = 224 for the list, and 224 / 24 gives 9 rows. The
    // inner max prevents a division by zero, the outer one keeps at least one row.
    setMaxVisibleItems(std::max(1, listExtent / std::max(1, m_itemHeight)));
    // Repeated here because the list's outline takes its colour from m_frameColour, which was set
    // above.
    watchPopup();
    updateGeometry();
    update();
}

QImage SkinComboBox::iconFor(const QString& text) const {
    const QString path = iconPathFor(iconPaths, text);
    if (path.isEmpty()) return QImage();
    auto cached = m_icons.find(path);
    // A file that fails to load is cached as a null image too, so it is not tried again at every
    // paint.
    if (cached == m_icons.end()) cached = m_icons.insert(path, QImage(path));
    return *cached;
}

// The strip used for hit testing and for ending the selection field, not the square in which the
// image is drawn (see buttonBox). With a width of 200 and a button width of 17 it starts at 181.
QRect SkinComboBox::buttonRect() const {
    const int left = width() - m_buttonWidth - 2;
    return QRect(left, 0, m_buttonWidth, height());
}

QRect SkinComboBox::selectionFieldRect() const {
    // The same formula as the left edge of buttonRect, so the field stops just before the strip:
    // at width 200 and button width 17 it covers x from 3 to 180.
    const int right = width() - m_buttonWidth - 2;
    return QRect(kFieldEdge, kFieldEdge, right - kFieldEdge, height() - 2 * kFieldEdge);
}

QSize SkinComboBox::sizeHint() const {
    // Only the height comes from the skin; Qt still works out the width from the items.
    return QSize(QComboBox::sizeHint().width(), m_selectionFieldHeight + 2 * kFieldEdge);
}

QSize SkinComboBox::minimumSizeHint() const {
    return QSize(QComboBox::minimumSizeHint().width(), m_selectionFieldHeight + 2 * kFieldEdge);
}

void SkinComboBox::showPopup() {
    // Run again before each opening, so that the list's present view and container have the
    // outline and the filters.
    watchPopup();
    QComboBox::showPopup();
}

bool SkinComboBox::isOnButton(const QPoint& point) const {
    // Reaches past buttonRect to the box's right edge: at width 200 and button width 17, x from
    // 182 to 199 counts as the button.
    return point.y() >= 1 && point.y() <= height() - 1 && point.x() >= buttonRect().left() + 1 &&
           point.x() <= width() - 1;
}

QRect SkinComboBox::buttonBox() const {
    if (!m_dropButtonNormal) return rect();
    const QRect inner = rect().adjusted(scaledX(2), scaledY(2), -scaledX(2), -scaledY(2));
    // A square as high as the inset box, set against its right side. At scale 1 a box of 200 by 26
    // has an inset height of 22, so the square covers x from 176 to 197 and overlaps the field,
    // which ends at 180.
    return QRect(inner.right() + 1 - inner.height(), inner.top(), inner.height(), inner.height());
}

// The order of the tests is the priority: disabled beats pressed, and pressed beats hover, so the
// button keeps its down image while the list is open.
const SkinImage* SkinComboBox::buttonImage() const {
    if (!isEnabled()) return m_dropButtonDisabled;
    if (m_dropPressed) return m_dropButtonDown;
    if (m_overButton) return m_dropButtonHover;
    return m_dropButtonNormal;
}

void SkinComboBox::paintEvent(QPaintEvent*) {
    // No parent background is copied in: the box is not opaque, so the
    // backing store already holds the parent's pixels beneath it.
    QPainter painter(this);
    if (!isEnabled()) painter.fillRect(rect(), buttonFaceColour());
    // The square button may reach into the selection field; the field goes
    // first so that the button stays whole.
    paintSelectionField(painter);
    if (const SkinImage* image = buttonImage()) image->drawInRect(painter, buttonBox());
    paintOutline(painter);
}

void SkinComboBox::paintSelectionField(QPainter& painter) const {
    const QRect field = selectionFieldRect();
    painter.fillRect(field, isEnabled() ? QColor(Qt::white) : buttonFaceColour());
    const QString text = currentText();
    const QImage icon = iconFor(text);
    // Centres an icon 18 units high in the field: at scale 1, with a field 20 high starting at 3,
    // (20 - 18) * 0.5 + 3 gives 4. The text's top is derived from this even when there is no icon,
    // so the text keeps its height in both cases.
    const int iconTop = static_cast<int>((field.height() - 18 * uiScaleY) * 0.5 + field.top());
    int textLeft = scaledPosition(field.left(), 10, uiScaleX);
    if (!icon.isNull()) {
        painter.drawImage(QRect(field.left(), iconTop, scaledX(18), scaledY(18)), icon);
        textLeft = scaledPosition(field.left(), 24, uiScaleX);
    }
    const int textTop = scaledPosition(iconTop, 2, uiScaleY);
    painter.setFont(comboTextFont());
    painter.setPen(isEnabled() ? kSelectionTextColour : greyTextColour());
    painter.drawText(QRect(QPoint(textLeft, textTop), field.bottomRight()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void SkinComboBox::paintOutline(QPainter& painter) const {
    // The inset is the scale cut to a whole number: 1 pixel at 1.5, 2 at 2.0, none below 1. The
    // line itself stays one pixel wide.
    const QRect outline = rect().adjusted(static_cast<int>(uiScaleX), static_cast<int>(uiScaleY),
                                          -static_cast<int>(uiScaleX), -static_cast<int>(uiScaleY));
    painter.setPen(QPen(isEnabled() ? m_frameColour : kDisabledFrameColour, 1));
    painter.drawLine(outline.topLeft(), outline.topRight());
    painter.drawLine(outline.topRight(), outline.bottomRight());
    painter.drawLine(outline.bottomRight(), outline.bottomLeft());
    painter.drawLine(outline.bottomLeft(), outline.topLeft());
}

void SkinComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QComboBox::mousePressEvent(event);
        return;
    }
    // Anywhere on the box toggles the list: the selection field is read-only.
    m_dropPressed = true;
    update();
    if (view()->isVisible())
        hidePopup();
    else
        QComboBox::mousePressEvent(event);
}

void SkinComboBox::mouseMoveEvent(QMouseEvent* event) {
    const bool over = isOnButton(event->position().toPoint());
    // Repaints only when the pointer crosses the button's edge, not at each move.
    if (over != m_overButton) {
        m_overButton = over;
        update();
    }
    QComboBox::mouseMoveEvent(event);
}

void SkinComboBox::leaveEvent(QEvent* event) {
    // While the list is open the pointer is over the list, and the button
    // keeps its state until the list closes.
    if (!view()->isVisible() && m_overButton) {
        m_overButton = false;
        update();
    }
    QComboBox::leaveEvent(event);
}

void SkinComboBox::watchPopup() {
    // The list's outline: one pixel in the skin's frame colour around the
    // whole open list.
    QWidget* container = view()->parentWidget();
    // The container is Qt's own widget, so its type is checked first; if it is not a frame the
    // outline is skipped, but the filters are still installed.
    if (auto* frame = qobject_cast<QFrame*>(container)) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, m_frameColour);
        frame->setPalette(palette);
    }
    // Installing the same filter object again does not make it run twice, so watchPopup may be
    // called repeatedly.
    if (container) container->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

bool SkinComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->parentWidget() && event->type() == QEvent::Hide) onListHidden();
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::RightButton) {
            // Events of the viewport carry viewport coordinates, which is what indexAt expects. A
            // release below the last item finds no index and is reported as row -1.
            const QModelIndex index = view()->indexAt(release->position().toPoint());
            emit listItemRightReleased(index.isValid() ? index.row() : -1);
        }
    }
    // The event is passed on in every case, so Qt's own handling of the list still takes place.
    return QComboBox::eventFilter(watched, event);
}

void SkinComboBox::onListHidden() {
    m_dropPressed = false;
    // leaveEvent ignores the pointer while the list is open, so the hover state is cleared here;
    // the next move over the button sets it again.
    m_overButton = false;
    update();
}
