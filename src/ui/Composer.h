// The composer window: the header fields of a new, answered, forwarded or edited message,
// its text editor, the recipient completion, the attribute and search dialogs, block files,
// and the store of the finished message into its area.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QStringList>

#include "compose/ComposerRules.h"
#include "config/Config.h"
#include "model/Message.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class MessageEditor;

/// Caption "Write" until its first activation. The caller sets Message, EditMode and
/// CaptionPrefix and shows it; the window is not modal, belongs to no other window (its own
/// taskbar button) and destroys itself when it has closed. It ends with Send (the message is
/// stored in its area, MessageStored is emitted) or with a close without sending, which is
/// asked for first.
class Composer : public QMainWindow {
    Q_OBJECT
public:
    /// How the window was closed.
    enum ComposerResult { ResultNone, ResultOK, ResultCancel };

    /// What the start of a new message's text was expanded from. With it, the composer
    /// expands the template again whenever the recipient changes, as long as the user has not
    /// edited the text, so that "Hello, %TONAME!" names the recipient finally chosen.
    struct TemplateChoice {
        ::Template Template;
        /// A copy of the message answered or forwarded (loaded); null for a new message.
        std::unique_ptr<::Message> Source;
        bool IncludeHidden = false;
        /// Lines that stand before the template's (the "To:" lines of a gateway reply).
        StringList Prefix;
    };

    explicit Composer(QWidget* parent = nullptr);
    ~Composer() override;

    /// The message being composed; owned by the window until it is stored.
    std::unique_ptr<::Message> Message;
    /// An existing message is edited: no tearline, origin or send kludges are added. Closing
    /// without sending stores it back unchanged, as the base no longer holds it.
    bool EditMode = false;
    /// The message was taken up from a draft: its text holds the tearline and origin already.
    bool FromDraft = false;
    /// The draft file the message was taken up from; removed when the window closes having
    /// sent, kept anew or discarded the message.
    std::string DraftFile;
    /// After Send: the subject and the area of the message stored.
    std::string StoredSubject;
    const Area* StoredArea = nullptr;
    /// Put in front of the area name in the caption.
    std::string CaptionPrefix;
    /// Set by the caller for a text made from a template; null keeps the text as it is.
    std::unique_ptr<TemplateChoice> TextTemplate;
    bool Initialized = false;
    /// The editor's overwrite mode, kept while the window is not active.
    bool SavedOverwrite = false;
    ComposerResult Result = ResultNone;

    /// The activation: the first one fills the window from Message, every later one restores
    /// the editor's overwrite mode.
    void HandleActivation();
    /// Copies the controls into Message. Raises EConvertError, after showing the error box
    /// and focusing the sender address, when the sender address cannot be read.
    void StoreFields();
    /// StoreFields, then the store of Message into its area; closes on success. First, when
    /// the chosen charset cannot hold every character of the header fields and the text, it
    /// says how many it will replace and offers UTF-8 instead, to send anyway, or to go back.
    void SendClick();
    /// The charset the message will be stored in, as charsetCombo shows it (canonical).
    std::string ChosenCharset() const;
    /// Closes without sending (asks first).
    void CancelClick();
    void RecipientNameChange();
    void RecipientNameFocusOut();
    /// The recipient changed: the template is expanded again for it, unless the text was
    /// edited or there is no template.
    void RecipientChange();
    void AddressBookClick();
    void AttributesClick();
    void FindClick();
    void SearchAgainClick();
    void ReadBlockClick();
    void WriteBlockClick();
    /// Inserts the text file `path` as a framed block before the caret's line. Raises the
    /// file's errors; the text is unchanged then.
    void ReadBlockFrom(const QString& path);
    /// Writes the selected block to `path`. Raises the file's errors.
    void WriteBlockTo(const QString& path);
    /// Computes the state of the "&Edit" items.
    void UpdateEditActions();

    // Widgets and actions.
    QComboBox* senderNameCombo = nullptr;
    QComboBox* senderAddressCombo = nullptr;
    QLineEdit* recipientNameEdit = nullptr;
    QAction* addressBookAction = nullptr;
    QComboBox* recipientAddressCombo = nullptr;
    QLineEdit* subjectEdit = nullptr;
    QLabel* dateWrittenLabel = nullptr;
    QLabel* dateArrivedLabel = nullptr;
    QPushButton* attributesButton = nullptr;
    MessageEditor* textEditor = nullptr;
    QLabel* statusPanels[3] = {nullptr, nullptr, nullptr};
    /// The charset the message will be written in: the area's, or the answered message's for
    /// a reply (see PrepareReply); any known charset, UTF-8 among them.
    QComboBox* charsetCombo = nullptr;
    QAction* sendToolbarAction = nullptr;
    QAction* addressToolbarAction = nullptr;
    QAction* saveToFileToolbarAction = nullptr;
    QMenu* editMenu = nullptr;
    QAction* sendAction = nullptr;
    QAction* cancelAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* selectAllAction = nullptr;
    QAction* insertDateAction = nullptr;
    QAction* insertTimeAction = nullptr;
    QAction* readBlockAction = nullptr;
    QAction* writeBlockAction = nullptr;
    QAction* findAction = nullptr;
    QAction* searchAgainAction = nullptr;

signals:
    /// The message was stored into its area (Send, or an edited message put back).
    void MessageStored();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class CloseChoice { KeepDraft, Discard, GoOnEditing };
    /// The question of a close without sending; "Go On Editing" is the default.
    CloseChoice AskCloseUnsent();
    /// Keeps what was written as a draft in the Runel home; false (with the reason shown)
    /// when it could not be kept.
    bool KeepAsDraft();
    void BuildHeader(QWidget* panel);
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    bool EditorKeyDown(QKeyEvent* event);
    /// Breaks every quoted line of the editor that is longer than 80 characters into lines
    /// that each carry its quote prefix; the caret stays on the character it was at.
    void WrapLongQuotes();
    void UpdateCaretPanel();
    /// The focused edit box: the line edit itself or the edit of a combo box; null otherwise.
    QLineEdit* FocusedEdit() const;
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DeleteClick();
    void SelectAllClick();
    /// Stores Message through its base. True when it is stored; false, with the error shown
    /// and Message kept, when the store failed.
    bool StoreMessage();
    /// The header fields and the text as the controls hold them.
    ComposerFields CurrentFields() const;
    /// The question before a send that would replace `count` characters; false: go back.
    bool ConfirmReplacements(size_t count);
    void SavePlacement();
    void RestorePlacement();

    /// The send kludges are in Message already (a store failed after they were added).
    bool KludgesAdded_ = false;
    /// A wrap of long quoted lines is queued, or running.
    bool WrapPending_ = false;
    bool Wrapping_ = false;
    /// The first activation has filled the fields and the text.
    bool Filled_ = false;
    /// The text last made from TextTemplate, the recipient (name and address text) it was
    /// made for, and the lines that follow the template's (tearline and origin).
    QStringList ExpandedText_;
    QString ExpandedFor_;
    StringList TearLines_;
    /// The words RANDOMWORD chose in the first expansion made here, so that later ones keep
    /// them.
    std::vector<int> RandomChoices_;
    /// In edit mode: a copy of the message as it was stored, put back on a close without
    /// sending.
    std::unique_ptr<::Message> Original_;
};
