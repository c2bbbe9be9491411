// The composer's charset: the one the message will be written in (the area's, the answered
// message's for a reply), the user's choice of another, and the question before a send that
// would replace characters the chosen charset cannot hold.
#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/Charsets.h"
#include "config/Options.h"
#include "ui/AreaTreeView.h"
#include "ui/Composer.h"
#include "ui/MessageEditor.h"
#include "ui/SubjectList.h"

namespace {

// "Jürgen Łoś" holds three characters CP866 lacks: ü, Ł and ś.
const char* const kSubject = "J\u00fcrgen \u0141o\u015b";

// A composer has no parent window, so it is looked for among the top-level widgets. The first
// visible one is returned, or null when there is none; callers close or delete their composer
// before opening the next, which keeps the answer unambiguous.
Composer* NewComposer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Composer*>(w); c && c->isVisible())
            return c;
    return nullptr;
}

// Qt leaves deferred deletes out of processEvents(), so they are sent by type first; null means
// for all receivers. After this a QPointer to a composer that closed itself reads as null.
void FlushDeletes() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

bool HasLine(const StringList& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ComposerCharset : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;

    void SetUp() override {
        // The tests set the program charset and the reply option. Clearing here and again in
        // TearDown keeps one test's choice from the next, which may count on the CP866 default.
        ClearOptions();
        Profile* user = Home.AddUser("Point Operator", 1);
        Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 100, 5)));
        // The text is given as UTF-8 whatever charset the message names. The \x01 stands in a
        // literal of its own because C is a hex digit and would be read as part of the escape.
        AreaTestMessage latin{"Caf\u00e9", "Fran\u00e7ois", "All", {"Bonjour"},
                              {"\x01" "CHRS: LATIN-1 2"}};
        latin.Charset = "LATIN-1";
        Area* echo = Home.AddArea(kBaseFido, "World", "WORLD", {latin});
        // A plain pointer into Akas. It stays valid when the vector grows, since the vector holds
        // unique_ptrs and the address itself does not move.
        echo->Aka = Akas.back().get();
        user->AreaTree.push_back(AreaEntry(echo));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Window->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
        Window->subjectList->SelectRow(0);
    }
    // Composers that a failed assertion left open are collected in QPointers before any is
    // deleted, because one deletion can take other top-level widgets with it; such an entry is
    // then null, and deleting null does nothing. They go before the main window.
    void TearDown() override {
        std::vector<QPointer<QWidget>> composers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Composer*>(w))
                composers.emplace_back(w);
        for (const auto& w : composers)
            delete w.data();
        Window.reset();
        ClearOptions();
    }

    Area& Echo() { return *CurrentUser->AreaTree[0]->Echo; }

    /// The last message of the area as read afresh from disk.
    std::unique_ptr<Message> StoredLast() {
        // A second Area with the same path gives a base apart from the window's, so the test sees
        // what was written and not what the window holds in memory. The area must hold a message,
        // as index Count() - 1 is read; SetUp stores one.
        Area copy;
        copy.BaseType = Echo().BaseType;
        copy.Path = Echo().Path;
        copy.AreaType = Echo().AreaType;
        copy.Tag = Echo().Tag;
        MessageBase* base = GetBase(copy);
        base->Rescan();
        Message* last = base->GetMessage(base->Count() - 1);
        last->Load(2);
        // The caller gets a message of its own instead of a pointer into the base opened for the
        // local copy.
        auto result = base->NewMessage();
        result->Assign(*last);
        result->Kludges = last->Kludges;
        result->Charset = last->Charset;
        Count_ = base->Count();
        return result;
    }
    // StoredLast() leaves the count of its fresh read in Count_; the message it returns is
    // dropped.
    int StoredCount() {
        StoredLast();
        return Count_;
    }
    Composer* Write(MessageCommand command) {
        Window->RunMessageCommand(command);
        return NewComposer();
    }

private:
    int Count_ = 0;
};

// The charset is set before the composer opens, as the preselected entry is what is tested. CP1251
// is then picked by hand, and both the CHRS line and the stored message's Charset must name it
// instead of KOI8-R.
TEST_F(ComposerCharset, ANewMessageIsWrittenInTheAreasCharsetOrTheOneChosen) {
    SetProgramCharset("KOI8-R");
    QPointer<Composer> w = Write(MessageCommand::New);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->charsetCombo->currentText(), QStringLiteral("KOI8-R"));
    EXPECT_NE(w->charsetCombo->findText(QStringLiteral("UTF-8")), -1);
    w->charsetCombo->setCurrentIndex(w->charsetCombo->findText(QStringLiteral("CP1251")));
    w->subjectEdit->setText(QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442"));
    w->textEditor->SetCaret(0, 0);
    w->textEditor->InsertText(QString::fromUtf8("\u0422\u0435\u043a\u0441\u0442\n"));
    // Everything fits: no question.
    w->sendToolbarAction->trigger();
    FlushDeletes();
    ASSERT_FALSE(w);
    auto stored = StoredLast();
    EXPECT_EQ(stored->Subject, "\u041f\u0440\u0438\u0432\u0435\u0442");
    EXPECT_TRUE(HasLine(stored->Kludges, "\x01" "CHRS: CP1251 2"));
    EXPECT_EQ(stored->Charset, "CP1251");
}

TEST_F(ComposerCharset, ASendThatWouldReplaceCharactersAsksFirst) {
    // Each row is one button of the question: whether the message gets stored, the charset its
    // CHRS line names, and whether the subject survives unchanged. Going back stores nothing, so
    // its last two fields are not read.
    struct Case {
        const char* Button;
        bool Stored;
        const char* Chrs;
        bool SubjectKept;
    } const cases[] = {
        {"backButton", false, nullptr, false},
        {"useUtf8Button", true, "UTF-8 4", true},
        {"sendAnywayButton", true, "CP866 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        const int before = StoredCount();
        QPointer<Composer> w = Write(MessageCommand::New);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->charsetCombo->currentText(), QStringLiteral("CP866"));
        w->subjectEdit->setText(QString::fromUtf8(kSubject));
        QString text;
        QString defaultButton;
        ModalAnswerer answers;
        // The answer is queued before the send is triggered, because the question is modal and
        // trigger() does not return until it is answered.
        answers.Then([&](QWidget* box) {
            text = qobject_cast<QMessageBox*>(box)->text();
            defaultButton = qobject_cast<QMessageBox*>(box)->defaultButton()->objectName();
            Find<QPushButton>(box, c.Button)->click();
        });
        w->sendToolbarAction->trigger();
        FlushDeletes();
        EXPECT_EQ(answers.Pending(), 0u);
        EXPECT_TRUE(text.startsWith(QStringLiteral("3 character(s) cannot be written in CP866")))
            << text.toStdString();
        EXPECT_EQ(defaultButton, QStringLiteral("backButton"));
        EXPECT_EQ(!w, c.Stored) << "the window closes exactly when the message was sent";
        EXPECT_EQ(StoredCount(), before + (c.Stored ? 1 : 0));
        // The refused send must leave the subject as typed. The window is then closed by answering
        // Yes, so that the next round's Write() finds its own composer and not this one.
        if (!c.Stored) {
            EXPECT_EQ(w->subjectEdit->text(), QString::fromUtf8(kSubject));
            ModalAnswerer close;
            close.Then([](QWidget* box) { AnswerBox(box, QMessageBox::Yes); });
            w->CancelClick();
            FlushDeletes();
            EXPECT_FALSE(w);
            continue;
        }
        auto stored = StoredLast();
        EXPECT_TRUE(HasLine(stored->Kludges, std::string("\x01" "CHRS: ") + c.Chrs));
        EXPECT_EQ(stored->Subject == kSubject, c.SubjectKept) << stored->Subject;
    }
}

// The answered message is in LATIN-1 while new messages default to CP866, so the preselected
// charset shows which of the two was followed. The composer is deleted directly, which skips the
// question a close would ask.
TEST_F(ComposerCharset, AReplyIsWrittenInTheCharsetOfTheMessageItAnswersWhenTheOptionIsOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetReplyInOriginalCharset(on);
        QPointer<Composer> w = Write(MessageCommand::ReplyToSender);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->charsetCombo->currentText(),
                  on ? QStringLiteral("LATIN-1") : QStringLiteral("CP866"));
        delete w.data();
    }
}

} // namespace
