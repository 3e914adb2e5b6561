#include "app/skin/SkinMenuStyle.h"

#include "app/skin/SkinMenu.h"

#include <QStyleOptionMenuItem>

#include <algorithm>

SkinMenuStyle::SkinMenuStyle() = default;

int SkinMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int SkinMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // A disabled item still takes the selection when the pointer or the
    // arrow keys reach it; it is then drawn without the selection background.
    if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize SkinMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                      const QWidget* widget) const {
    const auto* menu = qobject_cast<const SkinMenu*>(widget);
    if (menu && type == CT_Menu) return contentsSize;
    const auto* itemOption = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (menu && itemOption && type == CT_MenuItem) {
        // The menu lays out only items of some width; every item is widened
        // to the menu's width afterwards, so a separator's width of 0 becomes
        // 1 here without changing anything drawn.
        QSize size = menu->itemSize(*itemOption);
        size.setWidth(std::max(size.width(), 1));
        return size;
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}
