// Runel and a real tosser on one *.MSG echo area: messages written here in UTF-8, LATIN-1 and
// KOI8-R (and a reply to each, in its original's charset) are exported by crashmail into a
// packet for the uplink, whose header fields, CHRS kludge and text must be the bytes Runel
// stored; and a packet in those charsets tossed by crashmail into the area reads here as the
// right text. Runs the installed crashmail (Debian package "crashmail"); skipped without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FtnPacket.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "config/Config.h"
#include "config/Home.h"
#include "model/Area.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"

// Drives Runel's message code and a spawned crashmail over one temporary directory, so that the
// files on disk are the interface between them. The fixture builds that directory, points Runel's
// process-wide settings at it and writes a crashmail configuration naming the same echo directory.
// The table of charset cases feeds both directions, pairing typed UTF-8 text with the exact bytes
// expected in storage. The export test keeps its expectations by MSGID and checks them on disk, in
// the packet and on rereading; the toss test builds a packet from the same table and reads the
// area. Both depend on order: Runel saves or the packet is written first, crashmail runs next, and
// the area is rescanned last.
extern char** environ;

namespace fs = std::filesystem;

namespace {

/// The crashmail program on PATH, or empty when there is none.
std::string FindCrashmail() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    // An empty PATH element stands for the current directory, as in the shell, hence the "."
    // below.
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / "crashmail";
        // X_OK also succeeds for a directory that may be searched, so a directory named crashmail
        // is ruled out by the regular-file check.
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
            return candidate.string();
    }
    return std::string();
}

// A file that can't be opened gives an empty string rather than an error. RunCrashmail relies on
// this when the program ends before it has written a log.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ASSERT_TRUE returns from the function it stands in, which must be void; a failure here is
// recorded, but the caller carries on.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

/// One charset of the test: what is typed here, and the bytes FTN stores it as in that
/// charset (written out by hand, not by any converter).
struct CharsetCase {
    // The name as SetAreaCharset takes it and as a loaded message reports it in Charset; Chrs
    // differs from it by the level number, as in "LATIN-1" and "LATIN-1 2".
    const char* Charset;
    const char* Chrs; // the CHRS kludge's value
    const char* FromName;
    const char* FromBytes;
    const char* Subject;
    const char* SubjectBytes;
    const char* Line;
    const char* LineBytes;
    const char* ReplyLine;
    const char* ReplyLineBytes;
};

// Some byte strings are split because a \x escape takes in all hex digits that follow: "\xDF" and
// "e" must be separate literals, or the e would become part of the escape. The same ü is C3 BC in
// the UTF-8 case and FC in the LATIN-1 case, so bytes written in the wrong charset can't match. A
// new case also changes the message counts that the tests expect.
const CharsetCase kCases[] = {
    {"UTF-8", "UTF-8 4", "Jürgen Ёлкин", "J\xC3\xBCrgen \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB8\xD0\xBD",
     "Ünïcode ✓ €",
     "\xC3\x9Cn\xC3\xAF"
     "code \xE2\x9C\x93 \xE2\x82\xAC",
     "Grüße, Привет ✓ 😀",
     "Gr\xC3\xBC\xC3\x9F"
     "e, \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"
     " \xE2\x9C\x93 \xF0\x9F\x98\x80",
     "Danke ✓", "Danke \xE2\x9C\x93"},
    {"LATIN-1", "LATIN-1 2", "Jürgen Größe",
     "J\xFCrgen Gr\xF6\xDF"
     "e",
     "Grüße",
     "Gr\xFC\xDF"
     "e",
     "Schöne Grüße, ça va?",
     "Sch\xF6ne Gr\xFC\xDF"
     "e, \xE7"
     "a va?",
     "Danke, Jürgen", "Danke, J\xFCrgen"},
    {"KOI8-R", "KOI8-R 2", "Сергей Ёлкин", "\xF3\xC5\xD2\xC7\xC5\xCA \xB3\xCC\xCB\xC9\xCE",
     "Привет", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет, Настя!",
     "\xF0\xD2\xC9\xD7\xC5\xD4, \xEE\xC1\xD3\xD4\xD1!", "Спасибо, Сергей",
     "\xF3\xD0\xC1\xD3\xC9\xC2\xCF, \xF3\xC5\xD2\xC7\xC5\xCA"},
};

/// A *.MSG file as stored: the NUL-ended fields of its 190-byte header and its text up to the
/// first NUL.
struct StoredMsg {
    // Raw bytes in the message's own charset, not converted to UTF-8; compare them with the *Bytes
    // members of a case.
    std::string FromName, ToName, Subject, DateText, Text;
    uint16_t Attr = 0;
};

// A field that fills its whole width without a NUL is returned in full, since find then gives
// npos. The offset must not lie beyond the end of the file, or substr throws; ReadStoredMsg checks
// the length first.
std::string Field(const std::string& file, size_t offset, size_t size) {
    std::string f = file.substr(offset, size);
    return f.substr(0, f.find('\0'));
}

StoredMsg ReadStoredMsg(const fs::path& path) {
    const std::string file = ReadFile(path);
    StoredMsg m;
    // A file too short for the header yields an empty StoredMsg, which has no MSGID and so ends up
    // under the empty key in StoredByMsgId.
    if (file.size() < 190)
        return m;
    m.FromName = Field(file, 0, 36);
    m.ToName = Field(file, 36, 36);
    m.Subject = Field(file, 72, 72);
    m.DateText = Field(file, 144, 20);
    // The attribute word is little-endian: bytes 00 01 at 186 and 187 give 0x0100. The casts to
    // unsigned char keep a byte of 0x80 or more from being sign-extended into the other bits.
    m.Attr = static_cast<uint16_t>(static_cast<unsigned char>(file[186]) |
                                   (static_cast<unsigned char>(file[187]) << 8));
    m.Text = file.substr(190);
    m.Text = m.Text.substr(0, m.Text.find('\0'));
    return m;
}

/// The value of the control line "^A<name> value" in a CR-ended text; empty when absent.
std::string KludgeValue(const std::string& text, const std::string& name) {
    // The name is passed with its colon, as in "MSGID:", and the leading ^A keeps the same word in
    // ordinary text from matching. The first such line wins.
    const std::string key = "\x01" + name + " ";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    // If no CR follows, the subtraction leaves a huge count and substr stops at the end of the
    // text, so an unended last line is still returned.
    return text.substr(start, text.find('\r', start) - start);
}

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

class CrashmailInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the skip, because TearDown runs for a skipped test too and uses the empty
        // path to tell that nothing was set up.
        Crashmail = FindCrashmail();
        if (Crashmail.empty())
            GTEST_SKIP() << "crashmail is not installed (Debian package \"crashmail\"): the "
                            "exchange with a real tosser cannot be tested here";
        // The clock count gives each test a directory of its own, so no dupe file, log or message
        // is carried over from another run.
        Dir = fs::temp_directory_path() /
              ("runel-crashmail-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (const char* sub :
             {"home", "echo", "bad", "netmail", "inbound", "outbound", "packets", "temp"})
            fs::create_directories(Dir / sub);
        SetRunelHome((Dir / "home").string());
        // These settings belong to the whole process, not to the fixture; they are saved before
        // being changed so that TearDown can give other tests their values back.
        SavedEchoLog = EchoLog;
        SavedNetmailFlag = NetmailFlag;
        SavedReplyInOriginal = ReplyInOriginalCharset();
        EchoLog.clear();
        NetmailFlag.clear();
        // The export test needs this: its replies are written from an area set to CP866 and must
        // still take the charset of the message they answer.
        SetReplyInOriginalCharset(true);

        EchoArea.Name = "Interop test";
        EchoArea.Tag = "TEST.ECHO";
        EchoArea.AreaType = kAreaEchomail;
        EchoArea.BaseType = kBaseFido;
        EchoArea.AreaFlags = kFlagAddOrigin;
        EchoArea.Origin = "Interop station";
        // The area holds a pointer to the fixture's member. Aka is declared before EchoArea and
        // therefore outlives it.
        EchoArea.Aka = &Aka;
        // The same directory that WriteSettings gives crashmail for TEST.ECHO; the two must stay
        // in step.
        EchoArea.Path = (Dir / "echo").string() + "/";
        WriteSettings();
    }
    void TearDown() override {
        // After a skip the Saved members hold just their defaults, and restoring those would
        // overwrite the real settings.
        if (Crashmail.empty())
            return;
        SetAreaCharset(EchoArea, std::string());
        // The message base is released before the directory under it is removed.
        EchoArea.Base.reset();
        SetReplyInOriginalCharset(SavedReplyInOriginal);
        EchoLog = SavedEchoLog;
        NetmailFlag = SavedNetmailFlag;
        SetRunelHome(std::string());
        // With an error code remove_all doesn't throw, so a leftover file can't turn a passed test
        // into a failed one.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    /// The point 2:5020/100.5 with its boss 2:5020/100 as the only link of TEST.ECHO.
    void WriteSettings() {
        // Quotes the path of an entry under Dir, as the settings file wants it.
        auto q = [this](const char* sub) { return "\"" + (Dir / sub).string() + "\""; };
        std::string s;
        s += "SYSOP \"Lab Sysop\"\n";
        s += "LOGFILE " + q("crashmail.log") + "\nLOGLEVEL 6\n";
        s += "DUPEFILE " + q("dupes") + " 200\nDUPEMODE BAD\n";
        s += "DEFAULTZONE 2\n";
        s += "INBOUND " + q("inbound") + "\nOUTBOUND " + q("outbound") + "\n";
        s += "TEMPDIR " + q("temp") + "\nCREATEPKTDIR " + q("temp") + "\n";
        s += "PACKETDIR " + q("packets") + "\nSTATSFILE " + q("stats") + "\n";
        s += "AKA 2:5020/100.5\nDOMAIN \"FidoNet\"\n";
        s += "NODE 2:5020/100.0 \"\" \"\"\n";
        s += "NETMAIL \"NETMAIL\" 2:5020/100.5 MSG " + q("netmail") + "\n";
        s += "AREA \"BAD\" 2:5020/100.5 MSG " + q("bad") + "\n";
        // EXPORT applies to the AREA line above it. With a single link, a scan has one
        // destination, which is why the export test expects exactly one packet.
        s += "AREA \"TEST.ECHO\" 2:5020/100.5 MSG " + q("echo") + "\nEXPORT 2:5020/100.0\n";
        WriteFile(Dir / "crashmail.prefs", s);
    }

    /// Runs crashmail with the test's settings and `args`; its exit status. What it printed
    /// and its log are in Output afterwards.
    int RunCrashmail(const std::vector<std::string>& args) {
        const std::string outPath = (Dir / "crashmail.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // File actions are carried out in the order they were added, so standard error is
        // duplicated after descriptor 1 has been opened on the output file, and both streams land
        // there.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // Owns the argument strings. It is filled completely before argv takes pointers into it,
        // since a later insertion could move the strings and leave argv dangling.
        std::vector<std::string> store{Crashmail, "SETTINGS", (Dir / "crashmail.prefs").string()};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : store)
            argv.push_back(a.data());
        // The argument array must end with a null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number itself instead of setting errno, and it takes a
        // path without searching PATH, which FindCrashmail has already done.
        const int rc =
            posix_spawn(&pid, Crashmail.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return -1;
        int status = 0;
        // A signal can interrupt the wait before the child has ended; waiting again avoids reading
        // a status that was not filled in.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        Output = ReadFile(outPath) + ReadFile(Dir / "crashmail.log");
        // A crashmail killed by a signal has no exit status and is reported as -1, so the tests'
        // comparison with 0 fails for it as well.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Every *.msg file of the echo directory, by its MSGID.
    std::map<std::string, StoredMsg> StoredByMsgId() const {
        // Every directory entry is read, whatever its extension, and a repeated MSGID overwrites
        // the earlier entry. The check for six entries therefore catches both a lost or doubled id
        // and a stray file, which would appear under the empty key.
        std::map<std::string, StoredMsg> result;
        for (const auto& entry : fs::directory_iterator(Dir / "echo")) {
            const StoredMsg m = ReadStoredMsg(entry.path());
            result[KludgeValue(m.Text, "MSGID:")] = m;
        }
        return result;
    }

    std::string Crashmail;
    fs::path Dir;
    // Streamed into the assertions after a run, so that a failure shows crashmail's own account of
    // it.
    std::string Output;
    std::string SavedEchoLog, SavedNetmailFlag;
    bool SavedReplyInOriginal = true;
    FtnAddr Aka = MakeAddr(2, 5020, 100, 5);
    Area EchoArea;
    // Passed by address to the functions that prepare messages; the export test changes UserName
    // before each group of messages it writes.
    Profile User;
};

/// What the test typed for one message and what its stored bytes must be.
struct Written {
    // Points into kCases, which lives as long as the program.
    const CharsetCase* Case = nullptr;
    bool IsReply = false;
    // UTF-8, as the text must read when Runel loads the message again; the line below holds the
    // same things as stored bytes.
    std::string FromName, Subject, Line;
    std::string ToBytes, SubjectBytes, LineBytes;
    // Left empty for an original, which matches what KludgeValue returns when there is no REPLY
    // line, so one comparison serves both kinds.
    std::string RepliedMsgId = std::string(); // a reply's original
};

// Writes three originals and three replies, compares the files with the expected bytes, has
// crashmail scan the area, compares the packet with the files, and finally reads the area back.
// Each stage uses the result of the one before, so the setup steps are ASSERTs that stop the test.
TEST_F(CrashmailInterop, MessagesWrittenHereLeaveInAPacketWithTheirBytesUnchanged) {
    std::map<std::string, Written> written; // by MSGID
    // The originals, each in an area set to its charset, as the composer sends them.
    for (const CharsetCase& c : kCases) {
        SCOPED_TRACE(c.Charset);
        // Must come before PrepareNewMessage, whose message takes its write charset from the area,
        // as the assertion below confirms.
        SetAreaCharset(EchoArea, c.Charset);
        User.UserName = c.FromName;
        PreparedMessage prepared = PrepareNewMessage(EchoArea, &User);
        // Refers to the object owned by prepared.Message, so it is not used after that pointer is
        // moved into SaveNewMessage; the MSGID is read before the move for the same reason.
        Message& msg = *prepared.Message;
        ASSERT_EQ(msg.WriteCharset(), c.Charset);
        InitComposerMessage(msg, &User);
        StringList lines = {c.Line};
        AppendTearAndOrigin(lines, EchoArea, msg.FromAddr, Origins);
        ComposerFields fields{c.FromName, "2:5020/100.5", "All", "", c.Subject, lines};
        // Guards the table itself: a typed character that the charset lacks, such as ✓ in a
        // LATIN-1 case, would make the byte comparison meaningless.
        ASSERT_EQ(UnencodableCharacters(fields, c.Charset), 0u);
        StoreFields(msg, fields, true);
        written[msg.GetKludge("MSGID:")] = {.Case = &c,
                                            .FromName = c.FromName,
                                            .Subject = c.Subject,
                                            .Line = c.Line,
                                            .ToBytes = "All",
                                            .SubjectBytes = c.SubjectBytes,
                                            .LineBytes = c.LineBytes};
        SaveNewMessage(std::move(prepared.Message));
    }
    // The replies, from an area back on CP866: each goes out in its original's charset.
    SetAreaCharset(EchoArea, "CP866");
    // Dropping the base makes GetBase open the area anew, so the originals are read from their
    // files and not from objects left by the composer.
    EchoArea.Base.reset();
    MessageBase* base = GetBase(EchoArea);
    base->Rescan();
    ASSERT_EQ(base->Count(), 3);
    User.UserName = "Lab Sysop";
    // Collected before any reply is saved, so that the loop below runs over the three originals
    // alone. The pointers are in use until the last reply is written, and the base is reset after
    // that.
    std::vector<Message*> originals;
    for (int i = 0; i < base->Count(); ++i) {
        base->GetMessage(i)->Load(2);
        originals.push_back(base->GetMessage(i));
    }
    for (Message* original : originals) {
        const std::string originalId = original->GetKludge("MSGID:");
        // Without this check, operator[] on the next line would insert an empty Written for an
        // unknown id, and its null Case would be dereferenced.
        ASSERT_EQ(written.count(originalId), 1u) << originalId;
        const CharsetCase& c = *written[originalId].Case;
        SCOPED_TRACE(std::string("reply to ") + c.Charset);
        ASSERT_EQ(original->Charset, c.Charset);
        ASSERT_EQ(original->FromName, c.FromName);
        PreparedMessage reply = PrepareReply(ReplyKind::ToSender, *original, EchoArea, &User, false,
                                             [](int) { return 0; });
        ASSERT_EQ(reply.Message->WriteCharset(), c.Charset);
        StringList lines = {c.ReplyLine};
        AppendTearAndOrigin(lines, EchoArea, Aka, Origins);
        // "Re: " is ASCII and so has the same bytes in all three charsets; the expected bytes are
        // simply that prefix and the original's subject bytes.
        const std::string subject = std::string("Re: ") + c.Subject;
        // The addressee comes from PrepareReply, not from the table. Expecting FromBytes for it
        // later checks that the original's author was carried over and encoded again.
        ComposerFields fields{"Lab Sysop", "2:5020/100.5", reply.Message->ToName,
                              "",          subject,        lines};
        StoreFields(*reply.Message, fields, true);
        written[reply.Message->GetKludge("MSGID:")] = {.Case = &c,
                                                       .IsReply = true,
                                                       .FromName = "Lab Sysop",
                                                       .Subject = subject,
                                                       .Line = c.ReplyLine,
                                                       .ToBytes = c.FromBytes,
                                                       .SubjectBytes =
                                                           "Re: " + std::string(c.SubjectBytes),
                                                       .LineBytes = c.ReplyLineBytes,
                                                       .RepliedMsgId = originalId};
        SaveNewMessage(std::move(reply.Message));
    }
    // Let go before crashmail changes the files, so that the last stage opens the area afresh.
    EchoArea.Base.reset();

    // What Runel stored: the charset's bytes, named by CHRS.
    const std::map<std::string, StoredMsg> stored = StoredByMsgId();
    // Three originals and three replies, all with different MSGIDs.
    ASSERT_EQ(stored.size(), 6u);
    for (const auto& [msgId, w] : written) {
        SCOPED_TRACE(msgId);
        ASSERT_EQ(stored.count(msgId), 1u);
        const StoredMsg& s = stored.at(msgId);
        EXPECT_EQ(s.FromName, w.IsReply ? "Lab Sysop" : w.Case->FromBytes);
        EXPECT_EQ(s.ToName, w.ToBytes);
        EXPECT_EQ(s.Subject, w.SubjectBytes);
        EXPECT_EQ(KludgeValue(s.Text, "CHRS:"), w.Case->Chrs);
        EXPECT_EQ(KludgeValue(s.Text, "REPLY:"), w.RepliedMsgId);
        // The CRs on both sides require a whole line: a line with extra text, or one wrapped in
        // two, doesn't match.
        EXPECT_TRUE(Contains(s.Text, "\r" + w.LineBytes + "\r"));
        // The mask covers local (0x0100) and sent (0x0008): 0x0100 passes, while 0x0108, already
        // sent, fails. Other bits are ignored.
        EXPECT_EQ(s.Attr & 0x0108, 0x0100) << "local and not sent, for the tosser to export";
    }

    ASSERT_EQ(RunCrashmail({"SCAN"}), 0) << Output;
    std::vector<fs::path> packets;
    for (const auto& entry : fs::directory_iterator(Dir / "packets"))
        if (entry.path().extension() == ".pkt")
            packets.push_back(entry.path());
    // Needed before packets[0] is used.
    ASSERT_EQ(packets.size(), 1u) << Output;
    const Packet packet = ParsePacket(ReadFile(packets[0]));
    EXPECT_EQ(
        AddrToStr(MakeAddr(packet.OrigZone, packet.OrigNet, packet.OrigNode, packet.OrigPoint)),
        "2:5020/100.5");
    EXPECT_EQ(
        AddrToStr(MakeAddr(packet.DestZone, packet.DestNet, packet.DestNode, packet.DestPoint)),
        "2:5020/100.0");
    ASSERT_EQ(packet.Messages.size(), 6u) << Output;
    for (const PacketMessage& m : packet.Messages) {
        const std::string msgId = KludgeValue(m.Text, "MSGID:");
        SCOPED_TRACE(msgId);
        ASSERT_EQ(stored.count(msgId), 1u);
        // The packet is compared with the file on disk, not with the table, so any byte changed by
        // the tosser shows up even where the table says nothing, as in the date.
        const StoredMsg& s = stored.at(msgId);
        EXPECT_EQ(m.FromName, s.FromName);
        EXPECT_EQ(m.ToName, s.ToName);
        EXPECT_EQ(m.Subject, s.Subject);
        EXPECT_EQ(m.DateText, s.DateText);
        EXPECT_EQ(m.OrigNet, 5020);
        EXPECT_EQ(m.OrigNode, 100);
        // The area line, then the stored text byte for byte (CHRS and REPLY included), then
        // only the lines the tosser adds for the net: SEEN-BY and PATH.
        const std::string areaLine = "AREA:TEST.ECHO\r";
        // This and the next assertion also prove that the text is long enough; otherwise the later
        // substr calls could start past its end and throw.
        ASSERT_EQ(m.Text.substr(0, areaLine.size()), areaLine);
        ASSERT_EQ(m.Text.substr(areaLine.size(), s.Text.size()), s.Text);
        std::istringstream added(m.Text.substr(areaLine.size() + s.Text.size()));
        std::string line;
        int seenBy = 0;
        // The text after the stored part is split at CR; a CR at the very end yields no extra
        // empty line.
        while (std::getline(added, line, '\r')) {
            EXPECT_TRUE(line.rfind("SEEN-BY: ", 0) == 0 || line.rfind("\x01PATH: ", 0) == 0)
                << line;
            // Adds 1 when the line starts with "SEEN-BY: ", since the comparison is a bool.
            seenBy += line.rfind("SEEN-BY: ", 0) == 0;
        }
        EXPECT_GE(seenBy, 1);
        EXPECT_EQ(KludgeValue(m.Text, "CHRS:"), written.at(msgId).Case->Chrs);
    }

    // crashmail marked them sent; Runel reads them as it wrote them.
    MessageBase* after = GetBase(EchoArea);
    after->Rescan();
    ASSERT_EQ(after->Count(), 6);
    for (int i = 0; i < after->Count(); ++i) {
        Message* m = after->GetMessage(i);
        m->Load(2);
        // Looked up by MSGID, so the order in which the area lists its messages doesn't matter.
        const Written& w = written.at(m->GetKludge("MSGID:"));
        SCOPED_TRACE(w.Subject);
        EXPECT_EQ(m->Attr & kAttrSent, kAttrSent);
        EXPECT_EQ(m->Charset, w.Case->Charset);
        EXPECT_EQ(m->FromName, w.FromName);
        EXPECT_EQ(m->Subject, w.Subject);
        ASSERT_FALSE(m->Body.empty());
        // The typed line is expected at index 0, which also checks that kludge lines are kept out
        // of Body.
        EXPECT_EQ(m->Body[0], w.Line);
    }
}

// Goes the other way: a packet built by hand from the stored bytes is tossed by crashmail, and
// Runel must turn it back into the typed text. Three messages name their charset and a fourth has
// no CHRS line.
TEST_F(CrashmailInterop, TossedMessagesReadInTheCharsetTheirKludgeNames) {
    // The sender is the node that the settings list as the link of TEST.ECHO, and the destination
    // is the AKA set there.
    Packet packet;
    packet.OrigZone = 2;
    packet.OrigNet = 5020;
    packet.OrigNode = 100;
    packet.DestZone = 2;
    packet.DestNet = 5020;
    packet.DestNode = 100;
    packet.DestPoint = 5;
    auto packed = [](const std::string& from, const std::string& subject, const std::string& serial,
                     const std::string& kludges, const std::string& line) {
        PacketMessage m;
        m.OrigNet = m.DestNet = 5020;
        m.OrigNode = m.DestNode = 100;
        // The serial has eight digits and its last two become the seconds: "00000010" gives "05
        // Mar 24  12:00:10". The result is 19 characters, which with its NUL fills the 20-byte
        // date field.
        m.DateText = "05 Mar 24  12:00:" + serial.substr(6);
        m.ToName = "All";
        m.FromName = from;
        m.Subject = subject;
        // The AREA line comes first, as it names the echo. After the kludges the body has the
        // typed line, an empty line, the tear line and the origin line, which is why the origin is
        // looked for at Body[3] below.
        m.Text =
            "AREA:TEST.ECHO\r\x01MSGID: 2:5020/100 " + serial + "\r" + kludges + line +
            "\r\r--- lab\r * Origin: Lab (2:5020/100)\rSEEN-BY: 5020/100\r\x01PATH: 5020/100\r";
        return m;
    };
    int n = 0;
    for (const CharsetCase& c : kCases) {
        // Starting from 10 keeps the number at two digits, so the three serials are 00000010 to
        // 00000012 and stay clear of the 00000020 used by the last message.
        const std::string serial = "000000" + std::to_string(10 + n++);
        // "\x01" stands apart from "CHRS: " because C is a hex digit and would be read as part of
        // the escape.
        packet.Messages.push_back(packed(c.FromBytes, c.SubjectBytes, serial,
                                         std::string("\x01"
                                                     "CHRS: ") +
                                             c.Chrs + "\r",
                                         c.LineBytes));
    }
    // Without any charset kludge: the area's charset, CP866 here.
    packet.Messages.push_back(packed("\x8F\xF1\xE2\xE0", "\x8F\xE0\xA8\xA2\xA5\xE2", "00000020", "",
                                     "\x8F\xE0\xA8\xA2\xA5\xE2, \x8D\xA0\xE1\xE2\xEF!"));
    WriteFile(Dir / "inbound" / "0000abcd.pkt", BuildPacket(packet));

    ASSERT_EQ(RunCrashmail({"TOSS"}), 0) << Output;
    // The tosser removes a packet it has processed, so one still in the inbound directory means it
    // was not taken.
    EXPECT_FALSE(fs::exists(Dir / "inbound" / "0000abcd.pkt")) << Output;
    // Checks that no message was turned away as a duplicate or as not belonging to a known area.
    EXPECT_TRUE(fs::is_empty(Dir / "bad")) << Output;

    struct Expected {
        std::string Charset, FromName, Subject, Line;
    };
    // The subject tells the cases apart except for "Привет", which both the KOI8-R and the CP866
    // message have; the latter gets a suffix in its key.
    std::map<std::string, Expected> expected; // by subject
    for (const CharsetCase& c : kCases)
        expected[c.Subject] = {c.Charset, c.FromName, c.Subject, c.Line};
    expected["Привет (CP866)"] = {"CP866", "Пётр", "Привет", "Привет, Настя!"};

    MessageBase* base = GetBase(EchoArea);
    base->Rescan();
    ASSERT_EQ(base->Count(), 4) << Output;
    std::map<std::string, int> seen;
    for (int i = 0; i < base->Count(); ++i) {
        Message* m = base->GetMessage(i);
        m->Load(2);
        // Builds the same suffixed key from the charset Runel chose. If the CP866 message were
        // read in another charset, its key would be missing, or would be that of another message
        // whose fields don't match.
        const std::string key = m->Charset == "CP866" ? m->Subject + " (CP866)" : m->Subject;
        SCOPED_TRACE(key);
        ASSERT_EQ(expected.count(key), 1u) << m->Charset;
        const Expected& e = expected.at(key);
        ++seen[key];
        EXPECT_EQ(m->Charset, e.Charset);
        EXPECT_TRUE(m->UnknownCharset.empty());
        EXPECT_EQ(m->FromName, e.FromName);
        EXPECT_EQ(m->ToName, "All");
        // The packet text gives the address as 2:5020/100; a missing point is read as 0 and
        // printed as ".0".
        EXPECT_EQ(AddrToStr(m->FromAddr), "2:5020/100.0");
        ASSERT_FALSE(m->Body.empty());
        EXPECT_EQ(m->Body[0], e.Line);
        // The size test keeps a short body from being indexed past its end; the comparison with an
        // empty string then fails in the ordinary way.
        EXPECT_EQ(m->Body.size() >= 4 ? m->Body[3] : "", " * Origin: Lab (2:5020/100)");
    }
    // Four messages and four different keys mean that each expected message was found exactly
    // once.
    EXPECT_EQ(seen.size(), 4u);
}

} // namespace
