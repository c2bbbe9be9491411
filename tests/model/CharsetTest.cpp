/*
 * Checks how message text gets its charset and is converted to and from UTF-8. The tests follow
 * that path: a written charset name is reduced to a canonical one, hints gathered from kludge
 * lines and settings are ranked to choose a charset, and the chosen name drives decoding and
 * encoding. The last tests cover the UTF-8 helpers for case-blind comparison and for cutting text.
 * Non-ASCII literals are compared as UTF-8, so the source and execution charsets must both be
 * UTF-8.
 */
#include <gtest/gtest.h>

#include "model/Charset.h"
#include "model/Utf8.h"

namespace {

// The level after the name is dropped, whether set off by a space or an underscore, and letter
// case and outer spaces do not matter. A name that is not recognised gives an empty string.
TEST(CharsetNames, CanonicalFormsAndAliases) {
    const struct {
        const char* given;
        const char* canonical;
    } cases[] = {
        {"CP866 2", "CP866"},    {"cp866", "CP866"},        {"CP866_2", "CP866"},
        {"+7_FIDO 2", "CP866"},  {"+7", "CP866"},           {"LATIN-1 2", "LATIN-1"},
        {"ISO-8859-1", "LATIN-1"}, {"LATIN-5", "LATIN-5"},  {"LATIN-9 2", "LATIN-9"},
        {"UTF-8 4", "UTF-8"},    {"UTF-8 2", "UTF-8"},      {"utf8", "UTF-8"},
        {"KOI8-R", "KOI8-R"},    {"KOI8-U 2", "KOI8-U"},    {"IBMPC 2", "IBMPC"},
        {"MAC", "CP10000"},      {"GERMAN 1", "GERMAN"},    {"  CP437  2 ", "CP437"},
        {"EBCDIC 2", ""},        {"", ""},                  {"CP9999", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanonicalCharsetName(c.given), c.canonical) << c.given;
    // Canonical names must map to themselves, so normalising a name twice is harmless.
    for (const std::string& name : KnownCharsets())
        EXPECT_EQ(CanonicalCharsetName(name), name);
}

TEST(CharsetNames, KludgeValueCarriesTheLevel) {
    EXPECT_EQ(ChrsKludgeValue("CP866"), "CP866 2");
    EXPECT_EQ(ChrsKludgeValue("UTF-8"), "UTF-8 4");
    EXPECT_EQ(ChrsKludgeValue("LATIN-1"), "LATIN-1 2");
    EXPECT_EQ(ChrsKludgeValue("GERMAN"), "GERMAN 1");
}

// Each row sets up to four hints, strongest first: user, codepage, chrs, area. An unrecognised
// hint falls through to the next one. The last column is what gets reported as unknown: "9999"
// alone is named, but with a readable "LATIN-1 2" beside it nothing is, and a bad user choice or
// area default is passed over silently.
TEST(CharsetChoice, PriorityOfTheHints) {
    const struct {
        const char* user;
        const char* codepage;
        const char* chrs;
        const char* area;
        const char* expected;
        const char* unknown;
    } cases[] = {
        {"", "", "", "", "CP866", ""},                       // program default
        {"", "", "", "LATIN-1", "LATIN-1", ""},              // area default
        {"", "", "KOI8-R 2", "LATIN-1", "KOI8-R", ""},       // kludge over area
        {"", "", "UTF-8 2", "", "UTF-8", ""},                // level ignored
        {"", "", "+7_FIDO", "", "CP866", ""},
        {"", "850", "IBMPC 2", "", "CP850", ""},             // CODEPAGE decides IBMPC
        {"", "866", "LATIN-1 2", "", "CP866", ""},           // CODEPAGE over CHRS
        {"", "", "IBMPC 2", "", "CP866", ""},                // IBMPC: the DOS default
        {"", "", "IBMPC 2", "CP850", "CP850", ""},
        {"", "", "IBMPC 2", "UTF-8", "CP437", ""},           // not a DOS page: the original
        {"", "", "EBCDIC 2", "LATIN-2", "LATIN-2", "EBCDIC"}, // unknown: area default, named
        {"", "9999", "", "", "CP866", "CODEPAGE 9999"},
        {"", "9999", "LATIN-1 2", "", "LATIN-1", ""},        // unknown page, known CHRS
        {"UTF-8", "866", "CP866 2", "CP866", "UTF-8", ""},   // the user's choice over all
        {"bogus", "", "KOI8-R 2", "", "KOI8-R", ""},         // an unknown choice is no choice
        {"", "", "", "nonsense", "CP866", ""},               // unknown area charset
    };
    for (const auto& c : cases) {
        // Built afresh for each row so that no hint carries over from the one before.
        CharsetHints hints;
        hints.UserChoice = c.user;
        hints.CodePage = c.codepage;
        hints.Chrs = c.chrs;
        hints.AreaDefault = c.area;
        const CharsetChoice choice = ChooseCharset(hints);
        EXPECT_EQ(choice.Name, c.expected) << c.chrs << " / " << c.codepage << " / " << c.area;
        EXPECT_EQ(choice.Unknown, c.unknown) << c.chrs << " / " << c.codepage;
    }
}

TEST(CharsetChoice, KludgesFoundInLinesAndInStoredText) {
    CharsetHints hints;
    FindCharsetKludges({"\x01MSGID: 2:5020/1 1", "\x01" "CHARSET: LATIN-1 2", "\x01CHRS: CP866 2",
                        "\x01" "CODEPAGE: 850"},
                       hints);
    // CHARSET and CHRS feed the same hint; here the CHARSET line, which comes first, keeps it over
    // the later CP866.
    EXPECT_EQ(hints.Chrs, "LATIN-1 2");
    EXPECT_EQ(hints.CodePage, "850");

    CharsetHints fromText;
    // Lines in stored text end with CR. The keyword matches in lower case, and a kludge after an
    // ordinary line such as "Hello" is still found.
    FindCharsetKludgesInText("\x01PID: x\r\x01" "chrs: KOI8-R 2\rHello\r\x01" "CODEPAGE: 866\r",
                             fromText);
    EXPECT_EQ(fromText.Chrs, "KOI8-R 2");
    EXPECT_EQ(fromText.CodePage, "866");

    CharsetHints cut;
    // The third argument limits the bytes scanned: 8 covers "\x01PID: x" and its CR, so the CHRS
    // line lies beyond it.
    FindCharsetKludgesInText("\x01PID: x\r\x01" "CHRS: KOI8-R 2\r", cut, 8);
    EXPECT_EQ(cut.Chrs, "");
    CharsetHints nul;
    // The explicit length keeps the bytes after the NUL in the view; a plain literal would end at
    // "text" and prove nothing about a kludge behind a NUL.
    FindCharsetKludgesInText(std::string_view("text\0\x01" "CHRS: KOI8-R 2\r", 20), nul);
    EXPECT_EQ(nul.Chrs, "");
}

// "Привет, Jürgen" as each charset stores it, where the charset holds it.
TEST(CharsetConversion, RoundTripsInEveryListedCharset) {
    // Holds Ґ, which CP866 and KOI8-R lack, so those two rows use a shorter text.
    const std::string cyrillic = "Привет, мир! Ёё Її Ґґ";
    const std::string latin = "Jürgen Größe café ÀÉÎÕÜ";
    const struct {
        const char* charset;
        std::string text;
    } cases[] = {
        {"CP866", "Привет, мир! Ёё"}, {"KOI8-R", "Привет, мир! Ёё"}, {"KOI8-U", cyrillic},
        {"CP848", cyrillic},          {"CP1251", cyrillic},          {"UTF-8", cyrillic + latin},
        {"CP437", "Jürgen café"},     {"CP850", latin},              {"CP852", "Jürgen Größe"},
        {"CP1250", "Jürgen Größe"},   {"CP1252", latin},             {"LATIN-1", latin},
        {"LATIN-2", "Jürgen Größe"},  {"LATIN-5", "Jürgen ğış"},     {"LATIN-9", latin + " €"},
        {"CP10000", "Jürgen café"},
    };
    for (const auto& c : cases) {
        // Starts at a wrong value so that the check for 0 fails if EncodeText leaves the count
        // unwritten.
        size_t replaced = 99;
        const std::string stored = EncodeText(c.text, c.charset, &replaced);
        EXPECT_EQ(replaced, 0u) << c.charset;
        EXPECT_EQ(CountUnencodable(c.text, c.charset), 0u) << c.charset;
        EXPECT_EQ(DecodeText(stored, c.charset), c.text) << c.charset;
        // The other charsets in the table store one byte per character, so the stored size must
        // equal the character count; UTF-8 needs more for these texts.
        if (std::string(c.charset) != "UTF-8") {
            EXPECT_EQ(stored.size(), Utf8Length(c.text)) << c.charset;
        }
    }
}

// Fixed byte values catch what the round trips cannot: a wrong table used in both directions would
// still give the text back.
TEST(CharsetConversion, KnownBytes) {
    // 0x8D is the letter En in CP866; LATIN-5 is 8859-9 (Turkish) and LATIN-9 is 8859-15.
    EXPECT_EQ(DecodeText("\x8D", "CP866"), "Н");
    EXPECT_EQ(DecodeText("\xF0", "LATIN-5"), "ğ");
    EXPECT_EQ(DecodeText("\xA4", "LATIN-9"), "€");
    EXPECT_EQ(DecodeText("\xE6", "KOI8-R"), "Ф");
    EXPECT_EQ(DecodeText("\xFC", "LATIN-1"), "ü");
    // GERMAN is a 7-bit set that puts letters on ASCII punctuation positions.
    EXPECT_EQ(DecodeText("[", "GERMAN"), "Ä");
    EXPECT_EQ(EncodeText("Ф", "KOI8-R"), "\xE6");
}

TEST(CharsetConversion, InvalidBytesShowTheReplacementCharacter) {
    // 0xC3 opens a two-byte sequence but "(" cannot continue it, so just the 0xC3 is replaced and
    // "(" survives.
    EXPECT_EQ(DecodeText("a\xC3(b", "UTF-8"), "a\xEF\xBF\xBD(b");
    // These three bytes would encode the surrogate U+D800, which UTF-8 forbids; each byte gets its
    // own replacement character.
    EXPECT_EQ(DecodeText("\xED\xA0\x80", "UTF-8"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(DecodeText("\x98", "CP1251"), "\xEF\xBF\xBD");   // undefined in CP1251
    EXPECT_EQ(DecodeText("a\xE9", "ASCII"), "a\xEF\xBF\xBD");
    // An unknown charset reads as the program default rather than failing.
    EXPECT_EQ(DecodeText("\x8D", "NOSUCH"), "Н");
}

TEST(CharsetConversion, WhatACharsetLacksIsReplacedAndCounted) {
    size_t replaced = 0;
    // The count is of source characters, not output bytes: ü, « and » make 3, although each quote
    // mark becomes two characters.
    EXPECT_EQ(EncodeText("Jürgen «x»", "CP866", &replaced), "Jurgen <<x>>");
    EXPECT_EQ(replaced, 3u);
    // The same three plus the two ideographs.
    EXPECT_EQ(CountUnencodable("Jürgen «x» 日本", "CP866"), 5u);
    EXPECT_EQ(EncodeText("日", "LATIN-1", &replaced), "?");
    EXPECT_EQ(replaced, 1u);
    // Letters with no substitute still give one byte each. The count is set anew per call: 6, not
    // 6 added to the 1 before.
    EXPECT_EQ(EncodeText("Привет", "LATIN-1", &replaced).size(), 6u);
    EXPECT_EQ(replaced, 6u);
    // Even with UTF-8 as the target, an invalid input byte is replaced and counted.
    EXPECT_EQ(EncodeText("a\xFF" "b", "UTF-8", &replaced), "a?b");
    EXPECT_EQ(replaced, 1u);
    EXPECT_EQ(CountUnencodable("Jürgen 日本", "UTF-8"), 0u);
}

TEST(Utf8Text, CaseBlindAcrossScripts) {
    EXPECT_TRUE(EqualsIgnoringCase("Иван Петров", "иВАН пЕТРОВ"));
    EXPECT_TRUE(EqualsIgnoringCase("JÜRGEN", "jürgen"));
    EXPECT_TRUE(EqualsIgnoringCase("Ёлка", "ёЛКА"));
    EXPECT_FALSE(EqualsIgnoringCase("Иван", "Иванов"));
    // Е and Ё are separate letters; ignoring case must not merge them.
    EXPECT_FALSE(EqualsIgnoringCase("Е", "Ё"));
    EXPECT_EQ(UpperText("sysop ёж ü"), "SYSOP ЁЖ Ü");
    // The result is a byte offset: six two-byte letters, a comma and a space make 14, not 8.
    EXPECT_EQ(FindIgnoringCase("Привет, ИВАН!", "иван"), std::string("Привет, ").size());
    EXPECT_EQ(FindIgnoringCase("abc", "x"), std::string::npos);
}

TEST(Utf8Text, CutsOnWholeCharacters) {
    // The characters take 1, 2, 1 and 3 bytes, 7 in all, so they start at bytes 0, 1, 3 and 4.
    const std::string s = "aЖb日";
    EXPECT_EQ(Utf8Length(s), 4u);
    // A limit of 2 would split Ж, so the cut falls back to 1; likewise 6 falls back to 4, before
    // the three-byte character.
    EXPECT_EQ(Utf8PrefixBytes(s, 2), 1u);
    EXPECT_EQ(Utf8PrefixBytes(s, 3), 3u);
    EXPECT_EQ(Utf8PrefixBytes(s, 6), 4u);
    EXPECT_EQ(Utf8PrefixBytes(s, 7), 7u);
    // This one takes a number of characters and gives their bytes, 1 + 2 here; asking for more
    // than there are gives the full size.
    EXPECT_EQ(Utf8CharsBytes(s, 2), 3u);
    EXPECT_EQ(Utf8CharsBytes(s, 10), s.size());
    EXPECT_EQ(ValidUtf8("a\x80"), "a\xEF\xBF\xBD");
}

} // namespace
