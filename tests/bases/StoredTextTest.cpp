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
    // Offsets count from the first byte WriteTo puts out; in Squish, 4 bytes of attributes come
    // first. The widths include the closing NUL, so a name has room for 35 bytes and a subject for
    // 71.
    size_t from, to, subject, nameWidth, subjectWidth;
};

const Layout kLayouts[] = {
    {"*.MSG", [] { return std::make_unique<FidoMessage>(); }, 0, 36, 72, 36, 72},
    {"Squish", [] { return std::make_unique<SquishMessage>(); }, 4, 40, 76, 36, 72},
};

/// The bytes of a field up to its NUL; `terminated` tells whether there is one.
std::string FieldText(const std::string& stored, size_t at, size_t width, bool& terminated) {
    // Cut to the width first, or the search could find the NUL of a later field. Without a NUL the
    // whole width is returned.
    const std::string field = stored.substr(at, width);
    const size_t nul = field.find('\0');
    terminated = nul != std::string::npos;
    return terminated ? field.substr(0, nul) : field;
}

} // namespace

TEST(StoredFields, EveryTextFieldEndsInANulWithinItsSize) {
    const struct {
        // The rows run from one below the room to two above it: 36 characters fill the name field
        // completely and must lose one to the NUL.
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
            // Cyrillic letters: two bytes each in UTF-8, one in the stored code page.
            std::string cyrillic;
            for (size_t k = 0; k < c.nameLength; ++k)
                cyrillic += "\xd0\x90"; // U+0410
            m->FromName = cyrillic;
            m->ToName = std::string(c.nameLength, 'T');
            m->Subject = std::string(c.subjectLength, 'S');
            StringStream out;
            m->WriteTo(out);
            bool terminated = false;
            // The letter is 0x80 in CP866. The limit has to apply to the converted bytes: 35
            // letters take 70 bytes in UTF-8, and a cut to 35 bytes before converting would leave
            // only 17.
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
    const struct {
        const char* stored;
        size_t max;
        const char* charset;
        // The longest run of whole characters within max. Of two euro signs with max 5, the second
        // would end at 6, so 3 bytes stay; a first character wider than max gives 0. In CP866 each
        // byte is a character, so high bytes are counted singly.
        size_t bytes;
    } cases[] = {
        {"", 35, "CP866", 0},
        {"abc", 0, "CP866", 0},
        {"abc", 2, "CP866", 2},
        {"abc", 35, "CP866", 3},
        {"\x80\x81\x82", 2, "CP866", 2},
        {"J\xc3\xbcrgen", 2, "UTF-8", 1},          // "Jü": the ü would be cut
        {"J\xc3\xbcrgen", 3, "UTF-8", 3},
        {"\xe2\x82\xac\xe2\x82\xac", 5, "UTF-8", 3}, // two euro signs
        {"\xf0\x9f\x98\x80", 3, "UTF-8", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeCharacterPrefix(c.stored, c.max, c.charset), c.bytes)
            << c.stored << " " << c.max << " " << c.charset;
}

TEST(StoredFields, Utf8NameIsNeverCutInsideACharacter) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        std::unique_ptr<Message> m = layout.make();
        m->Charset = "UTF-8";
        // 34 ASCII letters and a two-byte letter: 36 bytes, one more than the field holds.
        m->FromName = std::string(34, 'a') + "\xc3\xbc";
        // Exactly fills the room and must come back uncut.
        m->ToName = std::string(35, 'b');
        m->Subject = std::string(70, 's') + "\xe2\x82\xac"; // 73 bytes
        StringStream out;
        m->WriteTo(out);
        bool terminated = false;
        // The 35th byte would be the first half of the last letter, so the name ends at 34 and one
        // byte of room stays unused. The subject likewise stops at 70, although 71 would fit.
        EXPECT_EQ(FieldText(out.Data, layout.from, layout.nameWidth, terminated),
                  std::string(34, 'a'));
        EXPECT_EQ(FieldText(out.Data, layout.to, layout.nameWidth, terminated),
                  std::string(35, 'b'));
        EXPECT_EQ(FieldText(out.Data, layout.subject, layout.subjectWidth, terminated),
                  std::string(70, 's'));
    }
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
            // The s suffix keeps the NUL and the words behind it; a plain literal would end at the
            // NUL and append nothing.
            lists[part]->back() += "\0cut here"s;
            StringStream out;
            try {
                m->WriteTo(out);
                ADD_FAILURE() << "no error";
            } catch (const EWriteError& e) {
                EXPECT_NE(std::string(e.what()).find("holds a NUL byte"), std::string::npos);
            }
            // All three parts must be checked before the first byte goes out: even a NUL in the
            // tail, the last part, may leave no header or body behind.
            EXPECT_TRUE(out.Data.empty());
            // A refused write must leave the load level of the new message as it was.
            EXPECT_EQ(m->LoadLevel, 0);
        }
}
