// Layout modes of the main window: tree zoom, list zoom, full screen, toolbar toggles and the
// proportions they restore.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "ui/AreaTreeView.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/SubjectList.h"

namespace {

// Checks the window's layout against sizes read from the live widgets, so no test assumes fixed
// pixel values. A fresh home with one user is saved before each test, and then the window is
// built, shown and given a layout of its own. The tests run menu actions or call the click
// handlers directly and compare the mode, the check marks and the sizes before and after. The
// window has to be shown and its events processed before measuring, since widgets have no final
// geometry until then.
class MainLayout : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;

    void SetUp() override {
        Home.AddUser("Point Operator", 1);
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Window->resize(900, 700);
        Window->show();
        QApplication::processEvents();
        // A layout of the user's own, not one of the zoom proportions.
        Window->treeSplitter->setSizes({211, 900});
        // The sizes act as weights: 211 + 900 is more than a 900 wide window holds, so the
        // splitter scales them down. The tests therefore measure the result instead of expecting
        // 211 or 190.
        Window->messageSplitter->setSizes({190, 700});
        QApplication::processEvents();
    }
    // The window goes while the home it was built over still exists.
    void TearDown() override { Window.reset(); }

    int TreeWidth() const { return Window->areaTree->width(); }
    int PanelHeight() const { return Window->upperPane->height(); }
    int ClientWidth() const { return Window->centralWidget()->width(); }
    int ClientHeight() const { return Window->centralWidget()->height(); }
};

TEST_F(MainLayout, TreeZoomTwiceRestoresTheProportions) {
    const int tree = TreeWidth(), panel = PanelHeight();
    Window->treeZoomAction->trigger();
    EXPECT_EQ(Window->ZoomMode, 1);
    EXPECT_TRUE(Window->treeZoomAction->isChecked());
    EXPECT_FALSE(Window->treeZoomAction->icon().isNull()); // the tick image
    EXPECT_EQ(TreeWidth(), ClientWidth() / 2);
    // Multiplied before dividing, as the rounding matters: a height of 698 gives 523, while 698 /
    // 4 * 3 would give 522.
    EXPECT_EQ(PanelHeight(), ClientHeight() * 3 / 4);
    Window->treeZoomAction->trigger();
    EXPECT_EQ(Window->ZoomMode, 0);
    EXPECT_FALSE(Window->treeZoomAction->isChecked());
    EXPECT_TRUE(Window->treeZoomAction->icon().isNull());
    // Going back through splitter proportions may round, so one pixel either way is accepted.
    EXPECT_LE(std::abs(TreeWidth() - tree), 1);
    EXPECT_LE(std::abs(PanelHeight() - panel), 1);
    // A widget has the focus only in an active window, and a test display may never activate this
    // one.
    EXPECT_TRUE(Window->messageView->hasFocus() || !Window->isActiveWindow());
}

TEST_F(MainLayout, SwitchingZoomsKeepsTheFirstSavedProportions) {
    const int tree = TreeWidth(), panel = PanelHeight();
    Window->treeZoomAction->trigger();
    // Goes from one zoom straight to the other. If this step saved the sizes again, leaving the
    // list zoom would bring back half the client width instead of the user's layout.
    Window->listZoomAction->trigger();
    EXPECT_EQ(Window->ZoomMode, 2);
    EXPECT_FALSE(Window->treeZoomAction->isChecked());
    EXPECT_TRUE(Window->listZoomAction->isChecked());
    EXPECT_EQ(TreeWidth(), ClientWidth() / 4);
    Window->ListZoomClick(); // the same toggle as the menu item
    EXPECT_EQ(Window->ZoomMode, 0);
    EXPECT_LE(std::abs(TreeWidth() - tree), 1);
    EXPECT_LE(std::abs(PanelHeight() - panel), 1);
}

TEST_F(MainLayout, TreeZoomLeavesFullScreenAndReturnsToIt) {
    Window->fullScreenAction->trigger();
    // isHidden() tells that the pane itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(Window->upperPane->isHidden());
    EXPECT_TRUE(Window->fullScreenAction->isChecked());
    Window->treeZoomAction->trigger();
    EXPECT_FALSE(Window->upperPane->isHidden());
    EXPECT_FALSE(Window->fullScreenAction->isChecked());
    EXPECT_EQ(Window->ZoomMode, 1);
    // The zoom needs the upper pane, so it ends full screen and remembers that here. The second
    // trigger reads it back and hides the pane again.
    EXPECT_TRUE(Window->WasFullScreen);
    Window->treeZoomAction->trigger();
    EXPECT_EQ(Window->ZoomMode, 0);
    EXPECT_TRUE(Window->upperPane->isHidden());
    EXPECT_TRUE(Window->fullScreenAction->isChecked());
    Window->fullScreenAction->trigger();
    EXPECT_FALSE(Window->upperPane->isHidden());
}

TEST_F(MainLayout, ToolbarTogglesAndTheCloseButton) {
    EXPECT_TRUE(Window->navigationToolbarAction->isChecked());
    EXPECT_TRUE(Window->informationToolbarAction->isChecked());
    Window->informationToolbarAction->trigger();
    EXPECT_TRUE(Window->informationToolbar->isHidden());
    Window->informationToolbarAction->trigger();
    EXPECT_FALSE(Window->informationToolbar->isHidden());
    // Closing the bar must also clear the check mark. A trigger flips the mark, so with a stale
    // one the next trigger would uncheck the action and leave the bar hidden.
    Window->NavigationToolbarClose();
    EXPECT_TRUE(Window->navigationToolbar->isHidden());
    EXPECT_FALSE(Window->navigationToolbarAction->isChecked());
    Window->navigationToolbarAction->trigger();
    EXPECT_FALSE(Window->navigationToolbar->isHidden());
    EXPECT_TRUE(Window->navigationToolbarAction->isChecked());
}

TEST_F(MainLayout, MenusCarryTheirCaptionsAndPendingCommandsAreDisabled) {
    EXPECT_EQ(Window->newMessageAction->text(),
              QStringLiteral("New                             Ins"));
    EXPECT_EQ(Window->writeToFileAction->text(),
              QStringLiteral("Write                           Alt+W"));
    EXPECT_EQ(Window->resetScannedAction->text(), QStringLiteral("Reset scanned"));
    EXPECT_EQ(Window->exitAction->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Q")),
                                   QKeySequence(QStringLiteral("Alt+X"))}));
    EXPECT_FALSE(Window->printMessageAction->isEnabled());
    // The setup windows are there; the file attach waits for a netmail outbound area.
    EXPECT_TRUE(Window->generalSetupAction->isEnabled());
    // The expected value comes from the same globals, so the check holds with or without an
    // outbound area.
    EXPECT_EQ(Window->attachFileAction->isEnabled(), NetmailOut != nullptr && CurrentUser);
    // Delete and Write act on the bases and files.
    EXPECT_TRUE(Window->deleteMessageAction->isEnabled());
    EXPECT_TRUE(Window->writeToFileAction->isEnabled());
    // The writing commands open composers.
    EXPECT_TRUE(Window->newMessageAction->isEnabled());
    EXPECT_TRUE(Window->editMessageAction->isEnabled());
    EXPECT_TRUE(Window->addressBookAction->isEnabled());
    EXPECT_FALSE(Window->printButton->isEnabled());
    EXPECT_EQ(Window->deleteMessageButton->toolTip(),
              QStringLiteral("Delete selected message          (Del)"));
}

TEST_F(MainLayout, GeneralOpensTheSetupAndTheWindowIsRebuiltAfterIt) {
    ModalAnswerer answers;
    QString caption;
    // The answer is queued first because the trigger below does not return while the setup is
    // open. The caption is copied inside, while the window still exists.
    answers.Then([&](QWidget* w) {
        caption = w->windowTitle();
        w->close();
    });
    Window->generalSetupAction->trigger();
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(caption, QStringLiteral("Runel General Setup"));
    EXPECT_NE(CurrentUser, nullptr);
}

TEST_F(MainLayout, AttachFileOpensTheAttachDialogOnlyWithANetmailOutbound) {
    ModalWatchdog watchdog;
    NetmailOut.reset();
    // NetmailOut was changed without the window's knowledge, so the command states are worked out
    // again by hand, here and after the area is set.
    Window->UpdateCommandStates();
    // Nothing to attach into: the commands are disabled, and run anyway they open no window.
    EXPECT_FALSE(Window->attachFileAction->isEnabled());
    EXPECT_FALSE(Window->attachFileButton->isEnabled());
    Window->AttachFileClick();
    ModalAnswerer answers;
    QString name;
    answers.Then([&](QWidget* w) {
        name = w->objectName();
        w->close();
    });
    NetmailOut = std::make_unique<Area>();
    // An area object is enough to enable the commands; its folder need not exist.
    NetmailOut->Path = "/nonexistent/netmail/";
    Window->UpdateCommandStates();
    EXPECT_TRUE(Window->attachFileButton->isEnabled());
    Window->attachFileButton->click();
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(name, QStringLiteral("fileAttachDialog"));
    // NetmailOut is global, so the area must not stay behind for the next test.
    NetmailOut.reset();
}

} // namespace
