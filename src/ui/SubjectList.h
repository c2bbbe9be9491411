// The subject list: a view with columns over the open area's message list (one row per
// message, nothing copied), its row painter and the keys of the list.
#pragma once

#include <functional>

#include <QStyledItemDelegate>
#include <QTreeView>

#include "ui/SubjectListModel.h"

class QSettings;

/// Draws a row: before the subject the icon on the list's normal background; in a thread view
/// the answers indented below a collapse mark and a thread's unread count after its first
/// subject; unread rows bold.
class SubjectListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    /// Row height: 16 pixels, or the font's height when that is larger.
    static int RowHeight(const QFontMetrics& metrics);
    /// Pixels of indentation per thread level.
    static constexpr int kIndent = 14;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/// The list view of the subject list. Single selection of whole rows; keys go to the hooks
/// first. Columns can be resized, moved, hidden (the header's context menu) and sorted by (a
/// click on the header; number order is the default).
class SubjectList : public QTreeView {
    Q_OBJECT
public:
    explicit SubjectList(QWidget* parent = nullptr);

    SubjectListModel* Model() const { return Model_; }
    /// The selected row, -1 when none.
    int SelectedRow() const;
    /// Selects `row` (or nothing for -1) and scrolls it into view.
    void SelectRow(int row);
    int Count() const { return Model_->rowCount(); }

    /// Column widths, order, visibility and the sort column in `ini` (its current group).
    void SaveColumns(QSettings& ini) const;
    void RestoreColumns(QSettings& ini);

    /// Hooks of the owning window, called before the list's own key handling; true consumes.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<bool(QChar)> OnKeyPress;

    /// Typed letters never move the selection: the only letters of the list are the command
    /// letters of the window (and a search over every subject of a large area would stall).
    void keyboardSearch(const QString& search) override;
    /// Scrolls to the row only: the columns stay where the reader put them.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    /// The selected row changed (mouse or keyboard), once per change, after the row is both
    /// current and selected (a click makes it current before it selects it).
    void SelectionChanged();
    /// A double click anywhere in the list, on a row or below the last one.
    void DoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// As in a list box, a click or key on a row always selects it: the row shown in the
    /// header cannot be deselected (Ctrl+click), which would leave it shown but unselected.
    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

    /// Every cell through the delegate, which alone paints the selection.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void NoteSelection();
    void ShowHeaderMenu(const QPoint& at);
    /// Collapses or expands the thread of `row`, keeping the selection on its message.
    void ToggleThread(int row);

    SubjectListModel* Model_;
    /// The row SelectionChanged last reported; invalid after a reset of the model.
    QPersistentModelIndex Reported_;
};
