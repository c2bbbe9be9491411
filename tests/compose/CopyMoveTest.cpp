// Copy and Move between real bases in a temporary directory, read back through fresh base
// objects.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "config/AreaBase.h"
#include "bases/FidoBase.h"
#include "bases/SquishCreate.h"
#include "bases/SquishBase.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "config/Config.h"
#include "model/DateTime.h"
#include "model/FtnAddr.h"
#include "model/FtnDates.h"
#include "model/MessageBase.h"

namespace fs = std::filesystem;

namespace {

/// What must survive a copy: the header and the three line lists. The Body is taken without
/// its trailing empty lines, which the *.MSG reader adds and every writer drops.
std::string Content(const Message& m) {
    // Works on a copy, so the message passed in keeps its Body. Only empty lines at the end are
    // dropped: {"Hello,", "", "text", ""} becomes three lines, with the gap in the middle kept.
    StringList body = m.Body;
    while (!body.empty() && body.back().empty())
        body.pop_back();
    // Header fields go into one string, so a single comparison covers them all and a failure
    // prints both messages whole. The dates are compared as Unix times.
    std::string s = m.FromName + "|" + m.ToName + "|" + m.Subject + "|" + AddrToStr(m.FromAddr) +
                    "|" + AddrToStr(m.ToAddr) + "|" + std::to_string(m.Attr) + "|" +
                    std::to_string(DateTimeToUnix(m.DateWritten)) + "|" +
                    std::to_string(DateTimeToUnix(m.DateArrived));
    // The cast is needed because the elements of a braced list in a range-for must share one type,
    // and &body alone would be a pointer to non-const.
    for (const StringList* list : {&m.Kludges, static_cast<const StringList*>(&body), &m.Tail}) {
        // Each list gets its own "#" mark, even when it is empty. A line that slipped from Body
        // into Tail would therefore change the result, although the lines themselves are the same.
        s += "\n#";
        for (const std::string& line : *list)
            s += "\n" + line;
    }
    return s;
}

// One row of the parameter table. From and To hold base types such as kBaseFido, and Move chooses
// between MoveMessageTo and CopyMessageTo.
struct CopyCase {
    uint8_t From;
    uint8_t To;
    bool Move;
    bool SameArea; ///< the target is the source's own area (To is then ignored)
};

// GoogleTest needs a unique name of letters, digits and underscores for each row. {kBaseFido,
// kBaseSquish, false, false} gives "CopyFidoToSquish", and {kBaseSquish, 0, true, true} gives
// "MoveSquishToItself".
std::string CaseName(const ::testing::TestParamInfo<CopyCase>& info) {
    const auto kind = [](uint8_t t) { return std::string(t == kBaseFido ? "Fido" : "Squish"); };
    const CopyCase& c = info.param;
    return std::string(c.Move ? "Move" : "Copy") + kind(c.From) +
           (c.SameArea ? std::string("ToItself") : "To" + kind(c.To));
}

// GoogleTest builds a new fixture for each test, so each one starts with its own directory and
// with EchoLog and NetmailFlag empty.
class CopyMoveTest : public ::testing::TestWithParam<CopyCase> {
protected:
    CopyMoveTest() {
        // The clock's tick count keeps the directories of successive tests apart.
        Dir = fs::temp_directory_path() /
              ("runel-copymove-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Dir);
        // Both globals must be saved before they are cleared, because the destructor puts these
        // values back for the tests that follow.
        SavedEchoLog = EchoLog;
        SavedNetmailFlag = NetmailFlag;
        EchoLog.clear();
        NetmailFlag.clear();
    }
    ~CopyMoveTest() override {
        EchoLog = SavedEchoLog;
        NetmailFlag = SavedNetmailFlag;
        // The overload with an error_code reports failure without throwing. An exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    /// A netmail area named `name` of base kind `type` under Dir; the base files are created
    /// on the first call for that name.
    void SetUpArea(Area& area, const std::string& name, uint8_t type) {
        area.Name = name;
        area.Tag = name;
        area.AreaType = kAreaNetmail;
        area.BaseType = type;
        // The two kinds need different paths: a directory with a closing slash for Fido, a single
        // .sqd file for Squish.
        if (type == kBaseFido) {
            fs::create_directories(Dir / name);
            area.Path = (Dir / name).string() + "/";
        } else {
            area.Path = (Dir / (name + ".sqd")).string();
            // Stored() comes through here again for a name already in use, so an existing base
            // must be kept with its messages.
            if (!fs::exists(area.Path))
                CreateSquishBase(area.Path);
        }
        // Comes last, since the type and the path have to be set by then. Callers use
        // GetBase(area) straight afterwards.
        CreateBase(area);
    }

    /// Stores one message, with kludges, text and a tail, in the area.
    void StoreSample(Area& area) {
        // The area's own base makes the object, so it suits that base's kind. Ownership passes to
        // SaveNewMessage at the end, and msg must not be used after that.
        std::unique_ptr<Message> msg = GetBase(area)->NewMessage();
        msg->FromName = "Sergey Ivanov";
        msg->ToName = "Ivan Petrov";
        msg->Subject = "Moved \xD2\xE5\xF1\xF2";
        msg->FromAddr = MakeAddr(2, 5020, 100, 5);
        msg->ToAddr = MakeAddr(2, 5030, 7, 0);
        msg->Attr = kAttrPrivate | kAttrLocal;
        msg->DateWritten = EncodeDateTime(2024, 3, 5, 7, 4, 8);
        msg->DateArrived = EncodeDateTime(2024, 3, 6, 9, 10, 12);
        AddSendKludges(*msg, EncodeDateTime(2024, 3, 5, 7, 4, 8));
        msg->Body = {"Hello,", "", "--- Runel v0.15b/Win33"};
        msg->Tail = {"\x01PATH: 5020/100"};
        SaveNewMessage(std::move(msg));
    }

    /// The messages of a fresh base object over the area's files, each loaded whole.
    std::vector<std::string> Stored(const std::string& name, uint8_t type) {
        // A new Area with a new base has nothing in memory from the object that wrote the
        // messages, so what is returned comes from the files.
        Area area;
        SetUpArea(area, name, type);
        MessageBase* base = GetBase(area);
        base->Rescan();
        std::vector<std::string> result;
        for (int i = 0; i < base->Count(); ++i) {
            Message* m = base->GetMessage(i);
            m->Load(2);
            // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
            // that returns void.
            EXPECT_EQ(m->LoadLevel, 2);
            result.push_back(Content(*m));
        }
        return result;
    }

    fs::path Dir;
    std::string SavedEchoLog, SavedNetmailFlag;
};

// The sample is stored and read back first, and that reading is the reference. Whatever the source
// format itself changes on saving is thus not blamed on the copy. A second Area then does the copy
// or move, and fresh objects read the result.
TEST_P(CopyMoveTest, TargetGetsTheMessageAndMoveRemovesTheSource) {
    const CopyCase& c = GetParam();
    // Within one area the target takes the source's type and name, so the final check reads "src"
    // again.
    const uint8_t toType = c.SameArea ? c.From : c.To;
    const std::string toName = c.SameArea ? "src" : "dst";

    Area writer;
    SetUpArea(writer, "src", c.From);
    StoreSample(writer);
    const std::vector<std::string> original = Stored("src", c.From);
    ASSERT_EQ(original.size(), 1u);

    Area from;
    SetUpArea(from, "src", c.From);
    OpenArea(from);
    ASSERT_EQ(GetBase(from)->Count(), 1);
    Message* source = GetBase(from)->GetMessage(0);
    source->Load(2);
    {
        // dst ends with this block, so its base object is gone before Stored() reads the target
        // files.
        Area dst;
        // For the same area this is a reference to the open area itself, not a second Area over
        // the same files. dst then stays without a base.
        Area& target = c.SameArea ? from : dst;
        if (!c.SameArea)
            SetUpArea(dst, toName, toType);
        if (c.Move) {
            // The open base must not keep the freed object (it would be freed twice).
            MoveMessageTo(source, target);
            // Checked for a different target only, because in the same area the stored copy would
            // count as well.
            if (!c.SameArea) {
                EXPECT_EQ(GetBase(from)->Count(), 0);
            }
        } else {
            CopyMessageTo(*source, target);
            // Copying must leave the loaded source object as it was, line lists included.
            EXPECT_EQ(Content(*source), original[0]);
        }
    }
    // The source is closed before fresh objects look at its files.
    CloseArea(from);

    const std::vector<std::string> target = Stored(toName, toType);
    // Starting from one message, a copy leaves two equal ones and a move leaves one.
    if (c.SameArea) {
        // A move into its own area stores the copy and deletes the old one.
        EXPECT_EQ(target, std::vector<std::string>(c.Move ? 1 : 2, original[0]));
    } else {
        EXPECT_EQ(target, std::vector<std::string>{original[0]});
        // A move must empty the source, while a copy must leave its one message there.
        EXPECT_EQ(Stored("src", c.From).size(), c.Move ? 0u : 1u);
    }
}

// Moves cover all four pairings of the two kinds, and copies the two that change the format. In
// the last three rows To is 0, because it is not read when SameArea is set.
INSTANTIATE_TEST_SUITE_P(Compose, CopyMoveTest,
                         ::testing::Values(CopyCase{kBaseFido, kBaseSquish, false, false},
                                           CopyCase{kBaseSquish, kBaseFido, false, false},
                                           CopyCase{kBaseFido, kBaseFido, true, false},
                                           CopyCase{kBaseFido, kBaseSquish, true, false},
                                           CopyCase{kBaseSquish, kBaseFido, true, false},
                                           CopyCase{kBaseSquish, kBaseSquish, true, false},
                                           CopyCase{kBaseFido, 0, false, true},
                                           CopyCase{kBaseFido, 0, true, true},
                                           CopyCase{kBaseSquish, 0, true, true}),
                         CaseName);

// Borrows the directory and helpers without being run per CopyCase. No parameter exists here, so
// these tests must not call GetParam().
class CopyMoveErrorTest : public CopyMoveTest {};

TEST_F(CopyMoveErrorTest, AreaWithoutBaseOrSourceWithoutBaseStoresNothing) {
    Area target;
    SetUpArea(target, "dst", kBaseSquish);
    // Never goes through SetUpArea, so CreateBase has not run for it.
    Area unknown;
    unknown.Name = "odd";
    unknown.BaseType = 7;

    std::unique_ptr<Message> loose = GetBase(target)->NewMessage();
    loose->Body = {"text"};
    EXPECT_THROW(CopyMessageTo(*loose, unknown), std::invalid_argument);
    EXPECT_THROW(MoveMessageTo(nullptr, target), std::invalid_argument);
    // Cleared only now, so that the first check fails because of its target and this last one
    // because of its source.
    loose->Base = nullptr;
    // loose still owns the message. The exception has to come before the message is freed, or the
    // unique_ptr would free it a second time.
    EXPECT_THROW(MoveMessageTo(loose.get(), target), std::invalid_argument);
    EXPECT_TRUE(Stored("dst", kBaseSquish).empty());
}

class CopyMoveAttrTest : public CopyMoveTest {};

// Runs copy and move for both kinds, each within one kind. The source area is netmail and the
// target echomail.
TEST_F(CopyMoveAttrTest, CopyAndMoveIntoEchomailKeepTheSourceAttributes) {
    const uint16_t attr = kAttrPrivate | kAttrReceived | kAttrSent;
    for (const uint8_t type : {kBaseFido, kBaseSquish}) {
        for (const bool move : {false, true}) {
            // The type number and the letter c or m give each of the four runs its own pair of
            // bases, so the count of one below holds every time.
            const std::string src = "src" + std::to_string(type) + (move ? "m" : "c");
            const std::string dst = "dst" + std::to_string(type) + (move ? "m" : "c");
            {
                Area writer;
                SetUpArea(writer, src, type);
                std::unique_ptr<Message> msg = GetBase(writer)->NewMessage();
                msg->FromName = "Ivan Petrov";
                msg->Attr = attr;
                msg->Body = {"Tossed in from the net"};
                SaveNewMessage(std::move(msg));
            }
            Area from;
            SetUpArea(from, src, type);
            OpenArea(from);
            Message* source = GetBase(from)->GetMessage(0);
            source->Load(2);
            // Makes sure the source base kept the bits, so that a difference further down can only
            // come from the copy or move.
            ASSERT_EQ(source->Attr, attr);
            {
                // Not written here: the copy must not become mail to send.
                Area target;
                SetUpArea(target, dst, type);
                // SetUpArea makes every area netmail, so the type has to be changed after it and
                // before the message goes in.
                target.AreaType = kAreaEchomail;
                if (move)
                    MoveMessageTo(source, target);
                else
                    CopyMessageTo(*source, target);
            }
            CloseArea(from);
            Area reread;
            SetUpArea(reread, dst, type);
            MessageBase* base = GetBase(reread);
            base->Rescan();
            ASSERT_EQ(base->Count(), 1);
            Message* stored = base->GetMessage(0);
            stored->Load(2);
            ASSERT_EQ(stored->LoadLevel, 2);
            EXPECT_EQ(stored->Attr, attr) << int(type) << (move ? " move" : " copy");
        }
    }
}

} // namespace
