// The editing keys every Linux text field knows (Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A) in
// the main window's header, the composer's header fields and text, and the general setup,
// typed as a user types them: the window's own keys on the same combinations must not take
// them away from the field.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "ui/AreaTreeView.h"
#include "ui/Composer.h"
#include "ui/GeneralSetupDialog.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/SubjectList.h"

namespace {

void Key(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, Qt::ControlModifier);
}

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}

// The text a field shows and the part of it that is selected.
QString TextOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentText();
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

QString SelectionOf(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->selectedText();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->lineEdit()->selectedText();
    return qobject_cast<QPlainTextEdit*>(field)->textCursor().selectedText();
}

void Empty(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->clear();
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setEditText(QString());
    else if (auto* editor = qobject_cast<MessageEditor*>(field))
        editor->ClearLines();
    else
        qobject_cast<QPlainTextEdit*>(field)->clear();
}

// Types `text` into the editable `field` of the active window `window`, then: Ctrl+A selects
// it all, Ctrl+X takes it to the clipboard, Ctrl+V puts it back (twice), Ctrl+Z takes the
// second paste back, and Ctrl+A, Ctrl+C copy it without changing it.
void ExpectEditingKeys(QWidget* window, QWidget* field, const QString& text) {
    SCOPED_TRACE(field->objectName().toStdString());
    ASSERT_TRUE(window->isActiveWindow());
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    Empty(field);
    QTest::keyClicks(QApplication::focusWidget(), text);
    ASSERT_EQ(TextOf(field), text);

    Key(Qt::Key_A);
    EXPECT_EQ(SelectionOf(field), text);
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_X);
    EXPECT_EQ(TextOf(field), QString());
    EXPECT_EQ(Clipboard(), text);
    Key(Qt::Key_V);
    EXPECT_EQ(TextOf(field), text);
    Key(Qt::Key_V);
    EXPECT_EQ(TextOf(field), text + text);
    Key(Qt::Key_Z);
    EXPECT_EQ(TextOf(field), text);
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_A);
    Key(Qt::Key_C);
    EXPECT_EQ(Clipboard(), text);
    EXPECT_EQ(TextOf(field), text);
    EXPECT_TRUE(field->hasFocus());
}

// A read-only field of `window` showing `shown`: Ctrl+A selects it all and Ctrl+C copies it;
// Ctrl+X, Ctrl+V and Ctrl+Z change nothing.
void ExpectReadOnlyKeys(QWidget* window, QWidget* field, const QString& shown) {
    SCOPED_TRACE(field->objectName().toStdString());
    ASSERT_TRUE(window->isActiveWindow());
    ASSERT_FALSE(shown.isEmpty());
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Key(Qt::Key_A);
    EXPECT_EQ(SelectionOf(field), shown);
    for (Qt::Key k : {Qt::Key_X, Qt::Key_V, Qt::Key_Z})
        Key(k);
    EXPECT_EQ(TextOf(field), shown);
    EXPECT_EQ(Clipboard(), QStringLiteral("pasted"));
    Key(Qt::Key_C);
    EXPECT_EQ(Clipboard(), shown);
}

void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

class TextFieldKeys : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    std::unique_ptr<ModalWatchdog> Watchdog;

    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 100, 5)));
        Area* echo = Home.AddArea(kBaseFido, "Fido Area", "FIDO",
                                  {{"Shown subject",
                                    "Ann Sender",
                                    "Bob Reader",
                                    {"First line of the text.", "Second line."},
                                    {"\x01INTL 2:5020/2 2:5020/1"}}});
        // Netmail: the header shows both addresses.
        echo->AreaType = kAreaNetmail;
        echo->Aka = Akas.back().get();
        user->AreaTree.push_back(AreaEntry(echo));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        Window->areaTree->SelectNode(CurrentUser->AreaTree[0].get());
        Window->subjectList->SelectRow(0);
        Watchdog = std::make_unique<ModalWatchdog>();
    }
    void TearDown() override {
        // Deleting a composer deletes its menus, top-level windows too: collect them first.
        std::vector<QPointer<QWidget>> composers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Composer*>(w))
                composers.emplace_back(w);
        for (const QPointer<QWidget>& w : composers)
            delete w.data();
        Window.reset();
        // Ctrl+A in the main window also adds a folder: no such dialog may have come up.
        EXPECT_TRUE(Watchdog->Closed.isEmpty())
            << Watchdog->Closed.join(QStringLiteral(", ")).toStdString();
    }
};

} // namespace

TEST_F(TextFieldKeys, TheMainWindowsHeaderFieldsSelectAndCopyAndStayUnchanged) {
    Activate(Window.get());
    MessageHeaderView* header = Window->messageHeader;
    int added = 0;
    QObject::connect(Window->findChild<QAction*>(QStringLiteral("addFolderAction")),
                     &QAction::triggered, [&added] { ++added; });
    const std::pair<QLineEdit*, const char*> fields[] = {
        {header->fromNameField, "Ann Sender"},   {header->toNameField, "Bob Reader"},
        {header->subjectField, "Shown subject"}, {header->fromAddressField, "2:5020/1.0"},
        {header->toAddressField, "2:5020/2.0"},
    };
    for (const auto& [field, expected] : fields) {
        EXPECT_EQ(field->text(), QString::fromLatin1(expected));
        ExpectReadOnlyKeys(Window.get(), field, field->text());
    }
    EXPECT_EQ(added, 0) << "Ctrl+A in a field selects, it adds no folder";
}

TEST_F(TextFieldKeys, TheMessageViewSelectsAllAndCopiesAndStaysUnchanged) {
    Activate(Window.get());
    MessageEditor* view = Window->messageView;
    view->setFocus();
    int added = 0;
    QObject::connect(Window->findChild<QAction*>(QStringLiteral("addFolderAction")),
                     &QAction::triggered, [&added] { ++added; });
    // A selection of the user's: Ctrl+C copies it, the editing keys change nothing.
    QTextCursor c = view->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
    const QString shown = view->toPlainText();
    ASSERT_TRUE(shown.startsWith(QStringLiteral("First line of the text.\nSecond line.")));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (Qt::Key k : {Qt::Key_X, Qt::Key_V, Qt::Key_Z})
        Key(k);
    EXPECT_EQ(view->toPlainText(), shown);
    Key(Qt::Key_C);
    EXPECT_EQ(Clipboard(), QStringLiteral("First line of the text."));
    // Ctrl+A selects the whole text there, as in any text field, and adds no folder.
    Key(Qt::Key_A);
    Key(Qt::Key_C);
    EXPECT_EQ(Clipboard(), shown);
    EXPECT_EQ(added, 0);
}

TEST_F(TextFieldKeys, TheComposersHeaderFieldsAndTextEditWithTheKeys) {
    Activate(Window.get());
    Window->RunMessageCommand(MessageCommand::New);
    QPointer<Composer> w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Composer*>(top); c && c->isVisible())
            w = c;
    ASSERT_TRUE(w);
    Activate(w);
    const std::pair<QWidget*, const char*> fields[] = {
        {w->senderNameCombo, "Point Operator"}, {w->senderAddressCombo, "2:5020/100.5"},
        {w->recipientNameEdit, "Zed Reader"},   {w->recipientAddressCombo, "2:5020/7"},
        {w->subjectEdit, "About the keys"},     {w->textEditor, "A line of text"},
    };
    for (const auto& [field, text] : fields)
        ExpectEditingKeys(w, field, QString::fromLatin1(text));
    // The fields keep what was left in them: nothing leaked from one into another.
    EXPECT_EQ(w->subjectEdit->text(), QStringLiteral("About the keys"));
    EXPECT_EQ(w->recipientNameEdit->text(), QStringLiteral("Zed Reader"));
    EXPECT_EQ(w->textEditor->toPlainText(), QStringLiteral("A line of text"));
}

TEST_F(TextFieldKeys, EveryTextFieldOfTheGeneralSetupEditsWithTheKeys) {
    GeneralSetupDialog dialog;
    Activate(&dialog);
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages"));
    ASSERT_NE(pages, nullptr);
    QStringList done;
    auto fields = dialog.findChildren<QWidget*>();
    for (QWidget* field : fields) {
        auto* line = qobject_cast<QLineEdit*>(field);
        auto* plain = qobject_cast<QPlainTextEdit*>(field);
        // The line edits inside spin boxes and combo boxes take numbers and list entries.
        if (!(line && !line->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(field->parent()) &&
              !qobject_cast<QComboBox*>(field->parent())) &&
            !(plain && !plain->isReadOnly()))
            continue;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(field))
                pages->setCurrentIndex(i);
        QApplication::processEvents();
        if (!field->isEnabled())
            continue;
        ExpectEditingKeys(&dialog, field, QStringLiteral("some/path*.txt"));
        done << field->objectName();
    }
    done.sort();
    EXPECT_EQ(done,
              (QStringList{QStringLiteral("echoLogEdit"), QStringLiteral("netmailFlagEdit"),
                           QStringLiteral("netmailOutEdit"), QStringLiteral("nodelistDirEdit"),
                           QStringLiteral("nodelistMaskEdit"), QStringLiteral("originEdit"),
                           QStringLiteral("tosserConfigEdit")}));
    dialog.reject();
}
