/*
 * Builds the menu bar, and fills two drop-down menus passed in by the caller with the same reply
 * and forward commands. The constructor does all the work through small local helpers that create,
 * name and, where needed, disable an action. Message commands leave as the signal CommandChosen
 * and charset choices as CharsetChosen, so the receiver need not know which menu was used. The
 * other actions are only created here and kept in members, with nothing connected to them.
 */
#include "ui/MainMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "model/Charset.h"
#include "ui/Glyphs.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Check mark and icon are set together, because a click by the user makes Qt change only the check
// state; the icon follows when this is called with the new state. setChecked emits toggled on a
// change but not triggered, so calling this from a triggered handler does not start that handler
// again.
void SetMenuToggle(QAction* action, bool on) {
    action->setChecked(on);
    action->setIcon(on ? MenuTickImage() : QIcon());
}

// Both menus must be non-null, since actions are added to them without a test. Each action is
// owned by the menu it is added to, while the connections are bound to this object and end with
// it.
MainMenu::MainMenu(QMenu* replyMenu, QMenu* forwardMenu, QWidget* parent) : QMenuBar(parent) {
    setObjectName(Q("mainMenu"));
    auto item = [](QMenu* menu, const char* name, const char* caption,
                   const QKeySequence& key = QKeySequence()) {
        QAction* a = menu->addAction(Q(caption));
        a->setObjectName(Q(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    auto toggle = [&](QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                      bool on) {
        QAction* a = item(menu, name, caption, key);
        // The action has to be checkable before its state is set, or the state would not show.
        a->setCheckable(true);
        SetMenuToggle(a, on);
        return a;
    };
    // Commands whose windows are not part of the program yet stay disabled.
    auto pending = [](QAction* a) {
        // Disabling an action also silences its shortcut, so Alt+B does nothing while the address
        // book entry is disabled.
        a->setEnabled(false);
        return a;
    };

    QMenu* files = addMenu(Q("&Files"));
    attachFileAction = item(files, "attachFileAction", "Attach file...", QKeySequence(Q("Alt+F")));
    files->addSeparator();
    exitAction = item(files, "exitAction", "E&xit", QKeySequence(Q("Alt+X")));

    QMenu* view = addMenu(Q("&View"));
    QMenu* toolbars = view->addMenu(Q("&Toolbars"));
    // The two toolbar toggles start on and the remaining toggles off, so the window's initial
    // state has to agree with these values.
    navigationToolbarAction =
        toggle(toolbars, "navigationToolbarAction", "&Navigation", QKeySequence(Q("Ctrl+N")), true);
    informationToolbarAction = toggle(toolbars, "informationToolbarAction", "&Information",
                                      QKeySequence(Q("Ctrl+I")), true);
    view->addSeparator();
    hiddenInfoAction =
        toggle(view, "hiddenInfoAction", "Hidden info", QKeySequence(Q("Ctrl+H")), false);
    treeZoomAction = toggle(view, "treeZoomAction", "Echo tree", QKeySequence(Q("Ctrl+T")), false);
    listZoomAction = toggle(view, "listZoomAction", "Subj list", QKeySequence(Q("Ctrl+L")), false);
    expandTreeAction =
        toggle(view, "expandTreeAction", "Collapse/Expand tree", QKeySequence(Q("Ctrl+E")), false);
    fullScreenAction =
        toggle(view, "fullScreenAction", "Full screen", QKeySequence(Q("Ctrl+F")), false);
    view->addSeparator();
    charsetMenu = view->addMenu(Q("Charset"));
    charsetMenu->setObjectName(Q("charsetMenu"));
    charsetGroup = new QActionGroup(this);
    // Exclusive means that choosing one charset unchecks the previous one without further code.
    charsetGroup->setExclusive(true);
    auto charsetItem = [&](const QString& caption, const QString& name, const QString& charset) {
        QAction* a = charsetMenu->addAction(caption);
        a->setObjectName(name);
        a->setData(charset);
        a->setCheckable(true);
        charsetGroup->addAction(a);
        // The charset is captured by value because the signal is sent long after this helper has
        // returned. Choosing the entry that is already checked triggers it again, so the receiver
        // may get the same charset twice in a row.
        connect(a, &QAction::triggered, this, [this, charset] { emit CharsetChosen(charset); });
        return a;
    };
    // Automatic carries a default-constructed string in place of a charset name. Checking it from
    // code does not emit triggered, so no CharsetChosen is sent during construction.
    charsetItem(Q("Automatic"), Q("charsetAutomaticAction"), QString())->setChecked(true);
    charsetMenu->addSeparator();
    // One name serves as caption, as data and as the end of the object name: an entry "CP866"
    // would become charsetAction_CP866. Names in the list must therefore be unique for the actions
    // to be found by name.
    for (const std::string& name : KnownCharsets()) {
        const QString charset = QString::fromStdString(name);
        charsetItem(charset, Q("charsetAction_") + charset, charset);
    }
    // The whole submenu starts disabled, and nothing in this constructor enables it again.
    charsetMenu->setEnabled(false);

    messagesMenu = addMenu(Q("&Messages"));
    messagesMenu->setObjectName(Q("messagesMenu"));
    // The key at the end of these captions is plain text padded with spaces; no shortcut is set,
    // so pressing the key does not trigger the action through this menu.
    newMessageAction =
        pending(item(messagesMenu, "newMessageAction", "New                             Ins"));
    deleteMessageAction =
        pending(item(messagesMenu, "deleteMessageAction", "Delete                          Del"));
    editMessageAction =
        pending(item(messagesMenu, "editMessageAction", "Edit                              F2"));
    messagesMenu->addSeparator();
    QMenu* reply = messagesMenu->addMenu(Q("Reply                           Q"));
    // The name goes to the action that stands for the submenu in its parent, not to the QMenu, so
    // a search by this name has to look for a QAction.
    reply->menuAction()->setObjectName(Q("replySubmenuAction"));
    QMenu* forward = messagesMenu->addMenu(Q("Forward                       M"));
    forward->menuAction()->setObjectName(Q("forwardSubmenuAction"));
    messagesMenu->addSeparator();
    writeToFileAction =
        pending(item(messagesMenu, "writeToFileAction", "Write                           Alt+W"));
    messagesMenu->addSeparator();
    printMessageAction = pending(item(messagesMenu, "printMessageAction", "Print this message"));

    // One row per entry, in the order shown within each menu. A command found in both the menu bar
    // and a drop-down has two separate actions with different object names, so enabling one leaves
    // the other disabled.
    struct CommandItem {
        QMenu* Menu;
        const char* Name;
        const char* Caption;
        MessageCommand Command;
        bool SeparatorBefore;
    };
    const CommandItem commands[] = {
        {reply, "replyToSenderAction", "Reply to Sender                    R",
         MessageCommand::ReplyToSender, false},
        {reply, "replyToRecipientAction", "Reply to Recipient                 C",
         MessageCommand::ReplyToRecipient, false},
        {reply, "replyToSenderInAreaAction", "Reply to Sender in Area        N",
         MessageCommand::ReplyInArea, true},
        {reply, "replyToRecipientInAreaAction", "Reply to Recipien&t in Area     T",
         MessageCommand::ReplyRecipientInArea, false},
        {forward, "forwardMessageAction", "Forward Message", MessageCommand::Forward, false},
        {forward, "copyMessageAction", "Copy Message", MessageCommand::Copy, false},
        {forward, "moveMessageAction", "Move Message", MessageCommand::Move, false},
        {replyMenu, "replyToSenderDropDownAction", "&Reply to Sender                     R",
         MessageCommand::ReplyToSender, false},
        {replyMenu, "replyToRecipientDropDownAction", "Reply to Re&cipient",
         MessageCommand::ReplyToRecipient, false},
        {replyMenu, "replyToSenderInAreaDropDownAction", "Reply to Se&nder in Area         N",
         MessageCommand::ReplyInArea, true},
        {replyMenu, "replyToRecipientInAreaDropDownAction", "Reply to Recipien&t in Area     T",
         MessageCommand::ReplyRecipientInArea, false},
        {forwardMenu, "forwardMessageDropDownAction", "&Forward Message", MessageCommand::Forward,
         false},
        {forwardMenu, "copyMessageDropDownAction", "&Copy Message", MessageCommand::Copy, false},
        {forwardMenu, "moveMessageDropDownAction", "&Move Message", MessageCommand::Move, false},
    };
    for (const CommandItem& c : commands) {
        // The separator goes in before the row's own action, which sets the replies in the area
        // apart from the direct ones.
        if (c.SeparatorBefore)
            c.Menu->addSeparator();
        QAction* a = pending(item(c.Menu, c.Name, c.Caption));
        // Copied so that the handler holds its own value; the table is local and gone once the
        // constructor returns.
        const MessageCommand command = c.Command;
        connect(a, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
    }
    // These four actions are kept in members and so are not in the table, but they report through
    // the same signal.
    connect(newMessageAction, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::New); });
    connect(deleteMessageAction, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::Delete); });
    connect(editMessageAction, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::Edit); });
    connect(writeToFileAction, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::Write); });

    QMenu* options = addMenu(Q("&Options"));
    selectUserAction = item(options, "selectUserAction", "Select user", QKeySequence(Q("Alt+U")));
    rescanBasesAction =
        item(options, "rescanBasesAction", "Rescan bases", QKeySequence(Q("Alt+S")));
    resetScannedAction = item(options, "resetScannedAction", "Reset scanned");
    options->addSeparator();
    generalSetupAction = item(options, "generalSetupAction", "&General", QKeySequence(Q("Alt+G")));
    addressBookAction =
        pending(item(options, "addressBookAction", "Address Book", QKeySequence(Q("Alt+B"))));

    QMenu* help = addMenu(Q("&Help"));
    aboutAction = item(help, "aboutAction", "About...");
}
