// The main window's panes: the area tree (opening and closing areas, rescans, the folder
// commands of its pop-up), the subject list and the message view (showing the selected
// message, moving from message to message, the keys and command letters of the panes).
#include "ui/MainWindow.h"

#include <exception>

#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>

#include "config/AreaBase.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "model/TextUtils.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageEditor.h"
#include "ui/MessageHeaderView.h"
#include "ui/MessageLineStyler.h"
#include "ui/NodeInfoWindow.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

constexpr int kViewWrapWidth = 80;
const char* const kNewFolderName = "New folder...rename me";

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

QStringList ToQLines(const StringList& lines) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        out << Utf8ToQString(line);
    return out;
}

bool NoModifiers(const QKeyEvent* e) {
    return (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

void ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, Q("Error"), text, QMessageBox::Ok);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The area tree

void MainWindow::LoadUserTree() {
    UpdateBaseWatching();
    // The open area belongs to the profile that read it: its last-read mark is written while
    // that profile is still the current one, and the panes are emptied with it.
    CloseOpenArea();
    ClearMessageHeader();
    SetAreaCaption(nullptr);
    areaTree->setUpdatesEnabled(false);
    areaTree->SetTree(CurrentUser ? &CurrentUser->AreaTree : nullptr);
    if (expandTreeAction->isChecked())
        areaTree->expandAll();
    areaTree->setUpdatesEnabled(true);
    if (!CurrentUser)
        return;
    statusUser->setText(Utf8ToQString(CurrentUser->UserName));
    ApplyEditorSettings(*messageView, *CurrentUser);
    messageHeader->UpdateFromLineColor();
    messageHeader->UpdateToLineColor();
}

void MainWindow::CloseOpenArea() {
    subjectList->Model()->SetBase(nullptr);
    if (!OpenedArea_)
        return;
    Area* echo = OpenedArea_;
    OpenedArea_ = nullptr;
    try {
        CloseArea(*echo);
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
    }
}

void MainWindow::TreeNodeLeaving(AreaNode*) {
    CloseOpenArea();
}

void MainWindow::TreeNodeChanged(AreaNode* node) {
    OpenAreaNode(node);
}

void MainWindow::OpenAreaNode(AreaNode* node) {
    Opening_ = true;
    subjectList->setUpdatesEnabled(false);
    subjectList->Model()->SetBase(nullptr);
    if (!node || node->IsFolder || !node->Echo) {
        SetAreaCaption(nullptr);
        ClearMessageHeader();
        EnableMessageControls(false);
        subjectList->setUpdatesEnabled(true);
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
        failure = Utf8ToQString(e.what());
        if (MessageBase* b = GetBase(*echo))
            b->Opened = false;
        base = nullptr;
    }
    // An area that failed to open is not closed later: its mark in memory was never read.
    OpenedArea_ = base ? echo : nullptr;
    subjectList->Model()->SetBase(base);
    SetAreaCaption(node);
    if (base)
        subjectList->SelectRow(subjectList->Model()->RowOf(base->GetLastRead()));
    EnableMessageControls(true);
    subjectList->setUpdatesEnabled(true);
    Opening_ = false;
    ShowSelectedMessage();
    if (!failure.isEmpty())
        ErrorBox(this, failure);
}

void MainWindow::RefreshArea() {
    AreaNode* node = areaTree->SelectedNode();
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

void MainWindow::RescanBasesClick() {
    if (!CurrentUser)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RescanAll(CurrentUser->AreaTree);
    QApplication::restoreOverrideCursor();
    // The open area is reopened without being closed; its mark in memory goes to disk first
    // so that reading it back does not lose the messages read since it was opened.
    if (OpenedArea_) {
        if (MessageBase* base = GetBase(*OpenedArea_)) {
            try {
                base->WriteLastRead();
            } catch (const std::exception&) {
            }
        }
    }
    OpenAreaNode(areaTree->SelectedNode());
}

void MainWindow::ResetScannedClick() {
    if (!CurrentUser)
        return;
    ResetScannedAll(CurrentUser->AreaTree);
    areaTree->viewport()->update();
    RefreshArea();
}

void MainWindow::ExpandTreeClick() {
    SetToggle(expandTreeAction, expandTreeAction->isChecked());
    areaTree->ExpandWholeTree(expandTreeAction->isChecked());
}

void MainWindow::TreeMenuAboutToShow() {
    const AreaNode* node = areaTree->SelectedNode();
    deleteFolderAction->setEnabled(CurrentUser && node && node->IsFolder);
    addFolderAction->setEnabled(true);
}

void MainWindow::TreeMenuHidden() {
    // The state above is that of the shown pop-up only: the keys of its items act whatever
    // is selected (Ctrl+D on an area says why it cannot be deleted).
    deleteFolderAction->setEnabled(true);
    addFolderAction->setEnabled(true);
}

void MainWindow::AddFolderClick() {
    if (!CurrentUser)
        return;
    const QModelIndex index = areaTree->Model()->AddFolder(kNewFolderName);
    areaTree->SelectNode(areaTree->Model()->Node(index));
    areaTree->setFocus();
    areaTree->edit(index);
}

void MainWindow::DeleteFolderClick() {
    AreaNode* node = areaTree->SelectedNode();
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
    const QModelIndex index = areaTree->Model()->IndexOf(node);
    // The folder is selected, so the panes are empty already; nothing is selected after it.
    areaTree->SelectNode(nullptr);
    areaTree->Model()->DeleteFolder(index);
}

bool MainWindow::AreaTreeKeyDown(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && ZoomMode == 1 &&
        !areaTree->IsEditing()) {
        TreeZoomClick();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The subject list and the message view

void MainWindow::ClearMessageHeader() {
    messageHeader->ClearFields();
    messageView->ClearLines();
    charsetMenu->setEnabled(false);
}

void MainWindow::ShowSelectedMessage() {
    if (subjectList->Count() == 0)
        ClearMessageHeader();
    const int row = subjectList->SelectedRow();
    Message* msg = subjectList->Model()->MessageAt(row);
    if (!msg)
        return;
    if (msg != ShownMessage_) {
        // The reader's charset choice ends with the message it was made for: the one left
        // (while its row still holds it) and this one read as their kludges say.
        if (Message* left = subjectList->Model()->MessageAt(ShownRow_);
            left && left == ShownMessage_ && !left->UserCharset.empty()) {
            try {
                left->LoadInCharset(std::string());
            } catch (const std::exception&) {
                // Read again when it is shown next.
            }
        }
        ShownMessage_ = msg;
        ShownRow_ = row;
        if (!msg->UserCharset.empty()) {
            try {
                msg->LoadInCharset(std::string());
            } catch (const std::exception&) {
                // Shown with whatever it holds.
            }
        }
    }
    QStringList lines;
    msg->Lock();
    try {
        msg->Load(2);
    } catch (const std::exception&) {
        // Shown with whatever it holds; nothing is reported here.
    }
    charsetMenu->setEnabled(true);
    for (QAction* a : charsetGroup->actions())
        a->setChecked(a->data().toString() == Utf8ToQString(msg->UserCharset));
    messageHeader->ShowMessage(*msg, row + 1, subjectList->Count());
    StringList body;
    WrapLines(body, msg->Body, kViewWrapWidth);
    if (hiddenInfoAction->isChecked()) {
        lines << ToQLines(msg->Kludges) << ToQLines(body) << ToQLines(msg->Tail);
    } else {
        lines << ToQLines(body);
    }
    msg->Unlock();
    messageView->BeginUpdate();
    messageView->SetLines(lines);
    messageView->SetCaret(0, 0);
    messageView->EndUpdate();
    if (msg->Base) {
        try {
            msg->Base->SetLastRead(msg);
        } catch (const std::exception&) {
            // A message whose file name is not a number cannot be the mark.
        }
    }
}

void MainWindow::HiddenInfoClick() {
    SetToggle(hiddenInfoAction, hiddenInfoAction->isChecked());
    ShowSelectedMessage();
}

void MainWindow::AskGotoNextArea() {
    // The question names the area it opens; with no other area it is the plain one, and Yes
    // enlarges the tree to pick one.
    AreaNode* next = NextAreaNode();
    if (!next) {
        if (QMessageBox::question(this, Q("Confirm"), Q("Goto next area?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            TreeZoomClick();
        return;
    }
    const QString question = Q("Go to %1, %2 unread?")
                                 .arg(Utf8ToQString(next->Echo->Tag))
                                 .arg(AreaUnreadCount(next->Echo));
    if (QMessageBox::question(this, Q("Confirm"), question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    OpenAreaAtFirstUnread(next);
}

void MainWindow::PreviousMessageClick() {
    const int row = subjectList->SelectedRow();
    if (row > 0)
        subjectList->SelectRow(row - 1);
    else
        AskGotoNextArea();
}

void MainWindow::NextMessageClick() {
    const int row = subjectList->SelectedRow();
    if (row < subjectList->Count() - 1)
        subjectList->SelectRow(row + 1);
    else
        AskGotoNextArea();
}

bool MainWindow::SubjectListKeyDown(QKeyEvent* e) {
    if (!NoModifiers(e))
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ZoomMode == 2)
            ShowSelectedMessage();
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

bool MainWindow::MessageViewKeyDown(QKeyEvent* e) {
    if (!NoModifiers(e))
        return false;
    QScrollBar* bar = messageView->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Escape:
        if (ZoomMode != 1)
            TreeZoomClick();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = std::max(0, messageView->VisibleLineCount() - 1);
        bar->setValue(bar->value() + (e->key() == Qt::Key_PageUp ? -page : page));
        messageView->SetCaret(messageView->FirstVisibleLine(), 0);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        bar->setValue(bar->value() + (e->key() == Qt::Key_Up ? -1 : 1));
        return true;
    case Qt::Key_Left:
        PreviousMessageClick();
        return true;
    case Qt::Key_Right:
        NextMessageClick();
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

void MainWindow::ChooseMessageCharset(const QString& charset) {
    Message* msg = subjectList->Model()->MessageAt(subjectList->SelectedRow());
    if (!msg)
        return;
    try {
        msg->LoadInCharset(QStringToUtf8(charset));
    } catch (const std::exception&) {
        // Shown with whatever it holds, as any message that cannot be read.
    }
    ShownMessage_ = msg;
    ShownRow_ = subjectList->SelectedRow();
    ShowSelectedMessage();
    subjectList->viewport()->update(); // its subject and names as read now
}

bool MainWindow::CommandLetterPress(QChar ch) {
    // A letter typed with Ctrl or Alt is a shortcut or a menu key, never a command letter.
    if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto dropDown = [](QToolButton* button, QMenu* menu) {
        if (button->isEnabled())
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    };
    switch (ch.unicode()) {
    case 'M':
    case 'm':
    case u'\u042C': // the Cyrillic letters on the same keys
    case u'\u044C':
        dropDown(forwardButton, forwardMenu);
        return true;
    case 'N':
    case 'n':
    case u'\u0422':
    case u'\u0442':
        RunMessageCommand(MessageCommand::ReplyInArea);
        return true;
    case 'Q':
    case 'q':
    case u'\u0419':
    case u'\u0439':
        dropDown(replyButton, replyMenu);
        return true;
    case 'R':
    case 'r':
    case u'\u041A':
    case u'\u043A':
        RunMessageCommand(MessageCommand::ReplyToSender);
        return true;
    case 'T':
    case 't':
    case u'\u0415':
    case u'\u0435':
        RunMessageCommand(MessageCommand::ReplyRecipientInArea);
        return true;
    default:
        return false;
    }
}

void MainWindow::ShowSenderNodeInfo() {
    if (messageHeader->fromNameField->text().isEmpty())
        return;
    ShowNodeInfo(this, messageHeader->fromAddressField->text(),
                 messageHeader->fromNameField->text());
}
