// The application as the desktop sees it: its name and icon, and the end of a desktop session
// (logout, shutdown), which ends the program the way closing the main window does.
#pragma once

#include <QObject>

class QSocketNotifier;
class MainWindow;

/// Names the application "Runel" and gives it the program icon. No display name is set: the
/// window system would append it to every caption, and each window's caption says all it
/// should.
void SetUpApplication();

/// Ends the program with the desktop session as closing the main window ends it: the
/// composers are asked to close, the open area's last-read mark is written and the placement
/// saved. It answers SIGTERM and SIGHUP (their handler only writes to a pipe, which a socket
/// notifier reads on the user-interface thread), the session manager's commit request, and a
/// quit of the application that did not come through the window's close. One at a time; the
/// signals get their former handlers back when it is destroyed.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    /// `window` must outlive this object.
    explicit SessionEnd(MainWindow* window, QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    /// SIGTERM or SIGHUP arrived: the main window is closed as by its close box; Ended is
    /// emitted when it closed (a composer that the user keeps open keeps the program).
    void SignalArrived();
    /// The session manager asks for the data to be saved. With `mayInteract`, the main window
    /// is closed as by its close box (Ended follows); false when it stays open, which asks the
    /// session manager to cancel the logout. Without, what a close keeps is written and the
    /// window stays open; true.
    bool CommitData(bool mayInteract);
    /// The application is about to leave its message loop: a main window that was not closed
    /// gets the steps of a close that ask nothing.
    void AboutToQuit();

signals:
    /// The main window has closed because the session ends: the program leaves its message
    /// loop.
    void Ended();

private:
    void ReadSignalPipe();

    MainWindow* Window_;
    QSocketNotifier* Notifier_ = nullptr;
};
