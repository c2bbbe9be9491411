// The template editor: the name and the plain lines of one message template, with import
// from and export to template files (OEM text, CR LF, in the "TPL" folder of the home).
#pragma once

#include <QDialog>
#include <QString>

#include "config/Config.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

/// Caption "Template Editor". Set EditedTemplate, then exec(). Every showing fills the name
/// and the text from EditedTemplate; OK stores both back (no validation), so exec() returns
/// Accepted exactly when the template was written back; any other close changes nothing.
/// Import and export work on the controls only; their results reach the template through OK.
class TemplateEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateEditorDialog(QWidget* parent = nullptr);

    /// The template shown and edited; not owned.
    Template* EditedTemplate = nullptr;

    /// Fills the name and the text from EditedTemplate (what a showing does).
    void FormActivate();
    /// Stores the name (cut to 255) and the lines into EditedTemplate (the OK path).
    void StoreFields();

    /// "IMPORT from file...": asks for a template file in TemplateFolder() and imports it.
    void ImportTemplate();
    /// "EXPORT to file...": without a name says "You must enter Template name!!!"; otherwise
    /// asks for the file (preset to the name in TemplateFolder()) and exports to it.
    void ExportTemplate();
    /// Replaces the text by the OEM lines of the file and the name by the file's name cut
    /// before its first full stop; a file that cannot be read leaves the text empty, silently.
    void ImportFrom(const QString& fileName);
    /// Writes the text's lines in OEM, each followed by CR LF; errors are not reported.
    void ExportTo(const QString& fileName);

    /// The folder of the template files: "TPL" in the Runel home (created by an export).
    static QString TemplateFolder();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* nameEdit = nullptr;
    QPlainTextEdit* textEdit = nullptr;
    QToolButton* importButton = nullptr;
    QToolButton* exportButton = nullptr;
    bool FCentred = false;
};

/// Edits `tpl` in a modal template editor; true when OK wrote it back.
bool EditTemplate(Template& tpl, QWidget* parent = nullptr);
