// runel-cli and charsets: the demo's messages in UTF-8, LATIN-1 and KOI8-R shown as written,
// the per-message choice of 'show --charset', the area's and the program's charsets and the
// reply option set from the command line, the charsets in the JSON, and text to and from a
// terminal whose locale is not UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliRunner.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// The line of `text` that starts with `prefix`, without it; empty when none.
std::string LineAfter(const std::string& text, const std::string& prefix) {
    for (const std::string& l : SplitLines(text))
        if (l.rfind(prefix, 0) == 0)
            return l.substr(prefix.size());
    return std::string();
}

class CliCharset : public ::testing::Test {
protected:
    void SetUp() override {
        Home = Dir / "home";
        CliResult r = RunCli({"demo", Home});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    CliResult Cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {"--home", Home});
        return RunCli(args, input);
    }
    TempDir Dir;
    std::string Home;
};

// The demo's DEMO.WORLD: 1 in UTF-8, 2 in LATIN-1, 3 in KOI8-R.
struct DemoLetter {
    const char* Number;
    const char* Charset;
    const char* From;
    const char* Subject;
};
const DemoLetter kDemoLetters[] = {
    {"1", "UTF-8", "J\u00fcrgen Wei\u00df", "Gr\u00fc\u00dfe in UTF-8"},
    {"2", "LATIN-1", "Fran\u00e7ois Lef\u00e8vre", "Caf\u00e9 \u00e0 Besan\u00e7on"},
    {"3", "KOI8-R", "\u0421\u0435\u0440\u0433\u0435\u0439 \u0401\u043b\u043a\u0438\u043d",
     "\u041f\u0438\u0441\u044c\u043c\u043e \u0432 KOI8-R"},
};

TEST_F(CliCharset, TheDemosForeignMessagesShowAsWrittenAndTheJsonNamesTheirCharsets) {
    for (const DemoLetter& l : kDemoLetters) {
        SCOPED_TRACE(l.Charset);
        CliResult text = Cli({"show", "DEMO.WORLD", l.Number, "--hidden"});
        ASSERT_EQ(text.Status, 0) << text.Err;
        EXPECT_EQ(LineAfter(text.Out, "Subj: "), l.Subject);
        EXPECT_EQ(LineAfter(text.Out, "From: ").substr(0, std::string(l.From).size()), l.From);
        EXPECT_EQ(LineAfter(text.Out, "@CHRS: ").substr(0, std::string(l.Charset).size()),
                  l.Charset);
        CliResult json = Cli({"show", "DEMO.WORLD", l.Number, "--json"});
        ASSERT_EQ(json.Status, 0) << json.Err;
        EXPECT_TRUE(Has(json.Out, std::string("\"charset\":\"") + l.Charset + "\"")) << json.Out;
        EXPECT_TRUE(Has(json.Out, std::string("\"subject\":\"") + l.Subject + "\""));
        EXPECT_FALSE(Has(json.Out, "unknownCharset"));
    }
    CliResult areas = Cli({"areas", "--json"});
    ASSERT_EQ(areas.Status, 0);
    EXPECT_TRUE(Has(areas.Out, "\"area\":\"DEMO.WORLD\",\"type\":\"echomail\",\"base\":\"msg\""));
    EXPECT_TRUE(Has(areas.Out, "\"charset\":\"CP866\"")) << areas.Out;
}

TEST_F(CliCharset, ShowCharsetReadsTheMessageInTheNamedCharsetAndWritesNothing) {
    const std::string before = ReadFile(Home + "/mail/demo.world/3.msg");
    struct Case {
        const char* Charset;
        const char* Canonical;
        const char* Subject;
    } const cases[] = {
        // LATIN-1's é (0xE9) is щ in CP866, à (0xE0) р, ç (0xE7) ч.
        {"cp866", "CP866", "Caf\u0449 \u0440 Besan\u0447on"},
        {"ISO-8859-1", "LATIN-1", "Caf\u00e9 \u00e0 Besan\u00e7on"},
        {"utf-8", "UTF-8", "Caf\ufffd \ufffd Besan\ufffdon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Charset);
        CliResult text = Cli({"show", "DEMO.WORLD", "2", "--charset", c.Charset});
        ASSERT_EQ(text.Status, 0) << text.Err;
        EXPECT_EQ(LineAfter(text.Out, "Subj: "), c.Subject);
        CliResult json = Cli({"show", "DEMO.WORLD", "2", "--json", "--charset", c.Charset});
        EXPECT_TRUE(Has(json.Out, std::string("\"charset\":\"") + c.Canonical + "\""))
            << json.Out;
    }
    EXPECT_EQ(ReadFile(Home + "/mail/demo.world/3.msg"), before);
    CliResult bad = Cli({"show", "DEMO.WORLD", "2", "--charset", "X-MARTIAN"});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_TRUE(Has(bad.Err, "not a charset Runel knows: X-MARTIAN")) << bad.Err;
}

TEST_F(CliCharset, AnUnknownCharsetKludgeIsNamedInTheJson) {
    // A message whose CHRS names a charset Runel does not know: read in the area's charset.
    CliResult post = Cli({"post", "DEMO.WORLD", "--subject", "Odd"}, "Text\n");
    ASSERT_EQ(post.Status, 0) << post.Err;
    const std::string n = SplitLines(post.Out).at(0);
    const std::string path = Home + "/mail/demo.world/" + std::to_string(std::stoi(n) + 1) + ".msg";
    std::string bytes = ReadFile(path);
    const size_t at = bytes.find("\x01" "CHRS: CP866 2");
    ASSERT_NE(at, std::string::npos) << path;
    bytes.replace(at, 14, "\x01" "CHRS: X-ODD 2");
    std::ofstream(path, std::ios::binary) << bytes;
    CliResult json = Cli({"show", "DEMO.WORLD", n, "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_TRUE(Has(json.Out, "\"charset\":\"CP866\"")) << json.Out;
    EXPECT_TRUE(Has(json.Out, "\"unknownCharset\":\"X-ODD\"")) << json.Out;
}

TEST_F(CliCharset, ConfigSetsTheProgramsCharsetAndTheReplyOption) {
    EXPECT_EQ(Cli({"config", "get", "Charset"}).Out, "CP866\n");
    EXPECT_EQ(Cli({"config", "get", "ReplyInOriginalCharset"}).Out, "yes\n");
    ASSERT_EQ(Cli({"config", "set", "charset", "koi8r"}).Status, 0);
    ASSERT_EQ(Cli({"config", "set", "ReplyInOriginalCharset", "no"}).Status, 0);
    EXPECT_EQ(Cli({"config", "get", "Charset"}).Out, "KOI8-R\n");
    EXPECT_EQ(Cli({"config", "get", "ReplyInOriginalCharset"}).Out, "no\n");
    CliResult json = Cli({"config", "--json"});
    EXPECT_TRUE(Has(json.Out, "\"Charset\":\"KOI8-R\"")) << json.Out;
    EXPECT_TRUE(Has(json.Out, "\"ReplyInOriginalCharset\":false")) << json.Out;
    // Each listed once.
    CliResult all = Cli({"config"});
    size_t count = 0;
    for (const std::string& l : SplitLines(all.Out))
        count += SplitTabs(l)[0] == "Charset";
    EXPECT_EQ(count, 1u) << all.Out;
    // Areas without a charset of their own write in the program's.
    EXPECT_TRUE(Has(Cli({"areas", "--json"}).Out, "\"charset\":\"KOI8-R\""));

    // A name Runel does not know and a value that is no yes or no change nothing.
    const std::string cfg = ReadFile(Home + "/runelit.cfg");
    CliResult bad = Cli({"config", "set", "Charset", "X-MARTIAN"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_TRUE(Has(bad.Err, "X-MARTIAN")) << bad.Err;
    EXPECT_NE(Cli({"config", "set", "ReplyInOriginalCharset", "maybe"}).Status, 0);
    EXPECT_EQ(ReadFile(Home + "/runelit.cfg"), cfg);
    ASSERT_EQ(Cli({"config", "set", "ReplyInOriginalCharset", "yes"}).Status, 0);
    EXPECT_EQ(Cli({"config", "get", "ReplyInOriginalCharset"}).Out, "yes\n");
}

TEST_F(CliCharset, AreaSetCharsetChoosesTheCharsetTheAreaWritesIn) {
    ASSERT_EQ(Cli({"area", "set", "DEMO.WORLD", "Charset", "latin-1"}).Status, 0);
    EXPECT_TRUE(Has(Cli({"area", "show", "DEMO.WORLD"}).Out, "Charset\tLATIN-1\n"));
    EXPECT_TRUE(Has(Cli({"area", "show", "DEMO.WORLD", "--json"}).Out, "\"Charset\":\"LATIN-1\""));
    EXPECT_TRUE(Has(Cli({"areas", "--json"}).Out,
                    "\"path\":\"" + Home + "/mail/demo.world/\",\"charset\":\"LATIN-1\""));
    // A new message is written in it, with its CHRS kludge.
    CliResult post = Cli({"post", "DEMO.WORLD", "--subject", "Caf\u00e9"}, "\u00e0 bient\u00f4t\n");
    ASSERT_EQ(post.Status, 0) << post.Err;
    const std::string n = SplitLines(post.Out).at(0);
    CliResult shown = Cli({"show", "DEMO.WORLD", n, "--hidden"});
    EXPECT_EQ(LineAfter(shown.Out, "Subj: "), "Caf\u00e9");
    EXPECT_EQ(LineAfter(shown.Out, "@CHRS: "), "LATIN-1 2");
    EXPECT_TRUE(Has(shown.Out, "\n\u00e0 bient\u00f4t\n"));
    const std::string stored =
        ReadFile(Home + "/mail/demo.world/" + std::to_string(std::stoi(n) + 1) + ".msg");
    EXPECT_TRUE(Has(stored, "\xe0 bient\xf4t")) << "stored in LATIN-1";

    // A new tag takes the charset along.
    ASSERT_EQ(Cli({"area", "set", "DEMO.WORLD", "Area", "DEMO.EARTH"}).Status, 0);
    EXPECT_TRUE(Has(Cli({"area", "show", "DEMO.EARTH"}).Out, "Charset\tLATIN-1\n"));
    // Unknown names are refused; empty goes back to the program's.
    EXPECT_EQ(Cli({"area", "set", "DEMO.EARTH", "Charset", "X-MARTIAN"}).Status, 2);
    ASSERT_EQ(Cli({"area", "set", "DEMO.EARTH", "Charset", ""}).Status, 0);
    EXPECT_TRUE(Has(Cli({"area", "show", "DEMO.EARTH"}).Out, "Charset\t\n"));
}

/// A KOI8-R locale made for the test in `dir`; empty when the system cannot make one.
std::string MakeKoi8Locale(const std::string& dir) {
    std::filesystem::create_directories(dir);
    // -c: a warning about the source is no failure.
    const std::string cmd =
        "localedef -c -f KOI8-R -i ru_RU " + dir + "/ru_RU.KOI8-R >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return std::string();
    return dir;
}

TEST_F(CliCharset, ATerminalInAnotherCodesetGetsAndGivesTextInIt) {
    const std::string locales = MakeKoi8Locale(Dir / "locales");
    if (locales.empty())
        GTEST_SKIP() << "localedef cannot make a KOI8-R locale here";
    const std::vector<std::string> env = {"LOCPATH=" + locales, "LC_ALL=ru_RU.KOI8-R"};
    // Out: the KOI8-R message's subject in KOI8-R bytes; a letter KOI8-R lacks transliterated.
    CliResult shown = RunCliWithEnv({"--home", Home, "show", "DEMO.WORLD", "3"}, env);
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(LineAfter(shown.Out, "Subj: "), "\xf0\xc9\xd3\xd8\xcd\xcf \xd7 KOI8-R");
    CliResult german = RunCliWithEnv({"--home", Home, "show", "DEMO.WORLD", "1"}, env);
    EXPECT_EQ(LineAfter(german.Out, "Subj: ").find('\xc3'), std::string::npos) << german.Out;
    // JSON stays UTF-8.
    CliResult json = RunCliWithEnv({"--home", Home, "show", "DEMO.WORLD", "3", "--json"}, env);
    EXPECT_TRUE(Has(json.Out, "\"subject\":\"\u041f\u0438\u0441\u044c\u043c\u043e \u0432 KOI8-R\""));

    // In: an argument and standard input typed in KOI8-R become the core's text.
    CliResult post = RunCliWithEnv(
        {"--home", Home, "post", "DEMO.WORLD", "--subject", "\xf4\xc5\xcd\xc1"}, env,
        "\xf4\xc5\xcb\xd3\xd4\n");
    ASSERT_EQ(post.Status, 0) << post.Err;
    CliResult back = Cli({"show", "DEMO.WORLD", SplitLines(post.Out).at(0)});
    EXPECT_EQ(LineAfter(back.Out, "Subj: "), "\u0422\u0435\u043c\u0430");
    EXPECT_TRUE(Has(back.Out, "\n\u0422\u0435\u043a\u0441\u0442\n")) << back.Out;
}

} // namespace
