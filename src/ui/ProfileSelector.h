// Choosing the active profile: SelectUser and the "Select User" dialog.
#pragma once

#include <QDialog>

class QListWidget;

/// Modal list of all profiles; closing it (OK or otherwise) makes the selected one
/// CurrentUser and is refused while no line is selected. The list is refilled from Users
/// every time it is shown, with the first line selected.
class ProfileSelector : public QDialog {
    Q_OBJECT
public:
    explicit ProfileSelector(QWidget* parent = nullptr);
    ~ProfileSelector() override;

    /// Refills profileList from Users and selects the first line.
    void FillList();
    /// Makes the selected profile CurrentUser; false (refuse to close) when none is selected.
    bool ChooseSelected();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* profileList = nullptr;
};

/// The program's one selection dialog, created by the program entry; null until then (a
/// temporary dialog is used instead).
extern ProfileSelector* SharedProfileSelector;

/// Makes a profile active. No profiles: the profile editor ("Add New User") is shown again
/// and again until one is added, which becomes CurrentUser. One profile: it becomes
/// CurrentUser silently. Several: the "Select User" dialog chooses. Returns whether a profile
/// is active afterwards (false only when the application quit during the first-profile loop).
/// The caller rebuilds the main window from CurrentUser afterwards.
bool SelectUser(QWidget* parent = nullptr);
