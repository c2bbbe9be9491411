// The window-free rules of the address book: sort keys, name splitting, the contact made
// from a message and completed from the node index.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "addressbook/AddressBookRules.h"
#include "model/Errors.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace {

// A contact with just the fields that the sorting and e-mail tests look at; the rest keep their
// defaults.
std::unique_ptr<Contact> Rec(const std::string& first, const std::string& last = {},
                             const std::string& nik = {}, FtnAddr addr = MakeAddr(0, 0, 0, 0),
                             StringList emails = {}) {
    auto r = std::make_unique<Contact>();
    r->FirstName = first;
    r->LastName = last;
    r->NikName = nik;
    r->FidoAddr = std::move(addr);
    r->EMails = std::move(emails);
    return r;
}

// The first names stand for the contacts when an order is checked, so they must differ within one
// book.
std::vector<std::string> FirstNames(const std::vector<std::unique_ptr<Contact>>& book) {
    std::vector<std::string> names;
    for (const auto& r : book)
        names.push_back(r->FirstName);
    return names;
}

/// A scratch nodelist directory with one compiled nodelist.
class CompiledNodelist : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time apart, and the counter
        // does so for the tests within one process. The directory is still emptied first, since an
        // earlier process may have had the same number.
        static std::atomic<int> counter{0};
        Dir_ = std::filesystem::temp_directory_path() /
               ("runel-addrbook-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(Dir_);
        std::filesystem::create_directories(Dir_);
    }
    void TearDown() override {
        // The loaded index is shared by the whole program; left filled, it would carry this test's
        // nodes into the next one.
        LoadedNodeIndex.clear();
        // With an error code remove_all reports a failure instead of throwing, so a leftover
        // directory does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(Dir_, ec);
    }
    // Ends in a slash because file names are appended to it directly.
    std::string Dir() const { return Dir_.string() + "/"; }
    void Compile(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the compiler reads it. Binary mode keeps the CR LF as written. A second call in
        // the same test replaces the file.
        std::ofstream(Dir() + "nodelist.001", std::ios::binary) << text;
        CompileNodelist(Dir(), {"nodelist.*"});
        LoadNodeIndex(Dir());
    }

private:
    std::filesystem::path Dir_;
};

// Two regions, each with one net and one node. The net numbers begin with their region's number,
// 5020 with 50 and 463 with 46, which is the link the country lookup relies on. Each region line
// stands before its nodes.
const char* const kNodelist = "Zone,2,Zone_2,Europe,Z,1\r\n"
                              "Region,50,Russia,Moscow,R,1\r\n"
                              "Host,5020,Moscow_Net,Moscow,H,1\r\n"
                              ",100,Moscow_Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM\r\n"
                              "Region,46,Ural,Perm,R,1\r\n"
                              "Host,463,Perm_Net,Perm,H,1\r\n"
                              ",7,Perm_BBS,Perm,Olga_Sidorova,7-342-111-1111,9600\r\n";

} // namespace

TEST(AddressBookRules, SplitMailNameAtFirstAndLastSpace) {
    struct Case {
        const char* name;
        const char* first;
        const char* middle;
        const char* last;
    };
    // The first name ends at the first space and the last name starts after the last one; what
    // lies between, trimmed, is the middle name. "Jan van der Berg" thus keeps "van der" together,
    // and two spaces in a row leave an empty middle. The tab is trimmed off as well.
    const Case cases[] = {
        {"Ivan Petrov", "Ivan", "", "Petrov"},
        {"Ivan Ivanovich Petrov", "Ivan", "Ivanovich", "Petrov"},
        {"Sysop", "Sysop", "", ""},
        {"Jan van der Berg", "Jan", "van der", "Berg"},
        {"Ivan  Petrov", "Ivan", "", "Petrov"},
        {"", "", "", ""},
        {"Ivan\t Petrov ", "Ivan", "Petrov", ""}, // a trailing space: no last name
    };
    for (const Case& c : cases) {
        const MailNameParts p = SplitMailName(c.name);
        EXPECT_EQ(p.FirstName, c.first) << c.name;
        EXPECT_EQ(p.MiddleName, c.middle) << c.name;
        EXPECT_EQ(p.LastName, c.last) << c.name;
    }
}

TEST(AddressBookRules, NetRegionIsTheLeadingTwoDigits) {
    // Digits are dropped from the right until at most two remain: 65535 gives 65 and 463 gives 46.
    // Numbers below 100 stay as they are.
    const std::pair<uint16_t, uint16_t> cases[] = {{5020, 50}, {463, 46},   {7, 7}, {99, 99},
                                                   {100, 10},  {65535, 65}, {0, 0}, {1000, 10}};
    for (const auto& [net, region] : cases)
        EXPECT_EQ(NetRegion(net), region) << net;
}

TEST(AddressBookRules, TextsCompareWithoutCaseInDictionaryOrder) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"ivan", "IVAN", 0},     {"Anna", "boris", -1}, {"Zoe", "anna", 1},
        {"Анна", "аННА", 0}, // Cyrillic, both cases
        {"е", "ё", -1},      // YE before YO
        {"ё", "ж", -1},      // YO before ZHE
        {"Ё", "ё", 0},       // YO in both cases
        {"я", "є", -1},      // the letters beyond the Russian alphabet after YA
        {"Ґ", "ґ", 0},           {"zz", "а", -1}, // Latin before Cyrillic
        {"Jürgen", "JÜRGEN", 0},                  // letters outside CP1251, both cases
        {"z", "ü", -1},                           // accented Latin letters after z, before Cyrillic
        {"ü", "а", -1},          {"×", "a", -1},  // the multiplication sign is a symbol
        {"я", "α", -1},                           // other scripts after Cyrillic
        {"Ω", "ω", 0},           {"ab", "a\xff", 1}, // a malformed byte compares as U+FFFD, a
                                                     // symbol
        {"9", "a", -1},          {"-", "0", -1},        {"", "a", -1},
        {"ab", "a", 1},          {"[x]", "a", -1}, // brackets are symbols, not letters after Z
    };
    for (const Case& c : cases) {
        // Only the sign is compared, as the size of the result is not part of the rule. The
        // swapped call must give the opposite sign, or zero again for equal texts, which a sort
        // needs to be consistent.
        const int r = CompareNameText(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        const int back = CompareNameText(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(AddressBookRules, SortByEveryColumn) {
    std::vector<std::unique_ptr<Contact>> book;
    book.push_back(Rec("c", "Alpha", "zed", MakeAddr(2, 5020, 1, 1), {"b@x", "a@x"}));
    book.push_back(Rec("B", "gamma", "Ann", MakeAddr(2, 5020, 1, 0), {}));
    book.push_back(Rec("a", "Beta", "bob", MakeAddr(1, 100, 1, 0), {"C@x"}));
    book.push_back(Rec("d", "beta", "", MakeAddr(UnknownZone, 0, 0, 0), {"a@y"}));

    // The contacts are named by first name. Under EMail, "c" has the lines "b@x" and "a@x" and
    // comes after "d" with "a@y"; were its second line counted, it would come before "d".
    const std::pair<ContactColumn, std::vector<std::string>> cases[] = {
        {ContactColumn::FirstName, {"a", "B", "c", "d"}},
        {ContactColumn::LastName, {"c", "a", "d", "B"}}, // equal keys keep their order
        {ContactColumn::NikName, {"d", "B", "a", "c"}},
        {ContactColumn::FidoAddr, {"a", "B", "c", "d"}}, // unknown zone 65535 last
        {ContactColumn::EMail, {"B", "d", "c", "a"}},    // no e-mail first, then the first line
    };
    for (const auto& [column, order] : cases) {
        // The same book is sorted again and again, so each case starts from the order the previous
        // one left. For LastName, "a" and "d" have equal keys apart from case and must stay in the
        // order they had.
        SortAddressBook(book, column);
        EXPECT_EQ(FirstNames(book), order) << static_cast<int>(column);
    }
}

TEST(AddressBookRules, AddressOrderIsNumericPerPartThenDomain) {
    // Each neighbour pair differs in one deciding part. Point 10 comes after point 2, which a
    // comparison as text would turn round, and an address without a domain comes before the same
    // one with a domain.
    const std::vector<FtnAddr> ascending = {
        MakeAddr(1, 100, 1, 0),           MakeAddr(2, 463, 7, 0),  MakeAddr(2, 5020, 1, 0),
        MakeAddr(2, 5020, 1, 1),          MakeAddr(2, 5020, 1, 2), MakeAddr(2, 5020, 1, 10),
        MakeAddr(2, 5020, 1, 10, "fido"), MakeAddr(2, 5020, 2, 0), MakeAddr(2, 65535, 0, 0),
    };
    for (size_t i = 0; i < ascending.size(); ++i)
        for (size_t j = 0; j < ascending.size(); ++j) {
            // Every pair is compared in both directions, and each address with itself, so the
            // positions alone give the expected sign: -1 for i = 0 and j = 1, 0 for i = j.
            const int r = CompareFtnAddr(ascending[i], ascending[j]);
            EXPECT_EQ((r > 0) - (r < 0), (i > j) - (i < j)) << i << " " << j;
        }
    // The domain is compared without regard to case.
    EXPECT_EQ(CompareFtnAddr(MakeAddr(2, 1, 1, 0, "FIDO"), MakeAddr(2, 1, 1, 0, "fido")), 0);
}

TEST_F(CompiledNodelist, EntryFromMailTakesCityPhoneAndRegionName) {
    Compile(kNodelist);
    // City and phone come from the line of node 100. The country is the name in the region line:
    // net 5020 leads to region 50, "Russia".
    auto e = EntryFromMail("Ivan Ivanovich Petrov", MakeAddr(2, 5020, 100, 0, "fidonet"), Dir());
    EXPECT_EQ(e->FirstName, "Ivan");
    EXPECT_EQ(e->MiddleName, "Ivanovich");
    EXPECT_EQ(e->LastName, "Petrov");
    EXPECT_EQ(e->FidoAddr, MakeAddr(2, 5020, 100, 0, "fidonet"));
    EXPECT_EQ(e->Country, "Russia");
    EXPECT_EQ(e->City, "Moscow");
    EXPECT_EQ(e->DataPhone, "7-095-000-0000");
    EXPECT_TRUE(e->NikName.empty() && e->EMails.empty() && e->VoicePhone.empty());

    // The second region shows that the lookup goes by number and does not simply take the first
    // region in the list: 463 leads to 46, "Ural".
    auto perm = EntryFromMail("Olga Sidorova", MakeAddr(2, 463, 7, 0), Dir());
    EXPECT_EQ(perm->Country, "Ural");
    EXPECT_EQ(perm->City, "Perm");
    EXPECT_EQ(perm->DataPhone, "7-342-111-1111");
}

TEST_F(CompiledNodelist, UnlistedAddressGetsNamesAddressAndRegionOnly) {
    Compile(kNodelist);
    // Node 999 is not in the list, so there is no city or phone, but its net number still leads to
    // region 50. The point number stays in the address.
    auto e = EntryFromMail("Sysop", MakeAddr(2, 5020, 999, 3), Dir());
    EXPECT_EQ(e->FirstName, "Sysop");
    EXPECT_EQ(e->FidoAddr, MakeAddr(2, 5020, 999, 3));
    EXPECT_EQ(e->Country, "Russia");
    EXPECT_TRUE(e->City.empty() && e->DataPhone.empty());

    // Net 5020 and node 100 are both listed, but in zone 2, so the zone alone decides here.
    auto none = EntryFromMail("Ivan Petrov", MakeAddr(1, 5020, 100, 0), Dir());
    EXPECT_TRUE(none->Country.empty() && none->City.empty() && none->DataPhone.empty())
        << "another zone matches nothing";
}

TEST_F(CompiledNodelist, RegionAfterTheNodeIsNotSeenAndALaterRegionReplacesAnEarlierOne) {
    Compile("Zone,2,Z,L,S,1\r\n"
            "Host,5020,Moscow_Net,Moscow,H,1\r\n"
            ",100,Station,Moscow,Ivan_Petrov,7-095,9600\r\n"
            "Region,50,Late,L,R,1\r\n");
    // The search ends at node 100, before the region line is reached. Node 5 is not listed, so the
    // next search runs on to the end and finds "Late".
    EXPECT_TRUE(EntryFromMail("a", MakeAddr(2, 5020, 100, 0), Dir())->Country.empty());
    EXPECT_EQ(EntryFromMail("a", MakeAddr(2, 5020, 5, 0), Dir())->Country, "Late");

    // Both region lines carry number 50 and stand before the node, so the later name wins.
    Compile("Zone,2,Z,L,S,1\r\nRegion,50,First,L,R,1\r\nRegion,50,Second,L,R,1\r\n"
            "Host,5020,H,L,S,1\r\n,100,N,Moscow,S,7-095,9600\r\n");
    EXPECT_EQ(EntryFromMail("a", MakeAddr(2, 5020, 100, 0), Dir())->Country, "Second");
}

TEST_F(CompiledNodelist, MissingNodelistFileIsAFileError) {
    Compile(kNodelist);
    // The index stays loaded in memory and still lists the node, so looking it up leads to a file
    // that is gone. Zone 3 has no entry, and the file is then not needed.
    std::filesystem::remove(Dir() + "nodelist.001");
    EXPECT_THROW(EntryFromMail("Ivan Petrov", MakeAddr(2, 5020, 100, 0), Dir()), EFileError);
    EXPECT_NO_THROW(EntryFromMail("Ivan Petrov", MakeAddr(3, 1, 1, 0), Dir()))
        << "nothing to read, nothing to fail";
}

TEST_F(CompiledNodelist, EmptyIndexGivesNamesAndAddressOnly) {
    // Nothing is compiled in this test; clearing makes sure that no entries from elsewhere are
    // found. The name is still split, as that needs no nodelist.
    LoadedNodeIndex.clear();
    auto e = EntryFromMail("Jan van der Berg", MakeAddr(2, 5020, 100, 0), Dir());
    EXPECT_EQ(e->MiddleName, "van der");
    EXPECT_TRUE(e->Country.empty() && e->City.empty() && e->DataPhone.empty());
}

TEST(AddressBookRules, FirstEMailIsTheFirstLineOrEmpty) {
    // A contact without e-mail lines must give an empty text rather than read a first line that is
    // not there.
    EXPECT_EQ(FirstEMail(*Rec("a", "", "", MakeAddr(0, 0, 0, 0), {})), "");
    EXPECT_EQ(FirstEMail(*Rec("a", "", "", MakeAddr(0, 0, 0, 0), {"x@y", "z@w"})), "x@y");
}
