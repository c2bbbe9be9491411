// The area tree: a model over a profile's AreaTree (folders and area entries, nothing
// copied), the view with its lazy area images, its drawing rules, label editing, folder
// commands and the moving of nodes by drag and drop.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "config/Config.h"

class QTimer;

/// Where a dropped node goes.
enum class DropMode {
    None,          ///< the drop does nothing
    AsLastChild,   ///< appended to the target folder's children
    EndOfTopLevel, ///< appended to the top level
    BeforeTarget   ///< inserted before the target in the list that holds it
};

/// Where a drag is relative to the tree.
enum class DragState { Enter, Move, Leave };

/// The nodes of one AreaTree, in its order and nesting. Every change goes to the lists.
class AreaTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum { NodeRole = Qt::UserRole + 1 };
    enum class DeleteResult { NotFolder, NotEmpty, Deleted };

    explicit AreaTreeModel(QObject* parent = nullptr);

    /// Shows `tree` (not owned; null shows nothing).
    void SetTree(AreaNodeList* tree);
    AreaNodeList* Tree() const { return Tree_; }
    AreaNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const AreaNode* node) const;
    /// The folder that holds `node`, null at the top level.
    AreaNode* ParentOf(const AreaNode* node) const;
    /// True when `node` lies somewhere inside the folder `ancestor`.
    bool IsInside(const AreaNode* node, const AreaNode* ancestor) const;

    /// Moves `dragged` as `mode` says relative to `target` (an area target always means
    /// BeforeTarget). Nothing happens, and false is returned, for DropMode::None, a target
    /// that is the dragged node or lies inside it, or a node this model does not show.
    bool MoveNode(AreaNode* dragged, AreaNode* target, DropMode mode);
    /// Appends a folder named `name` to the top level; its index.
    QModelIndex AddFolder(const std::string& name);
    /// Deletes the folder at `index` when it is empty.
    DeleteResult DeleteFolder(const QModelIndex& index);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// A label edit: a folder's FolderName or the area's tag, cut to 255 characters.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    /// A label edit was accepted and stored.
    void NodeRenamed(AreaNode* node);

private:
    AreaNodeList* ListOf(const AreaNode* folder) const;
    int RowIn(const AreaNodeList& list, const AreaNode* node) const;
    void IndexParents(const AreaNodeList& list, AreaNode* parent);

    AreaNodeList* Tree_ = nullptr;
    std::unordered_map<const AreaNode*, AreaNode*> Parents_;
};

class AreaTreeView;

/// Draws the nodes: the image of the node and the colour and weight rules of the tree.
class AreaTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AreaTreeDelegate(AreaTreeView* tree);
    /// The node's image, label (an area's with its unread count) and look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    AreaTreeView* Tree_;
};

/// The tree view of the active profile's areas.
class AreaTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit AreaTreeView(QWidget* parent = nullptr);

    AreaTreeModel* Model() const { return Model_; }
    /// Shows `tree` (null: nothing). The selection is dropped without running the change
    /// handlers; the caller closes the open area first.
    void SetTree(AreaNodeList* tree);
    /// The selected node, null when none.
    AreaNode* SelectedNode() const;
    /// Selects `node` (null: nothing), which runs the change handlers.
    void SelectNode(const AreaNode* node);

    /// The image of a node: a folder 1 expanded, 0 collapsed; an area 5 when its base holds
    /// messages and its last one is not the last-read one, else 2. An area is scanned here
    /// when its base holds no messages or is not scanned yet (never while it is open).
    int NodeImageIndex(const QModelIndex& index) const;
    /// The font and colour the drawing rules give a node.
    void StyleNode(QStyleOptionViewItem& option, const QModelIndex& index) const;

    /// The drop rule at viewport point `p`: the mode and (through `target`) the node under p.
    DropMode DropModeAt(const QPoint& p, AreaNode** target) const;
    /// A drag entered, moved over or left the tree: the scroll timer runs exactly after it left.
    void DragOver(DragState state);
    /// Every drag ends here, dropped or not: the scroll timer stops.
    void EndDrag();
    /// Drops the selected node at viewport point `p`: what the drop handler runs.
    void DropSelectedNode(const QPoint& p);
    /// One tick of the scroll timer: scrolls by one node when the mouse is above or below
    /// the tree.
    void ScrollTick();
    /// Scrolls one node up (negative) or down (positive).
    void ScrollByNode(int direction);
    QTimer* ScrollTimer() const { return ScrollTimer_; }

    /// Expands (or collapses) every node; expanding scrolls the selected node into view.
    void ExpandWholeTree(bool expand);

    /// True while a label is being edited.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

    /// Key hook of the owning window, called first; true consumes the key.
    std::function<bool(QKeyEvent*)> OnKeyDown;

signals:
    /// The selection is about to leave `node` (may be null).
    void CurrentNodeLeaving(AreaNode* node);
    /// The selection moved to `node` (may be null).
    void CurrentNodeChanged(AreaNode* node);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// A click or key on a node always selects it: the node of the open area cannot be
    /// deselected (Ctrl+click) while it stays open.
    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void CurrentChanged(const QModelIndex& current, const QModelIndex& previous);

    AreaTreeModel* Model_;
    QTimer* ScrollTimer_;
    bool Moving_ = false;
};

/// The image index of an area entry (the area part of NodeImageIndex).
int AreaImageIndex(Area* echo);
/// The number of unread messages of the area (scanning it first as AreaImageIndex does); 0
/// for an area that cannot be read.
int AreaUnreadCount(Area* echo);
