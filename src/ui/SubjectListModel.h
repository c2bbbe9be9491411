// The model of the subject list: one row per message of the open area, in base order, in the
// order of a column, or in threads; nothing is copied from the base but a list of positions.
#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>

#include "model/Threads.h"

class Message;
class MessageBase;

/// Rows of the open base. The base must stay open (it does not rescan then) for as long as
/// the model shows it; SetBase(nullptr) before it closes. A row is a position in the view's
/// order; the message number is the base position + 1.
class SubjectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { MessageRole = Qt::UserRole + 1, DepthRole, BranchRole, ThreadUnreadRole, UnreadRole };
    /// The subject is the first column (the one a plain list of subjects showed); the view
    /// shows the number, From and To before it.
    enum Column { SubjectColumn, NumberColumn, FromColumn, ToColumn, DateColumn, AttrColumn,
                  ColumnCount };
    /// BranchRole values.
    enum Branch { NoBranch = 0, Expanded = 1, Collapsed = 2 };

    explicit SubjectListModel(QObject* parent = nullptr);

    /// Shows the messages of `base` (not owned; null empties the list) in the current order.
    void SetBase(MessageBase* base);
    MessageBase* Base() const { return Base_; }
    /// The message of a row; null when out of range.
    Message* MessageAt(int row) const;
    /// The base position of a row; -1 when out of range.
    int BaseIndexAt(int row) const;
    /// The row of a message; -1 when it is not listed or hidden in a collapsed thread.
    int RowOf(const Message* message) const;
    /// Runs `removeFromBase`, which takes the message of `row` out of the base, inside the
    /// model's removal notification.
    void RemoveRow(int row, const std::function<void()>& removeFromBase);
    /// Tells the views that the message of `row` changed.
    void RowChanged(int row);
    /// Tells the views that the read marks changed (every row, the threads' counts).
    void ReadMarksChanged();

    /// Threads: answers below the messages they answer (built from MSGID and REPLY, the
    /// subject rule when `bySubject`), threads in the order of the sort column's key of their
    /// first message. Off: one row per message in the sort column's order.
    void SetThreaded(bool threaded, bool bySubject);
    bool Threaded() const { return Threaded_; }
    /// Collapses or expands the answers below `row`; false when it has none.
    bool ToggleCollapsed(int row);
    /// Collapses (`collapse`) or expands every thread.
    void SetAllCollapsed(bool collapse);
    /// Expands what hides `message`; returns its row then (-1 when it is not listed).
    int Reveal(const Message* message);
    int SortColumn() const { return SortColumn_; }
    Qt::SortOrder SortOrder() const { return SortOrder_; }

    using QAbstractTableModel::index;
    /// The index of `row` in the first column.
    QModelIndex index(int row) const { return QAbstractTableModel::index(row, 0); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// Stable: messages with equal keys keep their base order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    /// Rebuilds the order (sort, threads) and the visible rows; inside a reset.
    void Rebuild();
    /// The visible rows from the order and the collapsed threads.
    void LayOutRows();
    bool IsUnread(int baseIndex) const;
    int ThreadUnread(int entry) const;

    MessageBase* Base_ = nullptr;
    int Count_ = 0; ///< the base's count when the order was made
    bool Threaded_ = false;
    bool BySubject_ = false;
    int SortColumn_ = NumberColumn;
    Qt::SortOrder SortOrder_ = Qt::AscendingOrder;
    /// The order: every message (thread order with depths when threaded).
    std::vector<ThreadEntry> Order_;
    /// Per entry of Order_: one past the last entry of its answers.
    std::vector<int> SubtreeEnd_;
    std::vector<bool> Collapsed_; ///< per base position
    std::vector<int> Rows_;       ///< visible rows: entries of Order_
    std::vector<int> RowOfBase_;  ///< per base position: its row, -1 when hidden
    std::vector<int> EntryOfBase_; ///< per base position: its entry in Order_
};
