// What the main window's commands tell the user: the status bar names the area and the
// message after Move, Delete and Print, a find that finds nothing says so, the area picker is
// titled for its command, and the subject list's context menu offers the commands on the
// message under the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include <QContextMenuEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "ui/AreaPickerDialog.h"
#include "ui/AreaTreeView.h"
#include "ui/Composer.h"
#include "ui/FindDialog.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/SubjectList.h"

namespace fs = std::filesystem;

namespace {

using SubjectTexts = std::vector<std::string>;

// Builds the quoted form the status bar is expected to show. The subject is read as UTF-8, so
// "Fido 2" comes back between U+201C and U+201D, with nothing else added.
QString Quoted(const char* subject) {
    return QString::fromUtf8("\u201C") + QString::fromUtf8(subject) + QString::fromUtf8("\u201D");
}

// Numbers run from 1 while list rows run from 0, so row 1 of an area filled with Numbered("Fido",
// 3) is "Fido 2". The tests lean on the fixed parts too: the reply test expects the sender and
// recipient names, and the find test needs "words" to occur just once in a message.
std::vector<AreaTestMessage> Numbered(const std::string& prefix, int n) {
    std::vector<AreaTestMessage> msgs;
    for (int i = 1; i <= n; ++i) {
        AreaTestMessage m(prefix + " " + std::to_string(i), "Ann Sender", "Bob Reader",
                          {prefix + " text " + std::to_string(i), "Plain words here."});
        m.Attr = kAttrSent;
        msgs.push_back(m);
    }
    return msgs;
}

// Walks the application's top-level widgets and keeps the composers that are visible; a hidden one
// is not counted. The entries are QPointers, so an entry turns null if its window is deleted by
// other means while the list is held.
std::vector<QPointer<Composer>> OpenComposers() {
    std::vector<QPointer<Composer>> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Composer*>(w); c && c->isVisible())
            list.emplace_back(c);
    return list;
}

// Two local areas, FIDO (*.MSG, three messages) and SQUISH (Squish, two), in the folder
// "Mail"; the main window is shown on them. Modal windows nobody answers are noted and closed.
class MainReports : public ::testing::Test {
protected:
    // Declared before the window because members are destroyed in reverse order: the home outlives
    // the window and the watchdog.
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    std::unique_ptr<ModalWatchdog> Watchdog;

    // The profile, the areas and their messages are set up and saved before the main window is
    // constructed, so the window starts on a finished home. The tests then reach the same data
    // through CurrentUser.
    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        // With the question turned off, Delete runs straight through in the tests that queue no
        // answer for it. The test about declining turns it on again.
        user->ConfirmDelete = false;
        auto mail = FolderNode("Mail");
        // Each tuple gives the base type, the name, the tag and the number of messages. The base
        // type also picks the subject prefix: "Fido 1" to "Fido 3" go to the first area, "Sq 1"
        // and "Sq 2" to the second.
        for (const auto& [base, name, tag, n] :
             {std::tuple{kBaseFido, "Fido Area", "FIDO", 3},
              std::tuple{kBaseSquish, "Squish Area", "SQUISH", 2}}) {
            Area* echo = Home.AddArea(base, name, tag, {});
            echo->AreaType = kAreaLocal;
            for (const AreaTestMessage& m : Numbered(base == kBaseFido ? "Fido" : "Sq", n))
                TestHome::WriteMessage(*echo, m);
            mail->Children.push_back(AreaEntry(echo));
        }
        // The folder becomes entry 0 of the tree, with the areas as its children 0 and 1 in the
        // order of the loop above. Mail(), Fido() and Squish() find them by these positions, so a
        // change of order here has to be made there as well.
        user->AreaTree.push_back(std::move(mail));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Window->show();
        QApplication::processEvents();
        Window->areaTree->expandAll();
        Watchdog = std::make_unique<ModalWatchdog>();
    }
    // Composers go first, then the main window, and only then is the watchdog's list read, so a
    // dialog that comes up while the windows close is still noted. A dialog no test answered fails
    // the test here, with what was noted in the message.
    void TearDown() override {
        for (const QPointer<Composer>& c : OpenComposers())
            delete c.data();
        Window.reset();
        EXPECT_TRUE(Watchdog->Closed.isEmpty())
            << Watchdog->Closed.join(QStringLiteral(", ")).toStdString();
    }

    AreaNode* Mail() const { return CurrentUser->AreaTree[0].get(); }
    AreaNode* Fido() const { return Mail()->Children[0].get(); }
    AreaNode* Squish() const { return Mail()->Children[1].get(); }
    // The area has to be selected before the row, because the row counts within the list of the
    // area that is open.
    void Open(AreaNode* node, int row) {
        Window->areaTree->SelectNode(node);
        Window->subjectList->SelectRow(row);
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
    // carries on. The focus is set after the window is active, so that the next key goes to the
    // message text.
    void Reactivate() {
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Window->messageView->setFocus();
    }
    QString Status() const { return Window->statusBar()->currentMessage(); }
    // Reads the subjects from the model behind the list, in row order. It tells what the window
    // shows; Stored() tells what the message base holds, and the tests compare both where a
    // command must change the two together.
    SubjectTexts Listed() const {
        SubjectTexts out;
        for (int i = 0; i < Window->subjectList->Count(); ++i)
            out.push_back(Window->subjectList->Model()->MessageAt(i)->Subject);
        return out;
    }
    // Opens the base through a fresh Area that carries only the base type and the path, so the
    // answer does not lean on the other fields of the Area the window works with. The rescan and
    // the load come before the count is read.
    static SubjectTexts Stored(const Area& echo) {
        Area copy;
        copy.BaseType = echo.BaseType;
        copy.Path = echo.Path;
        MessageBase* base = GetBase(copy);
        base->Rescan();
        base->LoadAll(1);
        SubjectTexts out;
        for (int i = 0; i < base->Count(); ++i)
            out.push_back(base->GetMessage(i)->Subject);
        return out;
    }
    // The picker answered with `target`; its title is noted in `title`.
    static void Pick(ModalAnswerer& answerer, const AreaNode* target, QString* title) {
        // Only queues the answer, so it must be called before the command that opens the picker: a
        // modal dialog holds up the triggering call until it is closed. The lambda keeps the two
        // pointers, so the title string has to live until the dialog has been answered.
        answerer.Then([target, title](QWidget* w) {
            auto* picker = qobject_cast<AreaPickerDialog*>(w);
            ASSERT_NE(picker, nullptr) << w->metaObject()->className();
            *title = picker->windowTitle();
            // OK takes the node that is selected at that moment, so the selection comes first.
            picker->SelectNode(target);
            picker->okButton->click();
        });
    }
    // The Find dialog answered with `text` and OK.
    static void FindText(ModalAnswerer& answerer, const QString& text) {
        answerer.Then([text](QWidget* w) {
            ASSERT_NE(qobject_cast<FindDialog*>(w), nullptr) << w->metaObject()->className();
            QLineEdit* edit = Find<QComboBox>(w, "searchTextCombo")->lineEdit();
            // Typing replaces a selection, so whatever the field may already show, such as the
            // text of an earlier find, does not end up in front of the new text.
            edit->selectAll();
            QTest::keyClicks(edit, text);
            Find<QPushButton>(w, "okButton")->click();
        });
    }
    // Sends the event a right click would cause, with the centre of the row both in viewport and
    // in screen coordinates. It goes to the viewport, which is the widget under the mouse in an
    // item view. sendEvent returns after the event has been handled, so the menu can be looked up
    // by its object name at once.
    QMenu* PopUpContextMenuAt(int row) {
        QWidget* viewport = Window->subjectList->viewport();
        const QPoint pos =
            Window->subjectList->visualRect(Window->subjectList->Model()->index(row, 0)).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &e);
        auto* menu = Window->findChild<QMenu*>(QStringLiteral("subjectMenu"));
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // The caller may get null.
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // Compares the whole caption, ampersands included, so "&Delete" matches and "Delete" would
    // not. A caption that is not there records a failure and gives null, which Click() turns into
    // a failed assertion before it touches the item.
    static QAction* Item(QMenu* menu, const char* caption) {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromLatin1(caption))
                return a;
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }
    // Clicks the item of the shown menu as a user does.
    static void Click(QMenu* menu, QAction* item) {
        ASSERT_TRUE(menu->isVisible());
        ASSERT_TRUE(item && item->isEnabled()) << (item ? item->text().toStdString() : "");
        // actionGeometry gives the item's rectangle in the menu's own coordinates, which are the
        // ones mouseClick expects for that widget.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------
// The status bar after a command

TEST_F(MainReports, MoveAndDeleteNameTheMessageAndTheArea) {
    QString title;
    ModalAnswerer answerer;
    Open(Fido(), 1);
    Pick(answerer, Squish(), &title);
    Window->moveToAreaAction->trigger();
    // Zero pending answers shows that the picker really came up; had the command skipped it, the
    // queued answer would still be waiting.
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(Status(), Quoted("Fido 2") + QStringLiteral(" moved to SQUISH"));
    // Read back from the base: the moved message stands behind the two that were there.
    EXPECT_EQ(Stored(*Squish()->Echo), (SubjectTexts{"Sq 1", "Sq 2", "Fido 2"}));

    // Delete names the area it deleted from, not the one the last command went to.
    Window->statusBar()->clearMessage();
    // Row 0 here is "Sq 1". The moved "Fido 2" is now the last of three, so the delete leaves "Sq
    // 2" and "Fido 2".
    Open(Squish(), 0);
    Window->deleteMessageAction->trigger();
    EXPECT_EQ(Status(), Quoted("Sq 1") + QStringLiteral(" deleted from SQUISH"));
    EXPECT_EQ(Listed(), (SubjectTexts{"Sq 2", "Fido 2"}));

    // An area without a tag is named by its name.
    Fido()->Echo->Tag.clear();
    // The move took "Fido 2" away, so this area holds "Fido 1" and "Fido 3", and row 0 is "Fido
    // 1". The delete goes through the button this time, which must report just as the action does.
    Open(Fido(), 0);
    Window->deleteMessageButton->click();
    EXPECT_EQ(Status(), Quoted("Fido 1") + QStringLiteral(" deleted from Fido Area"));
}

TEST_F(MainReports, ADeleteTheUserDeclinesOrACancelledMoveReportsNothing) {
    CurrentUser->ConfirmDelete = true;
    Open(Fido(), 0);
    ModalAnswerer answerer;
    // Queued before the trigger, since the question box blocks it. The picker's answer is queued
    // only after this delete has returned, so each answer meets its own dialog.
    answerer.Then([](QWidget* m) { AnswerBox(m, QMessageBox::No); });
    Window->deleteMessageAction->trigger();
    answerer.Then([](QWidget* m) {
        ASSERT_NE(qobject_cast<AreaPickerDialog*>(m), nullptr);
        qobject_cast<AreaPickerDialog*>(m)->cancelButton->click();
    });
    Window->moveToAreaAction->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    // One check covers both commands: the bar was empty at the start, and neither the declined
    // delete nor the cancelled move may write to it.
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    EXPECT_EQ(Stored(*Fido()->Echo), (SubjectTexts{"Fido 1", "Fido 2", "Fido 3"}));
}

// ---------------------------------------------------------------------------------------
// The area picker's title

TEST_F(MainReports, TheAreaPickerIsTitledForItsCommand) {
    struct Case {
        MessageCommand Command;
        const char* Title;
    };
    const Case cases[] = {
        {MessageCommand::Forward, ">> Forward To Area:"},
        {MessageCommand::Copy, ">> Copy To Area:"},
        {MessageCommand::Move, ">> Move To Area:"},
        {MessageCommand::ReplyInArea, ">> Answer In Area:"},
    };
    // The answerer and the title are new in each round, so a picker that fails to appear leaves
    // the title empty and cannot pass on the title of the round before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        Open(Fido(), 0);
        ModalAnswerer answerer;
        QString title;
        answerer.Then([&title](QWidget* m) {
            auto* picker = qobject_cast<AreaPickerDialog*>(m);
            ASSERT_NE(picker, nullptr) << m->metaObject()->className();
            title = picker->windowTitle();
            // Cancelling ends the command at the picker. The messages stay where they are, and the
            // check after the loop sees that no composer was opened by Forward or by the reply.
            picker->cancelButton->click();
        });
        Window->RunMessageCommand(c.Command);
        EXPECT_EQ(answerer.Pending(), 0u);
        EXPECT_EQ(title, QString::fromLatin1(c.Title));
    }
    EXPECT_TRUE(OpenComposers().empty());
}

// ---------------------------------------------------------------------------------------
// Find in the message

TEST_F(MainReports, AFindThatFindsNothingSaysSoAndFindAgainToo) {
    // Keys and focus depend on the window being active, so this is waited for before the message
    // is opened and the view gets the focus.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Open(Fido(), 1);
    Window->messageView->setFocus();
    ModalAnswerer answerer;
    FindText(answerer, QStringLiteral("nowhere"));
    QTest::keyClick(Window->messageView, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(Status(), QString::fromUtf8("Text not found: \u201Cnowhere\u201D."));
    EXPECT_FALSE(Window->messageView->textCursor().hasSelection());

    // The next message has the same wording, so the old one is cleared first; otherwise the check
    // after F3 would pass without F3 doing anything.
    Window->statusBar()->clearMessage();
    // The platform gives the activation back to the main window only when asked.
    Reactivate();
    // No answer is queued for this key: F3 repeats the last text without asking, and a dialog here
    // would be caught by the watchdog.
    QTest::keyClick(Window->messageView, Qt::Key_F3);
    EXPECT_EQ(Status(), QString::fromUtf8("Text not found: \u201Cnowhere\u201D."));

    // A text that is there is selected, and nothing is said.
    Window->statusBar()->clearMessage();
    // The word stands in the second line of the test message, "Plain words here.", and nowhere
    // else in its text.
    FindText(answerer, QStringLiteral("words"));
    Window->findAction->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    EXPECT_EQ(Window->messageView->textCursor().selectedText(), QStringLiteral("words"));
    // Again from there: the only match lies behind, nothing further is found.
    Reactivate();
    // The search goes on from the selected match and does not start over at the top. If it
    // wrapped, it would find the same "words" again and the status bar would stay empty.
    QTest::keyClick(Window->messageView, Qt::Key_F3);
    EXPECT_EQ(Status(), QString::fromUtf8("Text not found: \u201Cwords\u201D."));
}

// ---------------------------------------------------------------------------------------
// The subject list's context menu

TEST_F(MainReports, TheContextMenuHoldsTheMessageCommandsInOrder) {
    // Starts on row 0 so that the right click on row 2 has to move the selection; on the same row
    // the check would prove nothing.
    Open(Fido(), 0);
    QMenu* menu = PopUpContextMenuAt(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The row under the mouse is the one the commands act on.
    EXPECT_EQ(Window->subjectList->SelectedRow(), 2);
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QStringLiteral("Fido 3"));
    QStringList items;
    for (const QAction* a : menu->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (!a->isSeparator()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    }
    EXPECT_EQ(items, (QStringList{
                         QStringLiteral("&Reply to Sender"), QStringLiteral("Reply to Re&cipient"),
                         QStringLiteral("&Forward Message"), QStringLiteral("-"),
                         QStringLiteral("&Copy to Area..."), QStringLiteral("M&ove to Area..."),
                         QStringLiteral("&Write to File..."), QStringLiteral("Print this message"),
                         QStringLiteral("-"), QStringLiteral("&Delete")}));
    // Hidden here so that a visible menu further down can only come from the second event.
    menu->hide();

    // Below the last row there is no message: no menu.
    const QPoint below(5, Window->subjectList->viewport()->height() - 2);
    ASSERT_FALSE(Window->subjectList->indexAt(below).isValid());
    QContextMenuEvent e(QContextMenuEvent::Mouse, below,
                        Window->subjectList->viewport()->mapToGlobal(below));
    QApplication::sendEvent(Window->subjectList->viewport(), &e);
    EXPECT_FALSE(menu->isVisible());
    // A right click on empty space also leaves the selection alone.
    EXPECT_EQ(Window->subjectList->SelectedRow(), 2);
}

TEST_F(MainReports, TheContextMenuCopiesMovesAndDeletesTheMessageUnderTheMouse) {
    Open(Fido(), 0);
    ModalAnswerer answerer;
    QString title;

    QMenu* menu = PopUpContextMenuAt(1);
    Pick(answerer, Squish(), &title);
    Click(menu, Item(menu, "&Copy to Area..."));
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(title, QStringLiteral(">> Copy To Area:"));
    EXPECT_EQ(Status(), Quoted("Fido 2") + QStringLiteral(" copied to SQUISH"));
    EXPECT_EQ(Stored(*Squish()->Echo), (SubjectTexts{"Sq 1", "Sq 2", "Fido 2"}));
    // A copy leaves the source list as it was, unlike the move that follows.
    EXPECT_EQ(Listed(), (SubjectTexts{"Fido 1", "Fido 2", "Fido 3"}));

    // The copy took nothing out, so row 2 is still "Fido 3". The menu is opened anew for each
    // command, as its items act on the row it was opened over.
    menu = PopUpContextMenuAt(2);
    Pick(answerer, Squish(), &title);
    Click(menu, Item(menu, "M&ove to Area..."));
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(title, QStringLiteral(">> Move To Area:"));
    EXPECT_EQ(Status(), Quoted("Fido 3") + QStringLiteral(" moved to SQUISH"));
    EXPECT_EQ(Stored(*Squish()->Echo), (SubjectTexts{"Sq 1", "Sq 2", "Fido 2", "Fido 3"}));
    EXPECT_EQ(Listed(), (SubjectTexts{"Fido 1", "Fido 2"}));

    menu = PopUpContextMenuAt(0);
    Click(menu, Item(menu, "&Delete"));
    EXPECT_EQ(Status(), Quoted("Fido 1") + QStringLiteral(" deleted from FIDO"));
    // From three messages the move took "Fido 3" and this delete "Fido 1", so one is left, both in
    // the list and in the base.
    EXPECT_EQ(Listed(), (SubjectTexts{"Fido 2"}));
    EXPECT_EQ(Stored(*Fido()->Echo), (SubjectTexts{"Fido 2"}));
}

TEST_F(MainReports, TheContextMenuRepliesForwardsAndWritesTheMessageUnderTheMouse) {
    Open(Fido(), 0);
    // ToName is what the composer must show as the recipient, or null to leave that unchecked.
    // Picker says whether the command asks for an area before it opens the composer.
    struct Case {
        const char* Item;
        const char* ToName;
        bool Picker;
    };
    const Case cases[] = {
        {"&Reply to Sender", "Ann Sender", false},
        {"Reply to Re&cipient", "Bob Reader", false},
        {"&Forward Message", nullptr, true}, // the recipient is the user's to fill in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        QMenu* menu = PopUpContextMenuAt(1);
        ModalAnswerer answerer;
        QString title;
        // An answer is queued only where a picker is due. A reply that asked for an area would
        // find no answer, and the pending count alone would not show it, but the watchdog would.
        if (c.Picker)
            Pick(answerer, Squish(), &title);
        Click(menu, Item(menu, c.Item));
        EXPECT_EQ(answerer.Pending(), 0u);
        if (c.Picker) {
            EXPECT_EQ(title, QStringLiteral(">> Forward To Area:"));
        }
        const std::vector<QPointer<Composer>> open = OpenComposers();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]->subjectEdit->text(), QStringLiteral("Fido 2"));
        if (c.ToName) {
            EXPECT_EQ(open[0]->recipientNameEdit->text(), QString::fromLatin1(c.ToName));
        }
        // A forward is written in the picked area.
        EXPECT_EQ(open[0]->windowTitle().startsWith(QStringLiteral("Forward message to area ")),
                  c.Picker)
            << open[0]->windowTitle().toStdString();
        // Closed before the next round, which again expects exactly one open composer. The title
        // check above works both ways: a reply must not carry the forward title.
        delete open[0].data();
    }

    // Write to File saves the message under the mouse.
    const std::string path = Home.PathOf("written.txt");
    QMenu* menu = PopUpContextMenuAt(2);
    ModalAnswerer answerer;
    answerer.Then([&path](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        ASSERT_NE(d, nullptr) << m->metaObject()->className();
        d->selectFile(QString::fromStdString(path));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // The direct connection runs it at once, within the answer.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
    Click(menu, Item(menu, "&Write to File..."));
    EXPECT_EQ(answerer.Pending(), 0u);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Row 2 is "Fido 3", whose text begins with "Fido text 3"; the number tells its file from that
    // of another message.
    EXPECT_NE(text.find("Fido text 3"), std::string::npos) << text;
}

TEST_F(MainReports, PrintFromTheContextMenuAsksForThePrinterAndNamesTheMessage) {
    Open(Fido(), 0);
    // Cancelled: nothing is printed or said.
    QMenu* menu = PopUpContextMenuAt(1);
    ModalAnswerer answerer;
    QString title;
    // The title is noted before the dialog is rejected, so the cancelled run also checks how the
    // dialog is named.
    answerer.Then([&title](QWidget* m) {
        auto* d = qobject_cast<QPrintDialog*>(m);
        ASSERT_NE(d, nullptr) << m->metaObject()->className();
        title = d->windowTitle();
        d->reject();
    });
    Click(menu, Item(menu, "Print this message"));
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(title, QStringLiteral("Print this message"));
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();

    // To a PDF file: the file holds a PDF and the status bar names the message.
    const QString pdf = QString::fromStdString(Home.PathOf("printed.pdf"));
    menu = PopUpContextMenuAt(2);
    // The same answerer serves a second time, as its first answer has been used up. The path is
    // captured by reference and lives until the end of the test.
    answerer.Then([&pdf](QWidget* m) {
        auto* d = qobject_cast<QPrintDialog*>(m);
        ASSERT_NE(d, nullptr) << m->metaObject()->className();
        // The dialog's own printer list and file field (Qt's names for them).
        auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(printers && file);
        // findText gives -1 when the list has no such entry; the assertion stops there instead of
        // choosing no printer at all.
        const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
        ASSERT_GE(toFile, 0);
        printers->setCurrentIndex(toFile);
        file->setText(pdf);
        d->accept();
    });
    Click(menu, Item(menu, "Print this message"));
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(Status(), Quoted("Fido 3") + QStringLiteral(" printed"));
    std::ifstream in(pdf.toStdString(), std::ios::binary);
    // The buffer starts out as five zero bytes, so a file that is missing or too short cannot pass
    // for one that begins with "%PDF-".
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}
