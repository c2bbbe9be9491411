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

ShadowRadioGroup* RadioGroup(const char* name, const char* caption, const char* first,
                             const char* second, QWidget* parent) {
    auto* group = new ShadowRadioGroup(Q(caption), parent);
    group->setObjectName(Q(name));
    group->SetShadowPos(spRightBottom);
    group->SetItems({Q(first), Q(second)});
    group->SetItemIndex(0);
    return group;
}

} // namespace

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(Q("FindForm"));
    setWindowTitle(Q("Find text"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(349, 261);

    auto* outer = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(Q("PageControl"));
    auto* page = new QWidget(PageControl);
    page->setObjectName(Q("FindPage"));
    PageControl->addTab(page, Q("&Find"));
    outer->addWidget(PageControl);

    auto* grid = new QGridLayout(page);
    auto* label = new QLabel(Q("&Text to find:"), page);
    TextToFind = new QComboBox(page);
    TextToFind->setObjectName(Q("TextToFind"));
    TextToFind->setEditable(true);
    // The list is FindHistory: nothing is added by the box itself, and a typed text equal to
    // an entry stays typed (neither Return nor a completion picks the entry).
    TextToFind->setInsertPolicy(QComboBox::NoInsert);
    TextToFind->setDuplicatesEnabled(true);
    TextToFind->setCompleter(nullptr);
    TextToFind->lineEdit()->installEventFilter(this);
    TextToFind->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(TextToFind);
    grid->addWidget(label, 0, 0);
    grid->addWidget(TextToFind, 0, 1, 1, 2);

    auto* options = new ShadowGroupBox(Q(" Options "), page);
    options->setObjectName(Q("Options"));
    options->SetShadowPos(spRightBottom);
    auto* optionsBox = new QVBoxLayout(options);
    CB_CS = new QCheckBox(Q("&Case sensitive"), options);
    CB_CS->setObjectName(Q("CB_CS"));
    CB_WW = new QCheckBox(Q("&Whole words only"), options);
    CB_WW->setObjectName(Q("CB_WW"));
    CB_RE = new QCheckBox(Q("&Regular expression"), options);
    CB_RE->setObjectName(Q("CB_RE"));
    for (QCheckBox* box : {CB_CS, CB_WW, CB_RE})
        optionsBox->addWidget(box);
    grid->addWidget(options, 1, 0, 1, 2);

    Scope = RadioGroup("Scope", " Scope ", "&Global", "&Selected text", page);
    grid->addWidget(Scope, 1, 2);
    Direction = RadioGroup("Direction", " Direction ", "Forwar&d", "&Backward", page);
    grid->addWidget(Direction, 2, 0, 1, 2);
    Origin = RadioGroup("Origin", " Origin ", "&From cursor", "&Entire scope", page);
    grid->addWidget(Origin, 2, 2);
    for (ShadowRadioGroup* g : {Scope, Direction, Origin})
        g->setMinimumHeight(g->sizeHint().height());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(Q("OK"), this);
    ok->setObjectName(Q("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q("Cancel"), this);
    cancel->setObjectName(Q("CancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(TextToFind->lineEdit(), &QLineEdit::textEdited, this, [this] { FEdited = true; });
    connect(TextToFind, &QComboBox::activated, this, [this] { FEdited = false; });
}

FindDialog::~FindDialog() = default;

bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
    // Return in the text box closes with OK at once: the box itself would first pick the
    // entry that equals the typed text, and a typed text must stay typed.
    if (watched == TextToFind->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindDialog::SetFindText(const QString& text) {
    TextToFind->setCurrentIndex(-1);
    TextToFind->setEditText(text);
    FEdited = false;
}

QString FindDialog::FindText() const {
    return TextToFind->currentText();
}

void FindDialog::FormActivate() {
    const QString text = TextToFind->currentText();
    TextToFind->clear();
    TextToFind->addItems(FindHistory);
    SetFindText(text);
    TextToFind->setFocus();
}

void FindDialog::FormCloseQuery() {
    const QString text = TextToFind->currentText();
    // An entry counts as picked only while its text stands unchanged in the box.
    const bool picked = !FEdited && TextToFind->currentIndex() >= 0 &&
                        TextToFind->itemText(TextToFind->currentIndex()) == text;
    if (!picked)
        FindHistory.prepend(text);
    if (!FTextSource)
        return;
    SearchOptions options;
    options.Text = text;
    options.CaseSensitive = CB_CS->isChecked();
    options.WholeWords = CB_WW->isChecked();
    options.RegularExpression = CB_RE->isChecked();
    options.SelectedOnly = Scope->ItemIndex() == 1;
    options.Backward = Direction->ItemIndex() == 1;
    options.EntireScope = Origin->ItemIndex() == 1;
    FTextSource->SetSearchOptions(options);
}

void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CenterOnScreen(this);
    FormActivate();
}

void FindDialog::done(int result) {
    // Only a close of the shown dialog counts: a second accept stores nothing again.
    if (result == QDialog::Accepted && isVisible())
        FormCloseQuery();
    QDialog::done(result);
}

FindOutcome ExecuteFind(QWidget* parent, MessageEditor* memo, const QString& initialText) {
    FindDialog dialog(parent);
    dialog.SetTextSource(memo);
    dialog.SetFindText(initialText);
    if (dialog.exec() != QDialog::Accepted)
        return FindOutcome::Cancelled;
    if (!memo)
        return FindOutcome::NotFound;
    return memo->Find() ? FindOutcome::Found : FindOutcome::NotFound;
}
