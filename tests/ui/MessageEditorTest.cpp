// The editor control: lines in and out, named styles, the parser hook, caret operations,
// editing options, blocks, the program-wide typing mode and search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

#include "config/Config.h"
#include "ui/MessageEditor.h"
#include "ui/MessageLineStyler.h"
#include "ui/QtText.h"

namespace {

// Drives MessageEditor controls directly, without a main window, and checks their lines, formats,
// caret and selection after each call. Type builds a key press and delivers it synchronously with
// sendEvent, so the control needs no focus and the result can be checked on the next line; the
// text argument carries the character to insert, and no key release follows. Most tests fill a
// control with SetLines, place the caret or a selection and then run one operation. The insert
// mode is static and outlives each control, and FindNext continues the search that the last Find
// began.
void Type(MessageEditor& memo, int key, const QString& text = QString(),
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&memo, &press);
}

TEST(MessageEditor, LinesGoInAndComeOutUnchanged) {
    MessageEditor memo;
    // A QTextDocument has one block even when empty, so the control must tell "no lines" from "one
    // empty line"; the AddLine of an empty string below creates the latter.
    EXPECT_EQ(memo.LineCount(), 0);
    EXPECT_TRUE(memo.Lines().isEmpty());
    memo.AddLine(QString());
    memo.AddLine(QStringLiteral("second"));
    EXPECT_EQ(memo.Lines(), QStringList({QString(), QStringLiteral("second")}));
    // Updates nest: painting resumes only after as many EndUpdate calls as BeginUpdate calls, and
    // the lines may be replaced in between.
    memo.BeginUpdate();
    memo.BeginUpdate();
    memo.SetLines({QStringLiteral("a"), QStringLiteral("\x01KLUDGE"), QString()});
    memo.EndUpdate();
    EXPECT_FALSE(memo.updatesEnabled());
    memo.EndUpdate();
    EXPECT_TRUE(memo.updatesEnabled());
    EXPECT_EQ(memo.LineCount(), 3);
    // The control byte stays as it is in the lines handed back.
    EXPECT_EQ(memo.Lines()[1], QStringLiteral("\x01KLUDGE"));
    memo.ClearLines();
    EXPECT_EQ(memo.LineCount(), 0);
}

TEST(MessageEditor, StylesAreNamedAndTheParserColoursEachLine) {
    MessageEditor memo;
    // The order matters: each name's position is the style index the loop expects, and there must
    // be kStyleCount of them.
    const char* names[] = {"PlaneText", "Address", "Quote_1",    "Quote_2",
                           "Quote_3",   "Quote_4", "HiddenText", "Origin"};
    for (int i = 0; i < MessageEditor::kStyleCount; ++i)
        EXPECT_EQ(memo.StyleIndex(QString::fromLatin1(names[i])), i);
    EXPECT_EQ(memo.StyleIndex(QStringLiteral("Nothing")), -1);

    Profile user;
    user.TextStyles[kTextQuote2] = 1 | 2; // bold italic
    ApplyEditorSettings(memo, user);
    memo.SetStyler(new MessageLineStyler);
    memo.SetLines(
        {QStringLiteral("plain"), QStringLiteral("AB>> q"), QStringLiteral("seen-by: 1/2")});
    // Takes the first format of a line, so the line must have been styled and must not be empty.
    auto fmt = [&](int line) {
        return memo.document()->findBlockByNumber(line).layout()->formats().front().format;
    };
    EXPECT_EQ(fmt(0).foreground().color(), BgrToQColor(user.TextColor));
    EXPECT_EQ(fmt(1).foreground().color(), BgrToQColor(user.Quote2Color));
    EXPECT_EQ(fmt(1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(fmt(1).fontItalic());
    EXPECT_FALSE(fmt(0).fontItalic());
    // The lower-case "seen-by" is still recognised as a control line.
    EXPECT_EQ(fmt(2).foreground().color(), BgrToQColor(user.HiddenColor));
    // A restyle takes effect on the lines already there.
    memo.SetStyleColor(kTextPlain, Qt::darkGreen);
    memo.Rehighlight();
    EXPECT_EQ(fmt(0).foreground().color(), QColor(Qt::darkGreen));
}

TEST(MessageEditor, ApplyEditorSettingsTakesTheProfilesSettings) {
    MessageEditor memo;
    Profile user;
    // Profile colours keep red in the lowest byte: 0x00E0F0FF is red FF, green F0, blue E0.
    user.BackColor = 0x00E0F0FF;
    user.SelBackColor = 0x00112233;
    user.FontSize = 13;
    user.SpacesInTab = 4;
    user.BlockIndent = 2;
    user.AutoIndent = true;
    user.OverwriteBlocks = true;
    ApplyEditorSettings(memo, user);
    EXPECT_EQ(memo.BackColor(), QColor(0xFF, 0xF0, 0xE0));
    EXPECT_EQ(memo.palette().color(QPalette::Highlight), QColor(0x33, 0x22, 0x11));
    EXPECT_EQ(memo.font().pointSize(), 13);
    EXPECT_EQ(memo.SpacesInTab(), 4);
    EXPECT_EQ(memo.BlockIndent(), 2);
    EXPECT_EQ(memo.TabStops(), QStringLiteral("4"));
    // An exact comparison: the profile's other defaults must add no option.
    EXPECT_EQ(memo.Options(), unsigned(kEditorAutoIndent | kEditorOverwriteBlocks));
}

TEST(MessageEditor, CaretMovesAndHides) {
    MessageEditor memo;
    memo.SetLines({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    memo.SetCaret(2, 3);
    EXPECT_EQ(memo.CaretLine(), 2);
    EXPECT_EQ(memo.CaretCol(), 3);
    memo.SetCaret(9, 99); // clamped
    EXPECT_EQ(memo.CaretLine(), 2);
    EXPECT_EQ(memo.CaretCol(), 5);
    memo.SetCaretHidden(true);
    EXPECT_EQ(memo.cursorWidth(), 0);
    memo.SetCaretHidden(false);
    EXPECT_EQ(memo.cursorWidth(), 1);
}

TEST(MessageEditor, EditingOptions) {
    MessageEditor memo;
    memo.SetSpacesInTab(4);
    memo.SetOptions(kEditorAutoIndent | kEditorBackspaceUnindents);
    memo.SetLines({QStringLiteral("    indented")});
    // Column 12 is the end of the line: 4 spaces and 8 letters.
    memo.SetCaret(0, 12);
    Type(memo, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(memo.Lines(), QStringList({QStringLiteral("    indented"), QStringLiteral("    ")}));
    // One Backspace takes away the whole indent of four spaces, not a single one.
    Type(memo, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(memo.Lines()[1], QString());
    Type(memo, Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(memo.Lines()[1], QStringLiteral("    ")); // to the next tab stop, as spaces
    // With the smart tab the stop comes from the words of the line above: from column 0 it passes
    // "From" and its two spaces to column 6, where a fixed stop would give 4.
    memo.SetOptions(kEditorSmartTab);
    memo.SetLines({QStringLiteral("From  To    Subj"), QString()});
    memo.SetCaret(1, 0);
    Type(memo, Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(memo.CaretCol(), 6); // under "To"
}

TEST(MessageEditor, TabStopsFollowAFontChange) {
    MessageEditor memo;
    memo.SetSpacesInTab(4);
    for (int size : {8, 16, 30}) {
        QFont font = memo.font();
        font.setPointSize(size);
        memo.setFont(font);
        // Qt keeps the tab distance in pixels, so it has to be worked out anew for each font;
        // SetSpacesInTab is called just once, before the loop.
        EXPECT_DOUBLE_EQ(memo.tabStopDistance(), memo.fontMetrics().horizontalAdvance(u' ') * 4)
            << size;
    }
}

TEST(MessageEditor, BlocksAndForcedCopy) {
    MessageEditor memo;
    memo.SetSpacesInTab(4);
    memo.SetLines({QString()});
    // The tab stands at column 1 and the next stop is 4, so it becomes three spaces.
    memo.InsertBlock({QStringLiteral("a\tb"), QStringLiteral("c")});
    EXPECT_EQ(memo.Lines(), QStringList({QStringLiteral("a   b"), QStringLiteral("c")}));
    memo.SelectAllText();
    EXPECT_EQ(memo.SelectedLines(), memo.Lines());
    memo.DeleteBlock();
    // Deleting everything leaves no lines rather than one empty line, and undo must bring both
    // back.
    EXPECT_EQ(memo.LineCount(), 0);
    EXPECT_TRUE(memo.CanUndo());
    memo.undo();
    EXPECT_EQ(memo.LineCount(), 2);
    memo.SetBlockIndent(2);
    memo.SetCaret(0, 0);
    // Without a selection the indent applies to the caret line.
    memo.IndentBlock();
    EXPECT_EQ(memo.Lines()[0], QStringLiteral("  a   b"));
    memo.UnindentBlock();
    EXPECT_EQ(memo.Lines()[0], QStringLiteral("a   b"));

    memo.SetOptions(kEditorForceCutCopy);
    memo.SetCaret(1, 0);
    memo.CopyBlock(); // no selection: the caret line
    // The forced copy leaves the line it took selected.
    EXPECT_EQ(memo.SelectedLines(), QStringList({QStringLiteral("c")}));
}

TEST(MessageEditor, InsertModeIsSharedByEveryControl) {
    MessageEditor a, b;
    // The mode is shared by the whole process, so start from a known state whatever ran before.
    MessageEditor::SetInsertMode(true);
    Type(a, Qt::Key_Insert);
    EXPECT_FALSE(MessageEditor::InsertMode());
    EXPECT_TRUE(a.overwriteMode());
    // Only the first control got the key, yet the second follows.
    EXPECT_TRUE(b.overwriteMode());
    MessageEditor::SetInsertMode(true);
    EXPECT_FALSE(b.overwriteMode());
    // A read-only control leaves Insert to its owner.
    a.setReadOnly(true);
    Type(a, Qt::Key_Insert);
    EXPECT_TRUE(MessageEditor::InsertMode());
}

TEST(MessageEditor, SearchOptions) {
    MessageEditor memo;
    memo.SetLines(
        {QStringLiteral("Hello world"), QStringLiteral("hello WORLDS"), QStringLiteral("end")});
    SearchOptions o;
    o.Text = QStringLiteral("world");
    // The search starts at the top of the text, not at the caret.
    o.EntireScope = true;
    ASSERT_TRUE(memo.Find(o));
    EXPECT_EQ(memo.CaretLine(), 0);
    ASSERT_TRUE(memo.FindNext());
    EXPECT_EQ(memo.CaretLine(), 1);
    // Case is ignored by default, so "WORLDS" was the second match; after it the search ends
    // instead of wrapping round to the first.
    EXPECT_FALSE(memo.FindNext());

    o.CaseSensitive = true;
    o.Text = QStringLiteral("hello");
    ASSERT_TRUE(memo.Find(o));
    EXPECT_EQ(memo.CaretLine(), 1);

    o = {};
    o.Text = QStringLiteral("world");
    o.WholeWords = true;
    o.EntireScope = true;
    o.Backward = true;
    ASSERT_TRUE(memo.Find(o));
    EXPECT_EQ(memo.CaretLine(), 0); // "WORLDS" is no whole word

    o = {};
    o.Text = QStringLiteral("h.l+o");
    o.RegularExpression = true;
    o.EntireScope = true;
    EXPECT_TRUE(memo.Find(o));
    o.Text = QStringLiteral("(");
    EXPECT_FALSE(memo.Find(o)); // not a valid expression

    // Within the selected text only.
    memo.SetCaret(1, 0);
    QTextCursor c = memo.textCursor();
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
    o = {};
    o.Text = QStringLiteral("end");
    o.SelectedOnly = true;
    o.EntireScope = true;
    EXPECT_FALSE(memo.Find(o));
}

TEST(MessageEditor, SelectedTextIsSearchedWholeFromEitherOrigin) {
    for (const bool backward : {false, true}) {
        for (const bool entire : {false, true}) {
            // A fresh control for each pass, because a match replaces the selection under test.
            MessageEditor memo;
            memo.SetLines({QStringLiteral("hello one"), QStringLiteral("say hello, hello"),
                           QStringLiteral("hello end")});
            // The second line selected, the caret at its end as a mouse drag leaves it.
            QTextCursor c(memo.document()->findBlockByNumber(1));
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            memo.setTextCursor(c);
            SearchOptions o;
            o.Text = QStringLiteral("hello");
            o.SelectedOnly = true;
            o.Backward = backward;
            o.EntireScope = entire;
            const std::string what = std::string(backward ? "backward" : "forward") +
                                     (entire ? ", entire scope" : ", from cursor");
            ASSERT_TRUE(memo.Find(o)) << what;
            EXPECT_EQ(memo.CaretLine(), 1) << what;
            EXPECT_EQ(memo.textCursor().selectionStart() - c.block().position(), backward ? 11 : 4)
                << what;
            // The first match is now the selection, so the control must still remember the range
            // it was asked to search.
            ASSERT_TRUE(memo.FindNext()) << what;
            EXPECT_EQ(memo.textCursor().selectionStart() - c.block().position(), backward ? 4 : 11)
                << what;
            EXPECT_FALSE(memo.FindNext()) << what << ": nothing outside the selection";
        }
    }
}

TEST(MessageEditor, OwnerHooksSeeKeysFirst) {
    MessageEditor memo;
    QString typed;
    memo.OnKeyDown = [](QKeyEvent* e) { return e->key() == Qt::Key_F2; };
    // Returning true keeps the character out of the text: the hook sees both "r" and "x", but only
    // "x" is inserted.
    memo.OnKeyPress = [&](QChar ch) {
        typed += ch;
        return ch == u'r';
    };
    Type(memo, Qt::Key_F2);
    Type(memo, Qt::Key_R, QStringLiteral("r"));
    Type(memo, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(typed, QStringLiteral("rx"));
    EXPECT_EQ(memo.Lines(), QStringList({QStringLiteral("x")}));
}

} // namespace
