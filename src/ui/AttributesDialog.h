// The message attributes dialog: the attribute bits of the message being composed and the
// flags of its FLAGS kludge.
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QPushButton;
class Message;

/// Caption "Message Attributes". Set Message, then exec(): OK writes Attr and the FLAGS line
/// of Message, Cancel changes nothing. The one instance lives for the whole run and keeps
/// the states of its boxes between uses; the linked-box rules run on every real change of a
/// box, by the user or by the dialog itself.
class AttributesDialog : public QDialog {
    Q_OBJECT
public:
    /// The boxes of the " Attributes: " group, in the order the dialog sets them.
    enum AttrBoxId {
        CrashBox,
        HoldBox,
        FileAttachBox,
        ReturnReceiptBox,
        PrivateBox,
        KillSentBox,
        FileRequestBox,
        UpdateFileBox,
        ReceivedBox,
        SentBox,
        LocalBox,
        ScannedBox,
        OrphanBox,
        TransitBox,
        AuditRequestBox,
        ConfirmReceiptBox,
        AttrBoxCount
    };
    /// The boxes of the " Kludge flags: " group, in the order the dialog unchecks them.
    enum FlagBoxId {
        LockedBox,
        DirectBox,
        ImmediateBox,
        ZonegateBox,
        HubRouteBox,
        KillFileBox,
        TruncateFileBox,
        ReadReceiptBox,
        UnpackReceiptBox,
        ArchiveSentBox,
        FlagBoxCount
    };

    explicit AttributesDialog(QWidget* parent = nullptr);
    ~AttributesDialog() override;

    /// The message whose attributes are edited; not owned. Set before each showing.
    ::Message* Message = nullptr;

    /// Sets the boxes from Message: its Attr, then its first FLAGS line.
    void LoadFromMessage();
    /// Writes the checked boxes into Message: Attr and the FLAGS line.
    void StoreIntoMessage();
    /// Unchecks all 26 boxes.
    void ResetClick();
    /// The attribute boxes from the DefaultAttr of Message's area, the flag boxes unchecked.
    void DefaultClick();

    QCheckBox* AttrBox(AttrBoxId box) const { return attrBoxes[box]; }
    QCheckBox* FlagBox(FlagBoxId box) const { return flagBoxes[box]; }

    /// Closing with Accepted writes into Message first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetAttrBoxes(unsigned attr);
    void UncheckFlagBoxes();
    void AttrBoxChanged(AttrBoxId box, bool checked);
    void FlagBoxChanged(FlagBoxId box, bool checked);

    std::array<QCheckBox*, AttrBoxCount> attrBoxes{};
    std::array<QCheckBox*, FlagBoxCount> flagBoxes{};
    QPushButton* resetButton = nullptr;
    QPushButton* defaultButton = nullptr;
};

/// The program's one instance, created by the program entry; null until then.
extern AttributesDialog* SharedAttributesDialog;

/// Shows the dialog modally for `msg` (SharedAttributesDialog, or a temporary dialog when it does
/// not exist). True when it was closed with OK.
bool EditMessageAttributes(QWidget* parent, Message& msg);
