/*
 * Checks the configuration files byte by byte and the rules for loading and saving them. The
 * settings live in global variables: EncodeMainConfig and EncodeAddressBook turn them into images,
 * the Decode functions fill them again, and Clean or ResetConfig empties them in between. Bytes
 * builds images by hand for damaged or foreign layouts, and BuildFullConfig fills the record kinds
 * for round trips. The later tests work on files in a temporary home set by SetRunelHome: what
 * SaveConfig writes, what LoadConfig moves aside, and whether file or memory changed since the
 * last load or save.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "addressbook/Contact.h"
#include "config/Options.h"
#include "model/Errors.h"
#include "nodelist/NodeIndex.h"

namespace {

/// Builds file images by hand, for layouts the writer never produces.
struct Bytes {
    std::string b;
    // Lowest byte first, so 0x302 becomes 02 03 00 00. The shift is done unsigned, which gives -1
    // as four FF bytes.
    Bytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(char(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& U16(uint16_t v) {
        b.push_back(char(v));
        b.push_back(char(v >> 8));
        return *this;
    }
    Bytes& U8(uint8_t v) {
        b.push_back(char(v));
        return *this;
    }
    // Length as 32 bits, then the characters without an end mark. Nothing is cut here, so a test
    // can write texts longer than the reader keeps.
    Bytes& Str(const std::string& s) {
        I32(int32_t(s.size()));
        b += s;
        return *this;
    }
    /// Items 1 to 10 of an empty main file.
    Bytes& EmptyHead() {
        // Eight numbers or empty lengths of 4 bytes and two single bytes: 34 bytes. The list
        // counts start right after, the template count at 34 and, with no templates or addresses,
        // the area count at 42.
        for (int i = 0; i < 8; ++i)
            I32(0);
        return U8(0).U8(0);
    }
    /// A user record with empty texts and an empty tree, names given.
    Bytes& User(const std::string& name, const std::string& font, int32_t id = 1) {
        Str(name).Str("").I32(id);
        for (int i = 0; i < 4; ++i)
            I32(-1);
        for (int i = 0; i < 8; ++i)
            Str("");
        for (int i = 0; i < 11; ++i)
            U8(0);
        I32(0).I32(0).I32(0); // tab, indent, empty tree
        // With empty texts the record takes 143 bytes: 12 for two texts and the number, 16 for the
        // references, 32 + 11 + 12 for the next three groups, these 52, and 8 for the font and its
        // size. Several tests below count offsets with this sum.
        b += std::string(52, '\0');
        return Str(font).I32(10);
    }
};

// Reads back what I32 writes. It starts at the highest byte, and the uint8_t cast stops a negative
// char from filling the upper bits. The caller must make sure that four bytes exist at that
// position.
int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return int32_t(v);
}

/// A configuration with every record kind and every field away from its default.
void BuildFullConfig() {
    TosserType = 2;
    TosserConfig = "/etc/fido/config";
    NodelistDir = "/var/nodelist/";
    NodelistMasks = {"nodelist.*", "pnt5020.*"};
    // Longer than the 255 characters a short string may have; items of a list are not cut, which
    // the round trip checks.
    Origins = {"First origin", std::string(400, 'o')};
    NetmailFlag = "/var/flags/netmail.flg";
    EchoLog = "/var/log/echotoss.log";
    AutoRescan = 15;
    ConfirmExit = true;
    CheckNickName = true;
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_unique<Template>();
        t->Name = "Template " + std::to_string(i);
        t->Lines = {"Hello @To!", "", std::string(300, 'x')};
        Templates.push_back(std::move(t));
    }
    // Addresses and templates have to exist before the areas and users below can point at them;
    // the files hold such a pointer as a position in the list.
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 9696, 0)));
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 9696, 17, "fidonet")));
    for (int i = 0; i < 3; ++i) {
        Area* e = AddArea("AREA" + std::to_string(i));
        e->Path = "/var/spool/area" + std::to_string(i) + ".sqd";
        e->Tag = "Tag " + std::to_string(i);
        e->Aka = i == 1 ? Akas[1].get() : (i == 2 ? Akas[0].get() : nullptr);
        e->Origin = "Origin " + std::to_string(i);
        e->AreaType = uint8_t(i);
        e->BaseType = uint8_t(i % 2);
        e->DefaultAttr = uint16_t(0x8123 + i);
        e->AreaFlags = uint8_t(7 - i);
    }
    Profile* u = AddUser("Ivan Petrov", 3);
    u->RealName = "Ivan P.";
    u->NewTemplate = Templates[1].get();
    u->ReplyTemplate = Templates[0].get();
    u->ReplyInTemplate = nullptr;
    u->ForwardTemplate = Templates[1].get();
    u->FontName = "DejaVu Sans Mono";
    u->FontSize = 13;
    u->BackColor = 0x00010203;
    u->TextColor = 0x00040506;
    u->AddressColor = 0x00070809;
    u->Quote1Color = 0x000A0B0C;
    u->Quote2Color = 0x000D0E0F;
    u->Quote3Color = 0x00101112;
    u->Quote4Color = 0x00131415;
    u->HiddenColor = 0x00161718;
    u->TearOriginColor = 0x00191A1B;
    u->SelTextColor = 0x001C1D1E;
    u->SelBackColor = 0x001F2021;
    u->TextStyles = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int i = 0; i < 8; ++i)
        u->HotKeys[size_t(i)] = "F" + std::to_string(i + 5);
    // In the order in which the round trip checks them the eleven switches alternate between on
    // and off, so a shift by one place turns a check over.
    u->ConfirmDelete = u->ReplyAreaFolder = u->GroupUndo = u->AutoIndent = true;
    u->FindTextAtCursor = u->OverwriteBlocks = true;
    u->SpacesInTab = 4;
    u->BlockIndent = -2;
    // The tree becomes area 0, Outer {area 2, Inner {area 1, area 1}, Empty}, area 2. It covers
    // nesting, an empty folder, a repeated entry and an area listed at two levels.
    AddEntry(u->AreaTree, Areas[0].get());
    AreaNode* outer = AddFolder(u->AreaTree, "Outer");
    AddEntry(outer->Children, Areas[2].get());
    AreaNode* inner = AddFolder(outer->Children, "Inner");
    AddEntry(inner->Children, Areas[1].get());
    AddEntry(inner->Children, Areas[1].get());
    AddFolder(outer->Children, "Empty");
    AddEntry(u->AreaTree, Areas[2].get());
    Profile* second = AddUser("Second", 4);
    AddEntry(second->AreaTree, Areas[1].get());
    // The outbound area is owned by NetmailOut and is not in Areas, so its record is written
    // apart, at the end of the file.
    NetmailOut = std::make_unique<Area>();
    NetmailOut->Path = "/var/spool/out/";
    NetmailOut->DefaultAttr = 0x23;
    NetmailOut->Aka = Akas[0].get();

    auto c = std::make_unique<Contact>();
    c->FidoAddr = MakeAddr(2, 5020, 1, 2, "fidonet");
    c->FirstName = std::string(1000, 'F');
    c->MiddleName = "M";
    c->LastName = "L";
    c->NikName = "nick";
    c->EMails = {"a@example.org", "b@example.org"};
    c->BirthDay = 27000.5;
    c->VoicePhone = "1";
    c->FaxPhone = "2";
    c->DataPhone = "3";
    c->BBSName = "BBS";
    c->WebPage = "http://example.org";
    c->StreetAddr = {"Street 1", "Flat 2"};
    c->City = "Moscow";
    c->State = "S";
    c->ZIP = "101000";
    c->Country = "RU";
    c->CompName = "C";
    c->JobTitle = "J";
    c->Dep = "D";
    c->CompVoice = "CV";
    c->CompFax = "CF";
    c->CompStrAddr = {"Office"};
    c->CompCity = "CC";
    c->CompState = "CS";
    c->CompZIP = "CZ";
    c->CompCountry = "CO";
    c->CompWeb = "CW";
    AddressBook.push_back(std::move(c));
    AddressBook.push_back(std::make_unique<Contact>());
}

} // namespace

using ConfigFiles = ConfigTest;

TEST_F(ConfigFiles, EmptyConfigurationIs51AndFourZeroBytes) {
    // 34 bytes of head, four counts of 4 bytes for templates, addresses, areas and users, and one
    // byte for the absent netmail area: 34 + 16 + 1 = 51. The empty address book is just its
    // count.
    EXPECT_EQ(EncodeMainConfig(), std::string(51, '\0'));
    EXPECT_EQ(EncodeAddressBook(), std::string(4, '\0'));

    TempDir home;
    SetRunelHome(home.File("sub/dir"));
    SaveConfig();
    EXPECT_EQ(ReadBytes(home.File("sub/dir/runelit.cfg")), std::string(51, '\0'));
    EXPECT_EQ(ReadBytes(home.File("sub/dir/ftnaddrs.cfg")), std::string(4, '\0'));
}

TEST_F(ConfigFiles, EveryRecordKindSurvivesARoundTrip) {
    BuildFullConfig();
    const std::string main = EncodeMainConfig();
    const std::string book = EncodeAddressBook();
    // The decoded state must come from the bytes alone, so the globals are emptied first. Equal
    // images after the second encoding do not prove enough: a field that both directions skip
    // would pass, hence the checks of single fields below.
    Clean();
    DecodeMainConfig(main);
    DecodeAddressBook(book);
    EXPECT_EQ(EncodeMainConfig(), main);
    EXPECT_EQ(EncodeAddressBook(), book);

    EXPECT_EQ(TosserType, 2);
    EXPECT_EQ(TosserConfig, "/etc/fido/config");
    EXPECT_EQ(NodelistDir, "/var/nodelist/");
    EXPECT_EQ(NodelistMasks, (StringList{"nodelist.*", "pnt5020.*"}));
    EXPECT_EQ(Origins[1], std::string(400, 'o'));
    EXPECT_EQ(NetmailFlag, "/var/flags/netmail.flg");
    EXPECT_EQ(EchoLog, "/var/log/echotoss.log");
    EXPECT_EQ(AutoRescan, 15);
    EXPECT_TRUE(ConfirmExit);
    EXPECT_TRUE(CheckNickName);
    ASSERT_EQ(Templates.size(), 2u);
    EXPECT_EQ(Templates[1]->Name, "Template 1");
    EXPECT_EQ(Templates[1]->Lines[2], std::string(300, 'x')); // list items are not short
    ASSERT_EQ(Akas.size(), 2u);
    EXPECT_EQ(*Akas[1], MakeAddr(2, 5020, 9696, 17, "fidonet"));
    ASSERT_EQ(Areas.size(), 3u);
    EXPECT_EQ(Areas[0]->Aka, nullptr);
    EXPECT_EQ(Areas[1]->Aka, Akas[1].get());
    EXPECT_EQ(Areas[2]->Aka, Akas[0].get());
    EXPECT_EQ(Areas[2]->Path, "/var/spool/area2.sqd");
    EXPECT_EQ(Areas[2]->Tag, "Tag 2");
    EXPECT_EQ(Areas[2]->Origin, "Origin 2");
    EXPECT_EQ(Areas[2]->AreaType, 2);
    EXPECT_EQ(Areas[1]->BaseType, 1);
    EXPECT_EQ(Areas[2]->DefaultAttr, 0x8125);
    EXPECT_EQ(Areas[2]->AreaFlags, 5);
    EXPECT_EQ(Areas[0]->Base, nullptr);

    ASSERT_EQ(Users.size(), 2u);
    const Profile& u = *Users[0];
    EXPECT_EQ(u.UserName, "Ivan Petrov");
    EXPECT_EQ(u.RealName, "Ivan P.");
    EXPECT_EQ(u.UserId, 3);
    EXPECT_EQ(u.NewTemplate, Templates[1].get());
    EXPECT_EQ(u.ReplyTemplate, Templates[0].get());
    EXPECT_EQ(u.ReplyInTemplate, nullptr);
    EXPECT_EQ(u.ForwardTemplate, Templates[1].get());
    EXPECT_EQ(u.FontName, "DejaVu Sans Mono");
    EXPECT_EQ(u.FontSize, 13);
    EXPECT_EQ(u.BackColor, 0x00010203u);
    EXPECT_EQ(u.TearOriginColor, 0x00191A1Bu);
    EXPECT_EQ(u.SelBackColor, 0x001F2021u);
    EXPECT_EQ(u.TextStyles, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(u.HotKeys[0], "F5");
    EXPECT_EQ(u.HotKeys[7], "F12");
    EXPECT_TRUE(u.ConfirmDelete);
    EXPECT_FALSE(u.ConfirmAppend);
    EXPECT_TRUE(u.ReplyAreaFolder);
    EXPECT_FALSE(u.BackspaceUnindents);
    EXPECT_TRUE(u.GroupUndo);
    EXPECT_FALSE(u.ForceCutCopy);
    EXPECT_TRUE(u.AutoIndent);
    EXPECT_FALSE(u.SmartTab);
    EXPECT_TRUE(u.FindTextAtCursor);
    EXPECT_FALSE(u.PersistentBlock);
    EXPECT_TRUE(u.OverwriteBlocks);
    EXPECT_EQ(u.SpacesInTab, 4);
    EXPECT_EQ(u.BlockIndent, -2);

    // The tree keeps nesting and order.
    ASSERT_EQ(u.AreaTree.size(), 3u);
    EXPECT_EQ(u.AreaTree[0]->Echo, Areas[0].get());
    ASSERT_TRUE(u.AreaTree[1]->IsFolder);
    EXPECT_EQ(u.AreaTree[1]->FolderName, "Outer");
    const auto& outer = u.AreaTree[1]->Children;
    ASSERT_EQ(outer.size(), 3u);
    EXPECT_EQ(outer[0]->Echo, Areas[2].get());
    ASSERT_TRUE(outer[1]->IsFolder);
    EXPECT_EQ(outer[1]->FolderName, "Inner");
    ASSERT_EQ(outer[1]->Children.size(), 2u);
    EXPECT_EQ(outer[1]->Children[1]->Echo, Areas[1].get());
    EXPECT_TRUE(outer[2]->IsFolder);
    EXPECT_TRUE(outer[2]->Children.empty());
    EXPECT_EQ(u.AreaTree[2]->Echo, Areas[2].get());
    EXPECT_EQ(Users[1]->AreaTree[0]->Echo, Areas[1].get());

    ASSERT_NE(NetmailOut, nullptr);
    EXPECT_EQ(NetmailOut->Path, "/var/spool/out/");
    EXPECT_EQ(NetmailOut->DefaultAttr, 0x23);
    EXPECT_EQ(NetmailOut->Aka, Akas[0].get());

    ASSERT_EQ(AddressBook.size(), 2u);
    const Contact& c = *AddressBook[0];
    EXPECT_EQ(c.FidoAddr, MakeAddr(2, 5020, 1, 2, "fidonet"));
    EXPECT_EQ(c.FirstName, std::string(1000, 'F'));
    EXPECT_EQ(c.NikName, "nick");
    EXPECT_EQ(c.EMails, (StringList{"a@example.org", "b@example.org"}));
    EXPECT_DOUBLE_EQ(c.BirthDay, 27000.5);
    EXPECT_EQ(c.WebPage, "http://example.org");
    EXPECT_EQ(c.StreetAddr.size(), 2u);
    EXPECT_EQ(c.CompFax, "CF");
    EXPECT_EQ(c.CompStrAddr, (StringList{"Office"}));
    EXPECT_EQ(c.CompWeb, "CW");
    EXPECT_EQ(AddressBook[1]->FidoAddr, MakeAddr(0, 0, 0, 0));
}

TEST_F(ConfigFiles, SaveAndLoadThroughTheHome) {
    TempDir home;
    SetRunelHome(home.Str());
    BuildFullConfig();
    const std::string main = EncodeMainConfig();
    const std::string book = EncodeAddressBook();
    SaveConfig();
    Clean();
    LoadConfig();
    EXPECT_EQ(EncodeMainConfig(), main);
    EXPECT_EQ(EncodeAddressBook(), book);
    // Nothing but the two files is left behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.Str())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST_F(ConfigFiles, TrueIsWrittenAsFFAndAnyNonZeroByteReadsTrue) {
    ConfirmExit = true;
    std::string bytes = EncodeMainConfig();
    // Eight 4-byte values, numbers and empty lengths, end at 32, so the two switches are at 32 and
    // 33: ConfirmExit, then CheckNickName.
    EXPECT_EQ(uint8_t(bytes[32]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[33]), 0x00);
    bytes[32] = 0x01;
    bytes[33] = 0x01;
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_TRUE(ConfirmExit);
    EXPECT_TRUE(CheckNickName);
}

TEST_F(ConfigFiles, ByteSettingsUseOnlyTheLowByte) {
    Bytes b;
    // The low byte is 01, so type 1 is expected; in the area below, 0x302 gives AreaType 2 and
    // 0x7701 gives BaseType 1 in the same way.
    b.I32(0x12345601);
    for (int i = 0; i < 7; ++i)
        b.I32(0);
    b.U8(0).U8(0).I32(0).I32(0);
    b.I32(1).Str("A").Str("").Str("").I32(-1).Str("").I32(0x302).I32(0x7701).U16(0).U8(0);
    b.I32(0).U8(0);
    DecodeMainConfig(b.b);
    EXPECT_EQ(TosserType, 1);
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0]->AreaType, 2);
    EXPECT_EQ(Areas[0]->BaseType, 1);
}

TEST_F(ConfigFiles, MissingReferencesAreWrittenAsMinusOneAndReadAsNone) {
    // Neither object is in its global list, so the encoder finds no position for it and writes -1.
    Template deleted;
    FtnAddr gone;
    // The offsets below count on empty texts: the area record begins at 34 + 3 * 4 = 46, and three
    // empty lengths put the reference at 46 + 12 = 58.
    Area* e = AddArea("");
    e->Aka = &gone; // not in Akas
    Profile* u = AddUser("", 1);
    u->NewTemplate = &deleted;
    AddEntry(u->AreaTree, e);
    const std::string bytes = EncodeMainConfig();
    // Area record at 46: three empty strings, then the Aka reference.
    EXPECT_EQ(Int32At(bytes, 58), -1);
    // User record at 46 + 31 + 4: two empty strings and the number, then NewTemplate.
    EXPECT_EQ(Int32At(bytes, 81 + 12), -1);
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_EQ(Areas[0]->Aka, nullptr);
    EXPECT_EQ(Users[0]->NewTemplate, nullptr);
}

TEST_F(ConfigFiles, OutOfRangeReferencesReadAsNone) {
    Templates.push_back(std::make_unique<Template>());
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(1, 2, 3, 4)));
    Area* e = AddArea("A");
    e->Tag.clear();
    e->Aka = Akas[0].get();
    Profile* u = AddUser("", 1);
    u->FontName.clear();
    u->ReplyTemplate = Templates[0].get();
    std::string bytes = EncodeMainConfig();
    // Patch the Aka reference and the ReplyTemplate reference to positions past the lists.
    const size_t areaAka = bytes.find(std::string("\x01\0\0\0A", 5)) + 5 + 8;
    ASSERT_EQ(Int32At(bytes, areaAka), 0);
    bytes[areaAka] = 1;
    // Counted from the end: one byte for the absent netmail area and a user record of 143 bytes,
    // which is why the font name was cleared. NewTemplate is at 12 and ReplyTemplate at 16.
    const size_t userStart = bytes.size() - 1 - 143;
    ASSERT_EQ(Int32At(bytes, userStart + 16), 0);
    bytes[userStart + 16] = 7;
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_EQ(Areas[0]->Aka, nullptr);
    EXPECT_EQ(Users[0]->ReplyTemplate, nullptr);
}

TEST_F(ConfigFiles, ShortStringsAreCutTo255OnReadingAndWriting) {
    const std::string longText(300, 'n');
    Bytes b;
    // The two long texts are the first and the last of the record, so a reader that kept 255
    // characters without skipping the other 45 would misread what follows the name.
    b.EmptyHead().I32(0).I32(0).I32(0).I32(1).User(longText, longText).U8(0);
    DecodeMainConfig(b.b);
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->UserName, std::string(255, 'n'));
    EXPECT_EQ(Users[0]->FontName, std::string(255, 'n'));
    EXPECT_EQ(Users[0]->FontSize, 10); // the bytes after the long texts were still read right

    Clean();
    Area* e = AddArea(longText);
    e->Path = longText;
    const std::string written = EncodeMainConfig();
    EXPECT_EQ(Int32At(written, 46), 255);
}

TEST_F(ConfigFiles, AddressBookTextsKeepTheirLength) {
    auto c = std::make_unique<Contact>();
    // More than 255 and more than a 16-bit length can hold; 256 below is the smallest length that
    // a cut at 255 would change.
    c->LastName = std::string(70000, 'L');
    c->CompWeb = std::string(256, 'w');
    AddressBook.push_back(std::move(c));
    const std::string bytes = EncodeAddressBook();
    Clean();
    DecodeAddressBook(bytes);
    ASSERT_EQ(AddressBook.size(), 1u);
    EXPECT_EQ(AddressBook[0]->LastName.size(), 70000u);
    EXPECT_EQ(AddressBook[0]->CompWeb.size(), 256u);
}

TEST_F(ConfigFiles, AbsentNetmailOutboundEndsWithOneZeroByte) {
    AddUser("u", 1)->FontName.clear();
    std::string bytes = EncodeMainConfig();
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes.size(), 51u + 143u + 1u); // "u" adds one byte to the user record
    NetmailOut = std::make_unique<Area>();
    bytes = EncodeMainConfig();
    // The marker follows 50 bytes of head and counts and a user record of 144, so it is at 194 =
    // 51 + 143. It turns from 0 to FF, and the empty area record adds 31 bytes.
    EXPECT_EQ(uint8_t(bytes[51 + 143]), 0xFF);
    EXPECT_EQ(bytes.size(), 51u + 143u + 1u + 31u);
}

TEST_F(ConfigFiles, TreeEntriesWithoutAreaAreDroppedAtLoad) {
    Bytes b;
    b.EmptyHead().I32(0).I32(0);
    b.I32(1).Str("A").Str("").Str("").I32(-1).Str("").I32(0).I32(0).U16(0).U8(0);
    // One user whose tree holds: entry -1, folder {entry 5, entry 0}, entry 0.
    b.I32(1).Str("u").Str("").I32(1);
    for (int i = 0; i < 4; ++i)
        b.I32(-1);
    for (int i = 0; i < 8; ++i)
        b.Str("");
    for (int i = 0; i < 11; ++i)
        b.U8(0);
    b.I32(0).I32(0);
    // Each entry starts with a flag byte: 0 with a position in the area list, or non-zero with a
    // name, a count and the children. Positions -1 and 5 have no area, since the list holds one,
    // so both entries go and the folder keeps one child.
    b.I32(3);
    b.U8(0).I32(-1);
    b.U8(0xFF).Str("F").I32(2).U8(0).I32(5).U8(0).I32(0);
    b.U8(0).I32(0);
    b.b += std::string(52, '\0');
    b.Str("font").I32(9).U8(0);
    DecodeMainConfig(b.b);
    ASSERT_EQ(Users.size(), 1u);
    const AreaNodeList& tree = Users[0]->AreaTree;
    ASSERT_EQ(tree.size(), 2u);
    ASSERT_TRUE(tree[0]->IsFolder);
    ASSERT_EQ(tree[0]->Children.size(), 1u);
    EXPECT_EQ(tree[0]->Children[0]->Echo, Areas[0].get());
    EXPECT_EQ(tree[1]->Echo, Areas[0].get());
}

TEST_F(ConfigFiles, EveryTruncationOfAGoodFileIsAReadError) {
    BuildFullConfig();
    const std::string main = EncodeMainConfig();
    const std::string book = EncodeAddressBook();
    // Tries each length from 0 to one byte short, so a cut inside a number, a text or a list is
    // covered, and also one exactly between two records: the counts say that more must come.
    for (size_t len = 0; len < main.size(); ++len) {
        Clean();
        EXPECT_THROW(DecodeMainConfig(main.substr(0, len)), EReadError) << len;
    }
    for (size_t len = 0; len < book.size(); ++len) {
        Clean();
        EXPECT_THROW(DecodeAddressBook(book.substr(0, len)), EReadError) << len;
    }
}

TEST_F(ConfigFiles, AnyChangedByteLoadsOrIsAReadError) {
    BuildFullConfig();
    const std::string main = EncodeMainConfig();
    const std::string book = EncodeAddressBook();
    for (size_t at = 0; at < main.size() + book.size(); ++at) {
        // XOR with these flips all bits, the highest bit or the lowest bit of one byte, which
        // among others makes counts negative, huge or off by one.
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
            std::string bytes = at < main.size() ? main : book;
            const size_t pos = at < main.size() ? at : at - main.size();
            bytes[pos] = char(bytes[pos] ^ value);
            Clean();
            try {
                if (at < main.size())
                    DecodeMainConfig(bytes);
                else
                    DecodeAddressBook(bytes);
            } catch (const EReadError&) {
            }
            // Checked after a failed load as well: a half-read tree must not hold a top-level
            // entry that is neither a folder nor tied to an area.
            for (const auto& u : Users)
                for (const auto& node : u->AreaTree)
                    EXPECT_TRUE(node->IsFolder || node->Echo != nullptr) << at;
        }
    }
}

TEST_F(ConfigFiles, ImpossibleCountsAndLengthsAreReadErrorsNotAllocations) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A count or length has to be checked against the bytes that are left before memory is
    // reserved for it.
    std::vector<Case> cases;
    auto head = [] { return Bytes().EmptyHead(); };
    cases.push_back({"huge string", Bytes().I32(0).I32(0x7FFFFFFF).b});
    cases.push_back({"negative string", Bytes().I32(0).I32(-5).b});
    cases.push_back({"huge list", Bytes().I32(0).I32(0).I32(0).I32(0x7FFFFFFF).b});
    cases.push_back({"negative list", Bytes().I32(0).I32(0).I32(0).I32(-1).b});
    cases.push_back({"huge templates", head().I32(0x10000000).b + std::string(64, '\0')});
    cases.push_back({"huge addresses", head().I32(0).I32(0x7FFFFFFF).b});
    // An empty area record takes 31 bytes, so 1000 of them need 31000 and the 30000 here are too
    // few.
    cases.push_back({"huge areas", head().I32(0).I32(0).I32(1000).b + std::string(30000, '\0')});
    cases.push_back({"negative users", head().I32(0).I32(0).I32(0).I32(INT32_MIN).b});
    Bytes deepTree = head().I32(0).I32(0).I32(0).I32(1);
    deepTree.Str("u").Str("").I32(1);
    for (int i = 0; i < 4; ++i)
        deepTree.I32(-1);
    for (int i = 0; i < 8; ++i)
        deepTree.Str("");
    for (int i = 0; i < 11; ++i)
        deepTree.U8(0);
    deepTree.I32(0).I32(0);
    Bytes hugeTree = deepTree;
    hugeTree.I32(0x40000000);
    cases.push_back({"huge tree", hugeTree.b + std::string(200, '\0')});
    // Writes kMaxFolderDepth + 2 folders, each the single child of the one above. The zeros added
    // later give the innermost an empty list and are enough for the rest of the record, so the
    // depth is what has to raise the error.
    for (int depth = 0; depth <= kMaxFolderDepth + 1; ++depth)
        deepTree.I32(1).U8(1).Str("");
    cases.push_back({"folders nested too deep", deepTree.b + std::string(200, '\0')});
    for (const auto& c : cases) {
        Clean();
        EXPECT_THROW(DecodeMainConfig(c.bytes), EReadError) << c.what;
    }
    Clean();
    EXPECT_THROW(DecodeAddressBook(Bytes().I32(0x7FFFFFFF).b), EReadError);
    EXPECT_THROW(DecodeAddressBook(Bytes().I32(-1).b), EReadError);
    // The length stands after 12 bytes, so the text would begin at 16; 0x7FFFFFF0 + 16 is
    // 0x80000000, which a sum in signed 32 bits cannot hold. Comparing the length with the bytes
    // left avoids that sum.
    EXPECT_THROW(DecodeAddressBook(Bytes().I32(1).U16(0).U16(0).U16(0).U16(0).I32(0x7FFFFFF0).b +
                                   std::string(120, '\0')),
                 EReadError);
}

TEST_F(ConfigFiles, ReadErrorsSayWhere) {
    try {
        // The text of 100 characters has its length at offset 4, after the first number, and no
        // bytes behind it. The message must give the offset of the length field, not of the end.
        DecodeMainConfig(Bytes().I32(0).I32(100).b, "runelit.cfg");
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("runelit.cfg"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("0x4"), std::string::npos);
    }
}

TEST_F(ConfigFiles, MissingMainFileIsTheFirstStartAndKeepsNothingAside) {
    TempDir home;
    SetRunelHome(home.Str());
    // No file means default settings and no error, and the load itself must not write anything.
    EXPECT_NO_THROW(LoadConfig());
    EXPECT_EQ(EncodeMainConfig(), std::string(51, '\0'));
    EXPECT_TRUE(std::filesystem::is_empty(home.Str()));
}

TEST_F(ConfigFiles, MissingMainFileLeavesTheAddressBookInPlaceAndLoaded) {
    TempDir home;
    SetRunelHome(home.Str());
    BuildFullConfig();
    const std::string book = EncodeAddressBook();
    Clean();
    WriteBytes(home.File("ftnaddrs.cfg"), book);
    EXPECT_NO_THROW(LoadConfig());
    EXPECT_TRUE(Areas.empty() && Users.empty());
    EXPECT_EQ(EncodeAddressBook(), book);
    EXPECT_FALSE(std::filesystem::exists(home.File("ftnaddrs.cfg.damaged")));
    // The save at program end writes the book it read, not an empty one.
    SaveConfig();
    EXPECT_EQ(ReadBytes(home.File("ftnaddrs.cfg")), book);
}

TEST_F(ConfigFiles, DamagedMainFileIsKeptAsideAndNeverOverwritten) {
    TempDir home;
    SetRunelHome(home.Str());
    BuildFullConfig();
    const std::string good = EncodeMainConfig();
    const std::string book = EncodeAddressBook();
    Clean();
    const std::string first = good.substr(0, 100);
    WriteBytes(home.File("runelit.cfg"), first);
    WriteBytes(home.File("ftnaddrs.cfg"), book);
    // The error is thrown after both files have been dealt with: the damaged one is renamed, and
    // the address book is loaded, as the checks below show.
    EXPECT_THROW(LoadConfig(), EReadError);
    EXPECT_TRUE(Areas.empty() && Users.empty() && Templates.empty());
    EXPECT_EQ(ReadBytes(home.File("runelit.cfg.damaged")), first);
    EXPECT_FALSE(std::filesystem::exists(home.File("runelit.cfg")));
    // The address book is a sound file of its own: it is read and stays where it is.
    EXPECT_EQ(EncodeAddressBook(), book);
    EXPECT_EQ(ReadBytes(home.File("ftnaddrs.cfg")), book);
    EXPECT_FALSE(std::filesystem::exists(home.File("ftnaddrs.cfg.damaged")));

    // The program goes on empty and saves at its end; the next damage does not replace
    // the first copy.
    SaveConfig();
    EXPECT_EQ(ReadBytes(home.File("runelit.cfg.damaged")), first);
    EXPECT_EQ(ReadBytes(home.File("ftnaddrs.cfg")), book);
    // Seven bytes end inside the length of the first text. The name .damaged is taken by now, so
    // the second copy gets the suffix .1.
    const std::string second = good.substr(0, 7);
    WriteBytes(home.File("runelit.cfg"), second);
    Clean();
    EXPECT_THROW(LoadConfig(), EReadError);
    EXPECT_EQ(ReadBytes(home.File("runelit.cfg.damaged")), first);
    EXPECT_EQ(ReadBytes(home.File("runelit.cfg.damaged.1")), second);
    EXPECT_EQ(ReadBytes(home.File("ftnaddrs.cfg")), book);
    EXPECT_FALSE(std::filesystem::exists(home.File("ftnaddrs.cfg.damaged")));
}

TEST_F(ConfigFiles, DamagedMainFileAndDamagedAddressBookAreBothKeptAside) {
    TempDir home;
    SetRunelHome(home.Str());
    WriteBytes(home.File("runelit.cfg"), std::string(7, '\0'));
    WriteBytes(home.File("ftnaddrs.cfg"), std::string(3, '\0'));
    // A damaged address book alone raises nothing, so this error stands for the main file; both
    // must be moved aside before it leaves LoadConfig.
    EXPECT_THROW(LoadConfig(), EReadError);
    EXPECT_TRUE(AddressBook.empty());
    EXPECT_EQ(ReadBytes(home.File("runelit.cfg.damaged")), std::string(7, '\0'));
    EXPECT_EQ(ReadBytes(home.File("ftnaddrs.cfg.damaged")), std::string(3, '\0'));
}

TEST_F(ConfigFiles, MainFileThatIsNoFileIsKeptAside) {
    TempDir home;
    SetRunelHome(home.Str());
    std::filesystem::create_directory(home.File("runelit.cfg"));
    // A directory cannot be read as a file, so the error is EFileError and not EReadError, but it
    // is moved aside in the same way.
    EXPECT_THROW(LoadConfig(), EFileError);
    EXPECT_TRUE(std::filesystem::is_directory(home.File("runelit.cfg.damaged")));
}

TEST_F(ConfigFiles, FifoInThePlaceOfTheFilesDoesNotStallTheLoad) {
    TempDir home;
    SetRunelHome(home.Str());
    // Opening a FIFO for reading waits until a writer appears, so a plain open would hang the test
    // here.
    ASSERT_EQ(::mkfifo(home.File("runelit.cfg").c_str(), 0600), 0);
    EXPECT_THROW(LoadConfig(), EFileError);
    WriteBytes(home.File("runelit.cfg"), std::string(51, '\0'));
    ASSERT_EQ(::mkfifo(home.File("ftnaddrs.cfg").c_str(), 0600), 0);
    // A fault in the address book is not thrown: the configuration stays and the book is empty.
    EXPECT_NO_THROW(LoadConfig());
    EXPECT_TRUE(AddressBook.empty());
}

TEST_F(ConfigFiles, GoodMainFileWithoutAddressBookKeepsTheConfiguration) {
    TempDir home;
    SetRunelHome(home.Str());
    BuildFullConfig();
    const std::string main = EncodeMainConfig();
    Clean();
    WriteBytes(home.File("runelit.cfg"), main);
    EXPECT_NO_THROW(LoadConfig());
    EXPECT_EQ(EncodeMainConfig(), main);
    EXPECT_TRUE(AddressBook.empty());
    EXPECT_FALSE(std::filesystem::exists(home.File("ftnaddrs.cfg.damaged")));
}

TEST_F(ConfigFiles, GoodMainFileWithDamagedAddressBookKeepsTheConfiguration) {
    TempDir home;
    SetRunelHome(home.Str());
    BuildFullConfig();
    const std::string main = EncodeMainConfig();
    const std::string damaged = EncodeAddressBook().substr(0, 50);
    Clean();
    WriteBytes(home.File("runelit.cfg"), main);
    WriteBytes(home.File("ftnaddrs.cfg"), damaged);
    EXPECT_NO_THROW(LoadConfig());
    EXPECT_EQ(EncodeMainConfig(), main);
    EXPECT_TRUE(AddressBook.empty());
    EXPECT_EQ(ReadBytes(home.File("ftnaddrs.cfg.damaged")), damaged);
    EXPECT_FALSE(std::filesystem::exists(home.File("ftnaddrs.cfg")));
    EXPECT_FALSE(std::filesystem::exists(home.File("runelit.cfg.damaged")));
}

TEST_F(ConfigFiles, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    TempDir home;
    SetRunelHome(home.Str());
    // A directory in the place of the address book makes its rename fail.
    std::filesystem::create_directories(home.File("ftnaddrs.cfg/x"));
    AddArea("A");
    EXPECT_THROW(SaveConfig(), EFileError);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.Str())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "runelit.cfg" || name == "ftnaddrs.cfg") << name;
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST_F(ConfigFiles, AtomicWriteKeepsThePermissionsOfTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("f");
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    // An atomic replacement puts a new file under the old name, so the old mode has to be carried
    // over.
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ConfigFiles, AtomicWriteThroughASymbolicLinkReplacesItsTarget) {
    TempDir dir;
    WriteBytes(dir.File("real"), "old");
    std::filesystem::create_symlink(dir.File("real"), dir.File("link"));
    // Renaming onto the link would replace the link itself, so the write has to find its target
    // first.
    WriteFileAtomically(dir.File("link"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(ReadBytes(dir.File("real")), "new");
}

TEST_F(ConfigFiles, LoadConfigLoadsTheNodeIndexOfTheNodelistDirectory) {
    TempDir home;
    SetRunelHome(home.Str());
    NodelistDir = home.Str() + "/";
    SaveConfig();
    WriteBytes(home.File("Runel.ndx"), std::string(37, '\x01'));
    Clean();
    LoadConfig();
    EXPECT_EQ(LoadedNodeIndex.size(), 2u);
    ResetConfig();
    EXPECT_TRUE(LoadedNodeIndex.empty());
}

TEST_F(ConfigFiles, FifoAsTheNodeIndexDoesNotStallTheLoad) {
    TempDir home;
    SetRunelHome(home.Str());
    NodelistDir = home.Str() + "/";
    SaveConfig();
    ASSERT_EQ(::mkfifo(home.File("Runel.ndx").c_str(), 0600), 0);
    Clean();
    // An index that cannot be read counts as none; the error does not reach the caller and the
    // settings stay loaded.
    EXPECT_NO_THROW(LoadConfig());
    EXPECT_EQ(NodelistDir, home.Str() + "/");
    EXPECT_TRUE(LoadedNodeIndex.empty());
}

// What the window program checks at its end: did another program change the file, did this
// run change the configuration.

namespace {

/// A home with a saved configuration of one area, loaded again as at a start.
void StartWithOneArea(const TempDir& home) {
    SetRunelHome(home.Str());
    AddArea("A");
    SaveConfig();
    ResetConfig();
    // The reset makes the state come from the file, and LoadConfig records the file and the loaded
    // settings as the reference that both change checks compare with.
    LoadConfig();
}

} // namespace

TEST_F(ConfigFiles, NothingChangedRightAfterALoadOrASave) {
    TempDir home;
    StartWithOneArea(home);
    EXPECT_FALSE(ConfigFileChangedOnDisk());
    EXPECT_FALSE(ConfigChangedInMemory());
    AddArea("B");
    SaveConfig();
    EXPECT_FALSE(ConfigFileChangedOnDisk());
    EXPECT_FALSE(ConfigChangedInMemory());
}

TEST_F(ConfigFiles, ChangesInMemoryAreSeenAndLeaveTheDiskUnchanged) {
    const std::vector<std::pair<const char*, void (*)()>> changes = {
        {"new area", [] { AddArea("B"); }},
        {"changed area", [] { Areas[0]->Path = "/elsewhere/"; }},
        {"option", [] { ReplaceLookalikes = true; }},
        {"area option", [] { SetAreaOption("A", "Future", "1"); }},
        {"not reset setting", [] { EchoLog = "echotoss.log"; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        TempDir home;
        StartWithOneArea(home);
        change();
        EXPECT_TRUE(ConfigChangedInMemory());
        EXPECT_FALSE(ConfigFileChangedOnDisk());
        // All rounds run in one fixture and share the globals, so each has to empty them itself.
        Clean();
    }
    // A change undone is no change.
    TempDir home;
    StartWithOneArea(home);
    // Adding and removing leaves the same contents, so the check has to compare contents; a mark
    // set by each edit would report a change.
    RemoveArea(AddArea("B"));
    EXPECT_FALSE(ConfigChangedInMemory());
}

TEST_F(ConfigFiles, AnotherProgramsChangeOfTheFileIsSeen) {
    const std::vector<std::pair<const char*, void (*)(const std::string&)>> changes = {
        {"replaced by the same bytes",
         [](const std::string& path) { WriteFileAtomically(path, ReadBytes(path)); }},
        {"grown in place",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::app).put('\n');
         }},
        {"rewritten in place at another time",
         [](const std::string& path) {
             WriteBytes(path, ReadBytes(path));
             // Same bytes and same size, so the modification time, set to one second after the
             // epoch, is what gives the change away.
             const struct timespec times[2] = {{1, 0}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        TempDir home;
        StartWithOneArea(home);
        // The first row replaces the file with identical bytes and must count as a change too, so
        // the check goes by the file itself and not by its contents.
        change(home.File("runelit.cfg"));
        EXPECT_TRUE(ConfigFileChangedOnDisk());
        EXPECT_FALSE(ConfigChangedInMemory());
        // Saving makes the new file the reference.
        SaveConfig();
        EXPECT_FALSE(ConfigFileChangedOnDisk());
        Clean();
    }
}

TEST_F(ConfigFiles, ALoadWithoutAUsableFileMakesTheEmptyConfigurationTheReference) {
    for (const char* damage : {"", "short"}) {
        SCOPED_TRACE(damage);
        TempDir home;
        SetRunelHome(home.Str());
        // An empty text stands for a missing file; "short" is written as a broken one, which
        // LoadConfig moves aside, so in both rounds no main file is left afterwards.
        if (*damage)
            WriteBytes(home.File("runelit.cfg"), damage);
        try {
            LoadConfig();
        } catch (const EReadError&) {
        }
        EXPECT_FALSE(ConfigChangedInMemory());
        EXPECT_FALSE(ConfigFileChangedOnDisk());
        // The tool writes the first configuration while the window program runs.
        WriteBytes(home.File("runelit.cfg"), std::string(51, '\0'));
        EXPECT_TRUE(ConfigFileChangedOnDisk());
        AddArea("A");
        EXPECT_TRUE(ConfigChangedInMemory());
        Clean();
    }
}

TEST_F(ConfigFiles, AFileOfAnOlderWriterIsNoChangeInMemory) {
    // A font name longer than a short string and bytes after the layout: the load changes
    // both, neither is a change of this run.
    TempDir home;
    SetRunelHome(home.Str());
    Bytes b;
    b.EmptyHead().I32(0).I32(0).I32(0).I32(1).User("U", std::string(300, 'f'));
    b.U8(0);
    // Bytes after the end of the layout are ignored and do not make the load fail.
    b.b += "junk";
    WriteBytes(home.File("runelit.cfg"), b.b);
    LoadConfig();
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->FontName.size(), 255u);
    // The file differs from what the loaded settings encode to, so the reference in memory has to
    // be the encoding made after the load, not the bytes read.
    EXPECT_NE(EncodeMainConfig(), b.b);
    EXPECT_FALSE(ConfigChangedInMemory());
}
