/*
 * Checks SquishBase from both ends: what it writes is compared with the bytes of the data, index
 * and last-read files, and what it reads with a real base or with frames built by hand.
 * ThreeMessageBase stores three messages and keeps copies of both files, so a test can change
 * something and look at known frame offsets; OneFrameBase writes raw bytes and lets the base
 * decode them. Other programs are played by a second SquishBase, patched files or a forked child
 * holding a lock. A base works on a pointer to the fixture's Area, so the fixture is declared
 * first.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpecialFiles.h"
#include "SquishTestUtil.h"
#include "model/NameHash.h"
#include "bases/SquishBase.h"
#include "model/Charset.h"
#include "config/Config.h"
#include "model/Errors.h"
#include "model/FtnDates.h"
#include "model/TextUtils.h"

using namespace sqtest;

namespace {

/// The text of a message field, already UTF-8 in memory.
std::string U8(const std::string& text) {
    return text;
}

/// How often `needle` stands in `text`.
size_t CountOf(const std::string& text, const std::string& needle) {
    // The search goes on one byte after each hit, so overlapping ones count too: "aa" stands twice
    // in "aaa". For a single UTF-8 letter this makes no difference.
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

/// The machine's offset from UTC now, in minutes east.
int CurrentUtcOffsetMinutes() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC, so 10800 gives 180. tzset() comes first because
    // localtime_r need not read TZ again by itself.
    return int(local.tm_gmtoff / 60);
}

// Gives a message with fixed names, addresses and dates, so that two calls differ only in what the
// caller passes. The cast relies on SquishBase making its own message class; release() and the
// second unique_ptr carry the ownership over.
std::unique_ptr<SquishMessage> MakeMessage(SquishBase& base, const std::string& to,
                                           const std::string& subject, StringList body,
                                           StringList kludges = {}) {
    std::unique_ptr<Message> m = base.NewMessage();
    auto* sq = static_cast<SquishMessage*>(m.release());
    std::unique_ptr<SquishMessage> msg(sq);
    msg->FromName = "Ivan Petrov";
    msg->ToName = to;
    msg->Subject = subject;
    msg->FromAddr = MakeAddr(2, 5020, 1, 5);
    msg->ToAddr = MakeAddr(2, 5030, 2, 0);
    msg->Attr = kAttrLocal;
    msg->DateWritten = EncodeDateTime(2012, 4, 19, 19, 51, 2);
    msg->DateArrived = EncodeDateTime(2012, 4, 19, 22, 2, 10);
    msg->Kludges = std::move(kludges);
    msg->Body = std::move(body);
    return msg;
}

// Catches the warnings of one test.
struct WarningCatcher {
    // The handler is shared by the whole program and keeps this, so a catcher must stay where it
    // was built and only one can be active at a time. Its destructor sets no handler at all rather
    // than the one before it.
    WarningCatcher() {
        SetBaseWarningHandler([this](const std::string& t) { Texts.push_back(t); });
    }
    ~WarningCatcher() { SetBaseWarningHandler(nullptr); }
    std::vector<std::string> Texts;
};

// A base of three messages "one", "two", "three" written through SquishBase.
struct ThreeMessageBase {
    // Dir is declared before Area_ because Area_ is built from it, and so the directory is also
    // removed last. The messages get UMSGIDs 1, 2 and 3 in this order.
    ThreeMessageBase() : Area_(Dir, "area.sqd") {
        SquishBase base(&Area_.Echo);
        base.LockWaitMs = 0;
        for (const char* s : {"one", "two", "three"}) {
            auto m = MakeMessage(base, "Sysop", s, {std::string("Text of ") + s, "--- x"},
                                 {"\x01MSGID: 2:5020/1.5 0000000" + std::string(1, s[0])});
            base.AddMessage(m.get());
        }
        Data = ReadFile(Area_.Echo.Path);
        Index = ReadFile(SquishCompanionName(Area_.Echo.Path, 'i'));
    }
    Area& Echo() { return Area_.Echo; }
    std::string DataPath() { return Area_.Echo.Path; }
    std::string IndexPath() { return SquishCompanionName(Area_.Echo.Path, 'i'); }
    // Reads the saved copy of the index, so the offset stays that of the original message i after
    // a test has changed the file. An entry is 12 bytes, frame offset first: i = 2 reads at byte
    // 24.
    uint32_t FrameOffset(int i) { return Get32(Index, size_t(i) * 12); }

    TempDir Dir;
    SquishArea Area_;
    Bytes Data;
    Bytes Index;
};

} // namespace

// ---- real base written by hpt -------------------------------------------------------------

class SquishRealBase : public ::testing::Test {
protected:
    // Works on copies, so that no test can change the shared test data. The three files are the
    // data, the index and the last-read marks.
    void SetUp() override {
        const std::filesystem::path src =
            std::filesystem::path(RUNEL_TESTDATA_DIR) / "real/bases/squish";
        for (const char* ext : {".sqd", ".sqi", ".sql"})
            std::filesystem::copy_file(src / (std::string("ru.linux.chainik") + ext),
                                       Dir.Path / (std::string("ru.linux.chainik") + ext));
        Echo.Name = "RU.LINUX.CHAINIK";
        Echo.Path = Dir.File("ru.linux.chainik.sqd");
        Echo.AreaType = kAreaEchomail;
        Echo.BaseType = kBaseSquish;
    }
    TempDir Dir;
    Area Echo;
};

TEST_F(SquishRealBase, ListsEveryMessageAndReadsEveryText) {
    WarningCatcher warnings;
    const Bytes before = ReadFile(Echo.Path);
    SquishBase base(&Echo);
    base.LoadAll(1);
    ASSERT_EQ(base.Count(), 1834);
    EXPECT_EQ(base.Header.NumMsg, 1834u);
    EXPECT_EQ(base.IndexBuffer.size(), 1834u);
    for (int i = 0; i < base.Count(); ++i) {
        Message* m = base.GetMessage(i);
        ASSERT_EQ(m->LoadLevel, 1) << i;
        m->Load(2);
        ASSERT_EQ(m->LoadLevel, 2) << i;
        ASSERT_FALSE(m->Kludges.empty()) << i;
        for (const std::string& k : m->Kludges) {
            ASSERT_EQ(k[0], '\x01') << i;
            // A kludge glued to the first text line would carry the greeting.
            ASSERT_EQ(k.find('\r'), std::string::npos) << i;
        }
        ASSERT_FALSE(m->GetKludge("MSGID:").empty()) << i;
        ASSERT_FALSE(m->Body.empty()) << i;
        ASSERT_FALSE(m->Tail.empty()) << i;
        ASSERT_NE(m->FromAddr.zone, 0) << i;
    }
    EXPECT_TRUE(warnings.Texts.empty());
    EXPECT_EQ(ReadFile(Echo.Path), before);
}

TEST_F(SquishRealBase, FirstMessageMatchesItsBytes) {
    SquishBase base(&Echo);
    base.LoadAll(1);
    auto* m = static_cast<SquishMessage*>(base.GetMessage(0));
    EXPECT_EQ(m->FrameOffset, 0x100u);
    EXPECT_EQ(m->FromName, "Denis Chernayev");
    EXPECT_EQ(m->ToName, "Kostya Pakhomov");
    EXPECT_EQ(U8(m->Subject), "Видео о Линуксе");
    EXPECT_EQ(m->FromAddr, MakeAddr(2, 5030, 830, 57));
    // Until the text is loaded the addresses are those of the message header. Load(2) replaces
    // them from the control lines: the recipient becomes 2:4625/46 from REPLY, and the sender
    // gains the domain given in MSGID.
    EXPECT_EQ(m->ToAddr, MakeAddr(2, 5020, 9696, 0));
    m->Load(2);
    EXPECT_EQ(m->DateWritten, EncodeDateTime(2012, 4, 19, 19, 51, 2));
    EXPECT_EQ(m->DateArrived, EncodeDateTime(2012, 4, 19, 22, 2, 10));
    EXPECT_EQ(m->Attr, 0);
    // The bit 0x00020000 has no counterpart in Attr, which is why Attr is 0 while the raw field,
    // kept for writing back, is not.
    EXPECT_EQ(m->XmsgHeader.Attr, 0x00020000u);
    const StringList kludges = {"\x01REPLY: 2:4625/46 4f8dc814",
                                "\x01MSGID: 2:5030/830.57@fidonet 4f903477",
                                "\x01"
                                "CHRS: CP866 2",
                                "\x01TID: hpt/w32-mvcdll 1.4.0-sta 16-02-06"};
    EXPECT_EQ(m->Kludges, kludges);
    // The tear line and the origin line count as body; the SEEN-BY and PATH lines after them go to
    // Tail.
    ASSERT_EQ(m->Body.size(), 13u);
    EXPECT_EQ(m->Body[0], "Hi, Kostya!");
    EXPECT_EQ(m->Body[1], "");
    EXPECT_EQ(U8(m->Body[2]), "17 Апр 12 22:42, Kostya Pakhomov -> Rinat H. Sadretdinow:");
    EXPECT_EQ(m->Body[11], "--- GoldED+/W32-MINGW 1.1.5-b20060515");
    EXPECT_EQ(m->Body[12].rfind(" * Origin:", 0), 0u);
    ASSERT_EQ(m->Tail.size(), 9u);
    EXPECT_EQ(m->Tail[7], "SEEN-BY: 6070/109 6090/1");
    EXPECT_EQ(m->Tail[8], "\x01PATH: 5030/830 5020/1042 4441 12000");
    // Decoded: the sender from MSGID (with its domain), the recipient from REPLY.
    EXPECT_EQ(m->FromAddr, MakeAddr(2, 5030, 830, 57, "fidonet"));
    EXPECT_EQ(m->ToAddr, MakeAddr(2, 4625, 46, 0));
}

TEST_F(SquishRealBase, MiddleAndLastMessagesMatchTheirBytes) {
    SquishBase base(&Echo);
    base.LoadAll(1);
    auto* mid = static_cast<SquishMessage*>(base.GetMessage(916));
    EXPECT_EQ(mid->FrameOffset, 0x1a499fu);
    EXPECT_EQ(mid->FromName, "Sergey Kaluzhskiy");
    EXPECT_EQ(U8(mid->Subject), "Re: дохнет винт?");
    mid->Load(2);
    EXPECT_EQ(mid->DateWritten, EncodeDateTime(2012, 11, 4, 13, 35, 32));
    ASSERT_EQ(mid->Kludges.size(), 6u);
    EXPECT_EQ(mid->Kludges[5], "\x01PID: GED-NSFW32 1.1.5-20090710");
    EXPECT_EQ(U8(mid->Body[0]), "Здpавствуй, Alexander!");
    EXPECT_EQ(mid->FromAddr, MakeAddr(2, 5055, 182, 1));
    EXPECT_EQ(mid->ToAddr, MakeAddr(2, 5025, 3, 167));
    EXPECT_EQ(mid->Tail.back(), "\x01PATH: 5055/182 5020/849 848 12000");

    auto* last = static_cast<SquishMessage*>(base.GetMessage(1833));
    EXPECT_EQ(last->FrameOffset, 0x34527bu);
    EXPECT_EQ(last->ToName, "All");
    EXPECT_EQ(U8(last->Subject), "Помогите разобраться с amavis");
    last->Load(2);
    EXPECT_EQ(last->DateWritten, EncodeDateTime(2014, 5, 7, 11, 47, 42));
    EXPECT_EQ(last->Kludges.back(), "\x01"
                                    "CHRS: CP866 2");
    EXPECT_EQ(U8(last->Body[0]), "Привет, All!");
    // No REPLY and not local: the recipient cannot be decoded.
    EXPECT_EQ(last->FromAddr, MakeAddr(2, 5064, 56, 0));
    EXPECT_EQ(last->ToAddr.zone, UnknownZone);
    EXPECT_EQ(last->Tail.size(), 8u);
}

TEST_F(SquishRealBase, LastReadFileGivesTheStoredMark) {
    SquishBase base(&Echo);
    base.ReaderId = 0;
    base.LoadAll(1);
    base.ReadLastRead();
    // Reader 0 owns the first 4 bytes of the last-read file. The mark is a UMSGID and not a
    // position: 965 here belongs to the message at index 964.
    EXPECT_EQ(base.LastReadUid, 965);
    Message* m = base.GetLastRead();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(base.IndexOf(m), 964);
}

TEST_F(SquishRealBase, EveryCapitalEnOfTheTextsIsReadBack) {
    // 0x8D is the capital EN of code page 866 (0xCD in code page 1251): every one stored in a
    // text must come back. Counted in the bytes the reader takes: the control information
    // and the text, each up to its NUL.
    const Bytes data = ReadFile(Echo.Path);
    SquishBase base(&Echo);
    base.LoadAll(1);
    ASSERT_GT(base.Count(), 0);
    size_t storedEn = 0;
    for (int i = 0; i < base.Count(); ++i) {
        auto* m = static_cast<SquishMessage*>(base.GetMessage(i));
        m->Load(2);
        ASSERT_EQ(m->LoadLevel, 2) << i;
        const size_t frame = m->FrameOffset;
        // 28 bytes of frame header and 238 of message header come before the control information,
        // so it starts 266 bytes into the frame. The length at frame + 16 counts from the end of
        // the frame header and includes the 238.
        const size_t start = frame + 28 + 238;
        const size_t end = frame + 28 + Get32(data, frame + 16);
        const size_t control = Get32(data, frame + 20);
        ASSERT_LE(start + control, end);
        const auto upToNul = [&](size_t from, size_t to) {
            const std::string bytes(data.begin() + long(from), data.begin() + long(to));
            return bytes.substr(0, bytes.find('\0'));
        };
        const std::string stored = upToNul(start, start + control) + upToNul(start + control, end);
        storedEn += size_t(std::count(stored.begin(), stored.end(), '\x8d'));
        const std::string text = DecodeText(stored, "CP866");
        size_t read = 0;
        for (const StringList* lines : {&m->Kludges, &m->Body, &m->Tail})
            for (const std::string& line : *lines)
                read += CountOf(line, "\u041D");
        // The expected number comes from decoding the stored bytes in one piece, so a letter lost
        // in splitting the text into lines shows up at the message that lost it.
        ASSERT_EQ(read, CountOf(text, "\u041D")) << i;
    }
    EXPECT_GT(storedEn, 0u);
}

// ---- names, attributes --------------------------------------------------------------------

TEST(SquishNames, CompanionFilesFollowTheCaseOfTheExtension) {
    // Only the last letter changes, and in each example it takes the case of the D it replaces;
    // the case of the directory plays no part.
    EXPECT_EQ(SquishCompanionName("/b/AREA.SQD", 'i'), "/b/AREA.SQI");
    EXPECT_EQ(SquishCompanionName("/b/AREA.SQD", 'l'), "/b/AREA.SQL");
    EXPECT_EQ(SquishCompanionName("/B/area.sqd", 'i'), "/B/area.sqi");
    EXPECT_EQ(SquishCompanionName("/B/Area.Sqd", 'l'), "/B/Area.Sql");
}

TEST(SquishAttributes, StoredBitsMapBothWays) {
    const struct {
        uint32_t stored;
        uint16_t attr;
    } cases[] = {
        {0x0001, kAttrPrivate},   {0x0002, kAttrCrash},        {0x0004, kAttrReceived},
        {0x0008, kAttrSent},      {0x0010, kAttrFileAttached}, {0x0020, kAttrInTransit},
        {0x0040, kAttrOrphan},    {0x0080, kAttrKillSent},     {0x0100, kAttrLocal},
        {0x0200, kAttrHold},      {0x0800, kAttrFileRequest},  {0x1000, kAttrReceiptReq},
        {0x2000, kAttrIsReceipt}, {0x4000, kAttrAuditReq},     {0x8000, kAttrFileUpdateReq},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SqAttrToAttr(c.stored), c.attr) << std::hex << c.stored;
        // The second argument is the field as stored before; 0 shows what Attr alone produces.
        EXPECT_EQ(AttrToSqAttr(c.attr, 0), c.stored) << std::hex << c.stored;
    }
    // Bit 0x10000 reads as sent but is not written from Attr: AttrToSqAttr sets 0x0008 for that.
    EXPECT_EQ(SqAttrToAttr(0x10000), kAttrSent);
    EXPECT_EQ(SqAttrToAttr(0x0400), 0);
    // Bits Runel does not own survive a write; its own low bits come from Attr alone.
    EXPECT_EQ(AttrToSqAttr(kAttrLocal, 0x40030409u), 0x40030500u);
    EXPECT_EQ(AttrToSqAttr(0, 0x000100FFu), 0x00010000u);
}

// ---- storing ------------------------------------------------------------------------------

TEST(SquishStore, FirstMessageOfAnEmptyBase) {
    TempDir dir;
    SquishArea area(dir, "area.sqd");
    const std::string echoLog = dir.File("echotoss.log");
    SquishBase base(&area.Echo);
    base.EchoScanLog = &echoLog;
    auto msg = MakeMessage(base, "Sysop", "Hello", {"Line one", "", "--- x", "", " "});
    base.AddMessage(msg.get());

    const Bytes d = ReadFile(area.Echo.Path);
    const Bytes idx = ReadFile(SquishCompanionName(area.Echo.Path, 'i'));
    // Header(238) + NUL (no kludges) + "Line one\r\r--- x\r" + NUL; trailing blanks dropped.
    const uint32_t s = 238 + 1 + 16 + 1;
    // "Line one\r" is 9 bytes, the empty line's CR 1 and "--- x\r" 6, hence 16. s comes to 256 and
    // the file to 256 + 28 + 256 = 540 bytes.
    ASSERT_EQ(d.size(), 256 + 28 + s);
    EXPECT_EQ(Get32(d, 4), 1u);         // messages
    EXPECT_EQ(Get32(d, 8), 1u);         // highest number equals the count
    EXPECT_EQ(Get32(d, 20), 2u);        // next UMSGID
    EXPECT_EQ(Get32(d, 104), 256u);     // first frame
    EXPECT_EQ(Get32(d, 108), 256u);     // last frame
    EXPECT_EQ(Get32(d, 120), d.size()); // end of file
    EXPECT_EQ(Get32(d, 256), kSqFrameId);
    EXPECT_EQ(Get32(d, 256 + 12), s);  // frame length
    EXPECT_EQ(Get32(d, 256 + 16), s);  // message length
    EXPECT_EQ(Get32(d, 256 + 20), 1u); // control information: the NUL alone
    EXPECT_EQ(Get16(d, 256 + 24), kSqFrameMessage);
    // Exported by the tosser: local set, sent and locked clear, UMSGID field valid.
    const uint32_t attr = Get32(d, 284);
    EXPECT_EQ(attr & 0x0100u, 0x0100u);
    EXPECT_EQ(attr & (0x0008u | kSqAttrLocked), 0u);
    EXPECT_EQ(attr & kSqAttrUmsgidValid, kSqAttrUmsgidValid);
    // The message header starts at 256 + 28 = 284; 214 bytes into it the message carries its own
    // UMSGID, the same number as in the index entry.
    EXPECT_EQ(Get32(d, 284 + 214), 1u);
    // Read as signed, since zones west of UTC store a negative number of minutes.
    EXPECT_EQ(int16_t(Get16(d, 284 + 172)), CurrentUtcOffsetMinutes());
    ASSERT_EQ(idx.size(), 12u);
    EXPECT_EQ(Get32(idx, 0), 256u);
    EXPECT_EQ(Get32(idx, 4), 1u);
    EXPECT_EQ(Get32(idx, 8), SquishHash("Sysop"));
    EXPECT_EQ(ReadFile(dir.File("echotoss.log")),
              Bytes({'T', 'E', 'S', 'T', '.', 'A', 'R', 'E', 'A', '\r', '\n'}));
    // The caller keeps its object; the stored message is listed as a new one.
    ASSERT_EQ(base.Count(), 1);
    EXPECT_NE(base.GetMessage(0), msg.get());
}

TEST(SquishStore, WrittenMessageReadsBackTheSame) {
    TempDir dir;
    SquishArea area(dir, "AREA.SQD");
    SquishBase base(&area.Echo);
    auto msg = MakeMessage(base, "Сысоп", "Тема",
                           {"Всем!", "", "--- Runel", " * Origin: x (2:5020/1.5)"},
                           {"\x01MSGID: 2:5020/1.5 12345678", "\x01REPLY: 2:5030/2 87654321"});
    msg->Tail = {"SEEN-BY: 5020/1", "\x01PATH: 5020/1"};
    msg->Attr = kAttrLocal | kAttrPrivate | kAttrKillSent;
    base.AddMessage(msg.get());
    EXPECT_TRUE(std::filesystem::exists(dir.File("AREA.SQI")));

    SquishBase again(&area.Echo);
    again.LoadAll(1);
    ASSERT_EQ(again.Count(), 1);
    auto* m = static_cast<SquishMessage*>(again.GetMessage(0));
    m->Load(2);
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_EQ(m->ToName, msg->ToName);
    EXPECT_EQ(m->Subject, msg->Subject);
    EXPECT_EQ(m->FromName, msg->FromName);
    EXPECT_EQ(m->Kludges, msg->Kludges);
    EXPECT_EQ(m->Body, msg->Body);
    EXPECT_EQ(m->Tail, msg->Tail);
    EXPECT_EQ(m->Attr, msg->Attr);
    EXPECT_EQ(m->DateWritten, msg->DateWritten);
    EXPECT_EQ(m->DateArrived, msg->DateArrived);
    EXPECT_EQ(m->FromAddr, MakeAddr(2, 5020, 1, 5));
    EXPECT_EQ(m->ToAddr, MakeAddr(2, 5030, 2, 0));
    // Kludges stand one after another with no separator, as each begins with 0x01, and one NUL
    // closes them: 27 + 25 + 1 = 53 bytes.
    EXPECT_EQ(m->ControlLength, msg->Kludges[0].size() + msg->Kludges[1].size() + 1);
}

TEST(SquishStore, UtcOffsetIsTheMachinesCurrentOne) {
    // A POSIX zone string gives the offset west of UTC: "UTC-3" is three hours east.
    const struct {
        const char* zone;
        int minutesEast;
    } cases[] = {{"UTC-3", 180}, {"UTC0", 0}, {"UTC+5", -300}, {"IST-5:30", 330}};
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards saved is only
    // tested for null.
    const std::string savedZone = saved ? saved : "";
    for (const auto& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        TempDir dir;
        SquishArea area(dir, "area.sqd");
        SquishBase base(&area.Echo);
        auto msg = MakeMessage(base, "All", "s", {"t"});
        base.AddMessage(msg.get());
        // EXPECT and not ASSERT: an early return would leave the changed zone to the tests that
        // follow.
        EXPECT_EQ(int16_t(Get16(ReadFile(area.Echo.Path), 284 + 172)), c.minutesEast) << c.zone;
    }
    // A variable that was not set is removed and not set to an empty string, which would be a
    // different state.
    if (saved)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(SquishStore, TextWithANulByteIsRefusedAndNothingIsWritten) {
    using namespace std::string_literals;
    ThreeMessageBase b;
    const std::string echoLog = b.Dir.File("echotoss.log");
    SquishBase base(&b.Echo());
    base.EchoScanLog = &echoLog;
    // The s suffix keeps the bytes after the NUL in the string. On disk a NUL ends the text, so
    // "after" would be lost on reading; the store has to refuse before it touches a file.
    auto msg = MakeMessage(base, "All", "s", {"before\0after"s});
    try {
        base.AddMessage(msg.get());
        ADD_FAILURE() << "stored";
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("NUL byte"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(b.DataPath()), b.Data);
    EXPECT_EQ(ReadFile(b.IndexPath()), b.Index);
    EXPECT_FALSE(std::filesystem::exists(b.Dir.File("echotoss.log")));
}

TEST(SquishStore, KeepsTheStoredBitsRunelDoesNotOwn) {
    TempDir dir;
    SquishArea area(dir, "area.sqd");
    SquishBase base(&area.Echo);
    auto msg = MakeMessage(base, "All", "s", {"t"});
    // These three bits have no counterpart in Attr and must come through. The store adds the flag
    // for a valid UMSGID, and 0x0100 comes from the kAttrLocal that MakeMessage sets.
    msg->XmsgHeader.Attr = kSqAttrScanned | 0x0400u | 0x00800000u;
    base.AddMessage(msg.get());
    const Bytes d = ReadFile(area.Echo.Path);
    EXPECT_EQ(Get32(d, 284), kSqAttrScanned | kSqAttrUmsgidValid | 0x0400u | 0x00800000u | 0x0100u);
}

TEST(SquishStore, AttributesAreStoredAsGivenInEveryAreaType) {
    for (uint8_t type : {kAreaEchomail, kAreaNetmail, kAreaLocal}) {
        TempDir dir;
        SquishArea area(dir, "area.sqd");
        area.Echo.AreaType = type;
        SquishBase base(&area.Echo);
        auto msg = MakeMessage(base, "All", "s", {"t"});
        msg->Attr = kAttrSent | kAttrPrivate; // a copy of a sent message, not local
        base.AddMessage(msg.get());
        const uint32_t stored = Get32(ReadFile(area.Echo.Path), 284);
        // 0x0008 stands for sent and 0x0001 for private. The mask covers the local bit 0x0100 too,
        // so the check also shows that the base does not add it by itself.
        EXPECT_EQ(stored & 0xFFFFu, 0x0009u) << "area type " << int(type);
    }
}

TEST(SquishStore, DeleteThenAddReusesTheFreedFrame) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // DeleteMessage takes the object out of the list without destroying it, so the test owns it
    // from here and may still pass it to IndexOf afterwards.
    std::unique_ptr<Message> two(base.GetMessage(1));
    base.DeleteMessage(two.get());
    EXPECT_EQ(base.IndexOf(two.get()), -1);
    ASSERT_EQ(base.Count(), 2);
    Bytes d = ReadFile(b.DataPath());
    const uint32_t freed = b.FrameOffset(1);
    EXPECT_EQ(Get32(d, 4), 2u);
    EXPECT_EQ(Get32(d, 8), 2u);
    // 112 and 116 are the first and last frame of the free chain; with one free frame both are the
    // same.
    EXPECT_EQ(Get32(d, 112), freed);
    EXPECT_EQ(Get32(d, 116), freed);
    EXPECT_EQ(Get16(d, freed + 24), kSqFrameFree);
    // In a frame header + 4 holds the next frame and + 8 the previous one, so both neighbours of
    // the deleted frame have to be changed.
    EXPECT_EQ(Get32(d, b.FrameOffset(0) + 4), b.FrameOffset(2)); // unlinked
    EXPECT_EQ(Get32(d, b.FrameOffset(2) + 8), b.FrameOffset(0));
    Bytes idx = ReadFile(b.IndexPath());
    ASSERT_EQ(idx.size(), 24u);
    EXPECT_EQ(Get32(idx, 12), b.FrameOffset(2));

    const size_t sizeBefore = d.size();
    // "Text of 2" is two bytes shorter than "Text of two" and the kludge is as long as before, so
    // the message fits the freed frame and the file does not grow.
    auto small = MakeMessage(base, "Sysop", "two", {"Text of 2", "--- x"},
                             {"\x01MSGID: 2:5020/1.5 00000009"});
    base.AddMessage(small.get());
    d = ReadFile(b.DataPath());
    EXPECT_EQ(d.size(), sizeBefore);
    EXPECT_EQ(Get32(d, 112), 0u);
    EXPECT_EQ(Get32(d, 116), 0u);
    EXPECT_EQ(Get32(d, 108), freed); // now the last frame of the chain
    EXPECT_EQ(Get16(d, freed + 24), kSqFrameMessage);
    idx = ReadFile(b.IndexPath());
    ASSERT_EQ(idx.size(), 36u);
    // The frame lies in the middle of the file, but the message is the newest: its entry goes to
    // the end of the index with UMSGID 4, and the number 2 is not used again.
    EXPECT_EQ(Get32(idx, 24), freed);
    EXPECT_EQ(Get32(idx, 28), 4u);
    ASSERT_EQ(base.Count(), 3);
    base.GetMessage(2)->Load(2);
    EXPECT_EQ(base.GetMessage(2)->Body[0], "Text of 2");
}

TEST(SquishListing, ObjectsMadeOnDemandServeEveryOperation) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.ForListing = true;
    base.Rescan();
    ASSERT_EQ(base.Count(), 3);
    // The mark and the unread state come from the index, before any object is made.
    base.LastReadUid = 1;
    EXPECT_FALSE(base.IsUnread(0));
    EXPECT_TRUE(base.IsUnread(2));
    EXPECT_EQ(base.UnreadCount(), 2);
    EXPECT_EQ(base.GetLastRead()->Subject, "one");
    std::unique_ptr<Message> two(base.GetMessage(1));
    base.DeleteMessage(two.get());
    ASSERT_EQ(base.Count(), 2);
    EXPECT_EQ(base.GetMessage(1)->Subject, "three");
    // Gives back the object of slot 1 alone; the message stays listed, and the next GetMessage has
    // to make it again from the file.
    base.ReleaseMessage(1);
    EXPECT_EQ(base.GetMessage(1)->Subject, "three");
    auto four = MakeMessage(base, "Sysop", "four", {"Text of 4", "--- x"},
                            {"\x01MSGID: 2:5020/1.5 00000009"});
    base.AddMessage(four.get());
    ASSERT_EQ(base.Count(), 3);
    EXPECT_EQ(base.IndexOf(four.get()), -1) << "the caller keeps the object it stored";
    Message* last = base.GetMessage(2);
    last->Load(2);
    EXPECT_EQ(last->Subject, "four");
    EXPECT_EQ(last->Body.at(0), "Text of 4");
    EXPECT_EQ(base.IndexOf(last), 2);
}

TEST(SquishStore, LargerMessageIsAppendedWhenNoFreeFrameFits) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    std::unique_ptr<Message> two(base.GetMessage(1));
    base.DeleteMessage(two.get());
    const size_t before = ReadFile(b.DataPath()).size();
    // 500 characters are more than the freed frame of "two" can hold.
    auto big = MakeMessage(base, "Sysop", "big", {std::string(500, 'x')});
    base.AddMessage(big.get());
    const Bytes d = ReadFile(b.DataPath());
    EXPECT_GT(d.size(), before);
    EXPECT_EQ(Get32(d, 108), before);           // appended at the old end
    EXPECT_EQ(Get32(d, 112), b.FrameOffset(1)); // free chain untouched
    EXPECT_EQ(Get32(d, 120), d.size());
}

TEST(SquishStore, DeletingTheOnlyMessageEmptiesChainAndIndex) {
    TempDir dir;
    SquishArea area(dir, "area.sqd");
    SquishBase base(&area.Echo);
    auto msg = MakeMessage(base, "All", "s", {"t"});
    base.AddMessage(msg.get());
    std::unique_ptr<Message> stored(base.GetMessage(0));
    base.DeleteMessage(stored.get());
    const Bytes d = ReadFile(area.Echo.Path);
    EXPECT_EQ(Get32(d, 104), 0u);
    EXPECT_EQ(Get32(d, 108), 0u);
    EXPECT_EQ(Get32(d, 112), 256u);
    EXPECT_EQ(Get32(d, 116), 256u);
    EXPECT_EQ(Get32(d, 4), 0u);
    EXPECT_EQ(Get32(d, 20), 2u); // UMSGIDs are never reused
    EXPECT_TRUE(ReadFile(SquishCompanionName(area.Echo.Path, 'i')).empty());
    EXPECT_EQ(base.Count(), 0);
}

TEST(SquishStore, IndexStaysSortedAndCountsAgree) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // A header whose next UMSGID lags behind the index must not create a duplicate.
    Bytes d = ReadFile(b.DataPath());
    // The index already holds UMSGID 3, so a next UMSGID of 2 taken from the header as it stands
    // would repeat the number of the second message.
    Put32(d, 20, 2);
    WriteFile(b.DataPath(), d);
    // Each round removes the oldest message and adds one, so the count stays at 3, while each new
    // UMSGID has to be above the last in the index.
    for (int round = 0; round < 4; ++round) {
        std::unique_ptr<Message> first(base.GetMessage(0));
        base.DeleteMessage(first.get());
        auto m = MakeMessage(base, "All", "r" + std::to_string(round), {"t"});
        base.AddMessage(m.get());
    }
    d = ReadFile(b.DataPath());
    const Bytes idx = ReadFile(b.IndexPath());
    ASSERT_EQ(idx.size(), 36u);
    EXPECT_EQ(Get32(d, 4), 3u);
    EXPECT_EQ(Get32(d, 8), 3u);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_LT(Get32(idx, (i - 1) * 12 + 4), Get32(idx, i * 12 + 4));
    EXPECT_GT(Get32(d, 20), Get32(idx, 2 * 12 + 4));
    for (int i = 0; i < base.Count(); ++i)
        EXPECT_EQ(static_cast<SquishMessage*>(base.GetMessage(i))->FrameOffset,
                  Get32(idx, size_t(i) * 12));
}

TEST(SquishStore, OtherMessageClassIsRejected) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    // An object of a foreign class has no Squish frame to work with, so both calls must refuse it
    // before writing; the empty overrides only make the class complete.
    struct Other : Message {
        void Load(int) override {}
        void ReadHeader(Stream&) override {}
        void ReadText(Stream&) override {}
        void WriteTo(Stream&) override {}
    } other;
    EXPECT_THROW(base.AddMessage(&other), EConvertError);
    EXPECT_THROW(base.DeleteMessage(&other), EConvertError);
    EXPECT_EQ(ReadFile(b.DataPath()), b.Data);
}

TEST(SquishStore, OpenAreaIsNotRelistedUntilClosed) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // While Opened is set, a change leaves the list as it is and only clears Scanned; the list is
    // rebuilt by the first LoadAll after closing.
    base.Opened = true;
    auto m = MakeMessage(base, "All", "four", {"t"});
    base.AddMessage(m.get());
    EXPECT_EQ(base.Count(), 3);
    EXPECT_FALSE(base.Scanned);
    base.Opened = false;
    base.LoadAll(1);
    EXPECT_EQ(base.Count(), 4);
}

// ---- the tossers' lock -------------------------------------------------------------------

namespace {
// A child process holding a classic fcntl write lock on byte 0 of `path` for `holdMs`.
pid_t LockInChild(const std::string& path, int holdMs) {
    // The lock has to sit in another process, because classic fcntl locks belong to the process
    // and do not conflict within it. The pipe makes the parent wait until the child is past its
    // F_SETLK; otherwise the test could go on before the lock is there.
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        struct flock fl {};
        // The empty initializer leaves l_start at 0, so a length of 1 covers byte 0 alone.
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        fcntl(fd, F_SETLK, &fl);
        (void)!write(pipefd[1], "x", 1);
        usleep(static_cast<useconds_t>(holdMs) * 1000);
        _exit(0);
    }
    char c;
    (void)!read(pipefd[0], &c, 1);
    close(pipefd[0]);
    close(pipefd[1]);
    return pid;
}
} // namespace

TEST(SquishLock, ChangeFailsWhileATosserHoldsTheLock) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // 200 ms is far below the 3000 ms the child holds on, so the wait must run out and end in an
    // error.
    base.LockWaitMs = 200;
    const pid_t child = LockInChild(b.DataPath(), 3000);
    ASSERT_GT(child, 0);
    auto m = MakeMessage(base, "All", "four", {"t"});
    try {
        base.AddMessage(m.get());
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find(b.DataPath()), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("in use by another program"), std::string::npos);
    }
    std::unique_ptr<Message> first(base.GetMessage(0));
    EXPECT_THROW(base.DeleteMessage(first.get()), EFOpenError);
    EXPECT_EQ(ReadFile(b.DataPath()), b.Data);
    EXPECT_EQ(ReadFile(b.IndexPath()), b.Index);
    // Ends the child early instead of waiting out its 3 seconds; waitpid then clears up the
    // finished process.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(SquishLock, ChangeWaitsForAShortLock) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    // The lock lasts 300 ms and the base may wait 5000, so AddMessage has to succeed by itself
    // once the child's exit releases the lock.
    base.LockWaitMs = 5000;
    const pid_t child = LockInChild(b.DataPath(), 300);
    ASSERT_GT(child, 0);
    auto m = MakeMessage(base, "All", "four", {"t"});
    base.AddMessage(m.get());
    waitpid(child, nullptr, 0);
    // Nothing listed the area before this; storing in an area that is not open lists it again,
    // hence 3 + 1.
    EXPECT_EQ(base.Count(), 4);
}

// ---- last read -----------------------------------------------------------------------------

TEST(SquishLastRead, SlotOfTheUserIdIsWrittenAndRead) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.ReaderId = 5;
    base.LoadAll(1);
    base.ReadLastRead();
    EXPECT_EQ(base.LastReadUid, 0);
    base.SetLastRead(base.GetMessage(1));
    EXPECT_EQ(base.LastReadUid, 2);
    base.WriteLastRead();
    const Bytes lr = ReadFile(SquishCompanionName(b.DataPath(), 'l'));
    // A slot is 4 bytes at 4 * ReaderId, so reader 5 writes at byte 20 and the file becomes 24
    // bytes long; the slots below are filled in, and slot 0 holds 0.
    ASSERT_EQ(lr.size(), 24u);
    EXPECT_EQ(Get32(lr, 0), 0u);
    EXPECT_EQ(Get32(lr, 20), 2u);
    SquishBase other(&b.Echo());
    other.ReaderId = 5;
    other.LoadAll(1);
    other.ReadLastRead();
    EXPECT_EQ(other.LastReadUid, 2);
    EXPECT_EQ(other.GetLastRead(), other.GetMessage(1));
}

TEST(SquishLastRead, MarkAboveEveryMessageSelectsTheLastAndStays) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // No message has UMSGID 100, so the last one below it is chosen. The mark itself must stay, or
    // a later write would lower it.
    base.LastReadUid = 100;
    EXPECT_EQ(base.GetLastRead(), base.GetMessage(2));
    EXPECT_EQ(base.LastReadUid, 100);
    base.LastReadUid = 2;
    EXPECT_EQ(base.GetLastRead(), base.GetMessage(1));
    // An object that is not listed changes nothing.
    auto fresh = base.NewMessage();
    base.SetLastRead(fresh.get());
    EXPECT_EQ(base.LastReadUid, 2);
}

TEST(SquishLastRead, ShortFileGivesZero) {
    ThreeMessageBase b;
    WriteFile(SquishCompanionName(b.DataPath(), 'l'), {1, 0, 0, 0});
    SquishBase base(&b.Echo());
    base.ReaderId = 3;
    // Set to 7 to show that a missing slot gives 0 and does not keep the old value: slot 3 would
    // begin at byte 12 of a 4-byte file.
    base.LastReadUid = 7;
    base.ReadLastRead();
    EXPECT_EQ(base.LastReadUid, 0);
}

// ---- the DAMGED warning ---------------------------------------------------------------------

TEST(SquishWarning, DeletingAFreeFrameWarnsAndChangesNothing) {
    ThreeMessageBase b;
    std::vector<std::string> texts;
    bool lockFree = false;
    // The box is modal: while it shows, the tossers must be able to take the lock.
    SetBaseWarningHandler([&](const std::string& t) {
        texts.push_back(t);
        const int fd = open(b.DataPath().c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        // An open file description lock conflicts with one held through another descriptor even in
        // the same process, so success shows that the base let go of its lock before it called the
        // handler. The zeroed struct also leaves l_pid at 0, which this command demands.
        lockFree = fcntl(fd, F_OFD_SETLK, &fl) == 0;
        close(fd);
    });
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // Another program freed the frame after we listed it.
    Bytes d = b.Data;
    // The type field at frame + 24 is changed behind the base's back, while the base still lists
    // the frame as a message.
    Put16(d, b.FrameOffset(1) + 24, kSqFrameFree);
    WriteFile(b.DataPath(), d);
    std::unique_ptr<Message> two(base.GetMessage(1));
    base.DeleteMessage(two.get());
    SetBaseWarningHandler(nullptr);
    EXPECT_TRUE(lockFree);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], " File \"" + b.DataPath() + "\" is DAMGED!!! Fix echobase, please.");
    EXPECT_EQ(ReadFile(b.DataPath()), d);
    EXPECT_EQ(ReadFile(b.IndexPath()), b.Index);
    EXPECT_EQ(base.Count(), 2);
    EXPECT_EQ(base.IndexOf(two.get()), -1);
}

// ---- text splitting ----------------------------------------------------------------------

namespace {
// A base of one frame whose data after the message header is `text`, with the given
// control information length.
struct OneFrameBase {
    // Lays the frame out by hand: the id at 0, the frame length at 12, the message length at 16
    // and the control length at 20. The message header follows at 28, with two date stamps at 164
    // and 168 and the date as text at 218. controlLength is stored as given, so a test decides
    // where the control region ends.
    OneFrameBase(const std::string& text, uint32_t controlLength, uint32_t stamp = 0x9e614093,
                 const std::string& dateText = "19 Apr 12  19:51:02")
        : Area_(Dir, "one.sqd") {
        Bytes d = EmptyBaseHeader();
        const uint32_t s = 238 + static_cast<uint32_t>(text.size());
        Bytes frame(28 + s, 0);
        Put32(frame, 0, kSqFrameId);
        Put32(frame, 12, s);
        Put32(frame, 16, s);
        Put32(frame, 20, controlLength);
        std::memcpy(frame.data() + 28 + 4, "From", 4);
        Put32(frame, 28 + 164, stamp);
        Put32(frame, 28 + 168, stamp);
        // The field has 238 - 218 = 20 bytes; copying at most 19 leaves its last byte as the
        // closing NUL.
        std::memcpy(frame.data() + 28 + 218, dateText.data(),
                    std::min<size_t>(19, dateText.size()));
        std::memcpy(frame.data() + 28 + 238, text.data(), text.size());
        d.insert(d.end(), frame.begin(), frame.end());
        Put32(d, 4, 1);
        Put32(d, 8, 1);
        Put32(d, 20, 2);
        Put32(d, 104, 256);
        Put32(d, 108, 256);
        Put32(d, 120, uint32_t(d.size()));
        WriteFile(Area_.Echo.Path, d);
        Bytes idx(12, 0);
        Put32(idx, 0, 256);
        Put32(idx, 4, 1);
        WriteFile(SquishCompanionName(Area_.Echo.Path, 'i'), idx);
    }
    SquishMessage* Load() {
        // The returned message belongs to Base, so it lives no longer than this struct and only
        // until the next Load call.
        Base = std::make_unique<SquishBase>(&Area_.Echo);
        Base->LoadAll(1);
        auto* m = static_cast<SquishMessage*>(Base->GetMessage(0));
        m->Load(2);
        return m;
    }
    TempDir Dir;
    SquishArea Area_;
    std::unique_ptr<SquishBase> Base;
};
} // namespace

TEST(SquishText, ControlLengthSeparatesKludgesWithoutNul) {
    const std::string kl = "\x01MSGID: 2:5020/1 11111111\x01"
                           "CHRS: CP866 2";
    // No NUL stands between the kludges and "Hello", so the stored length is the only thing that
    // tells where the text begins.
    OneFrameBase f(kl + "Hello\rWorld\r", static_cast<uint32_t>(kl.size()));
    SquishMessage* m = f.Load();
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_EQ(m->Kludges, StringList({"\x01MSGID: 2:5020/1 11111111", "\x01"
                                                                      "CHRS: CP866 2"}));
    EXPECT_EQ(m->Body, StringList({"Hello", "World"}));
}

TEST(SquishText, ByteRulesInsideEachRegion) {
    // Control region: NUL ends it; text: 0x01 stays inside a line, LF vanishes, 0x8D is the
    // letter EN, CR ends a line even an empty one, NUL ends the text.
    using namespace std::string_literals;
    const std::string kl = "\x01"
                           "A: 1\x01"
                           "B: 2\0\0"s;
    const std::string text = "x\x01y\n\r\x8d\rSEEN-BY: 1/2\r\x01PATH: 1/2\r\0junk"s;
    OneFrameBase f(kl + text, static_cast<uint32_t>(kl.size()));
    SquishMessage* m = f.Load();
    EXPECT_EQ(m->Kludges, StringList({"\x01"
                                      "A: 1",
                                      "\x01"
                                      "B: 2"}));
    EXPECT_EQ(m->Body, StringList({"x\x01y", "\u041D"}));
    EXPECT_EQ(m->Tail, StringList({"SEEN-BY: 1/2", "\x01PATH: 1/2"}));
}

TEST(SquishText, CyrillicCapitalEnIsKeptAsText) {
    // "Нижний Новгород, НИИ." in code page 866: every capital EN is the byte 0x8D.
    const std::string oem = "\x8d\xa8\xa6\xad\xa8\xa9 \x8d\xae\xa2\xa3\xae\xe0\xae\xa4, "
                            "\x8d\x88\x88.";
    const std::string kl = "\x01MSGID: 2:5020/1 11111111";
    OneFrameBase f(kl + std::string(1, '\0') + oem + "\r" + oem + "\r",
                   static_cast<uint32_t>(kl.size() + 1));
    SquishMessage* m = f.Load();
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_EQ(U8(m->Body[0]), "Нижний Новгород, НИИ.");
    EXPECT_EQ(m->Body, StringList({DecodeText(oem, "CP866"), DecodeText(oem, "CP866")}));
}

TEST(SquishText, FrameWithoutNulReadsToItsEnd) {
    // The last line has no CR and the frame no NUL; "more" must still be kept, ended by the
    // message length alone.
    OneFrameBase f("just text\rmore", 0);
    SquishMessage* m = f.Load();
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_TRUE(m->Kludges.empty());
    EXPECT_EQ(m->Body, StringList({"just text", "more"}));
    // No usable kludge and no origin: the sender zone is 0 in a Squish base.
    EXPECT_EQ(m->FromAddr.zone, 0);
}

TEST(SquishRescan, ObjectsOfFramesStillInTheChainSurvive) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    // The pointers are kept to show that relisting after a change reuses the objects of messages
    // that are still there, so a caller's pointer stays good and "one" does not lose its loaded
    // text.
    Message* one = base.GetMessage(0);
    Message* three = base.GetMessage(2);
    one->Load(2);
    std::unique_ptr<Message> two(base.GetMessage(1));
    base.DeleteMessage(two.get());
    auto m = MakeMessage(base, "All", "four", {"t"});
    base.AddMessage(m.get());
    ASSERT_EQ(base.Count(), 3);
    EXPECT_EQ(base.GetMessage(0), one);
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 2);
    EXPECT_EQ(base.GetMessage(1), three);
    EXPECT_EQ(base.GetMessage(2)->Subject, "four");
    // LoadedLevel speaks for the list as a whole, so it is 0 although "one" is still loaded to
    // level 2.
    EXPECT_EQ(base.LoadedLevel, 0);
}

TEST(SquishText, InvalidStampFallsBackToTheDateText) {
    OneFrameBase f("text\r", 0, 0, "05 Mar 99  07:04:09");
    const DateTime before = Now();
    SquishMessage* m = f.Load();
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_EQ(m->DateWritten, EncodeDateTime(1999, 3, 5, 7, 4, 9));
    EXPECT_GE(m->DateArrived, before); // no arrival stamp: the time of reading
}

TEST(SquishText, UnreadableDateLeavesTheMessageUnloaded) {
    // Neither source gives a date: the stamp is 0 and "xx" is no day. Load shows this by leaving
    // the level at 0 and not by an exception, so callers have to look at LoadLevel.
    OneFrameBase f("text\r", 0, 0, "xx Mar 99  07:04:09");
    SquishMessage* m = f.Load();
    EXPECT_EQ(m->LoadLevel, 0);
}

TEST(SquishStore, NeverWritesOverBytesBehindTheHeadersEndOffset) {
    ThreeMessageBase b;
    Bytes d = b.Data;
    d.insert(d.end(), 100, 0x5a); // written by a tosser that stopped before the header
    WriteFile(b.DataPath(), d);
    SquishBase base(&b.Echo());
    auto m = MakeMessage(base, "All", "four", {"t"});
    base.AddMessage(m.get());
    const Bytes after = ReadFile(b.DataPath());
    ASSERT_GE(after.size(), d.size());
    EXPECT_TRUE(
        std::equal(d.begin() + long(b.Data.size()), d.end(), after.begin() + long(b.Data.size())));
    // The header's end offset is still the old file size, 100 bytes short of the real one; the new
    // frame has to start at the real end, d.size().
    EXPECT_EQ(Get32(after, 108), d.size());
    EXPECT_EQ(Get32(after, 120), after.size());
}

// ---- frames reused by another program -------------------------------------------------------

namespace {
// Another program purges the last message ("three") and stores "four" in its freed frame.
void TosserReplacesTheLastMessage(ThreeMessageBase& b) {
    // "four" has a one-letter text and no kludges, so it fits the frame that "three" leaves. Index
    // and offset are then the same as before, and only the content and the UMSGID tell the two
    // apart.
    SquishBase tosser(&b.Echo());
    tosser.LockWaitMs = 0;
    tosser.LoadAll(1);
    std::unique_ptr<Message> three(tosser.GetMessage(2));
    tosser.DeleteMessage(three.get());
    auto four = MakeMessage(tosser, "All", "four", {"t"});
    tosser.AddMessage(four.get());
    ASSERT_EQ(static_cast<SquishMessage*>(tosser.GetMessage(2))->FrameOffset, b.FrameOffset(2));
}
} // namespace

TEST(SquishRescan, FrameReusedForAnotherMessageGetsAFreshObject) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    base.GetMessage(2)->Load(2);
    TosserReplacesTheLastMessage(b);
    // The frame offset at index 2 has not changed, so comparing offsets alone would keep the old
    // object with the text of "three".
    base.Rescan();
    ASSERT_EQ(base.Count(), 3);
    Message* m = base.GetMessage(2);
    EXPECT_EQ(m->Subject, "four");
    m->Load(2);
    EXPECT_EQ(m->Body, StringList({"t"}));
}

TEST(SquishStore, DeletingAMessageWhoseFrameNowHoldsAnotherKeepsThatOne) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LockWaitMs = 0;
    base.LoadAll(1);
    // With Opened set the base still lists "three" at that offset; DeleteMessage must notice that
    // the frame now holds another message and drop only the list entry.
    base.Opened = true; // the area stays open while the tosser works
    TosserReplacesTheLastMessage(b);
    const Bytes data = ReadFile(b.DataPath());
    const Bytes index = ReadFile(b.IndexPath());
    std::unique_ptr<Message> three(base.GetMessage(2));
    base.DeleteMessage(three.get());
    EXPECT_EQ(base.IndexOf(three.get()), -1);
    EXPECT_EQ(ReadFile(b.DataPath()), data);
    EXPECT_EQ(ReadFile(b.IndexPath()), index);
}

TEST(SquishText, TextOfAReusedFrameComesWithItsOwnHeader) {
    ThreeMessageBase b;
    SquishBase base(&b.Echo());
    base.LoadAll(1);
    base.Opened = true; // no relisting while the area is open
    TosserReplacesTheLastMessage(b);
    Message* m = base.GetMessage(2);
    // Load(2) must read the header again with the text, or the subject "three" would stand over
    // the text of "four".
    m->Load(2);
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_EQ(m->Subject, "four");
    EXPECT_EQ(m->Body, StringList({"t"}));
}

// ---- the tossers' high-water mark ---------------------------------------------------------

TEST(SquishStore, AddAndDeleteLeaveTheHighWaterMarkAlone) {
    // The mark is the UMSGID up to which the tosser has exported; UMSGIDs never move, so
    // neither storing nor deleting a message changes it, and a new message always gets a
    // UMSGID above every earlier one.
    for (int deleteIndex : {-1, 0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "delete " << deleteIndex);
        ThreeMessageBase b;
        Bytes d = b.Data;
        // The stored UMSGIDs are 1, 2 and 3, so the deletions cover a message below the mark, the
        // one at it and one above it; -1 deletes nothing.
        const uint32_t mark = 2;
        Put32(d, 16, mark);
        WriteFile(b.DataPath(), d);
        SquishBase base(&b.Echo());
        base.LoadAll(1);
        if (deleteIndex >= 0) {
            std::unique_ptr<Message> gone(base.GetMessage(deleteIndex));
            base.DeleteMessage(gone.get());
        }
        EXPECT_EQ(Get32(ReadFile(b.DataPath()), 16), mark);
        auto m = MakeMessage(base, "All", "new", {"t"});
        base.AddMessage(m.get());
        EXPECT_EQ(Get32(ReadFile(b.DataPath()), 16), mark);
        SquishBase reread(&b.Echo());
        reread.Rescan();
        auto* last = dynamic_cast<SquishMessage*>(reread.GetMessage(reread.Count() - 1));
        ASSERT_NE(last, nullptr);
        last->Load(1);
        EXPECT_GT(last->XmsgHeader.Umsgid, mark);
    }
}

// ---- files that are not regular files ---------------------------------------------------------

TEST(SquishFiles, BaseFileThatIsNoRegularFileIsRefusedBeforeAnyRead) {
    for (char which : {'d', 'i', 'l'})
        for (bool fifo : {true, false}) {
            SCOPED_TRACE(testing::Message() << which << (fifo ? " FIFO" : " directory"));
            ThreeMessageBase b;
            const std::string path =
                which == 'd' ? b.DataPath() : SquishCompanionName(b.DataPath(), which);
            // The regular file must go first, as neither a FIFO nor a directory can be made over
            // it.
            std::filesystem::remove(path);
            std::unique_ptr<Fifo> pipe;
            if (fifo) {
                pipe = std::make_unique<Fifo>(path);
                ASSERT_TRUE(pipe->Made());
            } else {
                std::filesystem::create_directory(path);
            }
            WarningCatcher warnings;
            SquishBase base(&b.Echo());
            base.ReaderId = 0;
            base.LockWaitMs = 0;
            auto msg = MakeMessage(base, "All", "four", {"t"});
            const auto refused = [&](const std::function<void()>& op) {
                try {
                    op();
                    ADD_FAILURE() << "not refused";
                } catch (const EFOpenError& e) {
                    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
                }
            };
            // Without the data file there is nothing to list, so both calls fail and the checks
            // below do not apply to this case.
            if (which == 'd') {
                refused([&] { base.Rescan(); });
                refused([&] { base.AddMessage(msg.get()); });
                continue;
            }
            // The messages are still listed when the index or the last-read file is unusable;
            // without the index, the count of 3 has to come from the data file.
            base.Rescan();
            EXPECT_EQ(base.Count(), 3);
            if (which == 'i') {
                ASSERT_EQ(warnings.Texts.size(), 1u);
                EXPECT_NE(warnings.Texts[0].find("cannot be opened"), std::string::npos);
                refused([&] { base.AddMessage(msg.get()); });
                // A store needs the index too, so it has to be refused before the data file
                // changes; otherwise the data would hold a message that the index does not.
                EXPECT_EQ(ReadFile(b.DataPath()), b.Data);
            } else {
                refused([&] { base.ReadLastRead(); });
                refused([&] { base.WriteLastRead(); });
            }
        }
}
