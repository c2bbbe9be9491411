// The message attributes dialog.
#include "ui/AttributesDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "compose/KludgeFlags.h"
#include "config/Config.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "ui/ShadowGroupBox.h"

// Edits a message's attribute word and kludge flags through two groups of check boxes, each box
// tied to its bit or flag by a table row. Showing the dialog loads the boxes from Message, and
// accepting it writes them back through done(). The toggled signals run the linking rules even
// when code sets the boxes, so the order in which boxes are set shapes the result.
// EditMessageAttributes wraps the sequence of setting Message, running the dialog and reporting
// the outcome.
AttributesDialog* SharedAttributesDialog = nullptr;

namespace {

// Name becomes the widget's object name and Bit is the mask tested on load and set on store. The
// table is sized by the enum, so a missing row would still compile and leave null texts and a zero
// Bit.
struct AttrBoxDef {
    const char* Name;
    const char* Caption;
    uint16_t Bit;
};

// Indexed by AttributesDialog::AttrBox.
constexpr AttrBoxDef kAttrBoxes[AttributesDialog::AttrBoxCount] = {
    {"crashBox", "Crash", kAttrCrash},
    {"holdBox", "Hold", kAttrHold},
    {"fileAttachBox", "File attach", kAttrFileAttached},
    {"returnReceiptBox", "Return receipt", kAttrReceiptReq},
    {"privateBox", "Private", kAttrPrivate},
    {"killSentBox", "Kill sent", kAttrKillSent},
    {"fileRequestBox", "Request File", kAttrFileRequest},
    {"updateFileBox", "Update file", kAttrFileUpdateReq},
    {"receivedBox", "Received", kAttrReceived},
    {"sentBox", "Sent", kAttrSent},
    {"localBox", "Local", kAttrLocal},
    {"scannedBox", "Scanned", kAttrScanned},
    {"orphanBox", "Orphan", kAttrOrphan},
    {"transitBox", "Transit", kAttrInTransit},
    {"auditRequestBox", "Audit request", kAttrAuditReq},
    {"confirmReceiptBox", "Conf. receipt", kAttrIsReceipt},
};

struct FlagBoxDef {
    const char* Name;
    const char* Caption;
    KludgeFlag Flag;
};

// Indexed by AttributesDialog::FlagBox.
constexpr FlagBoxDef kFlagBoxes[AttributesDialog::FlagBoxCount] = {
    {"lockedBox", "LOC: Locked message", kFlagLOK},
    {"directBox", "DIR: Direct to destination", kFlagDIR},
    {"immediateBox", "IMM: Immediate delivery", kFlagIMM},
    {"zonegateBox", "ZON: Route through zonegate", kFlagZON},
    {"hubRouteBox", "HUB: Route through hub/host", kFlagHUB},
    {"killFileBox", "KFS: Kill sent file", kFlagKFS},
    {"truncateFileBox", "TFS: Truncate sent file", kFlagTFS},
    {"readReceiptBox", "CFM: Return read receipt", kFlagCFM},
    {"unpackReceiptBox", "RRQ: Return unpack receipt", kFlagRRQ},
    {"archiveSentBox", "A/S: Archive when sent", kFlagAS},
};

QString Q(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

AttributesDialog::AttributesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(Q("AttributesDialog"));
    setWindowTitle(Q("Message Attributes"));
    // Dialog frame without title-bar buttons other than close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* outer = new QHBoxLayout(this);
    auto* groups = new QVBoxLayout;

    auto* attrGroup = new ShadowGroupBox(Q(" Attributes: "), this);
    attrGroup->setObjectName(Q("attributesGroup"));
    attrGroup->SetShadowPos(ShadowPosition::RightBottom);
    auto* attrGrid = new QGridLayout(attrGroup);
    for (int i = 0; i < AttrBoxCount; ++i) {
        auto* box = new QCheckBox(Q(kAttrBoxes[i].Caption), attrGroup);
        box->setObjectName(Q(kAttrBoxes[i].Name));
        // Fills column by column, eight rows each: index 10 (LocalBox) lands in row 2 of column 1.
        attrGrid->addWidget(box, i % 8, i / 8);
        attrBoxes[static_cast<size_t>(i)] = box;
        // The index is captured by value because the loop variable is gone by the time the signal
        // fires.
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool checked) { AttrBoxChanged(static_cast<AttrBoxId>(i), checked); });
    }
    groups->addWidget(attrGroup);

    auto* flagGroup = new ShadowGroupBox(Q(" Kludge flags: "), this);
    flagGroup->setObjectName(Q("kludgeFlagsGroup"));
    flagGroup->SetShadowPos(ShadowPosition::RightBottom);
    auto* flagGrid = new QGridLayout(flagGroup);
    for (int i = 0; i < FlagBoxCount; ++i) {
        auto* box = new QCheckBox(Q(kFlagBoxes[i].Caption), flagGroup);
        box->setObjectName(Q(kFlagBoxes[i].Name));
        flagGrid->addWidget(box, i % 5, i / 5);
        flagBoxes[static_cast<size_t>(i)] = box;
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool checked) { FlagBoxChanged(static_cast<FlagBoxId>(i), checked); });
    }
    groups->addWidget(flagGroup);
    outer->addLayout(groups);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(Q("OK"), this);
    ok->setObjectName(Q("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q("Cancel"), this);
    cancel->setObjectName(Q("cancelButton"));
    resetButton = new QPushButton(Q("Reset"), this);
    resetButton->setObjectName(Q("resetButton"));
    // Without auto-default, Enter pressed while this button has the focus goes to the default OK
    // button; Space still presses Reset.
    resetButton->setAutoDefault(false);
    defaultButton = new QPushButton(Q("Default"), this);
    defaultButton->setObjectName(Q("defaultButton"));
    defaultButton->setAutoDefault(false);
    for (QPushButton* b : {ok, cancel, resetButton, defaultButton})
        buttons->addWidget(b);
    buttons->addStretch();
    outer->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(resetButton, &QPushButton::clicked, this, &AttributesDialog::ResetClick);
    connect(defaultButton, &QPushButton::clicked, this, &AttributesDialog::DefaultClick);
}

AttributesDialog::~AttributesDialog() {
    // A temporary dialog from EditMessageAttributes also passes here, so the pointer is cleared
    // only by the instance it refers to. Later calls then fall back to a temporary dialog.
    if (SharedAttributesDialog == this)
        SharedAttributesDialog = nullptr;
}

// A file-kill or file-truncate flag implies a file attach, a file attach a local message;
// "Sent" and "Scanned" go together. Each rule runs on a real change only (toggled), so a
// box set to the state it already has starts nothing.
void AttributesDialog::AttrBoxChanged(AttrBoxId box, bool checked) {
    switch (box) {
    case FileAttachBox:
        if (checked) {
            attrBoxes[LocalBox]->setChecked(true);
        } else {
            // Unchecking a flag box starts no further rule, so the chain ends here. Unchecking
            // Local with "Kill sent file" on clears File attach, which in turn clears the flag.
            flagBoxes[KillFileBox]->setChecked(false);
            flagBoxes[TruncateFileBox]->setChecked(false);
        }
        break;
    case LocalBox:
        if (!checked)
            attrBoxes[FileAttachBox]->setChecked(false);
        break;
    case SentBox:
        // The link runs one way: toggling Scanned by itself falls to the default case and leaves
        // Sent alone.
        attrBoxes[ScannedBox]->setChecked(checked);
        break;
    default:
        break;
    }
}

void AttributesDialog::FlagBoxChanged(FlagBoxId box, bool checked) {
    if (!checked || (box != KillFileBox && box != TruncateFileBox))
        return;
    // The two flags exclude each other. Unchecking the other one re-enters this method with
    // checked false and returns at once, so there is no loop; checking File attach next also
    // checks Local through AttrBoxChanged.
    flagBoxes[box == KillFileBox ? TruncateFileBox : KillFileBox]->setChecked(false);
    attrBoxes[FileAttachBox]->setChecked(true);
}

// Boxes are set in enum order, so a later box overrides what an earlier one triggered. With Sent
// set and Scanned clear in attr, index 9 checks both, then index 11 unchecks Scanned again.
void AttributesDialog::SetAttrBoxes(unsigned attr) {
    for (int i = 0; i < AttrBoxCount; ++i)
        attrBoxes[static_cast<size_t>(i)]->setChecked((attr & kAttrBoxes[i].Bit) != 0);
}

void AttributesDialog::UncheckFlagBoxes() {
    for (QCheckBox* box : flagBoxes)
        box->setChecked(false);
}

// Attributes go first: clearing File attach after the flags were set would uncheck the kill and
// truncate boxes. The flags may then change attribute boxes, as a kill flag on a message without
// the file-attach bit shows File attach and Local checked. If both the kill and truncate flags are
// present, the one read last stays.
void AttributesDialog::LoadFromMessage() {
    if (!Message)
        return;
    SetAttrBoxes(Message->Attr);
    UncheckFlagBoxes();
    for (KludgeFlag flag : ReadKludgeFlags(Message->Kludges))
        for (int i = 0; i < FlagBoxCount; ++i)
            if (kFlagBoxes[i].Flag == flag)
                flagBoxes[static_cast<size_t>(i)]->setChecked(true);
}

// Attr is rebuilt from zero, so a bit that has no box in the table is dropped.
void AttributesDialog::StoreIntoMessage() {
    if (!Message)
        return;
    uint16_t attr = 0;
    for (int i = 0; i < AttrBoxCount; ++i)
        if (attrBoxes[static_cast<size_t>(i)]->isChecked())
            attr |= kAttrBoxes[i].Bit;
    unsigned flags = 0;
    for (int i = 0; i < FlagBoxCount; ++i)
        if (flagBoxes[static_cast<size_t>(i)]->isChecked())
            flags |= kFlagBoxes[i].Flag;
    Message->Attr = attr;
    WriteKludgeFlags(Message->Kludges, flags);
}

// Works on the boxes alone; the message keeps its values until OK. Unchecking can trigger only
// more unchecking, so the order does not matter here.
void AttributesDialog::ResetClick() {
    for (QCheckBox* box : attrBoxes)
        box->setChecked(false);
    UncheckFlagBoxes();
}

void AttributesDialog::DefaultClick() {
    // A message outside any area has the defaults of a message made without one: none.
    unsigned attr = 0;
    if (Message && Message->Base && Message->Base->Echo)
        attr = Message->Base->Echo->DefaultAttr;
    SetAttrBoxes(attr);
    UncheckFlagBoxes();
}

void AttributesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. Loading again then would discard the user's unsaved changes.
    if (event->spontaneous())
        return;
    CenterOnScreen(this);
    LoadFromMessage();
}

void AttributesDialog::done(int result) {
    // accept() and reject() both end here. Storing before the base call means that handlers of the
    // dialog's accepted and finished signals already see the updated message.
    if (result == QDialog::Accepted)
        StoreIntoMessage();
    QDialog::done(result);
}

// msg must stay alive while exec() runs its event loop. With the shared dialog, parent is not
// used.
bool EditMessageAttributes(QWidget* parent, Message& msg) {
    if (SharedAttributesDialog) {
        SharedAttributesDialog->Message = &msg;
        const bool ok = SharedAttributesDialog->exec() == QDialog::Accepted;
        // The shared dialog outlives this call, so it must not keep a pointer to the caller's
        // message. The temporary one below is destroyed on return and needs no reset.
        SharedAttributesDialog->Message = nullptr;
        return ok;
    }
    AttributesDialog dialog(parent);
    dialog.Message = &msg;
    return dialog.exec() == QDialog::Accepted;
}
