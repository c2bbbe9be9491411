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

/// The modal dialog that edits one profile. Set EditedProfile, set the window title ("Add New
/// User" or "Edit User"), then exec(). Accepted means the profile passed the checks and was
/// written; any other result leaves it untouched. The controls are reloaded from
/// EditedProfile every time the dialog is shown.
class ProfileEditor : public QDialog {
    Q_OBJECT
public:
    explicit ProfileEditor(QWidget* parent = nullptr);
    ~ProfileEditor() override;

    /// The profile being edited; not owned. For an add, a profile not yet in Users.
    Profile* EditedProfile = nullptr;

    /// Loads every control from EditedProfile and starts the face animation.
    void LoadProfile();
    /// The OK path: checks the name and the number, and stores into EditedProfile. Returns
    /// whether the dialog may close.
    bool StoreProfile();
    /// One animation tick: shows the face of the current phase, then advances the phase.
    void FaceTick();
    int FacePhase() const { return FFacePhase; }
    bool FaceRunning() const { return FFaceTimer.isActive(); }

    /// True once the dialog was closed by OK, Cancel, Esc or the close box since the last
    /// show (false when a modal loop ended for another reason, e.g. the application quit).
    bool Answered() const { return FAnswered; }

    /// The close request: with Accepted only after StoreProfile passed.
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

    QTabWidget* pages = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLineEdit* realNameEdit = nullptr;
    QSpinBox* userIdSpin = nullptr;
    QComboBox* newTemplateCombo = nullptr;
    QComboBox* replyTemplateCombo = nullptr;
    QComboBox* replyInAreaTemplateCombo = nullptr;
    QComboBox* forwardTemplateCombo = nullptr;
    QFontComboBox* fontCombo = nullptr;
    QSpinBox* fontSizeSpin = nullptr;
    /// Background, the eight text styles, selection text and selection background.
    std::array<ColorCombo*, 11> colorCombos{};
    std::array<std::array<QToolButton*, 3>, 8> styleButtons{}; ///< row n-1: B, I, U
    std::array<QLineEdit*, 8> hotKeyEdits{};                   ///< F5 .. F12
    QLabel* faceLabel = nullptr;
    /// The three confirmations, then the eight editor options.
    std::array<QCheckBox*, 11> optionBoxes{};
    QSpinBox* spacesInTabSpin = nullptr;
    QSpinBox* blockIndentSpin = nullptr;

    QTimer FFaceTimer;
    int FFacePhase = 0;
    bool FAnswered = false;
    QString FLoadedFontName;   ///< FontName as loaded
    QString FLoadedFontFamily; ///< the family the font combo showed for it
};

/// The program's one editor instance, created by the program entry; null until then. When
/// it is null, AddUserProfile uses a dialog of its own for the call.
extern ProfileEditor* SharedProfileEditor;

/// Creates a profile with the defaults and a proposed UserId, edits it under the caption
/// "Add New User" and, on OK, appends it to Users and returns it (owned by Users). Returns
/// nullptr when the editor was not closed with OK.
Profile* AddUserProfile(QWidget* parent = nullptr);
/// The same with a given editor instance.
Profile* AddUserProfile(ProfileEditor& editor);

/// Edits `user` (already in Users) under the caption "Edit User"; true when it was changed.
bool EditUserProfile(QWidget* parent, Profile* user);
