// The composer window driven through the main window's writing commands: new messages in
// both base kinds, replies, recipient completion, Cancel and editing a stored message.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "addressbook/Contact.h"
#include "compose/ComposerRules.h"
#include "compose/Drafts.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"
#include "ui/AddressBookWindow.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/FindDialog.h"
#include "ui/GeneralSetupDialog.h"
#include "ui/AttributesDialog.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"
#include "ui/AreaPickerDialog.h"
#include "ui/Composer.h"

namespace {

// The stored messages share this line. The \x01 and "MSGID: " take 8 bytes, so kMsgId + 8 is the
// bare id "2:5020/1 0000000a" that a REPLY line must repeat.
const char* const kMsgId = "\x01MSGID: 2:5020/1 0000000a";

// Two stations of net 5020 have the same sysop, so one name leads to two addresses, 2:5020/150 and
// 2:5020/151. The order matters: the completion test expects the later one to be picked.
const char* const kNodelist = "Zone,2,Zone_2,Europe,Z,1\r\n"
                              "Region,50,Russia,Moscow,R,1\r\n"
                              "Host,5020,Moscow_Net,Moscow,H,1\r\n"
                              ",150,Moscow_Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM\r\n"
                              ",151,Other,Tver,Ivan_Petrov,-Unpublished-,300,\r\n";

// Visible windows only: a composer that has closed but still waits for its deferred delete is not
// counted as open.
std::vector<Composer*> Composers() {
    std::vector<Composer*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Composer*>(w); c && c->isVisible())
            list.push_back(c);
    return list;
}

int ComposerCount() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Composer*>(w) && w->isVisible())
            ++n;
    return n;
}

// An action that notes a message box's text and answers it with `button`.
ModalAnswerer::ActionCase Answer(QString* text, QMessageBox::StandardButton button) {
    // Captures by value, so the lambda holds a copy of the pointer. The QString behind it must
    // outlive the moment the box is answered.
    return [=](QWidget* w) { *text = AnswerBox(w, button); };
}

// processEvents() alone leaves deferred deletes pending, so they are sent explicitly first. Tests
// call this after a send or close and before they check that the QPointer to the composer has
// become null.
void FlushDeletes() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

/// The stored messages of an area, read afresh from disk through a base of their own.
struct StoredArea {
    // Builds an Area of its own from the type and path and opens a base on that, so the tests
    // compare what reached the disk and not the state of the window's own base. It is a snapshot:
    // a test that writes again needs a new StoredArea.
    explicit StoredArea(const Area& area) {
        Echo.BaseType = area.BaseType;
        Echo.Path = area.Path;
        Echo.AreaType = area.AreaType;
        Base = GetBase(Echo);
        Base->Rescan();
        Base->LoadAll(2);
    }
    Area Echo;
    MessageBase* Base = nullptr;
    // Needs a base with at least one message, since an empty one would be asked for index -1.
    // Tests check the count first or know that the fixture stored something.
    Message* Last() { return Base->GetMessage(Base->Count() - 1); }
};

// Compares whole lines, so the leading \x01 and the complete value must match.
bool HasLine(const StringList& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// rfind() with start position 0 can match only at the beginning of the line, which makes it a
// prefix test that does not search the rest.
bool HasPrefix(const StringList& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Most tests take the same path: Run() opens a composer through the main window, the test edits
// its widgets and triggers an action, FlushDeletes() completes the closing, and StoredArea reads
// the result from disk. A modal box stops that path until it is answered, so its answer is queued
// in a ModalAnswerer beforehand.
class ComposerTest : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;

    // Tree: FIDO (*.MSG, local, 2 messages), SQUISH (Squish, echomail, 1 message). Both use
    // templates, add an origin line and send from 2:5020/100.5.
    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        auto tpl = std::make_unique<Template>();
        tpl->Name = "reply";
        tpl->Lines = {"Hi!", "%QUOTE"};
        // The plain pointer is taken before the unique_ptr is moved into Templates, which owns the
        // template from then on. Taken after the move it would be null.
        user->ReplyTemplate = tpl.get();
        Templates.push_back(std::move(tpl));
        Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 100, 5)));
        Area* fido = Home.AddArea(kBaseFido, "Fido Area", "FIDO",
                                  {{"First", "Ann Sender", "Point Operator", {"Hello."}, {kMsgId}},
                                   {"Second", "Bob", "All", {"Bye."}, {kMsgId}}});
        fido->AreaType = kAreaLocal;
        Area* squish = Home.AddArea(kBaseSquish, "Squish Area", "SQUISH",
                                    {{"Sq", "Ann Sender", "All", {"Hello."}, {kMsgId}}});
        for (Area* e : {fido, squish}) {
            e->AreaFlags = 3;
            e->Aka = Akas.back().get();
        }
        // Only the Squish area has an origin text of its own. The other area falls back to the
        // program's default line, which lets the tests tell the two apart by their last line.
        squish->Origin = "Squish origin";
        user->AreaTree.push_back(AreaEntry(fido));
        user->AreaTree.push_back(AreaEntry(squish));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
    }
    void TearDown() override {
        // Deleting a composer deletes its menus, top-level windows too: collect them first.
        std::vector<QPointer<QWidget>> composers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Composer*>(w))
                composers.emplace_back(w);
        // An entry whose widget went away with an earlier composer is null by now, and deleting
        // null does nothing.
        for (const auto& w : composers)
            delete w.data();
        Window.reset();
        // These are globals that single tests fill. Left in place, the node index, the contacts or
        // the nickname option would change how recipients are completed in later tests.
        LoadedNodeIndex.clear();
        NodelistDir.clear();
        AddressBook.clear();
        CheckNickName = false;
    }

    // Goes through CurrentUser on each call, so it follows the profile that is current at that
    // moment and keeps no pointer from SetUp.
    AreaNode* Node(int i) { return CurrentUser->AreaTree[static_cast<size_t>(i)].get(); }
    Area* AreaAt(int i) { return Node(i)->Echo; }

    // Selects the area and the row first, because the command works on the selected message. The
    // new composer is found by comparing the open ones before and after, so it may be called while
    // others are open. Null means the command opened none, as when an area picker is cancelled.
    Composer* Run(int area, MessageCommand command, int row = 0) {
        Window->areaTree->SelectNode(Node(area));
        Window->subjectList->SelectRow(row);
        const std::vector<Composer*> before = Composers();
        Window->RunMessageCommand(command);
        for (Composer* w : Composers())
            if (std::find(before.begin(), before.end(), w) == before.end())
                return w;
        return nullptr;
    }

    // Shares its name with the global function, hence the :: on the call inside. A failed
    // assertion here leaves only this helper, not the test that called it.
    void CompileNodelist() {
        NodelistDir = Home.PathOf("nodelist") + "/";
        std::filesystem::create_directories(NodelistDir);
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before it is compiled.
        std::ofstream(NodelistDir + "nodelist.001", std::ios::binary) << kNodelist;
        ::CompileNodelist(NodelistDir, {"nodelist.*"});
        LoadNodeIndex(NodelistDir);
        ASSERT_FALSE(LoadedNodeIndex.empty());
    }
};

TEST_F(ComposerTest, NewMessageInEachBaseKindIsStoredWithItsControlLines) {
    // Row 0 turns the local area into netmail and row 1 is echomail. The flag Netmail then doubles
    // as the expected answer for each routing line: present in the first case, absent in the
    // second.
    struct Case {
        int AreaIndex;
        const char* ToName;
        const char* Origin;
        bool Netmail;
    };
    const Case cases[] = {
        {0, "", " * Origin: You want the Best FTN editor? - Use Runel! (2:5020/100.5)", true},
        {1, "All", " * Origin: Squish origin (2:5020/100.5)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AreaIndex);
        // Must happen before the composer opens, since the expected recipient and the control
        // lines depend on the area's type.
        if (c.Netmail)
            AreaAt(c.AreaIndex)->AreaType = kAreaNetmail;
        const int before = StoredArea(*AreaAt(c.AreaIndex)).Base->Count();
        QPointer<Composer> w = Run(c.AreaIndex, MessageCommand::New);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->EditMode);
        EXPECT_EQ(w->windowTitle(),
                  QString::fromStdString(ComposerCaption("", *AreaAt(c.AreaIndex))));
        EXPECT_EQ(w->senderNameCombo->currentText(), QStringLiteral("Point Operator"));
        EXPECT_EQ(w->senderAddressCombo->currentText(), QStringLiteral("2:5020/100.5"));
        EXPECT_EQ(w->recipientNameEdit->text(), QString::fromLatin1(c.ToName));
        // With no template for new messages the text is one empty line, the tearline and the
        // origin. The empty line is where the user starts to write.
        EXPECT_EQ(w->textEditor->Lines(),
                  (QStringList{QString(), QStringLiteral("--- Runel v0.15b/Linux"),
                               QString::fromLatin1(c.Origin)}));
        // The first empty field has the focus: the recipient, or for "All" the subject.
        EXPECT_EQ(w->focusWidget() == w->subjectEdit, c.AreaIndex == 1);
        w->subjectEdit->setText(QStringLiteral("Greetings"));
        // Inserting "Body line\n" at the very top pushes the empty line down, which gives the four
        // stored lines compared below: text, empty line, tearline, origin.
        w->textEditor->SetCaret(0, 0);
        w->textEditor->InsertText(QStringLiteral("Body line\n"));
        w->sendToolbarAction->trigger();
        FlushDeletes();
        EXPECT_FALSE(w) << "the composer closes itself after Send";

        StoredArea stored(*AreaAt(c.AreaIndex));
        ASSERT_EQ(stored.Base->Count(), before + 1);
        Message* m = stored.Last();
        EXPECT_EQ(m->Subject, "Greetings");
        EXPECT_EQ(m->FromName, "Point Operator");
        EXPECT_EQ(m->ToName, c.ToName);
        // Asserted, not just expected, because the next check builds a range from the first four
        // lines and needs them to exist.
        ASSERT_GE(m->Body.size(), 4u);
        EXPECT_EQ(StringList(m->Body.begin(), m->Body.begin() + 4),
                  (StringList{"Body line", "", "--- Runel v0.15b/Linux", c.Origin}));
        // Netmail without a recipient address goes to the sender's own address; only netmail
        // carries the routing lines.
        EXPECT_EQ(HasLine(m->Kludges, "\x01"
                                      "FMPT 5"),
                  c.Netmail);
        // The sender writes from point 5 and the message goes to the same address, so the sending
        // and the receiving point are both 5.
        EXPECT_EQ(HasLine(m->Kludges, "\x01"
                                      "TOPT 5"),
                  c.Netmail);
        // INTL names nodes without their points: 2:5020/100.5 appears as 2:5020/100, and the point
        // travels in the FMPT and TOPT lines.
        EXPECT_EQ(HasLine(m->Kludges, "\x01"
                                      "INTL 2:5020/100 2:5020/100"),
                  c.Netmail);
        // The exact line above could be missing from echomail because its address differs. This
        // check makes sure that no INTL line of any kind is there.
        EXPECT_EQ(HasPrefix(m->Kludges, "\x01"
                                        "INTL"),
                  c.Netmail);
        // The serial after the address differs from message to message, so just the prefix is
        // compared. The space at its end makes sure the address stops at point 5.
        EXPECT_TRUE(HasPrefix(m->Kludges, "\x01"
                                          "MSGID: 2:5020/100.5 "));
        // A new message answers nothing.
        EXPECT_FALSE(HasPrefix(m->Kludges, "\x01"
                                           "REPLY:"));
        EXPECT_TRUE(HasLine(m->Kludges, "\x01"
                                        "CHRS: CP866 2"));
        EXPECT_TRUE(HasPrefix(m->Kludges, "\x01"
                                          "TZUTC: "));
        EXPECT_TRUE(HasLine(m->Kludges, "\x01"
                                        "PID: Runel v0.15b/Linux"));
        // The main window shows the area with the new message.
        EXPECT_EQ(Window->subjectList->Count(), before + 1);
    }
}

// The first message of the local area goes from Ann Sender to Point Operator, so each reply
// command has a different person to pick. The template gives the greeting and %QUOTE the quoted
// text.
TEST_F(ComposerTest, ReplyToSenderQuotesTheSourceAndAddressesItsAuthor) {
    QPointer<Composer> w = Run(0, MessageCommand::ReplyToSender);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->recipientNameEdit->text(), QStringLiteral("Ann Sender"));
    EXPECT_EQ(w->recipientAddressCombo->currentText(), QStringLiteral("2:5020/1.0"));
    EXPECT_EQ(w->subjectEdit->text(), QStringLiteral("First"));
    const QStringList lines = w->textEditor->Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Hi!"));
    // The quote prefix holds the initials of the author answered: Ann Sender gives " AS> ".
    EXPECT_TRUE(lines.contains(QStringLiteral(" AS> Hello."))) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral(" * Origin: You want the Best FTN editor? - Use Runel! "
                                           "(2:5020/100.5)"));
    w->sendToolbarAction->trigger();
    FlushDeletes();
    StoredArea stored(*AreaAt(0));
    Message* m = stored.Last();
    EXPECT_EQ(m->ToName, "Ann Sender");
    EXPECT_EQ(m->ToAddr, MakeAddr(2, 5020, 1, 0));
    // The reply names the message answered by its MSGID; a local area has no routing lines.
    EXPECT_TRUE(HasLine(m->Kludges, std::string("\x01REPLY: ") + (kMsgId + 8)));
    EXPECT_FALSE(HasPrefix(m->Kludges, "\x01"
                                       "INTL"));
    EXPECT_FALSE(HasPrefix(m->Kludges, "\x01"
                                       "TOPT"));

    // Reply to Recipient answers the one the source was written to, without a readdress.
    QPointer<Composer> r = Run(0, MessageCommand::ReplyToRecipient, 1);
    ASSERT_TRUE(r);
    // Row 1 was written by Bob to All. "All" in the field shows that the recipient was taken and
    // not the author. This composer stays open and is removed by TearDown.
    EXPECT_EQ(r->recipientNameEdit->text(), QStringLiteral("All"));
    EXPECT_EQ(r->subjectEdit->text(), QStringLiteral("Second"));
}

// Having no parent makes each composer a window of its own, which is why the fixture has to delete
// leftovers itself. WA_DeleteOnClose is what lets the other tests wait for a QPointer to turn null
// after a close.
TEST_F(ComposerTest, SeveralComposersAreOpenAtOnceAndNotModal) {
    QPointer<Composer> a = Run(0, MessageCommand::New);
    QPointer<Composer> b = Run(1, MessageCommand::New);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(ComposerCount(), 2);
    EXPECT_FALSE(a->isModal());
    EXPECT_EQ(a->parentWidget(), nullptr);
    EXPECT_TRUE(a->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(ComposerTest, RecipientIsCompletedByNameShortAddressAndNickname) {
    CompileNodelist();
    // A contact that is not in the compiled nodelist, so its address can come only from the
    // address book, by way of the nickname.
    auto rec = std::make_unique<Contact>();
    rec->FirstName = "Vasily";
    rec->LastName = "Pupkin";
    rec->NikName = "vp";
    rec->FidoAddr = MakeAddr(2, 5020, 7, 0);
    AddressBook.push_back(std::move(rec));
    CheckNickName = true;
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);

    // Every change of the name lists the sysop's addresses and picks the last.
    w->recipientNameEdit->setText(QStringLiteral("Ivan Petrov"));
    ASSERT_EQ(w->recipientAddressCombo->count(), 2);
    EXPECT_EQ(w->recipientAddressCombo->itemText(0), QStringLiteral("2:5020/150.0"));
    EXPECT_EQ(w->recipientAddressCombo->currentText(), QStringLiteral("2:5020/151.0"));

    // "150" is a node in the sender's own net, so 2:5020/100.5 completes it to 2:5020/150 and the
    // index supplies the name. ".3" is a point of the sender's own node, 2:5020/100.3, and has no
    // name. "VP" matches the nickname "vp" regardless of case.
    struct Case {
        const char* Typed;
        const char* Name;
        const char* Addr;
    };
    const Case cases[] = {
        {"150", "Ivan Petrov", "2:5020/150.0"},
        {".3", "", "2:5020/100.3"},
        {"VP", "Vasily Pupkin", "2:5020/7.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        w->recipientNameEdit->setText(QString::fromLatin1(c.Typed));
        // The event is sent straight to the field, as if the user had left it, so the test does
        // not depend on the window really holding the keyboard focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w->recipientNameEdit, &out);
        EXPECT_EQ(w->recipientNameEdit->text(), QString::fromLatin1(c.Name));
        EXPECT_EQ(w->recipientAddressCombo->currentText(), QString::fromLatin1(c.Addr));
    }
}

// Two ways out ask the same question, Escape and the close box. No has to leave the window usable,
// and only the later Yes may let it go.
TEST_F(ComposerTest, CancelAsksAndStoresNothing) {
    const int before = StoredArea(*AreaAt(1)).Base->Count();
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    QString asked;
    ModalAnswerer answerer;
    answerer.Then(Answer(&asked, QMessageBox::No));
    // Sent to the editor because that is where the key arrives when the user is writing; the
    // question shows that it still reaches the composer.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->textEditor, &esc);
    EXPECT_EQ(asked, QStringLiteral("This message has not been sent."));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible()) << "No keeps the window open";

    answerer.Then(Answer(&asked, QMessageBox::Yes));
    w->close(); // the close box asks as well
    FlushDeletes();
    EXPECT_FALSE(w);
    // The count is read afresh from disk, so a message written and merely not shown would be
    // noticed.
    EXPECT_EQ(StoredArea(*AreaAt(1)).Base->Count(), before);
}

// A send that is refused must leave no traces, neither in the base nor in the message being
// composed, because the user corrects the address and sends from the same window.
TEST_F(ComposerTest, UnreadableSenderAddressKeepsTheWindowAndStoresNothing) {
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);
    w->senderAddressCombo->setEditText(QStringLiteral("not an address"));
    QString error;
    ModalAnswerer answerer;
    answerer.Then(Answer(&error, QMessageBox::Ok));
    w->sendToolbarAction->trigger();
    EXPECT_EQ(error, QString::fromLatin1(kInvalidAddressText));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // The two messages the fixture stored, and nothing from the refused send.
    EXPECT_EQ(StoredArea(*AreaAt(0)).Base->Count(), 2);
    // Corrected, the same window sends once, with one set of control lines.
    w->senderAddressCombo->setEditText(QStringLiteral("2:5020/100.5"));
    w->sendToolbarAction->trigger();
    FlushDeletes();
    EXPECT_FALSE(w);
    StoredArea stored(*AreaAt(0));
    ASSERT_EQ(stored.Base->Count(), 3);
    EXPECT_EQ(std::count_if(stored.Last()->Kludges.begin(), stored.Last()->Kludges.end(),
                            [](const std::string& l) { return l.rfind("\x01MSGID", 0) == 0; }),
              1);
}

// Runs once for each base kind. An edited message replaces the old one: the count on disk stays
// the same, while the message is out of the main window's list as long as its composer is open.
TEST_F(ComposerTest, EditRewritesTheMessageWithoutNewControlLines) {
    for (int area : {0, 1}) {
        SCOPED_TRACE(area);
        const int count = StoredArea(*AreaAt(area)).Base->Count();
        QPointer<Composer> w = Run(area, MessageCommand::Edit);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->EditMode);
        EXPECT_EQ(Window->subjectList->Count(), count - 1) << "taken out of the list";
        EXPECT_EQ(w->textEditor->Lines().first(),
                  area == 0 ? QStringLiteral("Hello.") : QStringLiteral("Hello."));
        // A new message would get a tearline with the program's name. Text being edited already
        // has whatever ending its author gave it, so nothing is appended.
        EXPECT_FALSE(w->textEditor->Lines().join(u'\n').contains(QStringLiteral("Runel v0.15b")));
        w->subjectEdit->setText(QStringLiteral("Edited"));
        w->textEditor->SetLines({QStringLiteral("New text.")});
        w->sendToolbarAction->trigger();
        FlushDeletes();
        EXPECT_FALSE(w);
        StoredArea stored(*AreaAt(area));
        ASSERT_EQ(stored.Base->Count(), count);
        // The first of the two messages in area 0 is edited, yet it is read back as the last one:
        // the rewritten message ends up at the end.
        Message* m = stored.Last();
        EXPECT_EQ(m->Subject, "Edited");
        ASSERT_FALSE(m->Body.empty());
        EXPECT_EQ(m->Body.front(), "New text.");
        // The PID line is written for new messages; its absence shows that the send did not add
        // its usual control lines to the edited one.
        EXPECT_FALSE(HasPrefix(m->Kludges, "\x01"
                                           "PID"));
        // The stored control lines stay as they were: the old MSGID, no second one.
        EXPECT_EQ(std::count(m->Kludges.begin(), m->Kludges.end(), std::string(kMsgId)), 1);
        EXPECT_EQ(std::count_if(m->Kludges.begin(), m->Kludges.end(),
                                [](const std::string& l) { return l.rfind("\x01MSGID", 0) == 0; }),
                  1);
    }
}

// Opening a message for editing takes it out of the list, so closing without a send has to put it
// back. Both the disk and the list are checked for the two original messages.
TEST_F(ComposerTest, EditClosedWithoutSendingKeepsTheStoredMessage) {
    QPointer<Composer> w = Run(0, MessageCommand::Edit);
    ASSERT_TRUE(w);
    w->subjectEdit->setText(QStringLiteral("Not kept"));
    QString asked;
    ModalAnswerer answerer;
    answerer.Then(Answer(&asked, QMessageBox::Yes));
    w->cancelAction->trigger();
    FlushDeletes();
    EXPECT_FALSE(w);
    StoredArea stored(*AreaAt(0));
    ASSERT_EQ(stored.Base->Count(), 2);
    std::vector<std::string> subjects;
    for (int i = 0; i < stored.Base->Count(); ++i)
        subjects.push_back(stored.Base->GetMessage(i)->Subject);
    // Sorted so that the comparison covers which messages exist and not the position in which the
    // one put back now stands.
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(Window->subjectList->Count(), 2);
}

// The editor of `w` focused in its active window, as when the user works in the text.
void FocusEditor(Composer* w) {
    // hasFocus() is true only inside the active window, so the window is made active for Qt
    // directly before the editor is focused. The assertion leaves just this helper when it fails.
    w->activateWindow();
    QApplication::setActiveWindow(w);
    w->textEditor->setFocus();
    ASSERT_TRUE(w->textEditor->hasFocus());
}

// A file dialog of `mode` answered with `path` the way its button does; cancelled when empty.
ModalAnswerer::ActionCase AnswerFile(QFileDialog::AcceptMode mode, QString path) {
    // Both arguments are copied into the lambda, because it runs later, when the action under test
    // opens its dialog. The mode is compared so that an open dialog in place of a save dialog is
    // noticed.
    return [=](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        ASSERT_NE(d, nullptr) << m->metaObject()->className();
        EXPECT_EQ(d->acceptMode(), mode);
        if (path.isEmpty()) {
            d->reject();
            return;
        }
        d->selectFile(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object. A
        // direct connection runs it before this call returns.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    };
}

// Read in binary so that the \r\n line ends stay visible to the comparison. A file that does not
// exist gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ComposerTest, ReadBlockGoesBeforeTheCaretLineAndWriteBlockSavesTheSelection) {
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);
    w->textEditor->SetLines({QStringLiteral("Keep one"), QStringLiteral("Keep two")});
    w->textEditor->SetCaret(1, 3);
    FocusEditor(w);
    // OEM text with a control line, a tearline and an origin line of another message.
    const std::string in = Home.PathOf("in.txt");
    // Each line tests one conversion: the leading \x01 must show as "@", "---" must become "-+-"
    // and " * Origin" must become " + Origin", so that nothing read in can act as a control line,
    // tearline or origin of the new message. The tab after the six letters comes out as two
    // spaces.
    std::ofstream(in, std::ios::binary) << "\x01MSGID: 1:2/3 1\r\n--- y\r\n * Origin: x\r\n"
                                           "\x8f\xe0\xa8\xa2\xa5\xe2\tend\r\n";
    ModalAnswerer answerer;
    // An empty path makes the helper reject the dialog, which is the cancelled case.
    answerer.Then(AnswerFile(QFileDialog::AcceptOpen, QString()));
    w->readBlockAction->trigger();
    EXPECT_EQ(w->textEditor->Lines(),
              (QStringList{QStringLiteral("Keep one"), QStringLiteral("Keep two")}))
        << "a cancelled dialog reads nothing";

    answerer.Then(AnswerFile(QFileDialog::AcceptOpen, QString::fromStdString(in)));
    FocusEditor(w); // the dialog took the focus
    w->readBlockAction->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    // The read text stands between two cut marks. The caret was in the middle of "Keep two", at
    // column 3, and the whole block has to land above that line without splitting it.
    const QStringList block{QStringLiteral("[==== Cut from here ====]"),
                            QStringLiteral("@MSGID: 1:2/3 1"),
                            QStringLiteral("-+- y"),
                            QStringLiteral(" + Origin: x"),
                            QString::fromUtf8("Привет") + QStringLiteral("  end"),
                            QStringLiteral("[===== Cut to here =====]")};
    // The caret's line stays whole below the block.
    EXPECT_EQ(w->textEditor->Lines(), QStringList{QStringLiteral("Keep one")} + block +
                                          QStringList{QStringLiteral("Keep two")});

    // The three middle lines selected, written as UTF-8 text with the same replacements.
    QTextCursor c(w->textEditor->document()->findBlockByNumber(3));
    c.setPosition(w->textEditor->document()->findBlockByNumber(5).position() + 6,
                  QTextCursor::KeepAnchor);
    w->textEditor->setTextCursor(c);
    FocusEditor(w);
    ASSERT_TRUE(w->writeBlockAction->isEnabled());
    const std::string out = Home.PathOf("out.txt");
    answerer.Then(AnswerFile(QFileDialog::AcceptSave, QString::fromStdString(out)));
    w->writeBlockAction->trigger();
    // The last line was selected only in part, yet it is closed with \r\n like the others.
    EXPECT_EQ(Bytes(out), "-+- y\r\n + Origin: x\r\n\u041f\u0440\u0438\u0432\u0435\u0442\r\n");

    // A file that cannot be created is reported; the text stays.
    const QStringList before = w->textEditor->Lines();
    QString error;
    // The directory "missing" does not exist, so the file cannot be created. Two answers are
    // queued in the order they are needed: the file dialog, then the error box.
    answerer.Then(AnswerFile(QFileDialog::AcceptSave,
                             QString::fromStdString(Home.PathOf("missing/out.txt"))));
    answerer.Then(Answer(&error, QMessageBox::Ok));
    FocusEditor(w);
    w->writeBlockAction->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(w->textEditor->Lines(), before);
}

TEST_F(ComposerTest, HotKeysInsertTheProfileTextsWithAnyModifier) {
    // Index i belongs to the key F(i+5): entry 0 is F5 and holds the Cyrillic text set below,
    // entry 1 is F6 with "k6", and entry 7 is F12 with "k12".
    for (size_t i = 0; i < 8; ++i)
        CurrentUser->HotKeys[i] = "k" + std::to_string(i + 5);
    CurrentUser->HotKeys[0] = "\u041f\u0440\u0438\u0432\u0435\u0442";
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        QString Text;
    };
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, QString::fromUtf8("Привет")},
        {Qt::Key_F5, Qt::ShiftModifier, QString::fromUtf8("Привет")},
        {Qt::Key_F6, Qt::ControlModifier, QStringLiteral("k6")},
        {Qt::Key_F9, Qt::AltModifier, QStringLiteral("k9")},
        {Qt::Key_F12, Qt::NoModifier, QStringLiteral("k12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + " " + std::to_string(c.Key - Qt::Key_F1 + 1));
        w->textEditor->SetLines({QStringLiteral("ab")});
        w->textEditor->SetCaret(0, 1);
        // The event is sent directly to the editor with the modifier under test. Ctrl, Alt and
        // Shift must not stop the text from being inserted.
        QKeyEvent key(QEvent::KeyPress, c.Key, c.Mods);
        QApplication::sendEvent(w->textEditor, &key);
        // The caret stood between the two letters, so the text must appear there: F6 turns "ab"
        // into "ak6b".
        EXPECT_EQ(w->textEditor->Lines(), QStringList{u'a' + c.Text + u'b'});
        // The panel counts from 1. For "k6" the caret has moved from column 1 to column 3 counted
        // from 0, which is shown as 4, the text's two characters plus 2.
        EXPECT_EQ(w->statusPanels[0]->text(), QStringLiteral("  1: %1").arg(c.Text.size() + 2));
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(ComposerTest, FindStartsFromTheWordAtTheCaretAndSearchAgainFollowsTheMatches) {
    // The history is global and feeds the dialog's combo box, so it is emptied before the test and
    // again at its end.
    FindHistory.clear();
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->searchAgainAction->isEnabled());
    w->textEditor->SetLines(
        {QStringLiteral("alpha beta"), QStringLiteral("beta gamma"), QStringLiteral("beta")});
    w->textEditor->SetCaret(0, 2);
    // Line and column as one pair, so that a failed comparison shows both. After a match the caret
    // stands behind the found text.
    auto caret = [&] {
        return std::make_pair(w->textEditor->CaretLine(), w->textEditor->CaretCol());
    };
    QString preset;
    // OK with `text`, or Cancel when empty.
    auto find = [&](const QString& text) {
        // Each call queues exactly one answer and notes what the dialog offered before changing
        // it. The lambda runs while findAction is being triggered, so preset is filled by the time
        // find() returns.
        ModalAnswerer answerer;
        answerer.Then([&](QWidget* m) {
            ASSERT_NE(qobject_cast<FindDialog*>(m), nullptr);
            auto* combo = Find<QComboBox>(m, "searchTextCombo");
            preset = combo->currentText();
            if (text.isEmpty()) {
                Find<QPushButton>(m, "cancelButton")->click();
                return;
            }
            combo->setEditText(text);
            Find<QPushButton>(m, "okButton")->click();
        });
        w->findAction->trigger();
        EXPECT_EQ(answerer.Pending(), 0u);
    };
    find(QStringLiteral("beta"));
    EXPECT_EQ(preset, QStringLiteral("alpha"));
    EXPECT_TRUE(w->searchAgainAction->isEnabled());
    EXPECT_EQ(w->textEditor->SelectedLines(), QStringList{QStringLiteral("beta")});
    EXPECT_EQ(caret(), std::make_pair(0, 10));
    w->searchAgainAction->trigger();
    EXPECT_EQ(caret(), std::make_pair(1, 4));
    w->searchAgainAction->trigger();
    EXPECT_EQ(caret(), std::make_pair(2, 4));
    EXPECT_TRUE(w->searchAgainAction->isEnabled());
    w->searchAgainAction->trigger();
    EXPECT_FALSE(w->searchAgainAction->isEnabled()) << "no further match";

    w->textEditor->SetCaret(0, 0);
    // Leaves a match selected and the action enabled. This is the state the cancelled dialog must
    // not change and the failed search for "delta" must end.
    find(QStringLiteral("gamma"));
    EXPECT_TRUE(w->searchAgainAction->isEnabled());
    find(QString());
    EXPECT_EQ(preset, QStringLiteral("gamma")) << "the selected match is the preset";
    EXPECT_TRUE(w->searchAgainAction->isEnabled()) << "Cancel keeps the state";
    find(QStringLiteral("delta"));
    EXPECT_FALSE(w->searchAgainAction->isEnabled());
    // Searching moves the caret and the selection; the three lines of text stay.
    EXPECT_EQ(w->textEditor->Lines().size(), 3);
    FindHistory.clear();
}

TEST_F(ComposerTest, AttributesOfTheDialogAreStoredWithTheFlagsLineFirst) {
    // The dialog is shared through this global, so the test first makes sure that none is left
    // from before with boxes already set.
    ASSERT_EQ(SharedAttributesDialog, nullptr);
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);
    w->subjectEdit->setText(QStringLiteral("Flags"));
    ModalAnswerer answerer;
    answerer.Then([](QWidget* m) {
        auto* d = qobject_cast<AttributesDialog*>(m);
        ASSERT_NE(d, nullptr) << m->metaObject()->className();
        // The two boxes are stored differently: Crash becomes a bit in the message's Attr, while
        // Direct has no bit checked here and shows up as "DIR" in a FLAGS control line.
        d->AttrBox(AttributesDialog::CrashBox)->setChecked(true);
        d->FlagBox(AttributesDialog::DirectBox)->setChecked(true);
        Find<QPushButton>(m, "okButton")->click();
    });
    // A second opening cancelled changes nothing.
    answerer.Then([](QWidget* m) {
        auto* d = qobject_cast<AttributesDialog*>(m);
        ASSERT_NE(d, nullptr);
        // The second opening has to start from what the first OK left. The changes made after this
        // check are then thrown away by Cancel, so Crash must survive and Private must not appear
        // in the stored message.
        EXPECT_TRUE(d->AttrBox(AttributesDialog::CrashBox)->isChecked());
        d->AttrBox(AttributesDialog::CrashBox)->setChecked(false);
        d->AttrBox(AttributesDialog::PrivateBox)->setChecked(true);
        Find<QPushButton>(m, "cancelButton")->click();
    });
    // Each click blocks until its dialog is answered, so the two queued actions are used up in
    // order.
    w->attributesButton->click();
    w->attributesButton->click();
    EXPECT_EQ(answerer.Pending(), 0u);
    w->sendToolbarAction->trigger();
    FlushDeletes();
    EXPECT_FALSE(w);
    StoredArea stored(*AreaAt(0));
    ASSERT_EQ(stored.Base->Count(), 3);
    Message* m = stored.Last();
    EXPECT_EQ(m->Subject, "Flags");
    EXPECT_NE(m->Attr & kAttrCrash, 0);
    EXPECT_EQ(m->Attr & kAttrPrivate, 0);
    ASSERT_GE(m->Kludges.size(), 2u);
    EXPECT_EQ(m->Kludges[0], "\x01"
                             "FLAGS DIR");
    EXPECT_EQ(m->Kludges[1].rfind("\x01"
                                  "MSGID: ",
                                  0),
              0u)
        << "the send kludges follow";
    // The dialog was opened twice, but the flags line may exist just once.
    EXPECT_EQ(std::count(m->Kludges.begin(), m->Kludges.end(),
                         std::string("\x01"
                                     "FLAGS DIR")),
              1);
}

TEST_F(ComposerTest, AddressBookButtonFillsTheChosenEntryOverTheIndexLookup) {
    // Netmail, which stores the recipient's address whole (INTL).
    AreaAt(0)->AreaType = kAreaNetmail;
    CompileNodelist();
    // Two contacts, in this order. Ivan Petrov is also the sysop of nodes 150 and 151 in the
    // compiled index, while his contact says node 999; that conflict is what the test is about.
    for (auto [first, last, node] : {std::tuple{"Olga", "Sidorova", 7}, {"Ivan", "Petrov", 999}}) {
        auto rec = std::make_unique<Contact>();
        rec->FirstName = first;
        rec->MiddleName = "M";
        rec->LastName = last;
        rec->FidoAddr = MakeAddr(2, 5020, static_cast<uint16_t>(node), 0);
        AddressBook.push_back(std::move(rec));
    }
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);
    // Values unlike both contacts, so that a cancelled book which still changed something would be
    // seen.
    w->recipientNameEdit->setText(QStringLiteral("Someone"));
    w->recipientAddressCombo->setEditText(QStringLiteral("1:2/3"));
    ModalAnswerer answerer;
    answerer.Then([](QWidget* m) {
        auto* book = qobject_cast<AddressBookWindow*>(m);
        ASSERT_NE(book, nullptr) << m->metaObject()->className();
        // An entry is made current before Cancel, so the test covers a refused choice and not
        // merely an empty one.
        book->contactList->setCurrentItem(book->contactList->topLevelItem(0));
        book->cancelButton->click();
    });
    w->addressBookAction->trigger();
    EXPECT_EQ(w->recipientNameEdit->text(), QStringLiteral("Someone")) << "Cancel picks nothing";
    EXPECT_EQ(w->recipientAddressCombo->currentText(), QStringLiteral("1:2/3"));

    answerer.Then([](QWidget* m) {
        auto* book = qobject_cast<AddressBookWindow*>(m);
        ASSERT_NE(book, nullptr);
        // Item 1 is the contact added second. The middle name "M" of the contact does not become
        // part of the recipient's name.
        book->contactList->setCurrentItem(book->contactList->topLevelItem(1));
        book->okButton->click();
    });
    w->addressBookAction->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    // The name is one the node index lists elsewhere: the book's address wins.
    EXPECT_EQ(w->recipientNameEdit->text(), QStringLiteral("Ivan Petrov"));
    EXPECT_EQ(w->recipientAddressCombo->currentText(), QStringLiteral("2:5020/999.0"));
    // The combo box is editable, and Qt may report either the box or the line edit inside it as
    // the focused widget; both count as the address field.
    EXPECT_TRUE(w->focusWidget() == w->recipientAddressCombo ||
                w->focusWidget() == w->recipientAddressCombo->lineEdit());
    w->sendToolbarAction->trigger();
    FlushDeletes();
    EXPECT_FALSE(w);
    StoredArea stored(*AreaAt(0));
    Message* m = stored.Last();
    EXPECT_EQ(m->ToName, "Ivan Petrov");
    // The choice has to reach the stored message as well, not just the field: 999 from the book,
    // neither 150 nor 151 from the index.
    EXPECT_EQ(m->ToAddr, MakeAddr(2, 5020, 999, 0));
}

TEST_F(ComposerTest, InAreaRepliesAndForwardAreWrittenInThePickedArea) {
    // The source is the first message of area 0, from Ann Sender to Point Operator. Replying in
    // another area addresses the author, replying to the recipient addresses Point Operator, and a
    // forward is written to All. Only the forward has its own caption prefix.
    struct Case {
        MessageCommand Command;
        const char* Prefix;
        const char* ToName;
    };
    const Case cases[] = {
        {MessageCommand::ReplyInArea, "", "Ann Sender"},
        {MessageCommand::ReplyRecipientInArea, "", "Point Operator"},
        {MessageCommand::Forward, "Forward message to area ", "All"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Command));
        // Counted again in each round, because every round adds one message to the picked area.
        const int fido = StoredArea(*AreaAt(0)).Base->Count();
        const int squish = StoredArea(*AreaAt(1)).Base->Count();
        ModalAnswerer answerer;
        answerer.Then([](QWidget* m) {
            auto* picker = qobject_cast<AreaPickerDialog*>(m);
            ASSERT_NE(picker, nullptr) << m->metaObject()->className();
            picker->cancelButton->click();
        });
        // The row's command runs twice: here the picker is cancelled and Run() finds no new
        // composer, below the second area is picked.
        EXPECT_EQ(Run(0, c.Command), nullptr) << "a cancelled picker opens nothing";
        answerer.Then([this](QWidget* m) {
            auto* picker = qobject_cast<AreaPickerDialog*>(m);
            ASSERT_NE(picker, nullptr);
            picker->SelectNode(Node(1));
            picker->okButton->click();
        });
        QPointer<Composer> w = Run(0, c.Command);
        EXPECT_EQ(answerer.Pending(), 0u);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QString::fromStdString(ComposerCaption(c.Prefix, *AreaAt(1))));
        EXPECT_EQ(w->recipientNameEdit->text(), QString::fromLatin1(c.ToName));
        EXPECT_EQ(w->subjectEdit->text(), QStringLiteral("First"));
        // The origin text belongs to the picked area and not to the one the source message was
        // read in.
        EXPECT_EQ(w->textEditor->Lines().last(),
                  QStringLiteral(" * Origin: Squish origin (2:5020/100.5)"));
        w->sendToolbarAction->trigger();
        FlushDeletes();
        EXPECT_FALSE(w);
        // The source area must not receive a copy; the message goes to the picked area alone.
        EXPECT_EQ(StoredArea(*AreaAt(0)).Base->Count(), fido);
        StoredArea stored(*AreaAt(1));
        ASSERT_EQ(stored.Base->Count(), squish + 1);
        EXPECT_EQ(stored.Last()->Subject, "First");
        EXPECT_EQ(stored.Last()->ToName, c.ToName);
    }
}

TEST_F(ComposerTest, CloseQuestionFromMenuAndMainWindowKeepsTheTextOnNo) {
    const int before = StoredArea(*AreaAt(0)).Base->Count();
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);
    w->subjectEdit->setText(QStringLiteral("Kept"));
    w->textEditor->SetLines({QStringLiteral("Typed text.")});
    QStringList asked;
    ModalAnswerer answerer;
    // The button is captured by value because the parameter is gone when the queued action runs.
    // The list is captured by reference and collects the text of each question in order.
    auto answer = [&](QMessageBox::StandardButton b) {
        answerer.Then([&asked, b](QWidget* m) { asked << AnswerBox(m, b); });
    };
    answer(QMessageBox::No);
    w->cancelAction->trigger();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // The program's end asks as well; No keeps the composer and the program.
    answer(QMessageBox::No);
    // close() returns false when the main window refuses to close, which here is the result of the
    // composer's question being answered No.
    EXPECT_FALSE(Window->close());
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("This message has not been sent."),
                                  QStringLiteral("This message has not been sent.")}));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->textEditor->Lines(), QStringList{QStringLiteral("Typed text.")});
    EXPECT_EQ(w->subjectEdit->text(), QStringLiteral("Kept"));

    // A send after the refusals stores the text once and asks nothing.
    w->sendToolbarAction->trigger();
    FlushDeletes();
    EXPECT_FALSE(w);
    EXPECT_EQ(asked.size(), 2);
    StoredArea stored(*AreaAt(0));
    ASSERT_EQ(stored.Base->Count(), before + 1);
    EXPECT_EQ(stored.Last()->Subject, "Kept");
    ASSERT_FALSE(stored.Last()->Body.empty());
    EXPECT_EQ(stored.Last()->Body.front(), "Typed text.");
}

// Touches everything an edit can change before it is given up: recipient, text, attributes and, by
// way of a failed send, the fields copied into the message. None of it may reach the disk when the
// composer is closed with Yes.
TEST_F(ComposerTest, EditClosedWithoutSendingStoresNoneOfTheDiscardedChanges) {
    QPointer<Composer> w = Run(0, MessageCommand::Edit);
    ASSERT_TRUE(w);
    w->recipientNameEdit->setText(QStringLiteral("Changed Name"));
    w->textEditor->SetLines({QStringLiteral("Changed text.")});
    ModalAnswerer answerer;
    answerer.Then([](QWidget* m) {
        auto* d = qobject_cast<AttributesDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->AttrBox(AttributesDialog::CrashBox)->setChecked(true);
        Find<QPushButton>(m, "okButton")->click();
    });
    // Sets Crash through the dialog's OK, so the discarded change is one the composer had already
    // accepted.
    w->attributesButton->click();
    // A send that fails on the sender address has copied part of the fields already.
    w->senderAddressCombo->setEditText(QStringLiteral("not an address"));
    QString error;
    answerer.Then(Answer(&error, QMessageBox::Ok));
    w->sendToolbarAction->trigger();
    EXPECT_EQ(error, QString::fromLatin1(kInvalidAddressText));
    QString asked;
    answerer.Then(Answer(&asked, QMessageBox::Yes));
    w->cancelAction->trigger();
    FlushDeletes();
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_FALSE(w);
    StoredArea stored(*AreaAt(0));
    ASSERT_EQ(stored.Base->Count(), 2);
    Message* first = nullptr;
    // The message is looked up by subject, since putting it back may have changed its position. If
    // it is not found, the assertion after the loop stops the test before the pointer is used.
    for (int i = 0; i < stored.Base->Count(); ++i)
        if (stored.Base->GetMessage(i)->Subject == "First")
            first = stored.Base->GetMessage(i);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ToName, "Point Operator");
    EXPECT_EQ(first->FromName, "Ann Sender");
    EXPECT_EQ(first->FromAddr, MakeAddr(2, 5020, 1, 0));
    EXPECT_EQ(first->Attr & kAttrCrash, 0);
    ASSERT_FALSE(first->Body.empty());
    EXPECT_EQ(first->Body.front(), "Hello.");
}

// The edited message is the only one in its area, so the list is empty meanwhile. Ending the
// program then must still put it back as it was: accepting the loss of the changes is not
// accepting the loss of the message.
TEST_F(ComposerTest, EditOpenAtTheProgramEndIsPutBackUnchangedOnYes) {
    QPointer<Composer> w = Run(1, MessageCommand::Edit);
    ASSERT_TRUE(w);
    EXPECT_EQ(Window->subjectList->Count(), 0);
    w->subjectEdit->setText(QStringLiteral("Discarded"));
    QString asked;
    ModalAnswerer answerer;
    answerer.Then(Answer(&asked, QMessageBox::Yes));
    EXPECT_TRUE(Window->close());
    FlushDeletes();
    EXPECT_EQ(asked, QStringLiteral("This message has not been sent."));
    EXPECT_FALSE(w);
    StoredArea stored(*AreaAt(1));
    ASSERT_EQ(stored.Base->Count(), 1);
    EXPECT_EQ(stored.Last()->Subject, "Sq");
    ASSERT_FALSE(stored.Last()->Body.empty());
    EXPECT_EQ(stored.Last()->Body.front(), "Hello.");
}

TEST_F(ComposerTest, TheTemplateFollowsTheRecipientUntilTheTextIsEdited) {
    auto tpl = std::make_unique<Template>();
    // %TONAME stands for the first name only: "Ivan Petrov" gives "Hello, Ivan!". With no
    // recipient yet both macros are empty, which leaves "Hello, !" and "To .".
    tpl->Lines = {"Hello, %TONAME!", "To %TOADDR."};
    CurrentUser->NewTemplate = tpl.get();
    Templates.push_back(std::move(tpl));
    QPointer<Composer> w = Run(0, MessageCommand::New);
    ASSERT_TRUE(w);
    // The template has two lines, so these are the part that may be expanded again. The rest is
    // kept in tail to show that it does not change along with them.
    auto head = [&w] { return w->textEditor->Lines().mid(0, 2); };
    EXPECT_EQ(head(), QStringList({QStringLiteral("Hello, !"), QStringLiteral("To .")}));
    const QStringList tail = w->textEditor->Lines().mid(2);
    ASSERT_FALSE(tail.isEmpty());
    w->recipientNameEdit->setText(QStringLiteral("Ivan Petrov"));
    // The address is typed without a point, and the template shows it completed, as 2:5020/150.0.
    w->recipientAddressCombo->setEditText(QStringLiteral("2:5020/150"));
    EXPECT_EQ(head(),
              QStringList({QStringLiteral("Hello, Ivan!"), QStringLiteral("To 2:5020/150.0.")}));
    EXPECT_EQ(w->textEditor->Lines().mid(2), tail) << "tearline and origin stay";
    // Once the user has written in the text, it is left as it is.
    w->textEditor->SetCaret(0, 0);
    w->textEditor->InsertText(QStringLiteral("Dear friend. "));
    w->recipientNameEdit->setText(QStringLiteral("Somebody Else"));
    // Both the inserted words and the old name remain: the new recipient no longer causes the
    // template to be expanded, which would have overwritten what the user typed.
    EXPECT_EQ(head().first(), QStringLiteral("Dear friend. Hello, Ivan!"));

    // A reply expanded again still quotes the message answered, and is stored so.
    CurrentUser->ReplyTemplate->Lines = {"Hi, %TONAME!", "%QUOTE"};
    // The first composer is still open; Run() tells the new one from it by comparing the windows
    // before and after.
    QPointer<Composer> r = Run(0, MessageCommand::ReplyToSender);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->textEditor->Lines().first(), QStringLiteral("Hi, Ann!"));
    r->recipientNameEdit->setText(QStringLiteral("Bob Other"));
    const QStringList lines = r->textEditor->Lines();
    EXPECT_EQ(lines.first(), QStringLiteral("Hi, Bob!"));
    EXPECT_TRUE(lines.contains(QStringLiteral(" AS> Hello."))) << lines.join(u'|').toStdString();
    r->sendToolbarAction->trigger();
    FlushDeletes();
    StoredArea stored(*AreaAt(0));
    Message* m = stored.Last();
    EXPECT_EQ(m->ToName, "Bob Other");
    ASSERT_FALSE(m->Body.empty());
    EXPECT_EQ(m->Body.front(), "Hi, Bob!");
}

TEST_F(ComposerTest, UndoAndRedoButtonsFollowTheEditor) {
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    FocusEditor(w);
    // Finds the action by its caption in the edit toolbar, so the test covers the button the user
    // sees as well as the composer's own undoAction. A missing caption is recorded as a failure
    // and gives null, which the assertion below catches.
    auto button = [&w](const char* caption) -> QAction* {
        for (QAction* a : Find<QToolBar>(w, "editToolbar")->actions())
            if (a->text() == QLatin1String(caption))
                return a;
        ADD_FAILURE() << caption;
        return nullptr;
    };
    QAction* undo = button("Undo");
    QAction* redo = button("Redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled());
    // Real key events instead of SetLines(), so that the editor records something to undo.
    QTest::keyClicks(w->textEditor, QStringLiteral("ab"));
    EXPECT_TRUE(w->textEditor->CanUndo());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(w->undoAction->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // Two typed letters may form one undo step or several, so Ctrl+Z is repeated until nothing is
    // left. The limit of 5 ends the loop if undo does not work.
    for (int i = 0; i < 5 && w->textEditor->CanUndo(); ++i)
        QTest::keyClick(w->textEditor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w->textEditor->CanUndo());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
}

TEST_F(ComposerTest, F6InTheComposerIsItsHotKeyNotThePaneKey) {
    // Entry 0 belongs to F5, so entry 1 is F6. The main window is shown too, because only then
    // could it react to the key with its own pane switch.
    CurrentUser->HotKeys[1] = "six";
    Window->show();
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    FocusEditor(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Noted after the composer has become active, so that any later change of the main window's
    // focus comes from the key press.
    QWidget* mainFocus = Window->focusWidget();
    w->textEditor->SetLines({QString()});
    w->textEditor->SetCaret(0, 0);
    QTest::keyClick(w->textEditor, Qt::Key_F6);
    EXPECT_EQ(w->textEditor->Lines().first(), QStringLiteral("six"));
    EXPECT_EQ(Window->focusWidget(), mainFocus);
}

TEST_F(ComposerTest, LongQuotedLinesWrapWithTheirPrefix) {
    // Words are added until the line has at least 120 characters. That is too long for one line,
    // and together with the prefix it fits into two.
    QString words;
    for (int i = 0; words.size() < 120; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    const QString quoted = QStringLiteral(" AB> ") + words.trimmed();
    TestHome::WriteMessage(
        *AreaAt(0), {"Long", "Ann Sender", "Point Operator", {QStringToUtf8(quoted), "plain"}});
    // Row 2 is the message just written, behind the two from the fixture. It is opened for
    // editing, so its text arrives without a template or a new quote prefix.
    QPointer<Composer> w = Run(0, MessageCommand::Edit, 2);
    ASSERT_TRUE(w);
    // Undoes the wrapping: from the second line on, the 5 characters of " AB> " are cut and the
    // rest is joined with a space. Equal to the original, this proves that no word was lost or
    // doubled.
    auto unwrapped = [](const QStringList& lines) {
        QString text = lines.first();
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += u' ' + lines[i].mid(5);
        return text.simplified();
    };
    QStringList lines = w->textEditor->Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_LE(lines[0].size(), 81);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" AB> "))) << lines[1].toStdString();
    EXPECT_EQ(unwrapped(lines.mid(0, 2)), quoted.simplified());
    EXPECT_EQ(lines[2], QStringLiteral("plain"));

    // Typing on at the end of a quoted line breaks it once it is too long; the caret follows.
    FocusEditor(w);
    // The prefix has 6 characters and each round adds 3, so the loop stops at 78. The 13
    // characters typed afterwards would make 91, past the limit of 81, so the line has to break
    // while typing.
    QString line = QStringLiteral(" XY>> ");
    for (int i = 0; line.size() < 76; ++i)
        line += QStringLiteral("ab ");
    w->textEditor->SetLines({line, QStringLiteral("after")});
    w->textEditor->SetCaret(0, static_cast<int>(line.size()));
    QTest::keyClicks(w->textEditor, QStringLiteral("longword next"));
    // Lets any wrapping that waits in the event queue run before the lines are read.
    QApplication::processEvents();
    lines = w->textEditor->Lines();
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_LE(lines[0].size(), 81);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" XY>> "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("next"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("after"));
    // The caret must move to the new line together with the word being typed; otherwise the next
    // key would land in the wrong place.
    EXPECT_EQ(w->textEditor->CaretLine(), 1);
    EXPECT_EQ(w->textEditor->CaretCol(), lines[1].size());
    // A line that is no quote is left to the editor.
    const QString plain = QString(100, u'p');
    // 100 characters are longer than a quoted line may get, so staying whole shows that length
    // alone does not cause a break.
    w->textEditor->SetLines({plain});
    QApplication::processEvents();
    EXPECT_EQ(w->textEditor->Lines(), QStringList{plain});
    // A quoted address or link too long for any line stays whole on a line of its own.
    const QString link = QStringLiteral(" AB> see ") + QString(90, u'u') + QStringLiteral(" end");
    w->textEditor->SetLines({link});
    QApplication::processEvents();
    // Prefix and link make 95 characters, more than the limit, but there is no space to break at.
    // The words around it go to lines of their own, each with the prefix, and the space before the
    // break is dropped.
    EXPECT_EQ(w->textEditor->Lines(),
              QStringList({QStringLiteral(" AB> see"), QStringLiteral(" AB> ") + QString(90, u'u'),
                           QStringLiteral(" AB> end")}));
}

TEST_F(ComposerTest, AHomeSetUpFromTheTossersConfigurationSendsEchomailTheTosserScans) {
    // The general setup imports the hpt configuration (areas, address, echo-scan log) ...
    const std::string config = Home.PathOf("fidoconfig");
    const std::string log = Home.PathOf("echotoss.log");
    // The area's base is only named here and not created, so the send at the end has to make it.
    // The stream is a temporary and has written the file by the end of the statement.
    std::ofstream(config, std::ios::binary)
        << "Address 2:5020/1.7\nEchoTossLog " << log << "\nEchoArea SU.HPT.TEST "
        << Home.PathOf("su.hpt.test") << "\n";
    EchoLog.clear();
    // The one expected box, the import report, is answered by the ModalAnswerer below. Any other
    // box ends up in the watchdog's Closed list and fails the check after the import.
    ModalWatchdog importWatch;
    GeneralSetupDialog setup(Window.get());
    setup.show();
    // The kind of tosser is chosen before the load button is clicked, since the import reads the
    // form as it stands at that moment.
    Find<QRadioButton>(&setup, "huskyTosserRadio")->setChecked(true);
    Find<QLineEdit>(&setup, "tosserConfigEdit")->setText(QString::fromStdString(config));
    ModalAnswerer answers;
    QString report;
    answers.Then([&report](QWidget* box) { report = AnswerBox(box, QMessageBox::Ok); });
    Find<QPushButton>(&setup, "loadTosserConfigButton")->click();
    SCOPED_TRACE(report.toStdString());
    setup.close();
    EXPECT_TRUE(importWatch.Closed.isEmpty()) << importWatch.Closed.join(u'|').toStdString();
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(EchoLog, log);
    Area* imported = nullptr;
    // The imported area is found by its tag. When the import did not create it, the pointer stays
    // null and the assertion stops the test.
    for (const auto& a : Areas)
        if (a->Tag == "SU.HPT.TEST")
            imported = a.get();
    ASSERT_NE(imported, nullptr);

    // ... the area goes into the profile's tree, and a message written there in the composer
    // lands in a base the tosser had not made yet, its tag in the echo-scan log.
    auto node = std::make_unique<AreaNode>();
    node->Echo = imported;
    // Taken before the node is moved into the tree, because the unique_ptr is empty afterwards and
    // the view needs the address to select the node.
    AreaNode* raw = node.get();
    CurrentUser->AreaTree.push_back(std::move(node));
    // The main window built its tree before this node existed, so the tree is loaded again before
    // the node can be selected.
    Window->LoadUserTree();
    Window->areaTree->SelectNode(raw);
    // The same before-and-after comparison as in Run(), but without choosing a row, since the new
    // area holds no message yet.
    const std::vector<Composer*> before = Composers();
    Window->RunMessageCommand(MessageCommand::New);
    Composer* w = nullptr;
    for (Composer* c : Composers())
        if (std::find(before.begin(), before.end(), c) == before.end())
            w = c;
    ASSERT_NE(w, nullptr);
    w->subjectEdit->setText(QStringLiteral("Hello from a new point"));
    // No question or error is expected during the send. A box that did appear would be listed in
    // Closed, and its text is printed with the failure.
    ModalWatchdog watchdog;
    w->sendAction->trigger();
    FlushDeletes();
    EXPECT_TRUE(watchdog.Closed.isEmpty()) << watchdog.Closed.join(u'|').toStdString();
    std::ifstream in(log, std::ios::binary);
    const std::string logged((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // The whole file is compared: one tag, one line end, nothing else. A second entry for the same
    // send would fail here.
    EXPECT_EQ(logged, "SU.HPT.TEST\r\n");
    // A separate Area with the path and type of the imported one, so that the message is read from
    // the files the send created.
    Area reread;
    reread.Path = imported->Path;
    reread.BaseType = imported->BaseType;
    MessageBase* base = GetBase(reread);
    ASSERT_NE(base, nullptr);
    base->LoadAll(2);
    ASSERT_EQ(base->Count(), 1);
    EXPECT_EQ(base->GetMessage(0)->Subject, "Hello from a new point");
    EXPECT_TRUE(base->GetMessage(0)->Attr & kAttrLocal);
    // The log path is a global that TearDown leaves alone; cleared here, later tests do not go on
    // with this test's file.
    EchoLog.clear();
}

} // namespace

// ---------------------------------------------------------------------------------------
// The desktop's habits: the labelled Send button, Ctrl+Return, drafts

TEST_F(ComposerTest, SendIsALabelledButtonAndCtrlReturnSends) {
    const int before = StoredArea(*AreaAt(1)).Base->Count();
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    // Looked up by object name, because the button with the caption is a widget of its own beside
    // the action it triggers.
    auto* send = w->findChild<QToolButton*>(QStringLiteral("sendButton"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Send"));
    EXPECT_EQ(send->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The action has several shortcuts, so each is looked for in the list instead of comparing a
    // single one.
    EXPECT_TRUE(w->sendAction->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Return"))));
    EXPECT_TRUE(w->sendAction->shortcuts().contains(QKeySequence(QStringLiteral("F2"))));
    EXPECT_EQ(w->findAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_TRUE(w->searchAgainAction->shortcuts().contains(QKeySequence(QStringLiteral("F3"))));
    w->subjectEdit->setText(QStringLiteral("By keyboard"));
    w->show();
    w->activateWindow();
    // Shortcuts work only in the active window, so the test waits for the composer to become
    // active before it presses the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.data()));
    w->textEditor->setFocus();
    // Sent to the editor, where a plain Return would break the line. The closed window and the
    // stored message show that the send took the key first.
    QTest::keyClick(w->textEditor, Qt::Key_Return, Qt::ControlModifier);
    FlushDeletes();
    EXPECT_FALSE(w) << "the message was sent and the window closed";
    StoredArea stored(*AreaAt(1));
    ASSERT_EQ(stored.Base->Count(), before + 1);
    EXPECT_EQ(stored.Last()->Subject, "By keyboard");
    // The main window says what was done, naming the message and the area.
    EXPECT_EQ(Window->statusBar()->currentMessage(),
              QString::fromUtf8("\u201CBy keyboard\u201D sent to SQUISH"));
}

TEST_F(ComposerTest, AClosedComposerKeepsADraftThatTheNextMessageOffers) {
    const int before = StoredArea(*AreaAt(1)).Base->Count();
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    w->subjectEdit->setText(QStringLiteral("Half done"));
    w->textEditor->SetLines({QStringLiteral("First thoughts.")});
    // SetLines() has replaced the whole text, the tearline and origin included, so these lines are
    // exactly what the draft has to give back.
    const QStringList written = w->textEditor->Lines();
    ModalAnswerer answerer;
    bool goOnIsDefault = false;
    // This test presses a button by its object name, as the question offers more than Yes and No.
    // Which button is the default is noted before the click, since the box is gone once close()
    // returns.
    answerer.Then([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        ASSERT_NE(box, nullptr);
        goOnIsDefault = box->defaultButton() ==
                        box->findChild<QPushButton*>(QStringLiteral("goOnEditingButton"));
        box->findChild<QPushButton*>(QStringLiteral("keepDraftButton"))->click();
    });
    w->close();
    FlushDeletes();
    EXPECT_TRUE(goOnIsDefault) << "going on editing is the default answer";
    EXPECT_FALSE(w);
    EXPECT_EQ(StoredArea(*AreaAt(1)).Base->Count(), before) << "a draft is not sent";
    // Drafts are filed under the area's tag, so the lookup uses "SQUISH" and not the area's
    // display name.
    ASSERT_EQ(DraftsForArea("SQUISH").size(), 1u);

    // The next message in that area offers it; taken up it has its text once, and Send
    // stores it and lets the draft go.
    answerer.Then([](QWidget* m) { AnswerBox(m, QMessageBox::Yes); });
    // Queued before the command runs, because the offer appears while the new composer is being
    // opened.
    QPointer<Composer> again = Run(1, MessageCommand::New);
    ASSERT_TRUE(again);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(again->subjectEdit->text(), QStringLiteral("Half done"));
    EXPECT_EQ(again->textEditor->Lines(), written) << "no second tearline or origin";
    again->sendToolbarAction->trigger();
    FlushDeletes();
    EXPECT_FALSE(again);
    StoredArea stored(*AreaAt(1));
    ASSERT_EQ(stored.Base->Count(), before + 1);
    EXPECT_EQ(stored.Last()->Subject, "Half done");
    // The draft has become a stored message, so it must not be offered again.
    EXPECT_TRUE(DraftsForArea("SQUISH").empty());
}

// Unlike a draft taken up, one that is declined must leave no trace in the new composer and yet
// remain on file. The subject alone is enough to make this draft recognisable.
TEST_F(ComposerTest, ADeclinedDraftStaysAndANewMessageStartsAfresh) {
    QPointer<Composer> w = Run(1, MessageCommand::New);
    ASSERT_TRUE(w);
    w->subjectEdit->setText(QStringLiteral("Later"));
    ModalAnswerer answerer;
    answerer.Then([](QWidget* m) {
        qobject_cast<QMessageBox*>(m)
            ->findChild<QPushButton*>(QStringLiteral("keepDraftButton"))
            ->click();
    });
    w->close();
    FlushDeletes();
    // No declines the offer but still opens a composer, whose empty subject shows that nothing of
    // the draft was copied into it.
    answerer.Then([](QWidget* m) { AnswerBox(m, QMessageBox::No); });
    QPointer<Composer> fresh = Run(1, MessageCommand::New);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->subjectEdit->text().isEmpty());
    EXPECT_EQ(DraftsForArea("SQUISH").size(), 1u) << "the draft waits for another time";
}
