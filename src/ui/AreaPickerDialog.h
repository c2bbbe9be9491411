// The area picker: the active profile's tree of folders and areas, from which the commands
// that store a message in another area take their target.
#pragma once

#include <QDialog>

#include "config/Config.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

/// Caption ">> Answer In Area:". Shows CurrentUser's AreaTree as it is when the dialog is
/// created (nothing selected, folders collapsed). OK is enabled exactly while an area entry
/// is selected, so the dialog never closes with OK on a folder. Created for one choice.
class AreaPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit AreaPickerDialog(QWidget* parent = nullptr);

    /// Builds the tree from CurrentUser's AreaTree (empty without an active profile): a
    /// folder captioned with its FolderName holding its children in order, an area entry
    /// captioned with the area's tag.
    void FillTree();
    /// The image of an item: a folder 1 expanded and 0 collapsed, an area 2.
    int ImageIndexOf(const QTreeWidgetItem* item) const;
    /// The selection changed: OK follows whether an area is selected.
    void SelectionChange();

    /// The node of an item; null for none.
    static AreaNode* NodeOf(const QTreeWidgetItem* item);
    /// The node of the selected item; null when nothing is selected.
    AreaNode* SelectedNode() const;
    /// The area of the selected item; null when nothing or a folder is selected.
    Area* SelectedArea() const;
    /// The item showing `node`; null when the tree does not show it.
    QTreeWidgetItem* ItemOf(const AreaNode* node) const;
    /// Selects the item of `node` (null: nothing) and makes it current.
    void SelectNode(const AreaNode* node);

    QTreeWidget* areaTree = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    void done(int result) override;

private:
    void AddNodes(const AreaNodeList& list, QTreeWidgetItem* parent);
    void UpdateImage(QTreeWidgetItem* item) const;
};

/// Creates the picker, shows it modally and returns the chosen area, or null when it was
/// cancelled. The dialog is released before returning. A `caption` replaces the answering
/// one for the commands that do not answer (forward, copy, move).
Area* PickAreaFromTree(QWidget* parent, const QString& caption = QString());
