// The multi-line text editor control shared by the message view, the composer, the template
// editor and the origin list: lines in and out, eight named text styles coloured by a
// pluggable line styler, caret operations, the editing options, block commands, the
// program-wide insert/overwrite mode and search.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QPlainTextEdit>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class MessageEditor;

/// Base of the line stylers. The control calls StyleLine for every line it has to colour and
/// applies the style indexes it returns.
class LineStyler : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LineStyler(QObject* parent = nullptr);

    /// The styling of one line (UTF-8): `result` receives one style index (0 to 7) per
    /// byte of the line. Returns 0.
    virtual int StyleLine(const std::string& line, std::string& result) = 0;

    /// The control whose styles this styler applies; set by MessageEditor::SetStyler.
    void SetEditor(MessageEditor* editor) { Editor_ = editor; }
    MessageEditor* Editor() const { return Editor_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    MessageEditor* Editor_ = nullptr;
};

/// One named text style: colour and font style, drawn on the control's background.
struct EditorStyle {
    QString Name;
    QColor Color;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

/// Editing options of the control, each on or off.
enum EditorOption : unsigned {
    kEditorBackspaceUnindents = 0x001,
    kEditorGroupUndo = 0x002,
    kEditorForceCutCopy = 0x004,
    kEditorAutoIndent = 0x008,
    kEditorSmartTab = 0x010,
    kEditorFindTextAtCursor = 0x020,
    kEditorPersistentBlock = 0x040,
    kEditorOverwriteBlocks = 0x080,
    kEditorBeyondEol = 0x100,
    kEditorBackupFiles = 0x200,
};

/// What a search looks for and where.
struct SearchOptions {
    QString Text;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool RegularExpression = false;
    bool SelectedOnly = false; ///< scope: the selected text instead of the whole text
    bool Backward = false;
    bool EntireScope = false; ///< origin: the start (or end) of the scope, not the caret
};

class MessageEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kStyleCount = 8;

    explicit MessageEditor(QWidget* parent = nullptr);
    ~MessageEditor() override;

    // Lines.
    /// Replaces the whole text; the lines are those of `lines`. With a control mark set, a
    /// line that begins with the control character 0x01 shows the mark in its place (the
    /// styler still styles it as a control line).
    void SetLines(const QStringList& lines);
    /// The character shown for the leading 0x01 of control lines by SetLines; null (the
    /// default) shows the lines unchanged.
    void SetControlMark(QChar mark) { ControlMark_ = mark; }
    QChar ControlMark() const { return ControlMark_; }
    QStringList Lines() const;
    /// Appends one line at the end.
    void AddLine(const QString& line);
    void AddLines(const QStringList& lines);
    /// Removes all lines.
    void ClearLines();
    int LineCount() const;
    /// Update bracket: between the outermost BeginUpdate and its EndUpdate nothing is
    /// redrawn; the control redraws once at the end. Brackets nest.
    void BeginUpdate();
    void EndUpdate();

    // Appearance.
    const EditorStyle& Style(int index) const;
    /// The index of the style called `name`, -1 when there is none.
    int StyleIndex(const QString& name) const;
    void SetStyleColor(int index, const QColor& color);
    /// bit 0 bold, bit 1 italic, bit 2 underline.
    void SetStyleFontStyle(int index, uint8_t bits);
    /// The character format of a style: its colour and font style, no background.
    QTextCharFormat StyleFormat(int index) const;
    QColor BackColor() const;
    void SetBackColor(const QColor& color);
    void SetSelectionColors(const QColor& text, const QColor& back);
    /// Attaches a styler (the control takes ownership); null detaches and deletes it.
    void SetStyler(LineStyler* styler);
    LineStyler* Styler() const { return Styler_; }
    /// Colours every line again (after a style change).
    void Rehighlight();

    // Caret.
    int CaretLine() const;
    int CaretCol() const;
    /// Puts the caret at `line`, `col` (both clamped) and scrolls it into view.
    void SetCaret(int line, int col);
    void SetCaretHidden(bool hidden);
    bool CaretHidden() const { return CaretHidden_; }
    /// The first line at least partly visible at the top of the view.
    int FirstVisibleLine() const;
    /// The number of whole lines the view shows at once (at least 1).
    int VisibleLineCount() const;

    // Editing options.
    unsigned Options() const { return Options_; }
    void SetOptions(unsigned options) { Options_ = options; }
    bool HasOption(EditorOption option) const { return (Options_ & option) != 0; }
    int SpacesInTab() const { return SpacesInTab_; }
    /// Tab width in characters; 0 keeps tab characters at the default width of 8.
    void SetSpacesInTab(int spaces);
    int BlockIndent() const { return BlockIndent_; }
    void SetBlockIndent(int columns) { BlockIndent_ = columns; }
    /// Tab stops as text (one decimal distance in characters, e.g. "4").
    QString TabStops() const { return TabStops_; }
    void SetTabStops(const QString& stops);

    // Editing commands.
    bool CanUndo() const { return CanUndo_; }
    bool CanRedo() const { return CanRedo_; }
    bool CanPaste() const;
    bool HasSelection() const;
    /// Cut and copy act on the selection; with "force cut and copy" and no selection, on the
    /// caret line.
    void CutBlock();
    void CopyBlock();
    void PasteBlock();
    void DeleteBlock();
    void SelectAllText();
    /// The selected text as lines (empty when nothing is selected).
    QStringList SelectedLines() const;
    /// Inserts `text` at the caret.
    void InsertText(const QString& text);
    /// Inserts `lines` as a block at the caret, tabs expanded to the tab width.
    void InsertBlock(const QStringList& lines);
    void InsertDate();
    void InsertTime();
    /// Indents (or unindents) the lines of the selection, or the caret line, by BlockIndent.
    void IndentBlock();
    void UnindentBlock();
    /// The word at the caret, for "find text at cursor".
    QString WordAtCaret() const;

    /// The program-wide typing mode: true inserts, false overwrites. Setting it applies to
    /// every editor control.
    static bool InsertMode();
    static void SetInsertMode(bool insert);

    // Search.
    /// Searches from the origin the options give; a match is selected. True when found.
    bool Find(const SearchOptions& options);
    /// Searches again with the last options, from the caret.
    bool FindNext();
    const SearchOptions& LastSearch() const { return LastSearch_; }
    /// The options in force, as a Find dialog writes them; Find() and FindNext() use them.
    void SetSearchOptions(const SearchOptions& options) { LastSearch_ = options; }
    /// Find with the options in force.
    bool Find();

    /// Hooks of the owning window, called before the control's own handling. A hook that
    /// returns true consumes the event. OnKeyPress gets the typed character.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<bool(QChar)> OnKeyPress;
    std::function<bool(QMouseEvent*)> OnMouseDown;
    /// Called whenever the control has received the focus.
    std::function<void()> OnFocusIn;

signals:
    void InsertModeChanged(bool insert);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyTabWidth();
    void ApplyCaretWidth();
    bool HandleEditingKey(QKeyEvent* event);
    void SelectCaretLineIfForced();
    int TabWidth() const;
    QString ExpandTabs(const QString& line) const;
    bool SearchFrom(const SearchOptions& options, int position);

    EditorStyle Styles_[kStyleCount];
    LineStyler* Styler_ = nullptr;
    QChar ControlMark_;
    int UpdateDepth_ = 0;
    bool OneEmptyLine_ = false;
    bool CaretHidden_ = false;
    unsigned Options_ = 0;
    int SpacesInTab_ = 0;
    int BlockIndent_ = 0;
    QString TabStops_;
    bool CanUndo_ = false;
    bool CanRedo_ = false;
    SearchOptions LastSearch_;
    int ScopeStart_ = 0;
    int ScopeEnd_ = -1;
};
