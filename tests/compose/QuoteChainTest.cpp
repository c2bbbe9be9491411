// A reply to a reply to a reply, each written the way the composer writes it (the reply
// command with its quoting template, the first activation, StoreFields) and stored in a real
// *.MSG area, the next one answering what was read back: the first text must stay readable.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "config/AreaBase.h"
#include "bases/FidoBase.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "compose/Template.h"
#include "config/Config.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "model/TextUtils.h"

namespace fs = std::filesystem;

namespace {

/// `text` filled into lines of at most 79 columns, as an editor wraps what is typed.
StringList Typed(const std::string& text) {
    StringList lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);
    return lines;
}

/// The words of the lines of `body` whose quote prefix is `prefix`, in order, with "\n" for
/// each empty line among them; empty lines at the end are left out.
std::vector<std::string> Words(const StringList& body, const std::string& prefix) {
    std::vector<std::string> words;
    for (const std::string& line : body) {
        if (line.substr(0, QuotePrefixLength(line)) != prefix)
            continue;
        std::istringstream in(line.substr(prefix.size()));
        std::string word;
        bool any = false;
        while (in >> word) {
            words.push_back(word);
            any = true;
        }
        if (!any)
            words.push_back("\n");
    }
    while (!words.empty() && words.back() == "\n")
        words.pop_back();
    return words;
}

/// The words an author wrote in `body` (the unquoted lines), as quoting shows them.
std::vector<std::string> OwnWords(const StringList& body) {
    StringList neutral = body;
    for (std::string& line : neutral)
        NeutraliseLine(line);
    return Words(neutral, "");
}

struct Author {
    const char* Name;
    const char* Addr;
    const char* Origin;
    std::vector<std::string> Paragraphs;
};

class QuoteChainTest : public ::testing::Test {
protected:
    QuoteChainTest() {
        Dir = fs::temp_directory_path() /
              ("runel-chain-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Dir);
        SavedEchoLog = EchoLog;
        EchoLog.clear();
        Reply.Lines = {"Hello, %TONAME!", "", "%QUOTE", "%FROMNAME:"};
        User.ReplyTemplate = &Reply;
    }
    ~QuoteChainTest() override {
        EchoLog = SavedEchoLog;
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    void SetUpArea(Area& area) {
        area.Name = "Chain";
        area.Tag = "CHAIN";
        area.AreaType = kAreaEchomail;
        area.BaseType = kBaseFido;
        area.AreaFlags = kFlagUseTemplate | kFlagAddOrigin;
        area.Path = Dir.string() + "/";
        area.Base = std::make_unique<FidoBase>(&area);
    }

    /// Writes a message of `author`, a reply to `source` when there is one, and returns its
    /// Body as read back from the area.
    StringList Write(const Author& author, const StringList* sourceBody,
                     const std::string& sourceFrom) {
        Area area;
        SetUpArea(area);
        area.Origin = author.Origin;
        User.UserName = author.Name;
        PreparedMessage prepared;
        std::unique_ptr<Area> sourceArea;
        if (sourceBody == nullptr) {
            prepared = PrepareNewMessage(area, &User);
        } else {
            sourceArea = std::make_unique<Area>();
            SetUpArea(*sourceArea);
            MessageBase* base = GetBase(*sourceArea);
            base->Rescan();
            Message* source = base->GetMessage(base->Count() - 1);
            source->Load(2);
            EXPECT_EQ(source->FromName, sourceFrom);
            EXPECT_EQ(source->Body, *sourceBody);
            prepared = PrepareReply(ReplyKind::ToSender, *source, area, &User, false);
        }
        Message& msg = *prepared.Message;
        InitComposerMessage(msg, &User);
        StringList lines = msg.Body;
        for (size_t i = 0; i < author.Paragraphs.size(); ++i) {
            if (i > 0)
                lines.emplace_back();
            const StringList typed = Typed(author.Paragraphs[i]);
            lines.insert(lines.end(), typed.begin(), typed.end());
        }
        const FtnAddr from = StrToAddr(author.Addr);
        AppendTearAndOrigin(lines, area, from, Origins);
        ComposerFields fields{author.Name, author.Addr, msg.ToName, "", "Moving the point", lines};
        StoreFields(msg, fields, true);
        SaveNewMessage(std::move(prepared.Message));

        Area reread;
        SetUpArea(reread);
        MessageBase* base = GetBase(reread);
        base->Rescan();
        Message* stored = base->GetMessage(base->Count() - 1);
        stored->Load(2);
        EXPECT_EQ(stored->FromName, author.Name);
        return stored->Body;
    }

    fs::path Dir;
    std::string SavedEchoLog;
    Template Reply;
    Profile User;
};

TEST_F(QuoteChainTest, ThreeRepliesKeepTheFirstTextWholeAndWithinTheWidth) {
    const Author anna{
        "Anna Arkhipova",
        "2:5099/10.7",
        "Anna's point, between the river and the old mill",
        {"Last week I finally moved the point to the new machine. The old one had been "
         "running since the spring of two thousand and three, and its disk had started to "
         "make noises that nobody wants to hear at three in the morning. Everything came over "
         "cleanly: the tosser configuration, the nodelists, the areas and the address book.",
         "The only trouble was the clock. The new board came up with a date in the year two "
         "thousand and one, and the first messages I wrote carried that date until I "
         "noticed. If anybody saw strange old messages from me in this echo, that is why. "
         "Notes are at http://example.org/fido/point-setup/moving.html for whoever needs them.",
         "Regards, Anna"}};
    const Author boris{"Boris Belov",
                       "2:5020/100",
                       "Boris at home, the long way round the ring road",
                       {"Thanks for the notes, Anna. I did the same move in the winter and "
                        "the clock bit me as well: the tosser refused to toss anything dated "
                        "in the future, so half of my outbound mail sat there for a day."}};
    const Author clara{"Clara Chernova",
                       "2:5030/200.1",
                       "Clara's corner of the net, always open, rarely tidy",
                       {"Same here. A battery on the board is cheaper than a day of lost "
                        "mail, and a time server is cheaper still. Set it once and forget it."}};
    const Author denis{"Denis Dolgov", "2:5040/5", "Denis", {"Agreed on all counts."}};

    const StringList a = Write(anna, nullptr, "");
    const StringList b = Write(boris, &a, anna.Name);
    const StringList c = Write(clara, &b, boris.Name);
    const StringList d = Write(denis, &c, clara.Name);

    for (const StringList* body : {&b, &c, &d})
        for (const std::string& line : *body)
            EXPECT_LE(line.size(), 79u) << line;

    // Every word of each text, in order, with its empty lines and no others: Anna's three
    // levels deep, Boris's two, Clara's one.
    const std::vector<std::string> annaWords = OwnWords(a);
    ASSERT_GT(annaWords.size(), 100u);
    EXPECT_EQ(Words(d, " AA>>> "), annaWords);
    EXPECT_EQ(Words(d, " BB>> "), OwnWords(b));
    EXPECT_EQ(Words(d, " CC> "), OwnWords(c));
    // The words of Anna's origin line include her address, unbroken.
    EXPECT_EQ(annaWords.back(), "(2:5099/10.7)");
}

} // namespace
