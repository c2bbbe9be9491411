// A message built the way the composer builds it (new message, template, first activation,
// StoreFields, Save) is stored in each base kind and read back from a fresh base object.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "config/AreaBase.h"
#include "bases/FidoBase.h"
#include "bases/SquishCreate.h"
#include "bases/SquishBase.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "config/Charsets.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "model/Utf8.h"

namespace fs = std::filesystem;

namespace {

std::string K(const std::string& s) {
    return "\x01" + s;
}

class SendToBaseTest : public ::testing::TestWithParam<uint8_t> {
protected:
    SendToBaseTest() {
        Dir = fs::temp_directory_path() /
              ("runel-send-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Dir);
        SavedEchoLog = EchoLog;
        SavedNetmailFlag = NetmailFlag;
        EchoLog.clear();
        NetmailFlag.clear();

        User.UserName = "Sergey Ivanov";
        User.NewTemplate = &Tpl;
        // "Privet, Nastya": its En and Er are CP866 0x8D and 0xE0.
        Tpl.Lines = {"Hello, %TO!", "Привет, Настя"};
    }
    ~SendToBaseTest() override {
        EchoLog = SavedEchoLog;
        NetmailFlag = SavedNetmailFlag;
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    /// An echomail area of the parameter's base kind, with an origin line.
    void SetUpArea(Area& area) {
        area.Name = "Test area";
        area.Tag = "TEST.AREA";
        area.AreaType = kAreaEchomail;
        area.BaseType = GetParam();
        area.AreaFlags = kFlagUseTemplate | kFlagAddOrigin;
        area.Origin = "Test station";
        area.Aka = &Aka;
        if (area.BaseType == kBaseFido) {
            area.Path = Dir.string() + "/";
            area.Base = std::make_unique<FidoBase>(&area);
        } else {
            area.Path = (Dir / "test.sqd").string();
            if (!fs::exists(area.Path))
                CreateSquishBase(area.Path);
            area.Base = std::make_unique<SquishBase>(&area);
        }
    }

    fs::path Dir;
    std::string SavedEchoLog, SavedNetmailFlag;
    FtnAddr Aka = MakeAddr(2, 5020, 100, 5);
    Template Tpl;
    Profile User;
};

TEST_P(SendToBaseTest, StoredMessageReadsBackWithKludgesTearlineAndOrigin) {
    Area area;
    SetUpArea(area);

    // The New command, then the composer's first activation and Send.
    PreparedMessage prepared = PrepareNewMessage(area, &User);
    Message& msg = *prepared.Message;
    msg.DateWritten = EncodeDateTime(2001, 9, 9, 1, 46, 40);
    InitComposerMessage(msg, &User);
    StringList lines = msg.Body;
    AppendTearAndOrigin(lines, area, msg.FromAddr, Origins);

    ComposerFields fields;
    fields.FromName = msg.FromName;
    fields.FromAddr = AddrToStr(msg.FromAddr);
    fields.ToName = msg.ToName;
    fields.Subject = "Тест"; // "Test"
    fields.Lines = lines;
    const DateTime sent = EncodeDateTime(2024, 3, 5, 12, 0, 0);
    StoreFields(msg, fields, true, sent);
    const std::string msgid = msg.GetKludge("MSGID:");
    SaveNewMessage(std::move(prepared.Message));

    Area reread;
    SetUpArea(reread);
    MessageBase* base = GetBase(reread);
    base->Rescan();
    ASSERT_EQ(base->Count(), 1);
    Message* stored = base->GetMessage(0);
    stored->Load(2);
    ASSERT_EQ(stored->LoadLevel, 2);

    EXPECT_EQ(stored->FromName, "Sergey Ivanov");
    EXPECT_EQ(stored->ToName, "All");
    EXPECT_EQ(stored->Subject, "Тест");
    // Echomail: no routing lines, and no REPLY in a new message.
    ASSERT_EQ(msgid.size(), 21u) << msgid;
    EXPECT_EQ(msgid.substr(0, 13), "2:5020/100.5 ");
    EXPECT_EQ(stored->Kludges, (StringList{K("MSGID: " + msgid), K("CHRS: CP866 2"),
                                           K("TZUTC: " + TzUtcText(UtcOffsetMinutes(sent))),
                                           K("PID: Runel v0.15b/Linux")}));
    // Written here into an echomail area: stored local and unsent, for the tosser to export.
    EXPECT_EQ(stored->Attr & (kAttrLocal | kAttrSent), kAttrLocal);
    // The letters stay as typed: the look-alike option is off.
    StringList body = {"Hello, All!", "Привет, Настя", "",
                       "--- Runel v0.15b/Linux", " * Origin: Test station (2:5020/100.5)"};
    // A *.MSG text ends with CR and NUL, which its reader gives back as one more empty line.
    if (GetParam() == kBaseFido)
        body.push_back("");
    EXPECT_EQ(stored->Body, body);
    EXPECT_TRUE(stored->Tail.empty());
    EXPECT_EQ(AddrToStr(stored->FromAddr), "2:5020/100.5");
}

TEST_P(SendToBaseTest, HeaderFieldsKeepTheirLettersWhateverTheLookalikeOption) {
    // CP1251 "Nash razgovor" and "Nina": En and Er, which the option replaces in the text.
    const std::string subject = "Наш разговор";
    const std::string name = "Нина";
    const bool saved = ReplaceLookalikes;
    ReplaceLookalikes = true;
    {
        Area area;
        SetUpArea(area);
        PreparedMessage prepared = PrepareNewMessage(area, &User);
        ComposerFields fields{name, "2:5020/100.5", name, "", subject, {"р"}};
        StoreFields(*prepared.Message, fields, true);
        SaveNewMessage(std::move(prepared.Message));
    }
    ReplaceLookalikes = saved;

    Area reread;
    SetUpArea(reread);
    MessageBase* base = GetBase(reread);
    base->Rescan();
    ASSERT_EQ(base->Count(), 1);
    Message* stored = base->GetMessage(0);
    stored->Load(2);
    EXPECT_EQ(stored->Subject, subject);
    EXPECT_EQ(stored->FromName, name);
    EXPECT_EQ(stored->ToName, name);
    ASSERT_FALSE(stored->Body.empty());
    EXPECT_EQ(stored->Body[0], "p"); // the text does get the look-alike
}

TEST_P(SendToBaseTest, ReplyIsWrittenInTheCharsetOfTheMessageItAnswersWhenTheOptionIsOn) {
    Area area;
    SetUpArea(area);
    ASSERT_EQ(AreaCharset(area), "CP866");
    // A LATIN-1 message in a CP866 area.
    {
        std::unique_ptr<Message> original = area.Base->NewMessage();
        original->Charset = "LATIN-1";
        original->SetFromName("Jürgen Größe");
        original->SetToName("All");
        original->SetSubject("Grüße");
        original->FromAddr = MakeAddr(2, 5020, 7, 0);
        original->ToAddr = original->FromAddr;
        original->Kludges = {K("MSGID: 2:5020/7 00000001"), K("CHRS: LATIN-1 2")};
        original->Body = {"Schöne Grüße"};
        SaveNewMessage(std::move(original));
    }
    const bool saved = ReplyInOriginalCharset();
    for (const bool inOriginal : {true, false}) {
        SCOPED_TRACE(inOriginal);
        SetReplyInOriginalCharset(inOriginal);
        area.Base->Rescan();
        Message* source = nullptr;
        for (int i = 0; i < area.Base->Count(); ++i) {
            area.Base->GetMessage(i)->Load(2);
            if (area.Base->GetMessage(i)->Subject == "Grüße")
                source = area.Base->GetMessage(i);
        }
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->Charset, "LATIN-1");
        ASSERT_EQ(source->FromName, "Jürgen Größe");

        PreparedMessage reply =
            PrepareReply(ReplyKind::ToSender, *source, area, &User, false, [](int) { return 0; });
        const std::string expected = inOriginal ? "LATIN-1" : "CP866";
        EXPECT_EQ(reply.Message->WriteCharset(), expected);
        ComposerFields fields{"Sergey Ivanov", "2:5020/100.5", reply.Message->ToName, "",
                              inOriginal ? "Re: Grüße" : "Re: Gruesse", {"Danke, Jürgen"}};
        // CP866 has no ü, ö or ß: the composer counts them (three in the name, one in the text).
        EXPECT_EQ(UnencodableCharacters(fields, reply.Message->WriteCharset()),
                  inOriginal ? 0u : 4u);
        StoreFields(*reply.Message, fields, true);
        // The base adopts the object it lists; one it does not list stays the caller's.
        SaveNewMessage(std::move(reply.Message));

        auto fresh = GetParam() == kBaseFido ? std::unique_ptr<MessageBase>(new FidoBase(&area))
                                             : std::unique_ptr<MessageBase>(new SquishBase(&area));
        fresh->DefaultCharset = "CP866";
        fresh->Rescan();
        Message* stored = nullptr;
        for (int i = 0; i < fresh->Count(); ++i) {
            fresh->GetMessage(i)->Load(2);
            if (fresh->GetMessage(i)->Subject.rfind("Re: ", 0) == 0 &&
                fresh->GetMessage(i)->Charset == expected)
                stored = fresh->GetMessage(i);
        }
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetKludge("CHRS:"), inOriginal ? "LATIN-1 2" : "CP866 2");
        EXPECT_EQ(stored->ToName, inOriginal ? "Jürgen Größe" : "Jurgen Grosse");
        EXPECT_EQ(stored->Body.at(0), inOriginal ? "Danke, Jürgen" : "Danke, Jurgen");
        EXPECT_EQ(stored->GetKludge("REPLY:"), "2:5020/7 00000001");
    }
    SetReplyInOriginalCharset(saved);
}

INSTANTIATE_TEST_SUITE_P(Compose, SendToBaseTest, ::testing::Values(kBaseFido, kBaseSquish),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return std::string(info.param == kBaseFido ? "Fido" : "Squish");
                         });

} // namespace
