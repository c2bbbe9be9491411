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

AttributesDialog* MessageAttr = nullptr;

namespace {

struct AttrBoxDef {
    const char* Name;
    const char* Caption;
    uint16_t Bit;
};

// Indexed by AttributesDialog::AttrBox.
constexpr AttrBoxDef kAttrBoxes[AttributesDialog::AttrBoxCount] = {
    {"CBCrash", "Crash", kAttrCrash},
    {"CBHold", "Hold", kAttrHold},
    {"CBFAttach", "File attach", kAttrFileAttached},
    {"CBRetR", "Return receipt", kAttrReceiptReq},
    {"CBPrivate", "Private", kAttrPrivate},
    {"CBKS", "Kill sent", kAttrKillSent},
    {"CBReqF", "Request File", kAttrFileRequest},
    {"CBUptF", "Update file", kAttrFileUpdateReq},
    {"CBRec", "Received", kAttrReceived},
    {"CBSent", "Sent", kAttrSent},
    {"CBLocal", "Local", kAttrLocal},
    {"CBScanned", "Scanned", kAttrScanned},
    {"CBOrphan", "Orphan", kAttrOrphan},
    {"CBTransit", "Transit", kAttrInTransit},
    {"CBAudR", "Audit request", kAttrAuditReq},
    {"CBConfR", "Conf. receipt", kAttrIsReceipt},
};

struct FlagBoxDef {
    const char* Name;
    const char* Caption;
    KludgeFlag Flag;
};

// Indexed by AttributesDialog::FlagBox.
constexpr FlagBoxDef kFlagBoxes[AttributesDialog::FlagBoxCount] = {
    {"CBLOC", "LOC: Locked message", kFlagLOK},
    {"CBDIR", "DIR: Direct to destination", kFlagDIR},
    {"CBIMM", "IMM: Immediate delivery", kFlagIMM},
    {"CBZON", "ZON: Route through zonegate", kFlagZON},
    {"CBHUB", "HUB: Route through hub/host", kFlagHUB},
    {"CBKFS", "KFS: Kill sent file", kFlagKFS},
    {"CBTFS", "TFS: Truncate sent file", kFlagTFS},
    {"CBCFM", "CFM: Return read receipt", kFlagCFM},
    {"CBRRQ", "RRQ: Return unpack receipt", kFlagRRQ},
    {"CBAS", "A/S: Archive when sent", kFlagAS},
};

QString Q(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

AttributesDialog::AttributesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(Q("MessageAttr"));
    setWindowTitle(Q("Message Attributes"));
    // Dialog frame without title-bar buttons other than close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* outer = new QHBoxLayout(this);
    auto* groups = new QVBoxLayout;

    auto* attrGroup = new ShadowGroupBox(Q(" Atttibutes: "), this);
    attrGroup->setObjectName(Q("AttrGroup"));
    attrGroup->SetShadowPos(spRightBottom);
    auto* attrGrid = new QGridLayout(attrGroup);
    for (int i = 0; i < AttrBoxCount; ++i) {
        auto* box = new QCheckBox(Q(kAttrBoxes[i].Caption), attrGroup);
        box->setObjectName(Q(kAttrBoxes[i].Name));
        attrGrid->addWidget(box, i % 8, i / 8);
        FAttrBoxes[static_cast<size_t>(i)] = box;
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool checked) { AttrBoxChanged(static_cast<AttrBoxId>(i), checked); });
    }
    groups->addWidget(attrGroup);

    auto* flagGroup = new ShadowGroupBox(Q(" Kludge flags: "), this);
    flagGroup->setObjectName(Q("FlagGroup"));
    flagGroup->SetShadowPos(spRightBottom);
    auto* flagGrid = new QGridLayout(flagGroup);
    for (int i = 0; i < FlagBoxCount; ++i) {
        auto* box = new QCheckBox(Q(kFlagBoxes[i].Caption), flagGroup);
        box->setObjectName(Q(kFlagBoxes[i].Name));
        flagGrid->addWidget(box, i % 5, i / 5);
        FFlagBoxes[static_cast<size_t>(i)] = box;
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool checked) { FlagBoxChanged(static_cast<FlagBoxId>(i), checked); });
    }
    groups->addWidget(flagGroup);
    outer->addLayout(groups);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(Q("OK"), this);
    ok->setObjectName(Q("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Q("Cancel"), this);
    cancel->setObjectName(Q("CancelBtn"));
    ResetBB = new QPushButton(Q("Reset"), this);
    ResetBB->setObjectName(Q("ResetBB"));
    ResetBB->setAutoDefault(false);
    DefaultBB = new QPushButton(Q("Default"), this);
    DefaultBB->setObjectName(Q("DefaultBB"));
    DefaultBB->setAutoDefault(false);
    for (QPushButton* b : {ok, cancel, ResetBB, DefaultBB})
        buttons->addWidget(b);
    buttons->addStretch();
    outer->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ResetBB, &QPushButton::clicked, this, &AttributesDialog::ResetBBClick);
    connect(DefaultBB, &QPushButton::clicked, this, &AttributesDialog::DefaultBBClick);
}

AttributesDialog::~AttributesDialog() {
    if (MessageAttr == this)
        MessageAttr = nullptr;
}

// A file-kill or file-truncate flag implies a file attach, a file attach a local message;
// "Sent" and "Scanned" go together. Each rule runs on a real change only (toggled), so a
// box set to the state it already has starts nothing.
void AttributesDialog::AttrBoxChanged(AttrBoxId box, bool checked) {
    switch (box) {
    case CBFAttach:
        if (checked) {
            FAttrBoxes[CBLocal]->setChecked(true);
        } else {
            FFlagBoxes[CBKFS]->setChecked(false);
            FFlagBoxes[CBTFS]->setChecked(false);
        }
        break;
    case CBLocal:
        if (!checked)
            FAttrBoxes[CBFAttach]->setChecked(false);
        break;
    case CBSent:
        FAttrBoxes[CBScanned]->setChecked(checked);
        break;
    default:
        break;
    }
}

void AttributesDialog::FlagBoxChanged(FlagBoxId box, bool checked) {
    if (!checked || (box != CBKFS && box != CBTFS))
        return;
    FFlagBoxes[box == CBKFS ? CBTFS : CBKFS]->setChecked(false);
    FAttrBoxes[CBFAttach]->setChecked(true);
}

void AttributesDialog::SetAttrBoxes(unsigned attr) {
    for (int i = 0; i < AttrBoxCount; ++i)
        FAttrBoxes[static_cast<size_t>(i)]->setChecked((attr & kAttrBoxes[i].Bit) != 0);
}

void AttributesDialog::UncheckFlagBoxes() {
    for (QCheckBox* box : FFlagBoxes)
        box->setChecked(false);
}

void AttributesDialog::FormActivate() {
    if (!Message)
        return;
    SetAttrBoxes(Message->Attr);
    UncheckFlagBoxes();
    for (KludgeFlag flag : ReadKludgeFlags(Message->Kludges))
        for (int i = 0; i < FlagBoxCount; ++i)
            if (kFlagBoxes[i].Flag == flag)
                FFlagBoxes[static_cast<size_t>(i)]->setChecked(true);
}

void AttributesDialog::OKClick() {
    if (!Message)
        return;
    uint16_t attr = 0;
    for (int i = 0; i < AttrBoxCount; ++i)
        if (FAttrBoxes[static_cast<size_t>(i)]->isChecked())
            attr |= kAttrBoxes[i].Bit;
    unsigned flags = 0;
    for (int i = 0; i < FlagBoxCount; ++i)
        if (FFlagBoxes[static_cast<size_t>(i)]->isChecked())
            flags |= kFlagBoxes[i].Flag;
    Message->Attr = attr;
    WriteKludgeFlags(Message->Kludges, flags);
}

void AttributesDialog::ResetBBClick() {
    for (QCheckBox* box : FAttrBoxes)
        box->setChecked(false);
    UncheckFlagBoxes();
}

void AttributesDialog::DefaultBBClick() {
    // A message outside any area has the defaults of a message made without one: none.
    unsigned attr = 0;
    if (Message && Message->Base && Message->Base->Echo)
        attr = Message->Base->Echo->DefaultAttr;
    SetAttrBoxes(attr);
    UncheckFlagBoxes();
}

void AttributesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CenterOnScreen(this);
    FormActivate();
}

void AttributesDialog::done(int result) {
    if (result == QDialog::Accepted)
        OKClick();
    QDialog::done(result);
}

bool EditMessageAttributes(QWidget* parent, Message& msg) {
    if (MessageAttr) {
        MessageAttr->Message = &msg;
        const bool ok = MessageAttr->exec() == QDialog::Accepted;
        MessageAttr->Message = nullptr;
        return ok;
    }
    AttributesDialog dialog(parent);
    dialog.Message = &msg;
    return dialog.exec() == QDialog::Accepted;
}
