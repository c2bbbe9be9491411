// The area editor.
#include "ui/AreaEditorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <sys/stat.h>

#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "model/Charset.h"
#include "model/TextUtils.h"
#include "ui/QtText.h"
#include "ui/ShadowGroupBox.h"
#include "ui/SmallWidgets.h"

namespace {

constexpr int kClientWidth = 365;
constexpr int kClientHeight = 320;
constexpr int kOriginDropDownLines = 10;

// Each base filter spells its pattern in lower and in upper case, so both forms match where file
// names are compared by case.
const QString kAnyFileFilter = QStringLiteral("All files (*)");
const QString kFidoFileFilter = QStringLiteral("FIDO base files (*.msg *.MSG)");
const QString kSquishFileFilter = QStringLiteral("Squish files (*.sqd *.SQD)");
const QString kJamFileFilter = QStringLiteral("JAM files (*.jhr *.JHR)");

// The parent owns the label, so the caller need not delete it. The text is read as Latin-1.
ShadowLabel* Label(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(QString::fromLatin1(text), parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

// The returned box still needs its own layout; the parent passed here owns it.
ShadowGroupBox* Group(const char* caption, const char* name, QWidget* parent) {
    auto* box = new ShadowGroupBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetShadowPos(ShadowPosition::RightBottom);
    return box;
}

// Hands the same pointer back with its own type, so that creating, naming and storing a control
// fit in one expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// stat follows symbolic links, so a link to a directory counts as one. A path that does not exist
// or cannot be examined gives false.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares the last four characters in upper case, so 12.msg and 12.MSG both match. Anything
// shorter than four characters cannot match and is turned away before substr.
bool EndsWithMsg(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = UpperAscii(c);
    return tail == ".MSG";
}

// The directory a *.MSG area keeps from the typed or chosen path: the directory of a chosen
// message file, or the typed directory itself, always with a trailing '/'.
std::string FidoAreaPath(const std::string& path) {
    // An empty path stays empty; adding a slash would turn it into the root directory.
    if (path.empty() || path.back() == '/')
        return path;
    // The directory test comes first, so an existing directory whose own name ends in .msg is kept
    // whole. A path that does not exist yet and lacks that ending is taken for a directory:
    // /mail/net becomes /mail/net/.
    if (IsDirectory(path) || !EndsWithMsg(path))
        return path + '/';
    // In /mail/net/12.msg the last slash is at index 9, so the first 10 characters, /mail/net/,
    // are kept. A bare 12.msg has no directory part and gives an empty path.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// Builds and connects the controls without reading an area: EditedEcho is still null here, as the
// caller sets it after construction, so the filling waits for showEvent.
AreaEditorDialog::AreaEditorDialog(QWidget* parent) : QDialog(parent), FPathFilter(kAnyFileFilter) {
    setObjectName(QStringLiteral("areaEditor"));
    setWindowTitle(QStringLiteral("Runel Edit Echo"));
    // CustomizeWindowHint switches off the default window decorations, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);

    auto* properties =
        Named(new QGroupBox(QStringLiteral(" Echo Properties: "), this), "echoPropertiesGroup");
    auto* grid = new QGridLayout(properties);
    nameEdit = Named(new QLineEdit(properties), "nameEdit");
    pathEdit = Named(new QLineEdit(properties), "pathEdit");
    pathBrowseButton = Named(new QToolButton(properties), "pathBrowseButton");
    pathBrowseButton->setText(QStringLiteral("..."));
    originCombo = Named(new QComboBox(properties), "originCombo");
    // The user may type an origin that is not in the list; NoInsert keeps Enter from adding the
    // typed text to the drop-down.
    originCombo->setEditable(true);
    originCombo->setInsertPolicy(QComboBox::NoInsert);
    originCombo->setMaxVisibleItems(kOriginDropDownLines);
    tagEdit = Named(new QLineEdit(properties), "tagEdit");
    akaCombo = Named(new QComboBox(properties), "akaCombo");
    grid->addWidget(Label("Name :", properties), 0, 0);
    grid->addWidget(nameEdit, 0, 1, 1, 2);
    grid->addWidget(Label("Path :", properties), 1, 0);
    grid->addWidget(pathEdit, 1, 1);
    grid->addWidget(pathBrowseButton, 1, 2);
    grid->addWidget(Label("Origin :", properties), 2, 0);
    grid->addWidget(originCombo, 2, 1, 1, 2);
    grid->addWidget(Label("Area :", properties), 3, 0);
    grid->addWidget(tagEdit, 3, 1, 1, 2);
    grid->addWidget(Label("Addr :", properties), 4, 0);
    grid->addWidget(akaCombo, 4, 1, 1, 2);
    charsetCombo = Named(new QComboBox(properties), "charsetCombo");
    grid->addWidget(Label("Charset :", properties), 5, 0);
    grid->addWidget(charsetCombo, 5, 1, 1, 2);

    // Radio buttons that share a parent exclude each other. The base kinds and the area types
    // therefore need separate group boxes as parents, or choosing a type would uncheck the base
    // kind.
    ShadowGroupBox* baseGroup = Group(" MSGBase: ", "baseGroup", this);
    auto* baseBox = new QVBoxLayout(baseGroup);
    fidoBaseRadio =
        Named(new QRadioButton(QStringLiteral("Fido (MSG)"), baseGroup), "fidoBaseRadio");
    squishBaseRadio =
        Named(new QRadioButton(QStringLiteral("Squish (tm)"), baseGroup), "squishBaseRadio");
    baseBox->addWidget(fidoBaseRadio);
    baseBox->addWidget(squishBaseRadio);
    jamBaseRadio = Named(new QRadioButton(QStringLiteral("JAM"), baseGroup), "jamBaseRadio");
    baseBox->addWidget(jamBaseRadio);

    ShadowGroupBox* typeGroup = Group("Type: ", "typeGroup", this);
    auto* typeBox = new QVBoxLayout(typeGroup);
    netmailTypeRadio =
        Named(new QRadioButton(QStringLiteral("NetMail"), typeGroup), "netmailTypeRadio");
    localTypeRadio = Named(new QRadioButton(QStringLiteral("Local"), typeGroup), "localTypeRadio");
    echomailTypeRadio =
        Named(new QRadioButton(QStringLiteral("EchoMail"), typeGroup), "echomailTypeRadio");
    typeBox->addWidget(netmailTypeRadio);
    typeBox->addWidget(localTypeRadio);
    typeBox->addWidget(echomailTypeRadio);

    ShadowGroupBox* attrGroup = Group(" Default message attributes:", "attributesGroup", this);
    auto* attrGrid = new QGridLayout(attrGroup);
    privateAttrCheck =
        Named(new QCheckBox(QStringLiteral("Private"), attrGroup), "privateAttrCheck");
    killSentAttrCheck =
        Named(new QCheckBox(QStringLiteral("KillSnt"), attrGroup), "killSentAttrCheck");
    crashAttrCheck = Named(new QCheckBox(QStringLiteral("Crash"), attrGroup), "crashAttrCheck");
    receiptAttrCheck =
        Named(new QCheckBox(QStringLiteral("Receipt"), attrGroup), "receiptAttrCheck");
    holdAttrCheck = Named(new QCheckBox(QStringLiteral("Hold"), attrGroup), "holdAttrCheck");
    localAttrCheck = Named(new QCheckBox(QStringLiteral("Local"), attrGroup), "localAttrCheck");
    // The same order as in FormActivate and StoreFields, where the position in the array is the
    // bit number.
    QCheckBox* attrs[] = {privateAttrCheck, killSentAttrCheck, crashAttrCheck,
                          receiptAttrCheck, holdAttrCheck,     localAttrCheck};
    // Fills the grid column by column, three to a column: index 4, Hold, lands in row 4 % 3 = 1
    // and column 4 / 3 = 1.
    for (int i = 0; i < 6; ++i)
        attrGrid->addWidget(attrs[i], i % 3, i / 3);

    ShadowGroupBox* flagGroup = Group(" Flags: ", "flagsGroup", this);
    auto* flagBox = new QVBoxLayout(flagGroup);
    useTemplateCheck =
        Named(new QCheckBox(QStringLiteral("Use Template"), flagGroup), "useTemplateCheck");
    addOriginCheck =
        Named(new QCheckBox(QStringLiteral("Add Origin Line"), flagGroup), "addOriginCheck");
    randomOriginCheck =
        Named(new QCheckBox(QStringLiteral("Random Origin Line"), flagGroup), "randomOriginCheck");
    flagBox->addWidget(useTemplateCheck);
    flagBox->addWidget(addOriginCheck);
    flagBox->addWidget(randomOriginCheck);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));

    auto* groups = new QGridLayout;
    groups->addWidget(baseGroup, 0, 0);
    groups->addWidget(typeGroup, 0, 1);
    groups->addWidget(attrGroup, 1, 0);
    groups->addWidget(flagGroup, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(properties);
    layout->addLayout(groups);
    layout->addWidget(buttons);

    // Both accept and reject end in done(), which decides whether the fields are stored.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fidoBaseRadio, &QRadioButton::clicked, this, &AreaEditorDialog::BaseKindClicked);
    connect(squishBaseRadio, &QRadioButton::clicked, this, &AreaEditorDialog::BaseKindClicked);
    connect(jamBaseRadio, &QRadioButton::clicked, this, &AreaEditorDialog::BaseKindClicked);
    // clicked, unlike toggled, is not emitted by setChecked. Filling the form for an echomail area
    // therefore does not run EchoMailClicked, which would check two boxes over the area's stored
    // settings.
    connect(echomailTypeRadio, &QRadioButton::clicked, this, &AreaEditorDialog::EchoMailClicked);
    // toggled does follow setChecked, so the random origin box is also kept in step when
    // EchoMailClicked switches the origin line on.
    connect(addOriginCheck, &QCheckBox::toggled, this, &AreaEditorDialog::AddOriginToggled);
    connect(pathBrowseButton, &QToolButton::clicked, this, &AreaEditorDialog::BrowsePath);
}

// Works from EditedEcho to the controls, the reverse of StoreFields; a field added to one needs
// its counterpart in the other. Without an area the controls stay as they are.
void AreaEditorDialog::FormActivate() {
    if (!EditedEcho)
        return;
    const Area& echo = *EditedEcho;
    localTypeRadio->setChecked(echo.AreaType == kAreaLocal);
    netmailTypeRadio->setChecked(echo.AreaType == kAreaNetmail);
    echomailTypeRadio->setChecked(echo.AreaType == kAreaEchomail);

    QCheckBox* attrs[] = {privateAttrCheck, killSentAttrCheck, crashAttrCheck,
                          receiptAttrCheck, holdAttrCheck,     localAttrCheck};
    // Box n shows bit n of DefaultAttr: 0x11 has bits 0 and 4 set and checks Private and Hold.
    for (int bit = 0; bit < 6; ++bit)
        attrs[bit]->setChecked((echo.DefaultAttr & (1u << bit)) != 0);

    fidoBaseRadio->setChecked(echo.BaseType == kBaseFido);
    squishBaseRadio->setChecked(echo.BaseType == kBaseSquish);
    jamBaseRadio->setChecked(echo.BaseType == kBaseJam);
    // BaseKindClicked falls back to the Fido filter, so it is called just for a known kind. Any
    // other value leaves the filter as it was, at first the one for all files.
    if (echo.BaseType == kBaseFido || echo.BaseType == kBaseSquish || echo.BaseType == kBaseJam)
        BaseKindClicked();

    useTemplateCheck->setChecked((echo.AreaFlags & kFlagUseTemplate) != 0);
    addOriginCheck->setChecked((echo.AreaFlags & kFlagAddOrigin) != 0);
    randomOriginCheck->setChecked((echo.AreaFlags & kFlagRandomOrigin) != 0);
    // Called directly because toggled stays silent when a box already has the wanted state: a new
    // dialog's box starts unchecked, and an area without the flag would leave the random origin
    // box enabled.
    AddOriginToggled();

    akaCombo->clear();
    // Each entry carries a borrowed pointer to its address. StoreFields writes that pointer into
    // the area, so the objects in Akas have to outlive its use there.
    for (const auto& aka : Akas)
        akaCombo->addItem(Utf8ToQString(AddrToStr(*aka)),
                          QVariant::fromValue(static_cast<void*>(aka.get())));
    // The match is by pointer, not by text. The first item added becomes current by itself, so the
    // index has to be set even when nothing matches: findData then gives -1, which selects
    // nothing.
    akaCombo->setCurrentIndex(
        akaCombo->findData(QVariant::fromValue(static_cast<void*>(echo.Aka))));
    if (!echo.Aka)
        akaCombo->setCurrentIndex(-1);

    originCombo->clear();
    for (const std::string& origin : Origins)
        originCombo->addItem(Utf8ToQString(origin));
    // Comes after the items, because the first one added becomes current and puts its own text
    // into the edit field. The area's origin replaces it, whether or not the list contains it.
    originCombo->setEditText(Utf8ToQString(echo.Origin));

    nameEdit->setText(Utf8ToQString(echo.Name));
    pathEdit->setText(Utf8ToQString(echo.Path));
    tagEdit->setText(Utf8ToQString(echo.Tag));

    charsetCombo->clear();
    // The default entry has to come first, since the selection below falls back to index 0.
    charsetCombo->addItem(QStringLiteral("Default (%1)").arg(Utf8ToQString(ProgramCharset())),
                          QString());
    for (const std::string& name : KnownCharsets())
        charsetCombo->addItem(Utf8ToQString(name), Utf8ToQString(name));
    // findData gives -1 for a charset that is not listed, and max turns that into 0, the default
    // entry.
    charsetCombo->setCurrentIndex(
        std::max(0, charsetCombo->findData(Utf8ToQString(AreaOwnCharset(echo)))));
}

// The order matters: the base kind is stored before the path that depends on it, the tag before
// the charset filed under it, and CreateBase runs last on the finished area.
void AreaEditorDialog::StoreFields() {
    if (!EditedEcho)
        return;
    Area& echo = *EditedEcho;
    // Echomail is the fallback, so it is also stored when none of the three buttons is checked.
    if (localTypeRadio->isChecked())
        echo.AreaType = kAreaLocal;
    else if (netmailTypeRadio->isChecked())
        echo.AreaType = kAreaNetmail;
    else
        echo.AreaType = kAreaEchomail;

    QCheckBox* attrs[] = {privateAttrCheck, killSentAttrCheck, crashAttrCheck,
                          receiptAttrCheck, holdAttrCheck,     localAttrCheck};
    // The loop can only add bits, so the value starts at zero. Private and Crash checked give 1 |
    // 4 = 5.
    echo.DefaultAttr = 0;
    for (int bit = 0; bit < 6; ++bit)
        if (attrs[bit]->isChecked())
            echo.DefaultAttr |= static_cast<uint16_t>(1u << bit);

    // No selection is stored as a null address; otherwise the area gets the pointer that
    // FormActivate attached to the entry.
    echo.Aka = akaCombo->currentIndex() < 0
                   ? nullptr
                   : static_cast<FtnAddr*>(akaCombo->currentData().value<void*>());
    // Squish is the fallback when neither of the other two is checked.
    echo.BaseType = fidoBaseRadio->isChecked()  ? kBaseFido
                    : jamBaseRadio->isChecked() ? kBaseJam
                                                : kBaseSquish;

    // Rebuilt from nothing like the attributes. A disabled box still reports its check mark, so
    // the random origin flag is kept while the origin line is switched off.
    echo.AreaFlags = 0;
    if (useTemplateCheck->isChecked())
        echo.AreaFlags |= kFlagUseTemplate;
    if (addOriginCheck->isChecked())
        echo.AreaFlags |= kFlagAddOrigin;
    if (randomOriginCheck->isChecked())
        echo.AreaFlags |= kFlagRandomOrigin;

    echo.Name = ShortStr(QStringToUtf8(nameEdit->text()));
    const std::string path = QStringToUtf8(pathEdit->text());
    // BaseType already holds the new kind here. A Fido area is kept as a directory, while the
    // other kinds keep the path as it was entered.
    echo.Path = ShortStr(echo.BaseType == kBaseFido ? FidoAreaPath(path) : path);
    const std::string tag = ShortStr(QStringToUtf8(tagEdit->text()));
    // The charset is kept by tag: a new tag takes it along.
    if (tag != echo.Tag && !echo.Tag.empty())
        SetAreaCharset(echo, std::string());
    // The old tag's charset was cleared above while the area still carried that tag. The chosen
    // one is stored below under the new tag, so these steps cannot change places. An empty tag has
    // no charset entry to write.
    echo.Tag = tag;
    if (!echo.Tag.empty())
        SetAreaCharset(echo, QStringToUtf8(charsetCombo->currentData().toString()));
    // For an editable box currentText is the text in the edit field, so a typed origin is stored
    // as well as a picked one.
    echo.Origin = ShortStr(QStringToUtf8(originCombo->currentText()));
    CreateBase(echo);
}

// Storing comes before QDialog::done ends the modal loop, so the area is complete when exec
// returns to its caller.
void AreaEditorDialog::done(int result) {
    if (result == Accepted)
        StoreFields();
    QDialog::done(result);
}

void AreaEditorDialog::showEvent(QShowEvent* event) {
    // Centred on the first showing only, so that a later one leaves the dialog where the user put
    // it.
    if (!FCentred) {
        FCentred = true;
        CenterOnScreen(this);
    }
    FormActivate();
    QDialog::showEvent(event);
}

// Reads the buttons instead of the signal's sender, so FormActivate can call it as well. Fido is
// the fallback.
void AreaEditorDialog::BaseKindClicked() {
    FPathFilter = squishBaseRadio->isChecked() ? kSquishFileFilter
                  : jamBaseRadio->isChecked()  ? kJamFileFilter
                                               : kFidoFileFilter;
}

// Choosing echomail switches on two usual settings, which the user may uncheck again. Choosing
// another type does not take them back.
void AreaEditorDialog::EchoMailClicked() {
    addOriginCheck->setChecked(true);
    localAttrCheck->setChecked(true);
}

// Changes whether the box can be used, not its check mark, which reappears as it was when the
// origin line is switched on again.
void AreaEditorDialog::AddOriginToggled() {
    randomOriginCheck->setEnabled(addOriginCheck->isChecked());
}

// The current path is where the file dialog starts. For a Fido area the field shows the chosen
// message file until StoreFields cuts it down to its directory. Cancelling gives an empty name and
// keeps the old path.
void AreaEditorDialog::BrowsePath() {
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString(), pathEdit->text(), FPathFilter);
    if (!chosen.isEmpty())
        pathEdit->setText(chosen);
}

// The area has to be set before exec, because showing the dialog fills the controls from it. It is
// edited in place, so the reference must stay valid until exec returns.
bool EditArea(Area& echo, QWidget* parent) {
    AreaEditorDialog dialog(parent);
    dialog.EditedEcho = &echo;
    return dialog.exec() == QDialog::Accepted;
}
