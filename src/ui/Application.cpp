/*
 * Names the application and turns end signals, a session manager's request and Qt's own quit into
 * an orderly close of the main window. The signal handler only writes to a pipe; a notifier then
 * wakes the event loop, where SessionEnd may use the window. The pipe and the former signal
 * actions are shared by the whole process, so one SessionEnd at a time holds them. It connects to
 * qApp, so the QApplication must exist first.
 */
#include "ui/Application.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "ui/Glyphs.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
constexpr int kEndSignalCount = sizeof(kEndSignals) / sizeof(kEndSignals[0]);

// The self-pipe of the signal handler: [0] read by the notifier, [1] written by the handler.
int gSignalPipe[2] = {-1, -1};
struct sigaction gFormerActions[kEndSignalCount];

extern "C" void OnEndSignal(int signal) {
    // A signal handler may only do what is safe at any moment: one write to the pipe.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

bool MakePipe() {
    if (::pipe(gSignalPipe) != 0)
        return false;
    // Non-blocking reads let ReadSignalPipe drain until empty, and a full pipe cannot stall the
    // handler. Child programs do not inherit the descriptors.
    for (const int fd : gSignalPipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

} // namespace

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Runel"));
    QApplication::setWindowIcon(ProgramIcon());
}

SessionEnd::SessionEnd(MainWindow* window, QObject* parent) : QObject(parent), Window_(window) {
    // Without a notifier the destructor leaves signals and pipe alone.
    if (gSignalPipe[0] < 0 && MakePipe()) {
        Notifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
        connect(Notifier_, &QSocketNotifier::activated, this, &SessionEnd::ReadSignalPipe);
        for (int i = 0; i < kEndSignalCount; ++i) {
            struct sigaction action = {};
            action.sa_handler = OnEndSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(kEndSignals[i], &action, &gFormerActions[i]);
        }
    }
#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        const bool mayInteract = manager.allowsInteraction();
        if (!CommitData(mayInteract))
            manager.cancel();
        if (mayInteract)
            manager.release();
    });
#endif
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SessionEnd::AboutToQuit);
}

SessionEnd::~SessionEnd() {
    if (!Notifier_)
        return;
    // Handlers go first, so none writes to a closed descriptor; -1 lets a later SessionEnd start
    // afresh.
    for (int i = 0; i < kEndSignalCount; ++i)
        sigaction(kEndSignals[i], &gFormerActions[i], nullptr);
    delete Notifier_;
    for (int& fd : gSignalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void SessionEnd::ReadSignalPipe() {
    char bytes[16];
    bool arrived = false;
    // Several waiting signals count as one request.
    while (::read(gSignalPipe[0], bytes, sizeof(bytes)) > 0)
        arrived = true;
    if (arrived)
        SignalArrived();
}

void SessionEnd::SignalArrived() {
    if (Window_->IsClosed() || Window_->close())
        emit Ended();
}

bool SessionEnd::CommitData(bool mayInteract) {
    // Without interaction, the state is saved and the window stays open.
    if (!mayInteract) {
        Window_->SaveSessionState();
        return true;
    }
    if (Window_->IsClosed() || Window_->close()) {
        emit Ended();
        return true;
    }
    return false;
}

void SessionEnd::AboutToQuit() {
    Window_->CloseForQuit();
}
