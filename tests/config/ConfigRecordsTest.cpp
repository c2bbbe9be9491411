/*
 * Checks the rules that tie the global configuration lists together. Users, Areas, Akas and
 * Templates own their records, while profiles, areas, tree entries and CurrentUser refer to them
 * by raw pointer. The tests build records through the fixture's helpers, call a lookup, a Remove
 * function or ResetConfig, and then check both the owning list and the pointers that referred to
 * the record. The lists are shared global state, so the tests rely on the fixture emptying them
 * before and after each one.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"

using ConfigRecords = ConfigTest;

// The profile is built directly instead of through AddUser, which would overwrite UserName and
// UserId, so these values come from the record's own initialisation.
TEST_F(ConfigRecords, NewProfileHasItsDefaults) {
    Profile u;
    EXPECT_EQ(u.FontName, "Courier New");
    EXPECT_EQ(u.FontSize, 10);
    EXPECT_EQ(u.BackColor, 0x00FFFFFFu);
    EXPECT_EQ(u.TextColor, 0x00000000u);
    EXPECT_EQ(u.AddressColor, 0x00FF0000u);
    EXPECT_EQ(u.Quote1Color, 0x00800000u);
    EXPECT_EQ(u.Quote2Color, 0x00008000u);
    EXPECT_EQ(u.Quote3Color, 0x00800080u);
    EXPECT_EQ(u.Quote4Color, 0x00FF00FFu);
    EXPECT_EQ(u.HiddenColor, 0x00000080u);
    EXPECT_EQ(u.TearOriginColor, 0x000000FFu);
    EXPECT_EQ(u.SelTextColor, 0x00FFFFFFu);
    EXPECT_EQ(u.SelBackColor, 0x00800000u);
    EXPECT_EQ(u.NewTemplate, nullptr);
    EXPECT_EQ(u.ReplyTemplate, nullptr);
    EXPECT_EQ(u.ReplyInTemplate, nullptr);
    EXPECT_EQ(u.ForwardTemplate, nullptr);
    EXPECT_TRUE(u.AreaTree.empty());
    EXPECT_EQ(u.UserId, 0);
    EXPECT_FALSE(u.ConfirmDelete);
    EXPECT_EQ(u.SpacesInTab, 0);
    for (uint8_t s : u.TextStyles)
        EXPECT_EQ(s, 0);
}

TEST_F(ConfigRecords, NewAreaIsEmpty) {
    Area e;
    EXPECT_EQ(e.Base, nullptr);
    EXPECT_EQ(e.Aka, nullptr);
    EXPECT_EQ(e.AreaType, kAreaLocal);
    EXPECT_EQ(e.BaseType, kBaseFido);
    EXPECT_EQ(e.DefaultAttr, 0);
    EXPECT_EQ(e.AreaFlags, 0);
    EXPECT_TRUE(e.Name.empty() && e.Path.empty() && e.Tag.empty() && e.Origin.empty());
}

TEST_F(ConfigRecords, DefaultOriginIsTheProgramsOwn) {
    EXPECT_STREQ(DefaultOrigin, "You want the Best FTN editor? - Use Runel!");
    EXPECT_EQ(std::string(DefaultOrigin).size(), 42u);
}

// Profile numbers need not be unique. Here 3 belongs to both "a" and "c", and the lookup returns
// "a" because it sits at index 0, before index 2.
TEST_F(ConfigRecords, ProfileNumberChoosesFirstInListOrder) {
    AddUser("a", 3);
    AddUser("b", 5);
    AddUser("c", 3);
    EXPECT_EQ(FindUserById(3), Users[0].get());
    EXPECT_EQ(FindUserById(5), Users[1].get());
    EXPECT_EQ(FindUserById(4), nullptr);
}

TEST_F(ConfigRecords, StartOptionTable) {
    AddUser("a", 3);
    AddUser("b", -7);
    AddUser("c", 2147483647);
    // An option matches only if the whole text after -U or -u is a decimal 32-bit number, with an
    // optional sign, that some profile has. "-U3x" and "-U0x3" leave characters over, "-U 3" has a
    // space, and 2147483648 is one above the largest int32_t. "-U4" is well formed but no profile
    // has that number.
    struct Case {
        const char* arg;
        int expected; // index in Users, -1 for none
    } cases[] = {
        {"-U3", 0},
        {"-u3", 0},
        {"-U-7", 1},
        {"-U+3", 0},
        {"-U2147483647", 2},
        {"-U", -1},
        {"-U3x", -1},
        {"-U 3", -1},
        {"-X3", -1},
        {"U3", -1},
        {"-U4", -1},
        {"-U2147483648", -1},
        {"-U99999999999999999999", -1},
        {"", -1},
        {"-U0x3", -1},
    };
    for (const auto& c : cases) {
        Profile* found = FindUserByOption(c.arg);
        // The index is converted to size_t only when it is not negative, so -1 never reaches
        // Users. Printing the argument tells which row failed.
        EXPECT_EQ(found, c.expected < 0 ? nullptr : Users[size_t(c.expected)].get()) << c.arg;
    }
}

TEST_F(ConfigRecords, SelectUserByOptionIgnoresBadOptions) {
    Profile* a = AddUser("a", 1);
    Profile* b = AddUser("b", 2);
    CurrentUser = a;
    // A valid number without a profile and a text that is no number both return false and leave
    // the selection alone.
    EXPECT_FALSE(SelectUserByOption("-U9"));
    EXPECT_FALSE(SelectUserByOption("-Uabc"));
    EXPECT_EQ(CurrentUser, a);
    EXPECT_TRUE(SelectUserByOption("-U2"));
    EXPECT_EQ(CurrentUser, b);
}

TEST_F(ConfigRecords, DestroyingProfileReleasesNestedFoldersButNoArea) {
    Area* e = AddArea("A");
    {
        // The inner block destroys the profile before the checks. Its tree owns the folder and
        // entry nodes, but an entry merely points at its area, which Areas must still hold
        // afterwards.
        Profile u;
        AreaNode* outer = AddFolder(u.AreaTree, "outer");
        AreaNode* inner = AddFolder(outer->Children, "inner");
        AddEntry(inner->Children, e);
        AddEntry(u.AreaTree, e);
    }
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0].get(), e);
}

TEST_F(ConfigRecords, RemoveAreaClearsEveryTreeAtEveryDepthAndKeepsFolders) {
    Area* a = AddArea("A");
    Area* b = AddArea("B");
    Profile* u1 = AddUser("u1", 1);
    Profile* u2 = AddUser("u2", 2);
    // The first tree becomes f{g{a}, b, a}, a and the second a, b. Removing a must leave f{g{}, b}
    // and b.
    AreaNode* f = AddFolder(u1->AreaTree, "f");
    AreaNode* g = AddFolder(f->Children, "g");
    AddEntry(g->Children, a);
    AddEntry(f->Children, b);
    AddEntry(f->Children, a);
    AddEntry(u1->AreaTree, a);
    AddEntry(u2->AreaTree, a);
    AddEntry(u2->AreaTree, b);

    EXPECT_TRUE(RemoveArea(a));
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0].get(), b);
    ASSERT_EQ(u1->AreaTree.size(), 1u);
    ASSERT_TRUE(u1->AreaTree[0]->IsFolder);
    // f and g can still be used here because removing an area deletes only the entries that point
    // at it, and a folder stays even when that empties it.
    ASSERT_EQ(f->Children.size(), 2u);
    EXPECT_TRUE(f->Children[0]->IsFolder);
    EXPECT_TRUE(g->Children.empty());
    EXPECT_EQ(f->Children[1]->Echo, b);
    ASSERT_EQ(u2->AreaTree.size(), 1u);
    EXPECT_EQ(u2->AreaTree[0]->Echo, b);
    EXPECT_FALSE(TreeContainsArea(u1->AreaTree, a));
    // The only entry for b in this tree lies inside f, so finding it takes a search below the top
    // level.
    EXPECT_TRUE(TreeContainsArea(u1->AreaTree, b));
}

// These records live on the stack and belong to no list, so removal has to refuse them, and a null
// pointer too, by returning false.
TEST_F(ConfigRecords, RemoveRejectsObjectsNotInTheirList) {
    Area stray;
    FtnAddr addr;
    Template tpl;
    Profile user;
    EXPECT_FALSE(RemoveArea(&stray));
    EXPECT_FALSE(RemoveAka(&addr));
    EXPECT_FALSE(RemoveTemplate(&tpl));
    EXPECT_FALSE(RemoveUser(&user));
    EXPECT_FALSE(RemoveArea(nullptr));
}

TEST_F(ConfigRecords, RemoveUserClearsCurrentUser) {
    Profile* a = AddUser("a", 1);
    Profile* b = AddUser("b", 2);
    CurrentUser = a;
    // Removing a profile that isn't selected keeps the selection. Removing the selected one
    // destroys it, so CurrentUser must become null or it would dangle.
    EXPECT_TRUE(RemoveUser(b));
    EXPECT_EQ(CurrentUser, a);
    EXPECT_TRUE(RemoveUser(a));
    EXPECT_EQ(CurrentUser, nullptr);
    EXPECT_TRUE(Users.empty());
}

TEST_F(ConfigRecords, RemoveAkaClearsAreasAndNetmailOutbound) {
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 1, 0)));
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 2, 0)));
    // Pointers are taken up front because indexes shift: once the first address is removed, the
    // second moves from index 1 to 0.
    FtnAddr* used = Akas[0].get();
    FtnAddr* other = Akas[1].get();
    Area* a = AddArea("A");
    Area* b = AddArea("B");
    Area* c = AddArea("C");
    a->Aka = used;
    b->Aka = used;
    c->Aka = other;
    // NetmailOut is owned separately from Areas, so a pass over Areas alone would leave its Aka
    // pointing at a destroyed address.
    NetmailOut = std::make_unique<Area>();
    NetmailOut->Aka = used;

    EXPECT_TRUE(RemoveAka(used));
    EXPECT_EQ(a->Aka, nullptr);
    EXPECT_EQ(b->Aka, nullptr);
    EXPECT_EQ(c->Aka, other);
    EXPECT_EQ(NetmailOut->Aka, nullptr);
    ASSERT_EQ(Akas.size(), 1u);
    EXPECT_EQ(Akas[0].get(), other);
}

TEST_F(ConfigRecords, RemoveTemplateClearsAllFourRolesOfEveryProfile) {
    Templates.push_back(std::make_unique<Template>());
    Templates.push_back(std::make_unique<Template>());
    Template* t = Templates[0].get();
    Template* keep = Templates[1].get();
    Profile* u1 = AddUser("a", 1);
    Profile* u2 = AddUser("b", 2);
    u1->NewTemplate = u1->ReplyTemplate = u1->ReplyInTemplate = u1->ForwardTemplate = t;
    // The second profile mixes two templates, which shows that only roles pointing at the removed
    // one are cleared.
    u2->NewTemplate = keep;
    u2->ForwardTemplate = t;

    EXPECT_TRUE(RemoveTemplate(t));
    EXPECT_EQ(u1->NewTemplate, nullptr);
    EXPECT_EQ(u1->ReplyTemplate, nullptr);
    EXPECT_EQ(u1->ReplyInTemplate, nullptr);
    EXPECT_EQ(u1->ForwardTemplate, nullptr);
    EXPECT_EQ(u2->NewTemplate, keep);
    EXPECT_EQ(u2->ForwardTemplate, nullptr);
    ASSERT_EQ(Templates.size(), 1u);
}

TEST_F(ConfigRecords, ResetConfigKeepsUnresetSettingsAndClearsCurrentUser) {
    CurrentUser = AddUser("a", 1);
    AddArea("A");
    NetmailFlag = "flag";
    EchoLog = "log";
    AutoRescan = 5;
    ConfirmExit = true;
    CheckNickName = true;
    TosserType = 2;
    TosserConfig = "x";
    NodelistDir = "/n/";
    NodelistMasks = {"*.ndl"};
    Origins = {"o"};
    NetmailOut = std::make_unique<Area>();
    ResetConfig();
    EXPECT_EQ(CurrentUser, nullptr);
    EXPECT_TRUE(Users.empty() && Areas.empty() && NodelistMasks.empty() && Origins.empty());
    EXPECT_EQ(NetmailOut, nullptr);
    EXPECT_EQ(TosserType, 0);
    EXPECT_TRUE(TosserConfig.empty() && NodelistDir.empty());
    // ResetConfig leaves these five settings as they were, which is why the fixture's Clean resets
    // them itself; otherwise they would carry over into the next test.
    EXPECT_EQ(NetmailFlag, "flag");
    EXPECT_EQ(EchoLog, "log");
    EXPECT_EQ(AutoRescan, 5);
    EXPECT_TRUE(ConfirmExit);
    EXPECT_TRUE(CheckNickName);
}
