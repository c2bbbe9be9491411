/*
 * Presents a message base as table rows, sorted and optionally grouped in threads, through three
 * kinds of number: base index, entry and row. Rebuild sorts the base and fills Order_, which has
 * the entries in display order with hidden answers included; LayOutRows then picks the visible
 * ones into Rows_. EntryOfBase_ and RowOfBase_ lead back from a base index, and Collapsed_ goes by
 * base index as well, so it survives a new sort. Neither step sends signals: the public methods
 * put them between the begin and end calls of a reset, a row change or a layout change, which
 * attached views depend on.
 */
#include "ui/SubjectListModel.h"

#include <algorithm>

#include <QDateTime>
#include <QFont>
#include <QLocale>

#include "compose/LineStyle.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/Message.h"
#include "model/MessageBase.h"
#include "model/MessageSort.h"
#include "ui/QtText.h"

namespace {

MessageField FieldOf(int column) {
    switch (column) {
    case SubjectListModel::FromColumn:
        return MessageField::From;
    case SubjectListModel::ToColumn:
        return MessageField::To;
    case SubjectListModel::SubjectColumn:
        return MessageField::Subject;
    case SubjectListModel::DateColumn:
        return MessageField::DateWritten;
    case SubjectListModel::AttrColumn:
        return MessageField::Attributes;
    // The number column and unknown columns sort by number.
    default:
        return MessageField::Number;
    }
}

QString ShortDate(DateTime t) {
    const DateParts p = DecodeDateTime(t);
    const QDateTime dt(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second));
    return QLocale().toString(dt, QLocale::ShortFormat);
}

bool IsPersonal(const std::string& name) {
    // Without a current user no message counts as personal.
    return CurrentUser && QString::compare(Utf8ToQString(name),
                                           Utf8ToQString(CurrentUser->UserName),
                                           Qt::CaseInsensitive) == 0;
}

} // namespace

SubjectListModel::SubjectListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SubjectListModel::SetBase(MessageBase* base) {
    beginResetModel();
    Base_ = base;
    // The flags go by base index and mean nothing for another base; Rebuild fills the emptied list
    // with false, so threads start open.
    Collapsed_.clear();
    Rebuild();
    endResetModel();
}

void SubjectListModel::Rebuild() {
    // A missing base or a negative count gives an empty list, and the tables below then come out
    // empty too.
    Count_ = Base_ ? std::max(0, Base_->Count()) : 0;
    Order_.clear();
    if (Base_ && Count_ > 0) {
        const std::vector<int> sorted = SortMessages(*Base_, FieldOf(SortColumn_),
                                                     SortOrder_ == Qt::DescendingOrder);
        if (!Threaded_) {
            Order_.reserve(sorted.size());
            // A flat entry has no parent (-1) and depth 0, so the subtree code below works without
            // a special case.
            for (int i : sorted)
                Order_.push_back({i, -1, 0});
        } else {
            const std::vector<ThreadEntry> threads =
                BuildThreads(CollectThreadItems(*Base_, {BySubject_}), {BySubject_});
            // Threads ordered by the rank of their first message in the sorted order.
            std::vector<int> rank(static_cast<size_t>(Count_), 0);
            // This turns the sorted list round: {2, 0, 1} gives the ranks {1, 2, 0}, so message 2
            // comes first.
            for (size_t r = 0; r < sorted.size(); ++r)
                rank[static_cast<size_t>(sorted[r])] = static_cast<int>(r);
            std::vector<std::pair<size_t, size_t>> spans; // [begin, end) in threads
            // Depths 0, 1, 2, 0, 1 give the spans [0, 3) and [3, 5). The first entry must have
            // depth 0, or spans.back() would be called on an empty list.
            for (size_t k = 0; k < threads.size(); ++k) {
                if (threads[k].Depth == 0)
                    spans.emplace_back(k, k);
                spans.back().second = k + 1;
            }
            // Descending order is already in the ranks, so the smaller rank goes first in both
            // directions. Whole threads move; inside a thread the entries keep their order.
            std::stable_sort(spans.begin(), spans.end(), [&](const auto& a, const auto& b) {
                return rank[static_cast<size_t>(threads[a.first].Index)] <
                       rank[static_cast<size_t>(threads[b.first].Index)];
            });
            Order_.reserve(threads.size());
            for (const auto& [from, to] : spans)
                Order_.insert(Order_.end(), threads.begin() + static_cast<long>(from),
                              threads.begin() + static_cast<long>(to));
        }
    }
    // Existing flags are kept, so threads stay collapsed through a new sort. Callers for which
    // base indexes change their meaning reset the flags first.
    Collapsed_.resize(static_cast<size_t>(Count_), false);
    SubtreeEnd_.assign(Order_.size(), 0);
    EntryOfBase_.assign(static_cast<size_t>(Count_), -1);
    // Each entry gets the position just after its last descendant. Going backwards, the ends of
    // later entries are known and whole subtrees can be jumped: depths 0, 1, 2, 1, 0 give the ends
    // 4, 3, 3, 4, 5.
    for (int k = static_cast<int>(Order_.size()) - 1; k >= 0; --k) {
        int end = k + 1;
        while (end < static_cast<int>(Order_.size()) &&
               Order_[static_cast<size_t>(end)].Depth > Order_[static_cast<size_t>(k)].Depth)
            end = SubtreeEnd_[static_cast<size_t>(end)];
        SubtreeEnd_[static_cast<size_t>(k)] = end;
        EntryOfBase_[static_cast<size_t>(Order_[static_cast<size_t>(k)].Index)] = k;
    }
    LayOutRows();
}

void SubjectListModel::LayOutRows() {
    Rows_.clear();
    Rows_.reserve(Order_.size());
    RowOfBase_.assign(static_cast<size_t>(Count_), -1);
    for (int k = 0; k < static_cast<int>(Order_.size());) {
        const int index = Order_[static_cast<size_t>(k)].Index;
        RowOfBase_[static_cast<size_t>(index)] = static_cast<int>(Rows_.size());
        Rows_.push_back(k);
        // A collapsed entry is shown and its subtree jumped over. With depths 0, 1, 2, 1, 0 and
        // the first entry collapsed, Rows_ becomes {0, 4}, and the three hidden messages keep -1
        // in RowOfBase_.
        k = Threaded_ && Collapsed_[static_cast<size_t>(index)] ? SubtreeEnd_[static_cast<size_t>(k)]
                                                                : k + 1;
    }
}

Message* SubjectListModel::MessageAt(int row) const {
    const int index = BaseIndexAt(row);
    return index >= 0 ? Base_->GetMessage(index) : nullptr;
}

int SubjectListModel::BaseIndexAt(int row) const {
    if (!Base_ || row < 0 || row >= static_cast<int>(Rows_.size()))
        return -1;
    return Order_[static_cast<size_t>(Rows_[static_cast<size_t>(row)])].Index;
}

int SubjectListModel::RowOf(const Message* message) const {
    if (!Base_ || !message)
        return -1;
    const int index = Base_->IndexOf(message);
    // The tables cover the messages counted by the last Rebuild, so an index beyond them has no
    // row. A hidden answer gives -1 as well.
    return index >= 0 && index < Count_ ? RowOfBase_[static_cast<size_t>(index)] : -1;
}

int SubjectListModel::Reveal(const Message* message) {
    if (!Base_ || !message)
        return -1;
    const int index = Base_->IndexOf(message);
    if (index < 0 || index >= Count_)
        return -1;
    if (RowOfBase_[static_cast<size_t>(index)] >= 0)
        return RowOfBase_[static_cast<size_t>(index)];
    beginResetModel();
    // Parent is a base index, so each step up goes through EntryOfBase_ until -1 ends it. Only the
    // ancestors are opened; other collapsed branches stay closed.
    for (int p = Order_[static_cast<size_t>(EntryOfBase_[static_cast<size_t>(index)])].Parent;
         p >= 0; p = Order_[static_cast<size_t>(EntryOfBase_[static_cast<size_t>(p)])].Parent)
        Collapsed_[static_cast<size_t>(p)] = false;
    LayOutRows();
    endResetModel();
    return RowOfBase_[static_cast<size_t>(index)];
}

void SubjectListModel::RemoveRow(int row, const std::function<void()>& removeFromBase) {
    const int removed = BaseIndexAt(row);
    // With no such row there is nothing to announce, but the caller's removal still runs.
    if (removed < 0) {
        removeFromBase();
        return;
    }
    if (Threaded_) {
        // Its answers move up: the threads are made anew.
        beginResetModel();
        removeFromBase();
        // Later messages move to lower base indexes, so old flags would land on the wrong threads.
        // All threads are open after a removal.
        Collapsed_.assign(static_cast<size_t>(std::max(0, Base_->Count())), false);
        Rebuild();
        endResetModel();
        return;
    }
    // Qt wants a removal announced before the data changes, so this comes ahead of the callback.
    beginRemoveRows(QModelIndex(), row, row);
    removeFromBase();
    if (Base_->Count() == Count_ - 1) {
        Order_.erase(Order_.begin() + Rows_[static_cast<size_t>(row)]);
        // Messages behind the removed one move down by one: taking base index 3 out of {5, 3, 1}
        // leaves {4, 1}. The rest stays in order, so no new sort is needed.
        for (ThreadEntry& e : Order_)
            if (e.Index > removed)
                --e.Index;
        Collapsed_.erase(Collapsed_.begin() + removed);
        --Count_;
        SubtreeEnd_.resize(Order_.size());
        EntryOfBase_.assign(static_cast<size_t>(Count_), -1);
        for (size_t k = 0; k < Order_.size(); ++k) {
            // This branch handles the flat list only, where an entry's subtree is the entry
            // itself.
            SubtreeEnd_[k] = static_cast<int>(k) + 1;
            EntryOfBase_[static_cast<size_t>(Order_[k].Index)] = static_cast<int>(k);
        }
        LayOutRows();
        endRemoveRows();
        return;
    }
    // The base dropped more (or less) than the one row: shown afresh.
    Rows_.erase(Rows_.begin() + row);
    endRemoveRows();
    SetBase(Base_);
}

void SubjectListModel::RowChanged(int row) {
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SubjectListModel::ReadMarksChanged() {
    // An empty list would give a last row of -1, so nothing is sent for it.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void SubjectListModel::SetThreaded(bool threaded, bool bySubject) {
    if (threaded == Threaded_ && bySubject == BySubject_)
        return;
    beginResetModel();
    Threaded_ = threaded;
    BySubject_ = bySubject;
    // A base index may head a different thread under the new grouping, so no collapsed state is
    // carried over.
    std::fill(Collapsed_.begin(), Collapsed_.end(), false);
    Rebuild();
    endResetModel();
}

bool SubjectListModel::ToggleCollapsed(int row) {
    const int index = BaseIndexAt(row);
    if (!Threaded_ || index < 0)
        return false;
    const int k = Rows_[static_cast<size_t>(row)];
    // A message without answers has nothing to hide; false tells ToggleThread to leave the
    // selection alone.
    if (SubtreeEnd_[static_cast<size_t>(k)] == k + 1)
        return false;
    const bool collapse = !Collapsed_[static_cast<size_t>(index)];
    Collapsed_[static_cast<size_t>(index)] = collapse;
    // The rows below it go or come back as one block.
    int hidden = 0;
    // Counts the rows that go or come. With depths 0, 1, 2, 1, 0 and entry 1 collapsed, toggling
    // entry 0 counts entry 1, jumps to entry 3 and counts that: 2 rows, not 3. Inner collapsed
    // threads stay collapsed.
    for (int e = k + 1; e < SubtreeEnd_[static_cast<size_t>(k)];) {
        ++hidden;
        const int i = Order_[static_cast<size_t>(e)].Index;
        e = Collapsed_[static_cast<size_t>(i)] ? SubtreeEnd_[static_cast<size_t>(e)] : e + 1;
    }
    if (collapse)
        beginRemoveRows(QModelIndex(), row + 1, row + hidden);
    else
        beginInsertRows(QModelIndex(), row + 1, row + hidden);
    // Rows_ must change between the begin and end calls, by exactly the number of rows announced.
    LayOutRows();
    if (collapse)
        endRemoveRows();
    else
        endInsertRows();
    // The row itself stays, but its mark has to be drawn the other way.
    emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    return true;
}

void SubjectListModel::SetAllCollapsed(bool collapse) {
    if (!Threaded_)
        return;
    beginResetModel();
    // Inner branches are set too, not just the first messages of threads. Messages without answers
    // are left out.
    for (size_t k = 0; k < Order_.size(); ++k)
        if (SubtreeEnd_[k] > static_cast<int>(k) + 1)
            Collapsed_[static_cast<size_t>(Order_[k].Index)] = collapse;
    LayOutRows();
    endResetModel();
}

bool SubjectListModel::IsUnread(int baseIndex) const {
    return Base_ && Base_->IsUnread(baseIndex);
}

int SubjectListModel::ThreadUnread(int entry) const {
    int n = 0;
    // This runs over entries, not rows, so unread answers inside a collapsed thread are counted,
    // as is the first message.
    for (int e = entry; e < SubtreeEnd_[static_cast<size_t>(entry)]; ++e)
        n += IsUnread(Order_[static_cast<size_t>(e)].Index) ? 1 : 0;
    return n;
}

int SubjectListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children; without this test a tree view would find the whole list again below
    // each row.
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int SubjectListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SubjectListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NumberColumn:
        return QStringLiteral("#");
    case FromColumn:
        return QStringLiteral("From");
    case ToColumn:
        return QStringLiteral("To");
    case SubjectColumn:
        return QStringLiteral("Subject");
    case DateColumn:
        return QStringLiteral("Date");
    case AttrColumn:
        return QStringLiteral("Attributes");
    default:
        return {};
    }
}

QVariant SubjectListModel::data(const QModelIndex& index, int role) const {
    // Rows exist only while a base is set, so Base_ needs no test of its own after this one.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const int entry = Rows_[static_cast<size_t>(index.row())];
    const int baseIndex = Order_[static_cast<size_t>(entry)].Index;
    Message* msg = Base_->GetMessage(baseIndex);
    if (!msg)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // The number is the message's place in the base counted from 1, whatever the sort order,
        // and is returned before the lock is taken.
        if (index.column() == NumberColumn)
            return baseIndex + 1;
        // A *.MSG area's scan thread may be loading this very message; its lock keeps the
        // fields from being read half rewritten.
        msg->Lock();
        QString text;
        // Each case ends in a break so that Unlock below is reached; a return from here would
        // leave the message locked.
        switch (index.column()) {
        case FromColumn:
            text = Utf8ToQString(msg->FromName);
            break;
        case ToColumn:
            text = Utf8ToQString(msg->ToName);
            break;
        case SubjectColumn:
            text = Utf8ToQString(msg->Subject);
            break;
        case DateColumn:
            text = msg->DateWritten != 0 ? ShortDate(msg->DateWritten) : QString();
            break;
        case AttrColumn:
            text = Utf8ToQString(AttrText(*msg)).trimmed();
            // The star is added after trimming and marks a message addressed to the current user.
            if (IsPersonal(msg->ToName))
                text = QStringLiteral("* ") + text;
            break;
        }
        msg->Unlock();
        return text;
    }
    case Qt::FontRole: {
        if (!IsUnread(baseIndex))
            return {};
        QFont f;
        f.setBold(true);
        return f;
    }
    case MessageRole:
        // Passed as void*, so a reader of this role has to cast it back to Message*.
        return QVariant::fromValue(static_cast<void*>(msg));
    case UnreadRole:
        return IsUnread(baseIndex);
    case DepthRole:
        return Order_[static_cast<size_t>(entry)].Depth;
    case BranchRole:
        // A flat list, or a message without answers, has no mark, whatever its collapsed flag
        // says.
        if (!Threaded_ || SubtreeEnd_[static_cast<size_t>(entry)] == entry + 1)
            return NoBranch;
        return Collapsed_[static_cast<size_t>(baseIndex)] ? Collapsed : Expanded;
    case ThreadUnreadRole:
        // Answers report 0, so the count over the whole thread is made only for its first message.
        if (!Threaded_ || Order_[static_cast<size_t>(entry)].Depth != 0)
            return 0;
        return ThreadUnread(entry);
    default:
        return {};
    }
}

void SubjectListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    if (column == SortColumn_ && order == SortOrder_)
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList old = persistentIndexList();
    std::vector<int> oldBase;
    // Views hold persistent indexes by row, and rows are about to change, so each is noted by base
    // index. One on row 0 showing message 4 is moved to row 7 if message 4 ends up there, which
    // keeps the selection on its message.
    for (const QModelIndex& i : old)
        oldBase.push_back(BaseIndexAt(i.row()));
    SortColumn_ = column;
    SortOrder_ = order;
    Rebuild();
    QModelIndexList now;
    for (size_t k = 0; k < oldBase.size(); ++k) {
        // A message without a row after the rebuild gets an invalid index, which drops it from the
        // view's selection.
        const int row = oldBase[k] >= 0 ? RowOfBase_[static_cast<size_t>(oldBase[k])] : -1;
        now.push_back(row >= 0 ? this->index(row, old[static_cast<int>(k)].column()) : QModelIndex());
    }
    changePersistentIndexList(old, now);
    emit layoutChanged();
}
