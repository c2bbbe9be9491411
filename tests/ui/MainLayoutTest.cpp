// Layout modes of the main window: tree zoom, list zoom, full screen, toolbar toggles and the
// proportions they restore.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include "MainTestHome.h"
#include "ui/AreaTreeView.h"
#include "ui/Glyphs.h"
#include "ui/MessageEditor.h"
#include "ui/SubjectList.h"

namespace {

class MainLayout : public ::testing::Test {
protected:
    TestHome Home;
    std::unique_ptr<MainWindow> Form;

    void SetUp() override {
        Home.AddUser("Point Operator", 1);
        TestHome::Save();
        Form = std::make_unique<MainWindow>(Args({"-U1"}));
        Form->resize(900, 700);
        Form->show();
        QApplication::processEvents();
        // A layout of the user's own, not one of the zoom proportions.
        Form->DCSplitter2->setSizes({211, 900});
        Form->DCSplitter1->setSizes({190, 700});
        QApplication::processEvents();
    }
    void TearDown() override { Form.reset(); }

    int TreeWidth() const { return Form->EchoTree->width(); }
    int PanelHeight() const { return Form->Panel1->height(); }
    int ClientWidth() const { return Form->centralWidget()->width(); }
    int ClientHeight() const { return Form->centralWidget()->height(); }
};

TEST_F(MainLayout, TreeZoomTwiceRestoresTheProportions) {
    const int tree = TreeWidth(), panel = PanelHeight();
    Form->TreeView1->trigger();
    EXPECT_EQ(Form->ZoomMode, 1);
    EXPECT_TRUE(Form->TreeView1->isChecked());
    EXPECT_FALSE(Form->TreeView1->icon().isNull()); // the tick image
    EXPECT_EQ(TreeWidth(), ClientWidth() / 2);
    EXPECT_EQ(PanelHeight(), ClientHeight() * 3 / 4);
    Form->TreeView1->trigger();
    EXPECT_EQ(Form->ZoomMode, 0);
    EXPECT_FALSE(Form->TreeView1->isChecked());
    EXPECT_TRUE(Form->TreeView1->icon().isNull());
    EXPECT_LE(std::abs(TreeWidth() - tree), 1);
    EXPECT_LE(std::abs(PanelHeight() - panel), 1);
    EXPECT_TRUE(Form->MsgView->hasFocus() || !Form->isActiveWindow());
}

TEST_F(MainLayout, SwitchingZoomsKeepsTheFirstSavedProportions) {
    const int tree = TreeWidth(), panel = PanelHeight();
    Form->TreeView1->trigger();
    Form->SubjList1->trigger();
    EXPECT_EQ(Form->ZoomMode, 2);
    EXPECT_FALSE(Form->TreeView1->isChecked());
    EXPECT_TRUE(Form->SubjList1->isChecked());
    EXPECT_EQ(TreeWidth(), ClientWidth() / 4);
    Form->SubjListDblClick(); // the same toggle as the menu item
    EXPECT_EQ(Form->ZoomMode, 0);
    EXPECT_LE(std::abs(TreeWidth() - tree), 1);
    EXPECT_LE(std::abs(PanelHeight() - panel), 1);
}

TEST_F(MainLayout, TreeZoomLeavesFullScreenAndReturnsToIt) {
    Form->FullScreen->trigger();
    EXPECT_TRUE(Form->Panel1->isHidden());
    EXPECT_TRUE(Form->FullScreen->isChecked());
    Form->TreeView1->trigger();
    EXPECT_FALSE(Form->Panel1->isHidden());
    EXPECT_FALSE(Form->FullScreen->isChecked());
    EXPECT_EQ(Form->ZoomMode, 1);
    EXPECT_TRUE(Form->WasFullScreen);
    Form->TreeView1->trigger();
    EXPECT_EQ(Form->ZoomMode, 0);
    EXPECT_TRUE(Form->Panel1->isHidden());
    EXPECT_TRUE(Form->FullScreen->isChecked());
    Form->FullScreen->trigger();
    EXPECT_FALSE(Form->Panel1->isHidden());
}

TEST_F(MainLayout, ToolbarTogglesAndTheCloseButton) {
    EXPECT_TRUE(Form->MMNavigation->isChecked());
    EXPECT_TRUE(Form->MMInformation->isChecked());
    Form->MMInformation->trigger();
    EXPECT_TRUE(Form->TBInformation->isHidden());
    Form->MMInformation->trigger();
    EXPECT_FALSE(Form->TBInformation->isHidden());
    Form->TBNavigationClose();
    EXPECT_TRUE(Form->TBNavigation->isHidden());
    EXPECT_FALSE(Form->MMNavigation->isChecked());
    Form->MMNavigation->trigger();
    EXPECT_FALSE(Form->TBNavigation->isHidden());
    EXPECT_TRUE(Form->MMNavigation->isChecked());
}

TEST_F(MainLayout, MenusCarryTheirCaptionsAndPendingCommandsAreDisabled) {
    EXPECT_EQ(Form->NewMessage1->text(), QStringLiteral("New                             Ins"));
    EXPECT_EQ(Form->Write1->text(), QStringLiteral("Write                           Alt+W"));
    EXPECT_EQ(Form->ResetScaned1->text(), QStringLiteral("Reset scaned"));
    EXPECT_EQ(Form->MenuExit->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
    for (QAction* a : {Form->Printthismessage1, Form->General1, Form->Attachfile1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Delete and Write act on the bases and files.
    EXPECT_TRUE(Form->Delete1->isEnabled());
    EXPECT_TRUE(Form->Write1->isEnabled());
    // The writing commands open composers.
    EXPECT_TRUE(Form->NewMessage1->isEnabled());
    EXPECT_TRUE(Form->EditF21->isEnabled());
    EXPECT_TRUE(Form->AddressBook1->isEnabled());
    EXPECT_FALSE(Form->PrintMSG->isEnabled());
    EXPECT_EQ(Form->DelMSG->toolTip(), QStringLiteral("Delete selected messge          (Del)"));
}

} // namespace
