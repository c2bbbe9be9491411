/*
 * Shows a tree of folders and message areas that can be renamed, rearranged by dragging and marked
 * for unread mail. The model works directly on a node list it does not own and keeps a map from
 * each node to its parent; every structural change has to update both. For a drop, the view turns
 * the point into a target and a mode, and the model moves the node. Drawing runs through the
 * delegate, which asks the view for image, font and colour, and through a style that removes the
 * highlight without focus. Moving_ silences the current-node signals while the tree is replaced or
 * rearranged.
 */
#include "config/AreaBase.h"
#include "ui/AreaTreeView.h"

#include <algorithm>
#include <exception>

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>

#include "model/MessageBase.h"
#include "model/TextUtils.h"
#include "ui/DesktopPalette.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"

namespace {

const char* const kNodeMimeType = "application/x-runel-area-node";
constexpr int kTreeIndent = 19;
constexpr int kScrollInterval = 100;
// Room the style gives an item around its icon and label, for the drop hit-test.
constexpr int kItemMargin = 4;
constexpr int kIconGap = 6;

// Without the focus the selected node is marked red instead of highlighted (the delegate
// draws it so): the row background and the branch cells to its left are then drawn as for any
// other row, so that the whole row stands in one colour.
class AreaTreeStyle : public QProxyStyle {
public:
    // The option is const, so the selected state is removed from a copy. Other elements,
    // unselected rows and a focused tree are drawn unchanged.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const bool rowPart = element == PE_PanelItemViewRow || element == PE_IndicatorBranch ||
                             element == PE_PanelItemViewItem;
        if (!rowPart || !widget || widget->hasFocus() || !(option->state & State_Selected)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Item options are copied at their full type. A plain QStyleOption copy would lose the
        // item fields that the base style reads when it paints a row.
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
            QStyleOptionViewItem plain(*item);
            plain.state &= ~State_Selected;
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            return;
        }
        QStyleOption plain(*option);
        plain.state &= ~State_Selected;
        QProxyStyle::drawPrimitive(element, &plain, painter, widget);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------
// AreaTreeModel

AreaTreeModel::AreaTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Records a null parent for top-level nodes, so being in the map and having a parent are two
// different questions.
void AreaTreeModel::IndexParents(const AreaNodeList& list, AreaNode* parent) {
    for (const auto& node : list) {
        Parents_[node.get()] = parent;
        if (node->IsFolder)
            IndexParents(node->Children, node.get());
    }
}

// The map is rebuilt between the begin and end of the reset, so views that query afterwards find
// list and map in step. A null tree gives an empty model.
void AreaTreeModel::SetTree(AreaNodeList* tree) {
    beginResetModel();
    Tree_ = tree;
    Parents_.clear();
    if (Tree_)
        IndexParents(*Tree_, nullptr);
    endResetModel();
}

// The pointer is the one that index() and IndexOf() put in through createIndex. The invalid index
// gives null, which ListOf takes as the top level.
AreaNode* AreaTreeModel::Node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<AreaNode*>(index.internalPointer()) : nullptr;
}

// Null means either a top-level node or one that is not in the tree; callers that must tell them
// apart ask Parents_.count first.
AreaNode* AreaTreeModel::ParentOf(const AreaNode* node) const {
    const auto it = Parents_.find(node);
    return it == Parents_.end() ? nullptr : it->second;
}

// A null folder stands for the top level, whose list is itself null when no tree is set. An area
// has no list of children.
AreaNodeList* AreaTreeModel::ListOf(const AreaNode* folder) const {
    if (!folder)
        return Tree_;
    return folder->IsFolder ? const_cast<AreaNodeList*>(&folder->Children) : nullptr;
}

int AreaTreeModel::RowIn(const AreaNodeList& list, const AreaNode* node) const {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

// The membership test is needed because ParentOf gives null for an unknown node, which would then
// be searched for at the top level.
QModelIndex AreaTreeModel::IndexOf(const AreaNode* node) const {
    if (!node || !Parents_.count(node))
        return {};
    const AreaNodeList* list = ListOf(ParentOf(node));
    const int row = list ? RowIn(*list, node) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<AreaNode*>(node));
}

// Climbs from the node's parent to the top. The node does not count as inside itself, so MoveNode
// tests that case separately.
bool AreaTreeModel::IsInside(const AreaNode* node, const AreaNode* ancestor) const {
    for (const AreaNode* p = ParentOf(node); p; p = ParentOf(p))
        if (p == ancestor)
            return true;
    return false;
}

// Checks the request, works out source and destination, then moves the node. A move that would
// change nothing counts as success; false means the request was refused.
bool AreaTreeModel::MoveNode(AreaNode* dragged, AreaNode* target, DropMode mode) {
    if (!Tree_ || !dragged || mode == DropMode::None || !Parents_.count(dragged))
        return false;
    if (mode != DropMode::EndOfTopLevel && (!target || !Parents_.count(target)))
        return false;
    // A folder dropped on itself or into its own subtree would be cut off from the rest of the
    // tree.
    if (target && (target == dragged || IsInside(target, dragged)))
        return false;
    // An area cannot hold children, so the node goes before it instead.
    if (mode == DropMode::AsLastChild && !target->IsFolder)
        mode = DropMode::BeforeTarget;

    // The source list exists: a tree is set, the node is known, and a recorded parent is a folder.
    AreaNode* srcParent = ParentOf(dragged);
    AreaNodeList& src = *ListOf(srcParent);
    const int srcRow = RowIn(src, dragged);
    AreaNode* dstParent = nullptr;
    AreaNodeList* dst = Tree_;
    int dstRow = 0;
    switch (mode) {
    case DropMode::AsLastChild:
        dstParent = target;
        dst = &target->Children;
        dstRow = static_cast<int>(dst->size());
        break;
    case DropMode::EndOfTopLevel:
        dstRow = static_cast<int>(dst->size());
        break;
    default:
        dstParent = ParentOf(target);
        dst = ListOf(dstParent);
        // Takes the target's own row, so the node pushes the target down by one.
        dstRow = RowIn(*dst, target);
        if (dstRow < 0)
            dstRow = static_cast<int>(dst->size());
        break;
    }
    if (srcRow < 0)
        return false;
    // In its own list, before itself or before its next sibling, the node stays put.
    if (dst == &src && (dstRow == srcRow || dstRow == srcRow + 1))
        return true;
    // Qt wants the destination row as counted before the removal and refuses a move onto the same
    // place, which is why that case returned earlier. Both parent indexes are taken while the
    // lists are still unchanged.
    if (!beginMoveRows(IndexOf(srcParent), srcRow, srcRow, IndexOf(dstParent), dstRow))
        return false;
    // Ownership passes through this pointer, so erasing the emptied slot does not destroy the
    // node. Its address stays the same, which keeps the map's keys and the model indexes valid.
    std::unique_ptr<AreaNode> owned = std::move(src[static_cast<size_t>(srcRow)]);
    src.erase(src.begin() + srcRow);
    // Removing the node shifts the later rows up. In A B C, moving A before C has source row 0 and
    // destination row 2; after the removal C is at row 1, so A goes in there and the list reads B
    // A C.
    if (dst == &src && dstRow > srcRow)
        --dstRow;
    dst->insert(dst->begin() + dstRow, std::move(owned));
    Parents_[dragged] = dstParent;
    endMoveRows();
    return true;
}

// The new folder goes to the end of the top level. The returned index lets the caller select or
// edit it at once; it is invalid without a tree.
QModelIndex AreaTreeModel::AddFolder(const std::string& name) {
    if (!Tree_)
        return {};
    auto folder = std::make_unique<AreaNode>();
    folder->IsFolder = true;
    folder->FolderName = ShortStr(name);
    const int row = static_cast<int>(Tree_->size());
    beginInsertRows(QModelIndex(), row, row);
    // The parent entry has to be there before endInsertRows, when views start to ask about the new
    // row.
    Parents_[folder.get()] = nullptr;
    Tree_->push_back(std::move(folder));
    endInsertRows();
    return index(row, 0);
}

// Only an empty folder is removed, so no area is deleted along with it; the result tells the
// caller why nothing happened.
AreaTreeModel::DeleteResult AreaTreeModel::DeleteFolder(const QModelIndex& index) {
    AreaNode* node = Node(index);
    if (!node || !node->IsFolder)
        return DeleteResult::NotFolder;
    if (!node->Children.empty())
        return DeleteResult::NotEmpty;
    AreaNode* parent = ParentOf(node);
    AreaNodeList& list = *ListOf(parent);
    const int row = RowIn(list, node);
    beginRemoveRows(IndexOf(parent), row, row);
    // The map entry goes first, because erasing the list element destroys the node.
    Parents_.erase(node);
    list.erase(list.begin() + row);
    endRemoveRows();
    return DeleteResult::Deleted;
}

// An invalid parent means the top level. A parent that is an area has no list, so it gives no
// index.
QModelIndex AreaTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const AreaNodeList* list = ListOf(Node(parent));
    if (!list || row >= static_cast<int>(list->size()))
        return {};
    return createIndex(row, 0, (*list)[static_cast<size_t>(row)].get());
}

// Top-level nodes have no parent node and give the invalid index, which is how Qt marks the root.
QModelIndex AreaTreeModel::parent(const QModelIndex& child) const {
    AreaNode* p = ParentOf(Node(child));
    return p ? IndexOf(p) : QModelIndex();
}

int AreaTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const AreaNodeList* list = ListOf(Node(parent));
    return list ? static_cast<int>(list->size()) : 0;
}

int AreaTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Display and edit text are both the bare name. The unread count is added by the delegate for
// drawing, so it does not end up in the rename editor.
QVariant AreaTreeModel::data(const QModelIndex& index, int role) const {
    const AreaNode* node = Node(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (node->IsFolder)
            return Utf8ToQString(node->FolderName);
        return node->Echo ? Utf8ToQString(node->Echo->Tag) : QString();
    case Qt::ToolTipRole:
        if (!node->IsFolder && node->Echo)
            return Utf8ToQString(node->Echo->Name);
        return {};
    case NodeRole:
        return QVariant::fromValue(static_cast<void*>(const_cast<AreaNode*>(node)));
    default:
        return {};
    }
}

// Renaming an area changes the tag of the area itself, not just the caption. NodeRenamed follows
// dataChanged, so its listeners find the new name in place.
bool AreaTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    AreaNode* node = Node(index);
    if (!node || role != Qt::EditRole)
        return false;
    const std::string text = ShortStr(QStringToUtf8(value.toString()));
    if (node->IsFolder)
        node->FolderName = text;
    else if (node->Echo)
        node->Echo->Tag = text;
    else
        return false;
    emit dataChanged(index, index);
    emit NodeRenamed(node);
    return true;
}

// The invalid index stands for the empty space of the tree and accepts drops too.
// ItemNeverHasChildren spares the view from looking for rows below an area.
Qt::ItemFlags AreaTreeModel::flags(const QModelIndex& index) const {
    const AreaNode* node = Node(index);
    if (!node)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                      Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (!node->IsFolder)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

// ---------------------------------------------------------------------------------------
// Images and drawing

int AreaUnreadCount(Area* echo) {
    // A missing area or base counts as nothing unread, so callers need not check for null.
    MessageBase* base = echo ? GetBase(*echo) : nullptr;
    if (!base)
        return 0;
    try {
        // The open area is never rescanned: its messages back the subject list, and its
        // last-read mark in memory is newer than the one on disk.
        if (!base->Opened && (base->Count() == 0 || !base->Scanned)) {
            // A base that counts no messages is scanned again on each call, so new mail can show
            // up; one with messages is left alone once it is marked Scanned. The last-read mark is
            // read after the scan, before the unread messages are counted.
            base->Rescan();
            base->ReadLastRead();
        }
        // Counted from the mark as it stands: asking the base for its last-read message
        // would move the mark to the first message of an area never read.
        return base->UnreadCount();
    } catch (const std::exception&) {
        // A base that cannot be read just shows as having nothing new; opening it reports.
    }
    return 0;
}

int AreaImageIndex(Area* echo) {
    return AreaUnreadCount(echo) > 0 ? kImgAreaUnread : kImgAreaRead;
}

AreaTreeDelegate::AreaTreeDelegate(AreaTreeView* tree) : QStyledItemDelegate(tree), Tree_(tree) {}

// The base call comes first, since it fills in the text, font and palette that are then changed.
// Drawing one area asks for its unread count three times, for the image, the style and the number,
// so that function has to stay cheap.
void AreaTreeDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->icon = QIcon(ListImage(Tree_->NodeImageIndex(index)));
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
    Tree_->StyleNode(*option, index);
    // An area's unread count stands beside its name.
    const AreaNode* node = Tree_->Model()->Node(index);
    if (node && !node->IsFolder) {
        const int unread = AreaUnreadCount(node->Echo);
        if (unread > 0)
            option->text += QStringLiteral(" (%1)").arg(unread);
    }
}

// ---------------------------------------------------------------------------------------
// AreaTreeView

AreaTreeView::AreaTreeView(QWidget* parent)
    : QTreeView(parent), Model_(new AreaTreeModel(this)), ScrollTimer_(new QTimer(this)) {
    setModel(Model_);
    setItemDelegate(new AreaTreeDelegate(this));
    auto* style = new AreaTreeStyle;
    // setStyle does not take ownership, so the view is made the parent and deletes the style with
    // itself.
    style->setParent(this);
    setStyle(style);
    setHeaderHidden(true);
    setIndentation(kTreeIndent);
    // All rows share one height, so the view can measure a single row instead of every one.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's indicator follows its own drop rules, while here DropModeAt decides where a node lands.
    setDropIndicatorShown(false);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QPalette p = palette();
    p.setColor(QPalette::Text, ReadableOn(QColor(0x00, 0x00, 0x80), p.color(QPalette::Base)));
    setPalette(p);
    ScrollTimer_->setInterval(kScrollInterval);
    connect(ScrollTimer_, &QTimer::timeout, this, &AreaTreeView::ScrollTick);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AreaTreeView::CurrentChanged);
}

// While Moving_ is set no signal hands out nodes of the tree being replaced. Listeners are not
// told of the swap either, so the caller has to select a node afterwards.
void AreaTreeView::SetTree(AreaNodeList* tree) {
    Moving_ = true;
    Model_->SetTree(tree);
    Moving_ = false;
}

// Being current and being selected are separate states in Qt; a node counts here only when it has
// both.
AreaNode* AreaTreeView::SelectedNode() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return nullptr;
    return Model_->Node(current);
}

// Null or an unknown node clears both the current item and the selection.
void AreaTreeView::SelectNode(const AreaNode* node) {
    const QModelIndex index = Model_->IndexOf(node);
    if (!index.isValid()) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

// Leaving is announced before the change, so listeners can finish with the old node before the new
// one is opened. Either node may be null.
void AreaTreeView::CurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (Moving_)
        return;
    emit CurrentNodeLeaving(Model_->Node(previous));
    emit CurrentNodeChanged(Model_->Node(current));
}

int AreaTreeView::NodeImageIndex(const QModelIndex& index) const {
    const AreaNode* node = Model_->Node(index);
    if (!node)
        return kImgAreaRead;
    if (node->IsFolder)
        return isExpanded(index) ? kImgFolderOpen : kImgFolderClosed;
    return AreaImageIndex(node->Echo);
}

// Later rules override earlier ones: a selected folder without focus starts blue and ends red and
// bold, while an unselected area with nothing unread keeps the plain text colour and weight.
void AreaTreeView::StyleNode(QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AreaNode* node = Model_->Node(index);
    if (!node)
        return;
    const bool isSelected = selectionModel()->isSelected(index);
    // Without the focus the selected node is not highlighted; it is marked red instead.
    const bool drawnSelected = isSelected && hasFocus();
    if (isSelected && !drawnSelected)
        option.state &= ~QStyle::State_Selected;
    QColor color = palette().color(QPalette::Text);
    bool bold = false;
    if (node->IsFolder && !drawnSelected)
        color = ReadableOn(QColor(0x00, 0x00, 0xFF), option.palette.color(QPalette::Base));
    if (drawnSelected || node->IsFolder)
        bold = true;
    // An area with unread mail stands out.
    if (!node->IsFolder && AreaUnreadCount(node->Echo) > 0)
        bold = true;
    if (isSelected && !drawnSelected) {
        color = ReadableOn(QColor(0xFF, 0x00, 0x00), option.palette.color(QPalette::Base));
        bold = true;
    }
    option.font.setBold(bold);
    // The metrics have to match the font just set, or a bold label would be measured with the
    // narrower one.
    option.fontMetrics = QFontMetrics(option.font);
    option.palette.setColor(QPalette::Text, color);
}

// Turns a viewport position into a drop mode. The target is null unless the point lies on a row,
// and it may be set even when the answer is None, so callers go by the mode.
DropMode AreaTreeView::DropModeAt(const QPoint& p, AreaNode** target) const {
    *target = nullptr;
    const QModelIndex index = indexAt(p);
    if (!index.isValid()) {
        if (p.x() < 0 || p.y() < 0 || p.x() >= viewport()->width() || p.y() >= viewport()->height())
            return DropMode::None;
        // Empty space: only below the last visible node counts.
        QModelIndex last = Model_->index(Model_->rowCount() - 1, 0);
        // Follows the last child of each expanded folder down to the lowest row that is shown.
        while (last.isValid() && isExpanded(last) && Model_->rowCount(last) > 0)
            last = Model_->index(Model_->rowCount(last) - 1, 0, last);
        if (!last.isValid() || p.y() > visualRect(last).bottom())
            return DropMode::EndOfTopLevel;
        return DropMode::None;
    }
    AreaNode* node = Model_->Node(index);
    *target = node;
    const QRect r = visualRect(index);
    DropMode mode;
    if (p.x() < r.left()) {
        mode = DropMode::BeforeTarget; // the expand button or the indent
    } else {
        QFont f = font();
        f.setBold(true); // the widest a label is drawn
        const int labelWidth = QFontMetrics(f).horizontalAdvance(index.data().toString());
        // With a row starting at 19 and a label 50 wide, the edge is 19 + 4 + 16 + 6 + 50 + 4 =
        // 99; a drop at x = 100 is beside the label.
        const int right = r.left() + kItemMargin + 16 + kIconGap + labelWidth + kItemMargin;
        if (p.x() > right)
            return DropMode::None; // right of the label
        mode = DropMode::AsLastChild;
    }
    // Left of the label or on it, a drop on an area means before that area.
    if (!node->IsFolder)
        mode = DropMode::BeforeTarget;
    return mode;
}

// The dragged node is the one selected at the time of the drop. Moving_ is set because rearranging
// rows can change the current index, which must not look like the user choosing another area. A
// mode of None is refused by MoveNode.
void AreaTreeView::DropSelectedNode(const QPoint& p) {
    AreaNode* dragged = SelectedNode();
    if (!dragged)
        return;
    AreaNode* target = nullptr;
    const DropMode mode = DropModeAt(p, &target);
    Moving_ = true;
    Model_->MoveNode(dragged, target, mode);
    Moving_ = false;
}

// With ScrollPerItem one step of the bar is one row, and the bar itself stops at both ends.
void AreaTreeView::ScrollByNode(int direction) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (direction < 0 ? -1 : 1));
}

// Runs every 100 ms, so a pointer held above or below the tree scrolls about ten rows a second.
// Beside the tree, at a height within it, nothing moves.
void AreaTreeView::ScrollTick() {
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (pos.y() < 0)
        ScrollByNode(-1);
    else if (pos.y() >= viewport()->height())
        ScrollByNode(1);
}

// Painting is paused while every folder opens. Expanding pushes rows down, so the selected node is
// brought back into view.
void AreaTreeView::ExpandWholeTree(bool expand) {
    if (expand) {
        setUpdatesEnabled(false);
        expandAll();
        setUpdatesEnabled(true);
        if (SelectedNode())
            scrollTo(currentIndex());
    } else {
        collapseAll();
    }
}

// A Ctrl+click would deselect the selected row. Turning that into a plain selection keeps a click
// on a row from leaving the tree with nothing selected.
QItemSelectionModel::SelectionFlags AreaTreeView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QTreeView::selectionCommand(index, event);
    if (index.isValid() && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return flags;
}

// The hook sees each key first; when it returns true the tree does not act on the key.
void AreaTreeView::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(event))
        return;
    QTreeView::keyPressEvent(event);
}

// The timer runs only while the drag is outside the viewport; entering or moving inside stops it.
void AreaTreeView::DragOver(DragState state) {
    if (state == DragState::Leave)
        ScrollTimer_->start();
    else
        ScrollTimer_->stop();
}

void AreaTreeView::EndDrag() {
    ScrollTimer_->stop();
}

// The data carries just the type and no content, because the drop takes the node from the
// selection. exec returns when the drag is over, and the EndDrag after it also stops the scrolling
// when the drag was cancelled or ended elsewhere.
void AreaTreeView::startDrag(Qt::DropActions) {
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kNodeMimeType), QByteArray());
    drag->setMimeData(mime);
    drag->setPixmap(ListImage(NodeImageIndex(index)));
    // The drop moves the node itself; what exec reports is of no further use.
    drag->exec(Qt::MoveAction);
    EndDrag();
}

// Only a drag that started in this tree is accepted, since the drop moves this tree's own selected
// node.
void AreaTreeView::dragEnterEvent(QDragEnterEvent* event) {
    DragOver(DragState::Enter);
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void AreaTreeView::dragMoveEvent(QDragMoveEvent* event) {
    DragOver(DragState::Move);
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void AreaTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
    DragOver(DragState::Leave);
    event->accept();
}

// The node is moved here directly, without the model's dropMimeData, which would have no content
// to read from the drag.
void AreaTreeView::dropEvent(QDropEvent* event) {
    EndDrag();
    if (event->source() != this) {
        event->ignore();
        return;
    }
    DropSelectedNode(event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
