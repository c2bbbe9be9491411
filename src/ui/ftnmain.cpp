/*
 * Creates the Qt application, shows an empty titled window and returns the event loop's exit
 * status.
 */
#include "ui/ftnmain.h"

#include <QApplication>
#include <QMainWindow>

int RunelMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Runel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Runel"));
    window.show();
    return app.exec();
}
