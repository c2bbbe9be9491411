/*
 * Implements the text control on top of QPlainTextEdit, where one text block stands for one line,
 * and the base class of the stylers that colour those lines. A line passes from the document
 * through highlightBlock to the attached styler, and the style bytes it returns become character
 * formats built from the control's style table. Key presses go through the owner's hooks, then the
 * Insert key and the option-driven editing keys, and only then to Qt. Typing mode is shared by all
 * live controls through a global flag and a registry, while search options and scope are kept per
 * control between calls.
 */
#include "ui/MessageEditor.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "ui/QtText.h"

namespace {

// The position in this table is the style index that stylers return, so the order must not change.
// StyleIndex compares names exactly, so a lookup has to use these spellings as they stand.
const char* const kStyleNames[MessageEditor::kStyleCount] = {
    "PlaneText", "Address", "Quote_1", "Quote_2", "Quote_3", "Quote_4", "HiddenText", "Origin"};

constexpr int kDefaultTabWidth = 8;

// Every live control, for the program-wide typing mode.
std::vector<MessageEditor*>& AllEditors() {
    // A function-local static is built on first use, so the list exists whenever the first control
    // registers itself. It holds plain pointers and owns nothing.
    static std::vector<MessageEditor*> editors;
    return editors;
}

// Read by new controls when they are built and changed by SetInsertMode, which also brings the
// existing controls into line.
bool gInsertMode = true;

constexpr char16_t kControlChar = 0x01;

// Marks a line that the control shows with its control character replaced.
class ControlLineData : public QTextBlockUserData {};

// Returns the run of spaces and tabs at the start of the text. Sizes taken from it are character
// counts, so a tab counts as one, not as its displayed width. A line of blanks only is returned
// whole.
QString LeadingBlanks(const QString& text) {
    int n = 0;
    while (n < text.size() && (text[n] == u' ' || text[n] == u'\t'))
        ++n;
    return text.left(n);
}

} // namespace

// ---------------------------------------------------------------------------------------
// LineStyler

LineStyler::LineStyler(QObject* parent) : QSyntaxHighlighter(parent) {}

// Runs once for each block Qt wants coloured. It gets one style byte per UTF-8 byte from
// StyleLine, then merges neighbouring characters of equal style into runs, because setFormat works
// on UTF-16 positions and lengths.
void LineStyler::highlightBlock(const QString& text) {
    if (!Editor_ || text.isEmpty())
        return;
    QString shown = text;
    // A control line shown with a mark in place of its 0x01 is still styled as the line it is.
    if (dynamic_cast<ControlLineData*>(currentBlockUserData()))
        shown[0] = QChar(kControlChar);
    const std::string utf8 = QStringToUtf8(shown);
    std::string styles;
    StyleLine(utf8, styles);
    // One style byte per UTF-8 byte: a character takes the style of its first byte, and a
    // character outside the BMP takes two UTF-16 units.
    auto unitsAndBytes = [&](int at, size_t& bytes) {
        // A surrogate pair has to be joined before its UTF-8 length is known. For example, U+1F600
        // gives 4 bytes and 2 units, while U+00E9 gives 2 bytes and 1 unit.
        const char32_t c = (text[at].isHighSurrogate() && at + 1 < text.size())
                               ? QChar::surrogateToUcs4(text[at], text[at + 1])
                               : text[at].unicode();
        bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        return c >= 0x10000 ? 2 : 1;
    };
    // pos counts UTF-16 units in the text and i counts bytes in the styles; both move past the
    // same characters. If the styler returns fewer bytes than the line has, the rest of the line
    // keeps the default format.
    int pos = 0;
    size_t i = 0;
    while (pos < text.size() && i < styles.size()) {
        // Read as unsigned so that a byte above 127 does not turn negative; StyleFormat then
        // limits the index to the table.
        const int index = static_cast<unsigned char>(styles[i]);
        int end = pos;
        size_t j = i;
        // The first pass always matches, since index was read from styles[i], so each run is at
        // least one character long and the outer loop cannot stall.
        while (end < text.size() && j < styles.size() &&
               static_cast<unsigned char>(styles[j]) == index) {
            size_t bytes = 1;
            end += unitsAndBytes(end, bytes);
            j += bytes;
        }
        setFormat(pos, end - pos, Editor_->StyleFormat(index));
        pos = end;
        i = j;
    }
}

// ---------------------------------------------------------------------------------------
// MessageEditor

MessageEditor::MessageEditor(QWidget* parent) : QPlainTextEdit(parent) {
    for (int i = 0; i < kStyleCount; ++i) {
        Styles_[i].Name = QString::fromLatin1(kStyleNames[i]);
        Styles_[i].Color = Qt::black;
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A new control takes over the typing mode already in force, since SetInsertMode reaches only
    // controls that exist when it is called.
    setOverwriteMode(!gInsertMode);
    AllEditors().push_back(this);
    // Qt reports undo and redo availability through signals, so the last reported values are kept
    // for CanUndo and CanRedo.
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool on) { CanUndo_ = on; });
    connect(this, &QPlainTextEdit::redoAvailable, this, [this](bool on) { CanRedo_ = on; });
    // The flag has a meaning only while the document is empty. Clearing it as soon as text appears
    // means that a user who types and then deletes everything ends with zero lines, not one.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!document()->isEmpty())
            OneEmptyLine_ = false;
    });
}

MessageEditor::~MessageEditor() {
    auto& editors = AllEditors();
    // SetInsertMode calls through every pointer in the list, so a control must leave it before it
    // is gone.
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
}

void MessageEditor::SetLines(const QStringList& lines) {
    BeginUpdate();
    // Without a mark the lines go in untouched, and no block is tagged.
    if (ControlMark_.isNull()) {
        setPlainText(lines.join(u'\n'));
    } else {
        QStringList shown = lines;
        std::vector<int> marked;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].startsWith(QChar(kControlChar))) {
                // Only the copy is changed; the numbers of the changed lines are kept because
                // their blocks do not exist until setPlainText has run.
                shown[i][0] = ControlMark_;
                marked.push_back(i);
            }
        }
        setPlainText(shown.join(u'\n'));
        for (const int i : marked) {
            QTextBlock block = document()->findBlockByNumber(i);
            // The block takes ownership of the tag. As the tag is attached after the text was set,
            // the block is styled again so that highlightBlock can see it and restore 0x01 for the
            // styler.
            block.setUserData(new ControlLineData);
            if (Styler_)
                Styler_->rehighlightBlock(block);
        }
    }
    // Set after the text, because an empty list and a list with one empty string both leave an
    // empty document; only this flag tells LineCount whether it is 0 or 1.
    OneEmptyLine_ = lines.size() == 1 && lines[0].isEmpty();
    EndUpdate();
}

QStringList MessageEditor::Lines() const {
    QStringList lines;
    // An empty document still has one block, so without this test the loop would return one empty
    // string for a control with no lines. Control lines come back as shown, with the mark in first
    // place.
    if (LineCount() == 0)
        return lines;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void MessageEditor::AddLine(const QString& line) {
    QTextCursor c(document());
    // Works on its own cursor, so the user's selection is not used for the insertion.
    c.movePosition(QTextCursor::End);
    // An empty document holds one empty block, which is a line only once one was added.
    if (document()->isEmpty() && !OneEmptyLine_) {
        // Inserting an empty string would change nothing in the document, so the first empty line
        // is recorded in the flag alone. A second empty line then takes the other branch and
        // inserts a line break, giving two blocks.
        if (line.isEmpty())
            OneEmptyLine_ = true;
        else
            c.insertText(line);
    } else {
        c.insertText(QStringLiteral("\n") + line);
    }
}

void MessageEditor::AddLines(const QStringList& lines) {
    BeginUpdate();
    for (const QString& line : lines)
        AddLine(line);
    EndUpdate();
}

void MessageEditor::ClearLines() {
    clear();
    OneEmptyLine_ = false;
}

int MessageEditor::LineCount() const {
    if (document()->isEmpty())
        return OneEmptyLine_ ? 1 : 0;
    return document()->blockCount();
}

void MessageEditor::BeginUpdate() {
    // Only the step from 0 to 1 switches painting off, so a nested bracket such as SetLines inside
    // a caller's own changes nothing.
    if (UpdateDepth_++ == 0)
        setUpdatesEnabled(false);
}

void MessageEditor::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, which keeps the depth from going
    // negative.
    if (UpdateDepth_ == 0)
        return;
    if (--UpdateDepth_ == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

const EditorStyle& MessageEditor::Style(int index) const {
    // Out-of-range indexes are clamped, so -1 gives style 0 and 200 gives style 7. The setters
    // below ignore such indexes instead.
    return Styles_[std::clamp(index, 0, kStyleCount - 1)];
}

int MessageEditor::StyleIndex(const QString& name) const {
    for (int i = 0; i < kStyleCount; ++i)
        if (Styles_[i].Name == name)
            return i;
    return -1;
}

void MessageEditor::SetStyleColor(int index, const QColor& color) {
    if (index < 0 || index >= kStyleCount)
        return;
    Styles_[index].Color = color;
    // Style 0 is also the palette's text colour, which is what text without a format of its own is
    // drawn in, for example when no styler is attached. Formats already applied to the lines keep
    // the old colour until Rehighlight.
    if (index == 0) {
        QPalette p = palette();
        p.setColor(QPalette::Text, color);
        setPalette(p);
    }
}

void MessageEditor::SetStyleFontStyle(int index, uint8_t bits) {
    if (index < 0 || index >= kStyleCount)
        return;
    Styles_[index].Bold = bits & 1;
    Styles_[index].Italic = bits & 2;
    Styles_[index].Underline = bits & 4;
}

QTextCharFormat MessageEditor::StyleFormat(int index) const {
    const EditorStyle& s = Style(index);
    QTextCharFormat f;
    f.setForeground(s.Color);
    f.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.Italic);
    f.setFontUnderline(s.Underline);
    return f;
}

QColor MessageEditor::BackColor() const {
    return palette().color(QPalette::Base);
}

void MessageEditor::SetBackColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void MessageEditor::SetSelectionColors(const QColor& text, const QColor& back) {
    QPalette p = palette();
    // Both groups are set so that the selection keeps its colours when the window loses
    // activation.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Highlight, back);
    }
    setPalette(p);
}

void MessageEditor::SetStyler(LineStyler* styler) {
    // Setting the current styler again must stop here, or the delete below would destroy the very
    // object about to be installed.
    if (Styler_ == styler)
        return;
    delete Styler_;
    Styler_ = styler;
    if (Styler_) {
        Styler_->setParent(this);
        // The editor is set before the document because highlightBlock does nothing while Editor_
        // is null.
        Styler_->SetEditor(this);
        Styler_->setDocument(document());
    }
}

void MessageEditor::Rehighlight() {
    if (Styler_)
        Styler_->rehighlight();
}

int MessageEditor::CaretLine() const {
    return textCursor().blockNumber();
}

int MessageEditor::CaretCol() const {
    return textCursor().positionInBlock();
}

void MessageEditor::SetCaret(int line, int col) {
    QTextBlock b = document()->findBlockByNumber(std::clamp(line, 0, document()->blockCount() - 1));
    QTextCursor c(b);
    // A block's length includes its separator, so the last valid column is length - 1: for "abc"
    // the length is 4 and column 10 becomes 3.
    c.setPosition(b.position() + std::clamp(col, 0, std::max(0, b.length() - 1)));
    setTextCursor(c);
    ensureCursorVisible();
}

void MessageEditor::SetCaretHidden(bool hidden) {
    CaretHidden_ = hidden;
    ApplyCaretWidth();
}

void MessageEditor::ApplyCaretWidth() {
    setCursorWidth(CaretHidden_ ? 0 : 1);
}

int MessageEditor::FirstVisibleLine() const {
    return firstVisibleBlock().blockNumber();
}

int MessageEditor::VisibleLineCount() const {
    // The lower bound keeps the division valid. A view 305 pixels high with a spacing of 16 gives
    // 19, the partial line being dropped.
    const int spacing = std::max(1, fontMetrics().lineSpacing());
    return std::max(1, viewport()->height() / spacing);
}

void MessageEditor::SetSpacesInTab(int spaces) {
    SpacesInTab_ = std::max(0, spaces);
    ApplyTabWidth();
}

void MessageEditor::SetTabStops(const QString& stops) {
    TabStops_ = stops;
    ApplyTabWidth();
}

// The first number in TabStops_ wins, then SpacesInTab_, then the default: "4 8" gives 4. The
// result is always positive, so callers may divide by it.
int MessageEditor::TabWidth() const {
    bool ok = false;
    const int stop = TabStops_.trimmed().section(u' ', 0, 0).toInt(&ok);
    if (ok && stop > 0)
        return stop;
    return SpacesInTab_ > 0 ? SpacesInTab_ : kDefaultTabWidth;
}

void MessageEditor::ApplyTabWidth() {
    setTabStopDistance(fontMetrics().horizontalAdvance(u' ') * TabWidth());
}

QString MessageEditor::ExpandTabs(const QString& line) const {
    const int width = TabWidth();
    QString out;
    for (QChar ch : line) {
        if (ch == u'\t') {
            // Pads to the next multiple of the width, counted from the start of this string and
            // not from the caret column. With width 8, a tab after "ab" becomes 6 spaces, and a
            // tab already on a stop becomes 8.
            const int pad = width - static_cast<int>(out.size()) % width;
            out += QString(pad, u' ');
        } else {
            out += ch;
        }
    }
    return out;
}

bool MessageEditor::CanPaste() const {
    return !isReadOnly() && QPlainTextEdit::canPaste();
}

bool MessageEditor::HasSelection() const {
    return textCursor().hasSelection();
}

void MessageEditor::SelectCaretLineIfForced() {
    if (HasSelection() || !HasOption(kEditorForceCutCopy))
        return;
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    // Reaching the start of the next block takes the line break along, so cutting removes the
    // whole line. The last line has no next block, so there only its text is selected.
    if (!c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void MessageEditor::CutBlock() {
    if (isReadOnly())
        return;
    SelectCaretLineIfForced();
    cut();
}

void MessageEditor::CopyBlock() {
    // Copying is allowed in a read-only control. With the forced option the caret line stays
    // selected afterwards.
    SelectCaretLineIfForced();
    copy();
}

void MessageEditor::PasteBlock() {
    if (!isReadOnly())
        paste();
}

void MessageEditor::DeleteBlock() {
    if (isReadOnly())
        return;
    QTextCursor c = textCursor();
    // Removes the selection without touching the clipboard; with nothing selected it does nothing.
    c.removeSelectedText();
    setTextCursor(c);
}

void MessageEditor::SelectAllText() {
    selectAll();
}

QStringList MessageEditor::SelectedLines() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return {};
    // Goes through the document fragment because QTextCursor::selectedText separates blocks with
    // U+2029, not with a newline that split could use.
    return c.selection().toPlainText().split(u'\n');
}

void MessageEditor::InsertText(const QString& text) {
    // Replaces the selection if there is one. It does not test isReadOnly(), so it also changes a
    // read-only control.
    textCursor().insertText(text);
}

void MessageEditor::InsertBlock(const QStringList& lines) {
    QStringList expanded;
    expanded.reserve(lines.size());
    for (const QString& line : lines)
        expanded << ExpandTabs(line);
    textCursor().insertText(expanded.join(u'\n'));
}

void MessageEditor::InsertDate() {
    InsertText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void MessageEditor::InsertTime() {
    InsertText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
}

void MessageEditor::IndentBlock() {
    if (isReadOnly())
        return;
    // An indent of zero or less still moves the lines by one space.
    const int step = BlockIndent_ > 0 ? BlockIndent_ : 1;
    QTextCursor c = textCursor();
    const int first = document()->findBlock(c.selectionStart()).blockNumber();
    const int last = document()->findBlock(c.selectionEnd()).blockNumber();
    // The edit block turns the changes to all lines into a single undo step. Blocks are looked up
    // by number because each insertion shifts later positions but leaves the line count alone.
    c.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        QTextCursor lc(document()->findBlockByNumber(n));
        lc.insertText(QString(step, u' '));
    }
    c.endEditBlock();
}

void MessageEditor::UnindentBlock() {
    if (isReadOnly())
        return;
    const int step = BlockIndent_ > 0 ? BlockIndent_ : 1;
    QTextCursor c = textCursor();
    const int first = document()->findBlock(c.selectionStart()).blockNumber();
    const int last = document()->findBlock(c.selectionEnd()).blockNumber();
    c.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        const QTextBlock b = document()->findBlockByNumber(n);
        // Removes no more than the blanks that are there: with a step of 4, a line with 2 leading
        // spaces loses 2 and a line with none is left as it is.
        const int blanks = std::min<int>(step, LeadingBlanks(b.text()).size());
        QTextCursor lc(b);
        lc.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, blanks);
        lc.removeSelectedText();
    }
    c.endEditBlock();
}

QString MessageEditor::WordAtCaret() const {
    QTextCursor c = textCursor();
    if (c.hasSelection())
        return c.selectedText();
    // Works on a copy of the caret, so the selection seen by the user does not change. An existing
    // selection takes precedence over the word.
    c.select(QTextCursor::WordUnderCursor);
    return c.selectedText();
}

bool MessageEditor::InsertMode() {
    return gInsertMode;
}

void MessageEditor::SetInsertMode(bool insert) {
    // Stored before the signals go out, so a slot that asks InsertMode() gets the new value. Slots
    // must not create or destroy controls, as that would alter the list during the loop.
    gInsertMode = insert;
    for (MessageEditor* editor : AllEditors()) {
        editor->setOverwriteMode(!insert);
        emit editor->InsertModeChanged(insert);
    }
}

// Shared by Find and FindNext. Returns false for empty text, an invalid pattern, no match, or a
// match outside the scope; in those cases the caret and selection stay as they were. It does not
// wrap round at the end of the text.
bool MessageEditor::SearchFrom(const SearchOptions& o, int position) {
    if (o.Text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (o.CaseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (o.Backward)
        flags |= QTextDocument::FindBackward;
    QTextCursor found;
    if (o.RegularExpression) {
        QString pattern = o.Text;
        if (o.WholeWords)
            pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
        // Case has to be set on the expression itself, because QTextDocument ignores its own case
        // flag for regular expressions.
        QRegularExpression re(pattern, o.CaseSensitive ? QRegularExpression::NoPatternOption
                                                       : QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid())
            return false;
        found = document()->find(re, position, flags);
    } else {
        if (o.WholeWords)
            flags |= QTextDocument::FindWholeWords;
        found = document()->find(o.Text, position, flags);
    }
    if (found.isNull())
        return false;
    if (o.SelectedOnly &&
        (found.selectionStart() < ScopeStart_ || found.selectionEnd() > ScopeEnd_))
        return false;
    setTextCursor(found);
    return true;
}

bool MessageEditor::Find(const SearchOptions& options) {
    // Remembers the options and records the scope as document positions, since the first match
    // replaces the selection and FindNext could no longer work out the scope from it.
    LastSearch_ = options;
    const QTextCursor c = textCursor();
    if (options.SelectedOnly && c.hasSelection()) {
        ScopeStart_ = c.selectionStart();
        ScopeEnd_ = c.selectionEnd();
    } else {
        // Asking for the selected text with nothing selected falls back to the whole text, and
        // FindNext will then do the same.
        LastSearch_.SelectedOnly = false;
        ScopeStart_ = 0;
        ScopeEnd_ = document()->characterCount();
    }
    int position;
    // Within the selected text the selection is the scope itself, so the caret at one of its
    // edges says nothing about where to start: the whole selection is searched.
    if (options.EntireScope || LastSearch_.SelectedOnly)
        position = options.Backward ? ScopeEnd_ : ScopeStart_;
    else
        position = options.Backward ? c.selectionStart() : c.selectionEnd();
    return SearchFrom(LastSearch_, position);
}

bool MessageEditor::Find() {
    // The copy matters: the other overload takes a reference and writes to LastSearch_, which
    // would otherwise be the object it is reading from.
    const SearchOptions options = LastSearch_;
    return Find(options);
}

bool MessageEditor::FindNext() {
    const QTextCursor c = textCursor();
    // Starts beyond the current match so that it is not found again: with 5 to 7 selected, a
    // forward search starts at 7 and a backward one at 5.
    const int position = LastSearch_.Backward ? c.selectionStart() : c.selectionEnd();
    return SearchFrom(LastSearch_, position);
}

// Returns true when the key has been dealt with, false to leave it to QPlainTextEdit. The caller
// has already ruled out read-only controls.
bool MessageEditor::HandleEditingKey(QKeyEvent* e) {
    // The keypad modifier is masked out, so Enter on the keypad behaves like Return.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (e->key() == Qt::Key_I) {
            IndentBlock();
            return true;
        }
        if (e->key() == Qt::Key_U) {
            UnindentBlock();
            return true;
        }
        return false;
    }
    if (mods != Qt::NoModifier)
        return false;
    QTextCursor c = textCursor();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!HasOption(kEditorAutoIndent))
            return false;
        // The blanks are read before the insertion, so the new line repeats the indentation of the
        // line being left: after "    foo" it starts with four spaces.
        c.insertText(QStringLiteral("\n") + LeadingBlanks(c.block().text()));
        setTextCursor(c);
        return true;
    case Qt::Key_Tab: {
        const int col = c.positionInBlock();
        int target = -1;
        if (HasOption(kEditorSmartTab)) {
            // Smart tab: line up with the next word of the nearest non-empty line above.
            for (QTextBlock b = c.block().previous(); b.isValid(); b = b.previous()) {
                const QString above = b.text();
                if (above.trimmed().isEmpty())
                    continue;
                // Looks for a non-blank preceded by a space, strictly right of the caret. With
                // "To:  name" above and the caret at column 0, the target is 5; from column 5
                // there is none, and the fixed tab width is tried next.
                for (int p = col + 1; p < above.size(); ++p)
                    if (above[p] != u' ' && above[p - 1] == u' ') {
                        target = p;
                        break;
                    }
                // Only the nearest non-empty line counts, even when it offers no target.
                break;
            }
        }
        if (target < 0 && SpacesInTab_ > 0)
            target = (col / TabWidth() + 1) * TabWidth();
        if (target < 0)
            return false;
        c.insertText(QString(target - col, u' '));
        setTextCursor(c);
        return true;
    }
    case Qt::Key_Backspace: {
        if (!HasOption(kEditorBackspaceUnindents) || c.hasSelection())
            return false;
        const int col = c.positionInBlock();
        const QString text = c.block().text();
        // Applies only when everything left of the caret is blank; elsewhere Backspace deletes in
        // the usual way.
        if (col == 0 || LeadingBlanks(text).size() < col)
            return false;
        // Back to the indentation of the nearest line above that is indented less.
        int target = 0;
        for (QTextBlock b = c.block().previous(); b.isValid(); b = b.previous()) {
            if (b.text().trimmed().isEmpty())
                continue;
            const int indent = LeadingBlanks(b.text()).size();
            // With lines indented by 0 and 2 above and the caret at column 4, the target is 2 and
            // two characters go. If no line above is indented less, the target stays 0 and the
            // whole indentation left of the caret goes.
            if (indent < col) {
                target = indent;
                break;
            }
        }
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, col - target);
        c.removeSelectedText();
        setTextCursor(c);
        return true;
    }
    default:
        break;
    }
    // Typing over a selection replaces it only with "overwrite blocks"; otherwise the text
    // goes in at the caret and the block stays.
    if (c.hasSelection() && !HasOption(kEditorOverwriteBlocks) && !e->text().isEmpty() &&
        e->text()[0].isPrint()) {
        const int anchor = c.anchor();
        const int position = c.position();
        QTextCursor ins = c;
        // Setting the position without KeepAnchor drops the selection of this copy; otherwise
        // insertText would delete the selected text.
        ins.setPosition(position);
        ins.insertText(e->text());
        if (HasOption(kEditorPersistentBlock)) {
            const int shift = static_cast<int>(e->text().size());
            QTextCursor sel(document());
            // An anchor behind the caret has moved by the inserted length. With anchor 3 and caret
            // 8, typing one character selects 3 to 9; with anchor 8 and caret 3 it selects 4 to 9.
            sel.setPosition(anchor < position ? anchor : anchor + shift);
            sel.setPosition(ins.position(), QTextCursor::KeepAnchor);
            setTextCursor(sel);
        } else {
            setTextCursor(ins);
        }
        return true;
    }
    return false;
}

void MessageEditor::keyPressEvent(QKeyEvent* e) {
    // The order matters: OnKeyDown sees every key first, and OnKeyPress follows only for keys that
    // produce text, so either hook can stop a key before it edits anything.
    if (OnKeyDown && OnKeyDown(e))
        return;
    const QString text = e->text();
    if (OnKeyPress && !text.isEmpty() && OnKeyPress(text[0]))
        return;
    // Only the plain key switches the mode, so combinations such as Shift+Insert still reach Qt.
    if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier && !isReadOnly()) {
        SetInsertMode(!gInsertMode);
        return;
    }
    if (!isReadOnly() && HandleEditingKey(e))
        return;
    QPlainTextEdit::keyPressEvent(e);
}

void MessageEditor::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown && OnMouseDown(e))
        return;
    QPlainTextEdit::mousePressEvent(e);
}

void MessageEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click selects the whole line.
    QTextCursor c = cursorForPosition(e->position().toPoint());
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // The base handler is not called, so Qt's own word selection does not replace this one. The
    // line break is left out of the selection.
    setTextCursor(c);
}

void MessageEditor::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    // Sets the width again on each focus change, so a caret hidden by SetCaretHidden stays hidden.
    // The owner's hook runs last, when the control is already in its focused state.
    ApplyCaretWidth();
    if (OnFocusIn)
        OnFocusIn();
}

void MessageEditor::changeEvent(QEvent* e) {
    QPlainTextEdit::changeEvent(e);
    // The tab stop is a number of characters: it follows the width of the font.
    if (e->type() == QEvent::FontChange)
        ApplyTabWidth();
}
