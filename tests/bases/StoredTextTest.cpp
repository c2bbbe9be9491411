// The header fields and text rules both base formats share when they write a message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bases/FidoBase.h"
#include "bases/SquishBase.h"
#include "bases/StoredText.h"
#include "model/FileStream.h"
#include "model/Errors.h"

namespace {

/// Where one format keeps the three text fields of its stored header.
struct Layout {
    const char* name;
    std::function<std::unique_ptr<Message>()> make;
    size_t from, to, subject, nameWidth, subjectWidth;
};

const Layout kLayouts[] = {
    {"*.MSG", [] { return std::make_unique<FidoMessage>(); }, 0, 36, 72, 36, 72},
    {"Squish", [] { return std::make_unique<SquishMessage>(); }, 4, 40, 76, 36, 72},
};

/// The bytes of a field up to its NUL; `terminated` tells whether there is one.
std::string FieldText(const std::string& stored, size_t at, size_t width, bool& terminated) {
    const std::string field = stored.substr(at, width);
    const size_t nul = field.find('\0');
    terminated = nul != std::string::npos;
    return terminated ? field.substr(0, nul) : field;
}

} // namespace

TEST(StoredFields, EveryTextFieldEndsInANulWithinItsSize) {
    const struct {
        size_t nameLength, subjectLength, storedName, storedSubject;
    } cases[] = {
        {34, 70, 34, 70},
        {35, 71, 35, 71},
        {36, 72, 35, 71},
        {37, 73, 35, 71},
    };
    for (const Layout& layout : kLayouts)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << layout.name << " " << c.nameLength);
            std::unique_ptr<Message> m = layout.make();
            // Cyrillic letters: one byte each in the stored code page as in the shown one.
            m->FromName = std::string(c.nameLength, '\xc0');
            m->ToName = std::string(c.nameLength, 'T');
            m->Subject = std::string(c.subjectLength, 'S');
            StringStream out;
            m->WriteTo(out);
            bool terminated = false;
            EXPECT_EQ(FieldText(out.Data, layout.from, layout.nameWidth, terminated),
                      std::string(c.storedName, '\x80'));
            EXPECT_TRUE(terminated);
            EXPECT_EQ(FieldText(out.Data, layout.to, layout.nameWidth, terminated),
                      std::string(c.storedName, 'T'));
            EXPECT_TRUE(terminated);
            EXPECT_EQ(FieldText(out.Data, layout.subject, layout.subjectWidth, terminated),
                      std::string(c.storedSubject, 'S'));
            EXPECT_TRUE(terminated);
        }
}

TEST(StoredFields, CutKeepsWholeCharacters) {
    EXPECT_EQ(WholeCharacterPrefix("", 35), 0u);
    EXPECT_EQ(WholeCharacterPrefix("abc", 0), 0u);
    EXPECT_EQ(WholeCharacterPrefix("abc", 2), 2u);
    EXPECT_EQ(WholeCharacterPrefix("abc", 35), 3u);
}

TEST(StoredText, NulByteInAnyPartOfTheTextIsRefusedBeforeWriting) {
    using namespace std::string_literals;
    for (const Layout& layout : kLayouts)
        for (int part = 0; part < 3; ++part) {
            SCOPED_TRACE(testing::Message() << layout.name << " part " << part);
            std::unique_ptr<Message> m = layout.make();
            m->Kludges = {"\x01MSGID: 2:5020/1 00000001"};
            m->Body = {"Hello", "world"};
            m->Tail = {"SEEN-BY: 5020/1"};
            StringList* lists[] = {&m->Kludges, &m->Body, &m->Tail};
            lists[part]->back() += "\0cut here"s;
            StringStream out;
            try {
                m->WriteTo(out);
                ADD_FAILURE() << "no error";
            } catch (const EWriteError& e) {
                EXPECT_NE(std::string(e.what()).find("holds a NUL byte"), std::string::npos);
            }
            EXPECT_TRUE(out.Data.empty());
            EXPECT_EQ(m->LoadLevel, 0);
        }
}
