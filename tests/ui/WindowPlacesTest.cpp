// Where the windows open: the main window's first start, the panes' shares kept in runel.ini
// from one start to the next, a stored place off the screen brought back, the composer over
// the main window, and the dialogs inside the screen's usable area.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "ui/AreaPickerDialog.h"
#include "ui/AreaTreeView.h"
#include "ui/Composer.h"
#include "ui/FindDialog.h"
#include "ui/GeneralSetupDialog.h"
#include "ui/SubjectList.h"
#include "ui/WindowPlacement.h"

namespace {

QRect Usable() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

double Share(const QSplitter* s) {
    const QList<int> sizes = s->sizes();
    return static_cast<double>(sizes[0]) / (sizes[0] + sizes[1]);
}

void ExpectInside(const QWidget* w) {
    EXPECT_TRUE(Usable().contains(w->frameGeometry()))
        << w->metaObject()->className() << " at " << w->frameGeometry().x() << ","
        << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
        << w->frameGeometry().height();
}

// Centred to a few pixels: a window is placed before the platform gives it its frame.
void ExpectCentredOver(const QWidget* w, const QRect& over) {
    // A loaded machine may deliver the window's last move a little later: wait for it (up to
    // two seconds) before judging where the window stands.
    QElapsedTimer waited;
    waited.start();
    auto off = [&] { return w->frameGeometry().center() - over.center(); };
    while ((std::abs(off().x()) > 4 || std::abs(off().y()) > 4) && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPoint d = off();
    EXPECT_LE(std::abs(d.x()), 4) << w->metaObject()->className() << " off by " << d.x();
    EXPECT_LE(std::abs(d.y()), 4) << w->metaObject()->className() << " off by " << d.y();
}

class WindowPlaces : public ::testing::Test {
protected:
    TestHome Home;

    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        Area* echo = Home.AddArea(kBaseFido, "Fido Area", "FIDO", {{"One"}, {"Two"}});
        echo->AreaType = kAreaLocal;
        user->AreaTree.push_back(AreaEntry(echo));
        TestHome::Save();
    }
    void TearDown() override {
        std::vector<QPointer<QWidget>> composers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Composer*>(w))
                composers.emplace_back(w);
        for (const QPointer<QWidget>& w : composers)
            delete w.data();
    }
    QSettings Ini() const {
        return QSettings(QString::fromStdString(Home.PathOf("runel.ini")), QSettings::IniFormat);
    }
    static std::unique_ptr<MainWindow> Start() {
        auto w = std::make_unique<MainWindow>(Args({"-U1"}));
        w->show();
        QApplication::processEvents();
        return w;
    }
};

} // namespace

TEST_F(WindowPlaces, TheFirstStartTakesAGoodShareOfTheScreenCentredWithTheListAtTwoFifths) {
    ASSERT_FALSE(std::filesystem::exists(Home.PathOf("runel.ini")));
    std::unique_ptr<MainWindow> w = Start();
    const QRect usable = Usable();
    const QSize share = FirstStartSize(usable);
    EXPECT_GE(w->width(), share.width());
    EXPECT_GE(w->height(), share.height());
    ExpectInside(w.get());
    ExpectCentredOver(w.get(), usable);
    // The list is about two fifths of the height of the panes below the toolbars.
    EXPECT_NEAR(Share(w->messageSplitter), 0.4, 0.03);
    EXPECT_GT(Share(w->treeSplitter), 0.1);
    EXPECT_LT(Share(w->treeSplitter), 0.5);
}

TEST_F(WindowPlaces, ThePanesSharesAreSavedAtTheCloseAndRestoredAtTheNextStart) {
    QRect geometry;
    {
        std::unique_ptr<MainWindow> w = Start();
        w->resize(720, 540);
        QApplication::processEvents();
        const int across = w->treeSplitter->width();
        const int down = w->messageSplitter->height();
        w->treeSplitter->setSizes({across * 3 / 10, across * 7 / 10});
        w->messageSplitter->setSizes({down * 11 / 20, down * 9 / 20});
        QApplication::processEvents();
        geometry = w->geometry();
        w->close();
    }
    QSettings ini = Ini();
    EXPECT_NEAR(ini.value(QStringLiteral("MainFormPlace/TreeShare")).toDouble(), 0.3, 0.01);
    EXPECT_NEAR(ini.value(QStringLiteral("MainFormPlace/ListShare")).toDouble(), 0.55, 0.01);

    std::unique_ptr<MainWindow> again = Start();
    EXPECT_EQ(again->geometry(), geometry);
    EXPECT_NEAR(Share(again->treeSplitter), 0.3, 0.01);
    EXPECT_NEAR(Share(again->messageSplitter), 0.55, 0.01);
    // The shares hold when the window grows.
    again->resize(again->width() * 5 / 4, again->height() * 5 / 4);
    QApplication::processEvents();
    EXPECT_NEAR(Share(again->treeSplitter), 0.3, 0.01);
    EXPECT_NEAR(Share(again->messageSplitter), 0.55, 0.01);
}

TEST_F(WindowPlaces, AStoredPlaceOffTheScreenOpensInsideIt) {
    const QRect usable = Usable();
    {
        std::unique_ptr<MainWindow> w = Start();
        // Left where part of it, the title bar included, is off the screen.
        w->setGeometry(usable.right() - 200, usable.top() - 40, 640, 480);
        QApplication::processEvents();
        ASSERT_FALSE(usable.contains(w->frameGeometry()));
        w->close();
    }
    std::unique_ptr<MainWindow> again = Start();
    ExpectInside(again.get());
    EXPECT_EQ(again->size(), QSize(640, 480));
}

TEST_F(WindowPlaces, TheComposerOpensOverTheMainWindowInsideTheScreen) {
    const QRect usable = Usable();
    std::unique_ptr<MainWindow> w = Start();
    // Larger than the composer, so that centred over it the composer lies inside the screen.
    w->setGeometry(usable.left() + 20, usable.top() + 30, usable.width() - 60,
                   usable.height() - 60);
    QApplication::processEvents();
    w->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "no place stored" : "a place off the screen stored");
        w->RunMessageCommand(MessageCommand::New);
        QPointer<Composer> c;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<Composer*>(top); found && found->isVisible())
                c = found;
        ASSERT_TRUE(c);
        QApplication::processEvents();
        ExpectCentredOver(c, w->frameGeometry());
        ExpectInside(c);
        // Left off the screen: the next composer still opens over the main window.
        c->setGeometry(usable.right() - 100, usable.bottom() - 100, 500, 400);
        ModalAnswerer answerer;
        answerer.Then([](QWidget* m) { AnswerBox(m, QMessageBox::Yes); });
        c->close();
        delete c.data();
    }
    EXPECT_FALSE(QSettings(QString::fromStdString(Home.PathOf("runel.ini")), QSettings::IniFormat)
                     .value(QStringLiteral("WritePlace/Geometry"))
                     .toByteArray()
                     .isEmpty());
}

TEST_F(WindowPlaces, TheDialogsOpenInsideTheScreen) {
    std::unique_ptr<MainWindow> w = Start();
    w->setGeometry(Usable().right() - 300, Usable().bottom() - 200, 640, 480);
    QApplication::processEvents();
    GeneralSetupDialog setup(w.get());
    FindDialog find(w.get());
    AreaPickerDialog picker(w.get());
    for (QDialog* d : std::initializer_list<QDialog*>{&setup, &find, &picker}) {
        d->show();
        QApplication::processEvents();
        ExpectInside(d);
        d->reject();
    }
}
