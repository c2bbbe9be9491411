// The application as the desktop sees it: no display name on the captions, and the end of a
// desktop session (SIGTERM, SIGHUP, the session manager, a quit from elsewhere), which keeps
// the last-read mark and the placement as closing the window does.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QPointer>
#include <QSettings>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "ui/AreaTreeView.h"
#include "ui/Application.h"
#include "ui/SubjectList.h"
#include "ui/Composer.h"

namespace {

TEST(Application, NoDisplayNameIsAddedToTheCaptions) {
    SetUpApplication();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Runel"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // Without a display name of its own the application has none to append: the display
    // name follows the application name.
    QApplication::setApplicationName(QStringLiteral("Probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Probe"));
    QApplication::setApplicationName(QStringLiteral("Runel"));
}

class SessionEndTest : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    std::unique_ptr<SessionEnd> End;
    int Ended = 0;

    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        Area* echo = Home.AddArea(kBaseFido, "Local", "LOCAL", {{"M 1"}, {"M 2"}, {"M 3"}});
        user->AreaTree.push_back(AreaEntry(echo));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        End = std::make_unique<SessionEnd>(Window.get());
        QObject::connect(End.get(), &SessionEnd::Ended, [this] { ++Ended; });
        Window->show();
        QApplication::processEvents();
        Window->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
        Window->subjectList->SelectRow(2);
    }
    void TearDown() override {
        std::vector<QPointer<QWidget>> composers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Composer*>(w))
                composers.emplace_back(w);
        for (const auto& w : composers)
            delete w.data();
        End.reset();
        Window.reset();
    }

    /// The last-read mark of the area as a fresh base reads it from disk (-1: none).
    int StoredMark() {
        Area copy;
        copy.BaseType = kBaseFido;
        copy.Path = CurrentUser->AreaTree[0]->Echo->Path;
        MessageBase* base = GetBase(copy);
        base->Rescan();
        base->ReadLastRead();
        return base->IndexOf(base->GetLastRead());
    }
    bool PlacementSaved() const {
        QSettings ini(QString::fromStdString(Home.PathOf("runel.ini")), QSettings::IniFormat);
        return !ini.value(QStringLiteral("MainFormPlace/Geometry")).toByteArray().isEmpty();
    }
    /// Delivers `signal` to this process and lets the window program's loop see it, until
    /// `seen` holds (by default: the window is gone).
    void Deliver(int signal, const std::function<bool()>& seen = {}) {
        ASSERT_EQ(std::raise(signal), 0);
        auto done = [&] { return seen ? seen() : (Ended > 0 || !Window->isVisible()); };
        for (int i = 0; i < 200 && !done(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
    }
};

class SessionEndSignal : public SessionEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(SessionEndSignal, EndsAsAClose) {
    ASSERT_NE(StoredMark(), 2);
    ASSERT_FALSE(PlacementSaved());
    Deliver(GetParam());
    EXPECT_EQ(Ended, 1);
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Window->IsClosed());
    EXPECT_EQ(Window->OpenedArea(), nullptr);
    EXPECT_EQ(StoredMark(), 2);
    EXPECT_TRUE(PlacementSaved());
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

TEST_F(SessionEndTest, AComposerKeptOpenKeepsTheProgram) {
    Window->RunMessageCommand(MessageCommand::New);
    ModalAnswerer answers;
    QStringList asked;
    answers.Then([&](QWidget* w) { asked << AnswerBox(w, QMessageBox::No); });
    answers.Then([&](QWidget* w) { asked << AnswerBox(w, QMessageBox::No); });
    Deliver(SIGTERM, [&] { return answers.Pending() < 2; });
    EXPECT_EQ(Ended, 0);
    EXPECT_TRUE(Window->isVisible());
    // The session manager hears the same answer: the logout is to be cancelled.
    EXPECT_FALSE(End->CommitData(true));
    EXPECT_EQ(asked, QStringList({QStringLiteral("This message has not been sent."),
                                  QStringLiteral("This message has not been sent.")}));
    EXPECT_EQ(Ended, 0);
    EXPECT_EQ(Window->OpenedArea(), CurrentUser->AreaTree[0]->Echo);
}

TEST_F(SessionEndTest, CommitRequestsCloseOrSaveWhatACloseKeeps) {
    // Without leave to interact nothing is asked and the window stays; the mark and the
    // placement are on disk all the same.
    EXPECT_TRUE(End->CommitData(false));
    EXPECT_EQ(Ended, 0);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->OpenedArea(), CurrentUser->AreaTree[0]->Echo);
    EXPECT_EQ(StoredMark(), 2);
    EXPECT_TRUE(PlacementSaved());
    Window->subjectList->SelectRow(1);
    EXPECT_TRUE(End->CommitData(true));
    EXPECT_EQ(Ended, 1);
    EXPECT_TRUE(Window->IsClosed());
    EXPECT_EQ(StoredMark(), 1);
}

TEST_F(SessionEndTest, AQuitWhileHiddenInTheTrayClosesTheArea) {
    Window->hide();
    End->AboutToQuit();
    EXPECT_EQ(Window->OpenedArea(), nullptr);
    EXPECT_EQ(StoredMark(), 2);
    EXPECT_TRUE(PlacementSaved());
}

} // namespace
