// The message attributes dialog: boxes from and into the message, the linked boxes, the
// FLAGS kludge, Reset and Default, and the one reused instance.
#include <QCheckBox>
#include <QPushButton>
#include <functional>
#include <string>

#include "DialogTestUtil.h"
#include "compose/ComposeTestUtil.h"
#include "model/Message.h"
#include "ui/ShadowGroupBox.h"
#include "ui/AttributesDialog.h"

namespace {

using A = AttributesDialog;

// Checks how a message's attribute bits and its FLAGS line reach the dialog's boxes and come back.
// SetUp publishes one dialog in SharedAttributesDialog; Edit then queues a callback, makes the
// modal call on a message, lets the callback inspect or click boxes and presses the closing
// button. Results in Attr and Kludges are therefore checked after Edit returns. One dialog serves
// several Edit calls, so each opening must load its own message and not show old states. K gives a
// kludge line its stored form by putting the byte 0x01 in front.
std::string K(const std::string& s) {
    return "\x01" + s;
}

class AttributesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog has no parent, so the fixture owns it and TearDown deletes it.
        Dialog = new AttributesDialog;
        SharedAttributesDialog = Dialog;
    }
    void TearDown() override {
        // Deleting the dialog must also clear the global pointer. Otherwise a later
        // EditMessageAttributes call could use a destroyed dialog, and the standalone test below
        // would not start from null.
        delete Dialog;
        EXPECT_EQ(SharedAttributesDialog, nullptr);
    }

    /// Opens the dialog for `msg` the way the composer does, runs `inside` while it is shown
    /// and closes it with the button `close` ("okButton" or "cancelButton").
    bool Edit(Message& msg, const std::function<void()>& inside, const char* close = "okButton") {
        ModalAnswerer answerer;
        answerer.Then([&](QWidget* w) {
            // Shows that the shared instance was opened and not a temporary dialog.
            EXPECT_EQ(w, Dialog);
            inside();
            Find<QPushButton>(w, close)->click();
        });
        // Blocks until the queued answer has pressed a button, so references captured by the
        // callback are still alive while it runs.
        const bool ok = EditMessageAttributes(nullptr, msg);
        EXPECT_EQ(answerer.Pending(), 0u);
        return ok;
    }

    // The two overloads are told apart by the enum type alone, because attribute boxes and flag
    // boxes are both numbered from 0.
    bool Checked(A::AttrBoxId b) const { return Dialog->AttrBox(b)->isChecked(); }
    bool Checked(A::FlagBoxId b) const { return Dialog->FlagBox(b)->isChecked(); }
    /// The attribute boxes checked, as Attr bits in the box order's meaning.
    std::vector<int> CheckedAttrBoxes() const {
        // Collects box numbers, not bit values, in ascending order. An expected list must follow
        // the enum's order, whatever order the boxes were clicked in.
        std::vector<int> boxes;
        for (int i = 0; i < A::AttrBoxCount; ++i)
            if (Dialog->AttrBox(A::AttrBoxId(i))->isChecked())
                boxes.push_back(i);
        return boxes;
    }
    std::vector<int> CheckedFlagBoxes() const {
        std::vector<int> boxes;
        for (int i = 0; i < A::FlagBoxCount; ++i)
            if (Dialog->FlagBox(A::FlagBoxId(i))->isChecked())
                boxes.push_back(i);
        return boxes;
    }

    AttributesDialog* Dialog = nullptr;
    TestMessage Msg;
};

} // namespace

TEST_F(AttributesDialogTest, CaptionsAndEachAttributeBoxCarriesItsBit) {
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Message Attributes"));
    EXPECT_EQ(Find<ShadowGroupBox>(Dialog, "attributesGroup")->title(),
              QStringLiteral(" Attributes: "));
    EXPECT_EQ(Find<ShadowGroupBox>(Dialog, "kludgeFlagsGroup")->title(),
              QStringLiteral(" Kludge flags: "));
    for (const char* b : {"okButton", "cancelButton", "resetButton", "defaultButton"})
        Find<QPushButton>(Dialog, b);
    EXPECT_EQ(Find<QPushButton>(Dialog, "resetButton")->text(), QStringLiteral("Reset"));
    EXPECT_EQ(Find<QPushButton>(Dialog, "defaultButton")->text(), QStringLiteral("Default"));

    struct Case {
        const char* Name;
        const char* Caption;
        uint16_t Bit;
    };
    // Rows stand in the order of AttrBoxId, because the loop uses one index for both. The bits are
    // not in numeric order, but together the 16 rows cover every bit of the 16-bit attribute.
    const Case attrs[] = {
        {"crashBox", "Crash", 0x0004},
        {"holdBox", "Hold", 0x0010},
        {"fileAttachBox", "File attach", 0x0040},
        {"returnReceiptBox", "Return receipt", 0x0008},
        {"privateBox", "Private", 0x0001},
        {"killSentBox", "Kill sent", 0x0002},
        {"fileRequestBox", "Request File", 0x0080},
        {"updateFileBox", "Update file", 0x0100},
        {"receivedBox", "Received", 0x0200},
        {"sentBox", "Sent", 0x0400},
        {"localBox", "Local", 0x0020},
        {"scannedBox", "Scanned", 0x0800},
        {"orphanBox", "Orphan", 0x1000},
        {"transitBox", "Transit", 0x2000},
        {"auditRequestBox", "Audit request", 0x4000},
        {"confirmReceiptBox", "Conf. receipt", 0x8000},
    };
    for (int i = 0; i < A::AttrBoxCount; ++i) {
        const Case& c = attrs[i];
        QCheckBox* box = Find<QCheckBox>(Dialog, c.Name);
        // The object name and the enum value must lead to the same box, since the tests use both
        // ways to reach it.
        ASSERT_EQ(box, Dialog->AttrBox(A::AttrBoxId(i))) << c.Name;
        EXPECT_EQ(box->text(), QString::fromLatin1(c.Caption));
        // A file attach stands only on a local message.
        const uint16_t attr = c.Bit == 0x0040 ? 0x0060 : c.Bit;
        Msg.Attr = attr;
        // Nothing is clicked, so OK has to write back just what was loaded. The row for 0x0040
        // opens with 0x0060 and two boxes checked, the others with one. Sent is among those
        // others: loading it does not check Scanned, although a click on it does.
        Edit(Msg, [&] {
            EXPECT_TRUE(box->isChecked()) << c.Name;
            EXPECT_EQ(CheckedAttrBoxes().size(), attr == c.Bit ? 1u : 2u) << c.Name;
        });
        EXPECT_EQ(Msg.Attr, attr) << c.Name;
    }

    // These rows follow FlagBoxId in the same way. Only names and captions are checked here; the
    // words in the kludge line are covered by the next test.
    const char* flags[][2] = {
        {"lockedBox", "LOC: Locked message"},
        {"directBox", "DIR: Direct to destination"},
        {"immediateBox", "IMM: Immediate delivery"},
        {"zonegateBox", "ZON: Route through zonegate"},
        {"hubRouteBox", "HUB: Route through hub/host"},
        {"killFileBox", "KFS: Kill sent file"},
        {"truncateFileBox", "TFS: Truncate sent file"},
        {"readReceiptBox", "CFM: Return read receipt"},
        {"unpackReceiptBox", "RRQ: Return unpack receipt"},
        {"archiveSentBox", "A/S: Archive when sent"},
    };
    for (int i = 0; i < A::FlagBoxCount; ++i) {
        QCheckBox* box = Find<QCheckBox>(Dialog, flags[i][0]);
        ASSERT_EQ(box, Dialog->FlagBox(A::FlagBoxId(i)));
        EXPECT_EQ(box->text(), QString::fromLatin1(flags[i][1]));
    }
}

TEST_F(AttributesDialogTest, FlagsLineIsReadAndRewrittenAtTheTop) {
    struct Case {
        const char* Name;
        uint16_t Attr;
        StringList Kludges;
        std::vector<int> AttrBoxes; ///< checked after activation
        std::vector<int> FlagBoxes;
        uint16_t AttrAfter; ///< after OK
        StringList KludgesAfter;
    };
    // In the first row KFS checks "File attach" and "Local", so OK writes 0x0040 + 0x0020 =
    // 0x0060. The line is rebuilt in box order, DIR before KFS, and moves ahead of MSGID. In the
    // second row the private bit stays, giving 0x0001 + 0x0060 = 0x0061, and the lower-case words
    // come back in capitals.
    const Case cases[] = {
        {"file flags force attach and local",
         0,
         {K("MSGID: 2:5020/1 12345678"), K("FLAGS KFS DIR")},
         {A::FileAttachBox, A::LocalBox},
         {A::DirectBox, A::KillFileBox},
         0x0060,
         {K("FLAGS DIR KFS"), K("MSGID: 2:5020/1 12345678")}},
        {"truncate wins over kill",
         0x0001,
         {K("flags kfs tfs")},
         {A::FileAttachBox, A::PrivateBox, A::LocalBox},
         {A::TruncateFileBox},
         0x0061,
         {K("FLAGS TFS")}},
        {"only the first line counts",
         0,
         {K("FLAGS IMM"), K("PID: X"), K("FLAGS HUB")},
         {},
         {A::ImmediateBox},
         0,
         {K("FLAGS IMM"), K("PID: X"), K("FLAGS HUB")}},
        {"every word in any case",
         0,
         {K("Flags lok dir imm zon hub cfm rrq a/s")},
         {},
         {A::LockedBox, A::DirectBox, A::ImmediateBox, A::ZonegateBox, A::HubRouteBox,
          A::ReadReceiptBox, A::UnpackReceiptBox, A::ArchiveSentBox},
         0,
         {K("FLAGS LOK DIR IMM ZON HUB CFM RRQ A/S")}},
        // The attach bit without the local bit does not survive: unchecking "Local" takes
        // "File attach" with it.
        {"attach needs local", 0x0040, {}, {}, {}, 0, {}},
        {"sent and scanned", 0x0400, {}, {A::SentBox}, {}, 0x0400, {}},
    };
    for (const Case& c : cases) {
        // Both fields are set for each row, because the same message still holds the result of the
        // row before.
        Msg.Attr = c.Attr;
        Msg.Kludges = c.Kludges;
        Edit(Msg, [&] {
            EXPECT_EQ(CheckedAttrBoxes(), c.AttrBoxes) << c.Name;
            EXPECT_EQ(CheckedFlagBoxes(), c.FlagBoxes) << c.Name;
        });
        EXPECT_EQ(Msg.Attr, c.AttrAfter) << c.Name;
        EXPECT_EQ(Msg.Kludges, c.KludgesAfter) << c.Name;
    }
}

TEST_F(AttributesDialogTest, UncheckingEveryFlagRemovesTheLineAndOnlyTheFirst) {
    Msg.Kludges = {K("MSGID: 2:5020/1 1"), K("FLAGS IMM DIR"), K("FLAGS HUB")};
    Edit(Msg, [&] {
        // click() toggles, and both boxes start checked from "FLAGS IMM DIR", so these two clicks
        // clear them.
        Dialog->FlagBox(A::ImmediateBox)->click();
        Dialog->FlagBox(A::DirectBox)->click();
        EXPECT_TRUE(CheckedFlagBoxes().empty());
    });
    // With no flag left the line is dropped, not written as a bare "FLAGS". The second line was
    // never read into the boxes, so it stays as it was.
    EXPECT_EQ(Msg.Kludges, StringList({K("MSGID: 2:5020/1 1"), K("FLAGS HUB")}));
}

TEST_F(AttributesDialogTest, LinkedBoxesFollowTheUsersClicks) {
    Msg.Attr = 0;
    Edit(Msg, [&] {
        // Scanned follows Sent in both directions when the user clicks.
        Dialog->AttrBox(A::SentBox)->click();
        EXPECT_TRUE(Checked(A::ScannedBox));
        Dialog->AttrBox(A::SentBox)->click();
        EXPECT_FALSE(Checked(A::ScannedBox));

        // A file flag makes sense only with an attached file, so one click pulls in the attach
        // and, through it, "Local".
        Dialog->FlagBox(A::KillFileBox)->click();
        EXPECT_TRUE(Checked(A::FileAttachBox));
        EXPECT_TRUE(Checked(A::LocalBox));
        // Kill and truncate exclude each other, and the box clicked last wins.
        Dialog->FlagBox(A::TruncateFileBox)->click();
        EXPECT_FALSE(Checked(A::KillFileBox));
        EXPECT_TRUE(Checked(A::TruncateFileBox));

        // Unchecking "Local" runs down the whole chain: the attach goes, and the file flags that
        // depend on it go too.
        Dialog->AttrBox(A::LocalBox)->click();
        EXPECT_FALSE(Checked(A::FileAttachBox));
        EXPECT_FALSE(Checked(A::KillFileBox));
        EXPECT_FALSE(Checked(A::TruncateFileBox));

        // Checking the attach again brings "Local" back but not the file flags.
        Dialog->AttrBox(A::FileAttachBox)->click();
        EXPECT_TRUE(Checked(A::LocalBox));
        EXPECT_TRUE(CheckedFlagBoxes().empty());
        // Unchecking the attach leaves "Local" alone.
        Dialog->AttrBox(A::FileAttachBox)->click();
        EXPECT_TRUE(Checked(A::LocalBox));
    });
    // Only "Local" is still checked at the end, and a message that had no FLAGS line does not gain
    // an empty one.
    EXPECT_EQ(Msg.Attr, kAttrLocal);
    EXPECT_TRUE(Msg.Kludges.empty());
}

TEST_F(AttributesDialogTest, CancelChangesNothingAndTheBoxesKeepTheirStates) {
    Msg.Attr = kAttrPrivate | kAttrCrash;
    Msg.Kludges = {K("PID: X"), K("FLAGS DIR")};
    const bool ok = Edit(
        Msg,
        [&] {
            // Each click toggles: Private goes off and Hold comes on, which leaves Crash and Hold.
            // Among the flags Direct goes off and Archive comes on.
            Dialog->AttrBox(A::PrivateBox)->click();
            Dialog->AttrBox(A::HoldBox)->click();
            Dialog->FlagBox(A::DirectBox)->click();
            Dialog->FlagBox(A::ArchiveSentBox)->click();
        },
        "cancelButton");
    EXPECT_FALSE(ok);
    // The boxes differ from the message by now, so unchanged fields show that clicks alone do not
    // write to it.
    EXPECT_EQ(Msg.Attr, kAttrPrivate | kAttrCrash);
    EXPECT_EQ(Msg.Kludges, StringList({K("PID: X"), K("FLAGS DIR")}));
    // The one instance was used and still shows what the user left.
    EXPECT_EQ(CheckedAttrBoxes(), std::vector<int>({A::CrashBox, A::HoldBox}));
    EXPECT_EQ(CheckedFlagBoxes(), std::vector<int>({A::ArchiveSentBox}));

    // The next showing starts from the next message, not from those states.
    TestMessage other;
    // Sent alone shares no box with the states left behind, so a leftover check mark would show in
    // the lists.
    other.Attr = kAttrSent;
    EXPECT_TRUE(Edit(other, [&] {
        EXPECT_EQ(CheckedAttrBoxes(), std::vector<int>({A::SentBox}));
        EXPECT_TRUE(CheckedFlagBoxes().empty());
    }));
    EXPECT_EQ(other.Attr, kAttrSent);
    EXPECT_TRUE(other.Kludges.empty());
}

TEST_F(AttributesDialogTest, ResetAndDefault) {
    // Declared before the base and the message, which are built from pointers to it, so it is
    // destroyed after them.
    Area area;
    area.DefaultAttr = kAttrPrivate | kAttrLocal;
    TestBase base(&area);
    TestMessage msg(&base);
    msg.Attr = kAttrCrash | kAttrFileAttached | kAttrLocal | kAttrSent;
    msg.Kludges = {K("FLAGS KFS IMM")};

    Edit(msg, [&] {
        EXPECT_EQ(CheckedFlagBoxes(), std::vector<int>({A::ImmediateBox, A::KillFileBox}));
        // "Default" replaces the attribute boxes with the area's default bits, so Crash, the
        // attach and Sent go away. It clears the flag boxes as well.
        Find<QPushButton>(Dialog, "defaultButton")->click();
        EXPECT_EQ(CheckedAttrBoxes(), std::vector<int>({A::PrivateBox, A::LocalBox}));
        EXPECT_TRUE(CheckedFlagBoxes().empty());
        // Checks one flag so that "Reset" has both kinds of boxes to clear.
        Dialog->FlagBox(A::HubRouteBox)->click();
        // "Reset" empties every box; it does not bring back the states the message was opened
        // with.
        Find<QPushButton>(Dialog, "resetButton")->click();
        EXPECT_TRUE(CheckedAttrBoxes().empty());
        EXPECT_TRUE(CheckedFlagBoxes().empty());
        Find<QPushButton>(Dialog, "defaultButton")->click();
    });
    // OK stores what the last "Default" set, and with no flag checked the original "FLAGS KFS IMM"
    // line is removed.
    EXPECT_EQ(msg.Attr, kAttrPrivate | kAttrLocal);
    EXPECT_TRUE(msg.Kludges.empty());

    // A message outside any area has no defaults: "Default" clears the boxes.
    Msg.Attr = kAttrCrash;
    Msg.Kludges = {K("FLAGS DIR")};
    // Msg was made without a base, unlike the message above, so there is no area to take defaults
    // from.
    Edit(Msg, [&] { Find<QPushButton>(Dialog, "defaultButton")->click(); });
    EXPECT_EQ(Msg.Attr, 0);
    EXPECT_TRUE(Msg.Kludges.empty());
}

// Uses plain TEST because the fixture's SetUp would install the shared dialog that has to be
// absent here.
TEST(AttributesDialogStandalone, WithoutTheProgramsInstanceATemporaryDialogIsUsed) {
    ASSERT_EQ(SharedAttributesDialog, nullptr);
    TestMessage msg;
    msg.Kludges = {K("FLAGS ZON")};
    ModalAnswerer answerer;
    // Edit cannot be used, since it belongs to the fixture and compares the window with its
    // dialog. The boxes are looked up by name in whatever window appears.
    answerer.Then([](QWidget* w) {
        EXPECT_NE(qobject_cast<AttributesDialog*>(w), nullptr);
        Find<QCheckBox>(w, "crashBox")->click();
        Find<QPushButton>(w, "okButton")->click();
    });
    EXPECT_TRUE(EditMessageAttributes(nullptr, msg));
    // Crash comes from the click and ZON from the message itself, so the temporary dialog both
    // loads and stores.
    EXPECT_EQ(msg.Attr, kAttrCrash);
    EXPECT_EQ(msg.Kludges, StringList({K("FLAGS ZON")}));
}
