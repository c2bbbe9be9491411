/*
 * Checks the life of a message: creation, address decoding, splitting stored lines into kludges,
 * body and tail, writing them out, loading by level, locking and saving. The tests run the shared
 * Message logic on a small in-memory message and base, whose counters and failure switches show
 * what a call did. Loading opens a stream through the base, reads the header and then the text,
 * and the text step ends by decoding addresses from the sorted lines. Level 0 means nothing is
 * loaded, 1 the header and 2 the text as well.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ModelFixtures.h"
#include "config/Config.h"

namespace {

// The address as text, or "?" and the fields kept when the zone is unknown.
std::string Describe(const FtnAddr& a) {
    // The domain is left out of this form, so a test that cares about it has to compare the
    // addresses themselves.
    if (a.zone == UnknownZone)
        return "?" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
               std::to_string(a.point);
    return AddrToStr(a);
}

// Joining the control byte at run time keeps it apart from the text. In a single literal
// "\x01FMPT" the F is a hex digit and would be read into the escape, giving the one byte 0x1F, and
// "\x01CHRS" would go wrong in the same way.
std::string K(const std::string& s) {
    return "\x01" + s;
}

// The probe needs a thread of its own, because the lock is reentrant and a try from the thread
// that holds it would succeed. A lock the probe obtains is given back at once, so the check leaves
// the message as it was.
bool LockedByAnotherThread(Message& msg) {
    bool got = false;
    std::thread t([&] {
        got = msg.Guard.try_lock();
        if (got)
            msg.Guard.unlock();
    });
    // The lambda writes to a local by reference, so the thread must end before the result is read.
    // Destroying a thread that is still joinable would also terminate the program.
    t.join();
    return !got;
}

TEST(Message, NewMessageHasUnknownAddressesAndAreaDefaultAttr) {
    Area echo;
    echo.DefaultAttr = kAttrPrivate | kAttrLocal;
    TestBase base(&echo);
    TestMessage msg(&base);
    EXPECT_EQ(msg.Attr, kAttrPrivate | kAttrLocal);
    EXPECT_EQ(msg.FromAddr.zone, UnknownZone);
    EXPECT_EQ(msg.ToAddr.zone, UnknownZone);
    EXPECT_EQ(msg.LoadLevel, 0);
    EXPECT_EQ(msg.Base, &base);

    // A base without an area, and no base at all, both have to give attribute 0 instead of
    // following a null pointer.
    TestBase noArea;
    EXPECT_EQ(TestMessage(&noArea).Attr, 0);
    EXPECT_EQ(TestMessage().Attr, 0);
}

TEST(Message, SettersCutTextsTo255) {
    TestMessage msg;
    msg.SetSubject(std::string(300, 's'));
    msg.SetToName(std::string(256, 't'));
    msg.SetFromName("f");
    EXPECT_EQ(msg.Subject.size(), 255u);
    EXPECT_EQ(msg.ToName.size(), 255u);
    EXPECT_EQ(msg.FromName, "f");
}

struct KludgeCase {
    const char* name;
    const char* expected;
};

// The value is what follows the prefix, trimmed, and the first matching line wins, so the second
// MSGID line is not reached. No separator is required after the prefix: "INTL" also matches the
// INTLX line and returns "X 1:2/3 4:5/6".
TEST(Message, GetKludgeMatchesPrefixIgnoringCaseAndTrims) {
    TestMessage msg;
    // The PID line is 306 bytes long: the control byte, "PID: " and 300 letters. Cut to 255, it
    // loses 6 bytes in front of the value, which leaves 249.
    msg.Kludges = {K("MSGID: 2:5020/1 1234abcd  "),
                   K("msgid: second"),
                   K("INTLX 1:2/3 4:5/6"),
                   K("FMPT\t 3\x01"),
                   K("PID: " + std::string(300, 'p')),
                   "REPLY: no SOH"};
    // The long MSGID query finds nothing because it goes on past the end of the stored line.
    const KludgeCase cases[] = {
        {"MSGID:", "2:5020/1 1234abcd"},
        {"msgid:", "2:5020/1 1234abcd"},
        {"INTL", "X 1:2/3 4:5/6"},
        {"FMPT", "3"},
        {"TOPT", ""},
        {"MSGID: 2:5020/1 1234abcd  and more", ""},
        // The second byte onwards is compared, whatever the first one is.
        {"EPLY:", "no SOH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msg.GetKludge(c.name), c.expected) << c.name;
    // The line is cut to 255 bytes before the value is taken.
    EXPECT_EQ(msg.GetKludge("PID:").size(), 255u - 6u);
}

// One decoding run: kludges, body and attribute go in, and the two addresses come out as Describe
// prints them. "?0/0.0" stands for an address that was never filled in.
struct DecodeCase {
    const char* what;
    StringList kludges;
    StringList body;
    uint16_t attr;
    const char* from;
    const char* to;
};

// INTL names the recipient first and the sender second, while FMPT and TOPT add their points:
// "INTL 2:5020/10 2:5030/20" with FMPT 3 and TOPT 7 gives 2:5030/20.3 and 2:5020/10.7. For the
// recipient REPLY comes before INTL, and TOPT is then not applied. For the sender REPLYTO comes
// before MSGID, and the origin line steps in when the chosen one yields no zone. A point that
// cannot be parsed makes the zone unknown but keeps net and node, hence "?5030/20.0".
const DecodeCase kDecodeCases[] = {
    {"INTL with FMPT and TOPT",
     {K("INTL 2:5020/10 2:5030/20"), K("FMPT 3"), K("TOPT 7")},
     {},
     0,
     "2:5030/20.3",
     "2:5020/10.7"},
    {"REPLYTO wins over MSGID",
     {K("MSGID: 2:3/4 1"), K("REPLYTO: 2:1/2.5@fido name")},
     {},
     0,
     "2:1/2.5@fido",
     "?0/0.0"},
    {"REPLY wins over INTL and TOPT",
     {K("REPLY: 2:5/6 abc"), K("TOPT 7"), K("INTL 2:7/8 2:9/10")},
     {},
     0,
     "2:9/10.0",
     "2:5/6.0"},
    {"MSGID without zone falls back to the origin",
     {K("MSGID: 5020/1 12345678")},
     {"Hi", " * Origin: My BBS (2:5020/1.5)"},
     0,
     "2:5020/1.5",
     "?0/0.0"},
    {"last bracket pair of the origin",
     {},
     {" * Origin: A (x) (2:5020/1)"},
     0,
     "2:5020/1.0",
     "?0/0.0"},
    {"origin prefix ignores case, first origin line counts",
     {},
     {" * ORIGIN: a (1:2/3)", " * Origin: b (4:5/6)"},
     0,
     "1:2/3.0",
     "?0/0.0"},
    {"origin without brackets changes nothing",
     {},
     {" * Origin: nothing here"},
     0,
     "?0/0.0",
     "?0/0.0"},
    {"origin with a bad address", {}, {" * Origin: x (nowhere)"}, 0, "?0/0.0", "?0/0.0"},
    {"origin in the middle of a line does not count",
     {},
     {"x * Origin: a (1:2/3)"},
     0,
     "?0/0.0",
     "?0/0.0"},
    {"nothing usable", {}, {"text"}, 0, "?0/0.0", "?0/0.0"},
    {"a bad REPLYTO decides: MSGID is not tried, origin is",
     {K("REPLYTO: x:1/1"), K("MSGID: 2:3/4 1")},
     {" * Origin: o (2:9/9)"},
     0,
     "2:9/9.0",
     "?0/0.0"},
    {"a bad REPLYTO without origin leaves the zone unknown",
     {K("REPLYTO: 2:x/1"), K("MSGID: 2:3/4 1")},
     {},
     0,
     "?0/0.0",
     "?0/0.0"},
    {"INTL without a space gives no sender but a recipient",
     {K("INTL 2:5020/10"), K("MSGID: 2:3/4 1")},
     {},
     0,
     "2:3/4.0",
     "2:5020/10.0"},
    {"bad FMPT after INTL: the parsed fields stay",
     {K("INTL 2:5020/10 2:5030/20"), K("FMPT x")},
     {},
     0,
     "?5030/20.0",
     "2:5020/10.0"},
    {"bad TOPT after INTL",
     {K("INTL 2:5020/10 2:5030/20"), K("TOPT x")},
     {},
     0,
     "2:5030/20.0",
     "?5020/10.0"},
    {"TOPT uses its first word",
     {K("INTL 2:5020/10 2:5030/20"), K("TOPT 7 junk")},
     {},
     0,
     "2:5030/20.0",
     "2:5020/10.7"},
    {"INTL prefix also matches INTLX", {K("INTLX 2:1/1")}, {}, 0, "2:1/1.0", "?0/0.0"},
};

TEST(DecodeAddresses, Cases) {
    for (const auto& c : kDecodeCases) {
        TestMessage msg;
        msg.Kludges = c.kludges;
        msg.Body = c.body;
        msg.Attr = c.attr;
        // Decoding works from the lists and the attribute, so these must be filled in before the
        // call.
        msg.DecodeAddresses();
        EXPECT_EQ(Describe(msg.FromAddr), c.from) << c.what;
        EXPECT_EQ(Describe(msg.ToAddr), c.to) << c.what;
    }
}

// With the local attribute and neither REPLY nor INTL, the recipient is completed in pieces: zone
// 2 from the decoded sender, 5020/99 from the fields already stored, and point 4 from TOPT.
TEST(DecodeAddresses, LocalMessageTakesSenderZoneAndKeepsStoredNetNode) {
    TestMessage msg;
    msg.Attr = kAttrLocal;
    msg.ToAddr.net = 5020;
    msg.ToAddr.node = 99;
    msg.Kludges = {K("MSGID: 2:5020/1 abc"), K("TOPT 4")};
    msg.DecodeAddresses();
    EXPECT_EQ(AddrToStr(msg.FromAddr), "2:5020/1.0");
    EXPECT_EQ(AddrToStr(msg.ToAddr), "2:5020/99.4");
}

// There are no kludges and no origin here, so nothing can be decoded. Callers recognise this by
// the zone alone, since net, node, point and domain still hold their earlier values.
TEST(DecodeAddresses, FailureKeepsStoredFieldsAndOnlyClearsZone) {
    TestMessage msg;
    msg.FromAddr = MakeAddr(1, 2, 3, 4, "d");
    msg.ToAddr = MakeAddr(5, 6, 7, 8);
    msg.DecodeAddresses();
    EXPECT_EQ(msg.FromAddr, MakeAddr(UnknownZone, 2, 3, 4, "d"));
    EXPECT_EQ(msg.ToAddr, MakeAddr(UnknownZone, 6, 7, 8));
}

// The source is of another message type and belongs to another base, so the copy has to go through
// the shared content fields. Load level, base, stored number and reply id stay those of the
// target.
TEST(Message, AssignCopiesContentNotStoredHeaderOrState) {
    TestBase baseA, baseB;
    OtherMessage src(&baseA);
    src.FromName = "From";
    src.ToName = "To";
    src.Subject = "Subj";
    src.FromAddr = MakeAddr(2, 1, 1, 0);
    src.ToAddr = MakeAddr(2, 2, 2, 2);
    // Halves and quarters have exact binary fractions, so the copied dates can be compared for
    // equality.
    src.DateWritten = 100.5;
    src.DateArrived = 101.25;
    src.Attr = kAttrCrash;
    src.Kludges = {K("MSGID: 2:1/1 1")};
    src.Body = {"line"};
    src.Tail = {"SEEN-BY: 1/1"};
    src.LoadLevel = 2;
    src.StoredNumber = 77;
    src.ReplyMsgId = "2:1/1 1";

    TestMessage dst(&baseB);
    dst.Assign(src);
    EXPECT_EQ(dst.FromName, "From");
    EXPECT_EQ(dst.ToName, "To");
    EXPECT_EQ(dst.Subject, "Subj");
    EXPECT_EQ(dst.FromAddr, src.FromAddr);
    EXPECT_EQ(dst.ToAddr, src.ToAddr);
    EXPECT_EQ(dst.DateWritten, 100.5);
    EXPECT_EQ(dst.DateArrived, 101.25);
    EXPECT_EQ(dst.Attr, kAttrCrash);
    EXPECT_EQ(dst.Kludges, src.Kludges);
    EXPECT_EQ(dst.Body, src.Body);
    EXPECT_EQ(dst.Tail, src.Tail);
    EXPECT_EQ(dst.LoadLevel, 0);
    EXPECT_EQ(dst.Base, &baseB);
    EXPECT_EQ(dst.StoredNumber, 0);
    EXPECT_EQ(dst.ReplyMsgId, "");
}

// Control lines ahead of the first text line are kludges. Once text has begun, control lines and
// SEEN-BY lines in either case go to the tail, and other lines go to the body even after tail
// lines, as "after" shows.
TEST(TextSplit, ClassifiesKludgesBodyAndTail) {
    TestMessage msg;
    // This line must be gone at the end, which shows that BeginText empties the lists of an
    // earlier read.
    msg.Body = {"stale"};
    msg.BeginText();
    for (const char* line :
         {"\x01MSGID: 2:1/1 1", "\x01PID: x", "Hello \x80\xE0", "", "\x01Via here", "SEEN-BY: 1/2",
          "seen-by: 3/4", "\x01PATH: 1/2", "after"})
        msg.AddTextLine(line);
    msg.EndText();
    // No line names a character set, yet CP866 is reported, and the bytes above 0x7F are decoded
    // by that page.
    EXPECT_EQ(msg.Charset, "CP866");
    EXPECT_EQ(msg.Kludges, (StringList{"\x01MSGID: 2:1/1 1", "\x01PID: x"}));
    // CP866 0x80 and 0xE0 are the Cyrillic letters A (U+0410) and r (U+0440).
    EXPECT_EQ(msg.Body, (StringList{"Hello \u0410\u0440", "", "after"}));
    EXPECT_EQ(msg.Tail,
              (StringList{"\x01Via here", "SEEN-BY: 1/2", "seen-by: 3/4", "\x01PATH: 1/2"}));
}

// An empty line counts as text, so the MSGID line after it is no longer a kludge and lands in the
// tail.
TEST(TextSplit, EmptyFirstLineStartsTheText) {
    TestMessage msg;
    msg.BeginText();
    msg.AddTextLine("");
    msg.AddTextLine("\x01MSGID: x");
    EXPECT_TRUE(msg.Kludges.empty());
    EXPECT_EQ(msg.Body, StringList{""});
    EXPECT_EQ(msg.Tail, StringList{"\x01MSGID: x"});
}

// If the flag survived the second BeginText, the control line would be filed in the tail, as it is
// after any body line.
TEST(TextSplit, BeginTextResetsTheTextStartedFlag) {
    TestMessage msg;
    msg.BeginText();
    msg.AddTextLine("body");
    msg.BeginText();
    msg.AddTextLine("\x01K");
    EXPECT_EQ(msg.Kludges, StringList{"\x01K"});
    EXPECT_TRUE(msg.Tail.empty());
}

/// Sets ReplaceLookalikes for the scope.
class LookalikesScope {
public:
    // The old value is stored in the initializer, before the body overwrites the global option.
    explicit LookalikesScope(bool on) : Saved_(ReplaceLookalikes) { ReplaceLookalikes = on; }
    // Restoring in the destructor also covers a scope left by an exception, so the setting cannot
    // leak into later tests.
    ~LookalikesScope() { ReplaceLookalikes = Saved_; }

private:
    bool Saved_;
};

TEST(WriteLines, DropsTrailingBlankBodyLinesThenConverts) {
    // Cyrillic En and Er (U+041D, U+0440) are CP866 0x8D and 0xE0; the option, off by
    // default, puts Latin H and p in their place in the text only.
    const struct {
        bool Replace;
        StringList Expected;
    } cases[] = {
        {false, {K("MSGID: \x8D"), "\x80\xE0\x8D", "", "keep", "SEEN-BY: \xE0"}},
        {true, {K("MSGID: \x8D"), "\x80pH", "", "keep", "SEEN-BY: \xE0"}},
    };
    EXPECT_FALSE(ReplaceLookalikes);
    for (const auto& c : cases) {
        LookalikesScope option(c.Replace);
        TestMessage msg;
        msg.Kludges = {K("MSGID: \u041D")};
        // The last three lines count as blank, since control bytes and tabs are trimmed like
        // spaces. The empty line in the middle stays because text follows it.
        msg.Body = {"\u0410\u0440\u041D", "", "keep", " ", "\t\x01 ", ""};
        msg.Tail = {"SEEN-BY: \u0440"};
        // The call also changes the message: the trailing blank lines are removed from Body
        // itself. The conversion to CP866 and the look-alike letters appear only in the returned
        // lines, ordered kludges, body, tail.
        const StringList lines = msg.PrepareLinesForWriting();
        EXPECT_EQ(msg.Body, (StringList{"\u0410\u0440\u041D", "", "keep"}));
        EXPECT_EQ(lines, c.Expected) << c.Replace;
    }
}

TEST(WriteLines, ReadingBackGivesTheSameLists) {
    TestBase base;
    TestMessage out(&base);
    out.Kludges = {K("MSGID: 2:1/1 1"), K("CHRS: CP866 2")};
    out.Body = {"\u041F\u0440\u0438\u0432\u0435\u0442", "", "--- x", " * Origin: o (2:1/1)", ""};
    // "stray" is written after the tail lines but has no mark of its own, so reading back sorts it
    // into the body. The lists therefore match except for this line and the dropped blank one.
    out.Tail = {"SEEN-BY: 1/1", K("PATH: 1/1"), "stray"};
    MemoryStream stream;
    out.WriteTo(stream);
    EXPECT_EQ(out.LoadLevel, 2);

    TestMessage in(&base);
    in.Stored = stream.Data;
    in.Load(2);
    // Load reports a failed read through the level and not by an exception, so the comparisons
    // make sense only once level 2 is confirmed.
    ASSERT_EQ(in.LoadLevel, 2);
    EXPECT_EQ(in.Kludges, out.Kludges);
    EXPECT_EQ(in.Body, (StringList{"\u041F\u0440\u0438\u0432\u0435\u0442", "", "--- x",
                                   " * Origin: o (2:1/1)", "stray"}));
    EXPECT_EQ(in.Tail, (StringList{"SEEN-BY: 1/1", K("PATH: 1/1")}));
    EXPECT_EQ(AddrToStr(in.FromAddr), "2:1/1.0");
}

// The base is declared before the message, which takes its address on construction, and so it also
// outlives the message on teardown.
class LoadTest : public ::testing::Test {
protected:
    TestBase base;
    TestMessage msg{&base};
    void SetUp() override {
        msg.Stored = TestBase::StoredMessage(kAttrSent, "\x01MSGID: 2:1/1 1\rHello\r");
    }
};

// Opens and closes are counted separately to show that the stream is returned to the base after
// the header.
TEST_F(LoadTest, LevelOneReadsHeaderOnly) {
    msg.Load(1);
    EXPECT_EQ(msg.LoadLevel, 1);
    EXPECT_EQ(msg.Attr, kAttrSent);
    EXPECT_EQ(msg.HeaderReads, 1);
    EXPECT_EQ(msg.TextReads, 0);
    EXPECT_TRUE(msg.Body.empty());
    EXPECT_EQ(base.Opens, 1);
    EXPECT_EQ(base.Closes, 1);
}

// The second load must start the text behind the 4 header bytes. Otherwise they would join the
// first line, which would no longer begin with the control byte of a kludge.
TEST_F(LoadTest, LevelTwoAfterOneSkipsTheHeader) {
    msg.Load(1);
    msg.Attr = 0; // a header read would bring the stored value back
    msg.Load(2);
    EXPECT_EQ(msg.LoadLevel, 2);
    EXPECT_EQ(msg.HeaderReads, 1);
    EXPECT_EQ(msg.TextReads, 1);
    EXPECT_EQ(msg.Attr, 0);
    EXPECT_EQ(msg.Body, StringList{"Hello"});
    EXPECT_EQ(AddrToStr(msg.FromAddr), "2:1/1.0");
}

// A request at or below the current level returns without opening a stream, and asking for level 1
// does not lower a message from 2.
TEST_F(LoadTest, LoadedLevelIsNotReadAgain) {
    msg.Load(2);
    msg.Load(2);
    msg.Load(1);
    EXPECT_EQ(base.Opens, 1);
    EXPECT_EQ(msg.LoadLevel, 2);
}

TEST_F(LoadTest, ShortHeaderLeavesLevelZeroQuietly) {
    // One byte is less than the 4 that ReadHeader asks for. The read error ends inside Load, which
    // must still close the stream and release the lock.
    msg.Stored = "\x01";
    EXPECT_NO_THROW(msg.Load(2));
    EXPECT_EQ(msg.LoadLevel, 0);
    EXPECT_EQ(base.Closes, 1);
    EXPECT_FALSE(LockedByAnotherThread(msg));
}

TEST_F(LoadTest, TextErrorAfterHeaderGoesBackToZero) {
    // With an empty text the header read succeeds and ReadText then throws. The level falls to 0,
    // not 1, so the next load reads the header again.
    msg.Stored = TestBase::StoredMessage(kAttrSent, "");
    msg.Load(2);
    EXPECT_EQ(msg.LoadLevel, 0);
    EXPECT_EQ(msg.Attr, kAttrSent); // what the partial read set stays
    msg.Stored = TestBase::StoredMessage(kAttrSent, "Hi\r");
    msg.Load(2);
    EXPECT_EQ(msg.LoadLevel, 2);
    EXPECT_EQ(msg.HeaderReads, 2); // started again from the header
}

// Unlike a read error, a failed open reaches the caller. Level 1 is loaded first to show that a
// level already reached is kept.
TEST_F(LoadTest, OpenFailurePassesOnAfterUnlocking) {
    msg.Load(1);
    base.FailOpen = true;
    EXPECT_THROW(msg.Load(2), EFOpenError);
    EXPECT_EQ(msg.LoadLevel, 1);
    EXPECT_FALSE(LockedByAnotherThread(msg));
}

// A base that returns no stream and a message with no base to ask both end in the same exception
// as a failed open, with the lock released.
TEST_F(LoadTest, NullStreamOrNoBaseIsAnOpenFailure) {
    base.NullStream = true;
    EXPECT_THROW(msg.Load(1), EFOpenError);
    EXPECT_EQ(msg.LoadLevel, 0);
    TestMessage orphan;
    EXPECT_THROW(orphan.Load(1), EFOpenError);
    EXPECT_FALSE(LockedByAnotherThread(msg));
    EXPECT_FALSE(LockedByAnotherThread(orphan));
}

TEST_F(LoadTest, LockIsHeldWhileReading) {
    bool lockedDuringRead = false;
    // The hook runs on the loading thread in the middle of ReadText, and the probe tries the lock
    // from outside at that moment.
    msg.OnReadText = [&] { lockedDuringRead = LockedByAnotherThread(msg); };
    msg.Load(2);
    EXPECT_TRUE(lockedDuringRead);
    EXPECT_FALSE(LockedByAnotherThread(msg));
}

// Load takes and releases the lock inside the outer pair. Its own release must not free the
// message, which stays locked until the outer Unlock.
TEST_F(LoadTest, LockIsReentrantForTheSameThread) {
    msg.Lock();
    msg.Load(2);
    EXPECT_EQ(msg.LoadLevel, 2);
    EXPECT_TRUE(LockedByAnotherThread(msg));
    msg.Unlock();
    EXPECT_FALSE(LockedByAnotherThread(msg));
}

TEST(Message, LockKeepsThreadsOutUntilTheLastUnlock) {
    // Four threads each add to a counter a thousand times, the lock taken twice on each
    // turn: every addition counts, and a waiting thread gets the lock once it is free.
    TestMessage msg;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                msg.Lock();
                msg.Lock();
                // Reading, yielding and writing back are separate steps so that a lock that let
                // two threads in would very likely lose additions. The total is exact, 4 x 1000,
                // only when each turn runs alone.
                const int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                msg.Unlock();
                msg.Unlock();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 4000);
    EXPECT_FALSE(LockedByAnotherThread(msg));
}

TEST(Message, ControlValuesAndRareFieldsReadBackAsSet) {
    TestMessage msg;
    EXPECT_TRUE(msg.MsgIdValue().empty());
    EXPECT_TRUE(msg.ReplyValue().empty());
    // These values are not cut to 255 bytes, unlike the names and the subject: all 300 characters
    // must come back.
    const std::string longId(300, 'x');
    // The pairs are set on one message in turn, so an empty value must also clear what the
    // previous pair left behind.
    for (const auto& [id, reply] : std::vector<std::pair<std::string, std::string>>{
             {"2:5020/2 6a1b0002", "2:5020/1 0000abcd"}, {"", "2:5020/1 1"}, {"1:1/1 2", ""},
             {longId, ""}, {"", ""}}) {
        msg.SetControlValues(id, reply);
        EXPECT_EQ(msg.MsgIdValue(), id);
        EXPECT_EQ(msg.ReplyValue(), reply);
    }
    msg.ReplyMsgId = "2:5020/2 6a1b0002";
    msg.UserCharset = std::string("LATIN-1");
    // The copy owns its text, so emptying the field afterwards does not change it.
    RareString copy = msg.ReplyMsgId;
    msg.ReplyMsgId = "";
    EXPECT_TRUE(msg.ReplyMsgId.empty());
    EXPECT_EQ(copy, "2:5020/2 6a1b0002");
    EXPECT_EQ("REPLY: " + copy, "REPLY: 2:5020/2 6a1b0002");
    EXPECT_EQ(msg.UserCharset, "LATIN-1");
}

TEST(Message, SaveHandsTheMessageToItsBase) {
    TestBase base;
    auto msg = std::make_unique<TestMessage>(&base);
    // Save passes the raw pointer on, and the base puts it into its own list of owning pointers.
    // The local owner must let go first, or the message would be deleted twice.
    TestMessage* raw = msg.release();
    raw->Save();
    ASSERT_EQ(base.List.size(), 1u);
    EXPECT_EQ(base.List[0].get(), raw);
}

// With no base to take the message, Save reports a write error and does not return as if it had
// worked.
TEST(Message, SaveWithoutBaseFails) {
    TestMessage msg;
    EXPECT_THROW(msg.Save(), EWriteError);
}

} // namespace
