// Finding people: the recipient completion of the composer and the node information window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>

#include "DialogTestUtil.h"
#include "MainTestHome.h"
#include "addressbook/Contact.h"
#include "config/Config.h"
#include "nodelist/NodeIndex.h"
#include "nodelist/NodelistCompiler.h"
#include "ui/NodeInfoWindow.h"
#include "ui/RecipientCompleter.h"
#include "ui/SmallWidgets.h"

namespace {

// Builds a four-line nodelist and one address book contact, then checks what the recipient
// completer and the node information window make of them. SetUp has to keep its order: the text is
// written, compiled, and the result loaded into the global index. The completion tests read
// suggestions straight from the completer, while the window test copies the labels during the
// modal showing and compares them after it has closed.
const char* const kNodelist = "Zone,2,Zone_2,Europe,Z,1\r\n"
                              "Host,5020,Moscow_Net,Moscow,H,1\r\n"
                              ",150,Moscow_Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM,XA\r\n"
                              ",151,Tver_Point_BBS,Tver,Olga_Smirnova,-Unpublished-,300,\r\n";

class FindingPeople : public ::testing::Test {
protected:
    TestHome Home;
    void SetUp() override {
        NodelistDir = Home.PathOf("nodelist") + "/";
        std::filesystem::create_directories(NodelistDir);
        std::ofstream(NodelistDir + "nodelist.001", std::ios::binary) << kNodelist;
        CompileNodelist(NodelistDir, {"nodelist.*"});
        LoadNodeIndex(NodelistDir);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to search
        // an empty index.
        ASSERT_FALSE(LoadedNodeIndex.empty());
        auto c = std::make_unique<Contact>();
        c->FirstName = "Anna";
        c->LastName = "Kuznetsova";
        c->NikName = "anka";
        c->FidoAddr = MakeAddr(2, 5020, 7, 0);
        AddressBook.push_back(std::move(c));
    }
    // The names the completion offers for `typed`.
    QStringList Offered(const QString& typed) {
        QLineEdit edit;
        AttachRecipientCompleter(&edit);
        QCompleter* c = edit.completer();
        c->setCompletionPrefix(typed);
        QStringList names;
        // setCurrentRow returns false past the last match, which ends the loop; with no match it
        // fails at row 0 and the list stays empty.
        for (int i = 0; c->setCurrentRow(i); ++i)
            names << c->pathFromIndex(c->currentIndex());
        return names;
    }
};

TEST_F(FindingPeople, CompletionFindsByAnyPartOfNameOrSystem) {
    struct Case {
        const char* Typed;
        QStringList Names;
    };
    // Case is ignored and a match may start inside a word. For "a" the contact comes first and the
    // two nodelist names follow, so both sources share one alphabetical list. The Zone and Host
    // lines have no "a" in their system or sysop names and do not appear.
    const Case cases[] = {
        {"petr", {QStringLiteral("Ivan Petrov")}},
        {"IVAN", {QStringLiteral("Ivan Petrov")}},
        {"station", {QStringLiteral("Ivan Petrov")}},       // the system's name
        {"tver point", {QStringLiteral("Olga Smirnova")}},  // "_" read as a blank
        {"kuzn", {QStringLiteral("Anna Kuznetsova")}},      // the address book
        {"ANKA", {QStringLiteral("Anna Kuznetsova")}},      // its nickname
        {"a", {QStringLiteral("Anna Kuznetsova"), QStringLiteral("Ivan Petrov"),
               QStringLiteral("Olga Smirnova")}},
        {"nobody", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offered(QString::fromLatin1(c.Typed)), c.Names) << c.Typed;
}

TEST_F(FindingPeople, NodeInfoShowsEveryFieldOfTheLine) {
    NodeInfoWindow info;
    ModalAnswerer answer;
    std::map<std::string, QString> seen;
    answer.Then([&](QWidget* w) {
        for (const char* name : {"addressLabel", "bbsNameLabel", "sysopNameLabel", "locationLabel",
                                 "phoneLabel", "speedLabel", "flagsLabel"})
            seen[name] = Find<ShadowLabel>(w, name)->text();
        Find<QPushButton>(w, "okButton")->click();
    });
    // The global points at a local window, so it is set back to null before that window goes out
    // of scope.
    SharedNodeInfoWindow = &info;
    // The name passed in differs from the nodelist's on purpose of the check below: the label must
    // show "Ivan Petrov", taken from the line for 2:5020/150.
    ShowNodeInfo(nullptr, QStringLiteral("2:5020/150"), QStringLiteral("Ivan P."));
    SharedNodeInfoWindow = nullptr;
    EXPECT_EQ(seen["addressLabel"], QStringLiteral("2:5020/150"));
    EXPECT_EQ(seen["bbsNameLabel"], QStringLiteral("Moscow Station"));
    EXPECT_EQ(seen["sysopNameLabel"], QStringLiteral("Ivan Petrov"));
    EXPECT_EQ(seen["locationLabel"], QStringLiteral("Moscow"));
    EXPECT_EQ(seen["phoneLabel"], QStringLiteral("7-095-000-0000"));
    EXPECT_EQ(seen["speedLabel"], QStringLiteral("9600"));
    EXPECT_EQ(seen["flagsLabel"], QStringLiteral("CM,XA"));
}

} // namespace
