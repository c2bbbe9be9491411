// The address book window and its entry dialog, driven as the user drives them: add, edit,
// delete, sort, picking a recipient, and taking a message's sender into the book completed
// from a compiled nodelist.
#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "addressbook/Contact.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"
#include "ui/AddressBookWindow.h"
#include "ui/ContactDialog.h"
#include "ui/AreaTreeView.h"
#include "ui/MessageHeaderView.h"
#include "ui/QtText.h"
#include "ui/SubjectList.h"

// GoogleTest finds this function by argument-dependent lookup, so it stands outside the unnamed
// namespace, next to FtnAddr. An unknown zone gets its own wording in failure messages instead of
// going through AddrToStr.
inline void PrintTo(const FtnAddr& a, std::ostream* os) {
    *os << (a.zone == UnknownZone ? std::string("(unknown)") : AddrToStr(a));
}

namespace {

// Lines depend on those above them: a node line with an empty first field belongs to the last
// Host, so Ivan_Petrov's entry is 2:5020/100. The Region line supplies the country "Russia" that
// the tests expect, the node line the city and the phone. Underscores stand for spaces.
const char* const kNodelist = "Zone,2,Zone_2,Europe,Z,1\r\n"
                              "Region,50,Russia,Moscow,R,1\r\n"
                              "Host,5020,Moscow_Net,Moscow,H,1\r\n"
                              ",1,Ann_Station,Moscow,Ann_Sender,7-095-111-1111,9600\r\n"
                              ",100,Moscow_Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM\r\n";

// The book owns the entry through a unique_ptr, so the returned pointer stays valid while other
// entries are added or the book is sorted. It dangles once the entry is erased or the book is
// cleared.
Contact* AddEntry(const std::string& first, const std::string& last, const std::string& nik,
                  const FtnAddr& addr, StringList emails = {}) {
    auto r = std::make_unique<Contact>();
    r->FirstName = first;
    r->LastName = last;
    r->NikName = nik;
    r->FidoAddr = addr;
    r->EMails = std::move(emails);
    AddressBook.push_back(std::move(r));
    return AddressBook.back().get();
}

// Every member of an entry as one text, to compare before and after.
std::string Snapshot(const Contact& r) {
    std::ostringstream s;
    // Seventeen significant digits tell any two doubles apart, so even a tiny change in BirthDay,
    // including its time of day, alters the text.
    s.precision(17);
    // The zone is written a second time as a raw number, which keeps an unknown address distinct
    // whatever text AddrToStr makes of it.
    s << AddrToStr(r.FidoAddr) << '|' << r.FidoAddr.zone << '|' << r.FirstName << '|'
      << r.MiddleName << '|' << r.LastName << '|' << r.NikName << '|' << r.BirthDay;
    for (const StringList* list : {&r.EMails, &r.StreetAddr, &r.CompStrAddr}) {
        // The brackets and the semicolon after each line keep an empty list different from a list
        // with one empty line.
        s << "|[";
        for (const std::string& line : *list)
            s << line << ';';
        s << ']';
    }
    for (const std::string* t :
         {&r.VoicePhone, &r.FaxPhone, &r.DataPhone, &r.BBSName, &r.WebPage, &r.City, &r.State,
          &r.ZIP, &r.Country, &r.CompName, &r.JobTitle, &r.Dep, &r.CompVoice, &r.CompFax,
          &r.CompCity, &r.CompState, &r.CompZIP, &r.CompCountry, &r.CompWeb})
        s << '|' << *t;
    return s.str();
}

// Reads the cells of the widget, not the book behind it, so a row that was not refreshed is
// noticed. The five columns are joined with four bars; empty cells keep their place.
QStringList Rows(AddressBookWindow& book) {
    QStringList rows;
    for (int i = 0; i < book.contactList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = book.contactList->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << item->text(c);
        rows << cells.join(u'|');
    }
    return rows;
}

// The counterpart of Rows for the model: it gives the order of the book itself, so the tests can
// compare what is stored with what is shown.
std::vector<std::string> BookFirstNames() {
    std::vector<std::string> names;
    for (const auto& r : AddressBook)
        names.push_back(r->FirstName);
    return names;
}

// One name serves both kinds of field. The lookup for a line edit gives null when the named widget
// is of another type, and only then is a multi-line edit looked for.
void SetText(QWidget* dialog, const char* name, const QString& text) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name))) {
        edit->setText(text);
        return;
    }
    Find<QPlainTextEdit>(dialog, name)->setPlainText(text);
}

// Uses the same order of lookup as SetText, so a field is read back from the widget it was written
// to. Lines of a multi-line field come back separated by \n.
QString Text(QWidget* dialog, const char* name) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    return Find<QPlainTextEdit>(dialog, name)->toPlainText();
}

void Click(QWidget* dialog, const char* button) {
    Find<QPushButton>(dialog, button)->click();
}

// An action that checks a message box and answers it with `answer`.
ModalAnswerer::ActionCase AnswerBox(QString* text, QMessageBox::StandardButton answer,
                                    QMessageBox::Icon icon) {
    // The parameters are captured by value because the action runs after AnswerBox has returned.
    // The text itself goes through the pointer, so the caller's QString must still exist when the
    // box opens.
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        *text = box->text();
        // The checks precede the click because the click closes the box and lets the code that
        // opened it continue.
        EXPECT_EQ(box->icon(), icon);
        box->button(answer)->click();
    };
}

// Lets the window's own queued work (the offer of an entry from mail) run until every
// action of `answerer` has run.
void RunUntilAnswered(ModalAnswerer& answerer) {
    // A dialog opened by queued work runs its modal loop inside processEvents. The number of
    // rounds is bounded so that a dialog that never appears becomes a failed check instead of an
    // endless wait.
    for (int i = 0; i < 200 && answerer.Pending() > 0; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answerer.Pending(), 0u);
}

void SelectRow(AddressBookWindow& book, int row) {
    // Edit, delete and OK act on the current item. The row counts in the order shown, which is the
    // order of the book after a rebuild.
    book.contactList->setCurrentItem(book.contactList->topLevelItem(row));
}

class AddressBookWindowTest : public ConfigFixture {
protected:
    // The book, the node index and the directory are globals, so the test clears them at the start
    // as well as at the end and does not depend on what ran before.
    void SetUp() override {
        ConfigFixture::SetUp();
        ClearBook();
    }
    void TearDown() override {
        ClearBook();
        std::error_code ec;
        // The path stays empty unless CompileNodelistText was called. With the error_code
        // overload, a directory that cannot be removed does not throw out of the teardown.
        if (!Dir_.empty())
            std::filesystem::remove_all(Dir_, ec);
        ConfigFixture::TearDown();
    }
    static void ClearBook() {
        AddressBook.clear();
        LoadedNodeIndex.clear();
        NodelistDir.clear();
    }
    // A nodelist directory with `text` compiled into the node index of the run.
    void CompileNodelistText(const std::string& text) {
        // The process number in the name keeps test programs that run at the same time out of each
        // other's directory; remove_all then clears what an earlier run with the same number may
        // have left.
        Dir_ = std::filesystem::temp_directory_path() /
               ("runel-addrbook-ui-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::remove_all(Dir_);
        std::filesystem::create_directories(Dir_);
        // File names are appended to this string directly, so it has to end with the slash.
        NodelistDir = Dir_.string() + "/";
        // The stream is a temporary that is destroyed at the end of the statement, so the file is
        // flushed and closed before the compiler reads it. Binary mode keeps the \r\n line ends as
        // they are on each platform.
        std::ofstream(NodelistDir + "nodelist.001", std::ios::binary) << text;
        // Compiling writes the index for the directory and loading brings it into LoadedNodeIndex,
        // so the order cannot be turned round.
        CompileNodelist(NodelistDir, {"nodelist.*"});
        LoadNodeIndex(NodelistDir);
        ASSERT_FALSE(LoadedNodeIndex.empty());
    }
    std::filesystem::path Dir_;
};

} // namespace

TEST_F(AddressBookWindowTest, WindowShowsTheBookInListOrder) {
    AddEntry("Ivan", "Petrov", "vanya", MakeAddr(2, 5020, 100, 1, "fidonet"), {"iv@x", "p@y"});
    // An empty string gives the unknown address, which is not the same as 0:0/0.0 and is shown as
    // an empty cell.
    AddEntry("Olga", "", "", StrToAddr(""));
    AddressBookWindow book;
    book.show();
    EXPECT_EQ(book.windowTitle(), QStringLiteral("Address book"));
    // The entry has two e-mails, and the column shows the first of them.
    EXPECT_EQ(Rows(book),
              (QStringList{QStringLiteral("Ivan|Petrov|vanya|2:5020/100.1@fidonet|iv@x"),
                           QStringLiteral("Olga||||")}))
        << "an unknown address and no e-mail show as empty columns";

    const QTreeWidgetItem* header = book.contactList->headerItem();
    const char* captions[] = {"First Name", "Last Name", "Nik", "FIDO address", "E-Mail"};
    const int widths[] = {90, 130, 60, 110, 145};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(header->text(c), QString::fromLatin1(captions[c]));
        EXPECT_EQ(book.contactList->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(book.bookToolbar->windowTitle(), QStringLiteral("Book navigator"));
    EXPECT_EQ(book.addContactAction->toolTip(), QStringLiteral("Add new contact..."));
    EXPECT_EQ(book.deleteContactAction->toolTip(), QStringLiteral("Delete contact"));
    EXPECT_EQ(book.editContactAction->toolTip(), QStringLiteral("Edit Properties"));
    EXPECT_FALSE(book.cancelButton->isEnabled());
    EXPECT_EQ(book.SelectedEntry(), nullptr);

    // Every showing rebuilds the rows from the book.
    book.hide();
    // The book is changed behind the hidden window. The old row stays in the list until the next
    // show, so nothing may use the rows between these two steps.
    AddressBook.erase(AddressBook.begin());
    // Cancel has a meaning only when an entry is being picked; the mode is set before the show
    // that enables the button.
    book.SelectMode = true;
    book.show();
    EXPECT_EQ(Rows(book), QStringList{QStringLiteral("Olga||||")});
    EXPECT_TRUE(book.cancelButton->isEnabled());
}

TEST_F(AddressBookWindowTest, MainMenuOpensTheBookWithCancelDisabledAndOkCloses) {
    TestHome home;
    home.AddUser("Point Operator", 1);
    TestHome::Save();
    MainWindow window(Args({"-U1"}));
    AddEntry("Ivan", "Petrov", "", MakeAddr(2, 5020, 100, 0));
    ASSERT_TRUE(window.addressBookAction->isEnabled());
    QStringList rows;
    // Starts with the value that would fail, so the check below also fails if the action never
    // ran.
    bool cancelEnabled = true;
    ModalAnswerer answerer;
    // The window is modal, so this runs inside trigger(). Whatever the test needs is copied out
    // here, while the book is open.
    answerer.Then([&](QWidget* w) {
        auto* book = qobject_cast<AddressBookWindow*>(w);
        ASSERT_NE(book, nullptr);
        rows = Rows(*book);
        cancelEnabled = book->cancelButton->isEnabled();
        Click(book, "okButton");
    });
    window.addressBookAction->trigger();
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(rows, QStringList{QStringLiteral("Ivan|Petrov||2:5020/100.0|")});
    EXPECT_EQ(AddressBook.size(), 1u);
}

TEST_F(AddressBookWindowTest, AddAppendsOnOkAndDiscardsOnCancel) {
    AddEntry("Olga", "", "", MakeAddr(2, 463, 7, 0));
    AddressBookWindow book;
    book.show();
    QString caption;
    ModalAnswerer answerer;
    answerer.Then([&](QWidget* w) {
        caption = w->windowTitle();
        // The new entry's address is all zeros, not unknown; an unknown one would leave the field
        // empty.
        EXPECT_EQ(Text(w, "fidoAddressEdit"), QStringLiteral("0:0/0.0"))
            << "a new entry starts with the all-zero address";
        SetText(w, "fidoAddressEdit", QStringLiteral("2:5020/100.1@fidonet"));
        SetText(w, "firstNameEdit", QStringLiteral("\u0418\u0432\u0430\u043d"));
        SetText(w, "lastNameEdit", QStringLiteral("Petrov"));
        SetText(w, "nicknameEdit", QStringLiteral("vanya"));
        // The last line break ends "p@y" and starts no third address, while the empty line inside
        // the street address below is content and has to be kept.
        SetText(w, "emailsEdit", QStringLiteral("iv@x\np@y\n"));
        SetText(w, "companyStreetAddressEdit", QStringLiteral("Line 1\n\nLine 3"));
        Click(w, "okButton");
    });
    book.addContactAction->trigger();
    EXPECT_EQ(caption, QStringLiteral("Add new contact..."));
    ASSERT_EQ(AddressBook.size(), 2u);
    const Contact& added = *AddressBook.back();
    EXPECT_EQ(added.FidoAddr, MakeAddr(2, 5020, 100, 1, "fidonet"));
    EXPECT_EQ(added.FirstName, "\u0418\u0432\u0430\u043d");
    EXPECT_EQ(added.EMails, (StringList{"iv@x", "p@y"})) << "a final line break adds no line";
    EXPECT_EQ(added.CompStrAddr, (StringList{"Line 1", "", "Line 3"}));
    EXPECT_EQ(Rows(book).last(),
              QStringLiteral("\u0418\u0432\u0430\u043d|Petrov|vanya|2:5020/100.1@fidonet|iv@x"));
    // The new entry becomes the selected one, and SelectedEntry returns the book's own object, so
    // the addresses of the two objects are compared.
    EXPECT_EQ(book.SelectedEntry(), &added);

    answerer.Then([&](QWidget* w) {
        SetText(w, "firstNameEdit", QStringLiteral("Discarded"));
        Click(w, "cancelButton");
    });
    // The text was typed before Cancel, so a dialog that wrote into the book while editing would
    // show up as a third entry or row.
    book.addContactAction->trigger();
    EXPECT_EQ(AddressBook.size(), 2u);
    EXPECT_EQ(Rows(book).size(), 2);
}

TEST_F(AddressBookWindowTest, EntryDialogShowsAndStoresEveryMember) {
    // The dialog works on this object through a plain pointer and does not need it to be in the
    // book. It is declared before the dialog, so it outlives it.
    Contact entry;
    entry.FidoAddr = MakeAddr(2, 5020, 100, 0);
    entry.FirstName = "Ivan";
    entry.MiddleName = "Ivanovich";
    entry.LastName = "Petrov";
    entry.NikName = "vanya";
    entry.EMails = {"iv@x", "p@y"};
    entry.BirthDay = 25000.75; // 1968-06-11 18:00: the time of day survives an unchanged OK
    entry.StreetAddr = {"Lenina 1", "kv. 2"};
    entry.CompStrAddr = {"Tverskaya 7"};
    // This array and the names below run in parallel: texts[i] is the member edited in the widget
    // names[i]. A new field has to be put at the same place in both.
    std::string* texts[] = {
        &entry.VoicePhone, &entry.FaxPhone, &entry.DataPhone,   &entry.BBSName, &entry.WebPage,
        &entry.City,       &entry.State,    &entry.ZIP,         &entry.Country, &entry.CompName,
        &entry.JobTitle,   &entry.Dep,      &entry.CompVoice,   &entry.CompFax, &entry.CompCity,
        &entry.CompState,  &entry.CompZIP,  &entry.CompCountry, &entry.CompWeb};
    const char* names[] = {
        "voicePhoneEdit",   "faxPhoneEdit",       "dataPhoneEdit",   "bbsNameEdit",
        "webPageEdit",      "cityEdit",           "stateEdit",       "zipEdit",
        "countryEdit",      "companyNameEdit",    "jobTitleEdit",    "departmentEdit",
        "companyVoiceEdit", "companyFaxEdit",     "companyCityEdit", "companyStateEdit",
        "companyZipEdit",   "companyCountryEdit", "companyWebEdit"};
    // Each value is made from the name of its widget, so two members that were mixed up in the
    // dialog would show each other's text.
    for (size_t i = 0; i < std::size(texts); ++i)
        *texts[i] = std::string("v") + names[i];
    // Taken after the last member is filled; it serves as the reference for the unchanged OK and
    // for Cancel.
    const std::string before = Snapshot(entry);

    ContactDialog dialog;
    dialog.Entry = &entry;
    ModalAnswerer answerer;
    answerer.Then([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Address entry"));
        auto* tabs = Find<QTabWidget>(w, "pages");
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("&General"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("&Personal"));
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("&Business"));
        EXPECT_EQ(Text(w, "fidoAddressEdit"), QStringLiteral("2:5020/100.0"));
        EXPECT_EQ(Text(w, "middleNameEdit"), QStringLiteral("Ivanovich"));
        EXPECT_EQ(Text(w, "emailsEdit"), QStringLiteral("iv@x\np@y"));
        EXPECT_EQ(Text(w, "streetAddressEdit"), QStringLiteral("Lenina 1\nkv. 2"));
        for (const char* name : names)
            EXPECT_EQ(Text(w, name), QStringLiteral("v") + QString::fromLatin1(name)) << name;
        auto* date = Find<QDateEdit>(w, "birthdayEdit");
        EXPECT_EQ(date->date(), QDate(1968, 6, 11));
        EXPECT_TRUE(date->displayFormat().contains(QStringLiteral("yyyy")));
        EXPECT_EQ(date->calendarWidget()->windowTitle(), QStringLiteral("Select date"));
        Click(w, "okButton");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(Snapshot(entry), before) << "OK without a change changes nothing";

    // Changes reach the entry only through OK.
    auto change = [&](QWidget* w) {
        for (const char* name : names)
            SetText(w, name, QStringLiteral("new ") + QString::fromLatin1(name));
        // An address without a point part is read with point 0, which is why 1:100/1 is compared
        // with MakeAddr(1, 100, 1, 0) later.
        SetText(w, "fidoAddressEdit", QStringLiteral("1:100/1"));
        SetText(w, "streetAddressEdit", QString());
        Find<QDateEdit>(w, "birthdayEdit")->setDate(QDate(1970, 1, 1));
    };
    answerer.Then([&](QWidget* w) {
        change(w);
        Click(w, "cancelButton");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(Snapshot(entry), before);

    answerer.Then([&](QWidget* w) {
        change(w);
        Click(w, "okButton");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(*texts[i], std::string("new ") + names[i]);
    EXPECT_EQ(entry.FidoAddr, MakeAddr(1, 100, 1, 0));
    // A cleared field has to give a list with no lines, not one with a single empty line.
    EXPECT_TRUE(entry.StreetAddr.empty());
    // The value counts days. 1970-01-01 is 25569, and 1968-06-11 lies 569 days earlier at 25000.
    // The former .75 is gone: a newly picked date carries no time of day.
    EXPECT_EQ(entry.BirthDay, 25569.0);

    // The empty date shows day 0 and gives it back.
    answerer.Then([&](QWidget* w) {
        auto* date = Find<QDateEdit>(w, "birthdayEdit");
        // The earliest date of the field stands for "no birthday": it is displayed as blank and
        // stored as 0.
        date->setDate(date->minimumDate());
        EXPECT_EQ(date->text().trimmed(), QString());
        Click(w, "okButton");
    });
    dialog.exec();
    EXPECT_EQ(entry.BirthDay, 0.0);
}

TEST_F(AddressBookWindowTest, UnreadableAddressIsReportedAndKeepsTheDialogOpen) {
    Contact entry;
    entry.FidoAddr = MakeAddr(2, 5020, 100, 0);
    entry.FirstName = "Ivan";
    ContactDialog dialog;
    dialog.Entry = &entry;
    QString error;
    bool stillOpen = false;
    std::string during;
    ModalAnswerer answerer;
    // Two modal windows are nested here. The first click on OK opens the error box, the second
    // queued action answers it, and only then does the click return, so the lines after it see the
    // state following the error.
    answerer.Then([&](QWidget* w) {
        SetText(w, "fidoAddressEdit", QStringLiteral("2:50x0/1"));
        SetText(w, "firstNameEdit", QStringLiteral("Changed"));
        Click(w, "okButton");
        stillOpen = w->isVisible();
        // The first name had already been changed in its field. The old value in the entry shows
        // that the address is checked before any member is stored.
        during = entry.FirstName;
        // Emptying the field makes it acceptable again, and the second OK stores the changed name
        // together with an unknown address.
        SetText(w, "fidoAddressEdit", QString());
        Click(w, "okButton");
    });
    // Queued second because the box appears while the first action is still running.
    answerer.Then(AnswerBox(&error, QMessageBox::Ok, QMessageBox::Critical));
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // Only the part that failed to parse is quoted: the net number between the colon and the
    // slash.
    EXPECT_EQ(error, QStringLiteral("'50x0' is not a valid integer value"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(during, "Ivan") << "nothing is stored while the address is unreadable";
    EXPECT_EQ(entry.FirstName, "Changed");
    EXPECT_EQ(entry.FidoAddr.zone, UnknownZone) << "an empty address field is accepted";
}

TEST_F(AddressBookWindowTest, EditRefreshesTheRowAndNeedsASelectedRow) {
    AddEntry("Ivan", "Petrov", "", MakeAddr(2, 5020, 100, 0));
    Contact* olga = AddEntry("Olga", "", "", MakeAddr(2, 463, 7, 0), {"o@x"});
    AddressBookWindow book;
    book.show();
    {
        ModalAnswerer none;
        // Should a dialog open after all, this closes it, so the test reports a wrong count
        // instead of waiting in a modal loop. An action still pending is the success here.
        none.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        book.editContactAction->trigger();
        book.deleteContactAction->trigger();
        EXPECT_EQ(none.Pending(), 1u) << "no row selected: nothing opens";
    }
    SelectRow(book, 1);
    QString caption;
    ModalAnswerer answerer;
    answerer.Then([&](QWidget* w) {
        caption = w->windowTitle();
        EXPECT_EQ(Text(w, "firstNameEdit"), QStringLiteral("Olga"));
        SetText(w, "lastNameEdit", QStringLiteral("Sidorova"));
        // The new address is put in front of the old one, so the e-mail column has to change with
        // it.
        SetText(w, "emailsEdit", QStringLiteral("first@x\no@x"));
        Click(w, "okButton");
    });
    book.editContactAction->trigger();
    EXPECT_EQ(caption, QStringLiteral("Edit Address entry"));
    // The pointer taken before the edit still shows the entry: OK writes into the existing object
    // and does not replace it.
    EXPECT_EQ(olga->LastName, "Sidorova");
    EXPECT_EQ(Rows(book)[1], QStringLiteral("Olga|Sidorova||2:463/7.0|first@x"));

    // A double click edits too; Cancel leaves entry and row alone.
    answerer.Then([&](QWidget* w) {
        SetText(w, "lastNameEdit", QStringLiteral("Not stored"));
        Click(w, "cancelButton");
    });
    // The signal is emitted directly, which needs no mouse position. The dialog opens and closes
    // inside the emit, so the results can be checked right after it.
    emit book.contactList->itemDoubleClicked(book.contactList->topLevelItem(1), 0);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(olga->LastName, "Sidorova");
    EXPECT_EQ(Rows(book)[1], QStringLiteral("Olga|Sidorova||2:463/7.0|first@x"));
}

TEST_F(AddressBookWindowTest, DeleteAsksAndRemovesOnYesOnly) {
    AddEntry("Ivan", "", "", MakeAddr(2, 5020, 100, 0));
    AddEntry("Olga", "", "", MakeAddr(2, 463, 7, 0));
    AddEntry("Petr", "", "", MakeAddr(2, 5030, 1, 0));
    AddressBookWindow book;
    book.show();
    SelectRow(book, 1);
    QString question;
    ModalAnswerer answerer;
    answerer.Then(AnswerBox(&question, QMessageBox::No, QMessageBox::Question));
    book.deleteContactAction->trigger();
    EXPECT_EQ(question, QStringLiteral("Are you sure?"));
    EXPECT_EQ(BookFirstNames(), (std::vector<std::string>{"Ivan", "Olga", "Petr"}));
    EXPECT_EQ(Rows(book).size(), 3);

    // No row is selected again before this second attempt: after the answer No, Olga's row has to
    // be still the current one.
    answerer.Then(AnswerBox(&question, QMessageBox::Yes, QMessageBox::Question));
    book.deleteContactAction->trigger();
    EXPECT_EQ(BookFirstNames(), (std::vector<std::string>{"Ivan", "Petr"}));
    EXPECT_EQ(Rows(book), (QStringList{QStringLiteral("Ivan|||2:5020/100.0|"),
                                       QStringLiteral("Petr|||2:5030/1.0|")}));
}

TEST_F(AddressBookWindowTest, HeaderClickSortsTheBookItself) {
    // The mixed case tells the comparison apart from a plain byte order. By bytes "B" would
    // precede "a" in the first column, and "C@x" would precede "b@x" among the e-mails; the
    // expected orders ignore case.
    AddEntry("c", "Alpha", "zed", MakeAddr(2, 5020, 1, 1), {"b@x"});
    AddEntry("B", "gamma", "Ann", MakeAddr(2, 5020, 1, 0));
    AddEntry("a", "Beta", "bob", MakeAddr(1, 100, 1, 0), {"C@x"});
    AddressBookWindow book;
    book.show();
    QHeaderView* header = book.contactList->header();
    // In column 3 the zone decides first and the point last: 1:100/1.0, 2:5020/1.0, 2:5020/1.1. In
    // column 4 the entry without an e-mail comes first. Clicking the same column twice leaves the
    // order ascending and does not reverse it.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"a", "B", "c"}}, {1, {"c", "a", "B"}}, {2, {"B", "a", "c"}},
        {3, {"a", "B", "c"}}, {4, {"B", "c", "a"}}, {4, {"B", "c", "a"}}, // again: ascending
    };
    for (const auto& [column, order] : cases) {
        // The event goes to the header's viewport, which is what receives the mouse. The point
        // lies 5 pixels inside the section's left edge, at half height.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        EXPECT_EQ(BookFirstNames(), order) << column;
        QStringList shown;
        for (int i = 0; i < book.contactList->topLevelItemCount(); ++i)
            shown << book.contactList->topLevelItem(i)->text(0);
        // Compared with the book's order above, this makes sure that the rows follow the stored
        // entries and are not sorted on their own.
        EXPECT_EQ(shown.join(u','),
                  QString::fromStdString(order[0] + "," + order[1] + "," + order[2]))
            << "rows rebuilt in the new order";
    }
}

TEST_F(AddressBookWindowTest, SelectModeReturnsTheChosenEntryAndRefusesOkWithoutOne) {
    AddEntry("Ivan", "Petrov", "", MakeAddr(2, 5020, 100, 0));
    Contact* olga = AddEntry("Olga", "Sidorova", "", MakeAddr(2, 463, 7, 0));
    QString error;
    bool stayed = false;
    ModalAnswerer answerer;
    // The first OK, with no row selected, opens the error box, which the second action answers
    // before the click returns. The book has to be still visible then; after a row is selected the
    // same button closes it.
    answerer.Then([&](QWidget* w) {
        auto* book = qobject_cast<AddressBookWindow*>(w);
        ASSERT_NE(book, nullptr);
        EXPECT_TRUE(book->cancelButton->isEnabled());
        Click(book, "okButton");
        stayed = book->isVisible();
        SelectRow(*book, 1);
        Click(book, "okButton");
    });
    answerer.Then(AnswerBox(&error, QMessageBox::Ok, QMessageBox::Critical));
    // The result is the entry in the book itself, not a copy, so the pointers are equal.
    EXPECT_EQ(PickAddressBookEntry(nullptr), olga);
    EXPECT_EQ(error, QStringLiteral("No item selected."));
    EXPECT_TRUE(stayed);

    // Cancel picks nothing and leaves the book as it was.
    answerer.Then([&](QWidget* w) {
        // A row is selected on purpose: Cancel has to give null even when there is something to
        // return.
        SelectRow(*static_cast<AddressBookWindow*>(w), 0);
        Click(w, "cancelButton");
    });
    EXPECT_EQ(PickAddressBookEntry(nullptr), nullptr);
    EXPECT_EQ(BookFirstNames(), (std::vector<std::string>{"Ivan", "Olga"}));
}

TEST_F(AddressBookWindowTest, MessageSenderIsOfferedOnceCompletedFromTheNodeIndex) {
    CompileNodelistText(kNodelist);
    AddEntry("Olga", "", "", MakeAddr(2, 463, 7, 0));
    struct Case {
        const char* name;
        FtnAddr addr;
        const char* button;
        std::vector<const char*> fields; // First, Middle, Last, City, DataPhone, Country
    };
    // The first word of a name is the first name, the last word the last name, and what lies
    // between goes to the middle: "van der". Node 100 is listed, so city and phone are filled.
    // Node 999 is not, and both stay empty, yet the country still comes from the region above net
    // 5020.
    const Case cases[] = {
        {"Ivan Ivanovich Petrov",
         MakeAddr(2, 5020, 100, 0),
         "cancelButton",
         {"Ivan", "Ivanovich", "Petrov", "Moscow", "7-095-000-0000", "Russia"}},
        {"Jan van der Berg",
         MakeAddr(2, 5020, 999, 0),
         "okButton",
         {"Jan", "van der", "Berg", "", "", "Russia"}},
    };
    const char* names[] = {"firstNameEdit", "middleNameEdit", "lastNameEdit",
                           "cityEdit",      "dataPhoneEdit",  "countryEdit"};
    for (const Case& c : cases) {
        const size_t before = AddressBook.size();
        AddressBookWindow book;
        // Name and address are set before the first show, since that is when the offer is queued.
        book.MailName = c.name;
        book.MailAddr = c.addr;
        QString caption;
        ModalAnswerer answerer;
        answerer.Then([&](QWidget* w) {
            caption = w->windowTitle();
            EXPECT_EQ(Text(w, "fidoAddressEdit"), Utf8ToQString(AddrToStr(c.addr)));
            for (size_t i = 0; i < std::size(names); ++i)
                EXPECT_EQ(Text(w, names[i]), QString::fromLatin1(c.fields[i])) << names[i];
            Click(w, c.button);
        });
        book.show();
        // show() returns before the entry dialog opens; the offer runs from the event loop, so
        // events have to be processed until the action has answered it.
        RunUntilAnswered(answerer);
        EXPECT_EQ(caption, QStringLiteral("Add new contact from mail..."));
        const bool ok = std::string(c.button) == "okButton";
        // Olga is in the book from the start. The first case is cancelled and leaves one entry;
        // the second is accepted and makes it two.
        ASSERT_EQ(AddressBook.size(), before + (ok ? 1 : 0)) << c.name;
        EXPECT_EQ(Rows(book).size(), static_cast<int>(AddressBook.size()));
        if (ok) {
            EXPECT_EQ(AddressBook.back()->Country, "Russia");
            EXPECT_EQ(AddressBook.back()->FidoAddr, c.addr);
        }

        // Shown again, the book does not offer the entry a second time.
        book.hide();
        ModalAnswerer again;
        again.Then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        book.show();
        // A second offer would come through the event queue like the first one. A few rounds give
        // it the chance to appear, and the action still pending shows that it did not.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_EQ(again.Pending(), 1u);
    }
}

TEST_F(AddressBookWindowTest, UnreadableNodelistLineIsReportedAndAddsNothing) {
    CompileNodelistText(kNodelist);
    // The index is already loaded, so the node is found, but the nodelist file holding its line is
    // gone. Looking up the details therefore fails after the search has succeeded.
    std::filesystem::remove(NodelistDir + "nodelist.001");
    AddressBookWindow book;
    book.MailName = "Ivan Petrov";
    book.MailAddr = MakeAddr(2, 5020, 100, 0);
    QString error;
    ModalAnswerer answerer;
    // This is the one action queued: the error box takes the place of the entry dialog and does
    // not precede it.
    answerer.Then(AnswerBox(&error, QMessageBox::Ok, QMessageBox::Critical));
    book.show();
    RunUntilAnswered(answerer);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(AddressBook.empty());
    EXPECT_EQ(book.contactList->topLevelItemCount(), 0);
}

TEST_F(AddressBookWindowTest, HeaderButtonsTakeTheShownMessagesSenderOrRecipient) {
    TestHome home;
    Profile* user = home.AddUser("Point Operator", 1);
    // The INTL line names the destination first and the origin second, so this message goes to
    // 2:5020/2 and comes from 2:5020/1. The address fields are checked for this below.
    Area* echo = home.AddArea(kBaseFido, "Local Area", "LOCAL",
                              {{"One",
                                "Ann Sender",
                                "All",
                                {"Hello."},
                                {"\x01INTL 2:5020/2 2:5020/1", "\x01MSGID: 2:5020/1 0000000a"}}});
    user->AreaTree.push_back(AreaEntry(echo));
    TestHome::Save();
    MainWindow window(Args({"-U1"}));
    CompileNodelistText(kNodelist);
    // Selecting the area also selects its single message, so the header is filled without a
    // further step.
    window.areaTree->SelectNode(CurrentUser->AreaTree[0].get());
    ASSERT_EQ(window.subjectList->SelectedRow(), 0);
    ASSERT_EQ(window.messageHeader->fromAddressField->text(), QStringLiteral("2:5020/1.0"));
    ASSERT_EQ(window.messageHeader->toAddressField->text(), QStringLiteral("2:5020/2.0"));

    struct Case {
        QToolButton* button;
        const char* first;
        const char* last;
        FtnAddr addr;
        const char* city;
    };
    // The sender's node 1 is in the nodelist and brings the city. The recipient's node 2 is
    // missing there, so the city stays empty, but net 5020 still gives the country. "All" is a
    // single word and leaves the last name empty.
    const Case cases[] = {
        {window.messageHeader->copySenderButton, "Ann", "Sender", MakeAddr(2, 5020, 1, 0),
         "Moscow"},
        {window.messageHeader->copyRecipientButton, "All", "", MakeAddr(2, 5020, 2, 0), ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.button->isEnabled());
        ModalAnswerer answerer;
        // Checks the book and leaves it open, because the entry dialog that the second action
        // handles is offered from inside the book's own event loop.
        answerer.Then([](QWidget* w) { ASSERT_NE(qobject_cast<AddressBookWindow*>(w), nullptr); });
        answerer.Then([](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Add new contact from mail..."));
            QWidget* book = w->parentWidget();
            Click(w, "okButton");
            // The book is closed through a zero timer, after the entry dialog has returned and its
            // entry has been stored. Without it the click below would not return. With the book as
            // context object, the timer does not fire if the book is destroyed first.
            QTimer::singleShot(0, book, [book] { static_cast<QDialog*>(book)->accept(); });
        });
        c.button->click();
        EXPECT_EQ(answerer.Pending(), 0u);
        // A fatal check, because back() on an empty vector is undefined behaviour.
        ASSERT_FALSE(AddressBook.empty());
        const Contact& added = *AddressBook.back();
        EXPECT_EQ(added.FirstName, c.first);
        EXPECT_EQ(added.LastName, c.last);
        EXPECT_EQ(added.FidoAddr, c.addr);
        EXPECT_EQ(added.City, c.city);
        EXPECT_EQ(added.Country, "Russia");
    }
    // The book is not cleared between the two cases, so each button has to have added exactly one
    // entry.
    EXPECT_EQ(AddressBook.size(), 2u);
}
