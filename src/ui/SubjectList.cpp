/*
 * Shows the rows of a SubjectListModel as a flat table inside a tree view and turns mouse, key and
 * header input into selection, sorting and collapsing. Threads exist only in the model: the
 * delegate draws indentation, mark and unread count from the model's roles, and the mouse code
 * finds the mark with the same pixel sums. Changes of the current row, the selection or the layout
 * all end in NoteSelection, which compares the selected row with the one last reported. Row
 * numbers shift when threads open or close, so code that does this remembers the message and looks
 * its row up again.
 */
#include "ui/SubjectList.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>

#include "model/MessageBase.h"
#include "model/Message.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"

namespace {
constexpr int kImageSize = 16;
constexpr int kFixedRowHeight = 16;
// The painter and the click test in mousePressEvent both build on this width, so the mark is
// clickable just where it is drawn.
constexpr int kMarkWidth = 12;

// Start widths of the columns (subject, number, from, to, date, attributes), in pixels.
constexpr int kDefaultWidths[SubjectListModel::ColumnCount] = {300, 60, 130, 130, 120, 80};
} // namespace

// ---------------------------------------------------------------------------------------
// SubjectListDelegate

int SubjectListDelegate::RowHeight(const QFontMetrics& metrics) {
    // A font 13 pixels high gives 16, because 15 is below the minimum; one 18 high gives 20. The
    // result does not depend on the row, which setUniformRowHeights relies on.
    return std::max(kFixedRowHeight, metrics.height() + 2);
}

void SubjectListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QRect r = option.rect;
    // drawRow uses the same painter for the next cell, so the font, pen and brush set below have
    // to be undone by the restore at the end.
    painter->save();
    painter->fillRect(r, selected ? option.palette.brush(group, QPalette::Highlight)
                                  : option.palette.brush(group, QPalette::Base));
    QRect textRect(r.left() + 2, r.top(), r.width() - 4, r.height());
    if (index.column() == SubjectListModel::SubjectColumn) {
        // The icon stands on the list's own background even in the selected row.
        const QRect iconBox(r.left(), r.top(), kImageSize + 4, r.height());
        painter->fillRect(iconBox, option.palette.brush(group, QPalette::Base));
        const int iconTop = r.top() + (r.height() - kImageSize) / 2;
        painter->drawPixmap(r.left() + 2, iconTop,
                            ListImage(selected ? kImgSubjRowSelected : kImgSubjRow));
        // The icon box is 20 pixels wide and the subject starts at 22. mousePressEvent counts from
        // the same start.
        textRect.setLeft(r.left() + kImageSize + 6);
    }
    QFont font = option.font;
    const bool unread = index.data(SubjectListModel::UnreadRole).toBool();
    font.setBold(unread);
    painter->setFont(font);
    // Bold text is wider, so the metrics come from the font as finally set; with the plain font's
    // metrics an unread subject would be shortened too late.
    const QFontMetrics metrics(font);
    const QColor textColor =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    painter->setPen(textColor);
    QString text = index.data(Qt::DisplayRole).toString();
    if (index.column() == SubjectListModel::SubjectColumn) {
        const int depth = index.data(SubjectListModel::DepthRole).toInt();
        // At 14 pixels a level, depth 2 moves the mark and the text 28 pixels to the right.
        textRect.setLeft(textRect.left() + depth * kIndent);
        const int branch = index.data(SubjectListModel::BranchRole).toInt();
        if (branch != SubjectListModel::NoBranch) {
            // A triangle: pointing right while the answers are hidden, down while shown.
            const int cx = textRect.left() + kMarkWidth / 2 - 1, cy = r.center().y();
            QPolygon mark;
            if (branch == SubjectListModel::Collapsed)
                mark << QPoint(cx - 2, cy - 4) << QPoint(cx + 2, cy) << QPoint(cx - 2, cy + 4);
            else
                mark << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 2);
            painter->setBrush(textColor);
            painter->drawPolygon(mark);
        }
        // In a threaded list a row without a mark leaves the room for one too, so subjects of the
        // same depth line up.
        const auto* model = qobject_cast<const SubjectListModel*>(index.model());
        if (model && model->Threaded())
            textRect.setLeft(textRect.left() + kMarkWidth);
        const int threadUnread = index.data(SubjectListModel::ThreadUnreadRole).toInt();
        // The model gives 0 for answers, so the count stands only at the first message of a
        // thread, as in "Hello  (3)". A single message without answers shows none, its bold type
        // being enough.
        if (threadUnread > 0 && branch != SubjectListModel::NoBranch)
            text += QStringLiteral("  (%1)").arg(threadUnread);
    }
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

QSize SubjectListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100,
                 RowHeight(option.fontMetrics));
}

// ---------------------------------------------------------------------------------------
// SubjectList

SubjectList::SubjectList(QWidget* parent) : QTreeView(parent), Model_(new SubjectListModel(this)) {
    setModel(Model_);
    setItemDelegate(new SubjectListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    // The model is a flat table that hides answers by taking their rows out, so the tree view's
    // own branches and expanding are switched off.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* h = header();
    h->setObjectName(QStringLiteral("subjectListHeader"));
    h->setSectionsMovable(true);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    // The header has sections only since setModel above, so widths, order and resize modes must
    // come after it.
    for (int c = 0; c < SubjectListModel::ColumnCount; ++c)
        h->resizeSection(c, kDefaultWidths[c]);
    // The subject takes the room the other columns leave.
    h->setSectionResizeMode(SubjectListModel::SubjectColumn, QHeaderView::Stretch);
    h->setMinimumSectionSize(24);
    // Shown in the order number, From, To, subject, date, attributes.
    h->moveSection(h->visualIndex(SubjectListModel::SubjectColumn),
                   h->visualIndex(SubjectListModel::ToColumn));
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::customContextMenuRequested, this, &SubjectList::ShowHeaderMenu);
    // Number order, the order of the base, is the default.
    h->setSortIndicator(SubjectListModel::NumberColumn, Qt::AscendingOrder);
    // This sorts the model at once by the header's indicator, so the indicator has to be set
    // before it.
    setSortingEnabled(true);
    // A key moves the current row and selects it in one step; a click makes the row current
    // first and selects it afterwards. Either way the change is reported once, when the
    // selected row is known.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SubjectList::NoteSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SubjectList::NoteSelection);
    // A new order keeps the selected message and shows it.
    connect(Model_, &QAbstractItemModel::layoutChanged, this, [this] {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            scrollTo(current);
        NoteSelection();
    });
}

void SubjectList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    // The selection takes whole rows, so one test serves all cells. The base class's drawRow is
    // not called, so the selected state the delegate reads must be set here.
    if (selectionModel()->isSelected(Model_->index(index.row())))
        cell.state |= QStyle::State_Selected;
    else
        cell.state &= ~QStyle::State_Selected;
    const QHeaderView* h = header();
    // Going by visual position and asking the header for each rectangle keeps moved, resized and
    // scrolled columns under their headings.
    for (int v = 0; v < h->count(); ++v) {
        const int column = h->logicalIndex(v);
        if (h->isSectionHidden(column))
            continue;
        cell.rect = QRect(h->sectionViewportPosition(column), option.rect.top(),
                          h->sectionSize(column), option.rect.height());
        itemDelegate()->paint(painter, cell, Model_->index(index.row(), column));
    }
}

void SubjectList::NoteSelection() {
    const int row = SelectedRow();
    const QModelIndex selected = row >= 0 ? Model_->index(row) : QModelIndex();
    // Reported_ is a persistent index and travels with its row when the model sorts or inserts
    // rows, so a message that merely changes place is not reported. After a model reset it is
    // invalid, and selecting the same row again counts as a change.
    if (Reported_ == selected)
        return;
    Reported_ = selected;
    emit SelectionChanged();
}

int SubjectList::SelectedRow() const {
    const QModelIndex current = currentIndex();
    // A current row that is not selected counts as none. The -1 can be passed on: MessageAt
    // answers it with null and SelectRow with an empty selection.
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void SubjectList::SelectRow(int row) {
    if (row < 0 || row >= Count()) {
        // This drops the current row as well as the selection, and its signals bring NoteSelection
        // into play.
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = Model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void SubjectList::SaveColumns(QSettings& ini) const {
    // The header's state also holds the sort column and direction, which RestoreColumns passes on
    // to the model.
    ini.setValue(QStringLiteral("Columns"), header()->saveState());
}

void SubjectList::RestoreColumns(QSettings& ini) {
    const QByteArray state = ini.value(QStringLiteral("Columns")).toByteArray();
    // Without a stored state, or with one the header rejects, the columns stay as they are.
    if (state.isEmpty() || !header()->restoreState(state))
        return;
    // The model sorts by what the header shows.
    Model_->sort(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
}

void SubjectList::ShowHeaderMenu(const QPoint& at) {
    QMenu menu(this);
    QHeaderView* h = header();
    int shown = 0;
    for (int c = 0; c < SubjectListModel::ColumnCount; ++c)
        shown += h->isSectionHidden(c) ? 0 : 1;
    for (int c = 0; c < SubjectListModel::ColumnCount; ++c) {
        QAction* a = menu.addAction(Model_->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        // Set before the connection below, so filling the menu does not itself show or hide a
        // column.
        a->setChecked(!h->isSectionHidden(c));
        // The last column shown stays.
        a->setEnabled(h->isSectionHidden(c) || shown > 1);
        connect(a, &QAction::toggled, this, [h, c](bool on) { h->setSectionHidden(c, !on); });
    }
    menu.exec(h->mapToGlobal(at));
}

void SubjectList::ToggleThread(int row) {
    // Remembered as a message because rows shift: when row 4 hides 3 answers, a selection on row
    // 10 has to move to row 7.
    Message* keep = Model_->MessageAt(SelectedRow());
    if (!Model_->ToggleCollapsed(row))
        return;
    // A selected answer that went out of sight gives the selection to its thread's row.
    const int now = keep ? Model_->RowOf(keep) : -1;
    SelectRow(now >= 0 ? now : row);
}

void SubjectList::keyPressEvent(QKeyEvent* event) {
    // The window's hook comes before everything else and can take any key, the thread keys below
    // included.
    if (OnKeyDown && OnKeyDown(event))
        return;
    if (Model_->Threaded() && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus ||
                               event->key() == Qt::Key_Asterisk)) {
        const int row = SelectedRow();
        const bool collapsed =
            Model_->index(row).data(SubjectListModel::BranchRole).toInt() ==
            SubjectListModel::Collapsed;
        if (event->key() == Qt::Key_Asterisk) {
            // All threads at once: collapsed when any is open, else opened.
            Message* keep = Model_->MessageAt(row);
            bool anyOpen = false;
            // One open row is enough: with one thread open and nine collapsed, the first press
            // closes all ten and the next opens them.
            for (int r = 0; r < Count() && !anyOpen; ++r)
                anyOpen = Model_->index(r).data(SubjectListModel::BranchRole).toInt() ==
                          SubjectListModel::Expanded;
            Model_->SetAllCollapsed(anyOpen);
            const int now = keep ? Model_->RowOf(keep) : -1;
            SelectRow(now);
        } else if ((event->key() == Qt::Key_Minus) != collapsed) {
            ToggleThread(row);
        }
        return;
    }
    const QString text = event->text();
    if (OnKeyPress && !text.isEmpty() && OnKeyPress(text[0]))
        return;
    // Left and Right belong to the window's message walk, not to the columns.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        return;
    QTreeView::keyPressEvent(event);
}

void SubjectList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && at.column() == SubjectListModel::SubjectColumn &&
        at.data(SubjectListModel::BranchRole).toInt() != SubjectListModel::NoBranch) {
        const QRect cell = visualRect(at);
        // The same sum as in the delegate's paint: at depth 2 the mark starts 22 + 28 = 50 pixels
        // into the cell and takes clicks up to pixel 61.
        const int markLeft =
            cell.left() + kImageSize + 6 + at.data(SubjectListModel::DepthRole).toInt() *
                                               SubjectListDelegate::kIndent;
        const int x = event->position().toPoint().x();
        if (x >= markLeft && x < markLeft + kMarkWidth) {
            // The press is not passed to the tree view, so ToggleThread alone decides which row is
            // selected afterwards.
            ToggleThread(at.row());
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void SubjectList::keyboardSearch(const QString&) {}

void SubjectList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The base class may move the horizontal bar too, to bring the index's column into view; the
    // old value is put back.
    const int x = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(x);
}

QItemSelectionModel::SelectionFlags SubjectList::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QTreeView::selectionCommand(index, event);
    // An invalid index, as from a click below the last row, keeps the base class's flags.
    if (index.isValid() && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

void SubjectList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
