// Reading as people read mail: the columns and orders of the subject list, threads, the
// unread walk across areas, the read marks, the search window and new mail seen while the
// window is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "config/Home.h"
#include "model/MessageBase.h"
#include "ui/AreaTreeView.h"
#include "ui/BaseWatcher.h"
#include "ui/MessageHeaderView.h"
#include "ui/SearchWindow.h"
#include "ui/SubjectList.h"

#if __has_include(<QAbstractItemModelTester>)
#include <QAbstractItemModelTester>
// Set only where Qt has the header. Without it the model test still runs all its steps but checks
// little more than the row counts.
#define RUNEL_HAVE_MODEL_TESTER 1
#endif

namespace {

// Builds one message to "All" with its control lines, which start with the byte 1. The escape ends
// at the M or R because neither is a hex digit; a control line starting with A to F would have
// that letter swallowed into the escape. An empty reply adds no REPLY line, so the message starts
// a thread.
AreaTestMessage Msg(const std::string& subject, const std::string& from, const std::string& msgid,
                    const std::string& reply = std::string(), StringList body = {"Hello."}) {
    StringList kludges = {"\x01MSGID: " + msgid};
    if (!reply.empty())
        kludges.push_back("\x01REPLY: " + reply);
    return AreaTestMessage(subject, from, "All", std::move(body), kludges);
}

// The same conversation in a *.MSG and a Squish area:
//   1 "Start" by Cid;  2 answers 1 (Bob);  3 "Other" by Ann;  4 answers 2 (Ann);
//   5 answers 1 (Dan).
std::vector<AreaTestMessage> Conversation() {
    // Message 5 names its parent as 00000001 while message 1 calls itself 1, so threading has to
    // match serials with and without leading zeros. Only the bodies of 2 and 5 hold the word
    // kernel, in different case, for the search test.
    return {Msg("Start", "Cid", "2:5020/3 1"),
            Msg("Re: Start", "Bob", "2:5020/2 2", "2:5020/3 1", {"Kernel news"}),
            Msg("Other", "Ann", "2:5020/1 3"),
            Msg("Re^2: Start", "Ann", "2:5020/1 4", "2:5020/2 2"),
            Msg("Re: Start", "Dan", "2:5020/4 5", "2:5020/3 00000001", {"more kernel"})};
}

// Fixture with three areas whose read marks differ. The stored configuration is the only link
// between SetUp and the window, so all users, areas and marks must be in place before Save().
class MainReading : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;

    // Tree: FIDO (5, all read up to the second), SQUISH (5, never read), READ (2, all read).
    void SetUp() override {
        Profile* user = Home.AddUser("Ann", 1);
        Fido = Home.AddArea(kBaseFido, "Fido Area", "FIDO", Conversation());
        Squish = Home.AddArea(kBaseSquish, "Squish Area", "SQUISH", Conversation());
        Read = Home.AddArea(kBaseFido, "Read Area", "READ",
                            {Msg("a", "X", "2:1/1 1"), Msg("b", "X", "2:1/1 2")});
        // The mark is an index from zero: 1 means that two messages are read, which leaves 3 of 5
        // unread here and none of 2 in READ. SQUISH gets no mark at all.
        TestHome::SetLastRead(user, *Fido, 1);
        TestHome::SetLastRead(user, *Read, 1);
        // The order of these entries gives Node(0), Node(1) and Node(2), and also the order in
        // which the unread walk visits the areas.
        user->AreaTree.push_back(AreaEntry(Fido));
        user->AreaTree.push_back(AreaEntry(Squish));
        user->AreaTree.push_back(AreaEntry(Read));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        // Taken again from CurrentUser, so that the pointers name the areas the window works with.
        // Tests compare them with OpenedArea(), and those from AddArea() would not do for that.
        Fido = CurrentUser->AreaTree[0]->Echo;
        Squish = CurrentUser->AreaTree[1]->Echo;
        Read = CurrentUser->AreaTree[2]->Echo;
    }
    void TearDown() override { Window.reset(); }

    AreaNode* Node(int i) { return CurrentUser->AreaTree[static_cast<size_t>(i)].get(); }
    SubjectListModel* Model() { return Window->subjectList->Model(); }
    // The message numbers of the rows, in view order.
    std::vector<int> Numbers() {
        // Answers inside a collapsed thread have no row, so their numbers are missing from the
        // result.
        std::vector<int> out;
        for (int r = 0; r < Model()->rowCount(); ++r)
            out.push_back(Model()->index(r, SubjectListModel::NumberColumn).data().toInt());
        return out;
    }
    // Gives the message number, not the row, or 0 when nothing is selected. Sorted by sender, row
    // 1 holds message 4: its base index is 3, and 3 + 1 = 4.
    int SelectedNumber() {
        const int row = Window->subjectList->SelectedRow();
        return row < 0 ? 0 : Model()->BaseIndexAt(row) + 1;
    }
    Area* Fido = nullptr;
    Area* Squish = nullptr;
    Area* Read = nullptr;
};

TEST_F(MainReading, ColumnsShowTheHeaderFields) {
    Window->areaTree->SelectNode(Node(1));
    ASSERT_EQ(Model()->rowCount(), 5);
    auto cell = [&](int row, int column) { return Model()->index(row, column).data().toString(); };
    EXPECT_EQ(cell(1, SubjectListModel::NumberColumn), QStringLiteral("2"));
    EXPECT_EQ(cell(1, SubjectListModel::FromColumn), QStringLiteral("Bob"));
    EXPECT_EQ(cell(1, SubjectListModel::ToColumn), QStringLiteral("All"));
    EXPECT_EQ(cell(1, SubjectListModel::SubjectColumn), QStringLiteral("Re: Start"));
    EXPECT_FALSE(cell(1, SubjectListModel::DateColumn).isEmpty()) << "from the header alone";
    // The header shows number, From, To, subject, date, attributes.
    const QHeaderView* h = Window->subjectList->header();
    // logicalIndex() turns a position on the screen into a column, so this checks the order the
    // user sees.
    EXPECT_EQ(h->logicalIndex(0), SubjectListModel::NumberColumn);
    EXPECT_EQ(h->logicalIndex(3), SubjectListModel::SubjectColumn);
}

TEST_F(MainReading, SortingIsStableAndKeepsTheSelection) {
    Window->areaTree->SelectNode(Node(1));
    Window->subjectList->SelectRow(3); // message 4, by Ann
    struct Case {
        int Column;
        Qt::SortOrder Order;
        std::vector<int> Expected;
    };
    // The cases run one after another on the same list, each starting from the order the last one
    // left. Equal keys keep message order even when descending: Ann's 3 and 4 stay 3, 4. The
    // subject case follows one where 5 stood before 2, yet expects 2, 5, so ties go by number and
    // not by the earlier order. Subjects compare with their prefixes, "Re:" before "Re^2:" before
    // "Start".
    const Case cases[] = {
        {SubjectListModel::FromColumn, Qt::AscendingOrder, {3, 4, 2, 1, 5}},
        {SubjectListModel::FromColumn, Qt::DescendingOrder, {5, 1, 2, 3, 4}},
        {SubjectListModel::SubjectColumn, Qt::AscendingOrder, {3, 2, 5, 4, 1}},
        {SubjectListModel::NumberColumn, Qt::DescendingOrder, {5, 4, 3, 2, 1}},
        {SubjectListModel::NumberColumn, Qt::AscendingOrder, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        Window->subjectList->sortByColumn(c.Column, c.Order);
        EXPECT_EQ(Numbers(), c.Expected) << c.Column << " " << c.Order;
        // The selection belongs to the message, so its row changes with each order.
        EXPECT_EQ(SelectedNumber(), 4) << c.Column;
    }
}

TEST_F(MainReading, ThreadsCollapseAndCountTheirUnread) {
    for (int area : {0, 1}) {
        Window->areaTree->SelectNode(Node(area));
        Window->threadsAction->setChecked(true);
        // setChecked() does not emit triggered(), so the handler is called by hand.
        Window->ThreadsClick();
        // Each message is followed by its whole branch: 1, its answer 2, the answer 4 to that,
        // then 5, the second answer to 1. Message 3 starts a thread of its own.
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 4, 5, 3})) << area;
        std::vector<int> depths;
        for (int r = 0; r < Model()->rowCount(); ++r)
            depths.push_back(Model()->index(r).data(SubjectListModel::DepthRole).toInt());
        EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 1, 0}));
        // FIDO is read up to message 2: 4 and 5 of the first thread are unread.
        const int unread = Model()->index(0).data(SubjectListModel::ThreadUnreadRole).toInt();
        // In SQUISH opening the area shows message 1 and so reads it, which leaves 2, 4 and 5.
        // Message 3 is unread in both areas but belongs to the other thread.
        EXPECT_EQ(unread, area == 0 ? 2 : 3) << "the shown message is read";
        EXPECT_TRUE(Model()->ToggleCollapsed(0));
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 3}));
        // With the first thread collapsed, row 1 is message 3.
        EXPECT_FALSE(Model()->ToggleCollapsed(1)) << "no answers";
        // Index 3 is message 4, hidden at this point. Reveal() opens its thread and returns its
        // new row.
        EXPECT_EQ(Model()->Reveal(GetBase(*Node(area)->Echo)->GetMessage(3)), 2);
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 4, 5, 3}));
        Window->threadsAction->setChecked(false);
        Window->ThreadsClick();
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
    }
}

TEST_F(MainReading, ModelPassesTheModelChecksThroughEveryChange) {
#ifdef RUNEL_HAVE_MODEL_TESTER
    // Attached before the first change, it checks the model's signals and indexes at every step
    // and aborts the run on a violation. That is why most steps below have no expectation of their
    // own.
    QAbstractItemModelTester tester(Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
#endif
    Window->areaTree->SelectNode(Node(1));
    Window->subjectList->sortByColumn(SubjectListModel::FromColumn, Qt::AscendingOrder);
    Window->threadsAction->setChecked(true);
    Window->ThreadsClick();
    // The first call collapses the thread and the second opens it, so rows are both removed and
    // inserted.
    Model()->ToggleCollapsed(0);
    Model()->ToggleCollapsed(0);
    Model()->SetAllCollapsed(true);
    Model()->SetAllCollapsed(false);
    Window->subjectList->sortByColumn(SubjectListModel::DateColumn, Qt::DescendingOrder);
    Window->threadsAction->setChecked(false);
    Window->ThreadsClick();
    // The base is changed inside the callback, where row 0 still gives the message to delete.
    // DeleteMessage() does not free it, so the pointer is deleted afterwards, in that order.
    Model()->RemoveRow(0, [&] {
        MessageBase* base = GetBase(*Squish);
        Message* m = Model()->MessageAt(0);
        base->DeleteMessage(m);
        delete m;
    });
    EXPECT_EQ(Model()->rowCount(), 4);
    Window->areaTree->SelectNode(Node(0));
    EXPECT_EQ(Model()->rowCount(), 5);
}

TEST_F(MainReading, TheTreeShowsUnreadCountsAndBold) {
    EXPECT_EQ(AreaUnreadCount(Fido), 3);
    // No area has been opened yet, so not even the first message counts as read.
    EXPECT_EQ(AreaUnreadCount(Squish), 5);
    EXPECT_EQ(AreaUnreadCount(Read), 0);
    EXPECT_EQ(AreaImageIndex(Read), AreaImageIndex(nullptr));
    EXPECT_NE(AreaImageIndex(Squish), AreaImageIndex(Read));
    const QModelIndex squish = Window->areaTree->Model()->IndexOf(Node(1));
    auto* delegate = dynamic_cast<AreaTreeDelegate*>(Window->areaTree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem shown;
    shown.initFrom(Window->areaTree);
    // Asks the delegate for the text and font it would paint, without drawing anything.
    delegate->initStyleOption(&shown, squish);
    EXPECT_EQ(shown.text, QStringLiteral("SQUISH (5)"));
    EXPECT_TRUE(shown.font.bold());
    QStyleOptionViewItem read;
    read.initFrom(Window->areaTree);
    delegate->initStyleOption(&read, Window->areaTree->Model()->IndexOf(Node(2)));
    EXPECT_EQ(read.text, QStringLiteral("READ"));
    EXPECT_FALSE(read.font.bold());
}

TEST_F(MainReading, NextUnreadWalksTheAreaThenTheNextAreas) {
    Window->areaTree->SelectNode(Node(0)); // at message 2, the mark
    EXPECT_EQ(SelectedNumber(), 2);
    EXPECT_FALSE(Model()->index(0).data(SubjectListModel::UnreadRole).toBool());
    EXPECT_TRUE(Model()->index(2).data(SubjectListModel::UnreadRole).toBool());
    std::vector<std::string> walk;
    // Eight steps find unread mail, 3 in FIDO and 5 in SQUISH. The two extra ones show that the
    // walk stops at the end and does not wrap.
    for (int i = 0; i < 10; ++i) {
        Window->NextUnreadClick();
        walk.push_back(Window->OpenedArea()->Tag + " " + std::to_string(SelectedNumber()));
    }
    // FIDO 3..5, then SQUISH from its first unread message; READ has none; then nothing is
    // left, and the last message stays shown.
    EXPECT_EQ(walk, (std::vector<std::string>{"FIDO 3", "FIDO 4", "FIDO 5", "SQUISH 1",
                                              "SQUISH 2", "SQUISH 3", "SQUISH 4", "SQUISH 5",
                                              "SQUISH 5", "SQUISH 5"}));
    // Showing a message is enough to mark it read, so the walk leaves no unread mail.
    EXPECT_EQ(AreaUnreadCount(Fido), 0);
    EXPECT_EQ(AreaUnreadCount(Squish), 0);
}

TEST_F(MainReading, MarkAreaReadAndMarkAllRead) {
    Window->areaTree->SelectNode(Node(1));
    // Opening the area has already read message 1, hence 4 and not 5.
    EXPECT_EQ(AreaUnreadCount(Squish), 4);
    Window->MarkAreaReadClick();
    EXPECT_EQ(AreaUnreadCount(Squish), 0);
    EXPECT_EQ(SelectedNumber(), 1) << "the selection stays";
    // Marking one area must leave the others alone, and this also makes sure the next command has
    // something to do.
    EXPECT_GT(AreaUnreadCount(Fido), 0);
    Window->MarkAllReadClick();
    EXPECT_EQ(AreaUnreadCount(Fido), 0);
    // Written to the last-read file: a fresh base reads the mark at the last message.
    MessageBase* fido = GetBase(*Fido);
    // Reads the mark from disk again; the count in memory would be zero even if nothing had been
    // written.
    fido->ReadLastRead();
    EXPECT_EQ(fido->UnreadCount(), 0);
}

TEST_F(MainReading, SearchWindowFindsInBothBasesAndOpensAHit) {
    // The open area is one without hits, so the scopes give different results.
    Window->areaTree->SelectNode(Node(2));
    Window->SearchClick();
    SearchWindow* search = Window->searchWindow;
    ASSERT_NE(search, nullptr);
    search->scopeBox->setCurrentIndex(SearchWindow::AllAreasScope);
    search->textEdit->setText(QStringLiteral("KERNEL"));
    // One spy serves all three searches, as wait() counts only signals that arrive after it is
    // called. The search must therefore end from the event loop, not inside StartSearch().
    QSignalSpy ended(search, &SearchWindow::SearchEnded);
    search->StartSearch();
    ASSERT_TRUE(ended.wait(10000));
    QStringList hits;
    for (int i = 0; i < search->resultList->topLevelItemCount(); ++i)
        hits << search->resultList->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                    search->resultList->topLevelItem(i)->text(1);
    // The query is in capitals and the bodies are not, so case is ignored. Hits come in tree
    // order, then by number.
    EXPECT_EQ(hits, (QStringList{QStringLiteral("FIDO 2"), QStringLiteral("FIDO 5"),
                                 QStringLiteral("SQUISH 2"), QStringLiteral("SQUISH 5")}));
    // A regular expression, the sender only, in the open area.
    search->scopeBox->setCurrentIndex(SearchWindow::OpenAreaScope);
    search->textEdit->clear();
    // Matches Bob and Ann in spite of the small letters. Dan has an "a" too, but not at the start.
    search->fromEdit->setText(QStringLiteral("^[ab]"));
    search->regexCheck->setChecked(true);
    search->StartSearch();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(search->resultList->topLevelItemCount(), 0) << "READ holds only X";
    search->scopeBox->setCurrentIndex(SearchWindow::AllAreasScope);
    search->StartSearch();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(search->resultList->topLevelItemCount(), 6); // Bob and Ann, twice each area
    // Opening a hit opens its area at the message.
    search->resultList->setCurrentItem(search->resultList->topLevelItem(5));
    // Stands in for the user activating the row. The six hits are 2, 3, 4 of FIDO and then of
    // SQUISH, so item 5 is SQUISH message 4.
    emit search->resultList->itemActivated(search->resultList->topLevelItem(5), 0);
    EXPECT_EQ(Window->OpenedArea(), Squish);
    EXPECT_EQ(SelectedNumber(), 4);
    EXPECT_EQ(Window->messageHeader->fromNameField->text(), QStringLiteral("Ann"));
}

TEST_F(MainReading, AnotherProgramsNewMailShowsWhileTheAreaIsOpen) {
    for (int area : {1, 0}) {
        Window->areaTree->SelectNode(Node(area));
        Window->subjectList->SelectRow(2);
        // The pointer is compared after the new mail arrives, so the update has to keep the loaded
        // message objects and not build new ones.
        Message* selected = Model()->MessageAt(2);
        const int before = Model()->rowCount();
        // A second process stores a message into the open base.
        const std::string cli = RUNEL_BINARY_DIR "/runel-cli";
        const std::string command = "'" + cli + "' --home '" + RunelHome() + "' post '" +
                                    Node(area)->Echo->Tag +
                                    "' --subject Fresh --from Tosser --from-addr 2:5020/9 </dev/null";
        // Returns once the other process has ended, so the message is already stored when the wait
        // begins.
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The wait keeps the event loop running, without which the window could not notice the
        // change.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Model()->rowCount() == before + 1; }, 20000))
            << Node(area)->Echo->Tag;
        EXPECT_EQ(Model()->MessageAt(Window->subjectList->SelectedRow()), selected)
            << "the selection stays";
        // The old row count is the index of the added row: with 5 rows before, the new message is
        // row 5.
        EXPECT_EQ(Model()->index(before, SubjectListModel::SubjectColumn).data().toString(),
                  QStringLiteral("Fresh"));
        EXPECT_TRUE(Model()->index(before).data(SubjectListModel::UnreadRole).toBool());
    }
}

} // namespace
