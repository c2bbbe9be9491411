// The main window and the program's start-up: the frame holding the area tree, the subject
// list, the message header and view, the menus, toolbars and status bar; the layout modes;
// the tray; start-up (configuration, "-U", the first profile) and shut-down.
#pragma once

#include <memory>
#include <string>

#include <QMainWindow>
#include <QStringList>

#include "config/Config.h"
#include "ui/MainMenu.h"
#include "ui/Composer.h"

class QAction;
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

/// Caption with no area or a folder selected.
inline constexpr const char* kIdleCaption = "Runel v0.15b forever";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// Creates the window and runs FormCreate with the program's arguments (the first one,
    /// the program name, is skipped like any argument that does not begin with "-").
    explicit MainWindow(const QStringList& arguments = QStringList(), QWidget* parent = nullptr);
    /// FormDestroy: closes the open area, saves the configuration (SaveConfigAtExit) and
    /// releases it.
    ~MainWindow() override;

    // Start-up and shut-down.
    void FormCreate(const QStringList& arguments);
    /// "-U" followed by a profile number (case ignored) makes that profile active and loads
    /// its tree; anything else is ignored.
    void ParseUserOption(const QString& argument);
    /// With no active profile: SelectUser, then LoadUserTree.
    void FormActivate();
    /// The application quits although the window was not closed (it was hidden in the tray,
    /// or the quit came from elsewhere): the steps of a close that ask nothing run now, the
    /// open area is closed (its last-read mark written) and the placement saved.
    void CloseForQuit();
    /// Writes what a close keeps, without closing: the open area's last-read mark and the
    /// window placement.
    void SaveSessionState();
    /// The window was closed (FormClose accepted).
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
    void EchoTreeChanging(AreaNode* node);
    void EchoTreeChange(AreaNode* node);
    void SubjListClick();
    void SubjListDblClick();
    void BackMSGClick();
    void NextMSGClick();
    void TreeView1Click();
    void FullScreenClick();
    void Hiddeninfo1Click();
    void MMNavigationClick();
    void TBNavigationClose();
    void MMInformationClick();
    void ExpandTreeClick();
    void Addfolder1Click();
    void Deletefolder1Click();
    /// The pop-up's "Delete folder" is enabled exactly for a selected folder while it is
    /// shown; its keys work whatever is selected.
    void TreePopupPopup();
    void TreePopupHide();
    void Rescanbases1Click();
    void ResetScaned1Click();
    void Selectuser1Click();
    void About1Click();
    void AddressBook1Click();
    /// The header's "Copy to address book" buttons: the selected message's sender
    /// (recipient) offered as a new address-book entry.
    void LBFAddrButtonClick();
    void LBTAddrButton1Click();
    void MenuExitClick();
    void ClockTimer();
    void LBFNameDblClick();
    bool SubjListKeyDown(QKeyEvent* event);
    bool MsgViewKeyDown(QKeyEvent* event);
    bool EchoTreeKeyDown(QKeyEvent* event);
    /// The command letters, compared as CP1251 bytes; true when `ch` is one.
    bool MsgViewKeyPress(QChar ch);
    /// Runs a message command (see MessageCommand).
    void RunMessageCommand(MessageCommand command);
    /// Delete: asks as the profile and the message's sent bit require, removes the message
    /// from its base and the list, and shows the row that takes its place.
    void DelMSGClick();
    /// Copy and Move: the selected message stored in an area picked from the tree (Move then
    /// deletes the original); the open area is refreshed. Errors are shown.
    void CopyMsgClick();
    void MoveMsgClick();
    /// Write: the selected message as a framed text file (replaced or appended to).
    void Write1Click();
    /// The writing commands: each prepares a message and opens a composer window for it.
    /// Edit takes the selected message out of its area for the composer, which stores it
    /// again when it is sent or closed.
    void NewMSGClick();
    void ReplyToSender1Click();
    void ReplyToRe1Click();
    void ReplytoSenderinArea1Click();
    void ReplytoRecipientArea1Click();
    void FrwdMsgClick();
    void EditF21Click();

    /// The area whose base is open, or null.
    Area* OpenedArea() const { return OpenEcho_; }

    // Panes and controls (names as the form's components).
    QWidget* Panel1;
    QWidget* Panel2;
    QSplitter* DCSplitter1;
    QSplitter* DCSplitter2;
    AreaTreeView* EchoTree;
    QWidget* NavigationDock;
    QToolBar* TBNavigation;
    QToolBar* TBHiddenInfo;
    SubjectList* SubjList;
    QToolBar* TBInformation;
    MessageHeaderView* Header;
    MessageEditor* MsgView;
    QLabel* StatusClock;
    QLabel* StatusUser;
    QLabel* StatusArea;
    QTimer* Clock;
    QSystemTrayIcon* FTNTray;

    QToolButton* NewMSG;
    QToolButton* ReplyMSG;
    QToolButton* ForwardMSG;
    QToolButton* WriteMSG;
    QToolButton* AttachFile;
    QToolButton* PrintMSG;
    QToolButton* DelMSG;
    QToolButton* BackMSG;
    QToolButton* NextMSG;
    QToolButton* ToolbarButton971;

    QMenu* Messages1;
    QMenu* ReplyMenu;
    QMenu* ForwardMenu;
    QMenu* TreePopup;
    QAction* Attachfile1;
    QAction* MenuExit;
    QAction* MMNavigation;
    QAction* MMInformation;
    QAction* Hiddeninfo1;
    QAction* TreeView1;
    QAction* SubjList1;
    QAction* ExpandTree;
    QAction* FullScreen;
    QAction* NewMessage1;
    QAction* Delete1;
    QAction* EditF21;
    QAction* Write1;
    QAction* Printthismessage1;
    QAction* Selectuser1;
    QAction* Rescanbases1;
    QAction* ResetScaned1;
    QAction* General1;
    QAction* AddressBook1;
    QAction* About1;
    QAction* Addfolder1;
    QAction* Deletefolder1;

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
                      std::unique_ptr<Composer::TemplateChoice> textTemplate = nullptr);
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
    void RestoreFromTray();
    void SavePlacement();
    void RestorePlacement();
    /// The end of an accepted close: the open area closed, the placement saved.
    void FinishClose();

    Area* OpenEcho_ = nullptr;
    bool Opening_ = false;
    bool Activating_ = false;
    bool PlacementRestored_ = false;
    bool Destroyed_ = false;
    bool Closed_ = false;
    Qt::WindowStates PreTrayState_ = Qt::WindowNoState;
};
