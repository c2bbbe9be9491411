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
    /// The boxes of the " Atttibutes: " group, in the order the dialog sets them.
    enum AttrBoxId {
        CBCrash,
        CBHold,
        CBFAttach,
        CBRetR,
        CBPrivate,
        CBKS,
        CBReqF,
        CBUptF,
        CBRec,
        CBSent,
        CBLocal,
        CBScanned,
        CBOrphan,
        CBTransit,
        CBAudR,
        CBConfR,
        AttrBoxCount
    };
    /// The boxes of the " Kludge flags: " group, in the order the dialog unchecks them.
    enum FlagBoxId {
        CBLOC,
        CBDIR,
        CBIMM,
        CBZON,
        CBHUB,
        CBKFS,
        CBTFS,
        CBCFM,
        CBRRQ,
        CBAS,
        FlagBoxCount
    };

    explicit AttributesDialog(QWidget* parent = nullptr);
    ~AttributesDialog() override;

    /// The message whose attributes are edited; not owned. Set before each showing.
    ::Message* Message = nullptr;

    /// Sets the boxes from Message: its Attr, then its first FLAGS line.
    void FormActivate();
    /// Writes the checked boxes into Message: Attr and the FLAGS line.
    void OKClick();
    /// Unchecks all 26 boxes.
    void ResetBBClick();
    /// The attribute boxes from the DefaultAttr of Message's area, the flag boxes unchecked.
    void DefaultBBClick();

    QCheckBox* AttrBox(AttrBoxId box) const { return FAttrBoxes[box]; }
    QCheckBox* FlagBox(FlagBoxId box) const { return FFlagBoxes[box]; }

    /// Closing with Accepted writes into Message first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetAttrBoxes(unsigned attr);
    void UncheckFlagBoxes();
    void AttrBoxChanged(AttrBoxId box, bool checked);
    void FlagBoxChanged(FlagBoxId box, bool checked);

    std::array<QCheckBox*, AttrBoxCount> FAttrBoxes{};
    std::array<QCheckBox*, FlagBoxCount> FFlagBoxes{};
    QPushButton* ResetBB = nullptr;
    QPushButton* DefaultBB = nullptr;
};

/// The program's one instance, created by the program entry; null until then.
extern AttributesDialog* MessageAttr;

/// Shows the dialog modally for `msg` (MessageAttr, or a temporary dialog when it does not
/// exist). True when it was closed with OK.
bool EditMessageAttributes(QWidget* parent, Message& msg);
