// The address form.
#include "ui/AddressDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "model/TextUtils.h"
#include "ui/QtText.h"
#include "ui/SmallWidgets.h"

namespace {

constexpr int kClientWidth = 365;
constexpr int kClientHeight = 109;
// Five digits, so that every stored 16-bit value (the unknown zone 65535 too) shows whole.
constexpr int kNumberDigits = 5;

// The length limit counts spaces too, so a number of five digits leaves no room for any. The
// validator restricts the characters but not the range: 70000 can be typed and is turned down
// later by FieldNumber.
QLineEdit* NumberEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kNumberDigits);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(" *[0-9]{0,5} *")), edit));
    return edit;
}

ShadowLabel* Label(const char* text, QWidget* parent) {
    auto* label = new ShadowLabel(QString::fromUtf8(text), parent);
    label->SetShadowPos(ShadowPosition::RightBottom);
    return label;
}

// The number of a field, trimmed; false when it is empty, not decimal or above 16 bits.
bool FieldNumber(const QLineEdit* edit, uint16_t& value) {
    bool ok = false;
    // An empty text makes toUInt report failure, so it is refused and not read as 0. 65535 passes
    // and 65536 does not; `value` is left alone on failure.
    const uint number = edit->text().trimmed().toUInt(&ok, 10);
    if (!ok || number > 0xFFFF)
        return false;
    value = static_cast<uint16_t>(number);
    return true;
}

} // namespace

AddressDialog::AddressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("addressDialog"));
    setWindowTitle(QStringLiteral("Edit Address"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);

    zoneEdit = NumberEdit("zoneEdit", this);
    netEdit = NumberEdit("netEdit", this);
    nodeEdit = NumberEdit("nodeEdit", this);
    pointEdit = NumberEdit("pointEdit", this);
    domainCombo = new QComboBox(this);
    domainCombo->setObjectName(QStringLiteral("domainCombo"));
    domainCombo->setEditable(true);
    domainCombo->setInsertPolicy(QComboBox::NoInsert);

    // Inputs take the even columns with their captions above them; the odd columns hold only a
    // separator in the lower row. Read across, that row spells zone:net/node.point@domain. The
    // three arrays are indexed by column, so they must stay the same length and in step.
    auto* row = new QGridLayout;
    const char* const captions[] = {"Zone", "", "Net", "", "Node", "", "Point", "", "Domain"};
    QWidget* inputs[] = {zoneEdit, nullptr,   netEdit, nullptr,    nodeEdit,
                         nullptr,  pointEdit, nullptr, domainCombo};
    const char* const separators[] = {"", ":", "", "/", "", ".", "", "@", ""};
    for (int column = 0; column < 9; ++column) {
        if (inputs[column]) {
            row->addWidget(Label(captions[column], this), 0, column);
            row->addWidget(inputs[column], 1, column);
        } else {
            row->addWidget(new QLabel(QString::fromLatin1(separators[column]), this), 1, column);
        }
    }
    // The domain column alone has a stretch factor, so it takes the extra width when the dialog is
    // widened.
    row->setColumnStretch(8, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QStringList& AddressDialog::DomainHistory() {
    // Created at the first call and shared by every AddressDialog, so a domain entered in one is
    // offered in the next.
    static QStringList domains;
    return domains;
}

void AddressDialog::FormActivate() {
    if (!EditedAddr)
        return;
    zoneEdit->setText(QString::number(EditedAddr->zone));
    netEdit->setText(QString::number(EditedAddr->net));
    nodeEdit->setText(QString::number(EditedAddr->node));
    pointEdit->setText(QString::number(EditedAddr->point));
    domainCombo->clear();
    domainCombo->addItems(DomainHistory());
    // Filling an empty combo box can select its first item and put that in the edit field. The
    // selection is cleared first and the address's own domain written last, so the history never
    // replaces it.
    domainCombo->setCurrentIndex(-1);
    domainCombo->setEditText(Utf8ToQString(EditedAddr->domain));
}

bool AddressDialog::FormCloseQuery() {
    // With no address attached there is nothing to store, so OK may close the dialog.
    if (!EditedAddr)
        return true;
    // `parts` and `edits` run in parallel: the same index must name the same part of the address
    // in both. The domain is reached only after all four numbers have converted.
    uint16_t FtnAddr::*const parts[] = {&FtnAddr::zone, &FtnAddr::net, &FtnAddr::node,
                                        &FtnAddr::point};
    const QLineEdit* const edits[] = {zoneEdit, netEdit, nodeEdit, pointEdit};
    for (int i = 0; i < 4; ++i) {
        uint16_t value = 0;
        if (!FieldNumber(edits[i], value)) {
            QMessageBox::critical(this, windowTitle(), QStringLiteral("Error"));
            return false;
        }
        EditedAddr->*parts[i] = value;
    }
    // Trimmed before it is stored and remembered, so "fidonet" typed with a trailing space adds no
    // second item. The comparison is case-sensitive: "FidoNet" and "fidonet" are two items.
    const QString domain = domainCombo->currentText().trimmed();
    EditedAddr->domain = ShortStr(QStringToUtf8(domain));
    // The list remembers the domains typed, each once; an empty one is no choice.
    if (!domain.isEmpty() && !DomainHistory().contains(domain))
        DomainHistory().append(domain);
    return true;
}

void AddressDialog::done(int result) {
    // Fields are checked only for OK. Skipping the base call keeps exec() running, so the user can
    // correct the field.
    if (result == Accepted && !FormCloseQuery())
        return;
    QDialog::done(result);
}

void AddressDialog::showEvent(QShowEvent* event) {
    // Filled before the base class handles the event; text typed in an earlier showing is
    // replaced.
    FormActivate();
    QDialog::showEvent(event);
}

bool EditAddress(FtnAddr& addr, const QString& caption, QWidget* parent) {
    AddressDialog dialog(parent);
    // The form writes straight into the caller's object. That works because exec() does not return
    // until the dialog is closed, so `addr` outlives its use.
    dialog.EditedAddr = &addr;
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}
