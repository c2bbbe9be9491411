// The area picker.
#include "ui/AreaPickerDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "ui/ShadowGroupBox.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"

namespace {

// Roles from Qt::UserRole upwards are free for applications, so the node pointer does not collide
// with the text, icon or tooltip of an item.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kClientWidth = 449;
constexpr int kClientHeight = 377;
const QColor kSilver(0xC0, 0xC0, 0xC0);

} // namespace

AreaPickerDialog::AreaPickerDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AreaPickerDialog"));
    setWindowTitle(QStringLiteral(">> Answer In Area:"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    areaTree = new QTreeWidget;
    areaTree->setObjectName(QStringLiteral("areaTree"));
    areaTree->setHeaderHidden(true);
    areaTree->setColumnCount(1);
    areaTree->setSelectionMode(QAbstractItemView::SingleSelection);
    areaTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    areaTree->setDragEnabled(false);
    areaTree->setIconSize(QSize(16, 16));
    QPalette p = areaTree->palette();
    p.setColor(QPalette::Base, kSilver);
    areaTree->setPalette(p);

    okButton = new QPushButton(QStringLiteral("OK"));
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(areaTree, 1);
    layout->addLayout(buttons);

    connect(areaTree, &QTreeWidget::itemSelectionChanged, this, &AreaPickerDialog::SelectionChange);
    connect(areaTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { UpdateImage(item); });
    connect(areaTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { UpdateImage(item); });

    // Runs after the buttons exist and the signals are connected, because it ends in
    // SelectionChange, which uses okButton.
    FillTree();
    resize(kClientWidth, kClientHeight);
    // Centring follows the resize, as the position depends on the final size.
    CenterOnScreen(this, parent ? parent->screen() : QGuiApplication::primaryScreen());
}

// Painting is held back while the items are rebuilt. SelectionChange is called by hand because a
// tree that had no selection before emits no signal, and OK would stay enabled.
void AreaPickerDialog::FillTree() {
    areaTree->setUpdatesEnabled(false);
    areaTree->clear();
    if (CurrentUser)
        AddNodes(CurrentUser->AreaTree, nullptr);
    areaTree->setUpdatesEnabled(true);
    SelectionChange();
}

// Adds the nodes in list order and goes down into each folder before its next sibling. The items
// are owned by the tree widget but hold borrowed node pointers, so the profile's tree must not
// lose nodes while the picker shows it.
void AreaPickerDialog::AddNodes(const AreaNodeList& list, QTreeWidgetItem* parent) {
    for (const auto& node : list) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(areaTree);
        item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node.get())));
        if (node->IsFolder) {
            item->setText(0, Utf8ToQString(node->FolderName));
            AddNodes(node->Children, item);
        } else {
            // An area entry without an Echo gets an empty caption and no tooltip; SelectedArea
            // returns null for it, so it cannot be chosen.
            item->setText(0, node->Echo ? Utf8ToQString(node->Echo->Tag) : QString());
            if (node->Echo)
                item->setToolTip(0, Utf8ToQString(node->Echo->Name));
        }
        UpdateImage(item);
    }
}

AreaNode* AreaPickerDialog::NodeOf(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return static_cast<AreaNode*>(item->data(0, kNodeRole).value<void*>());
}

// Anything that is not a folder, a missing item included, gets the plain area image.
int AreaPickerDialog::ImageIndexOf(const QTreeWidgetItem* item) const {
    const AreaNode* node = NodeOf(item);
    if (node && node->IsFolder)
        return item->isExpanded() ? kImgFolderOpen : kImgFolderClosed;
    return kImgAreaRead;
}

void AreaPickerDialog::UpdateImage(QTreeWidgetItem* item) const {
    item->setIcon(0, QIcon(ListImage(ImageIndexOf(item))));
}

void AreaPickerDialog::SelectionChange() {
    // value(0) gives null for an empty list, where indexing would be out of range.
    QTreeWidgetItem* item = areaTree->selectedItems().value(0);
    // The tree opens the folder the user walks into.
    if (item && item->childCount() > 0 && !item->isExpanded())
        item->setExpanded(true);
    okButton->setEnabled(SelectedArea() != nullptr);
}

AreaNode* AreaPickerDialog::SelectedNode() const {
    return NodeOf(areaTree->selectedItems().value(0));
}

Area* AreaPickerDialog::SelectedArea() const {
    const AreaNode* node = SelectedNode();
    return node && !node->IsFolder ? node->Echo : nullptr;
}

// Walks the whole tree and compares node pointers, so two areas with the same tag are told apart.
QTreeWidgetItem* AreaPickerDialog::ItemOf(const AreaNode* node) const {
    if (!node)
        return nullptr;
    for (QTreeWidgetItemIterator it(areaTree); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

// A node that is not shown clears the selection. Either way SelectionChange follows through the
// signal if the selection changed, and updates OK.
void AreaPickerDialog::SelectNode(const AreaNode* node) {
    QTreeWidgetItem* item = ItemOf(node);
    if (!item) {
        areaTree->clearSelection();
        return;
    }
    areaTree->setCurrentItem(item);
    item->setSelected(true);
}

// Returning without calling QDialog::done leaves the modal loop running. Cancel passes through
// whatever is selected.
void AreaPickerDialog::done(int result) {
    // OK is only ever pressed on an area; a default-button Enter on a folder stays here too.
    if (result == QDialog::Accepted && !SelectedArea())
        return;
    QDialog::done(result);
}

// The returned area is borrowed from the profile's tree, not from the dialog, so it stays valid
// after the dialog on the stack is gone.
Area* PickAreaFromTree(QWidget* parent, const QString& caption) {
    AreaPickerDialog dialog(parent);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.SelectedArea();
}
