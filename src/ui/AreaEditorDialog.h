// The area editor: the names, base kind and place, type, sender address, origin line, writing
// charset, the attributes of new messages and the template and origin flags of one message
// area.
#pragma once

#include <QDialog>
#include <QString>

#include "config/Config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

/// Caption "Runel Edit Echo". Set EditedEcho, then exec(). Every showing fills the controls
/// from EditedEcho; OK stores every field back (no validation, the dialog always closes) and
/// re-creates the area's base object, so exec() returns Accepted exactly when the area was
/// written back. Cancel or closing the window stores nothing.
class AreaEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit AreaEditorDialog(QWidget* parent = nullptr);

    /// The area shown and edited; not owned.
    Area* EditedEcho = nullptr;

    /// Fills every control from EditedEcho (what a showing does).
    void FormActivate();
    /// Stores every control into EditedEcho and re-creates its base object (the OK path).
    void StoreFields();

    /// The filter of the path's browse dialog: the design value until a base kind is chosen,
    /// then the filter of the checked kind.
    const QString& PathFilter() const { return FPathFilter; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BaseKindClicked();
    void EchoMailClicked();
    void AddOriginToggled();
    void BrowsePath();

    QLineEdit* nameEdit = nullptr;
    QLineEdit* pathEdit = nullptr;
    QToolButton* pathBrowseButton = nullptr;
    QComboBox* originCombo = nullptr;
    QLineEdit* tagEdit = nullptr;
    QComboBox* akaCombo = nullptr;
    /// The writing charset: "Default (CP866)" (the program's, data empty) or a known one.
    QComboBox* charsetCombo = nullptr;
    QRadioButton* fidoBaseRadio = nullptr;
    QRadioButton* squishBaseRadio = nullptr;
    QRadioButton* jamBaseRadio = nullptr;
    QRadioButton* netmailTypeRadio = nullptr;
    QRadioButton* localTypeRadio = nullptr;
    QRadioButton* echomailTypeRadio = nullptr;
    QCheckBox* privateAttrCheck = nullptr;
    QCheckBox* killSentAttrCheck = nullptr;
    QCheckBox* crashAttrCheck = nullptr;
    QCheckBox* receiptAttrCheck = nullptr;
    QCheckBox* holdAttrCheck = nullptr;
    QCheckBox* localAttrCheck = nullptr;
    QCheckBox* useTemplateCheck = nullptr;
    QCheckBox* addOriginCheck = nullptr;
    QCheckBox* randomOriginCheck = nullptr;
    QString FPathFilter;
    bool FCentred = false;
};

/// Edits `echo` in a modal area editor; true when OK wrote the changes back.
bool EditArea(Area& echo, QWidget* parent = nullptr);
