// The command-line tool, run as a process on temporary homes.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "CliRunner.h"
#include "config/AreaBase.h"
#include "config/Config.h"
#include "model/MessageBase.h"
#include "model/Message.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

/// A demo home shared by the read-only tests (building it takes a fraction of a second).
class CliDemo : public ::testing::Test {
protected:
    // Runs once for the suite, before its first test, and the CliDemo tests then read the same
    // home. A test that posts, deletes or otherwise writes needs a home of its own, or it would
    // change what the others see, depending on the order they run in.
    static void SetUpTestSuite() {
        Dir_ = new TempDir;
        Home_ = *Dir_ / "home";
        CliResult r = RunCli({"demo", Home_});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    static void TearDownTestSuite() {
        delete Dir_;
        Dir_ = nullptr;
    }
    // A pointer, so that the directory is made in SetUpTestSuite and not during static
    // initialization, and is removed as soon as the suite ends. Static, because gtest builds a new
    // fixture object for each test.
    static TempDir* Dir_;
    static std::string Home_;
};
TempDir* CliDemo::Dir_ = nullptr;
std::string CliDemo::Home_;

} // namespace

// Status 1 means that the command line itself is malformed, 2 that a well-formed command could not
// be carried out. Each case here must stop at the first stage, with a message led by the tool's
// name and nothing written to the home.
TEST(Cli, UsageErrorsExitWithOne) {
    // The first case has no command at all, and in the third --home lacks its value. In the show
    // cases the number is absent or 0, which is refused because messages count from 1; the
    // directory they name does not exist, yet the result is 1 and not 2. A folder name made of
    // blanks is refused as well.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--home"},
        {"--user", "x", "users"},
        {"show", "msg:/nonexistent"},
        {"show", "msg:/nonexistent", "0"},
        {"list"},
        {"users", "--bogus"},
        {"import", "fastecho", "x.cfg"},
        {"tree", "add"},
        {"tree", "add", "X", "--all"},
        {"tree", "prune"},
        {"tree", "--all"},
        {"tree", "remove"},
        {"tree", "add", "--all", "--folder", "  "},
        {"config", "frob"},
        {"config", "get"},
        {"config", "set", "FixLookalikes"},
        {"config", "set", "FixLookalikes", "yes", "extra"},
    };
    TempDir home;
    for (const auto& args : cases) {
        // The cases share one home, given in front of their own words, so anything written by
        // mistake lands there and the emptiness check after the loop notices it.
        std::vector<std::string> full = {"--home", home.Path().string()};
        full.insert(full.end(), args.begin(), args.end());
        CliResult r = RunCli(full);
        EXPECT_EQ(r.Status, 1) << (args.empty() ? "" : args[0]) << ": " << r.Err;
        EXPECT_NE(r.Err.find("runel-cli: "), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(home.Path())) << "a usage error must not create files";
}

TEST(Cli, HelpForTheToolAndEachCommand) {
    CliResult r = RunCli({"--help"});
    EXPECT_EQ(r.Status, 0);
    for (const char* cmd :
         {"areas",  "list",     "show", "post",   "delete", "copy",     "move",
          "write",  "nodelist", "node", "import", "user",   "users",    "tree",
          "config", "demo",     "aka",  "akas",   "area",   "template", "templates"}) {
        EXPECT_NE(r.Out.find(cmd), std::string::npos) << cmd;
        CliResult c = RunCli({cmd, "--help"});
        EXPECT_EQ(c.Status, 0) << cmd;
        // rfind with position 0 can match only at the very start, so it serves as a starts-with
        // test; the tests below use the same idiom.
        EXPECT_EQ(c.Out.rfind(std::string("usage: runel-cli ") + cmd, 0), 0u) << c.Out;
    }
}

TEST_F(CliDemo, AreasListsEveryConfiguredAreaWithItsCount) {
    CliResult r = RunCli({"--home", Home_, "areas"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto lines = SplitLines(r.Out);
    ASSERT_EQ(lines.size(), 5u);
    // Indexed by field 1, the tag, so that the checks below hold whatever order the areas are
    // printed in. The other fields used are 2 for the kind of area, 3 for the base type and 5 for
    // the message count.
    std::map<std::string, std::vector<std::string>> byTag;
    for (const auto& l : lines) {
        auto f = SplitTabs(l);
        ASSERT_EQ(f.size(), 6u) << l;
        byTag[f[1]] = f;
    }
    EXPECT_EQ(byTag["NETMAIL"][2], "netmail");
    EXPECT_EQ(byTag["NETMAIL"][3], "msg");
    EXPECT_EQ(byTag["DEMO.TALK"][2], "echomail");
    EXPECT_EQ(byTag["DEMO.TALK"][3], "squish");
    EXPECT_EQ(byTag["LOCAL"][2], "local");
    int total = 0;
    for (auto& [tag, f] : byTag)
        total += std::stoi(f[5]);
    EXPECT_GE(total, 300) << "a few hundred generated messages";

    CliResult json = RunCli({"--home", Home_, "areas", "--json"});
    ASSERT_EQ(json.Status, 0);
    EXPECT_EQ(json.Out.front(), '[');
    EXPECT_NE(json.Out.find("\"area\":\"DEMO.TALK\""), std::string::npos);
}

TEST_F(CliDemo, ListGivesOneLinePerMessageInBaseOrder) {
    CliResult r = RunCli({"--home", Home_, "list", "demo.talk"}); // tags match in any case
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto lines = SplitLines(r.Out);
    ASSERT_GT(lines.size(), 100u);
    const std::regex date(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    for (size_t i = 0; i < lines.size(); ++i) {
        auto f = SplitTabs(lines[i]);
        ASSERT_EQ(f.size(), 8u) << lines[i];
        // The number is the position in the listing, from 1 and without gaps: index 0 carries "1".
        // Commands such as show and delete take this same number.
        EXPECT_EQ(f[0], std::to_string(i + 1));
        EXPECT_TRUE(std::regex_match(f[6], date)) << f[6];
        EXPECT_FALSE(f[2].empty()) << "the Squish sender address is always known";
    }
}

TEST_F(CliDemo, ShowPrintsHeaderBodyAndOnRequestTheHiddenLines) {
    CliResult plain = RunCli({"--home", Home_, "show", "DEMO.TALK", "2"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    auto lines = SplitLines(plain.Out);
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("From: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("To: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Subj: ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("Date: ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("Attr:", 0), 0u);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(plain.Out.find("@MSGID"), std::string::npos);
    EXPECT_NE(plain.Out.find(" * Origin: "), std::string::npos);

    CliResult hidden = RunCli({"--home", Home_, "show", "DEMO.TALK", "2", "--hidden"});
    ASSERT_EQ(hidden.Status, 0);
    EXPECT_NE(hidden.Out.find("\n@MSGID: "), std::string::npos);
    EXPECT_NE(hidden.Out.find("\nSEEN-BY: "), std::string::npos);
    EXPECT_NE(hidden.Out.find("\n@PATH: "), std::string::npos);
    EXPECT_EQ(hidden.Out.find('\x01'), std::string::npos);

    CliResult json = RunCli({"--home", Home_, "show", "DEMO.TALK", "2", "--json"});
    ASSERT_EQ(json.Status, 0);
    EXPECT_NE(json.Out.find("\"\\u0001MSGID: "), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"attr\":"), std::string::npos);

    // A valid number with no message behind it is a failed command, 2, unlike the number 0, which
    // is a usage error, 1.
    CliResult missing = RunCli({"--home", Home_, "show", "DEMO.TALK", "99999"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("DEMO.TALK: no message 99999"), std::string::npos) << missing.Err;
}

TEST_F(CliDemo, CyrillicTextComesOutAsUtf8) {
    CliResult r = RunCli({"--home", Home_, "show", "LOCAL", "3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("Заметки по "), std::string::npos) << r.Out;
}

TEST_F(CliDemo, NodeLooksUpByAddressAndByName) {
    CliResult byAddr = RunCli({"--home", Home_, "node", "2:5099/20"});
    ASSERT_EQ(byAddr.Status, 0) << byAddr.Err;
    // The address asked for has no point, but the answer prints it in full: 2:5099/20 comes back
    // as 2:5099/20.0. On empty output at(0) throws, which fails the test.
    auto f = SplitTabs(SplitLines(byAddr.Out).at(0));
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], "2:5099/20.0");
    EXPECT_EQ(f[1], "Quiet Harbour");
    EXPECT_EQ(f[3], "Olga Smirnova");

    CliResult byName = RunCli({"--home", Home_, "node", "--name", "olga smirnova"});
    ASSERT_EQ(byName.Status, 0) << byName.Err;
    EXPECT_EQ(SplitTabs(SplitLines(byName.Out).at(0))[0], "2:5099/20.0");

    // An address that the index does not hold gives 2, while one without its zone is malformed and
    // gives 1.
    EXPECT_EQ(RunCli({"--home", Home_, "node", "2:5099/999"}).Status, 2);
    EXPECT_EQ(RunCli({"--home", Home_, "node", "5099/20"}).Status, 1) << "no zone";
}

TEST(Cli, DemoRefusesADirectoryThatIsNotEmpty) {
    TempDir dir;
    WriteFile(dir / "keep.txt", "mine");
    auto before = SnapshotTree(dir.Path());
    CliResult r = RunCli({"demo", dir.Path().string()});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
}

TEST(Cli, PostStoresANewMessageAsTheComposerDoes) {
    TempDir dir;
    const std::string home = dir / "home";
    ASSERT_EQ(RunCli({"demo", home}).Status, 0);
    // Messages are numbered by position, so with n messages in the area the new one must be
    // reported, and then found, as n + 1.
    const int before =
        static_cast<int>(SplitLines(RunCli({"--home", home, "list", "DEMO.TALK"}).Out).size());

    // Only the subject is given. The sender and the address come from the demo's configuration,
    // the recipient falls back to All, and the body is read from standard input.
    CliResult r = RunCli({"--home", home, "post", "DEMO.TALK", "--subject", "Тема"},
                         "First line\nЕщё одна\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, std::to_string(before + 1) + "\n");

    CliResult shown =
        RunCli({"--home", home, "show", "DEMO.TALK", std::to_string(before + 1), "--hidden"});
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    auto lines = SplitLines(shown.Out);
    EXPECT_EQ(lines[0], "From: Demo Point (2:5099/10.7)");
    EXPECT_EQ(lines[1].rfind("To: All", 0), 0u);
    EXPECT_EQ(lines[2], "Subj: Тема");
    EXPECT_NE(shown.Out.find("\n@MSGID: 2:5099/10.7 "), std::string::npos);
    EXPECT_NE(shown.Out.find("\n@PID: "), std::string::npos);
    // The new-message template, the text, the tearline and the area's origin line.
    EXPECT_NE(shown.Out.find("\nHello, All!\n\nFirst line\nЕщё одна\n"), std::string::npos)
        << shown.Out;
    EXPECT_NE(shown.Out.find("\n--- Runel v0.15b/Linux\n * Origin: "), std::string::npos);
    EXPECT_NE(shown.Out.find("(2:5099/10.7)\n"), std::string::npos);
    // An echomail message is announced to the tosser.
    EXPECT_EQ(ReadFile(home + "/echotoss.log"), "DEMO.TALK\r\n");
}

TEST(Cli, PostReplyTakesRecipientSubjectAndQuoteFromTheMessage) {
    TempDir dir;
    const std::string home = dir / "home";
    ASSERT_EQ(RunCli({"demo", home}).Status, 0);
    auto first = SplitTabs(SplitLines(RunCli({"--home", home, "list", "DEMO.LINUX"}).Out).at(0));
    CliResult r = RunCli({"--home", home, "post", "DEMO.LINUX", "--reply", "1"}, "Thanks!\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // post prints the number of the stored message on a line of its own; without the split the
    // newline would be passed on as part of the argument.
    CliResult shown = RunCli({"--home", home, "show", "DEMO.LINUX", SplitLines(r.Out)[0]});
    auto lines = SplitLines(shown.Out);
    EXPECT_EQ(lines[1], "To: " + first[1] + " (" + first[2] + ")");
    EXPECT_EQ(lines[2], "Subj: " + first[5]);
    EXPECT_NE(shown.Out.find("> "), std::string::npos) << "the reply template quotes";
    EXPECT_NE(shown.Out.find("\nThanks!\n"), std::string::npos);
}

TEST(Cli, PostIntoAPlainDirectoryAndItsRefusals) {
    TempDir dir;
    const std::string home = dir / "home";
    fs::create_directory(dir / "area");
    const std::string area = "msg:" + (dir / "area");
    // Without an own address the sender must be given.
    auto before = SnapshotTree(dir.Path());
    EXPECT_EQ(RunCli({"--home", home, "post", area, "--subject", "x"}, "text\n").Status, 1);
    EXPECT_EQ(RunCli({"--home", home, "post", area}, "text\n").Status, 1) << "subject needed";
    EXPECT_EQ(
        RunCli({"--home", home, "post", area, "--subject", "x", "--to-addr", "2:abc"}, "text\n")
            .Status,
        1);
    EXPECT_EQ(SnapshotTree(dir.Path()), before) << "refused posts change nothing";

    CliResult r = RunCli({"--home", home, "post", area, "--subject", "Note", "--from", "Me",
                          "--from-addr", "2:5020/1.2", "--to", "You", "--to-addr", "2:5020/3"},
                         "Body\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The number printed is the position in the area, not the file name: message 1 is stored as
    // 2.msg.
    EXPECT_EQ(r.Out, "1\n");
    EXPECT_TRUE(fs::exists(dir / "area/2.msg")) << "an empty area starts at 2.msg";
    EXPECT_FALSE(fs::exists(dir / "area/1.msg"));
    CliResult shown = RunCli({"--home", home, "show", area, "1"});
    EXPECT_EQ(SplitLines(shown.Out)[0], "From: Me (2:5020/1.2)");
    // Local mail carries no INTL, so the recipient's address is not stored with it.
    EXPECT_EQ(SplitLines(shown.Out)[1].rfind("To: You", 0), 0u);
}

TEST(Cli, DeleteCopyAndMove) {
    TempDir dir;
    const std::string home = dir / "home";
    for (const char* d : {"a", "b"})
        fs::create_directory(dir / d);
    const std::string a = "msg:" + (dir / "a"), b = "msg:" + (dir / "b");
    for (const char* subject : {"one", "two", "three"})
        ASSERT_EQ(RunCli({"--home", home, "post", a, "--subject", subject, "--from", "Me",
                          "--from-addr", "2:5020/1"},
                         "text\n")
                      .Status,
                  0);
    // Reads the area back through the tool itself and returns field 5 of each line, the subject,
    // in base order. Comparing whole vectors catches both a wrong message removed and a wrong
    // order.
    auto subjects = [&](const std::string& area) {
        std::vector<std::string> out;
        for (const auto& l : SplitLines(RunCli({"--home", home, "list", area}).Out))
            out.push_back(SplitTabs(l)[5]);
        return out;
    };
    ASSERT_EQ(subjects(a), (std::vector<std::string>{"one", "two", "three"}));

    EXPECT_EQ(RunCli({"--home", home, "copy", a, "1", b}).Status, 0);
    EXPECT_EQ(subjects(a).size(), 3u);
    EXPECT_EQ(subjects(b), (std::vector<std::string>{"one"}));

    // Numbers are positions, so they shift as messages leave. From one, two, three the move of 2
    // takes "two" and leaves one, three, where "three" is now number 2; the delete of 1 at the end
    // then leaves only "three".
    EXPECT_EQ(RunCli({"--home", home, "move", a, "2", b}).Status, 0);
    EXPECT_EQ(subjects(a), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(subjects(b), (std::vector<std::string>{"one", "two"}));

    // Taken after the successful commands, so that the three failures below are compared with the
    // state they found. The copy has a good source but an unknown target area, which must be
    // reported and not created.
    auto before = SnapshotTree(dir.Path());
    EXPECT_EQ(RunCli({"--home", home, "delete", a, "7"}).Status, 2);
    EXPECT_EQ(RunCli({"--home", home, "move", a, "9", b}).Status, 2);
    EXPECT_EQ(RunCli({"--home", home, "copy", a, "1", "NO.SUCH.AREA"}).Status, 2);
    EXPECT_EQ(SnapshotTree(dir.Path()), before) << "failed commands change nothing";

    EXPECT_EQ(RunCli({"--home", home, "delete", a, "1"}).Status, 0);
    EXPECT_EQ(subjects(a), (std::vector<std::string>{"three"}));
}

TEST(Cli, WriteSavesTheFramedTextAndAppendsOnRequest) {
    TempDir dir;
    const std::string home = dir / "home";
    ASSERT_EQ(RunCli({"demo", home}).Status, 0);
    const std::string file = dir / "saved.txt";
    ASSERT_EQ(RunCli({"--home", home, "write", "DEMO.TALK", "3", file}).Status, 0);
    const std::string once = ReadFile(file);
    // Six lines of 80 characters plus CR LF take 6 * 82 = 492 bytes, so a longer file is certain
    // to have something after the header.
    ASSERT_GT(once.size(), 6u * 82u);
    // Six header lines of exactly 80 characters, CR LF ended.
    size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        size_t end = once.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(end - pos, 80u) << "header line " << i + 1;
        pos = end + 2;
    }
    EXPECT_EQ(once.rfind("+---", 0), 0u);
    EXPECT_EQ(once.find("\x01"), std::string::npos);
    EXPECT_EQ(once.find("\r\n--- "), std::string::npos) << "the tearline is defused";

    ASSERT_EQ(RunCli({"--home", home, "write", "DEMO.TALK", "3", file, "--append"}).Status, 0);
    EXPECT_EQ(ReadFile(file), once + once);
    ASSERT_EQ(RunCli({"--home", home, "write", "DEMO.TALK", "3", file}).Status, 0);
    EXPECT_EQ(ReadFile(file), once) << "without --append the file is replaced";
    CliResult hidden = RunCli({"--home", home, "write", "DEMO.TALK", "3", file, "--hidden"});
    ASSERT_EQ(hidden.Status, 0);
    EXPECT_NE(ReadFile(file).find("@MSGID"), std::string::npos);

    EXPECT_EQ(RunCli({"--home", home, "write", "DEMO.TALK", "3", dir / "no/such/dir/f.txt"}).Status,
              2);
}

TEST(Cli, NodelistCompileWritesTheIndex) {
    TempDir dir;
    const std::string home = dir / "home";
    // Each line is an entry, the zone and the net included, hence 3. The last line holds only the
    // node number 1; its zone 2 and net 5020 come from the lines above, which makes the address
    // 2:5020/1.0. Underscores are printed as spaces.
    WriteFile(dir / "NODELIST.001", "Zone,2,Zone_Two,Europe,Z_C,-Unpublished-,300,CM\r\n"
                                    "Host,5020,Net_5020,Moscow,Host_Man,7-095-000,33600,CM\r\n"
                                    ",1,Some_BBS,Moscow,John_Smith,7-095-111,33600,CM\r\n");
    // The mask is in lower case and the file name in upper case; the two must still match.
    CliResult r =
        RunCli({"--home", home, "nodelist", "compile", "--dir", dir.Path().string(), "nodelist.*"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "1 files, 3 entries\n");
    EXPECT_TRUE(fs::exists(dir / "Runel.ndx"));
    CliResult node =
        RunCli({"--home", home, "node", "--name", "John Smith", "--dir", dir.Path().string()});
    ASSERT_EQ(node.Status, 0) << node.Err;
    EXPECT_EQ(node.Out, "2:5020/1.0\tSome BBS\tMoscow\tJohn Smith\t7-095-111\n");

    // A bad line is skipped and reported; the other lists are indexed.
    WriteFile(dir / "NODELIST.002", "Zone,x\x01,Bad,Line,Here,-,300,CM\r\n");
    CliResult bad =
        RunCli({"--home", home, "nodelist", "compile", "--dir", dir.Path().string(), "NODELIST.*"});
    EXPECT_EQ(bad.Status, 0) << bad.Err;
    // The damaged list still counts as a file, but it adds no entry, so the total stays at the 3
    // of the first list. A bad line is only a warning, status 0, as long as something was indexed.
    EXPECT_EQ(bad.Out, "2 files, 3 entries\n");
    EXPECT_NE(bad.Err.find(dir / "NODELIST.002" +
                           ", line 1: zone number 'x\\x01' is not a valid integer value"),
              std::string::npos)
        << bad.Err;
    EXPECT_EQ(bad.Err.find('\x01'), std::string::npos) << "control bytes are escaped";

    // Nothing indexed: the old index stays, and the compile fails.
    auto before = SnapshotTree(dir.Path());
    CliResult none = RunCli(
        {"--home", home, "nodelist", "compile", "--dir", dir.Path().string(), "NODELIST.002"});
    EXPECT_EQ(none.Status, 2);
    EXPECT_NE(none.Err.find("NODELIST.002, line 1: "), std::string::npos) << none.Err;
    EXPECT_NE(none.Err.find("nothing indexed"), std::string::npos) << none.Err;
    EXPECT_EQ(SnapshotTree(dir.Path()), before) << "a failed compile keeps the old index";
}

TEST(Cli, ImportCreatesAreasAndSavesTheConfiguration) {
    TempDir dir;
    const std::string home = dir / "home";
    // The -$ flag makes FIDO.TEST a Squish base, whose path gains .sqd. Without the flag an area
    // becomes a *.MSG directory, and its path is shown with a closing slash.
    WriteFile(dir / "squish.cfg", "EchoArea FIDO.TEST " + (dir / "fidotest") +
                                      " -$ -p2:5020/1.3\r\n"
                                      "EchoArea MSG.AREA " +
                                      (dir / "msgarea") + "\r\n");
    CliResult r = RunCli({"--home", home, "import", "squish", dir / "squish.cfg"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("created\tFIDO.TEST"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("created\tMSG.AREA"), std::string::npos);
    EXPECT_TRUE(fs::exists(home + "/runelit.cfg"));
    CliResult areas = RunCli({"--home", home, "areas"});
    EXPECT_NE(areas.Out.find("FIDO.TEST\tFIDO.TEST\techomail\tsquish\t" + (dir / "fidotest.sqd")),
              std::string::npos)
        << areas.Out;

    auto before = SnapshotTree(dir.Path());
    EXPECT_EQ(RunCli({"--home", home, "import", "squish", dir / "missing.cfg"}).Status, 2);
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
}

TEST(Cli, ImportWarnsOfAPathThatCannotExistHereNamingTheLine) {
    TempDir dir;
    WriteFile(dir / "squish.cfg",
              "EchoArea GOOD " + (dir / "good") + "\r\nEchoArea DOS.AREA C:\\MAIL\\DOS -$\r\n");
    // A path that cannot be used on this system does not stop the import: DOS.AREA is still
    // created and the status is 0. The warning goes to standard error with file and line, 2 here
    // because the area stands on the second line.
    CliResult r = RunCli({"--home", dir / "home", "import", "squish", dir / "squish.cfg"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("created\tDOS.AREA"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("warning: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("squish.cfg:2"), std::string::npos) << r.Err;
}

TEST(Cli, TreePutsImportedAreasWhereTheWindowShowsThem) {
    TempDir dir;
    const std::string home = dir / "home";
    WriteFile(dir / "squish.cfg", "NetArea NETMAIL " + (dir / "netmail") +
                                      " -$\r\nEchoArea FIDO.TEST " + (dir / "fidotest") +
                                      " -$\r\nEchoArea MSG.AREA " + (dir / "msgarea") + "\r\n");
    ASSERT_EQ(RunCli({"--home", home, "import", "squish", dir / "squish.cfg"}).Status, 0);
    // The import makes areas but no profile, and the tree cannot be filled without one, so the
    // command must fail and write nothing until a user is added.
    auto before = SnapshotTree(dir.Path());
    CliResult noProfile = RunCli({"--home", home, "tree", "add", "--all"});
    EXPECT_EQ(noProfile.Status, 2);
    EXPECT_NE(noProfile.Err.find("there is no profile"), std::string::npos) << noProfile.Err;
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
    ASSERT_EQ(RunCli({"--home", home, "user", "add", "Ann Point"}).Status, 0);

    // Areas are found in any letter case, and the line printed gives the name and the tag in their
    // configured spelling.
    CliResult one = RunCli({"--home", home, "tree", "add", "netmail"});
    ASSERT_EQ(one.Status, 0) << one.Err;
    EXPECT_EQ(one.Out, "added\tNETMAIL\tNETMAIL\n");
    // With --all only the areas that the tree does not have yet are added. NETMAIL went in by the
    // command above, so two of the three imported areas are left for the folder.
    CliResult rest = RunCli({"--home", home, "tree", "add", "--all", "--folder", "Эхи"});
    ASSERT_EQ(rest.Status, 0) << rest.Err;
    EXPECT_EQ(rest.Out, "added\tFIDO.TEST\tFIDO.TEST\nadded\tMSG.AREA\tMSG.AREA\n");
    const std::string tree = "NETMAIL\tNETMAIL\n[Эхи]\n  FIDO.TEST\tFIDO.TEST\n"
                             "  MSG.AREA\tMSG.AREA\n";
    EXPECT_EQ(RunCli({"--home", home, "tree"}).Out, tree);

    // Naming an area twice, or one that is not configured, changes nothing.
    CliResult again = RunCli({"--home", home, "tree", "add", "FIDO.TEST"});
    EXPECT_EQ(again.Status, 0);
    EXPECT_NE(again.Err.find("already in the tree"), std::string::npos);
    // A fresh snapshot, because the configuration has changed after the first one. A list with one
    // unknown area fails as a whole, and a msg: path is not accepted as a configured area even
    // though MSG.AREA has that very directory.
    before = SnapshotTree(dir.Path());
    EXPECT_EQ(RunCli({"--home", home, "tree", "add", "MSG.AREA", "NO.SUCH"}).Status, 2);
    EXPECT_EQ(RunCli({"--home", home, "tree", "add", "msg:" + (dir / "msgarea")}).Status, 2);
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
    EXPECT_EQ(RunCli({"--home", home, "tree"}).Out, tree);

    // Removing takes the entry out of its folder; the folder stays.
    ASSERT_EQ(RunCli({"--home", home, "tree", "remove", "FIDO.TEST", "MSG.AREA"}).Status, 0);
    EXPECT_EQ(RunCli({"--home", home, "tree"}).Out, "NETMAIL\tNETMAIL\n[Эхи]\n");
}

TEST(Cli, UsersAddAndList) {
    TempDir home;
    const std::string h = home.Path().string();
    CliResult first = RunCli({"--home", h, "user", "add", "Ann Point", "--real", "Анна"});
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_EQ(first.Out, "profile 1: Ann Point\n");
    EXPECT_EQ(RunCli({"--home", h, "user", "add", "Bob", "--id", "8"}).Out, "profile 8: Bob\n");
    // Without --id the new number is one above the highest in use: 1 in an empty home, and 9 after
    // Bob took 8, with 2 to 7 left free.
    EXPECT_EQ(RunCli({"--home", h, "user", "add", "Cid"}).Out, "profile 9: Cid\n");

    auto before = SnapshotTree(home.Path());
    CliResult dup = RunCli({"--home", h, "user", "add", "Dup", "--id", "8"});
    EXPECT_EQ(dup.Status, 2);
    EXPECT_NE(dup.Err.find("UserId is not a unique value."), std::string::npos);
    EXPECT_EQ(RunCli({"--home", h, "user", "add", "   "}).Status, 2);
    EXPECT_EQ(SnapshotTree(home.Path()), before);

    // Number, name and real name. A profile without a real name keeps the empty last field, so its
    // line ends in a tab.
    EXPECT_EQ(RunCli({"--home", h, "users"}).Out, "1\tAnn Point\tАнна\n8\tBob\t\n9\tCid\t\n");
    EXPECT_EQ(RunCli({"--home", h, "--user", "5", "users"}).Status, 2) << "no profile 5";
    EXPECT_EQ(RunCli({"--home", h, "--user", "8", "users"}).Status, 0);
}

TEST(Cli, ADamagedConfigurationIsReportedAndLeftAlone) {
    TempDir home;
    // The length has to be given: the data begins with zero bytes, and without it the constructor
    // would stop at the first one and give an empty string.
    WriteFile(home / "runelit.cfg", std::string("\x00\x00\x00\x00\x7f\xff\xff\x00", 8));
    auto before = SnapshotTree(home.Path());
    CliResult r = RunCli({"--home", home.Path().string(), "areas"});
    EXPECT_EQ(r.Status, 2);
    // A file that cannot be parsed must not be taken for an empty configuration or written over;
    // the message names the file so that the user can find it.
    EXPECT_NE(r.Err.find("runelit.cfg"), std::string::npos) << r.Err;
    EXPECT_EQ(SnapshotTree(home.Path()), before);
}

TEST(Cli, PostShowsTheGivenHeaderInTheTemplate) {
    TempDir dir;
    const std::string home = dir / "home";
    ASSERT_EQ(RunCli({"demo", home}).Status, 0);
    CliResult r = RunCli(
        {"--home", home, "post", "DEMO.TALK", "--to", "Ivan Petrov", "--subject", "Hi"}, "Text\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    CliResult shown = RunCli({"--home", home, "show", "DEMO.TALK", SplitLines(r.Out).at(0)});
    auto lines = SplitLines(shown.Out);
    EXPECT_EQ(lines.at(1).rfind("To: Ivan Petrov ", 0), 0u);
    // The demo's new-message template greets the recipient by the first name.
    EXPECT_EQ(lines.at(6), "Hello, Ivan!") << shown.Out;
}

TEST(Cli, UsageIsCheckedBeforeAreasAreLookedUp) {
    TempDir home;
    // Each case has an unknown area and also a fault in its arguments: a number that is 0 or no
    // number, a missing target or file, a missing subject. Were the area looked up first, the
    // status would be 2.
    const std::vector<std::vector<std::string>> cases = {
        {"show", "NO.SUCH.AREA", "x"},
        {"delete", "NO.SUCH.AREA", "0"},
        {"copy", "NO.SUCH.AREA", "1"},
        {"move", "NO.SUCH.AREA", "1"},
        {"write", "NO.SUCH.AREA", "1"},
        {"post", "NO.SUCH.AREA"},
        {"post", "NO.SUCH.AREA", "--reply", "x"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> full = {"--home", home.Path().string()};
        full.insert(full.end(), args.begin(), args.end());
        CliResult r = RunCli(full, "text\n");
        EXPECT_EQ(r.Status, 1) << args[0] << ": " << r.Err;
    }
}

TEST(Cli, AMissingMsgDirectoryIsAFailureNotAnEmptyArea) {
    TempDir dir;
    const std::string home = dir / "home";
    const std::string area = "msg:" + (dir / "missing");
    CliResult r = RunCli({"--home", home, "list", area});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("missing/: no such directory"), std::string::npos) << r.Err;
    EXPECT_EQ(RunCli({"--home", home, "show", area, "1"}).Status, 2);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(Cli, UserAddTrimsTheRealName) {
    TempDir home;
    const std::string h = home.Path().string();
    ASSERT_EQ(RunCli({"--home", h, "user", "add", "Ann", "--real", "  Анна Петрова \t"}).Status, 0);
    EXPECT_EQ(RunCli({"--home", h, "users"}).Out, "1\tAnn\tАнна Петрова\n");
}

TEST(Cli, DemoRefusesAFile) {
    TempDir dir;
    WriteFile(dir / "home", "");
    auto before = SnapshotTree(dir.Path());
    CliResult r = RunCli({"demo", dir / "home"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("not a directory"), std::string::npos) << r.Err;
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
}

TEST(Cli, DemoGivenARelativeDirectoryConfiguresAbsolutePaths) {
    TempDir dir;
    const fs::path home = dir.Path() / "home";
    // Relative to the current directory of the test process, which the child inherits, so both
    // mean the same place.
    const std::string relative = fs::relative(home, fs::current_path()).string();
    ASSERT_FALSE(fs::path(relative).is_absolute());
    ASSERT_EQ(RunCli({"demo", relative}).Status, 0);
    CliResult r = RunCli({"--home", home.string(), "areas"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The relative path can climb through ".." parts. The expected prefix has none, so the
    // configured paths must be absolute and already resolved: a stored path with ".." left in it
    // would not start with this prefix.
    const std::string mail = fs::absolute(home).lexically_normal().string() + "/mail/";
    auto lines = SplitLines(r.Out);
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& l : lines)
        EXPECT_EQ(SplitTabs(l).at(4).rfind(mail, 0), 0u) << l;
}

TEST(Cli, SavingWithoutAMainConfigurationKeepsTheAddressBook) {
    TempDir dir;
    const std::string demo = dir / "demo";
    ASSERT_EQ(RunCli({"demo", demo}).Status, 0);
    fs::create_directory(dir / "home");
    // The home gets an address book but no main configuration. Adding a user saves the
    // configuration, and that save must not replace the book with an empty one because no main
    // file was there to load.
    fs::copy_file(demo + "/ftnaddrs.cfg", dir / "home/ftnaddrs.cfg");
    const std::string book = ReadFile(dir / "home/ftnaddrs.cfg");
    // Without this, an empty book would make the comparison at the end prove nothing.
    ASSERT_FALSE(book.empty());
    ASSERT_EQ(RunCli({"--home", dir / "home", "user", "add", "Ann"}).Status, 0);
    EXPECT_TRUE(fs::exists(dir / "home/runelit.cfg"));
    EXPECT_EQ(ReadFile(dir / "home/ftnaddrs.cfg"), book);
}

TEST(Cli, PostDropsAByteOrderMark) {
    TempDir dir;
    fs::create_directory(dir / "area");
    const std::string area = "msg:" + (dir / "area");
    // The file starts with the UTF-8 byte order mark and has CR LF line ends. The last hex escape
    // stops at the Cyrillic letter, which is no hex digit.
    WriteFile(dir / "text.txt", "\xEF\xBB\xBFТекст\r\nSecond\r\n");
    CliResult r = RunCli({"--home", dir / "home", "post", area, "--subject", "s", "--from-addr",
                          "2:5020/1", "--text", dir / "text.txt"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    CliResult shown = RunCli({"--home", dir / "home", "show", area, "1"});
    // A mark that was kept would stand between the blank line and the text and break this match;
    // the CRs must be gone as well.
    EXPECT_NE(shown.Out.find("\n\nТекст\nSecond\n\n--- Runel v0.15b/Linux\n"), std::string::npos)
        << shown.Out;
}

TEST(Cli, RandomOriginsDifferFromRunToRun) {
    TempDir dir;
    const std::string home = dir / "home";
    ASSERT_EQ(RunCli({"demo", home}).Status, 0);
    // DEMO.LINUX picks its origin from five; ten runs that all pick the same one would mean
    // that every run starts the generator from the same seed.
    std::set<std::string> origins;
    // If the five origins are equally likely, ten equal picks come up once in 5^9, about two
    // million, runs of this test, so a failure here is hardly chance.
    for (int i = 0; i < 10; ++i) {
        CliResult r = RunCli({"--home", home, "post", "DEMO.LINUX", "--subject", "s"}, "x\n");
        ASSERT_EQ(r.Status, 0) << r.Err;
        CliResult shown = RunCli({"--home", home, "show", "DEMO.LINUX", SplitLines(r.Out).at(0)});
        for (const auto& l : SplitLines(shown.Out))
            if (l.rfind(" * Origin: ", 0) == 0)
                origins.insert(l);
    }
    EXPECT_GT(origins.size(), 1u);
}

TEST(Cli, PostRefusesATextFileThatCannotBeRead) {
    TempDir dir;
    fs::create_directory(dir / "area");
    const std::string area = "msg:" + (dir / "area");
    auto before = SnapshotTree(dir.Path());
    // A directory where a file should be, and a path that does not exist. Both are failures of the
    // command, 2, and not of its usage, and the message names the path as it was given.
    for (const std::string& text : {dir / "area", dir / "missing.txt"}) {
        CliResult r = RunCli({"--home", dir / "home", "post", area, "--subject", "s", "--from-addr",
                              "2:5020/1", "--text", text});
        EXPECT_EQ(r.Status, 2) << text;
        EXPECT_NE(r.Err.find(text + ": cannot "), std::string::npos) << r.Err;
    }
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
}

TEST(Cli, AFailedDemoLeavesNothingBehind) {
    TempDir dir;
    // A home whose own path fits the system's limit for path names but whose area paths do
    // not: the demo fails after it has begun to fill the directory.
    const size_t kPathMax = 4096, length = kPathMax - 10;
    // Directories with names of 200 characters are added while there is room, and the home's own
    // name fills the rest. With a start of 30 characters, 19 steps of 201 give 3849, and the last
    // name takes 4086 - 3849 - 1 = 236 characters; the 1 is the slash.
    fs::path parent = fs::absolute(dir.Path());
    while (parent.string().size() + 1 + 200 + 1 + 200 < length)
        parent /= std::string(200, 'p');
    fs::create_directories(parent);
    const fs::path home = parent / std::string(length - parent.string().size() - 1, 'h');
    ASSERT_EQ(home.string().size(), length);
    auto before = SnapshotTree(dir.Path());
    CliResult r = RunCli({"demo", home.string()});
    EXPECT_EQ(r.Status, 2) << r.Err;
    // SnapshotTree lists files only, so an empty home directory left behind would escape it; this
    // line looks for the directory itself.
    EXPECT_FALSE(fs::exists(home));
    EXPECT_EQ(SnapshotTree(dir.Path()), before);
}

TEST(Cli, NodeGivesALinePerEntryOfTheAddress) {
    TempDir dir;
    WriteFile(dir / "NODELIST.001", "Zone,2,Zone_Two,Europe,Z_C,-Unpublished-,300,CM\r\n"
                                    "Host,5020,Net_5020,Moscow,Host_Man,7-095-000,33600,CM\r\n"
                                    ",1,Old_BBS,Moscow,John_Smith,7-095-111,33600,CM\r\n");
    WriteFile(dir / "NODELIST.002", "Zone,2,Zone_Two,Europe,Z_C,-Unpublished-,300,CM\r\n"
                                    "Host,5020,Net_5020,Moscow,Host_Man,7-095-000,33600,CM\r\n"
                                    ",1,New_BBS,Tver,John_Smith,7-082-222,33600,CM\r\n");
    const std::string d = dir.Path().string();
    ASSERT_EQ(
        RunCli({"--home", dir / "home", "nodelist", "compile", "--dir", d, "NODELIST.*"}).Status,
        0);
    CliResult r = RunCli({"--home", dir / "home", "node", "2:5020/1", "--dir", d});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto lines = SplitLines(r.Out);
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    EXPECT_EQ(SplitTabs(lines[0])[0], "2:5020/1.0");
    EXPECT_EQ(SplitTabs(lines[1])[0], "2:5020/1.0");
    EXPECT_NE(SplitTabs(lines[0])[1], SplitTabs(lines[1])[1]);
}

TEST(Cli, NodeNameFindsEverySysopContainingThePart) {
    TempDir dir;
    // "Сергей_Вишневский" in code page 866, as nodelists store it.
    const std::string cyrillic =
        "\x91\xA5\xE0\xA3\xA5\xA9_\x82\xA8\xE8\xAD\xA5\xA2\xE1\xAA\xA8\xA9";
    WriteFile(dir / "NODELIST.001", "Zone,2,Zone_Two,Europe,Z_C,-,300,CM\r\n"
                                    "Host,5020,Net_5020,Moscow,Sergey_Vishnevsky,7-1,300,CM\r\n"
                                    ",1,Some_BBS,Moscow,Ivan_Sergeyev,7-2,300,CM\r\n"
                                    ",2,Other_BBS,Tver,Sergey_V,7-3,300,CM\r\n"
                                    ",3,Third_BBS,Klin," +
                                        cyrillic + ",7-4,300,CM\r\n");
    const std::string d = dir.Path().string();
    const std::string home = dir / "home";
    ASSERT_EQ(RunCli({"--home", home, "nodelist", "compile", "--dir", d, "NODELIST.*"}).Status, 0);
    // Returns the exit status together with the addresses in the order printed, so that one
    // comparison covers whether the lookup succeeded, what it found and in what order.
    const auto found = [&](const std::string& name) {
        CliResult r = RunCli({"--home", home, "node", "--name", name, "--dir", d});
        std::vector<std::string> addrs;
        for (const auto& l : SplitLines(r.Out))
            addrs.push_back(SplitTabs(l).at(0));
        return std::make_pair(r.Status, addrs);
    };
    using Found = std::pair<int, std::vector<std::string>>;
    EXPECT_EQ(found("Vishnevsky"), (Found{0, {"2:5020/0.0"}}));
    // The whole name first, then the names that contain it, in index order.
    EXPECT_EQ(found("sergey v"), (Found{0, {"2:5020/2.0", "2:5020/0.0"}}));
    // The part may stand anywhere in the name, so Ivan Sergeyev matches too. Node 3 does not,
    // because its name is in Cyrillic and the part asked for is in Latin letters.
    EXPECT_EQ(found("SERGEY"), (Found{0, {"2:5020/0.0", "2:5020/1.0", "2:5020/2.0"}}));
    EXPECT_EQ(found("вИШНЕВ"), (Found{0, {"2:5020/3.0"}}));
    EXPECT_EQ(found("Nobody"), (Found{2, {}}));
    CliResult r = RunCli({"--home", home, "node", "--name", "вишневский", "--dir", d});
    EXPECT_EQ(r.Out, "2:5020/3.0\tThird BBS\tKlin\tСергей Вишневский\t7-4\n");
}

TEST(Cli, TabSeparatedFieldsEscapeTabsLineBreaksAndBackslashes) {
    TempDir dir;
    fs::create_directory(dir / "area");
    const std::string area = "msg:" + (dir / "area");
    // A subject and a name as they may arrive from the network.
    ASSERT_EQ(RunCli({"--home", dir / "home", "post", area, "--subject", "a\tb\r\nc\\d\x01",
                      "--from", "Me\tToo", "--from-addr", "2:5020/1"},
                     "text\n")
                  .Status,
              0);
    CliResult list = RunCli({"--home", dir / "home", "list", area});
    ASSERT_EQ(list.Status, 0) << list.Err;
    auto lines = SplitLines(list.Out);
    ASSERT_EQ(lines.size(), 1u) << list.Out;
    auto fields = SplitTabs(lines[0]);
    // Eight fields is the normal count; a tab passed through from the subject or the name would
    // split a field and make more.
    ASSERT_EQ(fields.size(), 8u) << lines[0];
    EXPECT_EQ(fields[1], "Me\\tToo");
    // Any other control byte reaches the terminal escaped too.
    EXPECT_EQ(fields[5], "a\\tb\\r\\nc\\\\d\\x01");

    CliResult json = RunCli({"--home", dir / "home", "list", area, "--json"});
    ASSERT_EQ(json.Status, 0);
    EXPECT_NE(json.Out.find(R"("from":"Me\tToo")"), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find(R"("subject":"a\tb\r\nc\\d\u0001")"), std::string::npos) << json.Out;

    ASSERT_EQ(
        RunCli({"--home", dir / "home", "user", "add", "Ann\\Point", "--real", "Ann\tP"}).Status,
        0);
    // A backslash is doubled, so that a name holding a backslash and a "t" cannot be confused with
    // an escaped tab.
    EXPECT_EQ(RunCli({"--home", dir / "home", "users"}).Out, "1\tAnn\\\\Point\tAnn\\tP\n");
}

TEST(Cli, AByteToEscapeIsFoundWhereverItStandsInALongField) {
    TempDir dir;
    fs::create_directory(dir / "area");
    const std::string area = "msg:" + (dir / "area");
    struct Case {
        size_t at;
        char byte;
        const char* written;
    };
    // The offsets cover the first byte and both sides of the 8- and 16-byte marks, 7 and 8, 15 and
    // 16, where a search that works in blocks could slip, plus one beyond 32.
    const Case cases[] = {{0, '\t', "\\t"},    {7, '\x1f', "\\x1f"}, {8, '\\', "\\\\"},
                          {15, '\x7f', "\\x7f"}, {16, '\x01', "\\x01"}, {33, '\x02', "\\x02"}};
    for (const Case& c : cases) {
        std::string subject(40, 'x');
        subject[c.at] = c.byte;
        ASSERT_EQ(RunCli({"--home", dir / "home", "post", area, "--subject", subject,
                          "--from-addr", "2:5020/1"},
                         "text\n")
                      .Status,
                  0);
    }
    // Letters beyond ASCII pass as they are (in a charset of the area that holds them).
    const std::string name = "Иван Петров, Сергей Калужский";
    ASSERT_EQ(RunCli({"--home", dir / "home", "post", area, "--subject", std::string(40, 'y'),
                      "--from", name, "--from-addr", "2:5020/1"},
                     "text\n")
                  .Status,
              0);
    CliResult list = RunCli({"--home", dir / "home", "list", area});
    ASSERT_EQ(list.Status, 0) << list.Err;
    const auto lines = SplitLines(list.Out);
    // One message per case and then the one with the Cyrillic name. The listing keeps the order of
    // posting, so lines[k] belongs to cases[k].
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << list.Out;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // The escape replaces one byte and the rest stays: for an offset of 7 that is 7 times x,
        // the four characters \x1f, and 40 - 7 - 1 = 32 times x.
        const std::string expected =
            std::string(c.at, 'x') + c.written + std::string(40 - c.at - 1, 'x');
        EXPECT_EQ(SplitTabs(lines[k]).at(5), expected) << c.at;
    }
    EXPECT_EQ(SplitTabs(lines.back()).at(1), name);
}

TEST(Cli, JsonStaysValidForAPathThatIsNoUtf8) {
    TempDir dir;
    WriteFile(dir / "squish.cfg", "EchoArea ODD.PATH " + (dir / "odd\xff\xc3") + "\r\n");
    ASSERT_EQ(RunCli({"--home", dir / "home", "import", "squish", dir / "squish.cfg"}).Status, 0);
    CliResult json = RunCli({"--home", dir / "home", "areas", "--json"});
    EXPECT_EQ(json.Out.find('\xff'), std::string::npos) << json.Out;
    EXPECT_EQ(json.Out.find('\xc3'), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find(R"(odd\ufffd\ufffd/")"), std::string::npos) << json.Out;
}

TEST(Cli, TreeAddAllFilesTheAreasByKind) {
    TempDir dir;
    const std::string home = dir / "home";
    WriteFile(dir / "squish.cfg",
              "NetArea NETMAIL " + (dir / "netmail") + "\r\nEchoArea FIDO.TEST " +
                  (dir / "fidotest") + " -$ -p2:5020/1.3\r\nLocalArea MY.NOTES " + (dir / "notes") +
                  "\r\nEchoArea SU.TEST " + (dir / "sutest") + " -$ -p2:5020/1.3\r\n");
    ASSERT_EQ(RunCli({"--home", home, "import", "squish", dir / "squish.cfg"}).Status, 0);
    ASSERT_EQ(RunCli({"--home", home, "user", "add", "Ann"}).Status, 0);
    // An area put in by hand stays where it is; an existing kind folder is used.
    ASSERT_EQ(RunCli({"--home", home, "tree", "add", "SU.TEST", "--folder", "Echomail"}).Status, 0);
    // This area goes in without a folder and SU.TEST into one named like a kind folder, so --all
    // has to leave the first at the top level and use the second.
    ASSERT_EQ(RunCli({"--home", home, "tree", "add", "MY.NOTES"}).Status, 0);
    CliResult all = RunCli({"--home", home, "tree", "add", "--all"});
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_EQ(all.Out, "added\tNETMAIL\tNETMAIL\nadded\tFIDO.TEST\tFIDO.TEST\n");
    // FIDO.TEST joins the existing Echomail folder after SU.TEST, while the Netmail folder is made
    // only now and so comes last.
    EXPECT_EQ(RunCli({"--home", home, "tree"}).Out,
              "[Echomail]\n  SU.TEST\tSU.TEST\n  FIDO.TEST\tFIDO.TEST\nMY.NOTES\tMY.NOTES\n"
              "[Netmail]\n  NETMAIL\tNETMAIL\n");
}

TEST(Cli, AreasCountsABaseNotMadeYetAsEmpty) {
    TempDir dir;
    const std::string home = dir / "home";
    WriteFile(dir / "squish.cfg", "EchoArea NEW.SQUISH " + (dir / "newsq") +
                                      " -$ -p2:5020/1.3\r\nEchoArea NEW.MSG " + (dir / "newmsg") +
                                      " -p2:5020/1.3\r\n");
    ASSERT_EQ(RunCli({"--home", home, "import", "squish", dir / "squish.cfg"}).Status, 0);
    CliResult r = RunCli({"--home", home, "areas"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "NEW.SQUISH\tNEW.SQUISH\techomail\tsquish\t" + (dir / "newsq.sqd") +
                         "\t0\nNEW.MSG\tNEW.MSG\tlocal\tmsg\t" + (dir / "newmsg") + "/\t0\n");
    EXPECT_FALSE(fs::exists(dir / "newsq.sqd")) << "listing makes no base";

    // A base that is there but cannot be read is reported.
    for (const char* made : {"squish", "msg"}) {
        std::error_code ec;
        // Clears both places first, so that only the base broken in this round is bad and the
        // other is once more not made yet.
        fs::remove_all(dir / "newsq.sqd", ec);
        fs::remove_all(dir / "newmsg", ec);
        // Each base gets the wrong kind of thing at its path: a directory where the Squish file
        // belongs, or a plain file where the *.MSG directory belongs.
        if (made == std::string("squish"))
            fs::create_directory(dir / "newsq.sqd");
        else
            WriteFile(dir / "newmsg", "not a directory");
        CliResult bad = RunCli({"--home", home, "areas"});
        EXPECT_EQ(bad.Status, 2) << made;
        EXPECT_NE(bad.Err.find(made == std::string("squish") ? "NEW.SQUISH: " : "NEW.MSG: "),
                  std::string::npos)
            << bad.Err;
        EXPECT_EQ(SplitLines(bad.Out).size(), 2u) << "every area is still listed";
    }
}

TEST(Cli, ListGoesOnPastAMessageThatCannotBeRead) {
    // A directory cannot be read as a file, and the truncated message ends after 100 bytes. A fifo
    // without a writer blocks a plain open for reading, so a tool that did not notice it would
    // hang the test.
    for (const char* kind : {"directory", "fifo", "truncated"}) {
        TempDir dir;
        fs::create_directory(dir / "area");
        const std::string area = "msg:" + (dir / "area");
        for (const char* subject : {"one", "two", "three", "four", "five", "six"})
            ASSERT_EQ(RunCli({"--home", dir / "home", "post", area, "--subject", subject, "--from",
                              "Me", "--from-addr", "2:5020/1"},
                             "text\n")
                          .Status,
                      0);
        // An empty area starts at 2.msg: the fifth message is 6.msg.
        const std::string fifth = dir / "area/6.msg";
        ASSERT_TRUE(fs::exists(fifth));
        // Read before the file is removed, since the truncated case writes its first 100 bytes
        // back.
        const std::string stored = ReadFile(fifth);
        fs::remove(fifth);
        if (kind == std::string("directory"))
            fs::create_directory(fifth);
        else if (kind == std::string("fifo"))
            ASSERT_EQ(::mkfifo(fifth.c_str(), 0644), 0);
        else
            WriteFile(fifth, stored.substr(0, 100));
        CliResult r = RunCli({"--home", dir / "home", "list", area});
        EXPECT_EQ(r.Status, 2) << kind;
        EXPECT_NE(r.Err.find("message 5 cannot be read"), std::string::npos) << kind << r.Err;
        std::vector<std::string> subjects;
        for (const auto& l : SplitLines(r.Out)) {
            auto f = SplitTabs(l);
            ASSERT_EQ(f.size(), 8u) << l;
            // An unreadable message keeps its line and its eight fields, with "unreadable" in the
            // last, so the numbers of the messages after it do not shift. It becomes "?" here so
            // that a single list can be compared.
            subjects.push_back(f[7] == "unreadable" ? "?" : f[5]);
        }
        EXPECT_EQ(subjects, (std::vector<std::string>{"one", "two", "three", "four", "?", "six"}))
            << kind;
        CliResult json = RunCli({"--home", dir / "home", "list", area, "--json"});
        EXPECT_NE(json.Out.find(R"({"number":5,"unreadable":true})"), std::string::npos)
            << kind << json.Out;
        EXPECT_NE(json.Out.find(R"("subject":"six")"), std::string::npos) << kind;
    }
}

// Each thread runs one user add on the same home. Two processes that both read the configuration
// before either saved it would lose a profile or give out a number twice, and 24 at once make such
// an overlap likely.
TEST(Cli, ProfilesAddedAtTheSameTimeAreAllKept) {
    TempDir home;
    const std::string h = home.Path().string();
    constexpr int kAdders = 24;
    // Sized in advance: each thread writes only its own element and the vector does not grow while
    // they run, so no lock is needed.
    std::vector<CliResult> results(kAdders);
    std::vector<std::thread> adders;
    for (int i = 0; i < kAdders; ++i)
        adders.emplace_back([&, i] {
            results[i] = RunCli({"--home", h, "user", "add", "User " + std::to_string(i)});
        });
    for (auto& t : adders)
        t.join();
    std::set<std::string> reported;
    const std::regex made(R"(profile (\d+): User (\d+)\n)");
    for (int i = 0; i < kAdders; ++i) {
        EXPECT_EQ(results[i].Status, 0) << i << ": " << results[i].Err;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(results[i].Out, m, made)) << results[i].Out;
        EXPECT_EQ(m[2].str(), std::to_string(i));
        reported.insert(m[1].str() + "\t" + "User " + m[2].str());
    }
    std::set<std::string> listed;
    for (const auto& l : SplitLines(RunCli({"--home", h, "users"}).Out)) {
        auto f = SplitTabs(l);
        listed.insert(f.at(0) + "\t" + f.at(1));
    }
    // The size rules out a lost profile, and the equality shows that each one has the number its
    // own command reported.
    EXPECT_EQ(listed.size(), static_cast<size_t>(kAdders));
    EXPECT_EQ(listed, reported);
}

TEST(Cli, ConfigShowsAndSetsTheLookAlikeOption) {
    TempDir home;
    const std::string h = home.Path().string();
    const std::string defaults = "EchoLog\t\nNetmailFlag\t\nNetmailOut\t\nNodelistDir\t\n"
                                 "NodelistMasks\t\nOrigins\t\nConfirmExit\tno\n"
                                 "CheckNickName\tno\nAutoRescan\t0\nTosserType\tsquish\n"
                                 "TosserConfig\t\nCharset\tCP866\n"
                                 "ReplyInOriginalCharset\tyes\n";
    EXPECT_EQ(RunCli({"--home", h, "config"}).Out, defaults + "FixLookalikes\tno\nWatchBases\tyes\n");
    EXPECT_TRUE(fs::is_empty(home.Path())) << "reading the options writes nothing";

    CliResult set = RunCli({"--home", h, "config", "set", "fixlookalikes", "Yes"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(RunCli({"--home", h, "config", "get", "FixLookalikes"}).Out, "yes\n");
    EXPECT_EQ(RunCli({"--home", h, "config"}).Out, defaults + "FixLookalikes\tyes\nWatchBases\tyes\n");
    // The leading line break makes the match start at the beginning of a line, so a longer key
    // that ends in FixLookalikes would not do.
    EXPECT_NE(ReadFile(home / "runelit.cfg").find("\nFixLookalikes=yes\n"), std::string::npos);

    auto before = SnapshotTree(home.Path());
    CliResult badValue = RunCli({"--home", h, "config", "set", "FixLookalikes", "maybe\x01"});
    EXPECT_EQ(badValue.Status, 2);
    EXPECT_NE(badValue.Err.find("maybe\\x01"), std::string::npos) << badValue.Err;
    EXPECT_EQ(RunCli({"--home", h, "config", "set", "NoSuchOption", "1"}).Status, 2);
    EXPECT_EQ(RunCli({"--home", h, "config", "get", "NoSuchOption"}).Status, 2);
    EXPECT_EQ(SnapshotTree(home.Path()), before);

    ASSERT_EQ(RunCli({"--home", h, "config", "set", "FixLookalikes", "off"}).Status, 0);
    EXPECT_EQ(RunCli({"--home", h, "config", "get", "fixLOOKALIKES"}).Out, "no\n");
}

namespace {

/// The nodes of a SEEN-BY line as net/node pairs, the net carried from the entry before.
std::vector<std::pair<int, int>> SeenByNodes(const std::string& line) {
    // For "SEEN-BY: 5020/1 3 5030/7" this gives (5020,1), (5020,3) and (5030,7). If the first word
    // has no net, its node gets -1; a word that does not start with a number makes stoi throw.
    std::vector<std::pair<int, int>> nodes;
    std::istringstream words(line.substr(std::string("SEEN-BY:").size()));
    int net = -1;
    for (std::string w; words >> w;) {
        const size_t slash = w.find('/');
        if (slash != std::string::npos) {
            net = std::stoi(w.substr(0, slash));
            w = w.substr(slash + 1);
        }
        nodes.emplace_back(net, std::stoi(w));
    }
    return nodes;
}

} // namespace

// Opens the demo's bases through the library classes instead of the tool, since the kludges, the
// body and the tail are needed apart from each other. The same rules are checked for both base
// types in the table.
TEST_F(CliDemo, DemoEchomailLooksAsTossersWriteIt) {
    struct {
        const char* path;
        uint8_t baseType;
    } const areas[] = {{"/mail/demo.talk.sqd", kBaseSquish}, {"/mail/demo.linux/", kBaseFido}};
    // Matches an address with an explicit point 0, such as 2:5099/10.0, but not 2:5099/10 or
    // 2:5099/10.7. The stored lines must leave that point out, although the tool prints it.
    const std::regex nodeWithPointZero(R"(\d+:\d+/\d+\.0\b)");
    for (const auto& a : areas) {
        Area echo;
        echo.Path = Home_ + a.path;
        echo.BaseType = a.baseType;
        echo.AreaType = kAreaEchomail;
        MessageBase* base = GetBase(echo);
        base->LoadAll(1);
        // The loops below would pass on an empty base, so the minimum counts here and at the end
        // make sure that something was checked.
        ASSERT_GT(base->Count(), 100) << a.path;
        int seenBy = 0;
        for (int i = 0; i < base->Count(); ++i) {
            Message& m = *base->GetMessage(i);
            m.Load(2);
            // The outcome of Load is read from LoadLevel; the checks on kludges, body and tail
            // mean something only once level 2 is reached.
            ASSERT_EQ(m.LoadLevel, 2) << a.path << " " << i;
            for (const auto& k : m.Kludges) {
                for (const char* netmailOnly : {"\x01INTL",
                                                "\x01"
                                                "FMPT",
                                                "\x01TOPT"})
                    EXPECT_NE(k.rfind(netmailOnly, 0), 0u) << a.path << " " << i << ": " << k;
                if (k.rfind("\x01MSGID: ", 0) == 0) {
                    EXPECT_FALSE(std::regex_search(k, nodeWithPointZero)) << k;
                }
            }
            for (const auto& l : m.Body) {
                if (l.rfind(" * Origin: ", 0) == 0) {
                    EXPECT_FALSE(std::regex_search(l, nodeWithPointZero)) << l;
                }
            }
            for (const auto& l : m.Tail) {
                if (l.rfind("SEEN-BY:", 0) != 0)
                    continue;
                ++seenBy;
                const auto nodes = SeenByNodes(l);
                ASSERT_FALSE(nodes.empty()) << l;
                // Pairs compare by net and then by node, so a strict less-than between neighbours
                // rules out both a wrong order and a repeated node. It starts at 1 because each
                // entry is compared with the one before.
                for (size_t n = 1; n < nodes.size(); ++n)
                    EXPECT_LT(nodes[n - 1], nodes[n]) << "each node once, ascending: " << l;
            }
        }
        EXPECT_GT(seenBy, 50) << a.path;
    }
}

TEST(Cli, JamBasesByTheirPathWithOrWithoutTheExtension) {
    TempDir dir;
    const std::string home = dir / "home";
    const std::string real = std::string(RUNEL_TESTDATA_DIR) + "/real/bases/jam-hpt/testjam";
    for (const std::string& name : {real, real + ".jhr"}) {
        CliResult r = RunCli({"--home", home, "list", "jam:" + name});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const auto lines = SplitLines(r.Out);
        ASSERT_EQ(lines.size(), 40u); // 42 numbers, two deleted
        EXPECT_EQ(SplitTabs(lines[0])[1], "Иван Петров");
        EXPECT_EQ(SplitTabs(lines[0])[2], "2:5020/1.0");
    }
    CliResult shown = RunCli({"--home", home, "show", "jam:" + real, "14", "--hidden"});
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_NE(shown.Out.find("\n@MSGID: 1:123/456 6a1c0010\n@PID: LabWriter 1.0\n"),
              std::string::npos)
        << shown.Out;
    EXPECT_NE(shown.Out.find("(1:123/456)\nSEEN-BY: "), std::string::npos) << shown.Out;

    // Posting into a copy, and reading it back.
    for (const char* ext : {".jhr", ".jdt", ".jdx"})
        fs::copy_file(real + ext, dir / (std::string("copy") + ext));
    // copy_file may carry over a read-only mode from the test data, and posting has to write to
    // the copies.
    for (const char* ext : {".jhr", ".jdt", ".jdx"})
        fs::permissions(dir / (std::string("copy") + ext),
                        fs::perms::owner_read | fs::perms::owner_write);
    CliResult posted = RunCli({"--home", home, "post", "jam:" + (dir / "copy"), "--subject",
                               "Тест", "--from", "Tester", "--from-addr", "2:5020/1.5"},
                              "Hello JAM\n");
    ASSERT_EQ(posted.Status, 0) << posted.Err;
    // The base has 40 messages left of its 42 numbers, and the new one is reported as 41:
    // positions count the messages that remain, not the numbers used.
    EXPECT_EQ(posted.Out, "41\n");
    CliResult back = RunCli({"--home", home, "show", "jam:" + (dir / "copy"), "41"});
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_NE(back.Out.find("Subj: Тест\n"), std::string::npos) << back.Out;
    EXPECT_NE(back.Out.find("Hello JAM\n"), std::string::npos) << back.Out;
}

TEST(Cli, DamageFoundInABaseIsWarnedOnStderrAndTheIntactMessagesFollow) {
    const std::string real = std::string(RUNEL_TESTDATA_DIR) + "/real/bases/jam-hpt/testjam";
    struct Case {
        const char* name;
        std::function<void(const std::string& base)> damage;
        std::vector<std::string> command; // after the area
        std::string warning;              // after the base's path; empty: none
    };
    // The intact case is the control: the same base without damage must give no warning. The other
    // two expect status 0 and exactly one warning.
    const std::vector<Case> cases = {
        {"intact", [](const std::string&) {}, {"list"}, ""},
        {"index cut inside a slot",
         [](const std::string& base) {
             // An index slot is 8 bytes, so cutting 3 off the end leaves 8 - 3 = 5 bytes of the
             // last one, the number in the warning.
             fs::resize_file(base + ".jdx", fs::file_size(base + ".jdx") - 3);
         },
         {"list"},
         ".jdx: the index ends in a partial slot of 5 bytes"},
        {"text file gone",
         [](const std::string& base) { fs::remove(base + ".jdt"); },
         {"show", "14"},
         ".jdt: the text file cannot be opened; the messages show no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string base = dir / "area";
        for (const char* ext : {".jhr", ".jdt", ".jdx"}) {
            fs::copy_file(real + ext, base + ext);
            fs::permissions(base + ext, fs::perms::owner_read | fs::perms::owner_write);
        }
        c.damage(base);
        std::vector<std::string> args = {"--home", dir / "home", c.command[0], "jam:" + base};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        CliResult r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        if (c.command[0] == "list")
            EXPECT_EQ(SplitLines(r.Out).size(), 40u); // every message still listed
        else
            EXPECT_NE(r.Out.find("Subj: "), std::string::npos) << r.Out;
        if (c.warning.empty())
            EXPECT_EQ(r.Err, "");
        else
            EXPECT_EQ(r.Err, "warning: " + base + c.warning + "\n");
    }
}
