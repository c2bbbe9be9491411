// Program entry of the window program: the options "--home DIR" and "--demo", the
// application, the long-lived windows in their order, the message loop.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include "bases/SquishBase.h"
#include "compose/Template.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "ui/GeneralSetupDialog.h"
#include "ui/AboutDialog.h"
#include "ui/ProfileEditor.h"
#include "ui/Application.h"
#include "ui/AttributesDialog.h"
#include "ui/NodeInfoWindow.h"
#include "ui/QtText.h"
#include "ui/ProfileSelector.h"
#include "ui/MainWindow.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

/// The demo home in the user's data directory, made by runel-cli on first use. Empty when it
/// could not be made (the reason is in `error`).
QString PrepareDemoHome(QString& error) {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + Q("/demo");
    if (QFileInfo::exists(dir + u'/' + Q(kMainConfigName)))
        return dir;
    const QString cli = QCoreApplication::applicationDirPath() + Q("/runel-cli");
    if (!QFileInfo(cli).isExecutable()) {
        error = Q("The demo needs runel-cli next to runel: ") + cli;
        return {};
    }
    QDir().mkpath(QFileInfo(dir).path());
    QProcess cliProcess;
    cliProcess.setProcessChannelMode(QProcess::MergedChannels);
    cliProcess.start(cli, {Q("demo"), dir});
    if (!cliProcess.waitForFinished(120000) || cliProcess.exitStatus() != QProcess::NormalExit ||
        cliProcess.exitCode() != 0) {
        error = Q("runel-cli demo failed:\n") + QString::fromLocal8Bit(cliProcess.readAll());
        return {};
    }
    return dir;
}

/// A directory as the file system names it: the bytes of the user's locale, exactly what the
/// core and runel-cli take from the command line (not the CP1251 of message text).
std::string NativePath(const QString& dir) {
    return QFile::encodeName(dir).toStdString();
}

/// Whether a window can be opened at all: a platform was chosen, or a display is set.
bool HaveDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-platform" || std::string(argv[i]).rfind("-platform=", 0) == 0)
            return true;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Random origins and RANDOMWORD choose anew in every run.
    Randomize();
    if (!HaveDisplay(argc, argv)) {
        std::fputs("runel: there is no display to open the window on; set DISPLAY or "
                   "WAYLAND_DISPLAY (or start it inside a desktop session).\n"
                   "runel-cli works without one.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    SetUpApplication();
    static QtDateFormatter dateFormatter;
    SetDateFormatter(&dateFormatter);

    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == Q("--home") && i + 1 < arguments.size()) {
            SetRunelHome(NativePath(arguments[++i]));
        } else if (arguments[i] == Q("--demo")) {
            QString error;
            const QString home = PrepareDemoHome(error);
            if (home.isEmpty()) {
                QMessageBox::critical(nullptr, Q("Runel"), error);
                return 1;
            }
            SetRunelHome(NativePath(home));
        }
    }

    auto* window = new MainWindow(arguments);
    SetBaseWarningHandler([window](const std::string& text) {
        QMessageBox::warning(window, Q("Warning"), Utf8ToQString(text), QMessageBox::Ok);
    });
    SharedProfileEditor = new ProfileEditor(window);
    SharedAboutDialog = new AboutDialog(window);
    SharedAttributesDialog = new AttributesDialog(window);
    SharedProfileSelector = new ProfileSelector(window);
    SharedNodeInfoWindow = new NodeInfoWindow(window);
    SharedGeneralSetupDialog = new GeneralSetupDialog(window);
    // Logout and shutdown end the program as closing the window does.
    SessionEnd sessionEnd(window);
    QObject::connect(&sessionEnd, &SessionEnd::Ended, &app, [] { QCoreApplication::exit(0); });
    window->show();
    const int status = app.exec();

    SetBaseWarningHandler(nullptr);
    SharedProfileEditor = nullptr;
    SharedAboutDialog = nullptr;
    SharedAttributesDialog = nullptr;
    SharedProfileSelector = nullptr;
    SharedNodeInfoWindow = nullptr;
    SharedGeneralSetupDialog = nullptr;
    delete window;
    SetDateFormatter(nullptr);
    return status;
}
