// The composer's completion of the recipient name: the sysops of the node index and the
// contacts of the address book, found by any part of the sysop's name, the system's name or
// the contact's name, letter case ignored.
#pragma once

#include <QCompleter>

class QLineEdit;

class RecipientCompleter : public QCompleter {
    Q_OBJECT
public:
    /// Offers the candidates of the run's node index and address book (read when first
    /// needed, again when either has changed since).
    explicit RecipientCompleter(QObject* parent = nullptr);
    /// The name alone goes into the field, not the system and address shown beside it.
    QString pathFromIndex(const QModelIndex& index) const override;
    /// The candidates again if the node index or the address book changed.
    void Refresh();
};

/// Gives `edit` a RecipientCompleter.
void AttachRecipientCompleter(QLineEdit* edit);
