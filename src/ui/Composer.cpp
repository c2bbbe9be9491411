/*
 * Runs the window in which a message is written or edited, then sent, kept as a draft or dropped.
 * The constructor builds the widgets; HandleActivation loads Message into them at the first
 * activation or showing, so whoever opens the window sets its public fields before that. SendClick
 * copies the fields into the message, saves it through its base and closes; a close by another way
 * goes through the question in closeEvent. Message is owned here until its base lists it, and both
 * StoreMessage and closeEvent can leave it null, which the other methods check for.
 */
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
#include <QToolButton>
#include <QVBoxLayout>

#include "compose/ComposerRules.h"
#include "compose/Drafts.h"
#include "compose/Template.h"
#include "config/AreaBase.h"
#include "config/Config.h"
#include "config/Home.h"
#include "model/Charset.h"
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
#include "ui/RecipientCompleter.h"
#include "ui/WindowPlacement.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

const char* const kPlacementSection = "WritePlace";

// The home path holds bytes in the file system's encoding, so it is converted with decodeName and
// not with the UTF-8 helpers used for message text.
QString PlacementFile() {
    return QFile::decodeName(QByteArray::fromStdString(HomeFile("runel.ini")));
}

void ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, Q("Error"), text, QMessageBox::Ok);
}

// The core keeps its lines as UTF-8 bytes, the editor as UTF-16. A length or column taken on one
// side does not fit the other once a line holds anything beyond ASCII.
QStringList ToQLines(const StringList& lines) {
    QStringList result;
    result.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& l : lines)
        result << Utf8ToQString(l);
    return result;
}

StringList ToCoreLines(const QStringList& lines) {
    StringList result;
    result.reserve(static_cast<size_t>(lines.size()));
    for (const QString& l : lines)
        result.push_back(QStringToUtf8(l));
    return result;
}

// Null for a missing message, for one without a base and for a base without an area, so callers
// have to allow for null.
Area* AreaOf(const Message* msg) {
    return msg && msg->Base ? msg->Base->Echo : nullptr;
}

// A quoted line wider than quoting writes, broken by the core's quote re-flow into lines that
// each carry its quote prefix, never inside a word or an address; empty when `line` is narrow
// enough or no quote.
StringList WrapQuotedLine(const std::string& line) {
    StringList wrapped;
    // The width is compared in bytes of UTF-8. A prefix length of 0 means the line is no quote,
    // and such a line is left alone however long it is.
    if (line.size() <= kQuoteWidth || QuotePrefixLength(line) == 0)
        return wrapped;
    ReflowQuote(wrapped, {line});
    // Fewer than two pieces means nothing could be broken, as with a single word longer than the
    // width. Returning empty then keeps WrapLongQuotes from replacing a line by itself.
    if (wrapped.size() < 2)
        wrapped.clear();
    return wrapped;
}

StringList WrapQuotedLines(const StringList& lines) {
    StringList result;
    result.reserve(lines.size());
    for (const std::string& line : lines) {
        // An empty result stands for "leave as it is", so the line itself is copied and no line
        // gets lost here.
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
        // The first piece starts with the line's own prefix, which is compared like other text. In
        // later pieces the prefix is a repetition with no counterpart in the line, so it is
        // stepped over.
        int j = n > 0 && piece.startsWith(lead) ? prefix : 0;
        // Steps over blanks of the line that were dropped at the break. A caret that stood on one
        // of them lands on the first character after the break.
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
    // Reached when `col` lies at or behind the end of the line. The loop counted a line break
    // after the last piece too, which is taken off again to give the end of the joined text.
    return pos - 1;
}

} // namespace

Composer::Composer(QWidget* parent) : QMainWindow(parent) {
    setObjectName(Q("Composer"));
    // Closing the window also deletes it, so a pointer to it must not be used after an accepted
    // close. Results are to be read in a slot of MessageStored or before that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ProgramIcon());
    setWindowTitle(Q("Write"));

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(client);
    panel->setObjectName(Q("headerPanel"));
    BuildHeader(panel);
    layout->addWidget(panel);

    textEditor = new MessageEditor(client);
    textEditor->setObjectName(Q("textEditor"));
    textEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEditor->SetStyler(new MessageLineStyler);
    QFont font = textEditor->font();
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    textEditor->setFont(font);
    textEditor->OnKeyDown = [this](QKeyEvent* e) { return EditorKeyDown(e); };
    connect(textEditor, &QPlainTextEdit::cursorPositionChanged, this, &Composer::UpdateCaretPanel);
    // A quoted line that grows past the width is wrapped once the edit is done.
    connect(textEditor->document(), &QTextDocument::contentsChange, this, [this] {
        if (Wrapping_ || WrapPending_)
            return;
        WrapPending_ = true;
        QMetaObject::invokeMethod(this, &Composer::WrapLongQuotes, Qt::QueuedConnection);
    });
    layout->addWidget(textEditor, 1);
    setCentralWidget(client);

    // The order matters: the menus connect to textEditor, the toolbars mirror the menu actions,
    // and UpdateEditActions, connected below, touches actions that BuildMenus creates.
    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateEditActions(); });
    connect(textEditor, &QPlainTextEdit::selectionChanged, this, [this] { UpdateEditActions(); });
    // The toolbar's Undo and Redo follow the editor as it changes, not only when the menu opens.
    connect(textEditor, &QPlainTextEdit::undoAvailable, this, [this] { UpdateEditActions(); });
    connect(textEditor, &QPlainTextEdit::redoAvailable, this, [this] { UpdateEditActions(); });
    resize(640, 480);
    // Comes last, as a stored geometry replaces the default size set just above.
    RestorePlacement();
}

Composer::~Composer() {
    // The children go before this object: nothing may reach them on the way.
    disconnect(qApp, nullptr, this, nullptr);
    // Child widgets are deleted by the QWidget destructor, when the members of Composer are gone
    // already. A selection or undo signal sent at that moment would otherwise run
    // UpdateEditActions on a half-destroyed window.
    textEditor->disconnect(this);
    recipientNameEdit->removeEventFilter(this);
}

void Composer::BuildHeader(QWidget* panel) {
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    // The letter after "&" in a caption becomes an Alt shortcut that moves the focus to the buddy,
    // which is why each label is tied to its field.
    auto label = [panel](const char* caption, QWidget* buddy) {
        auto* l = new QLabel(Q(caption), panel);
        l->setBuddy(buddy);
        return l;
    };
    auto combo = [panel](const char* name) {
        auto* c = new QComboBox(panel);
        c->setObjectName(Q(name));
        c->setEditable(true);
        // Without this, pressing Enter in the field would add the typed text to the drop-down
        // list.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    senderNameCombo = combo("senderNameCombo");
    senderAddressCombo = combo("senderAddressCombo");
    recipientNameEdit = new QLineEdit(panel);
    recipientNameEdit->setObjectName(Q("recipientNameEdit"));
    AttachRecipientCompleter(recipientNameEdit);
    addressBookAction =
        recipientNameEdit->addAction(GlyphIcon(Glyph::NewMsg), QLineEdit::TrailingPosition);
    addressBookAction->setObjectName(Q("addressBookAction"));
    recipientAddressCombo = combo("recipientAddressCombo");
    subjectEdit = new QLineEdit(panel);
    subjectEdit->setObjectName(Q("subjectEdit"));
    dateWrittenLabel = new QLabel(panel);
    dateWrittenLabel->setObjectName(Q("dateWrittenLabel"));
    dateArrivedLabel = new QLabel(panel);
    dateArrivedLabel->setObjectName(Q("dateArrivedLabel"));
    attributesButton = new QPushButton(Q("Attributes"), panel);
    attributesButton->setObjectName(Q("attributesButton"));

    grid->addWidget(label("&From:", senderNameCombo), 0, 0);
    grid->addWidget(senderNameCombo, 0, 1);
    grid->addWidget(label("at:", senderAddressCombo), 0, 2);
    grid->addWidget(senderAddressCombo, 0, 3);
    grid->addWidget(dateWrittenLabel, 0, 4);
    grid->addWidget(label("&To:", recipientNameEdit), 1, 0);
    grid->addWidget(recipientNameEdit, 1, 1);
    grid->addWidget(label("at:", recipientAddressCombo), 1, 2);
    grid->addWidget(recipientAddressCombo, 1, 3);
    grid->addWidget(dateArrivedLabel, 1, 4);
    grid->addWidget(label("&Subj:", subjectEdit), 2, 0);
    grid->addWidget(subjectEdit, 2, 1, 1, 3);
    grid->addWidget(attributesButton, 2, 4);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);

    // Slots run in the order they were connected. RecipientNameChange may fill in an address for
    // the new name, and RecipientChange then compares name and address together.
    connect(recipientNameEdit, &QLineEdit::textChanged, this, &Composer::RecipientNameChange);
    connect(recipientNameEdit, &QLineEdit::textChanged, this, &Composer::RecipientChange);
    connect(recipientAddressCombo, &QComboBox::editTextChanged, this, &Composer::RecipientChange);
    connect(addressBookAction, &QAction::triggered, this, &Composer::AddressBookClick);
    connect(attributesButton, &QPushButton::clicked, this, &Composer::AttributesClick);
    // Lets eventFilter see when the name field loses the focus, which is the moment the typed name
    // is completed.
    recipientNameEdit->installEventFilter(this);
}

void Composer::BuildMenus() {
    // Adds one menu entry. The object name is what other code can find the action by; without a
    // key the entry gets no shortcut, as with the date and time entries.
    auto item = [this](QMenu* menu, const char* name, const char* caption,
                       const char* key = nullptr) {
        QAction* a = menu->addAction(Q(caption));
        a->setObjectName(Q(name));
        if (key)
            a->setShortcut(QKeySequence(Q(key)));
        return a;
    };
    QMenu* message = menuBar()->addMenu(Q("&Message"));
    sendAction = item(message, "sendAction", "&Send", "F2");
    // The keys other mail programs send with stand beside the window's own F2.
    sendAction->setShortcuts(
        {QKeySequence(Q("F2")), QKeySequence(Q("Ctrl+Return")), QKeySequence(Q("Ctrl+Enter"))});
    cancelAction = item(message, "cancelAction", "Cancel", "Esc");
    connect(sendAction, &QAction::triggered, this, &Composer::SendClick);
    connect(cancelAction, &QAction::triggered, this, &Composer::CancelClick);

    editMenu = menuBar()->addMenu(Q("&Edit"));
    undoAction = item(editMenu, "undoAction", "&Undo", "Alt+Backspace");
    redoAction = item(editMenu, "redoAction", "&Redo", "Shift+Alt+Backspace");
    editMenu->addSeparator();
    cutAction = item(editMenu, "cutAction", "&Cut", "Shift+Del");
    copyAction = item(editMenu, "copyAction", "Cop&y", "Ctrl+Ins");
    pasteAction = item(editMenu, "pasteAction", "&Paste", "Shift+Ins");
    deleteAction = item(editMenu, "deleteAction", "&Delete", "Ctrl+Del");
    selectAllAction = item(editMenu, "selectAllAction", "Select &all", "Ctrl+A");
    editMenu->addSeparator();
    insertDateAction = item(editMenu, "insertDateAction", "&Insert Date ");
    insertTimeAction = item(editMenu, "insertTimeAction", "Insert &Time");
    editMenu->addSeparator();
    readBlockAction = item(editMenu, "readBlockAction", "Read block...", "Ctrl+R");
    readBlockAction->setToolTip(Q("Load block from file"));
    writeBlockAction = item(editMenu, "writeBlockAction", "Write block", "Ctrl+W");
    writeBlockAction->setToolTip(Q("Write block to file"));
    // The keys every Linux text field knows, beside the window's own.
    auto alsoKey = [](QAction* a, QKeySequence::StandardKey key) {
        // setShortcuts replaces the whole list, so the present keys are read first and stay in
        // front. The menu shows the first key of the list, so the window's own key remains the
        // visible one.
        QList<QKeySequence> keys = a->shortcuts();
        keys.append(QKeySequence(key));
        a->setShortcuts(keys);
    };
    alsoKey(undoAction, QKeySequence::Undo);
    alsoKey(redoAction, QKeySequence::Redo);
    alsoKey(cutAction, QKeySequence::Cut);
    alsoKey(copyAction, QKeySequence::Copy);
    alsoKey(pasteAction, QKeySequence::Paste);
    // The clipboard has no signal connected here, so whether Paste is possible is looked up afresh
    // when the menu opens.
    connect(editMenu, &QMenu::aboutToShow, this, &Composer::UpdateEditActions);
    connect(undoAction, &QAction::triggered, textEditor, &QPlainTextEdit::undo);
    connect(redoAction, &QAction::triggered, textEditor, &QPlainTextEdit::redo);
    connect(cutAction, &QAction::triggered, this, &Composer::CutClick);
    connect(copyAction, &QAction::triggered, this, &Composer::CopyClick);
    connect(pasteAction, &QAction::triggered, this, &Composer::PasteClick);
    connect(deleteAction, &QAction::triggered, this, &Composer::DeleteClick);
    connect(selectAllAction, &QAction::triggered, this, &Composer::SelectAllClick);
    connect(insertDateAction, &QAction::triggered, textEditor, &MessageEditor::InsertDate);
    connect(insertTimeAction, &QAction::triggered, textEditor, &MessageEditor::InsertTime);
    connect(readBlockAction, &QAction::triggered, this, &Composer::ReadBlockClick);
    connect(writeBlockAction, &QAction::triggered, this, &Composer::WriteBlockClick);

    QMenu* search = menuBar()->addMenu(Q("&Search"));
    findAction = item(search, "findAction", "&Find", "Ctrl+F");
    searchAgainAction = item(search, "searchAgainAction", "&Search again", "F3");
    searchAgainAction->setShortcuts({QKeySequence(Q("F3")), QKeySequence(Q("Ctrl+L"))});
    // Stays off until FindClick has found something to repeat.
    searchAgainAction->setEnabled(false);
    connect(findAction, &QAction::triggered, this, &Composer::FindClick);
    connect(searchAgainAction, &QAction::triggered, this, &Composer::SearchAgainClick);

    menuBar()->addMenu(Q("&Help"));
}

void Composer::BuildToolbars() {
    QToolBar* write = addToolBar(Q("Write toolbar"));
    write->setObjectName(Q("writeToolbar"));
    sendToolbarAction = write->addAction(GlyphIcon(Glyph::NewMsg), Q("Send"));
    sendToolbarAction->setObjectName(Q("sendToolbarAction"));
    sendToolbarAction->setToolTip(Q("Send message..."));
    addressToolbarAction = write->addAction(GlyphIcon(Glyph::Reply), Q("Address"));
    addressToolbarAction->setObjectName(Q("addressToolbarAction"));
    addressToolbarAction->setToolTip(Q("Address this message"));
    saveToFileToolbarAction = write->addAction(GlyphIcon(Glyph::WriteFile), Q("Save"));
    saveToFileToolbarAction->setObjectName(Q("saveToFileToolbarAction"));
    saveToFileToolbarAction->setToolTip(Q("Save this message to file"));
    connect(sendToolbarAction, &QAction::triggered, this, &Composer::SendClick);
    // Send is the window's main command: its button says so in words.
    if (auto* sendButton = qobject_cast<QToolButton*>(write->widgetForAction(sendToolbarAction))) {
        sendButton->setObjectName(Q("sendButton"));
        sendButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    QToolBar* edit = addToolBar(Q("Edit toolbar"));
    edit->setObjectName(Q("editToolbar"));
    // One row for each button of the edit toolbar: the menu action it stands for, its short
    // caption and its hint.
    struct ButtonCase {
        QAction* Item;
        const char* Caption;
        const char* Hint;
    };
    const ButtonCase buttons[] = {
        {undoAction, "Undo", "Undo     (Alt+BkSp)"},
        {redoAction, "Redo", "Redo     (Shift+Alt+BkSp)"},
        {cutAction, "Cut", "Cut     (Shift+Del)"},
        {copyAction, "Copy", "Copy     (Ctrl+Ins)"},
        {pasteAction, "Paste", "Paste     (Shift+Ins)"},
        {deleteAction, "Delete", "Delete     (Ctrl+Del)"},
        {insertDateAction, "Date", "Insert date..."},
        {insertTimeAction, "Time", "Insert time..."},
        {findAction, "Find", "Find..."},
        {searchAgainAction, "Next", "Find next     (Ctrl+L)"},
    };
    // The buttons are actions of their own, so that captions and hints can differ from the menu's.
    // A click is passed on to the menu action, and the enabled state is copied back from it.
    for (const ButtonCase& b : buttons) {
        QAction* a = edit->addAction(Q(b.Caption));
        a->setToolTip(Q(b.Hint));
        QAction* target = b.Item;
        connect(a, &QAction::triggered, target, &QAction::trigger);
        connect(target, &QAction::enabledChanged, a, &QAction::setEnabled);
        // enabledChanged reports later changes but not the present state. "Next", for instance,
        // stands for an action that BuildMenus has disabled already, and would look usable without
        // this line.
        a->setEnabled(target->isEnabled());
    }
}

void Composer::BuildStatusBar() {
    statusBar()->setObjectName(Q("composerStatusBar"));
    const int widths[3] = {50, 54, 50};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setMinimumWidth(widths[i]);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(l);
        statusPanels[i] = l;
    }
    // Names the mode at the start; afterwards EditorKeyDown changes this panel when Insert is
    // pressed in the editor.
    statusPanels[1]->setText(Q("Insert"));
    auto* charsetLabel = new QLabel(Q("Charset:"), this);
    charsetCombo = new QComboBox(this);
    charsetCombo->setObjectName(Q("charsetCombo"));
    // The name is stored both as the text and as the data of the entry. Lookups go through
    // findData and ChosenCharset reads the data, so the visible text could change without breaking
    // them.
    for (const std::string& name : KnownCharsets())
        charsetCombo->addItem(Utf8ToQString(name), Utf8ToQString(name));
    charsetLabel->setBuddy(charsetCombo);
    statusBar()->addPermanentWidget(charsetLabel);
    statusBar()->addPermanentWidget(charsetCombo);
}

// Gives an empty string when no entry is selected, since the data of a missing entry is an invalid
// value.
std::string Composer::ChosenCharset() const {
    return QStringToUtf8(charsetCombo->currentData().toString());
}

// ---------------------------------------------------------------------------------------
// Activation and the recipient fields

bool Composer::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        HandleActivation();
    else if (e->type() == QEvent::WindowDeactivate && Initialized)
        SavedOverwrite = !MessageEditor::InsertMode();
    return QMainWindow::event(e);
}

void Composer::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The first showing is the first activation, also where the desktop activates nothing.
    if (!Initialized)
        HandleActivation();
}

// Does two jobs: the first call loads the message into the widgets, later ones just bring back
// this window's insert mode. Both event and showEvent may make the first call, whichever comes
// sooner.
void Composer::HandleActivation() {
    if (Initialized) {
        MessageEditor::SetInsertMode(!SavedOverwrite);
        return;
    }
    // Set before the loading starts, so that an activation or show event arriving meanwhile does
    // not load the message a second time.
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
    ExpandedFor_ = Utf8ToQString(msg.ToName) + u'\n' + Utf8ToQString(AddrToStr(msg.ToAddr));
    // Has to follow the two records taken above, since it fills in values they must not contain.
    InitComposerMessage(msg, CurrentUser);
    Area* area = AreaOf(&msg);

    senderNameCombo->clear();
    for (const auto& user : Users)
        senderNameCombo->addItem(Utf8ToQString(user->UserName));
    senderAddressCombo->clear();
    for (const auto& aka : Akas)
        senderAddressCombo->addItem(Utf8ToQString(AddrToStr(*aka)));
    recipientAddressCombo->clear();

    // The first item added to an empty editable combo box also becomes its text. The message's own
    // values are therefore written after the lists have been filled.
    senderNameCombo->setEditText(Utf8ToQString(msg.FromName));
    senderAddressCombo->setEditText(Utf8ToQString(AddrToStr(msg.FromAddr)));
    recipientNameEdit->setText(Utf8ToQString(msg.ToName));
    // Set after the name on purpose: changing the name runs RecipientNameChange, which may replace
    // the address, and the address stored in the message has to win.
    recipientAddressCombo->setEditText(Utf8ToQString(AddrToStr(msg.ToAddr)));
    subjectEdit->setText(Utf8ToQString(msg.Subject));
    dateWrittenLabel->setText(DateTimeToQString(msg.DateWritten));
    dateArrivedLabel->setText(DateTimeToQString(msg.DateArrived));
    // findData gives -1 for a charset that is not in the list; the program's default is selected
    // then.
    const int charsetIndex = charsetCombo->findData(Utf8ToQString(msg.WriteCharset()));
    charsetCombo->setCurrentIndex(charsetIndex >= 0 ? charsetIndex
                                                    : charsetCombo->findData(Q(kProgramDefaultCharset)));

    textEditor->BeginUpdate();
    if (CurrentUser)
        ApplyEditorSettings(*textEditor, *CurrentUser);
    StringList lines = WrapQuotedLines(msg.Body);
    // Marks where the body ends before anything is appended. With 10 body lines and 13 after the
    // call below, the last 3 are remembered in TearLines_ for later expansions.
    const auto bodyLines = static_cast<std::ptrdiff_t>(lines.size());
    // An edited message or a draft is taken up as it stands, since these lines would otherwise
    // appear in it twice.
    if (!EditMode && !FromDraft && area) {
        AppendTearAndOrigin(lines, *area, msg.FromAddr, Origins);
        TearLines_.assign(lines.begin() + bodyLines, lines.end());
    }
    textEditor->SetLines(ToQLines(lines));
    textEditor->EndUpdate();
    // Read back from the editor and not taken from `lines`, so that RecipientChange later compares
    // two texts that both came out of the editor.
    ExpandedText_ = textEditor->Lines();

    if (area)
        setWindowTitle(Utf8ToQString(ComposerCaption(CaptionPrefix, *area)));
    UpdateCaretPanel();

    ComposerFields fields;
    fields.FromName = QStringToUtf8(senderNameCombo->currentText());
    fields.FromAddr = QStringToUtf8(senderAddressCombo->currentText());
    fields.ToName = QStringToUtf8(recipientNameEdit->text());
    fields.ToAddr = QStringToUtf8(recipientAddressCombo->currentText());
    fields.Subject = QStringToUtf8(subjectEdit->text());
    QWidget* focus = textEditor;
    // The cursor starts in the first header field that is still empty. With the header complete,
    // `focus` keeps its initial value and writing starts in the text.
    switch (FirstEmptyField(fields)) {
    case ComposerField::FromName:
        focus = senderNameCombo;
        break;
    case ComposerField::FromAddr:
        focus = senderAddressCombo;
        break;
    case ComposerField::WhomName:
        focus = recipientNameEdit;
        break;
    case ComposerField::WhomAddr:
        focus = recipientAddressCombo;
        break;
    case ComposerField::Subject:
        focus = subjectEdit;
        break;
    case ComposerField::Editor:
        break;
    }
    focus->setFocus();
    UpdateEditActions();
    // The window may have set a recipient of its own ("All" for a forward to an echo area).
    Filled_ = true;
    // Name and address fields have sent their signals while Filled_ was still false, so this call
    // makes up for them. If the recipient is the same as in ExpandedFor_, it returns without
    // touching the text.
    RecipientChange();
}

// Expands the template anew when the recipient changes, so that greetings and the like follow the
// header. It can run on each keystroke in the two recipient fields and stops at the first
// condition that rules an expansion out.
void Composer::RecipientChange() {
    if (!Filled_ || !Message || !TextTemplate || EditMode)
        return;
    Area* area = AreaOf(Message.get());
    // Name and address are joined by a line break, which a one-line field cannot contain, so two
    // different pairs do not give the same string.
    const QString recipient =
        recipientNameEdit->text() + u'\n' + recipientAddressCombo->currentText();
    if (!area || recipient == ExpandedFor_)
        return;
    // Once the user has changed the text, it is theirs.
    if (textEditor->Lines() != ExpandedText_)
        return;
    // The macros read the header as the fields show it now; Send copies the fields again.
    ::Message& msg = *Message;
    msg.SetFromName(QStringToUtf8(senderNameCombo->currentText()));
    msg.SetToName(QStringToUtf8(recipientNameEdit->text()));
    msg.SetSubject(QStringToUtf8(subjectEdit->text()));
    // While an address is being typed it is often incomplete. An empty address is used then, and
    // no error is shown; StoreFields reports a bad address when the message is sent.
    auto readAddr = [](const QString& text, FtnAddr& addr) {
        try {
            addr = StrToAddr(QStringToUtf8(text));
        } catch (const std::exception&) {
            addr = FtnAddr();
        }
    };
    readAddr(senderAddressCombo->currentText(), msg.FromAddr);
    readAddr(recipientAddressCombo->currentText(), msg.ToAddr);
    // Starts again from the text that stood before the template, which drops the result of the
    // previous expansion.
    msg.Body = TextTemplate->Prefix;
    size_t next = 0;
    // Replays the random choices of earlier expansions in the same order, so that the text does
    // not jump about with each typed letter, and draws new ones when the list runs out. A stored
    // value may have been drawn for another count: a stored 5 asked for with a count of 3 gives 2.
    // A count of 0 is treated as 1 to avoid dividing by zero.
    const RandomSource random = [this, &next](int count) {
        if (next == RandomChoices_.size())
            RandomChoices_.push_back(Random(count));
        return RandomChoices_[next++] % std::max(count, 1);
    };
    ExpandTemplate(*area, TextTemplate->Source.get(), msg, &TextTemplate->Template,
                   TextTemplate->IncludeHidden, random);
    StringList lines = WrapQuotedLines(msg.Body);
    // The tearline and origin from the first filling are put back unchanged, not produced a second
    // time.
    lines.insert(lines.end(), TearLines_.begin(), TearLines_.end());
    textEditor->SetLines(ToQLines(lines));
    // Both records are renewed together. The next change of recipient then finds the text
    // untouched and may replace it again.
    ExpandedText_ = textEditor->Lines();
    ExpandedFor_ = recipient;
}

void Composer::RecipientNameChange() {
    StringList addrs;
    // When the lookup returns false the address field is left alone, so an address typed by hand
    // survives further changes to the name.
    if (!RecipientAddressList(QStringToUtf8(recipientNameEdit->text()), LoadedNodeIndex, addrs))
        return;
    recipientAddressCombo->clear();
    recipientAddressCombo->clearEditText();
    for (const std::string& a : addrs)
        recipientAddressCombo->addItem(Utf8ToQString(a));
    // Selects the last address found. With an empty list the index is -1, which selects nothing
    // and leaves the field blank.
    recipientAddressCombo->setCurrentIndex(recipientAddressCombo->count() - 1);
}

void Composer::RecipientNameFocusOut() {
    Recipient r;
    if (!CompleteRecipient(QStringToUtf8(recipientNameEdit->text()),
                           QStringToUtf8(senderAddressCombo->currentText()), r))
        return;
    // The name goes first, because setting it runs RecipientNameChange and that can rewrite the
    // address. The address written next is the one that stays.
    recipientNameEdit->setText(Utf8ToQString(r.Name));
    recipientAddressCombo->setEditText(Utf8ToQString(r.Addr));
}

void Composer::AddressBookClick() {
    Contact* entry = PickAddressBookEntry(this);
    if (!entry)
        return;
    // Moving the focus first means that a completion set off by leaving the name field works on
    // the old text and cannot overwrite the chosen entry.
    recipientAddressCombo->setFocus();
    recipientNameEdit->setText(Utf8ToQString(entry->FirstName + " " + entry->LastName));
    recipientAddressCombo->setEditText(Utf8ToQString(AddrToStr(entry->FidoAddr)));
}

// The event is passed on after the completion, as the field needs it to hide its cursor. FocusOut
// also comes when the whole window loses the focus, so one name can be completed more than once.
bool Composer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == recipientNameEdit && e->type() == QEvent::FocusOut)
        RecipientNameFocusOut();
    return QMainWindow::eventFilter(watched, e);
}

void Composer::AttributesClick() {
    if (Message)
        EditMessageAttributes(this, *Message);
}

// ---------------------------------------------------------------------------------------
// Send and close

ComposerFields Composer::CurrentFields() const {
    ComposerFields fields;
    fields.FromName = QStringToUtf8(senderNameCombo->currentText());
    fields.FromAddr = QStringToUtf8(senderAddressCombo->currentText());
    fields.ToName = QStringToUtf8(recipientNameEdit->text());
    fields.ToAddr = QStringToUtf8(recipientAddressCombo->currentText());
    fields.Subject = QStringToUtf8(subjectEdit->text());
    fields.Lines = ToCoreLines(textEditor->Lines());
    return fields;
}

// Returns true if sending should go on, either in UTF-8 or with the replacements, and false if the
// user wants to return to the text.
bool Composer::ConfirmReplacements(size_t count) {
    QMessageBox box(QMessageBox::Warning, Q("Confirm"),
                    Q("%1 character(s) cannot be written in %2 and will be replaced by similar "
                      "ones or by '?'.")
                        .arg(count)
                        .arg(charsetCombo->currentText()),
                    QMessageBox::NoButton, this);
    box.setObjectName(Q("charsetQuestion"));
    QPushButton* utf8 = box.addButton(Q("Use UTF-8"), QMessageBox::AcceptRole);
    utf8->setObjectName(Q("useUtf8Button"));
    QPushButton* anyway = box.addButton(Q("Send anyway"), QMessageBox::DestructiveRole);
    anyway->setObjectName(Q("sendAnywayButton"));
    QPushButton* back = box.addButton(Q("Back"), QMessageBox::RejectRole);
    back->setObjectName(Q("backButton"));
    // Enter, Esc and closing the box all count as "Back", so nothing is sent with replaced
    // characters unless that button is chosen.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    if (box.clickedButton() == utf8) {
        // Changing the selection is enough: StoreFields runs after this and reads the charset from
        // the combo box.
        charsetCombo->setCurrentIndex(charsetCombo->findData(Q("UTF-8")));
        return true;
    }
    return box.clickedButton() == anyway;
}

void Composer::StoreFields() {
    if (!Message)
        return;
    ComposerFields fields = CurrentFields();
    Message->Charset = ChosenCharset();
    // These lines are added to a new message once. KludgesAdded_ remembers it, so a second try
    // after a failed save, or keeping a draft after one, does not add them again.
    const bool kludges = !EditMode && !KludgesAdded_;
    try {
        ::StoreFields(*Message, fields, kludges);
    } catch (const EConvertError&) {
        // The exception is passed on after the message box, so that SendClick and KeepAsDraft stop
        // there and do not store a half-filled message.
        senderAddressCombo->setFocus();
        ErrorBox(this, Utf8ToQString(kInvalidAddressText));
        throw;
    }
    // Set after the call has succeeded; an attempt that ended with an invalid address asks for the
    // lines again next time.
    if (kludges)
        KludgesAdded_ = true;
}

// Saves the message and settles who owns it. Message must not be null here. After true it is null
// in either case; after false it is still held, unless the base has listed the object.
bool Composer::StoreMessage() {
    ::Message* msg = Message.get();
    MessageBase* base = msg->Base;
    try {
        // An area the tosser has not had mail for yet has no base on disk: make it first.
        if (base && base->Echo)
            MakeBaseIfMissing(*base->Echo);
        msg->Save();
    } catch (const std::exception& e) {
        // A base that listed the object before failing owns it now; otherwise it stays here
        // for another try.
        if (base && base->IndexOf(msg) >= 0)
            (void)Message.release();
        ErrorBox(this, Utf8ToQString(e.what()));
        return false;
    }
    // A listed object belongs to the base, so the pointer is let go without deleting it. An object
    // the base does not list has been written and is deleted here. `msg` stays usable for the test
    // because nothing has been freed yet.
    if (base && base->IndexOf(msg) >= 0)
        (void)Message.release();
    else
        Message.reset();
    return true;
}

void Composer::SendClick() {
    if (!Message)
        return;
    // Done before anything is stored, so that going back leaves message and fields as they were.
    if (const size_t count = UnencodableCharacters(CurrentFields(), ChosenCharset()); count > 0)
        if (!ConfirmReplacements(count))
            return;
    try {
        StoreFields();
    } catch (const std::exception&) {
        return;
    }
    // Subject and area are taken now, because StoreMessage leaves Message null when it succeeds.
    const std::string subject = Message->Subject;
    const Area* area = AreaOf(Message.get());
    if (!StoreMessage())
        return;
    // Set before close(), since closeEvent asks its question for any other result. The stored
    // subject and area are filled in before the signal, so that its receivers can read them.
    Result = ResultOK;
    StoredSubject = subject;
    StoredArea = area;
    emit MessageStored();
    close();
}

void Composer::CancelClick() {
    // Not final: closeEvent sets the result back to ResultNone if the user decides to go on
    // editing or if something cannot be stored.
    Result = ResultCancel;
    close();
}

// Decides whether the window may close. Each refusal resets Result and ignores the event, which
// leaves the window open with its text; after a successful send the question is skipped and just
// the clean-up is done.
void Composer::closeEvent(QCloseEvent* e) {
    if (Result != ResultOK) {
        // Brings the window to the front, so that with several open the question stands over the
        // message it is about.
        raise();
        activateWindow();
        switch (AskCloseUnsent()) {
        case CloseChoice::GoOnEditing:
            Result = ResultNone;
            e->ignore();
            return;
        case CloseChoice::KeepDraft:
            // If the draft cannot be written the window stays open, as the text would be lost
            // otherwise.
            if (!KeepAsDraft()) {
                Result = ResultNone;
                e->ignore();
                return;
            }
            break;
        case CloseChoice::Discard:
            break;
        }
        // The edited message was taken out of its area when the window opened; it goes back
        // as it was stored.
        if (EditMode && Message) {
            // KeepAsDraft has put the typed text into this same object. By now the draft is
            // written, so the stored state can be restored without losing it. Original_ is null
            // for a message that had no base.
            if (Original_)
                Message->Assign(*Original_);
            if (!StoreMessage()) {
                Result = ResultNone;
                e->ignore();
                return;
            }
            emit MessageStored();
        }
        // Deletes a new message that was not sent. For an edited one StoreMessage has already
        // emptied the pointer, and this does nothing.
        Message.reset();
    }
    // The draft this message came from has been sent, kept anew or discarded.
    if (!DraftFile.empty()) {
        // The file name is the one field filled in for the removal. A newer draft has been written
        // before this point, and a failure there ends the close earlier, so the old file is not
        // removed while it holds the sole copy.
        Draft taken;
        taken.File = DraftFile;
        try {
            RemoveDraft(taken);
        } catch (const std::exception& error) {
            // A draft that cannot be removed is reported, but it does not keep the window open.
            ErrorBox(this, Utf8ToQString(error.what()));
        }
        DraftFile.clear();
    }
    // Reached just for a close that goes through; a refused one leaves the stored placement alone.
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
    // Nothing is stored before the first close, and the size from the constructor remains in that
    // case.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // A new composer opens over the main window it was started from, inside the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->inherits("MainWindow") && w->isVisible()) {
            PlaceOver(this, w);
            return;
        }
    // Used when no main window is visible. A stored position may belong to a screen that is no
    // longer connected.
    KeepInsideScreen(this);
}

Composer::CloseChoice Composer::AskCloseUnsent() {
    QMessageBox box(QMessageBox::Question, Q("Confirm"), Q("This message has not been sent."),
                    QMessageBox::NoButton, this);
    box.setObjectName(Q("closeQuestion"));
    box.setInformativeText(Q("Keep it as a draft, to be offered again when you next write in "
                             "this area, or discard it?"));
    QPushButton* keep = box.addButton(Q("&Keep as Draft"), QMessageBox::AcceptRole);
    keep->setObjectName(Q("keepDraftButton"));
    QPushButton* discard = box.addButton(Q("&Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(Q("discardButton"));
    QPushButton* goOn = box.addButton(Q("&Go On Editing"), QMessageBox::RejectRole);
    goOn->setObjectName(Q("goOnEditingButton"));
    // Enter and Esc both choose the answer that loses nothing.
    box.setDefaultButton(goOn);
    box.setEscapeButton(goOn);
    box.exec();
    if (box.clickedButton() == keep)
        return CloseChoice::KeepDraft;
    if (box.clickedButton() == discard)
        return CloseChoice::Discard;
    // Also covers a box that was closed without pressing a button.
    return CloseChoice::GoOnEditing;
}

// Returns true when closing may go on, which includes the case that there is no message to keep.
bool Composer::KeepAsDraft() {
    if (!Message)
        return true;
    try {
        StoreFields();
    } catch (const std::exception&) {
        return false; // StoreFields showed why and focused the field
    }
    // A message without an area is kept under an empty tag.
    const Area* area = AreaOf(Message.get());
    try {
        // StoreFields put what was typed into the message, tearline and origin included:
        // the draft is taken up again as it stands.
        KeepDraft(*Message, area ? area->Tag : std::string());
    } catch (const std::exception& e) {
        ErrorBox(this, Q("The draft could not be kept:\n") + Utf8ToQString(e.what()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The editor

bool Composer::EditorKeyDown(QKeyEvent* e) {
    // Masks out other modifier bits such as the keypad's, so that Insert on the numeric keypad
    // counts as a plain Insert.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        CancelClick();
        return true;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        // This runs before the editor switches the mode, so the panel is given the opposite of the
        // present one: while inserting it changes to "Overwrite". Returning false lets the editor
        // do the switching.
        statusPanels[1]->setText(MessageEditor::InsertMode() ? Q("Overwrite") : Q("Insert"));
        return false;
    }
    // F5 to F12 stand for entries 0 to 7 of the user's texts; F7, for example, inserts entry 2.
    // The keys are taken even when there is no user, and then do nothing.
    if (key >= Qt::Key_F5 && key <= Qt::Key_F12) {
        if (CurrentUser)
            textEditor->InsertText(
                Utf8ToQString(CurrentUser->HotKeys[static_cast<size_t>(key - Qt::Key_F5)]));
        return true;
    }
    return false;
}

// Goes through the whole document and replaces each quoted line that is too long by its wrapped
// pieces, keeping the caret on the same character. It runs queued after an edit, see the
// contentsChange connection in the constructor.
void Composer::WrapLongQuotes() {
    WrapPending_ = false;
    QTextDocument* doc = textEditor->document();
    // Stays -1 when the caret is in none of the wrapped lines; the document then moves it along by
    // itself.
    int newCaret = -1;
    QTextCursor edit(doc);
    bool editing = false;
    Wrapping_ = true;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        // Spares short lines the conversion. This counts UTF-16 units and WrapQuotedLine counts
        // bytes, which are at least as many, so a line that passes here is also over the width
        // there.
        if (text.size() <= static_cast<qsizetype>(kQuoteWidth))
            continue;
        const std::string line = QStringToUtf8(text);
        const StringList wrapped = WrapQuotedLine(line);
        if (wrapped.empty())
            continue;
        const QStringList pieces = ToQLines(wrapped);
        const int start = b.position();
        // The caret as the lines wrapped before this one have moved it.
        const int caret = textEditor->textCursor().position();
        // Turns the caret into a column of this line and the result back into a document position.
        // With the line starting at 100, a caret at 108 and an answer of 12, the new caret is 112.
        // Lines wrapped further down do not shift it.
        if (caret >= start && caret <= start + text.size())
            newCaret = start + WrappedPosition(text, caret - start, pieces,
                                               static_cast<int>(QuotePrefixLength(line)));
        // Together with the edit that made the line long: one Undo takes back both.
        if (!editing) {
            // Called for the first wrapped line only; the following ones fall into the same open
            // block, which endEditBlock closes after the loop.
            edit.joinPreviousEditBlock();
            editing = true;
        }
        edit.setPosition(start);
        // Selects the text of the line without its line break, so insertText replaces just the
        // text and the next line stays separate.
        edit.setPosition(start + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
        edit.insertText(pieces.join(u'\n'));
        // The cursor now stands in the last piece. Going on from that block makes b.next() the
        // line after the pieces, so they are not examined again.
        b = doc->findBlock(edit.position());
    }
    if (editing)
        edit.endEditBlock();
    // Cleared after endEditBlock, because the document reports the grouped changes when the block
    // ends and they must not schedule another pass.
    Wrapping_ = false;
    if (newCaret >= 0) {
        // The caret is placed after all edits, since replacing the text of its line has pushed it
        // away.
        QTextCursor c = textEditor->textCursor();
        c.setPosition(newCaret);
        textEditor->setTextCursor(c);
    }
}

// Line and column are counted from 0 in the editor and shown from 1.
void Composer::UpdateCaretPanel() {
    statusPanels[0]->setText(
        Q("  %1: %2").arg(textEditor->CaretLine() + 1).arg(textEditor->CaretCol() + 1));
}

QLineEdit* Composer::FocusedEdit() const {
    QWidget* w = QApplication::focusWidget();
    // The focus may be in another window of the program, such as a second composer, whose fields
    // must not be edited from here.
    if (!w || w->window() != this)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    // An editable combo box takes the focus itself on behalf of its inner field, so that field is
    // asked for here. The charset box is not editable and gives null.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

// Sets the edit actions by where the focus is: Undo, the block files and date and time need the
// editor, while Cut, Copy and Delete need a selection in the editor or in a header field. The
// toolbar buttons follow through enabledChanged.
void Composer::UpdateEditActions() {
    const bool editor = textEditor->hasFocus();
    undoAction->setEnabled(editor && textEditor->CanUndo());
    redoAction->setEnabled(editor && textEditor->CanRedo());
    bool cut = false;
    if (editor)
        cut = textEditor->HasSelection();
    else if (QLineEdit* edit = FocusedEdit())
        cut = edit->hasSelectedText();
    cutAction->setEnabled(cut);
    copyAction->setEnabled(cut);
    deleteAction->setEnabled(cut);
    pasteAction->setEnabled(textEditor->CanPaste());
    writeBlockAction->setEnabled(editor && textEditor->HasSelection());
    readBlockAction->setEnabled(editor);
    insertDateAction->setEnabled(editor);
    insertTimeAction->setEnabled(editor);
}

// This handler and the next three work alike: the editor comes first, then a focused header field.
// With the focus elsewhere nothing happens.
void Composer::CutClick() {
    if (textEditor->hasFocus())
        textEditor->CutBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->cut();
}

void Composer::CopyClick() {
    if (textEditor->hasFocus())
        textEditor->CopyBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->copy();
}

void Composer::PasteClick() {
    if (textEditor->hasFocus())
        textEditor->PasteBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->paste();
}

void Composer::DeleteClick() {
    if (textEditor->hasFocus())
        textEditor->DeleteBlock();
    else if (QLineEdit* edit = FocusedEdit())
        edit->del();
}

void Composer::SelectAllClick() {
    // The other way round from the handlers above: unless a header field has the focus, the whole
    // text is selected, even if the editor is not focused.
    if (QLineEdit* edit = FocusedEdit())
        edit->selectAll();
    else
        textEditor->SelectAllText();
}

// Errors in reading are thrown to the caller; ReadBlockClick shows them. The path is turned into
// the file system's bytes before it is passed on.
void Composer::ReadBlockFrom(const QString& path) {
    QStringList lines =
        ToQLines(ReadBlockLines(ReadTextFileLines(QFile::encodeName(path).toStdString())));
    // The block goes before the caret's line: its last line ends with a line break of its
    // own instead of running into that line.
    lines << QString();
    // Column 0 is needed for the block to stand on lines of its own. The lines "a" and "b" plus
    // the empty one give "a", "b" and then the old line, unbroken.
    textEditor->SetCaret(textEditor->CaretLine(), 0);
    textEditor->InsertBlock(lines);
}

void Composer::WriteBlockTo(const QString& path) {
    WriteTextFileLines(QFile::encodeName(path).toStdString(),
                       WriteBlockLines(ToCoreLines(textEditor->SelectedLines())));
}

void Composer::ReadBlockClick() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      Q("Text files (*.txt);;All files (*)"));
    // The path is empty when the dialog was cancelled.
    if (path.isEmpty())
        return;
    try {
        ReadBlockFrom(path);
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
    }
}

void Composer::WriteBlockClick() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(Q("Text files (*.txt)"));
    // Adds ".txt" to a name typed without an extension. The static save function of QFileDialog
    // has no such setting, so a dialog object is used.
    dialog.setDefaultSuffix(Q("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        WriteBlockTo(dialog.selectedFiles().constFirst());
    } catch (const std::exception& e) {
        ErrorBox(this, Utf8ToQString(e.what()));
    }
}

void Composer::FindClick() {
    const FindOutcome outcome = ExecuteFind(this, textEditor, textEditor->WordAtCaret());
    // A cancelled dialog leaves "Search again" as it was; otherwise it is usable if something was
    // found.
    if (outcome != FindOutcome::Cancelled)
        searchAgainAction->setEnabled(outcome == FindOutcome::Found);
    if (outcome == FindOutcome::NotFound)
        statusBar()->showMessage(SearchNotFoundText(textEditor));
}

void Composer::SearchAgainClick() {
    const bool found = textEditor->FindNext();
    // After a miss the action is disabled until a new search from FindClick succeeds.
    searchAgainAction->setEnabled(found);
    if (!found)
        statusBar()->showMessage(SearchNotFoundText(textEditor));
}
