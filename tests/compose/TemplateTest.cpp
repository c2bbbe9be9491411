/*
 * Runs template lines through ExpandTemplate and compares the message body that comes out, then
 * tests the helpers behind quoting on their own. TemplateTest holds the shared state: an area that
 * allows templates, a new message, a source message and the template; Expand feeds it lines and
 * returns the body. Most suites are tables run row by row. QuoteTest adds hidden lines and a body
 * to the source, so its expectations combine what the tables for NeutraliseLine, QuoteLine and
 * ReflowQuote check separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComposeTestUtil.h"
#include "compose/Template.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/FtnAddr.h"

namespace {

/// A new message, a source message in a named area, and a target area that uses templates.
class TemplateTest : public ::testing::Test {
protected:
    // SourceBase gets the address of SourceArea, so SourceArea has to stay declared above it:
    // members are built in the order of their declaration.
    TemplateTest() : SourceBase(&SourceArea) {
        Area.AreaFlags = kFlagUseTemplate;
        SourceArea.Name = "SU.GENERAL";

        Msg.FromName = "Sergey Ivanov";
        Msg.FromAddr = MakeAddr(2, 5020, 100, 5);
        Msg.ToName = "Ivan Petrov";
        Msg.ToAddr = MakeAddr(2, 5020, 200, 0);
        Msg.Subject = "Hi";
        Msg.DateWritten = EncodeDateTime(2024, 3, 5, 7, 4, 9);
        // No time is given, so this date counts as midnight: %TODATETIME shows 06.03.24 alone,
        // while %TOTIME still prints 00:00:00.
        Msg.DateArrived = EncodeDateTime(2024, 3, 6);

        Source.Base = &SourceBase;
        Source.FromName = "Ivan Petrov";
        Source.FromAddr = MakeAddr(2, 5020, 1, 0, "fidonet");
        Source.ToName = "All";
        Source.Subject = "Question";
        Source.DateWritten = EncodeDateTime(2023, 12, 31, 23, 59, 58);
        Source.DateArrived = EncodeDateTime(2024, 1, 1, 0, 0, 1);
    }

    // Expands the lines into Msg and returns the whole body. Msg.Body is not cleared first, so a
    // second call in one test returns the output of both; withSource false passes a null source
    // message.
    StringList Expand(const StringList& lines, bool withSource = true, bool hidden = false,
                      const RandomSource& random = RandomSource()) {
        Tpl.Lines = lines;
        ExpandTemplate(Area, withSource ? &Source : nullptr, Msg, &Tpl, hidden, random);
        return Msg.Body;
    }

    FixedDatesScope Dates;
    ::Area Area;
    ::Area SourceArea;
    TestBase SourceBase;
    Template Tpl;
    TestMessage Msg;
    TestMessage Source;
};

// One template line and the single body line it must become. The rows fix the syntax: letters
// alone form a name, so %FROM2 is %FROM followed by 2, while %FROMNAMEX is unknown and stays.
// Unknown names come back in capitals, %Foo as %FOO.
struct MacroCase {
    const char* Line;
    const char* Expected;
};

// Field macros, the macro syntax and unknown names, expanded with a source message.
const MacroCase kMacroCases[] = {
    {"Hello, %TONAME!", "Hello, Ivan!"},
    {"%from|%From|%FROM", "Sergey Ivanov|Sergey Ivanov|Sergey Ivanov"},
    {"100%", "100%"},
    {"%", "%"},
    {"%%FROM", "%Sergey Ivanov"},
    {"%Foo bar", "%FOO bar"},
    {"%FROMNAMEX", "%FROMNAMEX"},
    {"%FROM2", "Sergey Ivanov2"},
    {"%FROM_x", "Sergey Ivanov_x"},
    {"%FROMNAME.%TO", "Sergey.Ivan Petrov"},
    {"%Q", "%Q"},
    {"%QQFROM", "%QQFROM"},
    {"%FROMADDR", "2:5020/100.5"},
    {"%FROMZONE:%FROMNET/%FROMNODE.%FROMPOINT@%FROMDOMAIN", "2:5020/100.5@"},
    {"%TOADDR %TOZONE %TONET %TONODE %TOPOINT", "2:5020/200.0 2 5020 200 0"},
    {"%QFROMADDR", "2:5020/1.0@fidonet"},
    {"%QFROMDOMAIN", "fidonet"},
    {"[%QTOADDR] %QTOZONE %QTONET %QTONODE %QTOPOINT [%QTODOMAIN]", "[] 65535 0 0 0 []"},
    {"%FROMDATE %FROMTIME", "05.03.24 07:04:09"},
    {"%FROMDATETIME", "05.03.24 07:04:09"},
    {"%TODATETIME|%TODATE|%TOTIME", "06.03.24|06.03.24|00:00:00"},
    {"%QFROMDATETIME / %QTODATETIME", "31.12.23 23:59:58 / 01.01.24 00:00:01"},
    {"%QFROMDATE %QFROMTIME %QTODATE %QTOTIME", "31.12.23 23:59:58 01.01.24 00:00:01"},
    {"%SUBJ/%QSUBJ/%qsubj", "Hi/Question/Question"},
    {"%QFROM wrote to %QTO", "Ivan Petrov wrote to All"},
    {"%QFROMNAME %QTONAME", "Ivan All"},
    {"In %QUOTEAREA:", "In SU.GENERAL:"},
    {"%RANDOMWORD", ""},
    {"", ""},
};

// TemplateTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring a second Test base.
class MacroTest : public TemplateTest, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(MacroTest, ExpandsLineAsExpected) {
    EXPECT_EQ(Expand({GetParam().Line}), StringList{GetParam().Expected});
}

INSTANTIATE_TEST_SUITE_P(Template, MacroTest, ::testing::ValuesIn(kMacroCases));

TEST_F(TemplateTest, FirstWordSkipsLeadingSpaces) {
    Msg.ToName = "   Ivan";
    Source.FromName = "  Ivan  Petrov";
    EXPECT_EQ(Expand({"[%TONAME|%QFROMNAME]"}), StringList{"[Ivan|Ivan]"});
}

// Macros that need the source turn into nothing, but their lines stay: four template lines give
// four body lines.
TEST_F(TemplateTest, WithoutSourceQFormsAndSourceMacrosGiveNothing) {
    EXPECT_EQ(
        Expand({"[%QFROM]", "%QSUBJ%QFROMADDR%QTOZONE%QUOTEAREA.", "%QUOTE", "x%MSGBODY"}, false),
        (StringList{"[]", ".", "", "x"}));
}

TEST_F(TemplateTest, NoTemplateOrAreaWithoutTemplatesKeepsBody) {
    Msg.Body = {"kept"};
    ExpandTemplate(Area, &Source, Msg, nullptr, false);
    EXPECT_EQ(Msg.Body, StringList{"kept"});

    // The flags are not zero but lack kFlagUseTemplate, so this checks that the one bit is tested
    // and not the whole field.
    Area.AreaFlags = kFlagAddOrigin | kFlagRandomOrigin;
    Tpl.Lines = {"%FROM"};
    ExpandTemplate(Area, &Source, Msg, &Tpl, false);
    EXPECT_EQ(Msg.Body, StringList{"kept"});
}

TEST_F(TemplateTest, OutputIsAppendedToExistingBody) {
    Msg.Body = {"first"};
    EXPECT_EQ(Expand({"%TONAME"}), (StringList{"first", "Ivan"}));
}

// One line with a scripted random choice. Empty words are dropped before the count is taken:
// (,a,,b,) offers two words, so pick 1 gives b. Without a closing bracket the list runs to the end
// of the line, and macros inside a word are not expanded.
struct RandomCase {
    const char* Line;
    int Pick;
    std::vector<int> Counts; ///< the counts the random source was asked for
    const char* Expected;
};

const RandomCase kRandomCases[] = {
    {"x%RANDOMWORD!y", 0, {}, "x!y"},
    {"x%RANDOMWORDy(a)", 0, {}, "x%RANDOMWORDY(a)"},
    {"%RANDOMWORD2(a)", 0, {}, "2(a)"},
    {"%RANDOMWORD(,,)", 0, {}, ""},
    {"[%RANDOMWORD()]", 0, {}, "[]"},
    {"%RANDOMWORD(a, b)", 0, {2}, "a"},
    {"%RANDOMWORD(a, b)", 1, {2}, " b"},
    {"%RANDOMWORD(,a,,b,)!", 1, {2}, "b!"},
    {"[%RANDOMWORD(a,b", 0, {2}, "[a"},
    {"[%RANDOMWORD(a,b %FROM", 1, {2}, "[b %FROM"},
    {"%RANDOMWORD (a,b)", 0, {}, " (a,b)"},
    {"%randomword(one)%TONAME", 0, {1}, "oneIvan"},
    {"%RANDOMWORD(a)%RANDOMWORD(b,c)", 1, {1, 2}, "ac"},
    {"%RANDOMWORD(a,b)", 7, {2}, "a"}, // an out-of-range answer falls back to the first word
};

class RandomWordTest : public TemplateTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomWordTest, OffersTheListedWords) {
    const RandomCase& c = GetParam();
    std::vector<int> counts;
    // Notes each count and answers within it, except that 7 is passed on unchanged. For
    // %RANDOMWORD(a)%RANDOMWORD(b,c) with Pick 1 the first count is 1, so the answer drops to 0
    // and gives a; the second count is 2, so 1 stands and gives c.
    auto random = [&](int count) {
        counts.push_back(count);
        return c.Pick < count || c.Pick == 7 ? c.Pick : count - 1;
    };
    EXPECT_EQ(Expand({c.Line}, true, false, random), StringList{c.Expected});
    EXPECT_EQ(counts, c.Counts);
}

INSTANTIATE_TEST_SUITE_P(Template, RandomWordTest, ::testing::ValuesIn(kRandomCases));

TEST_F(TemplateTest, ProgramGeneratorIsRepeatableFromItsSeed) {
    auto draw = [this] {
        std::string seq;
        for (int i = 0; i < 30; ++i) {
            // Expand appends, so without this each round would read the first word again at index
            // 0.
            Msg.Body.clear();
            seq += Expand({"%RANDOMWORD(a,b,c)"})[0];
        }
        return seq;
    };
    Randomize(42);
    const std::string first = draw();
    Randomize(42);
    EXPECT_EQ(draw(), first);
    for (char w : std::string("abc"))
        EXPECT_NE(first.find(w), std::string::npos) << w;
    EXPECT_EQ(first.find_first_not_of("abc"), std::string::npos);
}

struct MarkerCase {
    const char* Name;
    const char* Marker;
};

const MarkerCase kMarkerCases[] = {
    {"Ivan Petrov", " IP> "},
    {"Ivan", " I> "},
    {"  Ivan   de  Vries ", " IdV> "},
    {"", " > "},
    {"   ", " > "},
    {"\tIvan Petrov\x01", " IP> "},
    {"Ivan \t Petrov", " IP> "},
    {"A B C D E", " ABCDE> "},
};

class QuoteMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

// The marker takes the first character of each word with its case kept. Runs of blanks and tabs
// count as one gap, and a name with no word leaves just " > ".
TEST_P(QuoteMarkerTest, BuildsMarkerFromInitials) {
    EXPECT_EQ(QuoteMarker(GetParam().Name), GetParam().Marker);
}

INSTANTIATE_TEST_SUITE_P(Template, QuoteMarkerTest, ::testing::ValuesIn(kMarkerCases));

struct LineCase {
    const char* Line;
    const char* Expected;
};

const LineCase kNeutraliseCases[] = {
    {"--- tosser 1.0", "-+- tosser 1.0"},
    {"--- ", "-+- "},
    {"---", "---"},
    {"---x", "---x"},
    {" * Origin: home (2:5020/1)", " + Origin: home (2:5020/1)"},
    {" * ORIGIN: x", " + ORIGIN: x"},
    {" * Origin", " * Origin"},
    {"SEEN-BY: 5020/1", "SEEN+BY: 5020/1"},
    {"seen-by: 1", "seen+by: 1"},
    {"SEEN-BY", "SEEN-BY"},
    {"\x01MSGID: 2:5020/1 1a2b3c4d", "@MSGID: 2:5020/1 1a2b3c4d"},
    {"\x01", "@"},
    {"\x01--- x", "@--- x"},
    {"Hello \x01", "Hello \x01"},
    {"", ""},
};

class NeutraliseTest : public ::testing::TestWithParam<LineCase> {};

// One character is replaced in place, so the line keeps its length: "--- " becomes "-+- ", the
// star before Origin: and the dash in SEEN-BY: become +, and a leading \x01 becomes @. Without the
// space after the dashes, or the colon, the line is left alone.
TEST_P(NeutraliseTest, DefusesControlTearOriginAndSeenBy) {
    std::string line = GetParam().Line;
    NeutraliseLine(line);
    EXPECT_EQ(line, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Template, NeutraliseTest, ::testing::ValuesIn(kNeutraliseCases));

const LineCase kQuoteLineCases[] = {
    {"Hello", " IP> Hello"},
    {" AB> old", " AB>> old"},
    {"AB>> older", "AB>>> older"},
    {">> x", ">>> x"},
    {"", " IP> "},
    {"a > b", " IP> a > b"},
    {"ABCDE> five initials", " IP> ABCDE> five initials"},
    {"          AB> too far right", " IP>           AB> too far right"},
    {"-+- tosser", " IP> -+- tosser"},
};

class QuoteLineTest : public ::testing::TestWithParam<LineCase> {};

// A line that already carries a marker gets one more >, other lines get the new marker in front.
// The table limits what counts as a marker: five initials, ten leading blanks or a space before
// the >, as in "a > b", make it ordinary text.
TEST_P(QuoteLineTest, MarksOrDeepens) {
    EXPECT_EQ(QuoteLine(GetParam().Line, " IP> "), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Template, QuoteLineTest, ::testing::ValuesIn(kQuoteLineCases));

class QuoteTest : public TemplateTest {
protected:
    QuoteTest() {
        Source.Kludges = {"\x01MSGID: 2:5020/1 1a2b3c4d"};
        Source.Body = {"Hello", " AB> old",       "AB>> older",
                       "",      "--- tosser 1.0", " * Origin: home (2:5020/1)"};
        Source.Tail = {"SEEN-BY: 5020/1", "\x01PATH: 5020/1"};
    }
    // Expected quote of the body alone, with the marker from Source.FromName. Neutralising comes
    // before quoting: the origin line becomes " + Origin..." and then gets " IP> ", hence the two
    // spaces before the +.
    const StringList Quoted = {" IP> Hello",          " AB>> old",
                               "AB>>> older",         " IP> ",
                               " IP> -+- tosser 1.0", " IP>  + Origin: home (2:5020/1)"};
};

TEST_F(QuoteTest, QuoteAloneGivesBlockThenEmptyLine) {
    StringList expected = Quoted;
    // What is left of the template line once %QUOTE is taken out, still written after the block.
    expected.push_back("");
    EXPECT_EQ(Expand({"%QUOTE"}), expected);
}

TEST_F(QuoteTest, QuotedBlockStandsBeforeItsLine) {
    StringList expected = {"Hi All"};
    expected.insert(expected.end(), Quoted.begin(), Quoted.end());
    expected.push_back(">  <");
    expected.push_back("Bye");
    EXPECT_EQ(Expand({"Hi %QTONAME", "> %QUOTE <", "Bye"}), expected);
}

TEST_F(QuoteTest, HiddenLinesAreQuotedNeutralised) {
    StringList expected = {" IP> @MSGID: 2:5020/1 1a2b3c4d"};
    expected.insert(expected.end(), Quoted.begin(), Quoted.end());
    expected.push_back(" IP> SEEN+BY: 5020/1");
    expected.push_back(" IP> @PATH: 5020/1");
    expected.push_back("");
    EXPECT_EQ(Expand({"%QUOTE"}, true, true), expected);
}

TEST_F(QuoteTest, MsgBodyCopiesNeutralisedWithoutMarker) {
    EXPECT_EQ(Expand({"%MSGBODY"}, true, true),
              (StringList{"@MSGID: 2:5020/1 1a2b3c4d", "Hello", " AB> old", "AB>> older", "",
                          "-+- tosser 1.0", " + Origin: home (2:5020/1)", "SEEN+BY: 5020/1",
                          "@PATH: 5020/1", ""}));
}

TEST_F(QuoteTest, SourceIsNotChanged) {
    const StringList body = Source.Body;
    const StringList kludges = Source.Kludges;
    Expand({"%QUOTE", "%MSGBODY"}, true, true);
    EXPECT_EQ(Source.Body, body);
    EXPECT_EQ(Source.Kludges, kludges);
}

TEST_F(QuoteTest, LongQuotedLinesWrapWithTheirPrefixAndKeepLongWordsWhole) {
    Source.Kludges.clear();
    Source.Tail.clear();
    const std::string text = "The quick brown fox jumps over the lazy dog near the riverbank, "
                             "then rests in the shade of an old oak tree.";
    // Fresh and deepened prefixes alternate, so no line can flow into the next one.
    Source.Body = {std::string(100, 'y'), "AB>> " + std::string(100, 'x'), text, "AB>> " + text};
    // The limit is 79 characters with the prefix counted: " IP> " plus the text up to "rests" is 5
    // + 74 = 79 and fits, while "AB>>> " would make it 6 + 74 = 80, so "rests" moves down. A word
    // of 100 characters stays whole beyond the limit.
    EXPECT_EQ(Expand({"%QUOTE"}),
              (StringList{
                  " IP> " + std::string(100, 'y'), "AB>>> " + std::string(100, 'x'),
                  " IP> The quick brown fox jumps over the lazy dog near the riverbank, then rests",
                  " IP> in the shade of an old oak tree.",
                  "AB>>> The quick brown fox jumps over the lazy dog near the riverbank, then",
                  "AB>>> rests in the shade of an old oak tree.", ""}));
}

struct ReflowCase {
    const char* Name;
    // Widest line allowed, prefix included: at 20, " A> one two three" takes 17 and " four" would
    // make 22. A word too long for the width is still written whole.
    size_t Width;
    StringList Quoted;
    StringList Expected;
};

// A paragraph typed as one long line: its remainder " A> fourteen fifteen" is not joined with " A>
// next" after wrapping. It must be defined above kReflowCases, which reads it during
// initialisation.
const std::string kSoftParagraph = "one two three four five six seven eight nine ten eleven twelve "
                                   "thirteen fourteen fifteen";

// Overflow goes to the front of the next line with the same prefix and can push words further
// down: dddd leaves the first line, which pushes gggg hhhh from the second to the third. An empty
// quoted line, another prefix or a neutralised origin, tearline or control line ends the
// paragraph.
const std::vector<ReflowCase> kReflowCases = {
    {"LinesThatFitStayAsTheyAre",
     20,
     {" A> short  ", " A> ", "", " A> tail"},
     {" A> short  ", " A> ", "", " A> tail"}},
    {"OverflowMovesToTheNextLine",
     20,
     {" A> one two three four", " A> five six"},
     {" A> one two three", " A> four five six"}},
    {"OverflowRunsDownTheParagraph",
     20,
     {" A> aaaa bbbb cccc dddd", " A> eeee ffff gggg hhhh", " A> iiii"},
     {" A> aaaa bbbb cccc", " A> dddd eeee ffff", " A> gggg hhhh iiii"}},
    {"EmptyQuotedLineEndsTheParagraph",
     20,
     {" A> one two three four", " A> ", " A> five"},
     {" A> one two three", " A> four", " A> ", " A> five"}},
    {"OtherPrefixEndsTheParagraph",
     20,
     {" A> one two three four", " A>> five"},
     {" A> one two three", " A> four", " A>> five"}},
    {"OriginLineEndsTheParagraph",
     20,
     {" A> one two three four", " A>  + Origin: x"},
     {" A> one two three", " A> four", " A>  + Origin: x"}},
    {"TearlineEndsTheParagraph",
     20,
     {" A> one two three four", " A> -+- x"},
     {" A> one two three", " A> four", " A> -+- x"}},
    {"ControlLineEndsTheParagraph",
     20,
     {" A> one two three four", " A> @MSGID: 1"},
     {" A> one two three", " A> four", " A> @MSGID: 1"}},
    {"UnwrappedParagraphKeepsItsOwnLines",
     30,
     {" A> " + kSoftParagraph, " A> next"},
     {" A> one two three four five", " A> six seven eight nine ten", " A> eleven twelve thirteen",
      " A> fourteen fifteen", " A> next"}},
    {"AddressesAndLongWordsAreNeverCut",
     15,
     {" A> see (2:5099/10.7) now", " A> x"},
     {" A> see", " A> (2:5099/10.7)", " A> now x"}},
    {"TrailingBlanksOfAnOldWrapMakeNoEmptyLine",
     17,
     {" A> one two three ", " A> four"},
     {" A> one two three", " A> four"}},
    {"IndentOfTheFirstLineStays",
     20,
     {" A>  + Origin: a b c d"},
     {" A>  + Origin: a b c", " A> d"}},
    {"PrefixWiderThanTheLineEnds",
     4,
     {">>>>>>>>", ">>>>>> x y"},
     {">>>>>>>>", ">>>>>> x", ">>>>>> y"}},
};

class ReflowTest : public ::testing::TestWithParam<ReflowCase> {};

TEST_P(ReflowTest, WrapsQuotedParagraphs) {
    const ReflowCase& c = GetParam();
    StringList dest = {"before"};
    ReflowQuote(dest, c.Quoted, c.Width);
    StringList expected = {"before"};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    EXPECT_EQ(dest, expected);
}

INSTANTIATE_TEST_SUITE_P(Template, ReflowTest, ::testing::ValuesIn(kReflowCases),
                         [](const ::testing::TestParamInfo<ReflowCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
