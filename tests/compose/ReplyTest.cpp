/*
 * Checks how replies, forwards and new messages are prepared, and how a message is written out as
 * boxed text. Two tables drive the parameterised tests: one feeds ApplyReplyTo directly, the other
 * sends every ReplyKind through PrepareReply, which needs both that readdressing and the template.
 * The fixtures build areas, a profile and a source message in memory on TestBase and TestMessage;
 * only the last test touches the disk. The source's fields hold distinct values, so an expected
 * text shows which field it was taken from and in which order the steps ran.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComposeTestUtil.h"
#include "model/Utf8.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "model/Utf8.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/FtnAddr.h"

namespace fs = std::filesystem;

namespace {

// ToName and ReplyBody are the expected results. The test starts each reply with the name "Ivan
// Petrov" and the body {"tpl"}, so a row that repeats both expects no change at all.
struct GatewayCase {
    StringList SourceBody;
    const char* ToName;
    StringList ReplyBody; ///< the reply's Body afterwards; it held {"tpl"} before
};

const std::vector<GatewayCase> kGatewayCases = {
    {{}, "Ivan Petrov", {"tpl"}},
    {{"From: John Smith <john@example.com>", "", "text"},
     "UUCP",
     {"To: john@example.com", "", "tpl"}},
    {{"From: john@example.com", "", "text"}, "Ivan Petrov", {"tpl"}},
    {{"Reply-To: J S <js@x.org>"}, "UUCP", {"To: js@x.org", "", "tpl"}},
    {{"From: A B <a@b.c>", "Reply-To: C D <c@d.e>", "From: E F <e@f.g>"},
     "UUCP",
     {"To: c@d.e", "", "To: a@b.c", "", "tpl"}},
    {{"Reply-To: C D <c@d.e>", "From: A B <a@b.c>"}, "UUCP", {"To: c@d.e", "", "tpl"}},
    {{"Hello world", "From: A B <a@b.c>"}, "Ivan Petrov", {"tpl"}},
    {{"Subject: hi there", "From: A B <a@b.c>"}, "UUCP", {"To: a@b.c", "", "tpl"}},
    {{"Subject:", "From: A B <a@b.c>"}, "Ivan Petrov", {"tpl"}},
    {{": x", "From: A B <a@b.c>"}, "UUCP", {"To: a@b.c", "", "tpl"}},
    {{"x y", "From: A B <a@b.c>"}, "Ivan Petrov", {"tpl"}},
    {{" From: A B <a@b.c>"}, "Ivan Petrov", {"tpl"}},
    {{"from: A B <a@b.c>"}, "UUCP", {"To: a@b.c", "", "tpl"}},
    {{"REPLY-TO: A B <a@b.c>", "From: C D <c@d.e>"}, "UUCP", {"To: a@b.c", "", "tpl"}},
    {{"From: A B xy"}, "Ivan Petrov", {"tpl"}},
    {{"From: A B <a@b.c"}, "UUCP", {"To: a@b.c", "", "tpl"}},
    {{"From:   John Smith   john@x.org \t "}, "UUCP", {"To: john@x.org", "", "tpl"}},
};

class ApplyReplyToTest : public ::testing::TestWithParam<GatewayCase> {};

TEST_P(ApplyReplyToTest, ReaddressesThroughGatewayLines) {
    TestMessage source, reply;
    source.Body = GetParam().SourceBody;
    reply.ToName = "Ivan Petrov";
    reply.Body = {"tpl"};
    ApplyReplyTo(source, reply);
    EXPECT_EQ(reply.ToName, GetParam().ToName);
    EXPECT_EQ(reply.Body, GetParam().ReplyBody);
}

INSTANTIATE_TEST_SUITE_P(Reply, ApplyReplyToTest, ::testing::ValuesIn(kGatewayCases));

/// A current area and a picked one, both using templates, and a profile whose four templates
/// say which one was taken.
class PrepareTest : public ::testing::Test {
protected:
    // Only Current gets an Aka, so a message prepared in Picked is expected to have an unknown
    // sender address. Both areas set kFlagUseTemplate, which makes the profile's templates apply.
    PrepareTest() {
        Current.Name = "Current";
        Current.AreaType = kAreaNetmail;
        Current.AreaFlags = kFlagUseTemplate;
        Current.Aka = &Aka;
        auto currentBase = std::make_unique<TestBase>(&Current);
        // The tests expect this date as DateWritten of whatever is prepared in the area, so the
        // result does not depend on the clock.
        currentBase->NewDate = kNow;
        Current.Base = std::move(currentBase);
        Picked.Name = "Picked";
        Picked.AreaType = kAreaEchomail;
        Picked.AreaFlags = kFlagUseTemplate;
        auto pickedBase = std::make_unique<TestBase>(&Picked);
        pickedBase->NewDate = kNow;
        Picked.Base = std::move(pickedBase);

        NewTpl.Lines = {"new %TO"};
        ReplyTpl.Lines = {"reply %TONAME %QSUBJ"};
        ReplyInTpl.Lines = {"reply in %QUOTEAREA"};
        ForwardTpl.Lines = {"forward", "%MSGBODY"};
        User.UserName = "Sergey Ivanov";
        User.NewTemplate = &NewTpl;
        User.ReplyTemplate = &ReplyTpl;
        User.ReplyInTemplate = &ReplyInTpl;
        User.ForwardTemplate = &ForwardTpl;

        // A plain pointer into Current, which keeps ownership. It has to be taken after the base
        // was moved into Current.Base, and it names the source's area for %QUOTEAREA.
        Source.Base = Current.Base.get();
        Source.FromName = "Ivan Petrov";
        Source.FromAddr = MakeAddr(2, 5020, 1, 0);
        Source.ToName = "Petr Sidorov";
        Source.ToAddr = MakeAddr(2, 5020, 2, 3);
        Source.Subject = "Question";
        Source.DateWritten = kWritten;
        Source.DateArrived = kArrived;
        // The first line triggers the gateway readdressing in replies to the sender. The second
        // looks like a tearline, so a forward can show that it is defused to "-+- x".
        Source.Body = {"From: Gate Way <gw@example.com>", "--- x"};
    }

    // Three different dates let a check tell the creation date from the source's written and
    // arrival dates. As member initialisers they are ready before the constructor body uses them.
    const DateTime kNow = EncodeDateTime(2024, 3, 5, 12, 0, 0);
    const DateTime kWritten = EncodeDateTime(2024, 3, 1, 10, 0, 0);
    const DateTime kArrived = EncodeDateTime(2024, 3, 2, 11, 0, 0);
    FixedDatesScope Dates;
    FtnAddr Aka = MakeAddr(2, 5020, 100, 5);
    Area Current, Picked;
    Template NewTpl, ReplyTpl, ReplyInTpl, ForwardTpl;
    Profile User;
    // Declared last and therefore destroyed first, while the base in Current that it points to
    // still exists.
    TestMessage Source;
};

// "new All" in the body shows that the recipient is set before the template is expanded.
TEST_F(PrepareTest, NewMessageInEchomailGoesToAll) {
    PreparedMessage p = PrepareNewMessage(Picked, &User);
    EXPECT_EQ(p.Message->Base, Picked.Base.get());
    EXPECT_EQ(p.Message->FromName, "Sergey Ivanov");
    EXPECT_EQ(p.Message->FromAddr.zone, UnknownZone);
    EXPECT_EQ(p.Message->ToName, "All");
    EXPECT_EQ(p.Message->Body, StringList{"new All"});
    EXPECT_EQ(p.CaptionPrefix, "");
}

// Without a profile there is neither a user name nor a template, so the body stays empty although
// the area asks for templates. The address still comes from the area's Aka.
TEST_F(PrepareTest, NewMessageInNetmailKeepsRecipientEmpty) {
    PreparedMessage p = PrepareNewMessage(Current, nullptr);
    EXPECT_EQ(p.Message->FromName, "");
    EXPECT_EQ(p.Message->FromAddr, Aka);
    EXPECT_EQ(p.Message->ToName, "");
    EXPECT_TRUE(p.Message->Body.empty());
}

// InPicked chooses the target area, Picked or Current. ArrivedIsWritten tells which source date
// the reply's DateArrived must equal: DateWritten when true, DateArrived when false. For Forward
// the test compares fixed values instead and does not read ToName, ToAddr or ArrivedIsWritten.
struct ReplyCase {
    ReplyKind Kind;
    bool InPicked;
    const char* ToName;
    FtnAddr ToAddr;
    bool ArrivedIsWritten;
    StringList Body;
    const char* Prefix;
};

// Replies to the sender show the order of steps: the text says "reply Ivan" while ToName is
// already "UUCP", so the template is expanded first and the gateway address is put above it
// afterwards. ToAddr remains the sender's own address. Replies to the recipient ignore the gateway
// line.
const std::vector<ReplyCase> kReplyCases = {
    {ReplyKind::ToSender,
     false,
     "UUCP",
     MakeAddr(2, 5020, 1, 0),
     true,
     {"To: gw@example.com", "", "reply Ivan Question"},
     ""},
    {ReplyKind::ToRecipient,
     false,
     "Petr Sidorov",
     MakeAddr(2, 5020, 2, 3),
     true,
     {"reply Petr Question"},
     ""},
    {ReplyKind::ToSenderInArea,
     true,
     "UUCP",
     MakeAddr(2, 5020, 1, 0),
     true,
     {"To: gw@example.com", "", "reply in Current"},
     ""},
    {ReplyKind::ToRecipientInArea,
     true,
     "Petr Sidorov",
     MakeAddr(2, 5020, 2, 3),
     false,
     {"reply in Current"},
     ""},
    {ReplyKind::Forward,
     true,
     "",
     FtnAddr(),
     false,
     {"forward", "From: Gate Way <gw@example.com>", "-+- x", ""},
     "Forward message to area "},
};

// WithParamInterface adds the table parameter to the existing fixture, so the areas, templates and
// source are shared with the plain tests.
class PrepareReplyTest : public PrepareTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PrepareReplyTest, FollowsTheReplyTable) {
    const ReplyCase& c = GetParam();
    Area& target = c.InPicked ? Picked : Current;
    PreparedMessage p = PrepareReply(c.Kind, Source, target, &User, false);
    const Message& m = *p.Message;
    EXPECT_EQ(m.Base, target.Base.get());
    EXPECT_EQ(m.FromName, "Sergey Ivanov");
    EXPECT_EQ(m.FromAddr, c.InPicked ? FtnAddr() : Aka);
    EXPECT_EQ(m.Subject, "Question");
    EXPECT_EQ(m.DateWritten, kNow);
    if (c.Kind == ReplyKind::Forward) {
        // Recipient and arrival date are left to the composer (it pre-sets "All" in echomail).
        EXPECT_EQ(m.ToName, "");
        EXPECT_EQ(m.DateArrived, kNow);
    } else {
        EXPECT_EQ(m.ToName, c.ToName);
        EXPECT_EQ(m.ToAddr, c.ToAddr);
        EXPECT_EQ(m.DateArrived, c.ArrivedIsWritten ? kWritten : kArrived);
    }
    EXPECT_EQ(m.Body, c.Body);
    EXPECT_EQ(p.CaptionPrefix, c.Prefix);
}

INSTANTIATE_TEST_SUITE_P(Reply, PrepareReplyTest, ::testing::ValuesIn(kReplyCases));

// The hook's values must reach the macros, so it has to run after the fields are filled from the
// source and before expansion. The source's recipient is Petr, yet %TONAME gives "Ivan". %SUBJ
// shows the new subject, while %QSUBJ still shows the source's.
TEST_F(PrepareTest, HeaderHookRunsBeforeTheTemplate) {
    auto header = [](Message& m) {
        m.SetToName("Ivan Petrov");
        m.SetSubject("Given");
    };
    PreparedMessage fresh = PrepareNewMessage(Picked, &User, RandomSource(), header);
    EXPECT_EQ(fresh.Message->ToName, "Ivan Petrov");
    EXPECT_EQ(fresh.Message->Body, StringList{"new Ivan Petrov"});

    ReplyTpl.Lines = {"%TONAME %SUBJ %QSUBJ"};
    PreparedMessage reply =
        PrepareReply(ReplyKind::ToRecipient, Source, Current, &User, false, RandomSource(), header);
    EXPECT_EQ(reply.Message->Subject, "Given");
    EXPECT_EQ(reply.Message->Body, StringList{"Ivan Given Question"});
}

// The macro prints kWritten, which a reply to the recipient carries as its DateArrived; kNow would
// print 05.03.24. The date must therefore be copied before the template is expanded.
TEST_F(PrepareTest, ReplyDateMacrosShowTheDateTakenFromTheSource) {
    ReplyTpl.Lines = {"%TODATETIME"};
    PreparedMessage p = PrepareReply(ReplyKind::ToRecipient, Source, Current, &User, false);
    EXPECT_EQ(p.Message->Body, StringList{"01.03.24 10:00:00"});
}

// The last argument turns hidden information on: the kludge is quoted ahead of the body, with its
// \x01 shown as "@". The prefix " IP> " takes the initials of Ivan Petrov.
TEST_F(PrepareTest, HiddenInfoQuotesKludges) {
    ReplyTpl.Lines = {"%QUOTE"};
    Source.Body = {"Hi"};
    Source.Kludges = {"\x01MSGID: 2:5020/1 00000001"};
    PreparedMessage p = PrepareReply(ReplyKind::ToSender, Source, Current, &User, true);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p.Message->Body, (StringList{" IP> @MSGID: 2:5020/1 00000001", " IP> Hi", ""}));
}

TEST_F(PrepareTest, ReplyKludgeCopiesTheOriginalsMsgidOnlyInAReply) {
    // The REPLY line as StoreFields leaves it, or "" when there is none.
    auto replyLine = [](Message& m) {
        ComposerFields fields{"Sergey Ivanov", "2:5020/100.5", m.ToName, "", m.Subject, {"x"}};
        StoreFields(m, fields, true);
        std::string found;
        for (const std::string& line : m.Kludges)
            if (line.rfind("\x01REPLY", 0) == 0)
                found = line;
        return found;
    };
    // The source's own REPLY line stands beside its MSGID to prove that the reply links to the
    // message answered, not to that message's parent.
    Source.Kludges = {"\x01PID: other", "\x01MSGID: 2:5020/2 6a1b0002", "\x01REPLY: 1:1/1 1"};
    for (const ReplyKind kind : {ReplyKind::ToSender, ReplyKind::ToRecipient,
                                 ReplyKind::ToSenderInArea, ReplyKind::ToRecipientInArea}) {
        PreparedMessage p = PrepareReply(kind, Source, Current, &User, false);
        EXPECT_EQ(p.Message->ReplyMsgId, "2:5020/2 6a1b0002");
        EXPECT_EQ(replyLine(*p.Message), "\x01REPLY: 2:5020/2 6a1b0002") << int(kind);
    }
    PreparedMessage forward = PrepareReply(ReplyKind::Forward, Source, Picked, &User, false);
    EXPECT_EQ(replyLine(*forward.Message), "");
    PreparedMessage fresh = PrepareNewMessage(Current, &User);
    EXPECT_EQ(replyLine(*fresh.Message), "");

    Source.Kludges = {"\x01PID: other"};
    PreparedMessage noMsgid = PrepareReply(ReplyKind::ToSender, Source, Current, &User, false);
    EXPECT_EQ(replyLine(*noMsgid.Message), "");
}

class WriteTextTest : public ::testing::Test {
protected:
    // Base takes the address of Area, which is declared before it and so already constructed.
    // Several values are chosen to strain the layout: a 40-letter name, a 100-letter body line, a
    // Cyrillic subject, and an arrival date at midnight, which is printed without a time.
    WriteTextTest() : Base(&Area) {
        Area.Name = "Net Mail";
        Area.Tag = "NETMAIL";
        Msg.Base = &Base;
        Msg.FromName = "Sergey Ivanov";
        Msg.FromAddr = MakeAddr(2, 5020, 100, 5, "fidonet");
        Msg.ToName = std::string(40, 'T');
        Msg.ToAddr = MakeAddr(2, 5020, 200, 0);
        Msg.Subject = "Привет"; // "Privet"
        Msg.DateWritten = EncodeDateTime(2024, 3, 5, 7, 4, 9);
        Msg.DateArrived = EncodeDateTime(2024, 3, 6);
        Msg.Kludges = {"\x01MSGID: 2:5020/100.5 12345678"};
        Msg.Body = {"Hello", std::string(100, 'x'), "--- Runel v0.15b/Win33",
                    " * Origin: home (2:5020/100.5)"};
        Msg.Tail = {"SEEN-BY: 5020/1", "\x01PATH: 5020/100"};
    }

    // Splits at each CR LF and drops the terminators. Text after the last CR LF is not returned
    // but makes the check below fail, since start then stops short of the end. "a\r\n\r\n" gives
    // "a" and an empty line.
    static StringList Lines(const std::string& text) {
        StringList lines;
        size_t start = 0;
        for (size_t crlf; (crlf = text.find("\r\n", start)) != std::string::npos; start = crlf + 2)
            lines.push_back(text.substr(start, crlf - start));
        EXPECT_EQ(start, text.size()) << "text must end with CR LF";
        return lines;
    }

    FixedDatesScope Dates;
    ::Area Area;
    TestBase Base;
    TestMessage Msg;
    const std::string Box = "+" + std::string(78, '-') + "+";
};

// Each header row adds up to 80 columns. The From row is 6 for "|From:", 36 for the name, 19 for
// the address, a blank, 17 for the date and the closing bar. The 40-letter name is cut to 36, and
// the 100-letter body line wraps into 78 and 22.
TEST_F(WriteTextTest, HeaderBoxBodyAndEmptyLine) {
    const StringList lines = Lines(MessageWriteText(Msg, false));
    const StringList expected = {
        Box,
        "|EchoArea: Net Mail (NETMAIL)" + std::string(50, ' ') + "|",
        "|From:Sergey Ivanov" + std::string(23, ' ') + "2:5020/100.5       " + " " +
            "05.03.24 07:04:09|",
        "|To  :" + std::string(36, 'T') + "2:5020/200.0       " + " " + "06.03.24         |",
        "|Subj:Привет" + std::string(67, ' ') + "|",
        Box,
        "Hello",
        std::string(78, 'x'),
        std::string(22, 'x'),
        "-+- Runel v0.15b/Win33",
        " + Origin: home (2:5020/100.5)",
        "",
    };
    EXPECT_EQ(lines, expected);
    // The box is 80 characters wide; the text is UTF-8 (a Cyrillic letter takes two bytes).
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Utf8Length(lines[i]), 80u) << i;
}

TEST_F(WriteTextTest, HiddenInfoAddsKludgesAndTailUnwrapped) {
    Msg.Kludges.push_back("\x01" + std::string(90, 'k'));
    const StringList lines = Lines(MessageWriteText(Msg, true));
    // Six header lines, two kludges, five body lines after wrapping, two tail lines and the
    // closing empty line. The 91-character kludge stays whole, though body text wraps at 78.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[6], "@MSGID: 2:5020/100.5 12345678");
    EXPECT_EQ(lines[7], "@" + std::string(90, 'k'));
    EXPECT_EQ(lines[8], "Hello");
    EXPECT_EQ(lines[13], "SEEN-BY: 5020/1");
    EXPECT_EQ(lines[14], "@PATH: 5020/100");
    EXPECT_EQ(lines[15], "");
}

// A width of 2 keeps "Jü", which is three bytes, so the cut does not split a letter.
TEST_F(WriteTextTest, PadFieldPadsCutsAndConverts) {
    EXPECT_EQ(PadField("ab", 4), "ab  ");
    EXPECT_EQ(PadField("abcdef", 4), "abcd");
    // Widths count characters: two Cyrillic letters (four bytes) get one blank; a longer
    // text is cut on whole characters.
    EXPECT_EQ(PadField("Аа", 3), "Аа ");
    EXPECT_EQ(PadField("Jürgen", 2), "Jü");
    EXPECT_EQ(PadField("", 0), "");
}

TEST_F(WriteTextTest, ConvertWriteLineDefusesExactPrefixesOnly) {
    // The literal is split because F is a hexadecimal digit and would otherwise be read as part of
    // the \x escape.
    EXPECT_EQ(ConvertWriteLine("\x01"
                               "FLAGS DIR"),
              "@FLAGS DIR");
    // The blank after the dashes belongs to the prefix, which is why "---x" below passes
    // unchanged.
    EXPECT_EQ(ConvertWriteLine("--- "), "-+- ");
    EXPECT_EQ(ConvertWriteLine(" * Origin: x"), " + Origin: x");
    EXPECT_EQ(ConvertWriteLine("---x"), "---x");
    EXPECT_EQ(ConvertWriteLine("SEEN-BY: 1"), "SEEN-BY: 1");
}

TEST_F(WriteTextTest, AppendAddsSecondBlockOverwriteReplaces) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("runel-write-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const std::string file = (dir / "msg.txt").string();
    const std::string block = MessageWriteText(Msg, false);
    auto content = [&] {
        // Binary mode keeps CR LF as stored, so the content can be compared byte for byte with the
        // block.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    WriteMessageToFile(file, Msg, false, true); // a missing file is created
    EXPECT_EQ(content(), block);
    // Appending adds no separator of its own; the empty line that ends each block keeps the two
    // apart.
    WriteMessageToFile(file, Msg, false, true);
    EXPECT_EQ(content(), block + block);
    WriteMessageToFile(file, Msg, false, false);
    EXPECT_EQ(content(), block);
    fs::remove_all(dir);
}

} // namespace
