// The profile editor, the add action and the user selection.
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <sstream>

#include "DialogTestUtil.h"
#include "model/TextUtils.h"
#include "ui/ProfileEditor.h"
#include "ui/SmallWidgets.h"
#include "ui/ProfileSelector.h"

namespace {

// Every stored member of a profile as one text, to compare before and after.
std::string Snapshot(const Profile& u) {
    // Fields are joined with '|' so that neighbouring values cannot run together: 1 and 23 give
    // "1|23", not the "123" that 12 and 3 would also give. The four templates are streamed as
    // pointers, so two snapshots match only if they refer to the same Template objects, whatever
    // those contain.
    std::ostringstream s;
    s << u.UserName << '|' << u.RealName << '|' << u.UserId << '|' << u.NewTemplate << '|'
      << u.ReplyTemplate << '|' << u.ReplyInTemplate << '|' << u.ForwardTemplate << '|'
      << u.FontName << '|' << u.FontSize;
    for (BgrColor c :
         {u.BackColor, u.TextColor, u.AddressColor, u.Quote1Color, u.Quote2Color, u.Quote3Color,
          u.Quote4Color, u.HiddenColor, u.TearOriginColor, u.SelTextColor, u.SelBackColor})
        s << '|' << c;
    // The cast matters: uint8_t streams as a character, so a style byte of 0 would end up as an
    // invisible NUL in the text instead of "0".
    for (uint8_t b : u.TextStyles)
        s << '|' << int(b);
    for (const std::string& h : u.HotKeys)
        s << '|' << h;
    for (bool f : {u.ConfirmDelete, u.ConfirmAppend, u.ReplyAreaFolder, u.BackspaceUnindents,
                   u.GroupUndo, u.ForceCutCopy, u.AutoIndent, u.SmartTab, u.FindTextAtCursor,
                   u.PersistentBlock, u.OverwriteBlocks})
        s << '|' << f;
    s << '|' << u.SpacesInTab << '|' << u.BlockIndent;
    return s.str();
}

// Templates owns the new object through a unique_ptr. The returned pointer refers to the heap
// object, not to the vector slot, so it stays valid when later calls make the vector grow, until
// the entry is removed. The order of calls also fixes the row of the template in the editor's
// combo boxes.
Template* AddTemplate(const std::string& name) {
    Templates.push_back(std::make_unique<Template>());
    Templates.back()->Name = name;
    return Templates.back().get();
}

// QPushButton::click() runs the connected slots before it returns. A message box opened by the OK
// handler is therefore shown and answered inside this call, and the next statement already sees
// the outcome.
void Click(QWidget* dialog, const char* button) {
    Find<QPushButton>(dialog, button)->click();
}

// An action that records the text of a message box and closes it.
ModalAnswerer::ActionCase CloseMessage(QString* text) {
    // The pointer is captured by value, so the caller's QString must outlive the dialog run in
    // which the action fires.
    return [text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // The cast gives null for a widget that is not a message box. ASSERT_NE then leaves just
        // this lambda, which is why it has to return void, and the test body carries on with an
        // unchanged text.
        ASSERT_NE(box, nullptr);
        *text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->accept();
    };
}

// Tests of this fixture queue their actions in a ModalAnswerer before they open a dialog, because
// exec() blocks until the dialog is closed. The actions are used up in the order in which modal
// windows appear, so one for a message box is queued after the one for the editor that raises it.
// Results are checked once the blocking call has returned.
class ProfileEditorTest : public ConfigFixture {};

} // namespace

// The rule is the highest number plus one, with 1 as the floor. An empty list gives 1, the numbers
// -5 and 0 give 0 + 1 = 1, and adding 5 and 2 gives 5 + 1 = 6, so neither the gaps nor the last
// number added count.
TEST_F(ProfileEditorTest, ProposedNumberIsOneAboveTheHighestAndAtLeastOne) {
    EXPECT_EQ(ProposeUserId(), 1);
    AddUser("a", -5);
    AddUser("b", 0);
    EXPECT_EQ(ProposeUserId(), 1);
    AddUser("c", 5);
    AddUser("d", 2);
    EXPECT_EQ(ProposeUserId(), 6);
    // One more than INT32_MAX would overflow a signed 32-bit number, so the proposal stays at the
    // limit.
    AddUser("e", INT32_MAX);
    EXPECT_EQ(ProposeUserId(), INT32_MAX) << "no wrap to a negative number";
}

// The one existing profile has number 3, so the spin box must open with 4. The action leaves that
// number alone, and the stored 4 below is the proposal itself.
TEST_F(ProfileEditorTest, AddShowsCaptionAndProposalAndAppendsOnOk) {
    AddUser("first", 3);
    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add New User"));
        EXPECT_EQ(Find<QSpinBox>(w, "userIdSpin")->value(), 4);
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("  Ivan Petrov"));
        Find<QLineEdit>(w, "realNameEdit")->setText(QStringLiteral("  Ivan  "));
        Click(w, "okButton");
    });
    Profile* added = AddUserProfile(editor);
    // A fatal check, because the pointer is dereferenced further down.
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(Users.size(), 2u);
    // The returned pointer is the object held in the list, not a copy, so the caller can go on
    // working with the stored profile.
    EXPECT_EQ(Users.back().get(), added);
    EXPECT_EQ(added->UserName, "  Ivan Petrov") << "leading blanks are kept";
    EXPECT_EQ(added->RealName, "Ivan") << "the real name is trimmed";
    EXPECT_EQ(added->UserId, 4);
    // The action touched neither font nor colours, so these are the values a new profile starts
    // with, carried through the controls and back.
    EXPECT_EQ(added->FontName, "Courier New");
    EXPECT_EQ(added->FontSize, 10);
    EXPECT_EQ(added->BackColor, 0x00FFFFFFu);
    // The checks inside the action count for nothing if no dialog appears; an empty queue shows
    // that it really ran.
    EXPECT_EQ(answer.Pending(), 0u);
}

// A name is typed first so that a missing name cannot be the reason why nothing is added.
TEST_F(ProfileEditorTest, CancelAddsNothing) {
    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("Somebody"));
        Click(w, "cancelButton");
    });
    EXPECT_EQ(AddUserProfile(editor), nullptr);
    EXPECT_TRUE(Users.empty());
}

// Two windows are nested here: OK opens the message box while the editor is still running. The
// second action closes the box within that click, then the first action goes on, notes that the
// editor is visible and cancels it. Without the final cancel, exec() would not return.
TEST_F(ProfileEditorTest, BlankNameIsRefusedAndDialogStaysOpen) {
    ProfileEditor editor;
    ModalAnswerer answer;
    QString message;
    bool stillOpen = false;
    answer.Then([&](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("  \t "));
        Click(w, "okButton");
        stillOpen = w->isVisible();
        Click(w, "cancelButton");
    });
    // Queued second because the box appears while the first action is still in progress.
    answer.Then(CloseMessage(&message));
    EXPECT_EQ(AddUserProfile(editor), nullptr);
    EXPECT_EQ(message, QStringLiteral("User name needed."));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(Users.empty());
}

// One typed text and what becomes of it. Stored is read for accepted names only, so refused cases
// leave it as an empty string.
struct NameCase {
    const char* Typed; ///< UTF-8
    bool Accepted;
    const char* Stored; ///< UTF-8, when accepted
};

// ConfigFixture supplies the test base class and the configuration set-up, WithParamInterface adds
// GetParam(); TEST_P needs both.
class ProfileNameTest : public ConfigFixture, public ::testing::WithParamInterface<NameCase> {};

// Blanks are the space and every control character, as everywhere in the configuration.
TEST_P(ProfileNameTest, BlankNamesAreRefusedOthersStoredAsTyped) {
    const NameCase& c = GetParam();
    ProfileEditor editor;
    ModalAnswerer answer;
    QString message;
    answer.Then([&](QWidget* w) {
        // The same text goes into both fields, so one case shows that the user name is kept as
        // typed while the real name is trimmed.
        Find<QLineEdit>(w, "userNameEdit")->setText(QString::fromUtf8(c.Typed));
        Find<QLineEdit>(w, "realNameEdit")->setText(QString::fromUtf8(c.Typed));
        Click(w, "okButton");
        // After a refusal the editor is still up and has to be cancelled for AddUserProfile to
        // return. After an accepted name it has already closed itself.
        if (w->isVisible())
            Click(w, "cancelButton");
    });
    // A message box is expected for refused names only, so the action that answers it is queued
    // just for them.
    if (!c.Accepted)
        answer.Then(CloseMessage(&message));
    Profile* added = AddUserProfile(editor);
    if (!c.Accepted) {
        EXPECT_EQ(added, nullptr);
        EXPECT_EQ(message, QStringLiteral("User name needed."));
        // Returns before the checks below, which dereference the added profile.
        return;
    }
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->UserName, c.Stored);
    EXPECT_EQ(added->RealName, Trim(c.Stored));
}

INSTANTIATE_TEST_SUITE_P(Names, ProfileNameTest,
                         ::testing::Values(NameCase{"", false, ""}, NameCase{"   ", false, ""},
                                           NameCase{"\x01\x02 \x1F", false, ""},
                                           NameCase{" \x01x\x01 ", true, " \x01x\x01 "},
                                           NameCase{"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD ", true,
                                                    "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD "},
                                           NameCase{"J\u00fcrgen \u0141", true,
                                                    "J\u00fcrgen \u0141"}));

// Numbers 2 and 5 are taken and 5 is entered again. The first OK is refused and puts 5 + 1 = 6
// into the spin box; the second OK, with nothing else changed, then succeeds with that number.
TEST_F(ProfileEditorTest, DuplicateNumberIsRefusedAndSpinGetsAFreeNumber) {
    AddUser("two", 2);
    AddUser("five", 5);
    ProfileEditor editor;
    ModalAnswerer answer;
    QString message;
    // Starts at a value the test does not expect, so an action that did not run cannot pass for a
    // correct result.
    int spinAfter = -1;
    answer.Then([&](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("third"));
        auto* spin = Find<QSpinBox>(w, "userIdSpin");
        spin->setValue(5);
        Click(w, "okButton");
        // The refusal happened inside the click; the dialog is still up.
        spinAfter = spin->value();
        EXPECT_TRUE(w->isVisible());
        // The refused OK must not have left a half-made profile in the list.
        EXPECT_EQ(Users.size(), 2u);
        Click(w, "okButton");
    });
    answer.Then(CloseMessage(&message));
    Profile* added = AddUserProfile(editor);
    EXPECT_EQ(message, QStringLiteral("UserId is not a unique value."));
    EXPECT_EQ(spinAfter, 6);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->UserId, 6);
    EXPECT_EQ(added->UserName, "third");
}

// The uniqueness check must leave out the profile being edited, or its own number 7 would be
// refused as a duplicate on every OK.
TEST_F(ProfileEditorTest, EditingWithoutChangingTheNumberPasses) {
    Profile* u = AddUser("me", 7);
    AddUser("other", 8);
    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit User"));
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("renamed"));
        Click(w, "okButton");
    });
    // EditUserProfile has no editor parameter and uses the one in this global. It is cleared again
    // after the call because the editor is a local object, and the pointer would dangle once the
    // test ends.
    SharedProfileEditor = &editor;
    EXPECT_TRUE(EditUserProfile(nullptr, u));
    SharedProfileEditor = nullptr;
    EXPECT_EQ(u->UserName, "renamed");
    EXPECT_EQ(u->UserId, 7);
}

// A round trip in three steps: values are set on the profile, the action compares them with the
// controls and changes some on each page, and after OK the profile is checked for the changed
// values as well as for those that had to stay.
TEST_F(ProfileEditorTest, ControlsShowTheProfileAndOkWritesEveryPageBack) {
    // Creation order gives the combo rows: "Standard" is row 0, the second template row 1.
    // NewTemplate is left unset below, which must show as row -1.
    Template* t1 = AddTemplate("Standard");
    Template* t2 = AddTemplate("\u041f\u0440\u0438\u0432\u0435\u0442");
    Profile* u = AddUser("\u0418\u0432\u0430\u043d", 3);
    u->RealName = "Ivan";
    u->ReplyTemplate = t2;
    u->ForwardTemplate = t1;
    u->FontSize = 12;
    u->Quote2Color = 0x00123456;
    // Of each byte, bit 0 is bold, bit 1 italic and bit 2 underline: 1 checks boldButton1, 4
    // checks underlineButton3, and 7 sets all three for the fourth text. 0xF8 has none of these
    // bits, just the five higher ones that no button shows, so it tells whether the whole byte
    // survives OK.
    u->TextStyles = {1, 2, 4, 7, 0, 0, 0, 0xF8};
    // The index is the function key number minus 5: entry 0 belongs to F5, entry 7 to F12, and the
    // F9 field changed below ends up in entry 4.
    u->HotKeys[0] = "hello";
    u->HotKeys[7] = "bye";
    u->ConfirmDelete = true;
    u->ReplyAreaFolder = true;
    u->SmartTab = true;
    u->SpacesInTab = 8;
    u->BlockIndent = 2;

    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([&](QWidget* w) {
        // Loaded.
        EXPECT_EQ(Find<QLineEdit>(w, "userNameEdit")->text(), QString::fromUtf8("Иван"));
        EXPECT_EQ(Find<QLineEdit>(w, "realNameEdit")->text(), QStringLiteral("Ivan"));
        EXPECT_EQ(Find<QSpinBox>(w, "userIdSpin")->value(), 3);
        auto* tplNew = Find<QComboBox>(w, "newTemplateCombo");
        auto* tplReply = Find<QComboBox>(w, "replyTemplateCombo");
        ASSERT_EQ(tplNew->count(), 2);
        EXPECT_EQ(tplNew->itemText(1), QString::fromUtf8("Привет"));
        EXPECT_EQ(tplNew->currentIndex(), -1);
        EXPECT_EQ(tplReply->currentIndex(), 1);
        EXPECT_EQ(Find<QComboBox>(w, "forwardTemplateCombo")->currentIndex(), 0);
        EXPECT_EQ(Find<ColorCombo>(w, "quote2ColorCombo")->Color(), 0x00123456u);
        EXPECT_EQ(Find<ColorCombo>(w, "backgroundColorCombo")->Color(), 0x00FFFFFFu);
        EXPECT_TRUE(Find<QToolButton>(w, "boldButton1")->isChecked());
        EXPECT_FALSE(Find<QToolButton>(w, "italicButton1")->isChecked());
        EXPECT_TRUE(Find<QToolButton>(w, "underlineButton3")->isChecked());
        EXPECT_TRUE(Find<QToolButton>(w, "italicButton4")->isChecked());
        EXPECT_FALSE(Find<QToolButton>(w, "boldButton2")->isEnabled())
            << "style buttons are disabled";
        // The style buttons carry no tooltip that apologises for them.
        for (const char* name : {"boldButton1", "underlineButton2", "boldButton8"})
            EXPECT_TRUE(Find<QToolButton>(w, name)->toolTip().isEmpty()) << name;
        EXPECT_EQ(Find<QSpinBox>(w, "fontSizeSpin")->value(), 12);
        EXPECT_EQ(Find<QLineEdit>(w, "hotKeyF5Edit")->text(), QStringLiteral("hello"));
        EXPECT_EQ(Find<QLineEdit>(w, "hotKeyF12Edit")->text(), QStringLiteral("bye"));
        EXPECT_TRUE(Find<QCheckBox>(w, "confirmDeleteBox")->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(w, "replyAreaFolderBox")->isChecked());
        // The box shows the stored value but cannot be changed by the user. OK must still write
        // the value back, which the check of ReplyAreaFolder after the dialog confirms.
        EXPECT_FALSE(Find<QCheckBox>(w, "replyAreaFolderBox")->isEnabled());
        EXPECT_TRUE(Find<QCheckBox>(w, "smartTabBox")->isChecked());
        EXPECT_FALSE(Find<QCheckBox>(w, "autoIndentBox")->isChecked());
        EXPECT_EQ(Find<QSpinBox>(w, "spacesInTabSpin")->value(), 8);
        EXPECT_EQ(Find<QSpinBox>(w, "blockIndentSpin")->value(), 2);
        auto* tabs = Find<QTabWidget>(w, "pages");
        ASSERT_EQ(tabs->count(), 5);
        EXPECT_EQ(tabs->tabText(3), QStringLiteral("Con&firmations"));

        // Changed on every page.
        Find<QLineEdit>(w, "userNameEdit")->setText(QString::fromUtf8("Пётр"));
        Find<QSpinBox>(w, "userIdSpin")->setValue(9);
        tplNew->setCurrentIndex(0);
        // Row -1 clears the choice, and OK has to turn that into a null pointer, not leave the old
        // template in place.
        tplReply->setCurrentIndex(-1);
        Find<ColorCombo>(w, "selectionBackColorCombo")->SetColor(0x00FF0000);
        Find<QSpinBox>(w, "fontSizeSpin")->setValue(14);
        Find<QLineEdit>(w, "hotKeyF9Edit")->setText(QStringLiteral("nine"));
        Find<QCheckBox>(w, "confirmAppendBox")->setChecked(true);
        Find<QCheckBox>(w, "confirmDeleteBox")->setChecked(false);
        Find<QCheckBox>(w, "overwriteBlocksBox")->setChecked(true);
        Find<QSpinBox>(w, "blockIndentSpin")->setValue(4);
        Click(w, "okButton");
    });
    SharedProfileEditor = &editor;
    EXPECT_TRUE(EditUserProfile(nullptr, u));
    SharedProfileEditor = nullptr;
    EXPECT_EQ(u->UserName, "\u041f\u0451\u0442\u0440");
    EXPECT_EQ(u->UserId, 9);
    EXPECT_EQ(u->NewTemplate, t1);
    EXPECT_EQ(u->ReplyTemplate, nullptr);
    EXPECT_EQ(u->ForwardTemplate, t1);
    EXPECT_EQ(u->SelBackColor, 0x00FF0000u);
    EXPECT_EQ(u->Quote2Color, 0x00123456u);
    EXPECT_EQ(u->FontSize, 14);
    // The font combo may show a substitute when the system lacks the stored font, so the name must
    // not simply be replaced by what the combo shows.
    EXPECT_EQ(u->FontName, "Courier New") << "an untouched font keeps its name";
    EXPECT_EQ(u->HotKeys[4], "nine");
    EXPECT_EQ(u->HotKeys[0], "hello");
    EXPECT_TRUE(u->ConfirmAppend);
    EXPECT_FALSE(u->ConfirmDelete);
    EXPECT_TRUE(u->ReplyAreaFolder);
    EXPECT_TRUE(u->OverwriteBlocks);
    EXPECT_TRUE(u->SmartTab);
    EXPECT_EQ(u->BlockIndent, 4);
    EXPECT_EQ(u->SpacesInTab, 8);
    // A named constant is needed because the preprocessor splits macro arguments at commas, even
    // within braces.
    const std::array<uint8_t, 8> styles = {1, 2, 4, 7, 0, 0, 0, 0xF8};
    EXPECT_EQ(u->TextStyles, styles) << "style bytes are written back unchanged";
}

// The edits cover a text, a template, a check box and a hot key, so a control that wrote straight
// through to the profile would show up. The snapshot has to be taken before the dialog opens, as
// the editor works on this same object.
TEST_F(ProfileEditorTest, CancelLeavesTheProfileUntouched) {
    // With no template in the list, row 0 could not be selected and that edit would have no
    // effect.
    AddTemplate("T");
    Profile* u = AddUser("keep", 1);
    u->HotKeys[2] = "x";
    const std::string before = Snapshot(*u);
    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("changed"));
        Find<QComboBox>(w, "newTemplateCombo")->setCurrentIndex(0);
        Find<QCheckBox>(w, "groupUndoBox")->setChecked(true);
        // F7 is entry 2, the one filled with "x" above, so clearing the field is a real change.
        Find<QLineEdit>(w, "hotKeyF7Edit")->clear();
        Click(w, "cancelButton");
    });
    SharedProfileEditor = &editor;
    EXPECT_FALSE(EditUserProfile(nullptr, u));
    SharedProfileEditor = nullptr;
    EXPECT_EQ(Snapshot(*u), before);
}

// One editor object is shown twice, and its widgets still hold "typed" after the first cancel. The
// second showing must load the profile again to display "stored".
TEST_F(ProfileEditorTest, ReopenedDialogShowsTheStoredValuesNotTheLastEdits) {
    Profile* u = AddUser("stored", 1);
    ProfileEditor editor;
    SharedProfileEditor = &editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("typed"));
        Click(w, "cancelButton");
    });
    answer.Then([](QWidget* w) {
        EXPECT_EQ(Find<QLineEdit>(w, "userNameEdit")->text(), QStringLiteral("stored"));
        Click(w, "cancelButton");
    });
    EditUserProfile(nullptr, u);
    EditUserProfile(nullptr, u);
    SharedProfileEditor = nullptr;
    // Proves that the second showing took place, and with it the check of the reloaded name.
    EXPECT_EQ(answer.Pending(), 0u);
}

// The profile points to a template that is not in the list. All four combos are empty and so have
// no selected row, and OK stores null instead of keeping the old pointer.
TEST_F(ProfileEditorTest, MissingOrDeletedTemplatesShowNoSelectionAndStoreNone) {
    Profile* u = AddUser("u", 1);
    Template gone; // not in Templates
    u->NewTemplate = &gone;
    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        for (const char* name : {"newTemplateCombo", "replyTemplateCombo",
                                 "replyInAreaTemplateCombo", "forwardTemplateCombo"})
            EXPECT_EQ(Find<QComboBox>(w, name)->count(), 0) << name;
        Click(w, "okButton");
    });
    SharedProfileEditor = &editor;
    EXPECT_TRUE(EditUserProfile(nullptr, u));
    SharedProfileEditor = nullptr;
    EXPECT_EQ(u->NewTemplate, nullptr);
}

// QSpinBox clamps a value to its range, which ends at 99 unless set otherwise. Showing 12345
// therefore needs a range that reaches the stored number; with a narrower one, OK would silently
// renumber the profile.
TEST_F(ProfileEditorTest, NumberOutsideTheSpinRangeSurvivesUnchanged) {
    Profile* u = AddUser("big", 12345);
    ProfileEditor editor;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        EXPECT_EQ(Find<QSpinBox>(w, "userIdSpin")->value(), 12345);
        Click(w, "okButton");
    });
    SharedProfileEditor = &editor;
    EXPECT_TRUE(EditUserProfile(nullptr, u));
    SharedProfileEditor = nullptr;
    EXPECT_EQ(u->UserId, 12345);
}

// FaceTick shows the face of the current phase and then advances the phase, which wraps after 3.
// Six ticks show faces 0, 1, 2, 3, 0, 1 and leave the phase at 2.
TEST_F(ProfileEditorTest, FaceCyclesThroughFourFacesAndKeepsItsPhase) {
    ProfileEditor editor;
    auto* face = Find<QLabel>(&editor, "faceLabel");
    // U+1F610 does not fit into one 16-bit QChar, so it is built from UTF-32, where the length 1
    // counts code points. It stands at positions 1 and 3, so the label alone cannot tell these
    // phases apart; FacePhase() can.
    const QString expected[4] = {QString(QChar(0x263A)), QString::fromUcs4(U"\U0001F610", 1),
                                 QString(QChar(0x2639)), QString::fromUcs4(U"\U0001F610", 1)};
    for (int tick = 0; tick < 6; ++tick) {
        EXPECT_EQ(editor.FacePhase(), tick % 4);
        editor.FaceTick();
        EXPECT_EQ(face->text(), expected[tick % 4]) << tick;
    }
    Profile u;
    // exec() is called directly here, so the test itself has to supply the profile that the editor
    // loads.
    editor.EditedProfile = &u;
    ModalAnswerer answer;
    answer.Then([&](QWidget* w) {
        EXPECT_TRUE(editor.FaceRunning());
        Click(w, "cancelButton");
    });
    editor.exec();
    EXPECT_FALSE(editor.FaceRunning());
    // Six ticks leave 6 % 4 = 2. Starting and stopping the animation must not set it back to 0.
    EXPECT_EQ(editor.FacePhase(), 2) << "the phase is kept between showings";
}

// ---------------------------------------------------------------------------------------------

namespace {
// SelectUser is tried with no profile, with one and with several. Its result is read from
// CurrentUser, and the dialogs it may open come from the two shared pointers, which a test sets to
// local objects and clears again afterwards.
class SelectUserTest : public ConfigFixture {};
} // namespace

// With an empty list a cancel is not accepted as an answer: the add dialog comes back after each
// of the two cancels and ends with the third showing, where a name is entered. The new profile
// then becomes the current one without a further question.
TEST_F(SelectUserTest, NoProfilesForcesTheEditorUntilOneIsAdded) {
    ProfileEditor editor;
    ProfileSelector selector;
    SharedProfileEditor = &editor;
    SharedProfileSelector = &selector;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add New User"));
        EXPECT_EQ(Find<QSpinBox>(w, "userIdSpin")->value(), 1);
        Click(w, "cancelButton");
    });
    answer.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add New User"));
        Click(w, "cancelButton");
    });
    answer.Then([](QWidget* w) {
        Find<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("Newcomer"));
        Click(w, "okButton");
    });
    EXPECT_TRUE(SelectUser(nullptr));
    SharedProfileEditor = nullptr;
    SharedProfileSelector = nullptr;
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(CurrentUser, Users.front().get());
    EXPECT_EQ(CurrentUser->UserName, "Newcomer");
    // Three windows were seen, and the loop shows that each was the editor, so the selector did
    // not appear.
    ASSERT_EQ(answer.Seen().size(), 3u) << "the selection dialog is not shown";
    for (const auto& w : answer.Seen())
        EXPECT_EQ(w.data(), &editor);
}

// The queued action is a trap and should not run. If a dialog does open, it reports the failure
// and closes the window, so that the test fails instead of blocking in exec().
TEST_F(SelectUserTest, OneProfileBecomesActiveWithoutADialog) {
    Profile* only = AddUser("only", 4);
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        ADD_FAILURE() << "unexpected dialog " << w->windowTitle().toStdString();
        w->close();
    });
    EXPECT_TRUE(SelectUser(nullptr));
    EXPECT_EQ(CurrentUser, only);
    // The second call starts with the profile already active and must leave it so, again without a
    // dialog.
    CurrentUser = only;
    EXPECT_TRUE(SelectUser(nullptr));
    EXPECT_EQ(CurrentUser, only);
}

// The names are deliberately out of alphabetical order, so a sorted list would fail. Row and index
// in Users agree: choosing row 1 must give the second profile.
TEST_F(SelectUserTest, SeveralProfilesAreListedInCreationOrderWithTheFirstSelected) {
    AddUser("Zed", 1);
    Profile* second = AddUser("Anna", 2);
    AddUser("Mike", 3);
    ProfileSelector selector;
    SharedProfileSelector = &selector;
    ModalAnswerer answer;
    answer.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Select User"));
        auto* list = Find<QListWidget>(w, "profileList");
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Zed"));
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("Anna"));
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("Mike"));
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        Click(w, "okButton");
    });
    EXPECT_TRUE(SelectUser(nullptr));
    EXPECT_EQ(CurrentUser, second);

    // Reshown: refilled from Users, the first line preselected again; Esc also chooses.
    Users.erase(Users.begin() + 1);
    // Erasing the entry removed the profile that CurrentUser pointed to, so the pointer is cleared
    // before SelectUser can look at it.
    CurrentUser = nullptr;
    answer.Then([](QWidget* w) {
        auto* list = Find<QListWidget>(w, "profileList");
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 0);
        // reject() is what QDialog calls for Esc. SelectUser still returns true, with the
        // preselected first line as the choice.
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_TRUE(SelectUser(nullptr));
    SharedProfileSelector = nullptr;
    EXPECT_EQ(CurrentUser, Users.front().get());
}

// The selector is run directly, without SelectUser, so filling the list and setting CurrentUser
// must both be the dialog's own work.
TEST_F(SelectUserTest, SelectionDialogRefusesToCloseWithoutASelectedLine) {
    AddUser("a", 1);
    AddUser("b", 2);
    ProfileSelector selector;
    ModalAnswerer answer;
    bool stayed = false;
    answer.Then([&](QWidget* w) {
        auto* list = Find<QListWidget>(w, "profileList");
        // Qt keeps the selected items and the current row separately, so both are cleared to leave
        // no line that OK could take.
        list->clearSelection();
        list->setCurrentRow(-1);
        Click(w, "okButton");
        // Noted after the first OK. Choosing row 1 and pressing OK again is then what ends exec().
        stayed = w->isVisible();
        list->setCurrentRow(1);
        Click(w, "okButton");
    });
    selector.exec();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(CurrentUser, Users[1].get());
}
