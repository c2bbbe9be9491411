/*
 * Checks that an unfinished message can be kept in a file, found again by its area, put back into
 * a message and removed. The DraftHome tests first point the Runel home at a directory of their
 * own, so only drafts they kept themselves can turn up. The text format is also tested directly
 * through EncodeDraft and DecodeDraft, including texts that must be refused.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "compose/Drafts.h"
#include "config/Home.h"
#include "model/FtnAddr.h"
#include "ComposeTestUtil.h"

namespace fs = std::filesystem;

namespace {

// A Runel home of its own for one test.
class DraftHome : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random number keeps the homes of different tests and runs apart.
        Dir = fs::temp_directory_path() / ("runel-drafts-" + std::to_string(rd()));
        SetRunelHome(Dir.string());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    // Sets every field that the round trip compares. Only the subject varies, so that drafts can
    // be told apart.
    static void Fill(Message& m, const char* subject) {
        m.FromName = "Point User";
        m.FromAddr = StrToAddr("2:5020/100.5");
        m.ToName = "Sysop";
        m.ToAddr = StrToAddr("2:5020/1@fidonet");
        m.Subject = subject;
        m.Attr = 0x0101;
        m.ReplyMsgId = "2:5020/1 6a1b0002";
        // The literal is split because C is a hex digit: written in one piece, "\x01CHRS" would
        // begin with the byte 0x1C.
        m.Kludges = {"\x01"
                     "CHRS: CP866 2"};
        // The empty line inside the text and the letters outside ASCII have to survive as well.
        m.Body = {"Hello,", "", "Привет", "--- Runel v0.15b/Linux"};
    }
    fs::path Dir;
};

} // namespace

TEST_F(DraftHome, AKeptDraftComesBackWithEveryFieldAndItsText) {
    TestMessage msg;
    Fill(msg, "Unfinished");
    const std::string file = KeepDraft(msg, "DEMO.TALK");
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(DraftDirectory()));
    const std::vector<Draft> drafts = DraftsForArea("demo.talk"); // any letter case
    ASSERT_EQ(drafts.size(), 1u);
    // A fresh message, so the values compared below can only have come from the draft.
    TestMessage back;
    ApplyDraft(drafts[0], back);
    EXPECT_EQ(back.FromName, msg.FromName);
    EXPECT_EQ(back.FromAddr, msg.FromAddr);
    EXPECT_EQ(back.ToName, msg.ToName);
    EXPECT_EQ(back.ToAddr, msg.ToAddr);
    EXPECT_EQ(back.Subject, msg.Subject);
    EXPECT_EQ(back.Attr, msg.Attr);
    EXPECT_EQ(back.ReplyMsgId, msg.ReplyMsgId);
    EXPECT_EQ(back.Kludges, msg.Kludges);
    EXPECT_EQ(back.Body, msg.Body);
    EXPECT_TRUE(DraftsForArea("OTHER.AREA").empty());
    RemoveDraft(drafts[0]);
    EXPECT_TRUE(DraftsForArea("DEMO.TALK").empty());
    EXPECT_NO_THROW(RemoveDraft(drafts[0])) << "a draft already gone is no error";
}

// The drafts are kept directly one after the other, so file names and order must stay distinct
// even if the clock shows the same time for both.
TEST_F(DraftHome, TwoDraftsKeptAtOnceGetTwoFilesTheNewestFirst) {
    TestMessage a, b;
    Fill(a, "First");
    Fill(b, "Second");
    const std::string fa = KeepDraft(a, "AREA");
    const std::string fb = KeepDraft(b, "AREA");
    EXPECT_NE(fa, fb);
    const std::vector<Draft> drafts = DraftsForArea("AREA");
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts[0].Subject, "Second");
    EXPECT_EQ(drafts[1].Subject, "First");
}

TEST_F(DraftHome, AFieldWithALineEndCannotForgeAnotherField) {
    TestMessage msg;
    // Written out unchanged, this subject would put a line "Attr: 1" among the fields. The line
    // end has to become a space, which leaves Attr at 0x0101.
    Fill(msg, "Subject\nAttr: 1");
    Draft d;
    ASSERT_TRUE(DecodeDraft(EncodeDraft(msg, "AREA"), d));
    EXPECT_EQ(d.Attr, 0x0101);
    EXPECT_EQ(d.Subject, "Subject Attr: 1");
}

TEST(Drafts, FilesThatAreNoDraftsAreRefused) {
    const char* const cases[] = {
        "",
        "RUNEL-DRAFT 2\nArea: A\n\n",
        "RUNEL-DRAFT 1\nArea: A\n",                // no text part
        "RUNEL-DRAFT 1\nArea: A\nAttr: 70000\n\n", // attribute out of range
        "RUNEL-DRAFT 1\nArea: A\nAttr: 1x\n\n",
        "RUNEL-DRAFT 1\nColour: red\n\n", // a field no draft has
    };
    for (const char* text : cases) {
        Draft d;
        // A refused text must leave the caller's draft untouched, so nothing may be stored in it
        // before the whole text has been accepted.
        d.Subject = "unchanged";
        EXPECT_FALSE(DecodeDraft(text, d)) << text;
        EXPECT_EQ(d.Subject, "unchanged");
    }
}
