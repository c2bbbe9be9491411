/*
 * Checks the text section of options that follows the binary layout of the main configuration, and
 * the reading and writing of origin files. Most tests set options through the setters or
 * DecodeMainConfig, then compare the exact bytes of EncodeMainConfig, which has no section at all
 * while every option is at its default. The options are global state, so Clean() runs between an
 * encode and the decode that must restore the values. Unknown options have to survive a load and a
 * save, while bad input to a setter must throw and change nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConfigTestSupport.h"
#include "config/Charsets.h"
#include "config/Options.h"
#include "model/Errors.h"

namespace {

// What EncodeMainConfig returns for a clean configuration. The tests append a section to it to
// build a file, so it must change together with the encoded layout.
const std::string kEmptyLayout(51, '\0');

// Builds the expected or input section: the marker comes first, then the lines, each of which the
// caller ends itself.
std::string Section(const std::string& lines) {
    return std::string(kOptionsMarker) + lines;
}

} // namespace

using Options = ConfigTest;

TEST_F(Options, NoOptionsWriteNoSection) {
    EXPECT_FALSE(ReplaceLookalikes);
    EXPECT_EQ(GetOption("FixLookalikes"), "no");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
    // Setting an option back to its default removes the section again.
    SetOption("FixLookalikes", "yes");
    // An empty value removes an area option, just as the default value "no" does for
    // FixLookalikes; both must be gone before the section disappears.
    SetAreaOption("SU.GENERAL", "Colour", "red");
    SetOption("FixLookalikes", "no");
    SetAreaOption("SU.GENERAL", "Colour", "");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
}

TEST_F(Options, ReplaceLookalikesIsStoredAsFixLookalikesAfterTheLayout) {
    ReplaceLookalikes = true;
    EXPECT_EQ(GetOption("FixLookalikes"), "yes");
    const std::string bytes = EncodeMainConfig();
    EXPECT_EQ(bytes, kEmptyLayout + Section("FixLookalikes=yes\n"));
    // Drops the value set above, so that only the decoded bytes can make the last check pass.
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_TRUE(ReplaceLookalikes);
}

TEST_F(Options, GlobalAndAreaOptionsSurviveASaveAndALoad) {
    TempDir home;
    SetRunelHome(home.Str());
    AddArea("SU.GENERAL");
    ReplaceLookalikes = true;
    SetOption("Future", "some value = with blanks");
    SetAreaOption("SU.GENERAL", "Colour", "red");
    // The tag is the core's text (UTF-8), as the file holds it.
    SetAreaOption("ПРИВЕТ", "Colour", "\xD0\xBA");
    SaveConfig();
    const std::string bytes = ReadBytes(home.File("runelit.cfg"));
    // The leading line end in the searched text proves that the key starts a line of its own. The
    // bytes after "area." are the tag in UTF-8, and no conversion to the program's charset takes
    // place.
    EXPECT_NE(bytes.find("\narea.\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.Colour="
                         "\xD0\xBA\n"),
              std::string::npos);

    Clean();
    LoadConfig();
    // Only the area that was added comes back: an option stored under another tag does not create
    // an area for it.
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_TRUE(ReplaceLookalikes);
    EXPECT_EQ(GetOption("Future"), "some value = with blanks");
    EXPECT_EQ(GetAreaOption("SU.GENERAL", "Colour"), "red");
    EXPECT_EQ(GetAreaOption("ПРИВЕТ", "Colour"), "\xD0\xBA");
    EXPECT_EQ(GetAreaOption("SU.GENERAL", "Other"), "");
    EXPECT_EQ(GetAreaOption("OTHER", "Colour"), "");
    // Encoding the loaded state gives the saved bytes again, so neither the order nor the text of
    // the options changes on the way.
    EXPECT_EQ(EncodeMainConfig(), bytes);
    EXPECT_FALSE(std::filesystem::exists(home.File("runelit.cfg.damaged")));
}

TEST_F(Options, LinesOfANewerVersionAreWrittenBackUnchanged) {
    // These lines must come back byte for byte and in this order, with an empty value and with
    // further "=" signs inside a value. FixLookalikes is a known option, so its "on" is rewritten
    // as "yes".
    const std::string newer = "Future=1\n"
                              "area.SU.GENERAL.Colour=red\n"
                              "Empty=\n"
                              "profile.3.Font=Terminus 12\n"
                              "area.A=B.C=d=e\n";
    DecodeMainConfig(kEmptyLayout + Section("FixLookalikes=on\n" + newer));
    EXPECT_TRUE(ReplaceLookalikes);
    EXPECT_EQ(GetOption("Future"), "1");
    EXPECT_EQ(GetAreaOption("SU.GENERAL", "Colour"), "red");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout + Section("FixLookalikes=yes\n" + newer));
}

// Reading a section never throws. What cannot be used is dropped or replaced by the default, and
// the Rewritten column shows what the next save makes of it.
TEST_F(Options, SectionReadingIsLenient) {
    struct Case {
        const char* What;
        std::string Lines;
        bool Lookalikes;
        std::string Rewritten;
    };
    // As soon as any option is stored, FixLookalikes is written too, even as "no". For a repeated
    // key the last value wins at the place of the first: A=1, B=2, A=3 becomes A=3, B=2.
    const Case cases[] = {
        {"CR LF line ends, no final line end", "FixLookalikes=yes\r\nA=1\r\nB=2", true,
         "FixLookalikes=yes\nA=1\nB=2\n"},
        {"comments, empty lines and lines without =", "# note\n\nnonsense\n=x\nA=1\n", false,
         "FixLookalikes=no\nA=1\n"},
        {"a value this version cannot read", "FixLookalikes=maybe\nA=1\n", false,
         "FixLookalikes=no\nA=1\n"},
        {"a key twice", "A=1\nB=2\nA=3\n", false, "FixLookalikes=no\nA=3\nB=2\n"},
        {"control and non-UTF-8 bytes", "A=\x1b[31m\xff\n", false,
         "FixLookalikes=no\nA=\x1b[31m\xff\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Clean();
        EXPECT_NO_THROW(DecodeMainConfig(kEmptyLayout + Section(c.Lines)));
        EXPECT_EQ(ReplaceLookalikes, c.Lookalikes);
        EXPECT_EQ(EncodeMainConfig(), kEmptyLayout + Section(c.Rewritten));
    }
}

TEST_F(Options, BytesAfterTheLayoutWithoutTheMarkerAreIgnoredAsBefore) {
    // The tails include an option line without a marker, the first five characters of the marker
    // and a single zero byte. None of them may be taken for a section or be written back.
    for (const std::string& tail :
         {std::string("junk"), std::string("FixLookalikes=yes\n"),
          std::string(kOptionsMarker).substr(0, 5), std::string(1, '\0')}) {
        Clean();
        EXPECT_NO_THROW(DecodeMainConfig(kEmptyLayout + tail));
        EXPECT_FALSE(ReplaceLookalikes);
        EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
    }
}

TEST_F(Options, TheLayoutReaderStopsBeforeTheSection) {
    // The reader of the layout alone (an older version) takes the file with a section as the
    // file without it: the section is past the last item it reads.
    AddArea("A");
    AddUser("U", 1);
    const std::string layout = EncodeMainConfig();
    SetAreaOption("A", "Colour", "red");
    ReplaceLookalikes = true;
    const std::string withSection = EncodeMainConfig();
    // The options add bytes only behind the layout; its own bytes stay identical.
    ASSERT_EQ(withSection.compare(0, layout.size(), layout), 0);
    // Searching backwards from position 0 can match only there, so this asks whether the rest
    // begins with the marker.
    EXPECT_EQ(withSection.substr(layout.size()).rfind(kOptionsMarker, 0), 0u);
    Clean();
    EXPECT_NO_THROW(DecodeMainConfig(withSection));
    // With the options dropped, what remains must be the areas and users read from the layout,
    // encoded as before.
    ClearOptions();
    EXPECT_EQ(EncodeMainConfig(), layout);
}

TEST_F(Options, ResetConfigClearsTheOptions) {
    ReplaceLookalikes = true;
    SetOption("Future", "1");
    SetAreaOption("A", "Colour", "red");
    ResetConfig();
    EXPECT_FALSE(ReplaceLookalikes);
    EXPECT_EQ(GetOption("Future"), "");
    EXPECT_EQ(GetAreaOption("A", "Colour"), "");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
}

TEST_F(Options, SetOptionFromTextAcceptsTheYesNoWords) {
    const std::pair<const char*, bool> cases[] = {
        {"yes", true},    {"no", false}, {"on", true}, {"off", false}, {"true", true},
        {"false", false}, {"1", true},   {"0", false}, {"YES", true},  {"Off", false},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        // Starts from the opposite value, so a word that is accepted but has no effect fails the
        // check.
        ReplaceLookalikes = !value;
        SetOptionFromText("FixLookalikes", text);
        EXPECT_EQ(ReplaceLookalikes, value);
    }
    SetOptionFromText("fixlookalikes", "yes");
    EXPECT_TRUE(ReplaceLookalikes);
    // The order counts too, so a new known option has to be added here at its place in the list.
    EXPECT_EQ(KnownOptionNames(),
              (StringList{"FixLookalikes", "Charset", "ReplyInOriginalCharset", "WatchBases"}));
}

TEST_F(Options, SetOptionFromTextRejectsOtherTextsAndUnknownNames) {
    struct Case {
        const char* Name;
        const char* Text;
        const char* Quoted; ///< what the message must hold
    };
    // The message has to quote the rejected text, or name the option when the text is empty.
    // Control bytes appear in it as visible escapes: byte 0x1b becomes the four characters \x1b.
    // The trailing blank in "yes " shows that the text is not trimmed.
    const Case cases[] = {
        {"FixLookalikes", "maybe", "\"maybe\""},
        {"FixLookalikes", "", "FixLookalikes"},
        {"FixLookalikes", "yes ", "\"yes \""},
        {"FixLookalikes", "y\x1b[2J", "\"y\\x1b[2J\""},
        {"Fix", "yes", "unknown option \"Fix\""},
        {"Future\x1b]0;x\x07", "yes", "\"Future\\x1b]0;x\\x07\""},
    };
    ReplaceLookalikes = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            SetOptionFromText(c.Name, c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Quoted), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\x1b'), std::string::npos);
        }
        // A rejected text leaves the value set before the loop.
        EXPECT_TRUE(ReplaceLookalikes);
    }
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout + Section("FixLookalikes=yes\n"));
}

// A stored line has the form name=value or area.tag.name=value. A dot in a name, "=" in a name or
// tag, a line end anywhere or an empty name or tag would read back as something else, so the
// setters throw before storing anything.
TEST_F(Options, SettersRejectWhatCannotBeWrittenAsOneLine) {
    EXPECT_THROW(SetOption("", "1"), EConvertError);
    EXPECT_THROW(SetOption("a.b", "1"), EConvertError);
    EXPECT_THROW(SetOption("a=b", "1"), EConvertError);
    EXPECT_THROW(SetOption("A", "1\n2"), EConvertError);
    EXPECT_THROW(SetOption("FixLookalikes", "perhaps"), EConvertError);
    EXPECT_THROW(SetAreaOption("", "A", "1"), EConvertError);
    EXPECT_THROW(SetAreaOption("X=Y", "A", "1"), EConvertError);
    EXPECT_THROW(SetAreaOption("X\nY", "A", "1"), EConvertError);
    EXPECT_THROW(SetAreaOption("X", "A.B", "1"), EConvertError);
    EXPECT_THROW(SetAreaOption("X", "A", "1\r"), EConvertError);
    EXPECT_FALSE(ReplaceLookalikes);
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
    // A tag may hold dots: the name is what follows the last one.
    SetAreaOption("R50.SYSOP", "A", "1");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout + Section("FixLookalikes=no\narea.R50.SYSOP.A=1\n"));
}

TEST_F(Options, CharsetIsAKnownOptionTakingTheNamesRunelConverts) {
    EXPECT_EQ(GetOption("Charset"), "CP866");
    EXPECT_EQ(ProgramCharset(), "CP866");
    // Aliases and other letter cases are stored under one canonical name, and a number after the
    // name, as in "CP1251 2", is dropped.
    const std::pair<const char*, const char*> accepted[] = {
        {"koi8-r", "KOI8-R"},
        {"ISO-8859-1", "LATIN-1"},
        {"utf8", "UTF-8"},
        {"CP1251 2", "CP1251"},
    };
    for (const auto& [typed, canonical] : accepted) {
        SCOPED_TRACE(typed);
        SetOptionFromText("charset", typed);
        EXPECT_EQ(GetOption("Charset"), canonical);
        EXPECT_EQ(ProgramCharset(), canonical);
        EXPECT_EQ(EncodeMainConfig(),
                  kEmptyLayout +
                      Section("FixLookalikes=no\nCharset=" + std::string(canonical) + "\n"));
    }
    // The last accepted value was CP1251, and each of these attempts must leave it in place.
    for (const char* bad : {"KLINGON", "", "LATIN-99"}) {
        SCOPED_TRACE(bad);
        try {
            SetOptionFromText("Charset", bad);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(bad[0] ? "\"" + std::string(bad) + "\""
                                                        : std::string("a value is needed")),
                      std::string::npos)
                << e.what();
        }
        // The empty text is left out here because SetOption takes it as a return to the default,
        // while SetOptionFromText rejects it.
        if (bad[0]) {
            EXPECT_THROW(SetOption("Charset", bad), EConvertError);
            EXPECT_THROW(SetProgramCharset(bad), EConvertError);
        }
        EXPECT_EQ(GetOption("Charset"), "CP1251");
    }
    // An empty value, and CP866 itself, are the default: no line is written.
    SetOption("Charset", "");
    EXPECT_EQ(GetOption("Charset"), "CP866");
    SetProgramCharset("cp866");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
}

// An unknown charset name is kept for the next save although the program works with CP866
// meanwhile. A known alias is rewritten instead: koi8r becomes KOI8-R.
TEST_F(Options, ACharsetOfANewerVersionIsKeptAndCp866Used) {
    DecodeMainConfig(kEmptyLayout + Section("Charset=EBCDIC-FUTURE\n"));
    EXPECT_EQ(GetOption("Charset"), "EBCDIC-FUTURE");
    EXPECT_EQ(ProgramCharset(), "CP866");
    EXPECT_EQ(EncodeMainConfig(),
              kEmptyLayout + Section("FixLookalikes=no\nCharset=EBCDIC-FUTURE\n"));
    Clean();
    DecodeMainConfig(kEmptyLayout + Section("Charset=koi8r\n"));
    EXPECT_EQ(ProgramCharset(), "KOI8-R");
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout + Section("FixLookalikes=no\nCharset=KOI8-R\n"));
}

TEST_F(Options, ReplyInOriginalCharsetIsAYesNoOptionOnByDefault) {
    EXPECT_TRUE(ReplyInOriginalCharset());
    EXPECT_EQ(GetOption("ReplyInOriginalCharset"), "yes");
    SetOptionFromText("replyinoriginalcharset", "off");
    EXPECT_FALSE(ReplyInOriginalCharset());
    EXPECT_EQ(GetOption("ReplyInOriginalCharset"), "no");
    const std::string bytes = EncodeMainConfig();
    // This option is on by default, so here "no" is the value that needs a line.
    EXPECT_EQ(bytes, kEmptyLayout + Section("FixLookalikes=no\nReplyInOriginalCharset=no\n"));
    EXPECT_THROW(SetOptionFromText("ReplyInOriginalCharset", "maybe"), EConvertError);
    EXPECT_FALSE(ReplyInOriginalCharset());
    Clean();
    DecodeMainConfig(bytes);
    EXPECT_FALSE(ReplyInOriginalCharset());
    // Returning to the default removes the last stored option, and with it the whole section.
    SetReplyInOriginalCharset(true);
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout);
    // A value this version cannot read is the default.
    DecodeMainConfig(kEmptyLayout + Section("ReplyInOriginalCharset=perhaps\n"));
    EXPECT_TRUE(ReplyInOriginalCharset());
    ResetConfig();
    EXPECT_TRUE(ReplyInOriginalCharset());
}

TEST(OriginFiles, ReadAsUtf8WhenValidElseCp866AndWrittenSoThatTheyReadBack) {
    // The first entry starts with byte 0x8F, which cannot begin a UTF-8 character, so the whole
    // file is read as CP866. CR LF and LF both end a line, an empty line in between is kept, and a
    // final line end adds no empty line.
    const std::pair<std::string, StringList> reads[] = {
        {"\x8F\xE0\xA8\xA2\xA5\xE2\r\nPlain\r\n", {"Привет", "Plain"}}, // CP866
        {"Jürgen\nПривет", {"Jürgen", "Привет"}},                       // UTF-8
        {"One\r\n\r\nThree\r\n", {"One", "", "Three"}},
        {"", {}},
    };
    for (const auto& [bytes, lines] : reads)
        EXPECT_EQ(DecodeOriginFile(bytes), lines) << bytes;
    // CP866 while it holds every character, as the files were; UTF-8 otherwise.
    EXPECT_EQ(EncodeOriginFile({"Привет", "Plain"}), "\x8F\xE0\xA8\xA2\xA5\xE2\r\nPlain\r\n");
    // CP866 has no "ü", so the whole file becomes UTF-8, including the line that CP866 could hold.
    EXPECT_EQ(EncodeOriginFile({"Jürgen", "Привет"}), "Jürgen\r\nПривет\r\n");
    for (const StringList& lines :
         {StringList{"Привет", "Plain"}, StringList{"Jürgen", "Привет"}, StringList{"日本"}})
        EXPECT_EQ(DecodeOriginFile(EncodeOriginFile(lines)), lines);
}
