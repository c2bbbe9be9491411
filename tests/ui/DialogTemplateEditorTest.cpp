// The template editor: name and lines shown and stored, import and export of template files
// (OEM text with CR LF in the home's "TPL" folder) through the file dialogs.
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DialogTestUtil.h"
#include "config/Home.h"
#include "model/TextUtils.h"
#include "ui/QtText.h"
#include "ui/TemplateEditorDialog.h"

namespace {

namespace fs = std::filesystem;

// Drives the template editor both as a user would and directly. Modal runs queue their actions in
// a ModalAnswerer before exec or EditTemplate blocks; direct ones show the dialog, change it and
// call done. EditedTemplate is set before showing, because showing fills the fields from it and
// acceptance writes them back. The fixture removes the template folder before and after a test, so
// whatever is found there was written by that test. Files are read and written as raw bytes, which
// keeps line ends and charset visible to the comparisons.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder is created first because SetUp has removed it and an ofstream makes no directories.
// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// dialog reads it.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// "Привет, @FName!" in CP866 (the program's charset) and as the core holds it.
const std::string kHelloOem = "\x8F\xE0\xA8\xA2\xA5\xE2, @FName!";
// The six Cyrillic letters take two bytes each here and one in the OEM string, 21 bytes against
// 15, so an import or export that skipped the conversion could not match.
const std::string kHelloUtf8 = "\u041f\u0440\u0438\u0432\u0435\u0442, @FName!";

class TemplateEditorTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        fs::remove_all(Folder());
    }
    void TearDown() override {
        fs::remove_all(Folder());
        ConfigFixture::TearDown();
    }
    static fs::path Folder() { return fs::path(HomeFile("TPL")); }
    static void Click(QWidget* root, const char* name) {
        Find<QAbstractButton>(root, name)->click();
    }
    static QString Text(QWidget* root) {
        return Find<QPlainTextEdit>(root, "textEdit")->toPlainText();
    }
};

TEST_F(TemplateEditorTest, ShowsTheTemplateAndOkStoresNameAndLines) {
    Template tpl;
    tpl.Name = "reply";
    tpl.Lines = {"Hello @FName!", "", kHelloUtf8};
    ModalAnswerer answers;
    answers.Then([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Template Editor"));
        EXPECT_EQ(Find<QLineEdit>(w, "nameEdit")->text(), QStringLiteral("reply"));
        EXPECT_EQ(Text(w), QStringLiteral("Hello @FName!\n\n") + Utf8ToQString(kHelloUtf8));
        EXPECT_EQ(Find<QToolButton>(w, "importButton")->toolTip(),
                  QStringLiteral("IMPORT from file..."));
        EXPECT_EQ(Find<QToolButton>(w, "exportButton")->toolTip(),
                  QStringLiteral("EXPORT to file..."));
        Find<QLineEdit>(w, "nameEdit")->setText(QStringLiteral("new name"));
        // The line break at the end counts as a separator, so this text is stored as three lines,
        // the last one empty.
        Find<QPlainTextEdit>(w, "textEdit")->setPlainText(QStringLiteral("one\ntwo\n"));
        Click(w, "okButton");
    });
    ASSERT_TRUE(EditTemplate(tpl));
    EXPECT_EQ(tpl.Name, "new name");
    EXPECT_EQ(tpl.Lines, (StringList{"one", "two", ""}));

    // An empty name is taken as it is, an empty text as no line.
    TemplateEditorDialog dialog;
    // Without exec no answerer is needed: done(Accepted) stores the fields just as the OK button
    // does.
    dialog.EditedTemplate = &tpl;
    dialog.show();
    Find<QLineEdit>(&dialog, "nameEdit")->clear();
    Find<QPlainTextEdit>(&dialog, "textEdit")->clear();
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(tpl.Name, "");
    EXPECT_TRUE(tpl.Lines.empty());
}

// Import reaches the template only through OK: Cancel after an import leaves it as it was,
// and the next showing forgets the import.
TEST_F(TemplateEditorTest, ImportTakesNameAndOemLinesAndCancelForgetsThem) {
    // Both suffixes must go, since the expected name is "reply". The CR LF after "Bye" ends that
    // line and adds no empty one, so four lines are imported, the third of them blank.
    WriteFile(Folder() / "reply.std.tpl", "Hi\r\n" + kHelloOem + "\r\n\r\nBye\r\n");
    Template tpl;
    tpl.Name = "old";
    tpl.Lines = {"old line"};
    TemplateEditorDialog dialog;
    dialog.EditedTemplate = &tpl;

    ModalAnswerer answers;
    // This click does not return until the file dialog closes, so the second action runs nested
    // inside it. The third runs once the editor is the active modal window again, with the import
    // already in its fields.
    answers.Then([](QWidget* w) { Click(w, "importButton"); });
    answers.Then([this](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Open template..."));
        EXPECT_EQ(fs::path(files->directory().absolutePath().toStdString()), Folder());
        files->selectFile(QStringLiteral("reply.std.tpl"));
        // QFileDialog::accept is protected, so the slot is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    answers.Then([](QWidget* w) {
        EXPECT_EQ(Find<QLineEdit>(w, "nameEdit")->text(), QStringLiteral("reply"));
        EXPECT_EQ(Text(w),
                  QStringLiteral("Hi\n") + Utf8ToQString(kHelloUtf8) + QStringLiteral("\n\nBye"));
        Click(w, "cancelButton");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(tpl.Name, "old");
    EXPECT_EQ(tpl.Lines, StringList{"old line"});

    dialog.show();
    EXPECT_EQ(Find<QLineEdit>(&dialog, "nameEdit")->text(), QStringLiteral("old"));
    // A file that cannot be read (a directory here) leaves the text empty, silently.
    fs::create_directories(Folder() / "broken.tpl");
    // Calling ImportFrom directly skips the file dialog. The name still comes from the file name
    // although nothing could be read.
    dialog.ImportFrom(Utf8ToQString((Folder() / "broken.tpl").string()));
    EXPECT_EQ(Text(&dialog), QString());
    EXPECT_EQ(Find<QLineEdit>(&dialog, "nameEdit")->text(), QStringLiteral("broken"));
    dialog.done(QDialog::Accepted);
    EXPECT_TRUE(tpl.Lines.empty());
}

TEST_F(TemplateEditorTest, ExportWritesOemWithCrLfAndImportReadsItBackUnchanged) {
    Template tpl;
    tpl.Name = "hello";
    tpl.Lines = {kHelloUtf8, "", "-- @OName"};
    TemplateEditorDialog dialog;
    dialog.EditedTemplate = &tpl;

    ModalAnswerer answers;
    answers.Then([](QWidget* w) { Click(w, "exportButton"); });
    answers.Then([](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Save template..."));
        QMetaObject::invokeMethod(files, "accept"); // the preset name, unchanged
    });
    answers.Then([](QWidget* w) { Click(w, "cancelButton"); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(answers.Pending(), 0u);
    // The blank line becomes a bare CR LF and the last line gets one as well. The editor was
    // cancelled, so export works without the template being stored first.
    EXPECT_EQ(ReadFile(Folder() / "hello.tpl"), kHelloOem + "\r\n\r\n-- @OName\r\n");

    Template back;
    dialog.EditedTemplate = &back;
    dialog.show();
    dialog.ImportFrom(Utf8ToQString((Folder() / "hello.tpl").string()));
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(back.Name, "hello");
    EXPECT_EQ(back.Lines, tpl.Lines);
}

TEST_F(TemplateEditorTest, ExportWithoutANameSaysSoAndWritesNothing) {
    Template tpl;
    tpl.Lines = {"text"};
    TemplateEditorDialog dialog;
    dialog.EditedTemplate = &tpl;
    ModalAnswerer answers;
    answers.Then([](QWidget* w) { Click(w, "exportButton"); });
    answers.Then([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("You must enter Template name!!!"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->accept();
    });
    answers.Then([](QWidget* w) { Click(w, "cancelButton"); });
    dialog.exec();
    EXPECT_EQ(answers.Pending(), 0u);
    // SetUp removed the folder, so this also shows that export does not create it before the name
    // has been checked.
    EXPECT_FALSE(fs::exists(Folder()));
}

} // namespace
