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
    void LoadContact();
    /// The OK path: false (stay open) when fidoAddressEdit cannot be read; otherwise stores.
    bool StoreContact();

    void done(int result) override;

    /// Number of the single-line text members (all but the address, the lists and the date).
    static constexpr int kTextCount = 23;
    /// Number of the list members, each edited as lines of text.
    static constexpr int kListCount = 3;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildPersonalPage();
    QWidget* BuildBusinessPage();
    QLineEdit* TextEdit(int member, QWidget* parent);
    QPlainTextEdit* ListEdit(int member, QWidget* parent);

    QTabWidget* pages = nullptr;
    QLineEdit* fidoAddressEdit = nullptr;
    QDateEdit* birthdayEdit = nullptr;
    std::array<QLineEdit*, kTextCount> textEdits{};
    std::array<QPlainTextEdit*, kListCount> listEdits{};
    QDate FLoadedDate; ///< the date shown for Entry's BirthDay at activation
    bool FCentred = false;
};
