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

constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kClientWidth = 449;
constexpr int kClientHeight = 377;
const QColor kSilver(0xC0, 0xC0, 0xC0);

} // namespace

AreaPickerDialog::AreaPickerDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TViewAreas"));
    setWindowTitle(QStringLiteral(">> Answer In Area:"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TAreasView = new QTreeWidget;
    TAreasView->setObjectName(QStringLiteral("TAreasView"));
    TAreasView->setHeaderHidden(true);
    TAreasView->setColumnCount(1);
    TAreasView->setSelectionMode(QAbstractItemView::SingleSelection);
    TAreasView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TAreasView->setDragEnabled(false);
    TAreasView->setIconSize(QSize(16, 16));
    QPalette p = TAreasView->palette();
    p.setColor(QPalette::Base, kSilver);
    TAreasView->setPalette(p);

    BBOK = new QPushButton(QStringLiteral("OK"));
    BBOK->setObjectName(QStringLiteral("BBOK"));
    BBOK->setDefault(true);
    BBCancel = new QPushButton(QStringLiteral("Cancel"));
    BBCancel->setObjectName(QStringLiteral("BBCancel"));
    connect(BBOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOK);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TAreasView, 1);
    layout->addLayout(buttons);

    connect(TAreasView, &QTreeWidget::itemSelectionChanged, this,
            &AreaPickerDialog::TAreasViewChange);
    connect(TAreasView, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { UpdateImage(item); });
    connect(TAreasView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { UpdateImage(item); });

    FormCreate();
    resize(kClientWidth, kClientHeight);
    CenterOnScreen(this, parent ? parent->screen() : QGuiApplication::primaryScreen());
}

void AreaPickerDialog::FormCreate() {
    TAreasView->setUpdatesEnabled(false);
    TAreasView->clear();
    if (CurrentUser)
        AddNodes(CurrentUser->AreaTree, nullptr);
    TAreasView->setUpdatesEnabled(true);
    TAreasViewChange();
}

void AreaPickerDialog::AddNodes(const AreaNodeList& list, QTreeWidgetItem* parent) {
    for (const auto& node : list) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TAreasView);
        item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node.get())));
        if (node->IsFolder) {
            item->setText(0, AnsiToQString(node->FolderName));
            AddNodes(node->Children, item);
        } else {
            item->setText(0, node->Echo ? AnsiToQString(node->Echo->Tag) : QString());
            if (node->Echo)
                item->setToolTip(0, AnsiToQString(node->Echo->Name));
        }
        UpdateImage(item);
    }
}

AreaNode* AreaPickerDialog::NodeOf(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return static_cast<AreaNode*>(item->data(0, kNodeRole).value<void*>());
}

int AreaPickerDialog::TAreasViewGetImageIndex(const QTreeWidgetItem* item) const {
    const AreaNode* node = NodeOf(item);
    if (node && node->IsFolder)
        return item->isExpanded() ? kImgFolderOpen : kImgFolderClosed;
    return kImgAreaRead;
}

void AreaPickerDialog::UpdateImage(QTreeWidgetItem* item) const {
    item->setIcon(0, QIcon(ListImage(TAreasViewGetImageIndex(item))));
}

void AreaPickerDialog::TAreasViewChange() {
    QTreeWidgetItem* item = TAreasView->selectedItems().value(0);
    // The tree opens the folder the user walks into.
    if (item && item->childCount() > 0 && !item->isExpanded())
        item->setExpanded(true);
    BBOK->setEnabled(SelectedEcho() != nullptr);
}

AreaNode* AreaPickerDialog::SelectedNode() const {
    return NodeOf(TAreasView->selectedItems().value(0));
}

Area* AreaPickerDialog::SelectedEcho() const {
    const AreaNode* node = SelectedNode();
    return node && !node->IsFolder ? node->Echo : nullptr;
}

QTreeWidgetItem* AreaPickerDialog::ItemOf(const AreaNode* node) const {
    if (!node)
        return nullptr;
    for (QTreeWidgetItemIterator it(TAreasView); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

void AreaPickerDialog::SelectNode(const AreaNode* node) {
    QTreeWidgetItem* item = ItemOf(node);
    if (!item) {
        TAreasView->clearSelection();
        return;
    }
    TAreasView->setCurrentItem(item);
    item->setSelected(true);
}

void AreaPickerDialog::done(int result) {
    // OK is only ever pressed on an area; a default-button Enter on a folder stays here too.
    if (result == QDialog::Accepted && !SelectedEcho())
        return;
    QDialog::done(result);
}

Area* PickAreaFromTree(QWidget* parent) {
    AreaPickerDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.SelectedEcho();
}
