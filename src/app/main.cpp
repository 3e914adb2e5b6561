// verdocta: the desktop program. One copy runs per user; a later start brings
// that copy's window to the front and ends with status 1.
#include <QApplication>
#include <QString>

#include "app/startup/CrashDumps.h"
#include "app/startup/SingleInstance.h"
#include "app/window/MainWindow.h"

int main(int argc, char** argv) {
    // First of all, so that a fault anywhere after this leaves a dump.
    installCrashDumpHandlers();
    QApplication application(argc, argv);

    SingleInstance instance;
    if (!instance.acquire()) return 1;

    QApplication::setApplicationName(QStringLiteral("Verdocta"));
    QApplication::setApplicationVersion(QStringLiteral(QD_APP_VERSION));

    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return application.exec();
}
