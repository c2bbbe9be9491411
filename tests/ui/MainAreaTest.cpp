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

// Runs the main window against message bases made in a temporary test home and checks what the
// panes, titles, marks and commands show. A test first fills a profile, its areas and its tree,
// saves them, and then constructs the window with a user option; after that it reaches nodes
// through CurrentUser. Selecting a tree node opens an area, selecting a row shows its message and
// moves the last-read mark, and leaving the area writes that mark to disk. Rows count from 0 while
// the subjects made here count from 1, so row 2 of "Sq" is "Sq 3".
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

// Holds one window over a small tree for the tests that need no other setup. Home is declared
// before Window, so it is destroyed after it, and TearDown deletes the window even earlier.
// Commands collects what the window signals, in order.
class MainArea : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    std::vector<MessageCommand> Commands;

    // Tree: "Mail" { FIDO (3 messages), SQUISH (5, last read the third) }, ONE (1), "Empty".
    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        Area* fido = Home.AddArea(kBaseFido, "Fido Area", "FIDO", Numbered("Fido", 3));
        Area* squish = Home.AddArea(kBaseSquish, "Squish Area", "SQUISH", Numbered("Sq", 5));
        Area* one = Home.AddArea(kBaseFido, "Single", "ONE", Numbered("Only", 1));
        // The mark is given as an index from 0, so 2 is the third message. FIDO and ONE get no
        // mark and count as never visited.
        TestHome::SetLastRead(user, *squish, 2);
        auto mail = FolderNode("Mail");
        mail->Children.push_back(AreaEntry(fido));
        mail->Children.push_back(AreaEntry(squish));
        user->AreaTree.push_back(std::move(mail));
        user->AreaTree.push_back(AreaEntry(one));
        user->AreaTree.push_back(FolderNode("Empty"));
        TestHome::Save();
        // The configuration has to be saved by now, and "-U1" picks the profile with id 1. From
        // here on the tests take areas from CurrentUser and not from the local pointers above.
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        QObject::connect(Window.get(), &MainWindow::MessageCommandRequested,
                         [this](MessageCommand c) { Commands.push_back(c); });
        Window->areaTree->expandAll();
    }
    void TearDown() override {
        // New opens composer windows; they go before the areas they write to.
        // Deleting a composer deletes its menus, top-level windows too: collect them first.
        std::vector<QPointer<QWidget>> composers;
        // The pointers are QPointers because deleting one composer can destroy other widgets of
        // the collected list. Such an entry turns null, and deleting null does nothing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("Composer"))
                composers.emplace_back(w);
        for (const auto& w : composers)
            delete w.data();
        Window.reset();
    }

    // An area with no message selected: the key routing is seen through the signal, while
    // the commands that need a selected message do nothing.
    void SelectAreaWithoutMessage() {
        Window->areaTree->SelectNode(InMail(0));
        Window->subjectList->SelectRow(-1);
    }

    // Looks the node up afresh at each call, which matters after the tree has been rebuilt. Top(0)
    // is "Mail", Top(1) is ONE and Top(2) is "Empty"; InMail(0) is FIDO and InMail(1) is SQUISH.
    AreaNode* Top(int i) { return CurrentUser->AreaTree[static_cast<size_t>(i)].get(); }
    AreaNode* InMail(int i) { return Top(0)->Children[static_cast<size_t>(i)].get(); }

    // Sends the press straight to the widget and returns after it has been handled, so neither
    // focus nor a shown window is needed. Letters are passed with key code 0, which leaves the
    // text as the one thing the handler can go by.
    void Key(QWidget* w, int key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
};

TEST_F(MainArea, SelectingAnAreaShowsItsLastReadMessage) {
    Window->areaTree->SelectNode(InMail(1));
    EXPECT_EQ(Window->windowTitle(),
              QString::fromUtf8("SQUISH \u2014 Runel"));
    EXPECT_EQ(Window->statusArea->text(), QStringLiteral("Squish Area"));
    ASSERT_EQ(Window->subjectList->Count(), 5);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 2);
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QStringLiteral("Sq 3"));
    EXPECT_EQ(Window->messageHeader->positionLabel->text(), QStringLiteral("3 / 5"));
    EXPECT_EQ(Window->messageHeader->fromNameField->text(), QStringLiteral("Ann Sender"));
    // The sender's address in the messages is 2:5020/1 without a point; the header shows it with
    // point 0 added.
    EXPECT_EQ(Window->messageHeader->fromAddressField->text(), QStringLiteral("2:5020/1.0"));
    EXPECT_TRUE(Window->previousMessageButton->isEnabled());
    EXPECT_TRUE(Window->nextMessageButton->isEnabled());
    EXPECT_TRUE(Window->messagesMenu->isEnabled());
    EXPECT_EQ(Window->OpenedArea(), InMail(1)->Echo);
}

TEST_F(MainArea, SelectingAFolderResetsCaptionPanesAndCommands) {
    // An area is opened first, so that the folder selected next has a caption, rows and enabled
    // buttons to reset.
    Window->areaTree->SelectNode(InMail(0));
    ASSERT_EQ(Window->subjectList->Count(), 3);
    Window->areaTree->SelectNode(Top(2));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Runel"));
    EXPECT_EQ(Window->subjectList->Count(), 0);
    EXPECT_TRUE(Window->messageHeader->subjectField->text().isEmpty());
    EXPECT_EQ(Window->messageView->LineCount(), 0);
    for (QToolButton* b :
         {Window->newMessageButton, Window->replyButton, Window->forwardButton,
          Window->writeToFileButton, Window->printButton, Window->deleteMessageButton,
          Window->previousMessageButton, Window->nextMessageButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(Window->messagesMenu->isEnabled());
    EXPECT_EQ(Window->OpenedArea(), nullptr);
    // The status panel keeps the last area's name.
    EXPECT_EQ(Window->statusArea->text(), QStringLiteral("Fido Area"));
}

TEST_F(MainArea, AFirstVisitStartsAtTheFirstMessageAndOneOfOneReadsSo) {
    Window->areaTree->SelectNode(Top(1));
    ASSERT_EQ(Window->subjectList->Count(), 1);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 0);
    EXPECT_EQ(Window->messageHeader->positionLabel->text(), QStringLiteral("1 / 1"));
}

TEST_F(MainArea, LeavingAnAreaWritesTheLastReadMark) {
    Window->areaTree->SelectNode(InMail(0));
    // Row 1 differs from the row a first visit starts at, so the mark found later can only come
    // from this selection.
    Window->subjectList->SelectRow(1);
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QStringLiteral("Fido 2"));
    Window->areaTree->SelectNode(Top(2));
    // A fresh base of the same area reads the mark back from disk.
    Area copy;
    copy.BaseType = kBaseFido;
    copy.Path = InMail(0)->Echo->Path;
    MessageBase* base = GetBase(copy);
    // The messages are loaded before the mark is read, because the check needs the marked
    // message's index in the list. Index 1 is "Fido 2".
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
    // The fourth message must still exist while the mark is set on it and written; deleting it
    // afterwards leaves the mark pointing past the three that remain. DeleteMessage removes it
    // from the base but does not free the object, so the test does.
    Message* last = base->GetMessage(3);
    base->SetLastRead(last);
    base->WriteLastRead();
    base->DeleteMessage(last);
    delete last;
    Window->areaTree->SelectNode(InMail(0));
    EXPECT_EQ(Window->subjectList->Count(), 3);
    // The selection does not fall back to the nearest message, and so the header and the view stay
    // empty too.
    EXPECT_EQ(Window->subjectList->SelectedRow(), -1);
    EXPECT_TRUE(Window->messageHeader->fromNameField->text().isEmpty());
    EXPECT_EQ(Window->messageView->LineCount(), 0);
}

TEST_F(MainArea, NextAndBackWalkTheListAndAskAtItsEnds) {
    // SQUISH opens at row 2. Next goes to row 3, the Right key to row 4, and from there a further
    // step has to ask.
    Window->areaTree->SelectNode(InMail(1));
    Window->NextMessageClick();
    EXPECT_EQ(Window->subjectList->SelectedRow(), 3);
    Key(Window->messageView, Qt::Key_Right);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 4);
    EXPECT_EQ(Window->messageHeader->positionLabel->text(), QStringLiteral("5 / 5"));

    ModalAnswerer answers;
    QString asked;
    // The action is queued before the click because the question blocks inside NextMessageClick.
    // It has filled asked by the time that call returns.
    answers.Then([&](QWidget* w) { asked = AnswerBox(w, QMessageBox::No); });
    Window->NextMessageClick();
    // The question names the next area with unread mail in tree order.
    EXPECT_EQ(asked, QStringLiteral("Go to ONE, 1 unread?"));
    EXPECT_EQ(Window->subjectList->SelectedRow(), 4);
    EXPECT_EQ(Window->ZoomMode, 0);

    Key(Window->messageView, Qt::Key_Left);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 3);
    Window->subjectList->SelectRow(0);
    // The queue had run empty, so this Then starts the polling again. Going back from row 0 asks
    // for ONE as well: the area before SQUISH in the tree, FIDO, is not the one named.
    answers.Then([&](QWidget* w) { asked = AnswerBox(w, QMessageBox::Yes); });
    Window->PreviousMessageClick();
    EXPECT_EQ(asked, QStringLiteral("Go to ONE, 1 unread?"));
    // Yes opens it, at its unread message.
    EXPECT_EQ(Window->OpenedArea(), Top(1)->Echo);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 0);
    EXPECT_EQ(Window->ZoomMode, 0);
}

TEST_F(MainArea, WithoutAnotherAreaTheQuestionEnlargesTheTree) {
    // A tree of one area: nothing to name, so the plain question and the tree zoom.
    CurrentUser->AreaTree.erase(CurrentUser->AreaTree.begin() + 1,
                                CurrentUser->AreaTree.end());
    Top(0)->Children.resize(1);
    // The tree view has to be rebuilt before it is used again, since the nodes erased above no
    // longer exist.
    Window->LoadUserTree();
    Window->areaTree->SelectNode(InMail(0));
    ModalAnswerer answers;
    QString asked;
    answers.Then([&](QWidget* w) { asked = AnswerBox(w, QMessageBox::Yes); });
    // Row 0 is the start of the list, so one step back is enough to bring up the question.
    Window->subjectList->SelectRow(0);
    Window->PreviousMessageClick();
    EXPECT_EQ(asked, QStringLiteral("Goto next area?"));
    EXPECT_EQ(Window->ZoomMode, 1);
    EXPECT_TRUE(Window->treeZoomAction->isChecked());
}

TEST_F(MainArea, WithOneMessageBothDirectionsAsk) {
    Window->areaTree->SelectNode(Top(1));
    ModalAnswerer answers;
    int asked = 0;
    // The comparison adds 1 when the box had a text, so asked counts the questions. Row 0 is both
    // the first and the last row here, which makes each direction hit an end.
    answers.Then([&](QWidget* w) { asked += AnswerBox(w, QMessageBox::No).size() > 0; });
    answers.Then([&](QWidget* w) { asked += AnswerBox(w, QMessageBox::No).size() > 0; });
    Window->PreviousMessageClick();
    Window->NextMessageClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 0);
}

TEST_F(MainArea, CommandLettersAreLatinOrTheCyrillicLetterOnTheSameKey) {
    SelectAreaWithoutMessage();
    struct Case {
        QChar Ch;
        MessageCommand Command;
    };
    // The pairs follow the position on the keyboard and not the look of the letter: Cyrillic
    // U+0442 shares the N key and gives ReplyInArea, while Latin "t" gives ReplyRecipientInArea,
    // as does Cyrillic U+0415 on the T key.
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
        Key(Window->subjectList, 0, QString(c.Ch));
        // Fatal, because the next line reads the first element and must not do so on an empty
        // list.
        ASSERT_EQ(Commands.size(), 1u) << int(c.Ch.unicode());
        EXPECT_EQ(Commands[0], c.Command) << int(c.Ch.unicode());
    }
    // "C" is no command letter, so nothing may arrive from the list, the view or a header field.
    Commands.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{Window->subjectList, Window->messageView,
                                                      Window->messageHeader->subjectField})
        Key(w, 0, QStringLiteral("C"));
    EXPECT_TRUE(Commands.empty());
    // The same letters work in the view and in the header fields.
    Key(Window->messageView, 0, QString(QChar(0x041A)));
    Key(Window->messageHeader->fromNameField, 0, QStringLiteral("r"));
    EXPECT_EQ(Commands.size(), 2u);
}

TEST_F(MainArea, QAndMDropDownTheReplyAndForwardMenus) {
    Window->show();
    Window->areaTree->SelectNode(InMail(0));
    Key(Window->messageView, 0, QString(QChar(0x0439))); // й, the Q key in the Russian layout
    EXPECT_TRUE(Window->replyMenu->isVisible());
    // The popup is closed before the next key, so that the forward menu is seen to open by itself.
    Window->replyMenu->hide();
    Key(Window->subjectList, 0, QStringLiteral("m"));
    EXPECT_TRUE(Window->forwardMenu->isVisible());
    Window->forwardMenu->hide();
}

TEST_F(MainArea, KeysOfTheListAndTheView) {
    SelectAreaWithoutMessage();
    Key(Window->subjectList, Qt::Key_Insert);
    Key(Window->subjectList, Qt::Key_Delete);
    Key(Window->subjectList, Qt::Key_F2);
    Key(Window->messageView, Qt::Key_Insert);
    Key(Window->messageView, Qt::Key_F2);
    Key(Window->messageView, Qt::Key_F2);
    EXPECT_EQ(Commands, (std::vector<MessageCommand>{MessageCommand::New, MessageCommand::Delete,
                                                     MessageCommand::Edit, MessageCommand::New,
                                                     MessageCommand::Edit, MessageCommand::Edit}));
    // Three F2 presses were sent and all three raised Edit, yet the count is 2: the press in the
    // list is not counted, the two in the view are.
    EXPECT_EQ(Window->F2Count, 2);

    // Enter shows the message again only in the list zoom.
    Window->subjectList->SelectRow(0);
    // The header is blanked so that showing the message again can be told from doing nothing. The
    // first Enter, in zoom mode 0, leaves it blank; the second, in mode 2, fills it.
    Window->ClearMessageHeader();
    Key(Window->subjectList, Qt::Key_Return);
    EXPECT_TRUE(Window->messageHeader->subjectField->text().isEmpty());
    Window->ListZoomClick();
    ASSERT_EQ(Window->ZoomMode, 2);
    Key(Window->subjectList, Qt::Key_Return);
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QStringLiteral("Fido 1"));

    // Escape in the view enlarges the tree; Enter in the tree zoom goes back.
    Key(Window->messageView, Qt::Key_Escape);
    EXPECT_EQ(Window->ZoomMode, 1);
    Key(Window->areaTree, Qt::Key_Return);
    EXPECT_EQ(Window->ZoomMode, 0);
}

TEST_F(MainArea, RescanKeepsTheOpenAreaAndItsPosition) {
    Window->areaTree->SelectNode(InMail(1));
    // Row 4 is not the row stored in SetUp, so a rescan that went back to the old mark would show
    // row 2 and fail.
    Window->subjectList->SelectRow(4);
    Window->RescanBasesClick();
    EXPECT_EQ(Window->subjectList->Count(), 5);
    EXPECT_EQ(Window->subjectList->SelectedRow(), 4);
    EXPECT_EQ(Window->OpenedArea(), InMail(1)->Echo);
}

TEST_F(MainArea, ResetScannedRefreshesTheOpenAreaWithNewMail) {
    Window->areaTree->SelectNode(InMail(0));
    // The message is written to disk behind the open base, whose list still holds three until the
    // reset makes it four.
    TestHome::WriteMessage(*InMail(0)->Echo, {"Fido 4"});
    Window->ResetScannedClick();
    EXPECT_EQ(Window->subjectList->Count(), 4);
    EXPECT_EQ(Window->OpenedArea(), InMail(0)->Echo);
}

TEST_F(MainArea, SelectUserClosesTheAreaUnderTheProfileThatReadIt) {
    Window->areaTree->SelectNode(InMail(0));
    Window->subjectList->SelectRow(2);
    // One profile: Select user asks nothing and rebuilds the tree.
    Window->SelectUserClick();
    EXPECT_EQ(Window->OpenedArea(), nullptr);
    EXPECT_EQ(Window->subjectList->Count(), 0);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Runel"));
    // The node is looked up again because the tree was rebuilt. Reading the mark from storage
    // shows that closing the area wrote row 2 under the profile that had it open.
    MessageBase* base = GetBase(*InMail(0)->Echo);
    base->ReadLastRead();
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 2);
}

TEST_F(MainArea, OtherLettersNeitherCommandNorMoveTheSelection) {
    Window->areaTree->SelectNode(InMail(0));
    // The middle row is selected, so a jump to either neighbour would be noticed.
    Window->subjectList->SelectRow(1);
    // Every subject starts with "F"; a list box's letter search would jump to another row.
    for (const char* text : {"F", "f", "x", "1"})
        Key(Window->subjectList, 0, QString::fromLatin1(text));
    EXPECT_EQ(Window->subjectList->SelectedRow(), 1);
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QStringLiteral("Fido 2"));
    EXPECT_TRUE(Commands.empty());
}

TEST_F(MainArea, LettersTypedWithCtrlOrAltAreNoCommandLetters) {
    Window->show();
    SelectAreaWithoutMessage();
    for (QWidget* w : std::initializer_list<QWidget*>{Window->subjectList, Window->messageView,
                                                      Window->messageHeader->subjectField}) {
        QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
        QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    }
    EXPECT_TRUE(Commands.empty());
    // The same key without a modifier does give its command, which shows that the empty list above
    // is not due to key presses getting lost.
    QTest::keyClick(Window->messageView, Qt::Key_T);
    EXPECT_EQ(Commands, std::vector<MessageCommand>{MessageCommand::ReplyRecipientInArea});
}

TEST_F(MainArea, DoubleClickBelowTheRowsZoomsTheList) {
    Window->resize(800, 600);
    Window->show();
    Window->areaTree->SelectNode(Top(1));
    // Pending events are handled first so that the layout is done and the viewport has its real
    // size.
    QApplication::processEvents();
    QWidget* vp = Window->subjectList->viewport();
    // The click lands 5 pixels above the bottom edge. ONE has a single row, and this minimum
    // height keeps that row well clear of the point.
    ASSERT_GT(vp->height(), 60);
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, vp->height() - 5));
    EXPECT_EQ(Window->ZoomMode, 2);
    EXPECT_TRUE(Window->listZoomAction->isChecked());
}

TEST_F(MainArea, TheShownRowCannotBeDeselected) {
    Window->resize(800, 600);
    Window->show();
    Window->areaTree->SelectNode(InMail(0));
    Window->subjectList->SelectRow(1);
    QApplication::processEvents();
    const QRect row = Window->subjectList->visualRect(Window->subjectList->Model()->index(1));
    // In a Qt item view a click with Ctrl normally toggles the row under it, which would leave the
    // list without a selection.
    QTest::mouseClick(Window->subjectList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      row.center());
    EXPECT_EQ(Window->subjectList->SelectedRow(), 1);
    // Next goes on from the row shown, not from the top.
    Window->NextMessageClick();
    EXPECT_EQ(Window->subjectList->SelectedRow(), 2);
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QStringLiteral("Fido 3"));
}

TEST_F(MainArea, AClickOnARowShowsThatMessage) {
    Window->resize(800, 600);
    Window->show();
    Window->areaTree->SelectNode(InMail(1));
    QApplication::processEvents();
    ASSERT_EQ(Window->subjectList->SelectedRow(), 2);
    // The area opens at row 2 and the order 4, 0, 3 moves down, up and down again. No click hits
    // the row already selected, so each has to change the header to pass.
    for (const int row : {4, 0, 3}) {
        const QRect r = Window->subjectList->visualRect(Window->subjectList->Model()->index(row));
        QTest::mouseClick(Window->subjectList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          r.center());
        EXPECT_EQ(Window->subjectList->SelectedRow(), row);
        EXPECT_EQ(Window->messageHeader->subjectField->text(),
                  QStringLiteral("Sq %1").arg(row + 1));
        EXPECT_EQ(Window->messageHeader->positionLabel->text(),
                  QStringLiteral("%1 / 5").arg(row + 1));
    }
    // The clicked message is the last-read one, and the zoom of a double click is unchanged.
    EXPECT_EQ(Window->ZoomMode, 0);
    MessageBase* base = GetBase(*InMail(1)->Echo);
    EXPECT_EQ(base->IndexOf(base->GetLastRead()), 3);
}

TEST_F(MainArea, SelectedRowHasItsIconOnTheNormalBackground) {
    Window->resize(800, 600);
    Window->show();
    Window->areaTree->SelectNode(InMail(0));
    Window->subjectList->SelectRow(1);
    // The colours are compared with the palette's Active group, so the list is given the focus
    // before it is painted.
    Window->subjectList->setFocus();
    QApplication::processEvents();
    const QImage shot = Window->subjectList->viewport()->grab().toImage();
    const QRect selected = Window->subjectList->visualRect(Window->subjectList->Model()->index(1));
    const QRect other = Window->subjectList->visualRect(Window->subjectList->Model()->index(0));
    ASSERT_GE(selected.height(), 16);
    const QPalette& pal = Window->subjectList->palette();
    const QColor base = pal.color(QPalette::Active, QPalette::Base);
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    // With equal colours the pixel checks below would pass whatever was painted; the same holds
    // for the two icons compared further down.
    ASSERT_NE(base, highlight);
    // The strip left of the icon and the space right of it stay on the list's background;
    // the subject part of the row is highlighted.
    const int scale = qRound(shot.devicePixelRatio());
    auto at = [&](int x, int y) { return shot.pixelColor(x * scale, y * scale); };
    EXPECT_EQ(at(selected.left(), selected.center().y()), base);
    // The icon covers the columns 2 to 17 of the row, so column 19 lies just right of it and
    // column 0 just left.
    EXPECT_EQ(at(selected.left() + 19, selected.center().y()), base);
    EXPECT_EQ(at(selected.right() - 2, selected.center().y()), highlight);
    EXPECT_EQ(at(other.right() - 2, other.center().y()), base);
    // Image 4 for the selected row, image 3 for the others.
    const QImage rowIcon = ListImage(kImgSubjRowSelected).toImage();
    const QImage plainIcon = ListImage(kImgSubjRow).toImage();
    ASSERT_NE(rowIcon, plainIcon);
    // The icon is centred in the row: a height of 20 gives 2 pixels above it. The minimum of 16
    // checked earlier keeps this from going negative.
    const int iconTop = (selected.height() - 16) / 2;
    // Cuts the icon's square out of the grab and brings it to 16 by 16 in the same pixel format
    // that onBase produces, so that the two images can be compared directly.
    auto drawnIcon = [&](const QRect& r) {
        return shot
            .copy((r.left() + 2) * scale, (r.top() + iconTop) * scale, 16 * scale, 16 * scale)
            .scaled(16, 16)
            .convertToFormat(QImage::Format_ARGB32);
    };
    // Paints the icon over the list's background colour. In the grab the transparent parts are
    // already blended with it, so the bare icon would not match.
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

// One message base format for the refresh test. BaseType selects the format, and Name goes into
// the name of the test instance.
struct RefreshCase {
    uint8_t BaseType;
    const char* Name;
};

class MainAreaRefresh : public ::testing::TestWithParam<RefreshCase> {};

// Opens row 2 of four, adds a fifth message on disk and refreshes. The count in the header has to
// grow to 5 while "M 3" stays selected, for both base formats.
TEST_P(MainAreaRefresh, NewMailKeepsTheShownMessageSelected) {
    TestHome home;
    Profile* user = home.AddUser("Point Operator", 1);
    Area* echo = home.AddArea(GetParam().BaseType, "Area", "AREA", Numbered("M", 4));
    user->AreaTree.push_back(AreaEntry(echo));
    TestHome::Save();
    MainWindow window(Args({"-U1"}));
    // Taken from CurrentUser after the window exists, not from the user and echo pointers used for
    // building the configuration.
    AreaNode* node = CurrentUser->AreaTree[0].get();
    window.areaTree->SelectNode(node);
    window.subjectList->SelectRow(2);
    TestHome::WriteMessage(*node->Echo, {"M 5"});
    window.RefreshArea();
    ASSERT_EQ(window.subjectList->Count(), 5);
    EXPECT_EQ(window.subjectList->SelectedRow(), 2);
    EXPECT_EQ(window.messageHeader->subjectField->text(), QStringLiteral("M 3"));
    EXPECT_EQ(window.messageHeader->positionLabel->text(), QStringLiteral("3 / 5"));
    EXPECT_EQ(window.OpenedArea(), node->Echo);
    // Nothing selected in the tree: nothing happens.
    window.areaTree->SelectNode(nullptr);
    window.RefreshArea();
    EXPECT_EQ(window.subjectList->Count(), 0);
    EXPECT_EQ(window.OpenedArea(), nullptr);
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
    // The two profiles get different positions in the same area: index 1 is stored for the second,
    // and the first will leave off at row 3.
    TestHome::SetLastRead(second, *echo, 1);
    first->AreaTree.push_back(AreaEntry(echo));
    second->AreaTree.push_back(AreaEntry(echo));
    TestHome::Save();
    MainWindow window(Args({"-U1"}));
    window.areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    window.subjectList->SelectRow(3);
    // The open area must be closed while the first profile is still current. Were the mark written
    // after the change, row 3 would replace the second reader's row 1, and the check for row 1
    // below would fail.
    window.ParseUserOption(QStringLiteral("-U2"));
    ASSERT_EQ(CurrentUser->UserId, 2);
    EXPECT_EQ(window.OpenedArea(), nullptr);
    EXPECT_EQ(window.subjectList->Count(), 0);
    EXPECT_TRUE(window.messageHeader->subjectField->text().isEmpty());
    EXPECT_EQ(window.messageView->LineCount(), 0);
    // The second profile starts where it left off; the first one's mark is on disk.
    window.areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    EXPECT_EQ(window.subjectList->SelectedRow(), 1);
    window.ParseUserOption(QStringLiteral("-U1"));
    window.areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    // Coming back finds row 3, so the mark written at the first change was kept under the first
    // profile and was not disturbed by the second one's visit.
    EXPECT_EQ(window.subjectList->SelectedRow(), 3);
}

} // namespace
