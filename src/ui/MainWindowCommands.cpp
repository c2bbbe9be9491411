// The main window's commands: the message commands of the menus, the toolbar and the keys
// (new, reply, forward, edit, delete, copy, move, write to a file) and the other commands of
// the menus (select user, the address book, about, exit).
#include "ui/MainWindow.h"

#include <exception>
#include <memory>
#include <string>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "compose/Drafts.h"
#include "compose/Reply.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "ui/AboutDialog.h"
#include "ui/AddressBookWindow.h"
#include "ui/AreaPickerDialog.h"
#include "ui/AreaTreeView.h"
#include "ui/Composer.h"
#include "ui/FileAttachDialog.h"
#include "ui/GeneralSetupDialog.h"
#include "ui/ProfileSelector.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// The area picker's captions for the commands that do not answer.
constexpr char kForwardPickerCaption[] = ">> Forward To Area:";
constexpr char kCopyPickerCaption[] = ">> Copy To Area:";
constexpr char kMovePickerCaption[] = ">> Move To Area:";

void ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, Q("Error"), text, QMessageBox::Ok);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Running a message command

void MainWindow::RunMessageCommand(MessageCommand command) {
    emit MessageCommandRequested(command);
    switch (command) {
    case MessageCommand::Delete:
        DeleteMessageClick();
        break;
    case MessageCommand::Copy:
        CopyMessageClick();
        break;
    case MessageCommand::Move:
        MoveMessageClick();
        break;
    case MessageCommand::Write:
        WriteToFileClick();
        break;
    case MessageCommand::New:
        NewMessageClick();
        break;
    case MessageCommand::ReplyToSender:
        ReplyToSenderClick();
        break;
    case MessageCommand::ReplyToRecipient:
        ReplyToRecipientClick();
        break;
    case MessageCommand::ReplyInArea:
        ReplyToSenderInAreaClick();
        break;
    case MessageCommand::ReplyRecipientInArea:
        ReplyToRecipientInAreaClick();
        break;
    case MessageCommand::Forward:
        ForwardMessageClick();
        break;
    case MessageCommand::Edit:
        EditMessageClick();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Menu commands

void MainWindow::SelectUserClick() {
    CloseOpenArea();
    ClearMessageHeader();
    SelectUser(this);
    LoadUserTree();
}

void MainWindow::GeneralSetupClick() {
    CloseOpenArea();
    ClearMessageHeader();
    ShowGeneralSetup(this);
    if (!CurrentUser)
        SelectUser(this);
    LoadUserTree();
}

void MainWindow::AttachFileClick() {
    if (!NetmailOut || !CurrentUser)
        return;
    if (!fileAttachDialog_)
        fileAttachDialog_ = new FileAttachDialog(this);
    fileAttachDialog_->exec();
    // What was attached is netmail in the outbound area; the open area may be that one.
    RefreshArea();
}

void MainWindow::AboutClick() {
    ShowAboutBox(this);
}

void MainWindow::AddressBookClick() {
    ShowAddressBook(this);
}

void MainWindow::CopySenderClick() {
    if (Message* msg = subjectList->Model()->MessageAt(subjectList->SelectedRow()))
        CopyToAddressBook(this, msg->FromName, msg->FromAddr);
}

void MainWindow::CopyRecipientClick() {
    if (Message* msg = subjectList->Model()->MessageAt(subjectList->SelectedRow()))
        CopyToAddressBook(this, msg->ToName, msg->ToAddr);
}

void MainWindow::ExitClick() {
    if (ConfirmExit &&
        QMessageBox::question(this, Q("Confirm"), Q("Do you really want to leave Runel?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    close();
}

// ---------------------------------------------------------------------------------------
// Delete, Copy, Move and Write

namespace {

// No is the default: Enter on the question keeps the message.
bool AskYesNo(QWidget* parent, const char* text) {
    return QMessageBox::question(parent, Q("Confirm"), Q(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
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

void MainWindow::DeleteMessageClick() {
    if (!CurrentUser || !areaTree->SelectedNode())
        return;
    const int row = subjectList->SelectedRow();
    Message* msg = subjectList->Model()->MessageAt(row);
    if (!msg || !msg->Base)
        return;
    if (CurrentUser->ConfirmDelete && !AskYesNo(this, "Do you really want to delete this message?"))
        return;
    if (!(msg->Attr & kAttrSent) &&
        !AskYesNo(this, "WARNING! Do you really want to delete UNSENT message?"))
        return;
    MessageBase* base = msg->Base;
    const std::string subject = msg->Subject;
    QString failure;
    // The selection is set once below; the list's own moves while the row goes show nothing.
    Opening_ = true;
    subjectList->Model()->RemoveRow(row, [&] {
        try {
            base->DeleteMessage(msg);
        } catch (const std::exception& e) {
            failure = Utf8ToQString(e.what());
        }
    });
    int next = row;
    if (failure.isEmpty() || base->IndexOf(msg) < 0) {
        // The base has let go of the object: it is ours to release.
        delete msg;
        if (next == subjectList->Count())
            --next;
    } else {
        // Still stored and listed: it stays the selected message.
        next = subjectList->Model()->RowOf(msg);
    }
    subjectList->SelectRow(next >= 0 ? next : -1);
    Opening_ = false;
    ShowSelectedMessage();
    if (!failure.isEmpty())
        ErrorBox(this, failure);
    else if (const AreaNode* node = areaTree->SelectedNode(); node && node->Echo)
        ReportDone(MessageReport("\u201C%1\u201D deleted from %2", subject, *node->Echo));
}

void MainWindow::CopyMessageClick() {
    CopyOrMoveMessage(false);
}

void MainWindow::MoveMessageClick() {
    CopyOrMoveMessage(true);
}

void MainWindow::CopyOrMoveMessage(bool move) {
    const AreaNode* node = areaTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    Message* msg = subjectList->Model()->MessageAt(subjectList->SelectedRow());
    if (!msg)
        return;
    Area* target = PickAreaFromTree(this, Q(move ? kMovePickerCaption : kCopyPickerCaption));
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
    const std::string subject = msg->Subject;
    QString failure;
    // The open base changes under the list: the list lets go of it, RefreshArea shows it anew.
    Opening_ = true;
    subjectList->Model()->SetBase(nullptr);
    Opening_ = false;
    try {
        if (move)
            MoveMessageTo(msg, *target);
        else
            CopyMessageTo(*msg, *target);
    } catch (const std::exception& e) {
        failure = Utf8ToQString(e.what());
    }
    RefreshArea();
    // A mark that now lies past the last message selects nothing: nothing is shown then.
    if (subjectList->SelectedRow() < 0)
        ClearMessageHeader();
    // The target's unread image.
    areaTree->viewport()->update();
    if (!failure.isEmpty())
        ErrorBox(this, failure);
    else
        ReportDone(MessageReport(
            move ? "\u201C%1\u201D moved to %2" : "\u201C%1\u201D copied to %2", subject, *target));
}

void MainWindow::WriteToFileClick() {
    Message* msg = subjectList->Model()->MessageAt(subjectList->SelectedRow());
    if (!msg)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(Q("writeToFileDialog"));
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
        WriteMessageToFile(QFile::encodeName(file).toStdString(), *msg,
                           hiddenInfoAction->isChecked(), append);
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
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
                              bool editMode, std::unique_ptr<Composer::TemplateChoice> textTemplate,
                              const Draft* draft) {
    // Owned by the application, not by this window: it has a taskbar button of its own and
    // destroys itself when it closes.
    auto* composer = new Composer;
    composer->Message = std::move(message);
    composer->EditMode = editMode;
    composer->CaptionPrefix = captionPrefix;
    composer->TextTemplate = std::move(textTemplate);
    if (draft) {
        composer->FromDraft = true;
        composer->DraftFile = draft->File;
    }
    connect(composer, &Composer::MessageStored, this, &MainWindow::RefreshArea);
    connect(composer, &Composer::MessageStored, this, [this, composer] {
        if (composer->StoredArea)
            ReportDone(MessageReport("\u201C%1\u201D sent to %2", composer->StoredSubject,
                                     *composer->StoredArea));
    });
    composer->show();
}

void MainWindow::NewMessageClick() {
    AreaNode* node = areaTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    try {
        PreparedMessage prepared = PrepareNewMessage(*node->Echo, CurrentUser);
        // A draft kept for this area is offered first.
        if (OfferDraft(*node->Echo, prepared))
            return;
        auto text = TextTemplateOf(*node->Echo, CurrentUser ? CurrentUser->NewTemplate : nullptr,
                                   nullptr, false, *prepared.Message, false);
        ShowComposer(std::move(prepared.Message), prepared.CaptionPrefix, false, std::move(text));
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
    }
}

void MainWindow::WriteReply(ReplyKind kind) {
    AreaNode* node = areaTree->SelectedNode();
    if (!node || node->IsFolder || !node->Echo)
        return;
    Message* source = subjectList->Model()->MessageAt(subjectList->SelectedRow());
    if (!source)
        return;
    Area* target = node->Echo;
    if (kind != ReplyKind::ToSender && kind != ReplyKind::ToRecipient) {
        target = PickAreaFromTree(this, kind == ReplyKind::Forward ? Q(kForwardPickerCaption)
                                                                   : QString());
        if (!target)
            return;
    }
    try {
        if (source->LoadLevel < 2)
            source->Load(2);
        PreparedMessage prepared =
            PrepareReply(kind, *source, *target, CurrentUser, hiddenInfoAction->isChecked());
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
        auto text = TextTemplateOf(*target, tpl, source, hiddenInfoAction->isChecked(),
                                   *prepared.Message, viaGateway);
        ShowComposer(std::move(prepared.Message), prepared.CaptionPrefix, false, std::move(text));
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
    }
}

void MainWindow::ReplyToSenderClick() {
    WriteReply(ReplyKind::ToSender);
}

void MainWindow::ReplyToRecipientClick() {
    WriteReply(ReplyKind::ToRecipient);
}

void MainWindow::ReplyToSenderInAreaClick() {
    WriteReply(ReplyKind::ToSenderInArea);
}

void MainWindow::ReplyToRecipientInAreaClick() {
    WriteReply(ReplyKind::ToRecipientInArea);
}

void MainWindow::ForwardMessageClick() {
    WriteReply(ReplyKind::Forward);
}

void MainWindow::EditMessageClick() {
    if (!CurrentUser || !areaTree->SelectedNode())
        return;
    const int row = subjectList->SelectedRow();
    Message* msg = subjectList->Model()->MessageAt(row);
    if (!msg || !msg->Base)
        return;
    MessageBase* base = msg->Base;
    try {
        if (msg->LoadLevel < 2)
            msg->Load(2);
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
        return;
    }
    // A message whose text cannot be read is not taken out of its area: the composer would
    // store it back without its text.
    if (msg->LoadLevel < 2)
        return;
    QString failure;
    subjectList->Model()->RemoveRow(row, [&] {
        try {
            base->DeleteMessage(msg);
        } catch (const std::exception& e) {
            failure = Utf8ToQString(e.what());
        }
    });
    if (!failure.isEmpty())
        ErrorBox(this, failure);
    // A message the base still lists stays the base's.
    if (base->IndexOf(msg) >= 0)
        return;
    const int count = subjectList->Count();
    const int next = row == count ? row - 1 : row;
    if (next >= 0)
        subjectList->SelectRow(next);
    ShowComposer(std::unique_ptr<Message>(msg), std::string(), true);
    ShowSelectedMessage();
}
