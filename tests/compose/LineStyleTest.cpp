/*
 * Checks the style given to a message line and the text that lists a message's attributes. Both
 * parts are tables of input and expected result, run as parameterised tests. LineStyle and
 * StyleLine are tested side by side and must agree on each line.
 */
#include <gtest/gtest.h>

#include <string>

#include "ComposeTestUtil.h"
#include "compose/LineStyle.h"
#include "config/Config.h"

namespace {

struct StyleCase {
    const char* Line;
    int Style;
};

// Beyond four quote marks the styles alternate between the third and fourth: five give
// kTextQuote3, six give kTextQuote4. The near misses matter too: "---" without the space and
// "SEEN-BY" or " * Origin" without the colon are plain text.
const StyleCase kStyleCases[] = {
    {"Hello", kTextPlain},
    {"XY> one", kTextQuote1},
    {"XY>> two", kTextQuote2},
    {">>> three", kTextQuote3},
    {">>>> four", kTextQuote4},
    {">>>>> five", kTextQuote3},
    {">>>>>> six", kTextQuote4},
    {"   MC>>text", kTextQuote2},
    {"           XY> starts at 12", kTextPlain},
    {"XY> --- quoted tearline", kTextQuote1},
    {"\x01MSGID: 2:5020/1 12345678", kTextHidden},
    {"\x01", kTextHidden},
    {"SEEN-BY: 5020/1", kTextHidden},
    {"seen-by: 5020/1", kTextHidden},
    {"SEEN-BY", kTextPlain},
    {"--- ", kTextTearOrigin},
    {"--- Runel v0.15b/Win33", kTextTearOrigin},
    {"---", kTextPlain},
    {" * Origin: home (2:5020/1)", kTextTearOrigin},
    {" * origin: home", kTextTearOrigin},
    {" * Origin", kTextPlain},
    {"a > b", kTextPlain},
};

class StyleLineTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleLineTest, WholeLineGetsOneStyle) {
    const std::string line = GetParam().Line;
    EXPECT_EQ(LineStyle(line), GetParam().Style);
    // StyleLine returns one style character for each character of the line, so both strings have
    // the same length.
    EXPECT_EQ(StyleLine(line), std::string(line.size(), char(GetParam().Style)));
}

INSTANTIATE_TEST_SUITE_P(FTNParser, StyleLineTest, ::testing::ValuesIn(kStyleCases));

TEST(LineStyle, EmptyLineGivesEmptyStyling) {
    EXPECT_EQ(StyleLine(""), "");
    EXPECT_EQ(LineStyle(""), kTextPlain);
}

struct AttrCase {
    uint16_t Attr;
    StringList Kludges;
    const char* Expected;
};

// Attribute words come first, then those of the first FLAGS line, each in a fixed order and
// followed by a space. 0x0400 and 0x0800 share the word Scn, which appears once even when both are
// set, so 0xFFFF gives fifteen words.
const AttrCase kAttrCases[] = {
    {0, {}, ""},
    {0x0005,
     {"\x01"
      "FLAGS DIR,IMM"},
     "Cra Pvt IMM DIR "},
    {0x0C00, {}, "Scn "},
    {0x0400, {}, "Scn "},
    {0x0800, {}, "Scn "},
    {0xFFFF, {}, "Cra Hld Att RRq Pvt K/S Frq URq Rcv Scn Loc Orp Trs Arq RRc "},
    {0,
     {"\x01MSGID: 2:5020/1 HUB",
      "\x01"
      "flags a/s zon",
      "\x01"
      "FLAGS HUB"},
     "ZON A/S "},
    {0,
     {"\x01"
      "FLAG HUB"},
     ""},
    {0, {"FLAGS HUB"}, ""},
    {0x0020,
     {"\x01"
      "FLAGS LOKCFMRRQTFSKFS"},
     "Loc KFS TFS RRQ CFM LOK "},
};

class AttrTextTest : public ::testing::TestWithParam<AttrCase> {};

TEST_P(AttrTextTest, ListsBitsThenFirstFlagsLine) {
    TestMessage msg;
    msg.Attr = GetParam().Attr;
    msg.Kludges = GetParam().Kludges;
    EXPECT_EQ(AttrText(msg), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(FTNParser, AttrTextTest, ::testing::ValuesIn(kAttrCases));

} // namespace
