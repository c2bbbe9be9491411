#include "config/AreaBase.h"
#include "ui/MainWindow.h"

#include <cmath>
#include <exception>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "compose/Reply.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "config/HomeLock.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "model/TextUtils.h"
#include "ui/AboutDialog.h"
#include "ui/AddressBookWindow.h"
#include "ui/AreaTreeView.h"
#include "ui/ShadowGroupBox.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/MessageLineStyler.h"
#include "ui/MainMenu.h"
#include "ui/MessageHeaderView.h"
#include "ui/NavigationDock.h"
#include "ui/NodeInfoWindow.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"
#include "ui/ProfileSelector.h"
#include "ui/AreaPickerDialog.h"
#include "ui/Composer.h"

namespace {

constexpr int kDesignWidth = 723;
constexpr int kDesignHeight = 534;
constexpr int kDesignTreeWidth = 265;
constexpr int kDesignPanelHeight = 137;
constexpr int kSplitterWidth = 3;
constexpr int kViewWrapWidth = 80;
constexpr int kClockInterval = 100;
const char* const kPlacementFile = "runel.ini";
const char* const kPlacementSection = "MainFormPlace";
const char* const kNewFolderName = "New folder...rename me";

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

QStringList ToQLines(const StringList& lines) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        out << AnsiToQString(line);
    return out;
}

// Joins caption pieces as short strings: every step is cut to 255 characters.
std::string JoinShort(std::initializer_list<std::string> pieces) {
    std::string text;
    for (const std::string& piece : pieces)
        text = ShortStr(text + piece);
    return text;
}

bool NoModifiers(const QKeyEvent* e) {
    return (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

// "runel.ini" in the home. The home is a file-system path in the locale's bytes, not text of
// the configuration.
QString PlacementFile() {
    return QFile::decodeName(QByteArray::fromStdString(HomeFile(kPlacementFile)));
}

void ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, Q("Error"), text, QMessageBox::Ok);
}

} // namespace

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setObjectName(Q("MainForm"));
    setWindowIcon(ProgramIcon());
    BuildPanes();
    BuildToolbars();
    BuildMenus();
    BuildStatusBar();
    ConnectSignals();
    FormCreate(arguments);
}

MainWindow::~MainWindow() {
    // FormDestroy. The panes let go of the messages and the tree before the configuration
    // that owns them is released.
    CloseOpenArea();
    EchoTree->SetTree(nullptr);
    SaveConfigAtExit();
    FreeConfig();
}

void MainWindow::SaveConfigAtExit() {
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
                                  AnsiToQString(e.what()),
                              QMessageBox::Ok);
    }
}

// ---------------------------------------------------------------------------------------
// Building the window

void MainWindow::BuildPanes() {
    EchoTree = new AreaTreeView;
    EchoTree->setObjectName(Q("EchoTree"));
    EchoTree->setMinimumWidth(0);

    NavigationDock = new ::NavigationDock;
    SubjList = new SubjectList;
    SubjList->setObjectName(Q("SubjList"));
    Panel2 = new QWidget;
    Panel2->setObjectName(Q("Panel2"));
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->setSpacing(0);
    p2->addWidget(NavigationDock);
    p2->addWidget(SubjList, 1);

    DCSplitter2 = new QSplitter(Qt::Horizontal);
    DCSplitter2->setObjectName(Q("DCSplitter2"));
    DCSplitter2->setHandleWidth(kSplitterWidth);
    DCSplitter2->setChildrenCollapsible(false);
    DCSplitter2->addWidget(EchoTree);
    DCSplitter2->addWidget(Panel2);
    DCSplitter2->setStretchFactor(1, 1);

    Panel1 = new QWidget;
    Panel1->setObjectName(Q("Panel1"));
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(DCSplitter2);

    TBInformation = new QToolBar(Q("Mesasage information"));
    TBInformation->setObjectName(Q("TBInformation"));
    TBInformation->setMovable(false);
    Header = new MessageHeaderView;
    TBInformation->addWidget(Header);
    MsgView = new MessageEditor;
    MsgView->setObjectName(Q("MsgView"));
    MsgView->setReadOnly(true);
    MsgView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MsgView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MsgView->SetParser(new MessageLineStyler);
    MsgView->SetBackColor(Qt::white);
    MsgView->SetCaretHidden(true);
    // Control lines read "@MSGID: ...": what a font draws for the byte 0x01 tells nothing.
    MsgView->SetControlMark(u'@');
    auto* lower = new QWidget;
    lower->setObjectName(Q("Dock971"));
    auto* lo = new QVBoxLayout(lower);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(0);
    lo->addWidget(TBInformation);
    lo->addWidget(MsgView, 1);

    DCSplitter1 = new QSplitter(Qt::Vertical);
    DCSplitter1->setObjectName(Q("DCSplitter1"));
    DCSplitter1->setHandleWidth(kSplitterWidth);
    DCSplitter1->setChildrenCollapsible(false);
    DCSplitter1->addWidget(Panel1);
    DCSplitter1->addWidget(lower);
    DCSplitter1->setStretchFactor(1, 1);
    setCentralWidget(DCSplitter1);

    Clock = new QTimer(this);
    Clock->setInterval(kClockInterval);
    FTNTray = new QSystemTrayIcon(ProgramIcon(), this);
    FTNTray->setToolTip(Q("Runel"));
}

void MainWindow::BuildToolbars() {
    auto* dock = static_cast<::NavigationDock*>(NavigationDock);
    TBNavigation = dock->TBNavigation;
    TBHiddenInfo = dock->TBHiddenInfo;
    NewMSG = dock->NewMSG;
    ReplyMSG = dock->ReplyMSG;
    ForwardMSG = dock->ForwardMSG;
    WriteMSG = dock->WriteMSG;
    AttachFile = dock->AttachFile;
    PrintMSG = dock->PrintMSG;
    DelMSG = dock->DelMSG;
    BackMSG = dock->BackMSG;
    NextMSG = dock->NextMSG;
    ToolbarButton971 = dock->ToolbarButton971;
    ReplyMenu = dock->ReplyMenu;
    ForwardMenu = dock->ForwardMenu;
    connect(dock, &NavigationDock::CloseClicked, this, &MainWindow::TBNavigationClose);
    // The file-attach window is not part of the program yet.
    AttachFile->setEnabled(false);
}

void MainWindow::BuildMenus() {
    auto* menu = new MainMenu(ReplyMenu, ForwardMenu);
    setMenuBar(menu);
    Attachfile1 = menu->Attachfile1;
    MenuExit = menu->MenuExit;
    MMNavigation = menu->MMNavigation;
    MMInformation = menu->MMInformation;
    Hiddeninfo1 = menu->Hiddeninfo1;
    TreeView1 = menu->TreeView1;
    SubjList1 = menu->SubjList1;
    ExpandTree = menu->ExpandTree;
    FullScreen = menu->FullScreen;
    Messages1 = menu->Messages1;
    NewMessage1 = menu->NewMessage1;
    Delete1 = menu->Delete1;
    EditF21 = menu->EditF21;
    Write1 = menu->Write1;
    Printthismessage1 = menu->Printthismessage1;
    Selectuser1 = menu->Selectuser1;
    Rescanbases1 = menu->Rescanbases1;
    ResetScaned1 = menu->ResetScaned1;
    General1 = menu->General1;
    AddressBook1 = menu->AddressBook1;
    About1 = menu->About1;
    connect(menu, &MainMenu::CommandChosen, this, &MainWindow::RunMessageCommand);

    auto item = [this](const char* name, const char* caption, const char* key) {
        QAction* a = TreePopup->addAction(Q(caption));
        a->setObjectName(Q(name));
        a->setShortcut(QKeySequence(Q(key)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        EchoTree->addAction(a);
        return a;
    };
    TreePopup = new QMenu(this);
    TreePopup->setObjectName(Q("TreePopup"));
    Addfolder1 = item("Addfolder1", "Add folder", "Ctrl+A");
    Deletefolder1 = item("Deletefolder1", "Delete folder", "Ctrl+D");
    EchoTree->setContextMenuPolicy(Qt::CustomContextMenu);
}

void MainWindow::BuildStatusBar() {
    auto panel = [this](const char* name, int width) {
        auto* l = new QLabel;
        l->setObjectName(Q(name));
        l->setMinimumWidth(width);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(l);
        return l;
    };
    statusBar()->setObjectName(Q("MainStatusBar"));
    StatusClock = panel("StatusClock", 60);
    StatusClock->setAlignment(Qt::AlignCenter);
    StatusUser = panel("StatusUser", 100);
    StatusArea = panel("StatusArea", 100);
}

void MainWindow::ConnectSignals() {
    connect(Clock, &QTimer::timeout, this, &MainWindow::ClockTimer);
    connect(MenuExit, &QAction::triggered, this, &MainWindow::MenuExitClick);
    connect(MMNavigation, &QAction::triggered, this, &MainWindow::MMNavigationClick);
    connect(MMInformation, &QAction::triggered, this, &MainWindow::MMInformationClick);
    connect(Hiddeninfo1, &QAction::triggered, this, &MainWindow::Hiddeninfo1Click);
    connect(TreeView1, &QAction::triggered, this, &MainWindow::TreeView1Click);
    connect(SubjList1, &QAction::triggered, this, &MainWindow::SubjListDblClick);
    connect(ExpandTree, &QAction::triggered, this, &MainWindow::ExpandTreeClick);
    connect(FullScreen, &QAction::triggered, this, &MainWindow::FullScreenClick);
    connect(Selectuser1, &QAction::triggered, this, &MainWindow::Selectuser1Click);
    connect(Rescanbases1, &QAction::triggered, this, &MainWindow::Rescanbases1Click);
    connect(ResetScaned1, &QAction::triggered, this, &MainWindow::ResetScaned1Click);
    connect(About1, &QAction::triggered, this, &MainWindow::About1Click);
    AddressBook1->setEnabled(true);
    connect(AddressBook1, &QAction::triggered, this, &MainWindow::AddressBook1Click);
    connect(Header->CopyFromAddr, &QToolButton::clicked, this, &MainWindow::LBFAddrButtonClick);
    connect(Header->CopyToAddr, &QToolButton::clicked, this, &MainWindow::LBTAddrButton1Click);
    connect(Addfolder1, &QAction::triggered, this, &MainWindow::Addfolder1Click);
    connect(Deletefolder1, &QAction::triggered, this, &MainWindow::Deletefolder1Click);
    connect(ToolbarButton971, &QToolButton::clicked, Hiddeninfo1, &QAction::trigger);
    connect(BackMSG, &QToolButton::clicked, this, &MainWindow::BackMSGClick);
    connect(NextMSG, &QToolButton::clicked, this, &MainWindow::NextMSGClick);
    connect(NewMSG, &QToolButton::clicked, this,
            [this] { RunMessageCommand(MessageCommand::New); });
    connect(DelMSG, &QToolButton::clicked, this,
            [this] { RunMessageCommand(MessageCommand::Delete); });
    connect(WriteMSG, &QToolButton::clicked, this,
            [this] { RunMessageCommand(MessageCommand::Write); });
    // Delete, Write, Copy and Move act on the bases and files directly.
    Delete1->setEnabled(true);
    Write1->setEnabled(true);
    for (const char* name : {"CopyMessage1", "MoveMessage1", "FCopy", "FMove"})
        if (QAction* a = findChild<QAction*>(Q(name)))
            a->setEnabled(true);
    // The writing commands open composer windows.
    NewMessage1->setEnabled(true);
    EditF21->setEnabled(true);
    for (const char* name : {"Replaytosender1", "Replaytorecipient1", "ReplytoSenderinArea1",
                             "ReplytoRecipientinArea1", "ForwardMessage1", "RSender", "RRecipient",
                             "RSenderInArea", "RRecipientInArea", "FForward"})
        if (QAction* a = findChild<QAction*>(Q(name)))
            a->setEnabled(true);

    connect(EchoTree, &AreaTreeView::EchoTreeChanging, this, &MainWindow::EchoTreeChanging);
    connect(EchoTree, &AreaTreeView::EchoTreeChange, this, &MainWindow::EchoTreeChange);
    connect(EchoTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        TreePopupPopup();
        TreePopup->popup(EchoTree->viewport()->mapToGlobal(pos));
    });
    connect(TreePopup, &QMenu::aboutToHide, this, &MainWindow::TreePopupHide);
    connect(EchoTree->Model(), &AreaTreeModel::NodeRenamed, this, [this](AreaNode* node) {
        SetAreaCaption(node);
        EchoTree->viewport()->update();
    });
    EchoTree->OnKeyDown = [this](QKeyEvent* e) { return EchoTreeKeyDown(e); };

    // Tab, Shift+Tab and F6 go from pane to pane; the panes' own Tab handling (walking the
    // items of the tree and the list, which opened every area on the way) is off.
    EchoTree->setTabKeyNavigation(false);
    SubjList->setTabKeyNavigation(false);
    MsgView->setTabChangesFocus(true);
    auto paneKey = [this](const char* name, const char* key, bool forward) {
        auto* a = new QAction(this);
        a->setObjectName(Q(name));
        a->setShortcut(QKeySequence(Q(key)));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, forward] { FocusNextPane(forward); });
    };
    paneKey("NextPane", "F6", true);
    paneKey("PreviousPane", "Shift+F6", false);

    connect(SubjList, &SubjectList::SelectionChanged, this, [this] {
        if (!Opening_)
            SubjListClick();
    });
    connect(SubjList, &SubjectList::DblClick, this, &MainWindow::SubjListDblClick);
    SubjList->OnKeyDown = [this](QKeyEvent* e) { return SubjListKeyDown(e); };
    SubjList->OnKeyPress = [this](QChar ch) { return MsgViewKeyPress(ch); };

    MsgView->OnKeyDown = [this](QKeyEvent* e) { return MsgViewKeyDown(e); };
    MsgView->OnKeyPress = [this](QChar ch) { return MsgViewKeyPress(ch); };
    // The caret is hidden once the focus has settled, as the view reads like a page.
    MsgView->OnEnter = [this] {
        QMetaObject::invokeMethod(this, &MainWindow::HideViewCaret, Qt::QueuedConnection);
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            QMetaObject::invokeMethod(this, &MainWindow::HideViewCaret, Qt::QueuedConnection);
    });

    Header->OnKeyPress = [this](QChar ch) { return MsgViewKeyPress(ch); };
    Header->OnNodeInfo = [this] { LBFNameDblClick(); };

    connect(FTNTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    RestoreFromTray();
            });
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void MainWindow::FormCreate(const QStringList& arguments) {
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
    EnableMessageControls(true);
    PrintMSG->setEnabled(false);
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(u'-'))
            ParseUserOption(arguments[i]);
    RestorePlacement();
    Clock->start();
    ClockTimer();
}

void MainWindow::ParseUserOption(const QString& argument) {
    if (!argument.left(2).startsWith(Q("-U"), Qt::CaseInsensitive) || argument.size() < 2)
        return;
    bool ok = false;
    const int number = argument.mid(2).trimmed().toInt(&ok, 10);
    if (!ok)
        return;
    for (const auto& user : Users) {
        if (user->UserId == number) {
            CloseOpenArea();
            CurrentUser = user.get();
            LoadUserTree();
            return;
        }
    }
}

void MainWindow::FormActivate() {
    // A modal dialog shown from here reactivates this window when it closes; the profile
    // question is asked once at a time.
    if (Activating_ || CurrentUser)
        return;
    Activating_ = true;
    const bool selected = SelectUser(this);
    Activating_ = false;
    if (!selected || !CurrentUser) {
        close();
        return;
    }
    LoadUserTree();
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !CurrentUser && !Activating_)
        QMetaObject::invokeMethod(this, &MainWindow::FormActivate, Qt::QueuedConnection);
    return QMainWindow::event(e);
}

bool MainWindow::focusNextPrevChild(bool next) {
    FocusNextPane(next);
    return true;
}

void MainWindow::FocusNextPane(bool forward) {
    QWidget* panes[] = {EchoTree, SubjList, MsgView};
    constexpr int count = 3;
    int at = -1;
    for (QWidget* w = QApplication::focusWidget(); w && at < 0; w = w->parentWidget())
        for (int i = 0; i < count; ++i)
            if (w == panes[i])
                at = i;
    // From outside the panes (a header field, a toolbar) Tab starts at the first pane and
    // Shift+Tab at the last.
    if (at < 0)
        at = forward ? count - 1 : 0;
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
    // FormClose: every composer is asked to close; one that stays keeps the program running.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->inherits("Composer") && w->isVisible())
            w->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->inherits("Composer") && w->isVisible()) {
            e->ignore();
            return;
        }
    FinishClose();
    e->accept();
}

void MainWindow::FinishClose() {
    CloseOpenArea();
    SavePlacement();
    FTNTray->hide();
    Closed_ = true;
}

void MainWindow::CloseForQuit() {
    if (!Closed_)
        FinishClose();
}

void MainWindow::SaveSessionState() {
    if (OpenEcho_) {
        if (MessageBase* base = GetBase(*OpenEcho_)) {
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
    ini.endGroup();
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        restoreState(state);
        return;
    }
    const int extra = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    resize(kDesignWidth, kDesignHeight + extra);
    CenterOnScreen(this, QGuiApplication::primaryScreen());
}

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
    ini.endGroup();
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (PlacementRestored_)
        return;
    PlacementRestored_ = true;
    // The first showing does what the first activation does: a desktop that does not
    // activate new windows (or a bare X server) would otherwise show an empty tree until the
    // window is clicked.
    if (!CurrentUser && !Activating_)
        QMetaObject::invokeMethod(this, &MainWindow::FormActivate, Qt::QueuedConnection);
    // The panes start in the design proportions of the window.
    const QSize client = centralWidget()->size();
    SetTreeWidth(client.width() * kDesignTreeWidth / kDesignWidth);
    // The list gets a little more room than the design's 137 of 534 pixels: a reader wants
    // to see a good part of the area at once.
    SetPanelHeight(std::max(kDesignPanelHeight, client.height() * 2 / 5));
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Coming back from the tray the window takes the state it had (maximised or not).
    const Qt::WindowStates was = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    if (!(was & Qt::WindowMinimized))
        PreTrayState_ = was;
    // Minimised, the program lives in the tray (where the desktop has one).
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTNTray->show();
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void MainWindow::RestoreFromTray() {
    setWindowState(PreTrayState_ & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    FTNTray->hide();
}

void MainWindow::ClockTimer() {
    const QString text = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);
    if (text == ClockText)
        return;
    ClockText = text;
    StatusClock->setText(text);
}

void MainWindow::HideViewCaret() {
    MsgView->SetCaretHidden(true);
}

// ---------------------------------------------------------------------------------------
// Caption, toggles and layouts

void MainWindow::SetAreaCaption(const AreaNode* node) {
    if (!node || node->IsFolder || !node->Echo) {
        setWindowTitle(Q(kIdleCaption));
        return;
    }
    const Area& echo = *node->Echo;
    setWindowTitle(
        AnsiToQString(JoinShort({"Runel 0.15b    Name: ", echo.Name, " - ", " Area: ", echo.Tag})));
    StatusArea->setText(AnsiToQString(echo.Name));
}

void MainWindow::SetToggle(QAction* action, bool on) {
    SetMenuToggle(action, on);
}

void MainWindow::MMNavigationClick() {
    SetToggle(MMNavigation, MMNavigation->isChecked());
    TBNavigation->setVisible(MMNavigation->isChecked());
}

void MainWindow::TBNavigationClose() {
    TBNavigation->hide();
    SetToggle(MMNavigation, false);
}

void MainWindow::MMInformationClick() {
    SetToggle(MMInformation, MMInformation->isChecked());
    TBInformation->setVisible(MMInformation->isChecked());
}

void MainWindow::SetTreeWidth(int width) {
    const QList<int> sizes = DCSplitter2->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    width = std::clamp(width, 0, total);
    DCSplitter2->setSizes({width, total - width});
}

void MainWindow::SetPanelHeight(int height) {
    const QList<int> sizes = DCSplitter1->sizes();
    int total = sizes.value(0) + sizes.value(1);
    // A panel that has just come back from full screen still reports no height.
    if (sizes.value(0) == 0)
        total = DCSplitter1->height() - DCSplitter1->handleWidth();
    height = std::clamp(height, 0, total);
    DCSplitter1->setSizes({height, total - height});
}

void MainWindow::ZoomLayout(int mode) {
    const bool fullScreenWasOn = Panel1->isHidden();
    if (fullScreenWasOn)
        FullScreenClick();
    QWidget* client = centralWidget();
    if (ZoomMode == mode) {
        RestoreLayout();
        if (WasFullScreen && !Panel1->isHidden())
            FullScreenClick();
    } else {
        if (ZoomMode == 0 && client->width() > 0 && client->height() > 0) {
            TreeWidthRatio = static_cast<float>(EchoTree->width()) / client->width();
            PanelHeightRatio = static_cast<float>(Panel1->height()) / client->height();
        }
        ZoomMode = mode;
        SetTreeWidth(mode == 1 ? client->width() / 2 : client->width() / 4);
        SetPanelHeight(client->height() * 3 / 4);
        if (mode == 1)
            EchoTree->setFocus();
        else
            SubjList->setFocus();
        WasFullScreen = fullScreenWasOn;
    }
    SetToggle(TreeView1, ZoomMode == 1);
    SetToggle(SubjList1, ZoomMode == 2);
}

void MainWindow::TreeView1Click() {
    ZoomLayout(1);
}

void MainWindow::SubjListDblClick() {
    ZoomLayout(2);
}

void MainWindow::RestoreLayout() {
    ZoomMode = 0;
    const QWidget* client = centralWidget();
    SetTreeWidth(static_cast<int>(std::lround(client->width() * TreeWidthRatio)));
    SetPanelHeight(static_cast<int>(std::lround(client->height() * PanelHeightRatio)));
    MsgView->setFocus();
    MsgView->SetCaret(0, 0);
}

void MainWindow::FullScreenClick() {
    Panel1->setVisible(Panel1->isHidden());
    const bool on = Panel1->isHidden();
    SetToggle(FullScreen, on);
    if (on) {
        showMaximized();
        MsgView->setFocus();
    }
}

void MainWindow::EnableMessageControls(bool enabled) {
    for (QToolButton* b : {ReplyMSG, ForwardMSG, PrintMSG, BackMSG, NextMSG, WriteMSG, DelMSG})
        b->setEnabled(enabled);
    NewMSG->setEnabled(enabled);
    Messages1->setEnabled(enabled);
    Messages1->menuAction()->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------
// The area tree

void MainWindow::LoadUserTree() {
    // The open area belongs to the profile that read it: its last-read mark is written while
    // that profile is still the current one, and the panes are emptied with it.
    CloseOpenArea();
    ClearMessageHeader();
    SetAreaCaption(nullptr);
    EchoTree->setUpdatesEnabled(false);
    EchoTree->SetTree(CurrentUser ? &CurrentUser->AreaTree : nullptr);
    if (ExpandTree->isChecked())
        EchoTree->expandAll();
    EchoTree->setUpdatesEnabled(true);
    if (!CurrentUser)
        return;
    StatusUser->setText(AnsiToQString(CurrentUser->UserName));
    ApplyMemoSettings(*MsgView, *CurrentUser);
    Header->LBFNameChange();
    Header->LBTNameChange();
}

void MainWindow::CloseOpenArea() {
    SubjList->Model()->SetBase(nullptr);
    if (!OpenEcho_)
        return;
    Area* echo = OpenEcho_;
    OpenEcho_ = nullptr;
    try {
        CloseArea(*echo);
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
    }
}

void MainWindow::EchoTreeChanging(AreaNode*) {
    CloseOpenArea();
}

void MainWindow::EchoTreeChange(AreaNode* node) {
    OpenAreaNode(node);
}

void MainWindow::OpenAreaNode(AreaNode* node) {
    Opening_ = true;
    SubjList->setUpdatesEnabled(false);
    SubjList->Model()->SetBase(nullptr);
    if (!node || node->IsFolder || !node->Echo) {
        SetAreaCaption(nullptr);
        ClearMessageHeader();
        EnableMessageControls(false);
        SubjList->setUpdatesEnabled(true);
        Opening_ = false;
        return;
    }
    Area* echo = node->Echo;
    MessageBase* base = nullptr;
    QString failure;
    try {
        OpenArea(*echo);
        base = GetBase(*echo);
    } catch (const std::exception& e) {
        // An area that cannot be read shows empty; its last-read mark is left alone.
        failure = AnsiToQString(e.what());
        if (MessageBase* b = GetBase(*echo))
            b->Opened = false;
        base = nullptr;
    }
    // An area that failed to open is not closed later: its mark in memory was never read.
    OpenEcho_ = base ? echo : nullptr;
    SubjList->Model()->SetBase(base);
    SetAreaCaption(node);
    if (base)
        SubjList->SelectRow(SubjList->Model()->RowOf(base->GetLastRead()));
    EnableMessageControls(true);
    SubjList->setUpdatesEnabled(true);
    Opening_ = false;
    SubjListClick();
    if (!failure.isEmpty())
        ErrorBox(this, failure);
}

void MainWindow::RefreshArea() {
    AreaNode* node = EchoTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    CloseOpenArea();
    try {
        if (MessageBase* base = GetBase(*node->Echo))
            base->Rescan();
    } catch (const std::exception&) {
        // Opening reports what is wrong with the base.
    }
    OpenAreaNode(node);
}

void MainWindow::RescanAll(AreaNodeList& list) {
    for (auto& node : list) {
        if (node->IsFolder) {
            RescanAll(node->Children);
        } else if (node->Echo) {
            try {
                if (MessageBase* base = GetBase(*node->Echo))
                    base->Rescan();
            } catch (const std::exception&) {
                // One unreadable base does not stop the others.
            }
        }
    }
}

void MainWindow::ResetScannedAll(AreaNodeList& list) {
    for (auto& node : list) {
        if (node->IsFolder)
            ResetScannedAll(node->Children);
        else if (node->Echo)
            if (MessageBase* base = GetBase(*node->Echo))
                base->ResetScanned();
    }
}

void MainWindow::Rescanbases1Click() {
    if (!CurrentUser)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RescanAll(CurrentUser->AreaTree);
    QApplication::restoreOverrideCursor();
    // The open area is reopened without being closed; its mark in memory goes to disk first
    // so that reading it back does not lose the messages read since it was opened.
    if (OpenEcho_) {
        if (MessageBase* base = GetBase(*OpenEcho_)) {
            try {
                base->WriteLastRead();
            } catch (const std::exception&) {
            }
        }
    }
    OpenAreaNode(EchoTree->SelectedNode());
}

void MainWindow::ResetScaned1Click() {
    if (!CurrentUser)
        return;
    ResetScannedAll(CurrentUser->AreaTree);
    EchoTree->viewport()->update();
    RefreshArea();
}

void MainWindow::ExpandTreeClick() {
    SetToggle(ExpandTree, ExpandTree->isChecked());
    EchoTree->ExpandWholeTree(ExpandTree->isChecked());
}

void MainWindow::TreePopupPopup() {
    const AreaNode* node = EchoTree->SelectedNode();
    Deletefolder1->setEnabled(CurrentUser && node && node->IsFolder);
    Addfolder1->setEnabled(true);
}

void MainWindow::TreePopupHide() {
    // The state above is that of the shown pop-up only: the keys of its items act whatever
    // is selected (Ctrl+D on an area says why it cannot be deleted).
    Deletefolder1->setEnabled(true);
    Addfolder1->setEnabled(true);
}

void MainWindow::Addfolder1Click() {
    if (!CurrentUser)
        return;
    const QModelIndex index = EchoTree->Model()->AddFolder(kNewFolderName);
    EchoTree->SelectNode(EchoTree->Model()->Node(index));
    EchoTree->setFocus();
    EchoTree->edit(index);
}

void MainWindow::Deletefolder1Click() {
    AreaNode* node = EchoTree->SelectedNode();
    if (!CurrentUser || !node)
        return;
    if (!node->IsFolder) {
        ErrorBox(this, Q("Can't delete this echo! Go to \"General setup\" and delete there!"));
        return;
    }
    if (!node->Children.empty()) {
        ErrorBox(this, Q("Can't delete selected folder! Folder not empty!"));
        return;
    }
    const QModelIndex index = EchoTree->Model()->IndexOf(node);
    // The folder is selected, so the panes are empty already; nothing is selected after it.
    EchoTree->SelectNode(nullptr);
    EchoTree->Model()->DeleteFolder(index);
}

bool MainWindow::EchoTreeKeyDown(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && ZoomMode == 1 &&
        !EchoTree->IsEditing()) {
        TreeView1Click();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The subject list and the message view

void MainWindow::ClearMessageHeader() {
    Header->ClearFields();
    MsgView->ClearLines();
}

void MainWindow::SubjListClick() {
    if (SubjList->Count() == 0)
        ClearMessageHeader();
    const int row = SubjList->SelectedRow();
    Message* msg = SubjList->Model()->MessageAt(row);
    if (!msg)
        return;
    QStringList lines;
    msg->Lock();
    try {
        msg->Load(2);
    } catch (const std::exception&) {
        // Shown with whatever it holds; nothing is reported here.
    }
    Header->ShowMessage(*msg, row + 1, SubjList->Count());
    StringList body;
    WrapLines(body, msg->Body, kViewWrapWidth);
    if (Hiddeninfo1->isChecked()) {
        lines << ToQLines(msg->Kludges) << ToQLines(body) << ToQLines(msg->Tail);
    } else {
        lines << ToQLines(body);
    }
    msg->Unlock();
    MsgView->BeginUpdate();
    MsgView->SetLines(lines);
    MsgView->SetCaret(0, 0);
    MsgView->EndUpdate();
    if (msg->Base) {
        try {
            msg->Base->SetLastRead(msg);
        } catch (const std::exception&) {
            // A message whose file name is not a number cannot be the mark.
        }
    }
}

void MainWindow::Hiddeninfo1Click() {
    SetToggle(Hiddeninfo1, Hiddeninfo1->isChecked());
    SubjListClick();
}

void MainWindow::AskGotoNextArea() {
    if (QMessageBox::question(this, Q("Confirm"), Q("Goto next area?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        TreeView1Click();
}

void MainWindow::BackMSGClick() {
    const int row = SubjList->SelectedRow();
    if (row > 0)
        SubjList->SelectRow(row - 1);
    else
        AskGotoNextArea();
}

void MainWindow::NextMSGClick() {
    const int row = SubjList->SelectedRow();
    if (row < SubjList->Count() - 1)
        SubjList->SelectRow(row + 1);
    else
        AskGotoNextArea();
}

bool MainWindow::SubjListKeyDown(QKeyEvent* e) {
    if (!NoModifiers(e))
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ZoomMode == 2)
            SubjListClick();
        return true;
    case Qt::Key_Insert:
        RunMessageCommand(MessageCommand::New);
        return true;
    case Qt::Key_Delete:
        RunMessageCommand(MessageCommand::Delete);
        return true;
    case Qt::Key_F2:
        RunMessageCommand(MessageCommand::Edit);
        return true;
    default:
        return false;
    }
}

bool MainWindow::MsgViewKeyDown(QKeyEvent* e) {
    if (!NoModifiers(e))
        return false;
    QScrollBar* bar = MsgView->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Escape:
        if (ZoomMode != 1)
            TreeView1Click();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = std::max(0, MsgView->VisibleLineCount() - 1);
        bar->setValue(bar->value() + (e->key() == Qt::Key_PageUp ? -page : page));
        MsgView->SetCaret(MsgView->FirstVisibleLine(), 0);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        bar->setValue(bar->value() + (e->key() == Qt::Key_Up ? -1 : 1));
        return true;
    case Qt::Key_Left:
        BackMSGClick();
        return true;
    case Qt::Key_Right:
        NextMSGClick();
        return true;
    case Qt::Key_Insert:
        RunMessageCommand(MessageCommand::New);
        return true;
    case Qt::Key_Delete:
        RunMessageCommand(MessageCommand::Delete);
        return true;
    case Qt::Key_F2:
        // Every F2 press reaches this handler once, so each starts one Edit.
        ++F2Count;
        RunMessageCommand(MessageCommand::Edit);
        return true;
    default:
        return false;
    }
}

bool MainWindow::MsgViewKeyPress(QChar ch) {
    // A letter typed with Ctrl or Alt is a shortcut or a menu key, never a command letter.
    if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto dropDown = [](QToolButton* button, QMenu* menu) {
        if (button->isEnabled())
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    };
    switch (CharToAnsiByte(ch)) {
    case 'M':
    case 'm':
    case 0xDC:
    case 0xFC:
        dropDown(ForwardMSG, ForwardMenu);
        return true;
    case 'N':
    case 'n':
    case 0xD2:
    case 0xF2:
        RunMessageCommand(MessageCommand::ReplyInArea);
        return true;
    case 'Q':
    case 'q':
    case 0xC9:
    case 0xE9:
        dropDown(ReplyMSG, ReplyMenu);
        return true;
    case 'R':
    case 'r':
    case 0xCA:
    case 0xEA:
        RunMessageCommand(MessageCommand::ReplyToSender);
        return true;
    case 'T':
    case 't':
    case 0xC5:
    case 0xE5:
        RunMessageCommand(MessageCommand::ReplyRecipientInArea);
        return true;
    default:
        return false;
    }
}

void MainWindow::RunMessageCommand(MessageCommand command) {
    emit MessageCommandRequested(command);
    switch (command) {
    case MessageCommand::Delete:
        DelMSGClick();
        break;
    case MessageCommand::Copy:
        CopyMsgClick();
        break;
    case MessageCommand::Move:
        MoveMsgClick();
        break;
    case MessageCommand::Write:
        Write1Click();
        break;
    case MessageCommand::New:
        NewMSGClick();
        break;
    case MessageCommand::ReplyToSender:
        ReplyToSender1Click();
        break;
    case MessageCommand::ReplyToRecipient:
        ReplyToRe1Click();
        break;
    case MessageCommand::ReplyInArea:
        ReplytoSenderinArea1Click();
        break;
    case MessageCommand::ReplyRecipientInArea:
        ReplytoRecipientArea1Click();
        break;
    case MessageCommand::Forward:
        FrwdMsgClick();
        break;
    case MessageCommand::Edit:
        EditF21Click();
        break;
    default:
        break;
    }
}

void MainWindow::LBFNameDblClick() {
    if (Header->LBFName->text().isEmpty())
        return;
    ShowNodeInfo(this, Header->LBFAddr->text(), Header->LBFName->text());
}

// ---------------------------------------------------------------------------------------
// Menu commands

void MainWindow::Selectuser1Click() {
    CloseOpenArea();
    ClearMessageHeader();
    SelectUser(this);
    LoadUserTree();
}

void MainWindow::About1Click() {
    ShowAboutBox(this);
}

void MainWindow::AddressBook1Click() {
    ShowAddressBook(this);
}

void MainWindow::LBFAddrButtonClick() {
    if (Message* msg = SubjList->Model()->MessageAt(SubjList->SelectedRow()))
        CopyToAddressBook(this, msg->FromName, msg->FromAddr);
}

void MainWindow::LBTAddrButton1Click() {
    if (Message* msg = SubjList->Model()->MessageAt(SubjList->SelectedRow()))
        CopyToAddressBook(this, msg->ToName, msg->ToAddr);
}

void MainWindow::MenuExitClick() {
    if (ConfirmExit &&
        QMessageBox::question(this, Q("Confirm"), Q("Do you really want to leave Runel ?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    close();
}

// ---------------------------------------------------------------------------------------
// Delete, Copy, Move and Write

namespace {

bool AskYesNo(QWidget* parent, const char* text) {
    return QMessageBox::question(parent, Q("Confirm"), Q(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Holds a message's own lock for one scope (the scan thread may be loading it).
class ShownMessageLock {
public:
    explicit ShownMessageLock(Message& msg) : Msg_(msg) { Msg_.Lock(); }
    ~ShownMessageLock() { Msg_.Unlock(); }
    ShownMessageLock(const ShownMessageLock&) = delete;
    ShownMessageLock& operator=(const ShownMessageLock&) = delete;

private:
    Message& Msg_;
};

} // namespace

void MainWindow::DelMSGClick() {
    if (!CurrentUser || !EchoTree->SelectedNode())
        return;
    const int row = SubjList->SelectedRow();
    Message* msg = SubjList->Model()->MessageAt(row);
    if (!msg || !msg->Base)
        return;
    if (CurrentUser->ConfirmDelete && !AskYesNo(this, "Do you really want to delete this message?"))
        return;
    if (!(msg->Attr & kAttrSent) &&
        !AskYesNo(this, "WARNING! Do you really want to delete UNSENT message?"))
        return;
    MessageBase* base = msg->Base;
    QString failure;
    // The selection is set once below; the list's own moves while the row goes show nothing.
    Opening_ = true;
    SubjList->Model()->RemoveRow(row, [&] {
        try {
            base->DeleteMessage(msg);
        } catch (const std::exception& e) {
            failure = AnsiToQString(e.what());
        }
    });
    int next = row;
    if (failure.isEmpty() || base->IndexOf(msg) < 0) {
        // The base has let go of the object: it is ours to release.
        delete msg;
        if (next == SubjList->Count())
            --next;
    } else {
        // Still stored and listed: it stays the selected message.
        next = SubjList->Model()->RowOf(msg);
    }
    SubjList->SelectRow(next >= 0 ? next : -1);
    Opening_ = false;
    SubjListClick();
    if (!failure.isEmpty())
        ErrorBox(this, failure);
}

void MainWindow::CopyMsgClick() {
    CopyOrMoveMessage(false);
}

void MainWindow::MoveMsgClick() {
    CopyOrMoveMessage(true);
}

void MainWindow::CopyOrMoveMessage(bool move) {
    const AreaNode* node = EchoTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    Message* msg = SubjList->Model()->MessageAt(SubjList->SelectedRow());
    if (!msg)
        return;
    Area* target = PickAreaFromTree(this);
    if (!target)
        return;
    {
        // A message whose text cannot be read would be stored empty (and, moved, lost).
        ShownMessageLock lock(*msg);
        msg->Load(2);
        if (msg->LoadLevel < 2) {
            ErrorBox(this, Q("The message cannot be read; nothing was changed."));
            return;
        }
    }
    QString failure;
    // The open base changes under the list: the list lets go of it, RefreshArea shows it anew.
    Opening_ = true;
    SubjList->Model()->SetBase(nullptr);
    Opening_ = false;
    try {
        if (move)
            MoveMessageTo(msg, *target);
        else
            CopyMessageTo(*msg, *target);
    } catch (const std::exception& e) {
        failure = AnsiToQString(e.what());
    }
    RefreshArea();
    // A mark that now lies past the last message selects nothing: nothing is shown then.
    if (SubjList->SelectedRow() < 0)
        ClearMessageHeader();
    // The target's unread image.
    EchoTree->viewport()->update();
    if (!failure.isEmpty())
        ErrorBox(this, failure);
}

void MainWindow::Write1Click() {
    Message* msg = SubjList->Model()->MessageAt(SubjList->SelectedRow());
    if (!msg)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(Q("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question about an existing file is the program's own (it may append).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters({Q("Text files (*.txt)"), Q("All files (*.*)")});
    dialog.setDefaultSuffix(Q("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    const bool append =
        QFileInfo::exists(file) && !AskYesNo(this, "File exists! Overwrite the file?");
    try {
        ShownMessageLock lock(*msg);
        msg->Load(2);
        WriteMessageToFile(QFile::encodeName(file).toStdString(), *msg, Hiddeninfo1->isChecked(),
                           append);
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
    }
}

// ---------------------------------------------------------------------------------------
// Writing commands

namespace {

// What a prepared message's text was expanded from, for the composer to expand it again when
// the recipient changes. Null when no template is used.
std::unique_ptr<Composer::TemplateChoice> TextTemplateOf(const Area& area, const Template* tpl,
                                                         const Message* source, bool hiddenInfo,
                                                         Message& prepared, bool viaGateway) {
    if (!tpl || (area.AreaFlags & kFlagUseTemplate) == 0)
        return nullptr;
    auto text = std::make_unique<Composer::TemplateChoice>();
    text->Template = *tpl;
    text->IncludeHidden = hiddenInfo;
    if (source && prepared.Base) {
        // The message answered may be deleted or its area closed while the composer is open.
        text->Source = prepared.Base->NewMessage();
        text->Source->Base = source->Base;
        text->Source->Assign(*source);
        if (viaGateway) {
            // The "To:" lines the gateway readdressing put before the template's.
            std::unique_ptr<Message> probe = prepared.Base->NewMessage();
            ApplyReplyTo(*source, *probe);
            text->Prefix = probe->Body;
        }
    }
    return text;
}

} // namespace

void MainWindow::ShowComposer(std::unique_ptr<Message> message, const std::string& captionPrefix,
                              bool editMode,
                              std::unique_ptr<Composer::TemplateChoice> textTemplate) {
    // Owned by the application, not by this window: it has a taskbar button of its own and
    // destroys itself when it closes.
    auto* composer = new Composer;
    composer->Message = std::move(message);
    composer->EditMode = editMode;
    composer->CaptionPrefix = captionPrefix;
    composer->TextTemplate = std::move(textTemplate);
    connect(composer, &Composer::MessageStored, this, &MainWindow::RefreshArea);
    composer->show();
}

void MainWindow::NewMSGClick() {
    AreaNode* node = EchoTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    try {
        PreparedMessage prepared = PrepareNewMessage(*node->Echo, CurrentUser);
        auto text = TextTemplateOf(*node->Echo, CurrentUser ? CurrentUser->NewTemplate : nullptr,
                                   nullptr, false, *prepared.Message, false);
        ShowComposer(std::move(prepared.Message), prepared.CaptionPrefix, false, std::move(text));
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
    }
}

void MainWindow::WriteReply(ReplyKind kind) {
    AreaNode* node = EchoTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    Message* source = SubjList->Model()->MessageAt(SubjList->SelectedRow());
    if (!source)
        return;
    Area* target = node->Echo;
    if (kind != ReplyKind::ToSender && kind != ReplyKind::ToRecipient) {
        target = PickAreaFromTree(this);
        if (!target)
            return;
    }
    try {
        if (source->LoadLevel < 2)
            source->Load(2);
        PreparedMessage prepared =
            PrepareReply(kind, *source, *target, CurrentUser, Hiddeninfo1->isChecked());
        const Template* tpl = nullptr;
        if (CurrentUser) {
            switch (kind) {
            case ReplyKind::ToSender:
            case ReplyKind::ToRecipient:
                tpl = CurrentUser->ReplyTemplate;
                break;
            case ReplyKind::ToSenderInArea:
            case ReplyKind::ToRecipientInArea:
                tpl = CurrentUser->ReplyInTemplate;
                break;
            case ReplyKind::Forward:
                tpl = CurrentUser->ForwardTemplate;
                break;
            }
        }
        const bool viaGateway = kind == ReplyKind::ToSender || kind == ReplyKind::ToSenderInArea;
        auto text = TextTemplateOf(*target, tpl, source, Hiddeninfo1->isChecked(),
                                   *prepared.Message, viaGateway);
        ShowComposer(std::move(prepared.Message), prepared.CaptionPrefix, false, std::move(text));
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
    }
}

void MainWindow::ReplyToSender1Click() {
    WriteReply(ReplyKind::ToSender);
}

void MainWindow::ReplyToRe1Click() {
    WriteReply(ReplyKind::ToRecipient);
}

void MainWindow::ReplytoSenderinArea1Click() {
    WriteReply(ReplyKind::ToSenderInArea);
}

void MainWindow::ReplytoRecipientArea1Click() {
    WriteReply(ReplyKind::ToRecipientInArea);
}

void MainWindow::FrwdMsgClick() {
    WriteReply(ReplyKind::Forward);
}

void MainWindow::EditF21Click() {
    if (!CurrentUser || !EchoTree->SelectedNode())
        return;
    const int row = SubjList->SelectedRow();
    Message* msg = SubjList->Model()->MessageAt(row);
    if (!msg || !msg->Base)
        return;
    MessageBase* base = msg->Base;
    try {
        if (msg->LoadLevel < 2)
            msg->Load(2);
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
        return;
    }
    // A message whose text cannot be read is not taken out of its area: the composer would
    // store it back without its text.
    if (msg->LoadLevel < 2)
        return;
    QString failure;
    SubjList->Model()->RemoveRow(row, [&] {
        try {
            base->DeleteMessage(msg);
        } catch (const std::exception& e) {
            failure = AnsiToQString(e.what());
        }
    });
    if (!failure.isEmpty())
        ErrorBox(this, failure);
    // A message the base still lists stays the base's.
    if (base->IndexOf(msg) >= 0)
        return;
    const int count = SubjList->Count();
    const int next = row == count ? row - 1 : row;
    if (next >= 0)
        SubjList->SelectRow(next);
    ShowComposer(std::unique_ptr<Message>(msg), std::string(), true);
    SubjListClick();
}
