// The file attach dialog.
#include "ui/FileAttachDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <memory>

#include "compose/ComposerRules.h"
#include "compose/KludgeFlags.h"
#include "config/AreaBase.h"
#include "config/Config.h"
#include "model/Errors.h"
#include "model/Message.h"
#include "model/MessageBase.h"
#include "ui/QtText.h"
#include "ui/ShadowGroupBox.h"
#include "ui/SmallWidgets.h"

namespace {

const QString kOriginError = QStringLiteral("Origin address not valid !!!");
const QString kDestinationError = QStringLiteral("Destination address not valid !!!");

// The file chooser embedded in the dialog: its "&Ok" first hands the chosen files over and
// stays open when they were not sent.
class AttachFileChooser : public QFileDialog {
public:
    // Hosts Qt's file dialog as an ordinary child widget. FSend is called from done() with the
    // selected paths, and its answer decides whether the chooser may close.
    AttachFileChooser(QWidget* parent, std::function<bool(const QStringList&)> send)
        : QFileDialog(parent), FSend(std::move(send)) {
        // A file dialog is a window of its own by default; the plain widget flag lets the layout
        // of filesGroup place it inside the form.
        setWindowFlags(Qt::Widget);
        // A native dialog cannot sit in a layout, so Qt's own widget version is required here.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFiles);
        setAcceptMode(QFileDialog::AcceptOpen);
        setLabelText(QFileDialog::Accept, QStringLiteral("&Ok"));
        setLabelText(QFileDialog::Reject, QStringLiteral("Cancel"));
        setSizeGripEnabled(false);
    }

    // The veto works by not calling the base: without QFileDialog::done() the chooser stays
    // visible and accepted() is not emitted, so the outer dialog, which listens to that signal,
    // stays open too. Cancel arrives with another result, skips FSend through the && and closes at
    // once.
    void done(int result) override {
        if (result == Accepted && !FSend(selectedFiles()))
            return;
        QFileDialog::done(result);
    }

private:
    std::function<bool(const QStringList&)> FSend;
};

ShadowLabel* Label(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(QString::fromLatin1(text), parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

// Item 0 starts selected, so SendFiles finds a valid choice. The order of `items` has to match the
// SentFileAction and Routing enums, because the index is compared with them.
ShadowRadioGroup* RadioGroup(const char* caption, const char* name, const QStringList& items,
                             QWidget* parent) {
    auto* group = new ShadowRadioGroup(parent);
    group->setTitle(QString::fromLatin1(caption));
    group->setObjectName(QString::fromLatin1(name));
    group->SetShadowPos(ShadowPosition::RightBottom);
    group->SetItems(items);
    group->SetItemIndex(0);
    return group;
}

QCheckBox* Check(const char* caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// An address typed or chosen, or false when it cannot be read or is unknown.
bool ReadAddress(const QString& text, FtnAddr& addr) {
    // A text that cannot be parsed ends in an exception, while one that parses may still lack a
    // known zone. Both come back as false, so SendFiles needs one check per address. Surrounding
    // blanks are dropped first.
    try {
        addr = StrToAddr(QStringToUtf8(text.trimmed()));
    } catch (const EConvertError&) {
        return false;
    }
    return addr.zone != UnknownZone;
}

} // namespace

const char* const FileAttachDialog::kRecipientName = "SysOp";

FileAttachDialog::FileAttachDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fileAttachDialog"));
    setWindowTitle(QStringLiteral("File Attach"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    originCombo = new QComboBox(this);
    originCombo->setObjectName(QStringLiteral("originCombo"));
    originCombo->setEditable(false);
    destinationEdit = new QLineEdit(this);
    destinationEdit->setObjectName(QStringLiteral("destinationEdit"));
    destinationButton = new QToolButton(this);
    destinationButton->setObjectName(QStringLiteral("destinationButton"));
    destinationButton->setText(QStringLiteral("..."));

    ShadowGroupBox* filesGroup = new ShadowGroupBox(QStringLiteral(" Files to send: "), this);
    filesGroup->setObjectName(QStringLiteral("filesGroup"));
    filesGroup->SetShadowPos(ShadowPosition::RightBottom);
    // The callback holds a bare `this`. The chooser belongs to filesGroup and that group to the
    // dialog, so the chooser is destroyed together with the object it calls.
    fileChooser = new AttachFileChooser(
        filesGroup, [this](const QStringList& files) { return SendFiles(files); });
    fileChooser->setObjectName(QStringLiteral("fileChooser"));
    (new QVBoxLayout(filesGroup))->addWidget(fileChooser);

    sentFileGroup = RadioGroup(
        " Attributes ", "sentFileGroup",
        {QStringLiteral("Normal"), QStringLiteral("Truncate/Sent"), QStringLiteral("Kill/Sent")},
        this);
    ShadowGroupBox* flagsGroup = new ShadowGroupBox(QStringLiteral(" Flags "), this);
    flagsGroup->setObjectName(QStringLiteral("flagsGroup"));
    flagsGroup->SetShadowPos(ShadowPosition::RightBottom);
    immediateCheck = Check("Immediate", "immediateCheck", flagsGroup);
    crashCheck = Check("Crash", "crashCheck", flagsGroup);
    holdCheck = Check("Hold", "holdCheck", flagsGroup);
    auto* flagsBox = new QVBoxLayout(flagsGroup);
    flagsBox->addWidget(immediateCheck);
    flagsBox->addWidget(crashCheck);
    flagsBox->addWidget(holdCheck);
    routingGroup = RadioGroup(" Routing ", "routingGroup",
                              {QStringLiteral("Direct"), QStringLiteral("Transit")}, this);

    auto* addresses = new QGridLayout;
    addresses->addWidget(Label("Origin address:", this), 0, 0);
    addresses->addWidget(originCombo, 1, 0);
    addresses->addWidget(Label("Destination address:", this), 0, 1, 1, 2);
    addresses->addWidget(destinationEdit, 1, 1);
    addresses->addWidget(destinationButton, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(sentFileGroup);
    options->addWidget(flagsGroup);
    options->addWidget(routingGroup);
    options->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(filesGroup, 1);
    body->addLayout(options);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(addresses);
    layout->addLayout(body, 1);

    // The end of the chooser becomes the end of the dialog. When accepted() is emitted SendFiles
    // has already returned true, so accept() has nothing left to do but close.
    connect(fileChooser, &QFileDialog::accepted, this, &QDialog::accept);
    connect(fileChooser, &QFileDialog::rejected, this, &QDialog::reject);
}

void FileAttachDialog::FillOrigins() {
    originCombo->clear();
    for (const auto& aka : Akas)
        originCombo->addItem(Utf8ToQString(AddrToStr(*aka)));
    // Without any aka the index is -1, which SendFiles reports as an origin that is not valid.
    originCombo->setCurrentIndex(originCombo->count() > 0 ? 0 : -1);
}

// Checks both addresses and the outbound area before it touches the store. The return value goes
// back through the chooser's done(): true closes the form, false leaves it open with the choices
// as they were.
bool FileAttachDialog::SendFiles(const QStringList& files) {
    FtnAddr origin;
    if (originCombo->currentIndex() < 0 || !ReadAddress(originCombo->currentText(), origin)) {
        QMessageBox::critical(this, windowTitle(), kOriginError);
        return false;
    }
    FtnAddr destination;
    if (!ReadAddress(destinationEdit->text(), destination)) {
        QMessageBox::critical(this, windowTitle(), kDestinationError);
        return false;
    }
    if (!NetmailOut)
        return false;

    // The options travel two ways: `flags` goes into the FLAGS kludge line, `attr` into the
    // attribute bits of the message. Immediate, Direct and Kill/Sent together give kFlagIMM,
    // kFlagDIR and kFlagKFS; Crash with Transit gives kAttrCrash and kAttrInTransit.
    unsigned flags = 0;
    if (immediateCheck->isChecked())
        flags |= kFlagIMM;
    if (routingGroup->ItemIndex() == kRouteDirect)
        flags |= kFlagDIR;
    if (sentFileGroup->ItemIndex() == kTruncateSentFile)
        flags |= kFlagTFS;
    else if (sentFileGroup->ItemIndex() == kKillSentFile)
        flags |= kFlagKFS;
    // The file-attached bit is the fixed part. Crash and Hold are independent boxes and may both
    // be set, whereas kAttrInTransit and kFlagDIR come from one radio group and exclude each
    // other.
    uint16_t attr = kAttrFileAttached;
    if (crashCheck->isChecked())
        attr |= kAttrCrash;
    if (holdCheck->isChecked())
        attr |= kAttrHold;
    if (routingGroup->ItemIndex() == kRouteTransit)
        attr |= kAttrInTransit;

    // Sender, recipient and addresses are the same for the whole selection, so they are filled
    // once and the loop changes only Subject.
    ComposerFields fields;
    fields.FromName = CurrentUser ? CurrentUser->UserName : std::string();
    fields.FromAddr = AddrToStr(origin);
    fields.ToName = kRecipientName;
    fields.ToAddr = AddrToStr(destination);
    // Each message is saved before the next one is begun. If the third of three files throws, two
    // messages are stored, the error text is shown and the dialog stays open.
    try {
        for (const QString& file : files) {
            MessageBase* base = GetBase(*NetmailOut);
            if (!base)
                return false;
            base->Rescan();
            std::unique_ptr<Message> msg = base->NewMessage();
            // Added with |= so that attribute bits the new message already carries are kept.
            msg->Attr |= attr;
            // The FLAGS line leads the kludges, as the composer writes it.
            WriteKludgeFlags(msg->Kludges, flags);
            fields.Subject = QStringToUtf8(file);
            StoreFields(*msg, fields, true);
            SaveNewMessage(std::move(msg));
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void FileAttachDialog::showEvent(QShowEvent* event) {
    // Akas can change between two showings, so the origins are read again. The destination and the
    // option boxes are left alone here, which is how they keep their last state.
    FillOrigins();
    // The chooser hides itself when it closes; each showing runs it afresh.
    fileChooser->setVisible(true);
    QDialog::showEvent(event);
}
