// Selecting folders and areas, the subject list, navigation from message to message and the
// command letters of the main window.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "ui/AreaTree.h"
#include "ui/FTNMemo.h"
#include "ui/MsgHeader.h"
#include "ui/SubjList.h"

#include <QLabel>
#include <QLineEdit>

namespace {

std::vector<TTestMsg> Numbered(const std::string& prefix, int n) {
    std::vector<TTestMsg> msgs;
    for (int i = 1; i <= n; ++i)
        msgs.push_back({prefix + " " + std::to_string(i),
                        "Ann Sender",
                        "All",
                        {"Hello.", "--- ", " * Origin: Test (2:5020/1)"},
                        {"\x01MSGID: 2:5020/1 0000000a"}});
    return msgs;
}

class MainArea : public ::testing::Test {
protected:
    TTestHome Home;
    std::unique_ptr<TMainForm> Form;
    std::vector<TMsgCommand> Commands;

    // Tree: "Mail" { FIDO (3 messages), SQUISH (5, last read the third) }, ONE (1), "Empty".
    void SetUp() override {
        TUser* user = Home.AddUser("Point Operator", 1);
        TEcho* fido = Home.AddArea(kBaseFido, "Fido Area", "FIDO", Numbered("Fido", 3));
        TEcho* squish = Home.AddArea(kBaseSquish, "Squish Area", "SQUISH", Numbered("Sq", 5));
        TEcho* one = Home.AddArea(kBaseFido, "Single", "ONE", Numbered("Only", 1));
        TTestHome::SetLastRead(user, *squish, 2);
        auto mail = FolderNode("Mail");
        mail->Children.push_back(AreaEntry(fido));
        mail->Children.push_back(AreaEntry(squish));
        user->AreaTree.push_back(std::move(mail));
        user->AreaTree.push_back(AreaEntry(one));
        user->AreaTree.push_back(FolderNode("Empty"));
        TTestHome::Save();
        Form = std::make_unique<TMainForm>(Args({"-U1"}));
        QObject::connect(Form.get(), &TMainForm::MessageCommandRequested,
                         [this](TMsgCommand c) { Commands.push_back(c); });
        Form->EchoTree->expandAll();
    }
    void TearDown() override { Form.reset(); }

    AreaNode* Top(int i) { return CurrentUser->AreaTree[static_cast<size_t>(i)].get(); }
    AreaNode* InMail(int i) { return Top(0)->Children[static_cast<size_t>(i)].get(); }

    void Key(QWidget* w, int key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
};

TEST_F(MainArea, SelectingAnAreaShowsItsLastReadMessage) {
    Form->EchoTree->SelectNode(InMail(1));
    EXPECT_EQ(Form->windowTitle(),
              QStringLiteral("Runel 0.15b    Name: Squish Area -  Area: SQUISH"));
    EXPECT_EQ(Form->StatusArea->text(), QStringLiteral("Squish Area"));
    ASSERT_EQ(Form->SubjList->Count(), 5);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 2);
    EXPECT_EQ(Form->Header->LBSubj->text(), QStringLiteral("Sq 3"));
    EXPECT_EQ(Form->Header->UMsgID->text(), QStringLiteral("3 / 5"));
    EXPECT_EQ(Form->Header->LBFName->text(), QStringLiteral("Ann Sender"));
    EXPECT_EQ(Form->Header->LBFAddr->text(), QStringLiteral("2:5020/1.0"));
    EXPECT_TRUE(Form->BackMSG->isEnabled());
    EXPECT_TRUE(Form->NextMSG->isEnabled());
    EXPECT_TRUE(Form->Messages1->isEnabled());
    EXPECT_EQ(Form->OpenedArea(), InMail(1)->Echo);
}

TEST_F(MainArea, SelectingAFolderResetsCaptionPanesAndCommands) {
    Form->EchoTree->SelectNode(InMail(0));
    ASSERT_EQ(Form->SubjList->Count(), 3);
    Form->EchoTree->SelectNode(Top(2));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Runel v0.15b forever"));
    EXPECT_EQ(Form->SubjList->Count(), 0);
    EXPECT_TRUE(Form->Header->LBSubj->text().isEmpty());
    EXPECT_EQ(Form->MsgView->LineCount(), 0);
    for (QToolButton* b : {Form->NewMSG, Form->ReplyMSG, Form->ForwardMSG, Form->WriteMSG,
                           Form->PrintMSG, Form->DelMSG, Form->BackMSG, Form->NextMSG})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(Form->Messages1->isEnabled());
    EXPECT_EQ(Form->OpenedArea(), nullptr);
    // The status panel keeps the last area's name.
    EXPECT_EQ(Form->StatusArea->text(), QStringLiteral("Fido Area"));
}

TEST_F(MainArea, AFirstVisitStartsAtTheFirstMessageAndOneOfOneReadsSo) {
    Form->EchoTree->SelectNode(Top(1));
    ASSERT_EQ(Form->SubjList->Count(), 1);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 0);
    EXPECT_EQ(Form->Header->UMsgID->text(), QStringLiteral("1 / 1"));
}

TEST_F(MainArea, LeavingAnAreaWritesTheLastReadMark) {
    Form->EchoTree->SelectNode(InMail(0));
    Form->SubjList->SelectRow(1);
    EXPECT_EQ(Form->Header->LBSubj->text(), QStringLiteral("Fido 2"));
    Form->EchoTree->SelectNode(Top(2));
    // A fresh base of the same area reads the mark back from disk.
    TEcho copy;
    copy.BaseType = kBaseFido;
    copy.Path = InMail(0)->Echo->Path;
    TNetMsgBase* base = copy.GetBase();
    base->Rescan();
    base->ReadLastRead();
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 1);
}

TEST_F(MainArea, LastReadBeyondEveryMessageSelectsNothing) {
    TEcho* echo = InMail(0)->Echo;
    TTestHome::SetLastRead(CurrentUser, *echo, 2);
    TTestHome::WriteMessage(*echo, {"Fido 4"});
    // Remove the newest file so that the stored mark lies past the end.
    TNetMsgBase* base = echo->GetBase();
    base->Rescan();
    TNetMsg* last = base->GetMessage(3);
    base->SetLastRead(last);
    base->WriteLastRead();
    base->DeleteMessage(last);
    delete last;
    Form->EchoTree->SelectNode(InMail(0));
    EXPECT_EQ(Form->SubjList->Count(), 3);
    EXPECT_EQ(Form->SubjList->SelectedRow(), -1);
    EXPECT_TRUE(Form->Header->LBFName->text().isEmpty());
    EXPECT_EQ(Form->MsgView->LineCount(), 0);
}

TEST_F(MainArea, NextAndBackWalkTheListAndAskAtItsEnds) {
    Form->EchoTree->SelectNode(InMail(1));
    Form->NextMSGClick();
    EXPECT_EQ(Form->SubjList->SelectedRow(), 3);
    Key(Form->MsgView, Qt::Key_Right);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 4);
    EXPECT_EQ(Form->Header->UMsgID->text(), QStringLiteral("5 / 5"));

    TModalAnswerer answers;
    QString asked;
    answers.Then([&](QWidget* w) { asked = AnswerBox(w, QMessageBox::No); });
    Form->NextMSGClick();
    EXPECT_EQ(asked, QStringLiteral("Goto next area?"));
    EXPECT_EQ(Form->SubjList->SelectedRow(), 4);
    EXPECT_EQ(Form->ZoomMode, 0);

    Key(Form->MsgView, Qt::Key_Left);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 3);
    Form->SubjList->SelectRow(0);
    answers.Then([&](QWidget* w) { asked = AnswerBox(w, QMessageBox::Yes); });
    Form->BackMSGClick();
    EXPECT_EQ(asked, QStringLiteral("Goto next area?"));
    EXPECT_EQ(Form->ZoomMode, 1); // the tree is enlarged to pick another area
    EXPECT_TRUE(Form->TreeView1->isChecked());
}

TEST_F(MainArea, WithOneMessageBothDirectionsAsk) {
    Form->EchoTree->SelectNode(Top(1));
    TModalAnswerer answers;
    int asked = 0;
    answers.Then([&](QWidget* w) { asked += AnswerBox(w, QMessageBox::No).size() > 0; });
    answers.Then([&](QWidget* w) { asked += AnswerBox(w, QMessageBox::No).size() > 0; });
    Form->BackMSGClick();
    Form->NextMSGClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 0);
}

TEST_F(MainArea, CommandLettersAreComparedAsCp1251Bytes) {
    Form->EchoTree->SelectNode(InMail(0));
    struct TCase {
        QChar Ch;
        TMsgCommand Command;
    };
    const TCase cases[] = {
        {u'R', TMsgCommand::ReplyToSender},
        {u'r', TMsgCommand::ReplyToSender},
        {QChar(0x041A), TMsgCommand::ReplyToSender}, // К
        {QChar(0x043A), TMsgCommand::ReplyToSender}, // к
        {u'N', TMsgCommand::ReplyInArea},
        {QChar(0x0442), TMsgCommand::ReplyInArea}, // т
        {u't', TMsgCommand::ReplyRecipientInArea},
        {QChar(0x0415), TMsgCommand::ReplyRecipientInArea}, // Е
    };
    for (const TCase& c : cases) {
        Commands.clear();
        Key(Form->SubjList, 0, QString(c.Ch));
        ASSERT_EQ(Commands.size(), 1u) << int(c.Ch.unicode());
        EXPECT_EQ(Commands[0], c.Command) << int(c.Ch.unicode());
    }
    Commands.clear();
    for (QWidget* w :
         std::initializer_list<QWidget*>{Form->SubjList, Form->MsgView, Form->Header->LBSubj})
        Key(w, 0, QStringLiteral("C"));
    EXPECT_TRUE(Commands.empty());
    // The same letters work in the view and in the header fields.
    Key(Form->MsgView, 0, QString(QChar(0x041A)));
    Key(Form->Header->LBFName, 0, QStringLiteral("r"));
    EXPECT_EQ(Commands.size(), 2u);
}

TEST_F(MainArea, QAndMDropDownTheReplyAndForwardMenus) {
    Form->show();
    Form->EchoTree->SelectNode(InMail(0));
    Key(Form->MsgView, 0, QString(QChar(0x0439))); // й, the Q key in the Russian layout
    EXPECT_TRUE(Form->ReplyMenu->isVisible());
    Form->ReplyMenu->hide();
    Key(Form->SubjList, 0, QStringLiteral("m"));
    EXPECT_TRUE(Form->ForwardMenu->isVisible());
    Form->ForwardMenu->hide();
}

TEST_F(MainArea, KeysOfTheListAndTheView) {
    Form->EchoTree->SelectNode(InMail(0));
    Key(Form->SubjList, Qt::Key_Insert);
    Key(Form->SubjList, Qt::Key_Delete);
    Key(Form->SubjList, Qt::Key_F2);
    Key(Form->MsgView, Qt::Key_Insert);
    Key(Form->MsgView, Qt::Key_F2);
    Key(Form->MsgView, Qt::Key_F2);
    EXPECT_EQ(Commands,
              (std::vector<TMsgCommand>{TMsgCommand::New, TMsgCommand::Delete, TMsgCommand::Edit,
                                        TMsgCommand::New, TMsgCommand::Edit, TMsgCommand::Edit}));
    EXPECT_EQ(Form->F2Count, 2);

    // Enter shows the message again only in the list zoom.
    Form->ClearMessageHeader();
    Key(Form->SubjList, Qt::Key_Return);
    EXPECT_TRUE(Form->Header->LBSubj->text().isEmpty());
    Form->SubjListDblClick();
    ASSERT_EQ(Form->ZoomMode, 2);
    Key(Form->SubjList, Qt::Key_Return);
    EXPECT_EQ(Form->Header->LBSubj->text(), QStringLiteral("Fido 1"));

    // Escape in the view enlarges the tree; Enter in the tree zoom goes back.
    Key(Form->MsgView, Qt::Key_Escape);
    EXPECT_EQ(Form->ZoomMode, 1);
    Key(Form->EchoTree, Qt::Key_Return);
    EXPECT_EQ(Form->ZoomMode, 0);
}

TEST_F(MainArea, RescanKeepsTheOpenAreaAndItsPosition) {
    Form->EchoTree->SelectNode(InMail(1));
    Form->SubjList->SelectRow(4);
    Form->Rescanbases1Click();
    EXPECT_EQ(Form->SubjList->Count(), 5);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 4);
    EXPECT_EQ(Form->OpenedArea(), InMail(1)->Echo);
}

TEST_F(MainArea, ResetScannedRefreshesTheOpenAreaWithNewMail) {
    Form->EchoTree->SelectNode(InMail(0));
    TTestHome::WriteMessage(*InMail(0)->Echo, {"Fido 4"});
    Form->ResetScaned1Click();
    EXPECT_EQ(Form->SubjList->Count(), 4);
    EXPECT_EQ(Form->OpenedArea(), InMail(0)->Echo);
}

TEST_F(MainArea, SelectUserClosesTheAreaUnderTheProfileThatReadIt) {
    Form->EchoTree->SelectNode(InMail(0));
    Form->SubjList->SelectRow(2);
    // One profile: Select user asks nothing and rebuilds the tree.
    Form->Selectuser1Click();
    EXPECT_EQ(Form->OpenedArea(), nullptr);
    EXPECT_EQ(Form->SubjList->Count(), 0);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Runel v0.15b forever"));
    TNetMsgBase* base = InMail(0)->Echo->GetBase();
    base->ReadLastRead();
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 2);
}

} // namespace
