// The About dialog.
#include "ui/AboutDialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ui/SmallWidgets.h"

// Turns the text of a memory information file into figures and shows them in a modal dialog, next
// to the program version, the Qt version, the licence and running credits. ReadMemoryStatus passes
// the file's text to ParseMemInfo, and the Format functions turn the resulting MemoryStatus into
// label texts. The dialog's constructor builds the widgets and then fills them; showing the dialog
// starts the credits and finishing it stops them. ShowAboutBox runs the dialog held in
// SharedAboutDialog when there is one, and otherwise a temporary one. The pointer is not owned
// here; the dialog it points to clears it on destruction.
AboutDialog* SharedAboutDialog = nullptr;

namespace {

constexpr char kVersionText[] = "0.15b";
// The product's web page; a setting of whoever ships the program.
constexpr char kHomePage[] = "https://runel.example.org/";

// The value in kB of a "Name:   1234 kB" line, or -1 when `line` is not that field.
long long MemInfoField(const std::string& line, const char* name) {
    // The colon is part of the key, so a field whose name merely begins with `name` does not
    // match.
    const std::string key = std::string(name) + ":";
    if (line.compare(0, key.size(), key) != 0)
        return -1;
    const char* p = line.c_str() + key.size();
    char* end = nullptr;
    // strtoll skips the padding before the number and stops at the blank before "kB". If it
    // consumed nothing, `end` still equals `p`, which tells a missing number from a real 0.
    const long long value = std::strtoll(p, &end, 10);
    if (end == p || value < 0)
        return -1;
    return value;
}

} // namespace

// Fields may come in any order and unknown lines are ignored; if a field is repeated, the last
// readable one counts. Without a positive MemTotal the result is a default-constructed status.
MemoryStatus ParseMemInfo(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    long long total = -1;
    long long avail = -1;
    long long freeMem = -1;
    while (std::getline(in, line)) {
        if (long long v = MemInfoField(line, "MemTotal"); v >= 0)
            total = v;
        else if (long long v = MemInfoField(line, "MemAvailable"); v >= 0)
            avail = v;
        else if (long long v = MemInfoField(line, "MemFree"); v >= 0)
            freeMem = v;
    }
    MemoryStatus status;
    if (total <= 0)
        return status;
    status.Valid = true;
    status.TotalKB = static_cast<uint64_t>(total);
    // Kernels older than 3.14 have no MemAvailable; MemFree is the closest they offer.
    const long long a = avail >= 0 ? avail : (freeMem >= 0 ? freeMem : 0);
    // Capped at the total so that the used amount can't fall below zero: with a total of 1000 and
    // 1200 available, 1000 is stored.
    status.AvailKB = std::min(static_cast<uint64_t>(a), status.TotalKB);
    return status;
}

// A file that cannot be opened gives a default-constructed status, and an empty one ends the same
// way because ParseMemInfo finds no total.
MemoryStatus ReadMemoryStatus(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return MemoryStatus();
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMemInfo(text.str());
}

// Percentage of memory in use, rounded down: 8000 kB in total with 3000 available leaves 5000
// used, and 500000 / 8000 gives 62. The early return also keeps a zero total out of the division.
int MemoryLoad(const MemoryStatus& status) {
    if (!status.Valid || status.TotalKB == 0)
        return 0;
    // The cap is repeated here because a caller may pass a status that did not come from
    // ParseMemInfo; the unsigned subtraction would otherwise wrap around.
    const uint64_t used = status.TotalKB - std::min(status.AvailKB, status.TotalKB);
    return static_cast<int>(used * 100 / status.TotalKB);
}

QString FormatPhysicalMemory(const MemoryStatus& status) {
    if (!status.Valid)
        return QString();
    QLocale locale;
    // Clearing the option keeps the thousands separators even when the default locale is set to
    // omit them, so an English locale shows 16384000 as "16,384,000 KB".
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qulonglong>(status.TotalKB)) + QStringLiteral(" KB");
}

QString FormatAvailableMemory(const MemoryStatus& status) {
    if (!status.Valid)
        return QString();
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qulonglong>(status.AvailKB)) + QStringLiteral(" KB");
}

QString FormatMemoryLoad(const MemoryStatus& status) {
    if (!status.Valid)
        return QString();
    // Only "%1" is a place marker; the lone "%" after it stays as text, giving for instance "62
    // %".
    return QStringLiteral("%1 %").arg(MemoryLoad(status));
}

// ---------------------------------------------------------------------------------------------

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Runel"));
    resize(360, 240);

    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("programIcon"));
    // Without an icon of its own the dialog gets the application's icon from windowIcon(); the
    // style's information icon stands in when that is missing too.
    QIcon programIcon = windowIcon();
    if (programIcon.isNull())
        programIcon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    icon->setPixmap(programIcon.pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);

    auto* logo = new ShadowLabel(QStringLiteral("Runel"), this);
    logo->setObjectName(QStringLiteral("logoLabel"));
    QFont logoFont = logo->font();
    logoFont.setPointSizeF(logoFont.pointSizeF() * 2);
    logoFont.setBold(true);
    logoFont.setItalic(true);
    logo->setFont(logoFont);
    logo->SetShadowPos(ShadowPosition::RightBottom);
    logo->SetShadowColor(QColor(0x80, 0x80, 0x80));
    top->addWidget(logo, 1);

    auto* version = new QHBoxLayout;
    version->addWidget(new QLabel(QStringLiteral("Version :"), this));
    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    version->addWidget(versionLabel);
    version->addStretch();
    auto* versionBox = new QVBoxLayout;
    versionBox->addLayout(version);
    top->addLayout(versionBox);
    outer->addLayout(top);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    outer->addWidget(bevel);

    auto* grid = new QGridLayout;
    int gridRow = 0;
    // Adds one caption and value row and returns the value label. `gridRow` is captured by
    // reference and advanced at each call, so the order of the calls is the order of the rows.
    auto figure = [&](const char* caption, const char* name) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), gridRow, 0);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, gridRow++, 1);
        return value;
    };
    qtVersionLabel = figure("Qt version:", "qtVersionLabel");
    licenceLabel = figure("Licence:", "licenceLabel");
    availableMemoryLabel = figure("Memory available:", "availableMemoryLabel");
    memoryLoadLabel = figure("Memory in Use:", "memoryLoadLabel");
    outer->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    creditsPanel = new ScrollPanel(this);
    creditsPanel->setObjectName(QStringLiteral("creditsPanel"));
    QFont creditsFont(QStringLiteral("Arial"));
    creditsFont.setPixelSize(9);
    creditsPanel->setFont(creditsFont);
    creditsPanel->setMinimumSize(130, 60);
    const QString empty;
    creditsPanel->SetLines({QStringLiteral("..."), empty, empty, empty,
                            QStringLiteral("Design and Programming"), empty,
                            QStringLiteral("The Runel developers"), empty, empty, empty,
                            QStringLiteral("...")});
    bottom->addWidget(creditsPanel, 1);

    auto* side = new QVBoxLayout;
    auto* web = new QVBoxLayout;
    web->addWidget(new QLabel(QStringLiteral("The latest version of Runel:"), this));
    homePageButton = new QToolButton(this);
    homePageButton->setObjectName(QStringLiteral("homePageButton"));
    homePageButton->setText(QString::fromLatin1(kHomePage));
    homePageButton->setAutoRaise(true);
    homePageButton->setToolTip(QString::fromLatin1(kHomePage));
    homePageButton->setCursor(Qt::PointingHandCursor);
    QFont linkFont = homePageButton->font();
    linkFont.setUnderline(true);
    homePageButton->setFont(linkFont);
    QPalette linkPalette = homePageButton->palette();
    // The button draws its text in the ButtonText colour, so giving that role the Link colour
    // makes it look like a hyperlink.
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    homePageButton->setPalette(linkPalette);
    web->addWidget(homePageButton);
    web->addStretch();
    side->addLayout(web);
    side->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    side->addWidget(ok, 0, Qt::AlignRight);
    bottom->addLayout(side);
    outer->addLayout(bottom);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(homePageButton, &QToolButton::clicked, this, &AboutDialog::HomePageClick);

    // Must come after the labels are created, since it writes to them through the member pointers.
    FillFigures();
}

// The comparison keeps a temporary dialog from clearing a pointer to a different, shared one.
AboutDialog::~AboutDialog() {
    if (SharedAboutDialog == this)
        SharedAboutDialog = nullptr;
}

void AboutDialog::FillFigures() {
    SetMemoryStatus(ReadMemoryStatus());
    versionLabel->setText(QString::fromLatin1(kVersionText));
    // The Qt the program runs with, which may be newer than the one it was built with.
    qtVersionLabel->setText(QString::fromLatin1(qVersion()));
    licenceLabel->setText(QStringLiteral("GPL-3.0-or-later"));
}

// An invalid status blanks both labels, because the Format functions then return an empty string.
void AboutDialog::SetMemoryStatus(const MemoryStatus& status) {
    availableMemoryLabel->setText(FormatAvailableMemory(status));
    memoryLoadLabel->setText(FormatMemoryLoad(status));
}

void AboutDialog::StartCredits() {
    creditsPanel->SetActive(true);
}

void AboutDialog::StopCredits() {
    creditsPanel->SetActive(false);
}

void AboutDialog::HomePageClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage)));
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    StartCredits();
}

// OK, Escape and closing the window all end up here, so the credits stop whichever way the dialog
// is dismissed; showEvent starts them again if it is reopened.
void AboutDialog::done(int result) {
    StopCredits();
    QDialog::done(result);
}

// Blocks until the dialog is dismissed. `parent` matters only for the temporary dialog; a shared
// one keeps the parent it has.
void ShowAboutBox(QWidget* parent) {
    if (SharedAboutDialog) {
        SharedAboutDialog->exec();
        return;
    }
    AboutDialog dialog(parent);
    dialog.exec();
}
