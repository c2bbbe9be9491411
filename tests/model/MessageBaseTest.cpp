/*
 * Tests how a message base lists, loads, adds and frees its messages. TestBase takes its stored
 * messages from the Disk vector, counts scans and opens, and has switches that provoke failures.
 * Rescan builds the list, LoadAll brings the messages to a level, and a ScanThread loads the
 * texts, level 2, over the same list while the main thread may do so too. The echo log tests store
 * messages and read back a real log file. The ownership tests check who frees a message after
 * SaveNewMessage, and the thread tests require a join before the list goes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ModelFixtures.h"
#include "model/Area.h"

namespace fs = std::filesystem;

namespace {

std::string Stored(const std::string& text) {
    return TestBase::StoredMessage(0, text);
}

TEST(LoadAll, ScansOnceThenLoadsEveryMessageToTheLevel) {
    TestBase base;
    base.Disk = {Stored("a\r"), Stored("b\r"), Stored("c\r")};
    base.LoadAll(1);
    EXPECT_EQ(base.Rescans, 1);
    EXPECT_TRUE(base.Scanned);
    EXPECT_EQ(base.LoadedLevel, 1);
    ASSERT_EQ(base.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(base.GetMessage(i)->LoadLevel, 1);
    EXPECT_EQ(base.Opens, 3);

    base.LoadAll(1); // opening the area again reads nothing
    EXPECT_EQ(base.Rescans, 1);
    EXPECT_EQ(base.Opens, 3);

    base.LoadAll(2);
    EXPECT_EQ(base.LoadedLevel, 2);
    EXPECT_EQ(base.GetMessage(2)->Body, StringList{"c"});
    // Going from level 1 to 2 opens each message once more: 3 + 3 = 6.
    EXPECT_EQ(base.Opens, 6);
}

TEST(LoadAll, ResetScannedMakesTheNextLoadAllRescan) {
    TestBase base;
    base.Disk = {Stored("a\r")};
    base.LoadAll(1);
    base.ResetScanned();
    EXPECT_FALSE(base.Scanned);
    // The level is forgotten together with the flag; otherwise the next LoadAll(1) would take the
    // area as loaded and skip the scan.
    EXPECT_EQ(base.LoadedLevel, 0);
    base.LoadAll(1);
    EXPECT_EQ(base.Rescans, 2);
    EXPECT_EQ(base.LoadedLevel, 1);
}

TEST(LoadAll, RescanWhileOpenKeepsTheList) {
    TestBase base;
    base.Disk = {Stored("a\r")};
    base.LoadAll(1);
    Message* listed = base.GetMessage(0);
    // While the base is open, Rescan only marks the list as out of date. Rebuilding it would
    // invalidate message pointers still in use, such as listed; the new message appears with the
    // first LoadAll after closing.
    base.Opened = true;
    base.Disk.push_back(Stored("b\r"));
    base.Rescan();
    EXPECT_FALSE(base.Scanned);
    EXPECT_EQ(base.Count(), 1);
    EXPECT_EQ(base.GetMessage(0), listed);
    base.Opened = false;
    base.LoadAll(1);
    EXPECT_EQ(base.Count(), 2);
}

TEST(LoadAll, UnreadableMessageStaysAtLevelZero) {
    TestBase base;
    // The single byte "x" is no complete stored message. It keeps its place in the list, so
    // indexes still match, and the messages after it are loaded.
    base.Disk = {Stored("a\r"), "x", Stored("c\r")};
    base.LoadAll(2);
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 2);
    EXPECT_EQ(base.GetMessage(1)->LoadLevel, 0);
    EXPECT_EQ(base.GetMessage(2)->LoadLevel, 2);
}

TEST(MessageBase, IndexOfFindsListedMessagesOnly) {
    TestBase base;
    base.Disk = {Stored("a\r"), Stored("b\r")};
    base.Rescan();
    EXPECT_EQ(base.IndexOf(base.GetMessage(1)), 1);
    // Built for this base but never added, so belonging to a base is not the same as being listed.
    TestMessage other(&base);
    EXPECT_EQ(base.IndexOf(&other), -1);
    EXPECT_EQ(base.IndexOf(nullptr), -1);
}

class EchoScanLogTest : public ::testing::Test {
protected:
    fs::path dir;
    /// The log every base of a test writes to, as the configuration hands it over.
    std::string EchoLog;

    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("runel-model-" + std::to_string(rd()));
        fs::create_directories(dir);
        EchoLog = (dir / "echotoss.log").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string Contents(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Store(TestBase& base) {
        // The base gets the address of the string, so a test can change the setting between two
        // stores. The fixture's string outlives the bases, which are local to the tests.
        base.EchoScanLog = &EchoLog;
        // AddMessage takes a raw pointer, so release hands over ownership; the base has to list
        // the message, or nobody frees it.
        base.AddMessage(base.NewMessage().release());
    }
};

TEST_F(EchoScanLogTest, EchoAreaAppendsItsTagPerMessage) {
    Area echo;
    echo.Name = "General talk"; // what the tree shows; the tosser knows the tag
    echo.Tag = "SU.GENERAL";
    echo.AreaType = kAreaEchomail;
    TestBase base(&echo);
    Store(base);
    Store(base);
    // One line per stored message, ending in CR LF; repeated tags are not merged.
    EXPECT_EQ(Contents(EchoLog), "SU.GENERAL\r\nSU.GENERAL\r\n");
}

TEST_F(EchoScanLogTest, AppendsToAnExistingLog) {
    std::ofstream(EchoLog, std::ios::binary) << "OTHER\r\n";
    Area echo;
    echo.Name = "Linux";
    echo.Tag = "RU.LINUX";
    echo.AreaType = kAreaEchomail;
    TestBase base(&echo);
    Store(base);
    EXPECT_EQ(Contents(EchoLog), "OTHER\r\nRU.LINUX\r\n");
}

TEST_F(EchoScanLogTest, OnlyEchomailAreasWithATagWriteALine) {
    // Each area also gets a name, so falling back to it when the tag is blank would create the log
    // and fail the test. A tag of spaces counts as blank.
    const struct {
        uint8_t type;
        const char* tag;
    } cases[] = {
        {kAreaNetmail, "NETMAIL"},
        {kAreaLocal, "NOTES"},
        {kAreaEchomail, ""},
        {kAreaEchomail, "  "},
    };
    for (const auto& c : cases) {
        Area echo;
        echo.Name = "Notes";
        echo.Tag = c.tag;
        echo.AreaType = c.type;
        TestBase base(&echo);
        Store(base);
    }
    TestBase noArea;
    Store(noArea);
    EXPECT_FALSE(fs::exists(EchoLog));
}

TEST_F(EchoScanLogTest, BlankSettingWritesNothing) {
    Area echo;
    echo.Tag = "SU.GENERAL";
    echo.AreaType = kAreaEchomail;
    TestBase base(&echo);
    EchoLog = "   ";
    Store(base);
    EchoLog = "";
    Store(base);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(EchoScanLogTest, UnwritableLogIsIgnored) {
    Area echo;
    echo.Tag = "SU.GENERAL";
    echo.AreaType = kAreaEchomail;
    TestBase base(&echo);
    // The parent directory does not exist, so the log cannot be opened. That must not cost the
    // message, which is still listed.
    EchoLog = (dir / "missing" / "echotoss.log").string();
    EXPECT_NO_THROW(Store(base));
    EXPECT_EQ(base.Count(), 1);
}

TEST(SaveNewMessage, BaseThatListsTheMessageOwnsIt) {
    TestBase base;
    auto msg = base.NewMessage();
    // Taken before the move, which leaves msg empty; it stays valid only because the base adopts
    // the message.
    Message* raw = msg.get();
    SaveNewMessage(std::move(msg));
    EXPECT_EQ(base.IndexOf(raw), 0);
}

TEST(SaveNewMessage, BaseThatDoesNotListItLeavesItToBeFreed) {
    TestBase base;
    base.AdoptOnAdd = false;
    SaveNewMessage(base.NewMessage()); // freed here: the sanitizer build checks for a leak
    EXPECT_EQ(base.Count(), 0);
}

// After an error SaveNewMessage must find out whether the base already lists the message. If it
// does, the base frees it and the caller must not; if not, it has to be freed on the way out. Both
// ways are tried here, and the count stays at 1 after the second.
TEST(SaveNewMessage, FailureAfterAdoptingPassesOnWithoutDoubleFree) {
    TestBase base;
    base.FailAfterAdopt = true;
    EXPECT_THROW(SaveNewMessage(base.NewMessage()), EWriteError);
    EXPECT_EQ(base.Count(), 1);
    base.AdoptOnAdd = false;
    EXPECT_THROW(SaveNewMessage(base.NewMessage()), EWriteError);
    EXPECT_EQ(base.Count(), 1);
}

TEST(SaveNewMessage, MessageWithoutBaseFailsAndIsFreed) {
    EXPECT_THROW(SaveNewMessage(std::make_unique<TestMessage>()), EWriteError);
    // A null message is simply ignored.
    EXPECT_NO_THROW(SaveNewMessage(nullptr));
}

TEST(ScanThread, ExecuteLoadsEveryTextInOrder) {
    TestBase base;
    base.Disk = {Stored("a\r"), Stored("b\r")};
    base.LoadAll(1);
    ScanThread scan(&base);
    // Called directly, the scan runs on the test's own thread, so the result does not depend on
    // timing.
    scan.Execute();
    EXPECT_TRUE(scan.Finished());
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 2);
    EXPECT_EQ(base.GetMessage(1)->Body, StringList{"b"});
}

TEST(ScanThread, TerminatedThreadLoadsNothing) {
    TestBase base;
    base.Disk = {Stored("a\r")};
    base.Rescan();
    ScanThread scan(&base);
    // The request comes before the scan starts, so it must be checked before the first message is
    // touched.
    scan.Terminate();
    scan.Execute();
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 0);
}

TEST(ScanThread, IndexBeyondTheListEndsQuietly) {
    TestBase base;
    base.Disk = {Stored("a\r")};
    base.Rescan();
    // Count now claims five messages while the list holds one, as if the list had shrunk during a
    // scan. The failed access at index 1 must end the scan without an exception leaving Execute.
    base.CountOverride = 5;
    ScanThread scan(&base);
    EXPECT_NO_THROW(scan.Execute());
    EXPECT_TRUE(scan.Finished());
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 2);
}

TEST(ScanThread, MessageThatCannotBeOpenedIsSkipped) {
    TestBase base;
    base.Disk = {Stored("a\r"), Stored("b\r"), Stored("c\r")};
    base.Rescan();
    base.FailOpenMsg = base.GetMessage(1);
    ScanThread scan(&base);
    EXPECT_NO_THROW(scan.Execute());
    EXPECT_TRUE(scan.Finished());
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 2);
    EXPECT_EQ(base.GetMessage(1)->LoadLevel, 0);
    EXPECT_EQ(base.GetMessage(2)->LoadLevel, 2) << "the scan goes on after the failure";
}

TEST(LoadAll, MessageThatCannotBeOpenedDoesNotStopTheArea) {
    TestBase base;
    base.Disk = {Stored("a\r"), Stored("b\r"), Stored("c\r")};
    base.Rescan();
    base.FailOpenMsg = base.GetMessage(1);
    EXPECT_NO_THROW(base.LoadAll(1));
    // The level records the pass over the area, not the state of each message: the one that failed
    // is still at 0.
    EXPECT_EQ(base.LoadedLevel, 1);
    EXPECT_EQ(base.GetMessage(0)->LoadLevel, 1);
    EXPECT_EQ(base.GetMessage(1)->LoadLevel, 0);
    EXPECT_EQ(base.GetMessage(2)->LoadLevel, 1);
}

TEST(ScanThread, RunsInItsOwnThreadAndIsJoined) {
    TestBase base;
    for (int i = 0; i < 50; ++i)
        base.Disk.push_back(Stored("line " + std::to_string(i) + "\r"));
    base.Rescan();
    base.ScanThread = std::make_unique<::ScanThread>(&base);
    base.ScanThread->Start();
    // The join makes it safe to read the messages below without a lock.
    base.ScanThread->WaitFor();
    EXPECT_TRUE(base.ScanThread->Finished());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(base.GetMessage(i)->LoadLevel, 2);
    // Stopping also works on a thread that has already finished, and it clears the pointer.
    base.StopScanThread();
    EXPECT_EQ(base.ScanThread, nullptr);
}

TEST(ScanThread, MainThreadLoadWhileScanningSeesCompleteMessages) {
    TestBase base;
    // Each message carries its own index as the node number in MSGID, so the check on FromAddr
    // shows that the fields belong to the right message.
    for (int i = 0; i < 200; ++i)
        base.Disk.push_back(Stored("\x01MSGID: 2:1/" + std::to_string(i) + " 1\rtext\r"));
    base.LoadAll(1);
    base.ScanThread = std::make_unique<::ScanThread>(&base);
    base.ScanThread->Start();
    // The loop runs backwards while the scan runs forwards, so the two threads meet somewhere in
    // the list and may want the same message at once.
    for (int i = 199; i >= 0; --i) {
        Message* msg = base.GetMessage(i);
        msg->Load(2);
        ASSERT_EQ(msg->LoadLevel, 2);
        ASSERT_EQ(msg->Body, StringList{"text"});
        ASSERT_EQ(msg->FromAddr.node, i);
    }
    // The counters are read only after the join, so no thread is still changing them. The loop
    // above loaded every text, so a sum of 200 means exactly one read each.
    base.StopScanThread();
    int texts = 0;
    for (int i = 0; i < 200; ++i)
        texts += static_cast<TestMessage*>(base.GetMessage(i))->TextReads;
    EXPECT_EQ(texts, 200); // no message was read twice
}

TEST(ScanThread, DestroyingTheBaseStopsARunningScan) {
    auto base = std::make_unique<TestBase>();
    // A long list makes it likely that the scan is still running when the base is destroyed.
    for (int i = 0; i < 500; ++i)
        base->Disk.push_back(Stored("x\r"));
    base->Rescan();
    base->ScanThread = std::make_unique<::ScanThread>(base.get());
    base->ScanThread->Start();
    base.reset(); // must join before the list goes; the sanitizer build sees a late access
}

} // namespace
