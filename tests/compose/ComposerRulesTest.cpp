/*
 * Checks the rules for composing a message: the control lines added on sending, the tearline and
 * origin, the initial and stored fields, the recipient lookup, and the text blocks read from and
 * written to files. Most cases go through tables or a small fixture that links an area, a base and
 * a message, call one rule and compare its complete result. Send time, zone offset and random pick
 * are passed in where exact text is expected. Where the serial of a MSGID is not predictable, only
 * the part before it or its uniqueness is checked. Failure cases start from marked values, so that
 * a partial change shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ComposeTestUtil.h"
#include "addressbook/Contact.h"
#include "compose/ComposerRules.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "model/NameHash.h"
#include "nodelist/NodeIndex.h"

namespace fs = std::filesystem;

namespace {

// 2001-09-09 01:46:40 is 1000000000 seconds after 1970-01-01.
const DateTime kBillennium = EncodeDateTime(2001, 9, 9, 1, 46, 40);
// A send time far from kBillennium, so a message dated by one and sent at the other keeps the two
// moments apart.
const DateTime kTenSeconds = EncodeDateTime(1970, 1, 1, 0, 0, 10);

// Puts the 0x01 byte that starts a control line in front of the text. The escape stands in a
// literal of its own because a hex escape takes in every hex digit that follows: written as one
// literal, "\x01FMPT" would swallow the F, and "\x01CHRS" the C.
std::string K(const std::string& s) {
    return "\x01" + s;
}

// The serial is a 32-bit number padded with zeros on the left: 10 is "a" in hex and becomes
// "0000000a", while 0xFFFFFFFF fills all eight digits.
TEST(SendKludges, SerialIsEightLowerCaseHexDigits) {
    EXPECT_EQ(MsgSerialText(1000000000), "3b9aca00");
    EXPECT_EQ(MsgSerialText(10), "0000000a");
    EXPECT_EQ(MsgSerialText(0xFFFFFFFF), "ffffffff");
}

// The argument is in minutes east of UTC. 330 is 5 * 60 + 30 and gives "0530"; -570 is 9 hours 30
// minutes to the west and gives "-0930". A positive offset carries no plus sign.
TEST(SendKludges, TzUtcIsHoursAndMinutesWithMinusOnlyWestOfUtc) {
    const std::pair<int, const char*> cases[] = {
        {0, "0000"}, {180, "0300"}, {-300, "-0500"}, {330, "0530"}, {-570, "-0930"}, {840, "1400"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(TzUtcText(minutes), text) << minutes;
}

// One message and the control lines that sending must add to it.
struct KludgeCase {
    const char* Name;
    int AreaType; ///< -1: the message belongs to no area
    FtnAddr From;
    FtnAddr To;
    const char* ReplyMsgId;
    StringList Expected; ///< after a FLAGS line that was there before
};

// In netmail, INTL names the recipient first and the sender second, both without their points; a
// non-zero point gets its own line before or after it in the order shown: sender point 5 gives
// "FMPT 5", recipient point 7 gives "TOPT 7", and point 0 gives no line. MSGID keeps both point
// and domain. An unknown sender is written as empty text, which leaves the trailing space in INTL
// and two spaces in MSGID. Echomail, local mail and a message without an area get no routing
// lines, even when points are present.
const std::vector<KludgeCase> kKludgeCases = {
    {"NetmailPointToNode",
     kAreaNetmail,
     MakeAddr(2, 5020, 100, 5),
     MakeAddr(2, 5020, 200, 0),
     "",
     {K("FMPT 5"), K("INTL 2:5020/200 2:5020/100"), K("MSGID: 2:5020/100.5 3b9aca00"),
      K("CHRS: CP866 2"), K("TZUTC: 0300"), K("PID: Runel v0.15b/Linux")}},
    {"NetmailNodeToPointWithDomainAndReply",
     kAreaNetmail,
     MakeAddr(2, 5020, 100, 0, "fidonet"),
     MakeAddr(1, 234, 5, 7),
     "1:234/5.7 6a1b0002",
     {K("TOPT 7"), K("INTL 1:234/5 2:5020/100"), K("MSGID: 2:5020/100@fidonet 3b9aca00"),
      K("REPLY: 1:234/5.7 6a1b0002"), K("CHRS: CP866 2"), K("TZUTC: 0300"),
      K("PID: Runel v0.15b/Linux")}},
    {"EchomailCarriesNoRoutingLines",
     kAreaEchomail,
     MakeAddr(2, 5098, 7, 0),
     MakeAddr(2, 5098, 7, 0),
     "2:5020/2 6a1b0002",
     {K("MSGID: 2:5098/7 3b9aca00"), K("REPLY: 2:5020/2 6a1b0002"), K("CHRS: CP866 2"),
      K("TZUTC: 0300"), K("PID: Runel v0.15b/Linux")}},
    {"EchomailFromAPointToItself",
     kAreaEchomail,
     MakeAddr(2, 5020, 100, 5),
     MakeAddr(2, 5020, 100, 5),
     "",
     {K("MSGID: 2:5020/100.5 3b9aca00"), K("CHRS: CP866 2"), K("TZUTC: 0300"),
      K("PID: Runel v0.15b/Linux")}},
    {"LocalMail",
     kAreaLocal,
     MakeAddr(2, 5020, 100, 5),
     MakeAddr(2, 5020, 200, 3),
     "",
     {K("MSGID: 2:5020/100.5 3b9aca00"), K("CHRS: CP866 2"), K("TZUTC: 0300"),
      K("PID: Runel v0.15b/Linux")}},
    {"NoArea",
     -1,
     MakeAddr(2, 5020, 100, 5),
     MakeAddr(2, 5020, 200, 3),
     "",
     {K("MSGID: 2:5020/100.5 3b9aca00"), K("CHRS: CP866 2"), K("TZUTC: 0300"),
      K("PID: Runel v0.15b/Linux")}},
    {"NetmailFromUnknownSender",
     kAreaNetmail,
     FtnAddr(),
     MakeAddr(2, 5020, 200, 0),
     "",
     {K("INTL 2:5020/200 "), K("MSGID:  3b9aca00"), K("CHRS: CP866 2"), K("TZUTC: 0300"),
      K("PID: Runel v0.15b/Linux")}},
};

class SendKludgeTest : public ::testing::TestWithParam<KludgeCase> {};

// Compares the whole list, so an extra line, a missing one or a changed order fails.
TEST_P(SendKludgeTest, WritesTheLinesOfTheAreaKindInOrder) {
    const KludgeCase& c = GetParam();
    Area area;
    // -1 does not fit the unsigned area type, so the area gets a valid kind here; the message of
    // that case is given no base below and cannot reach this area.
    area.AreaType = uint8_t(c.AreaType < 0 ? kAreaLocal : c.AreaType);
    TestBase base(&area);
    TestMessage msg(c.AreaType < 0 ? nullptr : &base);
    // A line already present must stay first, which shows that the new lines are appended and the
    // list is not rebuilt.
    msg.Kludges = {K("FLAGS DIR")};
    msg.FromAddr = c.From;
    msg.ToAddr = c.To;
    msg.ReplyMsgId = c.ReplyMsgId;
    // 1000000000 is 3b9aca00 in hex, and 180 minutes is "0300". Passing both makes the result
    // independent of the clock and zone of the machine.
    AddSendKludges(msg, 1000000000, 180);
    StringList expected = {K("FLAGS DIR")};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    EXPECT_EQ(msg.Kludges, expected);
}

INSTANTIATE_TEST_SUITE_P(MsgRules, SendKludgeTest, ::testing::ValuesIn(kKludgeCases),
                         [](const ::testing::TestParamInfo<KludgeCase>& info) {
                             // gtest accepts only letters, digits and underscores in such a name
                             // and needs each to be unique, so new table entries must keep to that
                             // in Name.
                             return std::string(info.param.Name);
                         });

// POSIX zone strings count westward, the reverse of TZUTC: "MSK-3" lies three hours east of UTC
// and gives 0300, "EST5" five hours west and gives -0500.
TEST(SendKludges, TzUtcIsTheMachinesOffsetAtTheMomentOfSending) {
    const std::pair<const char*, const char*> zones[] = {
        {"MSK-3", "TZUTC: 0300"}, {"EST5", "TZUTC: -0500"}, {"UTC0", "TZUTC: 0000"}};
    for (const auto& [zone, line] : zones) {
        // Lives for one pass of the loop, so the previous zone is back before the next one is set.
        TimeZoneScope tz(zone);
        TestMessage msg;
        msg.FromAddr = MakeAddr(2, 5020, 100, 0);
        msg.DateWritten = kBillennium;
        // Without the third argument the offset comes from the zone now in force.
        AddSendKludges(msg, kBillennium);
        EXPECT_NE(std::find(msg.Kludges.begin(), msg.Kludges.end(), K(line)), msg.Kludges.end())
            << zone;
    }
}

// Area settings, the list of origins to draw from, and the lines expected after the text.
struct OriginCase {
    uint8_t Flags;
    const char* Origin;
    StringList Origins;
    // What the replacement generator returns: a zero-based index into Origins.
    int Pick;
    StringList Expected;
};

const char* const kTear = "--- Runel v0.15b/Linux";

// The empty line and the tearline come in every case; the origin line needs kFlagAddOrigin, and
// kFlagRandomOrigin alone adds nothing. With both flags the list wins over the area's own origin:
// pick 1 of A and B gives B, not "My BBS". Without the random flag the list is ignored. When the
// area has no origin and there is none to draw, the built-in text is used.
const std::vector<OriginCase> kOriginCases = {
    {0, "My BBS", {}, 0, {"", kTear}},
    {kFlagAddOrigin,
     "",
     {},
     0,
     {"", kTear, " * Origin: You want the Best FTN editor? - Use Runel! (2:5020/100.5)"}},
    {kFlagAddOrigin, "My BBS", {"A", "B"}, 1, {"", kTear, " * Origin: My BBS (2:5020/100.5)"}},
    {kFlagAddOrigin | kFlagRandomOrigin,
     "My BBS",
     {"A", "B"},
     1,
     {"", kTear, " * Origin: B (2:5020/100.5)"}},
    {kFlagAddOrigin | kFlagRandomOrigin,
     "",
     {},
     0,
     {"", kTear, " * Origin: You want the Best FTN editor? - Use Runel! (2:5020/100.5)"}},
    {kFlagRandomOrigin, "My BBS", {"A"}, 0, {"", kTear}},
};

class TearOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(TearOriginTest, AppendsEmptyLineTearlineAndOrigin) {
    const OriginCase& c = GetParam();
    Area area;
    area.AreaFlags = c.Flags;
    area.Origin = c.Origin;
    // Starts with a line of text, to show that the rule appends and leaves what is there.
    StringList lines = {"text"};
    StringList expected = {"text"};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    // The domain never reaches the origin line.
    AppendTearAndOrigin(lines, area, MakeAddr(2, 5020, 100, 5, "fidonet"), c.Origins,
                        [&](int) { return c.Pick; });
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(MsgRules, TearOriginTest, ::testing::ValuesIn(kOriginCases));

// Point 0 is left out, point 7 is kept, and an unknown address leaves the parentheses empty.
TEST(ComposerRules, OriginLineAddressHasNoZeroPointAndNoDomain) {
    EXPECT_EQ(OriginLine("Home", MakeAddr(2, 5098, 7, 0, "fidonet")), " * Origin: Home (2:5098/7)");
    EXPECT_EQ(OriginLine("Home", MakeAddr(2, 5098, 7, 7)), " * Origin: Home (2:5098/7.7)");
    EXPECT_EQ(OriginLine("Home", FtnAddr()), " * Origin: Home ()");
}

// No generator is passed, so the draw is not predictable. Ten draws check only that the result is
// one of the listed origins, not how the draws are spread.
TEST(ComposerRules, RandomOriginUsesProgramGeneratorByDefault) {
    Area area;
    area.AreaFlags = kFlagAddOrigin | kFlagRandomOrigin;
    const StringList origins = {"A", "B", "C"};
    for (int i = 0; i < 10; ++i) {
        const std::string text = OriginText(area, origins);
        EXPECT_TRUE(text == "A" || text == "B" || text == "C") << text;
    }
}

// Links a profile, an area with its own address, a base and a message the way the composer sees
// them. Tests set the area type and fields they need before calling a rule; the message reaches
// the area through its base, so a change to Area takes effect at once.
class ComposerMessageTest : public ::testing::Test {
protected:
    ComposerMessageTest() : Base(&Area) {
        User.UserName = "Sergey Ivanov";
        Area.Aka = &Aka;
        Msg.Base = &Base;
    }
    // Area.Aka points at this member, so the address lives as long as the area does.
    FtnAddr Aka = MakeAddr(2, 5020, 100, 5);
    Profile User;
    ::Area Area;
    // Holds a pointer to Area and is declared after it, so it is built later and destroyed
    // earlier.
    TestBase Base;
    TestMessage Msg;
};

// In echomail the area's address replaces the sender address already in the message, here 1:1/1.1,
// and an empty recipient becomes "All".
TEST_F(ComposerMessageTest, EchomailGetsProfileNameAkaAndAll) {
    Area.AreaType = kAreaEchomail;
    Msg.FromAddr = MakeAddr(1, 1, 1, 1);
    InitComposerMessage(Msg, &User);
    EXPECT_EQ(Msg.FromName, "Sergey Ivanov");
    EXPECT_EQ(Msg.FromAddr, Aka);
    EXPECT_EQ(Msg.ToName, "All");
}

// A sender name already given wins over the profile, and without an area address the sender
// address stays. An empty netmail recipient stays empty, since "All" is meant for echomail only.
TEST_F(ComposerMessageTest, NetmailKeepsGivenNamesAndEmptyRecipient) {
    Area.AreaType = kAreaNetmail;
    Area.Aka = nullptr;
    Msg.FromName = "Other";
    Msg.FromAddr = MakeAddr(1, 1, 1, 1);
    InitComposerMessage(Msg, &User);
    EXPECT_EQ(Msg.FromName, "Other");
    EXPECT_EQ(Msg.FromAddr, MakeAddr(1, 1, 1, 1));
    EXPECT_EQ(Msg.ToName, "");

    // The second part uses echomail without a profile: a null profile is accepted, and a recipient
    // already given is not replaced by "All".
    Area.AreaType = kAreaEchomail;
    Msg.ToName = "Ivan";
    InitComposerMessage(Msg, nullptr);
    EXPECT_EQ(Msg.ToName, "Ivan");
}

TEST_F(ComposerMessageTest, CaptionNamesTheArea) {
    Area.Name = "Local chat";
    Area.Tag = "LOCAL.CHAT";
    EXPECT_EQ(ComposerCaption(kForwardCaptionPrefix, Area),
              "Forward message to area Local chat - (LOCAL.CHAT)");
    EXPECT_EQ(ComposerCaption("", Area), "Local chat - (LOCAL.CHAT)");
}

// Addresses are parsed from their text form, and the recipient name and the subject are cut to 255
// characters: 300 go in, 255 come out.
TEST_F(ComposerMessageTest, StoreFieldsCopiesAndAddsKludges) {
    ComposerFields f;
    f.FromName = "Sergey Ivanov";
    f.FromAddr = "2:5020/100.5";
    f.ToName = std::string(300, 'n');
    f.ToAddr = "2:5020/200";
    f.Subject = std::string(300, 's');
    f.Lines = {"text", "", kTear};
    Msg.DateWritten = kBillennium;
    StoreFields(Msg, f, true, kTenSeconds);
    EXPECT_EQ(Msg.FromAddr, MakeAddr(2, 5020, 100, 5));
    EXPECT_EQ(Msg.ToAddr, MakeAddr(2, 5020, 200, 0));
    EXPECT_EQ(Msg.ToName, std::string(255, 'n'));
    EXPECT_EQ(Msg.Subject, std::string(255, 's'));
    EXPECT_EQ(Msg.Body, f.Lines);
    // A local area: MSGID, CHRS, TZUTC and PID.
    ASSERT_EQ(Msg.Kludges.size(), 4u);
    // rfind with position 0 matches only at the start of the string. The comparison stops before
    // the serial, which is not simply the time: messages stored within the same second must still
    // get different ones.
    EXPECT_EQ(Msg.Kludges[0].rfind(K("MSGID: 2:5020/100.5 "), 0), 0u) << Msg.Kludges[0];
}

// The serial cannot be the bare time in seconds, or most of these messages would share one. The
// set drops duplicates, so its size falls below 20 as soon as a MSGID repeats.
TEST_F(ComposerMessageTest, TwentyMessagesInARowGetTwentyDistinctMsgids) {
    ComposerFields f;
    f.FromAddr = "2:5020/100.5";
    f.Lines = {"text"};
    std::set<std::string> msgids;
    for (int i = 0; i < 20; ++i) {
        TestMessage msg(&Base);
        msg.DateWritten = Now(); // all within the same second or two
        StoreFields(msg, f, true);
        msgids.insert(msg.GetKludge("MSGID:"));
    }
    EXPECT_EQ(msgids.size(), 20u);
}

TEST_F(ComposerMessageTest, ReplyKludgeOnlyForAReplyToAMessageWithMsgid) {
    ComposerFields f;
    f.FromAddr = "2:5020/100.5";
    Msg.ReplyMsgId = "2:5020/2 6a1b0002";
    StoreFields(Msg, f, true);
    EXPECT_EQ(Msg.GetKludge("REPLY:"), "2:5020/2 6a1b0002");

    // A message that answers nothing must have no REPLY line at all. The raw lines are searched
    // because GetKludge gives an empty string for an absent line, which would look the same as a
    // line with no value.
    TestMessage fresh(&Base);
    StoreFields(fresh, f, true);
    for (const std::string& line : fresh.Kludges)
        EXPECT_NE(line.rfind(K("REPLY"), 0), 0u) << line;
}

// The text is checked before anything is stored, so a refusal leaves name, attributes, body and
// control lines as they were. The caller can let the user correct the text and store again.
TEST_F(ComposerMessageTest, NulInTheTextIsRefusedAndNothingChanges) {
    Area.AreaType = kAreaEchomail;
    Msg.FromName = "Before";
    Msg.Attr = kAttrSent;
    Msg.Body = {"old"};
    ComposerFields f;
    f.FromName = "Sergey";
    f.FromAddr = "2:5020/100";
    // The length is given because a string built from a plain literal would end at the NUL and
    // hold just "bro".
    f.Lines = {"fine", std::string("bro\0ken", 7), kTear};
    try {
        StoreFields(Msg, f, true);
        FAIL() << "a NUL byte was accepted";
    } catch (const EMessageTextError& e) {
        EXPECT_STREQ(e.what(), "The message text holds a NUL byte");
    }
    EXPECT_EQ(Msg.FromName, "Before");
    EXPECT_EQ(Msg.Attr, kAttrSent);
    EXPECT_EQ(Msg.Body, StringList{"old"});
    EXPECT_TRUE(Msg.Kludges.empty());
}

// A leading 0x01 would make a line of text read as a control line, so it is replaced with "@",
// also when it is the only character. Within a line the byte has no such effect and stays. This
// holds even when no control lines are being added.
TEST_F(ComposerMessageTest, TextLinesNeverBecomeControlLines) {
    ComposerFields f;
    f.FromAddr = "2:5020/100";
    f.Lines = {"\x01MSGID: 1:2/3 4", "in \x01 the middle", "\x01", "", kTear};
    StoreFields(Msg, f, false);
    EXPECT_EQ(Msg.Body, (StringList{"@MSGID: 1:2/3 4", "in \x01 the middle", "@", "", kTear}));
    EXPECT_TRUE(Msg.Kludges.empty());
}

// For echomail, storing clears the sent mark and sets the local one, with other bits such as
// private kept; it happens on editing too, with AddKludges off. Netmail and local areas keep their
// attributes unchanged.
TEST_F(ComposerMessageTest, EchomailWrittenHereIsStoredLocalAndUnsent) {
    const struct {
        uint8_t AreaType;
        bool AddKludges;
        uint16_t Before;
        uint16_t After;
    } cases[] = {
        {kAreaEchomail, true, kAttrSent | kAttrPrivate, kAttrLocal | kAttrPrivate},
        {kAreaEchomail, false, kAttrSent, kAttrLocal}, // the Edit command
        {kAreaEchomail, true, 0, kAttrLocal},
        {kAreaNetmail, true, kAttrSent | kAttrCrash, kAttrSent | kAttrCrash},
        {kAreaLocal, true, kAttrSent, kAttrSent},
    };
    for (const auto& c : cases) {
        Area.AreaType = c.AreaType;
        TestMessage msg(&Base);
        msg.Attr = c.Before;
        ComposerFields f;
        f.FromAddr = "2:5020/100";
        StoreFields(msg, f, c.AddKludges);
        // The area type is an 8-bit integer, which a stream would print as a character, hence the
        // cast.
        EXPECT_EQ(msg.Attr, c.After) << int(c.AreaType) << " " << c.Before;
    }
}

struct ToAddrCase {
    const char* Text;
    FtnAddr Expected;
};

// Adds a parameter to the plain fixture, so the table cases run with the same area, base and
// message as the other tests.
class StoreToAddrTest : public ComposerMessageTest,
                        public ::testing::WithParamInterface<ToAddrCase> {};

// Unlike a bad sender, a bad recipient raises nothing: "2:5020/x" and empty text both fall back to
// the sender's 2:5020/100.
TEST_P(StoreToAddrTest, UnreadableOrEmptyRecipientBecomesSender) {
    ComposerFields f;
    f.FromAddr = "2:5020/100";
    f.ToAddr = GetParam().Text;
    StoreFields(Msg, f, true, kTenSeconds);
    EXPECT_EQ(Msg.ToAddr, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(MsgRules, StoreToAddrTest,
                         ::testing::Values(ToAddrCase{"", MakeAddr(2, 5020, 100, 0)},
                                           ToAddrCase{"2:5020/x", MakeAddr(2, 5020, 100, 0)},
                                           ToAddrCase{"1:2/3.4", MakeAddr(1, 2, 3, 4)}));

// The recipient is left empty and so becomes the sender, point included. Both addresses then have
// point 5, yet echomail must carry no FMPT, TOPT or INTL, and MSGID comes first.
TEST_F(ComposerMessageTest, EchomailToItsOwnPointGetsNoRoutingKludges) {
    Area.AreaType = kAreaEchomail;
    ComposerFields f;
    f.FromAddr = "2:5020/100.5";
    StoreFields(Msg, f, true, kTenSeconds);
    EXPECT_EQ(Msg.ToAddr, MakeAddr(2, 5020, 100, 5));
    for (const char* name : {"INTL", "FMPT", "TOPT"})
        EXPECT_EQ(Msg.GetKludge(name), "") << name;
    EXPECT_EQ(Msg.Kludges[0].rfind(K("MSGID: 2:5020/100.5 "), 0), 0u) << Msg.Kludges[0];
}

// The sender is parsed before the message is touched: "1oo" has letters for zeros, the conversion
// raises, and the old address, the body and the control lines stay as they were.
TEST_F(ComposerMessageTest, UnreadableSenderRaisesAndKeepsAddress) {
    Msg.FromAddr = MakeAddr(1, 1, 1, 1);
    ComposerFields f;
    f.FromName = "Sergey";
    f.FromAddr = "2:5020/1oo";
    f.Lines = {"new"};
    EXPECT_THROW(StoreFields(Msg, f, true, kTenSeconds), EConvertError);
    EXPECT_EQ(Msg.FromAddr, MakeAddr(1, 1, 1, 1));
    EXPECT_TRUE(Msg.Body.empty());
    EXPECT_TRUE(Msg.Kludges.empty());
}

// Empty text is a valid way to say that the sender is unknown, whereas unreadable text raises.
// INTL is then written with nothing after the recipient.
TEST_F(ComposerMessageTest, EmptySenderIsAcceptedAsUnknown) {
    Area.AreaType = kAreaNetmail;
    ComposerFields f;
    f.ToAddr = "2:5020/200";
    StoreFields(Msg, f, true, kTenSeconds);
    EXPECT_EQ(Msg.FromAddr.zone, UnknownZone);
    EXPECT_EQ(Msg.Kludges[0], K("INTL 2:5020/200 "));
}

TEST_F(ComposerMessageTest, EditModeAddsNoKludges) {
    ComposerFields f;
    f.FromAddr = "2:5020/100";
    StoreFields(Msg, f, false, kTenSeconds);
    EXPECT_TRUE(Msg.Kludges.empty());
}

// Fields are tried in the order sender name, sender address, recipient name, recipient address,
// subject, and the editor gets the focus when none is left. The recipient address is skipped only
// for the exact spelling "All"; with "all" it still counts as empty.
TEST(ComposerRules, FocusGoesToFirstEmptyFieldSkippingAddressOfAll) {
    auto fields = [](const char* fn, const char* fa, const char* tn, const char* ta,
                     const char* subj) { return ComposerFields{fn, fa, tn, ta, subj, {}}; };
    EXPECT_EQ(FirstEmptyField(fields("", "", "", "", "")), ComposerField::FromName);
    EXPECT_EQ(FirstEmptyField(fields("S", "", "", "", "")), ComposerField::FromAddr);
    EXPECT_EQ(FirstEmptyField(fields("S", "2:5020/1", "", "", "")), ComposerField::WhomName);
    EXPECT_EQ(FirstEmptyField(fields("S", "2:5020/1", "Ivan", "", "")), ComposerField::WhomAddr);
    EXPECT_EQ(FirstEmptyField(fields("S", "2:5020/1", "all", "", "")), ComposerField::WhomAddr);
    EXPECT_EQ(FirstEmptyField(fields("S", "2:5020/1", "All", "", "")), ComposerField::Subject);
    EXPECT_EQ(FirstEmptyField(fields("S", "2:5020/1", "All", "", "Hi")), ComposerField::Editor);
}

// Every contact gets a middle name, so a lookup that put it into the recipient's name would fail
// the comparisons.
std::unique_ptr<Contact> Rec(const char* nick, const char* first, const char* last, FtnAddr addr) {
    auto rec = std::make_unique<Contact>();
    rec->NikName = nick;
    rec->FirstName = first;
    rec->MiddleName = "Middle";
    rec->LastName = last;
    rec->FidoAddr = addr;
    return rec;
}

// "vp" and "Vp" both match "VP", and the later entry gives the result. The address keeps its
// domain. Case is ignored beyond ASCII as well, for Cyrillic and for accented Latin letters.
TEST(NickName, MatchesWithoutRegardToCaseLastWins) {
    std::vector<std::unique_ptr<Contact>> book;
    book.push_back(Rec("vp", "Vasily", "Pupkin", MakeAddr(2, 5020, 1, 0)));
    book.push_back(Rec("other", "O", "X", MakeAddr(2, 5020, 2, 0)));
    book.push_back(Rec("Vp", "Victor", "Popov", MakeAddr(2, 5020, 3, 4, "fidonet")));
    // Cyrillic: upper-case VE PE against lower-case ve pe; Latin with diaeresis likewise.
    book.push_back(Rec("вп", "Cyr", "Illic", MakeAddr(2, 5020, 5, 0)));
    book.push_back(Rec("jürgen", "Jürgen", "Müller", MakeAddr(2, 5020, 7, 0)));

    Recipient r;
    ASSERT_TRUE(LookupNickName("VP", book, r));
    EXPECT_EQ(r.Name, "Victor Popov");
    EXPECT_EQ(r.Addr, "2:5020/3.4@fidonet");
    ASSERT_TRUE(LookupNickName("ВП", book, r));
    EXPECT_EQ(r.Name, "Cyr Illic");
    ASSERT_TRUE(LookupNickName("JÜRGEN", book, r));
    EXPECT_EQ(r.Name, "Jürgen Müller");
    // Capital Kje (U+040C) and small kje (U+045C).
    book.push_back(Rec("\u045C", "Kje", "Letter", MakeAddr(2, 5020, 6, 0)));
    ASSERT_TRUE(LookupNickName("\u040C", book, r));
    EXPECT_EQ(r.Name, "Kje Letter");
    // U+041A is plain Ka, the base letter of Kje; case folding must not strip the accent and match
    // the two. The return value is tested first because r still holds the name from the lookup
    // before.
    EXPECT_FALSE(LookupNickName("\u041A", book, r) && r.Name == "Kje Letter");

    // Neither an empty nickname nor a mere beginning of one matches, and a failed lookup leaves
    // the result alone.
    Recipient untouched{"keep", "me"};
    EXPECT_FALSE(LookupNickName("", book, untouched));
    EXPECT_FALSE(LookupNickName("v", book, untouched));
    EXPECT_EQ(untouched.Name, "keep");
}

struct ShortCase {
    const char* Text;
    const char* From;
    bool Ok;
    const char* Expected;
};

// Zone and net come from the sender. A bare node number means point 0 and does not inherit the
// sender's point: "150" from 2:5020/100.5 gives 2:5020/150.0. A leading dot keeps the sender's
// node, so ".3" gives 2:5020/100.3, and the sender's domain is dropped. Without a readable sender,
// or with a number too large for an address, the expansion fails.
const ShortCase kShortCases[] = {
    {"150", "2:5020/100", true, "2:5020/150.0"},
    {".3", "2:5020/100", true, "2:5020/100.3"},
    {"150.7", "2:5020/100.5", true, "2:5020/150.7"},
    {"150.", "2:5020/100.5", true, "2:5020/150.0"},
    {"150", "2:5020/100.5", true, "2:5020/150.0"},
    {".3", "2:5020/100@fidonet", true, "2:5020/100.3"},
    {"0", "2:5020/100", true, "2:5020/0.0"},
    {"150", "", false, ""},
    {"150", "2:5020/1oo", false, ""},
    {"99999", "2:5020/100", false, ""},
    {".70000", "2:5020/100", false, ""},
};

class ShortAddressTest : public ::testing::TestWithParam<ShortCase> {};

// The form and the value are judged separately: even "99999" counts as a short address, and only
// expanding it fails.
TEST_P(ShortAddressTest, CompletesRelativeToSender) {
    const ShortCase& c = GetParam();
    EXPECT_TRUE(IsShortAddress(c.Text));
    // An address that no case produces, so the check after a failure shows that the output was not
    // written.
    FtnAddr a = MakeAddr(9, 9, 9, 9);
    EXPECT_EQ(ExpandShortAddress(c.Text, c.From, a), c.Ok);
    if (c.Ok)
        EXPECT_EQ(AddrToStr(a), c.Expected);
    else
        EXPECT_EQ(a, MakeAddr(9, 9, 9, 9));
}

INSTANTIATE_TEST_SUITE_P(MsgRules, ShortAddressTest, ::testing::ValuesIn(kShortCases));

// The text must start with the number or the dot; a leading space already makes it something else.
TEST(ComposerRules, NamesAreNoShortAddresses) {
    EXPECT_FALSE(IsShortAddress(""));
    EXPECT_FALSE(IsShortAddress("Ivan"));
    EXPECT_FALSE(IsShortAddress(" 150"));
}

// Lines that would pass for an origin, a tearline or a control line are altered so that inserted
// text cannot be taken for the message's own: " * Origin" becomes " + Origin", "--- y" becomes
// "-+- y", and a leading 0x01 becomes "@". Look-alikes without the space, "---x" and " *x", stay
// as they are.
TEST(Blocks, ReadBlockConvertsDefusesAndFrames) {
    // A file that is not UTF-8 is read in CP866 (0x80 0xE0: "Ар").
    EXPECT_EQ(ReadBlockLines({" * Origin: x", "--- y", "\x01MSGID: 1", "---x", " *x", "\x80\xE0"}),
              (StringList{"[==== Cut from here ====]", " + Origin: x", "-+- y", "@MSGID: 1", "---x",
                          " *x", "Ар", "[===== Cut to here =====]"}));
    // A UTF-8 file as it stands.
    EXPECT_EQ(ReadBlockLines({"Jürgen", "Ар"}),
              (StringList{"[==== Cut from here ====]", "Jürgen", "Ар", "[===== Cut to here =====]"}));
    // The two frame lines appear even when the block is empty.
    EXPECT_EQ(ReadBlockLines({}),
              (StringList{"[==== Cut from here ====]", "[===== Cut to here =====]"}));
}

// Alters the same kinds of line as reading does but adds no frame. A tearline with nothing after
// its space is changed too, while "-- x", with two dashes, is not.
TEST(Blocks, WriteBlockConvertsAndDefuses) {
    // Written as UTF-8.
    EXPECT_EQ(WriteBlockLines({"Ар", " * origin", "--- ", "-- x", "\x01X"}),
              (StringList{"Ар", " + origin", "-+- ", "-- x", "@X"}));
}

// Binary mode keeps CR and LF as stored, so the tests can compare exact line ends.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A node index over one nodelist file with two systems of the same sysop, and an entry
/// whose nodelist file is missing.
class TempDir {
public:
    // The clock value in the name keeps the directories of separate tests apart.
    TempDir() {
        Path = fs::temp_directory_path() /
               ("runel-compose-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Path);
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the program.
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

// Sets up an address book with one contact and an index of three nodes in net 2:5020, two of which
// lead to real lines in the nodelist file. The nodelist writes names with underscores, while the
// index is built from the hash of the name with spaces.
class RecipientTest : public ::testing::Test {
protected:
    RecipientTest() {
        std::ofstream(Dir.Path / "Runel.nls", std::ios::binary) << "nodelist.001\r\n";
        const std::string line1 = ",150,Moscow_Station,Moscow,Ivan_Petrov,7-095-000-0000,9600,CM";
        const std::string line2 = ",151,Other,Tver,Ivan_Petrov,-Unpublished-,300,";
        std::ofstream(Dir.Path / "nodelist.001", std::ios::binary) << line1 << "\r\n"
                                                                   << line2 << "\r\n";
        const uint32_t hash = SquishHash("Ivan Petrov");
        // The sixth value is where the entry's line starts in the nodelist file: the second line
        // begins after the first and its two line-end bytes, hence size + 2. The last value
        // selects the nodelist file; 0 is the one listed in Runel.nls, and 5 has no counterpart
        // there.
        Index.Assign({{2, 5020, 150, 0, hash, 0, 0},
                      {2, 5020, 151, 0, hash, uint32_t(line1.size() + 2), 0},
                      {2, 5020, 152, 0, SquishHash("Nobody"), 0, 5}});
        Book.push_back(Rec("vp", "Vasily", "Pupkin", MakeAddr(2, 5020, 1, 0)));
    }

    // Completes relative to 2:5020/100 and writes to the shared Result, which keeps its value from
    // one call to the next.
    bool Complete(const std::string& name, bool checkNick = true) {
        return CompleteRecipient(name, "2:5020/100", Index, Dir.Path.string() + "/", Book,
                                 checkNick, Result);
    }

    TempDir Dir;
    NodeIndex Index;
    std::vector<std::unique_ptr<Contact>> Book;
    Recipient Result{"untouched", "untouched"};
};

// Letter case does not matter, and the old content of the list is replaced. A name that is not
// found still counts as success and gives an empty list.
TEST_F(RecipientTest, NameListsEveryAddressOfTheSysop) {
    StringList addrs = {"old"};
    ASSERT_TRUE(RecipientAddressList("ivan petrov", Index, addrs));
    EXPECT_EQ(addrs, (StringList{"2:5020/150.0", "2:5020/151.0"}));
    ASSERT_TRUE(RecipientAddressList("Somebody Else", Index, addrs));
    EXPECT_TRUE(addrs.empty());

    // With an empty index there is nothing to search: the call reports false and leaves the list
    // as it was.
    StringList untouched = {"old"};
    EXPECT_FALSE(RecipientAddressList("Ivan Petrov", NodeIndex(), untouched));
    EXPECT_EQ(untouched, StringList{"old"});
}

TEST_F(RecipientTest, ShortAddressTakesSysopFromIndex) {
    ASSERT_TRUE(Complete("150"));
    EXPECT_EQ(Result.Name, "Ivan Petrov");
    EXPECT_EQ(Result.Addr, "2:5020/150.0");
    // Node 153 is not in the index. The address is completed all the same, and the name is cleared
    // so that the one from the previous call does not remain.
    ASSERT_TRUE(Complete("153"));
    EXPECT_EQ(Result.Name, "");
    EXPECT_EQ(Result.Addr, "2:5020/153.0");
    ASSERT_TRUE(Complete(".3"));
    EXPECT_EQ(Result.Addr, "2:5020/100.3");
}

// A node that is indexed but whose nodelist line cannot be read is a failure, unlike a node absent
// from the index. A number too large and an empty sender fail as well, and none of the three
// changes the result.
TEST_F(RecipientTest, FailuresLeaveFieldsAlone) {
    EXPECT_FALSE(Complete("152")); // its nodelist file is gone
    EXPECT_FALSE(Complete("99999"));
    EXPECT_FALSE(CompleteRecipient("150", "", Index, "", Book, true, Result));
    EXPECT_EQ(Result.Name, "untouched");
    EXPECT_EQ(Result.Addr, "untouched");
}

// With the check off, text that is no short address completes nothing, even if the book has it as
// a nickname.
TEST_F(RecipientTest, NicknameOnlyWhenCheckIsOn) {
    EXPECT_FALSE(Complete("VP", false));
    EXPECT_FALSE(Complete("", true));
    ASSERT_TRUE(Complete("VP", true));
    EXPECT_EQ(Result.Name, "Vasily Pupkin");
    EXPECT_EQ(Result.Addr, "2:5020/1.0");
}

TEST(Blocks, TextFilesUseCrLfAndReadAnyLineEnd) {
    TempDir dir;
    const std::string file = (dir.Path / "block.txt").string();
    WriteTextFileLines(file, {"one", "", "three"});
    EXPECT_EQ(ReadAll(file), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(ReadTextFileLines(file), (StringList{"one", "", "three"}));
    // A second write replaces the file; had it appended or left the longer old text, more than "x"
    // would be read back.
    WriteTextFileLines(file, {"x"});
    EXPECT_EQ(ReadAll(file), "x\r\n");

    // LF, CR and CR LF each end one line, and the pair counts once: the two pairs after "c" give a
    // single empty line. The last line is kept though nothing ends it.
    std::ofstream(dir.Path / "mixed.txt", std::ios::binary) << "a\nb\rc\r\n\r\nd";
    EXPECT_EQ(ReadTextFileLines((dir.Path / "mixed.txt").string()),
              (StringList{"a", "b", "c", "", "d"}));
}

// Reading and writing raise different types. Writing does not create a missing parent directory,
// so the path below "no" fails.
TEST(Blocks, FileErrorsRaise) {
    TempDir dir;
    EXPECT_THROW(ReadTextFileLines((dir.Path / "missing.txt").string()), EFOpenError);
    EXPECT_THROW(WriteTextFileLines((dir.Path / "no" / "such.txt").string(), {"x"}), EFCreateError);
}

} // namespace
