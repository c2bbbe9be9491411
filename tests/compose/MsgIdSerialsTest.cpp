// The MSGID serial allocator: distinct serials within a run, across a restart, and between
// processes writing at the same time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "compose/MsgIdSerials.h"
#include "config/Home.h"
#include "model/DateTime.h"
#include "model/FtnDates.h"

namespace fs = std::filesystem;

namespace {

// Binary mode hands back the exact bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A temporary Runel home for the test; the home before it comes back afterwards.
class MsgIdSerialsTest : public ::testing::Test {
protected:
    // The old home is taken in the initialiser list, before the body sets the new one.
    MsgIdSerialsTest() : SavedHome(RunelHome()) {
        Home = fs::temp_directory_path() /
               ("runel-msgid-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Home);
        SetRunelHome(Home.string());
    }
    ~MsgIdSerialsTest() override {
        SetRunelHome(SavedHome);
        std::error_code ec;
        fs::remove_all(Home, ec);
    }

    // The file NextMsgIdSerial uses while this home is set, so tests can read it, damage it or
    // block it.
    fs::path StateFile() const { return Home / kMsgIdSerialFile; }

    const std::string SavedHome;
    fs::path Home;
};

// With the time unchanged, each call has to go past the serial before it. The file must then hold
// the last serial handed out, as eight hex digits and a line feed.
TEST_F(MsgIdSerialsTest, SerialsInARowAreDistinctAndNeverBelowTheTime) {
    const DateTime written = EncodeDateTime(2024, 3, 5, 7, 4, 9);
    const uint32_t timeBased = DateTimeToUnix(written);
    std::set<uint32_t> seen;
    uint32_t previous = 0;
    for (int i = 0; i < 20; ++i) {
        const uint32_t serial = NextMsgIdSerial(written);
        EXPECT_GE(serial, timeBased);
        EXPECT_GT(serial, previous);
        previous = serial;
        seen.insert(serial);
    }
    EXPECT_EQ(seen.size(), 20u);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08x\n", unsigned(previous));
    EXPECT_EQ(ReadAll(StateFile()), expected);
}

// The next serial is the larger of the time and the last serial plus one: after 5000, a time of 10
// gives 5001, and a time of 5001 then gives 5002.
TEST_F(MsgIdSerialsTest, LaterTimeWinsAndAClockSetBackContinuesTheCount) {
    MsgIdSerials serials(StateFile().string());
    EXPECT_EQ(serials.Next(1000), 1000u);
    EXPECT_EQ(serials.Next(5000), 5000u);
    EXPECT_EQ(serials.Next(10), 5001u);
    EXPECT_EQ(serials.Next(5001), 5002u);
}

TEST_F(MsgIdSerialsTest, StateSurvivesARestart) {
    {
        MsgIdSerials first(StateFile().string());
        EXPECT_EQ(first.Next(7000), 7000u);
        EXPECT_EQ(first.Next(7000), 7001u);
    }
    // A new run starts with no memory of its own: only the file knows.
    MsgIdSerials second(StateFile().string());
    // The file holds 7001 from the first object, so the count goes on at 7002 although the time is
    // still 7000.
    EXPECT_EQ(second.Next(7000), 7002u);
    MsgIdSerials third(HomeFile(kMsgIdSerialFile));
    EXPECT_EQ(third.Next(1), 7003u);
}

TEST_F(MsgIdSerialsTest, DamagedStateFileIsReplaced) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the allocator reads it.
    std::ofstream(StateFile(), std::ios::binary) << "not a serial";
    MsgIdSerials serials(StateFile().string());
    EXPECT_EQ(serials.Next(300), 300u);
    EXPECT_EQ(ReadAll(StateFile()), "0000012c\n");
    std::ofstream(StateFile(), std::ios::binary | std::ios::trunc) << "";
    // An empty file counts as no serial at all, so 20 is accepted although 300 was handed out
    // before.
    EXPECT_EQ(MsgIdSerials(StateFile().string()).Next(20), 20u);
}

TEST_F(MsgIdSerialsTest, UnusableStateFileStillGivesDistinctSerials) {
    // A directory where the file belongs: it cannot be opened for writing, not even by root.
    fs::create_directories(StateFile());
    // With the file out of reach the object's own memory carries the count: 50, 51, then 52 for
    // the earlier time 40, and 90 once the time is ahead again.
    MsgIdSerials serials(StateFile().string());
    EXPECT_EQ(serials.Next(50), 50u);
    EXPECT_EQ(serials.Next(50), 51u);
    EXPECT_EQ(serials.Next(40), 52u);
    EXPECT_EQ(serials.Next(90), 90u);

    const DateTime written = EncodeDateTime(2024, 3, 5, 7, 4, 9);
    std::set<uint32_t> seen;
    for (int i = 0; i < 5; ++i)
        seen.insert(NextMsgIdSerial(written));
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_GE(*seen.begin(), DateTimeToUnix(written));
}

TEST_F(MsgIdSerialsTest, NoFileKeepsSerialsInTheObject) {
    // Braces are needed here: with round brackets this line would declare a function.
    MsgIdSerials serials{std::string()};
    EXPECT_EQ(serials.Next(8), 8u);
    EXPECT_EQ(serials.Next(8), 9u);
    EXPECT_FALSE(fs::exists(StateFile()));
}

// After 0xFFFFFFFF, adding one would wrap to 0, so the count starts again from the time given,
// here 77.
TEST_F(MsgIdSerialsTest, CountPastTheTopStartsAgainFromTheTime) {
    MsgIdSerials serials(StateFile().string());
    EXPECT_EQ(serials.Next(0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(serials.Next(77), 77u);
}

// Two child processes draw serials from the same state file and send them as raw bytes through a
// pipe each. The parent collects both sets and looks for duplicates.
TEST_F(MsgIdSerialsTest, TwoProcessesAtOnceNeverHandOutTheSameSerial) {
    constexpr int kPerProcess = 400;
    const DateTime written = EncodeDateTime(2024, 3, 5, 7, 4, 9);
    // Serves as a starting gate: nothing is written to it, and a read ends only when every write
    // end is closed. Each child must therefore close its inherited go[1] before it waits.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    struct Child {
        pid_t Pid;
        int Out;
    };
    std::vector<Child> children;
    for (int c = 0; c < 2; ++c) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(out[0]);
            close(go[1]);
            char byte;
            // Both start together, once the parent closes its end.
            while (read(go[0], &byte, 1) > 0) {
            }
            for (int i = 0; i < kPerProcess; ++i) {
                // The same time for every call: only the shared file keeps them apart.
                const uint32_t serial = NextMsgIdSerial(written);
                if (write(out[1], &serial, sizeof serial) != sizeof serial)
                    _exit(2);
            }
            // _exit skips destructors, so a child cannot delete the home directory that its
            // sibling and the parent still use.
            _exit(0);
        }
        // While the parent held this end open, its read loop below would never see the end of the
        // data. Closing it before the next fork also keeps it out of the second child.
        close(out[1]);
        children.push_back({pid, out[0]});
    }
    close(go[0]);
    // Opens the gate: with the last write end closed, both waiting reads return 0.
    close(go[1]);

    std::vector<uint32_t> all;
    for (const Child& child : children) {
        uint32_t serial;
        // Ends when the child has exited and its pipe is drained. Only then is the child waited
        // for, and its exit status shows whether all its writes succeeded.
        while (read(child.Out, &serial, sizeof serial) == sizeof serial)
            all.push_back(serial);
        close(child.Out);
        int status = 0;
        ASSERT_EQ(waitpid(child.Pid, &status, 0), child.Pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 800 serials must arrive, or a lost one could hide a duplicate.
    ASSERT_EQ(all.size(), size_t(2 * kPerProcess));
    const std::set<uint32_t> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), all.size());
    // And this process, which shares the file, goes on after both.
    EXPECT_GT(NextMsgIdSerial(written), *distinct.rbegin());
}

} // namespace
