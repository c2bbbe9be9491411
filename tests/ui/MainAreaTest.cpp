// Selecting folders and areas, the subject list, navigation from message to message and the
// command letters of the main window.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "ui/AreaTreeView.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/SubjectList.h"

#include <QLabel>
#include <QLineEdit>

namespace {

std::vector<AreaTestMessage> Numbered(const std::string& prefix, int n) {
    std::vector<AreaTestMessage> msgs;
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
    TestHome Home;
    std::unique_ptr<MainWindow> Form;
    std::vector<MessageCommand> Commands;

    // Tree: "Mail" { FIDO (3 messages), SQUISH (5, last read the third) }, ONE (1), "Empty".
    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        Area* fido = Home.AddArea(kBaseFido, "Fido Area", "FIDO", Numbered("Fido", 3));
        Area* squish = Home.AddArea(kBaseSquish, "Squish Area", "SQUISH", Numbered("Sq", 5));
        Area* one = Home.AddArea(kBaseFido, "Single", "ONE", Numbered("Only", 1));
        TestHome::SetLastRead(user, *squish, 2);
        auto mail = FolderNode("Mail");
        mail->Children.push_back(AreaEntry(fido));
        mail->Children.push_back(AreaEntry(squish));
        user->AreaTree.push_back(std::move(mail));
        user->AreaTree.push_back(AreaEntry(one));
        user->AreaTree.push_back(FolderNode("Empty"));
        TestHome::Save();
        Form = std::make_unique<MainWindow>(Args({"-U1"}));
        QObject::connect(Form.get(), &MainWindow::MessageCommandRequested,
                         [this](MessageCommand c) { Commands.push_back(c); });
        Form->EchoTree->expandAll();
    }
    void TearDown() override {
        // New opens composer windows; they go before the areas they write to.
        // Deleting a composer deletes its menus, top-level windows too: collect them first.
        std::vector<QPointer<QWidget>> composers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("Composer"))
                composers.emplace_back(w);
        for (const auto& w : composers)
            delete w.data();
        Form.reset();
    }

    // An area with no message selected: the key routing is seen through the signal, while
    // the commands that need a selected message do nothing.
    void SelectAreaWithoutMessage() {
        Form->EchoTree->SelectNode(InMail(0));
        Form->SubjList->SelectRow(-1);
    }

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
    Area copy;
    copy.BaseType = kBaseFido;
    copy.Path = InMail(0)->Echo->Path;
    MessageBase* base = GetBase(copy);
    base->Rescan();
    base->ReadLastRead();
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 1);
}

TEST_F(MainArea, LastReadBeyondEveryMessageSelectsNothing) {
    Area* echo = InMail(0)->Echo;
    TestHome::SetLastRead(CurrentUser, *echo, 2);
    TestHome::WriteMessage(*echo, {"Fido 4"});
    // Remove the newest file so that the stored mark lies past the end.
    MessageBase* base = GetBase(*echo);
    base->Rescan();
    Message* last = base->GetMessage(3);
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

    ModalAnswerer answers;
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
    ModalAnswerer answers;
    int asked = 0;
    answers.Then([&](QWidget* w) { asked += AnswerBox(w, QMessageBox::No).size() > 0; });
    answers.Then([&](QWidget* w) { asked += AnswerBox(w, QMessageBox::No).size() > 0; });
    Form->BackMSGClick();
    Form->NextMSGClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Form->SubjList->SelectedRow(), 0);
}

TEST_F(MainArea, CommandLettersAreComparedAsCp1251Bytes) {
    SelectAreaWithoutMessage();
    struct Case {
        QChar Ch;
        MessageCommand Command;
    };
    const Case cases[] = {
        {u'R', MessageCommand::ReplyToSender},
        {u'r', MessageCommand::ReplyToSender},
        {QChar(0x041A), MessageCommand::ReplyToSender}, // К
        {QChar(0x043A), MessageCommand::ReplyToSender}, // к
        {u'N', MessageCommand::ReplyInArea},
        {QChar(0x0442), MessageCommand::ReplyInArea}, // т
        {u't', MessageCommand::ReplyRecipientInArea},
        {QChar(0x0415), MessageCommand::ReplyRecipientInArea}, // Е
    };
    for (const Case& c : cases) {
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
    SelectAreaWithoutMessage();
    Key(Form->SubjList, Qt::Key_Insert);
    Key(Form->SubjList, Qt::Key_Delete);
    Key(Form->SubjList, Qt::Key_F2);
    Key(Form->MsgView, Qt::Key_Insert);
    Key(Form->MsgView, Qt::Key_F2);
    Key(Form->MsgView, Qt::Key_F2);
    EXPECT_EQ(Commands, (std::vector<MessageCommand>{MessageCommand::New, MessageCommand::Delete,
                                                     MessageCommand::Edit, MessageCommand::New,
                                                     MessageCommand::Edit, MessageCommand::Edit}));
    EXPECT_EQ(Form->F2Count, 2);

    // Enter shows the message again only in the list zoom.
    Form->SubjList->SelectRow(0);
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
    TestHome::WriteMessage(*InMail(0)->Echo, {"Fido 4"});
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
    MessageBase* base = GetBase(*InMail(0)->Echo);
    base->ReadLastRead();
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 2);
}

TEST_F(MainArea, OtherLettersNeitherCommandNorMoveTheSelection) {
    Form->EchoTree->SelectNode(InMail(0));
    Form->SubjList->SelectRow(1);
    // Every subject starts with "F"; a list box's letter search would jump to another row.
    for (const char* text : {"F", "f", "x", "1"})
        Key(Form->SubjList, 0, QString::fromLatin1(text));
    EXPECT_EQ(Form->SubjList->SelectedRow(), 1);
    EXPECT_EQ(Form->Header->LBSubj->text(), QStringLiteral("Fido 2"));
    EXPECT_TRUE(Commands.empty());
}

TEST_F(MainArea, LettersTypedWithCtrlOrAltAreNoCommandLetters) {
    Form->show();
    SelectAreaWithoutMessage();
    for (QWidget* w :
         std::initializer_list<QWidget*>{Form->SubjList, Form->MsgView, Form->Header->LBSubj}) {
        QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
        QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    }
    EXPECT_TRUE(Commands.empty());
    QTest::keyClick(Form->MsgView, Qt::Key_T);
    EXPECT_EQ(Commands, std::vector<MessageCommand>{MessageCommand::ReplyRecipientInArea});
}

TEST_F(MainArea, DoubleClickBelowTheRowsZoomsTheList) {
    Form->resize(800, 600);
    Form->show();
    Form->EchoTree->SelectNode(Top(1));
    QApplication::processEvents();
    QWidget* vp = Form->SubjList->viewport();
    ASSERT_GT(vp->height(), 60);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, vp->height() - 5));
    EXPECT_EQ(Form->ZoomMode, 2);
    EXPECT_TRUE(Form->SubjList1->isChecked());
}

TEST_F(MainArea, TheShownRowCannotBeDeselected) {
    Form->resize(800, 600);
    Form->show();
    Form->EchoTree->SelectNode(InMail(0));
    Form->SubjList->SelectRow(1);
    QApplication::processEvents();
    const QRect row = Form->SubjList->visualRect(Form->SubjList->Model()->index(1));
    QTest::mouseClick(Form->SubjList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      row.center());
    EXPECT_EQ(Form->SubjList->SelectedRow(), 1);
    // Next goes on from the row shown, not from the top.
    Form->NextMSGClick();
    EXPECT_EQ(Form->SubjList->SelectedRow(), 2);
    EXPECT_EQ(Form->Header->LBSubj->text(), QStringLiteral("Fido 3"));
}

TEST_F(MainArea, AClickOnARowShowsThatMessage) {
    Form->resize(800, 600);
    Form->show();
    Form->EchoTree->SelectNode(InMail(1));
    QApplication::processEvents();
    ASSERT_EQ(Form->SubjList->SelectedRow(), 2);
    for (const int row : {4, 0, 3}) {
        const QRect r = Form->SubjList->visualRect(Form->SubjList->Model()->index(row));
        QTest::mouseClick(Form->SubjList->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        EXPECT_EQ(Form->SubjList->SelectedRow(), row);
        EXPECT_EQ(Form->Header->LBSubj->text(), QStringLiteral("Sq %1").arg(row + 1));
        EXPECT_EQ(Form->Header->UMsgID->text(), QStringLiteral("%1 / 5").arg(row + 1));
    }
    // The clicked message is the last-read one, and the zoom of a double click is unchanged.
    EXPECT_EQ(Form->ZoomMode, 0);
    MessageBase* base = GetBase(*InMail(1)->Echo);
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 3);
}

TEST_F(MainArea, SelectedRowHasItsIconOnTheNormalBackground) {
    Form->resize(800, 600);
    Form->show();
    Form->EchoTree->SelectNode(InMail(0));
    Form->SubjList->SelectRow(1);
    Form->SubjList->setFocus();
    QApplication::processEvents();
    const QImage shot = Form->SubjList->viewport()->grab().toImage();
    const QRect selected = Form->SubjList->visualRect(Form->SubjList->Model()->index(1));
    const QRect other = Form->SubjList->visualRect(Form->SubjList->Model()->index(0));
    ASSERT_GE(selected.height(), 16);
    const QPalette& pal = Form->SubjList->palette();
    const QColor base = pal.color(QPalette::Active, QPalette::Base);
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    ASSERT_NE(base, highlight);
    // The strip left of the icon and the space right of it stay on the list's background;
    // the subject part of the row is highlighted.
    const int scale = qRound(shot.devicePixelRatio());
    auto at = [&](int x, int y) { return shot.pixelColor(x * scale, y * scale); };
    EXPECT_EQ(at(selected.left(), selected.center().y()), base);
    EXPECT_EQ(at(selected.left() + 19, selected.center().y()), base);
    EXPECT_EQ(at(selected.right() - 2, selected.center().y()), highlight);
    EXPECT_EQ(at(other.right() - 2, other.center().y()), base);
    // Image 4 for the selected row, image 3 for the others.
    const QImage rowIcon = ListImage(kImgSubjRowSelected).toImage();
    const QImage plainIcon = ListImage(kImgSubjRow).toImage();
    ASSERT_NE(rowIcon, plainIcon);
    const int iconTop = (selected.height() - 16) / 2;
    auto drawnIcon = [&](const QRect& r) {
        return shot
            .copy((r.left() + 2) * scale, (r.top() + iconTop) * scale, 16 * scale, 16 * scale)
            .scaled(16, 16)
            .convertToFormat(QImage::Format_ARGB32);
    };
    auto onBase = [&](const QImage& icon) {
        QImage out(16, 16, QImage::Format_ARGB32);
        out.fill(base);
        QPainter p(&out);
        p.drawImage(0, 0, icon);
        return out;
    };
    EXPECT_EQ(drawnIcon(selected), onBase(rowIcon));
    EXPECT_EQ(drawnIcon(other), onBase(plainIcon));
}

struct RefreshCase {
    uint8_t BaseType;
    const char* Name;
};

class MainAreaRefresh : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(MainAreaRefresh, NewMailKeepsTheShownMessageSelected) {
    TestHome home;
    Profile* user = home.AddUser("Point Operator", 1);
    Area* echo = home.AddArea(GetParam().BaseType, "Area", "AREA", Numbered("M", 4));
    user->AreaTree.push_back(AreaEntry(echo));
    TestHome::Save();
    MainWindow form(Args({"-U1"}));
    AreaNode* node = CurrentUser->AreaTree[0].get();
    form.EchoTree->SelectNode(node);
    form.SubjList->SelectRow(2);
    TestHome::WriteMessage(*node->Echo, {"M 5"});
    form.RefreshArea();
    ASSERT_EQ(form.SubjList->Count(), 5);
    EXPECT_EQ(form.SubjList->SelectedRow(), 2);
    EXPECT_EQ(form.Header->LBSubj->text(), QStringLiteral("M 3"));
    EXPECT_EQ(form.Header->UMsgID->text(), QStringLiteral("3 / 5"));
    EXPECT_EQ(form.OpenedArea(), node->Echo);
    // Nothing selected in the tree: nothing happens.
    form.EchoTree->SelectNode(nullptr);
    form.RefreshArea();
    EXPECT_EQ(form.SubjList->Count(), 0);
    EXPECT_EQ(form.OpenedArea(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bases, MainAreaRefresh,
                         ::testing::Values(RefreshCase{kBaseFido, "Fido"},
                                           RefreshCase{kBaseSquish, "Squish"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MainAreaProfiles, ChangingTheProfileWritesTheMarkOfTheOneThatRead) {
    TestHome home;
    Profile* first = home.AddUser("First Reader", 1);
    Profile* second = home.AddUser("Second Reader", 2);
    Area* echo = home.AddArea(kBaseSquish, "Area", "AREA", Numbered("M", 4));
    TestHome::SetLastRead(second, *echo, 1);
    first->AreaTree.push_back(AreaEntry(echo));
    second->AreaTree.push_back(AreaEntry(echo));
    TestHome::Save();
    MainWindow form(Args({"-U1"}));
    form.EchoTree->SelectNode(CurrentUser->AreaTree[0].get());
    form.SubjList->SelectRow(3);
    form.ParseUserOption(QStringLiteral("-U2"));
    ASSERT_EQ(CurrentUser->UserId, 2);
    EXPECT_EQ(form.OpenedArea(), nullptr);
    EXPECT_EQ(form.SubjList->Count(), 0);
    EXPECT_TRUE(form.Header->LBSubj->text().isEmpty());
    EXPECT_EQ(form.MsgView->LineCount(), 0);
    // The second profile starts where it left off; the first one's mark is on disk.
    form.EchoTree->SelectNode(CurrentUser->AreaTree[0].get());
    EXPECT_EQ(form.SubjList->SelectedRow(), 1);
    form.ParseUserOption(QStringLiteral("-U1"));
    form.EchoTree->SelectNode(CurrentUser->AreaTree[0].get());
    EXPECT_EQ(form.SubjList->SelectedRow(), 3);
}

} // namespace
