// The user profile editor and the action that adds a new profile.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>

#include "config/Config.h"
#include "config/Profiles.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;
class ColorCombo;

/// The modal dialog that edits one profile. Set EditedUser, set the window title ("Add New
/// User" or "Edit User"), then exec(). Accepted means the profile passed the checks and was
/// written; any other result leaves it untouched. The controls are reloaded from
/// EditedUser every time the dialog is shown.
class ProfileEditor : public QDialog {
    Q_OBJECT
public:
    explicit ProfileEditor(QWidget* parent = nullptr);
    ~ProfileEditor() override;

    /// The profile being edited; not owned. For an add, a profile not yet in Users.
    Profile* EditedUser = nullptr;

    /// Loads every control from EditedUser and starts the face animation.
    void FormActivate();
    /// The OK path: checks the name and the number, and stores into EditedUser. Returns
    /// whether the dialog may close.
    bool FormCloseQuery();
    /// One animation tick: shows the face of the current phase, then advances the phase.
    void FaceTimerTimer();
    int FacePhase() const { return FFacePhase; }
    bool FaceRunning() const { return FFaceTimer.isActive(); }

    /// True once the dialog was closed by OK, Cancel, Esc or the close box since the last
    /// show (false when a modal loop ended for another reason, e.g. the application quit).
    bool Answered() const { return FAnswered; }

    /// The close request: with Accepted only after FormCloseQuery passed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* BuildUserPage();
    QWidget* BuildColorsPage();
    QWidget* BuildHotKeysPage();
    QWidget* BuildConfirmationsPage();
    QWidget* BuildEditorPage();
    void FillTemplateCombo(QComboBox* combo, const Template* selected);

    QTabWidget* UserTC = nullptr;
    QLineEdit* UserFld = nullptr;
    QLineEdit* RealFld = nullptr;
    QSpinBox* UserIDSpin = nullptr;
    QComboBox* TplNew = nullptr;
    QComboBox* TplReply = nullptr;
    QComboBox* TplReplyIn = nullptr;
    QComboBox* TplForward = nullptr;
    QFontComboBox* TextFont = nullptr;
    QSpinBox* FontSize = nullptr;
    std::array<ColorCombo*, 11> Colors{}; ///< BG, PT, ADR, Q1..Q4, HT, TO, ST, SB
    std::array<std::array<QToolButton*, 3>, 8> StyleButtons{}; ///< row n-1: B, I, U
    std::array<QLineEdit*, 8> HotKeyEdits{};                   ///< F5edit .. F12edit
    QLabel* Face = nullptr;
    std::array<QCheckBox*, 11> Flags{}; ///< CB_CMD, CB_App, CB_RAK, CB_BU .. CB_OB
    QSpinBox* SP_ST = nullptr;
    QSpinBox* SP_BI = nullptr;

    QTimer FFaceTimer;
    int FFacePhase = 0;
    bool FAnswered = false;
    QString FLoadedFontName;   ///< FontName as loaded
    QString FLoadedFontFamily; ///< the family the font combo showed for it
};

/// The program's one editor instance, created by the program entry; null until then. When
/// it is null, AddUserProfile uses a dialog of its own for the call.
extern ProfileEditor* EditUserForm;

/// Creates a profile with the defaults and a proposed UserId, edits it under the caption
/// "Add New User" and, on OK, appends it to Users and returns it (owned by Users). Returns
/// nullptr when the editor was not closed with OK.
Profile* AddUserProfile(QWidget* parent = nullptr);
/// The same with a given editor instance.
Profile* AddUserProfile(ProfileEditor& editor);

/// Edits `user` (already in Users) under the caption "Edit User"; true when it was changed.
bool EditUserProfile(QWidget* parent, Profile* user);
