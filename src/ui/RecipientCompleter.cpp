/*
 * Fills one item model with possible recipients and lets every completer filter that same model.
 * CandidateModel rebuilds it only when the node index or the address book no longer matches what
 * was recorded at the last build. Each item holds three texts: the line shown in the popup, the
 * text that typing is matched against, and the bare name that goes into the field. Refresh runs at
 * construction and on every edit of the line, so a changed source is picked up at the next
 * keystroke.
 */
#include "ui/RecipientCompleter.h"

#include <QLineEdit>
#include <QStandardItemModel>

#include "addressbook/Contact.h"
#include "config/Config.h"
#include "model/FtnAddr.h"
#include "nodelist/NodeIndex.h"
#include "ui/QtText.h"

namespace {

constexpr int kSearchRole = Qt::UserRole + 1;
// The name put into the field (display and edit text are one in a standard item).
constexpr int kNameRole = Qt::UserRole + 2;

// The candidates, shared by every composer and made again when their sources change.
struct Candidates {
    // Has no parent and is only ever cleared, not replaced, so completers can keep their pointer
    // to it across rebuilds.
    QStandardItemModel* Model = nullptr;
    size_t IndexSize = static_cast<size_t>(-1);
    // Address of the first index entry; it tells a reloaded index from the old one even when both
    // have the same size.
    const void* IndexData = nullptr;
    size_t BookSize = static_cast<size_t>(-1);
};

Candidates& Shared() {
    static Candidates c;
    return c;
}

void AddCandidate(QStandardItemModel* model, const QString& name, const QString& shown,
                  const QString& search) {
    auto* item = new QStandardItem(shown);
    item->setData(name, kNameRole);
    item->setData(search, kSearchRole);
    model->appendRow(item);
}

QStandardItemModel* CandidateModel() {
    Candidates& c = Shared();
    const void* data = LoadedNodeIndex.empty() ? nullptr : &LoadedNodeIndex[0];
    if (c.Model && c.IndexSize == LoadedNodeIndex.size() && c.IndexData == data &&
        c.BookSize == AddressBook.size())
        return c.Model;
    if (!c.Model)
        c.Model = new QStandardItemModel;
    // Clearing resets the model in place, which the completers attached to it notice through its
    // signals.
    c.Model->clear();
    c.IndexSize = LoadedNodeIndex.size();
    c.IndexData = data;
    c.BookSize = AddressBook.size();
    for (const auto& contact : AddressBook) {
        // The trim covers a contact with only a last name: "" and "Lee" join to " Lee" and become
        // "Lee".
        const QString name =
            Utf8ToQString(contact->FirstName + (contact->LastName.empty() ? "" : " ") +
                          contact->LastName)
                .trimmed();
        if (name.isEmpty())
            continue;
        const QString nick = Utf8ToQString(contact->NikName);
        const QString addr = Utf8ToQString(AddrToStr(contact->FidoAddr));
        const QString shown = name + (nick.isEmpty() ? QString() : QStringLiteral(" (") + nick +
                                                                       QStringLiteral(")")) +
                              (addr.isEmpty() ? QString() : QStringLiteral(", ") + addr);
        // The address is shown but left out of the search text, so typing digits of an address
        // does not find the contact.
        AddCandidate(c.Model, name, shown,
                     name + QLatin1Char(' ') + nick + QLatin1Char(' ') +
                         Utf8ToQString(contact->BBSName));
    }
    if (!LoadedNodeIndex.empty()) {
        for (const NodeNameMatch& m : ListNodeLines(NodelistDir, LoadedNodeIndex)) {
            const QString sysop = Utf8ToQString(NodeLineField(m.Line, 4)).trimmed();
            if (sysop.isEmpty())
                continue;
            const QString system = Utf8ToQString(NodeLineField(m.Line, 2)).trimmed();
            // Position leads from the nodelist line back to its index entry, which supplies the
            // full address.
            const NodeIndexEntry& e = LoadedNodeIndex[m.Position];
            const QString addr =
                Utf8ToQString(AddrToStr4D(MakeAddr(e.zone, e.net, e.node, e.point)));
            AddCandidate(c.Model, sysop, sysop + QStringLiteral(" - ") + system +
                                             QStringLiteral(", ") + addr,
                         sysop + QLatin1Char(' ') + system);
        }
    }
    return c.Model;
}

} // namespace

RecipientCompleter::RecipientCompleter(QObject* parent) : QCompleter(parent) {
    setObjectName(QStringLiteral("recipientCompleter"));
    setCaseSensitivity(Qt::CaseInsensitive);
    setFilterMode(Qt::MatchContains);
    setCompletionRole(kSearchRole);
    setCompletionMode(QCompleter::PopupCompletion);
    setMaxVisibleItems(12);
    Refresh();
}

void RecipientCompleter::Refresh() {
    QStandardItemModel* model = CandidateModel();
    // Only the first call sets the model; later ones get the same pointer, and setting it again
    // would needlessly rebuild the completer's filter.
    if (this->model() != model)
        setModel(model);
}

// Without this override the completer would insert the text of its completion role, name and
// system together.
QString RecipientCompleter::pathFromIndex(const QModelIndex& index) const {
    return index.data(kNameRole).toString();
}

void AttachRecipientCompleter(QLineEdit* edit) {
    auto* completer = new RecipientCompleter(edit);
    edit->setCompleter(completer);
    // The sources may change while the composer is open (a compile, a new contact).
    QObject::connect(edit, &QLineEdit::textEdited, completer, &RecipientCompleter::Refresh);
}
