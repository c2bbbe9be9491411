// The subject list: a model over the open area's message list (one row per message, nothing
// copied), its row painter and the list view that carries the keys of the list.
#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

class Message;
class MessageBase;

/// Rows of the open base, in the base's order. The base must stay open (it does not rescan
/// then) for as long as the model shows it; SetBase(nullptr) before it closes.
class SubjectListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum { MessageRole = Qt::UserRole + 1 };

    explicit SubjectListModel(QObject* parent = nullptr);

    /// Shows the messages of `base` (not owned; null empties the list).
    void SetBase(MessageBase* base);
    MessageBase* Base() const { return Base_; }
    /// The message of a row; null when out of range.
    Message* MessageAt(int row) const;
    /// The row of a message; -1 when it is not listed.
    int RowOf(const Message* message) const;
    /// Runs `removeFromBase`, which takes the message of `row` out of the base, inside the
    /// model's removal notification.
    void RemoveRow(int row, const std::function<void()>& removeFromBase);
    /// Tells the views that the message of `row` changed.
    void RowChanged(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    MessageBase* Base_ = nullptr;
    int Count_ = 0;
};

/// Draws a row: the icon on the list's normal background, the subject highlighted when the
/// row is selected.
class SubjectListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    /// Row height: 16 pixels, or the font's height when that is larger.
    static int RowHeight(const QFontMetrics& metrics);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/// The list view of the subject list. Single selection; keys go to the hooks first.
class SubjectList : public QListView {
    Q_OBJECT
public:
    explicit SubjectList(QWidget* parent = nullptr);

    SubjectListModel* Model() const { return Model_; }
    /// The selected row, -1 when none.
    int SelectedRow() const;
    /// Selects `row` (or nothing for -1) and scrolls it into view.
    void SelectRow(int row);
    int Count() const { return Model_->rowCount(); }

    /// Hooks of the owning window, called before the list's own key handling; true consumes.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<bool(QChar)> OnKeyPress;

    /// Typed letters never move the selection: the only letters of the list are the command
    /// letters of the window (and a search over every subject of a large area would stall).
    void keyboardSearch(const QString& search) override;

signals:
    /// The selected row changed (mouse or keyboard), once per change, after the row is both
    /// current and selected (a click makes it current before it selects it).
    void SelectionChanged();
    /// A double click anywhere in the list, on a row or below the last one.
    void DoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// As in a list box, a click or key on a row always selects it: the row shown in the
    /// header cannot be deselected (Ctrl+click), which would leave it shown but unselected.
    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void NoteSelection();

    SubjectListModel* Model_;
    /// The row SelectionChanged last reported; invalid after a reset of the model.
    QPersistentModelIndex Reported_;
};
