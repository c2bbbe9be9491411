// The JAM base: the real bases written by hpt and crashmail read completely and unchanged, a
// message written here read back by the tests' own reader of the format, deleting, the
// last-read records, the lock, and changes by other programs seen on rescan.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JamReader.h"
#include "SquishTestUtil.h"
#include "bases/JamBase.h"
#include "bases/JamCreate.h"
#include "bases/SquishBase.h"
#include "config/AreaBase.h"
#include "model/Charset.h"
#include "model/Errors.h"
#include "model/TextUtils.h"

using namespace sqtest;
namespace fs = std::filesystem;

namespace {

// The trailing slash lets a fixture name be appended directly. Tests that write work on a copy
// made by CopyReal; those that open these files in place mostly compare snapshots of the
// directory.
const std::string kReal = std::string(RUNEL_TESTDATA_DIR) + "/real/bases/";

// Keeps the whole content of each regular file under its name, without descending into
// subdirectories. Comparing two snapshots therefore catches a created or removed file as well as a
// changed byte.
std::map<std::string, Bytes> Snapshot(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            files[e.path().filename().string()] = ReadFile(e.path().string());
    return files;
}

// Collects base warnings for as long as it lives. The handler captures `this`, so the object must
// stay where it was built, and the destructor has to unhook it before Texts is gone. It sets no
// handler rather than the previous one, so two of these must not overlap.
struct Warnings {
    Warnings() {
        SetBaseWarningHandler([this](const std::string& t) { Texts.push_back(t); });
    }
    ~Warnings() { SetBaseWarningHandler(nullptr); }
    std::vector<std::string> Texts;
};

// The smallest area description a JamBase can be opened on. The base receives a pointer to Echo,
// so each test declares the JamArea first and it is destroyed last.
struct JamArea {
    JamArea(const std::string& path, uint8_t type = kAreaEchomail) {
        Echo.Name = "TEST.JAM";
        Echo.Tag = "TEST.JAM";
        Echo.Path = path;
        Echo.AreaType = type;
        Echo.BaseType = kBaseJam;
    }
    Area Echo;
};

/// A writable copy of the real base `name` (e.g. "jam-hpt/testjam") in `dir`.
std::string CopyReal(const TempDir& dir, const std::string& name) {
    const fs::path src = kReal + name;
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
        // The extension is added to the string rather than set through fs::path, so a dot inside
        // the area name would survive. A file the fixture lacks is skipped, not treated as an
        // error.
        const fs::path from = src.string() + ext;
        if (!fs::exists(from))
            continue;
        const fs::path to = dir.File(src.filename().string() + ext);
        fs::copy_file(from, to);
        // copy_file carries the permissions of the source over, so a copy of a read-only fixture
        // could not be written without this.
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    }
    // The path comes back without an extension; callers append ".jhr" and the others themselves.
    return dir.File(src.filename().string());
}

// Searches by stored number because deleted messages leave gaps between number and position: in
// jam-hpt/testjam number 3 sits at position 0. It returns null when the number is not listed,
// which the deletion checks rely on. The search goes through GetMessage, so on a listing base it
// also has objects made on the way.
JamMessage* ByNumber(JamBase& base, uint32_t number) {
    for (int i = 0; i < base.Count(); ++i) {
        auto* m = static_cast<JamMessage*>(base.GetMessage(i));
        if (m->Number == number)
            return m;
    }
    return nullptr;
}

// Marks a literal as UTF-8, the form names, subjects and text lines have in memory. It converts
// nothing.
std::string U(const char* utf8) {
    return utf8;
}

} // namespace

TEST(JamCrc, MatchesTheRecordsOfRealBases) {
    // No input leaves the start value as it is, so there is no final inversion; the common CRC-32
    // would give 0 here.
    EXPECT_EQ(JamCrc(""), 0xFFFFFFFFu);
    EXPECT_EQ(JamCrc("mithgol the webmaster"), 0x5B12347Cu);
    EXPECT_EQ(JamCrc("Mithgol the Webmaster"), 0x5B12347Cu); // ASCII letters fold
    EXPECT_EQ(JamCrc("Lab Sysop"), 0xE8F7C46Au);
    EXPECT_EQ(JamCrc("\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2"), 0x644FB553u); // CP866, unfolded
    EXPECT_EQ(JamCrc("2:5020/1 6a1c0002"), 0x552D518Bu);
    // The tests' reader computes the CRC on its own. Agreeing on a string whose value is pinned
    // above lets the later tests take their expected values from jamread::Crc.
    EXPECT_EQ(jamread::Crc("Lab Sysop"), JamCrc("Lab Sysop"));
}

// The second argument of AttrToJamAttr is the value already stored. In the case after the loop,
// 0x81000011 holds the deleted bit, the echo type bit, sent (0x10) and local (0x1). Attr has only
// private, so 0x10 and 0x1 are cleared, 0x4 is set and the two high bits stay: 0x81000004.
TEST(JamAttributes, EachBitMapsBothWaysAndTheOthersStay) {
    const std::pair<uint32_t, uint16_t> table[] = {
        {0x1, kAttrLocal},           {0x2, kAttrInTransit},      {0x4, kAttrPrivate},
        {0x8, kAttrReceived},        {0x10, kAttrSent},          {0x20, kAttrKillSent},
        {0x80, kAttrHold},           {0x100, kAttrCrash},        {0x1000, kAttrFileRequest},
        {0x2000, kAttrFileAttached}, {0x10000, kAttrReceiptReq}, {0x20000, kAttrAuditReq},
        {0x40000, kAttrOrphan},
    };
    for (const auto& [stored, attr] : table) {
        EXPECT_EQ(JamAttrToAttr(stored), attr) << std::hex << stored;
        EXPECT_EQ(AttrToJamAttr(attr, 0), stored) << std::hex << stored;
    }
    // Type bits, the deleted bit and the bits without a counterpart are kept; the mapped
    // ones follow Attr.
    EXPECT_EQ(AttrToJamAttr(kAttrPrivate, 0x81000011u), 0x81000004u);
    // The echo type bit has no counterpart in Attr and must not show up there as some other
    // attribute.
    EXPECT_EQ(JamAttrToAttr(0x01000000u), 0);
}

TEST(JamFileName, ExtensionAndCaseFollowThePath) {
    TempDir dir;
    const std::string base = dir.File("area");
    EXPECT_EQ(JamFileName(base, "jdx"), base + ".jdx");
    // A JAM extension in the path is replaced, and its case decides the case of the new one, as
    // the next check shows.
    EXPECT_EQ(JamFileName(base + ".jhr", "jdt"), base + ".jdt");
    EXPECT_EQ(JamFileName(base + ".JHR", "jlr"), base + ".JLR");
    // An extension that is not one of JAM's counts as part of the area's name, so the new one is
    // added behind it.
    EXPECT_EQ(JamFileName(base + ".sqd", "jhr"), base + ".sqd.jhr");
    // Only the other case exists: that one is meant.
    WriteFile(base + ".JDT", {});
    EXPECT_EQ(JamFileName(base, "jdt"), base + ".JDT");
}

TEST(JamRealBases, HptEchoAreaReadsCompletelyAndStaysUnchanged) {
    const std::string dir = kReal + "jam-hpt";
    const auto before = Snapshot(dir);
    // Installed before the base is constructed, so that a warning given while opening would be
    // caught too.
    Warnings warnings;
    JamArea area(dir + "/testjam");
    JamBase base(&area.Echo);
    // Level 2 brings the text in along with the header fields; tests that need only names, numbers
    // and marks load level 1.
    base.LoadAll(2);
    // 42 numbers, 1 and 2 deleted by smapi.
    ASSERT_EQ(base.Count(), 40);
    EXPECT_EQ(base.MsgList.front()->Number, 3u);
    EXPECT_EQ(base.MsgList.back()->Number, 42u);
    for (const auto& m : base.MsgList)
        EXPECT_EQ(m->LoadLevel, 2) << m->Number;

    JamMessage* m3 = ByNumber(base, 3);
    EXPECT_EQ(m3->FromName, U("Иван Петров"));
    EXPECT_EQ(m3->ToName, "All");
    EXPECT_EQ(m3->Subject, U("Нижний Новгород: встреча"));
    // Reply links hold message numbers, not positions: this is message 4, which sits at position
    // 1.
    EXPECT_EQ(m3->Header.Reply1st, 4u);

    // Message 16: the kludges in front as they came, SEEN-BY and PATH after the text.
    JamMessage* m16 = ByNumber(base, 16);
    EXPECT_EQ(m16->Kludges,
              StringList({"\x01MSGID: 1:123/456 6a1c0010", "\x01PID: LabWriter 1.0",
                          "\x01TZUTC: -0500", "\x01TID: hpt/lnx 1.9", "\x01NOTE: lab kludge"}));
    EXPECT_EQ(m16->Tail, StringList({"SEEN-BY: 450/1024 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 "
                                     "18 19 20 21 22 23 24",
                                     "SEEN-BY: 5020/1 2 3 100 5030/830 5063/88",
                                     "\x01PATH: 123/456 5030/830", "\x01PATH: 5020/1"}));
    EXPECT_EQ(m16->Body.back(), " * Origin: Lab test station (1:123/456)");
    EXPECT_EQ(m16->FromAddr, MakeAddr(1, 123, 456, 0));
    EXPECT_EQ(m16->DateWritten, EncodeDateTime(2024, 5, 17, 14, 46, 0));
    EXPECT_EQ(m16->Attr, 0); // hpt's echomail: the echo type bit only

    // Texts[0] is evaluated only when the check fails, and then there is an element to show.
    EXPECT_TRUE(warnings.Texts.empty()) << warnings.Texts[0];
    EXPECT_EQ(Snapshot(dir), before);
}

TEST(JamRealBases, NetmailTakesItsAddressesFromTheSubfieldsAndViaComesLast) {
    for (const char* writer : {"jam-hpt", "jam-crashmail"}) {
        // This path carries the .jhr extension, where the echomail tests give the bare name; both
        // forms must open the same set of files.
        JamArea area(kReal + writer + "/netmail.jhr", kAreaNetmail);
        JamBase base(&area.Echo);
        base.LoadAll(2);
        ASSERT_EQ(base.Count(), 5) << writer;
        JamMessage* m4 = ByNumber(base, 4);
        // The arguments are zone, net, node and point, so the letter goes from 2:5020/3.7 to
        // 2:5020/1.5. Points have to come through on both sides.
        EXPECT_EQ(m4->FromAddr, MakeAddr(2, 5020, 3, 7)) << writer;
        EXPECT_EQ(m4->ToAddr, MakeAddr(2, 5020, 1, 5)) << writer;
        // The Via lines belong behind the text, so both are expected in Tail and the loops below
        // make sure that none is left among the kludges.
        EXPECT_EQ(m4->Tail.size(), 2u) << writer;
        for (const std::string& line : m4->Tail)
            EXPECT_EQ(line.rfind("\x01Via ", 0), 0u) << writer << ": " << line;
        for (const std::string& line : m4->Kludges)
            EXPECT_EQ(line.find("Via"), std::string::npos) << writer << ": " << line;
        EXPECT_TRUE(ByNumber(base, 1)->Attr & kAttrPrivate) << writer;
    }
}

TEST(JamRealBases, HptAndCrashmailShowTheSameEchomail) {
    JamArea hptArea(kReal + "jam-hpt/testjam");
    JamArea cmArea(kReal + "jam-crashmail/testjam");
    JamBase hpt(&hptArea.Echo), cm(&cmArea.Echo);
    hpt.LoadAll(2);
    cm.LoadAll(2);
    // The loop indexes both lists with one counter, so a difference in length has to end the test
    // here. The same goes for the numbers and the tail sizes further down.
    ASSERT_EQ(hpt.Count(), cm.Count());
    for (int i = 0; i < hpt.Count(); ++i) {
        const auto& a = *hpt.MsgList[size_t(i)];
        const auto& b = *cm.MsgList[size_t(i)];
        ASSERT_EQ(a.Number, b.Number);
        EXPECT_EQ(a.Kludges, b.Kludges) << a.Number;
        EXPECT_EQ(a.Body, b.Body) << a.Number;
        // crashmail merges its own SEEN-BY into the stored ones: only their place compares.
        ASSERT_EQ(a.Tail.size(), b.Tail.size()) << a.Number;
        // A pair is passed over only when both lines are SEEN-BY. A SEEN-BY facing a PATH line is
        // still compared and fails, which is how the place of the lines gets checked.
        for (size_t k = 0; k < a.Tail.size(); ++k)
            if (a.Tail[k].rfind("SEEN-BY: ", 0) != 0 || b.Tail[k].rfind("SEEN-BY: ", 0) != 0) {
                EXPECT_EQ(a.Tail[k], b.Tail[k]) << a.Number;
            }
        EXPECT_EQ(a.Subject, b.Subject) << a.Number;
    }
}

TEST(JamRealBases, HeadersWithoutTheirTextFile) {
    const std::string dir = kReal + "jam-headers-only";
    const auto before = Snapshot(dir);
    Warnings warnings;
    JamArea area(dir + "/BLOG-MTW");
    JamBase base(&area.Echo);
    base.ReaderId = 0;
    base.ReaderName = "Mithgol the Webmaster";
    base.LoadAll(1);
    ASSERT_EQ(base.Count(), 9151);
    // ASSERT stops at the first bad message; EXPECT could report the same fault thousands of
    // times. Number i + 1 at position i means that this base has no gaps.
    for (int i = 0; i < base.Count(); ++i) {
        const JamMessage& m = *base.MsgList[size_t(i)];
        ASSERT_EQ(m.Number, uint32_t(i + 1));
        ASSERT_EQ(m.LoadLevel, 1);
        ASSERT_FALSE(m.FromName.empty()) << m.Number;
        ASSERT_NE(m.Header.MsgIdCrc, kJamNone) << m.Number;
    }
    // Loading level 1 must do without the text file: its absence is reported only once a message
    // is asked for its text below.
    EXPECT_TRUE(warnings.Texts.empty());
    // The kludges are in the header file; the text is not there.
    Message* last = base.GetMessage(9150);
    last->Load(2);
    ASSERT_EQ(last->LoadLevel, 2);
    EXPECT_EQ(last->Kludges.front().rfind("\x01MSGID: ", 0), 0u);
    // The eight characters cut off are the control byte, "MSGID:" and the space. The stored CRC
    // covers the value alone.
    EXPECT_EQ(JamCrc(last->Kludges.front().substr(8)),
              static_cast<JamMessage*>(last)->Header.MsgIdCrc);
    EXPECT_TRUE(last->Body.empty());
    // The missing text is not an error for the caller: the message still reaches level 2 with an
    // empty body, and one warning names the file.
    ASSERT_EQ(warnings.Texts.size(), 1u);
    EXPECT_NE(warnings.Texts[0].find("BLOG-MTW.jdt"), std::string::npos) << warnings.Texts[0];

    base.ReadLastRead();
    EXPECT_EQ(base.LastReadNum, 9151u);
    // The mark is a number, and 9151 is position 9150 here, so the base must hand out the very
    // object fetched above and not a second one.
    EXPECT_EQ(base.GetLastRead(), last);
    EXPECT_EQ(Snapshot(dir), before);
}

TEST(JamRealBases, DefectiveCrashmailBaseReadsEveryIntactMessage) {
    const std::string dir = kReal + "jam-crashmail/debian-amd64-defective";
    const auto before = Snapshot(dir);
    Warnings warnings;
    JamArea area(dir + "/testjam");
    JamBase base(&area.Echo);
    base.LoadAll(2);
    // Message 1 has the deleted bit; 2 (garbage SubfieldLen) and 3 to 42 are there.
    ASSERT_EQ(base.Count(), 41);
    JamMessage* m2 = ByNumber(base, 2);
    // Must hold before the lines below use the pointer; a reader that gave up on the bad length
    // would have dropped this message.
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->Subject, U("Старое объявление"));
    EXPECT_EQ(m2->LoadLevel, 2);
    EXPECT_EQ(m2->Kludges.front(), "\x01MSGID: 2:5020/1 6a1c0002");
    for (const auto& m : base.MsgList)
        EXPECT_EQ(m->LoadLevel, 2) << m->Number;
    // The wrong CRCs do not matter: the strings are what counts.
    EXPECT_NE(JamCrc("2:5020/1 6a1c0002"), m2->Header.MsgIdCrc);
    // The damage is passed over but not in silence: the first warning has to name the header file.
    // The ASSERT also guards the access to Texts[0].
    ASSERT_FALSE(warnings.Texts.empty());
    EXPECT_NE(warnings.Texts[0].find("testjam.jhr"), std::string::npos) << warnings.Texts[0];
    EXPECT_EQ(Snapshot(dir), before);
}

TEST(JamLastRead, RecordsAreFoundByTheCrcOfTheName) {
    struct Case {
        std::string name;
        uint32_t mark;
    };
    // A name without a record and an empty name both give mark 0, so nothing counts as read.
    const Case cases[] = {{"Lab Sysop", 12}, {U("Иван Петров"), 42}, {"Nobody", 0}, {"", 0}};
    for (const Case& c : cases) {
        JamArea area(kReal + "jam-hpt/testjam");
        JamBase base(&area.Echo);
        // Lab Sysop is found with id 3 here and with id 0 in the next test, with mark 12 both
        // times: the name decides, not the id.
        base.ReaderId = 3;
        base.ReaderName = c.name;
        base.LoadAll(1);
        base.ReadLastRead();
        EXPECT_EQ(base.LastReadNum, c.mark) << c.name;
    }
}

TEST(JamLastRead, WritingRewritesTheRecordOrAppendsOne) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-hpt/testjam");
    JamArea area(path);
    JamBase base(&area.Echo);
    base.ReaderId = 0;
    base.ReaderName = "Lab Sysop";
    base.LoadAll(1);
    base.ReadLastRead();
    EXPECT_EQ(base.GetLastRead(), ByNumber(base, 12));
    // Sets the mark in memory; the file is written by WriteLastRead.
    base.SetLastRead(ByNumber(base, 20));
    base.WriteLastRead();
    Bytes jlr = ReadFile(path + ".jlr");
    // A record is 16 bytes: name CRC, user id, last read, high read. Still two records means that
    // the first was rewritten in place. Offset 24 below is 16 + 8, the last-read field of the
    // second.
    ASSERT_EQ(jlr.size(), 32u);
    EXPECT_EQ(Get32(jlr, 0), 0xE8F7C46Au);
    EXPECT_EQ(Get32(jlr, 8), 20u);
    EXPECT_EQ(Get32(jlr, 12), 20u); // HighRead never below LastRead
    EXPECT_EQ(Get32(jlr, 24), 42u); // the other reader's record as it was

    // The same base object now writes for another name. No record has its CRC, so a third is
    // appended at 2 * 16 = 32 and the file grows to 48 bytes.
    base.ReaderName = "New Reader";
    base.SetLastRead(ByNumber(base, 7));
    base.WriteLastRead();
    jlr = ReadFile(path + ".jlr");
    ASSERT_EQ(jlr.size(), 48u);
    const uint32_t crc = jamread::Crc("New Reader");
    EXPECT_EQ(Get32(jlr, 32), crc);
    // The id field of a new record gets the CRC of the name as well, not the ReaderId of 0 set
    // above.
    EXPECT_EQ(Get32(jlr, 36), crc);
    EXPECT_EQ(Get32(jlr, 40), 7u);
    EXPECT_EQ(Get32(jlr, 44), 7u);
}

namespace {

// An echomail message with Cyrillic fields for `base`, not yet added to it. The caller keeps
// ownership: AddMessage is given a plain pointer, and tests use the message again afterwards.
std::unique_ptr<Message> EchoMessage(MessageBase& base) {
    auto m = base.NewMessage();
    m->FromName = U("Сергей Тестов");
    m->ToName = "All";
    m->Subject = U("Проверка JAM");
    m->Attr = kAttrLocal;
    m->DateWritten = EncodeDateTime(2024, 6, 1, 12, 30, 15);
    m->DateArrived = m->DateWritten;
    // The literal is split before CHRS because a hex escape takes in every hex digit that follows,
    // and C is one. INTL is there on purpose: it must not reach the stored echomail.
    m->Kludges = {"\x01MSGID: 2:5020/1.5 6a2b0001",
                  "\x01REPLY: 2:5020/1 6a1c0003",
                  "\x01PID: Runel",
                  "\x01INTL 2:5020/1 2:5020/1",
                  "\x01"
                  "CHRS: CP866 2",
                  "\x01TZUTC: 0300"};
    // Lines are joined with a carriage return, so the empty last element is what puts one after
    // the origin line. The stored text is expected to end that way and to read back to these same
    // five elements.
    m->Body = {U("Привет, All!"), "", "--- Runel", " * Origin: Test (2:5020/1.5)", ""};
    return m;
}

} // namespace

TEST(JamWrite, ANewMessageReadsBackFieldByFieldAndNothingElseChanges) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-hpt/testjam");
    const Bytes jhr0 = ReadFile(path + ".jhr"), jdt0 = ReadFile(path + ".jdt"),
                jdx0 = ReadFile(path + ".jdx");
    const jamread::Base b0 = jamread::ReadBase(jhr0);
    JamArea area(path);
    JamBase base(&area.Echo);
    base.LoadAll(1);
    auto msg = EchoMessage(base);
    base.AddMessage(msg.get());

    const Bytes jhr = ReadFile(path + ".jhr"), jdt = ReadFile(path + ".jdt"),
                jdx = ReadFile(path + ".jdx");
    // What was there is there unchanged, but for the counts of the base header.
    EXPECT_TRUE(std::equal(jhr0.begin() + 1024, jhr0.end(), jhr.begin() + 1024));
    EXPECT_TRUE(std::equal(jdt0.begin(), jdt0.end(), jdt.begin()));
    EXPECT_TRUE(std::equal(jdx0.begin(), jdx0.end(), jdx.begin()));
    // The modification counter and the message count lie in the first 24 bytes of the base header,
    // so this comparison starts behind them and they are checked by field below.
    EXPECT_TRUE(std::equal(jhr0.begin() + 24, jhr0.begin() + 1024, jhr.begin() + 24));
    const jamread::Base b = jamread::ReadBase(jhr);
    EXPECT_EQ(b.Signature, std::string("JAM\0", 4));
    EXPECT_EQ(b.ActiveMsgs, b0.ActiveMsgs + 1);
    EXPECT_EQ(b.ModCounter, b0.ModCounter + 1);
    EXPECT_EQ(b.BaseMsgNum, b0.BaseMsgNum);
    EXPECT_EQ(b.HighWater, b0.HighWater); // the tosser's export mark
    EXPECT_EQ(b.DateCreated, b0.DateCreated);

    // Slot 42 is message 43, its header appended at the old end.
    ASSERT_EQ(jdx.size(), jdx0.size() + 8);
    // A slot is 8 bytes, the CRC of the recipient's name and the offset of the header. Slots count
    // from the first message number, so 43 - 1 = 42.
    const auto [userCrc, offset] = jamread::ReadSlot(jdx, 42);
    // The recipient is "All", but the index holds the CRC of the name in lower case.
    EXPECT_EQ(userCrc, jamread::Crc("all"));
    EXPECT_EQ(offset, jhr0.size());
    const jamread::Header h = jamread::ReadHeader(jhr, offset);
    EXPECT_EQ(h.Signature, std::string("JAM\0", 4));
    EXPECT_EQ(h.Revision, 1);
    // The fixed part of a header is 76 bytes and the subfields follow directly. Ending exactly at
    // the end of the file shows that SubfieldLen is right and nothing was written behind it.
    EXPECT_EQ(offset + 76 + h.SubfieldLen, jhr.size());
    EXPECT_EQ(h.MsgNum, 43u);
    EXPECT_EQ(h.MsgIdCrc, jamread::Crc("2:5020/1.5 6a2b0001"));
    EXPECT_EQ(h.ReplyCrc, jamread::Crc("2:5020/1 6a1c0003"));
    EXPECT_EQ(h.ReplyTo, 0u);
    EXPECT_EQ(h.Attribute, 0x01000001u); // echo, local
    EXPECT_EQ(h.PasswordCrc, 0xFFFFFFFFu);
    // Midnight of that day is 1717200000, and 12:30:15 adds 43200 + 1800 + 15 = 45015. The 0300 of
    // the TZUTC kludge is not subtracted.
    EXPECT_EQ(h.DateWritten, 1717245015u); // 2024-06-01 12:30:15 as wall-clock seconds
    EXPECT_EQ(h.DateProcessed, 1717245015u);
    EXPECT_EQ(h.DateReceived, 0u);
    // Text is appended too: it starts where the old .jdt ended and runs to the new end.
    EXPECT_EQ(h.TxtOffset, jdt0.size());
    const std::string text(jdt.begin() + long(h.TxtOffset), jdt.end());
    EXPECT_EQ(h.TxtLen, text.size());
    EXPECT_EQ(text,
              EncodeText("Привет, All!", "CP866") + "\r\r--- Runel\r * Origin: Test (2:5020/1.5)\r");

    std::vector<std::pair<uint16_t, std::string>> subfields;
    for (const auto& s : h.Subfields) {
        EXPECT_EQ(s.HiId, 0);
        subfields.emplace_back(s.LoId, s.Data);
    }
    // The order counts, names and subject before the kludges. A kludge with a subfield of its own
    // is stored as the bare value, as with 4, 5, 7 and 2004. CHRS has none and goes into 2000 with
    // its name, though without the control byte. Header strings are in the charset of the message,
    // CP866.
    const std::vector<std::pair<uint16_t, std::string>> expected = {
        {2, EncodeText("Сергей Тестов", "CP866")},
        {3, "All"},
        {6, EncodeText("Проверка JAM", "CP866")},
        {4, "2:5020/1.5 6a2b0001"},
        {5, "2:5020/1 6a1c0003"},
        {7, "Runel"},
        {2000, "CHRS: CP866 2"},
        {2004, "0300"},
    };
    EXPECT_EQ(subfields, expected);

    // And Runel lists it as written, INTL gone with the addresses.
    ASSERT_EQ(base.Count(), 41);
    // The 40 old messages take positions 0 to 39, so the new one is at 40 without a rescan.
    Message* back = base.GetMessage(40);
    back->Load(2);
    EXPECT_EQ(back->Subject, U("Проверка JAM"));
    EXPECT_EQ(back->Kludges, StringList({"\x01MSGID: 2:5020/1.5 6a2b0001",
                                         "\x01REPLY: 2:5020/1 6a1c0003", "\x01PID: Runel",
                                         "\x01"
                                         "CHRS: CP866 2",
                                         "\x01TZUTC: 0300"}));
    EXPECT_EQ(back->Body, msg->Body);
    // The echo type bit stored with the message must not come back as an attribute.
    EXPECT_EQ(back->Attr, kAttrLocal);
}

TEST(JamWrite, NetmailCarriesItsAddressesInSubfields) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-hpt/netmail");
    JamArea area(path, kAreaNetmail);
    // Nothing is loaded before the message is added: appending has to work on a base that was only
    // opened.
    JamBase base(&area.Echo);
    auto m = base.NewMessage();
    m->FromName = "Lab Sysop";
    m->ToName = "Boss Sysop";
    m->Subject = "Hi";
    m->FromAddr = MakeAddr(2, 5020, 1, 5);
    m->ToAddr = MakeAddr(2, 5020, 1, 0);
    m->Attr = kAttrPrivate | kAttrLocal | kAttrKillSent;
    m->Kludges = {"\x01INTL 2:5020/1 2:5020/1",
                  "\x01"
                  "FMPT 5",
                  "\x01MSGID: 2:5020/1.5 1"};
    m->Body = {"Text"};
    base.AddMessage(m.get());
    const Bytes jhr = ReadFile(path + ".jhr");
    const Bytes jdx = ReadFile(path + ".jdx");
    // The fixture holds five messages, so the sixth has slot 5.
    const jamread::Header h = jamread::ReadHeader(jhr, jamread::ReadSlot(jdx, 5).second);
    EXPECT_EQ(h.Attribute, 0x02000025u); // net, kill-sent, private, local
    std::map<uint16_t, std::string> byId;
    for (const auto& s : h.Subfields)
        byId[s.LoId] = s.Data;
    // The sender's point, given by FMPT in the kludges, is part of this address. A point of 0 is
    // left out, as the recipient's address shows.
    EXPECT_EQ(byId[0], "2:5020/1.5");
    EXPECT_EQ(byId[1], "2:5020/1");
    // Asked with count because operator[] would create the entry it is looking for.
    EXPECT_EQ(byId.count(2000), 0u); // INTL and FMPT are not kept
    EXPECT_EQ(jamread::ReadSlot(jdx, 5).first, jamread::Crc("boss sysop"));
}

TEST(JamWrite, RefusalsWriteNothing) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-hpt/testjam");
    const auto before = Snapshot(dir.Path.string());
    JamArea area(path);
    JamBase base(&area.Echo);
    // Opened on the same area only to get a message object of the other base type, which
    // AddMessage has to refuse.
    SquishBase other(&area.Echo);
    auto foreign = other.NewMessage();
    EXPECT_THROW(base.AddMessage(foreign.get()), EConvertError);
    auto nul = base.NewMessage();
    // The length is given because a plain literal would end at the zero byte, and the body would
    // be just "a".
    nul->Body = {std::string("a\0b", 3)};
    EXPECT_THROW(base.AddMessage(nul.get()), EWriteError);
    // The tossers' lock held elsewhere: given up after the wait.
    const int fd = ::open((path + ".jhr").c_str(), O_RDWR);
    // The braces zero the whole struct; an open file description lock requires l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // This kind of lock belongs to the open file and not to the process, so it stands against the
    // base although both are in one process. An ordinary fcntl lock would not conflict with
    // another of the same process. Closing fd releases it.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    // Shortens the wait so that the refusal comes after a tenth of a second.
    base.LockWaitMs = 100;
    auto msg = EchoMessage(base);
    EXPECT_THROW(base.AddMessage(msg.get()), EFOpenError);
    ::close(fd);
    // A partial index slot: the base is damaged, nothing is appended to it.
    Bytes jdx = ReadFile(path + ".jdx");
    jdx.push_back(0);
    WriteFile(path + ".jdx", jdx);
    EXPECT_THROW(base.AddMessage(msg.get()), EReadError);
    // Takes the test's own damage back, so that the final snapshot shows only what the base did in
    // the refused calls.
    jdx.pop_back();
    WriteFile(path + ".jdx", jdx);
    EXPECT_EQ(Snapshot(dir.Path.string()), before);
}

TEST(JamDelete, MarksTheHeaderAndTheSlotAsSmapiDoes) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-crashmail/testjam");
    const Bytes jhr0 = ReadFile(path + ".jhr"), jdx0 = ReadFile(path + ".jdx");
    JamArea area(path);
    JamBase base(&area.Echo);
    base.LoadAll(1);
    // The test takes the object over: DeleteMessage is expected to drop it from the list without
    // destroying it, as it is passed in again at the end and then freed here.
    std::unique_ptr<Message> victim(ByNumber(base, 5));
    // Noted before the delete, because afterwards the slot no longer leads to the header.
    const uint32_t at = ByNumber(base, 5)->HdrOffset;
    base.DeleteMessage(victim.get());
    EXPECT_EQ(base.Count(), 39);
    EXPECT_EQ(ByNumber(base, 5), nullptr);
    const Bytes jhr = ReadFile(path + ".jhr"), jdx = ReadFile(path + ".jdx");
    const jamread::Header h = jamread::ReadHeader(jhr, at);
    // The deleted bit is added to what was there: echo type 0x01000000 and sent 0x10 stay.
    EXPECT_EQ(h.Attribute, 0x81000010u);
    EXPECT_EQ(h.TxtLen, 0u);
    // Message 5 is slot 4. The slot is blanked but keeps its place, since the number of each later
    // message follows from its position in the index.
    EXPECT_EQ(jamread::ReadSlot(jdx, 4), std::make_pair(0xFFFFFFFFu, 0xFFFFFFFFu));
    const jamread::Base b0 = jamread::ReadBase(jhr0), b = jamread::ReadBase(jhr);
    EXPECT_EQ(b.ActiveMsgs, b0.ActiveMsgs - 1);
    EXPECT_EQ(b.ModCounter, b0.ModCounter + 1);
    // Nothing else moved: only the attribute and the text length of that header.
    size_t differ = 0;
    for (size_t i = 1024; i < jhr.size(); ++i)
        differ += jhr[i] != jhr0[i];
    // Setting the deleted bit changes one byte of the attribute, and clearing the text length at
    // most four.
    EXPECT_LE(differ, 5u);
    for (size_t i = 0; i < jdx.size(); ++i) {
        if (i / 8 != 4) {
            ASSERT_EQ(jdx[i], jdx0[i]);
        }
    }
    // Deleting it again (an old object) changes nothing.
    const Bytes after = ReadFile(path + ".jhr");
    // The base has to notice that this message is already gone; otherwise the count would drop and
    // the counter rise a second time.
    base.DeleteMessage(victim.get());
    EXPECT_EQ(ReadFile(path + ".jhr"), after);
}

TEST(JamListing, ObjectsMadeOnDemandServeEveryOperation) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-crashmail/testjam");
    JamArea area(path);
    // A normally loaded base on the same files gives the values to compare with.
    JamBase full(&area.Echo);
    full.LoadAll(1);
    JamBase base(&area.Echo);
    // Set before the rescan, so that the list is built without message objects; GetMessage makes
    // them when asked.
    base.ForListing = true;
    base.Rescan();
    ASSERT_EQ(base.Count(), full.Count());
    // Unread state, the mark and the stored reply links come without any object made.
    base.LastReadNum = 5;
    int above = 0;
    for (int i = 0; i < full.Count(); ++i) {
        const bool unread = static_cast<JamMessage*>(full.GetMessage(i))->Number > 5;
        above += unread ? 1 : 0;
        EXPECT_EQ(base.IsUnread(i), unread) << i;
    }
    // Both states have to occur, or the comparison in the loop would prove little.
    ASSERT_GT(above, 0);
    ASSERT_LT(above, full.Count());
    EXPECT_EQ(base.UnreadCount(), above);
    for (int i = 0; i < base.Count(); ++i) {
        Message* m = base.GetMessage(i);
        Message* f = full.GetMessage(i);
        EXPECT_EQ(m->Subject, f->Subject) << i;
        EXPECT_EQ(m->MsgIdValue(), f->MsgIdValue()) << i;
        EXPECT_EQ(base.StoredReplyParent(i), full.StoredReplyParent(i)) << i;
        // Gives the object back once it is compared, so neither m nor a pointer to it may be used
        // after this. The operations below then start from released entries.
        base.ReleaseMessage(i);
    }
    // The object was released in the loop. Both ways of asking must arrive at one and the same new
    // object.
    EXPECT_EQ(base.GetLastRead(), ByNumber(base, 5));
    base.MarkAllRead();
    EXPECT_EQ(base.UnreadCount(), 0);
    std::unique_ptr<Message> victim(ByNumber(base, 5));
    base.DeleteMessage(victim.get());
    // `full` was not rescanned and still has the count from before the delete.
    EXPECT_EQ(base.Count(), full.Count() - 1);
    EXPECT_EQ(ByNumber(base, 5), nullptr);
    for (int i = 0; i < base.Count(); ++i)
        EXPECT_NE(static_cast<JamMessage*>(base.GetMessage(i))->Number, 5u) << i;
}

TEST(JamRescan, SeesWhatAnotherWriterDid) {
    TempDir dir;
    const std::string path = CopyReal(dir, "jam-hpt/testjam");
    // Files older than the moment: the base may trust their stamps.
    auto age = [&](int64_t seconds) {
        // Sets access and modification time of both files to the given second. An ASSERT failing
        // in here leaves only the lambda, not the test.
        for (const char* ext : {".jhr", ".jdx"}) {
            struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (path + ext).c_str(), t, 0), 0);
        }
    };
    age(1600000000);
    JamArea area(path);
    JamBase base(&area.Echo);
    base.LoadAll(1);
    Message* kept = base.GetMessage(0);
    base.Rescan();
    // With nothing changed the list must not be rebuilt: the same pointer shows that objects held
    // by callers stay valid. After the append below it has to hold as well.
    EXPECT_EQ(base.GetMessage(0), kept);

    // Another program appends a message.
    {
        JamArea otherArea(path);
        JamBase other(&otherArea.Echo);
        auto m = EchoMessage(other);
        other.AddMessage(m.get());
    }
    base.Rescan();
    EXPECT_EQ(base.Count(), 41);
    EXPECT_EQ(base.GetMessage(0), kept);

    // A maintenance tool marks a message deleted in place, leaving the counter and the
    // sizes: the file time tells.
    age(1600000000);
    // Lets the base take in the set-back time with the present content, so the next rescan has
    // only the later time to go by.
    base.Rescan();
    Bytes jhr = ReadFile(path + ".jhr");
    const uint32_t at = ByNumber(base, 10)->HdrOffset;
    // The attribute is at byte 52 of the message header and the top bit means deleted. The index
    // slot is left alone, so the header itself must be read again to see it.
    Put32(jhr, at + 52, Get32(jhr, at + 52) | 0x80000000u);
    WriteFile(path + ".jhr", jhr);
    age(1600000100);
    base.Rescan();
    EXPECT_EQ(base.Count(), 40);
    EXPECT_EQ(ByNumber(base, 10), nullptr);
}

TEST(JamCreate, MakesAnEmptyBaseThatTakesMessages) {
    TempDir dir;
    JamArea area(dir.File("newarea"));
    // True means that the base was made, false that it was there already and left alone.
    EXPECT_TRUE(MakeBaseIfMissing(area.Echo));
    EXPECT_FALSE(MakeBaseIfMissing(area.Echo));
    const Bytes jhr = ReadFile(dir.File("newarea.jhr"));
    // An empty base is just the 1024-byte base header, which is why the first message header is
    // found at offset 1024 at the end.
    ASSERT_EQ(jhr.size(), 1024u);
    const jamread::Base b = jamread::ReadBase(jhr);
    EXPECT_EQ(b.Signature, std::string("JAM\0", 4));
    EXPECT_EQ(b.BaseMsgNum, 1u);
    EXPECT_EQ(b.PasswordCrc, 0xFFFFFFFFu);
    EXPECT_EQ(b.ActiveMsgs, 0u);
    EXPECT_TRUE(fs::exists(dir.File("newarea.jdt")));
    EXPECT_TRUE(fs::exists(dir.File("newarea.jdx")));
    EXPECT_FALSE(fs::exists(dir.File("newarea.jlr")));
    // Creating directly refuses an existing base instead of emptying it.
    EXPECT_THROW(CreateJamBase(dir.File("newarea.jhr")), EFCreateError);

    // The area's BaseType decides the class. The test does not delete the pointer it gets.
    MessageBase* base = GetBase(area.Echo);
    ASSERT_NE(dynamic_cast<JamBase*>(base), nullptr);
    base->LoadAll(1);
    EXPECT_EQ(base->Count(), 0);
    // With no messages there is nothing to point at, so null is the answer callers must expect.
    EXPECT_EQ(base->GetLastRead(), nullptr);
    auto m = EchoMessage(*base);
    base->AddMessage(m.get());
    EXPECT_EQ(base->Count(), 1);
    EXPECT_EQ(static_cast<JamMessage*>(base->GetMessage(0))->Number, 1u);
    EXPECT_EQ(jamread::ReadSlot(ReadFile(dir.File("newarea.jdx")), 0).second, 1024u);
}
