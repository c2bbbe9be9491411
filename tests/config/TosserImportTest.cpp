/*
 * Checks the import of areas from Squish configurations and Husky fidoconfigs, using both short
 * texts and real files from the test data. ImportText writes a text into the temporary directory
 * and runs ImportTosserAreas on it; the tests then compare the returned ImportResult with the
 * global Areas, Akas and settings that the import changed. Areas the configuration does not name
 * are removed, but only if all of it could be read. Because the state is global, loops over
 * several cases call Clean() first, or the areas of one case would count as updates in the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "ConfigTestSupport.h"
#include "config/AreaBase.h"
#include "bases/JamBase.h"
#include "bases/SquishBase.h"
#include "config/TosserImport.h"

namespace {

const std::string kTossCfg = std::string(RUNEL_TESTDATA_DIR) + "/real/tosscfg";

// Gives each test its own temporary directory, which lives as long as the test, so included files
// written beside the main one can be found by relative names.
class TosserImport : public ConfigTest {
protected:
    TempDir Dir;

    // The file is overwritten on each call with the same name, so a test can import twice in a
    // row. The name matters where messages quote it.
    ImportResult ImportText(uint8_t type, const std::string& text,
                            const std::string& name = "tosser.cfg") {
        WriteBytes(Dir.File(name), text);
        return ImportTosserAreas(type, Dir.File(name));
    }
    // Counts in the global list, not in one import's result, so areas that existed before are
    // included.
    static size_t CountBase(uint8_t baseType) {
        return size_t(std::count_if(Areas.begin(), Areas.end(),
                                    [&](const auto& e) { return e->BaseType == baseType; }));
    }
    // Compares the tag exactly, including letter case; an empty tag finds a line that had none.
    static bool SkippedTag(const ImportResult& r, const std::string& tag) {
        return std::any_of(r.Skipped.begin(), r.Skipped.end(),
                           [&](const ImportSkip& s) { return s.Tag == tag; });
    }
};

// Checks all the fields an import gives to a new area. The tag from the file becomes both Name and
// Tag, the origin is the default one, and the attributes depend on the kind of area: 0x23 for
// netmail and 0x20 for the rest. Fields of updated areas follow other rules, so this is for
// created ones.
void ExpectNewArea(const Area* e, const std::string& tag, const std::string& path, uint8_t areaType,
                   uint8_t baseType) {
    // A failed ASSERT returns from this helper only, which is enough to keep the lines below from
    // using a null pointer; the calling test goes on.
    ASSERT_NE(e, nullptr) << tag;
    EXPECT_EQ(e->Name, tag);
    EXPECT_EQ(e->Tag, tag);
    EXPECT_EQ(e->Path, path) << tag;
    EXPECT_EQ(e->AreaType, areaType) << tag;
    EXPECT_EQ(e->BaseType, baseType) << tag;
    EXPECT_EQ(e->DefaultAttr, areaType == kAreaNetmail ? 0x23 : 0x20) << tag;
    EXPECT_EQ(e->AreaFlags, 3) << tag;
    EXPECT_EQ(e->Origin, DefaultOrigin);
}

} // namespace

// Squish configuration.

TEST_F(TosserImport, MissingFileChangesNothing) {
    AddArea("KEEP");
    ImportResult r = ImportTosserAreas(kTosserSquish, Dir.File("nope.cfg"));
    EXPECT_EQ(r.Status, ImportStatus::FileMissing);
    // The message quotes the file name without its directory.
    EXPECT_EQ(r.Message, " File \"nope.cfg\" NOT exist!");
    EXPECT_EQ(Areas.size(), 1u);
    r = ImportTosserAreas(kTosserSquish, Dir.Str()); // a directory is no file either
    EXPECT_EQ(r.Status, ImportStatus::FileMissing);
}

TEST_F(TosserImport, FastEchoIsNotYetAndChangesNothing) {
    AddArea("KEEP");
    // The line would define an area in a Squish configuration, so the unchanged list shows that
    // the text was not read as one.
    ImportResult r = ImportText(kTosserFastEcho, "EchoArea A /a -$ \n");
    EXPECT_EQ(r.Status, ImportStatus::NotSupported);
    EXPECT_EQ(r.Message, " Not yet ");
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0]->Name, "KEEP");
}

TEST_F(TosserImport, UnreadableFileRemovesNothing) {
    AddArea("KEEP");
    const std::string fifo = Dir.File("fifo.cfg");
    // A FIFO exists and has a name but is not a regular file. Opening it for reading in the
    // blocking way would wait for a writer that never comes, so the test also shows that the
    // import does not hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (uint8_t type : {kTosserSquish, kTosserFidoconfig}) {
        ImportResult r = ImportTosserAreas(type, fifo);
        EXPECT_EQ(r.Status, ImportStatus::ReadFailed);
        EXPECT_NE(r.Message.find("fifo.cfg"), std::string::npos);
        ASSERT_EQ(Areas.size(), 1u);
    }
}

TEST_F(TosserImport, SquishEchoAreaWithAddress) {
    ImportResult r =
        ImportText(kTosserSquish, "EchoArea SU.GENERAL /mail/su_gen -$ -p2:9999/1.1\n");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    ASSERT_EQ(r.Created.size(), 1u);
    // The flag "-$" decides three things at once: the area is echomail, its base is Squish and its
    // path gets ".sqd".
    ExpectNewArea(r.Created[0], "SU.GENERAL", "/mail/su_gen.sqd", kAreaEchomail, kBaseSquish);
    ASSERT_EQ(Akas.size(), 1u);
    EXPECT_EQ(*Akas[0], MakeAddr(2, 9999, 1, 1));
    // The area points to the address object owned by Akas, so that object must live as long as the
    // area uses it.
    EXPECT_EQ(r.Created[0]->Aka, Akas[0].get());
    EXPECT_NE(r.Created[0]->Base, nullptr); // CreateBase ran
}

// Without a "-$" flag an area is local with a Fido base, and its path gets a closing slash unless
// it has one. The flag counts only at the start of a word after the path: "/$mail" as the path and
// "x-$" do not set it. A NetArea stays netmail with a Fido base even with the flag.
TEST_F(TosserImport, SquishLineTable) {
    struct Case {
        const char* line;
        const char* path;
        uint8_t areaType, baseType;
    } cases[] = {
        {"EchoArea A /mail/su_gen -p2:9999/1.1", "/mail/su_gen/", kAreaLocal, kBaseFido},
        {"EchoArea A /mail/su_gen/ -f", "/mail/su_gen/", kAreaLocal, kBaseFido},
        {"EchoArea A /mail/a\t-$\t2:1/1", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"echoarea A /mail/a -$ ", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"LocalArea A /mail/a -$ ", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"BadArea A /mail/a", "/mail/a/", kAreaLocal, kBaseFido},
        // The flag at the end of the line and with a value attached, as real files have it.
        {"EchoArea A /mail/a -$", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"EchoArea A /mail/a -$\r", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"DupeArea   A   /mail/a   -$d7", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"EchoArea A /mail/a -$m1000 -p2:1/1", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"EchoArea A /mail/a /$", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"EchoArea A /mail/a\t/$gA", "/mail/a.sqd", kAreaEchomail, kBaseSquish},
        {"EchoArea A /$mail -x", "/$mail/", kAreaLocal, kBaseFido},
        {"EchoArea A /mail/a x-$", "/mail/a/", kAreaLocal, kBaseFido},
        {"NetArea A /mail/net -$ ", "/mail/net/", kAreaNetmail, kBaseFido},
    };
    for (const auto& c : cases) {
        // Every case uses the tag A; without this the second one would update the area and leave
        // Created empty.
        Clean();
        ImportResult r = ImportText(kTosserSquish, std::string(c.line) + "\n");
        ASSERT_EQ(r.Created.size(), 1u) << c.line;
        ExpectNewArea(r.Created[0], "A", c.path, c.areaType, c.baseType);
    }
}

// A Squish keyword counts only in the first column. Indented lines, comments and other keywords
// are passed over silently and do not appear as skipped.
TEST_F(TosserImport, SquishIgnoresIndentedCommentedAndOtherLines) {
    ImportResult r =
        ImportText(kTosserSquish, " EchoArea A /a -$ \n\tEchoArea B /b\n;EchoArea C /c\n"
                                  "Address 2:5020/1\n\nAreasBBS /etc/areas.bbs\n");
    EXPECT_TRUE(r.Created.empty());
    EXPECT_TRUE(r.Skipped.empty());
    EXPECT_TRUE(Areas.empty());
}

TEST_F(TosserImport, SquishPassThroughIsSkippedAndRemovesTheOldArea) {
    Area* old = AddArea("PASS.ME");
    Profile* u = AddUser("u", 1);
    AreaNode* folder = AddFolder(u->AreaTree, "f");
    AddEntry(folder->Children, old);
    // "-0" marks an area that is only passed through and has no messages to read, so no area is
    // made for it and an existing one goes.
    ImportResult r = ImportText(kTosserSquish, "EchoArea PASS.ME /p\t-0 -$ \nEchoArea X /x\n");
    EXPECT_TRUE(SkippedTag(r, "PASS.ME"));
    ASSERT_EQ(r.Removed.size(), 1u);
    EXPECT_EQ(r.Removed[0], "PASS.ME");
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0]->Name, "X");
    // The user's tree must lose its entry for the removed area, or it would point to a deleted
    // object. The folder itself stays, even when it becomes empty.
    EXPECT_TRUE(folder->Children.empty());
    ASSERT_EQ(u->AreaTree.size(), 1u);
}

TEST_F(TosserImport, SquishNetAreaUpdatesPathAndTypeOnly) {
    Area* net = AddArea("netmail");
    net->Tag = "My netmail";
    net->BaseType = kBaseSquish;
    net->AreaFlags = 4;
    net->DefaultAttr = 0x101;
    // Creates the base object before the import, to check below that the same object is still
    // attached.
    MessageBase* base = GetBase(*net);
    // The tag matches the existing area without regard to letter case. Only the path and the area
    // type change; the address and "-$" on the line have no effect, so the path gets a slash
    // although the area's base type is Squish.
    ImportResult r = ImportText(kTosserSquish, "NetArea NETMAIL /fido/netmail -p2:1/1 -$ \n");
    EXPECT_TRUE(r.Created.empty());
    ASSERT_EQ(r.Updated.size(), 1u);
    EXPECT_EQ(r.Updated[0], net);
    EXPECT_EQ(net->Path, "/fido/netmail/");
    EXPECT_EQ(net->AreaType, kAreaNetmail);
    EXPECT_EQ(net->Name, "netmail");
    EXPECT_EQ(net->Tag, "My netmail");
    EXPECT_EQ(net->BaseType, kBaseSquish);
    EXPECT_EQ(net->AreaFlags, 4);
    EXPECT_EQ(net->DefaultAttr, 0x101);
    EXPECT_EQ(net->Base.get(), base);
    EXPECT_EQ(net->Aka, nullptr);
    EXPECT_TRUE(Akas.empty()); // nothing else on a netmail line is looked at
}

TEST_F(TosserImport, SquishUpdateKeepsOwnFieldsAndMatchesAkasWithoutDomain) {
    // The stored address has the domain fidonet and the line gives x. Both are 2:9999/1.1, so the
    // known address is used and none is added.
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 9999, 1, 1, "fidonet")));
    Area* e = AddArea("su.general");
    e->Tag = "General";
    e->Origin = "Mine";
    e->DefaultAttr = 0x21;
    // Path, base type, area type and address come from the file, while the tag, origin and
    // attributes the user may have changed are kept.
    ImportResult r = ImportText(kTosserSquish, "EchoArea SU.GENERAL /m/g -$ -p2:9999/1.1@x\n");
    ASSERT_EQ(r.Updated.size(), 1u);
    EXPECT_EQ(e->Path, "/m/g.sqd");
    EXPECT_EQ(e->BaseType, kBaseSquish);
    EXPECT_EQ(e->AreaType, kAreaEchomail);
    EXPECT_EQ(e->Aka, Akas[0].get());
    EXPECT_EQ(Akas.size(), 1u);
    EXPECT_EQ(e->Tag, "General");
    EXPECT_EQ(e->Origin, "Mine");
    EXPECT_EQ(e->DefaultAttr, 0x21);

    // A bad address leaves the area's address as it was.
    r = ImportText(kTosserSquish, "EchoArea SU.GENERAL /m/g -$ -pfoo\nEchoArea B /b -p\n");
    EXPECT_EQ(e->Aka, Akas[0].get());
    EXPECT_EQ(Akas.size(), 1u);
    // One note for the unreadable address "foo" and one for "-p" with nothing after it.
    EXPECT_EQ(r.Notes.size(), 2u);
}

// The tags differ only in letter case, so both lines mean one area. It was created in this same
// import and therefore stays in Created alone, with the path and base type of the later line.
TEST_F(TosserImport, SquishAreaNamedTwiceTakesTheSecondLine) {
    ImportResult r = ImportText(kTosserSquish, "EchoArea A /a -$ \nEchoArea a /b\n");
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(r.Created.size(), 1u);
    EXPECT_TRUE(r.Updated.empty());
    EXPECT_EQ(Areas[0]->Path, "/b/");
    EXPECT_EQ(Areas[0]->BaseType, kBaseFido);
}

TEST_F(TosserImport, SquishLinesWithoutPathOrTagAreSkippedAndReported) {
    AddArea("A");
    ImportResult r = ImportText(kTosserSquish, "EchoArea A\nNetArea\nEchoArea B /b\n");
    ASSERT_EQ(r.Skipped.size(), 2u);
    EXPECT_EQ(r.Skipped[0].Tag, "A");
    // Line numbers count from 1. A line without a tag is reported as well, so the user can find
    // it.
    EXPECT_EQ(r.Skipped[0].Line, 1);
    EXPECT_EQ(r.Skipped[1].Line, 2);
    ASSERT_EQ(Areas.size(), 1u); // A is not named with a path, so it goes
    EXPECT_EQ(Areas[0]->Name, "B");
}

TEST_F(TosserImport, SquishReimportUpdatesEverythingAndRemovesOnlyHandMadeAreas) {
    const std::string file = kTossCfg + "/squish/squish-2-5020-9696.cfg";
    ImportResult first = ImportTosserAreas(kTosserSquish, file);
    ASSERT_EQ(first.Status, ImportStatus::Done);
    Area* hand = AddArea("HAND.MADE");
    Profile* u = AddUser("u", 1);
    AddEntry(u->AreaTree, hand);
    // One tree entry belongs to an imported area and one to the area made by hand, so the single
    // entry left at the end shows that only the right one was removed.
    AddEntry(u->AreaTree, first.Created[0]);
    ImportResult second = ImportTosserAreas(kTosserSquish, file);
    EXPECT_TRUE(second.Created.empty());
    // Every area of the first run is found again and updated in place, none is created twice.
    EXPECT_EQ(second.Updated.size(), first.Created.size());
    EXPECT_EQ(second.Removed, (std::vector<std::string>{"HAND.MADE"}));
    ASSERT_EQ(u->AreaTree.size(), 1u);
    EXPECT_EQ(Akas.size(), 2u); // matched, not added again
}

TEST_F(TosserImport, RealSquishConfigOf2_5020_828) {
    ImportResult r = ImportTosserAreas(kTosserSquish, kTossCfg + "/squish/SQUISH-2-5020-828.CFG");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    EXPECT_EQ(r.Created.size(), 118u);
    EXPECT_EQ(r.Skipped.size(), 336u);
    EXPECT_TRUE(r.Removed.empty());
    // The two kinds of base add up to the 118 created areas: 110 and 8.
    EXPECT_EQ(CountBase(kBaseSquish), 110u);
    EXPECT_EQ(CountBase(kBaseFido), 8u);
    EXPECT_TRUE(Akas.empty());
    // The closing slash is added even to a path with backslashes, which gives the mixed ending
    // seen here.
    ExpectNewArea(FindAreaByName("@NETMAIL"), "@NETMAIL", "k:\\post\\netmail/", kAreaNetmail,
                  kBaseFido);
    EXPECT_EQ(FindAreaByName("@NETMAIL")->Base, nullptr); // created on first use
    // "DupeArea ... -$d7": the flag with its value attached makes a Squish base.
    ExpectNewArea(FindAreaByName("@DUPES"), "@DUPES", "k:\\post\\netmail\\Dupes.sqd", kAreaEchomail,
                  kBaseSquish);
    ExpectNewArea(FindAreaByName("RU.JNODE"), "RU.JNODE", "K:\\POST\\RU\\JNODE.sqd", kAreaEchomail,
                  kBaseSquish);
    ExpectNewArea(FindAreaByName("5020-828.LOCAL"), "5020-828.LOCAL", "K:\\POST\\5020-828\\LOCAL/",
                  kAreaLocal, kBaseFido);
    EXPECT_EQ(FindAreaByName("TESTING"), nullptr);
    EXPECT_TRUE(SkippedTag(r, "TESTING"));
    // Every path is a DOS one; line 976 is the @DUPES line.
    EXPECT_EQ(r.Warnings.size(), r.Created.size());
    EXPECT_TRUE(std::any_of(r.Warnings.begin(), r.Warnings.end(), [](const std::string& w) {
        return w.find("SQUISH-2-5020-828.CFG:976: @DUPES: ") != std::string::npos;
    }));
    // Line 113 includes sqnetfil.cfg, which was not published with it: nothing is removed.
    EXPECT_FALSE(r.RemovedLeftovers);
    // One note is enough here: no area existed before the import, so there is none to report as
    // kept.
    ASSERT_EQ(r.Notes.size(), 1u);
    EXPECT_NE(r.Notes[0].find("SQUISH-2-5020-828.CFG:113: include \""), std::string::npos);
    EXPECT_NE(r.Notes[0].find("sqnetfil.cfg\" cannot be read"), std::string::npos);
}

TEST_F(TosserImport, RealSquishConfigOf2_5020_9696) {
    ImportResult r = ImportTosserAreas(kTosserSquish, kTossCfg + "/squish/squish-2-5020-9696.cfg");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    EXPECT_EQ(r.Created.size(), 56u);
    EXPECT_EQ(r.Skipped.size(), 30u);
    ASSERT_EQ(Akas.size(), 2u);
    // Addresses are added in the order in which the lines first use them; later areas with the
    // same address share the object.
    EXPECT_EQ(*Akas[0], MakeAddr(2, 5020, 9696, 0));
    EXPECT_EQ(*Akas[1], MakeAddr(10, 701, 22, 0));
    EXPECT_EQ(FindAreaByName("PVT.RS.SYSTEM")->Aka, Akas[1].get());
    EXPECT_EQ(FindAreaByName("moscow.on-line")->Aka, Akas[1].get());
    Area* net = FindAreaByName("NETMAIL");
    ExpectNewArea(net, "NETMAIL", "/var/spool/ftn/mail/netmail/", kAreaNetmail, kBaseFido);
    // The address on a netmail line is not looked at, even if the file has other addresses.
    EXPECT_EQ(net->Aka, nullptr);
    Area* bad = FindAreaByName("BADZ");
    ExpectNewArea(bad, "BADZ", "/var/spool/ftn/mail/bad.sqd", kAreaEchomail, kBaseSquish);
    EXPECT_EQ(bad->Aka, Akas[0].get());
    ExpectNewArea(FindAreaByName("DUPEZ"), "DUPEZ", "/var/spool/ftn/mail/dupe/", kAreaLocal,
                  kBaseFido);
    ExpectNewArea(FindAreaByName("blog-mtw"), "blog-mtw", "/var/spool/ftn/mail/BLOG-MTW/",
                  kAreaLocal, kBaseFido);
    ExpectNewArea(FindAreaByName("sdn.local"), "sdn.local", "/var/spool/ftn/mail/sdn.local.sqd",
                  kAreaEchomail, kBaseSquish);
    EXPECT_EQ(FindAreaByName("sdn.forward"), nullptr);
}

TEST_F(TosserImport, RealSquishSampleConfig) {
    ImportResult r = ImportTosserAreas(kTosserSquish, kTossCfg + "/squish/squish-1.11-sample.cfg");
    // Created keeps the order of the lines in the file, so the areas can be checked by index.
    ASSERT_EQ(r.Created.size(), 3u);
    ExpectNewArea(r.Created[0], "NETMAIL", "/var/max/spool/netmail/", kAreaNetmail, kBaseFido);
    ExpectNewArea(r.Created[1], "BAD_MSGS", "/var/max/spool/bad/", kAreaLocal, kBaseFido);
    ExpectNewArea(r.Created[2], "DUPES", "/var/max/spool/dupes/", kAreaLocal, kBaseFido);
}

// Husky fidoconfig.

TEST_F(TosserImport, FidoconfigAreaLineTable) {
    struct Case {
        const char* text;
        const char* path;
        uint8_t areaType, baseType;
    } cases[] = {
        {"EchoArea A /m/a", "/m/a.sqd", kAreaEchomail, kBaseSquish},
        {"ECHOAREA A /m/a -b MSG", "/m/a/", kAreaEchomail, kBaseFido},
        {"  echoarea A /m/a/ -b msg", "/m/a/", kAreaEchomail, kBaseFido},
        {"NetmailArea A /m/a -b Squish", "/m/a.sqd", kAreaNetmail, kBaseSquish},
        {"LocalArea A /m/a -b msg", "/m/a/", kAreaLocal, kBaseFido},
        {"BadArea A /m/a", "/m/a.sqd", kAreaLocal, kBaseSquish},
        {"DupeArea A /m/a -d \"two words -b msg\" -g G", "/m/a.sqd", kAreaLocal, kBaseSquish},
        {"EchoArea A /m/a # -b msg", "/m/a.sqd", kAreaEchomail, kBaseSquish},
        {"EchoArea A /m/a -p 30 -$m 1000 -b msg 2:5020/1", "/m/a/", kAreaEchomail, kBaseFido},
        {"EchoAreaDefaults -b msg\nEchoArea A /m/a", "/m/a/", kAreaEchomail, kBaseFido},
        {"EchoAreaDefaults -b msg\nEchoArea A /m/a -b squish", "/m/a.sqd", kAreaEchomail,
         kBaseSquish},
        {"EchoAreaDefaults -b msg\nEchoAreaDefaults OFF\nEchoArea A /m/a", "/m/a.sqd",
         kAreaEchomail, kBaseSquish},
    };
    for (const auto& c : cases) {
        Clean();
        ImportResult r = ImportText(kTosserFidoconfig, std::string(c.text) + "\n");
        ASSERT_EQ(r.Created.size(), 1u) << c.text;
        ExpectNewArea(r.Created[0], "A", c.path, c.areaType, c.baseType);
    }
}

TEST_F(TosserImport, FidoconfigSkipsPassThroughAndUnknownBases) {
    // P1 is skipped for its path word, P2 for its own option and P3 for the option of the
    // defaults. Turning the defaults off again keeps them from reaching the areas after P3.
    ImportResult r = ImportText(kTosserFidoconfig,
                                "EchoArea P1 Passthrough\n"
                                "EchoArea P2 /m/p2 -PASS\n"
                                "EchoAreaDefaults -pass\nEchoArea P3 /m/p3\nEchoAreaDefaults off\n"
                                "EchoArea J /m/j -b Jam\n"
                                "EchoArea U /m/u -b Hudson\n"
                                "EchoArea T#1 /m/t\n"
                                "EchoArea\n"
                                "#EchoArea C /m/c\n");
    ASSERT_EQ(r.Created.size(), 2u);
    EXPECT_EQ(r.Created[0]->Name, "J");
    EXPECT_EQ(r.Created[0]->BaseType, kBaseJam);
    EXPECT_EQ(r.Created[0]->Path, "/m/j.jhr");
    // A "#" inside a word belongs to the word, so T#1 is a complete tag.
    EXPECT_EQ(r.Created[1]->Name, "T#1");
    for (const char* tag : {"P1", "P2", "P3", "U", ""})
        EXPECT_TRUE(SkippedTag(r, tag)) << tag;
    // The four named tags and the line without one make five. The line that begins with "#" is a
    // comment and is not counted.
    EXPECT_EQ(r.Skipped.size(), 5u);
}

TEST_F(TosserImport, FidoconfigAkaOption) {
    // The first line names this address exactly. The second lacks the point, which makes it a
    // different address with point 0, so it is added.
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 9999, 99)));
    ImportResult r = ImportText(kTosserFidoconfig, "EchoArea A /m/a -a 2:5020/9999.99\n"
                                                   "EchoArea B /m/b -a 2:5020/9999\n"
                                                   "EchoArea C /m/c -a bogus\n");
    ASSERT_EQ(r.Created.size(), 3u);
    // The import appends to Akas, but the vector holds pointers, so the address object itself does
    // not move when it grows.
    EXPECT_EQ(r.Created[0]->Aka, Akas[0].get());
    ASSERT_EQ(Akas.size(), 2u);
    EXPECT_EQ(*Akas[1], MakeAddr(2, 5020, 9999, 0));
    EXPECT_EQ(r.Created[1]->Aka, Akas[1].get());
    // An address that cannot be read leaves a new area without one; the area is still created and
    // a note reports it.
    EXPECT_EQ(r.Created[2]->Aka, nullptr);
    EXPECT_EQ(r.Notes.size(), 1u);
}

TEST_F(TosserImport, FidoconfigNetmailUpdateTakesTheBaseType) {
    Area* net = AddArea("NETMAIL");
    // Makes the base object first, so the import meets an area whose base is already in use.
    GetBase(*net);
    ImportResult r = ImportText(kTosserFidoconfig, "netmailarea netmail /m/net -b squish\n");
    ASSERT_EQ(r.Updated.size(), 1u);
    // Unlike a Squish NetArea line, a fidoconfig line names the base of a netmail area, so the
    // update takes it over.
    EXPECT_EQ(net->BaseType, kBaseSquish);
    EXPECT_EQ(net->AreaType, kAreaNetmail);
    EXPECT_EQ(net->Path, "/m/net.sqd");
    // The base object has to match the new type. The cast gives null both for another class and
    // for no object at all, so this one check covers the two.
    EXPECT_NE(dynamic_cast<SquishBase*>(net->Base.get()), nullptr);
}

TEST_F(TosserImport, FidoconfigVariablesAndIncludes) {
    std::filesystem::create_directories(Dir.File("etc/sub"));
    // BASE is set in the file that includes this one, so variables must carry over into included
    // files.
    WriteBytes(Dir.File("etc/sub/more"), "EchoArea FROM.SUB [BASE]/sub\n");
    WriteBytes(Dir.File("etc/areas"),
               "set BASE=/srv/[NAME]\nEchoArea FROM.AREAS [BASE]/areas\ninclude sub/more\n");
    ::setenv("RUNEL_IMPORT_TEST_NAME", "fido", 1);
    // The expansion goes in steps: NAME becomes "fido" from the environment, BASE becomes
    // "/srv/fido", and the path "[BASE]/areas" becomes "/srv/fido/areas.sqd". The name sub/more is
    // looked up beside etc/areas, the file that includes it, not beside the main file.
    ImportResult r = ImportText(kTosserFidoconfig,
                                "set NAME=[RUNEL_IMPORT_TEST_NAME]\n"
                                "include etc/areas\n"
                                "EchoArea UNKNOWN [NO_SUCH_VARIABLE_HERE]/x\n",
                                "config");
    ::unsetenv("RUNEL_IMPORT_TEST_NAME");
    ASSERT_EQ(r.Created.size(), 3u);
    EXPECT_EQ(r.Created[0]->Path, "/srv/fido/areas.sqd");
    EXPECT_EQ(r.Created[1]->Path, "/srv/fido/sub.sqd");
    // An unknown variable expands to nothing, so "[NO_SUCH_VARIABLE_HERE]/x" leaves "/x".
    EXPECT_EQ(r.Created[2]->Path, "/x.sqd");
    EXPECT_EQ(r.Notes.size(), 1u); // the unknown variable
    // The unknown variable is noted, but no line was lost to it, so leftover areas may still be
    // removed.
    EXPECT_TRUE(r.RemovedLeftovers);
}

TEST_F(TosserImport, FidoconfigIncludeCyclesEnd) {
    // The file includes itself directly and also through b, so there are two cycles and two notes.
    // The spelling "./a" must be recognised as the same file.
    WriteBytes(Dir.File("a"), "EchoArea A /a\ninclude b\ninclude a\n");
    WriteBytes(Dir.File("b"), "EchoArea B /b\ninclude ./a\n");
    AddArea("OLD");
    ImportResult r = ImportTosserAreas(kTosserFidoconfig, Dir.File("a"));
    EXPECT_EQ(r.Created.size(), 2u);
    EXPECT_EQ(r.Notes.size(), 2u);
    // An include refused for a cycle names a file that is being read already. Nothing is unknown,
    // so old areas are still removed.
    EXPECT_EQ(r.Removed, (std::vector<std::string>{"OLD"}));
}

// The missing file might have named OLD, so the import keeps every area it did not see. It still
// finishes and creates the areas it could read.
TEST_F(TosserImport, FidoconfigUnreadableIncludeRemovesNothing) {
    AddArea("OLD");
    ImportResult r = ImportText(kTosserFidoconfig, "include missing\nEchoArea A /a\n");
    EXPECT_EQ(r.Status, ImportStatus::Done);
    EXPECT_EQ(r.Created.size(), 1u);
    EXPECT_FALSE(r.RemovedLeftovers);
    EXPECT_TRUE(r.Removed.empty());
    EXPECT_NE(FindAreaByName("OLD"), nullptr);
}

TEST_F(TosserImport, RealFidoconfigAreasOf2_5020_9696) {
    ImportResult r =
        ImportTosserAreas(kTosserFidoconfig, kTossCfg + "/fidoconfig/hpt-2-5020-9696.areas");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    EXPECT_EQ(r.Created.size(), 18u);
    EXPECT_EQ(r.Skipped.size(), 2u);
    // These tags are in the file but get no area, and each must be reported as skipped.
    for (const char* tag : {"sdn.forward", "sdn.pointoffka"})
        EXPECT_TRUE(SkippedTag(r, tag)) << tag;
    const std::string dir = "/var/spool/ftn/mail/";
    // The JAM areas: the base name with ".jhr", as the tosser's library names the header.
    ExpectNewArea(FindAreaByName("sdn.test"), "sdn.test", dir + "sdn.test.jhr", kAreaLocal,
                  kBaseJam);
    ExpectNewArea(FindAreaByName("tomcat.bbs"), "tomcat.bbs", dir + "tomcatbb.jhr", kAreaLocal,
                  kBaseJam);
    ExpectNewArea(FindAreaByName("blog-mtw"), "blog-mtw", dir + "BLOG-MTW.jhr", kAreaEchomail,
                  kBaseJam);
    ExpectNewArea(FindAreaByName("BADZ"), "BADZ", dir + "bad.sqd", kAreaLocal, kBaseSquish);
    // "msg" style and Squish areas stand side by side in this file, so the ending of the path has
    // to follow each area's own base type.
    ExpectNewArea(FindAreaByName("DUPEZ"), "DUPEZ", dir + "dupe/", kAreaLocal, kBaseFido);
    ExpectNewArea(FindAreaByName("NETMAIL"), "NETMAIL", dir + "netmail/", kAreaNetmail, kBaseFido);
    ExpectNewArea(FindAreaByName("my.mail"), "my.mail", dir + "my.mail.sqd", kAreaLocal,
                  kBaseSquish);
    ExpectNewArea(FindAreaByName("sdn.local"), "sdn.local", dir + "sdn.local.sqd", kAreaEchomail,
                  kBaseSquish);
    ExpectNewArea(FindAreaByName("sdn.stat"), "sdn.stat", dir + "sdn.stat.sqd", kAreaEchomail,
                  kBaseSquish);
    EXPECT_EQ(FindAreaByName("sdn.stat1"), nullptr);
    EXPECT_TRUE(Akas.empty());
}

TEST_F(TosserImport, RealFidoconfigOfMithgolIsAllJamButOne) {
    ImportResult r =
        ImportTosserAreas(kTosserFidoconfig, kTossCfg + "/fidoconfig/mithgol-areas.cfg");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    ASSERT_EQ(r.Created.size(), 12u);
    EXPECT_TRUE(r.Skipped.empty());
    size_t jam = 0;
    // Each comparison adds 1 or 0, so the sum is the number of JAM areas.
    for (const Area* echo : r.Created)
        jam += echo->BaseType == kBaseJam;
    EXPECT_EQ(jam, 11u);
    ExpectNewArea(FindAreaByName("FGHIGet"), "FGHIGet", "\\FIDO\\MAIL\\FGHIGet/", kAreaLocal,
                  kBaseFido);
    // "-b Jam" of the defaults reaches the echo areas; the netmail area names its own.
    ExpectNewArea(FindAreaByName("Netmail"), "Netmail", "\\FIDO\\MAIL\\NETMAIL\\NewJAM\\NetMail.jhr",
                  kAreaNetmail, kBaseJam);
    ASSERT_NE(FindAreaByName("Ru.FTN.Develop"), nullptr);
    EXPECT_EQ(FindAreaByName("Ru.FTN.Develop")->BaseType, kBaseJam);
}

TEST_F(TosserImport, RealHuskySampleConfigWithItsIncludesMissing) {
    AddArea("OLD");
    ImportResult r =
        ImportTosserAreas(kTosserFidoconfig, kTossCfg + "/fidoconfig/husky-hpt-sample-config");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    ASSERT_EQ(r.Created.size(), 4u);
    const std::string dir = "/home/username/fido/msgbase/";
    // The path prefix comes out expanded and equal for all four areas, and the areas appear in the
    // order of the file.
    ExpectNewArea(r.Created[0], "NETMAIL", dir + "netmail.sqd", kAreaNetmail, kBaseSquish);
    ExpectNewArea(r.Created[1], "BAD", dir + "bad.sqd", kAreaLocal, kBaseSquish);
    ExpectNewArea(r.Created[2], "DUPE", dir + "dupe.sqd", kAreaLocal, kBaseSquish);
    ExpectNewArea(r.Created[3], "PERSONAL.MAIL", dir + "personal.mail.sqd", kAreaLocal,
                  kBaseSquish);
    // Its three includes name files of the publisher's machine.
    EXPECT_FALSE(r.RemovedLeftovers);
    EXPECT_NE(FindAreaByName("OLD"), nullptr);
}

TEST_F(TosserImport, RealHuskyFilesThroughIncludesAndVariables) {
    ::setenv("RUNEL_IMPORT_TEST_DIR", (kTossCfg + "/fidoconfig").c_str(), 1);
    AddArea("OLD");
    // The first include takes its directory straight from the environment, the others through D,
    // which is set between them. Expansion must therefore happen line by line, as the file is
    // read.
    ImportResult r =
        ImportText(kTosserFidoconfig, "include [RUNEL_IMPORT_TEST_DIR]/hpt-2-5020-9696.areas\n"
                                      "set D=[RUNEL_IMPORT_TEST_DIR]\n"
                                      "include [D]/husky-hpt-sample-areas\n"
                                      "include [D]/husky-hpt-sample-links\n"
                                      "include [D]/husky-hpt-sample-route\n");
    ::unsetenv("RUNEL_IMPORT_TEST_DIR");
    // The first file alone gives 18 areas, so the three sample files add none.
    EXPECT_EQ(r.Created.size(), 18u); // the 5 JAM areas of the first file among them
    EXPECT_TRUE(r.Notes.empty());
    // Every include was read without a note, which is why OLD may go, in contrast to an import
    // with a missing include.
    EXPECT_EQ(r.Removed, (std::vector<std::string>{"OLD"}));
}

// Includes, expansion limits and warnings of both imports.

TEST_F(TosserImport, SquishFollowsIncludeLines) {
    std::filesystem::create_directories(Dir.File("etc/sub"));
    WriteBytes(Dir.File("etc/echoes.cfg"), "EchoArea FROM.INCLUDE /m/inc -$\n"
                                           "INCLUDE sub/more.cfg\n");
    WriteBytes(Dir.File("etc/sub/more.cfg"), "EchoArea FROM.SUB /m/sub\n");
    AddArea("OLD");
    // The included areas take their place where the Include line stands: NETMAIL, FROM.INCLUDE,
    // FROM.SUB, LAST. The keyword ignores letter case, but it must start the line and be the whole
    // word.
    ImportResult r = ImportText(kTosserSquish, "NetArea NETMAIL /m/net\n"
                                               "Include etc/echoes.cfg\n"
                                               " Include etc/not-a-keyword-when-indented\n"
                                               "Includes etc/nor-this\n"
                                               "EchoArea LAST /m/last\n");
    ASSERT_EQ(r.Created.size(), 4u);
    EXPECT_EQ(r.Created[1]->Name, "FROM.INCLUDE");
    EXPECT_EQ(r.Created[1]->BaseType, kBaseSquish);
    EXPECT_EQ(r.Created[2]->Name, "FROM.SUB");
    EXPECT_EQ(r.Created[3]->Name, "LAST");
    // Neither the indented line nor "Includes" was tried as an include: their files do not exist
    // and would have left notes.
    EXPECT_TRUE(r.Notes.empty());
    EXPECT_EQ(r.Removed, (std::vector<std::string>{"OLD"}));

    // An include that cannot be read is noted, and no area is removed.
    Clean();
    AddArea("OLD");
    // The second part repeats the import with a path this system cannot open. The note gives the
    // file and line, and mentions the DOS path as a hint to the cause.
    r = ImportText(kTosserSquish, "Include C:\\SQUISH\\AREAS.CFG\nEchoArea A /m/a\n");
    EXPECT_EQ(r.Created.size(), 1u);
    ASSERT_EQ(r.Notes.size(), 2u); // the include, then that OLD was kept
    EXPECT_NE(r.Notes[0].find("tosser.cfg:1: include"), std::string::npos) << r.Notes[0];
    EXPECT_NE(r.Notes[0].find("DOS path"), std::string::npos) << r.Notes[0];
    EXPECT_FALSE(r.RemovedLeftovers);
    EXPECT_NE(FindAreaByName("OLD"), nullptr);
}

TEST_F(TosserImport, IncludeCyclesEndWithANoteInBothImports) {
    for (uint8_t type : {kTosserSquish, kTosserFidoconfig}) {
        SCOPED_TRACE(int(type));
        Clean();
        WriteBytes(Dir.File("a"), "EchoArea A /a\ninclude b\n");
        WriteBytes(Dir.File("b"), "EchoArea B /b\ninclude ./a\n");
        ImportResult r = ImportTosserAreas(type, Dir.File("a"));
        EXPECT_EQ(r.Created.size(), 2u);
        ASSERT_EQ(r.Notes.size(), 1u);
        EXPECT_NE(r.Notes[0].find("/b:2: include"), std::string::npos) << r.Notes[0];
        EXPECT_NE(r.Notes[0].find("includes itself"), std::string::npos) << r.Notes[0];
    }
}

TEST_F(TosserImport, IncludesNestedDeeperThan64AreNotFollowed) {
    // File i defines area Ai and includes file i+1; the main file is level 0.
    constexpr int kFiles = 70;
    for (uint8_t type : {kTosserSquish, kTosserFidoconfig}) {
        SCOPED_TRACE(int(type));
        Clean();
        AddArea("OLD");
        // There are more files than the limit allows, so level65 exists and the only reason not to
        // read it is its depth.
        for (int i = 0; i < kFiles; ++i)
            WriteBytes(Dir.File("level" + std::to_string(i)), "EchoArea A" + std::to_string(i) +
                                                                  " /a\ninclude level" +
                                                                  std::to_string(i + 1) + "\n");
        ImportResult r = ImportTosserAreas(type, Dir.File("level0"));
        // Levels 0 to 64 are read, which makes 65 files with one area each, A0 to A64.
        EXPECT_EQ(r.Created.size(), 65u);
        EXPECT_NE(FindAreaByName("A64"), nullptr);
        EXPECT_EQ(FindAreaByName("A65"), nullptr);
        ASSERT_EQ(r.Notes.size(), 2u); // the include, then that OLD was kept
        EXPECT_NE(r.Notes[0].find("level64:2: include \"" + Dir.File("level65") + "\" skipped"),
                  std::string::npos)
            << r.Notes[0];
        EXPECT_NE(r.Notes[0].find("64 levels"), std::string::npos);
        // The files beyond the limit might name more areas, so the import counts as incomplete and
        // OLD stays.
        EXPECT_FALSE(r.RemovedLeftovers);
        EXPECT_NE(FindAreaByName("OLD"), nullptr);
    }
}

TEST_F(TosserImport, IncludesReadOverAndOverAreCapped) {
    // Each file includes the next twice: 2^12 reads without a cap.
    for (int i = 0; i < 12; ++i) {
        const std::string next = "twice" + std::to_string(i + 1);
        WriteBytes(Dir.File("twice" + std::to_string(i)), "EchoArea T" + std::to_string(i) +
                                                              " /t\ninclude " + next +
                                                              "\ninclude " + next + "\n");
    }
    WriteBytes(Dir.File("twice12"), "EchoArea T12 /t\n");
    ImportResult r = ImportTosserAreas(kTosserFidoconfig, Dir.File("twice0"));
    // The first descent already goes through twice0 to twice12, so all 13 areas exist before the
    // cap is reached. Reading a file again names the same tags and creates nothing.
    EXPECT_EQ(r.Created.size(), 13u);
    EXPECT_FALSE(r.Notes.empty());
    EXPECT_NE(r.Notes[0].find("more than 1024 files"), std::string::npos) << r.Notes[0];
    // Reaching the cap leaves includes unread, so no old area may be removed.
    EXPECT_FALSE(r.RemovedLeftovers);
}

TEST_F(TosserImport, FidoconfigVariablesThatDoubleAreCapped) {
    // Without a limit the value would grow to 16 bytes times 2^20, which is 16 MiB, from a text of
    // a few lines.
    std::string text = "set A=0123456789abcdef\n";
    for (int i = 0; i < 20; ++i)
        text += "set A=[A][A]\n";
    text += "EchoArea [A] /m/a\nEchoArea [A][A][A][A][A] /m/b\nEchoArea SMALL /m/s\n";
    AddArea("OLD");
    ImportResult r = ImportText(kTosserFidoconfig, text);
    // "set A=" and 16 bytes doubled 11 times fit in the longest line (64 KiB); the 12th
    // doubling (line 13) and every later one are skipped, and so is the area line of five
    // copies (line 23).
    ASSERT_EQ(r.Created.size(), 2u);
    // Sixteen copies make 256 bytes, one more than the 255 to which the tag is cut.
    std::string copies;
    for (int i = 0; i < 16; ++i)
        copies += "0123456789abcdef";
    EXPECT_EQ(r.Created[0]->Name, copies.substr(0, 255));
    EXPECT_EQ(r.Created[1]->Name, "SMALL");
    ASSERT_EQ(r.Notes.size(), 11u); // 10 lines, then that OLD was kept
    EXPECT_NE(r.Notes[0].find("tosser.cfg:13: the line is longer than 65536 bytes"),
              std::string::npos)
        << r.Notes[0];
    EXPECT_NE(r.Notes[9].find("tosser.cfg:23: "), std::string::npos) << r.Notes[9];
    EXPECT_FALSE(r.RemovedLeftovers);
    EXPECT_NE(FindAreaByName("OLD"), nullptr);
}

TEST_F(TosserImport, DosPathsAreImportedWithAWarning) {
    struct Case {
        const char* Path;
        bool Dos;
    };
    // A drive letter with a colon at the start, or a leading backslash, makes a DOS path, whatever
    // slashes follow. In "./c:/x" the colon comes later, so it is an ordinary relative path.
    const Case cases[] = {
        {"C:\\MAIL\\AREA", true}, {"d:/fido/x", true}, {"E:AREA", true},  {"\\FIDO\\MAIL", true},
        {"/var/fido", false},     {"fido/x", false},   {"./c:/x", false},
    };
    const std::vector<std::pair<uint8_t, std::string>> lines = {
        {kTosserSquish, "NetArea NET "},
        {kTosserSquish, "EchoArea T "},
        {kTosserFidoconfig, "EchoArea T "},
    };
    for (const auto& [type, keyword] : lines) {
        for (const auto& c : cases) {
            SCOPED_TRACE(keyword + c.Path);
            Clean();
            ImportResult r = ImportText(type, "\n" + keyword + c.Path + " -b msg\n");
            ASSERT_EQ(r.Created.size(), 1u);
            if (!c.Dos) {
                EXPECT_TRUE(r.Warnings.empty());
                continue;
            }
            ASSERT_EQ(r.Warnings.size(), 1u);
            const std::string& w = r.Warnings[0];
            // Searching only at position 0 makes this a test of the beginning: file, line, area
            // name, then the text.
            EXPECT_EQ(w.rfind(Dir.File("tosser.cfg") + ":2: " + r.Created[0]->Name + ": ", 0), 0u)
                << w;
            EXPECT_NE(w.find("DOS path"), std::string::npos) << w;
        }
    }
}

TEST_F(TosserImport, TextsThatQuoteTheFileEscapeControlBytes) {
    // Blanks and control bytes end the words of both formats, but the name of the file and
    // the double-quoted words of a fidoconfig can carry escape sequences.
    const std::string esc = "\x1b]0;owned\x07\x1b[2J";
    // The quotes keep the text together as one word of a fidoconfig, so the control bytes reach
    // the tag, path, address, base name or include name.
    const std::string q = "\"" + esc + "\"";
    const std::vector<std::pair<uint8_t, std::string>> files = {
        {kTosserSquish, "EchoArea T C:\\x -pbad\n"},
        {kTosserSquish, "Include nothing-here\n"},
        {kTosserFidoconfig, "EchoArea " + q + " " + q + "C:\\x -a " + q + "\n"},
        {kTosserFidoconfig, "EchoArea \"C:" + esc + "\" /u -b " + q + "\n"},
        {kTosserFidoconfig, "EchoArea V /v/[" + esc + "]\n"},
        {kTosserFidoconfig, "include " + q + "\n"},
    };
    for (const auto& [type, text] : files) {
        // Escaped here too, so a failing case does not send the sequences to the terminal of
        // whoever runs the tests.
        SCOPED_TRACE(EscapeControlBytes(text));
        Clean();
        // The file name carries the sequence as well, so even the Squish cases with plain contents
        // have it in their messages.
        ImportResult r = ImportText(type, text, "hostile" + esc);
        // Notes, warnings and the reasons of skipped lines are collected into one list, since each
        // of them may quote the file.
        std::vector<std::string> texts = r.Notes;
        texts.insert(texts.end(), r.Warnings.begin(), r.Warnings.end());
        for (const auto& s : r.Skipped)
            texts.push_back(s.Reason);
        EXPECT_FALSE(texts.empty());
        for (const auto& t : texts) {
            EXPECT_EQ(t.find_first_of("\x1b\x07"), std::string::npos) << EscapeControlBytes(t);
            // The escaped form must be present, so removing the control bytes without a trace
            // would fail as well.
            EXPECT_NE(t.find("\\x1b"), std::string::npos) << t;
        }
    }
    ImportResult r = ImportTosserAreas(kTosserSquish, Dir.File("no" + esc));
    EXPECT_EQ(r.Message, " File \"no\\x1b]0;owned\\x07\\x1b[2J\" NOT exist!");
}

// What a Husky import takes over besides the areas.

TEST_F(TosserImport, HuskyTakesOverTheSystemSettingsTheConfigurationLacks) {
    ImportResult r =
        ImportText(kTosserFidoconfig, "Sysop \"Ann Point\"\n"
                                      "Address 2:5020/9999.99\n"
                                      "Address 2:5020/9999.98 bad\n"
                                      "Nodelistdir /fido/nodelist\n"
                                      "EchoTossLog /fido/log/echotoss.log\n"
                                      "NetmailArea NETMAIL /fido/netmail -b msg\n"
                                      "EchoArea OWN /fido/own -a 2:5020/9999.98\n"
                                      "EchoArea SU.GENERAL /fido/su.general -b squish\n");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    EXPECT_EQ(EchoLog, "/fido/log/echotoss.log");
    // The directory gets the closing slash that the line in the file lacks.
    EXPECT_EQ(NodelistDir, "/fido/nodelist/");
    EXPECT_EQ(r.SysopName, "Ann Point");
    ASSERT_EQ(Akas.size(), 2u);
    EXPECT_EQ(AddrToStr(*Akas[0]), "2:5020/9999.99");
    // An area without "-a" gets the first address, one with it keeps its own.
    EXPECT_EQ(FindAreaByName("SU.GENERAL")->Aka, Akas[0].get());
    EXPECT_EQ(FindAreaByName("OWN")->Aka, Akas[1].get());
    // The netmail area of the file also serves as the model for NetmailOut, with the first address
    // as its own.
    ASSERT_TRUE(NetmailOut);
    EXPECT_EQ(NetmailOut->Path, "/fido/netmail/");
    EXPECT_EQ(NetmailOut->BaseType, kBaseFido);
    EXPECT_EQ(NetmailOut->DefaultAttr, 0x23);
    EXPECT_EQ(NetmailOut->Aka, Akas[0].get());
    EXPECT_EQ(r.TakenOver.size(), 7u) << "two Akas, EchoLog, NodelistDir, the Aka of two "
                                         "areas, NetmailOut, Sysop";
    EXPECT_TRUE(std::any_of(r.Notes.begin(), r.Notes.end(), [](const std::string& n) {
        return n.find("\"bad\" is not valid") != std::string::npos;
    }));

    // What the configuration has already stays; the known address is not taken again.
    EchoLog = "/mine.log";
    NodelistDir = "/my/nodelist/";
    // The address of the object is remembered, because an equal new object in its place would also
    // count as a change.
    Area* out = NetmailOut.get();
    r = ImportText(kTosserFidoconfig, "Address 2:5020/9999.99\nEchoTossLog /x\nNodelistdir /y\n"
                                      "NetmailArea NETMAIL /z -b squish\n");
    EXPECT_EQ(EchoLog, "/mine.log");
    EXPECT_EQ(NodelistDir, "/my/nodelist/");
    EXPECT_EQ(NetmailOut.get(), out);
    // The streamed TakenOver[0] is evaluated only when the check fails, that is, when the list has
    // an element.
    EXPECT_TRUE(r.TakenOver.empty()) << r.TakenOver[0];
    EXPECT_EQ(Akas.size(), 2u);
}

TEST_F(TosserImport, HuskyJamNetmailIsTakenOver) {
    ImportResult r = ImportText(kTosserFidoconfig, "NetmailArea NETMAIL /fido/netmail -b jam\n");
    ASSERT_TRUE(NetmailOut);
    EXPECT_EQ(NetmailOut->BaseType, kBaseJam);
    EXPECT_EQ(NetmailOut->Path, "/fido/netmail.jhr");
    // GetBase creates the base object on demand, so this shows that the stored type and path lead
    // to the JAM class.
    EXPECT_NE(dynamic_cast<JamBase*>(GetBase(*NetmailOut)), nullptr);
}

TEST_F(TosserImport, HuskyNetmailOfAnUnreadableKindIsNotTakenOver) {
    ImportResult r = ImportText(kTosserFidoconfig, "NetmailArea NETMAIL /fido/netmail -b hudson\n");
    EXPECT_FALSE(NetmailOut);
    // The refusal is reported in the list of things taken over, with the base name that caused it,
    // so the user learns why NetmailOut is still unset.
    ASSERT_EQ(r.TakenOver.size(), 1u);
    EXPECT_NE(r.TakenOver[0].find("NetmailOut: not taken over: "), std::string::npos);
    EXPECT_NE(r.TakenOver[0].find("hudson"), std::string::npos);
}

TEST_F(TosserImport, SquishTakesOverNothing) {
    // An Address line means nothing to the Squish import; there, addresses come only from the "-p"
    // option of area lines.
    ImportResult r = ImportText(kTosserSquish, "Address 2:5020/1\nEchoArea A /a -$\n");
    EXPECT_TRUE(r.TakenOver.empty());
    EXPECT_TRUE(Akas.empty());
}

TEST_F(TosserImport, TheChoiceIsStoredAndASysopProfileMadeOnlyForAnEmptyHome) {
    // The stored path is normalised as text: "sub/../hpt.cfg" becomes "hpt.cfg", although neither
    // name exists in the directory.
    StoreTosserChoice(kTosserFidoconfig, Dir.File("sub/../hpt.cfg"));
    EXPECT_EQ(TosserType, kTosserFidoconfig);
    EXPECT_EQ(TosserConfig, Dir.File("hpt.cfg"));
    // A name of blanks makes no profile, so the following call still finds an empty user list and
    // can create the first one.
    EXPECT_EQ(AddSysopProfile("  "), nullptr);
    Profile* made = AddSysopProfile("Ann Point");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->UserName, "Ann Point");
    EXPECT_EQ(made->UserId, 1);
    // Once a user exists no further profile is made, and the null result tells the caller so.
    EXPECT_EQ(AddSysopProfile("Bob"), nullptr);
    EXPECT_EQ(Users.size(), 1u);
}

TEST_F(TosserImport, TextsAreUtf8WhenTheFileIsElseCp866AndPathsKeepTheirBytes) {
    struct Case {
        const char* Name;
        std::string File;
        const char* Tag;
        const char* Sysop;
        std::string Path; ///< the area's path: the bytes of the file
    };
    // Kept in a variable because the same bytes must appear in the file and, unconverted, in the
    // expected path.
    const std::string cp866Path = "/mail/\xAF\xAE\xE7\xE2\xA0"; // "почта" in CP866
    // Tags and the sysop name are decoded to UTF-8, so the first two cases give the same tag from
    // different bytes. Paths are not decoded, since the file system knows the names by their
    // bytes.
    const Case cases[] = {
        {"UTF-8", "Sysop Jürgen Müller\nEchoArea RU.ПОЧТА /mail/почта\n", "RU.ПОЧТА",
         "Jürgen Müller", "/mail/почта.sqd"},
        {"CP866",
         "Sysop \x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2\nEchoArea RU.\x8F\x8E\x97\x92\x80 " +
             cp866Path + "\n",
         "RU.ПОЧТА", "Иван Петров", cp866Path + ".sqd"},
        {"ASCII", "Sysop Ann Point\nEchoArea RU.MAIL /mail/x\n", "RU.MAIL", "Ann Point",
         "/mail/x.sqd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clean();
        ImportResult r = ImportText(kTosserFidoconfig, c.File);
        ASSERT_EQ(r.Status, ImportStatus::Done);
        EXPECT_EQ(r.SysopName, c.Sysop);
        ASSERT_EQ(r.Created.size(), 1u);
        EXPECT_EQ(r.Created[0]->Tag, c.Tag);
        EXPECT_EQ(r.Created[0]->Name, c.Tag);
        EXPECT_EQ(r.Created[0]->Path, c.Path);
    }
}

TEST_F(TosserImport, EachIncludedFileIsJudgedOnItsOwn) {
    // Byte 0x84 cannot begin a UTF-8 character, so this file is read as CP866 while the main file,
    // which is valid UTF-8, is not. With one decision for both, the tags would differ and give two
    // areas.
    WriteBytes(Dir.File("inc.cfg"), "EchoArea R50.\x84\x8E\x8C /m/a Squish\n"); // CP866
    ImportResult r = ImportText(kTosserSquish,
                                "EchoArea R50.ДОМ /m/b -$\nInclude " + Dir.File("inc.cfg") + "\n");
    ASSERT_EQ(r.Status, ImportStatus::Done);
    ASSERT_EQ(r.Created.size(), 1u); // the same tag twice: the second line updates the area
    EXPECT_EQ(r.Created[0]->Tag, "R50.ДОМ");
    // In a Squish configuration the word "Squish" is not the "-$" flag, so the second line turns
    // the path into a directory of the Fido base.
    EXPECT_EQ(r.Created[0]->Path, "/m/a/");
}
