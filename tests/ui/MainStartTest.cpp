// Start-up of the main window: no configuration, the "-U" option, the profile choice on
// activation, window placement and the save at destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include "DialogTestUtil.h"
#include "addressbook/Contact.h"
#include "MainTestHome.h"
#include "ui/AreaTreeView.h"
#include "ui/SubjectList.h"

namespace {

/// Swallows the events of the given types sent to the objects it filters.
class EventSwallower : public QObject {
public:
    // The types are copied into a vector because the array behind an initializer_list is gone once
    // the constructor call ends, while the filter is used for as long as it is installed.
    explicit EventSwallower(std::initializer_list<QEvent::Type> types) : Types_(types) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Returning true stops Qt from passing the event on to the watched object; types not in
        // the list give false and are delivered as usual.
        return std::find(Types_.begin(), Types_.end(), event->type()) != Types_.end();
    }

private:
    std::vector<QEvent::Type> Types_;
};

// Home is a fixture member, so it outlives the windows declared inside a test body. A window that
// saves in its destructor therefore still finds the home directory, which is removed only
// afterwards.
class MainStart : public ::testing::Test {
protected:
    TestHome Home;

    /// Two profiles, numbered 3 and 2, the second with one area in its tree.
    void TwoProfiles() {
        // The ids differ from the list order: "-U3" has to find the first entry, so a lookup by
        // position would pick the wrong profile or none.
        Home.AddUser("First User", 3);
        Profile* second = Home.AddUser("Second User", 2);
        Area* echo = Home.AddArea(kBaseFido, "Local", "LOCAL", {{"One"}});
        second->AreaTree.push_back(AreaEntry(echo));
        // Saving also releases Users and Areas, so `second` and `echo` dangle from here on. Tests
        // must reach the profiles through CurrentUser or Users after a window has loaded them
        // again.
        TestHome::Save();
    }
};

TEST_F(MainStart, NoConfigurationForcesAFirstProfileAndCancelAsksAgain) {
    MainWindow window(Args({}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Runel"));
    EXPECT_EQ(window.subjectList->Count(), 0);
    EXPECT_EQ(window.areaTree->model()->rowCount(), 0);

    ModalAnswerer answers;
    QStringList captions;
    // Both answers are queued before AskForProfile is called, because that call does not return
    // until the dialogs have been dealt with.
    answers.Then([&](QWidget* w) {
        captions << w->windowTitle();
        Find<QPushButton>(w, "cancelButton")->click(); // Cancel
    });
    answers.Then([&](QWidget* w) {
        captions << w->windowTitle();
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("Point Operator"));
        Find<QPushButton>(w, "okButton")->click(); // OK
    });
    window.AskForProfile();

    // The same caption twice shows that cancelling the dialog brought it up again instead of
    // leaving the window without a profile.
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("Add New User"), QStringLiteral("Add New User")}));
    // This check and the next stop the test on failure, since front() on an empty list and a null
    // CurrentUser must not be used below.
    ASSERT_EQ(Users.size(), 1u);
    ASSERT_EQ(CurrentUser, Users.front().get());
    EXPECT_EQ(CurrentUser->UserName, "Point Operator");
    EXPECT_EQ(CurrentUser->UserId, 1);
    EXPECT_EQ(window.statusUser->text(), QStringLiteral("Point Operator"));
    EXPECT_EQ(answers.Pending(), 0u);
}

TEST_F(MainStart, ActivatingTheWindowAsksForTheFirstProfile) {
    MainWindow window(Args({}));
    ModalAnswerer answers;
    answers.Then([&](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("Shown User"));
        Find<QPushButton>(w, "okButton")->click();
    });
    window.show();
    window.activateWindow();
    // The choice is made from an event, so it may not have happened when activateWindow returns.
    // The loop ends as soon as a profile is set and gives up after 200 passes, which makes a
    // failure show in the assertion below instead of as a hang.
    for (int i = 0; i < 200 && !CurrentUser; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->UserName, "Shown User");
    EXPECT_EQ(window.statusUser->text(), QStringLiteral("Shown User"));
}

TEST_F(MainStart, TheFirstShowingFillsTheTreeWithoutAnActivation) {
    Profile* user = Home.AddUser("Only User", 1);
    user->AreaTree.push_back(AreaEntry(Home.AddArea(kBaseFido, "Local", "LOCAL", {{"One"}})));
    TestHome::Save();
    // With a single profile there is nothing to ask. A dialog that came up anyway would be closed
    // by the watchdog and its title kept in Closed, which must stay empty.
    ModalWatchdog watchdog;
    MainWindow window(Args({}));
    // A desktop that does not activate new windows: the window never hears of an activation.
    EventSwallower noActivation({QEvent::WindowActivate, QEvent::ActivationChange});
    // The filter is declared after the window and so destroyed before it; Qt drops a destroyed
    // filter by itself, and no removal is needed.
    window.installEventFilter(&noActivation);
    window.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->UserName, "Only User");
    EXPECT_EQ(window.areaTree->model()->rowCount(), 1);
    EXPECT_EQ(window.statusUser->text(), QStringLiteral("Only User"));
    EXPECT_TRUE(watchdog.Closed.isEmpty());
}

TEST_F(MainStart, UOptionPicksTheProfileBeforeTheWindowIsShown) {
    TwoProfiles();
    ModalWatchdog watchdog;
    MainWindow window(Args({"-U2"}));
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->UserName, "Second User");
    EXPECT_EQ(window.areaTree->model()->rowCount(), 1);
    EXPECT_EQ(window.statusUser->text(), QStringLiteral("Second User"));
    window.AskForProfile(); // nothing more to choose
    QApplication::processEvents();
    // A modal dialog opened by AskForProfile would run its own event loop, where the watchdog's
    // timer fires, so it would have left its title here.
    EXPECT_TRUE(watchdog.Closed.isEmpty());
    EXPECT_EQ(CurrentUser->UserName, "Second User");
}

struct UOptionCase {
    // The arguments without the program name, which the test puts in front.
    std::vector<const char*> Args;
    int ExpectedId; ///< 0: no profile chosen at creation
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// the struct. The case with "-U2" and "-U3" prints as "-U2 -U3 -> 3".
void PrintTo(const UOptionCase& c, std::ostream* os) {
    for (const char* a : c.Args)
        *os << a << ' ';
    *os << "-> " << c.ExpectedId;
}

class MainStartUOption : public MainStart, public ::testing::WithParamInterface<UOptionCase> {};

TEST_P(MainStartUOption, ChoosesTheFirstMatchingProfileOrNothing) {
    TwoProfiles();
    QStringList args{QStringLiteral("runel")};
    for (const char* a : GetParam().Args)
        args << QString::fromLatin1(a);
    MainWindow window(args);
    if (GetParam().ExpectedId == 0) {
        // TwoProfiles left CurrentUser null, so a null here means that creating the window chose
        // nobody.
        EXPECT_EQ(CurrentUser, nullptr);
        EXPECT_EQ(window.areaTree->model()->rowCount(), 0);
    } else {
        ASSERT_NE(CurrentUser, nullptr);
        EXPECT_EQ(CurrentUser->UserId, GetParam().ExpectedId);
    }
}

// An unknown number, a non-number, a missing number and a missing dash choose nobody, while a
// small "u" is accepted. With several options the last one that matches a profile wins: "-U2 -U3"
// gives 3, and "-U3 -U99" stays at 3 because 99 matches nothing. Unrelated arguments are passed
// over.
INSTANTIATE_TEST_SUITE_P(Arguments, MainStartUOption,
                         ::testing::Values(UOptionCase{{"-U99"}, 0}, UOptionCase{{"-Ux"}, 0},
                                           UOptionCase{{"-U"}, 0}, UOptionCase{{"U2"}, 0},
                                           UOptionCase{{"-u2"}, 2}, UOptionCase{{"-U3"}, 3},
                                           UOptionCase{{"-U2", "-U3"}, 3},
                                           UOptionCase{{"-U3", "-U99"}, 3},
                                           UOptionCase{{"--home", "-U2"}, 2}));

TEST_F(MainStart, UnmatchedUOptionAsksOnActivation) {
    TwoProfiles();
    MainWindow window(Args({"-U7"}));
    ASSERT_EQ(CurrentUser, nullptr);
    ModalAnswerer answers;
    QStringList listed;
    answers.Then([&](QWidget* w) {
        auto* list = Find<QListWidget>(w, "profileList");
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // The first row is already current, so pressing OK without touching the list takes "First
        // User", the profile with id 3.
        EXPECT_EQ(list->currentRow(), 0);
        Find<QPushButton>(w, "okButton")->click();
    });
    window.AskForProfile();
    EXPECT_EQ(listed, QStringList({QStringLiteral("First User"), QStringLiteral("Second User")}));
    ASSERT_NE(CurrentUser, nullptr);
    EXPECT_EQ(CurrentUser->UserName, "First User");
}

TEST_F(MainStart, DestructionSavesTheConfigurationAndPlacementLandsInTheHome) {
    TwoProfiles();
    {
        MainWindow window(Args({"-U2"}));
        window.show();
        window.resize(640, 480);
        QApplication::processEvents();
        // Closing only hides the window, which lives on the stack; its destructor runs at the end
        // of this block, and the checks on the saved state have to come after that.
        window.close();
    }
    EXPECT_TRUE(Users.empty()); // released
    EXPECT_TRUE(std::filesystem::exists(Home.PathOf("runelit.cfg")));
    QSettings ini(QString::fromStdString(Home.PathOf("runel.ini")), QSettings::IniFormat);
    EXPECT_FALSE(ini.value(QStringLiteral("MainFormPlace/Geometry")).toByteArray().isEmpty());

    // The next start reads back the same profiles and the window where it was left.
    MainWindow again(Args({"-U3"}));
    // The list was empty after the first window, so these two profiles can only have come from the
    // file.
    ASSERT_EQ(Users.size(), 2u);
    EXPECT_EQ(CurrentUser->UserName, "First User");
    // This window is never shown, so the size must already be restored when it is created.
    EXPECT_EQ(again.size(), QSize(640, 480));
}

TEST_F(MainStart, PlacementFollowsAHomeWhoseNameIsNotAscii) {
    // The home is a path in the file system's own (UTF-8) bytes.
    const std::string home = Home.PathOf("\xD0\xB4\xD0\xBE\xD0\xBC"); // "дом"
    // Only the program's home moves; Home.Dir still names the parent directory, so the new home is
    // removed along with it. Nothing here creates the directory, which is left to the saving code.
    SetRunelHome(home);
    Home.AddUser("Only", 1);
    SaveConfig();
    FreeConfig();
    {
        MainWindow window(Args({"-U1"}));
        window.show();
        window.resize(610, 470);
        QApplication::processEvents();
        window.close();
    }
    EXPECT_TRUE(std::filesystem::exists(home + "/runel.ini"));
    // Counts the entries of the parent directory. The one expected is the home itself; a path
    // built with a wrongly converted name would add a second.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home.Dir),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing lands beside the home";
    MainWindow again(Args({"-U1"}));
    EXPECT_EQ(again.size(), QSize(610, 470));
}

TEST_F(MainStart, AConfigurationThatCannotBeSavedIsReportedAtTheEnd) {
    // The home lies below a plain file, so it cannot be made.
    { std::ofstream(Home.PathOf("file")) << "x"; }
    SetRunelHome(Home.PathOf("file/home"));
    auto window = std::make_unique<MainWindow>(Args({}));
    // Added after the window exists, because creating a window loads the configuration.
    Home.AddUser("Only", 1); // a profile made during the run
    ModalAnswerer answers;
    QString told;
    answers.Then([&](QWidget* w) { told = AnswerBox(w, QMessageBox::Ok); });
    // The message box appears inside the destructor, so its answer is queued first, and the window
    // is held by a pointer to let the test choose this moment.
    window.reset();
    // Only the beginning is compared, as the rest of the text may vary.
    EXPECT_TRUE(told.startsWith(QStringLiteral("The configuration could not be saved:")))
        << told.toStdString();
    EXPECT_TRUE(Users.empty()) << "released all the same";
}

/// What happens to runelit.cfg at the end of a run: who changed it, and the answer given if
/// the window asks.
struct SaveAtExitCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique.
    const char* Name;
    bool ChangedHere;
    bool ChangedOnDisk;
    QMessageBox::StandardButton Answer; ///< NoButton: no question is expected
    // Names in list order, joined by commas without spaces.
    const char* Expected;               ///< the profile names the file holds afterwards
};

void PrintTo(const SaveAtExitCase& c, std::ostream* os) {
    *os << c.Name;
}

class MainStartSaveAtExit : public MainStart,
                            public ::testing::WithParamInterface<SaveAtExitCase> {};

TEST_P(MainStartSaveAtExit, WritesOverAnotherProgramsChangesOnlyWhenAsked) {
    const SaveAtExitCase& c = GetParam();
    // The file another program will write meanwhile: one more profile.
    Home.AddUser("Disk User", 2);
    Home.AddUser("Other User", 3);
    // Writes the two-profile file and empties the lists, so the second file below starts from
    // nothing and holds "Disk User" alone.
    TestHome::Save();
    const std::string otherFile = Home.PathOf("other.cfg");
    // Moves the two-profile file aside, under a name in the same directory, so that the next save
    // creates a new file and the later rename can put this one in its place.
    std::filesystem::rename(Home.PathOf(kMainConfigName), otherFile);
    Home.AddUser("Disk User", 2);
    TestHome::Save();

    ModalAnswerer answers;
    QStringList asked;
    if (c.Answer != QMessageBox::NoButton)
        answers.Then([&](QWidget* w) { asked << w->windowTitle() << AnswerBox(w, c.Answer); });
    {
        MainWindow window(Args({"-U2"}));
        ASSERT_NE(CurrentUser, nullptr);
        if (c.ChangedHere)
            CurrentUser->UserName = "Renamed Here";
        // The address book is the window's own: its entries are kept whichever file wins.
        AddressBook.push_back(std::make_unique<Contact>());
        AddressBook.back()->NikName = "kept";
        // Replaces the file while the window is alive: after it has read the one-profile version
        // and before its destructor saves.
        if (c.ChangedOnDisk)
            std::filesystem::rename(otherFile, Home.PathOf(kMainConfigName));
    }
    if (c.Answer != QMessageBox::NoButton) {
        EXPECT_EQ(asked, QStringList({QStringLiteral("Confirm"),
                                      QStringLiteral("The configuration was changed by another "
                                                     "program while Runel was running.\nSave "
                                                     "the changes made here over it? (No keeps "
                                                     "the other program's changes.)")}));
    }
    EXPECT_EQ(answers.Pending(), 0u);
    // The window's destructor released the lists, so what is checked from here on is the content
    // of the file.
    LoadConfig();
    std::string names;
    for (const auto& u : Users)
        names += (names.empty() ? "" : ",") + u->UserName;
    EXPECT_EQ(names, c.Expected);
    // Exactly one entry, even where the other program's profiles win: that file was written with
    // an empty address book, so the window must have added its own to it.
    ASSERT_EQ(AddressBook.size(), 1u);
    EXPECT_EQ(AddressBook[0]->NikName, "kept");
}

// A change on one side only is settled without a question: the renamed profile is written, or the
// two-profile file stays. Only changes on both sides lead to the question, where Yes keeps
// "Renamed Here" and No keeps "Disk User,Other User".
INSTANTIATE_TEST_SUITE_P(
    Cases, MainStartSaveAtExit,
    ::testing::Values(
        SaveAtExitCase{"Nothing", false, false, QMessageBox::NoButton, "Disk User"},
        SaveAtExitCase{"Here", true, false, QMessageBox::NoButton, "Renamed Here"},
        SaveAtExitCase{"Disk", false, true, QMessageBox::NoButton, "Disk User,Other User"},
        SaveAtExitCase{"BothYes", true, true, QMessageBox::Yes, "Renamed Here"},
        SaveAtExitCase{"BothNo", true, true, QMessageBox::No, "Disk User,Other User"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainStart, ExitAsksFirstOnlyWithConfirmExit) {
    Home.AddUser("Only", 1);
    TestHome::Save();
    MainWindow window(Args({"-U1"}));
    window.show();
    ModalAnswerer answers;
    QString asked;
    answers.Then([&](QWidget* w) { asked = AnswerBox(w, QMessageBox::No); });
    // ConfirmExit is a global, so it is set back before the test ends to keep it from reaching
    // later tests.
    ConfirmExit = true;
    window.ExitClick();
    EXPECT_EQ(asked, QStringLiteral("Do you really want to leave Runel?"));
    EXPECT_TRUE(window.isVisible());
    // The second answer is queued only after the first exit was refused, so each ExitClick meets
    // the answer meant for it.
    answers.Then([&](QWidget* w) { AnswerBox(w, QMessageBox::Yes); });
    window.ExitClick();
    ConfirmExit = false;
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(answers.Pending(), 0u);
}

TEST_F(MainStart, ClosingByOtherMeansAsksNothingAndClosesTheArea) {
    TwoProfiles();
    MainWindow window(Args({"-U2"}));
    window.show();
    // The node is taken from CurrentUser, as the one made in TwoProfiles was released by the save.
    window.areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    ASSERT_NE(window.OpenedArea(), nullptr);
    ModalWatchdog watchdog;
    ConfirmExit = true;
    // The result is kept in a variable so that ConfirmExit can be reset before anything is
    // checked.
    const bool closed = window.close(); // the title-bar button
    ConfirmExit = false;
    QApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(watchdog.Closed.isEmpty()) << watchdog.Closed.join(u',').toStdString();
    EXPECT_EQ(window.OpenedArea(), nullptr);
    EXPECT_EQ(window.subjectList->Count(), 0);
}

TEST_F(MainStart, ClockShowsTheTimeAndRewritesOnlyOnChange) {
    MainWindow window(Args({}));
    window.UpdateClock();
    const QString shown = window.statusClock->text();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(window.ClockText, shown);
    // A marker put into the label behind the window's back: ClockText still holds the old time, so
    // an update within the same second sees no change and leaves the marker alone.
    window.statusClock->setText(QStringLiteral("x"));
    window.UpdateClock(); // same second: the panel is not written again
    // If the second turned over between the two updates, ClockText differs and the label was
    // rightly rewritten, so the check is skipped.
    if (window.ClockText == shown) {
        EXPECT_EQ(window.statusClock->text(), QStringLiteral("x"));
    }
}

} // namespace
