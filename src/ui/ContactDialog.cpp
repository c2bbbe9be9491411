// The address-book entry dialog.
#include "ui/ContactDialog.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "ui/ShadowGroupBox.h"
#include "ui/QtText.h"
#include "ui/SmallWidgets.h"

namespace {

// The single-line members with the names of their edits, in the order of ContactDialog::textEdits.
struct TextMember {
    const char* Name;
    // Pointer to member, so one loop in LoadContact and one in StoreContact can move every string
    // between Contact and its edit without naming the fields.
    std::string Contact::*Member;
};
// A row's position is its index in textEdits and must equal the TextField value of the same field.
// A new field needs its row and its enumerator at the same place, and a call of TextEdit in one of
// the page builders.
constexpr TextMember kTextMembers[ContactDialog::kTextCount] = {
    {"firstNameEdit", &Contact::FirstName},
    {"middleNameEdit", &Contact::MiddleName},
    {"lastNameEdit", &Contact::LastName},
    {"nicknameEdit", &Contact::NikName},
    {"voicePhoneEdit", &Contact::VoicePhone},
    {"faxPhoneEdit", &Contact::FaxPhone},
    {"dataPhoneEdit", &Contact::DataPhone},
    {"bbsNameEdit", &Contact::BBSName},
    {"webPageEdit", &Contact::WebPage},
    {"cityEdit", &Contact::City},
    {"stateEdit", &Contact::State},
    {"zipEdit", &Contact::ZIP},
    {"countryEdit", &Contact::Country},
    {"companyNameEdit", &Contact::CompName},
    {"jobTitleEdit", &Contact::JobTitle},
    {"departmentEdit", &Contact::Dep},
    {"companyVoiceEdit", &Contact::CompVoice},
    {"companyFaxEdit", &Contact::CompFax},
    {"companyCityEdit", &Contact::CompCity},
    {"companyStateEdit", &Contact::CompState},
    {"companyZipEdit", &Contact::CompZIP},
    {"companyCountryEdit", &Contact::CompCountry},
    {"companyWebEdit", &Contact::CompWeb},
};
// Positions in kTextMembers, counted from 0: WebPageField is 8, and row 8 is the "webPageEdit"
// row. If the two orders drift apart, loading and storing still agree with each other, but the
// value stands beside the wrong caption.
enum TextField {
    FirstNameField,
    MiddleNameField,
    LastNameField,
    NikNameField,
    VoicePhoneField,
    FaxPhoneField,
    DataPhoneField,
    BBSNameField,
    WebPageField,
    CityField,
    StateField,
    ZIPField,
    CountryField,
    CompNameField,
    JobTitleField,
    DepField,
    CompVoiceField,
    CompFaxField,
    CompCityField,
    CompStateField,
    CompZIPField,
    CompCountryField,
    CompWebField
};

// The same pairing for members that hold several lines; these are edited in a QPlainTextEdit, one
// list element per line.
struct ListMember {
    const char* Name;
    StringList Contact::*Member;
};
constexpr ListMember kListMembers[ContactDialog::kListCount] = {
    {"emailsEdit", &Contact::EMails},
    {"streetAddressEdit", &Contact::StreetAddr},
    {"companyStreetAddressEdit", &Contact::CompStrAddr},
};
// Positions in kListMembers and listEdits, in the same order as the rows above.
enum ListField { EMailsList, StreetAddrList, CompStrAddrList };

// Day 0 of the date-time values; shown as an empty date.
const QDate kZeroDay(1899, 12, 30);

// The whole part of the value counts days from kZeroDay: 2.75 gives 1900-01-01, and the fraction,
// a time of day, is dropped.
QDate DateOf(DateTime value) {
    // Converting NaN, an infinity or a huge double to an integer is undefined, so such values
    // become the empty date before the cast below.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return kZeroDay;
    return kZeroDay.addDays(static_cast<qint64>(std::trunc(value)));
}

// Breaks stand only between the lines, none after the last; an empty list gives empty text, which
// ListLines turns back into an empty list.
QString ListText(const StringList& lines) {
    QStringList q;
    for (const std::string& line : lines)
        q << Utf8ToQString(line);
    return q.join(QLatin1Char('\n'));
}

// The lines of a multi-line edit: a line break at the very end starts no further line.
StringList ListLines(const QString& text) {
    StringList lines;
    if (text.isEmpty())
        return lines;
    QStringList q = text.split(QLatin1Char('\n'));
    // A final break leaves an empty last piece, which is dropped once: "a\n" gives the single line
    // "a", while "a\n\n" gives "a" and an empty line. Empty lines further up are kept.
    if (q.last().isEmpty())
        q.removeLast();
    for (const QString& line : q)
        lines.push_back(QStringToUtf8(line));
    return lines;
}

ShadowLabel* Label(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(QString::fromLatin1(text), parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

// Returns the box without a layout; the caller installs one on it and makes the box the parent of
// the widgets inside.
ShadowGroupBox* Group(const char* caption, const char* name, QWidget* parent) {
    auto* box = new ShadowGroupBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetShadowPos(ShadowPosition::RightBottom);
    return box;
}

// The "GO!" and "Change..." buttons have nothing to do.
QPushButton* IdleButton(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and could then take the
    // Enter key; switched off, Enter stays with the dialog's own default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Only builds the widgets; the values arrive in showEvent. The three page builders together must
// create an edit for every index of textEdits and listEdits, because LoadContact and StoreContact
// go through both arrays without a null check.
ContactDialog::ContactDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ContactDialog"));
    setWindowTitle(QStringLiteral("Edit Address entry"));
    // CustomizeWindowHint drops the default title bar hints, so just the title and the close
    // button named here are requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // Must stay the first tab: StoreContact switches to index 0 to show the FIDO address when it
    // cannot be read.
    pages->addTab(BuildGeneralPage(), QStringLiteral("&General"));
    pages->addTab(BuildPersonalPage(), QStringLiteral("&Personal"));
    pages->addTab(BuildBusinessPage(), QStringLiteral("&Business"));
    layout->addWidget(pages);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    // QDialog::accept and reject both end in the virtual done(), so the storing is hooked in there
    // and not in these slots.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Call it once per index. A second call would replace the pointer in textEdits, and the earlier
// edit would stay visible but no longer be loaded or stored.
QLineEdit* ContactDialog::TextEdit(int member, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(kTextMembers[member].Name));
    textEdits[member] = edit;
    return edit;
}

QPlainTextEdit* ContactDialog::ListEdit(int member, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QString::fromLatin1(kListMembers[member].Name));
    // Without wrapping, each line on screen is exactly one element of the stored list.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field instead of putting a tab character into the stored text.
    edit->setTabChangesFocus(true);
    // Room for three lines of text plus 12 pixels: with a line spacing of 16 the edit is 60 pixels
    // high. Longer lists scroll.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
    listEdits[member] = edit;
    return edit;
}

QWidget* ContactDialog::BuildGeneralPage() {
    // Created without a parent; addTab in the constructor hands it to the tab widget, which then
    // owns it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("generalPage"));
    auto* box = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    fidoAddressEdit = new QLineEdit(page);
    fidoAddressEdit->setObjectName(QStringLiteral("fidoAddressEdit"));
    form->addRow(Label("FIDO Addr:", page), fidoAddressEdit);
    form->addRow(Label("First Name:", page), TextEdit(FirstNameField, page));
    form->addRow(Label("Middle Name:", page), TextEdit(MiddleNameField, page));
    form->addRow(Label("Last Name:", page), TextEdit(LastNameField, page));
    form->addRow(Label("Nik Name (Handle):", page), TextEdit(NikNameField, page));
    box->addLayout(form);

    auto* row = new QHBoxLayout;
    ShadowGroupBox* mails = Group("E-Mail address(es):", "emailGroup", page);
    (new QVBoxLayout(mails))->addWidget(ListEdit(EMailsList, mails));
    row->addWidget(mails, 1);
    ShadowGroupBox* photo = Group(" Photo: ", "photoGroup", page);
    auto* photoBox = new QVBoxLayout(photo);
    photoBox->addStretch();
    photoBox->addWidget(IdleButton("Change...", "changePhotoButton", photo));
    row->addWidget(photo);
    box->addLayout(row);
    box->addStretch();
    return page;
}

QWidget* ContactDialog::BuildPersonalPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("personalPage"));
    auto* box = new QVBoxLayout(page);

    auto* top = new QFormLayout;
    birthdayEdit = new QDateEdit(page);
    birthdayEdit->setObjectName(QStringLiteral("birthdayEdit"));
    // Has to come before the next line: calendarWidget() returns null while the calendar popup is
    // off.
    birthdayEdit->setCalendarPopup(true);
    birthdayEdit->calendarWidget()->setWindowTitle(QStringLiteral("Select date"));
    // The minimum has to be kZeroDay, since the special text set below appears only at the
    // minimum, and DateOf returns that day for 0 and for unusable values.
    birthdayEdit->setDateRange(kZeroDay, QDate(9999, 12, 31));
    // The first day of the range stands for "no date" and shows empty.
    birthdayEdit->setSpecialValueText(QStringLiteral(" "));
    // The range spans many centuries, so a two-digit year would be ambiguous. "dd.MM.yy" becomes
    // "dd.MM.yyyy"; the test keeps a format that already has four digits from growing to eight.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    birthdayEdit->setDisplayFormat(format);
    top->addRow(Label("Birthday:", page), birthdayEdit);
    box->addLayout(top);

    ShadowGroupBox* phones = Group(" Phones: ", "phonesGroup", page);
    auto* pform = new QFormLayout(phones);
    pform->addRow(Label("Voice:", phones), TextEdit(VoicePhoneField, phones));
    pform->addRow(Label("Fax:", phones), TextEdit(FaxPhoneField, phones));
    pform->addRow(Label("Data:", phones), TextEdit(DataPhoneField, phones));
    pform->addRow(Label("BBS name:", phones), TextEdit(BBSNameField, phones));
    box->addWidget(phones);

    ShadowGroupBox* home = Group(" Home Location: ", "homeGroup", page);
    auto* hform = new QFormLayout(home);
    hform->addRow(Label("Street address:", home), ListEdit(StreetAddrList, home));
    hform->addRow(Label("City:", home), TextEdit(CityField, home));
    hform->addRow(Label("State:", home), TextEdit(StateField, home));
    hform->addRow(Label("ZIP/Post:", home), TextEdit(ZIPField, home));
    hform->addRow(Label("Country:", home), TextEdit(CountryField, home));
    box->addWidget(home);

    box->addWidget(Label("Personal Web homepage:", page));
    auto* web = new QHBoxLayout;
    web->addWidget(TextEdit(WebPageField, page), 1);
    web->addWidget(IdleButton("GO!", "goWebPageButton", page));
    box->addLayout(web);
    box->addStretch();
    return page;
}

QWidget* ContactDialog::BuildBusinessPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("businessPage"));
    auto* box = new QVBoxLayout(page);

    ShadowGroupBox* company = Group(" Company information: ", "companyGroup", page);
    auto* cform = new QFormLayout(company);
    cform->addRow(Label("Company Name:", company), TextEdit(CompNameField, company));
    cform->addRow(Label("Job title:", company), TextEdit(JobTitleField, company));
    cform->addRow(Label("Department:", company), TextEdit(DepField, company));
    cform->addRow(Label("Voice:", company), TextEdit(CompVoiceField, company));
    cform->addRow(Label("Fax:", company), TextEdit(CompFaxField, company));
    box->addWidget(company);

    ShadowGroupBox* location = Group(" Company Location: ", "companyLocationGroup", page);
    auto* lform = new QFormLayout(location);
    lform->addRow(Label("Street address:", location), ListEdit(CompStrAddrList, location));
    lform->addRow(Label("City:", location), TextEdit(CompCityField, location));
    lform->addRow(Label("State:", location), TextEdit(CompStateField, location));
    lform->addRow(Label("ZIP/Post:", location), TextEdit(CompZIPField, location));
    lform->addRow(Label("Country:", location), TextEdit(CompCountryField, location));
    box->addWidget(location);

    box->addWidget(Label("Company Web homepage:", page));
    auto* web = new QHBoxLayout;
    web->addWidget(TextEdit(CompWebField, page), 1);
    web->addWidget(IdleButton("GO!", "goCompanyWebButton", page));
    box->addLayout(web);
    box->addStretch();
    return page;
}

// Fills the edits from Entry; without an Entry they keep what they hold.
void ContactDialog::LoadContact() {
    if (!Entry)
        return;
    const Contact& e = *Entry;
    fidoAddressEdit->setText(Utf8ToQString(AddrToStr(e.FidoAddr)));
    for (int i = 0; i < kTextCount; ++i)
        textEdits[i]->setText(Utf8ToQString(e.*kTextMembers[i].Member));
    for (int i = 0; i < kListCount; ++i)
        listEdits[i]->setPlainText(ListText(e.*kListMembers[i].Member));
    // Remembered so that StoreContact can tell a day the user picked from the one that was loaded.
    FLoadedDate = DateOf(e.BirthDay);
    birthdayEdit->setDate(FLoadedDate);
}

// Returns false only when the address cannot be read; the dialog then stays open. Without an Entry
// there is nothing to store, which counts as success.
bool ContactDialog::StoreContact() {
    if (!Entry)
        return true;
    // The address is the one field that can be refused, so it is parsed into a local first; on
    // failure Entry has not been touched at all.
    FtnAddr addr;
    try {
        StrToAddr(QStringToUtf8(fidoAddressEdit->text()), addr);
    } catch (const EConvertError& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), Utf8ToQString(e.what()));
        // The page is brought to the front before the focus is set, as an edit on a hidden tab
        // could not receive it.
        pages->setCurrentIndex(0);
        fidoAddressEdit->setFocus();
        return false;
    }
    Contact& r = *Entry;
    r.FidoAddr = addr;
    for (int i = 0; i < kTextCount; ++i)
        r.*kTextMembers[i].Member = QStringToUtf8(textEdits[i]->text());
    for (int i = 0; i < kListCount; ++i)
        r.*kListMembers[i].Member = ListLines(listEdits[i]->toPlainText());
    // A date the edit cannot show (a time of day, a day before its range) stays as it was
    // unless the user picked another day.
    const QDate shown = birthdayEdit->date();
    // A loaded 2.75 shows as 1900-01-01 and, if left alone, keeps its fraction. Picking 1900-01-31
    // stores 32, a whole number of days.
    if (shown != FLoadedDate)
        r.BirthDay = static_cast<DateTime>(kZeroDay.daysTo(shown));
    return true;
}

// Every ending of the dialog passes through here. Returning without the base call keeps it open
// after a failed store; a rejected dialog skips StoreContact, so Entry keeps its old values.
void ContactDialog::done(int result) {
    if (result == Accepted && !StoreContact())
        return;
    QDialog::done(result);
}

// Entry must be set before the dialog is shown, because the edits are filled here, at each show
// event, and not in the constructor.
void ContactDialog::showEvent(QShowEvent* event) {
    // Done for the first show only, so a dialog shown again stays where the user moved it.
    if (!FCentred) {
        // Centred on the desktop, not on the calling window.
        FCentred = true;
        // The available area leaves out task bars. On a screen 1920 wide starting at 0 the centre
        // is 959, so a dialog 400 wide gets its left edge at 759.
        if (QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    LoadContact();
    QDialog::showEvent(event);
}
