// Damaged Squish bases: every case is a good base of three messages with bytes flipped or
// cut. Reading must not hang, crash, allocate what the file cannot hold or change a file,
// and every intact message must stay readable.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SquishTestUtil.h"
#include "bases/SquishBase.h"
#include "model/Errors.h"

using namespace sqtest;

namespace {

// Builds a good Squish base of three messages on disk, spoils chosen bytes of its files and then
// reads or changes the base through SquishBase. Fixture keeps the good bytes and the frame
// offsets, so a test can aim at one field of one message. The table-driven test puts each case
// through the reading calls in both modes. The tests behind it take single situations: last read,
// adding, deleting and index padding. Where nothing may be written, the files are compared at the
// end with the damaged bytes, not with the good ones.
struct Fixture {
    Fixture() : Area_(Dir, "area.sqd") {
        SquishBase base(&Area_.Echo);
        for (const char* s : {"one", "two", "three"}) {
            std::unique_ptr<Message> m = base.NewMessage();
            m->FromName = "Ivan";
            m->ToName = "All";
            m->Subject = s;
            m->Attr = kAttrLocal;
            // The kludge is stored as control text between the message header and the body, so a
            // cut 5 bytes behind that header falls into it.
            m->Kludges = {"\x01MSGID: 2:5020/1 00000001"};
            // The body repeats the subject, so a text loaded from the wrong frame shows up as a
            // mismatch.
            m->Body = {std::string("Text ") + s};
            base.AddMessage(m.get());
        }
        // The base is still open here, so the snapshot relies on AddMessage having already put its
        // bytes into the files.
        Data = ReadFile(DataPath());
        Index = ReadFile(IndexPath());
        // An index entry takes 12 bytes and starts with the frame offset, so the three are read at
        // 0, 12 and 24. The first frame lies at 256 (0x100), right behind the base header.
        for (int i = 0; i < 3; ++i)
            Frames.push_back(Get32(Index, size_t(i) * 12));
    }
    std::string DataPath() const { return Area_.Echo.Path; }
    std::string IndexPath() const { return SquishCompanionName(Area_.Echo.Path, 'i'); }

    // Must stay declared before Area_, whose constructor builds its path from this directory and
    // writes the empty base into it.
    TempDir Dir;
    SquishArea Area_;
    Bytes Data;
    Bytes Index;
    std::vector<uint32_t> Frames;
};

struct DamageCase {
    const char* name;
    // Edits copies of both files; the fixture itself still holds the good bytes and offsets. A
    // file the case leaves alone is written back as it was.
    std::function<void(Fixture&, Bytes& data, Bytes& index)> damage;
    // Listed is less than readable: a cut in the last message header still lists 3 messages with 2
    // readable, while a cut in the last frame header lists only 2.
    int count;                      ///< listed messages; -1: Rescan raises EReadError
    std::set<std::string> readable; ///< subjects whose text loads
    // Null demands silence; it does not mean that the warnings go unchecked.
    const char* warning;            ///< part of the warning text, or null for none
};

// Offsets in the base header: 4 message count, 104 first frame. In a frame: 4 next frame, 16
// message length, 20 control length, 24 type. The text follows 28 bytes of frame header and 238 of
// message header, which places the three cuts in the last frame. An index of 18 bytes is one entry
// and a half, hence "holds 1 entries". The length 0xfffffff0 plus 28 wraps to 12 in 32 bits, so a
// sum of that width would look harmless.
const DamageCase kCases[] = {
    {"ChainCycle",
     [](Fixture& f, Bytes& d, Bytes&) { Put32(d, f.Frames[2] + 4, f.Frames[0]); },
     3,
     {"one", "two", "three"},
     "message chain runs back into the frame at 0x100"},
    {"NextFrameBeyondEof",
     [](Fixture& f, Bytes& d, Bytes&) { Put32(d, f.Frames[1] + 4, 0x7fffff00); },
     3,
     {"one", "two", "three"},
     "frame at 0x7fffff00 runs past end of file"},
    {"FirstFrameZeroed",
     [](Fixture&, Bytes& d, Bytes&) { Put32(d, 104, 0); },
     3,
     {"one", "two", "three"},
     "message chain holds 0 messages, the base header counts 3"},
    {"FirstFrameInsideHeader",
     [](Fixture&, Bytes& d, Bytes&) { Put32(d, 104, 16); },
     3,
     {"one", "two", "three"},
     "frame at 0x10 lies inside the base header"},
    {"HeaderCountsMoreThanIndex",
     [](Fixture&, Bytes& d, Bytes&) { Put32(d, 4, 10); },
     3,
     {"one", "two", "three"},
     "index holds 3 entries, the base header counts 10"},
    {"HeaderCountsFewerThanIndex",
     [](Fixture&, Bytes& d, Bytes&) { Put32(d, 4, 1); },
     3,
     {"one", "two", "three"},
     nullptr},
    {"TruncatedInLastText",
     [](Fixture& f, Bytes& d, Bytes&) { d.resize(f.Frames[2] + 28 + 238 + 5); },
     3,
     {"one", "two"},
     nullptr},
    {"TruncatedInLastMessageHeader",
     [](Fixture& f, Bytes& d, Bytes&) { d.resize(f.Frames[2] + 28 + 100); },
     3,
     {"one", "two"},
     nullptr},
    {"TruncatedInLastFrameHeader",
     [](Fixture& f, Bytes& d, Bytes&) { d.resize(f.Frames[2] + 10); },
     2,
     {"one", "two"},
     "runs past end of file"},
    {"TruncatedBaseHeader", [](Fixture&, Bytes& d, Bytes&) { d.resize(100); }, -1, {}, nullptr},
    {"EmptyDataFile", [](Fixture&, Bytes& d, Bytes&) { d.clear(); }, -1, {}, nullptr},
    {"TruncatedIndex",
     [](Fixture&, Bytes&, Bytes& i) { i.resize(18); },
     3,
     {"one", "two", "three"},
     "index holds 1 entries"},
    {"IndexEntryPointsNowhere",
     [](Fixture&, Bytes&, Bytes& i) { Put32(i, 12, 0x00ffffff); },
     3,
     {"one", "two", "three"},
     nullptr},
    {"MessageLengthHuge",
     [](Fixture& f, Bytes& d, Bytes&) { Put32(d, f.Frames[1] + 16, 0xfffffff0); },
     3,
     {"one", "three"},
     nullptr},
    {"MessageLengthBelowHeader",
     [](Fixture& f, Bytes& d, Bytes&) { Put32(d, f.Frames[1] + 16, 20); },
     3,
     {"one", "three"},
     nullptr},
    {"ControlLengthHuge",
     [](Fixture& f, Bytes& d, Bytes&) { Put32(d, f.Frames[1] + 20, 0xffffffff); },
     3,
     {"one", "two", "three"},
     nullptr},
    {"FreeFrameInChain",
     [](Fixture& f, Bytes& d, Bytes&) { Put16(d, f.Frames[1] + 24, kSqFrameFree); },
     2,
     {"one", "three"},
     "in the message chain has type 1"},
    {"CompressedFrame",
     [](Fixture& f, Bytes& d, Bytes&) { Put16(d, f.Frames[1] + 24, kSqFrameCompressed); },
     3,
     {"one", "three"},
     nullptr},
    {"FrameBeingUpdated",
     [](Fixture& f, Bytes& d, Bytes&) { Put16(d, f.Frames[1] + 24, kSqFrameUpdating); },
     2,
     {"one", "three"},
     nullptr},
    {"UnknownFrameType",
     [](Fixture& f, Bytes& d, Bytes&) { Put16(d, f.Frames[2] + 24, 0x4242); },
     2,
     {"one", "two"},
     "has type 16962"},
};

class SquishDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SquishDamage, ReadsWhatIsIntactAndChangesNoFile) {
    const DamageCase& c = GetParam();
    Fixture f;
    Bytes d = f.Data, idx = f.Index;
    c.damage(f, d, idx);
    WriteFile(f.DataPath(), d);
    WriteFile(f.IndexPath(), idx);

    // Opened for the window (every header read at once) and for a listing (each message
    // made when it is asked for): the same messages, the same warning.
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "opened");
        std::vector<std::string> warnings;
        SetBaseWarningHandler([&](const std::string& t) { warnings.push_back(t); });
        SquishBase base(&f.Area_.Echo);
        // Set ahead of Rescan or LoadAll, which read the messages.
        base.ForListing = listing;
        if (c.count < 0) {
            EXPECT_THROW(base.LoadAll(1), EReadError);
        } else {
            if (listing)
                base.Rescan();
            else
                base.LoadAll(1);
            EXPECT_EQ(base.Count(), c.count);
            std::set<std::string> readable;
            for (int i = 0; i < base.Count(); ++i) {
                Message* m = base.GetMessage(i);
                // A text that cannot be loaded must leave LoadLevel below 2 without raising, so
                // that the loop reaches the intact messages behind it.
                m->Load(2);
                if (m->LoadLevel == 2) {
                    EXPECT_EQ(m->Body.at(0), "Text " + m->Subject);
                    readable.insert(m->Subject);
                }
                if (listing) {
                    // Copied, because m is not to be used after ReleaseMessage. Asking for the
                    // same index again must give the same message.
                    const std::string subject = m->Subject;
                    base.ReleaseMessage(i);
                    EXPECT_EQ(base.GetMessage(i)->Subject, subject);
                }
            }
            EXPECT_EQ(readable, c.readable);
            // The result depends on the damage and is not checked. This call and the second Rescan
            // run with the handler still set, so a warning given twice would break the count of
            // one below.
            base.LastReadUid = 2;
            (void)base.GetLastRead();
            base.Rescan();
        }
        // Taken off before the ASSERT below, which leaves the function on failure: the handler
        // refers to the local vector.
        SetBaseWarningHandler(nullptr);
        if (c.warning != nullptr) {
            ASSERT_EQ(warnings.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so the warning has
            // to begin with the path of the data file.
            EXPECT_EQ(warnings[0].rfind(f.DataPath() + ": ", 0), 0u) << warnings[0];
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            // The streamed text is evaluated only on failure, so at(0) is not reached with an
            // empty vector.
            EXPECT_TRUE(warnings.empty()) << warnings.at(0);
        }
    }
    // Both bases are destroyed by now, so a write made on closing would be noticed too.
    EXPECT_EQ(ReadFile(f.DataPath()), d);
    EXPECT_EQ(ReadFile(f.IndexPath()), idx);
}

// The case name becomes part of the test name: it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SquishDamage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(SquishDamageMore, MissingIndexListsEveryMessageAndGivesNoLastRead) {
    Fixture f;
    // With the index gone, the messages can be found only through the frames of the data file.
    std::filesystem::remove(f.IndexPath());
    std::vector<std::string> warnings;
    SetBaseWarningHandler([&](const std::string& t) { warnings.push_back(t); });
    SquishBase base(&f.Area_.Echo);
    base.LoadAll(1);
    SetBaseWarningHandler(nullptr);
    EXPECT_EQ(base.Count(), 3);
    EXPECT_EQ(base.GetLastRead(), nullptr);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(SquishDamageMore, IndexEntryPointingNowhereIsPassedOverByLastRead) {
    Fixture f;
    Bytes idx = f.Index;
    Put32(idx, 12, 0x00ffffff);
    WriteFile(f.IndexPath(), idx);
    SquishBase base(&f.Area_.Echo);
    base.LoadAll(1);
    // UMSGIDs start at 1 in a fresh base, so 2 belongs to the entry just damaged. GetLastRead goes
    // on to the third message and moves LastReadUid to 3 with it.
    base.LastReadUid = 2;
    EXPECT_EQ(base.GetLastRead(), base.GetMessage(2));
    EXPECT_EQ(base.LastReadUid, 3);
}

TEST(SquishDamageMore, AddRefusesABrokenChainEndAndWritesNothing) {
    Fixture f;
    Bytes d = f.Data;
    Put32(d, 108, 0x00ffff00); // last frame beyond the end of the file
    WriteFile(f.DataPath(), d);
    SquishBase base(&f.Area_.Echo);
    std::unique_ptr<Message> m = base.NewMessage();
    m->Body = {"x"};
    try {
        // Nothing was loaded before, so AddMessage has to find the broken end itself, and before
        // its first write.
        base.AddMessage(m.get());
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("frame at 0xffff00 runs past end of file"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadFile(f.DataPath()), d);
    EXPECT_EQ(ReadFile(f.IndexPath()), f.Index);
}

TEST(SquishDamageMore, AddAppendsWhenTheFreeChainLoops) {
    Fixture f;
    SquishBase base(&f.Area_.Echo);
    base.LoadAll(1);
    // DeleteMessage gets a plain pointer; freeing the message is left to this unique_ptr.
    std::unique_ptr<Message> two(base.GetMessage(1));
    base.DeleteMessage(two.get());
    Bytes d = ReadFile(f.DataPath());
    Put32(d, f.Frames[1] + 4, f.Frames[1]); // the free frame points at itself
    // Offset 12 is the frame length. A frame that fits would end the search at once; this one
    // sends it along the link, back to the same frame.
    Put32(d, f.Frames[1] + 12, 1);          // and is too small to be reused
    WriteFile(f.DataPath(), d);
    std::unique_ptr<Message> m = base.NewMessage();
    m->Body = {"Text four"};
    m->Subject = "four";
    base.AddMessage(m.get());
    ASSERT_EQ(base.Count(), 3);
    // Growth by a whole frame shows that it was appended: frame header, message header, a control
    // text of just its NUL, "Text four" with its line end, and the closing NUL.
    EXPECT_EQ(ReadFile(f.DataPath()).size(), d.size() + 28 + 238 + 1 + 10 + 1);
}

TEST(SquishDamageMore, DeleteRefusesAFrameItsNeighboursDoNotPointAt) {
    Fixture f;
    SquishBase base(&f.Area_.Echo);
    base.LoadAll(1);
    Bytes d = f.Data;
    Put32(d, f.Frames[0] + 4, f.Frames[2]); // the first frame skips the second
    // Written after LoadAll, so only links read afresh from the file can show the damage.
    WriteFile(f.DataPath(), d);
    std::unique_ptr<Message> two(base.GetMessage(1));
    EXPECT_THROW(base.DeleteMessage(two.get()), EReadError);
    EXPECT_EQ(ReadFile(f.DataPath()), d);
    EXPECT_EQ(ReadFile(f.IndexPath()), f.Index);
}

TEST(SquishDamageMore, ChangesRefuseAHeaderThatCountsFewerMessagesThanTheIndex) {
    Fixture f;
    Bytes d = f.Data;
    Put32(d, 4, 1); // the index and the chain hold three
    // Offset 8 is the header's highest message number. Both fields say 1 and agree with each
    // other; only the index and the chain contradict them.
    Put32(d, 8, 1);
    WriteFile(f.DataPath(), d);
    SquishBase base(&f.Area_.Echo);
    base.LoadAll(1);
    ASSERT_EQ(base.Count(), 3);
    std::unique_ptr<Message> m = base.NewMessage();
    m->Body = {"x"};
    // Reading tolerates the low count, changing does not: taken as the number of entries, 1 would
    // put the new entry at offset 12, over that of the second message.
    EXPECT_THROW(base.AddMessage(m.get()), EReadError);
    std::unique_ptr<Message> one(base.GetMessage(0));
    EXPECT_THROW(base.DeleteMessage(one.get()), EReadError);
    EXPECT_EQ(ReadFile(f.DataPath()), d);
    EXPECT_EQ(ReadFile(f.IndexPath()), f.Index);
}

TEST(SquishDamageMore, PaddingEntriesBehindTheIndexAreNoMessages) {
    Fixture f;
    Bytes idx = f.Index;
    // Two entries with frame offset 0 and all other bits set. The index grows from 36 to 60 bytes
    // but still holds three messages.
    Bytes pad(24, 0xFF);
    Put32(pad, 0, 0);
    Put32(pad, 12, 0);
    idx.insert(idx.end(), pad.begin(), pad.end());
    WriteFile(f.IndexPath(), idx);
    SquishBase base(&f.Area_.Echo);
    base.LoadAll(1);
    std::unique_ptr<Message> m = base.NewMessage();
    m->Body = {"x"};
    // The new entry must take the place of the first padding entry, which keeps the index at 60
    // bytes; deleting a message then brings it to 48.
    base.AddMessage(m.get());
    ASSERT_EQ(base.Count(), 4);
    std::unique_ptr<Message> one(base.GetMessage(0));
    base.DeleteMessage(one.get());
    EXPECT_EQ(base.Count(), 3);
    const Bytes after = ReadFile(f.IndexPath());
    ASSERT_EQ(after.size(), 48u); // three entries and the last padding entry
    // After the deletion the added message is third, so its entry has moved from 36 to 24, with
    // the remaining padding behind it.
    EXPECT_EQ(Get32(after, 24), static_cast<SquishMessage*>(base.GetMessage(2))->FrameOffset);
    EXPECT_EQ(Get32(after, 36), 0u);
    EXPECT_EQ(Get32(after, 40), 0xFFFFFFFFu);
}
