// The tool's setup commands: the Husky take-over, config, aka, area, template, user set.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs the tool on `home` and expects success.
std::string Ok(const std::string& home, std::vector<std::string> args, const std::string& in = {}) {
    // The home goes in front of the command, so args[2] in the message below is the command word.
    // The check is an EXPECT because the function returns a value: a failure is recorded and the
    // output is still handed back.
    args.insert(args.begin(), {"--home", home});
    CliResult r = RunCli(args, in);
    EXPECT_EQ(r.Status, 0) << args[2] << ": " << r.Err;
    return r.Out;
}

} // namespace

// Goes all the way from a Husky configuration to a posted message: the import takes over the
// sysop, the address, the areas and the log path, and a later post must announce its area in that
// same log.
TEST(CliSetup, AHuskyImportMakesAHomeWhoseEchomailTheTosserExports) {
    TempDir dir;
    const std::string home = dir / "home";
    fs::create_directories(dir / "fido/msgbase");
    fs::create_directories(dir / "fido/log");
    WriteText(dir / "config", "Sysop Ann Point\n"
                              "Address 2:5020/9999.99\n"
                              "EchoTossLog " +
                                  (dir / "fido/log/echotoss.log") +
                                  "\n"
                                  "NetmailArea NETMAIL " +
                                  (dir / "fido/msgbase/netmail") +
                                  " -b msg\n"
                                  "EchoArea SU.GENERAL " +
                                  (dir / "fido/msgbase/su.general") + " -b squish\n");
    const std::string imported = Ok(home, {"import", "husky", dir / "config"});
    EXPECT_NE(imported.find("taken over\tEchoLog: " + (dir / "fido/log/echotoss.log")),
              std::string::npos)
        << imported;
    EXPECT_NE(imported.find("profile\t1\tAnn Point\n"), std::string::npos) << imported;
    EXPECT_EQ(Ok(home, {"config", "get", "TosserType"}), "husky\n");
    // The / of TempDir binds tighter than + and gives a std::string, so the newline is added to
    // the finished path. The option's name is found in any letter case.
    EXPECT_EQ(Ok(home, {"config", "get", "tosserconfig"}), dir / "config" + "\n");

    Ok(home, {"tree", "add", "--all"});
    EXPECT_EQ(Ok(home, {"post", "SU.GENERAL", "--subject", "Hello"}, "First words.\n"), "1\n");
    // The tosser scans what its echo-scan log names.
    EXPECT_EQ(ReadText(dir / "fido/log/echotoss.log"), "SU.GENERAL\r\n");
    const std::string shown = Ok(home, {"show", "SU.GENERAL", "1"});
    // The post named no sender, so both the name and the address must come from the Sysop and
    // Address lines of the imported configuration.
    EXPECT_NE(shown.find("From: Ann Point (2:5020/9999.99)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Attr: Loc \n"), std::string::npos) << "local and unsent: " << shown;
}

TEST(CliSetup, ConfigSetsEveryGlobalSetting) {
    struct Case {
        std::vector<std::string> Set;
        std::string Input;
        std::string Name;
        std::string Shown;
    };
    // All cases write to one home, in this order, and the JSON check after the loop sees the last
    // value of each name: NetmailOut and Origins end empty and TosserType ends as squish, so
    // reordering the cases changes what that check must expect. Directories gain a closing slash,
    // "-" reads the lines from standard input and drops their CRs, "On" is shown as yes, and a
    // tosser type given as 0 is shown by name.
    const std::vector<Case> cases = {
        {{"echolog", "/fido/echotoss.log"}, "", "EchoLog", "/fido/echotoss.log\n"},
        {{"NETMAILFLAG", "/fido/netmail.flg"}, "", "NetmailFlag", "/fido/netmail.flg\n"},
        {{"NetmailOut", "/fido/out"}, "", "NetmailOut", "/fido/out/\n"},
        {{"NetmailOut", ""}, "", "NetmailOut", "\n"},
        {{"NodelistDir", "/fido/nodelist"}, "", "NodelistDir", "/fido/nodelist/\n"},
        {{"NodelistMasks", "NODELIST.*", "POINTS.*"},
         "",
         "NodelistMasks",
         "NODELIST.*\nPOINTS.*\n"},
        {{"Origins", "-"}, "Первый\r\nSecond\n", "Origins", "Первый\nSecond\n"},
        {{"Origins", ""}, "", "Origins", ""},
        {{"ConfirmExit", "yes"}, "", "ConfirmExit", "yes\n"},
        {{"CheckNickName", "On"}, "", "CheckNickName", "yes\n"},
        {{"AutoRescan", "15"}, "", "AutoRescan", "15\n"},
        {{"TosserType", "husky"}, "", "TosserType", "husky\n"},
        {{"TosserType", "0"}, "", "TosserType", "squish\n"},
        {{"TosserConfig", "/etc/fido/config"}, "", "TosserConfig", "/etc/fido/config\n"},
        {{"FixLookalikes", "yes"}, "", "FixLookalikes", "yes\n"},
    };
    TempDir home;
    const std::string h = home.Path().string();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"config", "set"};
        args.insert(args.end(), c.Set.begin(), c.Set.end());
        Ok(h, args, c.Input);
        EXPECT_EQ(Ok(h, {"config", "get", c.Name}), c.Shown) << c.Set[0];
    }
    const std::string json = Ok(h, {"config", "--json"});
    // Switches such as ConfirmExit are JSON booleans, but FixLookalikes is a string, and the lists
    // are arrays even when empty.
    for (const char* key : {"\"EchoLog\":\"/fido/echotoss.log\"", "\"NetmailOut\":\"\"",
                            "\"NodelistMasks\":[\"NODELIST.*\",\"POINTS.*\"]", "\"Origins\":[]",
                            "\"ConfirmExit\":true", "\"AutoRescan\":15",
                            "\"TosserType\":\"squish\"", "\"FixLookalikes\":\"yes\""})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
}

TEST(CliSetup, AFailingCommandChangesNothing) {
    struct Case {
        std::vector<std::string> Args;
        int Status;
    };
    // Status 1 stands for a command of the wrong form and 2 for one that is well formed but cannot
    // be carried out: EchoLog without a value gives 1, AutoRescan with "soon" gives 2. Several
    // cases lean on the setup below, which already has the address 2:5020/1, the area LOCAL, the
    // template Hello and profile 1. The template "hello" clashes with "Hello", so those names are
    // compared without regard to case.
    const std::vector<Case> cases = {
        {{"config", "set", "NoSuchName", "1"}, 2},
        {{"config", "set", "AutoRescan", "99999999999"}, 2},
        {{"config", "set", "AutoRescan", "soon"}, 2},
        {{"config", "set", "ConfirmExit", "maybe"}, 2},
        {{"config", "set", "TosserType", "3"}, 2},
        {{"config", "set", "EchoLog", "a\nb"}, 2},
        {{"config", "set", "EchoLog"}, 1},
        {{"config", "set", "EchoLog", "a", "b"}, 1},
        {{"aka", "add", "2:5020/1"}, 2},
        {{"aka", "add", "5020/1"}, 1},
        {{"aka", "remove", "2:5020/77"}, 2},
        {{"aka", "frob", "2:5020/1"}, 1},
        {{"area", "add", "LOCAL", "--path", "/x"}, 2},
        {{"area", "add", "NEW"}, 1},
        {{"area", "add", "NEW", "--path", "/x", "--base", "hudson"}, 2},
        {{"area", "add", "NEW", "--path", "/x", "--type", "echo"}, 2},
        {{"area", "set", "LOCAL", "Colour", "red"}, 1},
        {{"area", "set", "LOCAL", "Aka", "2:5020/77"}, 2},
        {{"area", "set", "LOCAL", "DefaultAttr", "private,loud"}, 2},
        {{"area", "set", "LOCAL", "Name", ""}, 2},
        {{"area", "set", "NO.SUCH", "Origin", "x"}, 2},
        {{"area", "remove", "NO.SUCH"}, 2},
        {{"template", "add", "Hello", "--file", "/nonexistent/file"}, 2},
        {{"template", "add", "hello"}, 2},
        {{"template", "remove", "Nope"}, 2},
        {{"user", "set", "1", "new", "Nope"}, 2},
        {{"user", "set", "9", "new", "Hello"}, 2},
        {{"user", "set", "1", "sideways", "Hello"}, 1},
    };
    TempDir dir;
    const std::string h = dir / "home";
    Ok(h, {"user", "add", "Ann"});
    Ok(h, {"aka", "add", "2:5020/1"});
    Ok(h, {"area", "add", "LOCAL", "--path", dir / "local"});
    Ok(h, {"template", "add", "Hello"}, "Hello, %TONAME!\n");
    // Taken once the setup is done, over the whole temporary directory and not just the home. Each
    // case is compared with this same state, so the first command that writes something also fails
    // the cases after it.
    const auto before = SnapshotTree(dir.Path());
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--home", h};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // The input is there for commands that read their text from standard input, such as
        // template add without --file.
        CliResult r = RunCli(args, "text\n");
        EXPECT_EQ(r.Status, c.Status) << c.Args[0] << " " << c.Args[1] << ": " << r.Err;
        EXPECT_NE(r.Err.find("runel-cli: "), std::string::npos);
        EXPECT_EQ(SnapshotTree(dir.Path()), before) << c.Args[0] << " " << c.Args[1];
    }
}

TEST(CliSetup, AkasAndAnAddressUsedByTwoAreas) {
    TempDir dir;
    const std::string h = dir / "home";
    Ok(h, {"aka", "add", "2:5020/9999.99"});
    Ok(h, {"aka", "add", "2:5020/9999"});
    // Addresses are listed in the order they were added, and one given without a point is printed
    // with point 0.
    EXPECT_EQ(Ok(h, {"akas"}), "2:5020/9999.99\n2:5020/9999.0\n");
    for (const char* name : {"ONE", "TWO"}) {
        Ok(h, {"area", "add", name, "--path", dir / name});
        Ok(h, {"area", "set", name, "aka", "2:5020/9999.99"});
    }
    // As the general setup deletes an address: both areas keep none.
    Ok(h, {"aka", "remove", "2:5020/9999.99"});
    EXPECT_EQ(Ok(h, {"akas"}), "2:5020/9999.0\n");
    for (const char* name : {"ONE", "TWO"})
        EXPECT_NE(Ok(h, {"area", "show", name}).find("Aka\t\n"), std::string::npos) << name;
}

TEST(CliSetup, AreaAddShowSetAndRemove) {
    TempDir dir;
    const std::string h = dir / "home";
    Ok(h, {"user", "add", "Ann"});
    Ok(h, {"aka", "add", "2:5020/1"});
    // The path was given without an extension; a Squish base gets .sqd added, and the line printed
    // shows the path as stored.
    EXPECT_EQ(Ok(h, {"area", "add", "Talk", "--tag", "SU.TALK", "--path", dir / "talk", "--base",
                     "squish", "--type", "echomail"}),
              "added\tTalk\t" + (dir / "talk.sqd") + "\n");
    // The general setup's defaults, and "Add Origin Line" for echomail.
    EXPECT_EQ(Ok(h, {"area", "show", "SU.TALK", "--json"}),
              "{\"Name\":\"Talk\",\"Area\":\"SU.TALK\",\"Path\":\"" + (dir / "talk.sqd") +
                  "\",\"BaseType\":\"squish\",\"AreaType\":\"echomail\",\"Aka\":\"\","
                  "\"Origin\":\"\",\"Charset\":\"\",\"DefaultAttr\":32,\"UseTemplate\":false,"
                  "\"AddOrigin\":true,\"RandomOrigin\":false}\n");
    // BaseType comes before Path on purpose: once the base is a *.MSG directory, the path "chat"
    // is stored with a closing slash and not with .sqd. The two DefaultAttr cases show that
    // attributes may be given as words or as a number, and 33 is shown as private,local.
    const std::vector<std::pair<std::vector<std::string>, std::string>> sets = {
        {{"Name", "Разговоры"}, "Name\tРазговоры\n"},
        {{"BaseType", "msg"}, "BaseType\tmsg\n"},
        {{"Path", dir / "chat"}, "Path\t" + (dir / "chat/") + "\n"},
        {{"AreaType", "local"}, "AreaType\tlocal\n"},
        {{"Aka", "2:5020/1"}, "Aka\t2:5020/1.0\n"},
        {{"Origin", "Мой узел"}, "Origin\tМой узел\n"},
        {{"Charset", "koi8-r"}, "Charset\tKOI8-R\n"},
        {{"DefaultAttr", "private,KillSent,local"}, "DefaultAttr\tprivate,killsent,local\n"},
        {{"DefaultAttr", "33"}, "DefaultAttr\tprivate,local\n"},
        {{"UseTemplate", "yes"}, "UseTemplate\tyes\n"},
        {{"RandomOrigin", "yes"}, "RandomOrigin\tyes\n"},
        {{"AddOrigin", "no"}, "AddOrigin\tno\n"},
    };
    // The tag is changed apart from the table because the loop finds the area by its tag. From
    // here on it answers to SU.CHAT, in any letter case.
    Ok(h, {"area", "set", "SU.TALK", "area", "SU.CHAT"});
    EXPECT_NE(Ok(h, {"area", "show", "su.chat"}).find("Area\tSU.CHAT\n"), std::string::npos);
    for (const auto& [set, shown] : sets) {
        Ok(h, {"area", "set", "SU.CHAT", set[0], set[1]});
        EXPECT_NE(Ok(h, {"area", "show", "SU.CHAT"}).find(shown), std::string::npos) << shown;
    }
    // Removed out of every tree, a folder included; the base stays on disk.
    Ok(h, {"post", "SU.CHAT", "--subject", "kept"}, "text\n");
    // Puts the area inside a folder, so that the removal has to search below the top level. The
    // folder itself stays, empty, as the tree printed afterwards shows.
    Ok(h, {"tree", "add", "SU.CHAT", "--folder", "Echo"});
    Ok(h, {"area", "remove", "SU.CHAT"});
    EXPECT_EQ(Ok(h, {"tree"}), "[Echo]\n");
    EXPECT_EQ(Ok(h, {"areas"}), "");
    EXPECT_FALSE(fs::is_empty(dir / "chat")) << "the base files stay";
}

TEST(CliSetup, TemplatesAndTheFourRolesOfAProfile) {
    TempDir dir;
    const std::string h = dir / "home";
    Ok(h, {"user", "add", "Ann"});
    WriteText(dir / "reply.txt", "Привет, %TONAME!\r\n%QUOTE\n");
    Ok(h, {"template", "add", "Ответ", "--file", dir / "reply.txt"});
    Ok(h, {"template", "add", "Other"}, "x\n");
    // The number after the name is the template's count of lines: the file has two, the text from
    // standard input one.
    EXPECT_EQ(Ok(h, {"templates"}), "Ответ\t2\nOther\t1\n");
    // The file's first line ended in CR LF, but the text comes back with LF alone.
    EXPECT_EQ(Ok(h, {"template", "show", "Ответ"}), "Привет, %TONAME!\n%QUOTE\n");
    for (const char* role : {"new", "reply", "replyin", "forward"})
        Ok(h, {"user", "set", "1", role, "Ответ"});
    // A template in all four roles: removing it leaves the profile with none in any role,
    // so setting a role to it again fails.
    CliResult removed = RunCli({"--home", h, "template", "remove", "Ответ"});
    // Removing a template that is in use succeeds with 0. Standard error names the profile that
    // loses it, so a script sees success and a person sees the side effect.
    EXPECT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_NE(removed.Err.find("profile 1"), std::string::npos) << removed.Err;
    EXPECT_EQ(Ok(h, {"templates"}), "Other\t1\n");
    // An empty name sets the role to no template and is accepted, unlike the name of a template
    // that does not exist.
    Ok(h, {"user", "set", "1", "new", ""});
}
