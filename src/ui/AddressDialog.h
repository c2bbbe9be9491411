// The address form: one of the operator's own FTN addresses, field by field.
#pragma once

#include <QDialog>
#include <QStringList>

#include "model/FtnAddr.h"

class QComboBox;
class QLineEdit;

/// The caller sets EditedAddr and the caption ("Add New Address" or "Edit Address"), then
/// exec(). Every showing fills the fields from EditedAddr. OK stores zone, net, node and
/// point in this order and then the domain; a field that is empty or not a number shows
/// "Error" and keeps the dialog open (the fields stored before it stay stored). exec()
/// returns Accepted exactly when every field was written back; Cancel stores nothing.
class AddressDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddressDialog(QWidget* parent = nullptr);

    /// The address shown and edited; not owned.
    FtnAddr* EditedAddr = nullptr;

    /// Fills the fields from EditedAddr (what a showing does).
    void FormActivate();
    /// The OK path: stores the fields; false (stay open, after "Error") when one does not
    /// convert.
    bool FormCloseQuery();

    /// The domains offered in the domain list; they last as long as the program runs.
    static QStringList& DomainHistory();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* zoneEdit = nullptr;
    QLineEdit* netEdit = nullptr;
    QLineEdit* nodeEdit = nullptr;
    QLineEdit* pointEdit = nullptr;
    QComboBox* domainCombo = nullptr;
};

/// Edits `addr` in a modal address form with this caption; true when OK wrote it back.
bool EditAddress(FtnAddr& addr, const QString& caption, QWidget* parent = nullptr);
