// The address book window.
#include "ui/AddressBookWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "addressbook/AddressBookRules.h"
#include "config/Config.h"
#include "ui/ContactDialog.h"
#include "ui/QtText.h"

namespace {

// Data role on column 0 of each row that holds the Contact pointer; it lies above Qt::UserRole, so
// it cannot collide with the roles Qt uses for text and icons.
constexpr int kEntryRole = Qt::UserRole + 1;

// The column captions and widths of contactList, in ContactColumn order.
struct Column {
    const char* Caption;
    int Width;
};
// A column's position here is its ContactColumn value: ColumnHeaderClick casts the clicked section
// straight to that enum, and FillRow writes its texts by the same numbers. Reordering needs all
// three changed together.
constexpr Column kColumns[] = {
    {"First Name", 90}, {"Last Name", 130}, {"Nik", 60}, {"FIDO address", 110}, {"E-Mail", 145},
};

enum class BookGlyphKind { Add, Delete, Edit };

// A card with a person on it, marked with a plus, a cross or a pencil.
QIcon BookGlyph(BookGlyphKind kind) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0xFF, 0xFF, 0xE0));
    // With antialiasing on, a one-pixel pen is sharp only when centred on half coordinates, so the
    // card's edge starts at 0.5 and 2.5.
    p.drawRect(QRectF(0.5, 2.5, 11, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0x80));
    p.drawEllipse(QRectF(3.5, 4, 4, 4));
    QPainterPath body;
    body.moveTo(2, 13);
    body.cubicTo(2, 8.5, 9, 8.5, 9, 13);
    p.drawPath(body);
    switch (kind) {
    case BookGlyphKind::Add:
        p.setPen(QPen(QColor(0, 0x90, 0), 2.2));
        p.drawLine(QPointF(12.5, 5), QPointF(12.5, 12));
        p.drawLine(QPointF(9, 8.5), QPointF(16, 8.5));
        break;
    case BookGlyphKind::Delete:
        p.setPen(QPen(QColor(0xC0, 0, 0), 2.2));
        p.drawLine(QPointF(9.5, 5.5), QPointF(15, 11));
        p.drawLine(QPointF(15, 5.5), QPointF(9.5, 11));
        break;
    case BookGlyphKind::Edit:
        p.setPen(QPen(QColor(0x80, 0x50, 0), 2.4));
        p.drawLine(QPointF(15, 1.5), QPointF(8.5, 10.5));
        p.setPen(QPen(Qt::black, 1.2));
        p.drawLine(QPointF(8.5, 10.5), QPointF(7.5, 12.5));
        break;
    }
    return QIcon(pix);
}

} // namespace

AddressBookWindow::AddressBookWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddressBookWindow"));
    setWindowTitle(QStringLiteral("Address book"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    bookToolbar = new QToolBar(QStringLiteral("Book navigator"), this);
    bookToolbar->setObjectName(QStringLiteral("bookToolbar"));
    bookToolbar->setIconSize(QSize(16, 16));
    // Builds one toolbar command; bookToolbar must already exist, as it creates and owns the
    // action.
    auto action = [this](const char* name, const char* hint, BookGlyphKind glyph) {
        QAction* a = bookToolbar->addAction(BookGlyph(glyph), QString::fromLatin1(hint));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        return a;
    };
    addContactAction = action("addContactAction", "Add new contact...", BookGlyphKind::Add);
    deleteContactAction = action("deleteContactAction", "Delete contact", BookGlyphKind::Delete);
    editContactAction = action("editContactAction", "Edit Properties", BookGlyphKind::Edit);
    layout->addWidget(bookToolbar);

    contactList = new QTreeWidget(this);
    contactList->setObjectName(QStringLiteral("contactList"));
    contactList->setRootIsDecorated(false);
    contactList->setItemsExpandable(false);
    contactList->setUniformRowHeights(true);
    contactList->setSelectionMode(QAbstractItemView::SingleSelection);
    contactList->setSelectionBehavior(QAbstractItemView::SelectRows);
    contactList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view must not sort by itself, because rows mirror the order of AddressBook. A header
    // click sorts AddressBook instead and rebuilds the rows.
    contactList->setSortingEnabled(false);
    contactList->setAllColumnsShowFocus(true);
    QStringList captions;
    for (const Column& c : kColumns)
        captions << QString::fromLatin1(c.Caption);
    contactList->setHeaderLabels(captions);
    // The widths add up to 90 + 130 + 60 + 110 + 145 = 535, so the list is at least 559 wide and
    // the window opens at 575; the extra leaves room for frame, scroll bar and margins.
    int width = 0;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        contactList->setColumnWidth(i, kColumns[i].Width);
        width += kColumns[i].Width;
    }
    contactList->header()->setSectionsClickable(true);
    contactList->header()->setSortIndicatorShown(false);
    contactList->header()->setStretchLastSection(false);
    contactList->setMinimumWidth(width + 24);
    layout->addWidget(contactList, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    resize(width + 40, 300);

    connect(addContactAction, &QAction::triggered, this, &AddressBookWindow::AddContactClick);
    connect(deleteContactAction, &QAction::triggered, this, &AddressBookWindow::DeleteContactClick);
    connect(editContactAction, &QAction::triggered, this, &AddressBookWindow::EditContactClick);
    // The lambda drops the signal's item and column, since EditContactClick works from the
    // selection.
    connect(contactList, &QTreeWidget::itemDoubleClicked, this, [this] { EditContactClick(); });
    connect(contactList->header(), &QHeaderView::sectionClicked, this,
            &AddressBookWindow::ColumnHeaderClick);
    // Both buttons end in done(), where an OK without a selection can still be refused.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

Contact* AddressBookWindow::SelectedEntry() const {
    const QList<QTreeWidgetItem*> rows = contactList->selectedItems();
    if (rows.isEmpty())
        return nullptr;
    // The pointer is the one FillRow stored, so it is good only while AddressBook still holds that
    // entry.
    return static_cast<Contact*>(rows.front()->data(0, kEntryRole).value<void*>());
}

void AddressBookWindow::FillRow(Contact* entry, QTreeWidgetItem* row) {
    row->setText(0, Utf8ToQString(entry->FirstName));
    row->setText(1, Utf8ToQString(entry->LastName));
    row->setText(2, Utf8ToQString(entry->NikName));
    row->setText(3, Utf8ToQString(AddrToStr(entry->FidoAddr)));
    row->setText(4, Utf8ToQString(FirstEMail(*entry)));
    // The row keeps a plain pointer and owns nothing. Growing AddressBook moves only its
    // unique_ptrs, not the Contact objects, so pointers in other rows stay valid after an append.
    row->setData(0, kEntryRole, QVariant::fromValue(static_cast<void*>(entry)));
}

// Clearing the list also drops the selection, so after a header click SelectedEntry returns null
// until a row is chosen again. Painting is held back while the rows are replaced.
void AddressBookWindow::FillList() {
    contactList->setUpdatesEnabled(false);
    contactList->clear();
    for (const auto& entry : AddressBook)
        FillRow(entry.get(), new QTreeWidgetItem(contactList));
    contactList->setUpdatesEnabled(true);
    cancelButton->setEnabled(SelectMode);
}

void AddressBookWindow::showEvent(QShowEvent* event) {
    if (!FCentred) {
        // Centred on the desktop, not on the calling window.
        FCentred = true;
        // The centre of the free desktop area minus half the window size gives the top left
        // corner: a centre of (960, 540) and a 575 x 300 window give (673, 390).
        if (QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    FillList();
    QDialog::showEvent(event);
    if (!FActivated) {
        // Set before the timer is started, so showing the same window again does not offer the
        // mail contact twice.
        FActivated = true;
        // Offered once the window is on screen, from its own event loop.
        if (!MailName.empty())
            QTimer::singleShot(0, this, &AddressBookWindow::AddFromMail);
    }
}

// Runs its own event loop and returns only once the entry dialog is closed. The entry stays the
// caller's, which is why the same method serves new and existing contacts.
bool AddressBookWindow::EditEntry(Contact* entry, const QString& caption) {
    ContactDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.Entry = entry;
    return dialog.exec() == QDialog::Accepted;
}

void AddressBookWindow::AppendEntry(std::unique_ptr<Contact> entry) {
    // The plain pointer is taken first, because the unique_ptr is null after the move and the row
    // still needs the entry.
    Contact* added = entry.get();
    AddressBook.push_back(std::move(entry));
    auto* row = new QTreeWidgetItem(contactList);
    FillRow(added, row);
    // Making the new row current also selects it, so in SelectMode a contact just added can be
    // confirmed with OK at once.
    contactList->setCurrentItem(row);
}

void AddressBookWindow::AddContactClick() {
    // Until the dialog is accepted the entry belongs to this local pointer, so Cancel destroys it
    // and AddressBook is untouched.
    auto entry = std::make_unique<Contact>();
    if (EditEntry(entry.get(), QStringLiteral("Add new contact...")))
        AppendEntry(std::move(entry));
}

void AddressBookWindow::AddFromMail() {
    std::unique_ptr<Contact> entry;
    // Only the building of the entry is guarded. On an exception there is nothing to edit, so the
    // message is shown and the method ends before the dialog.
    try {
        entry = EntryFromMail(MailName, MailAddr, NodelistDir);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), Utf8ToQString(e.what()));
        return;
    }
    if (EditEntry(entry.get(), QStringLiteral("Add new contact from mail...")))
        AppendEntry(std::move(entry));
}

void AddressBookWindow::DeleteContactClick() {
    if (contactList->topLevelItemCount() == 0)
        return;
    // Read before the row goes, since the row's data is the only link from the selection to the
    // entry.
    Contact* entry = SelectedEntry();
    if (!entry)
        return;
    if (QMessageBox::question(this, QStringLiteral("Confirm"), QStringLiteral("Are you sure?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The row goes before the entry, so no row is left pointing at a destroyed Contact. Deleting
    // the item also takes it out of the list.
    delete contactList->selectedItems().front();
    // Compares addresses, not contents: of two contacts with identical fields, only the selected
    // one is erased. Erasing the unique_ptr destroys the Contact.
    auto it = std::find_if(AddressBook.begin(), AddressBook.end(),
                           [entry](const std::unique_ptr<Contact>& r) { return r.get() == entry; });
    if (it != AddressBook.end())
        AddressBook.erase(it);
}

void AddressBookWindow::EditContactClick() {
    Contact* entry = SelectedEntry();
    if (!entry)
        return;
    // Only this row is rewritten after OK. An edited name therefore keeps its place, even if the
    // list was sorted by that column, until the next header click.
    QTreeWidgetItem* row = contactList->selectedItems().front();
    if (EditEntry(entry, QStringLiteral("Edit Address entry")))
        FillRow(entry, row);
}

void AddressBookWindow::ColumnHeaderClick(int column) {
    // Keeps the cast below within the known columns; 0 to 4 are accepted.
    if (column < 0 || column >= static_cast<int>(std::size(kColumns)))
        return;
    SortAddressBook(AddressBook, static_cast<ContactColumn>(column));
    FillList();
}

void AddressBookWindow::done(int result) {
    // The accept and reject paths both come through here. Returning without the base call leaves
    // the dialog open; a rejected result is never held back, so Cancel works with nothing
    // selected.
    if (result == Accepted && SelectMode && !SelectedEntry()) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("No item selected."));
        return;
    }
    QDialog::done(result);
}

void ShowAddressBook(QWidget* parent) {
    AddressBookWindow book(parent);
    book.exec();
}

void CopyToAddressBook(QWidget* parent, const std::string& mailName, const FtnAddr& mailAddr) {
    AddressBookWindow book(parent);
    // The name and address must be set before exec(), because the first showEvent looks at
    // MailName to decide whether to offer the entry.
    book.MailName = mailName;
    book.MailAddr = mailAddr;
    book.exec();
}

Contact* PickAddressBookEntry(QWidget* parent) {
    AddressBookWindow book(parent);
    book.SelectMode = true;
    if (book.exec() != QDialog::Accepted)
        return nullptr;
    // Read while the window still exists, as the selection lives in its list. done() has refused
    // OK without a selected row, and the Contact itself outlives the window because AddressBook
    // owns it.
    return book.SelectedEntry();
}
