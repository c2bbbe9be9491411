// The main window's menu bar: the Files, View, Messages, Options and Help menus with their
// exact captions and keys, and the items of the reply and forward drop-down menus.
#pragma once

#include <QMenuBar>

class QAction;
class QActionGroup;
class QMenu;

/// The commands on the selected message. Their windows come with the message commands; until
/// then running one only announces it.
enum class MessageCommand {
    New,
    Delete,
    Edit,
    ReplyToSender,
    ReplyToRecipient,
    ReplyInArea,
    ReplyRecipientInArea,
    Forward,
    Copy,
    Move,
    Write
};

/// Ticks a toggle item and shows the tick image with it (none while not ticked).
void SetMenuToggle(QAction* action, bool on);

class MainMenu : public QMenuBar {
    Q_OBJECT
public:
    /// Builds the menus; the reply and forward items also go into `replyMenu` and
    /// `forwardMenu`, the drop-down menus of the toolbar.
    MainMenu(QMenu* replyMenu, QMenu* forwardMenu, QWidget* parent = nullptr);

    QAction* attachFileAction;
    QAction* exitAction;
    QAction* navigationToolbarAction;
    QAction* informationToolbarAction;
    QAction* hiddenInfoAction;
    QAction* treeZoomAction;
    QAction* listZoomAction;
    QAction* expandTreeAction;
    QAction* fullScreenAction;
    /// "Charset": "Automatic" (as the message says) and every charset Runel reads; each
    /// action's data is the canonical name, empty for "Automatic". The message view's
    /// context menu shows it too.
    QMenu* charsetMenu;
    QActionGroup* charsetGroup;
    QMenu* messagesMenu;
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

signals:
    /// A message command was chosen from a menu.
    void CommandChosen(MessageCommand command);
    /// A charset was chosen from the Charset menu (empty: "Automatic").
    void CharsetChosen(const QString& charset);
};
