// The frame of the main window: the whole menu with its captions, separators and keys, the
// menu keys wherever the focus is, the caption rules and the way back from the tray.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

// One menu as lines: "caption" (with " [key]" when it has a shortcut), "-" for a separator,
// and the items of a submenu indented by two spaces after its caption.
void MenuLines(const QMenu* menu, const QString& indent, QStringList& out) {
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("-");
            continue;
        }
        QString line = indent + a->text();
        if (!a->shortcut().isEmpty())
            line += QStringLiteral(" [") + a->shortcut().toString() + u']';
        out << line;
        if (a->menu())
            MenuLines(a->menu(), indent + QStringLiteral("  "), out);
    }
}

QStringList MenuBarLines(const QMenuBar* bar) {
    QStringList out;
    for (const QAction* a : bar->actions()) {
        out << a->text();
        if (a->menu())
            MenuLines(a->menu(), QStringLiteral("  "), out);
    }
    return out;
}

class MainShell : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;

    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        Area* echo = Home.AddArea(kBaseFido, "Local Area", "LOCAL", {{"One"}, {"Two"}});
        user->AreaTree.push_back(AreaEntry(echo));
        user->AreaTree.push_back(FolderNode("Folder"));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
    }
    void TearDown() override { Window.reset(); }
};

TEST_F(MainShell, TheMenuBarHoldsEveryItemInItsPlace) {
    // Captions with their runs of blanks, separators and the keys the menu itself handles.
    const QStringList expected = {
        QStringLiteral("&Files"),
        QStringLiteral("  Attach file... [Alt+F]"),
        QStringLiteral("  -"),
        QStringLiteral("  E&xit [Alt+X]"),
        QStringLiteral("&View"),
        QStringLiteral("  &Toolbars"),
        QStringLiteral("    &Navigation [Ctrl+N]"),
        QStringLiteral("    &Information [Ctrl+I]"),
        QStringLiteral("  -"),
        QStringLiteral("  Hidden info [Ctrl+H]"),
        QStringLiteral("  Echo tree [Ctrl+T]"),
        QStringLiteral("  Subj list [Ctrl+L]"),
        QStringLiteral("  Collapse/Expand tree [Ctrl+E]"),
        QStringLiteral("  Full screen [Ctrl+F]"),
        QStringLiteral("&Messages"),
        QStringLiteral("  New                             Ins"),
        QStringLiteral("  Delete                          Del"),
        QStringLiteral("  Edit                              F2"),
        QStringLiteral("  -"),
        QStringLiteral("  Reply                           Q"),
        QStringLiteral("    Replay to sender                   R"),
        QStringLiteral("    Replay to recipient                C"),
        QStringLiteral("    -"),
        QStringLiteral("    Reply to Sender in Area        N"),
        QStringLiteral("    Reply to Recipien&t in Area     T"),
        QStringLiteral("  Forward                       M"),
        QStringLiteral("    Forward Message"),
        QStringLiteral("    Copy Message"),
        QStringLiteral("    Move Message"),
        QStringLiteral("  -"),
        QStringLiteral("  Write                           Alt+W"),
        QStringLiteral("  -"),
        QStringLiteral("  Print this message"),
        QStringLiteral("&Read"),
        QStringLiteral("  Next unread [Ctrl+U]"),
        QStringLiteral("  Mark area read"),
        QStringLiteral("  Mark all read"),
        QStringLiteral("  -"),
        QStringLiteral("  Threads"),
        QStringLiteral("  Threads by subject too"),
        QStringLiteral("  -"),
        QStringLiteral("  Search... [Ctrl+Shift+F]"),
        QStringLiteral("&Options"),
        QStringLiteral("  Select user [Alt+U]"),
        QStringLiteral("  Rescan bases [Alt+S]"),
        QStringLiteral("  Reset scaned"),
        QStringLiteral("  -"),
        QStringLiteral("  &General [Alt+G]"),
        QStringLiteral("  Address Book [Alt+B]"),
        QStringLiteral("&Help"),
        QStringLiteral("  About..."),
    };
    EXPECT_EQ(MenuBarLines(Window->menuBar()), expected);

    QStringList drops;
    MenuLines(Window->replyMenu, QString(), drops);
    MenuLines(Window->forwardMenu, QString(), drops);
    EXPECT_EQ(drops,
              QStringList({QStringLiteral("&Reply to Sender                     R"),
                           QStringLiteral("Reply to Re&cipient"), QStringLiteral("-"),
                           QStringLiteral("Reply to Se&nder in Area         N"),
                           QStringLiteral("Reply to Recipien&t in Area     T"),
                           QStringLiteral("&Forward Message"), QStringLiteral("&Copy Message"),
                           QStringLiteral("&Move Message")}));
    QStringList popup;
    MenuLines(Window->treeMenu, QString(), popup);
    EXPECT_EQ(popup, QStringList({QStringLiteral("Add folder [Ctrl+A]"),
                                  QStringLiteral("Delete folder [Ctrl+D]")}));
}

struct MenuKeyCase {
    const char* Focus; ///< object name of the widget that has the focus
    Qt::Key Key;
    const char* Action; ///< the toggle the key reaches
};

void PrintTo(const MenuKeyCase& c, std::ostream* os) {
    *os << c.Focus << " Ctrl+" << QKeySequence(c.Key).toString().toStdString() << " -> "
        << c.Action;
}

class MainShellKeys : public MainShell, public ::testing::WithParamInterface<MenuKeyCase> {};

// The view keys of the menu work from each pane, the read-only message view included.
TEST_P(MainShellKeys, MenuKeyReachesItsToggleFromEveryPane) {
    const MenuKeyCase& c = GetParam();
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Window->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    auto* focus = Window->findChild<QWidget*>(QString::fromLatin1(c.Focus));
    ASSERT_NE(focus, nullptr);
    focus->setFocus();
    QApplication::processEvents();
    auto* action = Window->findChild<QAction*>(QString::fromLatin1(c.Action));
    ASSERT_NE(action, nullptr);
    int fired = 0;
    QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
    QTest::keyClick(QApplication::focusWidget(), c.Key, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, MainShellKeys,
    ::testing::Values(MenuKeyCase{"messageView", Qt::Key_T, "treeZoomAction"},
                      MenuKeyCase{"messageView", Qt::Key_L, "listZoomAction"},
                      MenuKeyCase{"messageView", Qt::Key_H, "hiddenInfoAction"},
                      MenuKeyCase{"messageView", Qt::Key_F, "fullScreenAction"},
                      MenuKeyCase{"messageView", Qt::Key_E, "expandTreeAction"},
                      MenuKeyCase{"messageView", Qt::Key_N, "navigationToolbarAction"},
                      MenuKeyCase{"messageView", Qt::Key_I, "informationToolbarAction"},
                      MenuKeyCase{"subjectList", Qt::Key_T, "treeZoomAction"},
                      MenuKeyCase{"subjectList", Qt::Key_H, "hiddenInfoAction"},
                      MenuKeyCase{"subjectList", Qt::Key_F, "fullScreenAction"},
                      MenuKeyCase{"areaTree", Qt::Key_L, "listZoomAction"},
                      MenuKeyCase{"areaTree", Qt::Key_E, "expandTreeAction"},
                      MenuKeyCase{"areaTree", Qt::Key_A, "addFolderAction"}));

TEST_F(MainShell, TabAndF6GoFromPaneToPane) {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    AreaNode* area = CurrentUser->AreaTree[0].get();
    Window->areaTree->SelectNode(area);
    Window->areaTree->setFocus();
    QApplication::processEvents();
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        QWidget* Focus;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, Window->subjectList},
        {Qt::Key_Tab, Qt::NoModifier, Window->messageView},
        {Qt::Key_Tab, Qt::NoModifier, Window->areaTree},
        {Qt::Key_Backtab, Qt::ShiftModifier, Window->messageView},
        {Qt::Key_Backtab, Qt::ShiftModifier, Window->subjectList},
        {Qt::Key_F6, Qt::NoModifier, Window->messageView},
        {Qt::Key_F6, Qt::NoModifier, Window->areaTree},
        {Qt::Key_F6, Qt::NoModifier, Window->subjectList},
        {Qt::Key_F6, Qt::ShiftModifier, Window->areaTree},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QKeySequence(s.Key | s.Mods).toString().toStdString() + " to " +
                     s.Focus->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), s.Key, s.Mods);
        EXPECT_EQ(QApplication::focusWidget(), s.Focus);
    }
    // Walking through the tree opened nothing else.
    EXPECT_EQ(Window->areaTree->SelectedNode(), area);
    EXPECT_EQ(Window->OpenedArea(), area->Echo);

    // From a header field Tab goes to the first pane; in full screen only the view is left.
    Window->messageHeader->subjectField->setFocus();
    QTest::keyClick(Window->messageHeader->subjectField, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Window->areaTree);
    Window->FullScreenClick();
    ASSERT_TRUE(Window->messageView->hasFocus());
    QTest::keyClick(Window->messageView, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), Window->messageView);
}

struct CaptionCase {
    std::string Name;
    std::string Tag;
    std::string Caption; ///< CP1251
};

class MainShellCaption : public MainShell, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(MainShellCaption, AreaCaptionIsJoinedAsShortStrings) {
    Area* echo = CurrentUser->AreaTree[0]->Echo;
    echo->Name = GetParam().Name;
    echo->Tag = GetParam().Tag;
    Window->SetAreaCaption(CurrentUser->AreaTree[0].get());
    EXPECT_EQ(Window->windowTitle(), AnsiToQString(GetParam().Caption));
    EXPECT_EQ(Window->statusArea->text(), AnsiToQString(GetParam().Name));
    // A folder, or nothing, gives the idle caption and leaves the area panel as it was.
    Window->SetAreaCaption(CurrentUser->AreaTree[1].get());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Runel v0.15b forever"));
    EXPECT_EQ(Window->statusArea->text(), AnsiToQString(GetParam().Name));
    Window->SetAreaCaption(nullptr);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Runel v0.15b forever"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MainShellCaption,
    ::testing::Values(
        CaptionCase{"Local Area", "LOCAL", "Runel 0.15b    Name: Local Area -  Area: LOCAL"},
        CaptionCase{"", "", "Runel 0.15b    Name:  -  Area: "},
        CaptionCase{"\xD0\xF3\xF1\xF1\xEA\xE0\xFF", "RU.FIDO",
                    "Runel 0.15b    Name: \xD0\xF3\xF1\xF1\xEA\xE0\xFF -  Area: RU.FIDO"},
        // 21 + 226 + 3 = 250 characters up to the dash: " Area: " is cut after "Area" and
        // the tag no longer fits.
        CaptionCase{std::string(226, 'n'), "TAG",
                    "Runel 0.15b    Name: " + std::string(226, 'n') + " -  Area"},
        CaptionCase{std::string(255, 'n'), "TAG",
                    ("Runel 0.15b    Name: " + std::string(255, 'n')).substr(0, 255)}));

TEST_F(MainShell, BackFromTheTrayInTheStateItWasLeftIn) {
    Window->show();
    QApplication::processEvents();
    for (const bool maximised : {true, false}) {
        if (maximised)
            Window->showMaximized();
        else
            Window->showNormal();
        QApplication::processEvents();
        Window->setWindowState(Window->windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        emit Window->trayIcon->activated(QSystemTrayIcon::Trigger);
        QApplication::processEvents();
        EXPECT_FALSE(Window->isMinimized());
        EXPECT_EQ(Window->isMaximized(), maximised);
        EXPECT_TRUE(Window->isVisible());
        EXPECT_FALSE(Window->trayIcon->isVisible());
    }
}

} // namespace
