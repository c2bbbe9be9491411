// The message commands that act on the bases and files at once: Delete with its questions,
// Copy and Move to an area picked from the tree, and Write to a text file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QStatusBar>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "compose/Reply.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/SubjectList.h"
#include "ui/AreaPickerDialog.h"

#include <QLineEdit>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tests compare these texts whole with what the boxes showed, so a word changed in the
// window's questions must be changed here too.
const char* const kConfirmText = "Do you really want to delete this message?";
const char* const kUnsentText = "WARNING! Do you really want to delete UNSENT message?";
const char* const kExistsText = "File exists! Overwrite the file?";

using SubjectTexts = std::vector<std::string>;

// Builds n messages numbered from 1, so row r of a freshly filled area holds number r + 1:
// Numbered("Fido", 3) puts "Fido 2" at row 1. The digit goes after seven zeros, which makes an
// eight-digit MSGID serial as long as n stays below 10.
std::vector<AreaTestMessage> Numbered(const std::string& prefix, int n, uint16_t attr = kAttrSent) {
    std::vector<AreaTestMessage> msgs;
    for (int i = 1; i <= n; ++i) {
        AreaTestMessage m(
            prefix + " " + std::to_string(i), "Ann Sender", "Bob Reader",
            {prefix + " text " + std::to_string(i), "--- ", " * Origin: Test (2:5020/1)"},
            {"\x01MSGID: 2:5020/1 0000000" + std::to_string(i)});
        // The lines after the origin go in Tail, apart from the body, because ExpectSameContent
        // compares the two separately.
        m.Tail = {"SEEN-BY: 5020/1 2", "\x01PATH: 5020/1"};
        // The default is the sent bit, so that deleting these messages does not raise the question
        // about unsent ones; a test that wants it passes another value.
        m.Attr = attr;
        msgs.push_back(m);
    }
    return msgs;
}

// A home with a *.MSG area and a Squish area in the folder "Mail", an empty folder "Empty",
// and the main window on it. Modal windows nobody answers are closed and noted.
struct World {
    // Members are destroyed in reverse order, so Home must stay first: the window and the watchdog
    // are gone before it is.
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    ModalWatchdog Watchdog;

    // The order counts: areas and tree are built and saved first, because the window reads the
    // configuration when it is constructed. After that the tests reach the areas through
    // CurrentUser, not through the pointers used here.
    World(const std::vector<AreaTestMessage>& fido, const std::vector<AreaTestMessage>& squish) {
        Profile* user = Home.AddUser("Point Operator", 1);
        // Local areas keep the sent bit a message is stored with (echomail clears it).
        Area* f = LocalArea(kBaseFido, "Fido Area", "FIDO", fido);
        Area* s = LocalArea(kBaseSquish, "Squish Area", "SQUISH", squish);
        auto mail = FolderNode("Mail");
        mail->Children.push_back(AreaEntry(f));
        mail->Children.push_back(AreaEntry(s));
        // The folder is moved into the tree, so both areas have to be added to it before this
        // step.
        user->AreaTree.push_back(std::move(mail));
        user->AreaTree.push_back(FolderNode("Empty"));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Window->areaTree->expandAll();
    }
    // Every test that builds a World also checks here that no modal window went unanswered. The
    // window is destroyed before the check, so a box opened while it closes counts as well.
    ~World() {
        Window.reset();
        EXPECT_TRUE(Watchdog.Closed.isEmpty())
            << Watchdog.Closed.join(QStringLiteral(", ")).toStdString();
    }

    // The area is made empty and filled afterwards, because its type must be local before the
    // first message is written. Messages handed to AddArea would be stored before the type is set,
    // and the delete tests depend on the sent bit surviving.
    Area* LocalArea(uint8_t baseType, const std::string& name, const std::string& tag,
                    const std::vector<AreaTestMessage>& msgs) {
        Area* echo = Home.AddArea(baseType, name, tag, {});
        echo->AreaType = kAreaLocal;
        for (const AreaTestMessage& m : msgs)
            TestHome::WriteMessage(*echo, m);
        return echo;
    }

    // The four getters go by position in the tree the constructor built: "Mail", then "Empty", and
    // inside "Mail" the *.MSG area before the Squish one. Changing the order there changes what
    // they return. They look the node up on each call, in the configuration the window works on.
    AreaNode* MailFolder() const { return CurrentUser->AreaTree[0].get(); }
    AreaNode* EmptyFolder() const { return CurrentUser->AreaTree[1].get(); }
    AreaNode* FidoNode() const { return MailFolder()->Children[0].get(); }
    AreaNode* SquishNode() const { return MailFolder()->Children[1].get(); }

    // The area is selected first because the rows belong to it. Rows count from 0, and -1 leaves
    // no message selected.
    void Open(AreaNode* node, int row) {
        Window->areaTree->SelectNode(node);
        Window->subjectList->SelectRow(row);
    }
    // Takes the subjects from the list's model in row order, so a test can check the content and
    // the order in one comparison with what StoredAreaCopy finds on disk.
    SubjectTexts ListSubjects() const {
        SubjectTexts out;
        for (int i = 0; i < Window->subjectList->Count(); ++i)
            out.push_back(Window->subjectList->Model()->MessageAt(i)->Subject);
        return out;
    }
    std::string Shown() const { return Window->messageHeader->subjectField->text().toStdString(); }
    // Looks the action up by its object name; a name that is not found is reported with the
    // failure.
    QAction* Action(const char* name) const {
        QAction* a = Window->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};

// What another program finds in an area's files: a fresh base over the same path.
class StoredAreaCopy {
public:
    // Takes over the four fields that describe the area and loads the messages through its own
    // Area, so the result comes from the files and not from the window's list. Loading happens
    // here and once: an object made before a command keeps the state from before it, which the
    // Move test uses.
    explicit StoredAreaCopy(const Area& echo) {
        Echo_.BaseType = echo.BaseType;
        Echo_.Path = echo.Path;
        Echo_.Name = echo.Name;
        Echo_.Tag = echo.Tag;
        Base_ = GetBase(Echo_);
        Base_->Rescan();
        Base_->LoadAll(2);
    }
    int Count() const { return Base_->Count(); }
    Message& Msg(int i) const { return *Base_->GetMessage(i); }
    SubjectTexts Subjects() const {
        SubjectTexts out;
        for (int i = 0; i < Count(); ++i)
            out.push_back(Msg(i).Subject);
        return out;
    }

private:
    Area Echo_;
    MessageBase* Base_;
};

// The picker answered with `target` after checking that a folder cannot be returned.
// The picker is titled for the command (`title`).
void PickArea(ModalAnswerer& answerer, const AreaNode* folder, const AreaNode* target,
              const char* title) {
    // This only queues the answer. It has to be called before the command is triggered, since the
    // picker is modal and the trigger does not return until it is closed. The lambda captures the
    // node pointers, so both nodes must still exist then. A Pending() of 0 after the command shows
    // that the answer was used.
    answerer.Then([folder, target, title](QWidget* w) {
        auto* picker = qobject_cast<AreaPickerDialog*>(w);
        ASSERT_NE(picker, nullptr) << w->metaObject()->className();
        EXPECT_EQ(picker->windowTitle(), QString::fromLatin1(title));
        picker->SelectNode(folder);
        EXPECT_FALSE(picker->okButton->isEnabled());
        picker->SelectNode(target);
        // A click on a disabled button does nothing, so without this state the next line would
        // leave the picker open.
        EXPECT_TRUE(picker->okButton->isEnabled());
        picker->okButton->click();
    });
}

// Checks what a copy must carry over even between base formats: names, subject, addresses,
// kludges, body and tail. Addresses are compared as text, which makes a failure readable.
// Attributes are not compared.
void ExpectSameContent(const Message& copy, const Message& original) {
    EXPECT_EQ(copy.Subject, original.Subject);
    EXPECT_EQ(copy.FromName, original.FromName);
    EXPECT_EQ(copy.ToName, original.ToName);
    EXPECT_EQ(AddrToStr(copy.FromAddr), AddrToStr(original.FromAddr));
    EXPECT_EQ(AddrToStr(copy.ToAddr), AddrToStr(original.ToAddr));
    EXPECT_EQ(copy.Kludges, original.Kludges);
    // A *.MSG text read back ends with the empty piece after its last CR; storing drops
    // trailing blank lines again.
    auto body = [](StringList lines) {
        // Works on its own copy of the lines, so the messages stay as they are. Only blank lines
        // at the end go: {"a", "", "b", "", ""} becomes {"a", "", "b"}.
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    };
    EXPECT_EQ(body(copy.Body), body(original.Body));
    EXPECT_EQ(copy.Tail, original.Tail);
}

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------------------
// Delete

TEST(MainCommands, DeleteAsksAsTheProfileAndTheSentBitRequire) {
    using B = QMessageBox;
    // One row of the table: the profile's setting, the message's attributes, the buttons to press
    // in order, and the question texts expected in that same order.
    struct Case {
        const char* Name;
        bool Confirm;
        uint16_t Attr;
        std::vector<B::StandardButton> Answers;
        QStringList Questions;
        bool Deleted;
    };
    const QString confirm = QString::fromLatin1(kConfirmText);
    const QString unsent = QString::fromLatin1(kUnsentText);
    // The two questions are independent, and a No to either keeps the message. With confirmation
    // on and attributes 0, Yes then No asks both and deletes nothing. The last row shows that
    // attributes other than zero, here 0x0800, still lead to the unsent question.
    const Case cases[] = {
        {"sent, no confirmation", false, kAttrSent, {}, {}, true},
        {"unsent asks without confirmation; No", false, 0, {B::No}, {unsent}, false},
        {"unsent; Yes", false, 0, {B::Yes}, {unsent}, true},
        {"confirmation; No", true, kAttrSent, {B::No}, {confirm}, false},
        {"confirmation Yes, unsent No", true, 0, {B::Yes, B::No}, {confirm, unsent}, false},
        {"both Yes", true, 0x0800, {B::Yes, B::Yes}, {confirm, unsent}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new World per case gives each one three untouched messages. Its destructor runs at the
        // end of the pass, so a question beyond the queued answers is reported under the right
        // case name.
        World w(Numbered("Fido", 3, c.Attr), {});
        // Set after the World is built, because CurrentUser is the profile its window loaded.
        CurrentUser->ConfirmDelete = c.Confirm;
        w.Open(w.FidoNode(), 1);
        ModalAnswerer answerer;
        QStringList asked;
        for (B::StandardButton answer : c.Answers)
            answerer.Then([&asked, answer](QWidget* m) {
                // Enter keeps the message: No is the default of every delete question.
                auto* box = qobject_cast<QMessageBox*>(m);
                EXPECT_TRUE(box && box->defaultButton() == box->button(QMessageBox::No));
                asked << AnswerBox(m, answer);
            });
        w.Window->deleteMessageButton->click();
        // Nothing pending means no expected question was left out; the comparison of texts below
        // also fixes their order.
        EXPECT_EQ(answerer.Pending(), 0u);
        EXPECT_EQ(asked, c.Questions);
        // Row 1 is "Fido 2", so a deletion leaves 1 and 3. The list and the files are both held to
        // this, and left[1] is then the message to be shown: "Fido 3" after a deletion, otherwise
        // "Fido 2".
        const SubjectTexts left = c.Deleted ? SubjectTexts{"Fido 1", "Fido 3"}
                                            : SubjectTexts{"Fido 1", "Fido 2", "Fido 3"};
        EXPECT_EQ(w.ListSubjects(), left);
        EXPECT_EQ(StoredAreaCopy(*w.FidoNode()->Echo).Subjects(), left);
        // The row keeps its place: the next message moves up into it, or it stays itself.
        EXPECT_EQ(w.Window->subjectList->SelectedRow(), 1);
        EXPECT_EQ(w.Shown(), left[1]);
    }
}

TEST(MainCommands, DeleteKeysWalkTheSelectionDownToAnEmptyList) {
    // The messages carry the sent bit and no answers are queued: a question here would end up in
    // the watchdog's list. Both base formats go through the same steps.
    World w(Numbered("Fido", 3), Numbered("Sq", 3));
    for (AreaNode* node : {w.FidoNode(), w.SquishNode()}) {
        const std::string prefix = node == w.FidoNode() ? "Fido" : "Sq";
        SCOPED_TRACE(prefix);
        w.Open(node, 2);
        auto press = [](QWidget* target) {
            // The event is sent straight to the widget, so the test does not depend on focus or on
            // a visible window. sendEvent returns after the key has been handled, so the checks
            // can follow at once.
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        // The last row: the new last row is selected.
        press(w.Window->subjectList);
        // Row 2 of three was deleted. Two messages remain, and the selection falls back from 2 to
        // 1, the new last row.
        EXPECT_EQ(w.Window->subjectList->SelectedRow(), 1);
        EXPECT_EQ(w.Shown(), prefix + " 2");
        EXPECT_EQ(w.Window->messageHeader->positionLabel->text(), QStringLiteral("2 / 2"));
        // The first row, from the view: the next message takes its place.
        w.Window->subjectList->SelectRow(0);
        press(w.Window->messageView);
        // Row 0 held number 1; number 2 moves up into it and is the only message left, hence "1 /
        // 1".
        EXPECT_EQ(w.Window->subjectList->SelectedRow(), 0);
        EXPECT_EQ(w.Shown(), prefix + " 2");
        EXPECT_EQ(w.Window->messageHeader->positionLabel->text(), QStringLiteral("1 / 1"));
        // The only row: nothing is left to show.
        w.Window->deleteMessageAction->trigger();
        EXPECT_EQ(w.Window->subjectList->Count(), 0);
        EXPECT_EQ(w.Window->subjectList->SelectedRow(), -1);
        EXPECT_TRUE(w.Shown().empty());
        EXPECT_TRUE(w.Window->messageHeader->fromNameField->text().isEmpty());
        EXPECT_EQ(w.Window->messageView->LineCount(), 0);
        EXPECT_EQ(StoredAreaCopy(*node->Echo).Count(), 0);
    }
}

TEST(MainCommands, CommandsWithoutTheirSelectionDoNothing) {
    World w(Numbered("Fido", 2), {});
    const MessageCommand commands[] = {MessageCommand::Delete, MessageCommand::Copy,
                                       MessageCommand::Move, MessageCommand::Write};
    // A folder: the buttons are off and the commands ask nothing.
    w.Window->areaTree->SelectNode(w.EmptyFolder());
    // The commands are then run directly, because clicking a disabled button would not reach them.
    EXPECT_FALSE(w.Window->deleteMessageButton->isEnabled());
    EXPECT_FALSE(w.Window->writeToFileButton->isEnabled());
    for (MessageCommand c : commands)
        w.Window->RunMessageCommand(c);
    // An area with no message selected.
    w.Open(w.FidoNode(), -1);
    // The buttons depend on an area being open, not on a message being selected, so each command
    // has to cope with a missing selection itself.
    EXPECT_TRUE(w.Window->deleteMessageButton->isEnabled());
    EXPECT_TRUE(w.Window->writeToFileButton->isEnabled());
    for (const char* name : {"copyMessageAction", "moveMessageAction", "copyMessageDropDownAction",
                             "moveMessageDropDownAction"})
        EXPECT_TRUE(w.Action(name)->isEnabled()) << name;
    for (MessageCommand c : commands)
        w.Window->RunMessageCommand(c);
    EXPECT_EQ(StoredAreaCopy(*w.FidoNode()->Echo).Count(), 2);
    EXPECT_EQ(w.Window->subjectList->Count(), 2);
    // The watchdog (checked at the end) saw no window.
}

// ---------------------------------------------------------------------------------------
// Copy and Move

TEST(MainCommands, CopyStoresTheMessageInThePickedAreaAndKeepsTheList) {
    World w(Numbered("Fido", 3), Numbered("Sq", 2));
    w.Open(w.FidoNode(), 1);
    ModalAnswerer answerer;
    // "Mail" serves as the folder the picker must refuse before the Squish area is accepted.
    PickArea(answerer, w.MailFolder(), w.SquishNode(), ">> Copy To Area:");
    w.Action("copyMessageDropDownAction")->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);

    EXPECT_EQ(w.ListSubjects(), (SubjectTexts{"Fido 1", "Fido 2", "Fido 3"}));
    EXPECT_EQ(w.Window->subjectList->SelectedRow(), 1);
    EXPECT_EQ(w.Shown(), "Fido 2");
    EXPECT_EQ(w.Window->OpenedArea(), w.FidoNode()->Echo);
    StoredAreaCopy fido(*w.FidoNode()->Echo);
    StoredAreaCopy squish(*w.SquishNode()->Echo);
    EXPECT_EQ(fido.Count(), 3);
    // The copy is appended as the third message. This has to stop the test on failure, because
    // Msg(2) is read below.
    ASSERT_EQ(squish.Subjects(), (SubjectTexts{"Sq 1", "Sq 2", "Fido 2"}));
    // The status line quotes the subject and names the target by its tag, not by its area name.
    EXPECT_EQ(w.Window->statusBar()->currentMessage(),
              QString::fromUtf8("\u201CFido 2\u201D copied to ") +
                  QString::fromStdString(w.SquishNode()->Echo->Tag));
    ExpectSameContent(squish.Msg(2), fido.Msg(1));
}

TEST(MainCommands, CancelledPickerChangesNothing) {
    World w(Numbered("Fido", 2), Numbered("Sq", 2));
    w.Open(w.FidoNode(), 0);
    for (const char* name : {"copyMessageAction", "moveMessageAction"}) {
        // Each pass has its own answerer, so an answer left over from Copy could not serve Move.
        ModalAnswerer answerer;
        answerer.Then([](QWidget* m) {
            auto* picker = qobject_cast<AreaPickerDialog*>(m);
            ASSERT_NE(picker, nullptr);
            picker->cancelButton->click();
        });
        w.Action(name)->trigger();
        EXPECT_EQ(answerer.Pending(), 0u);
    }
    EXPECT_EQ(StoredAreaCopy(*w.FidoNode()->Echo).Count(), 2);
    EXPECT_EQ(StoredAreaCopy(*w.SquishNode()->Echo).Count(), 2);
    EXPECT_EQ(w.ListSubjects(), (SubjectTexts{"Fido 1", "Fido 2"}));
    EXPECT_EQ(w.Shown(), "Fido 1");
}

TEST(MainCommands, MoveTakesTheMessageOutOfTheListIntoTheOtherArea) {
    World w(Numbered("Fido", 2), Numbered("Sq", 3));
    w.Open(w.SquishNode(), 0);
    // Must be read before the move, since afterwards "Sq 1" is no longer in this area and there
    // would be nothing to compare the stored copy with.
    StoredAreaCopy before(*w.SquishNode()->Echo);
    ModalAnswerer answerer;
    PickArea(answerer, w.EmptyFolder(), w.FidoNode(), ">> Move To Area:");
    w.Action("moveMessageAction")->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);

    // The selection stays on row 0, where "Sq 2" has taken the place of the moved message.
    EXPECT_EQ(w.ListSubjects(), (SubjectTexts{"Sq 2", "Sq 3"}));
    EXPECT_EQ(w.Window->subjectList->SelectedRow(), 0);
    EXPECT_EQ(w.Shown(), "Sq 2");
    EXPECT_EQ(StoredAreaCopy(*w.SquishNode()->Echo).Subjects(), (SubjectTexts{"Sq 2", "Sq 3"}));
    StoredAreaCopy fido(*w.FidoNode()->Echo);
    ASSERT_EQ(fido.Subjects(), (SubjectTexts{"Fido 1", "Fido 2", "Sq 1"}));
    ExpectSameContent(fido.Msg(2), before.Msg(0));
}

TEST(MainCommands, MovingTheLastMessageLeavesNothingShown) {
    World w(Numbered("Fido", 3), {});
    // Row 2 is the last of three. After the move rows 0 and 1 remain, so the old position no
    // longer exists. Delete picks the new last row in this case; Move leaves nothing selected.
    w.Open(w.FidoNode(), 2);
    ModalAnswerer answerer;
    PickArea(answerer, w.MailFolder(), w.SquishNode(), ">> Move To Area:");
    w.Action("moveMessageDropDownAction")->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(w.ListSubjects(), (SubjectTexts{"Fido 1", "Fido 2"}));
    // The mark of the moved message lies past the end now: the header shows no stale message.
    EXPECT_EQ(w.Window->subjectList->SelectedRow(), -1);
    EXPECT_TRUE(w.Shown().empty());
    EXPECT_EQ(w.Window->messageView->LineCount(), 0);
    EXPECT_EQ(StoredAreaCopy(*w.SquishNode()->Echo).Subjects(), (SubjectTexts{"Fido 3"}));
}

TEST(MainCommands, MoveIntoTheSameAreaStoresTheCopyAndDeletesTheOriginal) {
    World w(Numbered("Fido", 3), {});
    w.Open(w.FidoNode(), 0);
    ModalAnswerer answerer;
    PickArea(answerer, w.MailFolder(), w.FidoNode(), ">> Move To Area:");
    w.Action("moveMessageDropDownAction")->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    // The copy goes to the end and the original leaves the front: 1, 2, 3 becomes 2, 3, 1. Row 0
    // stays selected and so shows "Fido 2".
    const SubjectTexts moved{"Fido 2", "Fido 3", "Fido 1"};
    EXPECT_EQ(w.ListSubjects(), moved);
    EXPECT_EQ(StoredAreaCopy(*w.FidoNode()->Echo).Subjects(), moved);
    EXPECT_EQ(w.Shown(), "Fido 2");
}

TEST(MainCommands, AFailedMoveShowsTheErrorAndChangesNeitherArea) {
    World w(Numbered("Fido", 1), Numbered("Sq", 2));
    w.Open(w.SquishNode(), 1);
    // The target's directory is gone: nothing can be stored there.
    fs::remove_all(w.FidoNode()->Echo->Path);
    ModalAnswerer answerer;
    PickArea(answerer, w.MailFolder(), w.FidoNode(), ">> Move To Area:");
    QString error;
    // Queued after the picker's answer because the error box comes second. The lambda writes to
    // error by reference, so the variable must outlive the trigger.
    answerer.Then([&](QWidget* m) { error = AnswerBox(m, QMessageBox::Ok); });
    w.Action("moveMessageAction")->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(w.ListSubjects(), (SubjectTexts{"Sq 1", "Sq 2"}));
    EXPECT_EQ(w.Window->subjectList->SelectedRow(), 1);
    EXPECT_EQ(w.Shown(), "Sq 2");
    // A message that could not be stored must not be deleted from its source, neither in the list
    // nor on disk. The target's directory must not be created anew either.
    EXPECT_EQ(StoredAreaCopy(*w.SquishNode()->Echo).Subjects(), (SubjectTexts{"Sq 1", "Sq 2"}));
    EXPECT_FALSE(fs::exists(w.FidoNode()->Echo->Path));
}

// ---------------------------------------------------------------------------------------
// Write

class MainWrite : public ::testing::Test {
protected:
    // W is declared before Answerer and therefore outlives it; its destructor makes the check for
    // unanswered windows after each test.
    World W{Numbered("Fido", 2), {}};
    ModalAnswerer Answerer;

    // Row 1, "Fido 2", is the message written in all these tests. Shown() has the same row built
    // in, so the two must change together.
    void SetUp() override { W.Open(W.FidoNode(), 1); }
    Message& Shown() const { return *W.Window->subjectList->Model()->MessageAt(1); }
    std::string File(const std::string& name) const { return W.Home.PathOf(name); }

    // The save dialog answered with `path` (or cancelled when empty).
    void SaveAs(const std::string& path) {
        // Queued before the command runs, like PickArea. The path is captured by value because
        // this function has returned by the time the dialog opens.
        Answerer.Then([path](QWidget* m) {
            auto* d = qobject_cast<QFileDialog*>(m);
            ASSERT_NE(d, nullptr) << m->metaObject()->className();
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(d->nameFilters(), (QStringList{QStringLiteral("Text files (*.txt)"),
                                                     QStringLiteral("All files (*.*)")}));
            EXPECT_EQ(d->defaultSuffix(), QStringLiteral("txt"));
            if (path.empty()) {
                d->reject();
                return;
            }
            d->selectFile(QString::fromStdString(path));
            // What the dialog's Save button runs (the slot is protected).
            QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
        });
    }
    // For a message box that follows the save dialog, so it is called after SaveAs. The string
    // behind text must live until the command has finished.
    void Answer(QMessageBox::StandardButton button, QString* text) {
        Answerer.Then([button, text](QWidget* m) { *text = AnswerBox(m, button); });
    }
};

TEST_F(MainWrite, ANewFileGetsTheFramedTextAndTheDefaultExtension) {
    // The name has no extension; the file is expected as "saved.txt", through the dialog's default
    // suffix.
    SaveAs(File("saved"));
    W.Window->writeToFileButton->click();
    EXPECT_EQ(Answerer.Pending(), 0u);
    const std::string text = MessageWriteText(Shown(), false);
    EXPECT_EQ(FileBytes(File("saved.txt")), text);
    // The expected text comes from MessageWriteText itself, so these two checks tie it to real
    // content: the body is there and the kludge is not.
    EXPECT_EQ(text.find("MSGID"), std::string::npos);
    EXPECT_NE(text.find("Fido text 2"), std::string::npos);
}

TEST_F(MainWrite, NoAppendsToTheFileAndYesReplacesIt) {
    const std::string path = File("out.txt");
    const std::string plain = MessageWriteText(Shown(), false);
    // The file does not exist yet, so no answer to the overwrite question is queued; one asked
    // here would be noted by the watchdog.
    SaveAs(path);
    W.Window->writeToFileAction->trigger();
    QString asked;
    SaveAs(path);
    Answer(QMessageBox::No, &asked);
    W.Window->writeToFileAction->trigger();
    EXPECT_EQ(asked, QString::fromLatin1(kExistsText));
    // No does not cancel the command: the same text is written a second time after the first.
    EXPECT_EQ(FileBytes(path), plain + plain);

    // With the hidden lines shown, the text carries them; Yes starts the file anew.
    W.Window->hiddenInfoAction->trigger();
    // Emptied so that the comparison below cannot pass on the text of the earlier question.
    asked.clear();
    SaveAs(path);
    Answer(QMessageBox::Yes, &asked);
    W.Window->writeToFileAction->trigger();
    EXPECT_EQ(Answerer.Pending(), 0u);
    EXPECT_EQ(asked, QString::fromLatin1(kExistsText));
    const std::string hidden = MessageWriteText(Shown(), true);
    // The kludge is stored with a leading 0x01 byte, which the written text shows as "@".
    EXPECT_NE(hidden.find("@MSGID"), std::string::npos);
    // The file holds this text alone, so both earlier copies are gone.
    EXPECT_EQ(FileBytes(path), hidden);
}

TEST_F(MainWrite, CancelWritesNothingAndAnUncreatableFileIsReported) {
    // An empty path makes the queued answer reject the dialog. No message box is expected after
    // it.
    SaveAs("");
    W.Window->writeToFileAction->trigger();
    // The folder "missing-dir" does not exist, so the file cannot be created and an error box
    // follows the dialog.
    const std::string path = File("missing-dir/out.txt");
    QString error;
    SaveAs(path);
    Answer(QMessageBox::Ok, &error);
    W.Window->writeToFileAction->trigger();
    EXPECT_EQ(Answerer.Pending(), 0u);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(fs::exists(path));
    // A default-constructed iterator marks the end, so this requires the home folder to hold
    // something; otherwise the loop below would pass without checking anything.
    EXPECT_EQ(fs::directory_iterator(W.Home.Dir) == fs::directory_iterator(), false);
    // Looks at the top level of the home folder, where a file written by mistake under a bare name
    // would land.
    for (const auto& e : fs::directory_iterator(W.Home.Dir))
        EXPECT_NE(e.path().extension(), ".txt") << e.path();
}

} // namespace
