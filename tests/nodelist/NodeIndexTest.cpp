/*
 * Checks the way from a compiled nodelist index to facts about a node. Fixed-size entries are
 * encoded, loaded from "Runel.ndx" and searched by address or name hash; an entry's file number
 * then picks a name from "Runel.nls", and its offset picks the line in that nodelist. Tests that
 * fill the global LoadedNodeIndex share a fixture that clears it, while the others use an index of
 * their own or small files in a temporary directory. Fixed offsets are counted from the text
 * written there, so editing a line moves the offsets behind it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "NodelistTestSupport.h"
#include "model/Charset.h"
#include "model/NameHash.h"
#include "model/Errors.h"
#include "model/TextUtils.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace {

// The defaults let address-only tests stay short. `file` counts from zero through the names in
// "Runel.nls".
NodeIndexEntry Entry(uint16_t zone, uint16_t net, uint16_t node, uint16_t point, uint32_t hash = 0,
                     uint32_t offset = 0, uint16_t file = 0) {
    NodeIndexEntry e;
    e.zone = zone;
    e.net = net;
    e.node = node;
    e.point = point;
    e.nameHash = hash;
    e.lineOffset = offset;
    e.fileNumber = file;
    return e;
}

// Gives the contents of an index file: records back to back, with no header and nothing between
// them.
std::string Encoded(const std::vector<NodeIndexEntry>& entries) {
    std::string bytes;
    for (const NodeIndexEntry& e : entries) {
        uint8_t record[kNodeIndexEntrySize];
        EncodeNodeIndexEntry(e, record);
        // The length is passed because records contain zero bytes, at which a plain C string would
        // end.
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
}

/// Restores the global index after a test that loads into it.
class NodeIndexGlobal : public ::testing::Test {
protected:
    void TearDown() override { LoadedNodeIndex.clear(); }
    TempDir Temp;
};

} // namespace

// The input bytes run from 01 to 12 hexadecimal without a repeat, so a swapped field or byte shows
// up. The hash 0x090A0B0C, for example, must appear as 0C 0B 0A 09 from byte 8 on, after four
// fields of two bytes.
TEST(NodeIndexEntry, EncodesLittleEndianFieldsAtTheirOffsets) {
    uint8_t record[kNodeIndexEntrySize];
    EncodeNodeIndexEntry(Entry(0x0102, 0x0304, 0x0506, 0x0708, 0x090A0B0C, 0x0D0E0F10, 0x1112),
                         record);
    const uint8_t expected[kNodeIndexEntrySize] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05,
                                                   0x08, 0x07, 0x0C, 0x0B, 0x0A, 0x09,
                                                   0x10, 0x0F, 0x0E, 0x0D, 0x12, 0x11};
    EXPECT_EQ(0, std::memcmp(record, expected, sizeof record));
    EXPECT_EQ(Entry(0x0102, 0x0304, 0x0506, 0x0708, 0x090A0B0C, 0x0D0E0F10, 0x1112),
              DecodeNodeIndexEntry(record, record + sizeof record));
}

// The end pointer is one byte short of a full record, and decoding must throw instead of reading
// past it.
TEST(NodeIndexEntry, DecodeOfAShortRecordFails) {
    uint8_t record[kNodeIndexEntrySize] = {};
    EXPECT_THROW(DecodeNodeIndexEntry(record, record + kNodeIndexEntrySize - 1), EReadError);
}

TEST_F(NodeIndexGlobal, MissingIndexFileGivesEmptyIndex) {
    // The entry put in first shows that loading replaces the old contents even when there is no
    // file to read.
    LoadedNodeIndex.Assign({Entry(2, 5020, 1, 0)});
    LoadNodeIndex(Temp.Dir());
    EXPECT_TRUE(LoadedNodeIndex.empty());
    EXPECT_EQ(nullptr, FindNodeByAddr(MakeAddr(2, 5020, 1, 0)));
}

// On Linux a directory can be opened for reading and fails only at the read itself, so a check of
// the open alone would not catch this.
TEST_F(NodeIndexGlobal, IndexThatIsADirectoryGivesEmptyIndex) {
    std::filesystem::create_directory(Temp.File("Runel.ndx"));
    LoadNodeIndex(Temp.Dir());
    EXPECT_TRUE(LoadedNodeIndex.empty());
}

// Opening a FIFO for reading normally blocks until a writer appears. There is none here, so a
// loader that waited would hang the test instead of failing it.
TEST_F(NodeIndexGlobal, IndexThatIsAFifoGivesEmptyIndexWithoutWaiting) {
    LoadedNodeIndex.Assign({Entry(2, 5020, 1, 0)});
    ASSERT_EQ(0, ::mkfifo(Temp.File("Runel.ndx").c_str(), 0600));
    LoadNodeIndex(Temp.Dir());
    EXPECT_TRUE(LoadedNodeIndex.empty());
}

TEST_F(NodeIndexGlobal, TrailingPartialEntryIsIgnored) {
    // 37 bytes: two entries and one stray byte.
    WriteFile(Temp.File("Runel.ndx"),
              Encoded({Entry(2, 5020, 1, 0, 7, 100, 0), Entry(2, 5020, 2, 3, 8, 200, 1)}) + "x");
    LoadNodeIndex(Temp.Dir());
    // An assertion, because the lines below index into the entries and must not run on a shorter
    // index.
    ASSERT_EQ(2u, LoadedNodeIndex.size());
    EXPECT_EQ(Entry(2, 5020, 1, 0, 7, 100, 0), LoadedNodeIndex[0]);
    EXPECT_EQ(Entry(2, 5020, 2, 3, 8, 200, 1), LoadedNodeIndex[1]);
}

// The file name is appended to the argument as it stands: "pfx" at the end leads to
// "pfxRunel.ndx". Callers must therefore pass a directory with its trailing separator.
TEST_F(NodeIndexGlobal, DirectoryIsConcatenatedWithoutSeparator) {
    WriteFile(Temp.File("pfxRunel.ndx"), Encoded({Entry(1, 2, 3, 4)}));
    LoadNodeIndex(Temp.Dir() + "pfx");
    EXPECT_EQ(1u, LoadedNodeIndex.size());
}

// Positions come back in ascending order whatever the zone. The hashes 49 and 51 lie on either
// side of 50 and must not be mixed up with it.
TEST(NodeIndexLookup, NameHashFindsEveryMatchInIndexOrder) {
    NodeIndex index;
    index.Assign({Entry(2, 1, 1, 0, 50), Entry(2, 1, 2, 0, 7), Entry(1, 9, 9, 0, 50),
                  Entry(2, 1, 3, 0, 49), Entry(3, 1, 1, 0, 50)});
    EXPECT_EQ((std::vector<size_t>{0, 2, 4}), index.FindByNameHash(50));
    EXPECT_EQ((std::vector<size_t>{1}), index.FindByNameHash(7));
    EXPECT_TRUE(index.FindByNameHash(51).empty());
    // An index that was never filled must answer too, with no matches.
    EXPECT_TRUE(NodeIndex().FindByNameHash(50).empty());
}

// Positions 0 and 2 hold the same address and the lower one wins. Zone and point belong to the
// key, so the entries that differ only there are found separately.
TEST(NodeIndexLookup, AddressFindsTheFirstOfEqualEntries) {
    NodeIndex index;
    index.Assign({Entry(2, 5020, 100, 0, 1), Entry(2, 5020, 100, 1, 2), Entry(2, 5020, 100, 0, 3),
                  Entry(1, 5020, 100, 0, 4)});
    EXPECT_EQ(0u, index.FindByAddr(2, 5020, 100, 0));
    EXPECT_EQ(1u, index.FindByAddr(2, 5020, 100, 1));
    EXPECT_EQ(3u, index.FindByAddr(1, 5020, 100, 0));
    EXPECT_EQ(NodeIndex::npos, index.FindByAddr(2, 5020, 101, 0));
}

// The limit is exclusive. The address stands at 0, 2 and 4: limit 0 leaves nothing to search,
// limit 1 gives 0, limit 3 gives 2, and npos searches the whole index.
TEST(NodeIndexLookup, LastBeforeHonoursTheLimit) {
    NodeIndex index;
    index.Assign({Entry(2, 50, 0, 0), Entry(2, 5020, 1, 0), Entry(2, 50, 0, 0),
                  Entry(2, 5020, 2, 0), Entry(2, 50, 0, 0)});
    EXPECT_EQ(NodeIndex::npos, index.FindLastByAddrBefore(2, 50, 0, 0, 0));
    EXPECT_EQ(0u, index.FindLastByAddrBefore(2, 50, 0, 0, 1));
    EXPECT_EQ(2u, index.FindLastByAddrBefore(2, 50, 0, 0, 3));
    EXPECT_EQ(4u, index.FindLastByAddrBefore(2, 50, 0, 0, NodeIndex::npos));
}

// The region is looked up as net 50, node 0 in the node's own zone. The entries differ in
// lineOffset so that equal addresses can be told apart: the node is at position 2, so the region
// entry with offset 20 is the last one before it, and the one with 40 comes too late.
TEST_F(NodeIndexGlobal, RegionIsTheLastRegionEntrySeenBeforeTheNode) {
    LoadedNodeIndex.Assign({Entry(2, 50, 0, 0, 0, 10), Entry(2, 50, 0, 0, 0, 20),
                            Entry(2, 5020, 41, 0, 0, 30), Entry(2, 50, 0, 0, 0, 40),
                            Entry(3, 50, 0, 0, 0, 50)});
    NodeRegionMatch m = FindNodeAndRegion(MakeAddr(2, 5020, 41, 0), 50);
    ASSERT_NE(nullptr, m.Node);
    EXPECT_EQ(30u, m.Node->lineOffset);
    ASSERT_NE(nullptr, m.Region);
    EXPECT_EQ(20u, m.Region->lineOffset);

    // Without the node the scan runs to the end, so the last region entry wins.
    m = FindNodeAndRegion(MakeAddr(2, 5020, 42, 0), 50);
    EXPECT_EQ(nullptr, m.Node);
    ASSERT_NE(nullptr, m.Region);
    EXPECT_EQ(40u, m.Region->lineOffset);

    // The region's own address stops the scan at its first entry, before any region match.
    m = FindNodeAndRegion(MakeAddr(2, 50, 0, 0), 50);
    ASSERT_NE(nullptr, m.Node);
    EXPECT_EQ(10u, m.Node->lineOffset);
    EXPECT_EQ(nullptr, m.Region);

    // Zone 4 has no entries, and the region entries of zones 2 and 3 must not stand in for it.
    m = FindNodeAndRegion(MakeAddr(4, 5020, 41, 0), 50);
    EXPECT_EQ(nullptr, m.Node);
    EXPECT_EQ(nullptr, m.Region);
}

// The lookup tables have to go together with the entries, or a search would return position 0 of
// an empty index.
TEST(NodeIndexLookup, ClearEmptiesEntriesAndTables) {
    NodeIndex index;
    index.Assign({Entry(2, 1, 1, 0, 5)});
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(index.FindByNameHash(5).empty());
    EXPECT_EQ(NodeIndex::npos, index.FindByAddr(2, 1, 1, 0));
}

// Field 0 is the text before the first comma, which is empty for a line that starts with one. The
// line has fields 0 to 7, so 8 and 20 lie past its end and give an empty string, not an error.
TEST(NodeLineField, SplitsAtCommas) {
    const std::string line = ",100,Moscow Station,Moscow,Ivan Petrov,7-095-000-0000,9600,CM";
    struct {
        int n;
        const char* field;
    } cases[] = {{0, ""},
                 {1, "100"},
                 {2, "Moscow Station"},
                 {3, "Moscow"},
                 {4, "Ivan Petrov"},
                 {5, "7-095-000-0000"},
                 {7, "CM"},
                 {8, ""},
                 {20, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.field, NodeLineField(line, c.n)) << c.n;
    EXPECT_EQ("", NodeLineField("", 0));
    EXPECT_EQ("abc", NodeLineField("abc", 0));
}

// A directory with a "Runel.nls" naming two nodelists and entries pointing into them.
class NodeLineRead : public ::testing::Test {
protected:
    // The order in "Runel.nls" makes first.lst number 0 and second.lst number 1. The comment line
    // takes 10 characters and a CR LF, so the first node line of second.lst starts at offset 12.
    // The last line has no line end on purpose.
    void SetUp() override {
        WriteFile(Temp.File("Runel.nls"), "first.lst\r\nsecond.lst\r\n");
        WriteFile(Temp.File("first.lst"), "Zone,2,Europe,Belgium,Ward_D,1-1,300\r\n");
        WriteFile(Temp.File("second.lst"),
                  ";S comment\r\n"
                  ",100,Moscow_Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM\r\n"
                  ",101,\x8C\xAE\xE1\xAA\xA2\xA0,\x8C\xAE\xE1\xAA\xA2\xA0,Sergey_\x88,-,300\r\n"
                  ",102,Last,Tver,Oleg_Last,-,300");
    }
    // The address is the same whatever line is meant, since the reading functions are led by
    // offset and file number.
    NodeIndexEntry At(uint32_t offset, uint16_t file) {
        return Entry(2, 5020, 1, 0, 0, offset, file);
    }
    TempDir Temp;
};

// Underscores in the file come back as blanks. Name, location, sysop and phone are fields 2 to 5
// of the line, and a "Zone" line is split in the same way.
TEST_F(NodeLineRead, FieldsOfALineInTheSecondFile) {
    const NodeIndexEntry e = At(12, 1);
    EXPECT_EQ(",100,Moscow Station,Moscow,Ivan Petrov,7-095-000-0000,9600,CM",
              ReadNodeLine(Temp.Dir(), e));
    EXPECT_EQ("Moscow Station", NodeSystemName(Temp.Dir(), e));
    EXPECT_EQ("Moscow", NodeLocation(Temp.Dir(), e));
    EXPECT_EQ("Ivan Petrov", NodeSysop(Temp.Dir(), e));
    EXPECT_EQ("7-095-000-0000", NodePhone(Temp.Dir(), e));
    EXPECT_EQ("Europe", NodeSystemName(Temp.Dir(), At(0, 0)));
}

TEST_F(NodeLineRead, LineIsDecodedFromCp866) {
    // The search runs over the raw file bytes, so the result is a byte offset as the index stores
    // it, not a count of decoded characters.
    const auto offset = static_cast<uint32_t>(ReadFile(Temp.File("second.lst")).find(",101,"));
    EXPECT_EQ("Москва", NodeLocation(Temp.Dir(), At(offset, 1)));
    EXPECT_EQ("Sergey И", NodeSysop(Temp.Dir(), At(offset, 1)));
}

TEST_F(NodeLineRead, LastLineWithoutLineEndIsReadToTheEnd) {
    const std::string text = ReadFile(Temp.File("second.lst"));
    const auto offset = static_cast<uint32_t>(text.find(",102,"));
    EXPECT_EQ(",102,Last,Tver,Oleg Last,-,300", ReadNodeLine(Temp.Dir(), At(offset, 1)));
}

// First the list of names cannot be opened, then the list is there but the nodelist it names is
// gone.
TEST_F(NodeLineRead, MissingFilesAreOpenErrors) {
    EXPECT_THROW(ReadNodeLine(Temp.File("nowhere/"), At(0, 0)), EFOpenError);
    std::filesystem::remove(Temp.File("second.lst"));
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(12, 1)), EFOpenError);
}

// Two names have the numbers 0 and 1, so 2 is the first without a name; 65535 is the largest value
// the field can hold.
TEST_F(NodeLineRead, FileNumberWithoutNameIsAReadError) {
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(0, 2)), EReadError);
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(0, 65535)), EReadError);
}

TEST_F(NodeLineRead, ReplacedNodelistIsAReadErrorNotAnotherLine) {
    // Past the end of what the file holds now.
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(5000, 1)), EReadError);
    // Not at the start of a line.
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(13, 1)), EReadError);
    // A file without line ends where the line was: the read stops instead of taking it all.
    WriteFile(Temp.File("second.lst"), ";\r\n" + std::string(kMaxNodeLineLength * 3, 'x'));
    // A try block instead of EXPECT_THROW, because the message is checked as well: it must name
    // the nodelist. Offset 3 is a proper line start just after ";\r\n", so only the length limit
    // can stop this read.
    try {
        ReadNodeLine(Temp.Dir(), At(3, 1));
        // Without this a read that returned normally would pass unnoticed.
        FAIL() << "read a line without end";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("second.lst"));
    }
}

TEST_F(NodeLineRead, OffsetBetweenCrAndLfIsNoLineStart) {
    // Offset 11 is the LF of the comment line's CR LF: no line the compile could have found.
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(11, 1)), EReadError);
    // After a lone CR the next line starts at once, whatever it begins with.
    WriteFile(Temp.File("second.lst"), ";\r,1,Sys,Loc,A_B,1-2\r\n");
    // Offset 2 is just past the semicolon and the lone CR.
    EXPECT_EQ(",1,Sys,Loc,A B,1-2", ReadNodeLine(Temp.Dir(), At(2, 1)));
}

// The nodelist is replaced first, while "Runel.nls" is still a normal file, so that the read gets
// as far as the nodelist's FIFO. The second half then stops at the list of names.
TEST_F(NodeLineRead, FifoInThePlaceOfAFileIsAnOpenErrorNotAWait) {
    std::filesystem::remove(Temp.File("second.lst"));
    ASSERT_EQ(0, ::mkfifo(Temp.File("second.lst").c_str(), 0600));
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(12, 1)), EFOpenError);
    std::filesystem::remove(Temp.File("Runel.nls"));
    ASSERT_EQ(0, ::mkfifo(Temp.File("Runel.nls").c_str(), 0600));
    EXPECT_THROW(ReadNodeLine(Temp.Dir(), At(0, 0)), EFOpenError);
}

// With a single LF as line end the first node line starts at offset 2, and the read must stop
// before the line that follows it.
TEST_F(NodeLineRead, LineEndsAtLoneLineFeedToo) {
    WriteFile(Temp.File("second.lst"), ";\n,1,Sys,Loc,A_B,1-2\n,2,Next,Loc,C_D,3-4\n");
    EXPECT_EQ(",1,Sys,Loc,A B,1-2", ReadNodeLine(Temp.Dir(), At(2, 1)));
}

TEST_F(NodeIndexGlobal, ComposerFindsSysopByTypedName) {
    // "Ivan_Petrov" is stored as the hash of "Ivan Petrov"; the hash folds A to Z only.
    LoadedNodeIndex.Assign({Entry(2, 5020, 100, 0, SquishHash("Ivan Petrov")),
                            Entry(2, 5020, 7, 0, SquishHash("Oleg")),
                            Entry(2, 5030, 1, 2, SquishHash("ivan petrov")),
                            Entry(2, 5020, 9, 0, SquishHash("\x88\xA2\xA0\xAD"))});
    // Both spellings share one hash because A to Z are folded, so either finds both entries, in
    // index order and with the point kept. Two blanks between the names hash differently and find
    // nothing.
    const std::vector<FtnAddr> expected = {MakeAddr(2, 5020, 100, 0), MakeAddr(2, 5030, 1, 2)};
    EXPECT_EQ(expected, FindNodesByName("Ivan Petrov"));
    EXPECT_EQ(expected, FindNodesByName("ivan petrov"));
    EXPECT_TRUE(FindNodesByName("Ivan  Petrov").empty());
    // Cyrillic: typed in UTF-8, hashed over its CP866 bytes as the compiler hashes the
    // nodelist's, case not folded (the stored hash folds A to Z only).
    EXPECT_EQ(std::vector<FtnAddr>{MakeAddr(2, 5020, 9, 0)}, FindNodesByName("Иван"));
    EXPECT_TRUE(FindNodesByName("иван").empty());
}

TEST(NodeNameHash, IsTheStoredHashOfTheNodelistBytes) {
    // Pinned values: indexes compiled by earlier versions hold exactly these.
    const std::pair<const char*, uint32_t> cases[] = {
        {"Ivan Petrov", SquishHash("ivan petrov")},
        {"Иван", 0x00092cadu},
        {"Сергей Вишневский", 0x100dc539u},
        // A character CP866 lacks hashes as its best fit.
        {"Jürgen", SquishHash("Jurgen")},
    };
    for (const auto& [name, hash] : cases)
        EXPECT_EQ(NodeNameHash(name), hash) << name;
    // Ties the pinned number to the bytes: 88 A2 A0 AD is the same name in CP866.
    EXPECT_EQ(NodeNameHash("Иван"), SquishHash("\x88\xA2\xA0\xAD"));
}

TEST_F(NodeIndexGlobal, ComposerFindsSysopOfShortAddress) {
    WriteFile(Temp.File("Runel.nls"), "net.lst\r\n");
    WriteFile(Temp.File("net.lst"),
              "Host,5020,Moscow,Moscow,Host_Sysop,1\r\n,1,A,B,Node_One,2\r\n");
    // The "Host" line is 36 characters and a CR LF, so the node's line starts at offset 38.
    LoadedNodeIndex.Assign({Entry(2, 5020, 0, 0, 0, 0), Entry(2, 5020, 1, 0, 0, 38)});
    // The index holds no domain, so the one given here does not hinder the match.
    EXPECT_EQ("Node One", FindNodeSysop(Temp.Dir(), MakeAddr(2, 5020, 1, 0, "fidonet")));
    // An address that is not in the index gives an empty name. Only a node that was found, but
    // whose nodelist cannot be opened, throws.
    EXPECT_EQ("", FindNodeSysop(Temp.Dir(), MakeAddr(2, 5020, 1, 1)));
    std::filesystem::remove(Temp.File("net.lst"));
    EXPECT_THROW(FindNodeSysop(Temp.Dir(), MakeAddr(2, 5020, 1, 0)), EFOpenError);
}

// A part of a sysop's name: searched in the nodelist lines themselves, case folded for Latin
// and Cyrillic letters, whole-name matches first.
class SysopPartSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The sysops in the files' CP866; searched for below in UTF-8.
        const auto oem = [](const char* utf8) { return EncodeText(utf8, "CP866"); };
        WriteFile(Temp.File("net.lst"), "Zone,2,Z,L,Zone_Boss,1\r\n"
                                        "Host,5020,H,L,Sergey_Vishnevsky,1\r\n"
                                        ",1,A,L,Ivan_Sergeyev,1\r\n"
                                        ",2,B,L," +
                                            oem("Сергей_Вишневский") + ",1\r\n");
        WriteFile(Temp.File("more.lst"), "Zone,2,Z,L,Zone_Boss,1\r\n"
                                         "Host,5030,H,L,Sergey_V,1\r\n"
                                         ",3,C,L," +
                                             oem("Ёжик_Їжаков") + ",1");
        // Compiling has to come before loading, which reads what the compiler left in the
        // directory. The order of the names gives net.lst number 0 and more.lst number 1.
        CompileNodelist(Temp.Dir(), {"net.lst", "more.lst"});
        LoadNodeIndex(Temp.Dir(), Index);
        // Four entries from net.lst and three from more.lst. The zone line stands in both files
        // and is kept twice, which is why "zone boss" is expected to find 2:2/0 two times.
        ASSERT_EQ(7u, Index.size());
    }
    /// The addresses found for `part` (typed in UTF-8), in the order found.
    std::vector<std::string> Find(const char* part) {
        std::vector<std::string> out;
        for (const NodeNameMatch& m : FindNodesBySysopPart(Temp.Dir(), Index, part)) {
            const NodeIndexEntry& e = Index[m.Position];
            // Each match carries its decoded line, which must equal what a separate read of the
            // same entry returns.
            EXPECT_EQ(ReadNodeLine(Temp.Dir(), e), m.Line);
            out.push_back(AddrToStr3D(MakeAddr(e.zone, e.net, e.node, e.point)));
        }
        return out;
    }
    TempDir Temp;
    NodeIndex Index;
};

// Blanks around the part are dropped, and a part with nothing left finds nothing instead of
// everyone. "Sergey V" is the whole name at 2:5030/0 and only the beginning of "Sergey Vishnevsky"
// at 2:5020/0, so the later entry comes first. Matches may also start inside a name, as "sergey"
// does in "Ivan Sergeyev".
TEST_F(SysopPartSearch, FindsEverySysopContainingThePartWholeNamesFirst) {
    using List = std::vector<std::string>;
    struct {
        const char* part;
        List found;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"Nobody", {}},
        {"Vishnevsky", {"2:5020/0"}},
        {"sergey", {"2:5020/0", "2:5020/1", "2:5030/0"}},
        // The whole name first, although it comes later in the index.
        {" Sergey V ", {"2:5030/0", "2:5020/0"}},
        {"SERGEY_V", {}},
        {"zone boss", {"2:2/0", "2:2/0"}},
        {"вишнев", {"2:5020/2"}},
        {"вИШНЕВ", {"2:5020/2"}},
        {"Сергей_", {}}, // the part is taken as typed; only the lines read "_" as " "
        {"СЕРГЕЙ ВИШНЕВСКИЙ", {"2:5020/2"}},
        {"ёжик ї", {"2:5030/3"}},
        {"ЁЖИК ЇЖАКОВ", {"2:5030/3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, Find(c.part)) << c.part;
}

// Although net.lst has matches of its own, an unreadable second nodelist makes the whole search
// throw; no partial result is returned. Once "Runel.nls" names one file only, the entries with
// file number 1 have no name, which is a read error instead.
TEST_F(SysopPartSearch, AMissingNodelistIsAnOpenError) {
    std::filesystem::remove(Temp.File("more.lst"));
    EXPECT_THROW(FindNodesBySysopPart(Temp.Dir(), Index, "Sergey"), EFOpenError);
    WriteFile(Temp.File("Runel.nls"), "net.lst\r\n");
    EXPECT_THROW(FindNodesBySysopPart(Temp.Dir(), Index, "Sergey"), EReadError);
}
