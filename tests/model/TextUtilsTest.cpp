#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>

#include "model/Errors.h"
#include "model/TextUtils.h"
#include "model/Utf8.h"

namespace {

// glibc's own conversion of one byte, or nothing when the source page lacks the character
// or the target page cannot hold it.
std::optional<std::string> IconvByte(const char* to, const char* from, unsigned char byte) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || rc != 0 || inLeft != 0)
        return std::nullopt;
    return std::string(out, static_cast<size_t>(outp - out));
}

std::string Byte(int b) {
    return std::string(1, static_cast<char>(b));
}

TEST(CodePages, OemToAnsiAgreesWithIconvForEveryCharacterBothPagesHave) {
    iconv_t probe = iconv_open("CP1251", "CP866");
    ASSERT_NE(probe, reinterpret_cast<iconv_t>(-1)) << "glibc lacks CP866 or CP1251";
    iconv_close(probe);
    int checked = 0;
    for (int b = 0; b < 256; ++b) {
        const auto expected = IconvByte("CP1251", "CP866", static_cast<unsigned char>(b));
        if (!expected)
            continue;
        ++checked;
        EXPECT_EQ(OemToAnsiText(Byte(b)), *expected) << "CP866 byte " << b;
    }
    // 128 ASCII bytes, 66 letters and the few signs both pages share.
    EXPECT_GE(checked, 128 + 66);
}

TEST(CodePages, AnsiToOemAgreesWithIconvForEveryCharacterBothPagesHave) {
    int checked = 0;
    for (int b = 0; b < 256; ++b) {
        const auto expected = IconvByte("CP866", "CP1251", static_cast<unsigned char>(b));
        if (!expected)
            continue;
        ++checked;
        EXPECT_EQ(AnsiToOemText(Byte(b)), *expected) << "CP1251 byte " << b;
    }
    EXPECT_GE(checked, 128 + 66);
}

struct BestFitCase {
    int from, to;
};

// Characters one page lacks: Windows' best-fit look-alikes.
const BestFitCase kOemBestFit[] = {
    {0xB0, 0x2D}, {0xB3, 0xA6}, {0xC5, 0x2B}, {0xCD, 0x3D}, {0xC9, 0xE3},
    {0xD3, 0x4C}, {0xFB, 0x76}, {0xFF, 0xA0}, {0xF9, 0x95},
};
const BestFitCase kAnsiBestFit[] = {
    {0x80, 0x3F}, {0x82, 0x27}, {0x84, 0x22}, {0x85, 0x3A}, {0x86, 0xC5}, {0x95, 0x07},
    {0x98, 0x3F}, {0x99, 0x54}, {0xA9, 0x63}, {0xAE, 0x52}, {0xB6, 0x14}, {0xA7, 0x15},
};

TEST(CodePages, BestFitBytes) {
    for (const auto& c : kOemBestFit)
        EXPECT_EQ(OemToAnsiText(Byte(c.from)), Byte(c.to)) << "CP866 byte " << c.from;
    for (const auto& c : kAnsiBestFit)
        EXPECT_EQ(AnsiToOemText(Byte(c.from)), Byte(c.to)) << "CP1251 byte " << c.from;
}

TEST(CodePages, KeepLengthAndEmptyText) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(OemToAnsiText(all).size(), 256u);
    EXPECT_EQ(AnsiToOemText(all).size(), 256u);
    EXPECT_EQ(OemToAnsiText(""), "");
    EXPECT_EQ(AnsiToOemText(""), "");
    // NUL bytes inside a text are converted too, not taken as its end.
    EXPECT_EQ(OemToAnsiText(std::string("\x80\0\x80", 3)), std::string("\xC0\0\xC0", 3));
}

TEST(FixLookalikes, ReplacesCyrillicEnAndEr) {
    // U+041D En and U+0440 er become H and p; their other cases, and every other letter, stay.
    EXPECT_EQ(FixLookalikes("\u041D\u0430\u0440\u041D"), "H\u0430pH");
    EXPECT_EQ(FixLookalikes("Hello \u043D\u0420"), "Hello \u043D\u0420");
    // Malformed bytes and other letters sharing a byte with them are left alone.
    EXPECT_EQ(FixLookalikes("\xD0 \x9D \xD1\x81"), "\xD0 \x9D \xD1\x81");
    EXPECT_EQ(FixLookalikes(""), "");
}

TEST(AnsiToUtf8, AgreesWithIconvForEveryDefinedByte) {
    int checked = 0;
    for (int b = 0; b < 256; ++b) {
        const auto expected = IconvByte("UTF-8", "CP1251", static_cast<unsigned char>(b));
        if (!expected) {
            EXPECT_EQ(b, 0x98) << "iconv lacks CP1251 byte " << b;
            continue;
        }
        ++checked;
        EXPECT_EQ(AnsiToUtf8(Byte(b)), *expected) << "CP1251 byte " << b;
        EXPECT_EQ(Utf8ToAnsi(*expected), Byte(b)) << "CP1251 byte " << b;
    }
    EXPECT_EQ(checked, 255);
}

TEST(AnsiToUtf8, UndefinedByteBecomesReplacementCharacter) {
    EXPECT_EQ(AnsiToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(AnsiByteToUnicode(0x98), U'\xFFFD');
    EXPECT_EQ(Utf8ToAnsi("\xEF\xBF\xBD"), "?");
}

struct Utf8Case {
    const char* utf8;
    const char* ansi;
};

const Utf8Case kUtf8Cases[] = {
    {"", ""},
    {"plain", "plain"},
    {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xCF\xF0\xE8\xE2\xE5\xF2"},
    {"\xE2\x82\xAC", "\x88"},     // euro sign
    {"\xE4\xB8\xAD", "?"},        // a character CP1251 lacks: one '?'
    {"\xF0\x9F\x98\x80x", "?x"},  // also outside the BMP
    {"\xC3\xA9", "?"},            // e acute: not in CP1251
    {"\x80x", "?x"},              // stray continuation byte
    {"\xD0", "?"},                // truncated sequence
    {"\xC0\xAF", "??"},           // overlong form of '/'
    {"\xED\xA0\x80", "???"},      // surrogate
    {"\xF4\x90\x80\x80", "????"}, // above U+10FFFF
};

TEST(Utf8ToAnsi, Cases) {
    for (const auto& c : kUtf8Cases)
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}

TEST(UnicodeToAnsiByte, KnownAndMissing) {
    EXPECT_EQ(UnicodeToAnsiByte(U'A'), 'A');
    EXPECT_EQ(UnicodeToAnsiByte(0x0401), 0xA8);
    EXPECT_EQ(UnicodeToAnsiByte(0x2116), 0xB9);
    EXPECT_EQ(UnicodeToAnsiByte(0x00E9), -1);
    EXPECT_EQ(UnicodeToAnsiByte(0xFFFD), -1);
}

struct QuoteCase {
    const char* line;
    size_t length;
};

const QuoteCase kQuoteCases[] = {
    {" AB> text", 5},
    {">> text", 3},
    {"MC>>text", 4},
    {"Hello", 0},
    {"", 0},
    {">", 1},
    {"ABCD> x", 6},
    {"ABCDE> x", 0},
    {"\u041F\u0412> x", 6},        // Cyrillic initials: two letters, four bytes
    {"\u00DC\u03A9\u05D0\u4E2D> x", 11}, // Latin, Greek, Hebrew, Han letters
    {"\u00DC\u00DC\u00DC\u00DC\u00DC> x", 0}, // five letters
    {"         \u00DC> x", 13},     // ten characters in, counted as characters
    {"\xC0> x", 0},                  // a malformed byte is no letter
    {"          A> x", 0},
    {"         A> x", 12},
    {"        A> x", 11},
    {"A >", 0},
    {"   ", 0},
    {"1> x", 0},
};

TEST(QuotePrefixLength, Cases) {
    for (const auto& c : kQuoteCases)
        EXPECT_EQ(QuotePrefixLength(c.line), c.length) << "'" << c.line << "'";
}

TEST(WrapLines, LongWordIsCutAtWidth) {
    StringList out{"kept"};
    WrapLines(out, {std::string(100, 'a')}, 80);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "kept");
    EXPECT_EQ(out[1], std::string(80, 'a'));
    EXPECT_EQ(out[2], std::string(20, 'a'));
}

TEST(WrapLines, QuotePrefixIsRepeated) {
    StringList out;
    WrapLines(out, {" AB> " + std::string(100, 'x')}, 80);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], " AB> " + std::string(75, 'x'));
    EXPECT_EQ(out[1], " AB> " + std::string(25, 'x'));
}

TEST(WrapLines, BreaksAfterLastBreakCharacterKeepingIt) {
    StringList out;
    WrapLines(out, {"aaaa bbbb, cccc"}, 10);
    ASSERT_EQ(out.size(), 2u);
    // The comma sits at position 10, the space after it at 11 = width + 1.
    EXPECT_EQ(out[0], "aaaa bbbb, ");
    EXPECT_EQ(out[1], "cccc");
}

TEST(WrapLines, ShortLinesPassUnchanged) {
    StringList out;
    WrapLines(out, {"", "short", std::string(80, 'z')}, 80);
    EXPECT_EQ(out, (StringList{"", "short", std::string(80, 'z')}));
}

TEST(WrapLines, EndsWhenQuotePrefixIsAsLongAsWidth) {
    for (size_t n : {80u, 81u, 100u, 250u}) {
        StringList out;
        WrapLines(out, {std::string(n, '>') + " tail"}, 80);
        std::string joined;
        for (const auto& piece : out) {
            EXPECT_LE(piece.size(), 81u);
            joined += piece;
        }
        EXPECT_EQ(joined, std::string(n, '>') + " tail") << n;
    }
}

TEST(WrapLines, ZeroWidthStillEnds) {
    StringList out;
    WrapLines(out, {"abc"}, 0);
    EXPECT_EQ(out, (StringList{"a", "b", "c"}));
}

TEST(SmallHelpers, LowerAsciiOnlyTouchesAToZ) {
    EXPECT_EQ(LowerAscii('A'), 'a');
    EXPECT_EQ(LowerAscii('Z'), 'z');
    EXPECT_EQ(LowerAscii('a'), 'a');
    EXPECT_EQ(LowerAscii('@'), '@');
    EXPECT_EQ(LowerAscii('['), '[');
    EXPECT_EQ(LowerAscii('\xC0'), '\xC0');
}

TEST(SmallHelpers, CharPosFrom) {
    EXPECT_EQ(CharPosFrom('b', "abcb", 1), 2u);
    EXPECT_EQ(CharPosFrom('b', "abcb", 3), 4u);
    EXPECT_EQ(CharPosFrom('b', "abcb", 5), 0u);
    EXPECT_EQ(CharPosFrom('x', "abcb", 1), 0u);
    EXPECT_EQ(CharPosFrom('a', "", 1), 0u);
}

TEST(SmallHelpers, TwoDigits) {
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(42), "42");
    EXPECT_EQ(TwoDigits(123), "123");
    EXPECT_EQ(TwoDigits(-1), "-1");
}

TEST(SmallHelpers, StrToInt) {
    EXPECT_EQ(StrToInt("  -12"), -12);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    for (const char* bad : {"", " ", "-", "1 ", "1x", "2147483648", "0x10", "$10"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << "'" << bad << "'";
}

TEST(SmallHelpers, ShortStrAndTrim) {
    EXPECT_EQ(ShortStr(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(ShortStr("abc"), "abc");
    EXPECT_EQ(Trim(" \t\x01 ab c \r\n"), "ab c");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
    EXPECT_EQ(Trim("   "), "");
}

TEST(SmallHelpers, ShortStrCutsOnWholeCharacters) {
    // A character that would cross byte 255 goes whole; a malformed byte counts as one.
    const struct {
        size_t Ascii;     // leading 'a's
        const char* Tail; // what follows them
        size_t Expected;  // bytes kept
    } cases[] = {
        {255, "", 255},           // exactly 255: unchanged
        {254, "\u0416", 254},     // 2-byte letter at bytes 255-256
        {253, "\u0416", 255},     // 2-byte letter ending at byte 255
        {253, "\u20AC", 253},     // 3-byte sign crossing 255
        {252, "\u20AC!", 255},    // 3-byte sign ending at 255, then one more
        {252, "\U0001F600", 252}, // 4-byte emoji crossing 255
        {254, "\xFF\xFF", 255},   // malformed bytes are cut like characters
    };
    for (const auto& c : cases) {
        const std::string s = std::string(c.Ascii, 'a') + c.Tail;
        const std::string cut = ShortStr(s);
        EXPECT_EQ(cut.size(), c.Expected) << c.Ascii << " + " << EscapeControlBytes(c.Tail);
        EXPECT_EQ(cut, s.substr(0, c.Expected));
        if (IsValidUtf8(s)) {
            EXPECT_TRUE(IsValidUtf8(cut));
        }
    }
    // 200 Cyrillic letters (400 bytes) keep 127 of them.
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "\u0416";
    EXPECT_EQ(Utf8Length(ShortStr(cyrillic)), 127u);
    EXPECT_TRUE(IsValidUtf8(ShortStr(cyrillic)));
}

} // namespace

TEST(WrapLines, WidthCountsCharactersAndNeverSplitsOne) {
    // 100 Cyrillic letters (two bytes each) wrap at 80 characters, not 80 bytes.
    std::string word;
    for (int i = 0; i < 100; ++i)
        word += "\u0416";
    StringList out;
    WrapLines(out, {word}, 80);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Utf8Length(out[0]), 80u);
    EXPECT_EQ(Utf8Length(out[1]), 20u);
    EXPECT_TRUE(IsValidUtf8(out[0]) && IsValidUtf8(out[1]));

    // A break after a blank within width + 1 characters, and a quote prefix with a
    // Cyrillic initial repeated.
    out.clear();
    WrapLines(out, {" \u0418> \u0430\u0431\u0432 \u0433\u0434\u0435\u0436"}, 8);
    EXPECT_EQ(out,
              (StringList{" \u0418> \u0430\u0431\u0432 ", " \u0418> \u0433\u0434\u0435\u0436"}));

    // Three-byte characters cut at the width when there is no break character.
    out.clear();
    WrapLines(out, {"\u20AC\u20AC\u20AC\u20AC\u20AC"}, 2);
    EXPECT_EQ(out, (StringList{"\u20AC\u20AC", "\u20AC\u20AC", "\u20AC"}));
}
