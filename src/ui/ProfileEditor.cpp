// The user profile editor.
#include "ui/ProfileEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

#include "config/Config.h"
#include "config/Profiles.h"
#include "model/TextUtils.h"
#include "ui/ShadowGroupBox.h"
#include "ui/QtText.h"
#include "ui/SmallWidgets.h"

ProfileEditor* EditUserForm = nullptr;

namespace {

// The colour members in the order of ProfileEditor::Colors.
constexpr BgrColor Profile::*kColorMembers[11] = {
    &Profile::BackColor,    &Profile::TextColor,    &Profile::AddressColor,
    &Profile::Quote1Color,  &Profile::Quote2Color,  &Profile::Quote3Color,
    &Profile::Quote4Color,  &Profile::HiddenColor,  &Profile::TearOriginColor,
    &Profile::SelTextColor, &Profile::SelBackColor,
};
constexpr const char* kColorNames[11] = {"ColorBG", "ColorPT", "ColorADR", "ColorQ1",
                                         "ColorQ2", "ColorQ3", "ColorQ4",  "ColorHT",
                                         "ColorTO", "ColorST", "ColorSB"};
// Captions of the eight colour rows that carry a style row (ColorPT .. ColorTO).
constexpr const char* kStyledColorCaptions[8] = {
    "Plane text:", "Address:", "Quote 1:",     "Quote 2:",
    "Quote 3:",    "Quote 4:", "Hidden text:", "Tear&&Origin:"};

// The flag members in the order of ProfileEditor::Flags.
constexpr bool Profile::*kFlagMembers[11] = {
    &Profile::ConfirmDelete,      &Profile::ConfirmAppend,   &Profile::ReplyAreaFolder,
    &Profile::BackspaceUnindents, &Profile::GroupUndo,       &Profile::ForceCutCopy,
    &Profile::AutoIndent,         &Profile::SmartTab,        &Profile::FindTextAtCursor,
    &Profile::PersistentBlock,    &Profile::OverwriteBlocks,
};

// The faces of the animation: smiling, neutral, frowning, neutral.
const char32_t kFaces[4] = {U'\u263A', U'\U0001F610', U'\u2639', U'\U0001F610'};

constexpr char kStyleHint[] = "This feature not work!!!";

ShadowLabel* MakeShadowLabel(const QString& text, QWidget* parent) {
    auto* label = new ShadowLabel(text, parent);
    label->SetShadowPos(spRightBottom);
    return label;
}

ShadowGroupBox* GroupBox(const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new ShadowGroupBox(caption, parent);
    box->setObjectName(name);
    box->SetShadowPos(spRightBottom);
    return box;
}

// A page whose controls sit on a panel with a lowered inner bevel.
QFrame* PagePanel(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    auto* panel = new QFrame(page);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(panel);
    return panel;
}

QSpinBox* SpinEdit(const QString& name, int min, int max, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    return spin;
}

// Shows `value` in `spin` unchanged: a stored value outside the usual range (from a file, or
// proposed past the top) widens the range instead of being clamped, so that a profile is
// never altered by merely opening and confirming the dialog.
void SetSpinValue(QSpinBox* spin, int value, int usualMin, int usualMax) {
    spin->setRange(std::min(usualMin, value), std::max(usualMax, value));
    spin->setValue(value);
}

constexpr int kUserIdMin = 0;
constexpr int kUserIdMax = 9999;
constexpr int kFontSizeMin = 6;
constexpr int kFontSizeMax = 200;
constexpr int kEditorSpinMin = 0;
constexpr int kEditorSpinMax = 99;

} // namespace

ProfileEditor::ProfileEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EditUserForm"));
    setWindowTitle(QStringLiteral("Runel Edit User"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    UserTC = new QTabWidget(this);
    UserTC->setObjectName(QStringLiteral("UserTC"));
    // All five tabs stay in view; the dialog grows past its design width when the desktop
    // font needs it.
    UserTC->setUsesScrollButtons(false);
    UserTC->addTab(BuildUserPage(), QStringLiteral("&User"));
    UserTC->addTab(BuildColorsPage(), QStringLiteral("&Colors"));
    UserTC->addTab(BuildHotKeysPage(), QStringLiteral("&Hot Keys"));
    UserTC->addTab(BuildConfirmationsPage(), QStringLiteral("Con&firmations"));
    UserTC->addTab(BuildEditorPage(), QStringLiteral("&Editor"));
    layout->addWidget(UserTC);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);
    resize(346, 412);

    FFaceTimer.setInterval(500);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&FFaceTimer, &QTimer::timeout, this, &ProfileEditor::FaceTimerTimer);
}

ProfileEditor::~ProfileEditor() {
    if (EditUserForm == this)
        EditUserForm = nullptr;
}

QWidget* ProfileEditor::BuildUserPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("UserTSh"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);

    auto* form = new QFormLayout;
    UserFld = new QLineEdit(panel);
    UserFld->setObjectName(QStringLiteral("UserFld"));
    RealFld = new QLineEdit(panel);
    RealFld->setObjectName(QStringLiteral("RealFld"));
    UserIDSpin = SpinEdit(QStringLiteral("UserIDSpin"), kUserIdMin, kUserIdMax, panel);
    form->addRow(MakeShadowLabel(QStringLiteral("User Name :"), panel), UserFld);
    form->addRow(MakeShadowLabel(QStringLiteral("Real Name :"), panel), RealFld);
    form->addRow(MakeShadowLabel(QStringLiteral("User ID :"), panel), UserIDSpin);
    box->addLayout(form);

    ShadowGroupBox* templates =
        GroupBox(QStringLiteral(" Templates "), QStringLiteral("FTNGroupBox1"), panel);
    auto* tform = new QFormLayout(templates);
    const QFont oemFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto makeCombo = [&](const QString& name, const QString& caption) {
        auto* combo = new QComboBox(templates);
        combo->setObjectName(name);
        combo->setEditable(false);
        combo->setFont(oemFont);
        tform->addRow(MakeShadowLabel(caption, templates), combo);
        return combo;
    };
    TplNew = makeCombo(QStringLiteral("TplNew"), QStringLiteral("New msg: "));
    TplReply = makeCombo(QStringLiteral("TplReply"), QStringLiteral("Reply msg: "));
    TplReplyIn = makeCombo(QStringLiteral("TplReplyIn"), QStringLiteral("Reply msg in : "));
    TplForward = makeCombo(QStringLiteral("TplForward"), QStringLiteral("Forward msg: "));
    box->addWidget(templates);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildColorsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ColorsTSh"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);

    auto* fontRow = new QHBoxLayout;
    TextFont = new QFontComboBox(panel);
    TextFont->setObjectName(QStringLiteral("TextFont"));
    TextFont->setFontFilters(QFontComboBox::MonospacedFonts);
    FontSize = SpinEdit(QStringLiteral("FontSize"), kFontSizeMin, kFontSizeMax, panel);
    fontRow->addWidget(MakeShadowLabel(QStringLiteral("Text font:"), panel));
    fontRow->addWidget(TextFont, 1);
    fontRow->addWidget(FontSize);
    box->addLayout(fontRow);

    for (int i = 0; i < 11; ++i) {
        Colors[i] = new ColorCombo(panel);
        Colors[i]->setObjectName(QString::fromLatin1(kColorNames[i]));
    }

    auto* grid = new QGridLayout;
    grid->addWidget(MakeShadowLabel(QStringLiteral("Background:"), panel), 0, 0);
    grid->addWidget(Colors[0], 0, 1);
    const char* letters[3] = {"B", "I", "U"};
    for (int row = 0; row < 8; ++row) {
        grid->addWidget(MakeShadowLabel(QString::fromLatin1(kStyledColorCaptions[row]), panel),
                        row + 1, 0);
        grid->addWidget(Colors[row + 1], row + 1, 1);
        for (int b = 0; b < 3; ++b) {
            auto* button = new QToolButton(panel);
            const QString letter = QString::fromLatin1(letters[b]);
            button->setObjectName(letter + QString::number(row + 1));
            button->setText(letter);
            button->setCheckable(true);
            button->setEnabled(false);
            QFont f = button->font();
            f.setBold(true);
            f.setItalic(b == 1);
            f.setUnderline(b == 2);
            button->setFont(f);
            const bool noHint = (b == 2 && row == 1) || (b == 0 && row == 7);
            if (!noHint)
                button->setToolTip(QString::fromLatin1(kStyleHint));
            StyleButtons[row][b] = button;
            grid->addWidget(button, row + 1, 2 + b);
        }
    }
    box->addLayout(grid);

    ShadowGroupBox* selection =
        GroupBox(QStringLiteral(" Selection "), QStringLiteral("FTNGroupBox2"), panel);
    auto* sform = new QFormLayout(selection);
    Colors[9]->setParent(selection);
    Colors[10]->setParent(selection);
    sform->addRow(MakeShadowLabel(QStringLiteral("Text:"), selection), Colors[9]);
    sform->addRow(MakeShadowLabel(QStringLiteral("Background:"), selection), Colors[10]);
    box->addWidget(selection);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildHotKeysPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("HotKTSh"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);
    auto* form = new QFormLayout;
    for (int i = 0; i < 8; ++i) {
        HotKeyEdits[i] = new QLineEdit(panel);
        HotKeyEdits[i]->setObjectName(QStringLiteral("F%1edit").arg(i + 5));
        form->addRow(MakeShadowLabel(QStringLiteral("F%1 :").arg(i + 5), panel), HotKeyEdits[i]);
    }
    box->addLayout(form);

    Face = new QLabel(panel);
    Face->setObjectName(QStringLiteral("Face"));
    Face->setFixedSize(277, 101);
    Face->setAlignment(Qt::AlignCenter);
    QFont faceFont = Face->font();
    faceFont.setPixelSize(93);
    faceFont.setBold(true);
    Face->setFont(faceFont);
    box->addWidget(Face, 0, Qt::AlignHCenter);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildConfirmationsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);
    const char* names[3] = {"CB_CMD", "CB_App", "CB_RAK"};
    const char* captions[3] = {"Confirm message delete", "Confirm Append/Overwrite window",
                               "Reply in AREA: kludge folder"};
    for (int i = 0; i < 3; ++i) {
        Flags[i] = new QCheckBox(QString::fromLatin1(captions[i]), panel);
        Flags[i]->setObjectName(QString::fromLatin1(names[i]));
        box->addWidget(Flags[i]);
    }
    Flags[2]->setEnabled(false);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildEditorPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Editor"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);
    struct OptionCase {
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    const OptionCase options[8] = {
        {"CB_BU", "Backspace &unindents",
         "Aligns the insertion point to the previous indentation level\n"
         "(outdents it) when you press Backspace,  if the cursor is\n"
         "on the first nonblank character of a line."},
        {"CB_GU", "&Group  undo",
         "Undoes your last editing command as  well  as   any  subsequent\n"
         "editing commands of the same type, if you press  Alt+Backspace."},
        {"CB_CC", "&Force cut and copy enabled",
         "Enables Cut and Copy, even when there is no text selected."},
        {"CB_AI", "&Auto indent mode",
         "Positions the cursor under the first nonblank character of the\n"
         "preceding nonblank line when you press Enter."},
        {"CB_ST", "S&mart tab",
         "Tabs to the first non-whitespace character in the preceding line."},
        {"CB_FT", "Find te&xt at cursor",
         "Places the text at the cursor into the Text To Find  list box in\n"
         "the  Find Text dialog box. When  this  option is disabled  you\n"
         "must type in the search text, unless the Text To Find list box\n"
         "is  blank,  in  which case the editor still inserts the text at the\n"
         "cursor."},
        {"CB_PB", "&Persistent block", nullptr},
        {"CB_OB", "Over&write blocks", nullptr},
    };
    for (int i = 0; i < 8; ++i) {
        auto* check = new QCheckBox(QString::fromLatin1(options[i].Caption), panel);
        check->setObjectName(QString::fromLatin1(options[i].Name));
        if (options[i].Hint)
            check->setToolTip(QString::fromLatin1(options[i].Hint));
        Flags[3 + i] = check;
        box->addWidget(check);
    }
    auto* form = new QFormLayout;
    SP_ST = SpinEdit(QStringLiteral("SP_ST"), kEditorSpinMin, kEditorSpinMax, panel);
    SP_ST->setToolTip(
        QStringLiteral("Indicates the number of blank characters in tab. Use it to read\n"
                       "or to change the tab step. Default value is 8."));
    SP_BI = SpinEdit(QStringLiteral("SP_BI"), kEditorSpinMin, kEditorSpinMax, panel);
    form->addRow(new QLabel(QStringLiteral("Spaces in Tab:"), panel), SP_ST);
    form->addRow(new QLabel(QStringLiteral("Block indent:"), panel), SP_BI);
    box->addLayout(form);
    box->addStretch();
    return page;
}

void ProfileEditor::FillTemplateCombo(QComboBox* combo, const Template* selected) {
    combo->setUpdatesEnabled(false);
    combo->clear();
    int found = -1;
    for (const auto& t : Templates) {
        combo->addItem(AnsiToQString(t->Name), QVariant::fromValue(static_cast<void*>(t.get())));
        if (selected && t.get() == selected && found < 0)
            found = combo->count() - 1;
    }
    combo->setCurrentIndex(found);
    combo->setUpdatesEnabled(true);
}

void ProfileEditor::FormActivate() {
    FFaceTimer.start();
    if (!EditedUser)
        return;
    const Profile& u = *EditedUser;
    UserFld->setText(AnsiToQString(u.UserName));
    RealFld->setText(AnsiToQString(u.RealName));
    SetSpinValue(UserIDSpin, u.UserId, kUserIdMin, kUserIdMax);

    FillTemplateCombo(TplNew, u.NewTemplate);
    FillTemplateCombo(TplReply, u.ReplyTemplate);
    FillTemplateCombo(TplReplyIn, u.ReplyInTemplate);
    FillTemplateCombo(TplForward, u.ForwardTemplate);

    for (int i = 0; i < 11; ++i)
        Colors[i]->SetColor(u.*kColorMembers[i]);
    for (int row = 0; row < 8; ++row)
        for (int b = 0; b < 3; ++b)
            StyleButtons[row][b]->setChecked((u.TextStyles[row] >> b) & 1);

    FLoadedFontName = AnsiToQString(u.FontName);
    TextFont->setCurrentFont(QFont(FLoadedFontName));
    FLoadedFontFamily = TextFont->currentFont().family();
    SetSpinValue(FontSize, u.FontSize, kFontSizeMin, kFontSizeMax);

    for (int i = 0; i < 8; ++i)
        HotKeyEdits[i]->setText(AnsiToQString(u.HotKeys[i]));
    for (int i = 0; i < 11; ++i)
        Flags[i]->setChecked(u.*kFlagMembers[i]);
    SetSpinValue(SP_ST, u.SpacesInTab, kEditorSpinMin, kEditorSpinMax);
    SetSpinValue(SP_BI, u.BlockIndent, kEditorSpinMin, kEditorSpinMax);
}

bool ProfileEditor::FormCloseQuery() {
    if (!EditedUser)
        return true;
    // Blanks are every character up to the space, control characters included.
    if (Trim(QStringToAnsi(UserFld->text())).empty()) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("User name needed."));
        UserTC->setCurrentIndex(0);
        UserFld->setFocus();
        return false;
    }
    const int n = UserIDSpin->value();
    if (FindOtherUserWithId(n, EditedUser)) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("UserId is not a unique value."));
        SetSpinValue(UserIDSpin, ProposeUserId(), kUserIdMin, kUserIdMax);
        UserTC->setCurrentIndex(0);
        UserIDSpin->setFocus();
        return false;
    }

    Profile& u = *EditedUser;
    u.UserName = ShortStr(QStringToAnsi(UserFld->text()));
    u.RealName = ShortStr(Trim(QStringToAnsi(RealFld->text())));
    u.UserId = n;
    for (int i = 0; i < 8; ++i)
        u.HotKeys[i] = ShortStr(QStringToAnsi(HotKeyEdits[i]->text()));
    for (int i = 0; i < 11; ++i)
        u.*kFlagMembers[i] = Flags[i]->isChecked();
    u.SpacesInTab = SP_ST->value();
    u.BlockIndent = SP_BI->value();
    auto templateOf = [](const QComboBox* combo) {
        return combo->currentIndex() < 0
                   ? nullptr
                   : static_cast<Template*>(combo->currentData().value<void*>());
    };
    u.NewTemplate = templateOf(TplNew);
    u.ReplyTemplate = templateOf(TplReply);
    u.ReplyInTemplate = templateOf(TplReplyIn);
    u.ForwardTemplate = templateOf(TplForward);
    for (int i = 0; i < 11; ++i)
        u.*kColorMembers[i] = Colors[i]->Color();
    for (int row = 0; row < 8; ++row) {
        uint8_t bits = u.TextStyles[row] & ~uint8_t{7};
        for (int b = 0; b < 3; ++b)
            if (StyleButtons[row][b]->isChecked())
                bits |= static_cast<uint8_t>(1u << b);
        u.TextStyles[row] = bits;
    }
    // A font missing on this machine shows as the family Qt substituted; the profile keeps
    // its own name unless the user picked another font.
    const QString family = TextFont->currentFont().family();
    if (family != FLoadedFontFamily)
        u.FontName = ShortStr(QStringToAnsi(family));
    u.FontSize = FontSize->value();
    return true;
}

void ProfileEditor::FaceTimerTimer() {
    Face->setText(QString::fromUcs4(&kFaces[FFacePhase], 1));
    FFacePhase = (FFacePhase + 1) % 4;
}

void ProfileEditor::done(int result) {
    if (result == Accepted && !FormCloseQuery())
        return;
    FAnswered = true;
    FFaceTimer.stop();
    QDialog::done(result);
}

void ProfileEditor::showEvent(QShowEvent* event) {
    FAnswered = false;
    FormActivate();
    QDialog::showEvent(event);
}

void ProfileEditor::hideEvent(QHideEvent* event) {
    FFaceTimer.stop();
    QDialog::hideEvent(event);
}

Profile* AddUserProfile(ProfileEditor& editor) {
    auto user = std::make_unique<Profile>();
    user->UserId = ProposeUserId();
    editor.EditedUser = user.get();
    editor.setWindowTitle(QStringLiteral("Add New User"));
    const int result = editor.exec();
    editor.EditedUser = nullptr;
    if (result != QDialog::Accepted)
        return nullptr;
    Profile* added = user.get();
    Users.push_back(std::move(user));
    return added;
}

Profile* AddUserProfile(QWidget* parent) {
    if (EditUserForm)
        return AddUserProfile(*EditUserForm);
    ProfileEditor editor(parent);
    return AddUserProfile(editor);
}

bool EditUserProfile(QWidget* parent, Profile* user) {
    std::unique_ptr<ProfileEditor> own;
    if (!EditUserForm)
        own = std::make_unique<ProfileEditor>(parent);
    ProfileEditor& editor = EditUserForm ? *EditUserForm : *own;
    editor.EditedUser = user;
    editor.setWindowTitle(QStringLiteral("Edit User"));
    const int result = editor.exec();
    editor.EditedUser = nullptr;
    return result == QDialog::Accepted;
}
