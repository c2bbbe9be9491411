#include "ui/MainMenu.h"

#include <QAction>
#include <QMenu>

#include "ui/Glyphs.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

void SetMenuToggle(QAction* action, bool on) {
    action->setChecked(on);
    action->setIcon(on ? MenuTickImage() : QIcon());
}

MainMenu::MainMenu(QMenu* replyMenu, QMenu* forwardMenu, QWidget* parent) : QMenuBar(parent) {
    setObjectName(Q("MainMenu"));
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
        a->setCheckable(true);
        SetMenuToggle(a, on);
        return a;
    };
    // Commands whose windows are not part of the program yet stay disabled.
    auto pending = [](QAction* a) {
        a->setEnabled(false);
        return a;
    };

    QMenu* files = addMenu(Q("&Files"));
    Attachfile1 = pending(item(files, "Attachfile1", "Attach file...", QKeySequence(Q("Alt+F"))));
    files->addSeparator();
    MenuExit = item(files, "MenuExit", "E&xit", QKeySequence(Q("Alt+X")));

    QMenu* view = addMenu(Q("&View"));
    QMenu* toolbars = view->addMenu(Q("&Toolbars"));
    MMNavigation = toggle(toolbars, "MMNavigation", "&Navigation", QKeySequence(Q("Ctrl+N")), true);
    MMInformation =
        toggle(toolbars, "MMInformation", "&Information", QKeySequence(Q("Ctrl+I")), true);
    view->addSeparator();
    Hiddeninfo1 = toggle(view, "Hiddeninfo1", "Hidden info", QKeySequence(Q("Ctrl+H")), false);
    TreeView1 = toggle(view, "TreeView1", "Echo tree", QKeySequence(Q("Ctrl+T")), false);
    SubjList1 = toggle(view, "SubjList1", "Subj list", QKeySequence(Q("Ctrl+L")), false);
    ExpandTree =
        toggle(view, "ExpandTree", "Collapse/Expand tree", QKeySequence(Q("Ctrl+E")), false);
    FullScreen = toggle(view, "FullScreen", "Full screen", QKeySequence(Q("Ctrl+F")), false);

    Messages1 = addMenu(Q("&Messages"));
    Messages1->setObjectName(Q("Messages1"));
    NewMessage1 = pending(item(Messages1, "NewMessage1", "New                             Ins"));
    Delete1 = pending(item(Messages1, "Delete1", "Delete                          Del"));
    EditF21 = pending(item(Messages1, "EditF21", "Edit                              F2"));
    Messages1->addSeparator();
    QMenu* reply = Messages1->addMenu(Q("Reply                           Q"));
    reply->menuAction()->setObjectName(Q("Reply1"));
    QMenu* forward = Messages1->addMenu(Q("Forward                       M"));
    forward->menuAction()->setObjectName(Q("Forward1"));
    Messages1->addSeparator();
    Write1 = pending(item(Messages1, "Write1", "Write                           Alt+W"));
    Messages1->addSeparator();
    Printthismessage1 = pending(item(Messages1, "Printthismessage1", "Print this message"));

    struct CommandItem {
        QMenu* Menu;
        const char* Name;
        const char* Caption;
        MessageCommand Command;
        bool SeparatorBefore;
    };
    const CommandItem commands[] = {
        {reply, "Replaytosender1", "Replay to sender                   R",
         MessageCommand::ReplyToSender, false},
        {reply, "Replaytorecipient1", "Replay to recipient                C",
         MessageCommand::ReplyToRecipient, false},
        {reply, "ReplytoSenderinArea1", "Reply to Sender in Area        N",
         MessageCommand::ReplyInArea, true},
        {reply, "ReplytoRecipientinArea1", "Reply to Recipien&t in Area     T",
         MessageCommand::ReplyRecipientInArea, false},
        {forward, "ForwardMessage1", "Forward Message", MessageCommand::Forward, false},
        {forward, "CopyMessage1", "Copy Message", MessageCommand::Copy, false},
        {forward, "MoveMessage1", "Move Message", MessageCommand::Move, false},
        {replyMenu, "RSender", "&Reply to Sender                     R",
         MessageCommand::ReplyToSender, false},
        {replyMenu, "RRecipient", "Reply to Re&cipient", MessageCommand::ReplyToRecipient, false},
        {replyMenu, "RSenderInArea", "Reply to Se&nder in Area         N",
         MessageCommand::ReplyInArea, true},
        {replyMenu, "RRecipientInArea", "Reply to Recipien&t in Area     T",
         MessageCommand::ReplyRecipientInArea, false},
        {forwardMenu, "FForward", "&Forward Message", MessageCommand::Forward, false},
        {forwardMenu, "FCopy", "&Copy Message", MessageCommand::Copy, false},
        {forwardMenu, "FMove", "&Move Message", MessageCommand::Move, false},
    };
    for (const CommandItem& c : commands) {
        if (c.SeparatorBefore)
            c.Menu->addSeparator();
        QAction* a = pending(item(c.Menu, c.Name, c.Caption));
        const MessageCommand command = c.Command;
        connect(a, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
    }
    connect(NewMessage1, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::New); });
    connect(Delete1, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::Delete); });
    connect(EditF21, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::Edit); });
    connect(Write1, &QAction::triggered, this,
            [this] { emit CommandChosen(MessageCommand::Write); });

    QMenu* options = addMenu(Q("&Options"));
    Selectuser1 = item(options, "Selectuser1", "Select user", QKeySequence(Q("Alt+U")));
    Rescanbases1 = item(options, "Rescanbases1", "Rescan bases", QKeySequence(Q("Alt+S")));
    ResetScaned1 = item(options, "ResetScaned1", "Reset scaned");
    options->addSeparator();
    General1 = pending(item(options, "General1", "&General", QKeySequence(Q("Alt+G"))));
    AddressBook1 = pending(item(options, "AddressBook1", "Address Book", QKeySequence(Q("Alt+B"))));

    QMenu* help = addMenu(Q("&Help"));
    About1 = item(help, "About1", "About...");
}
