// The address book window: the list of contacts with add, delete, edit and sort, the
// recipient picker of the composer, and the taking of a message's sender or recipient into
// the book.
#pragma once

#include <QDialog>
#include <string>

#include "addressbook/Contact.h"
#include "model/FtnAddr.h"

class QAction;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

/// Caption "Address book". Shows AddressBook, one row per entry in list order, rebuilt at
/// every showing. Add, delete and edit change AddressBook at once; OK and Cancel only
/// close. Created for each use and destroyed after it closes.
class AddressBookWindow : public QDialog {
    Q_OBJECT
public:
    explicit AddressBookWindow(QWidget* parent = nullptr);

    /// Picking a recipient: Cancel is enabled and OK needs a selected row.
    bool SelectMode = false;
    /// Taking a contact from a message: the name and address to start the new entry from;
    /// the first showing offers it in the entry dialog. Empty name: nothing is offered.
    std::string MailName;
    FtnAddr MailAddr;

    /// The entry of the selected row; null when no row is selected.
    Contact* SelectedEntry() const;

    /// Refills the list from AddressBook and enables Cancel in SelectMode only.
    void FillList();
    /// Shows `entry` in `row`; the row refers to the entry.
    void FillRow(Contact* entry, QTreeWidgetItem* row);
    /// Offers a new entry made from MailName and MailAddr, completed from the node index;
    /// appended on OK. A nodelist line that cannot be read is reported and adds nothing.
    void AddFromMail();
    /// The toolbar commands.
    void AddContactClick();
    void DeleteContactClick();
    void EditContactClick();
    /// A click on the header of `column`: sorts AddressBook by it and rebuilds the rows.
    void ColumnHeaderClick(int column);

    void done(int result) override;

    QTreeWidget* contactList = nullptr;
    QToolBar* bookToolbar = nullptr;
    QAction* addContactAction = nullptr;
    QAction* deleteContactAction = nullptr;
    QAction* editContactAction = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Runs the entry dialog on `entry` with `caption`; true on OK.
    bool EditEntry(Contact* entry, const QString& caption);
    /// Appends an accepted new entry to AddressBook and adds its row.
    void AppendEntry(std::unique_ptr<Contact> entry);

    bool FActivated = false;
    bool FCentred = false;
};

/// The main menu's "Address Book": the window with nothing preset, modal.
void ShowAddressBook(QWidget* parent);
/// The main window's "Copy to address book": the window offering a new entry from the
/// message's name and address, modal.
void CopyToAddressBook(QWidget* parent, const std::string& mailName, const FtnAddr& mailAddr);
/// The composer's recipient button: the window in recipient-picking mode, modal. Returns the
/// chosen entry (owned by AddressBook) when it was closed with OK, otherwise null.
Contact* PickAddressBookEntry(QWidget* parent);
