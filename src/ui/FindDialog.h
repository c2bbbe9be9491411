// The Find dialog: a search text with its history and the search options of an editor.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include "ui/MessageEditor.h"

class QCheckBox;
class QComboBox;
class QTabWidget;
class ShadowRadioGroup;

/// The search texts typed into the Find dialog during this run, the latest first. Not
/// stored; duplicates are kept.
extern QStringList FindHistory;

/// Caption "Find text". The caller sets the text source and the initial search text, shows
/// the dialog modally and, when it was closed with OK, runs the text source's search
/// (MessageEditor::Find() with the options the dialog wrote). Cancel changes neither the history
/// nor the options.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);
    ~FindDialog() override;

    /// The editor whose search options OK writes; not owned, may be null.
    void SetTextSource(MessageEditor* editor) { FTextSource = editor; }
    MessageEditor* TextSource() const { return FTextSource; }
    /// The text searchTextCombo shows when the dialog opens (the composer gives the word at its
    /// caret).
    void SetFindText(const QString& text);
    QString FindText() const;

    /// Fills the drop-down list from FindHistory and focuses searchTextCombo.
    void FillFromHistory();
    /// The OK path: a typed (not picked) text goes to the top of FindHistory, then the
    /// options are written into the text source.
    void StoreSearch();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MessageEditor> FTextSource;
    /// The text was typed or changed since the dialog opened or an entry was picked.
    bool FEdited = false;
    QTabWidget* pages = nullptr;
    QComboBox* searchTextCombo = nullptr;
    QCheckBox* caseSensitiveBox = nullptr;
    QCheckBox* wholeWordsBox = nullptr;
    QCheckBox* regularExpressionBox = nullptr;
    ShadowRadioGroup* scopeGroup = nullptr;
    ShadowRadioGroup* directionGroup = nullptr;
    ShadowRadioGroup* originGroup = nullptr;
};

/// What became of a Find.
enum class FindOutcome { Cancelled, NotFound, Found };

/// The composer's Find: a FindDialog for `editor` with `initialText`, shown modally and
/// released; on OK the editor's search runs with the options written.
FindOutcome ExecuteFind(QWidget* parent, MessageEditor* editor, const QString& initialText);
/// What a window says when the search of `editor` found nothing: "Text not found: "...".".
QString SearchNotFoundText(const MessageEditor* editor);
