/*
 * Tests the nodelist compiler, from single lines up to real nodelists. The plain tests feed one
 * line or one mask at a time to the parser and the matcher. The fixture tests write small files
 * into a scratch directory, compile them to Runel.nls (the list of files) and Runel.ndx (the
 * entries), load the index and compare it. An entry carries a file number and a line offset, so
 * look-ups of names and phones go back to the source files, which must still be there after the
 * compile. The failure tests start from a good index and check that a failing compile leaves it
 * alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NodelistTestSupport.h"
#include "model/NameHash.h"
#include "model/Errors.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace {

using Addr4 = std::vector<uint16_t>;

// Keeps the order of the index, so a comparison checks the order of the entries as well as their
// addresses. Offsets, hashes and file numbers are left to the tests that need them.
std::vector<Addr4> Addresses(const NodeIndex& index) {
    std::vector<Addr4> out;
    for (const NodeIndexEntry& e : index)
        out.push_back({e.zone, e.net, e.node, e.point});
    return out;
}

// gtest builds a new fixture for each test, so no test sees files or an index left by another.
// Both helpers drop the compile result; tests about skipped lines call CompileNodelist themselves.
class NodelistCompile : public ::testing::Test {
protected:
    /// Compiles `masks` in the scratch directory and loads the result.
    NodeIndex Compile(const StringList& masks, const NodelistProgress& progress = {}) {
        CompileNodelist(Temp.Dir(), masks, progress);
        NodeIndex index;
        LoadNodeIndex(Temp.Dir(), index);
        return index;
    }
    /// Compiles one file holding `text`.
    NodeIndex CompileText(const std::string& text) {
        // A second call in one test replaces the file and the index, so several texts can be
        // compiled in turn.
        WriteFile(Temp.File("NODELIST.001"), text);
        return Compile({"NODELIST.001"});
    }
    TempDir Temp;
};

} // namespace

// Shows which parts of the running address a keyword replaces and which it resets. Zone also sets
// the net to the zone number and clears node and point, Region and Host clear node and point, node
// lines clear the point, and Point changes the point alone. The number 70000 does not fail but
// keeps its low 16 bits: 70000 - 65536 = 4464.
TEST(ParseNodelistLine, KeywordsSetTheRunningEntry) {
    struct {
        const char* line;
        // What ParseNodelistLine returns: true for a line that lists a system. Boss lines return
        // false although they change the address.
        bool system;
        Addr4 after; // from 7:70/77.7
    } cases[] = {
        {",100,Sys,Loc,Op,1", true, {7, 70, 100, 0}},
        {"Zone,2,Sys,Loc,Op,1", true, {2, 2, 0, 0}},
        {"Region,50,Sys,Loc,Op,1", true, {7, 50, 0, 0}},
        {"Host,5020,Sys,Loc,Op,1", true, {7, 5020, 0, 0}},
        {"Hub,200,Sys,Loc,Op,1", true, {7, 70, 200, 0}},
        {"Hold,201,Sys,Loc,Op,1", true, {7, 70, 201, 0}},
        {"Pvt,300,Sys,Loc,Op,1", true, {7, 70, 300, 0}},
        {"pvt,301,Sys,Loc,Op,1", true, {7, 70, 301, 0}},
        {"PVT,302,Sys,Loc,Op,1", true, {7, 70, 302, 0}},
        {"Down,303,Sys,Loc,Op,1", true, {7, 70, 303, 0}},
        {"Point,5,Sys,Loc,Op,1", true, {7, 70, 77, 5}},
        {"Boss,2:5020/100", false, {2, 5020, 100, 0}},
        {"Boss,2:5020/100.4", false, {2, 5020, 100, 4}},
        {"Boss,100:273/666;\xB3 comment", false, {100, 273, 666, 0}},
        {"Boss, 2:5020/100 ,extra", false, {2, 5020, 100, 0}},
        {"Hold,999,", true, {7, 70, 999, 0}},
        {",70000,Sys", true, {7, 70, 70000 - 65536, 0}},
        {"Mystery,5,Sys,Loc,Op", false, {7, 70, 77, 7}},
        {"; Zone,3", false, {7, 70, 77, 7}},
        {"   \t ", false, {7, 70, 77, 7}},
        {"", false, {7, 70, 77, 7}},
        {"\x1A", false, {7, 70, 77, 7}},
    };
    for (const auto& c : cases) {
        // A new entry for each row, with no part zero: a part reset to 0 then shows, and a line
        // that must leave the address alone can be told from one that clears it.
        NodeIndexEntry e;
        e.zone = 7;
        e.net = 70;
        e.node = 77;
        e.point = 7;
        EXPECT_EQ(c.system, ParseNodelistLine(c.line, e)) << c.line;
        EXPECT_EQ(c.after, (Addr4{e.zone, e.net, e.node, e.point})) << c.line;
    }
}

// The same line means different things by what came before it: ",1" is node 1 under Host 5020 but
// point 1 after Boss 2:5020/100. A comment does not end the boss section, and a second Boss moves
// it to another node. Region ends it as Host does, so "Pvt,8" becomes node 2:50/8.
TEST(ParseNodelistLine, BossSectionReadsNodeLinesAsPointsUntilZoneRegionOrHost) {
    struct {
        const char* line;
        bool system;
        Addr4 after;
    } lines[] = {
        {"Zone,2,Z,L,S,1", true, {2, 2, 0, 0}},
        {"Host,5020,H,L,S,1", true, {2, 5020, 0, 0}},
        {",1,N,L,S,1", true, {2, 5020, 1, 0}},
        {"Boss,2:5020/100", false, {2, 5020, 100, 0}},
        {",1,P,L,S,1", true, {2, 5020, 100, 1}},
        {"Pvt,2,P,L,S,1", true, {2, 5020, 100, 2}},
        {"HOLD,3,P,L,S,1", true, {2, 5020, 100, 3}},
        {"Down,4,P,L,S,1", true, {2, 5020, 100, 4}},
        {"Point,5,P,L,S,1", true, {2, 5020, 100, 5}},
        {";,9,comment", false, {2, 5020, 100, 5}},
        {"Boss,2:5020/200", false, {2, 5020, 200, 0}},
        {",6,P,L,S,1", true, {2, 5020, 200, 6}},
        {"Host,5030,H,L,S,1", true, {2, 5030, 0, 0}},
        {",7,N,L,S,1", true, {2, 5030, 7, 0}},
        {"Boss,2:5030/1", false, {2, 5030, 1, 0}},
        {"Region,50,R,L,S,1", true, {2, 50, 0, 0}},
        {"Pvt,8,N,L,S,1", true, {2, 50, 8, 0}},
        {"Boss,2:5030/1", false, {2, 5030, 1, 0}},
        {"Zone,3,Z,L,S,1", true, {3, 3, 0, 0}},
        {"Down,9,N,L,S,1", true, {3, 3, 9, 0}},
    };
    NodeIndexEntry e;
    // Entry and state live across all rows, so the rows act as one file and their order matters.
    // The address alone cannot tell whether a boss section is open: 2:5020/100.0 may come from a
    // Boss line or from a node line. The calls without a state read "Pvt,300" as a node.
    NodelistParseState state;
    for (const auto& l : lines) {
        EXPECT_EQ(l.system, ParseNodelistLine(l.line, e, state)) << l.line;
        EXPECT_EQ(l.after, (Addr4{e.zone, e.net, e.node, e.point})) << l.line;
    }
}

// The sysop is the fifth comma-separated field, counting the keyword as the first even when it is
// empty.
TEST(ParseNodelistLine, SysopHashReadsUnderscoresAsSpaces) {
    NodeIndexEntry e;
    ParseNodelistLine(",100,Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM", e);
    EXPECT_EQ(SquishHash("Ivan Petrov"), e.nameHash);
    // Here the name ends the line, with no comma after it.
    ParseNodelistLine(",100,Station,Moscow,Last_Field", e);
    EXPECT_EQ(SquishHash("Last Field"), e.nameHash);
    // One entry serves the whole test, so a line too short to have a sysop must still overwrite
    // the hash left by the call before.
    ParseNodelistLine(",100,Station", e);
    EXPECT_EQ(SquishHash(""), e.nameHash);
    // Unknown keywords still set it; comments do not.
    ParseNodelistLine("Mystery,1,a,b,Some_One,c", e);
    EXPECT_EQ(SquishHash("Some One"), e.nameHash);
    // The comment has a fifth field too, so reading the fields before looking at the semicolon
    // would change the hash.
    ParseNodelistLine(";,1,a,b,Other,c", e);
    EXPECT_EQ(SquishHash("Some One"), e.nameHash);
}

// Covers a missing number, an empty one, letters among digits, a lone sign and a value too large
// for 32 bits; a Boss address with a bad net raises the same error type. The error is about
// reading an integer, not about fitting it into 16 bits, as 70000 is accepted in the table above.
TEST(ParseNodelistLine, UnreadableNumbersAreConversionErrors) {
    const char* bad[] = {"Zone,x,Sys",        "Host,,Sys",     ",1a,Sys",  "Zone",
                         "Hub,99999999999,a", "Boss,2:50x0/1", "Point,-,a"};
    for (const char* line : bad) {
        NodeIndexEntry e;
        EXPECT_THROW(ParseNodelistLine(line, e), EConvertError) << line;
    }
}

TEST(MatchNodelistMask, WildcardsIgnoreCase) {
    struct {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"nodelist.*", "NODELIST.362", true},
        {"NODELIST.*", "nodelist", true},
        {"nodelist.*", "nodelist2.362", false},
        {"*.*", "README", true},
        {"*", "x.y.z", true},
        {"*.pvt", "PNT5045.PVT", true},
        {"*.pvt", "pnt5045.pvt.bak", false},
        {"nodelist.???", "NODELIST.36", false},
        {"nodelist.???", "nodelist.362", true},
        {"n*l*t.3*", "NODELIST.362", true},
        {"R48PNT", "r48pnt", true},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, MatchNodelistMask(c.mask, c.name)) << c.mask << " " << c.name;
}

// Each line is an entry of its own: the zone is 2:2/0, the region 2:50/0 and the host 2:5020/0.
// Node and hub belong to net 5020, as the Host line replaced the net of the region.
TEST_F(NodelistCompile, ZoneRegionHostNodeHub) {
    const NodeIndex index =
        CompileText("Zone,2,Z,L,S,1\r\nRegion,50,R,L,S,1\r\nHost,5020,H,L,S,1\r\n"
                    ",100,N,L,S,1\r\nHub,200,U,L,S,1\r\n");
    EXPECT_EQ(
        (std::vector<Addr4>{
            {2, 2, 0, 0}, {2, 50, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 100, 0}, {2, 5020, 200, 0}}),
        Addresses(index));
}

// The Boss line supplies the address but yields no entry 2:5020/100.0, so two of the three lines
// are indexed.
TEST_F(NodelistCompile, BossPointsBecomePointsOfTheBoss) {
    const NodeIndex index =
        CompileText("Boss,2:5020/100\r\nPoint,1,P,L,S,1\r\nPoint,2,P,L,S,1\r\n");
    EXPECT_EQ((std::vector<Addr4>{{2, 5020, 100, 1}, {2, 5020, 100, 2}}), Addresses(index));
}

TEST_F(NodelistCompile, BossFormatPointsWithoutPointKeyword) {
    const NodeIndex index = CompileText("Boss,2:5020/100\r\n,1,P,L,S,1\r\nPvt,2,P,L,S,1\r\n"
                                        "Boss,2:5020/7\r\n,3,P,L,S,1\r\n");
    // The points of node 100 stay before those of node 7: entries keep the order of the file and
    // are not sorted by address.
    EXPECT_EQ((std::vector<Addr4>{{2, 5020, 100, 1}, {2, 5020, 100, 2}, {2, 5020, 7, 3}}),
              Addresses(index));
}

TEST_F(NodelistCompile, BossWithoutZoneKeepsTheZoneOfTheFile) {
    // No zone is no zone 65535: a pointlist alone lists nothing, and inside a nodelist the
    // points belong to the zone of the lines before.
    EXPECT_TRUE(
        Addresses(CompileText("Boss,5020/100\r\nPoint,1,P,L,S,1\r\n,2,P,L,S,1\r\n")).empty());
    // "Boss,5020/100" takes zone 2 from the Zone line and still opens a boss section, since ",2"
    // becomes point 2 and not node 2.
    EXPECT_EQ((std::vector<Addr4>{{2, 2, 0, 0}, {2, 5020, 100, 1}, {2, 5020, 100, 2}}),
              Addresses(CompileText("Zone,2,Z,L,S,1\r\nBoss,5020/100\r\nPoint,1,P,L,S,1\r\n"
                                    ",2,P,L,S,1\r\n")));
}

TEST_F(NodelistCompile, SegmentWithoutZoneGivesNothing) {
    const NodeIndex index = CompileText("Host,480,N,L,S,1\r\n,1,A,L,S,1\r\nHold,2,B,L,S,1\r\n");
    EXPECT_TRUE(index.empty());
}

// "pvt,300" becomes 2:2/300 because the Zone line set the net to 2 and no Host followed. The byte
// 0x1A at the end is the DOS end-of-file mark and counts as no system.
TEST_F(NodelistCompile, CommentsAndBlankLinesGiveNothing) {
    const NodeIndex index =
        CompileText(";A header\r\n\r\nZone,2,Z,L,S,1\r\n  \r\n;S ,5,x\r\npvt,300,P,L,S,1\r\n\x1A");
    EXPECT_EQ((std::vector<Addr4>{{2, 2, 0, 0}, {2, 2, 300, 0}}), Addresses(index));
}

TEST_F(NodelistCompile, RunningEntryStartsAfreshInEveryFile) {
    WriteFile(Temp.File("a.lst"), "Zone,2,Z,L,S,1\r\nHost,5020,H,L,S,1\r\n");
    // This file has no Zone line. If the address reached in a.lst carried over, its lines would
    // appear as 2:5020/7 and 2:5020/7.1.
    WriteFile(Temp.File("b.lst"), ",7,N,L,S,1\r\nPoint,1,P,L,S,1\r\n");
    EXPECT_EQ((std::vector<Addr4>{{2, 2, 0, 0}, {2, 5020, 0, 0}}), Addresses(Compile({"*.lst"})));
}

// Follows entries back to their text: the file number picks a name from Runel.nls, the offset
// finds the line in that file, and the field is read there. The entry carries a hash of the sysop,
// not the wording, so the helpers need the directory as well.
TEST_F(NodelistCompile, EntriesPointAtTheirLines) {
    WriteFile(Temp.File("one.lst"), ";x\r\nZone,2,Europe,Belgium,Ward_D,32-3\r\n");
    WriteFile(Temp.File("two.lst"),
              "Zone,1,NA,USA,Op_A,1-1\r\n,5,Node_5,Town,Ivan_Petrov,7-095\r\n");
    const NodeIndex index = Compile({"one.lst", "two.lst"});
    ASSERT_EQ(3u, index.size());
    // The comment ";x" and its line end take bytes 0 to 3, so the Zone line begins at 4. Lines
    // that give no entry still count towards offsets.
    EXPECT_EQ(4u, index[0].lineOffset);
    EXPECT_EQ(0u, index[0].fileNumber);
    // Positions run on through both files: 0 is the zone of one.lst, 1 and 2 come from two.lst,
    // which is the second file and so number 1.
    EXPECT_EQ(1u, index[2].fileNumber);
    EXPECT_EQ(SquishHash("Ivan Petrov"), index[2].nameHash);
    EXPECT_EQ("Ward D", NodeSysop(Temp.Dir(), index[0]));
    EXPECT_EQ("Node 5", NodeSystemName(Temp.Dir(), index[2]));
    EXPECT_EQ("7-095", NodePhone(Temp.Dir(), index[2]));
    EXPECT_EQ("one.lst\r\ntwo.lst\r\n", ReadFile(Temp.File("Runel.nls")));
}

TEST_F(NodelistCompile, FileMatchedByTwoMasksIsCompiledTwice) {
    WriteFile(Temp.File("NODELIST.001"), "Zone,2,Z,L,S,1\r\n");
    // Blanks around a mask are trimmed and blank masks are ignored. A file matched again is not
    // merged: each match takes its own line in the list and its own file number, so its systems
    // appear twice.
    const NodeIndex index = Compile({"NODELIST.*", " nodelist.001 ", "", "  "});
    ASSERT_EQ(2u, index.size());
    EXPECT_EQ(0u, index[0].fileNumber);
    EXPECT_EQ(1u, index[1].fileNumber);
    // The list holds the name as it is on disk, not the lower-case spelling of the second mask.
    EXPECT_EQ("NODELIST.001\r\nNODELIST.001\r\n", ReadFile(Temp.File("Runel.nls")));
}

TEST_F(NodelistCompile, FilesOfOneMaskComeInNameOrder) {
    // The files are created in the order c, A, b, so a list in order of creation would show.
    for (const char* name : {"c.pvt", "A.pvt", "b.PVT", "notes.txt", ".hidden.pvt"})
        WriteFile(Temp.File(name), "Zone,2,Z,L,S,1\r\n");
    // The directory and the dot file both end in ".pvt" like the wanted files, yet neither may
    // enter the list.
    std::filesystem::create_directory(Temp.File("dir.pvt"));
    Compile({"*.pvt"});
    EXPECT_EQ("A.pvt\r\nb.PVT\r\nc.pvt\r\n", ReadFile(Temp.File("Runel.nls")));
}

TEST_F(NodelistCompile, EmptyFileAddsNothingAndDoesNotStop) {
    WriteFile(Temp.File("a.lst"), "");
    WriteFile(Temp.File("b.lst"), "Zone,3,Z,L,S,1\r\n");
    std::vector<std::pair<int, std::string>> calls;
    const NodeIndex index = Compile({"*.lst"}, [&](int percent, const std::string& path) {
        calls.emplace_back(percent, path);
    });
    EXPECT_EQ((std::vector<Addr4>{{3, 3, 0, 0}}), Addresses(index));
    ASSERT_FALSE(calls.empty());
    // The empty file is reported too, as 0 percent, although it has no size to take a percentage
    // of.
    EXPECT_EQ(std::make_pair(0, Temp.File("a.lst")), calls.front());
    // The empty file keeps its place in the list, and file numbers are places in that list.
    EXPECT_EQ("a.lst\r\nb.lst\r\n", ReadFile(Temp.File("Runel.nls")));
}

TEST_F(NodelistCompile, ProgressReportsRoundedPercentBeforeEveryLine) {
    // Four lines of 25 bytes: reported before each at 0, 25, 50, 75, then 100 for the empty
    // line after the last line end.
    const std::string line = std::string(",1,N,L,S,") + std::string(14, 'x') + "\r\n";
    // Guards the percentages below: 9 bytes of fields, 14 of filler and 2 for the line end. The
    // lines have no zone and so give no entries, yet progress is reported for them.
    ASSERT_EQ(25u, line.size());
    WriteFile(Temp.File("n.lst"), line + line + line + line);
    std::vector<int> percents;
    std::vector<std::string> paths;
    Compile({"n.lst"}, [&](int percent, const std::string& path) {
        percents.push_back(percent);
        paths.push_back(path);
    });
    EXPECT_EQ((std::vector<int>{0, 25, 50, 75, 100}), percents);
    for (const std::string& p : paths)
        EXPECT_EQ(Temp.File("n.lst"), p);

    // Six bytes, with the second line at offset 5. No line end follows "d", so there is no empty
    // last line and no report of 100.
    WriteFile(Temp.File("n.lst"), "abc\r\nd");
    percents.clear();
    Compile({"n.lst"}, [&](int percent, const std::string&) { percents.push_back(percent); });
    EXPECT_EQ((std::vector<int>{0, 83}), percents); // 5 * 100 / 6 = 83.3
}

TEST_F(NodelistCompile, DirectoryWithoutTrailingSlashGetsOne) {
    WriteFile(Temp.File("n.lst"), "Zone,2,Z,L,S,1\r\n");
    std::string dir = Temp.Dir();
    // Takes off the slash that Temp.Dir() ends with. A file name joined to dir as it now stands
    // would land beside the directory, not in it.
    dir.pop_back();
    const NodelistCompileResult result = CompileNodelist(dir, {"n.lst"});
    EXPECT_EQ(1u, result.Files);
    EXPECT_EQ(1u, result.Entries);
    // An entry is a record of 18 bytes and the file holds nothing else, so its size gives the
    // number of entries.
    EXPECT_EQ(18u, ReadFile(Temp.File("Runel.ndx")).size());
}

TEST_F(NodelistCompile, MaskWithSubdirectoryKeepsItInTheFileList) {
    std::filesystem::create_directory(Temp.File("points"));
    WriteFile(Temp.File("points/pnt.pvt"), "Boss,2:5020/1\r\nPoint,3,P,L,Pnt_Op,1\r\n");
    // Same file name one level up: if the list lost "points/", the sysop look-up below would read
    // this file instead.
    WriteFile(Temp.File("pnt.pvt"), "Zone,9,decoy,L,S,1\r\n");
    const NodeIndex index = Compile({"points/*.PVT"});
    EXPECT_EQ((std::vector<Addr4>{{2, 5020, 1, 3}}), Addresses(index));
    EXPECT_EQ("points/pnt.pvt\r\n", ReadFile(Temp.File("Runel.nls")));
    EXPECT_EQ("Pnt Op", NodeSysop(Temp.Dir(), index[0]));
}

TEST_F(NodelistCompile, LineFeedOnlyFilesCompileLikeCrLf) {
    // With one byte per line end instead of two, an offset that assumed CR LF would miss the third
    // line, and the sysop look-up would show it.
    const NodeIndex index = CompileText("Zone,2,Z,L,S,1\nHost,5020,H,L,S,1\n,7,N,L,Op_Seven,1\n");
    EXPECT_EQ((std::vector<Addr4>{{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 7, 0}}),
              Addresses(index));
    EXPECT_EQ("Op Seven", NodeSysop(Temp.Dir(), index[2]));
}

TEST_F(NodelistCompile, LinesAcrossReadBlocksKeepTheirOffsets) {
    // The file is read in 16 KB blocks: put the CR of a line just before, on and just after
    // the block border, and follow it with a line longer than two blocks.
    for (size_t crAt : {16382u, 16383u, 16384u, 16385u}) {
        std::string text = "Zone,2,Z,L,S,1\r\nHost,5020,H,L,S,1\r\n";
        const std::string node = ",1,N,L,S,1";
        // Pads with a comment so that the CR after the node line falls on crAt. For 16383: 35
        // bytes stand before, the node line has 10, and 3 go to the semicolon and the CR LF of the
        // comment, which leaves 16335 fillers. The node line then starts at 16373 and its CR is
        // byte 16383, the last of the first block.
        text += ";" + std::string(crAt - text.size() - node.size() - 3, 'c') + "\r\n";
        const size_t nodeAt = text.size();
        text += node + "\r\n";
        ASSERT_EQ('\r', text[crAt]);
        const size_t longAt = text.size();
        // The sysop stands before the filler, so its hash must come out right although the rest of
        // the line runs on through further blocks.
        text += ",2,Long,L,Long_Op," + std::string(40000, 'f') + "\r\n";
        const size_t lastAt = text.size();
        // No line end here: a line closed by the end of the file must be indexed too.
        text += ",3,Last,L,Last_Op,1";
        const NodeIndex index = CompileText(text);
        // Zone, Host and three nodes. The padding comment gives no entry, so the nodes are at
        // positions 2 to 4.
        ASSERT_EQ(5u, index.size()) << crAt;
        EXPECT_EQ(nodeAt, index[2].lineOffset) << crAt;
        EXPECT_EQ(longAt, index[3].lineOffset) << crAt;
        EXPECT_EQ(SquishHash("Long Op"), index[3].nameHash) << crAt;
        EXPECT_EQ(lastAt, index[4].lineOffset) << crAt;
        EXPECT_EQ("Last Op", NodeSysop(Temp.Dir(), index[4])) << crAt;

        // The CR LF split by the border is one line end: the line count stays right.
        WriteFile(Temp.File("NODELIST.001"), text.substr(0, lastAt) + "Hub,x");
        const NodelistCompileResult r = CompileNodelist(Temp.Dir(), {"NODELIST.001"});
        ASSERT_EQ(1u, r.Skipped.size()) << crAt;
        EXPECT_EQ(6u, r.Skipped[0].Line) << crAt;
    }
}

// An unreadable line is left out and reported; the lines around it are indexed, except the
// systems whose address it should have set.
TEST_F(NodelistCompile, UnreadableLinesAreSkippedAndReported) {
    const std::string zone = "Zone,2,Z,L,S,1\r\nHost,5020,H,L,S,1\r\n";
    struct {
        std::string text;
        size_t line;
        // Names the part that could not be read and quotes it, cut to 40 characters plus "..." and
        // with control bytes and backslashes escaped. Systems lost along with the line are counted
        // at the end.
        std::string reason;
        // How much is lost depends on the level. A bad Host loses its nodes up to the next
        // readable Host, a bad Zone also loses the Host lines below it, a bad node loses its
        // points, and a bad Boss loses its points up to the next readable Boss or Host. A bad Hub
        // loses only itself, since ",3" after it still belongs to net 5020.
        std::vector<Addr4> indexed;
    } cases[] = {
        {zone + ",1,N,L,S,1\r\nHub,xyz,U,L,S,1\r\n,3,N,L,S,1\r\n",
         4,
         "node number 'xyz' is not a valid integer value",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 1, 0}, {2, 5020, 3, 0}}},
        {zone + ",,N,L,S,1\r\n,3,N,L,S,1",
         3,
         "node number '' is not a valid integer value",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 3, 0}}},
        {zone + "Pvt,99999999999,N,L,S,1\r\n,3,N,L,S,1",
         3,
         "node number '99999999999' is not a valid integer value",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 3, 0}}},
        // Random bytes are quoted escaped, never raw, and in UTF-8 ("\x80" is CP866 "А").
        {zone + ",\x01\x80\x1b[2J\\,N,L,S,1\r\n,3,N,L,S,1",
         3,
         "node number '\\x01А\\x1b[2J\\\\' is not a valid integer value",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 3, 0}}},
        {zone + "Hub," + std::string(100, '7') + "x,U,L,S,1",
         3,
         "node number '" + std::string(40, '7') + "...' is not a valid integer value",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}}},
        // A net whose host line is unreadable: its nodes would be filed under the net before.
        {zone + ",1,N,L,S,1\r\nHost,50x0,H,L,S,1\r\n,1,N,L,S,1\r\n,2,N,L,S,1\r\n"
                "Host,5030,H,L,S,1\r\n,3,N,L,S,1",
         4,
         "net number '50x0' is not a valid integer value; 2 systems listed after it not "
         "indexed either",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 1, 0}, {2, 5030, 0, 0}, {2, 5030, 3, 0}}},
        {zone + "Zone,x,Z,L,S,1\r\nHost,100,H,L,S,1\r\n,1,N,L,S,1\r\n"
                "Zone,3,Z,L,S,1\r\n,1,N,L,S,1",
         3,
         "zone number 'x' is not a valid integer value; 2 systems listed after it not indexed "
         "either",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {3, 3, 0, 0}, {3, 3, 1, 0}}},
        {zone + ",1,N,L,S,1\r\nPoint,1,P,L,S,1\r\n,1x,N,L,S,1\r\nPoint,1,P,L,S,1\r\n"
                ",2,N,L,S,1\r\nPoint,1,P,L,S,1",
         5,
         "node number '1x' is not a valid integer value; 1 system listed after it not indexed "
         "either",
         {{2, 2, 0, 0},
          {2, 5020, 0, 0},
          {2, 5020, 1, 0},
          {2, 5020, 1, 1},
          {2, 5020, 2, 0},
          {2, 5020, 2, 1}}},
        // The points of an unreadable boss would become points of the boss before.
        {zone + "Boss,2:5020/100\r\nPoint,1,P,L,S,1\r\nBoss,xyz\r\nPoint,1,P,L,S,1\r\n"
                ",2,P,L,S,1\r\nBoss,5020/200\r\nPoint,3,P,L,S,1",
         5,
         "boss address 'xyz' is not a valid FTN address; 2 systems listed after it not indexed "
         "either",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5020, 100, 1}, {2, 5020, 200, 3}}},
        {zone + "Boss,\r\nPoint,1,P,L,S,1\r\nHost,5030,H,L,S,1",
         3,
         "boss address '' is not a valid FTN address; 1 system listed after it not indexed "
         "either",
         {{2, 2, 0, 0}, {2, 5020, 0, 0}, {2, 5030, 0, 0}}},
    };
    for (const auto& c : cases) {
        WriteFile(Temp.File("NODELIST.001"), c.text);
        const NodelistCompileResult r = CompileNodelist(Temp.Dir(), {"NODELIST.001"});
        // Skipped lines do not keep the index from being written when other lines could be
        // indexed.
        EXPECT_TRUE(r.Written) << c.reason;
        // Systems left out after the bad line are told in its reason and get no records of their
        // own, hence exactly one.
        ASSERT_EQ(1u, r.Skipped.size()) << c.reason;
        EXPECT_EQ(Temp.File("NODELIST.001"), r.Skipped[0].File);
        EXPECT_EQ(c.line, r.Skipped[0].Line) << c.reason;
        EXPECT_EQ(c.reason, r.Skipped[0].Reason);
        NodeIndex index;
        LoadNodeIndex(Temp.Dir(), index);
        EXPECT_EQ(c.indexed, Addresses(index)) << c.reason;
    }
}

TEST_F(NodelistCompile, AnUnreadableLineDoesNotStopTheOtherFiles) {
    WriteFile(Temp.File("a.lst"), "Zone,2,Z,L,S,1\r\nHub,x,U,L,S,1\r\n");
    // The bad Host is followed by a Zone line, which sets the whole address anew, so no further
    // system is lost.
    WriteFile(Temp.File("b.lst"), "Zone,3,Z,L,S,1\r\nHost,,H,L,S,1\r\nZone,4,Z,L,S,1\r\n");
    const NodelistCompileResult r = CompileNodelist(Temp.Dir(), {"*.lst"});
    EXPECT_EQ(2u, r.Files);
    EXPECT_EQ(3u, r.Entries);
    ASSERT_EQ(2u, r.Skipped.size());
    EXPECT_EQ(Temp.File("a.lst"), r.Skipped[0].File);
    EXPECT_EQ(2u, r.Skipped[0].Line);
    EXPECT_EQ(Temp.File("b.lst"), r.Skipped[1].File);
    EXPECT_EQ(2u, r.Skipped[1].Line);
    NodeIndex index;
    LoadNodeIndex(Temp.Dir(), index);
    EXPECT_EQ((std::vector<Addr4>{{2, 2, 0, 0}, {3, 3, 0, 0}, {4, 4, 0, 0}}), Addresses(index));
    EXPECT_EQ(1u, index[1].fileNumber);
}

// The mends: a failed compile leaves the previous index as it was, and says where it failed.
class NodelistCompileFailure : public NodelistCompile {
protected:
    // Builds the index that a failing compile must leave alone. gtest does not run the test body
    // after a fatal failure in SetUp, so no test starts from an index of the wrong size.
    void SetUp() override {
        WriteFile(Temp.File("good.lst"), "Zone,2,Z,L,S,1\r\n");
        CompileNodelist(Temp.Dir(), {"good.lst"});
        OldList = ReadFile(Temp.File("Runel.nls"));
        OldIndex = ReadFile(Temp.File("Runel.ndx"));
        ASSERT_EQ(18u, OldIndex.size());
    }
    // Compares bytes rather than loaded entries, and checks that nothing is left under the
    // temporary names.
    void ExpectOldIndexKept() {
        EXPECT_EQ(OldList, ReadFile(Temp.File("Runel.nls")));
        EXPECT_EQ(OldIndex, ReadFile(Temp.File("Runel.ndx")));
        EXPECT_FALSE(FileExists(Temp.File("Runel.nls.tmp")));
        EXPECT_FALSE(FileExists(Temp.File("Runel.ndx.tmp")));
    }
    // Both files are kept because they belong together: file numbers in the index are places in
    // the list.
    std::string OldList, OldIndex;
};

TEST_F(NodelistCompileFailure, OnlyUnreadableLinesKeepTheOldIndex) {
    // The bad Host gets its own record although it stands below a bad Zone, and ",1" is dropped
    // because its net is unknown. That leaves nothing to index.
    WriteFile(Temp.File("bad.lst"), "Zone,x,Z,L,S,1\r\n;c\r\nHost,12x,H,L,S,1\r\n,1,N,L,S,1\r\n");
    const NodelistCompileResult r = CompileNodelist(Temp.Dir(), {"bad.lst"});
    // No exception in this case: the caller learns from Written that no new index took the place
    // of the old one.
    EXPECT_FALSE(r.Written);
    EXPECT_EQ(0u, r.Entries);
    ASSERT_EQ(2u, r.Skipped.size());
    EXPECT_EQ(Temp.File("bad.lst"), r.Skipped[0].File);
    EXPECT_EQ(1u, r.Skipped[0].Line);
    EXPECT_EQ(3u, r.Skipped[1].Line);
    ExpectOldIndexKept();
}

TEST_F(NodelistCompileFailure, OldIndexStaysInPlaceUntilTheCompileEnds) {
    WriteFile(Temp.File("more.lst"), "Zone,1,Z,L,S,1\r\nZone,3,Z,L,S,1\r\n");
    int calls = 0;
    // Looks at the index from inside the compile: as long as progress is being reported, the final
    // names must still hold the old content.
    CompileNodelist(Temp.Dir(), {"good.lst", "more.lst"}, [&](int, const std::string&) {
        ++calls;
        EXPECT_EQ(OldList, ReadFile(Temp.File("Runel.nls")));
        EXPECT_EQ(OldIndex, ReadFile(Temp.File("Runel.ndx")));
    });
    // Without a single call the checks inside the callback would not have run, and the test would
    // prove nothing.
    EXPECT_GT(calls, 0);
    EXPECT_EQ("good.lst\r\nmore.lst\r\n", ReadFile(Temp.File("Runel.nls")));
    EXPECT_EQ(3u * 18, ReadFile(Temp.File("Runel.ndx")).size());
    EXPECT_FALSE(FileExists(Temp.File("Runel.ndx.tmp")));
}

TEST_F(NodelistCompileFailure, FailingProgressCallbackKeepsOldIndex) {
    WriteFile(Temp.File("more.lst"), "Zone,1,Z,L,S,1\r\n");
    // The exception of the callback passes through the compiler to the caller, so this way out
    // must remove the temporary files too.
    EXPECT_THROW(CompileNodelist(Temp.Dir(), {"more.lst"},
                                 [](int, const std::string&) { throw EWriteError("stop"); }),
                 EWriteError);
    ExpectOldIndexKept();
}

TEST_F(NodelistCompileFailure, MaskMatchingTheIndexStopsTheCompile) {
    // good.lst alone would compile, but one mask that reaches the index is enough to refuse the
    // whole run; the file is not just passed over.
    EXPECT_THROW(CompileNodelist(Temp.Dir(), {"good.lst", "Runel.*"}), EFOpenError);
    ExpectOldIndexKept();
}

TEST_F(NodelistCompileFailure, IndexReachedThroughAnotherPathStopsTheCompile) {
    // "./" and a link name the index files too; compiling them would read what is written.
    for (const char* mask : {"./Runel.ndx.tmp", "./Runel.nls"}) {
        EXPECT_THROW(CompileNodelist(Temp.Dir(), {"good.lst", mask}), EFOpenError) << mask;
        ExpectOldIndexKept();
    }
    // A relative link target is resolved from the directory of the link, so linked.lst leads to
    // the index there. Its own name does not show this, so comparing names would not find it.
    std::filesystem::create_symlink("Runel.ndx", Temp.File("linked.lst"));
    EXPECT_THROW(CompileNodelist(Temp.Dir(), {"good.lst", "linked.lst"}), EFOpenError);
    ExpectOldIndexKept();
}

TEST_F(NodelistCompileFailure, UnwritableDirectoryIsACreateError) {
    // The error concerns creating the output in a directory that does not exist, not a mask that
    // finds nothing.
    EXPECT_THROW(CompileNodelist(Temp.File("missing"), {"*"}), EFCreateError);
    ExpectOldIndexKept();
}

// The real nodelists: entry counts from their keyword counts, and look-ups of lines picked
// from the files.
class RealNodelists : public ::testing::Test {
protected:
    NodeIndex CompileReal(const StringList& masks) {
        CompileNodelistInto(masks);
        NodeIndex index;
        LoadNodeIndex(Temp.Dir(), index);
        return index;
    }
    // Call this, directly or through CompileReal, only once in a test: it creates the link "real"
    // in the scratch directory, and creating it again throws.
    void CompileNodelistInto(const StringList& masks) {
        // The real files are read-only; the index goes to the scratch directory by naming
        // them from there through a subdirectory link.
        std::filesystem::create_directory_symlink(RealNodelistDir(), Temp.File("real"));
        // Look-ups after the compile read the source lines through the link as well, as the list
        // of files keeps the directory part of a mask.
        StringList linked;
        for (const std::string& m : masks)
            linked.push_back("real/" + m);
        CompileNodelist(Temp.Dir(), linked);
    }
    // The result points into the index passed in, so it is valid only while that index lives
    // unchanged; null means not listed. With the default p the node itself is looked up, not one
    // of its points.
    const NodeIndexEntry* At(const NodeIndex& index, uint16_t z, uint16_t n, uint16_t f,
                             uint16_t p = 0) {
        const size_t pos = index.FindByAddr(z, n, f, p);
        return pos == NodeIndex::npos ? nullptr : &index[pos];
    }
    TempDir Temp;
};

TEST_F(RealNodelists, EntryCountsMatchTheKeywordCounts) {
    struct {
        const char* file;
        size_t entries;
    } cases[] = {
        {"NODELIST.362", 33699}, // no end-of-file byte
        {"NODELIST.122", 2687},        {"NODELIST.299", 1216},
        {"Z2DAILY.067", 1198},         {"pointlist/pnt5045.pvt", 685},
        {"pointlist/pnt1998.pvt", 76}, {"pointlist/pnt273.pvt", 126},
        {"pointlist/R48PNT", 1}, // its one point is a "Pvt" line
    };
    for (const auto& c : cases) {
        // Each row needs a directory of its own, because the link can be created only once in the
        // same place. The Temp of the fixture is not used here.
        TempDir dir;
        std::filesystem::create_directory_symlink(RealNodelistDir(), dir.File("real"));
        const NodelistCompileResult r = CompileNodelist(dir.Dir(), {std::string("real/") + c.file});
        EXPECT_EQ(1u, r.Files) << c.file;
        EXPECT_EQ(c.entries, r.Entries) << c.file;
        // The text after << is evaluated only when the check fails, so front() is reached only
        // with a non-empty list.
        EXPECT_TRUE(r.Skipped.empty()) << c.file << ": " << r.Skipped.front().Reason;
        EXPECT_EQ(c.entries * 18, ReadFile(dir.File("Runel.ndx")).size()) << c.file;
    }
}

TEST_F(RealNodelists, LargeNodelistLookups) {
    const NodeIndex index = CompileReal({"NODELIST.362"});
    const NodeIndexEntry* e = At(index, 2, 5020, 41);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(",41,Square Wheel,Moscow,Constance Kuznetsov,7-095-956-0662,9600,XA,CM,MO,ZYX",
              ReadNodeLine(Temp.Dir(), *e));
    ASSERT_NE(nullptr, At(index, 2, 5020, 0));
    EXPECT_EQ("NET Moscow Russia", NodeSystemName(Temp.Dir(), *At(index, 2, 5020, 0)));
    EXPECT_EQ("Ward Dossche", NodeSysop(Temp.Dir(), *At(index, 2, 2, 0)));
    // An unlisted point gives nothing; the look-up does not fall back to its node.
    EXPECT_EQ(nullptr, At(index, 2, 5020, 41, 1));

    // By name: the host and its node 1 share the sysop.
    const std::vector<size_t> byName = index.FindByNameHash(NodeNameHash("farid vagapov"));
    // The query is in lower case, so a match shows that the name look-up ignores case.
    ASSERT_EQ(2u, byName.size());
    EXPECT_EQ((Addr4{2, 5020, 0, 0}), (Addr4{index[byName[0]].zone, index[byName[0]].net,
                                             index[byName[0]].node, index[byName[0]].point}));
    EXPECT_EQ(5020u, index[byName[1]].net);
    EXPECT_EQ(1u, index[byName[1]].node);
    // By a part of the name: the same two, read from the nodelist itself.
    const std::vector<NodeNameMatch> byPart = FindNodesBySysopPart(Temp.Dir(), index, "VAGAPOV");
    ASSERT_EQ(2u, byPart.size());
    // The hash look-up works from the index alone, the search for a part reads the names from the
    // source file; both must give the same positions in the same order.
    EXPECT_EQ(byName[0], byPart[0].Position);
    EXPECT_EQ(byName[1], byPart[1].Position);

    // Region 50 exists in zones 2 and 3.
    EXPECT_EQ("Russia", NodeSystemName(Temp.Dir(), *At(index, 2, 50, 0)));
    // Number 50 alone is ambiguous; the zone decides which region is found.
    EXPECT_EQ("VICTORIA & TASMANIA AUSTRALIA", NodeSystemName(Temp.Dir(), *At(index, 3, 50, 0)));
}

TEST_F(RealNodelists, ComposerAndAddressBookLookUpsThroughTheLoadedIndex) {
    CompileNodelistInto({"NODELIST.362", "pointlist/pnt5045.pvt"});
    // Called without an index to fill, it loads the global LoadedNodeIndex, which the address and
    // name look-ups below use without being handed an index.
    LoadNodeIndex(Temp.Dir());
    EXPECT_EQ(33699u + 685u, LoadedNodeIndex.size());
    EXPECT_EQ((std::vector<FtnAddr>{MakeAddr(2, 5020, 0, 0), MakeAddr(2, 5020, 1, 0)}),
              FindNodesByName("Farid Vagapov"));
    EXPECT_EQ("Constance Kuznetsov", FindNodeSysop(Temp.Dir(), MakeAddr(2, 5020, 41, 0)));
    // This address comes from the pointlist, the second file, so the look-up has to read there and
    // not in the nodelist.
    EXPECT_EQ("Andrew Kornilov", FindNodeSysop(Temp.Dir(), MakeAddr(2, 5045, 52, 11)));

    // Two look-ups in one: the node by its full address, and the region by its number in the zone
    // of that address, here 2:50/0.
    const NodeRegionMatch m = FindNodeAndRegion(MakeAddr(2, 5020, 84, 0), 50);
    ASSERT_NE(nullptr, m.Node);
    EXPECT_EQ("Troitsk", NodeLocation(Temp.Dir(), *m.Node));
    EXPECT_EQ("7-095-334-0367", NodePhone(Temp.Dir(), *m.Node));
    ASSERT_NE(nullptr, m.Region);
    EXPECT_EQ("Russia", NodeSystemName(Temp.Dir(), *m.Region));
    // The global outlives the fixture, so it is emptied here lest a later test start with this
    // index loaded.
    LoadedNodeIndex.clear();
}

TEST_F(RealNodelists, RecentNodelistsWithEndOfFileByte) {
    const NodeIndex index = CompileReal({"Z2DAILY.067", "NODELIST.299"});
    ASSERT_EQ(1198u + 1216u, index.size());
    const NodeIndexEntry* e = At(index, 2, 5015, 42);
    ASSERT_NE(nullptr, e);
    // Both files list node 42, as the name look-up below shows; the address look-up gives the
    // entry of the file compiled first.
    EXPECT_EQ(0u, e->fileNumber);
    EXPECT_EQ("\\\\dibris", NodeSystemName(Temp.Dir(), *e));
    EXPECT_EQ("Nizhny Novgorod", NodeLocation(Temp.Dir(), *e));
    EXPECT_EQ("-Unpublished-", NodePhone(Temp.Dir(), *e));
    // Both issues list him, as host and as node 42: older and newer alike enter the index.
    // Listed as zone, net, node and file number.
    std::vector<Addr4> byName;
    for (size_t pos : index.FindByNameHash(NodeNameHash("Dmitry Radishev")))
        byName.push_back({index[pos].zone, index[pos].net, index[pos].node, index[pos].fileNumber});
    EXPECT_EQ(
        (std::vector<Addr4>{{2, 5015, 0, 0}, {2, 5015, 42, 0}, {2, 5015, 0, 1}, {2, 5015, 42, 1}}),
        byName);
    // The second file's entries carry file number 1.
    EXPECT_EQ(1u, index[index.size() - 1].fileNumber);
}

TEST_F(RealNodelists, BossStylePointlist) {
    const NodeIndex index = CompileReal({"pointlist/pnt5045.pvt"});
    const NodeIndexEntry* e = At(index, 2, 5045, 52, 11);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("Andrew Kornilov", NodeSysop(Temp.Dir(), *e));
    EXPECT_EQ("Hidden World System", NodeSystemName(Temp.Dir(), *e));
    EXPECT_EQ(nullptr, At(index, 2, 5045, 52, 0)); // the Boss line itself is no entry
    const std::vector<size_t> byName = index.FindByNameHash(NodeNameHash("Andrew Kornilov"));
    ASSERT_EQ(1u, byName.size());
    // The name look-up covers points as well as nodes: the one match is point 11.
    EXPECT_EQ(11u, index[byName[0]].point);
}

TEST_F(RealNodelists, PvtLineAfterBossIsAPointOfTheBoss) {
    // Its one point is listed as "Pvt,1", not "Point,1".
    const NodeIndex index = CompileReal({"pointlist/R48PNT"});
    EXPECT_EQ((std::vector<Addr4>{{2, 4800, 42, 1}}), Addresses(index));
    EXPECT_EQ("robert jakub", NodeSysop(Temp.Dir(), index[0]));
}

TEST_F(RealNodelists, BossPointlistListsTheSamePointsWithoutThePointKeyword) {
    // pnt5045.pvt with its "Point" keywords dropped (",1,...") or written as "Pvt": every
    // variant must give the points the original gives.
    const std::string original = ReadFile(RealNodelistDir() + "pointlist/pnt5045.pvt");
    // Compiles a copy of the pointlist with another keyword, in a directory of its own. The search
    // text includes the line feed and the comma, so the keyword is replaced at the start of a line
    // and not inside a name.
    const auto compileVariant = [&](const std::string& keyword) {
        // The search goes on from at + 1. When "Point" is replaced by itself, starting again from
        // the same place would find it forever.
        std::string text = original;
        for (size_t at = text.find("\nPoint,"); at != std::string::npos;
             at = text.find("\nPoint,", at + 1))
            text.replace(at + 1, 5, keyword);
        TempDir dir;
        WriteFile(dir.File("POINTS.PVT"), text);
        CompileNodelist(dir.Dir(), {"POINTS.PVT"});
        NodeIndex index;
        LoadNodeIndex(dir.Dir(), index);
        // Address and name hash only: line offsets differ between the variants, since "Point" has
        // five characters and "Pvt" three.
        std::vector<std::pair<Addr4, uint32_t>> points;
        for (const NodeIndexEntry& e : index)
            points.push_back({{e.zone, e.net, e.node, e.point}, e.nameHash});
        return points;
    };
    const auto expected = compileVariant("Point");
    // Checks the yardstick first, so that the comparisons below cannot pass on empty lists.
    ASSERT_EQ(685u, expected.size());
    EXPECT_EQ((Addr4{2, 5045, 1, 1}), expected.front().first);
    EXPECT_EQ(expected, compileVariant(""));
    EXPECT_EQ(expected, compileVariant("Pvt"));
}

TEST_F(RealNodelists, NetSegmentsWithoutZoneLine) {
    // The coordinators' segment lines are the "data" section of their control files (LF
    // line ends), up to "files" or the end.
    struct {
        const char* ctl;
        size_t systems;
    } cases[] = {{"fido48-net480.ctl", 8},
                 {"fido48-net4800.ctl", 7},
                 {"fido48-net484.ctl", 2},
                 {"fido48-r48.ctl", 1},
                 {"makenl-test-001.ctl", 8}};
    // makenl-test-001 must stay the last row, because the look-ups after the loop load the index
    // left by the final pass.
    for (const auto& c : cases) {
        const std::string text = ReadFile(RealNodelistDir() + "segment-src/" + c.ctl);
        const size_t data = text.find("\ndata\n");
        ASSERT_NE(std::string::npos, data) << c.ctl;
        // The marker is 6 characters long with both its line feeds, so the segment starts on the
        // line after it.
        std::string segment = text.substr(data + 6);
        // Without a "files" line find returns npos, and substr then keeps the whole rest.
        segment = segment.substr(0, segment.find("\nfiles"));
        WriteFile(Temp.File("SEGMENT"), segment);
        // The file is named SEGMENT and the mask is in lower case, so finding it relies on masks
        // ignoring case. The count 0 comes from the missing zone.
        EXPECT_EQ(0u, CompileNodelist(Temp.Dir(), {"segment"}).Entries) << c.ctl;

        // Behind a zone line the same segment is listed whole.
        WriteFile(Temp.File("SEGMENT"), "Zone,1,Z,L,S,1\n" + segment);
        // One more for the Zone line itself: a segment of 8 systems gives 9 entries.
        EXPECT_EQ(1 + c.systems, CompileNodelist(Temp.Dir(), {"segment"}).Entries) << c.ctl;
    }
    // The last one was makenl-test-001, with its upper-case "PVT" and its "Hold,999," line.
    NodeIndex index;
    LoadNodeIndex(Temp.Dir(), index);
    ASSERT_NE(nullptr, At(index, 1, 387, 10));
    EXPECT_EQ("CompTA Radical", NodeSystemName(Temp.Dir(), *At(index, 1, 387, 10)));
    ASSERT_NE(nullptr, At(index, 1, 387, 999));
    EXPECT_EQ("New Sysop", NodeSysop(Temp.Dir(), *At(index, 1, 387, 999)));
}
