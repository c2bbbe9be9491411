// The node and point information window.
#include "ui/NodeInfoWindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Config.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "nodelist/NodeIndex.h"
#include "ui/QtText.h"
#include "ui/SmallWidgets.h"

// Points to a window without owning it: ShowNodeInfo uses it when set, and the window's destructor
// resets it.
NodeInfoWindow* SharedNodeInfoWindow = nullptr;

namespace {

// An invalid `color` keeps the palette's text colour, as for the address label. `pointSizeDelta`
// is added to the font's size: 8 on a 9-point font gives 17.
ShadowLabel* MakeLabel(QWidget* parent, const QString& name, const QColor& color, bool bold,
                       bool italic, bool underline, int pointSizeDelta, bool fixedPitch) {
    auto* label = new ShadowLabel(QString(), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->SetShadowPos(ShadowPosition::RightBottom);
    QFont font = fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    if (pointSizeDelta != 0)
        font.setPointSizeF(font.pointSizeF() + pointSizeDelta);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    label->setFont(font);
    if (color.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
    label->setMinimumWidth(300);
    return label;
}

QFrame* MakeRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

} // namespace

NodeInfoWindow::NodeInfoWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NodeInfoWindow"));
    setWindowTitle(QStringLiteral("Node & Point information"));
    // Dialog frame without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* outer = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("infoPanel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* box = new QVBoxLayout(panel);

    const QColor maroon(0x80, 0, 0);
    const QColor navy(0, 0, 0x80);
    addressLabel =
        MakeLabel(panel, QStringLiteral("addressLabel"), QColor(), true, false, true, 8, true);
    bbsNameLabel =
        MakeLabel(panel, QStringLiteral("bbsNameLabel"), maroon, true, true, true, 6, false);
    sysopNameLabel =
        MakeLabel(panel, QStringLiteral("sysopNameLabel"), navy, true, false, false, 0, false);
    locationLabel =
        MakeLabel(panel, QStringLiteral("locationLabel"), navy, true, false, false, 0, false);
    phoneLabel = MakeLabel(panel, QStringLiteral("phoneLabel"), navy, true, false, false, 0, false);
    speedLabel = MakeLabel(panel, QStringLiteral("speedLabel"), navy, true, false, false, 0, false);
    flagsLabel = MakeLabel(panel, QStringLiteral("flagsLabel"), navy, true, false, false, 0, false);
    // A long flag list wraps instead of widening the window.
    flagsLabel->setWordWrap(true);

    box->addWidget(addressLabel);
    box->addWidget(bbsNameLabel);
    box->addWidget(MakeRule(panel));
    box->addWidget(sysopNameLabel);
    box->addWidget(locationLabel);
    box->addWidget(phoneLabel);
    box->addWidget(speedLabel);
    box->addWidget(flagsLabel);
    outer->addWidget(panel);
    outer->addWidget(MakeRule(this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// The pointer is reset just for the window it points to, so a temporary window from ShowNodeInfo
// can be destroyed without touching it.
NodeInfoWindow::~NodeInfoWindow() {
    if (SharedNodeInfoWindow == this)
        SharedNodeInfoWindow = nullptr;
}

// Stores the texts without touching the labels; they appear at the next FillLabels, so call this
// before the window is shown.
void NodeInfoWindow::SetSender(const QString& senderAddr, const QString& senderName) {
    FSenderAddr = senderAddr;
    FSenderName = senderName;
}

// The sender's own texts go in and the other labels are emptied before the lookup, so each early
// return leaves a plain address and name, with nothing from the previous sender.
void NodeInfoWindow::FillLabels() {
    addressLabel->setText(FSenderAddr);
    bbsNameLabel->clear();
    sysopNameLabel->setText(FSenderName);
    locationLabel->clear();
    phoneLabel->clear();
    speedLabel->clear();
    flagsLabel->clear();
    // The node index names the system: every field of its nodelist line is shown.
    std::string line;
    // A std::exception from parsing, lookup or reading ends the filling here, and the window still
    // opens with the sender's texts.
    try {
        FtnAddr addr;
        StrToAddr(QStringToUtf8(FSenderAddr.trimmed()), addr);
        // An address without a known zone is not looked up.
        if (addr.zone == UnknownZone)
            return;
        const NodeIndexEntry* entry = FindNodeByAddr(addr);
        if (!entry)
            return;
        line = ReadNodeLine(NodelistDir, *entry);
    } catch (const std::exception&) {
        return; // not a listed system, or a nodelist changed since the compile
    }
    // Fields are counted from 0. In "Hub,100,Alpha,Town,Ann Lee,555,9600,CM,XA" field 2 is Alpha,
    // 3 is Town and 6 is 9600.
    bbsNameLabel->setText(Utf8ToQString(NodeLineField(line, 2)));
    locationLabel->setText(Utf8ToQString(NodeLineField(line, 3)));
    // The listed sysop replaces the sender's name; an empty field keeps that name.
    const std::string sysop = NodeLineField(line, 4);
    if (!sysop.empty())
        sysopNameLabel->setText(Utf8ToQString(sysop));
    phoneLabel->setText(Utf8ToQString(NodeLineField(line, 5)));
    speedLabel->setText(Utf8ToQString(NodeLineField(line, 6)));
    // The flags are the fields after the speed.
    size_t commas = 0, at = 0;
    // Each pass moves `at` just past the next comma. After the seventh, the sample line above
    // leaves "CM,XA", commas included.
    while (commas < 7 && (at = line.find(',', at)) != std::string::npos) {
        ++commas;
        ++at;
    }
    // With fewer than seven commas `at` is npos, and substr would throw outside the try block.
    if (commas == 7)
        flagsLabel->setText(Utf8ToQString(line.substr(at)));
}

// Runs at each show, so the shared window picks up the latest SetSender. Filling first puts the
// texts in place before the base class handles the event.
void NodeInfoWindow::showEvent(QShowEvent* event) {
    FillLabels();
    QDialog::showEvent(event);
}

// exec blocks until the window is closed, so the temporary one can live on the stack. With the
// shared window `parent` is not used.
void ShowNodeInfo(QWidget* parent, const QString& senderAddr, const QString& senderName) {
    if (SharedNodeInfoWindow) {
        SharedNodeInfoWindow->SetSender(senderAddr, senderName);
        SharedNodeInfoWindow->exec();
        return;
    }
    NodeInfoWindow dialog(parent);
    dialog.SetSender(senderAddr, senderName);
    dialog.exec();
}
