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

// The single-line members with the names of their edits, in the order of ContactDialog::Texts.
struct TextMember {
    const char* Name;
    std::string Contact::*Member;
};
constexpr TextMember kTextMembers[ContactDialog::kTextCount] = {
    {"FirstName", &Contact::FirstName},   {"MiddleName", &Contact::MiddleName},
    {"LastName", &Contact::LastName},     {"NikName", &Contact::NikName},
    {"VoicePhone", &Contact::VoicePhone}, {"FaxPhone", &Contact::FaxPhone},
    {"DataPhone", &Contact::DataPhone},   {"BBSName", &Contact::BBSName},
    {"WebPage", &Contact::WebPage},       {"City", &Contact::City},
    {"State", &Contact::State},           {"ZIP", &Contact::ZIP},
    {"Country", &Contact::Country},       {"CompName", &Contact::CompName},
    {"JobTitle", &Contact::JobTitle},     {"Dep", &Contact::Dep},
    {"CompVoice", &Contact::CompVoice},   {"CompFax", &Contact::CompFax},
    {"CompCity", &Contact::CompCity},     {"CompState", &Contact::CompState},
    {"CompZIP", &Contact::CompZIP},       {"CompCountry", &Contact::CompCountry},
    {"CompWeb", &Contact::CompWeb},
};
enum TextField {
    tFirstName,
    tMiddleName,
    tLastName,
    tNikName,
    tVoicePhone,
    tFaxPhone,
    tDataPhone,
    tBBSName,
    tWebPage,
    tCity,
    tState,
    tZIP,
    tCountry,
    tCompName,
    tJobTitle,
    tDep,
    tCompVoice,
    tCompFax,
    tCompCity,
    tCompState,
    tCompZIP,
    tCompCountry,
    tCompWeb
};

struct EditorMember {
    const char* Name;
    StringList Contact::*Member;
};
constexpr EditorMember kMemoMembers[ContactDialog::kMemoCount] = {
    {"EMailMemo", &Contact::EMails},
    {"StreetAddr", &Contact::StreetAddr},
    {"CompStrAddr", &Contact::CompStrAddr},
};
enum MemoCase { mEMails, mStreetAddr, mCompStrAddr };

// Day 0 of the date-time values; shown as an empty date.
const QDate kZeroDay(1899, 12, 30);

QDate DateOf(DateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return kZeroDay;
    return kZeroDay.addDays(static_cast<qint64>(std::trunc(value)));
}

QString MemoText(const StringList& lines) {
    QStringList q;
    for (const std::string& line : lines)
        q << AnsiToQString(line);
    return q.join(QLatin1Char('\n'));
}

// The lines of a memo: a line break at the very end starts no further line.
StringList MemoLines(const QString& text) {
    StringList lines;
    if (text.isEmpty())
        return lines;
    QStringList q = text.split(QLatin1Char('\n'));
    if (q.last().isEmpty())
        q.removeLast();
    for (const QString& line : q)
        lines.push_back(QStringToAnsi(line));
    return lines;
}

ShadowLabel* Label(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(QString::fromLatin1(text), parent);
    label->SetShadowPos(spRightBottom);
    return label;
}

ShadowGroupBox* Group(const char* caption, const char* name, QWidget* parent) {
    auto* box = new ShadowGroupBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetShadowPos(spRightBottom);
    return box;
}

// The "GO!" and "Change..." buttons have nothing to do.
QPushButton* IdleButton(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

ContactDialog::ContactDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddrEntry"));
    setWindowTitle(QStringLiteral("Edit Address entry"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildGeneralPage(), QStringLiteral("&General"));
    PageControl1->addTab(BuildPersonalPage(), QStringLiteral("&Personal"));
    PageControl1->addTab(BuildBusinessPage(), QStringLiteral("&Business"));
    layout->addWidget(PageControl1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QLineEdit* ContactDialog::Edit(int member, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(kTextMembers[member].Name));
    Texts[member] = edit;
    return edit;
}

QPlainTextEdit* ContactDialog::Memo(int member, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(kMemoMembers[member].Name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 12);
    Memos[member] = memo;
    return memo;
}

QWidget* ContactDialog::BuildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GeneralSheet"));
    auto* box = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    FIDOaddr = new QLineEdit(page);
    FIDOaddr->setObjectName(QStringLiteral("FIDOaddr"));
    form->addRow(Label("FIDO Addr:", page), FIDOaddr);
    form->addRow(Label("First Name:", page), Edit(tFirstName, page));
    form->addRow(Label("Middle Name:", page), Edit(tMiddleName, page));
    form->addRow(Label("Last Name:", page), Edit(tLastName, page));
    form->addRow(Label("Nik Name (Handle):", page), Edit(tNikName, page));
    box->addLayout(form);

    auto* row = new QHBoxLayout;
    ShadowGroupBox* mails = Group("E-Mail address(es):", "EMailGroup", page);
    (new QVBoxLayout(mails))->addWidget(Memo(mEMails, mails));
    row->addWidget(mails, 1);
    ShadowGroupBox* photo = Group(" Photo: ", "PhotoGroup", page);
    auto* photoBox = new QVBoxLayout(photo);
    photoBox->addStretch();
    photoBox->addWidget(IdleButton("Change...", "ChangePhoto", photo));
    row->addWidget(photo);
    box->addLayout(row);
    box->addStretch();
    return page;
}

QWidget* ContactDialog::BuildPersonalPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PersonalSheet"));
    auto* box = new QVBoxLayout(page);

    auto* top = new QFormLayout;
    BirthDay = new QDateEdit(page);
    BirthDay->setObjectName(QStringLiteral("BirthDay"));
    BirthDay->setCalendarPopup(true);
    BirthDay->calendarWidget()->setWindowTitle(QStringLiteral("Select date"));
    BirthDay->setDateRange(kZeroDay, QDate(9999, 12, 31));
    // The first day of the range stands for "no date" and shows empty.
    BirthDay->setSpecialValueText(QStringLiteral(" "));
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    BirthDay->setDisplayFormat(format);
    top->addRow(Label("Birthday:", page), BirthDay);
    box->addLayout(top);

    ShadowGroupBox* phones = Group(" Phones: ", "PhonesGroup", page);
    auto* pform = new QFormLayout(phones);
    pform->addRow(Label("Voice:", phones), Edit(tVoicePhone, phones));
    pform->addRow(Label("Fax:", phones), Edit(tFaxPhone, phones));
    pform->addRow(Label("Data:", phones), Edit(tDataPhone, phones));
    pform->addRow(Label("BBS name:", phones), Edit(tBBSName, phones));
    box->addWidget(phones);

    ShadowGroupBox* home = Group(" Home Location: ", "HomeGroup", page);
    auto* hform = new QFormLayout(home);
    hform->addRow(Label("Street address:", home), Memo(mStreetAddr, home));
    hform->addRow(Label("City:", home), Edit(tCity, home));
    hform->addRow(Label("State:", home), Edit(tState, home));
    hform->addRow(Label("ZIP/Post:", home), Edit(tZIP, home));
    hform->addRow(Label("Country:", home), Edit(tCountry, home));
    box->addWidget(home);

    box->addWidget(Label("Personal Web homepage:", page));
    auto* web = new QHBoxLayout;
    web->addWidget(Edit(tWebPage, page), 1);
    web->addWidget(IdleButton("GO!", "GoWebPage", page));
    box->addLayout(web);
    box->addStretch();
    return page;
}

QWidget* ContactDialog::BuildBusinessPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("BusinessSheet"));
    auto* box = new QVBoxLayout(page);

    ShadowGroupBox* company = Group(" Company information: ", "CompanyGroup", page);
    auto* cform = new QFormLayout(company);
    cform->addRow(Label("Company Name:", company), Edit(tCompName, company));
    cform->addRow(Label("Job title:", company), Edit(tJobTitle, company));
    cform->addRow(Label("Department:", company), Edit(tDep, company));
    cform->addRow(Label("Voice:", company), Edit(tCompVoice, company));
    cform->addRow(Label("Fax:", company), Edit(tCompFax, company));
    box->addWidget(company);

    ShadowGroupBox* location = Group(" Company Location: ", "CompLocationGroup", page);
    auto* lform = new QFormLayout(location);
    lform->addRow(Label("Street address:", location), Memo(mCompStrAddr, location));
    lform->addRow(Label("City:", location), Edit(tCompCity, location));
    lform->addRow(Label("State:", location), Edit(tCompState, location));
    lform->addRow(Label("ZIP/Post:", location), Edit(tCompZIP, location));
    lform->addRow(Label("Country:", location), Edit(tCompCountry, location));
    box->addWidget(location);

    box->addWidget(Label("Company Web homepage:", page));
    auto* web = new QHBoxLayout;
    web->addWidget(Edit(tCompWeb, page), 1);
    web->addWidget(IdleButton("GO!", "GoCompWeb", page));
    box->addLayout(web);
    box->addStretch();
    return page;
}

void ContactDialog::FormActivate() {
    if (!Entry)
        return;
    const Contact& e = *Entry;
    FIDOaddr->setText(AnsiToQString(AddrToStr(e.FidoAddr)));
    for (int i = 0; i < kTextCount; ++i)
        Texts[i]->setText(AnsiToQString(e.*kTextMembers[i].Member));
    for (int i = 0; i < kMemoCount; ++i)
        Memos[i]->setPlainText(MemoText(e.*kMemoMembers[i].Member));
    FLoadedDate = DateOf(e.BirthDay);
    BirthDay->setDate(FLoadedDate);
}

bool ContactDialog::FormCloseQuery() {
    if (!Entry)
        return true;
    FtnAddr addr;
    try {
        StrToAddr(QStringToAnsi(FIDOaddr->text()), addr);
    } catch (const EConvertError& e) {
        QMessageBox::critical(this, QStringLiteral("Error"), AnsiToQString(e.what()));
        PageControl1->setCurrentIndex(0);
        FIDOaddr->setFocus();
        return false;
    }
    Contact& r = *Entry;
    r.FidoAddr = addr;
    for (int i = 0; i < kTextCount; ++i)
        r.*kTextMembers[i].Member = QStringToAnsi(Texts[i]->text());
    for (int i = 0; i < kMemoCount; ++i)
        r.*kMemoMembers[i].Member = MemoLines(Memos[i]->toPlainText());
    // A date the edit cannot show (a time of day, a day before its range) stays as it was
    // unless the user picked another day.
    const QDate shown = BirthDay->date();
    if (shown != FLoadedDate)
        r.BirthDay = static_cast<DateTime>(kZeroDay.daysTo(shown));
    return true;
}

void ContactDialog::done(int result) {
    if (result == Accepted && !FormCloseQuery())
        return;
    QDialog::done(result);
}

void ContactDialog::showEvent(QShowEvent* event) {
    if (!FCentred) {
        // Centred on the desktop, not on the calling window.
        FCentred = true;
        if (QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    FormActivate();
    QDialog::showEvent(event);
}
