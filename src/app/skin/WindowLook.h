// What every window of the desktop program shares: where the program and its
// skin pictures lie, the font family of the user interface, and the main
// window's colours that the panels take over.
#pragma once

#include <QColor>
#include <QString>

// The folder of the program file, ending with "/".
QString programFolder();
// The full path of a skin picture: the program folder, then
// "Resources.bundle/Images/", then `relativePath` (such as
// "Status/Convert/normal.png").
QString skinImageFile(const QString& relativePath);

// The interface's font family: "Tahoma" (the main window's font kind 1).
QString interfaceFontFamily();

// Label text of the caption bar, the empty-list view and the option panel.
inline const QColor kTextColor(4, 4, 4);
// Background of the conversion bar.
inline const QColor kPanelBackColor(237, 239, 238);
// The one-pixel frame lines of the main window and its panels.
inline const QColor kBorderColor(216, 220, 224);

// The design size of the main window's client area, in pixels.
inline constexpr int kDesignWindowWidth = 765;
inline constexpr int kDesignWindowHeight = 572;
