// The packet reader the interop tests trust, checked on packets written by real FTN software,
// and the writer checked against the reader.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FtnPacket.h"

namespace {

// Binary mode keeps CR and LF bytes as they are on platforms that translate line ends. A file that
// cannot be opened yields an empty string, which the caller asserts against.
std::string RealPacket(const std::string& name) {
    std::ifstream in(std::string(RUNEL_TESTDATA_DIR) + "/real/pkt/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A nullptr in the table skips that comparison for the file; the type, message count, date and
// sender checks run regardless.
TEST(FtnPacket, ReadsPacketsOfRealSoftware) {
    const struct {
        const char* File;
        size_t Messages;
        const char* Orig; // zone:net/node of the header
        const char* FirstLine;
    } cases[] = {
        {"mystic/0d73f767.pkt", 1, "21:1/2", "AREA:TEST"},
        {"mystic/0e7c5b69.pkt", 3, "21:1/2", "AREA:TEST"},
        {"crashwrite/46926700.pkt", 1, "1:99/100", "\x01INTL 1:99/200 1:99/100"},
        {"crashwrite/46984d00.pkt", 1, "1:99/100", "AREA:FIDOTEST"},
        {"fidogate/ftn2rfc-test009-input.pkt", 7, nullptr, "AREA:TG.TJOURNAL"},
        {"fidogate/rfc2ftn-test009-expected.pkt", 4, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string bytes = RealPacket(c.File);
        ASSERT_FALSE(bytes.empty());
        const Packet p = ParsePacket(bytes);
        EXPECT_EQ(p.Type, 2);
        EXPECT_TRUE(p.TypeTwoPlus);
        // Must be an ASSERT: the first-line check below indexes Messages[0], and a wrong count
        // ends the test before it.
        ASSERT_EQ(p.Messages.size(), c.Messages);
        if (c.Orig != nullptr) {
            EXPECT_EQ(std::to_string(p.OrigZone) + ":" + std::to_string(p.OrigNet) + "/" +
                          std::to_string(p.OrigNode),
                      c.Orig);
        }
        if (c.FirstLine != nullptr) {
            EXPECT_EQ(p.Messages[0].Text.substr(0, p.Messages[0].Text.find('\r')), c.FirstLine);
        }
        for (const PacketMessage& m : p.Messages) {
            // 19 characters plus the NUL fill the 20-byte date field exactly.
            EXPECT_EQ(m.DateText.size(), 19u) << m.DateText;
            EXPECT_FALSE(m.FromName.empty());
        }
    }
}

// Puts strings of the greatest allowed length through both directions, then damages the good bytes
// in one way at a time.
TEST(FtnPacket, WrittenPacketReadsBackAndDamageIsReported) {
    Packet p;
    p.OrigZone = p.DestZone = 2;
    p.OrigNet = p.DestNet = 5020;
    p.OrigNode = 100;
    p.DestNode = 100;
    p.DestPoint = 5;
    p.Password = "pwd1";
    PacketMessage m;
    m.OrigNet = m.DestNet = 5020;
    m.OrigNode = m.DestNode = 100;
    m.DateText = "05 Mar 24  12:00:00";
    m.ToName = "All";
    m.FromName = std::string(35, 'F'); // the longest a field holds
    // The literal is split because the "e" would otherwise be read as a further hex digit of \xDF;
    // the "C" of CHRS below has the same problem after \x01.
    m.Subject = "Gr\xFC\xDF"
                "e";
    m.Text = "AREA:TEST\r\x01"
             "CHRS: LATIN-1 2\rSch\xF6n\r";
    p.Messages = {m, m};
    // 71 characters and a NUL fill the 72-byte field. Being in the second message, it also shows
    // that the reader left the first at the right offset.
    p.Messages[1].Subject = std::string(71, 'S');
    const std::string bytes = BuildPacket(p);
    const Packet back = ParsePacket(bytes);
    EXPECT_EQ(back.DestPoint, 5);
    EXPECT_EQ(back.Password, "pwd1");
    ASSERT_EQ(back.Messages.size(), 2u);
    EXPECT_EQ(back.Messages[0].FromName, m.FromName);
    EXPECT_EQ(back.Messages[0].Subject, m.Subject);
    EXPECT_EQ(back.Messages[0].Text, m.Text);
    EXPECT_EQ(back.Messages[1].Subject, std::string(71, 'S'));

    // One more than fits: 36 + 1 for the NUL is 37, over the field's 36.
    m.FromName = std::string(36, 'F');
    p.Messages = {m};
    EXPECT_THROW(BuildPacket(p), std::invalid_argument);

    // A cut packet, a missing terminator, trailing bytes, a foreign packet type.
    EXPECT_THROW(ParsePacket(bytes.substr(0, 40)), std::runtime_error);
    // Drops just the closing zero word, so the reader stands at the end of the buffer looking for
    // another message type.
    EXPECT_THROW(ParsePacket(bytes.substr(0, bytes.size() - 2)), std::runtime_error);
    // Takes the 2-byte terminator and 28 of the last text's 34 bytes, NUL included, leaving
    // "AREA:T" with no NUL after it.
    EXPECT_THROW(ParsePacket(bytes.substr(0, bytes.size() - 30)), std::runtime_error);
    EXPECT_THROW(ParsePacket(bytes + "x"), std::runtime_error);
    std::string other = bytes;
    // Offset 18 is the low byte of the packet type, which now reads as 3.
    other[18] = 3;
    EXPECT_THROW(ParsePacket(other), std::runtime_error);
}

} // namespace
