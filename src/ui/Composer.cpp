#include "ui/Composer.h"

#include <algorithm>
#include <cstddef>
#include <exception>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include "compose/ComposerRules.h"
#include "compose/Template.h"
#include "config/Config.h"
#include "config/Home.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "model/TextUtils.h"
#include "nodelist/NodeIndex.h"
#include "ui/AddressBookWindow.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/MessageLineStyler.h"
#include "ui/FindDialog.h"
#include "ui/AttributesDialog.h"
#include "ui/QtText.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

const char* const kPlacementSection = "WritePlace";

QString PlacementFile() {
    return QFile::decodeName(QByteArray::fromStdString(HomeFile("runel.ini")));
}

void ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, Q("Error"), text, QMessageBox::Ok);
}

QStringList ToQLines(const StringList& lines) {
    QStringList result;
    result.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& l : lines)
        result << AnsiToQString(l);
    return result;
}

StringList ToAnsiLines(const QStringList& lines) {
    StringList result;
    result.reserve(static_cast<size_t>(lines.size()));
    for (const QString& l : lines)
        result.push_back(QStringToAnsi(l));
    return result;
}

Area* AreaOf(const Message* msg) {
    return msg && msg->Base ? msg->Base->Echo : nullptr;
}

// A quoted line wider than quoting writes, broken by the core's quote re-flow into lines that
// each carry its quote prefix, never inside a word or an address; empty when `line` is narrow
// enough or no quote.
StringList WrapQuotedLine(const std::string& line) {
    StringList wrapped;
    if (line.size() <= kQuoteWidth || QuotePrefixLength(line) == 0)
        return wrapped;
    ReflowQuote(wrapped, {line});
    if (wrapped.size() < 2)
        wrapped.clear();
    return wrapped;
}

StringList WrapQuotedLines(const StringList& lines) {
    StringList result;
    result.reserve(lines.size());
    for (const std::string& line : lines) {
        StringList wrapped = WrapQuotedLine(line);
        if (wrapped.empty())
            result.push_back(line);
        else
            result.insert(result.end(), wrapped.begin(), wrapped.end());
    }
    return result;
}

// Where column `col` of `line` lies in `pieces` joined by line breaks: the pieces hold the
// characters of the line in order, continuation pieces after the repeated prefix, blanks at
// a break possibly dropped. The end of the text when the pieces do not follow the line.
int WrappedPosition(const QString& line, int col, const QStringList& pieces, int prefix) {
    const QString lead = line.left(prefix);
    int i = 0;
    int pos = 0;
    for (qsizetype n = 0; n < pieces.size(); ++n) {
        const QString& piece = pieces[n];
        int j = n > 0 && piece.startsWith(lead) ? prefix : 0;
        while (j < piece.size() && i < line.size() && line[i] != piece[j] && line[i] == u' ') {
            if (i == col)
                return pos + j;
            ++i;
        }
        for (; j < piece.size(); ++j, ++i) {
            if (i >= line.size() || line[i] != piece[j])
                return static_cast<int>(pieces.join(u'\n').size());
            if (i == col)
                return pos + j;
        }
        pos += static_cast<int>(piece.size()) + 1;
    }
    return pos - 1;
}

} // namespace

Composer::Composer(QWidget* parent) : QMainWindow(parent) {
    setObjectName(Q("Write"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    setWindowTitle(Q("Write"));

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(client);
    panel->setObjectName(Q("HeaderPanel"));
    BuildHeader(panel);
    layout->addWidget(panel);

    TextMemo = new MessageEditor(client);
    TextMemo->setObjectName(Q("TextMemo"));
    TextMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextMemo->SetParser(new MessageLineStyler);
    QFont font = TextMemo->font();
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    TextMemo->setFont(font);
    TextMemo->OnKeyDown = [this](QKeyEvent* e) { return EditorKeyDown(e); };
    connect(TextMemo, &QPlainTextEdit::cursorPositionChanged, this, &Composer::UpdateCaretPanel);
    // A quoted line that grows past the width is wrapped once the edit is done.
    connect(TextMemo->document(), &QTextDocument::contentsChange, this, [this] {
        if (Wrapping_ || WrapPending_)
            return;
        WrapPending_ = true;
        QMetaObject::invokeMethod(this, &Composer::WrapLongQuotes, Qt::QueuedConnection);
    });
    layout->addWidget(TextMemo, 1);
    setCentralWidget(client);

    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    connect(qApp, &QApplication::focusChanged, this, [this] { EditMenuPopup(); });
    connect(TextMemo, &QPlainTextEdit::selectionChanged, this, [this] { EditMenuPopup(); });
    // The toolbar's Undo and Redo follow the editor as it changes, not only when the menu opens.
    connect(TextMemo, &QPlainTextEdit::undoAvailable, this, [this] { EditMenuPopup(); });
    connect(TextMemo, &QPlainTextEdit::redoAvailable, this, [this] { EditMenuPopup(); });
    resize(640, 480);
    RestorePlacement();
}

Composer::~Composer() {
    // The children go before this object: nothing may reach them on the way.
    disconnect(qApp, nullptr, this, nullptr);
    TextMemo->disconnect(this);
    WhomName->removeEventFilter(this);
}

void Composer::BuildHeader(QWidget* panel) {
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    auto label = [panel](const char* caption, QWidget* buddy) {
        auto* l = new QLabel(Q(caption), panel);
        l->setBuddy(buddy);
        return l;
    };
    auto combo = [panel](const char* name) {
        auto* c = new QComboBox(panel);
        c->setObjectName(Q(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    FromNameCombo = combo("FromNameCombo");
    FromAddrCombo = combo("FromAddrCombo");
    WhomName = new QLineEdit(panel);
    WhomName->setObjectName(Q("WhomName"));
    WhomNameButton = WhomName->addAction(GlyphIcon(Glyph::NewMsg), QLineEdit::TrailingPosition);
    WhomNameButton->setObjectName(Q("WhomNameButton"));
    WhomAddr = combo("WhomAddr");
    SubjEdit = new QLineEdit(panel);
    SubjEdit->setObjectName(Q("SubjEdit"));
    TimeFrom = new QLabel(panel);
    TimeFrom->setObjectName(Q("TimeFrom"));
    TimeTo = new QLabel(panel);
    TimeTo->setObjectName(Q("TimeTo"));
    MessAtr = new QPushButton(Q("Attributes"), panel);
    MessAtr->setObjectName(Q("MessAtr"));

    grid->addWidget(label("&From:", FromNameCombo), 0, 0);
    grid->addWidget(FromNameCombo, 0, 1);
    grid->addWidget(label("at:", FromAddrCombo), 0, 2);
    grid->addWidget(FromAddrCombo, 0, 3);
    grid->addWidget(TimeFrom, 0, 4);
    grid->addWidget(label("&To:", WhomName), 1, 0);
    grid->addWidget(WhomName, 1, 1);
    grid->addWidget(label("at:", WhomAddr), 1, 2);
    grid->addWidget(WhomAddr, 1, 3);
    grid->addWidget(TimeTo, 1, 4);
    grid->addWidget(label("&Subj:", SubjEdit), 2, 0);
    grid->addWidget(SubjEdit, 2, 1, 1, 3);
    grid->addWidget(MessAtr, 2, 4);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);

    connect(WhomName, &QLineEdit::textChanged, this, &Composer::WhomNameChange);
    connect(WhomName, &QLineEdit::textChanged, this, &Composer::RecipientChange);
    connect(WhomAddr, &QComboBox::editTextChanged, this, &Composer::RecipientChange);
    connect(WhomNameButton, &QAction::triggered, this, &Composer::WhomNameButtonClick);
    connect(MessAtr, &QPushButton::clicked, this, &Composer::MessAtrClick);
    WhomName->installEventFilter(this);
}

void Composer::BuildMenus() {
    auto item = [this](QMenu* menu, const char* name, const char* caption,
                       const char* key = nullptr) {
        QAction* a = menu->addAction(Q(caption));
        a->setObjectName(Q(name));
        if (key)
            a->setShortcut(QKeySequence(Q(key)));
        return a;
    };
    QMenu* message = menuBar()->addMenu(Q("&Message"));
    Send1 = item(message, "Send1", "&Send", "F2");
    Cancel1 = item(message, "Cancel1", "Cancel", "Esc");
    connect(Send1, &QAction::triggered, this, &Composer::SendMSGClick);
    connect(Cancel1, &QAction::triggered, this, &Composer::CancelClick);

    EditMenu = menuBar()->addMenu(Q("&Edit"));
    Undo1 = item(EditMenu, "Undo1", "&Undo", "Alt+Backspace");
    Redo1 = item(EditMenu, "Redo1", "&Redo", "Shift+Alt+Backspace");
    EditMenu->addSeparator();
    Cut1 = item(EditMenu, "Cut1", "&Cut", "Shift+Del");
    Copy1 = item(EditMenu, "Copy1", "Cop&y", "Ctrl+Ins");
    Paste1 = item(EditMenu, "Paste1", "&Paste", "Shift+Ins");
    Delete1 = item(EditMenu, "Delete1", "&Delete", "Ctrl+Del");
    SelectAll1 = item(EditMenu, "SelectAll1", "Select &all", "Ctrl+A");
    EditMenu->addSeparator();
    InsertDate1 = item(EditMenu, "InsertDate1", "&Insert Date ");
    InsertTime1 = item(EditMenu, "InsertTime1", "Insert &Time");
    EditMenu->addSeparator();
    ReadBlock1 = item(EditMenu, "ReadBlock1", "Read block...", "Ctrl+R");
    ReadBlock1->setToolTip(Q("Load block from file"));
    WriteBlock1 = item(EditMenu, "WriteBlock1", "Write block", "Ctrl+W");
    WriteBlock1->setToolTip(Q("Write block to file"));
    connect(EditMenu, &QMenu::aboutToShow, this, &Composer::EditMenuPopup);
    connect(Undo1, &QAction::triggered, TextMemo, &QPlainTextEdit::undo);
    connect(Redo1, &QAction::triggered, TextMemo, &QPlainTextEdit::redo);
    connect(Cut1, &QAction::triggered, this, &Composer::CutClick);
    connect(Copy1, &QAction::triggered, this, &Composer::CopyClick);
    connect(Paste1, &QAction::triggered, this, &Composer::PasteClick);
    connect(Delete1, &QAction::triggered, this, &Composer::DeleteClick);
    connect(SelectAll1, &QAction::triggered, this, &Composer::SelectAllClick);
    connect(InsertDate1, &QAction::triggered, TextMemo, &MessageEditor::InsertDate);
    connect(InsertTime1, &QAction::triggered, TextMemo, &MessageEditor::InsertTime);
    connect(ReadBlock1, &QAction::triggered, this, &Composer::ReadBlockClick);
    connect(WriteBlock1, &QAction::triggered, this, &Composer::WriteBlockClick);

    QMenu* search = menuBar()->addMenu(Q("&Search"));
    Find1 = item(search, "Find1", "&Find");
    SearchAgain1 = item(search, "SearchAgain1", "&Search again", "Ctrl+L");
    SearchAgain1->setEnabled(false);
    connect(Find1, &QAction::triggered, this, &Composer::FindClick);
    connect(SearchAgain1, &QAction::triggered, this, &Composer::SearchAgainClick);

    menuBar()->addMenu(Q("&Help"));
}

void Composer::BuildToolbars() {
    QToolBar* write = addToolBar(Q("Write toolbar"));
    write->setObjectName(Q("WriteToolbar"));
    SendMSG = write->addAction(GlyphIcon(Glyph::NewMsg), Q("Send"));
    SendMSG->setObjectName(Q("SendMSG"));
    SendMSG->setToolTip(Q("Send message..."));
    AdrMSG = write->addAction(GlyphIcon(Glyph::Reply), Q("Address"));
    AdrMSG->setObjectName(Q("AdrMSG"));
    AdrMSG->setToolTip(Q("Address this message"));
    SaveFMSG = write->addAction(GlyphIcon(Glyph::WriteFile), Q("Save"));
    SaveFMSG->setObjectName(Q("SaveFMSG"));
    SaveFMSG->setToolTip(Q("Save this message to file"));
    connect(SendMSG, &QAction::triggered, this, &Composer::SendMSGClick);

    QToolBar* edit = addToolBar(Q("Edit toolbar"));
    edit->setObjectName(Q("EditToolbar"));
    struct ButtonCase {
        QAction* Item;
        const char* Caption;
        const char* Hint;
    };
    const ButtonCase buttons[] = {
        {Undo1, "Undo", "Undo     (Alt+BkSp)"},
        {Redo1, "Redo", "Redo     (Shift+Alt+BkSp)"},
        {Cut1, "Cut", "Cut     (Shift+Del)"},
        {Copy1, "Copy", "Copy     (Ctrl+Ins)"},
        {Paste1, "Paste", "Paste     (Shift+Ins)"},
        {Delete1, "Delete", "Delete     (Ctrl+Del)"},
        {InsertDate1, "Date", "Insert date..."},
        {InsertTime1, "Time", "Insert time..."},
        {Find1, "Find", "Find..."},
        {SearchAgain1, "Next", "Find next     (Ctrl+L)"},
    };
    for (const ButtonCase& b : buttons) {
        QAction* a = edit->addAction(Q(b.Caption));
        a->setToolTip(Q(b.Hint));
        QAction* target = b.Item;
        connect(a, &QAction::triggered, target, &QAction::trigger);
        connect(target, &QAction::enabledChanged, a, &QAction::setEnabled);
        a->setEnabled(target->isEnabled());
    }
}

void Composer::BuildStatusBar() {
    statusBar()->setObjectName(Q("WriteStatusBar"));
    const int widths[3] = {50, 54, 50};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setMinimumWidth(widths[i]);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(l);
        StatusPanels[i] = l;
    }
    StatusPanels[1]->setText(Q("Insert"));
}

// ---------------------------------------------------------------------------------------
// Activation and the recipient fields

bool Composer::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    else if (e->type() == QEvent::WindowDeactivate && Initialized)
        SavedOverwrite = !MessageEditor::InsertMode();
    return QMainWindow::event(e);
}

void Composer::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The first showing is the first activation, also where the desktop activates nothing.
    if (!Initialized)
        FormActivate();
}

void Composer::FormActivate() {
    if (Initialized) {
        MessageEditor::SetInsertMode(!SavedOverwrite);
        return;
    }
    Initialized = true;
    SavedOverwrite = !MessageEditor::InsertMode();
    if (!Message)
        return;
    ::Message& msg = *Message;
    // What goes back into the area when an edit ends without sending: the message as it was
    // stored, before this window or a failed send changed any of it.
    if (EditMode && msg.Base) {
        Original_ = msg.Base->NewMessage();
        Original_->Assign(msg);
    }
    // The recipient the template was expanded for, before the window fills in its own.
    ExpandedFor_ = AnsiToQString(msg.ToName) + u'\n' + AnsiToQString(AddrToStr(msg.ToAddr));
    InitComposerMessage(msg, CurrentUser);
    Area* area = AreaOf(&msg);

    FromNameCombo->clear();
    for (const auto& user : Users)
        FromNameCombo->addItem(AnsiToQString(user->UserName));
    FromAddrCombo->clear();
    for (const auto& aka : Akas)
        FromAddrCombo->addItem(AnsiToQString(AddrToStr(*aka)));
    WhomAddr->clear();

    FromNameCombo->setEditText(AnsiToQString(msg.FromName));
    FromAddrCombo->setEditText(AnsiToQString(AddrToStr(msg.FromAddr)));
    WhomName->setText(AnsiToQString(msg.ToName));
    WhomAddr->setEditText(AnsiToQString(AddrToStr(msg.ToAddr)));
    SubjEdit->setText(AnsiToQString(msg.Subject));
    TimeFrom->setText(DateTimeToQString(msg.DateWritten));
    TimeTo->setText(DateTimeToQString(msg.DateArrived));

    TextMemo->BeginUpdate();
    if (CurrentUser)
        ApplyMemoSettings(*TextMemo, *CurrentUser);
    StringList lines = WrapQuotedLines(msg.Body);
    const auto bodyLines = static_cast<std::ptrdiff_t>(lines.size());
    if (!EditMode && area) {
        AppendTearAndOrigin(lines, *area, msg.FromAddr, Origins);
        TearLines_.assign(lines.begin() + bodyLines, lines.end());
    }
    TextMemo->SetLines(ToQLines(lines));
    TextMemo->EndUpdate();
    ExpandedText_ = TextMemo->Lines();

    if (area)
        setWindowTitle(AnsiToQString(ComposerCaption(CaptionPrefix, *area)));
    UpdateCaretPanel();

    ComposerFields fields;
    fields.FromName = QStringToAnsi(FromNameCombo->currentText());
    fields.FromAddr = QStringToAnsi(FromAddrCombo->currentText());
    fields.ToName = QStringToAnsi(WhomName->text());
    fields.ToAddr = QStringToAnsi(WhomAddr->currentText());
    fields.Subject = QStringToAnsi(SubjEdit->text());
    QWidget* focus = TextMemo;
    switch (FirstEmptyField(fields)) {
    case ComposerField::FromName:
        focus = FromNameCombo;
        break;
    case ComposerField::FromAddr:
        focus = FromAddrCombo;
        break;
    case ComposerField::WhomName:
        focus = WhomName;
        break;
    case ComposerField::WhomAddr:
        focus = WhomAddr;
        break;
    case ComposerField::Subject:
        focus = SubjEdit;
        break;
    case ComposerField::Editor:
        break;
    }
    focus->setFocus();
    EditMenuPopup();
    // The window may have set a recipient of its own ("All" for a forward to an echo area).
    Filled_ = true;
    RecipientChange();
}

void Composer::RecipientChange() {
    if (!Filled_ || !Message || !TextTemplate || EditMode)
        return;
    Area* area = AreaOf(Message.get());
    const QString recipient = WhomName->text() + u'\n' + WhomAddr->currentText();
    if (!area || recipient == ExpandedFor_)
        return;
    // Once the user has changed the text, it is theirs.
    if (TextMemo->Lines() != ExpandedText_)
        return;
    // The macros read the header as the fields show it now; Send copies the fields again.
    ::Message& msg = *Message;
    msg.SetFromName(QStringToAnsi(FromNameCombo->currentText()));
    msg.SetToName(QStringToAnsi(WhomName->text()));
    msg.SetSubject(QStringToAnsi(SubjEdit->text()));
    auto readAddr = [](const QString& text, FtnAddr& addr) {
        try {
            addr = StrToAddr(QStringToAnsi(text));
        } catch (const std::exception&) {
            addr = FtnAddr();
        }
    };
    readAddr(FromAddrCombo->currentText(), msg.FromAddr);
    readAddr(WhomAddr->currentText(), msg.ToAddr);
    msg.Body = TextTemplate->Prefix;
    size_t next = 0;
    const RandomSource random = [this, &next](int count) {
        if (next == RandomChoices_.size())
            RandomChoices_.push_back(Random(count));
        return RandomChoices_[next++] % std::max(count, 1);
    };
    ExpandTemplate(*area, TextTemplate->Source.get(), msg, &TextTemplate->Template,
                   TextTemplate->IncludeHidden, random);
    StringList lines = WrapQuotedLines(msg.Body);
    lines.insert(lines.end(), TearLines_.begin(), TearLines_.end());
    TextMemo->SetLines(ToQLines(lines));
    ExpandedText_ = TextMemo->Lines();
    ExpandedFor_ = recipient;
}

void Composer::WhomNameChange() {
    StringList addrs;
    if (!RecipientAddressList(QStringToAnsi(WhomName->text()), LoadedNodeIndex, addrs))
        return;
    WhomAddr->clear();
    WhomAddr->clearEditText();
    for (const std::string& a : addrs)
        WhomAddr->addItem(AnsiToQString(a));
    WhomAddr->setCurrentIndex(WhomAddr->count() - 1);
}

void Composer::WhomNameExit() {
    Recipient r;
    if (!CompleteRecipient(QStringToAnsi(WhomName->text()),
                           QStringToAnsi(FromAddrCombo->currentText()), r))
        return;
    WhomName->setText(AnsiToQString(r.Name));
    WhomAddr->setEditText(AnsiToQString(r.Addr));
}

void Composer::WhomNameButtonClick() {
    Contact* entry = PickAddressBookEntry(this);
    if (!entry)
        return;
    WhomAddr->setFocus();
    WhomName->setText(AnsiToQString(entry->FirstName + " " + entry->LastName));
    WhomAddr->setEditText(AnsiToQString(AddrToStr(entry->FidoAddr)));
}

bool Composer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == WhomName && e->type() == QEvent::FocusOut)
        WhomNameExit();
    return QMainWindow::eventFilter(watched, e);
}

void Composer::MessAtrClick() {
    if (Message)
        EditMessageAttributes(this, *Message);
}

// ---------------------------------------------------------------------------------------
// Send and close

void Composer::StoreFields() {
    if (!Message)
        return;
    ComposerFields fields;
    fields.FromName = QStringToAnsi(FromNameCombo->currentText());
    fields.FromAddr = QStringToAnsi(FromAddrCombo->currentText());
    fields.ToName = QStringToAnsi(WhomName->text());
    fields.ToAddr = QStringToAnsi(WhomAddr->currentText());
    fields.Subject = QStringToAnsi(SubjEdit->text());
    fields.Lines = ToAnsiLines(TextMemo->Lines());
    const bool kludges = !EditMode && !KludgesAdded_;
    try {
        ::StoreFields(*Message, fields, kludges);
    } catch (const EConvertError&) {
        FromAddrCombo->setFocus();
        ErrorBox(this, AnsiToQString(kInvalidAddressText));
        throw;
    }
    if (kludges)
        KludgesAdded_ = true;
}

bool Composer::StoreMessage() {
    ::Message* msg = Message.get();
    MessageBase* base = msg->Base;
    try {
        msg->Save();
    } catch (const std::exception& e) {
        // A base that listed the object before failing owns it now; otherwise it stays here
        // for another try.
        if (base && base->IndexOf(msg) >= 0)
            (void)Message.release();
        ErrorBox(this, AnsiToQString(e.what()));
        return false;
    }
    if (base && base->IndexOf(msg) >= 0)
        (void)Message.release();
    else
        Message.reset();
    return true;
}

void Composer::SendMSGClick() {
    if (!Message)
        return;
    try {
        StoreFields();
    } catch (const std::exception&) {
        return;
    }
    if (!StoreMessage())
        return;
    Result = ResultOK;
    emit MessageStored();
    close();
}

void Composer::CancelClick() {
    Result = ResultCancel;
    close();
}

void Composer::closeEvent(QCloseEvent* e) {
    if (Result != ResultOK) {
        raise();
        activateWindow();
        if (QMessageBox::question(this, Q("Confirm"), Q("Close without send?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            Result = ResultNone;
            e->ignore();
            return;
        }
        // The edited message was taken out of its area when the window opened; it goes back
        // as it was stored.
        if (EditMode && Message) {
            if (Original_)
                Message->Assign(*Original_);
            if (!StoreMessage()) {
                Result = ResultNone;
                e->ignore();
                return;
            }
            emit MessageStored();
        }
        Message.reset();
    }
    SavePlacement();
    e->accept();
}

void Composer::SavePlacement() {
    QSettings ini(PlacementFile(), QSettings::IniFormat);
    ini.beginGroup(Q(kPlacementSection));
    ini.setValue(Q("Geometry"), saveGeometry());
    ini.endGroup();
}

void Composer::RestorePlacement() {
    QSettings ini(PlacementFile(), QSettings::IniFormat);
    ini.beginGroup(Q(kPlacementSection));
    const QByteArray geometry = ini.value(Q("Geometry")).toByteArray();
    ini.endGroup();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

// ---------------------------------------------------------------------------------------
// The editor

bool Composer::EditorKeyDown(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        CancelClick();
        return true;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        StatusPanels[1]->setText(MessageEditor::InsertMode() ? Q("Overwrite") : Q("Insert"));
        return false;
    }
    if (key >= Qt::Key_F5 && key <= Qt::Key_F12) {
        if (CurrentUser)
            TextMemo->InsertText(
                AnsiToQString(CurrentUser->HotKeys[static_cast<size_t>(key - Qt::Key_F5)]));
        return true;
    }
    return false;
}

void Composer::WrapLongQuotes() {
    WrapPending_ = false;
    QTextDocument* doc = TextMemo->document();
    int newCaret = -1;
    QTextCursor edit(doc);
    bool editing = false;
    Wrapping_ = true;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (text.size() <= static_cast<qsizetype>(kQuoteWidth))
            continue;
        const std::string line = QStringToAnsi(text);
        // A line with characters the message text cannot hold is left to the user to mend.
        if (AnsiToQString(line) != text)
            continue;
        const StringList wrapped = WrapQuotedLine(line);
        if (wrapped.empty())
            continue;
        const QStringList pieces = ToQLines(wrapped);
        const int start = b.position();
        // The caret as the lines wrapped before this one have moved it.
        const int caret = TextMemo->textCursor().position();
        if (caret >= start && caret <= start + text.size())
            newCaret = start + WrappedPosition(text, caret - start, pieces,
                                               static_cast<int>(QuotePrefixLength(line)));
        // Together with the edit that made the line long: one Undo takes back both.
        if (!editing) {
            edit.joinPreviousEditBlock();
            editing = true;
        }
        edit.setPosition(start);
        edit.setPosition(start + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
        edit.insertText(pieces.join(u'\n'));
        b = doc->findBlock(edit.position());
    }
    if (editing)
        edit.endEditBlock();
    Wrapping_ = false;
    if (newCaret >= 0) {
        QTextCursor c = TextMemo->textCursor();
        c.setPosition(newCaret);
        TextMemo->setTextCursor(c);
    }
}

void Composer::UpdateCaretPanel() {
    StatusPanels[0]->setText(
        Q("  %1: %2").arg(TextMemo->CaretLine() + 1).arg(TextMemo->CaretCol() + 1));
}

QLineEdit* Composer::FocusedEdit() const {
    QWidget* w = QApplication::focusWidget();
    if (!w || w->window() != this)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

void Composer::EditMenuPopup() {
    const bool editor = TextMemo->hasFocus();
    Undo1->setEnabled(editor && TextMemo->CanUndo());
    Redo1->setEnabled(editor && TextMemo->CanRedo());
    bool cut = false;
    if (editor)
        cut = TextMemo->HasSelection();
    else if (QLineEdit* edit = FocusedEdit())
        cut = edit->hasSelectedText();
    Cut1->setEnabled(cut);
    Copy1->setEnabled(cut);
    Delete1->setEnabled(cut);
    Paste1->setEnabled(TextMemo->CanPaste());
    WriteBlock1->setEnabled(editor && TextMemo->HasSelection());
    ReadBlock1->setEnabled(editor);
    InsertDate1->setEnabled(editor);
    InsertTime1->setEnabled(editor);
}

void Composer::CutClick() {
    if (TextMemo->hasFocus())
        TextMemo->CutBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->cut();
}

void Composer::CopyClick() {
    if (TextMemo->hasFocus())
        TextMemo->CopyBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->copy();
}

void Composer::PasteClick() {
    if (TextMemo->hasFocus())
        TextMemo->PasteBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->paste();
}

void Composer::DeleteClick() {
    if (TextMemo->hasFocus())
        TextMemo->DeleteBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->del();
}

void Composer::SelectAllClick() {
    if (QLineEdit* edit = FocusedEdit())
        edit->selectAll();
    else
        TextMemo->SelectAllText();
}

void Composer::ReadBlockFrom(const QString& path) {
    QStringList lines =
        ToQLines(ReadBlockLines(ReadTextFileLines(QFile::encodeName(path).toStdString())));
    // The block goes before the caret's line: its last line ends with a line break of its
    // own instead of running into that line.
    lines << QString();
    TextMemo->SetCaret(TextMemo->CaretLine(), 0);
    TextMemo->InsertBlock(lines);
}

void Composer::WriteBlockTo(const QString& path) {
    WriteTextFileLines(QFile::encodeName(path).toStdString(),
                       WriteBlockLines(ToAnsiLines(TextMemo->SelectedLines())));
}

void Composer::ReadBlockClick() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      Q("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    try {
        ReadBlockFrom(path);
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
    }
}

void Composer::WriteBlockClick() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(Q("Text files (*.txt)"));
    dialog.setDefaultSuffix(Q("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        WriteBlockTo(dialog.selectedFiles().constFirst());
    } catch (const std::exception& e) {
        ErrorBox(this, AnsiToQString(e.what()));
    }
}

void Composer::FindClick() {
    const FindOutcome outcome = ExecuteFind(this, TextMemo, TextMemo->WordAtCaret());
    if (outcome != FindOutcome::Cancelled)
        SearchAgain1->setEnabled(outcome == FindOutcome::Found);
}

void Composer::SearchAgainClick() {
    SearchAgain1->setEnabled(TextMemo->FindNext());
}
