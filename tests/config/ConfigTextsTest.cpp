// The texts of both configuration files: CP1251 in the records, UTF-8 in memory, and the full
// texts of those CP1251 cannot hold after the layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "addressbook/Contact.h"
#include "config/Options.h"
#include "model/Charset.h"

namespace {

/// A little-endian string of the layout.
std::string Str(const std::string& bytes) {
    std::string out;
    const auto n = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(char(n >> (8 * i)));
    return out + bytes;
}

std::string I32(int32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint32_t(v) >> (8 * i)));
    return out;
}

/// A main file as an older version wrote it: one origin, one template, one area and no
/// user, texts in CP1251, paths as the file system's bytes.
std::string OldMainFile() {
    return I32(2) + Str("/etc/fido/\xCA\xEE\xED\xF4\xE8\xE3") // TosserConfig: bytes of a path
           + Str("/var/nodelist/") + I32(1) + Str("nodelist.*") + I32(1) +
           Str("\xCF\xF0\xE8\xE2\xE5\xF2 \xE8\xE7 \xCC\xEE\xF1\xEA\xE2\xFB "
               "\xAB\xF2\xE5\xF1\xF2\xBB") +
           Str("") + Str("") + I32(0) + std::string(2, '\0') + I32(1) +
           Str("\xD8\xE0\xE1\xEB\xEE\xED") + I32(1) +
           Str("\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9, @To!") + I32(0) + I32(1) +
           Str("\xD0\xF3\xF1\xF1\xEA\xE8\xE9") + Str("/var/spool/\xF0\xF3\xF1") +
           Str("SU.GENERAL") + I32(-1) + Str("") + I32(1) + I32(1) + std::string(2, '\0') +
           std::string(1, '\0') + I32(0) + std::string(1, '\0');
}

const char kWide[] = "Jürgen Müller ✓";

/// Every text field of the main file's records in memory (no paths), in no particular order.
std::vector<std::string*> MainTexts() {
    std::vector<std::string*> texts;
    for (auto& origin : Origins)
        texts.push_back(&origin);
    for (auto& t : Templates) {
        texts.push_back(&t->Name);
        for (auto& line : t->Lines)
            texts.push_back(&line);
    }
    for (auto& a : Akas)
        texts.push_back(&a->domain.Edit());
    for (auto& e : Areas)
        for (auto* s : {&e->Name, &e->Tag, &e->Origin})
            texts.push_back(s);
    for (auto& u : Users) {
        for (auto* s : {&u->UserName, &u->RealName, &u->FontName})
            texts.push_back(s);
        for (auto& key : u->HotKeys)
            texts.push_back(&key);
        for (auto& node : u->AreaTree)
            if (node->IsFolder)
                texts.push_back(&node->FolderName);
    }
    if (NetmailOut)
        for (auto* s : {&NetmailOut->Name, &NetmailOut->Tag, &NetmailOut->Origin})
            texts.push_back(s);
    return texts;
}

/// Every text field of the address book.
std::vector<std::string*> BookTexts() {
    std::vector<std::string*> texts;
    for (auto& c : AddressBook) {
        texts.push_back(&c->FidoAddr.domain.Edit());
        for (auto* s : {&c->FirstName, &c->MiddleName,  &c->LastName, &c->NikName,  &c->VoicePhone,
                        &c->FaxPhone,  &c->DataPhone,   &c->BBSName,  &c->WebPage,  &c->City,
                        &c->State,     &c->ZIP,         &c->Country,  &c->CompName, &c->JobTitle,
                        &c->Dep,       &c->CompVoice,   &c->CompFax,  &c->CompCity, &c->CompState,
                        &c->CompZIP,   &c->CompCountry, &c->CompWeb})
            texts.push_back(s);
        for (auto* list : {&c->EMails, &c->StreetAddr, &c->CompStrAddr})
            for (auto& s : *list)
                texts.push_back(&s);
    }
    return texts;
}

/// A configuration with a record of every kind and a few entries in every list.
void BuildRecords() {
    Origins = {"", ""};
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_unique<Template>();
        t->Lines = {"", "", ""};
        Templates.push_back(std::move(t));
    }
    Akas.push_back(std::make_unique<FtnAddr>(MakeAddr(2, 5020, 1, 0)));
    Area* first = AddArea("");
    AddArea("");
    Profile* u = AddUser("", 1);
    AddEntry(u->AreaTree, first);
    AreaNode* folder = AddFolder(u->AreaTree, "");
    AddEntry(folder->Children, first);
    AddFolder(u->AreaTree, "");
    NetmailOut = std::make_unique<Area>();
    for (int i = 0; i < 2; ++i) {
        auto c = std::make_unique<Contact>();
        c->EMails = {"", ""};
        c->StreetAddr = {""};
        c->CompStrAddr = {"", ""};
        AddressBook.push_back(std::move(c));
    }
}

/// A distinct text for field `i`; every third one CP1251 can hold.
std::string TextFor(size_t i) {
    const std::string n = std::to_string(i);
    switch (i % 3) {
    case 0:
        return "Jürgen " + n;
    case 1:
        return "Пётр " + n; // Cyrillic: CP1251 holds it, no full text is written
    default:
        return "日本 " + n + " Ελλάδα";
    }
}

} // namespace

using ConfigTexts = ConfigTest;

TEST_F(ConfigTexts, AnOldMainFileReadsItsTextsAsUtf8AndWritesTheSameBytes) {
    const std::string old = OldMainFile();
    DecodeMainConfig(old);
    EXPECT_EQ(TosserType, 2u);
    EXPECT_EQ(TosserConfig, "/etc/fido/\xCA\xEE\xED\xF4\xE8\xE3"); // a path keeps its bytes
    ASSERT_EQ(Origins.size(), 1u);
    EXPECT_EQ(Origins[0], "Привет из Москвы «тест»");
    ASSERT_EQ(Templates.size(), 1u);
    EXPECT_EQ(Templates[0]->Name, "Шаблон");
    EXPECT_EQ(Templates[0]->Lines, StringList{"Здравствуй, @To!"});
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_EQ(Areas[0]->Name, "Русский");
    EXPECT_EQ(Areas[0]->Path, "/var/spool/\xF0\xF3\xF1");
    EXPECT_EQ(Areas[0]->Tag, "SU.GENERAL");
    EXPECT_EQ(EncodeMainConfig(), old);
}

TEST_F(ConfigTexts, EveryTextOfBothFilesSurvivesASaveAndALoad) {
    TempDir home;
    SetRunelHome(home.Str());
    BuildRecords();
    const std::vector<std::string*> main = MainTexts();
    const std::vector<std::string*> book = BookTexts();
    for (size_t i = 0; i < main.size(); ++i)
        *main[i] = TextFor(i);
    for (size_t i = 0; i < book.size(); ++i)
        *book[i] = TextFor(i) + " book";
    SaveConfig();
    const std::string mainBytes = ReadBytes(home.File("runelit.cfg"));
    const std::string bookBytes = ReadBytes(home.File("ftnaddrs.cfg"));

    Clean();
    LoadConfig();
    const std::vector<std::string*> mainRead = MainTexts();
    const std::vector<std::string*> bookRead = BookTexts();
    ASSERT_EQ(mainRead.size(), main.size());
    ASSERT_EQ(bookRead.size(), book.size());
    for (size_t i = 0; i < mainRead.size(); ++i)
        EXPECT_EQ(*mainRead[i], TextFor(i)) << i;
    for (size_t i = 0; i < bookRead.size(); ++i)
        EXPECT_EQ(*bookRead[i], TextFor(i) + " book") << i;
    EXPECT_EQ(EncodeMainConfig(), mainBytes);
    EXPECT_EQ(EncodeAddressBook(), bookBytes);
    EXPECT_FALSE(ConfigChangedInMemory());
}

TEST_F(ConfigTexts, AReaderOfTheLayoutAloneReadsTheBestFit) {
    AddUser(kWide, 1)->RealName = "Иван";
    auto c = std::make_unique<Contact>();
    c->FirstName = kWide;
    c->LastName = "Петров";
    AddressBook.push_back(std::move(c));
    const std::string main = EncodeMainConfig();
    const std::string book = EncodeAddressBook();
    // The record holds the best fit in CP1251; the full text follows after the layout.
    const std::string fit = EncodeText(kWide, "CP1251");
    EXPECT_NE(main.find(Str(fit)), std::string::npos);
    EXPECT_NE(main.find("\ntext.4=Jürgen Müller ✓\n"), std::string::npos) << main;
    EXPECT_NE(book.find(std::string(kTextsMarker) + "text.1=Jürgen Müller ✓\n"), std::string::npos);
    // Accents dropped, letters kept; what has no fit is a '?'.
    EXPECT_EQ(DecodeText(fit, "CP1251"), "Jurgen Muller ?") << fit;

    // What an older reader sees: the layout without the lines it does not know.
    Clean();
    DecodeMainConfig(main.substr(0, main.find(kOptionsMarker)));
    DecodeAddressBook(book.substr(0, book.find(kTextsMarker)));
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->UserName, DecodeText(fit, "CP1251"));
    EXPECT_EQ(Users[0]->RealName, "Иван");
    ASSERT_EQ(AddressBook.size(), 1u);
    EXPECT_EQ(AddressBook[0]->FirstName, DecodeText(fit, "CP1251"));
    EXPECT_EQ(AddressBook[0]->LastName, "Петров");
    // An older reader keeps the lines as options of a newer version and writes them back.
    Clean();
    const std::string section = main.substr(main.find(kOptionsMarker));
    EXPECT_NE(section.find("text.4="), std::string::npos);
}

TEST_F(ConfigTexts, AFullTextGivesWayToAStringAnotherWriterChanged) {
    Profile* u = AddUser(kWide, 1);
    u->RealName = "日本";
    std::string bytes = EncodeMainConfig();
    // Another writer renamed the profile and kept the lines it did not know.
    const std::string fit = EncodeText(kWide, "CP1251");
    const std::string other = "Hans Meier 1234";
    ASSERT_EQ(fit.size(), other.size());
    bytes.replace(bytes.find(fit), fit.size(), other);
    Clean();
    DecodeMainConfig(bytes + "text.x=1\ntext.99999=2\ntext.=3\ntext.3=\\q\\\n");
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->UserName, other);
    EXPECT_EQ(Users[0]->RealName, "日本");
    // Only the text still in use is written again; the others are gone.
    const std::string again = EncodeMainConfig();
    EXPECT_EQ(again.find("text.4="), std::string::npos);
    EXPECT_NE(again.find("\ntext.5=日本\n"), std::string::npos);
    EXPECT_EQ(again.find("text.x"), std::string::npos);
    EXPECT_EQ(again.find("text.99999"), std::string::npos);
}

TEST_F(ConfigTexts, LineEndsAndBackslashesOfATextAreEscaped) {
    const std::string text = "C:\\путь\\ü\r\nnext \\n line\\";
    Origins = {text, "plain"};
    const std::string bytes = EncodeMainConfig();
    EXPECT_NE(bytes.find("\ntext.2=C:\\\\путь\\\\ü\\r\\nnext \\\\n line\\\\\n"), std::string::npos)
        << bytes;
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_EQ(Origins, (StringList{text, "plain"}));
}

TEST_F(ConfigTexts, AShortStringKeeps255Characters) {
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "ü";
    AddUser(wide, 1)->FontName = std::string(300, 'f');
    const std::string bytes = EncodeMainConfig();
    Clean();
    DecodeMainConfig(bytes);
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->UserName, wide.substr(0, 255 * 2));
    EXPECT_EQ(Users[0]->FontName, std::string(255, 'f'));
    EXPECT_EQ(EncodeMainConfig(), bytes);
}

TEST_F(ConfigTexts, PathsAreTheFileSystemsBytesBothWays) {
    const std::string utf8Path = "/home/вася/почта/ü.sqd";
    const std::string rawPath = "/x/\xff\xc3/";
    AddArea("A")->Path = utf8Path;
    NodelistDir = rawPath;
    NodelistMasks = {"узлы.*"};
    EchoLog = "/var/log/журнал.log";
    const std::string bytes = EncodeMainConfig();
    EXPECT_NE(bytes.find(Str(utf8Path)), std::string::npos);
    EXPECT_NE(bytes.find(Str(rawPath)), std::string::npos);
    EXPECT_NE(bytes.find(Str("узлы.*")), std::string::npos);
    EXPECT_EQ(bytes.find(kOptionsMarker), std::string::npos); // no full text needed
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_EQ(Areas[0]->Path, utf8Path);
    EXPECT_EQ(NodelistDir, rawPath);
    EXPECT_EQ(NodelistMasks, StringList{"узлы.*"});
    EXPECT_EQ(EchoLog, "/var/log/журнал.log");
}

TEST_F(ConfigTexts, AnOldAddressBookReadsAsUtf8AndABookCp1251HoldsHasNoSection) {
    const std::string old = I32(1) + std::string(8, '\0') + Str("") + Str("\xC8\xE2\xE0\xED") +
                            Str("") + Str("\xCF\xE5\xF2\xF0\xEE\xE2") + Str("\xE2\xE0\xED\xFF") +
                            I32(0) + std::string(8, '\0');
    std::string rest;
    for (int i = 0; i < 5; ++i)
        rest += Str("");
    rest += I32(0);
    for (int i = 0; i < 9; ++i)
        rest += Str(i == 0 ? "\xCC\xEE\xF1\xEA\xE2\xE0" : "");
    rest += I32(0);
    for (int i = 0; i < 5; ++i)
        rest += Str("");
    DecodeAddressBook(old + rest);
    ASSERT_EQ(AddressBook.size(), 1u);
    EXPECT_EQ(AddressBook[0]->FirstName, "Иван");
    EXPECT_EQ(AddressBook[0]->LastName, "Петров");
    EXPECT_EQ(AddressBook[0]->NikName, "ваня");
    EXPECT_EQ(AddressBook[0]->City, "Москва");
    EXPECT_EQ(EncodeAddressBook(), old + rest);
    // Bytes after the contacts that start no texts section are ignored, as before.
    Clean();
    DecodeAddressBook(old + rest + "junk\ntext.1=X\n");
    EXPECT_EQ(AddressBook[0]->FirstName, "Иван");
}
