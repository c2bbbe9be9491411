/*
 * Builds the main window from panes, toolbar, menus and status bar, then drives it from start-up
 * to the final save of the configuration. The Build methods create the widgets and copy their
 * pointers into members, ConnectSignals ties these to the handlers, and StartUp loads the
 * configuration and may pick a profile from the command line. Without a profile, showing or
 * activating the window queues the profile question. The zoom and full-screen handlers share
 * ZoomMode, the two stored ratios and the hidden state of upperPane, which SavePlacement also
 * reads. On closing, the open area and the placement are dealt with first; the destructor saves
 * and frees the configuration.
 */
#include "config/AreaBase.h"
#include "ui/MainWindow.h"

#include <cmath>
#include <exception>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "config/HomeLock.h"
#include "model/MessageBase.h"
#include "model/TextUtils.h"
#include "ui/AreaTreeView.h"
#include "ui/ShadowGroupBox.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/MessageLineStyler.h"
#include "ui/MainMenu.h"
#include "ui/MessageHeaderView.h"
#include "ui/NavigationDock.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"
#include "ui/ProfileSelector.h"
#include "ui/WindowPlacement.h"

namespace {

// The design sizes serve as ratios and as lower limits: the tree starts at 265/723 of the width,
// and a first start asks for at least 723 by 534 plus the menu and status bars.
constexpr int kDesignWidth = 723;
constexpr int kDesignHeight = 534;
constexpr int kDesignTreeWidth = 265;
constexpr int kDesignPanelHeight = 137;
constexpr int kSplitterWidth = 3;
// In milliseconds, so the clock is at most about a tenth of a second behind when the timer runs on
// time.
constexpr int kClockInterval = 100;
const char* const kPlacementFile = "runel.ini";
const char* const kPlacementSection = "MainFormPlace";

// Literals are read as UTF-8 whatever the locale, which the long dash in the window title depends
// on.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// "runel.ini" in the home. The home is a file-system path in the locale's bytes, not text of
// the configuration.
QString PlacementFile() {
    return QFile::decodeName(QByteArray::fromStdString(HomeFile(kPlacementFile)));
}

} // namespace

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setObjectName(Q("mainWindow"));
    setWindowIcon(ProgramIcon());
    // The order matters: BuildToolbars takes its buttons from the dock BuildPanes made, BuildMenus
    // hands on the reply and forward menus BuildToolbars fetched, and ConnectSignals uses pointers
    // set by all of them.
    BuildPanes();
    BuildToolbars();
    BuildMenus();
    BuildStatusBar();
    ConnectSignals();
    SetUpDesktop();
    BuildReadingCommands();
    // StartUp disables the print button and fills the caption, so it needs the finished widgets;
    // the command states are worked out last, when a profile from the command line is already in
    // place.
    StartUp(arguments);
    UpdateCommandStates();
}

// After a normal close FinishClose has already closed the area, so CloseOpenArea runs a second
// time here and must cope with nothing being open. The save must come before FreeConfig, which
// releases the data it writes. The message boxes of the save need a living QApplication, so the
// window has to be destroyed before it.
MainWindow::~MainWindow() {
    // The panes let go of the messages and the tree before the configuration
    // that owns them is released.
    CloseOpenArea();
    areaTree->SetTree(nullptr);
    SaveConfigAtExit();
    FreeConfig();
}

// There are three outcomes. With the file unchanged on disk everything is saved; with the file
// changed but nothing changed in memory only the address book is written; with both changed the
// user decides, and No again writes only the address book.
void MainWindow::SaveConfigAtExit() {
    // This runs inside the destructor, where an escaping exception would end the program at once;
    // taking the lock is inside the try block for the same reason. The lock is held until the
    // block ends, also while the question is on the screen.
    try {
        // Under the home's lock nobody changes the file between the look at it and the write.
        HomeLock lock;
        bool save = !ConfigFileChangedOnDisk();
        // Another program (runel-cli, a second window program) wrote the file: its changes
        // stay unless this run has changes of its own and the user prefers them.
        if (!save && ConfigChangedInMemory())
            save = QMessageBox::question(
                       nullptr, Q("Confirm"),
                       Q("The configuration was changed by another program while Runel was "
                         "running.\nSave the changes made here over it? (No keeps the other "
                         "program's changes.)"),
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (save)
            SaveConfig();
        else // the address book is the window's alone (the tool never changes it)
            WriteFileAtomically(HomeFile(kAddressBookName), EncodeAddressBook());
    } catch (const std::exception& e) {
        // The program ends all the same, but the user learns that the changes of this run
        // (profiles, areas, folders) are not on disk.
        QMessageBox::critical(nullptr, Q("Error"),
                              Q("The configuration could not be saved:\n") +
                                  Utf8ToQString(e.what()),
                              QMessageBox::Ok);
    }
}

// ---------------------------------------------------------------------------------------
// Building the window

void MainWindow::BuildPanes() {
    // Widgets are created without a parent and get one when a layout or splitter takes them in;
    // setCentralWidget then makes the whole tree of panes belong to the window.
    areaTree = new AreaTreeView;
    areaTree->setObjectName(Q("areaTree"));
    areaTree->setMinimumWidth(0);

    navigationDock = new NavigationDock;
    subjectList = new SubjectList;
    subjectList->setObjectName(Q("subjectList"));
    listPane = new QWidget;
    listPane->setObjectName(Q("listPane"));
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(navigationDock);
    listLayout->addWidget(subjectList, 1);

    treeSplitter = new ProportionalSplitter(Qt::Horizontal);
    treeSplitter->setObjectName(Q("treeSplitter"));
    treeSplitter->setHandleWidth(kSplitterWidth);
    treeSplitter->setChildrenCollapsible(false);
    treeSplitter->addWidget(areaTree);
    treeSplitter->addWidget(listPane);
    // The list side has the stretch factor, so by the splitter's own rules extra width goes there
    // before the tree.
    treeSplitter->setStretchFactor(1, 1);

    // The tree and the list sit together in one pane so that full screen can hide both with a
    // single call; its hidden state is also the only record that full screen is on.
    upperPane = new QWidget;
    upperPane->setObjectName(Q("upperPane"));
    auto* upperLayout = new QVBoxLayout(upperPane);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(treeSplitter);

    informationToolbar = new QToolBar(Q("Message information"));
    informationToolbar->setObjectName(Q("informationToolbar"));
    informationToolbar->setMovable(false);
    messageHeader = new MessageHeaderView;
    informationToolbar->addWidget(messageHeader);
    messageView = new MessageEditor;
    messageView->setObjectName(Q("messageView"));
    messageView->setReadOnly(true);
    messageView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    messageView->SetStyler(new MessageLineStyler);
    messageView->SetBackColor(Qt::white);
    messageView->SetCaretHidden(true);
    // Control lines read "@MSGID: ...": what a font draws for the byte 0x01 tells nothing.
    messageView->SetControlMark(u'@');
    auto* messagePane = new QWidget;
    messagePane->setObjectName(Q("messagePane"));
    auto* messageLayout = new QVBoxLayout(messagePane);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(0);
    messageLayout->addWidget(informationToolbar);
    messageLayout->addWidget(messageView, 1);

    messageSplitter = new ProportionalSplitter(Qt::Vertical);
    messageSplitter->setObjectName(Q("messageSplitter"));
    messageSplitter->setHandleWidth(kSplitterWidth);
    messageSplitter->setChildrenCollapsible(false);
    messageSplitter->addWidget(upperPane);
    messageSplitter->addWidget(messagePane);
    messageSplitter->setStretchFactor(1, 1);
    setCentralWidget(messageSplitter);

    // The timer is only prepared here; StartUp starts it once the status bar with the clock label
    // exists.
    clockTimer = new QTimer(this);
    clockTimer->setInterval(kClockInterval);
    trayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    trayIcon->setToolTip(Q("Runel"));
}

// Creates nothing: it copies the dock's pointers into the window's members, so the other methods
// can use the buttons without going through the dock.
void MainWindow::BuildToolbars() {
    auto* dock = static_cast<NavigationDock*>(navigationDock);
    navigationToolbar = dock->navigationToolbar;
    hiddenInfoToolbar = dock->hiddenInfoToolbar;
    newMessageButton = dock->newMessageButton;
    replyButton = dock->replyButton;
    forwardButton = dock->forwardButton;
    writeToFileButton = dock->writeToFileButton;
    attachFileButton = dock->attachFileButton;
    printButton = dock->printButton;
    deleteMessageButton = dock->deleteMessageButton;
    previousMessageButton = dock->previousMessageButton;
    nextMessageButton = dock->nextMessageButton;
    hiddenInfoButton = dock->hiddenInfoButton;
    replyMenu = dock->replyMenu;
    forwardMenu = dock->forwardMenu;
    connect(dock, &NavigationDock::CloseClicked, this, &MainWindow::NavigationToolbarClose);
}

void MainWindow::BuildMenus() {
    auto* menu = new MainMenu(replyMenu, forwardMenu);
    // The window takes ownership of the menu bar here, which also lets findChild in ConnectSignals
    // reach its items by object name.
    setMenuBar(menu);
    attachFileAction = menu->attachFileAction;
    exitAction = menu->exitAction;
    navigationToolbarAction = menu->navigationToolbarAction;
    informationToolbarAction = menu->informationToolbarAction;
    hiddenInfoAction = menu->hiddenInfoAction;
    treeZoomAction = menu->treeZoomAction;
    listZoomAction = menu->listZoomAction;
    expandTreeAction = menu->expandTreeAction;
    fullScreenAction = menu->fullScreenAction;
    charsetMenu = menu->charsetMenu;
    charsetGroup = menu->charsetGroup;
    connect(menu, &MainMenu::CharsetChosen, this, &MainWindow::ChooseMessageCharset);
    messagesMenu = menu->messagesMenu;
    newMessageAction = menu->newMessageAction;
    deleteMessageAction = menu->deleteMessageAction;
    editMessageAction = menu->editMessageAction;
    writeToFileAction = menu->writeToFileAction;
    printMessageAction = menu->printMessageAction;
    selectUserAction = menu->selectUserAction;
    rescanBasesAction = menu->rescanBasesAction;
    resetScannedAction = menu->resetScannedAction;
    generalSetupAction = menu->generalSetupAction;
    addressBookAction = menu->addressBookAction;
    aboutAction = menu->aboutAction;
    connect(menu, &MainMenu::CommandChosen, this, &MainWindow::RunMessageCommand);

    // Each action goes into the tree's menu and onto the tree itself. The second makes its key
    // work without the menu being open, and the context limits the key to the tree and its
    // children, so Ctrl+A keeps its usual meaning in the message text.
    auto item = [this](const char* name, const char* caption, const char* key) {
        QAction* a = treeMenu->addAction(Q(caption));
        a->setObjectName(Q(name));
        a->setShortcut(QKeySequence(Q(key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        areaTree->addAction(a);
        return a;
    };
    // The menu must exist before the first call of the item helper, which reads the member when it
    // is called.
    treeMenu = new QMenu(this);
    treeMenu->setObjectName(Q("treeMenu"));
    addFolderAction = item("addFolderAction", "Add folder", "Ctrl+A");
    deleteFolderAction = item("deleteFolderAction", "Delete folder", "Ctrl+D");
    areaTree->setContextMenuPolicy(Qt::CustomContextMenu);
}

void MainWindow::BuildStatusBar() {
    // Makes one sunken label and appends it to the status bar, so the order of the calls below is
    // the order from left to right.
    auto panel = [this](const char* name, int width) {
        auto* l = new QLabel;
        l->setObjectName(Q(name));
        l->setMinimumWidth(width);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(l);
        return l;
    };
    statusBar()->setObjectName(Q("statusBar"));
    statusClock = panel("statusClock", 60);
    statusClock->setAlignment(Qt::AlignCenter);
    statusUser = panel("statusUser", 100);
    statusArea = panel("statusArea", 100);
}

// Menu items are connected through triggered, not toggled: it fires when the user picks the item
// or trigger() is called, but not when code merely changes the tick, so setting a tick from a
// handler does not call the handler again.
void MainWindow::ConnectSignals() {
    connect(clockTimer, &QTimer::timeout, this, &MainWindow::UpdateClock);
    connect(exitAction, &QAction::triggered, this, &MainWindow::ExitClick);
    connect(navigationToolbarAction, &QAction::triggered, this,
            &MainWindow::NavigationToolbarClick);
    connect(informationToolbarAction, &QAction::triggered, this,
            &MainWindow::InformationToolbarClick);
    connect(hiddenInfoAction, &QAction::triggered, this, &MainWindow::HiddenInfoClick);
    connect(treeZoomAction, &QAction::triggered, this, &MainWindow::TreeZoomClick);
    connect(listZoomAction, &QAction::triggered, this, &MainWindow::ListZoomClick);
    connect(expandTreeAction, &QAction::triggered, this, &MainWindow::ExpandTreeClick);
    connect(fullScreenAction, &QAction::triggered, this, &MainWindow::FullScreenClick);
    connect(selectUserAction, &QAction::triggered, this, &MainWindow::SelectUserClick);
    connect(rescanBasesAction, &QAction::triggered, this, &MainWindow::RescanBasesClick);
    connect(resetScannedAction, &QAction::triggered, this, &MainWindow::ResetScannedClick);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::AboutClick);
    addressBookAction->setEnabled(true);
    connect(addressBookAction, &QAction::triggered, this, &MainWindow::AddressBookClick);
    connect(generalSetupAction, &QAction::triggered, this, &MainWindow::GeneralSetupClick);
    connect(attachFileAction, &QAction::triggered, this, &MainWindow::AttachFileClick);
    connect(attachFileButton, &QToolButton::clicked, this, &MainWindow::AttachFileClick);
    connect(messageHeader->copySenderButton, &QToolButton::clicked, this,
            &MainWindow::CopySenderClick);
    connect(messageHeader->copyRecipientButton, &QToolButton::clicked, this,
            &MainWindow::CopyRecipientClick);
    connect(addFolderAction, &QAction::triggered, this, &MainWindow::AddFolderClick);
    connect(deleteFolderAction, &QAction::triggered, this, &MainWindow::DeleteFolderClick);
    // The button triggers the menu item instead of calling the handler, so the item's tick changes
    // first and both ways run the same code.
    connect(hiddenInfoButton, &QToolButton::clicked, hiddenInfoAction, &QAction::trigger);
    connect(previousMessageButton, &QToolButton::clicked, this, &MainWindow::PreviousMessageClick);
    connect(nextMessageButton, &QToolButton::clicked, this, &MainWindow::NextMessageClick);
    connect(newMessageButton, &QToolButton::clicked, this,
            [this] { RunMessageCommand(MessageCommand::New); });
    connect(deleteMessageButton, &QToolButton::clicked, this,
            [this] { RunMessageCommand(MessageCommand::Delete); });
    connect(writeToFileButton, &QToolButton::clicked, this,
            [this] { RunMessageCommand(MessageCommand::Write); });
    // Delete, Write, Copy and Move act on the bases and files directly.
    deleteMessageAction->setEnabled(true);
    writeToFileAction->setEnabled(true);
    // These items have no member pointer and are looked up by object name. A name that no longer
    // matches gives null and is skipped silently, leaving that item as it was, so names changed in
    // the menu must be changed here too.
    for (const char* name : {"copyMessageAction", "moveMessageAction", "copyMessageDropDownAction",
                             "moveMessageDropDownAction"})
        if (QAction* a = findChild<QAction*>(Q(name)))
            a->setEnabled(true);
    // The writing commands open composer windows.
    newMessageAction->setEnabled(true);
    editMessageAction->setEnabled(true);
    for (const char* name :
         {"replyToSenderAction", "replyToRecipientAction", "replyToSenderInAreaAction",
          "replyToRecipientInAreaAction", "forwardMessageAction", "replyToSenderDropDownAction",
          "replyToRecipientDropDownAction", "replyToSenderInAreaDropDownAction",
          "replyToRecipientInAreaDropDownAction", "forwardMessageDropDownAction"})
        if (QAction* a = findChild<QAction*>(Q(name)))
            a->setEnabled(true);

    connect(areaTree, &AreaTreeView::CurrentNodeLeaving, this, &MainWindow::TreeNodeLeaving);
    connect(areaTree, &AreaTreeView::CurrentNodeChanged, this, &MainWindow::TreeNodeChanged);
    // The menu is prepared before it opens. Since popup returns at once, the work for its end
    // hangs on aboutToHide below and cannot simply follow the call.
    connect(areaTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        TreeMenuAboutToShow();
        treeMenu->popup(areaTree->viewport()->mapToGlobal(pos));
    });
    connect(treeMenu, &QMenu::aboutToHide, this, &MainWindow::TreeMenuHidden);
    connect(areaTree->Model(), &AreaTreeModel::NodeRenamed, this, [this](AreaNode* node) {
        SetAreaCaption(node);
        areaTree->viewport()->update();
    });
    areaTree->OnKeyDown = [this](QKeyEvent* e) { return AreaTreeKeyDown(e); };

    // Tab, Shift+Tab and F6 go from pane to pane; the panes' own Tab handling (walking the
    // items of the tree and the list, which opened every area on the way) is off.
    areaTree->setTabKeyNavigation(false);
    subjectList->setTabKeyNavigation(false);
    messageView->setTabChangesFocus(true);
    // Window-wide actions without a menu entry; adding them to the window is what makes their keys
    // work. Tab itself arrives through focusNextPrevChild.
    auto paneKey = [this](const char* name, const char* key, bool forward) {
        auto* a = new QAction(this);
        a->setObjectName(Q(name));
        a->setShortcut(QKeySequence(Q(key)));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, forward] { FocusNextPane(forward); });
    };
    paneKey("nextPaneAction", "F6", true);
    paneKey("previousPaneAction", "Shift+F6", false);

    // While Opening_ is set, changes of the selection do not show a message, so selections made
    // during that time cause no extra reading.
    connect(subjectList, &SubjectList::SelectionChanged, this, [this] {
        if (!Opening_)
            ShowSelectedMessage();
    });
    connect(subjectList, &SubjectList::DoubleClicked, this, &MainWindow::ListZoomClick);
    subjectList->OnKeyDown = [this](QKeyEvent* e) { return SubjectListKeyDown(e); };
    subjectList->OnKeyPress = [this](QChar ch) { return CommandLetterPress(ch); };

    messageView->OnKeyDown = [this](QKeyEvent* e) { return MessageViewKeyDown(e); };
    // The view's context menu: the editor's own items and the Charset menu.
    messageView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The editor hands over a new menu that the caller must delete. As popup does not wait, the
    // menu deletes itself on closing; the Charset submenu is only lent to it, since addMenu takes
    // no ownership, and stays usable in the menu bar.
    connect(messageView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = messageView->createStandardContextMenu(pos);
        menu->setObjectName(Q("messageViewMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        menu->addMenu(charsetMenu);
        menu->popup(messageView->viewport()->mapToGlobal(pos));
    });
    messageView->OnKeyPress = [this](QChar ch) { return CommandLetterPress(ch); };
    // The caret is hidden once the focus has settled, as the view reads like a page.
    messageView->OnFocusIn = [this] {
        QMetaObject::invokeMethod(this, &MainWindow::HideViewCaret, Qt::QueuedConnection);
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            QMetaObject::invokeMethod(this, &MainWindow::HideViewCaret, Qt::QueuedConnection);
    });

    messageHeader->OnKeyPress = [this](QChar ch) { return CommandLetterPress(ch); };
    messageHeader->OnNodeInfo = [this] { ShowSenderNodeInfo(); };

    // Only a click or double click brings the window back; other reasons, such as a request for a
    // context menu, are ignored.
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    RestoreFromTray();
            });
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void MainWindow::StartUp(const QStringList& arguments) {
    ResetConfig();
    try {
        LoadConfig();
    } catch (const std::exception&) {
        // An unreadable configuration (kept aside by LoadConfig, which leaves it empty): start
        // empty; SelectUser then insists on a first profile. Resetting here would also empty
        // the address book that LoadConfig read, and the save at the end would write it so.
    }
    SetAreaCaption(nullptr);
    ClearMessageHeader();
    // This call also enables the print button, so the next line has to come after it.
    EnableMessageControls(true);
    printButton->setEnabled(false);
    // Entry 0 is the program itself. Options are read after LoadConfig because they are matched
    // against the loaded profiles; if several name existing profiles, the last one wins.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(u'-'))
            ParseUserOption(arguments[i]);
    RestorePlacement();
    clockTimer->start();
    UpdateClock();
}

// Accepts -U or -u followed by a profile number, with spaces allowed around the number: "-U12" and
// "-u 12" as one argument both give 12. A missing or malformed number, or one that no profile has,
// leaves the current profile alone.
void MainWindow::ParseUserOption(const QString& argument) {
    if (!argument.left(2).startsWith(Q("-U"), Qt::CaseInsensitive) || argument.size() < 2)
        return;
    bool ok = false;
    const int number = argument.mid(2).trimmed().toInt(&ok, 10);
    if (!ok)
        return;
    for (const auto& user : Users) {
        if (user->UserId == number) {
            // The open area is closed while its own profile is still current. CurrentUser only
            // points at the entry; the Users list keeps owning it.
            CloseOpenArea();
            CurrentUser = user.get();
            LoadUserTree();
            return;
        }
    }
}

// Both the first showing and an activation may queue this call. Activating_ turns away a second
// call that arrives while the dialog runs its own event loop, and CurrentUser one that arrives
// after a choice.
void MainWindow::AskForProfile() {
    // A modal dialog shown from here reactivates this window when it closes; the profile
    // question is asked once at a time.
    if (Activating_ || CurrentUser)
        return;
    Activating_ = true;
    const bool selected = SelectUser(this);
    Activating_ = false;
    // The program does not go on without a profile: cancelling closes the window, by the same path
    // as any other close.
    if (!selected || !CurrentUser) {
        close();
        return;
    }
    LoadUserTree();
}

bool MainWindow::event(QEvent* e) {
    // Queued, so that the modal dialog opens after this activation event has been fully handled
    // and not from within it.
    if (e->type() == QEvent::WindowActivate && !CurrentUser && !Activating_)
        QMetaObject::invokeMethod(this, &MainWindow::AskForProfile, Qt::QueuedConnection);
    return QMainWindow::event(e);
}

// Qt passes a child's Tab or Shift+Tab up to its window, so this one override serves all the
// panes. Returning true tells Qt the focus has been dealt with, even if no pane could take it.
bool MainWindow::focusNextPrevChild(bool next) {
    FocusNextPane(next);
    return true;
}

void MainWindow::FocusNextPane(bool forward) {
    QWidget* panes[] = {areaTree, subjectList, messageView};
    constexpr int count = 3;
    int at = -1;
    // Walks up from the focused widget, since the focus may be on a child of a pane and not on the
    // pane itself.
    for (QWidget* w = QApplication::focusWidget(); w && at < 0; w = w->parentWidget())
        for (int i = 0; i < count; ++i)
            if (w == panes[i])
                at = i;
    // From outside the panes (a header field, a toolbar) Tab starts at the first pane and
    // Shift+Tab at the last.
    if (at < 0)
        at = forward ? count - 1 : 0;
    // Tries each pane once, in a circle, and ends with the one it began at. Going back from the
    // tree (0), step 1 gives (0 + 3 - 1) % 3 = 2, the message view; adding count keeps the index
    // from going negative.
    for (int step = 1; step <= count; ++step) {
        QWidget* w = panes[(at + (forward ? step : count - step)) % count];
        // Full screen hides the tree and the list.
        if (w->isVisible() && w->isEnabled()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Every composer is asked to close; one that stays keeps the program running.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->inherits("Composer") && w->isVisible())
            w->close();
    // A second pass, after all have been asked, finds the ones that refused. Nothing of this
    // window has been closed or saved yet, so ignoring the event leaves it fully working.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->inherits("Composer") && w->isVisible()) {
            e->ignore();
            return;
        }
    FinishClose();
    e->accept();
}

// Closed_ records that this has run, so that CloseForQuit does not repeat it when the window was
// already closed before the program quits.
void MainWindow::FinishClose() {
    CloseOpenArea();
    SavePlacement();
    trayIcon->hide();
    Closed_ = true;
}

void MainWindow::CloseForQuit() {
    if (!Closed_)
        FinishClose();
}

// Stores the reading position and the placement without closing anything, so the session can go on
// afterwards. A failed write of the position does not keep the placement from being saved.
void MainWindow::SaveSessionState() {
    if (OpenedArea_) {
        if (MessageBase* base = GetBase(*OpenedArea_)) {
            try {
                base->WriteLastRead();
            } catch (const std::exception&) {
                // Closing the area later reports what is wrong with it.
            }
        }
    }
    SavePlacement();
}

void MainWindow::RestorePlacement() {
    QSettings ini(PlacementFile(), QSettings::IniFormat);
    ini.beginGroup(Q(kPlacementSection));
    const QByteArray geometry = ini.value(Q("Geometry")).toByteArray();
    const QByteArray state = ini.value(Q("State")).toByteArray();
    subjectList->RestoreColumns(ini);
    ini.endGroup();
    // The splitters have no final sizes yet, so the shares are only remembered for showEvent. A
    // missing key reads as 0, which showEvent takes as no stored share.
    TreeShare_ = ini.value(Q(kPlacementSection) + Q("/TreeShare")).toDouble();
    ListShare_ = ini.value(Q(kPlacementSection) + Q("/ListShare")).toDouble();
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        restoreState(state);
        KeepInsideScreen(this);
        return;
    }
    // The first start takes a good share of the screen (the design's size would be a stamp
    // on today's screens), centred.
    const QRect available = UsableArea(this);
    // The design height covers the panes only, so the bars are added: with bars of 24 and 22
    // pixels the least height is 534 + 46 = 580. The limit to the screen is applied last and wins
    // on a small one.
    const int extra = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    QSize size = FirstStartSize(available);
    size = size.expandedTo(QSize(kDesignWidth, kDesignHeight + extra)).boundedTo(available.size());
    resize(size);
    CenterOnScreen(this, screen() ? screen() : QGuiApplication::primaryScreen());
    KeepInsideScreen(this);
}

// If the home cannot be made ready, the placement is quietly not saved; closing goes on.
void MainWindow::SavePlacement() {
    try {
        EnsureRunelHome();
    } catch (const std::exception&) {
        return;
    }
    QSettings ini(PlacementFile(), QSettings::IniFormat);
    ini.beginGroup(Q(kPlacementSection));
    ini.setValue(Q("Geometry"), saveGeometry());
    ini.setValue(Q("State"), saveState());
    // The panes' shares of the normal layout (a zoom layout keeps the ones it left).
    const auto* tree = static_cast<const ProportionalSplitter*>(treeSplitter);
    const auto* panes = static_cast<const ProportionalSplitter*>(messageSplitter);
    // With a zoom on, the splitters show the zoom's sizes, so the ratios stored on entering it are
    // written instead. In full screen neither share is written and the values already in the file
    // stay.
    const double treeShare = ZoomMode == 0 ? tree->FirstShare() : TreeWidthRatio;
    const double listShare = ZoomMode == 0 ? panes->FirstShare() : PanelHeightRatio;
    if (treeShare > 0 && !upperPane->isHidden())
        ini.setValue(Q("TreeShare"), treeShare);
    if (listShare > 0 && !upperPane->isHidden())
        ini.setValue(Q("ListShare"), listShare);
    subjectList->SaveColumns(ini);
    ini.endGroup();
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (PlacementRestored_)
        return;
    // The rest happens once only: when the window comes back from the tray, the user's present
    // pane sizes must not be reset.
    PlacementRestored_ = true;
    // The first showing does what the first activation does: a desktop that does not
    // activate new windows (or a bare X server) would otherwise show an empty tree until the
    // window is clicked.
    if (!CurrentUser && !Activating_)
        QMetaObject::invokeMethod(this, &MainWindow::AskForProfile, Qt::QueuedConnection);
    KeepInsideScreen(this);
    // The panes start in the proportions they had at the last end, else in the design's
    // proportions, with the list given two fifths of the height (more than the design's 137
    // of 534 pixels: a reader wants to see a good part of the area at once).
    const QSize client = centralWidget()->size();
    auto* tree = static_cast<ProportionalSplitter*>(treeSplitter);
    auto* panes = static_cast<ProportionalSplitter*>(messageSplitter);
    // A share of exactly 0 or 1 would leave one side no room and counts as not stored. In the
    // fallback the multiplication comes first, as 265 / 723 alone is 0 in integers; a width of
    // 1446 gives 530.
    if (TreeShare_ > 0 && TreeShare_ < 1)
        tree->SetFirstShare(TreeShare_);
    else
        SetTreeWidth(client.width() * kDesignTreeWidth / kDesignWidth);
    // Two fifths of 800 pixels give 320; at a height of 300 the result would be 120, so the
    // design's 137 is used.
    if (ListShare_ > 0 && ListShare_ < 1)
        panes->SetFirstShare(ListShare_);
    else
        SetPanelHeight(std::max(kDesignPanelHeight, client.height() * 2 / 5));
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Coming back from the tray the window takes the state it had (maximised or not).
    const Qt::WindowStates was = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    // Only a change from a state that was not minimised is remembered; a further change while
    // minimised would otherwise overwrite the state to return to.
    if (!(was & Qt::WindowMinimized))
        PreTrayState_ = was;
    // Minimised, the program lives in the tray (where the desktop has one).
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon->show();
        // Hiding waits for the event loop, so the window is not hidden in the middle of its own
        // state change. Without a tray it stays an ordinary minimised window that can be reached.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void MainWindow::RestoreFromTray() {
    // The state is set before show, so the window appears at once as it was, for example
    // maximised, and not minimised again.
    setWindowState(PreTrayState_ & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    trayIcon->hide();
}

void MainWindow::UpdateClock() {
    const QString text = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    // Many of the ten ticks a second give the text already shown; comparing first spares the label
    // needless repaints.
    if (text == ClockText)
        return;
    ClockText = text;
    statusClock->setText(text);
}

void MainWindow::HideViewCaret() {
    messageView->SetCaretHidden(true);
}

// ---------------------------------------------------------------------------------------
// Caption, toggles and layouts

void MainWindow::SetAreaCaption(const AreaNode* node) {
    // Anything that is not an area, including no node at all, gets the idle caption. Past this
    // point Echo is known to be set.
    if (!node || node->IsFolder || !node->Echo) {
        setWindowTitle(Q(kIdleCaption));
        return;
    }
    const Area& echo = *node->Echo;
    // "DEMO.TALK — Runel", as desktop programs name the document first; an area without a tag
    // goes by its name.
    const std::string& shown = echo.Tag.empty() ? echo.Name : echo.Tag;
    setWindowTitle(shown.empty()
                       ? Q(kIdleCaption)
                       : Utf8ToQString(ShortStr(shown)) + Q(" \u2014 ") + Q(kIdleCaption));
    statusArea->setText(Utf8ToQString(echo.Name));
}

void MainWindow::SetToggle(QAction* action, bool on) {
    SetMenuToggle(action, on);
}

void MainWindow::NavigationToolbarClick() {
    // The tick has already changed when triggered arrives, so isChecked is the new state; it is
    // set once more to bring the tick image in line.
    SetToggle(navigationToolbarAction, navigationToolbarAction->isChecked());
    navigationToolbar->setVisible(navigationToolbarAction->isChecked());
}

void MainWindow::NavigationToolbarClose() {
    navigationToolbar->hide();
    SetToggle(navigationToolbarAction, false);
}

void MainWindow::InformationToolbarClick() {
    SetToggle(informationToolbarAction, informationToolbarAction->isChecked());
    informationToolbar->setVisible(informationToolbarAction->isChecked());
}

// The two sizes always add up to the old total, so the splitter has nothing to share out itself.
// With 300 and 700 a request for 1200 is cut to 1000; minimum sizes of the panes may still correct
// the result.
void MainWindow::SetTreeWidth(int width) {
    const QList<int> sizes = treeSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    width = std::clamp(width, 0, total);
    treeSplitter->setSizes({width, total - width});
}

void MainWindow::SetPanelHeight(int height) {
    const QList<int> sizes = messageSplitter->sizes();
    int total = sizes.value(0) + sizes.value(1);
    // A panel that has just come back from full screen still reports no height.
    if (sizes.value(0) == 0)
        total = messageSplitter->height() - messageSplitter->handleWidth();
    height = std::clamp(height, 0, total);
    messageSplitter->setSizes({height, total - height});
}

// Mode 1 widens the tree, mode 2 the list, and 0 in ZoomMode is the normal layout. Asking for the
// mode that is already on ends it. With a client of 1000 by 800, mode 1 gives the tree 500 and
// mode 2 gives it 250; both give the upper pane 600.
void MainWindow::ZoomLayout(int mode) {
    const bool fullScreenWasOn = upperPane->isHidden();
    // Full screen is left first, as the sizes below mean nothing for a hidden pane; WasFullScreen
    // remembers it so that ending the zoom can go back to it.
    if (fullScreenWasOn)
        FullScreenClick();
    QWidget* client = centralWidget();
    if (ZoomMode == mode) {
        RestoreLayout();
        if (WasFullScreen && !upperPane->isHidden())
            FullScreenClick();
    } else {
        // Ratios are taken only when leaving the normal layout. Going straight from one zoom to
        // the other keeps them, or RestoreLayout would bring back a zoom's sizes.
        if (ZoomMode == 0 && client->width() > 0 && client->height() > 0) {
            TreeWidthRatio = static_cast<float>(areaTree->width()) / client->width();
            PanelHeightRatio = static_cast<float>(upperPane->height()) / client->height();
        }
        ZoomMode = mode;
        SetTreeWidth(mode == 1 ? client->width() / 2 : client->width() / 4);
        SetPanelHeight(client->height() * 3 / 4);
        if (mode == 1)
            areaTree->setFocus();
        else
            subjectList->setFocus();
        WasFullScreen = fullScreenWasOn;
    }
    // Set from ZoomMode at the end, so at most one of the two items is ticked whichever branch
    // ran.
    SetToggle(treeZoomAction, ZoomMode == 1);
    SetToggle(listZoomAction, ZoomMode == 2);
}

void MainWindow::TreeZoomClick() {
    ZoomLayout(1);
}

void MainWindow::ListZoomClick() {
    ZoomLayout(2);
}

// Uses the ratios ZoomLayout stored, so a window resized during the zoom gets the old proportions,
// not the old pixels: a tree share of 0.3 gives 300 at a width of 1000 and 360 at 1200.
void MainWindow::RestoreLayout() {
    ZoomMode = 0;
    const QWidget* client = centralWidget();
    // Rounded, not cut off: a float ratio may give slightly less than the whole number it came
    // from, and the pane would lose a pixel.
    SetTreeWidth(static_cast<int>(std::lround(client->width() * TreeWidthRatio)));
    SetPanelHeight(static_cast<int>(std::lround(client->height() * PanelHeightRatio)));
    messageView->setFocus();
    messageView->SetCaret(0, 0);
}

void MainWindow::FullScreenClick() {
    // isHidden tells whether the pane itself was hidden, whereas isVisible is also false while the
    // whole window is hidden or minimised and would turn the toggle the wrong way.
    upperPane->setVisible(upperPane->isHidden());
    const bool on = upperPane->isHidden();
    SetToggle(fullScreenAction, on);
    if (on) {
        showMaximized();
        messageView->setFocus();
    }
}

// Reply, forward, print and the rest are switched together, so a caller that wants one of them in
// another state must set it afterwards, as StartUp does with the print button.
void MainWindow::EnableMessageControls(bool enabled) {
    for (QToolButton* b : {replyButton, forwardButton, printButton, previousMessageButton,
                           nextMessageButton, writeToFileButton, deleteMessageButton})
        b->setEnabled(enabled);
    newMessageButton->setEnabled(enabled);
    messagesMenu->setEnabled(enabled);
    // The menu's action is its title in the menu bar, so it follows the menu's own state.
    messagesMenu->menuAction()->setEnabled(enabled);
}
