// The style of the skinned menus: it takes away everything the platform
// adds around a menu's items (panel frame, margins) and gives each item the
// size the menu measures for it, so that the menu window is exactly as large
// as its items.
#pragma once

#include <QProxyStyle>

class SkinMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    SkinMenuStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;
};
