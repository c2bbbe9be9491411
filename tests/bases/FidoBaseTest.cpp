/*
 * Runs the *.MSG message base against real files in a temporary directory, covering listing,
 * numbering, loading, storing, deleting, last-read marks and changes made by other programs. The
 * tests write raw message files with MsgFile and Spit, drive the base through Base(), and then
 * compare its list and the bytes on disk. Loading can leave a scan thread reading texts in the
 * background, so tests wait with Settle() before they rely on what it writes. A stored message
 * belongs to the base until DeleteMessage leaves it to the caller, which is why deleted ones are
 * held in a unique_ptr.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "SpecialFiles.h"
#include "bases/FidoBase.h"
#include "config/Config.h"
#include "model/Errors.h"
#include "model/FtnDates.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a comparison with non-empty bytes also
// proves that the file exists.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content of an existing file. The temporary stream closes at the end of the
// statement, so the next line already sees the bytes.
void Spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads low byte first. The casts to uint8_t stop a byte of 0x80 or more from being sign-extended
// into the high half; the bytes 00 01 give 0x0100.
uint16_t Get16(const std::string& h, size_t ofs) {
    return uint16_t(uint8_t(h[ofs]) | (uint8_t(h[ofs + 1]) << 8));
}

/// A stored message file: header with the names and an FTS date text, then the text and NUL.
std::string MsgFile(const std::string& from, const std::string& text, uint16_t replyTo = 0,
                    const std::string& to = "All") {
    // Each replace removes as many bytes as it inserts, so the header keeps its size and the later
    // offsets stay right. A sender shorter than 36 bytes leaves a NUL before the next field.
    std::string h(kFidoHeaderSize, '\0');
    h.replace(0, from.size(), from);
    h.replace(36, to.size(), to);
    h.replace(72, 4, "Subj");
    h.replace(144, 19, "01 Jan 01  01:01:01");
    // Low byte first: 300 is 0x012C, so byte 184 becomes 2C and byte 185 becomes 01.
    h[184] = char(replyTo & 0xFF);
    h[185] = char(replyTo >> 8);
    return h + text + std::string(1, '\0');
}

/// A temporary *.MSG area with its area record and base, and the global settings the base
/// reads, restored afterwards.
class FidoBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("runel-fido-" + std::to_string(rd()));
        fs::create_directories(dir_);
        echo_.Name = "TEST.ECHO";
        echo_.Path = dir_.string() + "/";
        echo_.AreaType = kAreaLocal;
        user_.UserId = 0;
        // The global is about to point into this fixture, which dies with the test, so the old
        // pointer is kept for TearDown.
        savedUser_ = CurrentUser;
        CurrentUser = &user_;
        EchoLog.clear();
        NetmailFlag.clear();
    }
    void TearDown() override {
        // The base goes first, while the directory it reads and the settings it was given still
        // exist.
        base_.reset();
        CurrentUser = savedUser_;
        EchoLog.clear();
        NetmailFlag.clear();
        fs::remove_all(dir_);
    }

    /// The base, handed the reader, echo-scan log and netmail flag of the run the way the
    /// configuration hands them to every base it gives out.
    FidoBase& Base() {
        // Built on first use, so a test can still change echo_ before the base sees it. After a
        // reset of base_ the next call builds a new one.
        if (!base_)
            base_ = std::make_unique<FidoBase>(&echo_);
        // Set again on each call, so a changed user_.UserId or CurrentUser takes effect at the
        // next Base(). Without a current user the reader is -1.
        base_->ReaderId = CurrentUser ? CurrentUser->UserId : -1;
        base_->EchoScanLog = &EchoLog;
        base_->NetmailFlag = &NetmailFlag;
        return *base_;
    }

    /// Waits for the scan thread to finish, so that the test reads a quiet base.
    void Settle() {
        // There may be no thread, for instance before anything was loaded, and then there is
        // nothing to wait for.
        if (Base().ScanThread)
            Base().ScanThread->WaitFor();
    }

    // Keeps the order of the base's own list, so comparing the result checks sorting as well as
    // content.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& e : Base().Files.Items)
            names.push_back(e.Name);
        return names;
    }

    /// Every entry of the area's directory, hidden ones included, sorted by name.
    std::vector<std::string> DirEntries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(echo_.Path))
            names.push_back(e.path().filename().string());
        // A directory iterator gives entries in no fixed order, so they are sorted to make
        // comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }

    /// Makes the area a fresh subdirectory `name` of the test directory, with a new base.
    void UseSubdirectory(const std::string& name) {
        // The old base was built on &echo_, so it is dropped before the path under it changes.
        base_.reset();
        fs::create_directories(dir_ / name);
        echo_.Path = (dir_ / name).string() + "/";
    }

    /// A new message as the composer leaves it, stored through the base.
    FidoMessage* Store(const std::string& body, uint16_t attr = kAttrLocal) {
        std::unique_ptr<Message> m = Base().NewMessage();
        m->FromName = "Tester";
        m->ToName = "All";
        m->Subject = "subject";
        m->Attr = attr;
        m->Body = {body};
        // Taken before the move, because the unique_ptr is empty afterwards. The returned pointer
        // does not own the message, and if the store throws, the caller gets none.
        Message* raw = m.get();
        SaveNewMessage(std::move(m));
        return dynamic_cast<FidoMessage*>(raw);
    }

    fs::path dir_;
    Area echo_;
    Profile user_;
    Profile* savedUser_ = nullptr;
    // Declared after echo_ and user_, so it is destroyed before them even if TearDown has not
    // reset it.
    std::unique_ptr<FidoBase> base_;
};

} // namespace

// A directory that does not exist counts as a finished scan that found nothing: no exception,
// Scanned set, and index 0 answered with nullptr.
TEST_F(FidoBaseTest, MissingDirectoryIsAnEmptyArea) {
    echo_.Path = (dir_ / "nowhere").string() + "/";
    Base().Rescan();
    EXPECT_TRUE(Base().Scanned);
    EXPECT_EQ(Base().Count(), 0);
    EXPECT_EQ(Base().GetMessage(0), nullptr);
}

TEST_F(FidoBaseTest, ListsMsgFilesInNumericOrderIgnoringCase) {
    for (const char* n : {"10.msg", "2.msg", "1.msg", "7.MSG", "3.Msg"})
        Spit(dir_ / n, MsgFile("x", "t"));
    Spit(dir_ / "notes.txt", "x");
    Spit(dir_ / "LASTREAD", "");
    // The leading dot keeps this file out of the list although its name ends in .msg.
    Spit(dir_ / ".9.msg", MsgFile("hidden", "t"));
    fs::create_directory(dir_ / "5.msg"); // holds number 5: listed, as a message unreadable
    Base().Rescan();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"1.msg", "2.msg", "3.Msg", "5.msg", "7.MSG", "10.msg"}));
}

// Padding makes a text comparison follow the numbers: "2.msg" counts as "00000002.msg" and sorts
// before "00000010.msg", where the plain names would sort the other way round.
TEST_F(FidoBaseTest, NameOrderPadsWithZerosToTwelveCharacters) {
    EXPECT_LT(MsgFileList::CompareNames("2.msg", "10.msg"), 0);
    EXPECT_LT(MsgFileList::CompareNames("9999999.msg", "10000000.msg"), 0);
    EXPECT_EQ(MsgFileList::CompareNames("7.MSG", "7.MSG"), 0);
    // Equal ignoring case, still two distinct entries with a stable order.
    EXPECT_NE(MsgFileList::CompareNames("7.MSG", "7.msg"), 0);
    MsgFileList list;
    list.Add("10.msg", nullptr);
    list.Add("2.msg", nullptr);
    list.Add("1.msg", nullptr);
    // Find sets the index on a miss too. The list is 1.msg, 2.msg, 10.msg; "2.MSG" is not an exact
    // match, so the result is false with the position where it would belong.
    int index = -1;
    EXPECT_FALSE(list.Find("2.MSG", index));
    EXPECT_EQ(index, 1); // next to "2.msg"
    EXPECT_TRUE(list.Find("10.msg", index));
    EXPECT_EQ(index, 2);
}

// A rescan matches entries by name and keeps the message object of a file that is still there, so
// pointers to it stay valid.
TEST_F(FidoBaseTest, RescanKeepsSurvivorsDropsVanishedAndAddsNew) {
    Spit(dir_ / "2.msg", MsgFile("two", "t"));
    Spit(dir_ / "3.msg", MsgFile("three", "t"));
    Base().Rescan();
    Settle();
    Message* two = Base().GetMessage(0);
    // Loaded in full before the file is rewritten, so the sender "two" is in memory and the last
    // checks can tell a kept object from one read again.
    two->Load(2);
    fs::remove(dir_ / "3.msg");
    Spit(dir_ / "4.msg", MsgFile("four", "t"));
    Spit(dir_ / "2.msg", MsgFile("changed", "t"));
    Base().Rescan();
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "4.msg"}));
    EXPECT_EQ(Base().GetMessage(0), two);
    EXPECT_EQ(two->FromName, "two"); // kept, not read again
    Message* four = Base().GetMessage(1);
    four->Load(1);
    EXPECT_EQ(four->FromName, "four");
}

// While the area is open its list must not change under the reader, so the rescan is only noted by
// clearing Scanned. The next LoadAll after closing does the scan and finds 3.msg.
TEST_F(FidoBaseTest, RescanWhileOpenOnlyClearsScanned) {
    Spit(dir_ / "2.msg", MsgFile("two", "t"));
    Base().LoadAll(1);
    Base().Opened = true;
    Spit(dir_ / "3.msg", MsgFile("three", "t"));
    Base().Rescan();
    EXPECT_FALSE(Base().Scanned);
    EXPECT_EQ(Base().Count(), 1);
    Base().Opened = false;
    Base().LoadAll(1);
    EXPECT_EQ(Base().Count(), 2);
}

TEST_F(FidoBaseTest, LoadAllReadsHeadersAndTheScanThreadTheTexts) {
    for (int i = 2; i <= 30; ++i)
        Spit(dir_ / (std::to_string(i) + ".msg"),
             MsgFile("from" + std::to_string(i), "\x01MSGID: 2:5020/" + std::to_string(i) +
                                                     " 1\rbody " + std::to_string(i) + "\r"));
    Base().LoadAll(1);
    EXPECT_EQ(Base().LoadedLevel, 1);
    // The files start at 2.msg, so index i holds number i + 2.
    for (int i = 0; i < Base().Count(); ++i)
        EXPECT_EQ(Base().GetMessage(i)->FromName, "from" + std::to_string(i + 2));
    ASSERT_NE(Base().ScanThread, nullptr);
    Base().ScanThread->WaitFor();
    for (int i = 0; i < Base().Count(); ++i) {
        Message* m = Base().GetMessage(i);
        EXPECT_EQ(m->LoadLevel, 2);
        EXPECT_EQ(m->Body[0], "body " + std::to_string(i + 2));
        // MsgFile leaves the address bytes of the header zero, so this address can only come from
        // the MSGID line, which is known once the text has been read.
        EXPECT_EQ(m->FromAddr, MakeAddr(2, 5020, uint16_t(i + 2), 0));
    }
}

// Number 1 is left free because 1.msg is where a high-water mark may be kept, so the first message
// of an empty area becomes 2.msg.
TEST_F(FidoBaseTest, EmptyAreaStartsAtTwoNeverOne) {
    Base().Rescan();
    FidoMessage* m = Store("first");
    EXPECT_FALSE(fs::exists(dir_ / "1.msg"));
    EXPECT_TRUE(fs::exists(dir_ / "2.msg"));
    EXPECT_EQ(Base().IndexOf(m), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"2.msg"});
}

// The highest number counts, not the last name in text order and not the first gap: after 1, 2 and
// 10 comes 11, and 3 to 9 stay unused.
TEST_F(FidoBaseTest, NumberFollowsTheHighestListedFile) {
    for (const char* n : {"1.msg", "2.msg", "10.msg"})
        Spit(dir_ / n, MsgFile("x", "t"));
    Base().Rescan();
    Store("new");
    EXPECT_TRUE(fs::exists(dir_ / "11.msg"));
    EXPECT_EQ(Names().back(), "11.msg");
}

// The mark is the reply-to number in the header of 1.msg. The new number is one above the larger
// of the mark, 300, and the highest file, 12, hence 301 and not 13.
TEST_F(FidoBaseTest, NumberGoesAboveTheHighWaterMarkInOneMsg) {
    Spit(dir_ / "1.msg", MsgFile("-=|smapi internal|=-", "", 300));
    Spit(dir_ / "12.msg", MsgFile("x", "t"));
    Base().Rescan();
    Store("new");
    EXPECT_TRUE(fs::exists(dir_ / "301.msg"));
    EXPECT_FALSE(fs::exists(dir_ / "13.msg"));
}

// The next number comes from the current list, not from a counter that only grows: once 11.msg is
// gone and rescanned, the highest is 10 and 11 is given out again.
TEST_F(FidoBaseTest, DeletedByAnotherProgramNumberIsReusedAfterRescan) {
    for (int i = 2; i <= 11; ++i)
        Spit(dir_ / (std::to_string(i) + ".msg"), MsgFile("x", "t"));
    Base().Rescan();
    fs::remove(dir_ / "11.msg");
    Base().Rescan();
    Store("again");
    EXPECT_TRUE(fs::exists(dir_ / "11.msg"));
}

// With nothing scanned the list is empty and numbering would start at 2. Names already on disk are
// passed over, so the message lands in 4.msg, and it is the only entry listed.
TEST_F(FidoBaseTest, StoringInAnUnscannedAreaNeverReplacesAFile) {
    const std::string two = MsgFile("two", "keep me");
    const std::string three = MsgFile("three", "keep me too");
    Spit(dir_ / "2.msg", two);
    Spit(dir_ / "3.msg", three);
    FidoMessage* m = Store("new"); // no Rescan in this run
    EXPECT_EQ(Slurp(dir_ / "2.msg"), two);
    EXPECT_EQ(Slurp(dir_ / "3.msg"), three);
    EXPECT_TRUE(fs::exists(dir_ / "4.msg"));
    EXPECT_EQ(Base().IndexOf(m), 0);
}

// The list ends at 2, so 3 would be next, but that name is taken on disk and the message goes to
// 4.msg. The other program's file stays unlisted until a rescan.
TEST_F(FidoBaseTest, FileCreatedSinceTheScanIsSkipped) {
    Spit(dir_ / "2.msg", MsgFile("x", "t"));
    Base().Rescan();
    const std::string intruder = MsgFile("other program", "mine");
    Spit(dir_ / "3.msg", intruder);
    Store("new");
    EXPECT_EQ(Slurp(dir_ / "3.msg"), intruder);
    EXPECT_TRUE(fs::exists(dir_ / "4.msg"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "4.msg"}));
}

// The file cannot be created in a missing directory. The exception has to leave the list as it
// was, or the base would show a message that has no file.
TEST_F(FidoBaseTest, FailedStoreListsNothingAndLeavesNoFile) {
    echo_.Path = (dir_ / "nowhere").string() + "/";
    std::unique_ptr<Message> m = Base().NewMessage();
    EXPECT_THROW(SaveNewMessage(std::move(m)), EFCreateError);
    EXPECT_EQ(Base().Count(), 0);
}

TEST_F(FidoBaseTest, StoredMessageReadsBack) {
    Base().Rescan();
    FidoMessage* m = Store("Hello there", kAttrPrivate | kAttrLocal);
    Settle();
    // A second base has nothing in memory, so what it returns must come from the file.
    auto fresh = std::make_unique<FidoBase>(&echo_);
    fresh->LoadAll(1);
    ASSERT_EQ(fresh->Count(), 1);
    Message* r = fresh->GetMessage(0);
    r->Load(2);
    EXPECT_EQ(r->LoadLevel, 2);
    EXPECT_EQ(r->FromName, "Tester");
    EXPECT_EQ(r->Subject, "subject");
    EXPECT_EQ(r->Attr, kAttrPrivate | kAttrLocal);
    // The stored line ends in a carriage return, and reading gives an empty last line after it.
    // Texts written by MsgFile without a final \r read back without that extra line.
    EXPECT_EQ(r->Body, (StringList{"Hello there", ""}));
    EXPECT_EQ(m->LoadLevel, 2);
}

// Each stored echomail message appends the area's Tag, not its Name, as one CR LF line to the
// echo-scan log, so two stores give two equal lines.
TEST_F(FidoBaseTest, EchomailIsStoredWithTheGivenAttributesAndLogsTheTag) {
    echo_.AreaType = kAreaEchomail;
    echo_.Name = "Test echo";
    echo_.Tag = "TEST.ECHO";
    EchoLog = (dir_ / "echotoss.log").string();
    Base().Rescan();
    Store("one", kAttrSent); // a copy of a sent message keeps its attributes
    Store("two", kAttrLocal);
    EXPECT_EQ(Get16(Slurp(dir_ / "2.msg"), 186), 0x0008);
    EXPECT_EQ(Get16(Slurp(dir_ / "3.msg"), 186), 0x0100);
    EXPECT_EQ(Slurp(dir_ / "echotoss.log"), "TEST.ECHO\r\nTEST.ECHO\r\n");
}

// The log is configured here as well, so its absence shows that the area type decides: netmail
// creates the flag file and writes no tag.
TEST_F(FidoBaseTest, NetmailWritesNoLogLineButRaisesTheFlag) {
    echo_.AreaType = kAreaNetmail;
    EchoLog = (dir_ / "echotoss.log").string();
    NetmailFlag = (dir_ / "netmail.flg").string();
    Base().Rescan();
    Store("net", kAttrLocal | kAttrSent);
    EXPECT_FALSE(fs::exists(dir_ / "echotoss.log"));
    EXPECT_TRUE(fs::exists(dir_ / "netmail.flg"));
    EXPECT_EQ(Get16(Slurp(dir_ / "2.msg"), 186) & 0x0008, 0x0008); // netmail keeps its bits
}

TEST_F(FidoBaseTest, ExistingNetmailFlagIsLeftAlone) {
    NetmailFlag = (dir_ / "netmail.flg").string();
    Spit(dir_ / "netmail.flg", "busy");
    Store("x");
    EXPECT_EQ(Slurp(dir_ / "netmail.flg"), "busy");
}

TEST_F(FidoBaseTest, BlankEchoLogSettingWritesNothing) {
    echo_.AreaType = kAreaEchomail;
    EchoLog = "   ";
    Store("x");
    EXPECT_FALSE(fs::exists(dir_ / "   "));
}

TEST_F(FidoBaseTest, DeleteUnlistsRemovesFileAndHandsObjectOver) {
    for (const char* n : {"2.msg", "3.msg"})
        Spit(dir_ / n, MsgFile("x", "t"));
    Base().Rescan();
    // DeleteMessage takes the object off the list without freeing it, so the test has to own it
    // from here on.
    std::unique_ptr<Message> gone(Base().GetMessage(0));
    Base().DeleteMessage(gone.get());
    EXPECT_FALSE(fs::exists(dir_ / "2.msg"));
    EXPECT_EQ(Names(), std::vector<std::string>{"3.msg"});
    EXPECT_EQ(Base().IndexOf(gone.get()), -1);
    Base().LastReadNumber = 9;
    // A message that is no longer listed has no number: the mark stays 9 and no stream is opened
    // for it.
    Base().SetLastRead(gone.get());
    EXPECT_EQ(Base().LastReadNumber, 9);
    EXPECT_EQ(Base().OpenMessageStream(gone.get()), nullptr);
    Base().DeleteMessage(gone.get()); // not listed: nothing happens
    EXPECT_TRUE(fs::exists(dir_ / "3.msg"));
}

// LASTREAD is an array of 16-bit marks, low byte first, with the slot of a user at byte 2 *
// UserId. For user 3 that is byte 6, so 0x1234 is stored as 34 12 after six zero bytes for users 0
// to 2.
TEST_F(FidoBaseTest, LastReadSlotsPerUser) {
    user_.UserId = 3;
    Base().LastReadNumber = 0x1234;
    Base().WriteLastRead();
    EXPECT_EQ(Slurp(dir_ / "LASTREAD"), std::string("\0\0\0\0\0\0\x34\x12", 8));

    // User 1 owns bytes 2 and 3. Only these may change, or one user's write would lose the mark of
    // another.
    user_.UserId = 1;
    Base().LastReadNumber = 7;
    Base().WriteLastRead();
    EXPECT_EQ(Slurp(dir_ / "LASTREAD"), std::string("\0\0\x07\0\0\0\x34\x12", 8));

    user_.UserId = 3;
    Base().ReadLastRead();
    EXPECT_EQ(Base().LastReadNumber, 0x1234);
    // The slot of user 5 would begin at byte 10 of an 8-byte file, which reads as 0 and not as an
    // error.
    user_.UserId = 5; // beyond the file
    Base().ReadLastRead();
    EXPECT_EQ(Base().LastReadNumber, 0);
}

// The file is looked up ignoring case and rewritten under the name it already has. A second file
// in capitals would leave two programs with different marks.
TEST_F(FidoBaseTest, LastReadFileIsFoundInAnyCase) {
    Spit(dir_ / "lastread", std::string("\x05\0\x06\0", 4));
    user_.UserId = 1;
    Base().ReadLastRead();
    EXPECT_EQ(Base().LastReadNumber, 6);
    Base().LastReadNumber = 8;
    Base().WriteLastRead();
    EXPECT_FALSE(fs::exists(dir_ / "LASTREAD"));
    EXPECT_EQ(Slurp(dir_ / "lastread"), std::string("\x05\0\x08\0", 4));
}

// Without a user there is no slot: reading resets the mark to 0, and writing leaves the file
// untouched.
TEST_F(FidoBaseTest, NoCurrentUserNoLastRead) {
    Spit(dir_ / "LASTREAD", std::string("\x05\0", 2));
    CurrentUser = nullptr;
    Base().LastReadNumber = 9;
    Base().ReadLastRead();
    EXPECT_EQ(Base().LastReadNumber, 0);
    Base().LastReadNumber = 4;
    Base().WriteLastRead();
    EXPECT_EQ(Slurp(dir_ / "LASTREAD"), std::string("\x05\0", 2));
}

TEST_F(FidoBaseTest, GetLastReadFindsTheFirstAtOrAboveTheMark) {
    for (const char* n : {"2.msg", "5.msg", "9.msg"})
        Spit(dir_ / n, MsgFile("x", "t"));
    Base().Rescan();
    // No file has number 3, so the search stops at 5.msg, index 1, and moves the mark up to 5.
    Base().LastReadNumber = 3;
    EXPECT_EQ(Base().GetLastRead(), Base().GetMessage(1));
    EXPECT_EQ(Base().LastReadNumber, 5);
    // A mark above the highest number, 9, finds nothing and is left as it is.
    Base().LastReadNumber = 10;
    EXPECT_EQ(Base().GetLastRead(), nullptr);
    EXPECT_EQ(Base().LastReadNumber, 10);
    Base().SetLastRead(Base().GetMessage(2));
    EXPECT_EQ(Base().LastReadNumber, 9);
}

// A damaged file must neither throw nor be altered. Its message stays listed at level 0, so the
// positions of the others do not shift.
TEST_F(FidoBaseTest, DamagedFilesLoadQuietlyAndChangeNothing) {
    const std::string good = MsgFile("good", "fine\r");
    Spit(dir_ / "2.msg", "");
    Spit(dir_ / "3.msg", std::string(100, '\x01'));
    Spit(dir_ / "4.msg", good);
    Spit(dir_ / "5.msg", std::string(kFidoHeaderSize, '\0')); // no date at all
    Spit(dir_ / "6.msg", MsgFile("header only", "").substr(0, kFidoHeaderSize));
    std::string binary(5000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 131 + 7);
    Spit(dir_ / "7.msg", MsgFile("binary", binary));
    // The modification time is compared besides the content, since rewriting the same bytes would
    // not show in the content alone.
    struct stat before {};
    ::stat((dir_ / "3.msg").c_str(), &before);

    Base().LoadAll(1);
    Base().ScanThread->WaitFor();
    std::vector<int> levels;
    for (int i = 0; i < Base().Count(); ++i) {
        Base().GetMessage(i)->Load(2);
        levels.push_back(Base().GetMessage(i)->LoadLevel);
    }
    // In file order: empty, shorter than a header, good, header without a date, header with no
    // text, binary text. A complete header with a date is enough for level 2, even when no text
    // follows.
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 2, 0, 2, 2}));
    EXPECT_EQ(Base().GetMessage(2)->Body, (StringList{"fine", ""}));
    EXPECT_EQ(Base().GetMessage(4)->FromName, "header only");
    EXPECT_EQ(Base().GetMessage(4)->Body, StringList{""});
    EXPECT_EQ(Slurp(dir_ / "4.msg"), good);
    struct stat after {};
    ::stat((dir_ / "3.msg").c_str(), &after);
    EXPECT_EQ(before.st_mtime, after.st_mtime);
    EXPECT_EQ(Slurp(dir_ / "3.msg"), std::string(100, '\x01'));
}

TEST_F(FidoBaseTest, MessageFileRemovedBehindTheBaseIsAnOpenError) {
    // Staying at level 0 matters, because Load(1) then has to open the file again. A missing file
    // throws, while a damaged one is passed over quietly.
    Spit(dir_ / "2.msg", "short"); // the scan thread's load fails: level stays 0
    Base().Rescan();
    Settle();
    Message* m = Base().GetMessage(0);
    ASSERT_EQ(m->LoadLevel, 0);
    fs::remove(dir_ / "2.msg");
    EXPECT_THROW(m->Load(1), EFOpenError);
    EXPECT_EQ(m->LoadLevel, 0);
}

TEST_F(FidoBaseTest, OtherKindOfMessageIsRefused) {
    class Other : public Message {
    public:
        void Load(int) override {}
        void ReadHeader(Stream&) override {}
        void ReadText(Stream&) override {}
        void WriteTo(Stream&) override {}
    } other;
    // The reference cast to the base's own message type fails before anything is listed. This
    // object lives on the stack, so the base must not come to own it.
    EXPECT_THROW(Base().AddMessage(&other), std::bad_cast);
    EXPECT_EQ(Base().Count(), 0);
}

// The scan thread reads every text while the main thread loads messages at random and adds
// and deletes: every message must come out whole, and nothing may hang.
TEST_F(FidoBaseTest, ScanThreadAgainstRandomLoadsAddsAndDeletes) {
    constexpr int kCount = 2000;
    // The text is derived from the sender, so a message that mixes the header of one file with the
    // text of another fails the comparison.
    auto bodyOf = [](const std::string& from) { return "text of " + from; };
    for (int i = 2; i < kCount + 2; ++i) {
        std::string from = "m" + std::to_string(i);
        Spit(dir_ / (std::to_string(i) + ".msg"), MsgFile(from, bodyOf(from) + "\r"));
    }
    Base().LoadAll(1);
    // The fixed seed gives the same sequence of random numbers in each run; only the timing of the
    // threads differs.
    std::mt19937 rng(12345);
    // Deleted messages are kept alive to the end. Their addresses cannot be reused for added
    // messages, so the final IndexOf checks are meaningful.
    std::vector<std::unique_ptr<Message>> deleted;
    for (int step = 0; step < 400; ++step) {
        // Read anew in each step because the count changes. Within a step it still holds for the
        // deletion below, as nothing is added or removed in between.
        int n = Base().Count();
        Message* m = Base().GetMessage(int(rng() % unsigned(n)));
        m->Load(2);
        ASSERT_EQ(m->LoadLevel, 2);
        ASSERT_EQ(m->Body.at(0), bodyOf(m->FromName));
        // Steps 3, 13, 23 and so on delete one message, steps 7, 17, 27 and so on add one: 40 of
        // each in 400 steps.
        if (step % 10 == 3) {
            deleted.emplace_back(Base().GetMessage(int(rng() % unsigned(n))));
            Base().DeleteMessage(deleted.back().get());
        } else if (step % 10 == 7) {
            std::unique_ptr<Message> add = Base().NewMessage();
            add->FromName = "added" + std::to_string(step);
            add->Body = {bodyOf(add->FromName)};
            SaveNewMessage(std::move(add));
        }
    }
    if (Base().ScanThread) // gone when it had finished before the last change
        Base().ScanThread->WaitFor();
    EXPECT_EQ(Base().Count(), kCount); // 40 deleted, 40 added
    for (int i = 0; i < Base().Count(); ++i) {
        Message* m = Base().GetMessage(i);
        ASSERT_EQ(m->LoadLevel, 2) << i;
        ASSERT_EQ(m->Body.at(0), bodyOf(m->FromName)) << i;
    }
    for (const auto& d : deleted)
        EXPECT_EQ(Base().IndexOf(d.get()), -1);
}

// On a case-sensitive file system 2.msg could be created next to 2.MSG, and both would claim
// number 2. A number is therefore taken if its name exists in any letter case, which makes 4 the
// first free one.
TEST_F(FidoBaseTest, NumberTakenInAnotherLetterCaseIsSkipped) {
    const std::string two = MsgFile("two", "keep me");
    Spit(dir_ / "2.MSG", two);
    Spit(dir_ / "3.Msg", MsgFile("three", "t"));
    FidoMessage* m = Store("new"); // no Rescan in this run
    EXPECT_FALSE(fs::exists(dir_ / "2.msg"));
    EXPECT_FALSE(fs::exists(dir_ / "3.msg"));
    EXPECT_EQ(Slurp(dir_ / "2.MSG"), two);
    EXPECT_TRUE(fs::exists(dir_ / "4.msg"));
    EXPECT_EQ(Base().IndexOf(m), 0);
}

TEST_F(FidoBaseTest, SavingAListedMessageStoresACopyListedOnce) {
    Spit(dir_ / "2.msg", MsgFile("two", "text of two"));
    Base().LoadAll(1);
    Settle();
    Message* two = Base().GetMessage(0);
    ASSERT_EQ(two->LoadLevel, 2);
    // Saving writes a new file, 3.msg, and the object moves to that entry, so its index changes
    // from 0 to 1.
    two->Save();
    ASSERT_EQ(Names(), (std::vector<std::string>{"2.msg", "3.msg"}));
    EXPECT_EQ(Base().IndexOf(two), 1);
    // The entry for 2.msg needs an object of its own, which then loads from the old file. If both
    // entries shared one object, it would be freed twice when the base goes.
    Message* again = Base().GetMessage(0);
    EXPECT_NE(again, two);
    again->Load(2);
    EXPECT_EQ(again->FromName, "two");
    EXPECT_EQ(Slurp(dir_ / "3.msg").substr(0, 3), "two");
    base_.reset(); // each object freed once
}

// Another program deleted 2.msg and stored another message under the number 2.
TEST_F(FidoBaseTest, NumberReusedByAnotherProgramKeepsItsNewMessage) {
    Spit(dir_ / "2.msg", MsgFile("old", "old text"));
    Base().LoadAll(1);
    Settle();
    Base().Opened = true;
    Message* m = Base().GetMessage(0);
    ASSERT_EQ(m->FromName, "old");
    const std::string fresh = MsgFile("new", "new text");
    Spit(dir_ / "2.msg", fresh);

    // Lowering the level makes Load(2) go back to the file. The header in memory belongs to the
    // replaced message, so header and text must both come from the new file instead of mixing old
    // sender and new text.
    m->LoadLevel = 1; // only the header was read so far
    m->Load(2);
    ASSERT_EQ(m->LoadLevel, 2);
    EXPECT_EQ(m->FromName, "new");
    EXPECT_EQ(m->Body, StringList({"new text"}));

    Spit(dir_ / "2.msg", MsgFile("newer", "newer text"));
    // The file now holds a different message from the one in memory. Deleting takes the object off
    // the list but leaves the file, which is not the message the user saw.
    std::unique_ptr<Message> gone(m);
    Base().DeleteMessage(m);
    EXPECT_EQ(Base().IndexOf(m), -1);
    EXPECT_EQ(Slurp(dir_ / "2.msg"), MsgFile("newer", "newer text"));
}

// Counterpart to the reused number: these header fields change during a message's life, so a
// difference in them does not make it another message, and the file is still removed.
TEST_F(FidoBaseTest, DeleteRemovesAFileWhoseAttributesAnotherProgramChanged) {
    Spit(dir_ / "2.msg", MsgFile("x", "t"));
    Base().LoadAll(1);
    Settle();
    std::string changed = MsgFile("x", "t");
    changed[164] = 3;          // times read
    changed[186] = char(0x08); // sent
    changed[184] = 7;          // reply to
    changed[170] = 5;          // cost
    Spit(dir_ / "2.msg", changed);
    std::unique_ptr<Message> m(Base().GetMessage(0));
    Base().DeleteMessage(m.get());
    EXPECT_FALSE(fs::exists(dir_ / "2.msg"));
}

TEST_F(FidoBaseTest, OnlyTheHighWaterMarkInOneMsgIsLeftOutOfTheList) {
    const std::string mark = "-=|smapi internal|=-";
    const struct {
        std::string from, to;
        bool listed;
    } cases[] = {
        {mark, mark, false},
        {mark, "All", true},
        {"Ivan Petrov", mark, true},
        {"Ivan Petrov", "All", true}, // an ordinary message another program stored as 1.msg
    };
    // Each case gets its own subdirectory, so no file or base of an earlier case can influence the
    // numbers.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " to " + c.to);
        UseSubdirectory("case" + std::to_string(n++));
        const fs::path area = echo_.Path;
        // The reply-to value is 300 in each case, while only the case with the mark's name in both
        // fields is a pure mark and stays out of the list.
        Spit(area / "1.msg", MsgFile(c.from, "", 300, c.to));
        Spit(area / "2.msg", MsgFile("two", "t"));
        Spit(area / "3.msg", MsgFile("three", "t"));
        Base().LoadAll(1);
        Settle();
        const std::vector<std::string> expected =
            c.listed ? std::vector<std::string>{"1.msg", "2.msg", "3.msg"}
                     : std::vector<std::string>{"2.msg", "3.msg"};
        EXPECT_EQ(Names(), expected);
        // Positions count the listed messages only; the marks name file numbers.
        ASSERT_EQ(Base().Count(), int(expected.size()));
        EXPECT_EQ(Base().GetMessage(0)->FromName, c.listed ? c.from : "two");
        Base().SetLastRead(Base().GetMessage(0));
        // The mark is a file number, not a position: the first listed message is 1.msg or 2.msg,
        // depending on the case.
        EXPECT_EQ(Base().LastReadNumber, c.listed ? 1 : 2);
        Base().LastReadNumber = 0;
        EXPECT_EQ(Base().GetLastRead(), Base().GetMessage(0));
        Store("new");
        // The 300 in 1.msg raises the next number in each case, whether 1.msg is listed or not.
        EXPECT_TRUE(fs::exists(area / "301.msg"));
        Base().Rescan();
        Settle();
        EXPECT_EQ(Base().Count(), int(expected.size()) + 1);
    }
}

// The program storing a message is killed in the middle of the write (the file size limit
// stops it with SIGXFSZ): no numbered file may be left that holds half a message.
TEST_F(FidoBaseTest, WriterKilledMidWriteLeavesNoMessageFile) {
    Spit(dir_ / "2.msg", MsgFile("two", "t"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ also dumps core; a limit of 0 prevents the dump.
        const struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const struct rlimit small = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        // Reached by the child only. It must end here with _exit, whatever happens, because
        // returning would run the rest of the test and TearDown in a second process and delete the
        // parent's directory.
        try {
            Store(std::string(100000, 'x'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Confirms that the child really died in the write; if the store had got through, the check of
    // the list would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    Base().Rescan();
    Settle();
    // A killed process cannot clean up after itself, so only the message list is checked here and
    // not the whole directory.
    EXPECT_EQ(Names(), std::vector<std::string>{"2.msg"});
}

TEST_F(FidoBaseTest, FailedWriteLeavesNoMessageFileAndNoTemporary) {
    // In a child process, so that the file size limit touches no file of the test run:
    // there, writes beyond 4096 bytes fail (EFBIG).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit small = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // With the signal ignored, the write beyond the limit returns an error instead of ending
        // the process, so the base's own clean-up gets to run.
        std::signal(SIGXFSZ, SIG_IGN);
        // Exit codes tell the parent what happened: 0 is a write error with nothing listed, 1 no
        // exception, 2 a write error but a listed message, 3 another exception.
        int code = 1;
        try {
            Base().Rescan();
            Store(std::string(100000, 'x'));
        } catch (const EWriteError&) {
            code = Base().Count() == 0 ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // DirEntries includes hidden names, so a temporary file left behind under such a name would
    // show up as well.
    EXPECT_TRUE(DirEntries().empty());
    // The failed attempt uses up no number: the next store still gets 2.msg.
    Store("after");
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"2.msg"});
}

TEST_F(FidoBaseTest, NumberTakenSinceTheScanByAnyKindOfEntryGoesToTheNextFree) {
    Spit(dir_ / "2.msg", MsgFile("x", "t"));
    Base().Rescan();
    const std::string intruder = MsgFile("other program", "mine");
    Spit(dir_ / "3.msg", intruder);
    // A directory holds its number just as a file does, so 3 and 4 are both passed over and the
    // message becomes 5.msg.
    fs::create_directory(dir_ / "4.msg");
    Store("new");
    EXPECT_EQ(Slurp(dir_ / "3.msg"), intruder);
    EXPECT_TRUE(fs::is_directory(dir_ / "4.msg"));
    EXPECT_EQ(DirEntries(), (std::vector<std::string>{"2.msg", "3.msg", "4.msg", "5.msg"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"2.msg", "5.msg"}));
    Settle();
    FidoBase fresh(&echo_);
    fresh.LoadAll(1);
    if (fresh.ScanThread)
        fresh.ScanThread->WaitFor();
    // Four entries because the directory 4.msg is listed too, which puts the new message at index
    // 3.
    ASSERT_EQ(fresh.Count(), 4);
    EXPECT_EQ(fresh.GetMessage(3)->Body, (StringList{"new", ""}));
}

TEST_F(FidoBaseTest, TextWithANulByteIsRefusedAndNothingIsWritten) {
    echo_.AreaType = kAreaEchomail;
    echo_.Tag = "TEST.ECHO";
    // Log and flag are configured so that the directory check below also shows that neither was
    // written for the refused message.
    EchoLog = (dir_ / "echotoss.log").string();
    NetmailFlag = (dir_ / "netmail.flg").string();
    Spit(dir_ / "2.msg", MsgFile("x", "t"));
    Base().Rescan();
    try {
        // The length is given because a plain literal would end at the NUL: 6 + 1 + 5 = 12 bytes.
        // The text of a *.MSG file ends at its first NUL, so "after" would be lost on reading.
        Store(std::string("before\0after", 12));
        ADD_FAILURE() << "stored";
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("NUL byte"), std::string::npos) << e.what();
    }
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"2.msg"});
    EXPECT_EQ(Names(), std::vector<std::string>{"2.msg"});
}

// A name of the area that belongs to no regular file holds its number, is listed as a message
// that cannot be read (as a damaged file is), and is never opened in a way that waits.
TEST_F(FidoBaseTest, EntryThatIsNoRegularFileStaysListedAndEveryOtherReads) {
    const struct {
        const char* name;
        bool fifo;
    } cases[] = {{"5.msg", false}, {"5.msg", true}, {"1.msg", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.fifo ? " FIFO" : " directory"));
        UseSubdirectory("case" + std::to_string(n++));
        const fs::path area = echo_.Path;
        for (int i : {2, 3, 4, 6, 7})
            Spit(area / (std::to_string(i) + ".msg"),
                 MsgFile("from " + std::to_string(i), "text " + std::to_string(i)));
        // Declared outside the branch so that the FIFO object lives until the end of the case.
        std::unique_ptr<Fifo> fifo;
        if (c.fifo) {
            fifo = std::make_unique<Fifo>((area / c.name).string());
            ASSERT_TRUE(fifo->Made());
        } else {
            fs::create_directory(area / c.name);
        }
        Base().LoadAll(1);
        Settle();
        // Five readable messages and the entry that is no regular file.
        ASSERT_EQ(Base().Count(), 6);
        for (int i = 0; i < Base().Count(); ++i) {
            const std::string& name = Base().Files[i].Name;
            Message* m = Base().GetMessage(i);
            EXPECT_NO_THROW(m->Load(2)) << name;
            // The load returns without an exception but leaves the message at level 0, so the
            // message stays in its place and its neighbours are still read.
            if (name == c.name) {
                EXPECT_EQ(m->LoadLevel, 0);
                continue;
            }
            const std::string number = name.substr(0, name.find('.'));
            EXPECT_EQ(m->LoadLevel, 2) << name;
            EXPECT_EQ(m->FromName, "from " + number);
            EXPECT_EQ(m->Body, StringList{"text " + number});
        }
        // The highest number is 7 in each case, so the new message becomes 8.msg.
        Store("new");
        EXPECT_TRUE(fs::exists(area / "8.msg"));
    }
}

// Reading falls back to 0, as for a user without a mark, but writing throws, so the caller learns
// that the mark 7 was not saved.
TEST_F(FidoBaseTest, LastReadThatIsNoRegularFileIsRefused) {
    Fifo fifo((dir_ / "LASTREAD").string());
    ASSERT_TRUE(fifo.Made());
    user_.UserId = 1;
    Base().ReadLastRead();
    EXPECT_EQ(Base().LastReadNumber, 0);
    Base().LastReadNumber = 7;
    EXPECT_THROW(Base().WriteLastRead(), EFOpenError);
}
