/*
 * Checks how a Fido message is read from and written to its stored form: the attribute bits, the
 * 190-byte header and the text behind it. The reading tests build exact bytes, feed them to
 * ReadHeader or ReadText through an in-memory stream and compare the message fields. The writing
 * tests look at single offsets in what WriteTo produced, and a round trip joins both directions.
 * Header and text share one stream position, so ReadHeader has to run first when both are read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bases/FidoBase.h"
#include "model/Errors.h"
#include "model/FtnDates.h"
#include "model/Stream.h"

namespace {

/// A stream over a string, for feeding the message readers exact bytes.
class MemoryStream : public Stream {
public:
    explicit MemoryStream(std::string data = std::string()) : Data(std::move(data)) {}
    // Returns a short count at the end of the data and 0 beyond it, with no error of its own:
    // asking for 190 bytes of a 189-byte stream gives 189.
    size_t Read(void* dest, size_t count) override {
        size_t n = Pos < Data.size() ? std::min(count, Data.size() - Pos) : 0;
        std::memcpy(dest, Data.data() + Pos, n);
        Pos += n;
        return n;
    }
    size_t Write(const void* src, size_t count) override {
        if (Data.size() < Pos + count)
            Data.resize(Pos + count);
        std::memcpy(Data.data() + Pos, src, count);
        Pos += count;
        return count;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        int64_t base = origin == SeekOrigin::Beginning ? 0
                       : origin == SeekOrigin::Current ? int64_t(Pos)
                                                       : int64_t(Data.size());
        Pos = size_t(base + offset);
        return int64_t(Pos);
    }
    int64_t Size() override { return int64_t(Data.size()); }

    std::string Data;
    // Shared by Read and Write, so a test that reads back what it wrote must set this to 0 first.
    size_t Pos = 0;
};

// Stores the low byte first, whatever the host's byte order: 5020 (0x139C) becomes 9C 13. The
// string must already reach ofs + 1, as nothing here grows it.
void Put16(std::string& h, size_t ofs, uint16_t v) {
    h[ofs] = char(v & 0xFF);
    h[ofs + 1] = char(v >> 8);
}

void Put32(std::string& h, size_t ofs, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        h[ofs + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

uint16_t Get16(const std::string& h, size_t ofs) {
    return uint16_t(uint8_t(h[ofs]) | (uint8_t(h[ofs + 1]) << 8));
}

/// A 190-byte header with the given names, subject and date text, everything else 0.
std::string Header(const std::string& from, const std::string& to, const std::string& subj,
                   const std::string& dateText) {
    // Each replace swaps equal lengths, so the size stays the same. A value must fit its field
    // (36, 36, 72 and 20 bytes) or it runs into the next one; one that fills its field leaves no
    // NUL.
    std::string h(kFidoHeaderSize, '\0');
    h.replace(0, from.size(), from);
    h.replace(36, to.size(), to);
    h.replace(72, subj.size(), subj);
    h.replace(144, dateText.size(), dateText);
    return h;
}

std::string DateStr(DateTime t) {
    DateParts p = DecodeDateTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return buf;
}

} // namespace

TEST(FidoAttr, EachStoredBitMapsToItsAttrBitAndBack) {
    struct Case {
        uint16_t stored, attr;
    };
    // One pair for each stored bit but 0x0400. The attr sides cover all bits but 0x0800, so the
    // 0xFFFF checks below hold only if kAttrScanned is that bit.
    const Case table[] = {
        {0x0001, 0x0001}, {0x0002, 0x0004}, {0x0004, 0x0200}, {0x0008, 0x0400}, {0x0010, 0x0040},
        {0x0020, 0x2000}, {0x0040, 0x1000}, {0x0080, 0x0002}, {0x0100, 0x0020}, {0x0200, 0x0010},
        {0x0800, 0x0080}, {0x1000, 0x0008}, {0x2000, 0x8000}, {0x4000, 0x4000}, {0x8000, 0x0100},
    };
    for (const Case& c : table) {
        EXPECT_EQ(fido::StoredToAttr(c.stored), c.attr) << std::hex << c.stored;
        EXPECT_EQ(fido::AttrToStored(c.attr), c.stored) << std::hex << c.attr;
    }
    EXPECT_EQ(fido::StoredToAttr(0x0400), 0);       // stored bit without meaning
    EXPECT_EQ(fido::AttrToStored(kAttrScanned), 0); // kept in memory only
    EXPECT_EQ(fido::StoredToAttr(0xFFFF), 0xFFFF & ~kAttrScanned);
    EXPECT_EQ(fido::AttrToStored(0xFFFF), 0xFFFF & ~0x0400);
}

// The date text says 05:53:09 and the stamp 05:53:08, so the expected time shows that a usable
// stamp wins over the text. Zone and point come out as 0 because just net and node are set here.
TEST(FidoMessageHeader, ReadsFieldsNamesAndStamps) {
    std::string name36(36, 'N');
    std::string h = Header(name36, "Sysop", "Hi \x8f\xe0\xa8", "22 Jul 98  05:53:09");
    Put16(h, 166, 1);          // destination node
    Put16(h, 168, 34);         // origin node
    Put16(h, 172, 1998);       // origin net
    Put16(h, 174, 5020);       // destination net
    // The low word 0x24F6 splits into year 18 after 1980, month 7, day 22; the high word 0x2EA4
    // into hour 5, minute 53 and 4 two-second steps.
    Put32(h, 176, 0x2EA424F6); // 1998-07-22 05:53:08 (Opus stamp: date low, time high)
    Put32(h, 180, 0x2EA424F6);
    Put16(h, 186, 0x0181);
    MemoryStream s(h);
    FidoMessage m;
    m.ReadHeader(s);
    EXPECT_EQ(m.FromName, name36); // full width, no NUL: read whole
    EXPECT_EQ(m.ToName, "Sysop");
    EXPECT_EQ(m.Subject, "Hi \u041F\u0440\u0438"); // CP866 to UTF-8
    EXPECT_EQ(m.FromAddr, MakeAddr(0, 1998, 34, 0));
    EXPECT_EQ(m.ToAddr, MakeAddr(0, 5020, 1, 0));
    EXPECT_EQ(DateStr(m.DateWritten), "1998-07-22 05:53:08");
    EXPECT_EQ(DateStr(m.DateArrived), "1998-07-22 05:53:08");
    EXPECT_EQ(m.Attr, kAttrPrivate | kAttrLocal | kAttrKillSent);
    EXPECT_EQ(s.Pos, kFidoHeaderSize);
}

TEST(FidoMessageHeader, ZeroStampsFallBackToDateTextAndArrivalNow) {
    MemoryStream s(Header("a", "b", "c", "05 Mar 99  07:04:09"));
    FidoMessage m;
    // Now() is taken before and after the read to bracket the arrival time; 1.0 / 86400 is one
    // second in days, slack for rounding.
    DateTime before = Now();
    m.ReadHeader(s);
    EXPECT_EQ(DateStr(m.DateWritten), "1999-03-05 07:04:09");
    EXPECT_GE(m.DateArrived, before - 1.0 / 86400);
    EXPECT_LE(m.DateArrived, Now() + 1.0 / 86400);
}

TEST(FidoMessageHeader, ZoneWordsInTheStampPlaceGiveWayToTheDateText) {
    // Zone 777 twice where the stamp would be reads as a valid 1981 date.
    std::string h = Header("a", "b", "c", "10 Nov 98  22:33:58");
    // As a DOS date 777 (0x0309) is 1981-08-09, and as a time 00:24:18. The pair decodes without
    // an error, so a failed conversion can't be what makes the reader turn to the text.
    Put16(h, 176, 777);
    Put16(h, 178, 777);
    Put16(h, 180, 0x0120); // a point that also reads as a date
    MemoryStream s(h);
    FidoMessage m;
    DateTime before = Now();
    m.ReadHeader(s);
    EXPECT_EQ(DateStr(m.DateWritten), "1998-11-10 22:33:58");
    EXPECT_GE(m.DateArrived, before - 1.0 / 86400);
}

TEST(FidoMessageHeader, ShortHeaderAndUnreadableDateAreErrors) {
    FidoMessage m;
    MemoryStream shortOne(std::string(189, 'x'));
    EXPECT_THROW(m.ReadHeader(shortOne), EReadError);
    // The stamps are zero here, so the reader turns to the date text, and text it can't parse must
    // raise an error instead of giving a made-up date.
    MemoryStream badDate(Header("a", "b", "c", "xx Foo yy  zz:zz:zz"));
    EXPECT_THROW(m.ReadHeader(badDate), EConvertError);
}

// CR ends a line, LF is dropped, and a NUL or the end of the data ends the text. What follows the
// last CR counts as a line even when empty, so no text at all gives one empty line.
TEST(FidoMessageText, ByteRules) {
    struct Case {
        std::string text;
        StringList kludges, body, tail;
    };
    // The explicit lengths keep the embedded NUL bytes in the strings. In the case with control
    // lines, SEEN-BY goes to the tail without a 0x01, and the empty line after the final CR still
    // lands in the body, which makes two empty lines after Hello.
    const Case cases[] = {
        {std::string("line1\r\nline2\0ignored\r", 21), {}, {"line1", "line2"}, {}},
        {std::string("a\r\0", 3), {}, {"a", ""}, {}},
        {"no nul at all", {}, {"no nul at all"}, {}},
        {"", {}, {""}, {}},
        {"x\x8dy\nz\r", {}, {"x\u041Dyz", ""}, {}}, // 0x8D is the letter EN of code page 866
        {"\x01MSGID: 1:2/3 4\r\x01PID: p\rHello\r\rSEEN-BY: 1/2\r\x01PATH: 1/2\r",
         {"\x01MSGID: 1:2/3 4", "\x01PID: p"},
         {"Hello", "", ""},
         {"SEEN-BY: 1/2", "\x01PATH: 1/2"}},
        {"\x8f\xe0\xa8\r", {}, {"\u041F\u0440\u0438", ""}, {}},
    };
    for (const Case& c : cases) {
        FidoMessage m;
        MemoryStream s(c.text);
        m.ReadText(s);
        EXPECT_EQ(m.Kludges, c.kludges) << testing::PrintToString(c.text);
        EXPECT_EQ(m.Body, c.body) << testing::PrintToString(c.text);
        EXPECT_EQ(m.Tail, c.tail) << testing::PrintToString(c.text);
    }
}

TEST(FidoMessageText, TextIsDecodedForAddresses) {
    FidoMessage m;
    // INTL names the destination first and the origin second; FMPT and TOPT add the points of
    // sender and receiver. The literal is split because F is a hex digit and would be taken into
    // the \x01 escape.
    MemoryStream s("\x01INTL 2:5020/10 2:5030/20\r\x01"
                   "FMPT 3\r\x01TOPT 7\rHi\r");
    m.ReadText(s);
    EXPECT_EQ(m.FromAddr, MakeAddr(2, 5030, 20, 3));
    EXPECT_EQ(m.ToAddr, MakeAddr(2, 5020, 10, 7));
}

TEST(FidoMessageWrite, WritesHeaderLinesAndNulKeepingUninterpretedFields) {
    FidoMessage m;
    // Fields the program does not interpret come from the stored header and stay.
    std::string keep(kFidoHeaderSize, '\0');
    Put16(keep, 164, 3);  // times read
    Put16(keep, 170, 77); // cost
    Put16(keep, 184, 12); // reply to
    Put16(keep, 188, 13); // next reply
    std::memcpy(m.FidoMsgHeader.data(), keep.data(), kFidoHeaderSize);
    m.FromName = std::string(40, 'F'); // longer than its field: cut so that a NUL ends it
    m.ToName = "\u041F\u0440\u0438"; // UTF-8; the Cyrillic "er" is stored as Latin p
    m.Subject = "Re: test";
    m.FromAddr = MakeAddr(2, 5020, 1, 5);
    m.ToAddr = MakeAddr(2, 5030, 20, 0);
    m.DateWritten = EncodeDateTime(2024, 2, 29, 13, 45, 30);
    m.DateArrived = EncodeDateTime(2024, 3, 1, 0, 0, 0);
    m.Attr = kAttrPrivate | kAttrLocal | kAttrScanned | kAttrSent;
    m.Kludges = {"\x01MSGID: 2:5020/1.5 0badcafe"};
    m.Body = {"Hello", "", "  ", ""};
    m.Tail = {"SEEN-BY: 5020/1"};
    MemoryStream s;
    m.WriteTo(s);
    EXPECT_EQ(m.LoadLevel, 2);

    const std::string& d = s.Data;
    ASSERT_EQ(d.size(), kFidoHeaderSize +
                            std::strlen("\x01MSGID: 2:5020/1.5 0badcafe\rHello\r"
                                        "SEEN-BY: 5020/1\r") +
                            1);
    EXPECT_EQ(d.substr(0, 36), std::string(35, 'F') + '\0');
    // A header field keeps every letter as typed: no look-alike replacement ("Пр" stays CP866).
    EXPECT_EQ(d.substr(36, 4), std::string("\x8f\xe0\xa8\0", 4));
    EXPECT_EQ(d.substr(72, 9), std::string("Re: test\0", 9));
    EXPECT_EQ(d.substr(144, 20), std::string("29 Feb 24  13:45:30\0", 20));
    EXPECT_EQ(Get16(d, 164), 3);
    EXPECT_EQ(Get16(d, 166), 20);
    EXPECT_EQ(Get16(d, 168), 1);
    EXPECT_EQ(Get16(d, 170), 77);
    EXPECT_EQ(Get16(d, 172), 5020);
    EXPECT_EQ(Get16(d, 174), 5030);
    // The date word is 0x585D (year 44, month 2, day 29) and the time word 0x6DAF (13:45 and 15
    // two-second steps).
    EXPECT_EQ(Get16(d, 176), DateTimeToStamp(m.DateWritten) & 0xFFFF);
    EXPECT_EQ(Get16(d, 178), DateTimeToStamp(m.DateWritten) >> 16);
    EXPECT_EQ(Get16(d, 184), 12);
    EXPECT_EQ(Get16(d, 186), 0x0001 | 0x0100 | 0x0008); // scanned is not stored
    EXPECT_EQ(Get16(d, 188), 13);
    static const char kText[] = "\x01MSGID: 2:5020/1.5 0badcafe\rHello\rSEEN-BY: 5020/1\r";
    EXPECT_EQ(d.substr(kFidoHeaderSize), std::string(kText, sizeof kText)); // with its NUL
    EXPECT_EQ(m.Body, StringList{"Hello"}); // trailing blank lines were deleted
}

TEST(FidoMessageWrite, RoundTripGivesTheSameMessage) {
    FidoMessage m;
    m.FromName = "Ivan Petrov";
    m.ToName = "All";
    m.Subject = "\u041F\u0438\u0432\u0435\u0442";
    m.FromAddr = MakeAddr(0, 5020, 1, 0);
    m.ToAddr = MakeAddr(0, 5030, 20, 0);
    // Both times have even seconds, since a stamp counts in steps of two and an odd second would
    // not come back equal.
    m.DateWritten = EncodeDateTime(2001, 9, 9, 1, 46, 40);
    m.DateArrived = EncodeDateTime(2001, 9, 10, 8, 0, 2);
    m.Attr = kAttrLocal | kAttrCrash | kAttrHold | kAttrFileRequest;
    m.Kludges = {"\x01MSGID: 2:5020/1 3a4f5e6d", "\x01"
                                                 "CHRS: CP866 2"};
    m.Body = {"\u041F\u0438\u0432\u0435\u0442!", "", "--- Runel", " * Origin: here (2:5020/1)"};
    m.Tail = {"SEEN-BY: 5020/1 2", "\x01PATH: 5020/1"};
    MemoryStream s;
    m.WriteTo(s);

    s.Pos = 0;
    FidoMessage r;
    r.ReadHeader(s);
    r.ReadText(s);
    EXPECT_EQ(r.FromName, m.FromName);
    EXPECT_EQ(r.ToName, m.ToName);
    EXPECT_EQ(r.Subject, m.Subject);
    EXPECT_EQ(r.DateWritten, m.DateWritten);
    EXPECT_EQ(r.DateArrived, m.DateArrived);
    EXPECT_EQ(r.Attr, m.Attr);
    EXPECT_EQ(r.Kludges, m.Kludges);
    StringList body = m.Body;
    body.push_back(""); // the reader's empty last line after the final CR
    EXPECT_EQ(r.Body, body);
    EXPECT_EQ(r.Tail, m.Tail);
    // Zone 0 went in; the 2 is taken from 2:5020/1, as there is no INTL line here.
    EXPECT_EQ(r.FromAddr, MakeAddr(2, 5020, 1, 0)); // from the MSGID
    // Holds only if WriteTo also leaves the header it wrote in m.FidoMsgHeader.
    EXPECT_EQ(std::memcmp(r.FidoMsgHeader.data(), m.FidoMsgHeader.data(), kFidoHeaderSize), 0);
}

// 0x8D doubles as a soft carriage return in Fido text, and a reader that dropped it would lose
// these letters. The second copy has no CR after it, so the body gets two lines and no empty
// third.
TEST(FidoMessageText, CyrillicCapitalEnIsKeptAsText) {
    // "Нижний Новгород, НИИ." in code page 866: every capital EN is the byte 0x8D.
    const std::string oem = "\x8d\xa8\xa6\xad\xa8\xa9 \x8d\xae\xa2\xa3\xae\xe0\xae\xa4, "
                            "\x8d\x88\x88.";
    const std::string ansi = "Нижний Новгород, НИИ.";
    FidoMessage m;
    MemoryStream s(oem + "\r" + oem);
    m.ReadText(s);
    EXPECT_EQ(m.Body, StringList({ansi, ansi}));
}
