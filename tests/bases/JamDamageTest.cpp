// Damaged JAM bases: every case is a good base of three messages with bytes flipped or cut.
// Reading must not hang, crash, allocate what the files cannot hold or change a file; every
// intact message stays readable, and a warning names the damaged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SquishTestUtil.h"
#include "bases/JamBase.h"
#include "bases/JamCreate.h"
#include "model/Errors.h"

using namespace sqtest;

namespace {

// Builds a fresh good base in its own temporary directory and keeps the offsets of each message's
// header and text, so that a damage function can aim at one message: Headers[1] belongs to message
// 2. The JamBase is local to the constructor, so it is gone before the files are damaged.
struct Fixture {
    Fixture() {
        Echo.Name = "TEST";
        Echo.Path = Dir.File("area");
        Echo.AreaType = kAreaEchomail;
        Echo.BaseType = kBaseJam;
        CreateJamBase(Echo.Path);
        JamBase base(&Echo);
        for (const char* s : {"one", "two", "three"}) {
            std::unique_ptr<Message> m = base.NewMessage();
            m->FromName = "Ivan";
            m->ToName = "All";
            m->Subject = s;
            m->Kludges = {"\x01MSGID: 2:5020/1 00000001"};
            m->Body = {std::string("Text ") + s};
            base.AddMessage(m.get());
        }
        for (auto& m : base.MsgList) {
            Headers.push_back(m->HdrOffset);
            Texts.push_back(m->Header.TxtOffset);
        }
    }
    std::string File(const char* ext) const { return Echo.Path + ext; }

    TempDir Dir;
    Area Echo;
    std::vector<uint32_t> Headers;
    std::vector<uint32_t> Texts;
};

// count and readable are separate because a listed message may still have no whole text:
// TextFileShorterThanAnOffset lists 3 messages but loads only the texts of "one" and "two".
struct DamageCase {
    const char* name;
    std::function<void(Fixture&)> damage;
    int count;                      ///< listed messages; -1: Rescan raises EReadError
    std::set<std::string> readable; ///< subjects whose text loads whole
    const char* warning;            ///< part of the warning text, or null for none
};

void Change(const std::string& path, const std::function<void(Bytes&)>& f) {
    Bytes b = ReadFile(path);
    f(b);
    WriteFile(path, b);
}

// An index slot takes 8 bytes and holds the header offset in its last 4. An index cut to 20 bytes
// therefore keeps two whole slots and half of the third, yet all three messages are expected, so
// the third has to be found from the header file. Offset 8 + 4 patches the second slot and 16 + 4
// the third.
const DamageCase kCases[] = {
    {"HeaderFileCut",
     [](Fixture& f) { Change(f.File(".jhr"), [&](Bytes& b) { b.resize(f.Headers[2] + 40); }); },
     2,
     {"one", "two"},
     "area.jhr: message 3: header at"},
    {"BaseHeaderCut",
     [](Fixture& f) { Change(f.File(".jhr"), [](Bytes& b) { b.resize(1000); }); },
     -1,
     {},
     nullptr},
    {"IndexCutInASlot",
     [](Fixture& f) { Change(f.File(".jdx"), [](Bytes& b) { b.resize(20); }); },
     3,
     {"one", "two", "three"},
     "area.jdx: the index ends in a partial slot"},
    {"IndexMissing",
     [](Fixture& f) { std::filesystem::remove(f.File(".jdx")); },
     3,
     {"one", "two", "three"},
     "area.jdx: the index cannot be opened"},
    {"SubfieldLenPastTheFile",
     [](Fixture& f) {
         // SubfieldLen stands 8 bytes into the header. Added to the 76 fixed bytes and the
         // header's own offset, 0xFFFFFF95 passes 2^32, so an end computed in 32 bits would wrap
         // to a small offset and seem to fit.
         Change(f.File(".jhr"), [&](Bytes& b) { Put32(b, f.Headers[1] + 8, 0xFFFFFF95u); });
     },
     3,
     {"one", "two", "three"},
     "area.jhr: message 2: subfields at"},
    {"SubfieldLengthPastTheHeader",
     [](Fixture& f) {
         // The To name's subfield (the second) claims far more than the header holds.
         Change(f.File(".jhr"), [&](Bytes& b) {
             // A subfield is 8 bytes of ids and length, then its data. With a first subfield of 4
             // data bytes the second one's length stands at 76 + 8 + 4 + 4 = 92 from the header's
             // start.
             const uint32_t first = Get32(b, f.Headers[0] + 76 + 4);
             Put32(b, f.Headers[0] + 76 + 8 + first + 4, 0x7FFFFFF0u);
         });
     },
     3,
     {"two", "three"}, // the first message keeps its sender, loses what follows

     "area.jhr: message 1: subfields at"},
    {"IndexEntryPastTheEnd",
     [](Fixture& f) { Change(f.File(".jdx"), [](Bytes& b) { Put32(b, 8 + 4, 0x7FFFFF00u); }); },
     3,
     {"one", "two", "three"},
     "area.jhr: message 2: header at 0x7fffff00 runs past end of file"},
    {"HeaderSignatureMissing",
     [](Fixture& f) { Change(f.File(".jhr"), [&](Bytes& b) { b[f.Headers[1]] = 'X'; }); },
     2,
     {"one", "three"},
     "area.jhr: message 2: no header signature at"},
    {"TextFileShorterThanAnOffset",
     [](Fixture& f) { Change(f.File(".jdt"), [&](Bytes& b) { b.resize(f.Texts[2] + 3); }); },
     3,
     {"one", "two"},
     "area.jdt: the text of message 3 at"},
    {"ReplyLinkCycle",
     [](Fixture& f) {
         Change(f.File(".jhr"), [&](Bytes& b) {
             // Links are message numbers counted from 1. For i = 0, 1, 2 ReplyTo becomes 3, 1, 2
             // and ReplyNext 2, 3, 1: two closed rings running opposite ways, on which a walk
             // without a stop would never end.
             for (int i = 0; i < 3; ++i) {
                 Put32(b, f.Headers[i] + 24, uint32_t((i + 2) % 3 + 1)); // ReplyTo
                 Put32(b, f.Headers[i] + 28, uint32_t(i % 3 + 1));       // Reply1st: itself
                 Put32(b, f.Headers[i] + 32, uint32_t((i + 1) % 3 + 1)); // ReplyNext
             }
         });
     },
     3,
     {"one", "two", "three"},
     nullptr},
    {"TwoSlotsOneHeader",
     [](Fixture& f) { Change(f.File(".jdx"), [&](Bytes& b) { Put32(b, 16 + 4, f.Headers[0]); }); },
     3,
     {"one", "two", "three"},
     "belongs to another message too"},
};

class JamDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(JamDamage, ReadsWhatIsIntactAndChangesNothing) {
    const DamageCase& c = GetParam();
    Fixture f;
    c.damage(f);
    // Taken after the damage, so the comparison at the end shows what reading changed and not what
    // the case did.
    std::vector<Bytes> before;
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        before.push_back(ReadFile(f.File(ext)));
    // Opened for the window (every header read at once) and for a listing (each message
    // made when it is asked for): the same messages, the same warnings.
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "opened");
        std::vector<std::string> warnings;
        // The handler refers to the local vector, so it is taken off again before warnings goes
        // out of scope at the end of each pass.
        SetBaseWarningHandler([&](const std::string& t) { warnings.push_back(t); });
        JamBase base(&f.Echo);
        base.ForListing = listing;
        if (c.count < 0) {
            EXPECT_THROW(base.LoadAll(1), EReadError);
        } else {
            base.LoadAll(1);
            EXPECT_EQ(base.Count(), c.count);
            std::set<std::string> readable;
            for (int i = 0; i < base.Count(); ++i) {
                Message* m = base.GetMessage(i);
                m->Load(2);
                // The body is checked against the message's own subject, so a text joined to the
                // wrong header does not count as readable.
                if (m->LoadLevel == 2 && m->Body == StringList({"Text " + m->Subject}) &&
                    m->Kludges == StringList({"\x01MSGID: 2:5020/1 00000001"}))
                    readable.insert(m->Subject);
                if (listing) {
                    const std::string subject = m->Subject;
                    base.ReleaseMessage(i);
                    EXPECT_EQ(base.GetMessage(i)->Subject, subject);
                }
            }
            EXPECT_EQ(readable, c.readable);
            base.ReaderId = 1;
            base.ReaderName = "Ivan";
            base.ReadLastRead();
            (void)base.GetLastRead();
        }
        SetBaseWarningHandler(nullptr);
        if (c.warning != nullptr) {
            bool found = false;
            for (const std::string& w : warnings)
                found = found || w.find(c.warning) != std::string::npos;
            EXPECT_TRUE(found) << (warnings.empty() ? "no warning" : warnings[0]);
        } else if (c.count >= 0) {
            // The text after << is evaluated only when the check fails, so warnings[0] is not
            // touched while the vector is empty.
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        }
    }
    size_t i = 0;
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
        EXPECT_EQ(ReadFile(f.File(ext)), before[i++]) << ext;
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, JamDamage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JamFuzzFindings, ReplayWithoutHarm) {
    // Inputs the fuzz target once crashed on, in its format: three 16-bit lengths (index,
    // text, last-read), those files, then the header file.
    const std::filesystem::path dir =
        std::filesystem::path(RUNEL_TEST_SOURCE_DIR) / "bases" / "jam-fuzz";
    SetBaseWarningHandler([](const std::string&) {});
    int replayed = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const Bytes in = ReadFile(e.path().string());
        ASSERT_GE(in.size(), 6u);
        TempDir tmp;
        size_t at = 6;
        const char* exts[] = {".jdx", ".jdt", ".jlr"};
        for (int i = 0; i < 3; ++i) {
            // The stored length is clamped to what is left, so at never passes the end: with 10
            // bytes of input and a first length of 65535, n is 4, at becomes 10, and the later
            // files come out empty.
            const size_t n = std::min<size_t>(Get16(in, size_t(2 * i)), in.size() - at);
            WriteFile(tmp.File(std::string("area") + exts[i]),
                      Bytes(in.begin() + long(at), in.begin() + long(at + n)));
            at += n;
        }
        WriteFile(tmp.File("area.jhr"), Bytes(in.begin() + long(at), in.end()));
        Area echo;
        echo.Path = tmp.File("area");
        echo.BaseType = kBaseJam;
        JamBase base(&echo);
        base.LockWaitMs = 0;
        // An Exception is an accepted answer to such input; a crash, a hang or an exception of
        // another kind still fails the test.
        try {
            base.LoadAll(2);
            if (base.Count() > 0) {
                std::unique_ptr<Message> first(base.GetMessage(0));
                base.DeleteMessage(first.get());
            }
            std::unique_ptr<Message> msg = base.NewMessage();
            msg->Body = {"fuzz"};
            base.AddMessage(msg.get());
            base.LoadAll(2);
        } catch (const Exception&) {
        }
        ++replayed;
    }
    SetBaseWarningHandler(nullptr);
    // Without this, an empty directory would pass with nothing replayed.
    EXPECT_GT(replayed, 0);
}

} // namespace
