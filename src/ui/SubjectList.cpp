#include "ui/SubjectList.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>

#include "model/MessageBase.h"
#include "model/Message.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"

namespace {
constexpr int kImageSize = 16;
constexpr int kFixedRowHeight = 16;
} // namespace

// ---------------------------------------------------------------------------------------
// SubjectListModel

SubjectListModel::SubjectListModel(QObject* parent) : QAbstractListModel(parent) {}

void SubjectListModel::SetBase(MessageBase* base) {
    beginResetModel();
    Base_ = base;
    Count_ = base ? std::max(0, base->Count()) : 0;
    endResetModel();
}

Message* SubjectListModel::MessageAt(int row) const {
    if (!Base_ || row < 0 || row >= Count_)
        return nullptr;
    return Base_->GetMessage(row);
}

int SubjectListModel::RowOf(const Message* message) const {
    if (!Base_ || !message)
        return -1;
    const int row = Base_->IndexOf(message);
    return row < Count_ ? row : -1;
}

void SubjectListModel::RemoveRow(int row, const std::function<void()>& removeFromBase) {
    if (!Base_ || row < 0 || row >= Count_) {
        removeFromBase();
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    removeFromBase();
    --Count_;
    endRemoveRows();
    // A base that dropped more (or less) than the one row is shown afresh.
    if (Base_->Count() != Count_)
        SetBase(Base_);
}

void SubjectListModel::RowChanged(int row) {
    if (row >= 0 && row < Count_)
        emit dataChanged(index(row), index(row));
}

int SubjectListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count_;
}

QVariant SubjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count_)
        return {};
    Message* msg = MessageAt(index.row());
    if (!msg)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // A *.MSG area's scan thread may be loading this very message; its lock keeps the
        // subject from being read half rewritten.
        msg->Lock();
        const std::string subject = msg->Subject;
        msg->Unlock();
        return Utf8ToQString(subject);
    }
    case MessageRole:
        return QVariant::fromValue(static_cast<void*>(msg));
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// SubjectListDelegate

int SubjectListDelegate::RowHeight(const QFontMetrics& metrics) {
    return std::max(kFixedRowHeight, metrics.height() + 2);
}

void SubjectListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, selected ? option.palette.brush(group, QPalette::Highlight)
                                  : option.palette.brush(group, QPalette::Base));
    // The icon stands on the list's own background even in the selected row.
    const QRect iconBox(r.left(), r.top(), kImageSize + 4, r.height());
    painter->fillRect(iconBox, option.palette.brush(group, QPalette::Base));
    const int iconTop = r.top() + (r.height() - kImageSize) / 2;
    painter->drawPixmap(r.left() + 2, iconTop,
                        ListImage(selected ? kImgSubjRowSelected : kImgSubjRow));
    const QRect textRect(r.left() + kImageSize + 6, r.top(), r.width() - kImageSize - 8,
                         r.height());
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

QSize SubjectListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200,
                 RowHeight(option.fontMetrics));
}

// ---------------------------------------------------------------------------------------
// SubjectList

SubjectList::SubjectList(QWidget* parent) : QListView(parent), Model_(new SubjectListModel(this)) {
    setModel(Model_);
    setItemDelegate(new SubjectListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A key moves the current row and selects it in one step; a click makes the row current
    // first and selects it afterwards. Either way the change is reported once, when the
    // selected row is known.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SubjectList::NoteSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SubjectList::NoteSelection);
}

void SubjectList::NoteSelection() {
    const int row = SelectedRow();
    const QModelIndex selected = row >= 0 ? Model_->index(row) : QModelIndex();
    if (Reported_ == selected)
        return;
    Reported_ = selected;
    emit SelectionChanged();
}

int SubjectList::SelectedRow() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void SubjectList::SelectRow(int row) {
    if (row < 0 || row >= Count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = Model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void SubjectList::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(event))
        return;
    const QString text = event->text();
    if (OnKeyPress && !text.isEmpty() && OnKeyPress(text[0]))
        return;
    QListView::keyPressEvent(event);
}

void SubjectList::keyboardSearch(const QString&) {}

QItemSelectionModel::SelectionFlags SubjectList::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (index.isValid() && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

void SubjectList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
