// The main window's desktop habits: the keys Linux users know (Ctrl+Q, Ctrl+F and F3, F11),
// Find in the message, Copy and Move in the Messages menu and the subject list's context
// menu, printing, the commands enabled only when they work, and the status bar's report of
// what a command did.
#include "ui/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolButton>

#include "compose/Drafts.h"
#include "compose/Reply.h"
#include "model/Message.h"
#include "ui/AreaTreeView.h"
#include "ui/FindDialog.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/MessagePrinting.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// How long the status bar shows what a command did.
constexpr int kReportMilliseconds = 10000;

} // namespace

// Needs the menus, the toolbar buttons, the tree and the subject list built first, since it
// follows their pointers unchecked. The Find, Copy and Move actions are made before the
// connections at the end, because UpdateCommandStates uses them without a null test. A second call
// would add the items and connections twice.
void MainWindow::SetUpDesktop() {
    // Quit as in every desktop program, the window's Alt+X beside it.
    exitAction->setShortcuts({QKeySequence(Q("Ctrl+Q")), QKeySequence(Q("Alt+X"))});
    // Ctrl+F finds; full screen moves to the desktop's own F11.
    fullScreenAction->setShortcut(QKeySequence(Q("F11")));
    // Alt+F opens the Files menu; "Attach file..." has no key of its own.
    attachFileAction->setShortcut(QKeySequence());

    // The View menu is found by its caption, ampersand included, so renaming it there means
    // renaming it here. When it is not found, the Find actions go to the window itself and their
    // keys still work.
    QMenu* view = nullptr;
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == Q("&View"))
            view = a->menu();
    findAction = new QAction(Q("&Find..."), this);
    findAction->setObjectName(Q("findAction"));
    findAction->setShortcut(QKeySequence(QKeySequence::Find));
    findAgainAction = new QAction(Q("Find &again"), this);
    findAgainAction->setObjectName(Q("findAgainAction"));
    findAgainAction->setShortcut(QKeySequence(Q("F3")));
    for (QAction* a : {findAction, findAgainAction}) {
        if (view)
            view->addAction(a);
        else
            addAction(a);
    }
    // Placed before Find once both actions are in the menu, so the pair stands apart from the
    // items above it.
    if (view)
        view->insertSeparator(findAction);
    connect(findAction, &QAction::triggered, this, &MainWindow::FindInMessageClick);
    connect(findAgainAction, &QAction::triggered, this, &MainWindow::FindAgainClick);

    // Copy and Move at the top of the Messages menu too, not only in the Forward submenu.
    copyToAreaAction = new QAction(Q("&Copy to Area..."), this);
    copyToAreaAction->setObjectName(Q("copyToAreaAction"));
    moveToAreaAction = new QAction(Q("M&ove to Area..."), this);
    moveToAreaAction->setObjectName(Q("moveToAreaAction"));
    // Copy and Move go right after the Forward submenu: with the items Reply, Forward, Edit the
    // loop stops at i = 1 and `before` is Edit. If Forward is last or absent, `before` stays null
    // and insertActions appends at the end.
    QAction* before = nullptr;
    const QList<QAction*> items = messagesMenu->actions();
    for (qsizetype i = 0; i + 1 < items.size(); ++i)
        if (items[i]->objectName() == Q("forwardSubmenuAction"))
            before = items[i + 1];
    messagesMenu->insertActions(before, {copyToAreaAction, moveToAreaAction});
    // Going through RunMessageCommand also emits MessageCommandRequested, which a direct call of
    // CopyMessageClick would leave out.
    connect(copyToAreaAction, &QAction::triggered, this,
            [this] { RunMessageCommand(MessageCommand::Copy); });
    connect(moveToAreaAction, &QAction::triggered, this,
            [this] { RunMessageCommand(MessageCommand::Move); });

    // The subject list's context menu: the commands on the message under the mouse.
    subjectMenu = new QMenu(this);
    subjectMenu->setObjectName(Q("subjectMenu"));
    // The inner lambda takes `c` by value because it runs long after this helper has returned.
    auto command = [this](const char* caption, MessageCommand c) {
        QAction* a = subjectMenu->addAction(Q(caption));
        connect(a, &QAction::triggered, this, [this, c] { RunMessageCommand(c); });
        return a;
    };
    command("&Reply to Sender", MessageCommand::ReplyToSender);
    command("Reply to Re&cipient", MessageCommand::ReplyToRecipient);
    command("&Forward Message", MessageCommand::Forward);
    subjectMenu->addSeparator();
    command("&Copy to Area...", MessageCommand::Copy);
    command("M&ove to Area...", MessageCommand::Move);
    command("&Write to File...", MessageCommand::Write);
    // The same action as in the menus, not a copy, so one setEnabled and one connection serve both
    // places.
    subjectMenu->addAction(printMessageAction);
    subjectMenu->addSeparator();
    command("&Delete", MessageCommand::Delete);
    subjectList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The commands work on the selected row, so the row under the mouse is selected before the
    // menu opens. A click below the last row opens nothing.
    connect(subjectList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = subjectList->indexAt(pos);
        if (!index.isValid())
            return;
        subjectList->SelectRow(index.row());
        // This pop-up is not in the menu bar, so the aboutToShow connections below do not refresh
        // it.
        UpdateCommandStates();
        subjectMenu->popup(subjectList->viewport()->mapToGlobal(pos));
    });

    // Print: the menu item and the button print the message shown.
    connect(printMessageAction, &QAction::triggered, this, &MainWindow::PrintMessageClick);
    connect(printButton, &QToolButton::clicked, this, &MainWindow::PrintMessageClick);
    printMessageAction->setIcon(GlyphIcon(Glyph::Print));
    attachFileAction->setIcon(GlyphIcon(Glyph::Attach));
    newMessageAction->setIcon(GlyphIcon(Glyph::NewMsg));
    deleteMessageAction->setIcon(GlyphIcon(Glyph::Delete));
    writeToFileAction->setIcon(GlyphIcon(Glyph::WriteFile));

    // The states follow what is selected and configured.
    connect(subjectList, &SubjectList::SelectionChanged, this, &MainWindow::UpdateCommandStates);
    connect(areaTree, &AreaTreeView::CurrentNodeChanged, this, &MainWindow::UpdateCommandStates);
    // A reset or a removal can put another message, or none, under an unchanged row number: with
    // row 3 deleted, the former row 4 is now row 3.
    connect(subjectList->Model(), &QAbstractItemModel::modelReset, this,
            &MainWindow::UpdateCommandStates);
    connect(subjectList->Model(), &QAbstractItemModel::rowsRemoved, this,
            &MainWindow::UpdateCommandStates);
    // CurrentUser and NetmailOut are plain globals that signal no change, so the states are worked
    // out again whenever a menu of the bar opens.
    for (QAction* a : menuBar()->actions())
        if (a->menu())
            connect(a->menu(), &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
}

// Looked up at each call and not to be kept: DeleteMessageClick frees the object.
Message* MainWindow::ShownMessage() const {
    return subjectList->Model()->MessageAt(subjectList->SelectedRow());
}

// A disabled action ignores its shortcut as well, so a stale state here would also silence keys
// such as F3.
void MainWindow::UpdateCommandStates() {
    // Print works on a shown message; Attach needs the netmail outbound and a profile.
    const bool printable = ShownMessage() != nullptr;
    printMessageAction->setEnabled(printable);
    printButton->setEnabled(printable);
    // The same condition AttachFileClick tests before it opens its dialog.
    const bool attachable = NetmailOut != nullptr && CurrentUser != nullptr;
    attachFileAction->setEnabled(attachable);
    attachFileButton->setEnabled(attachable);
    const bool hasMessage = ShownMessage() != nullptr;
    copyToAreaAction->setEnabled(hasMessage);
    moveToAreaAction->setEnabled(hasMessage);
    findAgainAction->setEnabled(!messageView->LastSearch().Text.isEmpty());
}

// The text selected in the view is offered first, then the last search text.
void MainWindow::FindInMessageClick() {
    QString initial = messageView->textCursor().selectedText();
    if (initial.isEmpty())
        initial = messageView->LastSearch().Text;
    const FindOutcome outcome = ExecuteFind(this, messageView, initial);
    // Find again depends on LastSearch, and no signal connected here reports a change to it.
    UpdateCommandStates();
    if (outcome == FindOutcome::NotFound)
        statusBar()->showMessage(SearchNotFoundText(messageView), kReportMilliseconds);
}

void MainWindow::FindAgainClick() {
    // With nothing to repeat, this becomes an ordinary Find.
    if (messageView->LastSearch().Text.isEmpty()) {
        FindInMessageClick();
        return;
    }
    if (!messageView->FindNext())
        statusBar()->showMessage(SearchNotFoundText(messageView), kReportMilliseconds);
}

void MainWindow::PrintMessageClick() {
    Message* msg = ShownMessage();
    if (!msg)
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(Q("printDialog"));
    dialog.setWindowTitle(Q("Print this message"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const AreaNode* node = areaTree->SelectedNode();
    const QString area = node && node->Echo ? Utf8ToQString(node->Echo->Tag) : QString();
    // The scan thread may be loading the same message. The catch lets control reach Unlock when
    // Load throws; otherwise the lock would stay held.
    msg->Lock();
    try {
        msg->Load(2);
    } catch (...) {
    }
    msg->Unlock();
    PrintMessage(printer, *msg, area, hiddenInfoAction->isChecked());
    ReportDone(Q("\u201C%1\u201D printed").arg(Utf8ToQString(msg->Subject)));
}

void MainWindow::ReportDone(const QString& text) {
    statusBar()->showMessage(text, kReportMilliseconds);
}

QString MainWindow::MessageReport(const char* what, const std::string& subject, const Area& area) {
    // Both values go into one arg call, which does not look for markers inside inserted text. With
    // the subject "50%2" and the tag TALK, chained calls would turn the subject into "50TALK". An
    // area without a tag is reported by its name.
    return Q(what).arg(Utf8ToQString(subject),
                       Utf8ToQString(area.Tag.empty() ? area.Name : area.Tag));
}

// False leaves `prepared` untouched for the caller to go on with. True means its message has been
// moved into a composer, so the caller must stop there, as NewMessageClick does.
bool MainWindow::OfferDraft(Area& area, PreparedMessage& prepared) {
    const std::vector<Draft> drafts = DraftsForArea(area.Tag);
    if (drafts.empty())
        return false;
    const Draft& draft = drafts.front();
    QMessageBox box(QMessageBox::Question, Q("Draft"),
                    Q("A draft kept for this area is waiting:\n\u201C%1\u201D to %2.\n"
                      "Go on writing it?")
                        .arg(Utf8ToQString(draft.Subject), Utf8ToQString(draft.ToName)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(Q("draftQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    // No and Escape both lead to the new message; the draft is not changed here.
    if (box.exec() != QMessageBox::Yes)
        return false;
    ApplyDraft(draft, *prepared.Message);
    // No template is passed, so the composer has nothing to expand over the draft's text when the
    // recipient changes. `draft` points into the local list, which is enough because ShowComposer
    // copies the file name before it returns.
    ShowComposer(std::move(prepared.Message), prepared.CaptionPrefix, false, nullptr, &draft);
    return true;
}
