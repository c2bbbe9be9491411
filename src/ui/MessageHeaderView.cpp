#include "ui/MessageHeaderView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "compose/LineStyle.h"
#include "config/Config.h"
#include "model/FtnAddr.h"
#include "model/Message.h"
#include "ui/QtText.h"

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);

QLineEdit* NewField(QWidget* parent, const char* name, int pixelSize, bool silver) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(true);
    QFont f = edit->font();
    f.setPixelSize(pixelSize);
    edit->setFont(f);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, silver ? kSilver.lighter(112) : p.color(QPalette::Button));
    p.setColor(QPalette::Text, kNavy);
    edit->setPalette(p);
    edit->setContextMenuPolicy(Qt::DefaultContextMenu);
    return edit;
}

QLabel* NewLabel(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

QToolButton* NewCopyButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QStringLiteral("Copy to address book"));
    button->setText(QStringLiteral("+"));
    button->setAutoRaise(true);
    button->setFixedSize(20, 20);
    return button;
}

} // namespace

MessageHeaderView::MessageHeaderView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MsgHeader"));
    LBFName = NewField(this, "LBFName", 12, true);
    LBFAddr = NewField(this, "LBFAddr", 11, false);
    LBTName = NewField(this, "LBTName", 12, true);
    LBTAddr = NewField(this, "LBTAddr", 11, false);
    LBSubj = NewField(this, "LBSubj", 12, true);
    CopyFromAddr = NewCopyButton(this, "CopyFromAddr");
    CopyToAddr = NewCopyButton(this, "CopyToAddr");

    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    TimeFrom = NewLabel(this, QString(), "TimeFrom");
    TimeFrom->setFont(fixed);
    TimeTo = NewLabel(this, QString(), "TimeTo");
    TimeTo->setFont(fixed);
    auto* numberSign = NewLabel(this, QStringLiteral("\u2116"));
    UMsgID = NewLabel(this, QString(), "UMsgID");
    for (QLabel* l : {numberSign, UMsgID}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, kMaroon);
        l->setPalette(p);
    }
    MsgFlags = NewLabel(this, QString(), "MsgFlags");
    QFont small = MsgFlags->font();
    small.setPixelSize(10);
    MsgFlags->setFont(small);
    QPalette fp = MsgFlags->palette();
    fp.setColor(QPalette::WindowText, kNavy);
    MsgFlags->setPalette(fp);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(NewLabel(this, QStringLiteral("From:")), 0, 0);
    grid->addWidget(LBFName, 0, 1);
    grid->addWidget(NewLabel(this, QStringLiteral("at:")), 0, 2);
    grid->addWidget(LBFAddr, 0, 3);
    grid->addWidget(CopyFromAddr, 0, 4);
    grid->addWidget(NewLabel(this, QStringLiteral("To:")), 1, 0);
    grid->addWidget(LBTName, 1, 1);
    grid->addWidget(NewLabel(this, QStringLiteral("at:")), 1, 2);
    grid->addWidget(LBTAddr, 1, 3);
    grid->addWidget(CopyToAddr, 1, 4);
    grid->addWidget(NewLabel(this, QStringLiteral("Subj:")), 2, 0);
    grid->addWidget(LBSubj, 2, 1, 1, 4);
    auto* number = new QHBoxLayout;
    number->setSpacing(4);
    number->addWidget(TimeFrom);
    number->addStretch(1);
    number->addWidget(numberSign);
    number->addWidget(UMsgID);
    grid->addLayout(number, 0, 5);
    grid->addWidget(TimeTo, 1, 5);
    grid->addWidget(MsgFlags, 2, 5);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 2);
    grid->setColumnMinimumWidth(5, 190);

    connect(LBFName, &QLineEdit::textChanged, this, &MessageHeaderView::LBFNameChange);
    connect(LBTName, &QLineEdit::textChanged, this, &MessageHeaderView::LBTNameChange);
    for (QLineEdit* e : {LBFName, LBTName, LBSubj, LBFAddr, LBTAddr})
        e->installEventFilter(this);
    MarkLine(LBFName, LBFAddr, false);
    MarkLine(LBTName, LBTAddr, false);
}

void MessageHeaderView::ShowMessage(const Message& msg, int position, int count) {
    LBFName->setText(AnsiToQString(msg.FromName));
    LBTName->setText(AnsiToQString(msg.ToName));
    LBFAddr->setText(AnsiToQString(AddrToStr(msg.FromAddr)));
    LBTAddr->setText(AnsiToQString(AddrToStr(msg.ToAddr)));
    LBSubj->setText(AnsiToQString(msg.Subject));
    for (QLineEdit* e : {LBFName, LBTName, LBFAddr, LBTAddr, LBSubj})
        e->setCursorPosition(0);
    MsgFlags->setText(AnsiToQString(AttrText(msg)));
    TimeFrom->setText(DateTimeToQString(msg.DateWritten));
    TimeTo->setText(DateTimeToQString(msg.DateArrived));
    UMsgID->setText(QStringLiteral("%1 / %2").arg(position).arg(count));
}

void MessageHeaderView::ClearFields() {
    for (QLineEdit* e : {LBFName, LBFAddr, LBTName, LBTAddr, LBSubj})
        e->clear();
    for (QLabel* l : {TimeFrom, TimeTo, UMsgID, MsgFlags})
        l->clear();
}

void MessageHeaderView::MarkLine(QLineEdit* name, QLineEdit* addr, bool personal) {
    for (QLineEdit* e : {name, addr}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, personal ? kPurple : kNavy);
        e->setPalette(p);
    }
}

static bool IsPersonal(const QString& name) {
    return CurrentUser &&
           name.compare(AnsiToQString(CurrentUser->UserName), Qt::CaseInsensitive) == 0;
}

void MessageHeaderView::LBFNameChange() {
    MarkLine(LBFName, LBFAddr, IsPersonal(LBFName->text()));
}

void MessageHeaderView::LBTNameChange() {
    MarkLine(LBTName, LBTAddr, IsPersonal(LBTName->text()));
}

QColor MessageHeaderView::FromLineColor() const {
    return LBFName->palette().color(QPalette::Text);
}

QColor MessageHeaderView::ToLineColor() const {
    return LBTName->palette().color(QPalette::Text);
}

bool MessageHeaderView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && OnKeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && OnKeyPress(text[0]))
            return true;
    } else if (event->type() == QEvent::MouseButtonDblClick && OnNodeInfo &&
               (watched == LBFName || watched == LBFAddr || watched == LBTAddr)) {
        OnNodeInfo();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
