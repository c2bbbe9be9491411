// The node and point information window.
#include "ui/NodeInfoWindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/SmallWidgets.h"

NodeInfoWindow* NPInfo = nullptr;

namespace {

ShadowLabel* MakeLabel(QWidget* parent, const QString& name, const QColor& color, bool bold,
                       bool italic, bool underline, int pointSizeDelta, bool fixedPitch) {
    auto* label = new ShadowLabel(QString(), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->SetShadowPos(spRightBottom);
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
    setObjectName(QStringLiteral("NPInfo"));
    setWindowTitle(QStringLiteral("Node & Point information"));
    // Dialog frame without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* outer = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* box = new QVBoxLayout(panel);

    const QColor maroon(0x80, 0, 0);
    const QColor navy(0, 0, 0x80);
    Addr = MakeLabel(panel, QStringLiteral("Addr"), QColor(), true, false, true, 8, true);
    BBSName = MakeLabel(panel, QStringLiteral("BBSName"), maroon, true, true, true, 6, false);
    SysOpName = MakeLabel(panel, QStringLiteral("SysOpName"), navy, true, false, false, 0, false);
    Location = MakeLabel(panel, QStringLiteral("Location"), navy, true, false, false, 0, false);
    Phone = MakeLabel(panel, QStringLiteral("Phone"), navy, true, false, false, 0, false);
    Flags = MakeLabel(panel, QStringLiteral("Flags"), navy, true, false, false, 0, false);

    box->addWidget(Addr);
    box->addWidget(BBSName);
    box->addWidget(MakeRule(panel));
    box->addWidget(SysOpName);
    box->addWidget(Location);
    box->addWidget(Phone);
    box->addWidget(Flags);
    outer->addWidget(panel);
    outer->addWidget(MakeRule(this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

NodeInfoWindow::~NodeInfoWindow() {
    if (NPInfo == this)
        NPInfo = nullptr;
}

void NodeInfoWindow::SetSender(const QString& senderAddr, const QString& senderName) {
    FSenderAddr = senderAddr;
    FSenderName = senderName;
}

void NodeInfoWindow::FormActivate() {
    Addr->setText(FSenderAddr);
    BBSName->clear();
    SysOpName->setText(FSenderName);
    Location->clear();
    Phone->clear();
    Flags->clear();
}

void NodeInfoWindow::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

void ShowNodeInfo(QWidget* parent, const QString& senderAddr, const QString& senderName) {
    if (NPInfo) {
        NPInfo->SetSender(senderAddr, senderName);
        NPInfo->exec();
        return;
    }
    NodeInfoWindow dialog(parent);
    dialog.SetSender(senderAddr, senderName);
    dialog.exec();
}
