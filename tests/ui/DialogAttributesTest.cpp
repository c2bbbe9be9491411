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

std::string K(const std::string& s) {
    return "\x01" + s;
}

class MsgAttrTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dialog = new AttributesDialog;
        MessageAttr = Dialog;
    }
    void TearDown() override {
        delete Dialog;
        EXPECT_EQ(MessageAttr, nullptr);
    }

    /// Opens the dialog for `msg` the way the composer does, runs `inside` while it is shown
    /// and closes it with the button `close` ("OKBtn" or "CancelBtn").
    bool Edit(Message& msg, const std::function<void()>& inside, const char* close = "OKBtn") {
        ModalAnswerer answerer;
        answerer.Then([&](QWidget* w) {
            EXPECT_EQ(w, Dialog);
            inside();
            Find<QPushButton>(w, close)->click();
        });
        const bool ok = EditMessageAttributes(nullptr, msg);
        EXPECT_EQ(answerer.Pending(), 0u);
        return ok;
    }

    bool Checked(A::AttrBoxId b) const { return Dialog->AttrBox(b)->isChecked(); }
    bool Checked(A::FlagBoxId b) const { return Dialog->FlagBox(b)->isChecked(); }
    /// The attribute boxes checked, as Attr bits in the box order's meaning.
    std::vector<int> CheckedAttrBoxes() const {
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

TEST_F(MsgAttrTest, CaptionsAndEachAttributeBoxCarriesItsBit) {
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Message Attributes"));
    EXPECT_EQ(Find<ShadowGroupBox>(Dialog, "AttrGroup")->title(), QStringLiteral(" Atttibutes: "));
    EXPECT_EQ(Find<ShadowGroupBox>(Dialog, "FlagGroup")->title(),
              QStringLiteral(" Kludge flags: "));
    for (const char* b : {"OKBtn", "CancelBtn", "ResetBB", "DefaultBB"})
        Find<QPushButton>(Dialog, b);
    EXPECT_EQ(Find<QPushButton>(Dialog, "ResetBB")->text(), QStringLiteral("Reset"));
    EXPECT_EQ(Find<QPushButton>(Dialog, "DefaultBB")->text(), QStringLiteral("Default"));

    struct Case {
        const char* Name;
        const char* Caption;
        uint16_t Bit;
    };
    const Case attrs[] = {
        {"CBCrash", "Crash", 0x0004},         {"CBHold", "Hold", 0x0010},
        {"CBFAttach", "File attach", 0x0040}, {"CBRetR", "Return receipt", 0x0008},
        {"CBPrivate", "Private", 0x0001},     {"CBKS", "Kill sent", 0x0002},
        {"CBReqF", "Request File", 0x0080},   {"CBUptF", "Update file", 0x0100},
        {"CBRec", "Received", 0x0200},        {"CBSent", "Sent", 0x0400},
        {"CBLocal", "Local", 0x0020},         {"CBScanned", "Scanned", 0x0800},
        {"CBOrphan", "Orphan", 0x1000},       {"CBTransit", "Transit", 0x2000},
        {"CBAudR", "Audit request", 0x4000},  {"CBConfR", "Conf. receipt", 0x8000},
    };
    for (int i = 0; i < A::AttrBoxCount; ++i) {
        const Case& c = attrs[i];
        QCheckBox* box = Find<QCheckBox>(Dialog, c.Name);
        ASSERT_EQ(box, Dialog->AttrBox(A::AttrBoxId(i))) << c.Name;
        EXPECT_EQ(box->text(), QString::fromLatin1(c.Caption));
        // A file attach stands only on a local message.
        const uint16_t attr = c.Bit == 0x0040 ? 0x0060 : c.Bit;
        Msg.Attr = attr;
        Edit(Msg, [&] {
            EXPECT_TRUE(box->isChecked()) << c.Name;
            EXPECT_EQ(CheckedAttrBoxes().size(), attr == c.Bit ? 1u : 2u) << c.Name;
        });
        EXPECT_EQ(Msg.Attr, attr) << c.Name;
    }

    const char* flags[][2] = {
        {"CBLOC", "LOC: Locked message"},         {"CBDIR", "DIR: Direct to destination"},
        {"CBIMM", "IMM: Immediate delivery"},     {"CBZON", "ZON: Route through zonegate"},
        {"CBHUB", "HUB: Route through hub/host"}, {"CBKFS", "KFS: Kill sent file"},
        {"CBTFS", "TFS: Truncate sent file"},     {"CBCFM", "CFM: Return read receipt"},
        {"CBRRQ", "RRQ: Return unpack receipt"},  {"CBAS", "A/S: Archive when sent"},
    };
    for (int i = 0; i < A::FlagBoxCount; ++i) {
        QCheckBox* box = Find<QCheckBox>(Dialog, flags[i][0]);
        ASSERT_EQ(box, Dialog->FlagBox(A::FlagBoxId(i)));
        EXPECT_EQ(box->text(), QString::fromLatin1(flags[i][1]));
    }
}

TEST_F(MsgAttrTest, FlagsLineIsReadAndRewrittenAtTheTop) {
    struct Case {
        const char* Name;
        uint16_t Attr;
        StringList Kludges;
        std::vector<int> AttrBoxes; ///< checked after activation
        std::vector<int> FlagBoxes;
        uint16_t AttrAfter; ///< after OK
        StringList KludgesAfter;
    };
    const Case cases[] = {
        {"file flags force attach and local",
         0,
         {K("MSGID: 2:5020/1 12345678"), K("FLAGS KFS DIR")},
         {A::CBFAttach, A::CBLocal},
         {A::CBDIR, A::CBKFS},
         0x0060,
         {K("FLAGS DIR KFS"), K("MSGID: 2:5020/1 12345678")}},
        {"truncate wins over kill",
         0x0001,
         {K("flags kfs tfs")},
         {A::CBFAttach, A::CBPrivate, A::CBLocal},
         {A::CBTFS},
         0x0061,
         {K("FLAGS TFS")}},
        {"only the first line counts",
         0,
         {K("FLAGS IMM"), K("PID: X"), K("FLAGS HUB")},
         {},
         {A::CBIMM},
         0,
         {K("FLAGS IMM"), K("PID: X"), K("FLAGS HUB")}},
        {"every word in any case",
         0,
         {K("Flags lok dir imm zon hub cfm rrq a/s")},
         {},
         {A::CBLOC, A::CBDIR, A::CBIMM, A::CBZON, A::CBHUB, A::CBCFM, A::CBRRQ, A::CBAS},
         0,
         {K("FLAGS LOK DIR IMM ZON HUB CFM RRQ A/S")}},
        // The attach bit without the local bit does not survive: unchecking "Local" takes
        // "File attach" with it.
        {"attach needs local", 0x0040, {}, {}, {}, 0, {}},
        {"sent and scanned", 0x0400, {}, {A::CBSent}, {}, 0x0400, {}},
    };
    for (const Case& c : cases) {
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

TEST_F(MsgAttrTest, UncheckingEveryFlagRemovesTheLineAndOnlyTheFirst) {
    Msg.Kludges = {K("MSGID: 2:5020/1 1"), K("FLAGS IMM DIR"), K("FLAGS HUB")};
    Edit(Msg, [&] {
        Dialog->FlagBox(A::CBIMM)->click();
        Dialog->FlagBox(A::CBDIR)->click();
        EXPECT_TRUE(CheckedFlagBoxes().empty());
    });
    EXPECT_EQ(Msg.Kludges, StringList({K("MSGID: 2:5020/1 1"), K("FLAGS HUB")}));
}

TEST_F(MsgAttrTest, LinkedBoxesFollowTheUsersClicks) {
    Msg.Attr = 0;
    Edit(Msg, [&] {
        Dialog->AttrBox(A::CBSent)->click();
        EXPECT_TRUE(Checked(A::CBScanned));
        Dialog->AttrBox(A::CBSent)->click();
        EXPECT_FALSE(Checked(A::CBScanned));

        Dialog->FlagBox(A::CBKFS)->click();
        EXPECT_TRUE(Checked(A::CBFAttach));
        EXPECT_TRUE(Checked(A::CBLocal));
        Dialog->FlagBox(A::CBTFS)->click();
        EXPECT_FALSE(Checked(A::CBKFS));
        EXPECT_TRUE(Checked(A::CBTFS));

        Dialog->AttrBox(A::CBLocal)->click();
        EXPECT_FALSE(Checked(A::CBFAttach));
        EXPECT_FALSE(Checked(A::CBKFS));
        EXPECT_FALSE(Checked(A::CBTFS));

        // Checking the attach again brings "Local" back but not the file flags.
        Dialog->AttrBox(A::CBFAttach)->click();
        EXPECT_TRUE(Checked(A::CBLocal));
        EXPECT_TRUE(CheckedFlagBoxes().empty());
        // Unchecking the attach leaves "Local" alone.
        Dialog->AttrBox(A::CBFAttach)->click();
        EXPECT_TRUE(Checked(A::CBLocal));
    });
    EXPECT_EQ(Msg.Attr, kAttrLocal);
    EXPECT_TRUE(Msg.Kludges.empty());
}

TEST_F(MsgAttrTest, CancelChangesNothingAndTheBoxesKeepTheirStates) {
    Msg.Attr = kAttrPrivate | kAttrCrash;
    Msg.Kludges = {K("PID: X"), K("FLAGS DIR")};
    const bool ok = Edit(
        Msg,
        [&] {
            Dialog->AttrBox(A::CBPrivate)->click();
            Dialog->AttrBox(A::CBHold)->click();
            Dialog->FlagBox(A::CBDIR)->click();
            Dialog->FlagBox(A::CBAS)->click();
        },
        "CancelBtn");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Msg.Attr, kAttrPrivate | kAttrCrash);
    EXPECT_EQ(Msg.Kludges, StringList({K("PID: X"), K("FLAGS DIR")}));
    // The one instance was used and still shows what the user left.
    EXPECT_EQ(CheckedAttrBoxes(), std::vector<int>({A::CBCrash, A::CBHold}));
    EXPECT_EQ(CheckedFlagBoxes(), std::vector<int>({A::CBAS}));

    // The next showing starts from the next message, not from those states.
    TestMessage other;
    other.Attr = kAttrSent;
    EXPECT_TRUE(Edit(other, [&] {
        EXPECT_EQ(CheckedAttrBoxes(), std::vector<int>({A::CBSent}));
        EXPECT_TRUE(CheckedFlagBoxes().empty());
    }));
    EXPECT_EQ(other.Attr, kAttrSent);
    EXPECT_TRUE(other.Kludges.empty());
}

TEST_F(MsgAttrTest, ResetAndDefault) {
    Area area;
    area.DefaultAttr = kAttrPrivate | kAttrLocal;
    TestBase base(&area);
    TestMessage msg(&base);
    msg.Attr = kAttrCrash | kAttrFileAttached | kAttrLocal | kAttrSent;
    msg.Kludges = {K("FLAGS KFS IMM")};

    Edit(msg, [&] {
        EXPECT_EQ(CheckedFlagBoxes(), std::vector<int>({A::CBIMM, A::CBKFS}));
        Find<QPushButton>(Dialog, "DefaultBB")->click();
        EXPECT_EQ(CheckedAttrBoxes(), std::vector<int>({A::CBPrivate, A::CBLocal}));
        EXPECT_TRUE(CheckedFlagBoxes().empty());
        Dialog->FlagBox(A::CBHUB)->click();
        Find<QPushButton>(Dialog, "ResetBB")->click();
        EXPECT_TRUE(CheckedAttrBoxes().empty());
        EXPECT_TRUE(CheckedFlagBoxes().empty());
        Find<QPushButton>(Dialog, "DefaultBB")->click();
    });
    EXPECT_EQ(msg.Attr, kAttrPrivate | kAttrLocal);
    EXPECT_TRUE(msg.Kludges.empty());

    // A message outside any area has no defaults: "Default" clears the boxes.
    Msg.Attr = kAttrCrash;
    Msg.Kludges = {K("FLAGS DIR")};
    Edit(Msg, [&] { Find<QPushButton>(Dialog, "DefaultBB")->click(); });
    EXPECT_EQ(Msg.Attr, 0);
    EXPECT_TRUE(Msg.Kludges.empty());
}

TEST(MsgAttrStandalone, WithoutTheProgramsInstanceATemporaryDialogIsUsed) {
    ASSERT_EQ(MessageAttr, nullptr);
    TestMessage msg;
    msg.Kludges = {K("FLAGS ZON")};
    ModalAnswerer answerer;
    answerer.Then([](QWidget* w) {
        EXPECT_NE(qobject_cast<AttributesDialog*>(w), nullptr);
        Find<QCheckBox>(w, "CBCrash")->click();
        Find<QPushButton>(w, "OKBtn")->click();
    });
    EXPECT_TRUE(EditMessageAttributes(nullptr, msg));
    EXPECT_EQ(msg.Attr, kAttrCrash);
    EXPECT_EQ(msg.Kludges, StringList({K("FLAGS ZON")}));
}
