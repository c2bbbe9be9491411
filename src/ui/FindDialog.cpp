// The Find dialog.
#include "ui/FindDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/ShadowGroupBox.h"
#include "ui/MessageEditor.h"

QStringList FindHistory;

namespace {

QString Q(const char* text) {
    return QString::fromLatin1(text);
}

// A two-way choice with the first item preset. StoreSearch takes index 1 as the special case
// (selected text, backward, entire scope), so swapping the two captions would invert the option.
ShadowRadioGroup* RadioGroup(const char* name, const char* caption, const char* first,
                             const char* second, QWidget* parent) {
    auto* group = new ShadowRadioGroup(Q(caption), parent);
    group->setObjectName(Q(name));
    group->SetShadowPos(ShadowPosition::RightBottom);
    group->SetItems({Q(first), Q(second)});
    group->SetItemIndex(0);
    return group;
}

} // namespace

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(Q("FindDialog"));
    setWindowTitle(Q("Find text"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(349, 261);

    auto* outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(Q("pages"));
    auto* page = new QWidget(pages);
    page->setObjectName(Q("findPage"));
    pages->addTab(page, Q("&Find"));
    outer->addWidget(pages);

    auto* grid = new QGridLayout(page);
    auto* label = new QLabel(Q("&Text to find:"), page);
    searchTextCombo = new QComboBox(page);
    searchTextCombo->setObjectName(Q("searchTextCombo"));
    searchTextCombo->setEditable(true);
    // The list is FindHistory: nothing is added by the box itself, and a typed text equal to
    // an entry stays typed (neither Return nor a completion picks the entry).
    searchTextCombo->setInsertPolicy(QComboBox::NoInsert);
    searchTextCombo->setDuplicatesEnabled(true);
    searchTextCombo->setCompleter(nullptr);
    // The edit field receives the keys, so the filter has to sit on it and not on the combo box;
    // eventFilter() then turns Return into accept().
    searchTextCombo->lineEdit()->installEventFilter(this);
    searchTextCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(searchTextCombo);
    grid->addWidget(label, 0, 0);
    grid->addWidget(searchTextCombo, 0, 1, 1, 2);

    auto* options = new ShadowGroupBox(Q(" Options "), page);
    options->setObjectName(Q("optionsGroup"));
    options->SetShadowPos(ShadowPosition::RightBottom);
    auto* optionsBox = new QVBoxLayout(options);
    caseSensitiveBox = new QCheckBox(Q("&Case sensitive"), options);
    caseSensitiveBox->setObjectName(Q("caseSensitiveBox"));
    wholeWordsBox = new QCheckBox(Q("&Whole words only"), options);
    wholeWordsBox->setObjectName(Q("wholeWordsBox"));
    regularExpressionBox = new QCheckBox(Q("&Regular expression"), options);
    regularExpressionBox->setObjectName(Q("regularExpressionBox"));
    for (QCheckBox* box : {caseSensitiveBox, wholeWordsBox, regularExpressionBox})
        optionsBox->addWidget(box);
    grid->addWidget(options, 1, 0, 1, 2);

    scopeGroup = RadioGroup("scopeGroup", " Scope ", "&Global", "&Selected text", page);
    grid->addWidget(scopeGroup, 1, 2);
    directionGroup = RadioGroup("directionGroup", " Direction ", "Forwar&d", "&Backward", page);
    grid->addWidget(directionGroup, 2, 0, 1, 2);
    originGroup = RadioGroup("originGroup", " Origin ", "&From cursor", "&Entire scope", page);
    grid->addWidget(originGroup, 2, 2);
    // The minimum height keeps both radio lines of a group visible when the layout runs short of
    // room.
    for (ShadowRadioGroup* g : {scopeGroup, directionGroup, originGroup})
        g->setMinimumHeight(g->sizeHint().height());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(Q("OK"), this);
    ok->setObjectName(Q("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q("Cancel"), this);
    cancel->setObjectName(Q("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for typing but not for the setEditText() in SetFindText, and activated
    // fires only when the user picks an entry. Together they let FEdited tell a typed text from a
    // picked one.
    connect(searchTextCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { FEdited = true; });
    connect(searchTextCombo, &QComboBox::activated, this, [this] { FEdited = false; });
}

FindDialog::~FindDialog() = default;

bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
    // Return in the text box closes with OK at once: the box itself would first pick the
    // entry that equals the typed text, and a typed text must stay typed.
    if (watched == searchTextCombo->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Enter is the key of the numeric keypad. Returning true swallows the event, so
        // neither the combo box nor the default button acts on it a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindDialog::SetFindText(const QString& text) {
    // The index is dropped first because changing it also rewrites the edit text. With index -1
    // StoreSearch sees nothing picked, so an initial word accepted untouched still enters the
    // history.
    searchTextCombo->setCurrentIndex(-1);
    searchTextCombo->setEditText(text);
    FEdited = false;
}

QString FindDialog::FindText() const {
    return searchTextCombo->currentText();
}

void FindDialog::FillFromHistory() {
    // clear() empties the edit field as well, and adding entries to an empty box selects the first
    // one. The text is therefore saved here and put back last, which is how the word set before
    // exec() survives the showing.
    const QString text = searchTextCombo->currentText();
    searchTextCombo->clear();
    searchTextCombo->addItems(FindHistory);
    SetFindText(text);
    searchTextCombo->setFocus();
}

void FindDialog::StoreSearch() {
    const QString text = searchTextCombo->currentText();
    // An entry counts as picked only while its text stands unchanged in the box.
    const bool picked = !FEdited && searchTextCombo->currentIndex() >= 0 &&
                        searchTextCombo->itemText(searchTextCombo->currentIndex()) == text;
    // Picking "foo" and pressing OK adds nothing. Picking it and typing on to "food" sets FEdited
    // and puts "food" on top; typing "foo" by hand puts a second "foo" there.
    if (!picked)
        FindHistory.prepend(text);
    // FTextSource is a QPointer, so an editor destroyed in the meantime reads as null: the text
    // has entered the history, but there is nowhere to write the options.
    if (!FTextSource)
        return;
    SearchOptions options;
    options.Text = text;
    options.CaseSensitive = caseSensitiveBox->isChecked();
    options.WholeWords = wholeWordsBox->isChecked();
    options.RegularExpression = regularExpressionBox->isChecked();
    options.SelectedOnly = scopeGroup->ItemIndex() == 1;
    options.Backward = directionGroup->ItemIndex() == 1;
    options.EntireScope = originGroup->ItemIndex() == 1;
    FTextSource->SetSearchOptions(options);
}

void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example after the window was
    // minimised. Centring and refilling then would move the window and forget which entry was
    // picked.
    if (event->spontaneous())
        return;
    CenterOnScreen(this);
    FillFromHistory();
}

// StoreSearch has to run before QDialog::done(), which hides the dialog and so turns isVisible()
// false. The options are thus already in the editor when exec() returns to ExecuteFind.
void FindDialog::done(int result) {
    // Only a close of the shown dialog counts: a second accept stores nothing again.
    if (result == QDialog::Accepted && isVisible())
        StoreSearch();
    QDialog::done(result);
}

// The initial text is set before exec(), because showing the dialog rebuilds the list around the
// text it finds. Without an editor an accepted dialog still feeds FindHistory, but there is
// nothing to search, hence NotFound.
FindOutcome ExecuteFind(QWidget* parent, MessageEditor* editor, const QString& initialText) {
    FindDialog dialog(parent);
    dialog.SetTextSource(editor);
    dialog.SetFindText(initialText);
    if (dialog.exec() != QDialog::Accepted)
        return FindOutcome::Cancelled;
    if (!editor)
        return FindOutcome::NotFound;
    return editor->Find() ? FindOutcome::Found : FindOutcome::NotFound;
}

QString SearchNotFoundText(const MessageEditor* editor) {
    // The text is taken from the editor's last search, since the dialog that ExecuteFind made is
    // gone by the time a window asks for this message.
    return QStringLiteral("Text not found: \u201C%1\u201D.")
        .arg(editor ? editor->LastSearch().Text : QString());
}
