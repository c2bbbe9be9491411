// The FLAGS kludge: finding, reading and rewriting it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/KludgeFlags.h"

namespace {

// Keeps the control byte apart from the text. In one literal, "\x01FLAGS" would start with the
// byte 0x1F, since F is a hex digit.
std::string K(const std::string& s) {
    return "\x01" + s;
}

} // namespace

// The six characters are the byte 0x01 and FLAGS in any letter case. What follows does not matter,
// so "FLAGSX IMM" passes, while a missing 0x01 or a space before the word fails.
TEST(KludgeFlags, FlagsLineIsRecognisedByItsFirstSixCharacters) {
    struct Case {
        std::string Line;
        bool Flags;
    };
    const Case cases[] = {
        {K("FLAGS DIR"), true},
        {K("flags dir"), true},
        {K("Flags"), true},
        {K("FLAGSX IMM"), true},
        {K("FLAG DIR"), false},
        {"FLAGS DIR", false},
        {K(" FLAGS DIR"), false},
        {"", false},
        {K("MSGID: 2:5020/1 1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFlagsKludge(c.Line), c.Flags) << c.Line.substr(1);
}

// The result follows a fixed order of testing, not the order in the line: "KFS DIR" gives DIR,
// KFS, and "a/s imm lok" gives IMM, LOK, A/S.
TEST(KludgeFlags, WordsAreReadFromTheFirstFlagsLineInTestingOrder) {
    struct Case {
        StringList Kludges;
        std::vector<KludgeFlag> Flags;
    };
    const Case cases[] = {
        {{K("FLAGS KFS DIR")}, {kFlagDIR, kFlagKFS}},
        {{K("flags a/s imm lok")}, {kFlagIMM, kFlagLOK, kFlagAS}},
        // Anywhere in the line, also inside other words.
        {{K("FLAGS HUBZON,CFMRRQ")}, {kFlagZON, kFlagHUB, kFlagRRQ, kFlagCFM}},
        {{K("FLAGS KFS TFS")}, {kFlagKFS, kFlagTFS}},
        // Only the first FLAGS line counts; other kludges are not looked at.
        {{K("MSGID: 2:5020/1 DIR"), K("FLAGS IMM"), K("FLAGS DIR")}, {kFlagIMM}},
        {{K("MSGID: 2:5020/1 DIR")}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadKludgeFlags(c.Kludges), c.Flags) << (c.Kludges.empty() ? "" : c.Kludges[0]);
        // KludgeFlagBits must report the same flags as the list, joined with OR into one number.
        unsigned bits = 0;
        for (KludgeFlag f : c.Flags)
            bits |= f;
        EXPECT_EQ(KludgeFlagBits(c.Kludges), bits);
    }
}

// The writing order is not the testing order: LOK comes before IMM here and after it when read.
// Each word brings its own leading space, so the text can directly follow "FLAGS", and no flags
// give an empty text. 0x3FF sets the ten lowest bits, one for each word.
TEST(KludgeFlags, TextListsTheWordsInWritingOrder) {
    EXPECT_EQ(KludgeFlagsText(0), "");
    EXPECT_EQ(KludgeFlagsText(kFlagKFS | kFlagDIR), " DIR KFS");
    EXPECT_EQ(KludgeFlagsText(0x3FF), " LOK DIR IMM ZON HUB KFS TFS CFM RRQ A/S");
    // Bits outside the ten words write nothing.
    EXPECT_EQ(KludgeFlagsText(0x400 | kFlagAS), " A/S");
}

// The first FLAGS line is taken out wherever it stands, and a new one goes to the top if any flag
// is set. With 0, {FLAGS IMM, FLAGS HUB} becomes {FLAGS HUB}, so the former second line is then
// the one that counts.
TEST(KludgeFlags, WritingReplacesOnlyTheFirstFlagsLineAndPutsItFirst) {
    struct Case {
        const char* Name;
        StringList Before;
        unsigned Flags;
        StringList After;
    };
    const Case cases[] = {
        {"moved to the top",
         {K("MSGID: 2:5020/1 1"), K("FLAGS KFS DIR"), K("PID: X")},
         kFlagDIR | kFlagKFS,
         {K("FLAGS DIR KFS"), K("MSGID: 2:5020/1 1"), K("PID: X")}},
        {"none left removes the line",
         {K("MSGID: 2:5020/1 1"), K("flags imm")},
         0,
         {K("MSGID: 2:5020/1 1")}},
        {"second line stays",
         {K("FLAGS IMM"), K("PID: X"), K("FLAGS HUB")},
         kFlagZON,
         {K("FLAGS ZON"), K("PID: X"), K("FLAGS HUB")}},
        {"second line stays when none is set",
         {K("FLAGS IMM"), K("FLAGS HUB")},
         0,
         {K("FLAGS HUB")}},
        {"inserted", {K("PID: X")}, kFlagCFM, {K("FLAGS CFM"), K("PID: X")}},
        {"nothing to do", {K("PID: X")}, 0, {K("PID: X")}},
        {"empty list", {}, kFlagAS, {K("FLAGS A/S")}},
    };
    for (const Case& c : cases) {
        // WriteKludgeFlags changes the list in place, so each case works on a copy.
        StringList kludges = c.Before;
        WriteKludgeFlags(kludges, c.Flags);
        EXPECT_EQ(kludges, c.After) << c.Name;
    }
}

TEST(KludgeFlags, WrittenLineReadsBackTheSameFlags) {
    // 0x155 and 0x2AA are alternating bits that together make 0x3FF, so each of the ten flags is
    // tried both set and clear beside its neighbours. For 0 no line is written, which must read
    // back as 0.
    for (unsigned flags : {0u, 1u, 0x155u, 0x2AAu, 0x3FFu}) {
        StringList kludges{K("MSGID: 2:5020/1 1")};
        WriteKludgeFlags(kludges, flags);
        EXPECT_EQ(KludgeFlagBits(kludges), flags);
    }
}
