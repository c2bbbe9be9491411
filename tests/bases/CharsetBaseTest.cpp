// Messages of every charset through both base formats: what is stored is the charset's own
// bytes, what is read back is the text written, and the charset a message is read in follows
// its kludges, the reader's choice and the area's default.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SquishTestUtil.h"
#include "bases/FidoBase.h"
#include "bases/JamBase.h"
#include "bases/JamCreate.h"
#include "bases/SquishBase.h"
#include "model/Area.h"
#include "model/Charset.h"
#include "model/FtnAddr.h"
#include "model/Utf8.h"

using namespace sqtest;

namespace {

std::string AsString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

/// A base of either format in a temporary directory, and a fresh reader of it.
class Store {
public:
    explicit Store(uint8_t type) : Type_(type) {
        Echo_.Name = "Test area";
        Echo_.Tag = "TEST.AREA";
        Echo_.AreaType = kAreaEchomail;
        Echo_.BaseType = type;
        if (type == kBaseJam) {
            Echo_.Path = Dir_.File("area.jhr");
            CreateJamBase(Echo_.Path);
        } else if (type == kBaseSquish) {
            Echo_.Path = Dir_.File("area.sqd");
            WriteFile(Echo_.Path, EmptyBaseHeader());
            WriteFile(SquishCompanionName(Echo_.Path, 'i'), {});
        } else {
            Echo_.Path = Dir_.File("");
        }
        Writer_ = Make();
    }

    std::unique_ptr<MessageBase> Make(const std::string& areaCharset = "CP866") {
        std::unique_ptr<MessageBase> base;
        if (Type_ == kBaseJam)
            base = std::make_unique<JamBase>(&Echo_);
        else if (Type_ == kBaseSquish)
            base = std::make_unique<SquishBase>(&Echo_);
        else
            base = std::make_unique<FidoBase>(&Echo_);
        base->DefaultCharset = areaCharset;
        return base;
    }

    /// Stores a message with these fields, Charset `charset` (empty: the base's).
    void Add(const std::string& charset, const std::string& from, const std::string& subject,
             const StringList& kludges, const StringList& body) {
        std::unique_ptr<Message> m = Writer_->NewMessage();
        m->Charset = charset;
        m->FromName = from;
        m->ToName = "All";
        m->Subject = subject;
        m->FromAddr = MakeAddr(2, 5020, 1, 0);
        m->ToAddr = MakeAddr(2, 5020, 2, 0);
        m->Kludges = kludges;
        m->Body = body;
        SaveNewMessage(std::move(m));
    }

    /// The stored bytes of every message file (or the data file), one string.
    std::string Disk() const {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(Dir_.Path))
            all += AsString(ReadFile(e.path().string()));
        return all;
    }

    /// A fresh base of the area, read to level 2, its charset default `areaCharset`.
    std::unique_ptr<MessageBase> Read(const std::string& areaCharset = "CP866") {
        std::unique_ptr<MessageBase> base = Make(areaCharset);
        base->Rescan();
        for (int i = 0; i < base->Count(); ++i)
            base->GetMessage(i)->Load(2);
        return base;
    }

    Area& Echo() { return Echo_; }
    /// What follows a header field on disk: a NUL, but nothing in JAM, whose subfields carry
    /// their lengths.
    std::string FieldEnd() const { return Type_ == kBaseJam ? std::string() : std::string(1, '\0'); }

private:
    uint8_t Type_;
    TempDir Dir_;
    Area Echo_;
    std::unique_ptr<MessageBase> Writer_;
};

/// Every byte from 0x20 up that reads as a character of `charset` and is written back as the
/// same byte, as text.
std::string EveryCharacterOf(const std::string& charset) {
    if (charset == "UTF-8")
        return "Jürgen Grüße — Привет ✓ 😀 ‰";
    std::string bytes;
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F && RoundTrips(std::string(1, char(b)), charset))
            bytes += char(b);
    return DecodeText(bytes, charset);
}

class CharsetBaseTest : public ::testing::TestWithParam<uint8_t> {};

std::string FormatName(const ::testing::TestParamInfo<uint8_t>& info) {
    return info.param == kBaseFido ? "Fido" : info.param == kBaseJam ? "Jam" : "Squish";
}

} // namespace

TEST_P(CharsetBaseTest, EveryKnownCharsetRoundTripsInItsOwnBytes) {
    for (const std::string& charset : KnownCharsets()) {
        SCOPED_TRACE(charset);
        Store store(GetParam());
        const std::string text = EveryCharacterOf(charset);
        // A name of whole characters that fits the 35 bytes of the field.
        const std::string name = text.substr(0, Utf8PrefixBytes(text, 30));
        const std::string chrs = "\x01" "CHRS: " + ChrsKludgeValue(charset);
        store.Add(charset, name, "Re: " + name, {chrs}, {text, "", "--- x"});

        const std::string disk = store.Disk();
        EXPECT_NE(disk.find(EncodeText(text, charset) + "\r"), std::string::npos);
        EXPECT_NE(disk.find(EncodeText(name, charset) + store.FieldEnd()), std::string::npos);
        // JAM keeps a kludge in a subfield of its own, without the 0x01.
        EXPECT_NE(disk.find(GetParam() == kBaseJam ? chrs.substr(1) : chrs), std::string::npos);

        auto base = store.Read();
        ASSERT_EQ(base->Count(), 1);
        Message& m = *base->GetMessage(0);
        ASSERT_EQ(m.LoadLevel, 2);
        EXPECT_EQ(m.Charset, charset);
        EXPECT_EQ(m.UnknownCharset, "");
        EXPECT_EQ(m.FromName, name);
        EXPECT_EQ(m.Subject, "Re: " + name);
        ASSERT_GE(m.Body.size(), 3u);
        EXPECT_EQ(m.Body[0], text);
        EXPECT_EQ(m.Kludges, StringList{chrs});
    }
}

TEST_P(CharsetBaseTest, Koi8rLatin1AndUtf8AreStoredAsTheirCharsetsDefine) {
    const struct {
        const char* charset;
        const char* text;
        const char* bytes;
    } cases[] = {
        {"KOI8-R", "Привет", "\xf0\xd2\xc9\xd7\xc5\xd4"},
        {"LATIN-1", "Jürgen Größe", "J\xfcrgen Gr\xf6\xdf" "e"},
        {"UTF-8", "Jürgen Привет €", "J\xc3\xbcrgen \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x82\xac"},
        {"CP866", "Привет", "\x8f\xe0\xa8\xa2\xa5\xe2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        Store store(GetParam());
        const std::string chrs = "\x01" "CHRS: " + ChrsKludgeValue(c.charset);
        store.Add(c.charset, c.text, c.text, {chrs}, {c.text});
        const std::string disk = store.Disk();
        EXPECT_NE(disk.find(std::string(c.bytes) + store.FieldEnd()), std::string::npos); // a header field
        EXPECT_NE(disk.find(std::string(c.bytes) + '\r'), std::string::npos); // the text line
        auto base = store.Read();
        ASSERT_EQ(base->Count(), 1);
        const Message& m = *base->GetMessage(0);
        EXPECT_EQ(m.FromName, c.text);
        EXPECT_EQ(m.Subject, c.text);
        EXPECT_EQ(m.Body.at(0), c.text);
    }
}

TEST_P(CharsetBaseTest, DecodeChoiceOverStoredMessages) {
    // The text and the sender are stored as the bytes C0 E9 ("Ай" in CP1251, the area's
    // charset); each row says what they read as under the message's kludges.
    const struct {
        StringList kludges;
        const char* user;
        const char* charset;
        const char* unknown;
        const char* text; ///< the stored bytes "\xc0\xe9" read in `charset`
    } cases[] = {
        {{}, "", "CP1251", "", "Ай"},
        {{"\x01" "CHRS: KOI8-R 2"}, "", "KOI8-R", "", "юИ"},
        {{"\x01" "CHARSET: LATIN-1"}, "", "LATIN-1", "", "Àé"},
        {{"\x01" "CHRS: +7_FIDO 2"}, "", "CP866", "", "└щ"},
        {{"\x01" "CHRS: IBMPC 2", "\x01" "CODEPAGE: 850"}, "", "CP850", "", "└Ú"},
        {{"\x01" "CHRS: IBMPC 2"}, "", "CP437", "", "└Θ"},
        {{"\x01" "CODEPAGE: 866", "\x01" "CHRS: LATIN-1 2"}, "", "CP866", "", "└щ"},
        {{"\x01" "CHRS: KLINGON 2"}, "", "CP1251", "KLINGON", "Ай"},
        {{"\x01" "CHRS: UTF-8 4"}, "", "UTF-8", "", "\ufffd\ufffd"},
        {{"\x01" "CHRS: LATIN-1 2"}, "KOI8-R", "KOI8-R", "", "юИ"},
        {{"\x01" "CHRS: LATIN-5 2"}, "", "LATIN-5", "", "Àé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        Store store(GetParam());
        store.Add("CP1251", "Ай", "s", c.kludges, {"Ай"});
        auto base = store.Read("CP1251");
        ASSERT_EQ(base->Count(), 1);
        Message& m = *base->GetMessage(0);
        if (*c.user != '\0')
            m.LoadInCharset(c.user);
        EXPECT_EQ(m.Charset, c.charset);
        EXPECT_EQ(m.UnknownCharset, c.unknown);
        EXPECT_EQ(m.Body.at(0), c.text);
        EXPECT_EQ(m.FromName, c.text); // the header field is read in the same charset
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CharsetBaseTest, ::testing::Values(kBaseFido, kBaseSquish, kBaseJam),
                         FormatName);

namespace {

/// A *.MSG file written by another program: the fields and the text exactly as given.
void WriteRawFidoMessage(const std::string& path, const std::string& from,
                         const std::string& subject, const std::string& text) {
    Bytes h(kFidoHeaderSize, 0);
    std::copy(from.begin(), from.end(), h.begin());
    std::copy(subject.begin(), subject.end(), h.begin() + 72);
    const std::string date = "01 Jan 24  10:00:00";
    std::copy(date.begin(), date.end(), h.begin() + 144);
    Put16(h, 186, 0x0100); // local
    h.insert(h.end(), text.begin(), text.end());
    h.push_back(0);
    WriteFile(path, h);
}

/// Copies the only message of `source` into a new base of `type`; returns the store.
std::unique_ptr<Store> CopyInto(uint8_t type, const Message& source) {
    auto store = std::make_unique<Store>(type);
    auto target = store->Make();
    std::unique_ptr<Message> copy = target->NewMessage();
    copy->Assign(source);
    SaveNewMessage(std::move(copy));
    return store;
}

} // namespace

TEST(CharsetCopy, UnchangedMessageIsStoredAgainInExactlyTheBytesRead) {
    // Invalid UTF-8 under a UTF-8 kludge, and bytes under a name Runel does not know: read,
    // shown with replacement characters, and stored again byte for byte, from *.MSG to
    // Squish and back.
    const struct {
        const char* kludge;
        const char* bytes;
        bool lossy; ///< an edit of the line writes '?' for what the charset lacks
    } cases[] = {
        {"\x01" "CHRS: UTF-8 4", "ok \xff\xfe \xc3 end", true},
        {"\x01" "CHRS: KLINGON 2", "\x98\x80\xff\xad", false},
        {"\x01" "CHRS: CP1251 2", "\x98 stays", true}, // 0x98 is no character of CP1251
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kludge);
        const std::string bytes = c.bytes;
        Store raw(kBaseFido);
        WriteRawFidoMessage(raw.Echo().Path + "2.msg", "N" + bytes, bytes,
                            std::string(c.kludge) + "\r" + bytes + "\rx\r");
        auto source = raw.Read();
        ASSERT_EQ(source->Count(), 1);
        const Message& m = *source->GetMessage(0);
        ASSERT_EQ(m.LoadLevel, 2);
        EXPECT_TRUE(IsValidUtf8(m.Body.at(0)) && IsValidUtf8(m.FromName));

        auto squish = CopyInto(kBaseSquish, m);
        const std::string sq = squish->Disk();
        EXPECT_NE(sq.find(bytes + "\r"), std::string::npos);
        EXPECT_NE(sq.find("N" + bytes + '\0'), std::string::npos);
        EXPECT_NE(sq.find(c.kludge), std::string::npos);

        auto reread = squish->Read();
        ASSERT_EQ(reread->Count(), 1);
        const Message& back = *reread->GetMessage(0);
        EXPECT_EQ(back.Body.at(0), m.Body.at(0));
        auto fido = CopyInto(kBaseFido, back);
        const std::string fd = fido->Disk();
        EXPECT_NE(fd.find(bytes + "\r"), std::string::npos);
        EXPECT_NE(fd.find("N" + bytes + '\0'), std::string::npos);
        EXPECT_NE(fd.find(bytes + '\0'), std::string::npos);

        // An edited line is encoded from its text.
        Store edited(kBaseFido);
        auto target = edited.Make();
        std::unique_ptr<Message> copy = target->NewMessage();
        copy->Assign(m);
        copy->Body[0] += "!";
        SaveNewMessage(std::move(copy));
        EXPECT_EQ(edited.Disk().find(bytes + "!\r") == std::string::npos, c.lossy);
    }
}
