// A listing reads the headers and the control lines only; what it shows must be what a full
// read of the same message shows. Checked on the real bases of the shared test data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bases/FidoBase.h"
#include "bases/SquishBase.h"
#include "model/Area.h"
#include "model/Threads.h"

namespace fs = std::filesystem;

namespace {

const fs::path kReal = fs::path(RUNEL_TESTDATA_DIR) / "real/bases";

struct RealArea {
    const char* Name;
    uint8_t BaseType;
    std::string Path;
};

std::vector<RealArea> RealAreas() {
    return {{"squish", kBaseSquish, (kReal / "squish/ru.linux.chainik.sqd").string()},
            {"msg 1998", kBaseFido, (kReal / "msg/pointmaster-1998-netmail").string() + "/"},
            {"msg 2002", kBaseFido, (kReal / "msg/pointmaster-2002-out").string() + "/"}};
}

std::unique_ptr<MessageBase> MakeBase(Area& area) {
    if (area.BaseType == kBaseSquish)
        return std::make_unique<SquishBase>(&area);
    return std::make_unique<FidoBase>(&area);
}

TEST(ListingRead, GivesWhatAFullReadGives) {
    for (const RealArea& real : RealAreas()) {
        Area area;
        area.BaseType = real.BaseType;
        area.Path = real.Path;
        area.AreaType = kAreaEchomail;
        auto listed = MakeBase(area);
        listed->ForListing = true;
        listed->Rescan();
        auto full = MakeBase(area);
        full->ForListing = true; // no scan thread racing the comparison
        full->Rescan();
        ASSERT_EQ(listed->Count(), full->Count()) << real.Name;
        ASSERT_GT(listed->Count(), 0) << real.Name;
        int textsRead = 0;
        for (int i = 0; i < listed->Count(); ++i) {
            Message* a = listed->GetMessage(i);
            Message* b = full->GetMessage(i);
            a->LoadForListing();
            textsRead += a->LoadLevel == 2 ? 1 : 0;
            b->Load(2);
            ASSERT_EQ(a->LoadLevel >= 1, b->LoadLevel == 2) << real.Name << " " << i;
            EXPECT_EQ(a->FromName, b->FromName) << real.Name << " " << i;
            EXPECT_EQ(AddrToStr(a->FromAddr), AddrToStr(b->FromAddr)) << real.Name << " " << i;
            EXPECT_EQ(AddrToStr(a->ToAddr), AddrToStr(b->ToAddr)) << real.Name << " " << i;
            EXPECT_EQ(a->Subject, b->Subject) << real.Name << " " << i;
            EXPECT_EQ(a->DateWritten, b->DateWritten) << real.Name << " " << i;
            EXPECT_EQ(a->Attr, b->Attr) << real.Name << " " << i;
            EXPECT_EQ(a->MsgIdValue(), b->GetKludge("MSGID:")) << real.Name << " " << i;
            EXPECT_EQ(a->ReplyValue(), b->GetKludge("REPLY:")) << real.Name << " " << i;
            a->ReleaseText();
            EXPECT_TRUE(a->Body.empty() && a->Kludges.empty() && a->Tail.empty());
            EXPECT_EQ(a->LoadLevel, 1);
            // A base that made the object on demand makes the same message again.
            const std::string subject = a->Subject;
            listed->ReleaseMessage(i);
            EXPECT_EQ(listed->GetMessage(i)->Subject, subject) << real.Name << " " << i;
            EXPECT_EQ(listed->IndexOf(listed->GetMessage(i)), i) << real.Name << " " << i;
        }
        // Only a sender named by nothing but the origin line costs a text read.
        EXPECT_LT(textsRead, listed->Count() / 10 + 1) << real.Name;
    }
}

TEST(ListingRead, SquishHeadersCarryDatesAndThreadValues) {
    Area area;
    area.BaseType = kBaseSquish;
    area.Path = RealAreas()[0].Path;
    SquishBase base(&area);
    base.LoadAll(1);
    SquishBase full(&area);
    full.LoadAll(1);
    int replies = 0;
    for (int i = 0; i < base.Count(); ++i) {
        Message* m = base.GetMessage(i);
        ASSERT_EQ(m->LoadLevel, 1);
        ASSERT_TRUE(m->ControlRead) << i;
        ASSERT_TRUE(m->Body.empty() && m->Kludges.empty()) << "no text kept at header level";
        Message* f = full.GetMessage(i);
        f->Load(2);
        EXPECT_EQ(m->DateWritten, f->DateWritten) << i;
        EXPECT_EQ(m->MsgIdValue(), f->GetKludge("MSGID:")) << i;
        EXPECT_EQ(m->ReplyValue(), f->GetKludge("REPLY:")) << i;
        replies += m->ReplyValue().empty() ? 0 : 1;
    }
    EXPECT_GT(replies, 100);
    // Threads from the headers alone: every answer whose parent is in the area hangs under it.
    const auto order = BuildThreads(CollectThreadItems(base));
    ASSERT_EQ(order.size(), static_cast<size_t>(base.Count()));
    int answers = 0;
    for (const ThreadEntry& e : order)
        answers += e.Parent >= 0 ? 1 : 0;
    EXPECT_GT(answers, 100);
}

} // namespace
