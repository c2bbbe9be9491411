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

// Runs the modal dialog that edits one Profile. The constructor builds the pages once; each show
// then copies EditedProfile into the controls, and an accepted close passes through done(), which
// has StoreProfile() check the input and write it back. Loading and storing walk the member tables
// and the control arrays with the same index, so their orders must stay in step. AddUserProfile
// and EditUserProfile set EditedProfile before exec() and clear it afterwards, and they use
// SharedProfileEditor when it is set and a temporary dialog otherwise.
ProfileEditor* SharedProfileEditor = nullptr;

namespace {

// The colour members in the order of ProfileEditor::colorCombos.
constexpr BgrColor Profile::*kColorMembers[11] = {
    &Profile::BackColor,    &Profile::TextColor,    &Profile::AddressColor,
    &Profile::Quote1Color,  &Profile::Quote2Color,  &Profile::Quote3Color,
    &Profile::Quote4Color,  &Profile::HiddenColor,  &Profile::TearOriginColor,
    &Profile::SelTextColor, &Profile::SelBackColor,
};
// Entry i names the combo that edits kColorMembers[i]. Index 0 is the background, 1 to 8 are the
// rows with style buttons, 9 and 10 belong to the selection group.
constexpr const char* kColorNames[11] = {
    "backgroundColorCombo", "textColorCombo",          "addressColorCombo",      "quote1ColorCombo",
    "quote2ColorCombo",     "quote3ColorCombo",        "quote4ColorCombo",       "hiddenColorCombo",
    "tearOriginColorCombo", "selectionTextColorCombo", "selectionBackColorCombo"};
// Captions of the eight colour rows that carry a style row (textColorCombo ..
// tearOriginColorCombo).
constexpr const char* kStyledColorCaptions[8] = {
    "Plain text:", "Address:", "Quote 1:",     "Quote 2:",
    "Quote 3:",    "Quote 4:", "Hidden text:", "Tear&&Origin:"};

// The flag members in the order of ProfileEditor::optionBoxes.
constexpr bool Profile::*kFlagMembers[11] = {
    &Profile::ConfirmDelete,      &Profile::ConfirmAppend,   &Profile::ReplyAreaFolder,
    &Profile::BackspaceUnindents, &Profile::GroupUndo,       &Profile::ForceCutCopy,
    &Profile::AutoIndent,         &Profile::SmartTab,        &Profile::FindTextAtCursor,
    &Profile::PersistentBlock,    &Profile::OverwriteBlocks,
};

// The faces of the animation: smiling, neutral, frowning, neutral.
const char32_t kFaces[4] = {U'\u263A', U'\U0001F610', U'\u2639', U'\U0001F610'};

ShadowLabel* MakeShadowLabel(const QString& text, QWidget* parent) {
    auto* label = new ShadowLabel(text, parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

ShadowGroupBox* GroupBox(const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new ShadowGroupBox(caption, parent);
    box->setObjectName(name);
    box->SetShadowPos(ShadowPosition::RightBottom);
    return box;
}

// A page whose controls sit on a panel with a lowered inner bevel.
QFrame* PagePanel(QWidget* page) {
    // Giving the page to the layout's constructor installs the layout there. Callers put their own
    // layout and controls on the returned panel, not on the page.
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
    // The range has to be set first, because QSpinBox clamps a value to the range it has at that
    // moment. A font size of 4 with the usual 6 to 200 gives 4 to 200; a user number of 10000 with
    // 0 to 9999 gives 0 to 10000. Each call starts again from the usual limits, so widening for
    // one profile does not carry over to the next.
    spin->setRange(std::min(usualMin, value), std::max(usualMax, value));
    spin->setValue(value);
}

// These are usual limits, not hard ones: the spin boxes are created with them, and SetSpinValue
// extends them for a value that lies outside.
constexpr int kUserIdMin = 0;
constexpr int kUserIdMax = 9999;
constexpr int kFontSizeMin = 6;
constexpr int kFontSizeMax = 200;
constexpr int kEditorSpinMin = 0;
constexpr int kEditorSpinMax = 99;

} // namespace

ProfileEditor::ProfileEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProfileEditor"));
    setWindowTitle(QStringLiteral("Runel Edit User"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // All five tabs stay in view; the dialog grows past its design width when the desktop
    // font needs it.
    pages->setUsesScrollButtons(false);
    // The user page must stay at index 0, because StoreProfile switches to that index to show a
    // rejected name or number. The pages are built without a parent; addTab hands them to the tab
    // widget.
    pages->addTab(BuildUserPage(), QStringLiteral("&User"));
    pages->addTab(BuildColorsPage(), QStringLiteral("&Colors"));
    pages->addTab(BuildHotKeysPage(), QStringLiteral("&Hot Keys"));
    pages->addTab(BuildConfirmationsPage(), QStringLiteral("Con&firmations"));
    pages->addTab(BuildEditorPage(), QStringLiteral("&Editor"));
    layout->addWidget(pages);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    resize(346, 412);

    // Half a second per face, so the four phases of FaceTick take two seconds.
    FFaceTimer.setInterval(500);
    // Both accept() and reject() end in the overridden done(), so the check on OK and the clean-up
    // on closing need no slots of their own.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&FFaceTimer, &QTimer::timeout, this, &ProfileEditor::FaceTick);
}

ProfileEditor::~ProfileEditor() {
    // Only the shared instance clears the pointer; a temporary dialog leaves it alone when it is
    // destroyed. Afterwards the free functions fall back to a dialog of their own.
    if (SharedProfileEditor == this)
        SharedProfileEditor = nullptr;
}

// The four template combos stay empty here. LoadProfile fills them at each show, so they follow
// the Templates list as it is then.
QWidget* ProfileEditor::BuildUserPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("userPage"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);

    auto* form = new QFormLayout;
    userNameEdit = new QLineEdit(panel);
    userNameEdit->setObjectName(QStringLiteral("userNameEdit"));
    realNameEdit = new QLineEdit(panel);
    realNameEdit->setObjectName(QStringLiteral("realNameEdit"));
    userIdSpin = SpinEdit(QStringLiteral("userIdSpin"), kUserIdMin, kUserIdMax, panel);
    form->addRow(MakeShadowLabel(QStringLiteral("User Name :"), panel), userNameEdit);
    form->addRow(MakeShadowLabel(QStringLiteral("Real Name :"), panel), realNameEdit);
    form->addRow(MakeShadowLabel(QStringLiteral("User ID :"), panel), userIdSpin);
    box->addLayout(form);

    ShadowGroupBox* templates =
        GroupBox(QStringLiteral(" Templates "), QStringLiteral("templatesGroup"), panel);
    auto* tform = new QFormLayout(templates);
    const QFont oemFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The combos are not editable, so the current choice is either a list entry carrying a
    // template pointer or nothing at all. StoreProfile relies on this when it reads the pointer
    // back.
    auto makeCombo = [&](const QString& name, const QString& caption) {
        auto* combo = new QComboBox(templates);
        combo->setObjectName(name);
        combo->setEditable(false);
        combo->setFont(oemFont);
        tform->addRow(MakeShadowLabel(caption, templates), combo);
        return combo;
    };
    newTemplateCombo = makeCombo(QStringLiteral("newTemplateCombo"), QStringLiteral("New msg: "));
    replyTemplateCombo =
        makeCombo(QStringLiteral("replyTemplateCombo"), QStringLiteral("Reply msg: "));
    replyInAreaTemplateCombo =
        makeCombo(QStringLiteral("replyInAreaTemplateCombo"), QStringLiteral("Reply msg in : "));
    forwardTemplateCombo =
        makeCombo(QStringLiteral("forwardTemplateCombo"), QStringLiteral("Forward msg: "));
    box->addWidget(templates);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildColorsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("colorsPage"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);

    auto* fontRow = new QHBoxLayout;
    fontCombo = new QFontComboBox(panel);
    fontCombo->setObjectName(QStringLiteral("fontCombo"));
    fontCombo->setFontFilters(QFontComboBox::MonospacedFonts);
    fontSizeSpin = SpinEdit(QStringLiteral("fontSizeSpin"), kFontSizeMin, kFontSizeMax, panel);
    fontRow->addWidget(MakeShadowLabel(QStringLiteral("Text font:"), panel));
    fontRow->addWidget(fontCombo, 1);
    fontRow->addWidget(fontSizeSpin);
    box->addLayout(fontRow);

    // All eleven combos start on the panel; the last two are moved into the selection group
    // further down.
    for (int i = 0; i < 11; ++i) {
        colorCombos[i] = new ColorCombo(panel);
        colorCombos[i]->setObjectName(QString::fromLatin1(kColorNames[i]));
    }

    auto* grid = new QGridLayout;
    grid->addWidget(MakeShadowLabel(QStringLiteral("Background:"), panel), 0, 0);
    grid->addWidget(colorCombos[0], 0, 1);
    const char* letters[3] = {"B", "I", "U"};
    const char* names[3] = {"boldButton", "italicButton", "underlineButton"};
    // Index 0 and grid row 0 are taken by the background, hence the shift by one. Row 2, "Quote
    // 1:", shows colorCombos[3], which edits Quote1Color, and its bold button is named
    // boldButton3.
    for (int row = 0; row < 8; ++row) {
        grid->addWidget(MakeShadowLabel(QString::fromLatin1(kStyledColorCaptions[row]), panel),
                        row + 1, 0);
        grid->addWidget(colorCombos[row + 1], row + 1, 1);
        for (int b = 0; b < 3; ++b) {
            auto* button = new QToolButton(panel);
            const QString letter = QString::fromLatin1(letters[b]);
            button->setObjectName(QString::fromLatin1(names[b]) + QString::number(row + 1));
            button->setText(letter);
            button->setCheckable(true);
            // The user cannot click these buttons. LoadProfile sets their checked state and
            // StoreProfile reads it back, so the style bits come through a store unchanged.
            button->setEnabled(false);
            QFont f = button->font();
            f.setBold(true);
            // The column number b is also the bit number in TextStyles: 0 is bold, 1 italic, 2
            // underlined. Reordering the columns would change the meaning of stored profiles.
            f.setItalic(b == 1);
            f.setUnderline(b == 2);
            button->setFont(f);
            styleButtons[row][b] = button;
            grid->addWidget(button, row + 1, 2 + b);
        }
    }
    box->addLayout(grid);

    ShadowGroupBox* selection =
        GroupBox(QStringLiteral(" Selection "), QStringLiteral("selectionGroup"), panel);
    auto* sform = new QFormLayout(selection);
    colorCombos[9]->setParent(selection);
    colorCombos[10]->setParent(selection);
    sform->addRow(MakeShadowLabel(QStringLiteral("Text:"), selection), colorCombos[9]);
    sform->addRow(MakeShadowLabel(QStringLiteral("Background:"), selection), colorCombos[10]);
    box->addWidget(selection);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildHotKeysPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("hotKeysPage"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);
    auto* form = new QFormLayout;
    // Index 0 is F5 and index 7 is F12; Profile::HotKeys is read and written with the same index.
    for (int i = 0; i < 8; ++i) {
        hotKeyEdits[i] = new QLineEdit(panel);
        hotKeyEdits[i]->setObjectName(QStringLiteral("hotKeyF%1Edit").arg(i + 5));
        form->addRow(MakeShadowLabel(QStringLiteral("F%1 :").arg(i + 5), panel), hotKeyEdits[i]);
    }
    box->addLayout(form);

    faceLabel = new QLabel(panel);
    faceLabel->setObjectName(QStringLiteral("faceLabel"));
    // The fixed size keeps the page layout still while the glyphs change. The font below is sized
    // in pixels too, so that it keeps its proportion to the label.
    faceLabel->setFixedSize(277, 101);
    faceLabel->setAlignment(Qt::AlignCenter);
    QFont faceFont = faceLabel->font();
    faceFont.setPixelSize(93);
    faceFont.setBold(true);
    faceLabel->setFont(faceFont);
    box->addWidget(faceLabel, 0, Qt::AlignHCenter);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildConfirmationsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("confirmationsPage"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);
    const char* names[3] = {"confirmDeleteBox", "confirmAppendBox", "replyAreaFolderBox"};
    const char* captions[3] = {"Confirm message delete", "Confirm Append/Overwrite window",
                               "Reply in AREA: kludge folder"};
    // These fill optionBoxes[0] to [2] and must follow the first three entries of kFlagMembers;
    // the editor page fills the rest.
    for (int i = 0; i < 3; ++i) {
        optionBoxes[i] = new QCheckBox(QString::fromLatin1(captions[i]), panel);
        optionBoxes[i]->setObjectName(QString::fromLatin1(names[i]));
        box->addWidget(optionBoxes[i]);
    }
    // The box shows the stored flag but cannot be switched here, so OK writes the loaded value
    // back.
    optionBoxes[2]->setEnabled(false);
    box->addStretch();
    return page;
}

QWidget* ProfileEditor::BuildEditorPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("editorPage"));
    QFrame* panel = PagePanel(page);
    auto* box = new QVBoxLayout(panel);
    // Describes one check box of the table below; a null Hint means that it gets no tool tip.
    struct OptionCase {
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    const OptionCase options[8] = {
        {"backspaceUnindentsBox", "Backspace &unindents",
         "Aligns the insertion point to the previous indentation level\n"
         "(outdents it) when you press Backspace,  if the cursor is\n"
         "on the first nonblank character of a line."},
        {"groupUndoBox", "&Group  undo",
         "Undoes your last editing command as  well  as   any  subsequent\n"
         "editing commands of the same type, if you press  Alt+Backspace."},
        {"forceCutCopyBox", "&Force cut and copy enabled",
         "Enables Cut and Copy, even when there is no text selected."},
        {"autoIndentBox", "&Auto indent mode",
         "Positions the cursor under the first nonblank character of the\n"
         "preceding nonblank line when you press Enter."},
        {"smartTabBox", "S&mart tab",
         "Tabs to the first non-whitespace character in the preceding line."},
        {"findTextAtCursorBox", "Find te&xt at cursor",
         "Places the text at the cursor into the Text To Find  list box in\n"
         "the  Find Text dialog box. When  this  option is disabled  you\n"
         "must type in the search text, unless the Text To Find list box\n"
         "is  blank,  in  which case the editor still inserts the text at the\n"
         "cursor."},
        {"persistentBlockBox", "&Persistent block", nullptr},
        {"overwriteBlocksBox", "Over&write blocks", nullptr},
    };
    for (int i = 0; i < 8; ++i) {
        auto* check = new QCheckBox(QString::fromLatin1(options[i].Caption), panel);
        check->setObjectName(QString::fromLatin1(options[i].Name));
        if (options[i].Hint)
            check->setToolTip(QString::fromLatin1(options[i].Hint));
        // The offset 3 skips the confirmation boxes. The smart tab entry is options[4], lands in
        // optionBoxes[7] and so edits kFlagMembers[7], SmartTab.
        optionBoxes[3 + i] = check;
        box->addWidget(check);
    }
    auto* form = new QFormLayout;
    spacesInTabSpin =
        SpinEdit(QStringLiteral("spacesInTabSpin"), kEditorSpinMin, kEditorSpinMax, panel);
    spacesInTabSpin->setToolTip(
        QStringLiteral("Indicates the number of blank characters in tab. Use it to read\n"
                       "or to change the tab step. Default value is 8."));
    blockIndentSpin =
        SpinEdit(QStringLiteral("blockIndentSpin"), kEditorSpinMin, kEditorSpinMax, panel);
    form->addRow(new QLabel(QStringLiteral("Spaces in Tab:"), panel), spacesInTabSpin);
    form->addRow(new QLabel(QStringLiteral("Block indent:"), panel), blockIndentSpin);
    box->addLayout(form);
    box->addStretch();
    return page;
}

// Each item carries the address of its template, which StoreProfile later takes as the new choice.
// The addresses hold only as long as Templates keeps the objects, so the list is rebuilt instead
// of kept between shows. If `selected` is null or not in Templates, nothing is selected and a
// store writes null.
void ProfileEditor::FillTemplateCombo(QComboBox* combo, const Template* selected) {
    combo->setUpdatesEnabled(false);
    combo->clear();
    int found = -1;
    for (const auto& t : Templates) {
        combo->addItem(Utf8ToQString(t->Name), QVariant::fromValue(static_cast<void*>(t.get())));
        // Comparing addresses instead of names tells two templates with the same name apart.
        if (selected && t.get() == selected && found < 0)
            found = combo->count() - 1;
    }
    // Needed even when nothing was found: QComboBox makes the first item current when it is added
    // to an empty list, and the index -1 undoes that.
    combo->setCurrentIndex(found);
    combo->setUpdatesEnabled(true);
}

void ProfileEditor::LoadProfile() {
    // Started ahead of the check for a profile, so the face moves even when there is nothing to
    // load.
    FFaceTimer.start();
    if (!EditedProfile)
        return;
    const Profile& u = *EditedProfile;
    userNameEdit->setText(Utf8ToQString(u.UserName));
    realNameEdit->setText(Utf8ToQString(u.RealName));
    SetSpinValue(userIdSpin, u.UserId, kUserIdMin, kUserIdMax);

    FillTemplateCombo(newTemplateCombo, u.NewTemplate);
    FillTemplateCombo(replyTemplateCombo, u.ReplyTemplate);
    FillTemplateCombo(replyInAreaTemplateCombo, u.ReplyInTemplate);
    FillTemplateCombo(forwardTemplateCombo, u.ForwardTemplate);

    for (int i = 0; i < 11; ++i)
        colorCombos[i]->SetColor(u.*kColorMembers[i]);
    for (int row = 0; row < 8; ++row)
        for (int b = 0; b < 3; ++b)
            styleButtons[row][b]->setChecked((u.TextStyles[row] >> b) & 1);

    FLoadedFontName = Utf8ToQString(u.FontName);
    fontCombo->setCurrentFont(QFont(FLoadedFontName));
    // Must be read after setCurrentFont: it records what the combo really shows, which may differ
    // from the requested name. StoreProfile compares against it to tell a choice by the user from
    // a substitution.
    FLoadedFontFamily = fontCombo->currentFont().family();
    SetSpinValue(fontSizeSpin, u.FontSize, kFontSizeMin, kFontSizeMax);

    for (int i = 0; i < 8; ++i)
        hotKeyEdits[i]->setText(Utf8ToQString(u.HotKeys[i]));
    for (int i = 0; i < 11; ++i)
        optionBoxes[i]->setChecked(u.*kFlagMembers[i]);
    SetSpinValue(spacesInTabSpin, u.SpacesInTab, kEditorSpinMin, kEditorSpinMax);
    SetSpinValue(blockIndentSpin, u.BlockIndent, kEditorSpinMin, kEditorSpinMax);
}

// All checks come before the first write, so a refused store leaves the profile as it was. With no
// profile set there is nothing to store and the dialog may close.
bool ProfileEditor::StoreProfile() {
    if (!EditedProfile)
        return true;
    // Blanks are every character up to the space, control characters included.
    if (Trim(QStringToUtf8(userNameEdit->text())).empty()) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("User name needed."));
        // The page has to come to the front before the field takes the focus, as OK can be pressed
        // from any tab.
        pages->setCurrentIndex(0);
        userNameEdit->setFocus();
        return false;
    }
    const int n = userIdSpin->value();
    // The edited profile is passed along with the number, so that keeping its own number is not
    // taken for a clash.
    if (FindOtherUserWithId(n, EditedProfile)) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("UserId is not a unique value."));
        // Puts a proposed number in place of the clashing one but still refuses to close, so the
        // user sees it and has to confirm again. The proposal may lie above the usual maximum,
        // hence SetSpinValue.
        SetSpinValue(userIdSpin, ProposeUserId(), kUserIdMin, kUserIdMax);
        pages->setCurrentIndex(0);
        userIdSpin->setFocus();
        return false;
    }

    Profile& u = *EditedProfile;
    // The trimming above only tested for an empty name; the user name is stored as typed, while
    // the real name is stored trimmed.
    u.UserName = ShortStr(QStringToUtf8(userNameEdit->text()));
    u.RealName = ShortStr(Trim(QStringToUtf8(realNameEdit->text())));
    u.UserId = n;
    for (int i = 0; i < 8; ++i)
        u.HotKeys[i] = ShortStr(QStringToUtf8(hotKeyEdits[i]->text()));
    for (int i = 0; i < 11; ++i)
        u.*kFlagMembers[i] = optionBoxes[i]->isChecked();
    u.SpacesInTab = spacesInTabSpin->value();
    u.BlockIndent = blockIndentSpin->value();
    // Turns the current item back into its template. The pointer went in as void* from a Template*
    // in FillTemplateCombo, so both places must agree on the type.
    auto templateOf = [](const QComboBox* combo) {
        return combo->currentIndex() < 0
                   ? nullptr
                   : static_cast<Template*>(combo->currentData().value<void*>());
    };
    u.NewTemplate = templateOf(newTemplateCombo);
    u.ReplyTemplate = templateOf(replyTemplateCombo);
    u.ReplyInTemplate = templateOf(replyInAreaTemplateCombo);
    u.ForwardTemplate = templateOf(forwardTemplateCombo);
    for (int i = 0; i < 11; ++i)
        u.*kColorMembers[i] = colorCombos[i]->Color();
    for (int row = 0; row < 8; ++row) {
        // Clears the three bits that have buttons and keeps the upper five, which the dialog does
        // not show. A stored 0x0D becomes 0x08 here; with B and U checked, bits 1 and 4 are added
        // and it is 0x0D again.
        uint8_t bits = u.TextStyles[row] & ~uint8_t{7};
        for (int b = 0; b < 3; ++b)
            if (styleButtons[row][b]->isChecked())
                bits |= static_cast<uint8_t>(1u << b);
        u.TextStyles[row] = bits;
    }
    // A font missing on this machine shows as the family Qt substituted; the profile keeps
    // its own name unless the user picked another font.
    const QString family = fontCombo->currentFont().family();
    if (family != FLoadedFontFamily)
        u.FontName = ShortStr(QStringToUtf8(family));
    u.FontSize = fontSizeSpin->value();
    return true;
}

// The phase runs 0, 1, 2, 3 and back to 0. No load resets it, so a dialog shown again keeps its
// last face until the next tick and goes on from there.
void ProfileEditor::FaceTick() {
    // The conversion from UCS-4 is needed because U+1F610 lies beyond 16 bits and takes two
    // QChars, while the other faces take one.
    faceLabel->setText(QString::fromUcs4(&kFaces[FFacePhase], 1));
    FFacePhase = (FFacePhase + 1) % 4;
}

// A failed store returns before the base class is reached, so the dialog stays open, the timer
// keeps running and FAnswered stays false. Any result other than Accepted closes without storing.
void ProfileEditor::done(int result) {
    if (result == Accepted && !StoreProfile())
        return;
    // Set only on a real close. When exec() returns without coming through here, the flag is still
    // false, and the loop in SelectUser uses that to stop asking.
    FAnswered = true;
    FFaceTimer.stop();
    QDialog::done(result);
}

// Reloading on each show drops edits left from an earlier cancelled session, which matters because
// the shared dialog is used again and again.
void ProfileEditor::showEvent(QShowEvent* event) {
    FAnswered = false;
    LoadProfile();
    QDialog::showEvent(event);
}

// Stops the animation also when the dialog is hidden without passing through done(). Stopping a
// stopped timer does nothing.
void ProfileEditor::hideEvent(QHideEvent* event) {
    FFaceTimer.stop();
    QDialog::hideEvent(event);
}

// The new profile belongs to the local pointer while it is edited and moves into Users only after
// OK. On any other result it is destroyed on return and Users has not been touched.
Profile* AddUserProfile(ProfileEditor& editor) {
    auto user = std::make_unique<Profile>();
    // The number has to be set before exec(), since showing the dialog copies the profile into the
    // controls.
    user->UserId = ProposeUserId();
    editor.EditedProfile = user.get();
    editor.setWindowTitle(QStringLiteral("Add New User"));
    const int result = editor.exec();
    // Cleared before either return: after a cancel the profile is destroyed, and a shared dialog
    // would otherwise keep a dangling pointer.
    editor.EditedProfile = nullptr;
    if (result != QDialog::Accepted)
        return nullptr;
    // Taken before the move, which leaves `user` empty. The address stays the same, because only
    // the ownership moves.
    Profile* added = user.get();
    Users.push_back(std::move(user));
    return added;
}

Profile* AddUserProfile(QWidget* parent) {
    if (SharedProfileEditor)
        return AddUserProfile(*SharedProfileEditor);
    ProfileEditor editor(parent);
    return AddUserProfile(editor);
}

// `user` must stay alive until exec() returns. The result says that OK was accepted and the values
// were written, even if they equal the old ones.
bool EditUserProfile(QWidget* parent, Profile* user) {
    // Declared at function level so that a temporary dialog outlives the reference `editor` taken
    // from it.
    std::unique_ptr<ProfileEditor> own;
    if (!SharedProfileEditor)
        own = std::make_unique<ProfileEditor>(parent);
    ProfileEditor& editor = SharedProfileEditor ? *SharedProfileEditor : *own;
    editor.EditedProfile = user;
    editor.setWindowTitle(QStringLiteral("Edit User"));
    const int result = editor.exec();
    editor.EditedProfile = nullptr;
    return result == QDialog::Accepted;
}
