// The message view: line styles by kind, hidden info, wrapping, the header fields and the
// personal marks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "MainTestHome.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

// Builds a one-area home with the given messages, starts a real MainWindow on it and compares what
// its widgets show with what the messages hold. A test fills AreaTestMessage values and calls
// Open, which saves the home, creates the window and selects the area's node, so a message is on
// display when Open returns. The colour tests then compare LineColor, read from the laid-out text,
// with StyleColor, read from the view's style table, so they hold no fixed palette values. Open
// comes before either of them, since both go through Window.
class MainView : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;

    void Open(const std::vector<AreaTestMessage>& msgs,
              const std::string& userName = "Point Operator") {
        Profile* user = Home.AddUser(userName, 1);
        Area* echo = Home.AddArea(kBaseSquish, "Talk", "TALK", msgs);
        // The tree entry has to exist before Save, because the window is created afterwards and
        // its CurrentUser tree is indexed at 0 below.
        user->AreaTree.push_back(AreaEntry(echo));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Window->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    }
    // The window goes first, while Home is still alive.
    void TearDown() override { Window.reset(); }

    /// The style of view line `line`: the colour the parser gave its first character.
    QColor LineColor(int line) {
        // Lines count from 0, and the line must exist in the document.
        const QTextBlock b = Window->messageView->document()->findBlockByNumber(line);
        // Highlighting formats live in the block's layout, not in the document's character
        // formats, so a cursor's charFormat would not show them.
        const auto formats = b.layout()->formats();
        // An invalid colour equals no valid one, so a line that was left unstyled fails the
        // comparison.
        if (formats.isEmpty())
            return QColor();
        return formats.front().format.foreground().color();
    }
    /// The colour the view gives a kind (the profile's, made readable on the desktop's
    /// palette; see DesktopPaletteTest).
    QColor StyleColor(int kind) { return Window->messageView->Style(kind).Color; }
};

TEST_F(MainView, EveryLineKindGetsItsStyle) {
    // Distinct colours so that each style can be told apart.
    AreaTestMessage m{"Styles"};
    m.Body = {"plain text",
              "XY> one",
              "XY>> two",
              ">>> three",
              ">>>> four",
              ">>>>> five",
              "           XY> too far",
              "--- ",
              "---",
              " * oRiGiN: Somewhere (2:5020/1)"};
    Open({m});
    // The edge cases: depth five takes the third quote colour again, a prefix indented too far is
    // plain text, "--- " with its trailing space is a tear line while a bare "---" is not, and the
    // origin is recognised in any letter case.
    const struct {
        int Line;
        int Kind;
    } expected[] = {{0, kTextPlain},  {1, kTextQuote1},    {2, kTextQuote2}, {3, kTextQuote3},
                    {4, kTextQuote4}, {5, kTextQuote3},    {6, kTextPlain},  {7, kTextTearOrigin},
                    {8, kTextPlain},  {9, kTextTearOrigin}};
    // No body line is long enough to wrap, so body index and view line agree; stop here if they do
    // not.
    ASSERT_EQ(Window->messageView->LineCount(), 10);
    for (const auto& e : expected)
        EXPECT_EQ(LineColor(e.Line), StyleColor(e.Kind)) << "line " << e.Line;
}

TEST_F(MainView, HiddenInfoShowsKludgesBeforeAndSeenByAfterTheText) {
    AreaTestMessage m{"Hidden"};
    m.Kludges = {"\x01MSGID: 2:5020/1 12345678", "\x01PID: Test"};
    m.Body = {"Text line", "@ is text"};
    m.Tail = {"SEEN-BY: 5020/1 2", "\x01PATH: 5020/1"};
    Open({m});
    EXPECT_EQ(Window->messageView->Lines(),
              QStringList({QStringLiteral("Text line"), QStringLiteral("@ is text")}));

    Window->hiddenInfoAction->trigger();
    ASSERT_TRUE(Window->hiddenInfoAction->isChecked());
    const QStringList lines = Window->messageView->Lines();
    // The control byte 0x01 shows as "@"; the lines keep the style of control lines, while a
    // text line that begins with "@" stays text.
    EXPECT_EQ(lines, QStringList({QStringLiteral("@MSGID: 2:5020/1 12345678"),
                                  QStringLiteral("@PID: Test"), QStringLiteral("Text line"),
                                  QStringLiteral("@ is text"), QStringLiteral("SEEN-BY: 5020/1 2"),
                                  QStringLiteral("@PATH: 5020/1")}));
    for (int line : {0, 1, 4, 5})
        EXPECT_EQ(LineColor(line), StyleColor(kTextHidden)) << "line " << line;
    EXPECT_EQ(LineColor(3), StyleColor(kTextPlain));

    // Switching back must remove all four control lines and leave the two of the body.
    Window->hiddenInfoAction->trigger();
    EXPECT_EQ(Window->messageView->LineCount(), 2);
}

TEST_F(MainView, LongLinesAreWrappedWithTheirQuotePrefix) {
    AreaTestMessage m{"Wrap"};
    std::string line = " AB> ";
    // The prefix is 5 characters and each word adds 5, so 19 words make exactly 100, too long for
    // one line of 80.
    while (line.size() < 100)
        line += "word ";
    m.Body = {line.substr(0, 100)};
    Open({m});
    const QStringList lines = Window->messageView->Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LE(lines[0].size(), 80);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(" AB> ")));
    // The repeated prefix makes the continuation parse as a first-level quote too.
    EXPECT_EQ(LineColor(1), StyleColor(kTextQuote1));
}

TEST_F(MainView, HeaderShowsAttributesAndCyrillicText) {
    AreaTestMessage m{"\u0417\u0434\u0435\u0441\u044c"};
    m.Attr = kAttrPrivate | kAttrCrash | kAttrLocal;
    // The literal is split because F is a hex digit: "\x01FLAGS" would be read as the byte 0x1F
    // followed by "LAGS".
    m.Kludges = {"\x01"
                 "FLAGS DIR,IMM"};
    Open({m});
    EXPECT_EQ(Window->messageHeader->subjectField->text(), QString::fromUtf8("Здесь"));
    // The flags come out in the label's own order, IMM before DIR, although the kludge names DIR
    // first. The trailing space is part of the text.
    EXPECT_EQ(Window->messageHeader->attributesLabel->text(),
              QStringLiteral("Cra Pvt Loc IMM DIR "));
    EXPECT_FALSE(Window->messageHeader->writtenLabel->text().isEmpty());
    EXPECT_EQ(Window->subjectList->Model()->data(Window->subjectList->Model()->index(0)).toString(),
              QString::fromUtf8("Здесь"));
}

TEST_F(MainView, MessagesFromAndToTheUserAreMarkedPurple) {
    // The sender differs from the user's name in letter case only and must still count as the
    // user.
    AreaTestMessage mine{"Mine", "point OPERATOR", "Somebody"};
    AreaTestMessage theirs{"Theirs", "Somebody", "Point Operator"};
    Open({mine, theirs});
    const QColor purple(0x80, 0x00, 0x80), navy(0x00, 0x00, 0x80);
    EXPECT_EQ(Window->messageHeader->FromLineColor(), purple);
    EXPECT_EQ(Window->messageHeader->ToLineColor(), navy);
    // The second message swaps the roles, so both colours must swap and no purple may stay behind
    // on the From line.
    Window->subjectList->SelectRow(1);
    EXPECT_EQ(Window->messageHeader->FromLineColor(), navy);
    EXPECT_EQ(Window->messageHeader->ToLineColor(), purple);
    EXPECT_EQ(Window->messageHeader->toAddressField->palette().color(QPalette::Text), purple);
}

TEST_F(MainView, ClearMessageHeaderEmptiesEveryField) {
    Open({{"Something"}});
    Window->ClearMessageHeader();
    for (QLineEdit* e :
         {Window->messageHeader->fromNameField, Window->messageHeader->fromAddressField,
          Window->messageHeader->toNameField, Window->messageHeader->toAddressField,
          Window->messageHeader->subjectField})
        EXPECT_TRUE(e->text().isEmpty());
    for (QLabel* l : {Window->messageHeader->writtenLabel, Window->messageHeader->arrivedLabel,
                      Window->messageHeader->positionLabel, Window->messageHeader->attributesLabel})
        EXPECT_TRUE(l->text().isEmpty());
    // Clearing the header also empties the message text.
    EXPECT_EQ(Window->messageView->LineCount(), 0);
}

TEST_F(MainView, TheViewIsAReadOnlyPageWithTheProfileFont) {
    Open({{"Something"}});
    EXPECT_TRUE(Window->messageView->isReadOnly());
    EXPECT_TRUE(Window->messageView->CaretHidden());
    EXPECT_EQ(Window->messageView->cursorWidth(), 0);
    // Open sets no font or colour, so these are the values a test user starts with.
    EXPECT_EQ(Window->messageView->font().pointSize(), 10);
    EXPECT_EQ(Window->messageView->BackColor(), QColor(Qt::white));
    EXPECT_EQ(Window->messageView->CaretLine(), 0);
}

} // namespace
