// The general setup dialog.
#include "ui/GeneralSetupDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "config/Config.h"
#include "config/TosserImport.h"
#include "model/Charset.h"
#include "model/FtnAddr.h"
#include "model/TextUtils.h"
#include "nodelist/NodeIndex.h"
#include "nodelist/NodelistCompiler.h"
#include "ui/AddressDialog.h"
#include "ui/AreaEditorDialog.h"
#include "ui/ProfileEditor.h"
#include "ui/QtText.h"
#include "ui/ShadowGroupBox.h"
#include "ui/SmallWidgets.h"
#include "ui/TemplateEditorDialog.h"

namespace {

QString Q(const char* text) {
    return QString::fromLatin1(text);
}

// The property texts of the "&Echos" page, by AreaType and BaseType.
constexpr const char* kAreaTypeNames[] = {"Local", "NetMail", "EchoMail"};
// SetAreaLabels repeats the lengths of these two tables as its bounds 3 and 2, so a name added
// here needs the matching bound raised there.
constexpr const char* kBaseTypeNames[] = {"Fido *.msg", "Squish (tm)"};

// At most this many remarks of an import or a compile are listed in one message box.
constexpr int kMaxListedRemarks = 12;

// Short strings of the configuration hold at most 255 bytes.
std::string Short(std::string text) {
    // The limit counts bytes of UTF-8, not letters: a text of 255 bytes or fewer passes unchanged,
    // one of 300 keeps its first 255.
    if (text.size() > 255)
        text.resize(255);
    return text;
}

// A directory as the configuration keeps it: with a trailing '/'; empty stays empty.
std::string WithTrailingSlash(std::string dir) {
    // "/nl" becomes "/nl/" and "/nl/" stays as it is, so a path that has been through here before
    // does not gain a second slash when it is stored again.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// Reads an editor as one UTF-8 string per line. Blank lines inside the text are kept: "a", an
// empty line and "b" give three entries.
StringList EditorLines(const QPlainTextEdit* edit) {
    StringList lines;
    const QString text = edit->toPlainText();
    // Splitting an empty text would yield one empty line; the early return makes an empty editor
    // mean an empty list.
    if (text.isEmpty())
        return lines;
    for (const QString& line : text.split(u'\n'))
        lines.push_back(QStringToUtf8(line));
    return lines;
}

void SetEditorLines(QPlainTextEdit* edit, const StringList& lines) {
    QStringList text;
    for (const std::string& line : lines)
        text << Utf8ToQString(line);
    edit->setPlainText(text.join(u'\n'));
}

// Gives back the object whose address AddLine stored in the line. The type is not checked, so T
// has to be the type the list was filled with. The line does not own the object: whoever releases
// it must remove the line first. A null item, as with no selection, gives null.
template <class T> T* ItemObject(const QListWidgetItem* item) {
    return item ? reinterpret_cast<T*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// The address is stored before the item joins the list, so setting it raises no itemChanged. In a
// sorted list the item lands at its alphabetical place, which is why callers go on with the
// returned pointer and not with a row number.
QListWidgetItem* AddLine(QListWidget* list, const std::string& text, const void* object) {
    auto* item = new QListWidgetItem(Utf8ToQString(text));
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    list->addItem(item);
    return item;
}

// Searches by address and not by text, so two areas of the same name are told apart. Only the
// pointer is compared; the object itself is not read. Null when no line refers to it.
QListWidgetItem* LineOf(const QListWidget* list, const void* object) {
    for (int i = 0; i < list->count(); ++i)
        if (ItemObject<void>(list->item(i)) == object)
            return list->item(i);
    return nullptr;
}

// `sorted` decides whose order the list shows: users and areas are sorted by text, akas and
// templates keep the order of the configuration.
QListWidget* MakeList(const char* name, bool sorted, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(Q(name));
    list->setSortingEnabled(sorted);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

ShadowLabel* MakeLabel(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(Q(text), parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

ShadowGroupBox* MakeGroup(const char* caption, QWidget* parent) {
    auto* group = new ShadowGroupBox(Q(caption), parent);
    group->SetShadowPos(ShadowPosition::RightBottom);
    return group;
}

QToolButton* MakeToolButton(const char* name, const char* text, const char* hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(Q(name));
    button->setText(Q(text));
    button->setToolTip(Q(hint));
    button->setAutoRaise(true);
    return button;
}

// With autoDefault left on, a focused push button would take over the Return key from OK.
// Switching it off keeps okButton the one that Return triggers, even while Compile or Load has the
// focus.
QPushButton* MakeButton(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(Q(text), parent);
    button->setObjectName(Q(name));
    button->setAutoDefault(false);
    return button;
}

// The add, delete and edit buttons of a list page, one above the other.
QVBoxLayout* ButtonColumn(std::initializer_list<QWidget*> buttons) {
    auto* column = new QVBoxLayout;
    for (QWidget* b : buttons)
        column->addWidget(b);
    column->addStretch();
    return column;
}

void ErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, Q("Error"), text, QMessageBox::Ok);
}

void InfoBox(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, Q("Information"), text, QMessageBox::Ok);
}

// Appends up to kMaxListedRemarks lines of `lines` to `text`, with a count of the rest.
void AppendRemarks(QString& text, const std::vector<std::string>& lines) {
    // With 15 lines the first 12 are listed and the text ends in "... and 3 more"; with exactly 12
    // there is no such line. Callers therefore put the remarks that matter most first.
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n && i < kMaxListedRemarks; ++i)
        text += u'\n' + Utf8ToQString(lines[static_cast<size_t>(i)]);
    if (n > kMaxListedRemarks)
        text += QStringLiteral("\n... and %1 more").arg(n - kMaxListedRemarks);
}

} // namespace

// Builds the six pages, then the OK button, and connects the signals last. The order is needed:
// ConnectSignals uses the widgets the Build methods create, and the currentChanged that the first
// addTab() raises must not reach PageChanged yet. No configuration value is read here; that is
// left to showEvent, so a dialog kept for several showings is fresh each time.
GeneralSetupDialog::GeneralSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(Q("generalSetupDialog"));
    setWindowTitle(Q("Runel General Setup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(490, 330);

    pages = new QTabWidget(this);
    pages->setObjectName(Q("pages"));
    pages->addTab(BuildUsersPage(), Q("&Users"));
    pages->addTab(BuildAddressPage(), Q("&Address"));
    pages->addTab(BuildAreasPage(), Q("&Echos"));
    pages->addTab(BuildOriginPage(), Q("&Origin"));
    pages->addTab(BuildTemplatePage(), Q("&Template"));
    // showEvent opens the first showing on the page with the highest index, so a tab added after
    // this one would become the opening page.
    pages->addTab(BuildOtherOptionsPage(), Q("Othe&r options"));

    okButton = new QPushButton(Q("OK"), this);
    okButton->setObjectName(Q("okButton"));
    okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(okButton);
    layout->addLayout(bottom);

    ConnectSignals();
}

GeneralSetupDialog::~GeneralSetupDialog() = default;

// The page is made without a parent, as addTab() in the constructor takes it over. userAreaList
// holds a line for every configured area with a check box; the ticks belong to the selected user
// and are set by ShowSelectedUser.
QWidget* GeneralSetupDialog::BuildUsersPage() {
    auto* page = new QWidget;
    page->setObjectName(Q("usersPage"));
    userList = MakeList("userList", true, page);
    userIdLabel = new QLabel(page);
    userIdLabel->setObjectName(Q("userIdLabel"));
    userIdLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userIdLabel->setStyleSheet(Q("color: maroon; font-weight: bold;"));
    userAreaList = MakeList("userAreaList", true, page);
    addUserButton = MakeToolButton("addUserButton", "Add", "Add New User", page);
    deleteUserButton = MakeToolButton("deleteUserButton", "Delete", "Delete User", page);
    editUserButton = MakeToolButton("editUserButton", "Edit", "Edit User", page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(MakeLabel("Users List :", page), 0, 0);
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(MakeLabel("ID :", page));
    idRow->addWidget(userIdLabel, 1);
    grid->addLayout(idRow, 0, 1);
    grid->addWidget(MakeLabel("User Echos List:", page), 0, 2);
    grid->addWidget(userList, 1, 0, 1, 2);
    grid->addWidget(userAreaList, 1, 2);
    grid->addLayout(ButtonColumn({addUserButton, deleteUserButton, editUserButton}), 1, 3);
    return page;
}

QWidget* GeneralSetupDialog::BuildAddressPage() {
    auto* page = new QWidget;
    page->setObjectName(Q("addressPage"));
    // Not sorted: the lines follow the order of Akas, so the first line is the first aka of the
    // configuration.
    akaList = MakeList("akaList", false, page);
    addAkaButton = MakeToolButton("addAkaButton", "Add", "Add New Address", page);
    deleteAkaButton = MakeToolButton("deleteAkaButton", "Delete", "Delete Address", page);
    editAkaButton = MakeToolButton("editAkaButton", "Edit", "Edit Address", page);

    // The doubled ampersand shows as a single one; a lone "&" in a group title would mark a
    // keyboard shortcut.
    auto* nodelistGroup = MakeGroup(" Nodelist && Pointlist ", page);
    nodelistGroup->setObjectName(Q("nodelistGroup"));
    nodelistDirEdit = new QLineEdit(nodelistGroup);
    nodelistDirEdit->setObjectName(Q("nodelistDirEdit"));
    nodelistDirBrowseButton = MakeToolButton("nodelistDirBrowseButton", "...",
                                             "Choose the nodelist directory", nodelistGroup);
    nodelistMaskEdit = new QPlainTextEdit(nodelistGroup);
    nodelistMaskEdit->setObjectName(Q("nodelistMaskEdit"));
    nodelistMaskEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    nodelistFileLabel = new QLabel(nodelistGroup);
    nodelistFileLabel->setObjectName(Q("nodelistFileLabel"));
    // The file label and the progress bar take no room until CompileNodelists shows them, and it
    // hides both again at its end, also after a failure.
    nodelistFileLabel->hide();
    compileProgress = new QProgressBar(nodelistGroup);
    compileProgress->setObjectName(Q("compileProgress"));
    compileProgress->setRange(0, 100);
    compileProgress->setTextVisible(true);
    compileProgress->setStyleSheet(
        Q("QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
          "stop:0 blue, stop:1 red); }"));
    compileProgress->hide();
    compileButton = MakeButton("compileButton", "Compile", nodelistGroup);

    auto* groupGrid = new QGridLayout(nodelistGroup);
    groupGrid->addWidget(MakeLabel("Path:", nodelistGroup), 0, 0);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(nodelistDirEdit, 1);
    dirRow->addWidget(nodelistDirBrowseButton);
    groupGrid->addLayout(dirRow, 0, 1);
    groupGrid->addWidget(MakeLabel("Mask:", nodelistGroup), 1, 0, Qt::AlignTop);
    groupGrid->addWidget(nodelistMaskEdit, 1, 1);
    groupGrid->addWidget(nodelistFileLabel, 2, 1);
    groupGrid->addWidget(compileProgress, 3, 1);
    groupGrid->addWidget(compileButton, 4, 1, Qt::AlignRight);

    auto* grid = new QGridLayout(page);
    grid->addWidget(MakeLabel("User Addresses :", page), 0, 0);
    grid->addWidget(akaList, 1, 0);
    grid->addLayout(ButtonColumn({addAkaButton, deleteAkaButton, editAkaButton}), 1, 1);
    grid->addWidget(nodelistGroup, 0, 2, 2, 1);
    return page;
}

QWidget* GeneralSetupDialog::BuildAreasPage() {
    auto* page = new QWidget;
    page->setObjectName(Q("areasPage"));
    areaList = MakeList("areaList", true, page);
    addAreaButton = MakeToolButton("addAreaButton", "Add", "Add New EchoArea", page);
    deleteAreaButton = MakeToolButton("deleteAreaButton", "Delete", "Delete EchoArea", page);
    editAreaButton = MakeToolButton("editAreaButton", "Edit", "Edit EchoArea", page);

    auto* properties = MakeGroup(" Echo properties: ", page);
    properties->setObjectName(Q("areaPropertiesGroup"));
    auto* propGrid = new QGridLayout(properties);
    struct LabelDef {
        const char* Caption;
        const char* Name;
        QLabel** Field;
    };
    // Each row pairs a caption with the address of the member that is to receive the value label.
    // The loop creates the label and stores it through that address, so a new property needs one
    // row here and one line in SetAreaLabels.
    const LabelDef labels[] = {
        {"Name :", "areaNameLabel", &areaNameLabel},
        {"Path :", "areaPathLabel", &areaPathLabel},
        {"Origin :", "areaOriginLabel", &areaOriginLabel},
        {"Area :", "areaTagLabel", &areaTagLabel},
        {"Addr:", "areaAkaLabel", &areaAkaLabel},
        {"Type :", "areaTypeLabel", &areaTypeLabel},
        {"MSGB :", "areaBaseLabel", &areaBaseLabel},
    };
    int row = 0;
    for (const LabelDef& def : labels) {
        auto* value = new QLabel(properties);
        value->setObjectName(Q(def.Name));
        // Names, paths and origins come from the configuration; plain text shows a "<" in them as
        // typed, where the automatic format could take it for markup.
        value->setTextFormat(Qt::PlainText);
        *def.Field = value;
        propGrid->addWidget(MakeLabel(def.Caption, properties), row, 0);
        propGrid->addWidget(value, row, 1);
        ++row;
    }

    auto* tosserGroup = MakeGroup(" Tosser: ", page);
    tosserGroup->setObjectName(Q("tosserGroup"));
    squishTosserRadio = new QRadioButton(Q("Squish (tm)"), tosserGroup);
    squishTosserRadio->setObjectName(Q("squishTosserRadio"));
    fastEchoTosserRadio = new QRadioButton(Q("FastEcho"), tosserGroup);
    fastEchoTosserRadio->setObjectName(Q("fastEchoTosserRadio"));
    huskyTosserRadio = new QRadioButton(Q("Husky (fidoconfig)"), tosserGroup);
    huskyTosserRadio->setObjectName(Q("huskyTosserRadio"));
    tosserConfigEdit = new QLineEdit(tosserGroup);
    tosserConfigEdit->setObjectName(Q("tosserConfigEdit"));
    tosserConfigBrowseButton = MakeToolButton("tosserConfigBrowseButton", "...",
                                              "Choose the tosser configuration", tosserGroup);
    loadTosserConfigButton = MakeButton("loadTosserConfigButton", "Load...", tosserGroup);
    auto* tosserLayout = new QGridLayout(tosserGroup);
    tosserLayout->addWidget(squishTosserRadio, 0, 0);
    tosserLayout->addWidget(fastEchoTosserRadio, 0, 1);
    tosserLayout->addWidget(huskyTosserRadio, 0, 2);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(tosserConfigEdit, 1);
    fileRow->addWidget(tosserConfigBrowseButton);
    fileRow->addWidget(loadTosserConfigButton);
    tosserLayout->addLayout(fileRow, 1, 0, 1, 3);

    auto* grid = new QGridLayout(page);
    grid->addWidget(MakeLabel("Full EchoList :", page), 0, 0);
    grid->addWidget(areaList, 1, 0, 2, 1);
    grid->addLayout(ButtonColumn({addAreaButton, deleteAreaButton, editAreaButton}), 1, 1, 2, 1);
    grid->addWidget(properties, 1, 2);
    grid->addWidget(tosserGroup, 2, 2);
    return page;
}

QWidget* GeneralSetupDialog::BuildOriginPage() {
    auto* page = new QWidget;
    // The object name is not used for lookups here; PageChanged recognises this page as the parent
    // widget of originEdit, so the editor must stay a direct child of it.
    page->setObjectName(Q("originPage"));
    originEdit = new QPlainTextEdit(page);
    originEdit->setObjectName(Q("originEdit"));
    originEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    loadOriginsButton = MakeButton("loadOriginsButton", "&Load...", page);
    loadOriginsButton->setToolTip(Q("Load Origins from File"));
    saveOriginsButton = MakeButton("saveOriginsButton", "&Save", page);
    saveOriginsButton->setToolTip(Q("Save Origins to File"));

    auto* grid = new QGridLayout(page);
    grid->addWidget(MakeLabel("Origins list:", page), 0, 0);
    grid->addWidget(originEdit, 1, 0);
    grid->addLayout(ButtonColumn({loadOriginsButton, saveOriginsButton}), 1, 1);
    return page;
}

QWidget* GeneralSetupDialog::BuildTemplatePage() {
    auto* page = new QWidget;
    page->setObjectName(Q("templatePage"));
    templateList = MakeList("templateList", false, page);
    addTemplateButton = MakeToolButton("addTemplateButton", "Add", "Add New Template", page);
    deleteTemplateButton =
        MakeToolButton("deleteTemplateButton", "Delete", "Delete Template", page);
    editTemplateButton = MakeToolButton("editTemplateButton", "Edit", "Edit Template", page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(MakeLabel("Templates list:", page), 0, 0);
    grid->addWidget(templateList, 1, 0);
    grid->addLayout(ButtonColumn({addTemplateButton, deleteTemplateButton, editTemplateButton}), 1,
                    1);
    return page;
}

QWidget* GeneralSetupDialog::BuildOtherOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName(Q("otherOptionsPage"));

    auto* confirmations = MakeGroup(" Confirmations: ", page);
    confirmations->setObjectName(Q("confirmationsGroup"));
    confirmExitCheck = new QCheckBox(Q("Confirm Runel exit"), confirmations);
    confirmExitCheck->setObjectName(Q("confirmExitCheck"));
    checkNickNameCheck = new QCheckBox(Q("Check nickname"), confirmations);
    checkNickNameCheck->setObjectName(Q("checkNickNameCheck"));
    auto* confirmLayout = new QVBoxLayout(confirmations);
    confirmLayout->addWidget(confirmExitCheck);
    confirmLayout->addWidget(checkNickNameCheck);

    replaceLookalikesCheck = new QCheckBox(Q("Replace look-alike letters"), page);
    replaceLookalikesCheck->setObjectName(Q("replaceLookalikesCheck"));
    replaceLookalikesCheck->setToolTip(
        Q("Latin letters that look like Cyrillic ones inside Cyrillic words are replaced "
          "by the Cyrillic letters when a message is stored"));

    netmailOutEdit = new QLineEdit(page);
    netmailOutEdit->setObjectName(Q("netmailOutEdit"));
    netmailOutBrowseButton = MakeToolButton("netmailOutBrowseButton", "...",
                                            "Choose the netmail outbound directory", page);
    netmailFlagEdit = new QLineEdit(page);
    netmailFlagEdit->setObjectName(Q("netmailFlagEdit"));
    echoLogEdit = new QLineEdit(page);
    echoLogEdit->setObjectName(Q("echoLogEdit"));
    autoRescanSpin = new QSpinBox(page);
    autoRescanSpin->setObjectName(Q("autoRescanSpin"));
    autoRescanSpin->setRange(0, 60);
    watchBasesCheck = new QCheckBox(Q("Watch bases for new mail"), page);
    watchBasesCheck->setObjectName(Q("watchBasesCheck"));
    watchBasesCheck->setToolTip(Q("New mail the tosser adds is shown at once, without a rescan"));

    auto* charsets = MakeGroup(" Charsets: ", page);
    charsets->setObjectName(Q("charsetsGroup"));
    programCharsetCombo = new QComboBox(charsets);
    programCharsetCombo->setObjectName(Q("programCharsetCombo"));
    // The name is stored twice, as the visible text and as item data. LoadControls searches the
    // data and ApplyOptions reads it back, so the caption could change without touching the stored
    // setting.
    for (const std::string& name : KnownCharsets())
        programCharsetCombo->addItem(Utf8ToQString(name), Utf8ToQString(name));
    replyInOriginalCharsetCheck =
        new QCheckBox(Q("Reply in the charset of the original message"), charsets);
    replyInOriginalCharsetCheck->setObjectName(Q("replyInOriginalCharsetCheck"));
    auto* charsetLayout = new QGridLayout(charsets);
    charsetLayout->addWidget(MakeLabel("Charset:", charsets), 0, 0);
    charsetLayout->addWidget(programCharsetCombo, 0, 1);
    charsetLayout->setColumnStretch(2, 1);
    charsetLayout->addWidget(replyInOriginalCharsetCheck, 1, 0, 1, 3);

    auto* grid = new QGridLayout(page);
    grid->addWidget(confirmations, 0, 0, 1, 3);
    grid->addWidget(replaceLookalikesCheck, 1, 0, 1, 3);
    grid->addWidget(MakeLabel("Netmail out path:", page), 2, 0);
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(netmailOutEdit, 1);
    outRow->addWidget(netmailOutBrowseButton);
    grid->addLayout(outRow, 2, 1, 1, 2);
    grid->addWidget(MakeLabel("Netmail flag :", page), 3, 0);
    grid->addWidget(netmailFlagEdit, 3, 1, 1, 2);
    grid->addWidget(MakeLabel("Echoscan file:", page), 4, 0);
    grid->addWidget(echoLogEdit, 4, 1, 1, 2);
    grid->addWidget(MakeLabel("Autorescan in:", page), 5, 0);
    grid->addWidget(autoRescanSpin, 5, 1);
    grid->addWidget(MakeLabel("minute(s), none if set to zero", page), 5, 2);
    grid->addWidget(charsets, 6, 0, 1, 3);
    grid->addWidget(watchBasesCheck, 7, 0, 1, 3);
    grid->setRowStretch(7, 1);
    return page;
}

// Gives every control its handler. Double-clicking a line does the same as the Edit button of its
// list. The browse buttons only change the text of their field; the setting itself is taken over
// later by ApplyOptions.
void GeneralSetupDialog::ConnectSignals() {
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(pages, &QTabWidget::currentChanged, this, &GeneralSetupDialog::PageChanged);

    connect(userList, &QListWidget::currentRowChanged, this, &GeneralSetupDialog::ShowSelectedUser);
    connect(userList, &QListWidget::itemDoubleClicked, this, &GeneralSetupDialog::EditUser);
    connect(userAreaList, &QListWidget::itemChanged, this, &GeneralSetupDialog::UserAreaToggled);
    connect(addUserButton, &QToolButton::clicked, this, &GeneralSetupDialog::AddUser);
    connect(deleteUserButton, &QToolButton::clicked, this, &GeneralSetupDialog::DeleteUser);
    connect(editUserButton, &QToolButton::clicked, this, &GeneralSetupDialog::EditUser);

    connect(akaList, &QListWidget::itemDoubleClicked, this, &GeneralSetupDialog::EditAka);
    connect(addAkaButton, &QToolButton::clicked, this, &GeneralSetupDialog::AddAka);
    connect(deleteAkaButton, &QToolButton::clicked, this, &GeneralSetupDialog::DeleteAka);
    connect(editAkaButton, &QToolButton::clicked, this, &GeneralSetupDialog::EditAka);
    connect(compileButton, &QPushButton::clicked, this, &GeneralSetupDialog::CompileNodelists);
    connect(nodelistDirBrowseButton, &QToolButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, QString(), nodelistDirEdit->text());
        // A cancelled chooser returns an empty string, which must not wipe the path already in the
        // field. The other choosers below are guarded the same way.
        if (!dir.isEmpty())
            nodelistDirEdit->setText(dir);
    });

    connect(areaList, &QListWidget::currentRowChanged, this, &GeneralSetupDialog::ShowSelectedArea);
    connect(areaList, &QListWidget::itemDoubleClicked, this, &GeneralSetupDialog::EditArea);
    connect(addAreaButton, &QToolButton::clicked, this, &GeneralSetupDialog::AddArea);
    connect(deleteAreaButton, &QToolButton::clicked, this, &GeneralSetupDialog::DeleteArea);
    connect(editAreaButton, &QToolButton::clicked, this, &GeneralSetupDialog::EditArea);
    connect(loadTosserConfigButton, &QPushButton::clicked, this,
            &GeneralSetupDialog::ImportTosserConfig);
    connect(tosserConfigBrowseButton, &QToolButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), tosserConfigEdit->text(),
                                         Q("Configuration files (*.cfg);;All files (*)"));
        if (!file.isEmpty())
            tosserConfigEdit->setText(file);
    });

    connect(loadOriginsButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), QString(), Q("Control file (*.ctl);;Text file (*.txt);;Any file (*)"));
        if (!file.isEmpty())
            LoadOriginsFrom(file);
    });
    connect(saveOriginsButton, &QPushButton::clicked, this, [this] {
        QString file = QFileDialog::getSaveFileName(
            this, QString(), QString(), Q("Control file (*.ctl);;Text file (*.txt);;Any file (*)"));
        if (file.isEmpty())
            return;
        // A name typed without an extension gets ".ctl": "origins" is written as "origins.ctl",
        // while "origins.txt" is left as it is.
        if (QFileInfo(file).suffix().isEmpty())
            file += Q(".ctl");
        SaveOriginsTo(file);
    });

    connect(templateList, &QListWidget::itemDoubleClicked, this, &GeneralSetupDialog::EditTemplate);
    connect(addTemplateButton, &QToolButton::clicked, this, &GeneralSetupDialog::AddTemplate);
    connect(deleteTemplateButton, &QToolButton::clicked, this, &GeneralSetupDialog::DeleteTemplate);
    connect(editTemplateButton, &QToolButton::clicked, this, &GeneralSetupDialog::EditTemplate);

    connect(netmailOutBrowseButton, &QToolButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, QString(), netmailOutEdit->text());
        if (!dir.isEmpty())
            netmailOutEdit->setText(dir);
    });
}

// Filling and taking over.

void GeneralSetupDialog::showEvent(QShowEvent* event) {
    // Only showings made by the program reload the controls. A show event from the window system,
    // as after minimising, would otherwise overwrite everything typed since the dialog opened with
    // the stored configuration.
    if (!event->spontaneous()) {
        if (!FShownOnce) {
            // The first showing opens on the last page; later ones stay where they were.
            FShownOnce = true;
            pages->setCurrentIndex(pages->count() - 1);
        }
        // PageChanged looks at the page being left, so FCurrentPage has to name the visible page
        // before the user can switch tabs for the first time.
        FCurrentPage = pages->currentIndex();
        LoadControls();
        CenterOnScreen(this);
    }
    QDialog::showEvent(event);
}

// The result is not looked at: Escape and the window's close button arrive here as well and store
// the options just as OK does. ApplyOptions runs before the base call, so the settings are in
// place when exec() returns.
void GeneralSetupDialog::done(int result) {
    ApplyOptions();
    QDialog::done(result);
}

// Copies the configuration into all six pages and rebuilds the lists. Besides showEvent, the
// tosser import calls it after areas were replaced, since the old lines then refer to released
// objects. Whatever was typed and not yet taken over is lost, so a caller in mid-session has to
// run ApplyOptions first.
void GeneralSetupDialog::LoadControls() {
    squishTosserRadio->setChecked(TosserType == kTosserSquish);
    fastEchoTosserRadio->setChecked(TosserType == kTosserFastEcho);
    huskyTosserRadio->setChecked(TosserType == kTosserFidoconfig);
    tosserConfigEdit->setText(Utf8ToQString(TosserConfig));

    confirmExitCheck->setChecked(ConfirmExit);
    checkNickNameCheck->setChecked(CheckNickName);
    replaceLookalikesCheck->setChecked(ReplaceLookalikes);
    netmailFlagEdit->setText(Utf8ToQString(NetmailFlag));
    echoLogEdit->setText(Utf8ToQString(EchoLog));
    autoRescanSpin->setValue(AutoRescan);
    // findData() gives -1 for a charset that is not in the list; std::max turns that into 0, so
    // the box shows the first known charset and never stands empty.
    programCharsetCombo->setCurrentIndex(
        std::max(0, programCharsetCombo->findData(Utf8ToQString(ProgramCharset()))));
    replyInOriginalCharsetCheck->setChecked(ReplyInOriginalCharset());
    watchBasesCheck->setChecked(WatchBasesForMail);

    nodelistDirEdit->setText(Utf8ToQString(NodelistDir));
    SetEditorLines(nodelistMaskEdit, NodelistMasks);
    SetEditorLines(originEdit, Origins);

    FillUserList();
    FillAreaLists();
    FillAkaList();
    FillTemplateList();

    ShowSelectedArea();
    // The refilled area list has no current line, so the property labels end up empty rather than
    // describing an area picked before the refill.
    SetAreaLabels(nullptr);

    netmailOutEdit->setText(NetmailOut ? Utf8ToQString(NetmailOut->Path) : QString());
}

// The counterpart of LoadControls: writes the option fields of all pages into the configuration.
// Users, areas, akas and templates are not handled here, because their buttons change the
// configuration at once. The netmail outbound area comes last, as its branches return early; an
// option added below them would be skipped in those cases.
void GeneralSetupDialog::ApplyOptions() {
    TakeOverOrigins();
    NodelistMasks = EditorLines(nodelistMaskEdit);
    NodelistDir = WithTrailingSlash(Short(QStringToUtf8(nodelistDirEdit->text())));
    TakeOverTosserOptions();

    ConfirmExit = confirmExitCheck->isChecked();
    CheckNickName = checkNickNameCheck->isChecked();
    ReplaceLookalikes = replaceLookalikesCheck->isChecked();
    NetmailFlag = Short(QStringToUtf8(netmailFlagEdit->text()));
    EchoLog = Short(QStringToUtf8(echoLogEdit->text()));
    AutoRescan = autoRescanSpin->value();
    SetProgramCharset(QStringToUtf8(programCharsetCombo->currentData().toString()));
    SetReplyInOriginalCharset(replyInOriginalCharsetCheck->isChecked());
    WatchBasesForMail = watchBasesCheck->isChecked();

    const std::string outPath = QStringToUtf8(netmailOutEdit->text());
    if (outPath.empty()) {
        // An emptied field means no outbound area at all: the Area object is released, and
        // LoadControls then shows an empty path.
        NetmailOut.reset();
        return;
    }
    // An untouched field keeps the area as it is (an imported outbound may be a Squish base,
    // whose path is a file).
    if (NetmailOut && NetmailOut->Path == outPath && NetmailOut->Base)
        return;
    // A first path makes a new area of the Fido type, with private, kill-sent and local as default
    // attributes. An existing area only has its path changed and keeps its type and attributes.
    if (!NetmailOut) {
        NetmailOut = std::make_unique<Area>();
        NetmailOut->BaseType = kBaseFido;
        NetmailOut->DefaultAttr = kAttrPrivate | kAttrKillSent | kAttrLocal;
    }
    // For a Fido base the path is a directory and gets the closing slash: "/out" is stored as
    // "/out/". Another type keeps the path as typed, because there it names a file and a slash
    // would spoil it.
    NetmailOut->Path =
        NetmailOut->BaseType == kBaseFido ? WithTrailingSlash(Short(outPath)) : Short(outPath);
    // Has to follow the assignments above, since the base is made from the area's type and path.
    CreateBase(*NetmailOut);
}

void GeneralSetupDialog::TakeOverOrigins() {
    Origins = EditorLines(originEdit);
}

// Also called through ApplyOptions right before an import, so that the import works with what the
// page shows. The last branch doubles as the default: FastEcho is stored when neither of the other
// two is checked.
void GeneralSetupDialog::TakeOverTosserOptions() {
    if (squishTosserRadio->isChecked())
        TosserType = kTosserSquish;
    else if (huskyTosserRadio->isChecked())
        TosserType = kTosserFidoconfig;
    else
        TosserType = kTosserFastEcho;
    TosserConfig = Short(QStringToUtf8(tosserConfigEdit->text()));
}

void GeneralSetupDialog::PageChanged(int index) {
    // Leaving the origin page stores its lines at once, so Origins is up to date while the other
    // pages are in use. The page is found through the editor's parent and not by a fixed index, so
    // the tabs can be reordered without a change here.
    if (FCurrentPage >= 0 && pages->widget(FCurrentPage) == originEdit->parentWidget())
        TakeOverOrigins();
    FCurrentPage = index;
}

void GeneralSetupDialog::FillUserList() {
    // Signals are blocked so that ShowSelectedUser does not run while the lines are being dropped
    // and added again. No user is selected afterwards, hence the cleared ID.
    userList->blockSignals(true);
    userList->clear();
    for (const auto& user : Users)
        AddLine(userList, user->UserName, user.get());
    userList->blockSignals(false);
    userIdLabel->clear();
}

void GeneralSetupDialog::FillAreaLists() {
    // After an import the old lines may still hold addresses of released areas. Blocking the
    // signals keeps ShowSelectedArea from following one of them while the list is emptied.
    areaList->blockSignals(true);
    areaList->clear();
    for (const auto& area : Areas)
        AddLine(areaList, area->Name, area.get());
    areaList->blockSignals(false);

    // Setting a check state raises itemChanged just as a click does. The flag makes
    // UserAreaToggled ignore it, so filling the list cannot alter a user's area tree. It has to be
    // cleared again at the end, or real clicks would be ignored too.
    FFillingUserAreas = true;
    userAreaList->clear();
    for (const auto& area : Areas)
        AddLine(userAreaList, area->Name, area.get())->setCheckState(Qt::Unchecked);
    FFillingUserAreas = false;
}

void GeneralSetupDialog::FillAkaList() {
    akaList->clear();
    // The line holds the address of the FtnAddr inside Akas. Moving the owning unique_ptr within
    // the vector does not move the object, so the lines stay valid when Akas grows.
    for (const auto& aka : Akas)
        AddLine(akaList, AddrToStr(*aka), aka.get());
}

void GeneralSetupDialog::FillTemplateList() {
    templateList->clear();
    for (const auto& tpl : Templates)
        AddLine(templateList, tpl->Name, tpl.get());
}

Profile* GeneralSetupDialog::SelectedUser() const {
    return ItemObject<Profile>(userList->currentItem());
}

Area* GeneralSetupDialog::SelectedArea() const {
    return ItemObject<Area>(areaList->currentItem());
}

FtnAddr* GeneralSetupDialog::SelectedAka() const {
    return ItemObject<FtnAddr>(akaList->currentItem());
}

Template* GeneralSetupDialog::SelectedTemplate() const {
    return ItemObject<Template>(templateList->currentItem());
}

bool GeneralSetupDialog::Confirm(const char* question) {
    return QMessageBox::question(this, Q("Confirm"), Q(question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// "&Users"

QListWidgetItem* GeneralSetupDialog::UserAreaItem(const Area* area) const {
    return LineOf(userAreaList, area);
}

// Puts the selected user's ID and area ticks on the page. It runs on each change of the current
// line and is called directly after an edit or a deletion. With no user selected it leaves the
// page as it is.
void GeneralSetupDialog::ShowSelectedUser() {
    Profile* user = SelectedUser();
    if (!user)
        return;
    userIdLabel->setText(QString::number(user->UserId));
    // The ticks set in this loop describe the tree and must not be written back to it; the flag
    // holds UserAreaToggled off meanwhile.
    FFillingUserAreas = true;
    for (int i = 0; i < userAreaList->count(); ++i) {
        QListWidgetItem* item = userAreaList->item(i);
        // The whole tree is searched for each line, so an area that the user keeps in a nested
        // group counts as present if TreeContainsArea finds it there.
        const bool inTree = TreeContainsArea(user->AreaTree, ItemObject<Area>(item));
        item->setCheckState(inTree ? Qt::Checked : Qt::Unchecked);
    }
    FFillingUserAreas = false;
}

// Carries a click on an area's check box into the selected user's tree. itemChanged also fires for
// changes made by the program and for a changed text, so code that touches these lines has to set
// FFillingUserAreas first.
void GeneralSetupDialog::UserAreaToggled(QListWidgetItem* item) {
    if (FFillingUserAreas || !item)
        return;
    Profile* user = SelectedUser();
    Area* area = ItemObject<Area>(item);
    if (!user || !area)
        return;
    userAreaList->setCurrentItem(item);
    // A tick appends a node at the end of the tree's top level, pointing to the area without
    // owning it. Taking the tick away removes the area from the tree, so ticking again puts it at
    // the end and not back at its former place.
    if (item->checkState() == Qt::Checked) {
        auto node = std::make_unique<AreaNode>();
        node->Echo = area;
        user->AreaTree.push_back(std::move(node));
    } else {
        RemoveAreaFromTree(user->AreaTree, area);
    }
}

void GeneralSetupDialog::AddUser() {
    // A null result means that no profile was made, and the list stays as it is. Otherwise making
    // the new line current raises currentRowChanged, which lets ShowSelectedUser show the ID and
    // the ticks.
    if (Profile* user = AddUserProfile(this)) {
        QListWidgetItem* item = AddLine(userList, user->UserName, user);
        userList->setCurrentItem(item);
    }
}

void GeneralSetupDialog::EditUser() {
    QListWidgetItem* item = userList->currentItem();
    Profile* user = ItemObject<Profile>(item);
    if (!user)
        return;
    if (EditUserProfile(this, user)) {
        // A changed name moves the line in the sorted list, so it is made current again by its
        // item pointer. If the current row did not change no signal comes, hence the direct call
        // to refresh the ID and the ticks.
        item->setText(Utf8ToQString(user->UserName));
        userList->setCurrentItem(item);
        ShowSelectedUser();
    }
}

void GeneralSetupDialog::DeleteUser() {
    QListWidgetItem* item = userList->currentItem();
    Profile* user = ItemObject<Profile>(item);
    if (!user || !Confirm("Are you sure?"))
        return;
    // RemoveUser clears CurrentUser when it is this profile.
    delete item;
    // Comes after the deletion of the line, so no line refers to the profile once it is released.
    // `user` was read from the item beforehand for the same reason. The refresh below shows the
    // line that became current, or leaves the ID empty when none is left.
    RemoveUser(user);
    userIdLabel->clear();
    ShowSelectedUser();
}

// "&Address"

void GeneralSetupDialog::AddAka() {
    auto aka = std::make_unique<FtnAddr>();
    if (!EditAddress(*aka, Q("Add New Address"), this))
        return;
    // The line is added while `aka` still owns the address; after the move the local pointer is
    // null. The object itself stays where it is, so the address kept in the line remains right.
    AddLine(akaList, AddrToStr(*aka), aka.get());
    Akas.push_back(std::move(aka));
}

void GeneralSetupDialog::EditAka() {
    QListWidgetItem* item = akaList->currentItem();
    FtnAddr* aka = ItemObject<FtnAddr>(item);
    if (!aka)
        return;
    if (EditAddress(*aka, Q("Edit Address"), this)) {
        item->setText(Utf8ToQString(AddrToStr(*aka)));
        // The address was changed in place, and the area shown on the echo page may use this very
        // aka, so its labels are read again.
        ShowSelectedArea();
    }
}

void GeneralSetupDialog::DeleteAka() {
    QListWidgetItem* item = akaList->currentItem();
    FtnAddr* aka = ItemObject<FtnAddr>(item);
    if (!aka || !Confirm("Are you sure?"))
        return;
    // Same order as for users: first the line, then the object, then the labels of the current
    // area, whose aka may just have been removed.
    delete item;
    RemoveAka(aka);
    ShowSelectedArea();
}

// Compiles the nodelists with the directory and masks as typed, without waiting for the dialog to
// close. The compiler reports back through ShowCompileProgress; at the end the controls are
// restored first, the index is loaded, and only then are messages shown.
void GeneralSetupDialog::CompileNodelists() {
    const std::string dir = QStringToUtf8(nodelistDirEdit->text().trimmed());
    if (dir.empty()) {
        ErrorBox(this, Q("Type the nodelist directory first: nothing was compiled."));
        return;
    }
    const StringList masks = EditorLines(nodelistMaskEdit);
    // ShowCompileProgress lets pending events run, so a click on the button during the run would
    // start a second compile inside the first. It stays disabled until the compiler has returned
    // or thrown.
    compileButton->setEnabled(false);
    compileProgress->reset();
    compileProgress->show();
    nodelistFileLabel->clear();
    nodelistFileLabel->show();
    // Without this a second run that starts with the file the last run ended on would leave the
    // label empty, as ShowCompileProgress writes it only when the path differs.
    FLastCompiledFile.clear();

    NodelistCompileResult result;
    QString failure;
    // An exception is kept as text and not reported here, so that the lines after the block
    // restore the button and hide the progress bar on failure as well.
    try {
        result = CompileNodelist(dir, masks, [this](int percent, const std::string& path) {
            ShowCompileProgress(percent, path);
        });
    } catch (const std::exception& e) {
        failure = Utf8ToQString(e.what());
    }

    compileProgress->hide();
    nodelistFileLabel->hide();
    compileButton->setEnabled(true);
    // The index just compiled is the one to use, whether or not the directory was stored
    // yet; the close stores the same directory.
    LoadNodeIndex(WithTrailingSlash(dir));

    if (!failure.isEmpty()) {
        ErrorBox(this, failure);
        return;
    }
    // A compile that left nothing out ends without a message box.
    if (result.Skipped.empty())
        return;
    QString text = QStringLiteral("%1 nodelist line(s) were left out of the index:")
                       .arg(result.Skipped.size());
    std::vector<std::string> lines;
    for (const NodelistSkippedLine& s : result.Skipped)
        lines.push_back(s.File.substr(s.File.find_last_of('/') + 1) + ":" + std::to_string(s.Line) +
                        ": " + s.Reason);
    AppendRemarks(text, lines);
    if (!result.Written)
        text += Q("\nNo system could be indexed; the previous index was kept.");
    InfoBox(this, text);
}

// Called from within the compiler, possibly many times per file. The file name is set only when
// the path changes, and is shown without its directory. The percentage is held within the bar's
// range of 0 to 100.
void GeneralSetupDialog::ShowCompileProgress(int percent, const std::string& path) {
    if (path != FLastCompiledFile) {
        FLastCompiledFile = path;
        nodelistFileLabel->setText(Utf8ToQString(path.substr(path.find_last_of('/') + 1)));
    }
    compileProgress->setValue(std::clamp(percent, 0, 100));
    // The compile runs in this same call, so without handling events here neither the label nor
    // the bar would be repainted until the end.
    QApplication::processEvents();
}

// "&Echos"

void GeneralSetupDialog::SetAreaLabels(const Area* area) {
    // One helper serves all the labels: with a null area each gets an empty text, and the getter
    // is never called, so none of the small functions below needs its own null check.
    auto text = [area](auto getter) { return area ? Utf8ToQString(getter(*area)) : QString(); };
    areaNameLabel->setText(text([](const Area& a) { return a.Name; }));
    areaPathLabel->setText(text([](const Area& a) { return a.Path; }));
    areaTagLabel->setText(text([](const Area& a) { return a.Tag; }));
    areaOriginLabel->setText(text([](const Area& a) { return a.Origin; }));
    areaAkaLabel->setText(
        text([](const Area& a) { return a.Aka ? AddrToStr(*a.Aka) : std::string(); }));
    areaTypeLabel->setText(text([](const Area& a) {
        // A type beyond the table gives an empty label instead of reading past its end: 2 shows
        // "EchoMail", 3 shows nothing.
        return std::string(a.AreaType < 3 ? kAreaTypeNames[a.AreaType] : "");
    }));
    areaBaseLabel->setText(text([](const Area& a) {
        return std::string(a.BaseType < 2 ? kBaseTypeNames[a.BaseType] : "");
    }));
}

void GeneralSetupDialog::ShowSelectedArea() {
    SetAreaLabels(SelectedArea());
}

void GeneralSetupDialog::AddArea() {
    auto area = std::make_unique<Area>();
    area->DefaultAttr = kAttrLocal;
    // The leading "::" is needed because the member EditArea() hides the free function of that
    // name. On false the new area is dropped with its unique_ptr and nothing has been listed yet.
    if (!::EditArea(*area, this))
        return;
    // The bare pointer is taken before the move leaves `area` null. The area joins Areas before
    // its lines are made, since making the line current already reads it through ShowSelectedArea.
    Area* added = area.get();
    Areas.push_back(std::move(area));
    areaList->setCurrentItem(AddLine(areaList, added->Name, added));
    // The area is new and in no user's tree, so its line starts without a tick; the flag keeps
    // this from being handled as a click.
    FFillingUserAreas = true;
    AddLine(userAreaList, added->Name, added)->setCheckState(Qt::Unchecked);
    FFillingUserAreas = false;
    ShowSelectedArea();
}

void GeneralSetupDialog::EditArea() {
    QListWidgetItem* item = areaList->currentItem();
    Area* area = ItemObject<Area>(item);
    if (!area || !::EditArea(*area, this))
        return;
    item->setText(Utf8ToQString(area->Name));
    if (QListWidgetItem* line = UserAreaItem(area)) {
        // Changing the text raises itemChanged like a click. On a ticked line UserAreaToggled
        // would take that for a new tick and append a second node for the same area.
        FFillingUserAreas = true;
        line->setText(Utf8ToQString(area->Name));
        FFillingUserAreas = false;
    }
    areaList->setCurrentItem(item);
    ShowSelectedArea();
}

// Takes the area's line out of both lists, and has to run while the area still exists: deleting
// the current line moves the selection, and the handlers then read the area that became current.
// If a list has no such line, LineOf gives null and delete does nothing.
void GeneralSetupDialog::RemoveAreaLines(const Area* area) {
    FFillingUserAreas = true;
    delete UserAreaItem(area);
    FFillingUserAreas = false;
    delete LineOf(areaList, area);
}

void GeneralSetupDialog::DeleteArea() {
    Area* area = SelectedArea();
    if (!area || !Confirm("You want to delete this echo? Are you sure?"))
        return;
    // Lines first, object second, so no line is left with the address of a released area.
    // ShowSelectedArea then shows the neighbour that became current, or empties the labels after
    // the last area.
    RemoveAreaLines(area);
    RemoveArea(area);
    ShowSelectedArea();
}

void GeneralSetupDialog::ImportTosserConfig() {
    // Every page's options are taken over first: the refill below shows the configuration,
    // and what was typed on the other pages must not be lost by it. The import takes a
    // setting over from the file only where the configuration has none yet.
    ApplyOptions();
    // Both values are copied after ApplyOptions has stored them, so the import and
    // StoreTosserChoice work with the same pair, whatever happens to the settings in between.
    const uint8_t tosserType = TosserType;
    const std::string fileName = TosserConfig;

    ImportResult result;
    try {
        result = ImportTosserAreas(tosserType, fileName);
    } catch (const std::exception& e) {
        // An exception becomes an ordinary failed result with its text as message. The lists are
        // thus refilled after a failure too, and the error is shown by the same switch as the
        // others.
        result.Status = ImportStatus::ReadFailed;
        result.Message = e.what();
    }
    if (result.Status == ImportStatus::Done || result.Status == ImportStatus::NotSupported)
        StoreTosserChoice(tosserType, fileName);
    // Only a completed import makes a profile, and it is made before LoadControls, which rebuilds
    // the user list from Users. A null pointer means that there is no new profile to mention
    // below.
    Profile* sysop =
        result.Status == ImportStatus::Done ? AddSysopProfile(result.SysopName) : nullptr;
    // The import released the areas it removed; the lists must not show them any longer.
    LoadControls();

    // Comes after the refill, so the pages behind a message box already show the new state. Every
    // status but Done ends here with its own message.
    switch (result.Status) {
    case ImportStatus::NotSupported:
        InfoBox(this, Utf8ToQString(result.Message));
        return;
    case ImportStatus::FileMissing:
    case ImportStatus::ReadFailed:
        ErrorBox(this, Utf8ToQString(result.Message));
        return;
    case ImportStatus::Done:
        break;
    }
    // Since AppendRemarks lists only the first 12, the order decides what is cut: settings taken
    // over and the new profile come first, then warnings, then skipped lines, with notes last.
    // With 5 remarks ahead of 10 skipped lines, 7 of those are still listed.
    std::vector<std::string> remarks = result.TakenOver;
    if (sysop)
        remarks.push_back("A profile was made for " + sysop->UserName + ".");
    remarks.insert(remarks.end(), result.Warnings.begin(), result.Warnings.end());
    for (const ImportSkip& skip : result.Skipped)
        remarks.push_back(EscapeControlBytes(skip.File) + ":" + std::to_string(skip.Line) + ": " +
                          EscapeControlBytes(skip.Tag) + (skip.Tag.empty() ? "" : ": ") +
                          skip.Reason);
    remarks.insert(remarks.end(), result.Notes.begin(), result.Notes.end());
    if (remarks.empty())
        return;
    QString text = QStringLiteral("%1 area(s) created, %2 updated, %3 removed.")
                       .arg(result.Created.size())
                       .arg(result.Updated.size())
                       .arg(result.Removed.size());
    AppendRemarks(text, remarks);
    InfoBox(this, text);
}

// "&Origin"

void GeneralSetupDialog::LoadOriginsFrom(const QString& fileName) {
    originEdit->clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    StringList stored;
    // Splitting at the line feed and dropping one carriage return accepts both kinds of line end.
    // "A\r\nB\r\n" gives "A", "B" and an empty last piece, which is removed further down, so two
    // lines reach the editor.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        stored.push_back(line.toStdString());
    }
    QStringList lines;
    // All lines are decoded in one call, before they become QStrings, because the file holds raw
    // bytes while the rest of the dialog works in UTF-8.
    for (const std::string& line : DecodeUserFileLines(stored))
        lines << Utf8ToQString(line);
    // A last line break ends the last line; it does not start an empty one.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    originEdit->setPlainText(lines.join(u'\n'));
}

void GeneralSetupDialog::SaveOriginsTo(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Writes what the editor shows, including lines not yet taken over into Origins. Each line
    // ends in CR LF, the last one too, which LoadOriginsFrom undoes: "A" and "B" are written as
    // "A\r\nB\r\n" and read back as two lines.
    for (const std::string& line : EncodeUserFileLines(EditorLines(originEdit))) {
        const std::string stored = line + "\r\n";
        file.write(stored.data(), static_cast<qint64>(stored.size()));
    }
}

// "&Template"

void GeneralSetupDialog::AddTemplate() {
    auto tpl = std::make_unique<Template>();
    // As with areas, "::" reaches the free function behind the member of the same name; on false
    // the unused template is released on return.
    if (!::EditTemplate(*tpl, this))
        return;
    // Must stand before the move, since `tpl` is null afterwards. The template object keeps its
    // address, so the line stays valid once Templates owns it.
    templateList->setCurrentItem(AddLine(templateList, tpl->Name, tpl.get()));
    Templates.push_back(std::move(tpl));
}

void GeneralSetupDialog::EditTemplate() {
    QListWidgetItem* item = templateList->currentItem();
    Template* tpl = ItemObject<Template>(item);
    // The template is edited in place, so only the line's text needs refreshing. The list is not
    // sorted, so the line keeps its row. With nothing selected `tpl` is null and no editor opens.
    if (tpl && ::EditTemplate(*tpl, this))
        item->setText(Utf8ToQString(tpl->Name));
}

void GeneralSetupDialog::DeleteTemplate() {
    QListWidgetItem* item = templateList->currentItem();
    Template* tpl = ItemObject<Template>(item);
    if (!tpl || !Confirm("You want to delete this Template? Are you sure?"))
        return;
    // The line goes before the template it refers to, and `tpl` was read from it beforehand, as
    // deleting the item also drops the stored address.
    delete item;
    RemoveTemplate(tpl);
}

// A dialog meant to be used again and again; not owned here. Whoever sets the pointer also has to
// reset it before destroying the dialog, because ShowGeneralSetup uses it unchecked whenever it is
// not null.
GeneralSetupDialog* SharedGeneralSetupDialog = nullptr;

// The shared dialog remembers the page it was closed on, and `parent` plays no part then. Without
// one a dialog is made for this single call and released on return, so it opens on the last page
// each time. Either way the settings are stored by done() before exec() returns.
void ShowGeneralSetup(QWidget* parent) {
    if (SharedGeneralSetupDialog) {
        SharedGeneralSetupDialog->exec();
        return;
    }
    GeneralSetupDialog dialog(parent);
    dialog.exec();
}
