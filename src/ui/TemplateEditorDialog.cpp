// The template editor.
#include "ui/TemplateEditorDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "compose/ComposerRules.h"
#include "config/Home.h"
#include "model/Errors.h"
#include "model/TextUtils.h"
#include "ui/QtText.h"
#include "ui/ShadowGroupBox.h"
#include "ui/SmallWidgets.h"

namespace {

// The size the window opens with, given to resize(), which counts the area without the title bar
// and borders.
constexpr int kClientWidth = 616;
constexpr int kClientHeight = 335;
constexpr int kSpacesInTab = 8;

const QString kOpenFilter = QStringLiteral("Template file (*.tpl);;All files (*)");
// Held without the dot: ExportTemplate adds the dot itself when it builds the preset file name.
const QString kTemplateExtension = QStringLiteral("tpl");

ShadowLabel* Label(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(QString::fromLatin1(text), parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

// The button belongs to `parent` and takes its icon from the parent's style, so `parent` must not
// be null. Auto-raise draws the button flat until the mouse is over it.
QToolButton* FlatButton(const char* name, const char* hint, QStyle::StandardPixmap icon,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setAutoRaise(true);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

// Every line of the editor; an empty editor holds no line.
StringList EditorLines(const QPlainTextEdit* edit) {
    StringList lines;
    const QTextDocument* doc = edit->document();
    // A QTextDocument has at least one block even when nothing was typed, so without this test an
    // empty editor would give one empty line. A template of a single empty line therefore comes
    // back from the editor with no line at all.
    if (doc->isEmpty())
        return lines;
    // One block is one line, since wrapping is off and text() leaves out the separator. A final
    // line break counts: "a" followed by Enter gives two lines, "a" and an empty one.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines.push_back(QStringToUtf8(block.text()));
    return lines;
}

void SetEditorLines(QPlainTextEdit* edit, const StringList& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << Utf8ToQString(line);
    // The line feeds stand only between the lines, so {"a", "b"} becomes two blocks with no empty
    // one after them. Setting the plain text also clears the undo history.
    edit->setPlainText(text.join(QLatin1Char('\n')));
}

} // namespace

TemplateEditorDialog::TemplateEditorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("templateEditor"));
    setWindowTitle(QStringLiteral("Template Editor"));
    // CustomizeWindowHint switches off the default window decorations, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setFont(fixed);
    textEdit = new QPlainTextEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setFont(fixed);
    textEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The distance is in pixels and follows the fixed font set above: a space 7.5 wide gives a
    // stop every 60. The floating-point metrics keep the fraction, which would otherwise add up
    // over eight spaces.
    textEdit->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')) *
                                 kSpacesInTab);
    importButton =
        FlatButton("importButton", "IMPORT from file...", QStyle::SP_DialogOpenButton, this);
    exportButton =
        FlatButton("exportButton", "EXPORT to file...", QStyle::SP_DialogSaveButton, this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label("Template name :", this));
    nameRow->addWidget(nameEdit, 1);
    nameRow->addWidget(importButton);
    nameRow->addWidget(exportButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // Enter in the text starts a new line; it must not press OK.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(Label("Template form :", this));
    layout->addWidget(textEdit, 1);
    layout->addWidget(buttons);

    // Both slots end in the virtual done(), which is where the fields are stored; nothing needs to
    // be stored here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(importButton, &QToolButton::clicked, this, &TemplateEditorDialog::ImportTemplate);
    connect(exportButton, &QToolButton::clicked, this, &TemplateEditorDialog::ExportTemplate);
}

QString TemplateEditorDialog::TemplateFolder() {
    // HomeFile gives the path as bytes in the file system's encoding, and decodeName makes the
    // QString from them; encodeName goes the other way in ImportFrom and ExportTo.
    return QFile::decodeName(QByteArray::fromStdString(HomeFile("TPL")));
}

// Overwrites whatever the controls hold. With no template set they keep their contents.
void TemplateEditorDialog::FormActivate() {
    if (!EditedTemplate)
        return;
    nameEdit->setText(Utf8ToQString(EditedTemplate->Name));
    SetEditorLines(textEdit, EditedTemplate->Lines);
}

void TemplateEditorDialog::StoreFields() {
    if (!EditedTemplate)
        return;
    // Only the stored name is cut; the control keeps the full text until the next FormActivate.
    EditedTemplate->Name = ShortStr(QStringToUtf8(nameEdit->text()));
    EditedTemplate->Lines = EditorLines(textEdit);
}

void TemplateEditorDialog::ImportTemplate() {
    QFileDialog dialog(this, QStringLiteral("Open template..."), TemplateFolder(), kOpenFilter);
    dialog.setObjectName(QStringLiteral("openTemplateDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(kTemplateExtension);
    // Cancelling returns before ImportFrom, which is the one that clears the controls, so the name
    // and text typed so far stay.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ImportFrom(dialog.selectedFiles().constFirst());
}

void TemplateEditorDialog::ExportTemplate() {
    // The name is needed because the preset file name is made from it. The check comes before
    // mkpath, so a refused export creates no folder.
    if (nameEdit->text().isEmpty()) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("You must enter Template name!!!"));
        return;
    }
    // The home keeps the template files in its "TPL" folder; the first export makes it.
    QDir().mkpath(TemplateFolder());
    // The preset is a full path, from which the dialog takes both the folder to open and the file
    // name: the name "Reply" gives "Reply.tpl" in the template folder. The user may still choose
    // another place or name.
    QFileDialog dialog(this, QStringLiteral("Save template..."),
                       TemplateFolder() + QLatin1Char('/') + nameEdit->text() + QLatin1Char('.') +
                           kTemplateExtension,
                       kOpenFilter);
    dialog.setObjectName(QStringLiteral("saveTemplateDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Applies when the user types a name without an extension: "letter" is then saved as
    // "letter.tpl".
    dialog.setDefaultSuffix(kTemplateExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportTo(dialog.selectedFiles().constFirst());
}

void TemplateEditorDialog::ImportFrom(const QString& fileName) {
    // Cleared before the reading, so that a failure below cannot leave the old text standing under
    // the new name.
    textEdit->clear();
    // Takes the part before the first dot, not the last: "reply.old.tpl" gives "reply", and a name
    // without a dot is taken whole. The name changes even when the file then cannot be read.
    nameEdit->setText(QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0));
    StringList lines;
    try {
        lines = DecodeUserFileLines(
            ReadTextFileLines(QFile::encodeName(fileName).toStdString()));
    } catch (const Exception&) {
        return; // an unreadable file leaves the text empty
    }
    SetEditorLines(textEdit, lines);
}

void TemplateEditorDialog::ExportTo(const QString& fileName) {
    try {
        // Only the text goes into the file. The template's name is not written, which is why an
        // import has to take it from the file name.
        WriteTextFileLines(QFile::encodeName(fileName).toStdString(),
                           EncodeUserFileLines(EditorLines(textEdit)));
    } catch (const Exception&) {
        // Not reported: the user sees the file missing.
    }
}

// OK, Cancel, Escape and the close button all arrive here. The fields are stored before the base
// call, which hides the dialog and ends exec(), so the caller finds the template already updated
// when exec() returns.
void TemplateEditorDialog::done(int result) {
    if (result == Accepted)
        StoreFields();
    QDialog::done(result);
}

void TemplateEditorDialog::showEvent(QShowEvent* event) {
    // Centred on the first showing only; later ones leave the window where the user moved it. The
    // fields are filled again each time.
    if (!FCentred) {
        FCentred = true;
        CenterOnScreen(this);
    }
    FormActivate();
    QDialog::showEvent(event);
}

bool EditTemplate(Template& tpl, QWidget* parent) {
    TemplateEditorDialog dialog(parent);
    // Must be set before exec(), whose showing fills the controls from it. The dialog keeps only
    // the pointer, and both end with this call.
    dialog.EditedTemplate = &tpl;
    return dialog.exec() == QDialog::Accepted;
}
