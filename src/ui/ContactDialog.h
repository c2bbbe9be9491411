// The address-book entry dialog: every member of one contact on three tabs.
#pragma once

#include <QDate>
#include <QDialog>
#include <array>
#include <string>

#include "addressbook/Contact.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

/// Caption "Edit Address entry" unless the caller sets another. Set Entry, then exec().
/// Every showing fills the controls from Entry; OK reads the FIDO address first (an
/// unreadable one is reported and keeps the dialog open) and then stores every member;
/// any other way of closing stores nothing.
class ContactDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContactDialog(QWidget* parent = nullptr);

    /// The contact shown and edited; not owned.
    Contact* Entry = nullptr;

    /// Fills every control from Entry.
    void FormActivate();
    /// The OK path: false (stay open) when FIDOaddr cannot be read; otherwise stores.
    bool FormCloseQuery();

    void done(int result) override;

    /// Number of the single-line text members (all but the address, the lists and the date).
    static constexpr int kTextCount = 23;
    /// Number of the list members edited in memos.
    static constexpr int kMemoCount = 3;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildPersonalPage();
    QWidget* BuildBusinessPage();
    QLineEdit* Edit(int member, QWidget* parent);
    QPlainTextEdit* Memo(int member, QWidget* parent);

    QTabWidget* PageControl1 = nullptr;
    QLineEdit* FIDOaddr = nullptr;
    QDateEdit* BirthDay = nullptr;
    std::array<QLineEdit*, kTextCount> Texts{};
    std::array<QPlainTextEdit*, kMemoCount> Memos{};
    QDate FLoadedDate; ///< the date shown for Entry's BirthDay at activation
    bool FCentred = false;
};
