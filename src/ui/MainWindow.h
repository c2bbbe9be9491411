// The main window and the program's start-up: the frame holding the area tree, the subject
// list, the message header and view, the menus, toolbars and status bar; the layout modes;
// the tray; start-up (configuration, "-U", the first profile) and shut-down.
// MainWindow.cpp builds the window and holds start-up, layout and shut-down;
// MainWindowPanes.cpp the handlers of the tree, the subject list and the message view;
// MainWindowCommands.cpp the message commands and the other menu commands.
#pragma once

#include <memory>
#include <string>

#include <QMainWindow>
#include <QStringList>

#include "config/Config.h"
#include "ui/MainMenu.h"
#include "ui/Composer.h"

class FileAttachDialog;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class AreaTreeView;
class MessageEditor;
class MessageHeaderView;
class Message;
enum class ReplyKind;
class SubjectList;
class BaseWatcher;
class SearchWindow;
struct Draft;
struct PreparedMessage;

/// Caption with no area or a folder selected; an open area's caption ends with it.
inline constexpr const char* kIdleCaption = "Runel";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// Creates the window and runs StartUp with the program's arguments (the first one,
    /// the program name, is skipped like any argument that does not begin with "-").
    explicit MainWindow(const QStringList& arguments = QStringList(), QWidget* parent = nullptr);
    /// Closes the open area, saves the configuration (SaveConfigAtExit) and
    /// releases it.
    ~MainWindow() override;

    // Start-up and shut-down.
    void StartUp(const QStringList& arguments);
    /// "-U" followed by a profile number (case ignored) makes that profile active and loads
    /// its tree; anything else is ignored.
    void ParseUserOption(const QString& argument);
    /// With no active profile: SelectUser, then LoadUserTree.
    void AskForProfile();
    /// The application quits although the window was not closed (it was hidden in the tray,
    /// or the quit came from elsewhere): the steps of a close that ask nothing run now, the
    /// open area is closed (its last-read mark written) and the placement saved.
    void CloseForQuit();
    /// Writes what a close keeps, without closing: the open area's last-read mark and the
    /// window placement.
    void SaveSessionState();
    /// The window was closed (the close was accepted).
    bool IsClosed() const { return Closed_; }
    /// The save at exit, under the home's lock: written when the file on disk is still the
    /// one read (or last written); left as it is when another program changed it and this
    /// run changed nothing; when both changed, the user chooses. An error is shown.
    void SaveConfigAtExit();

    // Operations the panes share.
    void SetAreaCaption(const AreaNode* node);
    void RestoreLayout();
    void LoadUserTree();
    void ClearMessageHeader();
    void RefreshArea();
    void RescanAll(AreaNodeList& list);
    void ResetScannedAll(AreaNodeList& list);

    // Handlers.
    void TreeNodeLeaving(AreaNode* node);
    void TreeNodeChanged(AreaNode* node);
    void ShowSelectedMessage();
    /// "Charset": reads the shown message again in `charset` (empty: as its kludges say) and
    /// shows it again. The choice holds until another message is shown.
    void ChooseMessageCharset(const QString& charset);
    void ListZoomClick();
    void PreviousMessageClick();
    void NextMessageClick();
    void TreeZoomClick();
    void FullScreenClick();
    void HiddenInfoClick();
    void NavigationToolbarClick();
    void NavigationToolbarClose();
    void InformationToolbarClick();
    void ExpandTreeClick();
    void AddFolderClick();
    void DeleteFolderClick();
    /// The pop-up's "Delete folder" is enabled exactly for a selected folder while it is
    /// shown; its keys work whatever is selected.
    void TreeMenuAboutToShow();
    void TreeMenuHidden();
    void RescanBasesClick();
    void ResetScannedClick();
    void SelectUserClick();
    /// "&General": the open area is closed, the general setup runs modally, a profile is
    /// chosen when the active one was deleted, then the window is rebuilt from CurrentUser.
    void GeneralSetupClick();
    /// "Attach file..." (menu and button): the file attach dialog, when there is a netmail
    /// outbound area and an active profile; nothing otherwise.
    void AttachFileClick();
    void AboutClick();
    void AddressBookClick();
    /// The header's "Copy to address book" buttons: the selected message's sender
    /// (recipient) offered as a new address-book entry.
    void CopySenderClick();
    void CopyRecipientClick();
    void ExitClick();
    void UpdateClock();
    void ShowSenderNodeInfo();
    bool SubjectListKeyDown(QKeyEvent* event);
    bool MessageViewKeyDown(QKeyEvent* event);
    bool AreaTreeKeyDown(QKeyEvent* event);
    /// The command letters, Latin or the Cyrillic letter on the same key; true when `ch` is one.
    bool CommandLetterPress(QChar ch);
    /// Runs a message command (see MessageCommand).
    void RunMessageCommand(MessageCommand command);
    /// Delete: asks as the profile and the message's sent bit require, removes the message
    /// from its base and the list, and shows the row that takes its place.
    void DeleteMessageClick();
    /// Copy and Move: the selected message stored in an area picked from the tree (Move then
    /// deletes the original); the open area is refreshed. Errors are shown.
    void CopyMessageClick();
    void MoveMessageClick();
    /// Write: the selected message as a framed text file (replaced or appended to).
    void WriteToFileClick();
    /// The writing commands: each prepares a message and opens a composer window for it.
    /// Edit takes the selected message out of its area for the composer, which stores it
    /// again when it is sent or closed.
    void NewMessageClick();
    void ReplyToSenderClick();
    void ReplyToRecipientClick();
    void ReplyToSenderInAreaClick();
    void ReplyToRecipientInAreaClick();
    void ForwardMessageClick();
    void EditMessageClick();

    // Desktop habits (MainWindowDesktop.cpp).
    /// The keys, Find, the Copy and Move items, the subject list's context menu, printing.
    void SetUpDesktop();
    /// Print and Attach (and Copy, Move, Find again) enabled exactly when they can work.
    void UpdateCommandStates();
    void FindInMessageClick();
    void FindAgainClick();
    /// "Print this message": the print dialog, then the header and text on its printer.
    void PrintMessageClick();
    /// Says in the status bar what a command did.
    void ReportDone(const QString& text);
    /// `what` ("%1" the subject, "%2" the area's tag) filled for a report.
    static QString MessageReport(const char* what, const std::string& subject, const Area& area);
    /// The message of the selected row, or null.
    Message* ShownMessage() const;

    /// The area whose base is open, or null.
    Area* OpenedArea() const { return OpenedArea_; }

    // Reading (MainWindowReading.cpp).
    /// "Next unread": the next unread row after the selected one; at the end of the area the
    /// first unread message of the next area with unread mail in tree order. Says so in the
    /// status bar when nothing is unread.
    void NextUnreadClick();
    /// "Mark area read": nothing of the open area is unread any more.
    void MarkAreaReadClick();
    /// "Mark all read": nothing of any area of the tree is unread any more.
    void MarkAllReadClick();
    /// "Threads" and "Threads by subject": the subject list in threads or not.
    void ThreadsClick();
    /// "Search...": the search window (one for the window, not modal).
    void SearchClick();
    /// Shows message `index` (base position) of `area`, opening the area first.
    void ShowMessageOf(Area* area, int index);
    /// New mail in `areas`: closed areas are rescanned, the open one is refreshed keeping the
    /// selected message; the tree shows the new counts.
    void BasesChanged(const std::vector<Area*>& reported);
    /// The watching of the bases follows the tree and the settings.
    void UpdateBaseWatching();
    /// The next area after the open one (wrapping) that has unread mail, else the next area
    /// in tree order; null when the tree holds no other area.
    AreaNode* NextAreaNode() const;
    /// Opens the area of `node` and shows its first unread message (in base order), or what
    /// opening shows when none is unread.
    void OpenAreaAtFirstUnread(AreaNode* node);

    QAction* nextUnreadAction = nullptr;
    QAction* markAreaReadAction = nullptr;
    QAction* markAllReadAction = nullptr;
    QAction* threadsAction = nullptr;
    QAction* threadsBySubjectAction = nullptr;
    QAction* searchAction = nullptr;
    QMenu* readMenu = nullptr;
    BaseWatcher* baseWatcher = nullptr;
    SearchWindow* searchWindow = nullptr;

    // Panes and controls.
    QWidget* upperPane;
    QWidget* listPane;
    QSplitter* messageSplitter;
    QSplitter* treeSplitter;
    AreaTreeView* areaTree;
    QWidget* navigationDock;
    QToolBar* navigationToolbar;
    QToolBar* hiddenInfoToolbar;
    SubjectList* subjectList;
    QToolBar* informationToolbar;
    MessageHeaderView* messageHeader;
    MessageEditor* messageView;
    QLabel* statusClock;
    QLabel* statusUser;
    QLabel* statusArea;
    QTimer* clockTimer;
    QSystemTrayIcon* trayIcon;

    QToolButton* newMessageButton;
    QToolButton* replyButton;
    QToolButton* forwardButton;
    QToolButton* writeToFileButton;
    QToolButton* attachFileButton;
    QToolButton* printButton;
    QToolButton* deleteMessageButton;
    QToolButton* previousMessageButton;
    QToolButton* nextMessageButton;
    QToolButton* hiddenInfoButton;

    QMenu* messagesMenu;
    QMenu* replyMenu;
    QMenu* forwardMenu;
    QMenu* treeMenu;
    QAction* attachFileAction;
    QAction* exitAction;
    QAction* navigationToolbarAction;
    QAction* informationToolbarAction;
    QAction* hiddenInfoAction;
    QAction* treeZoomAction;
    QAction* listZoomAction;
    QAction* expandTreeAction;
    QAction* fullScreenAction;
    /// The View menu's "Charset" (also in the message view's context menu).
    QMenu* charsetMenu;
    QActionGroup* charsetGroup;
    QAction* newMessageAction;
    QAction* deleteMessageAction;
    QAction* editMessageAction;
    QAction* writeToFileAction;
    QAction* printMessageAction;
    QAction* selectUserAction;
    QAction* rescanBasesAction;
    QAction* resetScannedAction;
    QAction* generalSetupAction;
    QAction* addressBookAction;
    QAction* aboutAction;
    QAction* findAction = nullptr;
    QAction* findAgainAction = nullptr;
    QAction* copyToAreaAction = nullptr;
    QAction* moveToAreaAction = nullptr;
    QMenu* subjectMenu = nullptr;
    QAction* addFolderAction;
    QAction* deleteFolderAction;

    QString ClockText;
    int F2Count = 0;
    bool WasFullScreen = false;
    int ZoomMode = 0;
    float TreeWidthRatio = 0;
    float PanelHeightRatio = 0;

signals:
    void MessageCommandRequested(MessageCommand command);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    /// Tab and Shift+Tab: the next (previous) pane.
    bool focusNextPrevChild(bool next) override;

private:
    FileAttachDialog* fileAttachDialog_ = nullptr; ///< made on first use, owned as a child
    void BuildPanes();
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    void ConnectSignals();
    void EnableMessageControls(bool enabled);
    void CopyOrMoveMessage(bool move);
    void WriteReply(ReplyKind kind);
    void ShowComposer(std::unique_ptr<Message> message, const std::string& captionPrefix,
                      bool editMode,
                      std::unique_ptr<Composer::TemplateChoice> textTemplate = nullptr,
                      const Draft* draft = nullptr);
    /// With a draft kept for `area`: asks whether to go on with it (the newest) and, on Yes,
    /// opens it in a composer instead of `prepared`'s new text; true then.
    bool OfferDraft(Area& area, PreparedMessage& prepared);
    void CloseOpenArea();
    void OpenAreaNode(AreaNode* node);
    void ZoomLayout(int mode);
    void SetTreeWidth(int width);
    void SetPanelHeight(int height);
    void HideViewCaret();
    /// Focuses the next (or previous) visible pane of tree, subject list and message view.
    void FocusNextPane(bool forward);
    void SetToggle(QAction* action, bool on);
    void AskGotoNextArea();
    /// Makes the reading commands, the watcher and the search window's hooks.
    void BuildReadingCommands();
    void RestoreFromTray();
    void SavePlacement();
    void RestorePlacement();
    /// The end of an accepted close: the open area closed, the placement saved.
    void FinishClose();

    Area* OpenedArea_ = nullptr;
    /// The message shown last and its row: the pointer is only compared with the message
    /// the row holds now, never followed (the message may be gone).
    const Message* ShownMessage_ = nullptr;
    int ShownRow_ = -1;
    bool Opening_ = false;
    bool Activating_ = false;
    bool PlacementRestored_ = false;
    bool Destroyed_ = false;
    bool Closed_ = false;
    Qt::WindowStates PreTrayState_ = Qt::WindowNoState;
    /// The panes' shares stored at the last end (0: none stored).
    double TreeShare_ = 0;
    double ListShare_ = 0;
};
