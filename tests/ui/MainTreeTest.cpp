// The area tree: folders added, renamed and deleted, the move rules of drag and drop, the
// images of areas with and without new mail.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDragEnterEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "config/AreaBase.h"
#include "ui/AreaTreeView.h"
#include "ui/Glyphs.h"
#include "ui/SubjectList.h"

// The tester lives in Qt's test library; its own include directory is on the path exactly
// when the test program links that library.
#if __has_include(<QAbstractItemModelTester>)
#include <QAbstractItemModelTester>
#define RUNEL_HAVE_MODEL_TESTER 1
#endif

namespace {

class MainTree : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Window;
    Area* A = nullptr;
    Area* B = nullptr;
    Area* C = nullptr;

    // Tree: "F1" { A, "F2" { B } }, C, "Empty".
    void SetUp() override {
        Profile* user = Home.AddUser("Point Operator", 1);
        A = Home.AddArea(kBaseFido, "Area A", "A", {{"a1"}, {"a2"}});
        B = Home.AddArea(kBaseSquish, "Area B", "B", {{"b1"}});
        C = Home.AddArea(kBaseFido, "Area C", "C", {});
        auto f1 = FolderNode("F1");
        f1->Children.push_back(AreaEntry(A));
        auto f2 = FolderNode("F2");
        f2->Children.push_back(AreaEntry(B));
        f1->Children.push_back(std::move(f2));
        user->AreaTree.push_back(std::move(f1));
        user->AreaTree.push_back(AreaEntry(C));
        user->AreaTree.push_back(FolderNode("Empty"));
        TestHome::Save();
        Window = std::make_unique<MainWindow>(Args({"-U1"}));
        // The window loaded the configuration afresh: these are its areas now.
        A = AreaByTag("A");
        B = AreaByTag("B");
        C = AreaByTag("C");
        Window->resize(800, 600);
        Window->show();
        Window->areaTree->expandAll();
        QApplication::processEvents();
    }
    void TearDown() override { Window.reset(); }

    static Area* AreaByTag(const std::string& tag) {
        for (auto& e : Areas)
            if (e->Tag == tag)
                return e.get();
        ADD_FAILURE() << tag;
        return nullptr;
    }
    AreaNodeList& Tree() { return CurrentUser->AreaTree; }
    AreaNode* F1() { return Tree()[0].get(); }
    AreaNode* F2() { return FolderByName(Tree(), "F2"); }
    static AreaNode* FolderByName(AreaNodeList& list, const std::string& name) {
        for (auto& n : list)
            if (n->IsFolder) {
                if (n->FolderName == name)
                    return n.get();
                if (AreaNode* f = FolderByName(n->Children, name))
                    return f;
            }
        return nullptr;
    }
    AreaNode* NodeOf(Area* e) {
        std::function<AreaNode*(AreaNodeList&)> find = [&](AreaNodeList& list) -> AreaNode* {
            for (auto& n : list) {
                if (!n->IsFolder && n->Echo == e)
                    return n.get();
                if (n->IsFolder)
                    if (AreaNode* f = find(n->Children))
                        return f;
            }
            return nullptr;
        };
        return find(Tree());
    }
    /// Labels of a list, folders in brackets: "[F1]{A,[F2]{B}},C".
    static std::string Shape(const AreaNodeList& list) {
        std::string s;
        for (const auto& n : list) {
            if (!s.empty())
                s += ",";
            if (n->IsFolder)
                s += "[" + n->FolderName + "]" +
                     (n->Children.empty() ? "" : "{" + Shape(n->Children) + "}");
            else
                s += n->Echo->Tag;
        }
        return s;
    }
    QRect RectOf(AreaNode* n) {
        QApplication::processEvents(); // the view lays out moved rows later
        Window->areaTree->doItemsLayout();
        return Window->areaTree->visualRect(Window->areaTree->Model()->IndexOf(n));
    }
    QPoint OnLabel(AreaNode* n) { return RectOf(n).topLeft() + QPoint(26, RectOf(n).height() / 2); }
    QPoint OnIndent(AreaNode* n) { return QPoint(RectOf(n).left() - 4, RectOf(n).center().y()); }
    void Drop(AreaNode* dragged, const QPoint& at) {
        Window->areaTree->SelectNode(dragged);
        Window->areaTree->DropSelectedNode(at);
    }
};

TEST_F(MainTree, TreeMirrorsTheProfilesAreaTree) {
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B}},C,[Empty]");
    AreaTreeModel* m = Window->areaTree->Model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("F1"));
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("C")); // the tag, not the name
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
}

TEST_F(MainTree, DropRulesFollowWhereTheNodeLands) {
    // Onto a folder's label: appended to that folder.
    Drop(NodeOf(C), OnLabel(F2()));
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B,C}},[Empty]");
    // Onto an area's label: inserted before that area.
    Drop(NodeOf(C), OnLabel(NodeOf(A)));
    EXPECT_EQ(Shape(Tree()), "[F1]{C,A,[F2]{B}},[Empty]");
    // On a folder's indent (its expand button): before the folder.
    Drop(NodeOf(B), OnIndent(F2()));
    EXPECT_EQ(Shape(Tree()), "[F1]{C,A,B,[F2]},[Empty]");
    // Below the last node: the end of the top level.
    const QRect last = RectOf(Tree().back().get());
    Drop(NodeOf(A), QPoint(30, last.bottom() + 20));
    EXPECT_EQ(Shape(Tree()), "[F1]{C,B,[F2]},[Empty],A");
}

TEST_F(MainTree, DropsThatMustChangeNothing) {
    const std::string before = Shape(Tree());
    Drop(F1(), OnLabel(F2())); // a folder into its own child
    Drop(F1(), OnLabel(F1())); // onto itself
    Drop(NodeOf(C),
         QPoint(RectOf(F1()).left() + 300, RectOf(F1()).center().y())); // right of a label
    EXPECT_EQ(Shape(Tree()), before);
    // A move keeps the selection and the open area.
    Window->areaTree->SelectNode(NodeOf(A));
    ASSERT_EQ(Window->OpenedArea(), A);
    Window->areaTree->DropSelectedNode(OnLabel(Tree()[2].get()));
    EXPECT_EQ(Shape(Tree()), "[F1]{[F2]{B}},C,[Empty]{A}");
    EXPECT_EQ(Window->areaTree->SelectedNode(), NodeOf(A));
    EXPECT_EQ(Window->OpenedArea(), A);
}

TEST_F(MainTree, MoveNodeTable) {
    AreaTreeModel* m = Window->areaTree->Model();
    EXPECT_FALSE(m->MoveNode(F1(), F2(), DropMode::AsLastChild));
    EXPECT_FALSE(m->MoveNode(NodeOf(C), nullptr, DropMode::None));
    // An area target means "before" whatever the mode.
    EXPECT_TRUE(m->MoveNode(NodeOf(C), NodeOf(B), DropMode::AsLastChild));
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{C,B}},[Empty]");
    // Before its own next sibling: nothing moves.
    EXPECT_TRUE(m->MoveNode(NodeOf(C), NodeOf(B), DropMode::BeforeTarget));
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{C,B}},[Empty]");
    EXPECT_TRUE(m->MoveNode(F2(), nullptr, DropMode::EndOfTopLevel));
    EXPECT_EQ(Shape(Tree()), "[F1]{A},[Empty],[F2]{C,B}");
}

TEST_F(MainTree, AddFolderTwiceGivesTwoNewFolders) {
    Window->areaTree->SelectNode(NodeOf(A));
    Window->addFolderAction->trigger();
    Window->AddFolderClick();
    EXPECT_EQ(Shape(Tree()),
              "[F1]{A,[F2]{B}},C,[Empty],[New folder...rename me],[New folder...rename me]");
    // The new folder is selected, so the area was closed and the panes cleared.
    EXPECT_EQ(Window->areaTree->SelectedNode(), Tree().back().get());
    EXPECT_EQ(Window->OpenedArea(), nullptr);
    EXPECT_EQ(Window->subjectList->Count(), 0);
}

TEST_F(MainTree, TheTreeKeysAddAndDeleteFolders) {
    AreaTreeView* t = Window->areaTree;
    t->SelectNode(NodeOf(C));
    t->setFocus();
    QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B}},C,[Empty],[New folder...rename me]");
    // The new folder is selected and empty: Ctrl+D deletes it.
    QApplication::processEvents();
    ASSERT_EQ(t->SelectedNode(), Tree().back().get());
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B}},C,[Empty]");
}

TEST_F(MainTree, DeleteFolderRefusesAreasAndFullFolders) {
    ModalAnswerer answers;
    QStringList texts;
    answers.Then([&](QWidget* w) { texts << AnswerBox(w, QMessageBox::Ok); });
    answers.Then([&](QWidget* w) { texts << AnswerBox(w, QMessageBox::Ok); });
    Window->areaTree->SelectNode(NodeOf(C));
    Window->DeleteFolderClick();
    Window->areaTree->SelectNode(F1());
    Window->DeleteFolderClick();
    EXPECT_EQ(texts,
              QStringList({QStringLiteral(
                               "Can't delete this echo! Go to \"General setup\" and delete there!"),
                           QStringLiteral("Can't delete selected folder! Folder not empty!")}));
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B}},C,[Empty]");

    // A folder emptied by moves can go.
    Window->areaTree->Model()->MoveNode(NodeOf(B), nullptr, DropMode::EndOfTopLevel);
    Window->areaTree->SelectNode(F2());
    Window->DeleteFolderClick();
    EXPECT_EQ(Shape(Tree()), "[F1]{A},C,[Empty],B");
    EXPECT_EQ(Window->areaTree->SelectedNode(), nullptr);
}

TEST_F(MainTree, CtrlDOnAnAreaSaysWhyItStays) {
    AreaTreeView* t = Window->areaTree;
    t->SelectNode(NodeOf(C));
    t->setFocus();
    QApplication::processEvents();
    ModalAnswerer answers;
    QStringList texts;
    answers.Then([&](QWidget* w) { texts << AnswerBox(w, QMessageBox::Ok); });
    answers.Then([&](QWidget* w) { texts << AnswerBox(w, QMessageBox::Ok); });
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    // Also after the pop-up was shown for the area, with its "Delete folder" disabled.
    Window->TreeMenuAboutToShow();
    Window->treeMenu->popup(t->mapToGlobal(QPoint(5, 5)));
    ASSERT_FALSE(Window->deleteFolderAction->isEnabled());
    Window->treeMenu->hide();
    Window->activateWindow();
    t->setFocus();
    QApplication::processEvents();
    QTest::keyClick(t, Qt::Key_D, Qt::ControlModifier);
    const QString refusal =
        QStringLiteral("Can't delete this echo! Go to \"General setup\" and delete there!");
    EXPECT_EQ(texts, QStringList({refusal, refusal}));
    EXPECT_EQ(answers.Pending(), 0u);
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B}},C,[Empty]");
}

TEST_F(MainTree, WithoutTheFocusTheSelectedRowIsDrawnInOneColour) {
    AreaTreeView* t = Window->areaTree;
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // A nested area and a top-level one: the branch cells left of both.
    for (AreaNode* node : {NodeOf(A), NodeOf(C)}) {
        SCOPED_TRACE(node->Echo->Tag);
        t->SelectNode(node);
        Window->subjectList->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(t->hasFocus());
        const QImage shot = t->viewport()->grab().toImage();
        const QRect item = t->visualRect(t->Model()->IndexOf(node));
        ASSERT_GT(item.left(), 4);
        const int scale = qRound(shot.devicePixelRatio());
        const QColor base = t->palette().color(QPalette::Active, QPalette::Base);
        // The branch cells, away from any line or arrow the style draws, and the space right
        // of the label are all on the tree's background.
        for (const int x : {1, item.left() - 2, t->viewport()->width() - 3})
            EXPECT_EQ(shot.pixelColor(x * scale, (item.top() + 1) * scale).name(), base.name())
                << "x " << x;
    }
    // With the focus the row is highlighted as usual.
    t->setFocus();
    QApplication::processEvents();
    const QImage shot = t->viewport()->grab().toImage();
    const QRect item = t->visualRect(t->Model()->IndexOf(NodeOf(C)));
    const int scale = qRound(shot.devicePixelRatio());
    EXPECT_NE(
        shot.pixelColor((t->viewport()->width() - 3) * scale, (item.top() + 1) * scale).name(),
        t->palette().color(QPalette::Active, QPalette::Base).name());
}

TEST_F(MainTree, PopupOffersDeleteOnlyForAFolder) {
    Window->areaTree->SelectNode(NodeOf(C));
    Window->TreeMenuAboutToShow();
    EXPECT_FALSE(Window->deleteFolderAction->isEnabled());
    EXPECT_TRUE(Window->addFolderAction->isEnabled());
    Window->areaTree->SelectNode(F2());
    Window->TreeMenuAboutToShow();
    EXPECT_TRUE(Window->deleteFolderAction->isEnabled());
}

TEST_F(MainTree, RenamingAnAreaRenamesItForEveryProfile) {
    Window->areaTree->SelectNode(NodeOf(A));
    AreaTreeModel* m = Window->areaTree->Model();
    ASSERT_TRUE(m->setData(m->IndexOf(NodeOf(A)), QStringLiteral("RENAMED")));
    EXPECT_EQ(A->Tag, "RENAMED");
    EXPECT_EQ(Window->windowTitle(),
              QString::fromUtf8("RENAMED \u2014 Runel"));
    AreaNode* f2 = F2();
    ASSERT_TRUE(m->setData(m->IndexOf(f2), QString(300, u'x')));
    EXPECT_EQ(f2->FolderName, std::string(255, 'x'));
}

TEST_F(MainTree, ImagesTellFoldersAndNewMail) {
    AreaTreeView* t = Window->areaTree;
    AreaTreeModel* m = t->Model();
    EXPECT_EQ(t->NodeImageIndex(m->IndexOf(F1())), kImgFolderOpen);
    t->collapse(m->IndexOf(F1()));
    EXPECT_EQ(t->NodeImageIndex(m->IndexOf(F1())), kImgFolderClosed);
    EXPECT_EQ(t->NodeImageIndex(m->IndexOf(NodeOf(C))), kImgAreaRead); // empty
    // A was never read: its last message is not the last-read one.
    EXPECT_EQ(t->NodeImageIndex(m->IndexOf(NodeOf(A))), kImgAreaUnread);
    // Read to the end: no new mail; then a new message and a rescan bring the mark back.
    t->SelectNode(NodeOf(A));
    Window->subjectList->SelectRow(1);
    t->SelectNode(NodeOf(C));
    EXPECT_EQ(t->NodeImageIndex(m->IndexOf(NodeOf(A))), kImgAreaRead);
    TestHome::WriteMessage(*A, {"a3"});
    GetBase(*A)->Rescan();
    EXPECT_EQ(t->NodeImageIndex(m->IndexOf(NodeOf(A))), kImgAreaUnread);
}

TEST_F(MainTree, TheScrollTimerScrollsByOneNode) {
    AreaTreeView* t = Window->areaTree;
    EXPECT_FALSE(t->ScrollTimer()->isActive());
    EXPECT_EQ(t->ScrollTimer()->interval(), 100);
    // One tick scrolls by exactly one node.
    t->resize(t->width(), 40);
    QApplication::processEvents();
    QScrollBar* bar = t->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1);
    t->ScrollByNode(1);
    EXPECT_EQ(bar->value(), 1);
    t->ScrollByNode(-1);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainTree, ExpandAndCollapseTheWholeTree) {
    AreaTreeView* t = Window->areaTree;
    t->collapseAll();
    Window->expandTreeAction->trigger();
    EXPECT_TRUE(t->isExpanded(t->Model()->IndexOf(F2())));
    Window->expandTreeAction->trigger();
    EXPECT_FALSE(t->isExpanded(t->Model()->IndexOf(F1())));
}

TEST_F(MainTree, ModelsPassTheModelChecks) {
#ifdef RUNEL_HAVE_MODEL_TESTER
    QAbstractItemModelTester treeTester(Window->areaTree->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester listTester(Window->subjectList->Model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
#endif
    // Walk both models the way a view does, through every change the window makes.
    std::function<int(QAbstractItemModel*, const QModelIndex&)> walk =
        [&](QAbstractItemModel* m, const QModelIndex& parent) {
            int n = 0;
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                EXPECT_TRUE(i.isValid());
                EXPECT_EQ(m->parent(i), parent);
                EXPECT_EQ(i.row(), r);
                n += 1 + walk(m, i);
            }
            EXPECT_FALSE(m->index(m->rowCount(parent), 0, parent).isValid());
            return n;
        };
    AreaTreeModel* m = Window->areaTree->Model();
    EXPECT_EQ(walk(m, QModelIndex()), 6);
    Window->areaTree->SelectNode(NodeOf(A));
    EXPECT_EQ(walk(Window->subjectList->Model(), QModelIndex()), 2);
    m->MoveNode(F2(), NodeOf(C), DropMode::BeforeTarget);
    m->MoveNode(NodeOf(B), nullptr, DropMode::EndOfTopLevel);
    m->AddFolder("X");
    EXPECT_EQ(walk(m, QModelIndex()), 7);
    Window->areaTree->SelectNode(Tree().back().get());
    EXPECT_EQ(m->DeleteFolder(m->IndexOf(Tree().back().get())),
              AreaTreeModel::DeleteResult::Deleted);
    EXPECT_EQ(walk(m, QModelIndex()), 6);
    Window->LoadUserTree();
    EXPECT_EQ(walk(m, QModelIndex()), 6);
}

TEST_F(MainTree, TheOpenAreasNodeCannotBeDeselected) {
    AreaTreeView* t = Window->areaTree;
    t->SelectNode(NodeOf(A));
    QApplication::processEvents();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier, OnLabel(NodeOf(A)));
    EXPECT_EQ(t->SelectedNode(), NodeOf(A));
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(t->SelectedNode(), NodeOf(A));
    EXPECT_EQ(Window->OpenedArea(), A);
}

TEST_F(MainTree, TheScrollTimerRunsOnlyWhileADragIsOutsideTheTree) {
    AreaTreeView* t = Window->areaTree;
    QTimer* timer = t->ScrollTimer();
    t->DragOver(DragState::Leave);
    EXPECT_TRUE(timer->isActive());
    t->DragOver(DragState::Enter);
    EXPECT_FALSE(timer->isActive());
    t->DragOver(DragState::Leave);
    t->DragOver(DragState::Move);
    EXPECT_FALSE(timer->isActive());
    t->DragOver(DragState::Leave);
    t->EndDrag();
    EXPECT_FALSE(timer->isActive());

    // A drag coming into the tree runs the same step. Qt delivers the leave and the drop
    // only during a real drag, so those are reached through the functions above.
    QMimeData mime;
    t->DragOver(DragState::Leave);
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &enter);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Shape(Tree()), "[F1]{A,[F2]{B}},C,[Empty]");
}

TEST_F(MainTree, ATickScrollsTowardsTheMouseAboveOrBelowTheTree) {
    AreaTreeView* t = Window->areaTree;
    t->resize(t->width(), 40);
    QApplication::processEvents();
    QScrollBar* bar = t->verticalScrollBar();
    ASSERT_GE(bar->maximum(), 2);
    QWidget* vp = t->viewport();
    auto tickWithMouseAt = [&](const QPoint& p) {
        QCursor::setPos(vp->mapToGlobal(p));
        if (QCursor::pos() != vp->mapToGlobal(p))
            GTEST_SKIP() << "the platform keeps no mouse position";
        t->ScrollTick();
    };
    tickWithMouseAt(QPoint(10, vp->height() + 3)); // below
    tickWithMouseAt(QPoint(10, vp->height()));     // on the bottom edge
    EXPECT_EQ(bar->value(), 2);
    tickWithMouseAt(QPoint(vp->width() + 20, 5)); // beside: nothing
    EXPECT_EQ(bar->value(), 2);
    tickWithMouseAt(QPoint(10, -1)); // above
    EXPECT_EQ(bar->value(), 1);
}

} // namespace
