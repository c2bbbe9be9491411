// The area picker: the profile tree it shows, its images, and the rule that OK returns an
// area and never a folder.
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "DialogTestUtil.h"
#include "config/ConfigFiles.h"
#include "ui/Glyphs.h"
#include "ui/AreaPickerDialog.h"

namespace {

// Builds a small profile tree in the program's global configuration before each test and checks
// the picker against it: how nodes become items, which image an item carries, when OK is enabled
// and what the modal call returns. CurrentUser has to point at the profile before a picker is
// constructed, which SetUp takes care of. The tests name nodes through Top and InMail and compare
// the picker's answers with those same pointers. Tests of PickAreaFromTree queue their clicks in a
// ModalAnswerer first, because the call returns only after the dialog has closed.
class AreaPickerDialogTest : public ::testing::Test {
protected:
    // Tree: "Mail" { FIDO, "Deep" { SQUISH } , LINUX }, LOCAL, "Empty".
    void SetUp() override {
        FreeConfig();
        auto user = std::make_unique<Profile>();
        user->UserName = "Point Operator";
        // The raw pointer is taken before the move, since `user` is null once Users owns the
        // profile.
        User = user.get();
        Users.push_back(std::move(user));
        CurrentUser = User;
        // Name and tag differ on purpose: the tree tests expect "FIDO", so an item showing "Fido
        // Area" would fail.
        Fido = MakeArea("Fido Area", "FIDO");
        Squish = MakeArea("Squish Area", "SQUISH");
        Linux = MakeArea("Linux Area", "LINUX");
        Local = MakeArea("Local Notes", "LOCAL");
        auto mail = Folder("Mail");
        mail->Children.push_back(Entry(Fido));
        auto deep = Folder("Deep");
        deep->Children.push_back(Entry(Squish));
        mail->Children.push_back(std::move(deep));
        mail->Children.push_back(Entry(Linux));
        User->AreaTree.push_back(std::move(mail));
        User->AreaTree.push_back(Entry(Local));
        // A folder without children shows that a node counts as a folder by its flag and not by
        // having children.
        User->AreaTree.push_back(Folder("Empty"));
    }
    void TearDown() override { FreeConfig(); }

    // Areas owns the new area. The returned pointer stays good while more areas are added, because
    // the list holds pointers and the area itself does not move.
    static Area* MakeArea(const std::string& name, const std::string& tag) {
        auto echo = std::make_unique<Area>();
        echo->Name = name;
        echo->Tag = tag;
        Areas.push_back(std::move(echo));
        return Areas.back().get();
    }
    static std::unique_ptr<AreaNode> Folder(const std::string& name) {
        auto n = std::make_unique<AreaNode>();
        n->IsFolder = true;
        n->FolderName = name;
        return n;
    }
    // The node only borrows the area, which Areas keeps owning.
    static std::unique_ptr<AreaNode> Entry(Area* echo) {
        auto n = std::make_unique<AreaNode>();
        n->Echo = echo;
        return n;
    }
    // Goes through User and not CurrentUser, and does not check the index: 0 is "Mail", 1 is
    // LOCAL, 2 is "Empty".
    AreaNode* Top(size_t i) const { return User->AreaTree[i].get(); }
    // Index 0 is FIDO, 1 is the folder "Deep" and 2 is LINUX.
    AreaNode* InMail(size_t i) const { return Top(0)->Children[i].get(); }

    // Both image helpers convert to ARGB32, because images of different formats compare as unequal
    // even when they look the same.
    static QImage ImageOf(const QTreeWidgetItem* item) {
        return item->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static QImage ListImageOf(int index) {
        return ListImage(index).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    Profile* User = nullptr;
    Area* Fido = nullptr;
    Area* Squish = nullptr;
    Area* Linux = nullptr;
    Area* Local = nullptr;
};

TEST_F(AreaPickerDialogTest, ShowsTheProfileTreeCollapsedWithNothingSelected) {
    AreaPickerDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral(">> Answer In Area:"));
    QTreeWidget* tree = d.areaTree;
    // The counts are asserted, not just expected, because a missing item would give a null pointer
    // in the lines below.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* mail = tree->topLevelItem(0);
    EXPECT_EQ(mail->text(0), QStringLiteral("Mail"));
    ASSERT_EQ(mail->childCount(), 3);
    EXPECT_EQ(mail->child(0)->text(0), QStringLiteral("FIDO"));
    EXPECT_EQ(mail->child(1)->text(0), QStringLiteral("Deep"));
    ASSERT_EQ(mail->child(1)->childCount(), 1);
    EXPECT_EQ(mail->child(1)->child(0)->text(0), QStringLiteral("SQUISH"));
    EXPECT_EQ(mail->child(2)->text(0), QStringLiteral("LINUX"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("LOCAL"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Empty"));
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 0);
    // Every item refers to the node it shows.
    EXPECT_EQ(AreaPickerDialog::NodeOf(mail->child(1)->child(0)), InMail(1)->Children[0].get());
    EXPECT_EQ(AreaPickerDialog::NodeOf(tree->topLevelItem(1)), Top(1));

    EXPECT_FALSE(mail->isExpanded());
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    EXPECT_EQ(d.SelectedNode(), nullptr);
    EXPECT_FALSE(d.okButton->isEnabled());
    EXPECT_TRUE(d.cancelButton->isEnabled());
}

TEST_F(AreaPickerDialogTest, FoldersShowTheirOpenStateAndAreasImageTwo) {
    AreaPickerDialog d;
    QTreeWidgetItem* mail = d.areaTree->topLevelItem(0);
    QTreeWidgetItem* fido = mail->child(0);
    EXPECT_EQ(d.ImageIndexOf(mail), kImgFolderClosed);
    EXPECT_EQ(d.ImageIndexOf(fido), kImgAreaRead);
    EXPECT_EQ(ImageOf(mail), ListImageOf(kImgFolderClosed));
    EXPECT_EQ(ImageOf(fido), ListImageOf(kImgAreaRead));
    // Expanding from code, with no mouse click, has to change the image too. The index and the
    // drawn pixels are checked separately, so an icon that was not refreshed is noticed.
    mail->setExpanded(true);
    EXPECT_EQ(d.ImageIndexOf(mail), kImgFolderOpen);
    EXPECT_EQ(ImageOf(mail), ListImageOf(kImgFolderOpen));
    mail->setExpanded(false);
    EXPECT_EQ(ImageOf(mail), ListImageOf(kImgFolderClosed));
    // An empty folder is a folder all the same.
    EXPECT_EQ(d.ImageIndexOf(d.areaTree->topLevelItem(2)), kImgFolderClosed);
}

TEST_F(AreaPickerDialogTest, OkIsEnabledExactlyOnAnArea) {
    AreaPickerDialog d;
    struct Case {
        AreaNode* Node;
        bool Ok;
    };
    // Cases with and without OK are mixed so that the button has to switch both ways. The empty
    // selection comes right after LOCAL, which had enabled OK, so it must really turn it off
    // again.
    const Case cases[] = {
        {Top(0), false},                      // Mail
        {InMail(0), true},                    // FIDO
        {InMail(1), false},                   // Deep
        {InMail(1)->Children[0].get(), true}, // SQUISH, two levels down
        {Top(2), false},                      // Empty
        {Top(1), true},                       // LOCAL
        {nullptr, false},                     // nothing
    };
    // One dialog serves all cases, so each selection has to replace the state left by the one
    // before.
    for (const Case& c : cases) {
        d.SelectNode(c.Node);
        EXPECT_EQ(d.SelectedNode(), c.Node);
        EXPECT_EQ(d.okButton->isEnabled(), c.Ok)
            << (c.Node ? d.ItemOf(c.Node)->text(0).toStdString() : "nothing");
        EXPECT_EQ(d.SelectedArea(), c.Ok ? c.Node->Echo : nullptr);
    }
    // Walking into a folder opens it.
    EXPECT_TRUE(d.ItemOf(InMail(1))->isExpanded());
}

TEST_F(AreaPickerDialogTest, PickReturnsTheChosenAreaAndNeverAFolder) {
    ModalAnswerer answerer;
    answerer.Then([&](QWidget* w) {
        auto* d = qobject_cast<AreaPickerDialog*>(w);
        ASSERT_NE(d, nullptr);
        // On a folder neither Enter nor an accept closes the picker.
        d->SelectNode(Top(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d->areaTree, &enter);
        // Calling accept() directly goes past the disabled button, so this shows that the dialog
        // itself refuses a folder.
        d->accept();
        EXPECT_TRUE(d->isVisible());
        d->SelectNode(InMail(1)->Children[0].get());
        d->okButton->click();
    });
    EXPECT_EQ(PickAreaFromTree(nullptr), Squish);
    EXPECT_EQ(answerer.Pending(), 0u);
}

TEST_F(AreaPickerDialogTest, CancelReturnsNothingEvenWithAnAreaSelected) {
    ModalAnswerer answerer;
    answerer.Then([&](QWidget* w) {
        auto* d = qobject_cast<AreaPickerDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->SelectNode(Top(1));
        d->cancelButton->click();
    });
    EXPECT_EQ(PickAreaFromTree(nullptr), nullptr);
    // A null result alone would also fit a dialog that never opened. No pending answer shows that
    // the picker was shown and the click was made.
    EXPECT_EQ(answerer.Pending(), 0u);
}

TEST_F(AreaPickerDialogTest, WithoutAProfileTheTreeIsEmptyAndOkStaysOff) {
    // Cleared before the dialog is constructed. The profile is still in Users, so an empty tree
    // shows that the picker goes by CurrentUser.
    CurrentUser = nullptr;
    AreaPickerDialog d;
    EXPECT_EQ(d.areaTree->topLevelItemCount(), 0);
    EXPECT_FALSE(d.okButton->isEnabled());
}

} // namespace
