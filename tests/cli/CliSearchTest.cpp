// The tool's thread listing and search, over a *.MSG and a Squish area.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace {

// A home with a *.MSG area "MS" and a Squish area "SQ", each holding the same conversation:
// 1 "Linux" by Ann, 2 a reply to 1 by Bob, 3 "Other" by Cid, 4 a reply to 2 by Ann.
class CliTwoBases : public ::testing::Test {
protected:
    // Runs before each test, so each one gets its own home and fresh areas. The profile comes
    // first because tree add fails without one. A failed ASSERT made directly here keeps the test
    // body from running.
    void SetUp() override {
        Home = Dir / "home";
        ASSERT_EQ(RunCli({"--home", Home, "user", "add", "Demo"}).Status, 0);
        ASSERT_EQ(RunCli({"--home", Home, "area", "add", "MS", "--path", Dir / "ms", "--type",
                          "echomail"})
                      .Status,
                  0);
        ASSERT_EQ(RunCli({"--home", Home, "area", "add", "SQ", "--path", Dir / "sq.sqd",
                          "--base", "squish", "--type", "echomail"})
                      .Status,
                  0);
        ASSERT_EQ(RunCli({"--home", Home, "tree", "add", "MS", "SQ"}).Status, 0);
        for (const char* area : {"MS", "SQ"}) {
            Post(area, {"--subject", "Linux", "--from", "Ann"}, "Kernel 6.1 is out\nБЫСТРЫЙ\n");
            // A reply names its parent by number, which works because the area starts empty and
            // the four posts are numbered 1 to 4 in this order.
            Post(area, {"--reply", "1", "--from", "Bob"}, "Thanks for the news\n");
            Post(area, {"--subject", "Other", "--from", "Cid", "--to", "Bob"}, "nothing here\n");
            Post(area, {"--reply", "2", "--from", "Ann"}, "You are welcome\n");
        }
    }
    // Puts the caller's options after the fixed ones. The sender's address is given each time
    // because this home has none of its own to fall back on.
    void Post(const char* area, std::vector<std::string> args, const std::string& text) {
        std::vector<std::string> all = {"--home", Home, "post", area, "--from-addr", "2:5020/1"};
        all.insert(all.end(), args.begin(), args.end());
        CliResult r = RunCli(all, text);
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    TempDir Dir;
    std::string Home;
};

TEST_F(CliTwoBases, ListThreadsPutsAnswersUnderTheirParents) {
    for (const char* area : {"MS", "SQ"}) {
        CliResult r = RunCli({"--home", Home, "list", area, "--threads"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        // Pairs of message number and depth. Message 4 answers 2, which answers 1, so it comes
        // before 3 and has depth 2. Each line has nine fields here, one more than a listing
        // without --threads.
        std::vector<std::string> numberDepth;
        for (const auto& line : SplitLines(r.Out)) {
            auto f = SplitTabs(line);
            ASSERT_EQ(f.size(), 9u) << line;
            numberDepth.push_back(f[0] + "/" + f[1]);
        }
        EXPECT_EQ(numberDepth, (std::vector<std::string>{"1/0", "2/1", "4/2", "3/0"})) << area;

        CliResult json = RunCli({"--home", Home, "list", area, "--threads", "--json"});
        ASSERT_EQ(json.Status, 0);
        EXPECT_NE(json.Out.find(R"("number":4,)"), std::string::npos);
        EXPECT_NE(json.Out.find(R"("parent":2,"depth":2})"), std::string::npos) << json.Out;
        EXPECT_NE(json.Out.find(R"("parent":null,"depth":0})"), std::string::npos);
        // Without --threads: base order and the fields as before.
        CliResult plain = RunCli({"--home", Home, "list", area, "--json"});
        EXPECT_EQ(plain.Out.find("depth"), std::string::npos);
    }
}

TEST_F(CliTwoBases, SearchFindsInBothBases) {
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Hits; // "AREA number"
    };
    // Matching ignores case in Latin and Cyrillic, and several conditions must all hold. "bob" as
    // recipient finds 3, sent to him, and 4, which answers his message 2. "LIN" finds 1 and also 2
    // and 4, whose subjects come from it. Without --regex the text "^You are" is taken literally
    // and found nowhere; with it, message 4 matches. An area tag may be given in any case.
    const std::vector<Case> cases = {
        {{"--text", "kernel"}, {"MS 1", "SQ 1"}},
        {{"--text", "быстрый"}, {"MS 1", "SQ 1"}},
        {{"--from", "ann"}, {"MS 1", "MS 4", "SQ 1", "SQ 4"}},
        {{"--from", "ann", "--text", "welcome"}, {"MS 4", "SQ 4"}},
        {{"--to", "bob"}, {"MS 3", "MS 4", "SQ 3", "SQ 4"}},
        {{"--subject", "LIN", "--area", "SQ"}, {"SQ 1", "SQ 2", "SQ 4"}},
        {{"--text", "^You are", "--regex", "--area", "ms", "--area", "SQ"}, {"MS 4", "SQ 4"}},
        {{"--text", "^You are"}, {}},
        {{"--text", "k[a-z]+l 6\\.1", "--regex"}, {"MS 1", "SQ 1"}},
        {{"--subject", "nothing at all"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--home", Home, "search"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        CliResult r = RunCli(args);
        ASSERT_EQ(r.Status, 0) << c.Args[0] << " " << c.Args[1] << r.Err;
        std::vector<std::string> hits;
        for (const auto& line : SplitLines(r.Out)) {
            auto f = SplitTabs(line);
            ASSERT_EQ(f.size(), 5u) << line;
            hits.push_back(f[0] + " " + f[1]);
        }
        EXPECT_EQ(hits, c.Hits) << c.Args[0] << " " << c.Args[1];
    }
}

TEST_F(CliTwoBases, SearchJsonCarriesAreaNumberAndHeader) {
    CliResult r = RunCli({"--home", Home, "search", "--from", "Bob", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The address was posted as 2:5020/1 and is printed in full, with the point 0 added.
    EXPECT_NE(r.Out.find(R"({"area":"MS","number":2,"from":"Bob","fromAddr":"2:5020/1.0")"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find(R"({"area":"SQ","number":2,"from":"Bob")"), std::string::npos);
    EXPECT_EQ(r.Out.front(), '[');
}

TEST_F(CliTwoBases, SearchRefusesBadInput) {
    // A search without any condition, a pattern that does not compile and an option without its
    // value are usage errors, 1; an unknown area is a failed command, 2.
    EXPECT_EQ(RunCli({"--home", Home, "search"}).Status, 1);
    CliResult bad = RunCli({"--home", Home, "search", "--text", "(", "--regex"});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("regular expression"), std::string::npos) << bad.Err;
    EXPECT_EQ(RunCli({"--home", Home, "search", "--area", "NOPE", "--text", "x"}).Status, 2);
    EXPECT_EQ(RunCli({"--home", Home, "search", "--area"}).Status, 1);
}

} // namespace
