// The general setup: the profiles and the areas each one sees, the own addresses and the
// nodelist compile, every area and its import from a tosser configuration, the origin lines,
// the templates and the remaining global options, on six pages of one modal dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "config/Config.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

/// Caption "Runel General Setup". Lists and objects change at once (adds, edits, deletes, the
/// tosser import); the options of the "&Address", "&Echos", "&Origin" and "Othe&r options"
/// pages reach the configuration when the dialog closes, however it closes (it has only OK),
/// and the origins also when their page is left. Every control is refilled from the
/// configuration each time the dialog is shown. Nothing is written to disk here.
class GeneralSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit GeneralSetupDialog(QWidget* parent = nullptr);
    ~GeneralSetupDialog() override;

    /// Fills every control from the configuration; the area property labels start blank.
    void LoadControls();
    /// Takes the options of the pages over into the configuration (what a close does).
    void ApplyOptions();

    // "&Users"
    /// Shows the selected profile's number and checks the areas its tree holds.
    void ShowSelectedUser();
    /// A mark of the user's area list was toggled: checked appends an area entry at the end
    /// of the selected profile's top-level tree, unchecked removes every entry of the area
    /// from the tree at every depth (folders stay).
    void UserAreaToggled(QListWidgetItem* item);
    void AddUser();
    void EditUser();
    /// Asks "Are you sure?"; removes the profile (CurrentUser becomes none when it was it).
    void DeleteUser();

    // "&Address"
    void AddAka();
    void EditAka();
    /// Asks "Are you sure?"; every area using the address is left without one.
    void DeleteAka();
    /// Compiles the nodelists of the typed directory and masks, shows the progress, then
    /// loads the index just compiled. An empty directory compiles nothing and says so.
    void CompileNodelists();
    /// The compile's progress: the percentage and, when it changed, the file's name.
    void ShowCompileProgress(int percent, const std::string& path);

    // "&Echos"
    /// Shows the selected area's properties; blank labels without a selection.
    void ShowSelectedArea();
    void AddArea();
    void EditArea();
    /// Asks "You want to delete this echo? Are you sure?"; removes the area from every tree.
    void DeleteArea();
    /// "Load...": imports the areas of the tosser configuration named in the file field,
    /// reports what the import says, then refills the dialog.
    void ImportTosserConfig();

    // "&Origin"
    /// Replaces the origin lines by the lines of an OEM text file; a file that cannot be
    /// read leaves the list empty, silently.
    void LoadOriginsFrom(const QString& fileName);
    /// Writes the origin lines in OEM with CR LF; errors are not reported.
    void SaveOriginsTo(const QString& fileName);

    // "&Template"
    void AddTemplate();
    void EditTemplate();
    /// Asks "You want to delete this Template? Are you sure?"; every profile role using the
    /// template is left without one.
    void DeleteTemplate();

    /// The file name the compile last reported.
    const std::string& LastCompiledFile() const { return FLastCompiledFile; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildUsersPage();
    QWidget* BuildAddressPage();
    QWidget* BuildAreasPage();
    QWidget* BuildOriginPage();
    QWidget* BuildTemplatePage();
    QWidget* BuildOtherOptionsPage();
    void ConnectSignals();

    void FillUserList();
    void FillAreaLists();
    void FillAkaList();
    void FillTemplateList();
    void SetAreaLabels(const Area* area);
    void PageChanged(int index);
    void TakeOverOrigins();
    void TakeOverTosserOptions();
    void RemoveAreaLines(const Area* area);
    QListWidgetItem* UserAreaItem(const Area* area) const;
    Profile* SelectedUser() const;
    Area* SelectedArea() const;
    FtnAddr* SelectedAka() const;
    Template* SelectedTemplate() const;
    bool Confirm(const char* question);

    QTabWidget* pages = nullptr;
    QPushButton* okButton = nullptr;

    QListWidget* userList = nullptr;
    QLabel* userIdLabel = nullptr;
    QListWidget* userAreaList = nullptr;
    QToolButton* addUserButton = nullptr;
    QToolButton* deleteUserButton = nullptr;
    QToolButton* editUserButton = nullptr;

    QListWidget* akaList = nullptr;
    QToolButton* addAkaButton = nullptr;
    QToolButton* deleteAkaButton = nullptr;
    QToolButton* editAkaButton = nullptr;
    QLineEdit* nodelistDirEdit = nullptr;
    QToolButton* nodelistDirBrowseButton = nullptr;
    QPlainTextEdit* nodelistMaskEdit = nullptr;
    QLabel* nodelistFileLabel = nullptr;
    QProgressBar* compileProgress = nullptr;
    QPushButton* compileButton = nullptr;

    QListWidget* areaList = nullptr;
    QLabel* areaNameLabel = nullptr;
    QLabel* areaPathLabel = nullptr;
    QLabel* areaOriginLabel = nullptr;
    QLabel* areaTagLabel = nullptr;
    QLabel* areaAkaLabel = nullptr;
    QLabel* areaTypeLabel = nullptr;
    QLabel* areaBaseLabel = nullptr;
    QRadioButton* squishTosserRadio = nullptr;
    QRadioButton* fastEchoTosserRadio = nullptr;
    QRadioButton* huskyTosserRadio = nullptr;
    QLineEdit* tosserConfigEdit = nullptr;
    QToolButton* tosserConfigBrowseButton = nullptr;
    QPushButton* loadTosserConfigButton = nullptr;
    QToolButton* addAreaButton = nullptr;
    QToolButton* deleteAreaButton = nullptr;
    QToolButton* editAreaButton = nullptr;

    QPlainTextEdit* originEdit = nullptr;
    QPushButton* loadOriginsButton = nullptr;
    QPushButton* saveOriginsButton = nullptr;

    QListWidget* templateList = nullptr;
    QToolButton* addTemplateButton = nullptr;
    QToolButton* deleteTemplateButton = nullptr;
    QToolButton* editTemplateButton = nullptr;

    QCheckBox* confirmExitCheck = nullptr;
    QCheckBox* checkNickNameCheck = nullptr;
    QCheckBox* replaceLookalikesCheck = nullptr;
    /// The program's charset (messages without a charset kludge, areas without their own).
    QComboBox* programCharsetCombo = nullptr;
    QCheckBox* replyInOriginalCharsetCheck = nullptr;
    QLineEdit* netmailOutEdit = nullptr;
    QToolButton* netmailOutBrowseButton = nullptr;
    QLineEdit* netmailFlagEdit = nullptr;
    QLineEdit* echoLogEdit = nullptr;
    QSpinBox* autoRescanSpin = nullptr;
    QCheckBox* watchBasesCheck = nullptr;

    std::string FLastCompiledFile;
    int FCurrentPage = -1;
    bool FFillingUserAreas = false;
    bool FShownOnce = false;
};

/// The program's one instance, created by the program entry; null until then (a temporary
/// dialog is used instead).
extern GeneralSetupDialog* SharedGeneralSetupDialog;

/// Opens the general setup modally, as the "&General" command does: the caller closes its
/// open area first and, afterwards, runs SelectUser when CurrentUser became none and rebuilds
/// itself from CurrentUser.
void ShowGeneralSetup(QWidget* parent);
