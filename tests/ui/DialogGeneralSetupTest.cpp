// The general setup dialog: filling and taking over, the list pages, the nodelist compile,
// the tosser import and the origin files.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "DialogTestUtil.h"
#include "config/ConfigFiles.h"
#include "config/Options.h"
#include "config/TosserImport.h"
#include "config/Charsets.h"
#include "model/Charset.h"
#include "model/TextUtils.h"
#include "nodelist/NodeIndex.h"
#include "ui/AreaEditorDialog.h"
#include "ui/GeneralSetupDialog.h"
#include "ui/ProfileEditor.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as given, so the "\r\n" in the nodelist samples is not translated on
// any platform.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Returns the raw bytes, which lets a test compare line ends and charset exactly. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers the next modal window, which must be a message box, with `button`, recording its
// text and icon.
ModalAnswerer::ActionCase AnswerBox(QMessageBox::StandardButton button, QString* text = nullptr,
                                    QMessageBox::Icon* icon = nullptr) {
    // The lambda runs after AnswerBox has returned, so it captures by value. The variables behind
    // `text` and `icon` belong to the caller and must live until the box has been answered.
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A window of another kind fails here and the lambda returns before the null pointer is
        // used.
        ASSERT_NE(box, nullptr);
        if (text)
            *text = box->text();
        if (icon)
            *icon = box->icon();
        // The box must offer this standard button, because QMessageBox::button returns null for
        // one it does not have.
        box->button(button)->click();
    };
}

// The settings under test are globals, so the fixture resets them around each test. Dialog is a
// member and is built before SetUp runs, which works because the controls are filled when the
// dialog is shown. A test therefore sets the globals first, then calls Show, works on the controls
// and, where it checks the takeover, closes the dialog.
class GeneralSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        std::random_device rd;
        // The random suffix gives each test its own directory, so files from another test or a run
        // at the same time cannot interfere.
        Dir = fs::temp_directory_path() /
              ("runel-setup-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(Dir);
    }
    void TearDown() override {
        Reset();
        std::error_code ec;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        fs::remove_all(Dir, ec);
    }
    static void Reset() {
        FreeConfig();
        // CurrentUser is a plain pointer to a profile owned by Users, so it must not outlive the
        // configuration it points into.
        CurrentUser = nullptr;
        EchoLog.clear();
        NetmailFlag.clear();
        AutoRescan = 0;
        ConfirmExit = false;
        CheckNickName = false;
        ClearOptions();
    }

    // Users owns the profile through a unique_ptr, so the returned pointer stays valid when more
    // profiles are added, until this one is erased. The other helpers that return a pointer work
    // the same way with their lists.
    static Profile* AddUser(const std::string& name, int32_t id) {
        Users.push_back(std::make_unique<Profile>());
        Users.back()->UserName = name;
        Users.back()->UserId = id;
        return Users.back().get();
    }
    static Area* AddArea(const std::string& name) {
        Areas.push_back(std::make_unique<Area>());
        Areas.back()->Name = name;
        Areas.back()->Tag = name;
        return Areas.back().get();
    }
    // The node only points to the area, which stays owned by Areas. Deleting an area must
    // therefore also remove the nodes that refer to it.
    static void AddEntry(AreaNodeList& tree, Area* area) {
        tree.push_back(std::make_unique<AreaNode>());
        tree.back()->Echo = area;
    }
    // The result gives access to the folder's Children, where AddEntry can put nested entries.
    static AreaNode* AddFolder(AreaNodeList& tree, const std::string& name) {
        tree.push_back(std::make_unique<AreaNode>());
        tree.back()->IsFolder = true;
        tree.back()->FolderName = name;
        return tree.back().get();
    }
    // Shows the dialog (which fills it) and makes `row` of `list` current.
    void Select(const char* list, const QString& text) {
        auto* w = Find<QListWidget>(&Dialog, list);
        auto found = w->findItems(text, Qt::MatchExactly);
        // Exactly one line must match. The ASSERT ends only this helper, so after a failure the
        // test goes on with the old current line.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        w->setCurrentItem(found[0]);
    }
    void Show() {
        Dialog.show();
        // Running the event loop once delivers the events that showing the dialog has queued,
        // before a test looks at the controls.
        QApplication::processEvents();
    }
    // Looking up the common base class lets this work for push buttons and tool buttons alike.
    // Clicking a disabled button does nothing in Qt.
    void Click(const char* button) { Find<QAbstractButton>(&Dialog, button)->click(); }
    // The texts come in display order, so comparisons with this result also check the sorting.
    QStringList Lines(const char* list) {
        QStringList lines;
        auto* w = Find<QListWidget>(&Dialog, list);
        for (int i = 0; i < w->count(); ++i)
            lines << w->item(i)->text();
        return lines;
    }

    fs::path Dir;
    GeneralSetupDialog Dialog;
};

} // namespace

TEST_F(GeneralSetupTest, ShowingFillsControlsAndOpensOnOtherOptionsFirst) {
    EchoLog = "/fido/echotoss.log";
    NetmailFlag = "/fido/netmail.flg";
    ConfirmExit = true;
    ReplaceLookalikes = true;
    TosserType = kTosserFidoconfig;
    TosserConfig = "/etc/husky/config";
    NodelistDir = "/fido/nodelist/";
    NodelistMasks = {"NODELIST.*", "points/*.pvt"};
    Origins = {"First origin", "Second origin"};
    NetmailOut = std::make_unique<Area>();
    NetmailOut->Path = "/fido/out/";
    // B.AREA is added before A.AREA so that the sorted order expected from the list differs from
    // the order in Areas.
    AddArea("B.AREA")->Path = "/m/b/";
    AddArea("A.AREA");
    Show();

    auto* pages = Find<QTabWidget>(&Dialog, "pages");
    // The start page is compared by object name, so reordering the tabs does not break the check.
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("otherOptionsPage"));
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Runel General Setup"));
    EXPECT_EQ(Find<QLineEdit>(&Dialog, "echoLogEdit")->text(),
              QStringLiteral("/fido/echotoss.log"));
    EXPECT_EQ(Find<QLineEdit>(&Dialog, "netmailFlagEdit")->text(),
              QStringLiteral("/fido/netmail.flg"));
    EXPECT_EQ(Find<QLineEdit>(&Dialog, "netmailOutEdit")->text(), QStringLiteral("/fido/out/"));
    EXPECT_TRUE(Find<QCheckBox>(&Dialog, "confirmExitCheck")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&Dialog, "checkNickNameCheck")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(&Dialog, "replaceLookalikesCheck")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(&Dialog, "huskyTosserRadio")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&Dialog, "tosserConfigEdit")->text(),
              QStringLiteral("/etc/husky/config"));
    // The mask list becomes one line per mask, and the origins below are treated the same way.
    EXPECT_EQ(Find<QPlainTextEdit>(&Dialog, "nodelistMaskEdit")->toPlainText(),
              QStringLiteral("NODELIST.*\npoints/*.pvt"));
    EXPECT_EQ(Find<QPlainTextEdit>(&Dialog, "originEdit")->toPlainText(),
              QStringLiteral("First origin\nSecond origin"));
    EXPECT_EQ(Lines("areaList"), (QStringList{QStringLiteral("A.AREA"), QStringLiteral("B.AREA")}));
    EXPECT_EQ(Lines("userAreaList"), Lines("areaList"));
    // No area is current right after showing, so the details stay empty until a line is selected.
    EXPECT_TRUE(Find<QLabel>(&Dialog, "areaPathLabel")->text().isEmpty());
    // These two show the defaults: the test set neither of them, and Reset put AutoRescan to 0.
    EXPECT_TRUE(Find<QWidget>(&Dialog, "autoRescanSpin")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(&Dialog, "watchBasesCheck")->isChecked());

    Select("areaList", QStringLiteral("B.AREA"));
    EXPECT_EQ(Find<QLabel>(&Dialog, "areaPathLabel")->text(), QStringLiteral("/m/b/"));
    // The test gave this area only a name, a tag and a path, so the type and base shown here are
    // those of a newly made Area.
    EXPECT_EQ(Find<QLabel>(&Dialog, "areaTypeLabel")->text(), QStringLiteral("Local"));
    EXPECT_EQ(Find<QLabel>(&Dialog, "areaBaseLabel")->text(), QStringLiteral("Fido *.msg"));
}

TEST_F(GeneralSetupTest, ClosingTakesTheOptionsOver) {
    Show();
    Find<QLineEdit>(&Dialog, "echoLogEdit")->setText(QStringLiteral("/fido/echotoss.log"));
    Find<QLineEdit>(&Dialog, "netmailFlagEdit")->setText(QStringLiteral("/fido/flag"));
    // The directory and, further down, the outbound path are entered without a trailing separator
    // to show that the takeover adds one.
    Find<QLineEdit>(&Dialog, "nodelistDirEdit")->setText(QStringLiteral("/fido/nodelist"));
    Find<QPlainTextEdit>(&Dialog, "nodelistMaskEdit")->setPlainText(QStringLiteral("NODELIST.*"));
    Find<QPlainTextEdit>(&Dialog, "originEdit")->setPlainText(QStringLiteral("O1\nO2"));
    Find<QCheckBox>(&Dialog, "checkNickNameCheck")->setChecked(true);
    Find<QCheckBox>(&Dialog, "replaceLookalikesCheck")->setChecked(true);
    Find<QRadioButton>(&Dialog, "huskyTosserRadio")->setChecked(true);
    Find<QLineEdit>(&Dialog, "tosserConfigEdit")->setText(QStringLiteral("/etc/husky/config"));
    Find<QLineEdit>(&Dialog, "netmailOutEdit")->setText(QStringLiteral("/fido/out"));
    // Closing the window is what copies the controls into the globals. There is no OK button to
    // press.
    Dialog.close();

    EXPECT_EQ(EchoLog, "/fido/echotoss.log");
    EXPECT_EQ(NetmailFlag, "/fido/flag");
    EXPECT_EQ(NodelistDir, "/fido/nodelist/");
    EXPECT_EQ(NodelistMasks, StringList{"NODELIST.*"});
    EXPECT_EQ(Origins, (StringList{"O1", "O2"}));
    EXPECT_TRUE(CheckNickName);
    EXPECT_TRUE(ReplaceLookalikes);
    // The flag is also kept as a named option, so both places have to agree after the takeover.
    EXPECT_EQ(GetOption("FixLookalikes"), "yes");
    EXPECT_EQ(TosserType, kTosserFidoconfig);
    EXPECT_EQ(TosserConfig, "/etc/husky/config");
    // The outbound path gets its separator and becomes a *.MSG area outside Areas.
    ASSERT_NE(NetmailOut, nullptr);
    EXPECT_EQ(NetmailOut->Path, "/fido/out/");
    EXPECT_EQ(NetmailOut->BaseType, kBaseFido);
    EXPECT_EQ(NetmailOut->DefaultAttr, 0x23);
    EXPECT_NE(NetmailOut->Base, nullptr);
    EXPECT_TRUE(Areas.empty());

    // Clearing the field removes the outbound area; an empty directory stays empty.
    Show();
    Find<QLineEdit>(&Dialog, "netmailOutEdit")->clear();
    Find<QLineEdit>(&Dialog, "nodelistDirEdit")->clear();
    Dialog.close();
    EXPECT_EQ(NetmailOut, nullptr);
    // The separator is added only to a directory that is not empty. Otherwise a cleared field
    // would turn into the root directory "/".
    EXPECT_EQ(NodelistDir, "");
}

TEST_F(GeneralSetupTest, LeavingTheOriginPageTakesTheOriginsOver) {
    Show();
    auto* pages = Find<QTabWidget>(&Dialog, "pages");
    pages->setCurrentWidget(Find<QWidget>(&Dialog, "originPage"));
    Find<QPlainTextEdit>(&Dialog, "originEdit")->setPlainText(QStringLiteral("Typed origin"));
    // Typing alone changes nothing. The text is taken over when the page is left, without closing
    // the dialog.
    EXPECT_TRUE(Origins.empty());
    pages->setCurrentWidget(Find<QWidget>(&Dialog, "templatePage"));
    EXPECT_EQ(Origins, StringList{"Typed origin"});
}

TEST_F(GeneralSetupTest, DeletingTheActiveProfileLeavesNoCurrentUser) {
    AddUser("Other", 2);
    // The active profile is the second entry of Users, so deleting the first entry by mistake
    // would be caught below.
    CurrentUser = AddUser("Active", 1);
    Show();
    Select("userList", QStringLiteral("Active"));
    EXPECT_EQ(Find<QLabel>(&Dialog, "userIdLabel")->text(), QStringLiteral("1"));

    ModalAnswerer answers;
    QString question;
    // The click on the delete button blocks while its message box is open, so the answer must be
    // queued beforehand.
    answers.Then(AnswerBox(QMessageBox::No, &question));
    Click("deleteUserButton");
    EXPECT_EQ(question, QStringLiteral("Are you sure?"));
    EXPECT_EQ(Users.size(), 2u) << "No changes nothing";

    answers.Then(AnswerBox(QMessageBox::Yes));
    Click("deleteUserButton");
    // The pointer has to be cleared together with the profile, or it would refer to a destroyed
    // object.
    EXPECT_EQ(CurrentUser, nullptr);
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->UserName, "Other");
    EXPECT_EQ(Lines("userList"), QStringList{QStringLiteral("Other")});
}

TEST_F(GeneralSetupTest, AddingAProfileProposesTheNextNumber) {
    struct Case {
        std::vector<int32_t> ids;
        int32_t proposed;
    } cases[] = {{{}, 1}, {{3, 8}, 9}};
    for (const Case& c : cases) {
        // The profiles of the previous case go first, while the dialog is closed, and Show then
        // fills the list from the new ones.
        Users.clear();
        for (int32_t id : c.ids)
            AddUser("U" + std::to_string(id), id);
        Show();
        ModalAnswerer answers;
        // This start value matches no expected number, so the check below fails if the editor
        // never opened.
        int32_t proposed = -1;
        answers.Then([&](QWidget* w) {
            auto* editor = qobject_cast<ProfileEditor*>(w);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add New User"));
            // The number is read while the editor is still open, since the add is cancelled right
            // afterwards.
            proposed = editor->EditedProfile->UserId;
            editor->reject();
        });
        Click("addUserButton");
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(Users.size(), c.ids.size()) << "a cancelled add adds nothing";
        Dialog.close();
    }
}

TEST_F(GeneralSetupTest, CheckUncheckCheckLeavesOneTopLevelEntry) {
    Area* area = AddArea("SU.GENERAL");
    Profile* user = AddUser("Reader", 1);
    AreaNode* folder = AddFolder(user->AreaTree, "Folder");
    // The area is listed twice in the user's tree, once in the folder and once at the top level,
    // so that unchecking has more than one entry to remove.
    AddEntry(folder->Children, area);
    AddEntry(user->AreaTree, area);
    Show();
    Select("userList", QStringLiteral("Reader"));
    // The check boxes belong to the profile selected above. The item pointer is used for all the
    // toggles below, so the list must not be rebuilt when a box changes.
    QListWidgetItem* line = Find<QListWidget>(&Dialog, "userAreaList")->item(0);
    ASSERT_EQ(line->checkState(), Qt::Checked) << "an entry inside a folder counts";

    line->setCheckState(Qt::Unchecked);
    // The tree held the folder and one direct entry, and only the folder is left.
    ASSERT_EQ(user->AreaTree.size(), 1u) << "the folder stays";
    EXPECT_TRUE(folder->Children.empty()) << "unchecking removes the entries in folders too";

    // Repeated toggling must not pile up entries: each check adds one and each uncheck removes it
    // again.
    line->setCheckState(Qt::Checked);
    line->setCheckState(Qt::Unchecked);
    line->setCheckState(Qt::Checked);
    ASSERT_EQ(user->AreaTree.size(), 2u);
    // The new entry is placed behind the folder at the top level. Its former place inside the
    // folder is not restored.
    EXPECT_FALSE(user->AreaTree[1]->IsFolder);
    EXPECT_EQ(user->AreaTree[1]->Echo, area);
    EXPECT_TRUE(folder->Children.empty());
}

TEST_F(GeneralSetupTest, DeletingAnAreaInsideAFolderKeepsTheFolder) {
    Area* area = AddArea("SU.GENERAL");
    // A second area shows that only the selected one is deleted.
    AddArea("KEPT");
    Profile* user = AddUser("Reader", 1);
    AreaNode* folder = AddFolder(user->AreaTree, "Folder");
    AddEntry(folder->Children, area);
    Show();
    Select("areaList", QStringLiteral("SU.GENERAL"));

    ModalAnswerer answers;
    QString question;
    answers.Then(AnswerBox(QMessageBox::Yes, &question));
    Click("deleteAreaButton");
    EXPECT_EQ(question, QStringLiteral("You want to delete this echo? Are you sure?"));
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0]->Name, "KEPT");
    // The node inside the folder pointed to the deleted area and had to go with it. The folder
    // holds no area of its own, so it survives empty.
    ASSERT_EQ(user->AreaTree.size(), 1u);
    EXPECT_TRUE(user->AreaTree[0]->IsFolder);
    EXPECT_TRUE(user->AreaTree[0]->Children.empty());
    EXPECT_EQ(Lines("areaList"), QStringList{QStringLiteral("KEPT")});
    // The area appears in two lists, on different pages, and both must drop its line.
    EXPECT_EQ(Lines("userAreaList"), QStringList{QStringLiteral("KEPT")});
}

TEST_F(GeneralSetupTest, DeletingATemplateUsedInFourRolesClearsEveryRole) {
    Templates.push_back(std::make_unique<Template>());
    Template* tpl = Templates.back().get();
    tpl->Name = "Default";
    Profile* user = AddUser("Writer", 1);
    // The profile refers to the template through four separate pointers, and each one would dangle
    // if the deletion missed it.
    user->NewTemplate = user->ReplyTemplate = user->ReplyInTemplate = user->ForwardTemplate = tpl;
    Show();
    Select("templateList", QStringLiteral("Default"));

    ModalAnswerer answers;
    QString question;
    answers.Then(AnswerBox(QMessageBox::Yes, &question));
    Click("deleteTemplateButton");
    EXPECT_EQ(question, QStringLiteral("You want to delete this Template? Are you sure?"));
    EXPECT_TRUE(Templates.empty());
    EXPECT_EQ(user->NewTemplate, nullptr);
    EXPECT_EQ(user->ReplyTemplate, nullptr);
    EXPECT_EQ(user->ReplyInTemplate, nullptr);
    EXPECT_EQ(user->ForwardTemplate, nullptr);
    EXPECT_TRUE(Lines("templateList").isEmpty());
}

TEST_F(GeneralSetupTest, DeletingAnAddressUsedByTwoAreasClearsBoth) {
    Akas.push_back(std::make_unique<FtnAddr>(StrToAddr("2:5020/1.1")));
    FtnAddr* aka = Akas.back().get();
    Area* first = AddArea("FIRST");
    Area* second = AddArea("SECOND");
    // Both areas share one address object owned by Akas, so deleting it has to reach every area
    // that uses it, not just the selected one.
    first->Aka = second->Aka = aka;
    Show();
    EXPECT_EQ(Lines("akaList"), QStringList{QStringLiteral("2:5020/1.1")});
    Select("areaList", QStringLiteral("FIRST"));
    EXPECT_EQ(Find<QLabel>(&Dialog, "areaAkaLabel")->text(), QStringLiteral("2:5020/1.1"));
    // The delete button acts on the current line of the address list, which is separate from the
    // area selected above.
    Find<QListWidget>(&Dialog, "akaList")->setCurrentRow(0);

    ModalAnswerer answers;
    answers.Then(AnswerBox(QMessageBox::Yes));
    Click("deleteAkaButton");
    EXPECT_TRUE(Akas.empty());
    EXPECT_EQ(first->Aka, nullptr);
    EXPECT_EQ(second->Aka, nullptr);
    // FIRST is still the selected area, so its details must be refreshed as well and not keep
    // showing the deleted address.
    EXPECT_TRUE(Find<QLabel>(&Dialog, "areaAkaLabel")->text().isEmpty());
}

TEST_F(GeneralSetupTest, CompileShowsProgressAndLoadsTheIndexJustCompiled) {
    const fs::path oldDir = Dir / "old";
    const fs::path newDir = Dir / "new";
    fs::create_directories(oldDir);
    fs::create_directories(newDir);
    // Three lines, a zone, a host and a node, give the three index entries expected at the end.
    WriteFile(newDir / "NODELIST.001",
              "Zone,2,Europe,Brussels,Zone_Boss,1\r\nHost,5020,Moscow,Moscow,Host_Sysop,1\r\n"
              ",1,Node,Moscow,Node_One,1\r\n");
    // The stored setting and the directory typed below differ on purpose, to show that the compile
    // uses what is in the field even though the dialog has not been closed.
    NodelistDir = oldDir.string() + "/";
    Show();
    // Widgets on a hidden tab page count as not visible, so the page must be in front for the
    // isVisible checks during the compile to hold.
    Find<QTabWidget>(&Dialog, "pages")->setCurrentWidget(Find<QWidget>(&Dialog, "addressPage"));
    Find<QLineEdit>(&Dialog, "nodelistDirEdit")->setText(QString::fromStdString(newDir.string()));
    // The lower-case mask still has to find NODELIST.001, so matching ignores case.
    Find<QPlainTextEdit>(&Dialog, "nodelistMaskEdit")->setPlainText(QStringLiteral("nodelist.*"));

    auto* progress = Find<QProgressBar>(&Dialog, "compileProgress");
    auto* fileLabel = Find<QLabel>(&Dialog, "nodelistFileLabel");
    auto* button = Find<QPushButton>(&Dialog, "compileButton");
    std::vector<int> values;
    bool shownWhileRunning = true;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int v) {
        values.push_back(v);
        // The result is combined with each earlier one, so a single wrong state during the run
        // keeps the flag false to the end.
        shownWhileRunning = shownWhileRunning && progress->isVisible() && fileLabel->isVisible() &&
                            !button->isEnabled() &&
                            fileLabel->text() == QStringLiteral("NODELIST.001");
    });
    button->click();

    // If the bar never moved, the flag above would still have its initial true, so at least one
    // recorded value is required.
    EXPECT_FALSE(values.empty());
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(fileLabel->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(fs::path(Dialog.LastCompiledFile()).filename(), "NODELIST.001");
    // The index is written next to the nodelist it was built from, and the directory of the old
    // setting stays untouched.
    EXPECT_TRUE(fs::exists(newDir / "Runel.ndx"));
    EXPECT_FALSE(fs::exists(oldDir / "Runel.ndx"));
    EXPECT_EQ(LoadedNodeIndex.size(), 3u) << "the index of the typed directory is loaded";
}

TEST_F(GeneralSetupTest, CompileWithoutDirectoryCompilesNothing) {
    Show();
    // Blanks alone count as no directory. The mask below would match any file, so the missing
    // directory is the only thing that stops the compile.
    Find<QLineEdit>(&Dialog, "nodelistDirEdit")->setText(QStringLiteral("  "));
    Find<QPlainTextEdit>(&Dialog, "nodelistMaskEdit")->setPlainText(QStringLiteral("*"));
    ModalAnswerer answers;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answers.Then(AnswerBox(QMessageBox::Ok, &text, &icon));
    Click("compileButton");
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(text.contains(QStringLiteral("nodelist directory")));
    // The relative path means the working directory, which is where an index with an empty
    // directory prefix would end up.
    EXPECT_FALSE(fs::exists("Runel.ndx"));
    EXPECT_TRUE(Find<QPushButton>(&Dialog, "compileButton")->isEnabled());
}

TEST_F(GeneralSetupTest, CompileReportsSkippedLines) {
    // The second line has "bad" where the host's number belongs, so it is skipped while the lines
    // around it are still compiled.
    WriteFile(Dir / "NODELIST.001", "Zone,2,Europe,Brussels,Zone_Boss,1\r\nHost,bad,x,y,z,1\r\n"
                                    "Host,5020,Moscow,Moscow,Host_Sysop,1\r\n");
    Show();
    Find<QLineEdit>(&Dialog, "nodelistDirEdit")->setText(QString::fromStdString(Dir.string()));
    Find<QPlainTextEdit>(&Dialog, "nodelistMaskEdit")->setPlainText(QStringLiteral("NODELIST.*"));
    ModalAnswerer answers;
    QString text;
    answers.Then(AnswerBox(QMessageBox::Ok, &text));
    Click("compileButton");
    EXPECT_TRUE(text.startsWith(QStringLiteral("1 nodelist line(s)"))) << text.toStdString();
    // The report names the file and the line number counted from 1, and the two good lines are
    // loaded despite the error.
    EXPECT_TRUE(text.contains(QStringLiteral("NODELIST.001:2:"))) << text.toStdString();
    EXPECT_EQ(LoadedNodeIndex.size(), 2u);
}

TEST_F(GeneralSetupTest, TosserImportFromHuskyConfigRefillsTheLists) {
    const fs::path config = Dir / "config";
    // The file describes two areas and names no log, user or address, so nothing in it competes
    // with the log path typed below.
    WriteFile(config, "EchoArea SU.GENERAL " + (Dir / "su.general").string() +
                          "\nEchoArea R50.LOCAL " + (Dir / "r50").string() + " -b msg\n");
    Profile* user = AddUser("Reader", 1);
    // This area does not occur in the config file. It shows that an import replaces the area list
    // instead of adding to it.
    AddEntry(user->AreaTree, AddArea("BY.HAND"));
    Show();
    Find<QRadioButton>(&Dialog, "huskyTosserRadio")->setChecked(true);
    Find<QLineEdit>(&Dialog, "tosserConfigEdit")->setText(QString::fromStdString(config.string()));
    Find<QLineEdit>(&Dialog, "echoLogEdit")->setText(QStringLiteral("/typed/echotoss.log"));
    ModalAnswerer answers;
    Click("loadTosserConfigButton");
    // No answer is queued, and Seen would have recorded a window had one appeared.
    EXPECT_EQ(answers.Seen().size(), 0u) << "a clean import says nothing";

    // The import takes the chosen tosser and its file over at once, without waiting for the dialog
    // to close.
    EXPECT_EQ(TosserType, kTosserFidoconfig);
    EXPECT_EQ(TosserConfig, config.string());
    // BY.HAND is gone and the imported areas appear sorted, not in the order of the file.
    EXPECT_EQ(Lines("areaList"),
              (QStringList{QStringLiteral("R50.LOCAL"), QStringLiteral("SU.GENERAL")}));
    EXPECT_EQ(Lines("userAreaList"), Lines("areaList"));
    EXPECT_TRUE(user->AreaTree.empty()) << "the area made by hand was removed from the tree";
    EXPECT_EQ(Find<QLineEdit>(&Dialog, "echoLogEdit")->text(),
              QStringLiteral("/typed/echotoss.log"))
        << "typed options survive the refill";
}

TEST_F(GeneralSetupTest, TosserImportReportsAndChangesNothingOnFailure) {
    struct Case {
        const char* radio;
        bool exists;
        QMessageBox::Icon icon;
        QString text;
    } cases[] = {
        {"squishTosserRadio", false, QMessageBox::Critical,
         QStringLiteral(" File \"missing.cfg\" NOT exist!")},
        {"fastEchoTosserRadio", true, QMessageBox::Information, QStringLiteral(" Not yet ")},
    };
    for (const Case& c : cases) {
        AddArea("KEPT");
        // The message quotes only the file name, without the directory.
        const fs::path file = Dir / "missing.cfg";
        // Here the file exists, so the refusal can only come from the chosen tosser.
        if (c.exists)
            WriteFile(file, "EchoArea A /a\n");
        Show();
        Find<QRadioButton>(&Dialog, c.radio)->setChecked(true);
        Find<QLineEdit>(&Dialog, "tosserConfigEdit")
            ->setText(QString::fromStdString(file.string()));
        ModalAnswerer answers;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        answers.Then(AnswerBox(QMessageBox::Ok, &text, &icon));
        Click("loadTosserConfigButton");
        EXPECT_EQ(text, c.text) << c.radio;
        EXPECT_EQ(icon, c.icon) << c.radio;
        // A failed import must leave the existing area alone, so the single KEPT entry has to
        // survive.
        ASSERT_EQ(Areas.size(), 1u) << c.radio;
        EXPECT_EQ(Areas[0]->Name, "KEPT");
        // Closing the dialog and clearing the areas lets the next case start from one KEPT entry
        // again. Without the clear the size check would find two.
        Dialog.close();
        Areas.clear();
    }
}

TEST_F(GeneralSetupTest, OriginsRoundTripThroughAFileInTheProgramCharsetOrUtf8) {
    // What the program's charset (CP866) holds is stored in it; a line it cannot hold makes
    // the whole file UTF-8, so that nothing is lost. Both read back as they were.
    struct Case {
        // The text as held in memory, in UTF-8.
        const char* Origin;
        // The exact bytes expected for this line in the file. In the first case each Cyrillic
        // letter becomes one byte. In the second the u with umlaut has no place in CP866, so even
        // the Cyrillic letter, which has one, stays in UTF-8.
        const char* Stored;
    } const cases[] = {
        {"\u041f\u0440\u0438\u0432\u0435\u0442 origin", "\x8f\xe0\xa8\xa2\xa5\xe2 origin"},
        {"J\u00fcrgen \u041f", "J\u00fcrgen \u041f"},
    };
    for (const Case& c : cases) {
        Origins = {c.Origin, "Second"};
        Show();
        const QString file = QString::fromStdString((Dir / "origins.ctl").string());
        Dialog.SaveOriginsTo(file);
        // Each line ends with "\r\n", the last one included.
        EXPECT_EQ(ReadFile(Dir / "origins.ctl"), std::string(c.Stored) + "\r\nSecond\r\n");

        // Overwriting the field makes sure that the text compared below comes from the file and is
        // not left over from Show.
        Find<QPlainTextEdit>(&Dialog, "originEdit")->setPlainText(QStringLiteral("other"));
        Dialog.LoadOriginsFrom(file);
        // Loading only fills the field. Closing the dialog carries it into Origins, where the
        // round trip is checked.
        Dialog.close();
        EXPECT_EQ(Origins, (StringList{c.Origin, "Second"}));
    }

    // A file that cannot be read (a directory) leaves the list empty.
    Show();
    // Show has just filled the field with the two origins of the last case, so an empty field
    // proves that the failed load cleared it.
    Dialog.LoadOriginsFrom(QString::fromStdString(Dir.string()));
    EXPECT_TRUE(Find<QPlainTextEdit>(&Dialog, "originEdit")->toPlainText().isEmpty());
}

TEST_F(GeneralSetupTest, AddAndEditOpenTheirEditorsAndKeepTheListsInStep) {
    Show();
    ModalAnswerer answers;
    // A new area starts with the Local attribute; OK appends it to both area lists.
    uint16_t newAttr = 0xFFFF;
    answers.Then([&](QWidget* w) {
        auto* editor = qobject_cast<AreaEditorDialog*>(w);
        ASSERT_NE(editor, nullptr);
        newAttr = editor->EditedEcho->DefaultAttr;
        // These fields are filled through the editor's own controls, so the test also covers their
        // way back into the new area.
        Find<QLineEdit>(w, "nameEdit")->setText(QStringLiteral("NEW.AREA"));
        Find<QLineEdit>(w, "tagEdit")->setText(QStringLiteral("NEW.AREA"));
        Find<QLineEdit>(w, "pathEdit")->setText(QStringLiteral("/m/new"));
        editor->accept();
    });
    Click("addAreaButton");
    EXPECT_EQ(newAttr, 0x20);
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0]->Name, "NEW.AREA");
    // The new area must show up in the list of areas and in the list used for the profiles'
    // selection.
    EXPECT_EQ(Lines("areaList"), QStringList{QStringLiteral("NEW.AREA")});
    EXPECT_EQ(Lines("userAreaList"), QStringList{QStringLiteral("NEW.AREA")});

    // Editing renames the line in both lists; a cancelled add adds nothing.
    answers.Then([](QWidget* w) {
        Find<QLineEdit>(w, "nameEdit")->setText(QStringLiteral("RENAMED"));
        qobject_cast<QDialog*>(w)->accept();
    });
    Click("editAreaButton");
    EXPECT_EQ(Lines("areaList"), QStringList{QStringLiteral("RENAMED")});
    EXPECT_EQ(Lines("userAreaList"), QStringList{QStringLiteral("RENAMED")});
    // Rejecting must throw away the area prepared for the editor, so the count stays at one.
    answers.Then([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    Click("addAreaButton");
    EXPECT_EQ(Areas.size(), 1u);

    // An address starts as 0:0/0.0 and is appended in the order added.
    answers.Then([](QWidget* w) {
        // The four parts are entered separately and come together as 2:5020/1.7 below.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add New Address"));
        Find<QLineEdit>(w, "zoneEdit")->setText(QStringLiteral("2"));
        Find<QLineEdit>(w, "netEdit")->setText(QStringLiteral("5020"));
        Find<QLineEdit>(w, "nodeEdit")->setText(QStringLiteral("1"));
        Find<QLineEdit>(w, "pointEdit")->setText(QStringLiteral("7"));
        qobject_cast<QDialog*>(w)->accept();
    });
    Click("addAkaButton");
    ASSERT_EQ(Akas.size(), 1u);
    // The stored address is checked through its text form, which includes the point number.
    EXPECT_EQ(AddrToStr4D(*Akas[0]), "2:5020/1.7");
    EXPECT_EQ(Lines("akaList"), QStringList{QStringLiteral("2:5020/1.7")});

    // A template gets its name and lines from the template editor.
    answers.Then([](QWidget* w) {
        Find<QLineEdit>(w, "nameEdit")->setText(QStringLiteral("Reply"));
        // The macro in the text must be stored as typed and not expanded when the template is
        // saved.
        Find<QPlainTextEdit>(w, "textEdit")->setPlainText(QStringLiteral("Hello, @FName!"));
        qobject_cast<QDialog*>(w)->accept();
    });
    Click("addTemplateButton");
    ASSERT_EQ(Templates.size(), 1u);
    EXPECT_EQ(Templates[0]->Name, "Reply");
    EXPECT_EQ(Templates[0]->Lines, StringList{"Hello, @FName!"});
    EXPECT_EQ(Lines("templateList"), QStringList{QStringLiteral("Reply")});
    // Each queued answer was used, so every button above really opened its window.
    EXPECT_EQ(answers.Pending(), 0u);
}

TEST_F(GeneralSetupTest, HuskyImportTakesTheHomeOverAndSaysSo) {
    const fs::path config = Dir / "config";
    // Besides an area the file names a sysop, an address and a log, which is what makes this
    // import touch users, addresses and options as well.
    WriteFile(config, "Sysop Ann Point\nAddress 2:5020/1.7\nEchoTossLog " +
                          (Dir / "echotoss.log").string() + "\nEchoArea SU.GENERAL " +
                          (Dir / "su.general").string() + "\n");
    Show();
    Find<QRadioButton>(&Dialog, "huskyTosserRadio")->setChecked(true);
    Find<QLineEdit>(&Dialog, "tosserConfigEdit")->setText(QString::fromStdString(config.string()));
    ModalAnswerer answers;
    QString report;
    // Unlike the import of areas alone, this one ends with a message, so one answer must be queued
    // or the box would keep the click from returning.
    answers.Then(AnswerBox(QMessageBox::Ok, &report));
    Click("loadTosserConfigButton");

    EXPECT_TRUE(report.contains(QStringLiteral("1 area(s) created"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Ann Point"))) << report.toStdString();
    EXPECT_EQ(EchoLog, (Dir / "echotoss.log").string());
    // The log path from the file goes into both the setting and the field. If the field kept its
    // old empty text, closing the dialog would overwrite the imported value.
    EXPECT_EQ(Find<QLineEdit>(&Dialog, "echoLogEdit")->text(), QString::fromStdString(EchoLog));
    // There was no profile before the import, so the one found here was made from the sysop's
    // name.
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->UserName, "Ann Point");
    EXPECT_EQ(Lines("userList"), QStringList{QStringLiteral("Ann Point")});
    EXPECT_EQ(Lines("akaList"), QStringList{QStringLiteral("2:5020/1.7")});
    ASSERT_EQ(Areas.size(), 1u);
    // The area line names no address, so the area is given the one from the Address line. The null
    // check comes first because the next line dereferences the pointer.
    ASSERT_NE(Areas[0]->Aka, nullptr);
    EXPECT_EQ(AddrToStr4D(*Areas[0]->Aka), "2:5020/1.7");
}

namespace {

TEST_F(GeneralSetupTest, TheProgramsCharsetAndTheReplyCharsetOptionAreShownAndTakenOver) {
    // Unset: CP866, replies in the charset of the original.
    Show();
    auto* combo = Find<QComboBox>(&Dialog, "programCharsetCombo");
    auto* reply = Find<QCheckBox>(&Dialog, "replyInOriginalCharsetCheck");
    EXPECT_EQ(reply->text(), QStringLiteral("Reply in the charset of the original message"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("CP866"));
    // The combo box offers one entry for each known charset, so a charset added there must appear
    // here too.
    EXPECT_EQ(combo->count(), static_cast<int>(KnownCharsets().size()));
    EXPECT_TRUE(reply->isChecked());
    // The entry is looked up by name, which keeps the test independent of the order of the
    // charsets.
    combo->setCurrentIndex(combo->findText(QStringLiteral("LATIN-1")));
    reply->setChecked(false);
    Dialog.close();
    EXPECT_EQ(ProgramCharset(), "LATIN-1");
    EXPECT_FALSE(ReplyInOriginalCharset());

    // Shown again: what is set now.
    Show();
    EXPECT_EQ(combo->currentText(), QStringLiteral("LATIN-1"));
    EXPECT_FALSE(reply->isChecked());
    // Turning the option on again shows that the stored "off" can be undone, and not only that the
    // default holds when nothing is set.
    reply->setChecked(true);
    Dialog.close();
    EXPECT_TRUE(ReplyInOriginalCharset());
}

} // namespace
