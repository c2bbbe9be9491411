/*
 * Lays out one message's header as read-only fields and labels and refills them for each message
 * shown. ShowMessage and ClearFields write the widgets; a changed name field then fires
 * textChanged, which recolours that name and its address by comparing the name with CurrentUser. A
 * later change of CurrentUser fires nothing, so the Update methods have to be called for it. Key
 * presses and double clicks on the fields go through eventFilter to two callbacks, which may be
 * left unset.
 */
#include "ui/MessageHeaderView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "compose/LineStyle.h"
#include "config/Config.h"
#include "model/FtnAddr.h"
#include "model/Charset.h"
#include "model/Message.h"
#include "ui/DesktopPalette.h"
#include "model/MessageBase.h"
#include "ui/QtText.h"

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Used for the maximum widths of the fields, not as limits on the text: a longer value is kept
// whole and scrolls inside its field.
constexpr int kNameChars = 36;
constexpr int kAddressChars = 24;
constexpr int kSubjectChars = 72;

QLineEdit* NewField(QWidget* parent, const char* name, int pixelSize, bool silver) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFrame(true);
    QFont f = edit->font();
    f.setPixelSize(pixelSize);
    edit->setFont(f);
    QPalette p = edit->palette();
    // Silver name and subject fields on a light palette; on a dark one the palette's own.
    if (silver)
        p.setColor(QPalette::Base,
                   IsDarkPalette(p) ? p.color(QPalette::AlternateBase) : kSilver.lighter(112));
    else
        p.setColor(QPalette::Base, p.color(QPalette::Button));
    // Base has to be set before this line, since the text shade is fitted to the background just
    // chosen.
    p.setColor(QPalette::Text, ReadableOn(kNavy, p.color(QPalette::Base)));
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

// The first match decides: an unknown charset name hides the other cases, then an unremarkable
// charset gives an empty string, and what is left is named.
QString MessageHeaderView::CharsetText(const Message& msg) {
    if (!msg.UnknownCharset.empty())
        return QStringLiteral("Unknown charset: %1").arg(Utf8ToQString(msg.UnknownCharset));
    // A message may have no base; it is then judged by the program default, as is an area whose
    // own default is empty.
    std::string areaCharset = msg.Base ? msg.Base->DefaultCharset : std::string();
    if (areaCharset.empty())
        areaCharset = kProgramDefaultCharset;
    // With an area default of CP866, a message read in CP866 shows nothing, but shows "Charset:
    // CP866" once UserCharset is set. The names are compared exactly, so a different letter case
    // counts as a different charset.
    if (msg.Charset.empty() || (msg.Charset == areaCharset && msg.UserCharset.empty()))
        return QString();
    return QStringLiteral("Charset: %1").arg(Utf8ToQString(msg.Charset));
}

// Builds the widgets first, then their width limits, the layout and the signal connections. The
// limits are measured from each field's font, so a font change has to come before them.
MessageHeaderView::MessageHeaderView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("messageHeader"));
    fromNameField = NewField(this, "fromNameField", 12, true);
    fromAddressField = NewField(this, "fromAddressField", 11, false);
    toNameField = NewField(this, "toNameField", 12, true);
    toAddressField = NewField(this, "toAddressField", 11, false);
    subjectField = NewField(this, "subjectField", 12, true);
    copySenderButton = NewCopyButton(this, "copySenderButton");
    copyRecipientButton = NewCopyButton(this, "copyRecipientButton");

    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    writtenLabel = NewLabel(this, QString(), "writtenLabel");
    writtenLabel->setFont(fixed);
    arrivedLabel = NewLabel(this, QString(), "arrivedLabel");
    arrivedLabel->setFont(fixed);
    auto* numberSign = NewLabel(this, QStringLiteral("\u2116"));
    positionLabel = NewLabel(this, QString(), "positionLabel");
    for (QLabel* l : {numberSign, positionLabel}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ReadableOn(kMaroon, p.color(QPalette::Window)));
        l->setPalette(p);
    }
    attributesLabel = NewLabel(this, QString(), "attributesLabel");
    QFont small = attributesLabel->font();
    small.setPixelSize(10);
    attributesLabel->setFont(small);
    QPalette fp = attributesLabel->palette();
    fp.setColor(QPalette::WindowText, ReadableOn(kNavy, fp.color(QPalette::Window)));
    attributesLabel->setPalette(fp);
    charsetLabel = NewLabel(this, QString(), "charsetLabel");
    charsetLabel->setFont(small);
    QPalette cp = charsetLabel->palette();
    cp.setColor(QPalette::WindowText, kMaroon);
    charsetLabel->setPalette(cp);

    // Each field stops at the width its longest FTN value needs (names of 36 characters,
    // addresses of 24, subjects of 72); a wider window leaves the rest to the right.
    auto limit = [](QLineEdit* e, int chars) {
        // An average width of 7 pixels gives a name field 36 * 7 + 12 = 264 pixels. Because it is
        // an average, a value of wide letters can still overrun the field.
        const QFontMetrics fm(e->font());
        e->setMaximumWidth(fm.averageCharWidth() * chars + 12);
    };
    limit(fromNameField, kNameChars);
    limit(toNameField, kNameChars);
    limit(fromAddressField, kAddressChars);
    limit(toAddressField, kAddressChars);
    limit(subjectField, kSubjectChars);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(NewLabel(this, QStringLiteral("From:")), 0, 0);
    grid->addWidget(fromNameField, 0, 1);
    grid->addWidget(NewLabel(this, QStringLiteral("at:")), 0, 2);
    grid->addWidget(fromAddressField, 0, 3);
    grid->addWidget(copySenderButton, 0, 4);
    grid->addWidget(NewLabel(this, QStringLiteral("To:")), 1, 0);
    grid->addWidget(toNameField, 1, 1);
    grid->addWidget(NewLabel(this, QStringLiteral("at:")), 1, 2);
    grid->addWidget(toAddressField, 1, 3);
    grid->addWidget(copyRecipientButton, 1, 4);
    grid->addWidget(NewLabel(this, QStringLiteral("Subj:")), 2, 0);
    grid->addWidget(subjectField, 2, 1, 1, 4);
    writtenCaption = NewLabel(this, QStringLiteral("Written:"), "writtenCaption");
    arrivedCaption = NewLabel(this, QStringLiteral("Arrived:"), "arrivedCaption");
    auto* dates = new QGridLayout;
    dates->setHorizontalSpacing(4);
    dates->setVerticalSpacing(2);
    dates->addWidget(writtenCaption, 0, 0);
    dates->addWidget(writtenLabel, 0, 1);
    dates->addWidget(arrivedCaption, 1, 0);
    dates->addWidget(arrivedLabel, 1, 1);
    dates->setColumnStretch(1, 1);
    auto* number = new QHBoxLayout;
    number->setSpacing(4);
    number->addWidget(numberSign);
    number->addWidget(positionLabel);
    dates->addLayout(number, 0, 2);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(4);
    marks->addWidget(attributesLabel, 1);
    marks->addWidget(charsetLabel);
    dates->addLayout(marks, 2, 0, 1, 3);
    grid->addLayout(dates, 0, 5, 3, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 6);
    grid->setColumnStretch(3, 4);
    grid->setColumnMinimumWidth(5, 250);
    // The fields stop growing at their widths; what a wide window has more goes here.
    grid->setColumnStretch(6, 1);

    // textChanged also fires for setText and clear, unlike textEdited, so read-only fields filled
    // by code are recoloured too. It stays silent when the new text equals the old.
    connect(fromNameField, &QLineEdit::textChanged, this, &MessageHeaderView::UpdateFromLineColor);
    connect(toNameField, &QLineEdit::textChanged, this, &MessageHeaderView::UpdateToLineColor);
    // The fields receive keys and mouse events themselves, so the view needs a filter to see them
    // first.
    for (QLineEdit* e :
         {fromNameField, toNameField, subjectField, fromAddressField, toAddressField})
        e->installEventFilter(this);
    MarkLine(fromNameField, fromAddressField, false);
    MarkLine(toNameField, toAddressField, false);
}

// The name fields recolour their lines as they are set, so no call to the Update methods is needed
// here.
void MessageHeaderView::ShowMessage(const Message& msg, int position, int count) {
    fromNameField->setText(Utf8ToQString(msg.FromName));
    toNameField->setText(Utf8ToQString(msg.ToName));
    fromAddressField->setText(Utf8ToQString(AddrToStr(msg.FromAddr)));
    toAddressField->setText(Utf8ToQString(AddrToStr(msg.ToAddr)));
    subjectField->setText(Utf8ToQString(msg.Subject));
    // setText leaves the cursor at the end, and a long value would show its tail; moving it to 0
    // brings the beginning into sight.
    for (QLineEdit* e :
         {fromNameField, toNameField, fromAddressField, toAddressField, subjectField})
        e->setCursorPosition(0);
    attributesLabel->setText(Utf8ToQString(AttrText(msg)));
    // A zone only when the message names its own; FTN dates carry none.
    const QString zone = UtcOffsetToQString(msg.GetKludge("TZUTC:"));
    writtenLabel->setText(DateTimeToQString(msg.DateWritten) +
                          (zone.isEmpty() ? QString() : u' ' + zone));
    arrivedLabel->setText(DateTimeToQString(msg.DateArrived));
    positionLabel->setText(QStringLiteral("%1 / %2").arg(position).arg(count));
    charsetLabel->setText(CharsetText(msg));
    // Set apart from the label's text: when the label reports an unknown charset, the tooltip can
    // still tell which one the text was read in.
    charsetLabel->setToolTip(msg.Charset.empty()
                                 ? QString()
                                 : QStringLiteral("Read in %1").arg(Utf8ToQString(msg.Charset)));
}

// Clearing a name field that held text also fires textChanged, so its line is recoloured for an
// empty name. The two captions keep their texts.
void MessageHeaderView::ClearFields() {
    for (QLineEdit* e :
         {fromNameField, fromAddressField, toNameField, toAddressField, subjectField})
        e->clear();
    for (QLabel* l : {writtenLabel, arrivedLabel, positionLabel, attributesLabel, charsetLabel})
        l->clear();
    // QLabel::clear leaves the tooltip, which would go on naming the previous message's charset.
    charsetLabel->setToolTip(QString());
}

// Each field is shaded against its own Base, because name and address fields have different
// backgrounds.
void MessageHeaderView::MarkLine(QLineEdit* name, QLineEdit* addr, bool personal) {
    for (QLineEdit* e : {name, addr}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, ReadableOn(personal ? kPurple : kNavy, p.color(QPalette::Base)));
        e->setPalette(p);
    }
}

// False while no profile is active. The whole name has to match: for the user "Ann Lee", "ANN LEE"
// is personal and "Ann" is not.
static bool IsPersonal(const QString& name) {
    return CurrentUser &&
           name.compare(Utf8ToQString(CurrentUser->UserName), Qt::CaseInsensitive) == 0;
}

void MessageHeaderView::UpdateFromLineColor() {
    MarkLine(fromNameField, fromAddressField, IsPersonal(fromNameField->text()));
}

void MessageHeaderView::UpdateToLineColor() {
    MarkLine(toNameField, toAddressField, IsPersonal(toNameField->text()));
}

QColor MessageHeaderView::FromLineColor() const {
    return fromNameField->palette().color(QPalette::Text);
}

QColor MessageHeaderView::ToLineColor() const {
    return toNameField->palette().color(QPalette::Text);
}

bool MessageHeaderView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && OnKeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys that produce no text, such as arrows and Shift, are left to the field for moving
        // and selecting. Of a longer text the first character alone is passed.
        if (!text.isEmpty() && OnKeyPress(text[0]))
            return true;
    } else if (event->type() == QEvent::MouseButtonDblClick && OnNodeInfo &&
               (watched == fromNameField || watched == fromAddressField ||
                watched == toAddressField)) {
        // The recipient name and the subject are not in the condition, so a double click there
        // still selects a word.
        OnNodeInfo();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
