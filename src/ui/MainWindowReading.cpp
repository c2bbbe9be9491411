// The main window's reading commands: the unread walk across areas, the read marks, the
// threads of the subject list, the search window and the watching of the bases for new mail.
#include "ui/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "config/AreaBase.h"
#include "config/Config.h"
#include "model/Area.h"
#include "model/MessageBase.h"
#include "model/Message.h"
#include "ui/AreaTreeView.h"
#include "ui/BaseWatcher.h"
#include "ui/MessageHeaderView.h"
#include "ui/QtText.h"
#include "ui/SearchWindow.h"
#include "ui/SubjectList.h"

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// The area entries of the tree in tree order (depth first, folders opened).
void CollectAreaNodes(AreaNodeList& list, std::vector<AreaNode*>& out) {
    for (auto& node : list) {
        if (node->IsFolder)
            CollectAreaNodes(node->Children, out);
        else if (node->Echo)
            out.push_back(node.get());
    }
}

// The folder that holds `node` (or `node` itself when it is one), null at the top level.
AreaNode* FolderOf(AreaNodeList& list, const AreaNode* node, AreaNode* folder = nullptr) {
    for (auto& n : list) {
        if (n.get() == node)
            return n->IsFolder ? n.get() : folder;
        if (n->IsFolder)
            if (AreaNode* found = FolderOf(n->Children, node, n.get()))
                return found;
    }
    return nullptr;
}

} // namespace

void MainWindow::BuildReadingCommands() {
    readMenu = new QMenu(Q("&Read"), this);
    readMenu->setObjectName(Q("readMenu"));
    // Between "&Messages" and "&Options".
    QAction* before = nullptr;
    const QList<QAction*> menus = menuBar()->actions();
    for (int i = 0; i + 1 < menus.size(); ++i)
        if (menus[i]->menu() == messagesMenu)
            before = menus[i + 1];
    menuBar()->insertMenu(before, readMenu);
    auto item = [this](const char* name, const char* caption, const char* key) {
        auto* a = new QAction(Q(caption), this);
        a->setObjectName(Q(name));
        if (key)
            a->setShortcut(QKeySequence(Q(key)));
        a->setShortcutContext(Qt::WindowShortcut);
        readMenu->addAction(a);
        return a;
    };
    nextUnreadAction = item("nextUnreadAction", "Next unread", "Ctrl+U");
    nextUnreadAction->setToolTip(Q("Go to the next unread message      (Ctrl+U)"));
    markAreaReadAction = item("markAreaReadAction", "Mark area read", nullptr);
    markAllReadAction = item("markAllReadAction", "Mark all read", nullptr);
    readMenu->addSeparator();
    threadsAction = item("threadsAction", "Threads", nullptr);
    threadsAction->setCheckable(true);
    threadsBySubjectAction = item("threadsBySubjectAction", "Threads by subject too", nullptr);
    threadsBySubjectAction->setCheckable(true);
    readMenu->addSeparator();
    searchAction = item("searchAction", "Search...", "Ctrl+Shift+F");
    connect(nextUnreadAction, &QAction::triggered, this, &MainWindow::NextUnreadClick);
    connect(markAreaReadAction, &QAction::triggered, this, &MainWindow::MarkAreaReadClick);
    connect(markAllReadAction, &QAction::triggered, this, &MainWindow::MarkAllReadClick);
    connect(threadsAction, &QAction::triggered, this, &MainWindow::ThreadsClick);
    connect(threadsBySubjectAction, &QAction::triggered, this, &MainWindow::ThreadsClick);
    connect(searchAction, &QAction::triggered, this, &MainWindow::SearchClick);
    navigationToolbar->addSeparator();
    navigationToolbar->addAction(nextUnreadAction);
    if (QWidget* button = navigationToolbar->widgetForAction(nextUnreadAction))
        button->setObjectName(Q("nextUnreadButton"));

    baseWatcher = new BaseWatcher(this);
    baseWatcher->OnChanged = [this](const std::vector<Area*>& areas) { BasesChanged(areas); };
}

void MainWindow::UpdateBaseWatching() {
    if (!baseWatcher)
        return;
    std::vector<Area*> areas;
    if (CurrentUser) {
        std::vector<AreaNode*> nodes;
        CollectAreaNodes(CurrentUser->AreaTree, nodes);
        for (AreaNode* n : nodes)
            areas.push_back(n->Echo);
    }
    baseWatcher->Watch(areas);
    baseWatcher->SetWatching(WatchBasesForMail);
    baseWatcher->SetRescanMinutes(AutoRescan);
}

AreaNode* MainWindow::NextAreaNode() const {
    if (!CurrentUser)
        return nullptr;
    std::vector<AreaNode*> nodes;
    CollectAreaNodes(CurrentUser->AreaTree, nodes);
    AreaNode* current = areaTree->SelectedNode();
    const auto at = std::find(nodes.begin(), nodes.end(), current);
    const size_t start = at == nodes.end() ? 0 : size_t(at - nodes.begin()) + 1;
    AreaNode* firstOther = nullptr;
    for (size_t k = 0; k < nodes.size(); ++k) {
        AreaNode* n = nodes[(start + k) % nodes.size()];
        if (n == current)
            continue;
        if (!firstOther)
            firstOther = n;
        if (AreaUnreadCount(n->Echo) > 0)
            return n;
    }
    return firstOther;
}

void MainWindow::NextUnreadClick() {
    SubjectListModel* model = subjectList->Model();
    if (OpenedArea_) {
        for (int row = std::max(0, subjectList->SelectedRow() + 1); row < subjectList->Count();
             ++row) {
            const QModelIndex index = model->index(row);
            if (index.data(SubjectListModel::UnreadRole).toBool()) {
                subjectList->SelectRow(row);
                return;
            }
            // A collapsed thread with unread answers is opened on the way.
            if (index.data(SubjectListModel::BranchRole).toInt() == SubjectListModel::Collapsed &&
                index.data(SubjectListModel::ThreadUnreadRole).toInt() > 0)
                model->ToggleCollapsed(row);
        }
    }
    AreaNode* next = NextAreaNode();
    if (!next || AreaUnreadCount(next->Echo) == 0) {
        statusBar()->showMessage(Q("No unread messages"), 3000);
        return;
    }
    OpenAreaAtFirstUnread(next);
}

void MainWindow::OpenAreaAtFirstUnread(AreaNode* node) {
    if (!node || !node->Echo)
        return;
    // Found before the area opens: opening shows the last-read message, which is the first
    // one of an area never read, and that would make it read unseen.
    int first = -1;
    if (AreaUnreadCount(node->Echo) > 0)
        if (MessageBase* base = GetBase(*node->Echo))
            for (int i = 0; i < base->Count() && first < 0; ++i)
                if (base->IsUnread(i))
                    first = i;
    areaTree->SelectNode(node);
    if (first < 0 || OpenedArea_ != node->Echo)
        return;
    const int row = subjectList->Model()->Reveal(GetBase(*node->Echo)->GetMessage(first));
    if (row >= 0)
        subjectList->SelectRow(row);
}

void MainWindow::MarkAreaReadClick() {
    MessageBase* base = OpenedArea_ ? GetBase(*OpenedArea_) : nullptr;
    if (!base)
        return;
    base->MarkAllRead();
    subjectList->Model()->ReadMarksChanged();
    areaTree->viewport()->update();
}

void MainWindow::MarkAllReadClick() {
    if (!CurrentUser)
        return;
    std::vector<AreaNode*> nodes;
    CollectAreaNodes(CurrentUser->AreaTree, nodes);
    for (AreaNode* n : nodes) {
        MessageBase* base = GetBase(*n->Echo);
        if (!base)
            continue;
        try {
            if (n->Echo == OpenedArea_) {
                base->MarkAllRead(); // written when the area is closed
                continue;
            }
            if (!base->Scanned) {
                base->Rescan();
                base->ReadLastRead();
            }
            if (base->UnreadCount() == 0)
                continue;
            base->MarkAllRead();
            base->WriteLastRead();
        } catch (const std::exception& e) {
            statusBar()->showMessage(Utf8ToQString(e.what()), 5000);
        }
    }
    subjectList->Model()->ReadMarksChanged();
    areaTree->viewport()->update();
}

void MainWindow::ThreadsClick() {
    Message* keep = subjectList->Model()->MessageAt(subjectList->SelectedRow());
    const bool wasOpening = Opening_;
    Opening_ = true;
    subjectList->Model()->SetThreaded(threadsAction->isChecked(),
                                      threadsBySubjectAction->isChecked());
    subjectList->SelectRow(subjectList->Model()->Reveal(keep));
    Opening_ = wasOpening;
}

void MainWindow::SearchClick() {
    if (!searchWindow) {
        searchWindow = new SearchWindow(this);
        searchWindow->AreasOf = [this](SearchWindow::Scope scope) {
            std::vector<Area*> areas;
            if (!CurrentUser)
                return areas;
            std::vector<AreaNode*> nodes;
            if (scope == SearchWindow::OpenAreaScope) {
                if (OpenedArea_)
                    areas.push_back(OpenedArea_);
                return areas;
            }
            AreaNode* folder = scope == SearchWindow::FolderScope
                                   ? FolderOf(CurrentUser->AreaTree, areaTree->SelectedNode())
                                   : nullptr;
            if (folder)
                CollectAreaNodes(folder->Children, nodes);
            else
                CollectAreaNodes(CurrentUser->AreaTree, nodes);
            for (AreaNode* n : nodes)
                areas.push_back(n->Echo);
            return areas;
        };
        searchWindow->OpenMessage = [this](Area* area, int index) { ShowMessageOf(area, index); };
    }
    searchWindow->show();
    searchWindow->raise();
    searchWindow->activateWindow();
}

void MainWindow::ShowMessageOf(Area* area, int index) {
    if (!CurrentUser || !area)
        return;
    if (area != OpenedArea_) {
        std::vector<AreaNode*> nodes;
        CollectAreaNodes(CurrentUser->AreaTree, nodes);
        for (AreaNode* n : nodes)
            if (n->Echo == area) {
                areaTree->SelectNode(n);
                break;
            }
        if (area != OpenedArea_)
            return;
    }
    MessageBase* base = GetBase(*area);
    if (!base)
        return;
    const int row = subjectList->Model()->Reveal(base->GetMessage(index));
    if (row >= 0)
        subjectList->SelectRow(row);
}

void MainWindow::BasesChanged(const std::vector<Area*>& reported) {
    // Only areas still in the tree: the report may come from before a change of the setup.
    std::vector<Area*> areas;
    if (CurrentUser) {
        std::vector<AreaNode*> nodes;
        CollectAreaNodes(CurrentUser->AreaTree, nodes);
        for (AreaNode* n : nodes)
            if (std::find(reported.begin(), reported.end(), n->Echo) != reported.end() &&
                std::find(areas.begin(), areas.end(), n->Echo) == areas.end())
                areas.push_back(n->Echo);
    }
    bool openChanged = false;
    for (Area* area : areas) {
        if (area == OpenedArea_) {
            openChanged = true;
            continue;
        }
        MessageBase* base = GetBase(*area);
        if (!base || !base->Scanned)
            continue; // scanned when its node is drawn
        try {
            base->Rescan();
            base->ReadLastRead();
        } catch (const std::exception&) {
            // Shown as having nothing new; opening the area reports what is wrong.
        }
    }
    if (openChanged && OpenedArea_) {
        Area* area = OpenedArea_;
        MessageBase* base = GetBase(*area);
        // The objects of the messages still stored survive the rescan: the selected one is
        // found again by its object, and the mark in memory goes through the file unchanged.
        Message* keep = subjectList->Model()->MessageAt(subjectList->SelectedRow());
        const bool wasOpening = Opening_;
        Opening_ = true;
        subjectList->Model()->SetBase(nullptr);
        try {
            CloseArea(*area);
            base->Rescan();
            OpenArea(*area);
        } catch (const std::exception& e) {
            statusBar()->showMessage(Utf8ToQString(e.what()), 5000);
        }
        subjectList->Model()->SetBase(base);
        const bool kept = keep && base->IndexOf(keep) >= 0;
        subjectList->SelectRow(kept ? subjectList->Model()->Reveal(keep)
                                    : subjectList->Model()->RowOf(base->GetLastRead()));
        Opening_ = wasOpening;
        if (!kept)
            ShowSelectedMessage();
        else if (Message* shown = subjectList->Model()->MessageAt(subjectList->SelectedRow())) {
            shown->Lock();
            messageHeader->ShowMessage(*shown, subjectList->SelectedRow() + 1, subjectList->Count());
            shown->Unlock();
        }
    }
    areaTree->viewport()->update();
}
