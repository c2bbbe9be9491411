#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConfigTestSupport.h"
#include "config/Options.h"
#include "model/Errors.h"

namespace {

const std::string kEmptyLayout(51, '\0');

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
    // The tag is the core's text (CP1251); the file holds it in UTF-8.
    SetAreaOption("\xCF\xD0\xC8\xC2\xC5\xD2", "Colour", "\xD0\xBA");
    SaveConfig();
    const std::string bytes = ReadBytes(home.File("runelit.cfg"));
    EXPECT_NE(bytes.find("\narea.\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.Colour="
                         "\xD0\xBA\n"),
              std::string::npos);

    Clean();
    LoadConfig();
    ASSERT_EQ(Areas.size(), 1u);
    EXPECT_TRUE(ReplaceLookalikes);
    EXPECT_EQ(GetOption("Future"), "some value = with blanks");
    EXPECT_EQ(GetAreaOption("SU.GENERAL", "Colour"), "red");
    EXPECT_EQ(GetAreaOption("\xCF\xD0\xC8\xC2\xC5\xD2", "Colour"), "\xD0\xBA");
    EXPECT_EQ(GetAreaOption("SU.GENERAL", "Other"), "");
    EXPECT_EQ(GetAreaOption("OTHER", "Colour"), "");
    EXPECT_EQ(EncodeMainConfig(), bytes);
    EXPECT_FALSE(std::filesystem::exists(home.File("runelit.cfg.damaged")));
}

TEST_F(Options, LinesOfANewerVersionAreWrittenBackUnchanged) {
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

TEST_F(Options, SectionReadingIsLenient) {
    struct Case {
        const char* What;
        std::string Lines;
        bool Lookalikes;
        std::string Rewritten;
    };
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
    ASSERT_EQ(withSection.compare(0, layout.size(), layout), 0);
    EXPECT_EQ(withSection.substr(layout.size()).rfind(kOptionsMarker, 0), 0u);
    Clean();
    EXPECT_NO_THROW(DecodeMainConfig(withSection));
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
        ReplaceLookalikes = !value;
        SetOptionFromText("FixLookalikes", text);
        EXPECT_EQ(ReplaceLookalikes, value);
    }
    SetOptionFromText("fixlookalikes", "yes");
    EXPECT_TRUE(ReplaceLookalikes);
    EXPECT_EQ(KnownOptionNames(), (StringList{"FixLookalikes", "WatchBases"}));
}

TEST_F(Options, SetOptionFromTextRejectsOtherTextsAndUnknownNames) {
    struct Case {
        const char* Name;
        const char* Text;
        const char* Quoted; ///< what the message must hold
    };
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
        EXPECT_TRUE(ReplaceLookalikes);
    }
    EXPECT_EQ(EncodeMainConfig(), kEmptyLayout + Section("FixLookalikes=yes\n"));
}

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
