// The frame of the main window: the whole menu with its captions, separators and keys, the
// menu keys wherever the focus is, the caption rules and the way back from the tray.
#include <algorithm>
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
#include "model/Charset.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

// One menu as lines: "caption" (with " [key]" when it has a shortcut), "-" for a separator,
// and the items of a submenu indented by two spaces after its caption.
void MenuLines(const QMenu* menu, const QString& indent, QStringList& out) {
    // Goes depth first: the caption of a submenu is written, then its items two blanks deeper,
    // then the rest of the menu. The recursion adds to the same list, so the order of the lines is
    // the order on the screen.
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("-");
            continue;
        }
        // The text is taken as it is, with its ampersands and runs of blanks, so a changed
        // mnemonic or one blank more shows up as a difference.
        QString line = indent + a->text();
        // Only a real shortcut is put in brackets, as in "E&xit [Ctrl+Q]". A key that is merely
        // written into the caption, as in "New ... Ins", stays part of the text and gets no
        // brackets.
        if (!a->shortcut().isEmpty())
            line += QStringLiteral(" [") + a->shortcut().toString() + u']';
        out << line;
        if (a->menu())
            MenuLines(a->menu(), indent + QStringLiteral("  "), out);
    }
}

// The captions on the bar itself stand without indent and their items start at two blanks, so an
// item of a submenu has four.
QStringList MenuBarLines(const QMenuBar* bar) {
    QStringList out;
    for (const QAction* a : bar->actions()) {
        out << a->text();
        if (a->menu())
            MenuLines(a->menu(), QStringLiteral("  "), out);
    }
    return out;
}

// The window is built but not shown; tests that need focus, keys or window states show it
// themselves. Tree entry 0 is the area and entry 1 the folder, and the tests pick them by these
// positions.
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
    // The window is destroyed here, while the home it works on still exists.
    void TearDown() override { Window.reset(); }
};

TEST_F(MainShell, TheMenuBarHoldsEveryItemInItsPlace) {
    // Captions with their runs of blanks, separators and the keys the menu itself handles.
    QStringList charsets = {QStringLiteral("  -"), QStringLiteral("  Charset"),
                            QStringLiteral("    Automatic"), QStringLiteral("    -")};
    // The names come from the model's own list, so a charset added there is expected in the menu
    // without a change here.
    for (const std::string& name : KnownCharsets())
        charsets << QStringLiteral("    ") + QString::fromStdString(name);
    QStringList expected = {
        QStringLiteral("&Files"),
        // Alt+F opens this menu: the item has no key of its own; Ctrl+Q quits.
        QStringLiteral("  Attach file..."),
        QStringLiteral("  -"),
        QStringLiteral("  E&xit [Ctrl+Q]"),
        QStringLiteral("&View"),
        QStringLiteral("  &Toolbars"),
        QStringLiteral("    &Navigation [Ctrl+N]"),
        QStringLiteral("    &Information [Ctrl+I]"),
        QStringLiteral("  -"),
        QStringLiteral("  Hidden info [Ctrl+H]"),
        QStringLiteral("  Echo tree [Ctrl+T]"),
        QStringLiteral("  Subj list [Ctrl+L]"),
        QStringLiteral("  Collapse/Expand tree [Ctrl+E]"),
        QStringLiteral("  Full screen [F11]"),
        QStringLiteral("  -"),
        QStringLiteral("  &Find... [Ctrl+F]"),
        QStringLiteral("  Find &again [F3]"),
        QStringLiteral("&Messages"),
        QStringLiteral("  New                             Ins"),
        QStringLiteral("  Delete                          Del"),
        QStringLiteral("  Edit                              F2"),
        QStringLiteral("  -"),
        QStringLiteral("  Reply                           Q"),
        QStringLiteral("    Reply to Sender                    R"),
        QStringLiteral("    Reply to Recipient                 C"),
        QStringLiteral("    -"),
        QStringLiteral("    Reply to Sender in Area        N"),
        QStringLiteral("    Reply to Recipien&t in Area     T"),
        QStringLiteral("  Forward                       M"),
        QStringLiteral("    Forward Message"),
        QStringLiteral("    Copy Message"),
        QStringLiteral("    Move Message"),
        QStringLiteral("  &Copy to Area..."),
        QStringLiteral("  M&ove to Area..."),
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
        QStringLiteral("  Reset scanned"),
        QStringLiteral("  -"),
        QStringLiteral("  &General [Alt+G]"),
        QStringLiteral("  Address Book [Alt+B]"),
        QStringLiteral("&Help"),
        QStringLiteral("  About..."),
    };
    // The Charset submenu stands after Full screen, before the separator of the find items.
    const qsizetype at = expected.indexOf(QStringLiteral("  &Find... [Ctrl+F]")) - 1;
    // Makes room with empty strings and then copies the charset lines over them. The find item is
    // entry 15 of the list, so "at" is 14, the separator before it. With n charset names 4 + n
    // lines go in, and that separator moves to 18 + n. The inserted block brings a separator of
    // its own to stand after Full screen.
    expected.insert(at, charsets.size(), QString());
    std::copy(charsets.begin(), charsets.end(), expected.begin() + at);
    EXPECT_EQ(MenuBarLines(Window->menuBar()), expected);

    // The lines of both drop-down menus are gathered in one list, reply first and forward after
    // it, so one comparison covers the two. None of them has brackets: the letters at the ends of
    // the captions are plain text there.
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
    // The tree's menu does carry real shortcuts, so its lines have the keys in brackets.
    MenuLines(Window->treeMenu, QString(), popup);
    EXPECT_EQ(popup, QStringList({QStringLiteral("Add folder [Ctrl+A]"),
                                  QStringLiteral("Delete folder [Ctrl+D]")}));
}

// Focus and Action are object names that the test looks up below the main window, so renaming a
// widget or an action there breaks the rows of the table.
struct MenuKeyCase {
    const char* Focus; ///< object name of the widget that has the focus
    Qt::Key Key;
    const char* Action; ///< the toggle the key reaches
};

// GoogleTest calls this to print the parameter of a case. It is found through the type of its
// argument and so has to stay in the same namespace as MenuKeyCase.
void PrintTo(const MenuKeyCase& c, std::ostream* os) {
    *os << c.Focus << " Ctrl+" << QKeySequence(c.Key).toString().toStdString() << " -> "
        << c.Action;
}

class MainShellKeys : public MainShell, public ::testing::WithParamInterface<MenuKeyCase> {};

// The view keys of the menu work from each pane, the read-only message view included.
TEST_P(MainShellKeys, MenuKeyReachesItsToggleFromEveryPane) {
    const MenuKeyCase& c = GetParam();
    // Shortcuts are matched only in an active window, so the test shows it, asks for activation
    // and waits for it before a key is sent.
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
    // The test counts the action's signal and does not look at what the action changes, so one
    // test body serves toggles, Exit and Add folder alike.
    int fired = 0;
    QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
    // The key goes to the widget that really has the focus, not to the pane looked up above, so it
    // takes the way a key pressed by the user would.
    QTest::keyClick(QApplication::focusWidget(), c.Key, Qt::ControlModifier);
    // Exactly one: 0 would mean that the pane kept the key for itself or that nothing answered it,
    // 2 that it was handled twice.
    EXPECT_EQ(fired, 1);
}

// The message view is tried with seven keys, the list and the tree with three each. Ctrl+A is
// tried only from the tree.
INSTANTIATE_TEST_SUITE_P(
    Panes, MainShellKeys,
    ::testing::Values(MenuKeyCase{"messageView", Qt::Key_T, "treeZoomAction"},
                      MenuKeyCase{"messageView", Qt::Key_L, "listZoomAction"},
                      MenuKeyCase{"messageView", Qt::Key_H, "hiddenInfoAction"},
                      MenuKeyCase{"messageView", Qt::Key_Q, "exitAction"},
                      MenuKeyCase{"messageView", Qt::Key_E, "expandTreeAction"},
                      MenuKeyCase{"messageView", Qt::Key_N, "navigationToolbarAction"},
                      MenuKeyCase{"messageView", Qt::Key_I, "informationToolbarAction"},
                      MenuKeyCase{"subjectList", Qt::Key_T, "treeZoomAction"},
                      MenuKeyCase{"subjectList", Qt::Key_H, "hiddenInfoAction"},
                      MenuKeyCase{"subjectList", Qt::Key_Q, "exitAction"},
                      MenuKeyCase{"areaTree", Qt::Key_L, "listZoomAction"},
                      MenuKeyCase{"areaTree", Qt::Key_E, "expandTreeAction"},
                      MenuKeyCase{"areaTree", Qt::Key_A, "addFolderAction"}));

TEST_F(MainShell, TabAndF6GoFromPaneToPane) {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    AreaNode* area = CurrentUser->AreaTree[0].get();
    Window->areaTree->SelectNode(area);
    // The walk begins in the tree, and the first step below counts on that.
    Window->areaTree->setFocus();
    QApplication::processEvents();
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        QWidget* Focus;
    };
    // The steps form a chain in which each starts where the last one ended. Tab runs tree, list,
    // view and back to the tree; Shift+Tab runs the other way and ends in the list. From there F6
    // goes to the view, the tree and the list, and Shift+F6 steps back to the tree. Moving one row
    // changes what the rows after it must expect.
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
        // Puts the key and the wanted pane into a failure message, since the rows share one check.
        SCOPED_TRACE(QKeySequence(s.Key | s.Mods).toString().toStdString() + " to " +
                     s.Focus->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), s.Key, s.Mods);
        EXPECT_EQ(QApplication::focusWidget(), s.Focus);
    }
    // Walking through the tree opened nothing else.
    EXPECT_EQ(Window->areaTree->SelectedNode(), area);
    // Passing through the tree with the keys must not change the open area either.
    EXPECT_EQ(Window->OpenedArea(), area->Echo);

    // From a header field Tab goes to the first pane; in full screen only the view is left.
    Window->messageHeader->subjectField->setFocus();
    // The header field is not a stop in the round above, yet Tab must lead from it back into the
    // panes.
    QTest::keyClick(Window->messageHeader->subjectField, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Window->areaTree);
    Window->FullScreenClick();
    ASSERT_TRUE(Window->messageView->hasFocus());
    // Both keys are sent before the focus is checked once: with the other panes gone, Tab and F6
    // have nowhere else to go.
    QTest::keyClick(Window->messageView, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), Window->messageView);
}

// Name and Tag are set on the area; Caption is the whole window title that must follow from them.
struct CaptionCase {
    std::string Name;
    std::string Tag;
    std::string Caption; ///< UTF-8
};

class MainShellCaption : public MainShell, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(MainShellCaption, AreaCaptionIsJoinedAsShortStrings) {
    // The fields are changed in memory and the caption is then asked for directly, so no case
    // needs a window of its own built around its names.
    Area* echo = CurrentUser->AreaTree[0]->Echo;
    echo->Name = GetParam().Name;
    echo->Tag = GetParam().Tag;
    Window->SetAreaCaption(CurrentUser->AreaTree[0].get());
    EXPECT_EQ(Window->windowTitle(), Utf8ToQString(GetParam().Caption));
    // The panel shows the name even where the title uses the tag: with "Local Area" and "LOCAL"
    // the title starts with LOCAL and the panel reads Local Area.
    EXPECT_EQ(Window->statusArea->text(), Utf8ToQString(GetParam().Name));
    // A folder, or nothing, gives the idle caption and leaves the area panel as it was.
    Window->SetAreaCaption(CurrentUser->AreaTree[1].get());
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Runel"));
    EXPECT_EQ(Window->statusArea->text(), Utf8ToQString(GetParam().Name));
    // A null node is allowed and is treated as a folder is.
    Window->SetAreaCaption(nullptr);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Runel"));
}

// The title is the tag, or the name if the tag is empty, then a dash and the program's name. With
// both empty the dash goes too and the program's name stands alone. The Cyrillic cases check that
// the UTF-8 text gets into the title unharmed, once beside a tag and once in place of it.
INSTANTIATE_TEST_SUITE_P(
    Names, MainShellCaption,
    ::testing::Values(
        CaptionCase{"Local Area", "LOCAL", "LOCAL \u2014 Runel"},
        CaptionCase{"", "", "Runel"},
        // No tag: the name stands for the area.
        CaptionCase{"Local Area", "", "Local Area \u2014 Runel"},
        CaptionCase{"\u0420\u0443\u0441\u0441\u043a\u0430\u044f", "RU.FIDO", "RU.FIDO \u2014 Runel"},
        CaptionCase{"\u0420\u0443\u0441\u0441\u043a\u0430\u044f", "",
                    "\u0420\u0443\u0441\u0441\u043a\u0430\u044f \u2014 Runel"}));

TEST_F(MainShell, BackFromTheTrayInTheStateItWasLeftIn) {
    Window->show();
    QApplication::processEvents();
    // Maximised comes first, so the second round also shows that a normal window does not come
    // back in the state of the round before.
    for (const bool maximised : {true, false}) {
        if (maximised)
            Window->showMaximized();
        else
            Window->showNormal();
        QApplication::processEvents();
        // The minimised flag is added to the present state, not put in its place, so a maximised
        // window keeps its maximised flag while it is minimised. That flag is what the way back
        // has to respect.
        Window->setWindowState(Window->windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
        // Emits the icon's signal directly, as a click on it would, so the test needs no real
        // click in a system tray.
        emit Window->trayIcon->activated(QSystemTrayIcon::Trigger);
        QApplication::processEvents();
        EXPECT_FALSE(Window->isMinimized());
        EXPECT_EQ(Window->isMaximized(), maximised);
        EXPECT_TRUE(Window->isVisible());
        // Once the window is back, the icon must be gone again.
        EXPECT_FALSE(Window->trayIcon->isVisible());
    }
}

} // namespace
