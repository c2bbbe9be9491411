// A listing reads the headers and the control lines only; what it shows must be what a full
// read of the same message shows. Checked on the real bases of the shared test data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "JamGen.h"
#include "SquishGen.h"
#include "bases/FidoBase.h"
#include "bases/JamBase.h"
#include "bases/SquishBase.h"
#include "model/Area.h"
#include "model/MessageListing.h"
#include "model/Threads.h"

namespace fs = std::filesystem;

namespace {

const fs::path kReal = fs::path(RUNEL_TESTDATA_DIR) / "real/bases";

struct RealArea {
    const char* Name;
    uint8_t BaseType;
    std::string Path;
};

// Squish areas are named by their .sqd file, Fido ones by a directory with a slash at its end. The
// Squish area has to stay first: the thread test below takes it as RealAreas()[0].
std::vector<RealArea> RealAreas() {
    return {{"squish", kBaseSquish, (kReal / "squish/ru.linux.chainik.sqd").string()},
            {"msg 1998", kBaseFido, (kReal / "msg/pointmaster-1998-netmail").string() + "/"},
            {"msg 2002", kBaseFido, (kReal / "msg/pointmaster-2002-out").string() + "/"}};
}

// The base works on a pointer to the caller's area, so area must outlive what is returned. Every
// type but Squish gets a FidoBase, which is enough for the types RealAreas gives.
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
            // Counts the messages for which the listing had to load the whole text.
            textsRead += a->LoadLevel == 2 ? 1 : 0;
            b->Load(2);
            // Both ways of reading must agree on which messages can be read at all: one that the
            // full read cannot load must fail in the listing too.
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
            // a is not used after this point: the list makes an object for the slot again when
            // asked.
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
        // Counted so that the comparisons above cannot pass on empty values alone.
        replies += m->ReplyValue().empty() ? 0 : 1;
    }
    EXPECT_GT(replies, 100);
    // Threads from the headers alone: every answer whose parent is in the area hangs under it.
    const auto order = BuildThreads(CollectThreadItems(base));
    ASSERT_EQ(order.size(), static_cast<size_t>(base.Count()));
    int answers = 0;
    // An entry with a negative Parent starts a thread; the others are counted as answers.
    for (const ThreadEntry& e : order)
        answers += e.Parent >= 0 ? 1 : 0;
    EXPECT_GT(answers, 100);
}

// An area large enough that a listing reads it on several threads.
struct GeneratedArea {
    // Ok carries the generator's result out, because ASSERT_* returns from the function and cannot
    // be used in a constructor. The random directory name keeps runs side by side from sharing
    // files. A JAM path has no extension, as each of its files adds its own.
    GeneratedArea(uint8_t type, uint32_t messages) {
        Dir = fs::temp_directory_path() /
              ("runel-listing-" + std::to_string(std::random_device()()));
        fs::create_directories(Dir);
        Echo.BaseType = type;
        Echo.AreaType = kAreaEchomail;
        Echo.Path = (Dir / (type == kBaseJam ? "area" : "area.sqd")).string();
        Ok = type == kBaseJam ? jamgen::WriteJamArea(Echo.Path, messages)
                              : sqgen::WriteSquishArea(Echo.Path, messages, true);
    }
    ~GeneratedArea() {
        // The error_code form reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::unique_ptr<MessageBase> Base() {
        if (Echo.BaseType == kBaseJam)
            return std::make_unique<JamBase>(&Echo);
        return std::make_unique<SquishBase>(&Echo);
    }
    fs::path Dir;
    Area Echo;
    bool Ok = false;
};

// The index stands first in the line, so one comparison of the joined strings shows a lost,
// doubled or misplaced message as well as a wrong field.
std::string Line(int index, const Message& m, const std::string& error) {
    return std::to_string(index) + "\t" + m.FromName + "\t" + AddrToStr(m.FromAddr) + "\t" +
           m.ToName + "\t" + m.Subject + "\t" + std::to_string(m.DateWritten) + "\t" +
           std::string(m.MsgIdValue()) + "\t" + error + "\n";
}

TEST(ListingRead, SeveralThreadsGiveWhatOneReadGivesInOrder) {
    for (const uint8_t type : {kBaseSquish, kBaseJam}) {
        GeneratedArea area(type, 3000);
        ASSERT_TRUE(area.Ok);
        auto whole = area.Base();
        whole->LoadAll(1);
        std::string expected;
        for (int i = 0; i < whole->Count(); ++i) {
            Message* m = whole->GetMessage(i);
            m->LoadForListing();
            expected += Line(i, *m, "");
        }
        auto listed = area.Base();
        listed->ForListing = true;
        listed->Rescan();
        ASSERT_TRUE(listed->ReadsConcurrently());
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::string got;
        int pieces = 0;
        ListMessages(
            *listed,
            [&](int index, Message& m, const std::string& error, ListingPiece& piece) {
                // Out is appended without the lock, so a piece may be filled by only one thread at
                // a time; threads is shared by all the readers and needs the mutex.
                piece.Out += Line(index, m, error);
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            },
            [&](ListingPiece& piece) {
                // Neither got nor pieces is locked, so the pieces must be handed over one at a
                // time, and in index order, or got would not equal expected.
                got += piece.Out;
                ++pieces;
            });
        EXPECT_EQ(got, expected) << int(type);
        EXPECT_GT(pieces, 1);
        if (std::thread::hardware_concurrency() > 1)
            EXPECT_GT(threads.size(), 1u) << "the runs were read on several threads";
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);

        // A failure on one thread ends the walk and reaches the caller.
        int emitted = 0;
        EXPECT_THROW(ListMessages(
                         *listed,
                         [&](int index, Message&, const std::string&, ListingPiece&) {
                             if (index == 1700)
                                 throw std::runtime_error("no room");
                         },
                         [&](ListingPiece&) { ++emitted; }),
                     std::runtime_error);
        // Pieces come out in index order, so none from the failure on may appear. With runs of 512
        // messages, 1700 / 512 = 3 whole runs (0 to 1535) lie before the one holding message 1700,
        // and at most these may have been emitted.
        EXPECT_LE(emitted, 1700 / 512);
    }
}

// An index large enough that its headers are checked on several threads, with a deleted slot,
// two slots on one header and a slot inside the base header: every message is still found
// once (the walk over the headers finds those the index lost), in number order, and the
// damage is reported, whether the area is opened or read for listing.
TEST(ListingRead, ThreadedChecksOfADamagedIndexFindEveryMessageOnce) {
    GeneratedArea area(kBaseJam, 6000);
    ASSERT_TRUE(area.Ok);
    const std::string jdx = area.Echo.Path + ".jdx";
    std::vector<char> index;
    {
        std::ifstream in(jdx, std::ios::binary);
        index.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(index.size(), 6000u * 8);
    // A slot is 8 bytes and its last 4 hold the header offset; writing there leaves the name
    // checksum in the first 4 as it was.
    auto offset = [&](size_t slot) { return &index[slot * 8 + 4]; };
    // All ones marks slot 10 as deleted. Its header is still in the file, so the message is
    // expected back, but the warning does not count it.
    std::fill(offset(10), offset(10) + 4, '\xFF');
    // Slots count from 0 and messages from 1, so giving slot 20 the offset of slot 19 is reported
    // as message 21.
    std::copy(offset(19), offset(19) + 4, offset(20));
    // Offset 16, stored low byte first, falls inside the 1024-byte base header, where no message
    // can start.
    const char inside[4] = {'\x10', 0, 0, 0};
    std::copy(inside, inside + 4, offset(4500));
    {
        // The block closes the stream at its end, so the buffer is written out before a JamBase
        // opens the file.
        std::ofstream out(jdx, std::ios::binary | std::ios::trunc);
        out.write(index.data(), static_cast<std::streamsize>(index.size()));
    }
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "opened");
        std::vector<std::string> warnings;
        SetBaseWarningHandler([&](const std::string& t) { warnings.push_back(t); });
        JamBase base(&area.Echo);
        base.ForListing = listing;
        base.LoadAll(1);
        // Taken off at once, because a failed ASSERT below returns early and would leave the
        // handler referring to a dead vector.
        SetBaseWarningHandler(nullptr);
        ASSERT_EQ(base.Count(), 6000);
        for (int i = 0; i < base.Count(); ++i) {
            auto* m = static_cast<JamMessage*>(base.GetMessage(i));
            ASSERT_EQ(m->Number, uint32_t(i + 1));
            ASSERT_EQ(m->LoadLevel, 1) << i;
        }
        // Two slots are damaged but one warning is given: it describes the first and counts the
        // other as "(and 1 more)".
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("message 21: header at"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("belongs to another message too"), std::string::npos);
        EXPECT_NE(warnings[0].find("(and 1 more)"), std::string::npos) << warnings[0];
    }
}

} // namespace
