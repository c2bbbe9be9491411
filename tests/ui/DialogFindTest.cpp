// The Find dialog: its controls, the run-wide history, and the options it gives the editor's
// search.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "DialogTestUtil.h"
#include "ui/ShadowGroupBox.h"
#include "ui/MessageEditor.h"
#include "ui/FindDialog.h"

namespace {

// FindHistory is a global list that outlives a single dialog, so the fixture empties it before and
// after each test. Otherwise the entries of one test would show up in the drop-down list of the
// next and shift the counts checked there.
class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        FindHistory.clear();
        Editor.SetLines({QStringLiteral("Alpha beta"), QStringLiteral("alphabetas"),
                         QStringLiteral("BETA gamma"), QStringLiteral("beta")});
    }
    void TearDown() override { FindHistory.clear(); }

    /// ExecuteFind on Editor with `initial`; `inside` runs while the dialog is shown, then
    /// the button `close` is clicked (none: `inside` closes the dialog).
    FindOutcome Run(const QString& initial, const std::function<void(QWidget*)>& inside,
                    const char* close = "okButton") {
        // The answer has to be queued before ExecuteFind, because that call only returns once the
        // dialog has been closed from inside the queued action.
        ModalAnswerer answerer;
        answerer.Then([&](QWidget* w) {
            EXPECT_NE(qobject_cast<FindDialog*>(w), nullptr);
            inside(w);
            // With a null `close` the action must already have closed the dialog itself.
            if (close)
                Find<QPushButton>(w, close)->click();
        });
        const FindOutcome outcome = ExecuteFind(nullptr, &Editor, initial);
        // Zero pending answers proves that the dialog really appeared. Without this check the
        // expectations inside `inside` could be skipped unnoticed.
        EXPECT_EQ(answerer.Pending(), 0u);
        return outcome;
    }

    static void Type(QWidget* w, const QString& text) {
        QComboBox* combo = Find<QComboBox>(w, "searchTextCombo");
        // Selecting everything first makes the keystrokes replace the text already there. Key
        // events are used instead of setText because the line edit then sees a user's edit.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
    }

    /// Line and column of the start of the selection.
    std::pair<int, int> Match() const {
        const QTextCursor c = Editor.textCursor();
        // selectionStart counts from the start of the document, so the column is its distance from
        // the start of its block. For "alphabetas" the block starts at 11, after ten characters
        // and a separator, and a match at 16 gives {1, 5}. Without a selection this yields the
        // caret, so it says something about a match only after a successful search.
        const QTextBlock b = Editor.document()->findBlock(c.selectionStart());
        return {b.blockNumber(), c.selectionStart() - b.position()};
    }

    // Each test gets a fresh editor, but within one test it keeps its caret and last search
    // options from one Run to the next.
    MessageEditor Editor;
};

} // namespace

TEST_F(FindDialogTest, ControlsStartClearAndOnTheirFirstItems) {
    // The dialog is only constructed here, never shown, so these are the states it has before any
    // text source or user input.
    FindDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find text"));
    QTabWidget* pages = Find<QTabWidget>(&dialog, "pages");
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("&Find"));
    EXPECT_TRUE(Find<QComboBox>(&dialog, "searchTextCombo")->isEditable());
    EXPECT_EQ(Find<ShadowGroupBox>(&dialog, "optionsGroup")->title(), QStringLiteral(" Options "));
    const char* boxes[][2] = {{"caseSensitiveBox", "&Case sensitive"},
                              {"wholeWordsBox", "&Whole words only"},
                              {"regularExpressionBox", "&Regular expression"}};
    // The ampersands mark the keyboard mnemonics and are part of the widget text, so they are
    // compared as well.
    for (const auto& b : boxes) {
        QCheckBox* box = Find<QCheckBox>(&dialog, b[0]);
        EXPECT_EQ(box->text(), QString::fromLatin1(b[1]));
        EXPECT_FALSE(box->isChecked());
    }
    const char* groups[][4] = {{"scopeGroup", " Scope ", "&Global", "&Selected text"},
                               {"directionGroup", " Direction ", "Forwar&d", "&Backward"},
                               {"originGroup", " Origin ", "&From cursor", "&Entire scope"}};
    for (const auto& g : groups) {
        ShadowRadioGroup* group = Find<ShadowRadioGroup>(&dialog, g[0]);
        EXPECT_EQ(group->title(), QString::fromLatin1(g[1]));
        EXPECT_EQ(group->Items(),
                  QStringList({QString::fromLatin1(g[2]), QString::fromLatin1(g[3])}));
        // Item 0 is the choice that leaves the matching search option off. The other tests rely on
        // this when they click Button(1) to turn an option on.
        EXPECT_EQ(group->ItemIndex(), 0);
    }
}

TEST_F(FindDialogTest, TypedTextsAreStoredEveryTimeAndPickedOnesNever) {
    // The initial text counts as typed: it was not picked from the list.
    EXPECT_EQ(Run(QStringLiteral("gamma"),
                  [](QWidget* w) {
                      QComboBox* combo = Find<QComboBox>(w, "searchTextCombo");
                      EXPECT_EQ(combo->currentText(), QStringLiteral("gamma"));
                      // The list is still empty although a text is shown: the initial text enters
                      // the history only when the dialog is accepted.
                      EXPECT_EQ(combo->count(), 0);
                      EXPECT_TRUE(w->focusWidget() == combo);
                  }),
              FindOutcome::Found);
    EXPECT_EQ(FindHistory, QStringList({QStringLiteral("gamma")}));

    Run(QString(), [](QWidget* w) { Type(w, QStringLiteral("beta")); });
    // Return in the box closes with OK; a typed text equal to an entry stays typed.
    Run(
        QString(),
        [](QWidget* w) {
            Type(w, QStringLiteral("beta"));
            // The key goes to the line edit, where a user's Return would arrive. The dialog is
            // gone afterwards, so this Run passes no button to click.
            QTest::keyClick(Find<QComboBox>(w, "searchTextCombo")->lineEdit(), Qt::Key_Return);
            EXPECT_FALSE(w->isVisible());
        },
        nullptr);
    // The latest entry comes first and duplicates are kept, so two runs with "beta" put two
    // entries in front of "gamma".
    EXPECT_EQ(FindHistory, QStringList({QStringLiteral("beta"), QStringLiteral("beta"),
                                        QStringLiteral("gamma")}));

    // Picked from the drop-down list (the list is a copy of the history, latest first).
    Run(QStringLiteral("x"), [](QWidget* w) {
        QComboBox* combo = Find<QComboBox>(w, "searchTextCombo");
        // A failing ASSERT leaves only this lambda. Run still clicks the button afterwards, so the
        // dialog closes and the test does not hang.
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(2), QStringLiteral("gamma"));
        // The text "x" is not a list item, so the first Down selects item 0 and the third item 2.
        // With the list beta, beta, gamma that is "gamma".
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentText(), QStringLiteral("gamma"));
    });
    EXPECT_EQ(FindHistory.size(), 3);
    // A picked text is left out of the history but still reaches the editor as the text to search
    // for.
    EXPECT_EQ(Editor.LastSearch().Text, QStringLiteral("gamma"));

    // Picked, then changed: typed.
    Editor.SetCaret(0, 0);
    Run(QString(), [](QWidget* w) {
        QComboBox* combo = Find<QComboBox>(w, "searchTextCombo");
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), QStringLiteral("beta"));
        // End drops any selection and puts the caret behind the text, so the "s" is appended to
        // "beta" instead of replacing it.
        QTest::keyClick(combo->lineEdit(), Qt::Key_End);
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("s"));
    });
    EXPECT_EQ(FindHistory.first(), QStringLiteral("betas"));
    EXPECT_EQ(FindHistory.size(), 4);
    // Only "alphabetas" contains "betas", right after the five letters of "alpha".
    EXPECT_EQ(Match(), std::make_pair(1, 5));
}

TEST_F(FindDialogTest, CancelLeavesHistoryAndOptions) {
    // This accepted run gives the editor options that differ from the dialog's defaults, so that a
    // cancelled dialog writing its own values would be noticed.
    Run(QStringLiteral("beta"), [](QWidget* w) {
        Find<QCheckBox>(w, "wholeWordsBox")->click();
        Find<ShadowRadioGroup>(w, "originGroup")->Button(1)->click();
    });
    // A copy is needed here, since a reference to the editor's options would change along with
    // them and make the comparisons below meaningless.
    const SearchOptions before = Editor.LastSearch();
    ASSERT_EQ(before.Text, QStringLiteral("beta"));
    ASSERT_TRUE(before.WholeWords);
    const int position = Editor.textCursor().position();

    // A new dialog starts from its own defaults, whatever the editor holds.
    EXPECT_EQ(Run(
                  QStringLiteral("alpha"),
                  [](QWidget* w) {
                      EXPECT_FALSE(Find<QCheckBox>(w, "wholeWordsBox")->isChecked());
                      EXPECT_EQ(Find<ShadowRadioGroup>(w, "originGroup")->ItemIndex(), 0);
                      // Case and direction are changed because the first run left them alone. If
                      // Cancel passed them on, `after` would differ from `before`.
                      Find<QCheckBox>(w, "caseSensitiveBox")->click();
                      Find<ShadowRadioGroup>(w, "directionGroup")->Button(1)->click();
                      Type(w, QStringLiteral("gamma"));
                  },
                  "cancelButton"),
              FindOutcome::Cancelled);
    EXPECT_EQ(FindHistory, QStringList({QStringLiteral("beta")}));
    const SearchOptions& after = Editor.LastSearch();
    EXPECT_EQ(after.Text, before.Text);
    EXPECT_EQ(after.CaseSensitive, before.CaseSensitive);
    EXPECT_EQ(after.WholeWords, before.WholeWords);
    EXPECT_EQ(after.Backward, before.Backward);
    EXPECT_EQ(after.EntireScope, before.EntireScope);
    EXPECT_EQ(Editor.textCursor().position(), position);
    // "Search again" goes on with the options in force: whole words, so not "alphabetas".
    ASSERT_TRUE(Editor.FindNext());
    EXPECT_EQ(Match(), std::make_pair(2, 0));
}

TEST_F(FindDialogTest, EveryOptionIsWrittenIntoTheTextSource) {
    // The dialog is driven directly instead of through ExecuteFind, which separates storing the
    // options from running the search.
    FindDialog dialog;
    dialog.SetTextSource(&Editor);
    dialog.SetFindText(QStringLiteral("b.ta"));
    ModalAnswerer answerer;
    answerer.Then([](QWidget* w) {
        for (const char* b : {"caseSensitiveBox", "wholeWordsBox", "regularExpressionBox"})
            Find<QCheckBox>(w, b)->click();
        for (const char* g : {"scopeGroup", "directionGroup", "originGroup"})
            Find<ShadowRadioGroup>(w, g)->Button(1)->click();
        Find<QPushButton>(w, "okButton")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The reference is kept on purpose: after the second exec below it shows the options as
    // rewritten by then.
    const SearchOptions& o = Editor.LastSearch();
    EXPECT_EQ(o.Text, QStringLiteral("b.ta"));
    EXPECT_TRUE(o.CaseSensitive);
    EXPECT_TRUE(o.WholeWords);
    EXPECT_TRUE(o.RegularExpression);
    EXPECT_TRUE(o.SelectedOnly);
    EXPECT_TRUE(o.Backward);
    EXPECT_TRUE(o.EntireScope);
    // The search is the caller's: the dialog moved nothing.
    EXPECT_FALSE(Editor.textCursor().hasSelection());
    EXPECT_EQ(FindHistory, QStringList({QStringLiteral("b.ta")}));
    // An accept of the closed dialog stores nothing more.
    dialog.accept();
    EXPECT_EQ(FindHistory.size(), 1);
    // Back on the first items, each option is off again.
    answerer.Then([](QWidget* w) {
        for (const char* b : {"caseSensitiveBox", "wholeWordsBox", "regularExpressionBox"})
            Find<QCheckBox>(w, b)->click();
        for (const char* g : {"scopeGroup", "directionGroup", "originGroup"})
            Find<ShadowRadioGroup>(w, g)->Button(0)->click();
        Find<QPushButton>(w, "okButton")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(o.CaseSensitive || o.WholeWords || o.RegularExpression || o.SelectedOnly ||
                 o.Backward || o.EntireScope);
}

TEST_F(FindDialogTest, TheOptionsFindTheRightPlace) {
    // Lines: "Alpha beta", "alphabetas", "BETA gamma", "beta".
    struct Case {
        const char* Text;
        // An empty string leaves all boxes or groups on their defaults, and letters can be
        // combined, as in "CW" or "BE".
        const char* Boxes;  ///< C case, W whole words, R expression
        const char* Radios; ///< S selected text, B backward, E entire scope
        int CaretLine, CaretCol;
        int SelectLine; ///< -1, or the line selected before the search
        FindOutcome Outcome;
        // Expected start of the match, compared only when the case expects Found.
        int Line, Col;
    };
    using O = FindOutcome;
    const Case cases[] = {
        {"beta", "", "", 0, 0, -1, O::Found, 0, 6},
        {"beta", "", "", 0, 7, -1, O::Found, 1, 5},
        {"beta", "W", "", 0, 7, -1, O::Found, 2, 0},
        {"beta", "CW", "", 0, 7, -1, O::Found, 3, 0},
        {"BETA", "C", "", 0, 0, -1, O::Found, 2, 0},
        {"g.m+a", "R", "", 0, 0, -1, O::Found, 2, 5},
        {"g.m+a", "", "", 0, 0, -1, O::NotFound, 0, 0},
        {"alpha", "", "B", 3, 0, -1, O::Found, 1, 0},
        {"beta", "", "BE", 0, 0, -1, O::Found, 3, 0},
        {"alpha", "", "E", 3, 4, -1, O::Found, 0, 0},
        {"alpha", "", "", 3, 4, -1, O::NotFound, 0, 0},
        {"beta", "", "S", 0, 0, 2, O::Found, 2, 0},
        {"alpha", "", "S", 0, 0, 2, O::NotFound, 0, 0},
        {"delta", "", "E", 0, 0, -1, O::NotFound, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.Text) + " /" + c.Boxes + "/" + c.Radios;
        // All cases share one editor, so each sets its own caret first instead of starting from
        // the previous match.
        Editor.SetCaret(c.CaretLine, c.CaretCol);
        if (c.SelectLine >= 0) {
            Editor.SetCaret(c.SelectLine, 0);
            QTextCursor cur = Editor.textCursor();
            // This selects the text of the line without its line break. textCursor returns a copy,
            // so the selection takes effect only with the setTextCursor call.
            cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            Editor.setTextCursor(cur);
        }
        const FindOutcome outcome = Run(QString::fromLatin1(c.Text), [&](QWidget* w) {
            const std::string boxes = c.Boxes;
            const std::string radios = c.Radios;
            if (boxes.find('C') != std::string::npos)
                Find<QCheckBox>(w, "caseSensitiveBox")->click();
            if (boxes.find('W') != std::string::npos)
                Find<QCheckBox>(w, "wholeWordsBox")->click();
            if (boxes.find('R') != std::string::npos)
                Find<QCheckBox>(w, "regularExpressionBox")->click();
            if (radios.find('S') != std::string::npos)
                Find<ShadowRadioGroup>(w, "scopeGroup")->Button(1)->click();
            if (radios.find('B') != std::string::npos)
                Find<ShadowRadioGroup>(w, "directionGroup")->Button(1)->click();
            if (radios.find('E') != std::string::npos)
                Find<ShadowRadioGroup>(w, "originGroup")->Button(1)->click();
        });
        EXPECT_EQ(outcome, c.Outcome) << name;
        // After a failed search Match would only report where the caret stands, so the position is
        // compared only if a match was both expected and found.
        if (c.Outcome == O::Found && outcome == O::Found) {
            EXPECT_EQ(Match(), std::make_pair(c.Line, c.Col)) << name;
        }
    }
}

// This test does not use the fixture, so it clears the shared history itself at both ends.
TEST(FindDialogStandalone, WithoutATextSourceOnlyTheHistoryChanges) {
    FindHistory.clear();
    ModalAnswerer answerer;
    answerer.Then([](QWidget* w) { Find<QPushButton>(w, "okButton")->click(); });
    // With no editor there is nothing to search, so even an accepted dialog reports NotFound, yet
    // the text is still recorded.
    EXPECT_EQ(ExecuteFind(nullptr, nullptr, QStringLiteral("word")), FindOutcome::NotFound);
    EXPECT_EQ(FindHistory, QStringList({QStringLiteral("word")}));
    FindHistory.clear();
}
