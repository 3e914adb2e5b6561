/*
 * Builds paths from the program's own folder, so that skin pictures are found whatever the current
 * folder is.
 */
#include "app/skin/WindowLook.h"

#include <QCoreApplication>

QString programFolder() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString skinImageFile(const QString& relativePath) {
    return programFolder() + QStringLiteral("Resources.bundle/Images/") + relativePath;
}

QString interfaceFontFamily() {
    return QStringLiteral("Tahoma");
}
