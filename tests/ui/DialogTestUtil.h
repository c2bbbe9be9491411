// Helpers of the dialog tests: answering modal windows from zero-delay timers, and a clean
// configuration per test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <ostream>

#include "config/Config.h"

QT_BEGIN_NAMESPACE
/// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

/// Runs one action per modal window as it is shown, in order. A window shown again (the same
/// reused dialog) counts as a new showing. Nested windows (a message box opened by a click
/// inside an action) are answered by the next action. Each action gets the modal window.
class ModalAnswerer : public QObject {
public:
    using ActionCase = std::function<void(QWidget*)>;

    ModalAnswerer() { qApp->installEventFilter(this); }
    ~ModalAnswerer() override { qApp->removeEventFilter(this); }

    void Then(ActionCase action) {
        FActions.push_back(std::move(action));
        if (FActions.size() == 1)
            Poll();
    }
    /// Number of actions that have not run yet.
    size_t Pending() const { return FActions.size(); }
    /// Every modal window the answerer ran an action for, in order.
    const std::vector<QPointer<QWidget>>& Seen() const { return FSeen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++FShows[watched];
        return false;
    }

private:
    void Poll() {
        // A fresh single-shot timer each time: a running timer is not re-entered by the
        // nested event loop of a modal window opened inside its own slot.
        QTimer::singleShot(0, this, [this] { Tick(); });
    }

    void Tick() {
        if (FActions.empty())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        const bool fresh = modal && modal->isVisible() &&
                           (modal != FLastWidget || FShows.value(modal) > FLastShows);
        if (!fresh) {
            Poll();
            return;
        }
        FLastWidget = modal;
        FLastShows = FShows.value(modal);
        FSeen.emplace_back(modal);
        ActionCase action = std::move(FActions.front());
        FActions.pop_front();
        if (!FActions.empty())
            Poll();
        action(modal);
    }

    std::deque<ActionCase> FActions;
    QHash<QObject*, int> FShows;
    QPointer<QWidget> FLastWidget;
    int FLastShows = 0;
    std::vector<QPointer<QWidget>> FSeen;
};

/// The child of `root` with this objectName and type; fails the test when there is none.
template <class T> T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

/// Empties the profile, template and area lists before and after each test.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        CurrentUser = nullptr;
        Users.clear();
        Templates.clear();
    }
    static Profile* AddUser(const std::string& name, int32_t id) {
        auto u = std::make_unique<Profile>();
        u->UserName = name;
        u->UserId = id;
        Users.push_back(std::move(u));
        return Users.back().get();
    }
};
