/*
 * Fills an empty directory with a generated home: configuration, areas, messages, nodelist and
 * address book. CreateDemoHome checks the directory, hands an absolute path to DemoBuilder and
 * clears the directory again when anything throws. DemoBuilder::Build sets up the process-wide
 * configuration first, because areas take their address from Akas and prepared messages need
 * CurrentUser with its templates; then it fills one area after another and saves at the end. The
 * Fill methods prepare messages through the compose code and pass each to Finish, which dates and
 * signs it and gives it to StoredMessages. One random generator and one clock run through all
 * areas, so the order of the calls shapes the contents.
 */
#include "cli/Demo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "addressbook/Contact.h"
#include "bases/SquishCreate.h"
#include "cli/CliSupport.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "config/Config.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace fs = std::filesystem;

namespace {

// One system and its sysop. A row serves as message sender, netmail partner and nodelist entry, so
// Addr must parse with StrToAddr, while System and City go into the nodelist as they stand and
// must hold no commas or spaces.
struct Author {
    const char* Name;
    const char* Addr;
    const char* System;
    const char* City;
};

// Generated people of a made-up net; none of them exists.
const Author kAuthors[] = {
    {"Ivan Petrov", "2:5099/10", "Birch_Grove_BBS", "Tver"},
    {"Olga Smirnova", "2:5099/20", "Quiet_Harbour", "Tver"},
    {"Sergey Volkov", "2:5099/30", "Wolf_Den", "Klin"},
    {"Anna Kuznetsova", "2:5098/1", "Northern_Lights", "Vologda"},
    {"Mark Fisher", "2:5099/44", "Fisher_Point_Station", "Tver"},
    {"Dmitry Orlov", "2:5098/7", "Eagle_Nest", "Cherepovets"},
    {"Pavel Lebedev", "2:5099/55", "Swan_Lake_Node", "Torzhok"},
};
// Follows the table, so a new row joins the random picks by itself. Row 0 has a second role as the
// boss in DemoPath and must stay the node that kUserAddr is a point of.
constexpr int kAuthorCount = sizeof kAuthors / sizeof kAuthors[0];

// Author index -1 stands for this user. Build gives the profile this name, and FillEcho compares
// it with the sender of a post.
const char* const kUserName = "Demo Point";
// A point address: 2:5099/10.7 is point 7 of 2:5099/10, the node of kAuthors[0].
const char* const kUserAddr = "2:5099/10.7";

// The start of a thread. FillEcho uses each topic at most once, in table order. An empty string in
// Opening is an empty line of the message, and a long string is one paragraph.
struct Topic {
    const char* Subject;
    std::vector<const char*> Opening;
};

const Topic kTalkTopics[] = {
    {"Welcome to the talk area",
     {"Hello everybody!", "",
      "This is the general talk echo of our little net. Introduce yourself, tell us what "
      "hardware your node runs on and which tosser you use. Off-topic is fine as long as "
      "it stays friendly.",
      "",
      "Привет всем! Здесь можно говорить обо всём понемногу: о модемах, о погоде и о том, "
      "как настроить тоссер так, чтобы он не терял почту."}},
    {"Which editor do you read mail with?",
     {"Hi All,", "",
      "I have been reading echomail in a terminal editor for years, but my eyes are not "
      "getting younger. Does anyone here use a graphical reader on Linux? What do you "
      "like about it?"}},
    {"Poll interval for points",
     {"Hello!", "",
      "How often do your points poll? Mine call every two hours, which seems enough for "
      "echomail. Netmail goes crash anyway.",
      "", "Интересно, кто как настраивает расписание опроса?"}},
    {"Old modems",
     {"Hi there,", "",
      "Found a box of old modems in the attic today: two external 14400 units and one "
      "33600 with a broken power supply. Anyone collecting these?"}},
    {"Погода и связь",
     {"Привет!", "",
      "Опять гроза, опять линия шумит. Третий раз за неделю обрыв сессии на середине "
      "пакета. Кто-нибудь ставил грозозащиту на телефонную линию? Помогает?"}},
};

const Topic kLinuxTopics[] = {
    {"hpt и права на каталоги",
     {"Привет, All!", "",
      "Поставил hpt на новую машину, а он не может создать файлы в каталоге базы. "
      "Запускаю от отдельного пользователя fido. Куда смотреть?"}},
    {"Cron for tossing",
     {"Hello All,", "",
      "What is the cleanest way to run the tosser after every mailer session? Right now I "
      "have a cron job every five minutes, but it feels wrong."}},
    {"Кодировки в эхах",
     {"Приветствую!", "",
      "В эхе встречаются письма в UTF-8, хотя договаривались про CP866. Редактор "
      "показывает кракозябры. Может, стоит напомнить правила?"}},
    {"Backup of message bases",
     {"Hi,", "",
      "How do you back up your Squish bases? I copy the whole directory at night, but I "
      "am not sure the copy is consistent when the tosser runs at the same time."}},
};

// FillEcho takes one of these for a reply and, half of the time, a second one. They are drawn
// without regard to the topic.
const char* const kReplyPhrases[] = {
    "Agreed, that is how I do it as well.",
    "I tried that last year and it worked fine until the next upgrade.",
    "Not quite: the tosser takes a lock on the base, so a copy taken at the same moment may "
    "still be inconsistent. Stop the tosser first, or copy under the same lock.",
    "Thanks, that helped!",
    "Could you post your configuration? Without it it is hard to say what is wrong.",
    "Согласен полностью.",
    "Попробуй проверить владельца каталога и права на запись, обычно дело в этом.",
    "У меня то же самое было, помогла перезагрузка модема.",
    "Спасибо, завтра попробую и отпишусь.",
    "Это давняя история, её обсуждали ещё в девяностых, но ответ всё тот же: читайте "
    "документацию и не ленитесь смотреть логи, там почти всегда написано, что случилось.",
    "Here is what my setup looks like: the mailer calls the tosser after each session "
    "through its event hook, and a nightly job packs the bases and rotates the logs. Never "
    "had a lost message since.",
};

// Entry 0 becomes the fixed origin of DEMO.TALK. The whole list is also what Finish offers for
// choosing, and what Build puts into the configured Origins.
const char* const kOrigins[] = {
    "Birch Grove BBS - where the modems still sing",
    "Тихая гавань, Тверь",
    "Running on a very old box under the stairs",
    "Point of no return",
    "Северное сияние. Вологда",
};

/// A list of 2D addresses (net/node) as SEEN-BY and PATH lines write it: the net only where
/// it changes from the address before ("5098/1 7 5099/10").
std::string NetNodeList(const std::vector<FtnAddr>& addrs) {
    std::string out;
    // Null marks the first address, which has to name its net. Later it points into `addrs`, which
    // does not change during the loop.
    const FtnAddr* last = nullptr;
    for (const FtnAddr& a : addrs) {
        if (last != nullptr)
            out += ' ';
        // Compares with the neighbour just before, so the input order is kept and need not be
        // sorted: 5099/10, 5098/1, 5099/20 gives "5099/10 5098/1 5099/20". PATH relies on that,
        // since its order is the route.
        if (last == nullptr || last->net != a.net)
            out += std::to_string(a.net) + "/";
        out += std::to_string(a.node);
        last = &a;
    }
    return out;
}

/// The SEEN-BY line of an echomail message that reached every system of the demo net: each
/// node once, in ascending order of net and node, as tossers write it.
std::string DemoSeenBy(const FtnAddr& from) {
    // Starting with the sender covers one that is missing from the table. A sender from the table
    // is in the list twice until the duplicates are erased below.
    std::vector<FtnAddr> seen = {from};
    for (const auto& author : kAuthors)
        seen.push_back(StrToAddr(author.Addr));
    // Zone and point stay out of the key because the line shows net and node alone; a point would
    // count as its node.
    const auto key = [](const FtnAddr& a) { return std::make_pair(a.net, a.node); };
    std::sort(seen.begin(), seen.end(),
              [&](const FtnAddr& a, const FtnAddr& b) { return key(a) < key(b); });
    // std::unique drops equal neighbours only, so the list must already be sorted by the same key.
    seen.erase(std::unique(seen.begin(), seen.end(),
                           [&](const FtnAddr& a, const FtnAddr& b) { return key(a) == key(b); }),
               seen.end());
    // For a sender from the table this gives "SEEN-BY: 5098/1 7 5099/10 20 30 44 55".
    return "SEEN-BY: " + NetNodeList(seen);
}

/// The PATH of a message from `from` that the demo user's boss passed on.
std::string DemoPath(const FtnAddr& from) {
    const FtnAddr boss = StrToAddr(kAuthors[0].Addr);
    std::vector<FtnAddr> path = {from};
    // Mail the boss wrote himself must not name his node twice: from 2:5099/10 the line is
    // "5099/10", from 2:5098/1 it is "5098/1 5099/10".
    if (from.net != boss.net || from.node != boss.node)
        path.push_back(boss);
    // The byte 0x01 marks a control line. The escape ends before the P, which is no hex digit; a
    // word starting with A to F would need the literal split.
    return "\x01PATH: " + NetNodeList(path);
}

// Makes one entry per literal without converting anything, so the text stays UTF-8 as in the
// source, and empty strings stay as empty lines.
StringList CoreLines(const std::vector<const char*>& utf8) {
    StringList out;
    for (const char* l : utf8)
        out.push_back(l);
    return out;
}

/// Keeps what the demo stored: a base that lists the stored object owns it, otherwise the
/// demo keeps it so that later replies can quote it.
class StoredMessages {
public:
    // Saves `msg`, then asks its base whether it lists the object and settles from that who
    // deletes it. The caller gets a plain pointer and must not delete it. If Save throws, `msg`
    // still owns the message and frees it.
    Message* Store(std::unique_ptr<Message> msg) {
        Message* raw = msg.get();
        raw->Save();
        if (raw->Base->IndexOf(raw) >= 0)
            msg.release();
        else
            Kept_.push_back(std::move(msg));
        return raw;
    }

private:
    // Lives as long as the builder, because FillEcho holds plain pointers to earlier posts and
    // quotes them.
    std::vector<std::unique_ptr<Message>> Kept_;
};

// Builds one home and is used once. Most of what it makes goes into the global configuration
// (Akas, Templates, Users, Areas, AddressBook); the members hold what must run on from one area to
// the next.
class DemoBuilder {
public:
    // The seed is fixed, so the builder's own picks repeat from run to run with the same standard
    // library. The dates still move, because the clock starts from Now().
    DemoBuilder(const std::string& dir, const DemoProgress& progress)
        : Dir_(dir), Random_(20261222), Progress_(progress) {}

    void Build();

private:
    Area* AddArea(const std::string& name, const std::string& tag, const std::string& path,
                  uint8_t areaType, uint8_t baseType, uint16_t attr, uint8_t flags);
    void FillEcho(Area& area, const Topic* topics, size_t topicCount, int messages);
    void FillNetmail(Area& area);
    void FillLocal(Area& area);
    /// Stores `msg` as written by `author` (index into kAuthors; -1: the demo user) at `when`,
    /// in `charset` (empty: the area's), under `fromName` when given.
    Message* Finish(std::unique_ptr<Message> msg, Area& area, int author, StringList text,
                    DateTime when, const std::string& charset = {}, const char* fromName = nullptr);
    /// Echomail from abroad, each message stored in its own charset with its CHRS kludge.
    void FillWorld(Area& area);
    void WriteNodelist();
    void AddAddressBook();
    /// The name `author` (index into kAuthors; -1: the demo user) writes under, in core text.
    std::string AuthorName(int author) const {
        return author < 0 ? kUserName : kAuthors[author].Name;
    }
    // Gives 0 to n - 1 with equal chances. `n` must be at least 1, as the distribution needs a
    // range that is not empty.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random_); }
    // Moves the clock on by 5 to 244 minutes, so written dates rise in the order of storing,
    // across areas too. A DateTime counts days: a step of 120 minutes adds 120 / 1440 = 0.0833.
    DateTime NextTime() {
        Clock_ += (5 + Pick(240)) / 1440.0;
        return Clock_;
    }

    std::string Dir_;
    std::mt19937 Random_;
    StoredMessages Store_;
    // The written date of the latest message. Build must set the start before the first NextTime.
    DateTime Clock_ = 0;
    // Refers to the caller's object, which must outlive the builder. It may be empty, and Finish
    // tests for that.
    const DemoProgress& Progress_;
    int Stored_ = 0;
};

// How many messages each area gets; the progress line counts them.
constexpr int kNetmailMessages = 24;
constexpr int kTalkMessages = 260;
constexpr int kLinuxMessages = 140;
// Must equal the number of notes in FillLocal; a static_assert there compares the two.
constexpr int kLocalNotes = 3;
// Adds up to 427. The three letters of FillWorld come on top, and 430 * 100 / 427 still gives 100
// in whole numbers.
constexpr int kDemoMessages = kNetmailMessages + kTalkMessages + kLinuxMessages + kLocalNotes;

// Adds a configured area to the global Areas, which owns it. The returned pointer survives later
// additions, because the list holds unique_ptrs and moves those, not the areas.
Area* DemoBuilder::AddArea(const std::string& name, const std::string& tag, const std::string& path,
                           uint8_t areaType, uint8_t baseType, uint16_t attr, uint8_t flags) {
    auto e = std::make_unique<Area>();
    e->Name = name;
    e->Tag = tag;
    e->Path = path;
    e->AreaType = areaType;
    e->BaseType = baseType;
    e->DefaultAttr = attr;
    e->AreaFlags = flags;
    // Points at the address object itself, so Akas must be filled before the first area is added,
    // and its first entry must stay.
    e->Aka = Akas.front().get();
    Areas.push_back(std::move(e));
    return Areas.back().get();
}

// Works in a fixed order: the sender's address must be there before the origin line is made from
// it, the body must be complete before StoreFields gets it, and the attributes come last so that
// they are what gets stored.
Message* DemoBuilder::Finish(std::unique_ptr<Message> msg, Area& area, int author, StringList text,
                             DateTime when, const std::string& charset, const char* fromName) {
    const bool own = author < 0;
    msg->DateWritten = when;
    // Mail of others arrives 1 to 90 minutes after it was written; the user's own arrives at once
    // and draws no random number.
    msg->DateArrived = when + (own ? 0 : (1 + Pick(90)) / 1440.0);
    // The user's own message keeps the sender it was prepared with.
    if (!own) {
        msg->SetFromName(fromName ? fromName : kAuthors[author].Name);
        msg->FromAddr = StrToAddr(kAuthors[author].Addr);
    }
    if (!charset.empty())
        msg->Charset = charset;
    // The prepared body goes first, so a greeting or quote stands above the new text.
    StringList lines = msg->Body;
    lines.insert(lines.end(), text.begin(), text.end());
    StringList origins;
    for (const char* o : kOrigins)
        origins.push_back(o);
    // The origin is drawn from the builder's generator, like the other picks.
    AppendTearAndOrigin(lines, area, msg->FromAddr, origins, [this](int n) { return Pick(n); });
    // Takes the header as text at this moment; a name, address or subject changed on the message
    // later would not be in `fields`.
    ComposerFields fields{msg->FromName, AddrToStr(msg->FromAddr),
                          msg->ToName,   AddrToStr(msg->ToAddr),
                          msg->Subject,  lines};
    StoreFields(*msg, fields, true, when);
    if (area.AreaType == kAreaEchomail && !own) {
        // As it arrives from the net: seen by the uplinks, with its path.
        msg->Tail.push_back(DemoSeenBy(msg->FromAddr));
        msg->Tail.push_back(DemoPath(msg->FromAddr));
        // Assigned, not or-ed, to drop the attributes the message was prepared with: received
        // echomail must not look local.
        msg->Attr = 0;
    } else if (own) {
        // Or-ed in, so that defaults of the area such as Private stay beside Local and Sent.
        msg->Attr |= kAttrLocal | kAttrSent;
    } else {
        // What is left is netmail from somebody else.
        msg->Attr = kAttrPrivate | kAttrReceived;
    }
    // Multiplies before dividing, as whole numbers would otherwise give 0 up to the end: message
    // 100 reports 100 * 100 / 427 = 23.
    if (Progress_)
        Progress_(++Stored_ * 100 / kDemoMessages, area.Name);
    // Netmail, notes and the user's own echomail go in under the real type of the area.
    if (area.AreaType != kAreaEchomail || own)
        return Store_.Store(std::move(msg));
    // Stored as the tosser leaves what it brought in: not local, nothing left to export. Into
    // an echomail area the base would mark it local and unsent, as it does what the user
    // writes.
    area.AreaType = kAreaLocal;
    // The type must be put back on both ways out: `area` is the configured object, which the next
    // Finish tests and SaveConfig writes.
    try {
        Message* stored = Store_.Store(std::move(msg));
        area.AreaType = kAreaEchomail;
        return stored;
    } catch (...) {
        area.AreaType = kAreaEchomail;
        throw;
    }
}

// Each round either opens the next unused topic or answers a post of a random thread. The first
// round has to open one, later ones do so with one chance in six while topics are left.
// `topicCount` must be at least 1, or there would be no thread to pick.
void DemoBuilder::FillEcho(Area& area, const Topic* topics, size_t topicCount, int messages) {
    // Posts starts with the opening message, so it is not empty once the thread is listed. The
    // pointers do not own the messages.
    struct Thread {
        size_t Topic;
        std::vector<Message*> Posts;
    };
    std::vector<Thread> threads;
    for (int i = 0; i < messages; ++i) {
        const bool newThread = threads.size() < topicCount && (threads.empty() || Pick(6) == 0);
        // Pick(8) - 1 gives -1 to 6, so the demo user and each of the seven authors are equally
        // likely.
        const int author = Pick(kAuthorCount + 1) - 1; // -1: the demo user now and then
        if (newThread) {
            size_t t = threads.size();
            auto msg = PrepareNewMessage(area, CurrentUser).Message;
            msg->SetSubject(topics[t].Subject);
            // The demo user opens no threads: his -1 turns into row 0, which therefore opens more
            // of them than the others do.
            Message* stored = Finish(std::move(msg), area, author < 0 ? 0 : author,
                                     CoreLines(topics[t].Opening), NextTime());
            threads.push_back({t, {stored}});
            continue;
        }
        // Old threads can be picked as well as new ones, so the threads interleave in the order of
        // the base.
        Thread& th = threads[static_cast<size_t>(Pick(static_cast<int>(threads.size())))];
        // Mostly answer the latest post, so that quotes grow several levels deep.
        Message* source =
            Pick(3) ? th.Posts.back()
                    : th.Posts[static_cast<size_t>(Pick(static_cast<int>(th.Posts.size())))];
        // Level 2 is the one with the text, which the reply is going to quote.
        source->Load(2);
        // Nobody answers himself.
        int replier = author;
        // Redraws at most eight times, so the loop is bounded; each draw has one chance in eight
        // of hitting the same person again. Names are compared because a post carries no author
        // index.
        for (int tries = 0; tries < 8 && AuthorName(replier) == source->FromName; ++tries)
            replier = Pick(kAuthorCount + 1) - 1;
        // Prepared as if the demo user answered. Finish puts in another name and address when
        // `replier` is not -1.
        auto reply =
            PrepareReply(ReplyKind::ToSender, *source, area, CurrentUser, false, [this](int n) {
                return Pick(n);
            }).Message;
        StringList text;
        text.push_back(kReplyPhrases[Pick(sizeof kReplyPhrases / sizeof *kReplyPhrases)]);
        // The second phrase is drawn on its own and may equal the first.
        if (Pick(2))
            text.push_back(
                kReplyPhrases[Pick(sizeof kReplyPhrases / sizeof *kReplyPhrases)]);
        // Becomes the latest post of its thread, the likeliest one to be answered next.
        th.Posts.push_back(Finish(std::move(reply), area, replier, text, NextTime()));
    }
}

void DemoBuilder::FillWorld(Area& area) {
    struct Letter {
        const char* Charset;
        const char* From;
        const char* Subject;
        std::vector<const char*> Text;
    };
    // Each text keeps to characters its own charset has: the Japanese and the euro sign stand in
    // the UTF-8 letter, and the KOI8-R one uses Cyrillic and ASCII. A new letter must do the same
    // to be stored unchanged.
    const Letter letters[] = {
        {"UTF-8", "J\u00fcrgen Wei\u00df", "Gr\u00fc\u00dfe in UTF-8",
         {"Hallo zusammen!", "",
          "Dieser Brief ist in UTF-8 geschrieben: \u00e4\u00f6\u00fc\u00df, "
          "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac, "
          "\u0420\u0443\u0441\u0441\u043a\u0438\u0439 und \u65e5\u672c\u8a9e "
          "stehen in einer Nachricht.",
          "Dazu ein Gedankenstrich \u2014 und das Euro-Zeichen \u20ac."}},
        {"LATIN-1", "Fran\u00e7ois Lef\u00e8vre", "Caf\u00e9 \u00e0 Besan\u00e7on",
         {"Bonjour \u00e0 tous,", "",
          "Ce message est \u00e9crit en LATIN-1 : \u00e0 \u00e2 \u00e7 \u00e9 \u00e8 "
          "\u00ea \u00eb \u00ee \u00ef \u00f4 \u00f9 \u00fb \u00fc \u00ff.",
          "Un lecteur qui le lit en CP866 voit des lettres russes \u00e0 leur place."}},
        {"KOI8-R", "\u0421\u0435\u0440\u0433\u0435\u0439 \u0401\u043b\u043a\u0438\u043d",
         "\u041f\u0438\u0441\u044c\u043c\u043e \u0432 KOI8-R",
         {"\u041f\u0440\u0438\u0432\u0435\u0442 \u0432\u0441\u0435\u043c!", "",
          "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
          "\u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 "
          "\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
          "\u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f\u0435\u0439 "
          "\u0447\u0430\u044e.",
          "\u042d\u0442\u043e \u043f\u0438\u0441\u044c\u043c\u043e \u0432 KOI8-R, "
          "\u0430 \u043d\u0435 \u0432 CP866."}},
    };
    // Starts behind row 0, so the boss is not the sender and PATH shows two nodes. The letters
    // take the addresses of rows 1 to 3 but names of their own; the remainder keeps a longer list
    // inside the table.
    int author = 1;
    for (const Letter& l : letters) {
        auto msg = PrepareNewMessage(area, CurrentUser).Message;
        msg->SetSubject(l.Subject);
        msg->SetToName("All");
        Finish(std::move(msg), area, author++ % kAuthorCount, CoreLines(l.Text), NextTime(),
               l.Charset, l.From);
    }
}

void DemoBuilder::FillNetmail(Area& area) {
    const char* subjects[] = {"Point application", "Your echomail feed", "Re: routing", "Ping",
                              "Новый адрес узла"};
    for (int i = 0; i < kNetmailMessages; ++i) {
        // The other party in both directions: the sender of incoming mail, the recipient of
        // outgoing mail.
        const int author = Pick(kAuthorCount);
        // Two of three come in: `i` = 0 and 1 are incoming, 2 is outgoing, which makes 16 and 8
        // out of 24.
        const bool incoming = i % 3 != 2;
        // The recipient is set before the template greets it.
        auto msg = PrepareNewMessage(area, CurrentUser, RandomSource(), [&](Message& m) {
                       if (incoming) {
                           m.SetToName(kUserName);
                           m.ToAddr = StrToAddr(kUserAddr);
                       } else {
                           m.SetToName(kAuthors[author].Name);
                           m.ToAddr = StrToAddr(kAuthors[author].Addr);
                       }
                   }).Message;
        // The 5 is the number of entries in `subjects`; both must change together.
        msg->SetSubject(subjects[Pick(5)]);
        StringList text =
            CoreLines({incoming ? "Hello Demo!" : "Hello!", "",
                       "Just checking that netmail between us goes both ways. Please answer when "
                       "you get this.",
                       "", "Всего доброго!"});
        Finish(std::move(msg), area, incoming ? author : -1, text, NextTime());
    }
}

void DemoBuilder::FillLocal(Area& area) {
    struct Note {
        const char* Subject;
        std::vector<const char*> Text;
    };
    const Note notes[] = {
        {"To do: renew the domain",
         {"The domain runs out at the end of next month.", "",
          "- pay the registrar before the 20th", "- check the DNS records afterwards",
          "- tell the uplink if the address of the binkp host changes"}},
        {"Modem settings that work",
         {"ATZ", "AT&F&C1&D2", "ATS0=1", "", "Save them with AT&W once the line is stable."}},
        {"Заметки по настройке",
         {"Сохранить настройки: AT&W. Это очень длинная строка заметки, которую окно "
          "сообщений перенесёт по словам на ширине восьмидесяти колонок, как и любой "
          "другой текст.",
          "", "Проверить, что тоссер забирает почту из NETMAIL каждые пять минут."}},
    };
    // Ties the table to the progress total, which counts kLocalNotes.
    static_assert(sizeof notes / sizeof *notes == kLocalNotes);
    for (const Note& note : notes) {
        auto msg = PrepareNewMessage(area, CurrentUser, RandomSource(), [](Message& m) {
                       m.SetToName(kUserName);
                   }).Message;
        msg->SetSubject(note.Subject);
        Finish(std::move(msg), area, -1, CoreLines(note.Text), NextTime());
    }
}

// Writes one zone, one region and two nets with the systems of kAuthors, then compiles the list.
// NodelistDir and NodelistMasks are left set for SaveConfig, so it must run before that.
void DemoBuilder::WriteNodelist() {
    const std::string dir = Dir_ + "/nodelist/";
    fs::create_directories(dir);
    std::ofstream out(dir + "NODELIST.356", std::ios::binary);
    out << ";A Demo nodelist for Runel -- generated, every system in it is made up\r\n"
        << "Zone,2,Demo_Zone,Europe,Zone_Coordinator,-Unpublished-,300,CM\r\n"
        << "Region,50,Demo_Region,Somewhere,Region_Coordinator,-Unpublished-,300,CM\r\n";
    // Has to name each net used in kAuthors; a row of another net would be left out without a
    // word.
    for (int net : {5098, 5099}) {
        out << "Host," << net << ",Demo_Net_" << net << ",Tver,Net_Coordinator,7-000-000-" << net
            << ",33600,CM,XA\r\n";
        for (const Author& a : kAuthors) {
            FtnAddr addr = StrToAddr(a.Addr);
            if (addr.net != net)
                continue;
            // Fields hold no spaces, so "Ivan Petrov" is written as "Ivan_Petrov".
            std::string sysop = a.Name;
            for (char& c : sysop)
                if (c == ' ')
                    c = '_';
            // The empty first field marks an ordinary node. Adding 100 keeps the phone group at
            // three digits for these node numbers: node 44 gives 7-000-144-00.
            out << "," << addr.node << "," << a.System << "," << a.City << "," << sysop << ",7-000-"
                << 100 + addr.node << "-00,33600,CM,XA,V34\r\n";
        }
    }
    // The DOS end-of-file character, which closes a nodelist by custom.
    out << "\x1a";
    // Closed before compiling, since lines still in the stream's buffer would be missing from the
    // file.
    out.close();
    NodelistDir = dir;
    NodelistMasks = {"NODELIST.*"};
    CompileNodelist(NodelistDir, NodelistMasks);
}

void DemoBuilder::AddAddressBook() {
    // Names and addresses repeat rows of kAuthors by hand, so that the contacts match people who
    // write in the areas; change both together.
    struct {
        const char *First, *Last, *Nick, *Addr, *Mail;
    } const people[] = {
        {"Ivan", "Petrov", "ivan", "2:5099/10", "ivan@example.org"},
        {"Olga", "Smirnova", "olga", "2:5099/20", "olga@example.org"},
        {"Anna", "Kuznetsova", "anna", "2:5098/1", "anna@example.net"},
    };
    for (const auto& p : people) {
        auto r = std::make_unique<Contact>();
        r->FirstName = p.First;
        r->LastName = p.Last;
        r->NikName = p.Nick;
        r->FidoAddr = StrToAddr(p.Addr);
        r->EMails.push_back(p.Mail);
        r->City = "Tver";
        AddressBook.push_back(std::move(r));
    }
}

// Runs in dependency order: home and empty configuration, address, templates, profile, areas,
// messages, then nodelist, address book and the save. Whatever configuration the process held
// before is dropped.
void DemoBuilder::Build() {
    fs::create_directories(Dir_ + "/mail");
    SetRunelHome(Dir_);
    ResetConfig();
    // Messages are generated with the echo-scan log and the netmail flag switched off; the
    // demo's settings come afterwards.
    EchoLog.clear();
    NetmailFlag.clear();
    // 430 messages with a mean step of 124.5 minutes span about 37 days, so a start 45 days back
    // should end about a week before now. Adding many messages calls for an earlier start.
    Clock_ = Now() - 45;

    Akas.push_back(std::make_unique<FtnAddr>(StrToAddr(kUserAddr)));
    for (const char* o : kOrigins)
        Origins.push_back(o);

    // Templates owns what is made here; the pointer returned goes into a role of the profile.
    auto tpl = [](const char* name, std::vector<const char*> lines) {
        auto t = std::make_unique<Template>();
        t->Name = name;
        t->Lines = CoreLines(lines);
        Templates.push_back(std::move(t));
        return Templates.back().get();
    };
    Template* newTpl = tpl("New message", {"Hello, %TONAME!", ""});
    Template* replyTpl =
        tpl("Reply", {"Hello, %QFROMNAME!", "", "On %QFROMDATETIME %QFROM wrote to %QTO:", "",
                      "%QUOTE", ""});
    Template* replyInTpl =
        tpl("Reply in another area",
            {"Hello, %QFROMNAME!", "", "In %QUOTEAREA you wrote to %QTO:", "", "%QUOTE", ""});
    Template* forwardTpl = tpl(
        "Forward", {"* Forwarded by %FROM (%FROMADDR)", "* Originally in %QUOTEAREA",
                    "* From %QFROM (%QFROMADDR), %QFROMDATETIME", "* To %QTO", "", "%MSGBODY", ""});

    auto user = std::make_unique<Profile>();
    user->UserName = kUserName;
    user->RealName = "Демо Пойнт";
    user->UserId = 1;
    user->NewTemplate = newTpl;
    user->ReplyTemplate = replyTpl;
    user->ReplyInTemplate = replyInTpl;
    user->ForwardTemplate = forwardTpl;
    user->ConfirmDelete = true;
    Users.push_back(std::move(user));
    CurrentUser = Users.front().get();

    const std::string mail = Dir_ + "/mail/";
    // A *.MSG base is a directory, hence the closing slash. The Squish path below names a file
    // instead.
    Area* netmail = AddArea("Netmail", "NETMAIL", mail + "netmail/", kAreaNetmail, kBaseFido,
                            kAttrPrivate | kAttrLocal, kFlagUseTemplate);
    Area* talk = AddArea("DEMO.TALK", "DEMO.TALK", mail + "demo.talk.sqd", kAreaEchomail,
                         kBaseSquish, kAttrLocal, kFlagUseTemplate | kFlagAddOrigin);
    // A fixed origin for this area, while DEMO.LINUX has the flag for a random one.
    talk->Origin = kOrigins[0];
    Area* linuxArea =
        AddArea("DEMO.LINUX", "DEMO.LINUX", mail + "demo.linux/", kAreaEchomail, kBaseFido,
                kAttrLocal, kFlagUseTemplate | kFlagAddOrigin | kFlagRandomOrigin);
    Area* local = AddArea("Notes", "LOCAL", mail + "local/", kAreaLocal, kBaseFido, kAttrLocal, 0);
    Area* world = AddArea("DEMO.WORLD", "DEMO.WORLD", mail + "demo.world/", kAreaEchomail,
                          kBaseFido, kAttrLocal, kFlagAddOrigin);
    // DEMO.TALK is missing on purpose: its path is a file, which CreateSquishBase makes.
    for (Area* e : {netmail, linuxArea, local, world})
        fs::create_directories(e->Path);
    CreateSquishBase(talk->Path);

    // The clock runs on through these calls, so netmail gets the oldest dates and DEMO.WORLD the
    // newest.
    FillNetmail(*netmail);
    FillEcho(*talk, kTalkTopics, sizeof kTalkTopics / sizeof *kTalkTopics, kTalkMessages);
    FillEcho(*linuxArea, kLinuxTopics, sizeof kLinuxTopics / sizeof *kLinuxTopics, kLinuxMessages);
    FillLocal(*local);
    FillWorld(*world);

    // The nodes refer to areas without owning them; the tree itself goes to the profile.
    auto folder = [](const char* name, std::vector<Area*> areas) {
        auto f = std::make_unique<AreaNode>();
        f->IsFolder = true;
        f->FolderName = name;
        for (Area* e : areas) {
            auto n = std::make_unique<AreaNode>();
            n->Echo = e;
            f->Children.push_back(std::move(n));
        }
        return f;
    };
    CurrentUser->AreaTree.push_back(folder("Netmail", {netmail, local}));
    CurrentUser->AreaTree.push_back(folder("Echomail", {talk, linuxArea, world}));

    WriteNodelist();
    AddAddressBook();
    EchoLog = Dir_ + "/echotoss.log";
    NetmailFlag = Dir_ + "/netmail.flag";
    // Comes last, as it writes what the steps above left in the global configuration.
    SaveConfig();
}

} // namespace

void CreateDemoHome(const std::string& dir, const DemoProgress& progress) {
    std::error_code ec;
    // The calls with an error code do not throw filesystem errors, so trouble with the directory
    // can be reported as ECliFailure.
    const bool existed = fs::exists(dir, ec);
    if (existed && !fs::is_directory(dir, ec))
        throw ECliFailure(dir + ": exists and is not a directory");
    // is_empty answers false on an error and sets `ec`, so a directory that cannot be read is
    // refused here too, with the system's reason.
    if (existed && !fs::is_empty(dir, ec))
        throw ECliFailure(dir + (ec ? ": " + ec.message() : ": exists and is not empty"));
    // The configuration names the bases by their paths: relative ones would be taken from
    // wherever the programs are started later.
    std::string home = fs::absolute(dir, ec).lexically_normal().string();
    if (ec)
        throw ECliFailure(dir + ": " + ec.message());
    // Build appends "/mail" and the like: "/tmp/demo/" becomes "/tmp/demo", while a bare "/" is
    // kept.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    try {
        DemoBuilder(home, progress).Build();
    } catch (...) {
        // The directory was empty or absent: what is in it now is a half-built demo.
        if (existed) {
            // The directory itself was there before and stays; its contents go.
            for (const auto& entry : fs::directory_iterator(dir, ec))
                fs::remove_all(entry.path(), ec);
        } else {
            // Errors of the removal end in `ec`, so the exception passed on is the one that
            // stopped the building.
            fs::remove_all(dir, ec);
        }
        throw;
    }
}
