// runel-cli: reads, posts and maintains Runel's areas from the command line, over the same
// core and the same configuration as the window program.
//
// Files of this folder:
//   RunelCli     the entry, the global options, the commands
//   CliAreas     naming areas and messages on the command line
//   CliSupport   argument parsing, errors and exit status, UTF-8 edge, JSON
//   Demo         the demo home
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <iostream>
#include <langinfo.h>
#include <map>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "bases/BaseWarning.h"
#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "model/Charset.h"
#include "addressbook/Contact.h"
#include "model/FileStream.h"
#include "cli/CliAreas.h"
#include "cli/CliCommands.h"
#include "cli/CliProgress.h"
#include "cli/CliSupport.h"
#include "cli/Demo.h"
#include "compose/LineStyle.h"
#include "compose/ComposerRules.h"
#include "compose/Reply.h"
#include "compose/Template.h"
#include "config/Config.h"
#include "config/ConfigFiles.h"
#include "config/Home.h"
#include "config/HomeLock.h"
#include "config/Options.h"
#include "config/Profiles.h"
#include "config/TosserImport.h"
#include "model/Errors.h"
#include "model/FtnAddr.h"
#include "model/MessageBase.h"
#include "model/MessageListing.h"
#include "model/TextUtils.h"
#include "model/Threads.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace fs = std::filesystem;

namespace cli {

// Printed for --help before a command. A new command needs its lines here, an entry in
// kCommandHelp and one in the table of Dispatch.
const char* const kUsage =
    "usage: runel-cli [--home DIR] [--user N] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  areas [--json]                        list the configured areas\n"
    "  list AREA [--threads] [--json]        list the messages of an area\n"
    "  search [--area AREA]... [--from T] [--to T] [--subject T] [--text T] [--regex]\n"
    "         [--json]                       find messages in areas\n"
    "  show AREA N [--hidden] [--charset NAME] [--json]\n"
    "                                        show message N (read in charset NAME)\n"
    "  post AREA [--subject TEXT] [--to NAME] [--to-addr ADDR] [--from NAME]\n"
    "       [--from-addr ADDR] [--reply N] [--text FILE]\n"
    "                                        write a new message (text from FILE or stdin)\n"
    "  delete AREA N                         delete message N\n"
    "  copy AREA N TO_AREA                   copy message N into another area\n"
    "  move AREA N TO_AREA                   move message N into another area\n"
    "  write AREA N FILE [--hidden] [--append]\n"
    "                                        save message N as a framed text file\n"
    "  nodelist compile [--dir DIR] [MASK...]\n"
    "                                        compile the node index\n"
    "  node ADDR [--dir DIR] | node --name NAME [--dir DIR]\n"
    "                                        look a system up in the node index\n"
    "  import squish|husky FILE              import the areas of a tosser configuration\n"
    "  user add NAME [--id N] [--real NAME]  add a profile\n"
    "  users                                 list the profiles\n"
    "  tree                                  show the profile's tree of folders and areas\n"
    "  tree add AREA... [--folder NAME]      put areas into it (--all: every area, filed\n"
    "                                        by kind without --folder)\n"
    "  tree remove AREA...                   take areas out of it\n"
    "  user set N new|reply|replyin|forward TEMPLATE\n"
    "                                        choose a template role of profile N\n"
    "  config [--json] | config get NAME | config set NAME VALUE...\n"
    "                                        show or change the global settings\n"
    "  aka add|remove ADDR | akas            change or list the own addresses\n"
    "  area add NAME --path PATH [--tag TAG] [--base msg|squish|jam]\n"
    "       [--type local|netmail|echomail]  configure a new area\n"
    "  area show AREA [--json] | area set AREA FIELD VALUE | area remove AREA\n"
    "                                        show, change or remove a configured area\n"
    "  template add NAME [--file FILE] | template show|remove NAME | templates\n"
    "                                        the message templates\n"
    "  demo DIR                              create a demo home in DIR\n"
    "\n"
    "AREA is an area's name or tag, msg:DIR for a *.MSG directory, squish:FILE.sqd for a\n"
    "Squish base or jam:BASE for a JAM base (its name, with or without .jhr). Messages are\n"
    "numbered from 1 in base order. In TAB-separated output a TAB, CR, LF or backslash\n"
    "inside a field is written \\t, \\r, \\n or \\\\.\n"
    "Text is read and written in the codeset of the locale (UTF-8 passes through; the C\n"
    "locale counts as UTF-8); --json output is always UTF-8.\n"
    "'runel-cli COMMAND --help' describes one command. Exit status: 0 success, 1 usage\n"
    "error, 2 any other failure.\n";

// Dispatch reads this with at(), so each command in its table needs an entry under the same name;
// a missing one would throw std::out_of_range when its help is asked for.
const std::map<std::string, std::string> kCommandHelp = {
    {"areas", "usage: runel-cli areas [--json]\n"
              "One line per configured area: name, tag, type (local, netmail, echomail),\n"
              "base (msg, squish, jam), path, message count; TAB-separated (--json adds\n"
              "'charset', the charset the area writes in). An area whose base\n"
              "the tosser has not made yet counts 0 messages; a base that cannot be read is\n"
              "reported and makes the exit status 2.\n"},
    {"list", "usage: runel-cli list AREA [--threads] [--json]\n"
             "One line per message in base order: number, from name, from address, to name,\n"
             "to address, subject, date written (YYYY-MM-DD HH:MM:SS), attributes.\n"
             "--threads lists the messages in thread order (each followed by its answers,\n"
             "found by MSGID and REPLY) with the depth after the number; with --json each\n"
             "message also gets 'parent' (the number it answers, or null) and 'depth'.\n"
             "A message that cannot be read is reported and listed with empty fields and\n"
             "'unreadable' as its attributes; the exit status is then 2.\n"},
    {"search", "usage: runel-cli search [--area AREA]... [--from T] [--to T] [--subject T]\n"
               "       [--text T] [--regex] [--json]\n"
               "Finds the messages whose sender, recipient, subject and text contain the texts\n"
               "given (every one given must match; letter case ignored), in the areas named,\n"
               "else in every area of the profile's tree (every configured area without one).\n"
               "--regex takes the texts as regular expressions (ECMAScript); --text matches\n"
               "one line of the text at a time. One line per message found: area, number,\n"
               "from, subject, date written; --json objects with 'area' and 'number' beside\n"
               "the fields of 'list --json'.\n"},
    {"show", "usage: runel-cli show AREA N [--hidden] [--charset NAME] [--json]\n"
             "The header lines, an empty line and the text of message N. --hidden adds the\n"
             "control lines (^A shown as @) before and the SEEN-BY and path lines after.\n"
             "--charset reads the message in NAME (LATIN-1, KOI8-R, UTF-8, ...) whatever\n"
             "its kludges say; nothing is written back. --json names the charset used\n"
             "('charset') and a charset kludge Runel did not know ('unknownCharset').\n"},
    {"post", "usage: runel-cli post AREA [--subject TEXT] [--to NAME] [--to-addr ADDR]\n"
             "       [--from NAME] [--from-addr ADDR] [--reply N] [--text FILE]\n"
             "Stores a new message as the composer's Send does and prints its number. The\n"
             "subject is required unless --reply N answers message N (its sender, subject\n"
             "and date, the profile's reply template). Text from FILE or standard input.\n"},
    {"delete", "usage: runel-cli delete AREA N\nDeletes message N.\n"},
    {"copy", "usage: runel-cli copy AREA N TO_AREA\n"
             "Stores a copy of message N in TO_AREA and prints its number there.\n"},
    {"move", "usage: runel-cli move AREA N TO_AREA\n"
             "Stores a copy of message N in TO_AREA, deletes the original and prints the\n"
             "number of the copy.\n"},
    {"write", "usage: runel-cli write AREA N FILE [--hidden] [--append]\n"
              "Saves message N as a framed text in UTF-8 (CR LF line ends), whatever the\n"
              "charset it is stored in. --append adds it to the end of an existing FILE;\n"
              "otherwise FILE is replaced.\n"},
    {"nodelist", "usage: runel-cli nodelist compile [--dir DIR] [MASK...]\n"
                 "Compiles the nodelists of DIR matching the masks into Runel.nls and\n"
                 "Runel.ndx (defaults: the configured nodelist directory and masks). A line\n"
                 "whose number or boss address cannot be read is skipped and reported with\n"
                 "its file and line number; when nothing could be indexed the previous index\n"
                 "is kept and the exit status is 2.\n"},
    {"node", "usage: runel-cli node ADDR [--dir DIR]\n"
             "       runel-cli node --name NAME [--dir DIR]\n"
             "Looks systems up in the node index: address, system name, location, sysop,\n"
             "phone; one TAB-separated line per match. --name finds every sysop whose name\n"
             "contains NAME, letter case ignored; whole-name matches come first.\n"},
    {"import", "usage: runel-cli import squish|husky FILE\n"
               "Imports the areas of a Squish or Husky (fidoconfig) tosser configuration and\n"
               "prints what was created, updated, removed and skipped. Remembers the kind and\n"
               "the file (TosserType, TosserConfig). A Husky import also takes over, where\n"
               "this configuration has none yet, EchoTossLog, Address (own addresses; the\n"
               "first one for areas without -a), Nodelistdir and the first NetmailArea (as\n"
               "NetmailOut), and makes a profile named after Sysop when there is none; each\n"
               "is printed as 'taken over' (or 'profile N NAME').\n"},
    {"user", "usage: runel-cli user add NAME [--id N] [--real NAME]\n"
             "       runel-cli user set N new|reply|replyin|forward TEMPLATE\n"
             "'add' adds a profile; without --id it gets the next free number. Prints\n"
             "'profile N: NAME'. 'set' gives profile N the template (by name, letter case\n"
             "ignored) for new messages, replies, replies in another area or forwards; an\n"
             "empty TEMPLATE leaves the role without one.\n"},
    {"aka", "usage: runel-cli aka add ADDR\n"
            "       runel-cli aka remove ADDR\n"
            "Adds or removes an own address (zone:net/node[.point][@domain]). Removing one\n"
            "leaves every area that used it without an own address (each is reported).\n"},
    {"akas", "usage: runel-cli akas\nOne line per own address, in their order.\n"},
    {"area", "usage: runel-cli area add NAME --path PATH [--tag TAG] [--base msg|squish|jam]\n"
             "                          [--type local|netmail|echomail]\n"
             "       runel-cli area show AREA [--json]\n"
             "       runel-cli area set AREA FIELD VALUE\n"
             "       runel-cli area remove AREA\n"
             "'add' configures an area (tag: NAME, base: msg, type: local unless given) with\n"
             "the attribute Local and, for echomail, 'Add Origin Line'. A *.MSG path is a\n"
             "directory ('/' added); a Squish path gets '.sqd' when it has no such ending,\n"
             "a JAM path '.jhr'.\n"
             "'show' prints one line per field, FIELD TAB value. 'set' fields (letter case\n"
             "ignored): Name, Area (the tag), Path, BaseType (msg|squish|jam), AreaType\n"
             "(local|netmail|echomail), Aka (an own address; empty for none), Origin,\n"
             "Charset (the charset new messages are written in; empty: the program's),\n"
             "DefaultAttr (0 to 63, none, or private,killsent,crash,receipt,hold,local),\n"
             "AreaFlags (0 to 7), UseTemplate, AddOrigin, RandomOrigin (yes|no).\n"
             "'remove' takes the area out of the configuration and out of every profile's\n"
             "tree; its message base stays on disk.\n"},
    {"template", "usage: runel-cli template add NAME [--file FILE]\n"
                 "       runel-cli template show NAME\n"
                 "       runel-cli template remove NAME\n"
                 "'add' stores a new template from FILE or standard input. 'show'\n"
                 "prints its lines. 'remove' also clears every profile role that used it.\n"},
    {"templates", "usage: runel-cli templates\nOne line per template: name, line count.\n"},
    {"users", "usage: runel-cli users\nOne line per profile: number, name, real name.\n"},
    {"tree", "usage: runel-cli tree\n"
             "       runel-cli tree add AREA... [--folder NAME]\n"
             "       runel-cli tree add --all [--folder NAME]\n"
             "       runel-cli tree remove AREA...\n"
             "The tree of folders and areas that the window program shows for the profile\n"
             "(--user N, else the first). 'tree' prints one line per node, indented by depth:\n"
             "folders as '[NAME]', areas as name TAB tag. 'add' appends the areas (configured\n"
             "ones; --all: every configured area not in the tree yet) at the end of the top\n"
             "level, or of the top-level folder NAME, made when missing; --all without\n"
             "--folder files each area in the top-level folder of its kind ('Netmail',\n"
             "'Echomail', 'Local'). An area already in the tree is left where it is.\n"
             "'remove' takes every entry of the areas out, at every depth; folders stay.\n"},
    {"config", "usage: runel-cli config [--json]\n"
               "       runel-cli config get NAME\n"
               "       runel-cli config set NAME VALUE...\n"
               "The global settings of runelit.cfg. 'config' prints one line per setting,\n"
               "NAME TAB value (a list's values joined by \\n); --json one object whose\n"
               "keys are the names. 'get' prints the value (a list one value a line).\n"
               "Names (letter case ignored):\n"
               "  EchoLog FILE           echo-scan log the tosser reads ('' for none)\n"
               "  NetmailFlag FILE       flag file made after writing netmail ('' for none)\n"
               "  NetmailOut DIR         netmail outbound *.MSG directory ('' removes it)\n"
               "  NodelistDir DIR        where the nodelists and the node index lie\n"
               "  NodelistMasks MASK...  nodelist file masks; '-' reads one a line from\n"
               "  Origins TEXT...        origin lines;       standard input; '' empties\n"
               "  ConfirmExit yes|no     ask before the window program closes\n"
               "  CheckNickName yes|no   look recipients up by address-book nickname\n"
               "  AutoRescan MINUTES     rescan interval, 0 = none\n"
               "  TosserType squish|fastecho|husky (or 0, 1, 2)\n"
               "  TosserConfig FILE      the tosser configuration file\n"
               "  FixLookalikes yes|no   write Cyrillic letters that look like Latin ones as\n"
               "                         the Latin letters (also on/off, true/false, 1/0)\n"
               "  Charset NAME           the program's charset: messages without a charset\n"
               "                         kludge are read in it, areas without a charset of\n"
               "                         their own write in it (CP866 by default)\n"
               "  ReplyInOriginalCharset yes|no\n"
               "                         write a reply in the charset of the message it\n"
               "                         answers (yes by default)\n"},
    {"demo", "usage: runel-cli demo DIR\n"
             "Creates a demo home in DIR (which must not exist or be empty): a profile,\n"
             "areas full of generated messages, a compiled nodelist, address-book entries.\n"},
};

// Written by Run while it reads the global options, and read by ChooseProfile once the profiles
// are loaded.
int gUserOption = -1; // --user N, -1 when not given

// Any number other than netmail and echomail comes out as "local". KindFolderName sorts areas by
// the same rule.
const char* AreaTypeName(uint8_t t) {
    switch (t) {
    case kAreaNetmail:
        return "netmail";
    case kAreaEchomail:
        return "echomail";
    default:
        return "local";
    }
}

// A base type without a name here is shown as "unknown" instead of passing for a valid one.
const char* BaseTypeName(uint8_t t) {
    return t == kBaseSquish ? "squish" : t == kBaseFido ? "msg" : t == kBaseJam ? "jam" : "unknown";
}

std::string DateText(DateTime t) {
    // "YYYY-MM-DD hh:mm:ss", digit by digit: a listing writes one per message.
    const DateParts p = DecodeDateTime(t);
    bool twoDigits = true;
    // One part outside 0 to 99 sends the date to snprintf, since put() would drop its higher
    // digits, and a negative one would give characters that are no digits.
    for (int v : {p.Month, p.Day, p.Hour, p.Minute, p.Second})
        twoDigits = twoDigits && v >= 0 && v < 100;
    if (p.Year < 0 || p.Year > 9999 || !twoDigits) {
        // snprintf cuts an overlong result at the end of the buffer, so even absurd parts cannot
        // write past it.
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day,
                      p.Hour, p.Minute, p.Second);
        return buf;
    }
    std::string out = "0000-00-00 00:00:00";
    // Writes from the last digit to the first and fills with zeros: put(5, 7, 2) sets position 6
    // to '7' and position 5 to '0'.
    auto put = [&out](size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + size_t(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, p.Year, 4);
    put(5, p.Month, 2);
    put(8, p.Day, 2);
    put(11, p.Hour, 2);
    put(14, p.Minute, 2);
    put(17, p.Second, 2);
    return out;
}

// Core text is UTF-8 already, so the bytes are copied as they are; only the container changes, to
// suit JsonStringArray.
std::vector<std::string> ToUtf8Lines(const StringList& lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
}

/// `s` without the characters up to the space at both ends, as the profile editor stores a
/// real name.
std::string TrimBlanks(const std::string& s) {
    size_t first = 0;
    size_t last = s.size();
    // The cast matters: as plain signed chars, the bytes of UTF-8 letters from 0x80 up would be
    // negative and count as blanks.
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ')
        ++first;
    // Stops at `first`, so a text of blanks alone gives an empty string.
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ')
        --last;
    return s.substr(first, last - first);
}

/// A control line as shown: the leading 0x01 becomes "@".
std::string ShownControlLine(std::string line) {
    // Looks at the first byte only; a line without the mark, such as SEEN-BY, comes back
    // unchanged.
    if (!line.empty() && line[0] == '\x01')
        line[0] = '@';
    return line;
}

/// Loads the configuration of the home without side effects on its files: a missing
/// "runelit.cfg" is an empty configuration, a damaged one an error (the window program keeps
/// a damaged file aside; the tool leaves it alone). The address book is read whenever it
/// exists, so that a command that saves the configuration keeps it.
void LoadHomeConfig() {
    // Starts from an empty configuration, which is also the result when neither file exists.
    ResetConfig();
    const std::string main = HomeFile(kMainConfigName);
    const std::string book = HomeFile(kAddressBookName);
    std::error_code ec;
    try {
        if (fs::exists(main, ec))
            DecodeMainConfig(ReadWholeFile(main), main);
        if (fs::exists(book, ec))
            DecodeAddressBook(ReadWholeFile(book), book);
    } catch (const Exception& e) {
        // A file may have been decoded in part when the error came. Dropping it keeps half a
        // configuration from being used or saved.
        ResetConfig();
        throw ECliFailure(std::string("cannot read the configuration: ") + e.what());
    }
    // The directory is known only now. An error here stands outside the try above, so it is not
    // reported as a damaged configuration.
    if (!NodelistDir.empty())
        LoadNodeIndex(NodelistDir);
}

/// The profile of --user N, else the only or the first one; null when there is none.
void ChooseProfile() {
    // CurrentUser points into Users, so it has to be chosen anew after each load. A number that
    // was asked for and is not found is an error; having no profile at all leaves null, and the
    // command decides what to do about it.
    CurrentUser = nullptr;
    if (gUserOption >= 0) {
        CurrentUser = FindUserById(gUserOption);
        if (!CurrentUser)
            throw ECliFailure("no profile numbered " + std::to_string(gUserOption));
    } else if (!Users.empty()) {
        CurrentUser = Users.front().get();
    }
}

/// Loads the configuration for a command that only reads it.
void LoadForReading() {
    // The order matters: the profiles to choose from exist only after loading.
    LoadHomeConfig();
    ChooseProfile();
}

// Turns the core's exception into an ECliFailure, so that the user reads what failed and Run ends
// with status 2. The commands here call it while their ConfigChange is still alive.
void Save() {
    try {
        SaveConfig();
    } catch (const Exception& e) {
        throw ECliFailure(std::string("cannot save the configuration: ") + e.what());
    }
}

// --- commands -----------------------------------------------------------------------------

/// False when the base of a configured area has not been made yet: the tosser makes it on
/// the area's first mail. Anything at the path, readable or not, is a base.
bool BaseMade(const Area& area) {
    struct stat st {};
    // errno counts only after stat has failed. ENOENT alone means "not made yet": with a
    // permission error the area goes on to GetBase, and the trouble can be reported instead of
    // showing 0 messages.
    return ::stat(area.Path.c_str(), &st) == 0 || errno != ENOENT;
}

// Lists each area even when its base fails: the error goes to stderr, the count stays unknown, the
// loop goes on, and the exit status becomes 2.
int CmdAreas(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {"--json"});
    args.AtMost(0);
    bool failed = false;
    // With --json the array is collected here and printed at the end; the tab-separated lines go
    // out one by one.
    std::string json = "[";
    for (size_t i = 0; i < Areas.size(); ++i) {
        Area& e = *Areas[i];
        // Stays "?" when the base cannot be counted; JSON shows it as null.
        std::string count = "?";
        try {
            std::error_code ec;
            if (!BaseMade(e)) {
                count = "0";
            } else if (e.BaseType == kBaseFido && !fs::is_directory(e.Path, ec)) {
                // The *.MSG base would list a file in the directory's place as empty.
                throw ECliFailure(e.Path + ": not a directory");
            } else if (MessageBase* base = GetBase(e)) {
                base->Rescan();
                count = std::to_string(base->Count());
            }
        } catch (const std::exception& ex) {
            // Names the area, as the text of the exception may not say which one it was.
            std::cerr << "runel-cli: " << e.Name << ": " << ex.what() << "\n";
            failed = true;
        }
        if (args.Flag("--json")) {
            JsonObject o;
            o.Add("name", e.Name)
                .Add("area", e.Tag)
                .Add("type", AreaTypeName(e.AreaType))
                .Add("base", BaseTypeName(e.BaseType))
                .Add("path", e.Path)
                .Add("charset", AreaCharset(e));
            if (count == "?")
                o.AddRaw("count", "null");
            else
                o.AddRaw("count", count);
            // Each area adds one object, so a comma is due from index 1 on.
            json += (i ? "," : "") + o.Str();
        } else {
            std::cout << TsvLine({e.Name, e.Tag, AreaTypeName(e.AreaType),
                                  BaseTypeName(e.BaseType), e.Path, count});
        }
    }
    if (args.Flag("--json"))
        std::cout << json << "]\n";
    return failed ? 2 : 0;
}

// The fields that 'list --json' and 'show --json' share. `n` is the number shown to the user,
// counted from 1. The message must already be loaded far enough for its addresses, which come from
// the control lines.
JsonObject MessageHeaderJson(int n, const Message& m) {
    JsonObject o;
    o.AddNumber("number", n)
        .Add("from", m.FromName)
        .Add("fromAddr", AddrToStr(m.FromAddr))
        .Add("to", m.ToName)
        .Add("toAddr", AddrToStr(m.ToAddr))
        .Add("subject", m.Subject)
        .Add("dateWritten", DateText(m.DateWritten))
        .Add("dateArrived", DateText(m.DateArrived))
        .AddNumber("attr", m.Attr)
        .Add("attrText", AttrText(m));
    return o;
}

// Both orders share `format` and `emit`. Base order goes through ListMessages, which formats on
// several threads; thread order is known only after BuildThreads and is read here, one message
// after another.
int CmdList(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {"--json", "--threads"});
    args.AtMost(1);
    // Must live as long as the listing: `base` is a reference obtained from it, and `format` uses
    // its label.
    CliArea area = ResolveArea(args.Need(0, "AREA"));
    // Listed only: each message's header and control lines are read as it is printed.
    MessageBase& base = area.Base();
    const bool json = args.Flag("--json");
    const bool threads = args.Flag("--threads");
    // One message as it is listed. The addresses come from the control lines; the text is read
    // only for a sender that only the origin line names. One message that cannot be read is
    // reported and listed as such; the rest follow. Runs on the listing's threads.
    auto format = [&](int position, const ThreadEntry& entry, Message& m, const std::string& why,
                      ListingPiece& piece) {
        // `position` is the place in the output and decides about the comma; the index is the
        // place in the base, shown from 1. With --threads the two differ.
        const int i = entry.Index;
        // Level 0 means that not even the header was read. At a higher level with `why` set, the
        // error is reported, but the fields that could be read are still listed.
        const bool unreadable = m.LoadLevel == 0;
        if (unreadable || !why.empty()) {
            piece.Errors += "runel-cli: " + area.Label() + ": message " + std::to_string(i + 1) +
                            " cannot be read" + (why.empty() ? "" : ": " + why) + "\n";
            piece.Failed = true;
        }
        // Writes only to `piece` and not to shared data, because several calls can run at the same
        // time.
        std::string& out = piece.Out;
        if (json) {
            out += position > 0 ? "," : "";
            JsonObject o;
            if (unreadable)
                o.AddNumber("number", i + 1).AddBool("unreadable", true);
            else
                o = MessageHeaderJson(i + 1, m);
            // Added for an unreadable message too, so that its place in the thread is still shown.
            if (threads) {
                // A negative parent means that the message answers none in this area; an index
                // becomes a number by adding 1.
                if (entry.Parent >= 0)
                    o.AddNumber("parent", entry.Parent + 1);
                else
                    o.AddRaw("parent", "null");
                o.AddNumber("depth", entry.Depth);
            }
            out += o.Str();
        } else {
            out += std::to_string(i + 1);
            out += '\t';
            if (threads) {
                out += std::to_string(entry.Depth);
                out += '\t';
            }
            // The six tabs leave names, addresses, subject and date empty, so the word lands in
            // the seventh column, the attributes.
            if (unreadable)
                out += "\t\t\t\t\t\tunreadable\n";
            else
                AppendTsvLine(out, {m.FromName, AddrToStr(m.FromAddr), m.ToName,
                                    AddrToStr(m.ToAddr), m.Subject, DateText(m.DateWritten),
                                    AttrText(m)});
        }
    };
    bool failed = false;
    // Passes one finished piece on. Output is flushed before errors are written, so that on a
    // terminal an error does not appear ahead of the lines printed before it.
    auto emit = [&](ListingPiece& piece) {
        std::cout.write(piece.Out.data(), static_cast<std::streamsize>(piece.Out.size()));
        if (!piece.Errors.empty()) {
            std::cout.flush();
            std::cerr << piece.Errors;
        }
        // Once set it stays set, so one unreadable message is enough for exit status 2.
        failed = failed || piece.Failed;
    };
    // Printed ahead of the first piece, since the array is streamed and not held as a whole.
    if (json)
        std::cout << "[";
    if (threads) {
        // The order depends on the MSGID and REPLY lines of the whole area, so the threads are
        // built before the first line goes out.
        const std::vector<ThreadEntry> order = BuildThreads(CollectThreadItems(base));
        ListingPiece piece;
        for (size_t k = 0; k < order.size(); ++k) {
            const int i = order[k].Index;
            Message* m = base.GetMessage(i);
            std::string why;
            try {
                m->LoadForListing();
            } catch (const std::exception& ex) {
                // Kept for `format`, which reports it; one bad message does not end the listing.
                why = ex.what();
            }
            format(static_cast<int>(k), order[k], *m, why, piece);
            // The text and then the message are given back right after formatting, so a long area
            // is not held in memory. `m` must not be used after the release.
            m->ReleaseText();
            base.ReleaseMessage(i);
            // Collects about 64 KB before writing, to save many small writes. An error sends the
            // piece out at once, so that it appears near its own line.
            if (piece.Out.size() >= 64 * 1024 || !piece.Errors.empty()) {
                emit(piece);
                piece = ListingPiece();
            }
        }
        // Whatever is left below the limit; an empty piece writes nothing.
        emit(piece);
    } else {
        // The lines go out in large pieces, read ahead on several threads: an area may list a
        // hundred thousand messages.
        ListMessages(
            base,
            [&](int index, Message& m, const std::string& why, ListingPiece& piece) {
                // Without --threads `format` uses the index alone, so parent and depth can keep
                // their defaults.
                ThreadEntry entry;
                entry.Index = index;
                format(index, entry, m, why, piece);
            },
            emit);
    }
    if (json)
        std::cout << "]\n";
    return failed ? 2 : 0;
}

/// The canonical name of a charset given on the command line; ECliUsage when Runel does not
/// know it.
std::string KnownCharsetArgument(const std::string& text) {
    const std::string name = KnownCharsetName(ToCore(text));
    // An empty name stands for "not known". The error repeats the word as typed, with control
    // bytes escaped so that they cannot act on the terminal.
    if (name.empty())
        throw ECliUsage("not a charset Runel knows: " + EscapeControlBytes(text));
    return name;
}

int CmdShow(const std::vector<std::string>& words) {
    CliArgs args(words, {"--charset"}, {"--json", "--hidden"});
    args.AtMost(2);
    // All arguments are checked before the area is opened, so a mistyped number or charset gives a
    // usage error (status 1) even when the area does not exist.
    const std::string& areaName = args.Need(0, "AREA");
    const int n = ParseMessageNumber(args.Need(1, "message number N"));
    const std::string charset =
        args.Value("--charset") ? KnownCharsetArgument(*args.Value("--charset")) : std::string();
    CliArea area = ResolveArea(areaName);
    Message& m = area.MessageAt(n);
    // Reads the same message again in the charset asked for; without the option the message stays
    // as MessageAt gave it.
    if (!charset.empty()) {
        try {
            m.LoadInCharset(charset);
        } catch (const std::exception& e) {
            throw ECliFailure(area.Label() + ": message " + std::to_string(n) + ": " + e.what());
        }
        // Level 2 has the text. A load that ends below it without an exception is a failure as
        // well, or an empty body would be shown as if it were the message.
        if (m.LoadLevel < 2)
            throw ECliFailure(area.Label() + ": message " + std::to_string(n) +
                              " cannot be read");
    }
    if (args.Flag("--json")) {
        // The JSON form carries the control lines whether or not --hidden is given, and unaltered:
        // the leading 0x01 is not replaced by "@" here.
        JsonObject o = MessageHeaderJson(n, m);
        o.Add("charset", m.Charset);
        // The field is left out, not empty, when the message named no unknown charset.
        if (!m.UnknownCharset.empty())
            o.Add("unknownCharset", m.UnknownCharset);
        o.AddRaw("kludges", JsonStringArray(ToUtf8Lines(m.Kludges)))
            .AddRaw("body", JsonStringArray(ToUtf8Lines(m.Body)))
            .AddRaw("tail", JsonStringArray(ToUtf8Lines(m.Tail)));
        std::cout << o.Str() << "\n";
        return 0;
    }
    const bool hidden = args.Flag("--hidden");
    // An address that formats as empty gives nothing at all, so no empty brackets follow the name.
    auto addrPart = [](const FtnAddr& a) {
        std::string s = AddrToStr(a);
        return s.empty() ? std::string() : " (" + s + ")";
    };
    std::cout << "From: " << m.FromName << addrPart(m.FromAddr) << "\n"
              << "To: " << m.ToName << addrPart(m.ToAddr) << "\n"
              << "Subj: " << m.Subject << "\n"
              << "Date: " << DateText(m.DateWritten) << "\n"
              << "Attr: " << AttrText(m) << "\n\n";
    if (hidden)
        for (const auto& l : m.Kludges)
            std::cout << ShownControlLine(l) << "\n";
    for (const auto& l : m.Body)
        std::cout << l << "\n";
    if (hidden)
        for (const auto& l : m.Tail)
            std::cout << ShownControlLine(l) << "\n";
    return 0;
}

/// The lines of a text: LF, CR LF or CR end a line; a final line end adds no empty line; a
/// leading UTF-8 byte-order mark is dropped.
StringList SplitTextLines(const std::string& text) {
    StringList lines;
    std::string cur;
    // A byte-order mark written by some editors is no text.
    const size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // `start` is 3 only when the text begins with the mark, as rfind from position 0 can match
    // nowhere else; the same bytes further in are kept.
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line: "a\r\nb\n\nc"
            // gives "a", "b", "" and "c".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    // Holds the last line of a text without a final line end. After a final line end `cur` is
    // empty and nothing is added.
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

/// The lines of a text typed on the terminal as core text (SplitTextLines, each through
/// ToCore).
StringList TextToCoreLines(const std::string& terminal) {
    // Splits before converting, so the byte-order mark is compared with the raw bytes of the
    // input.
    StringList lines = SplitTextLines(terminal);
    for (std::string& l : lines)
        l = ToCore(l);
    return lines;
}

// Follows the composer: prepare from the template or the quoted message, apply the
// first-activation defaults, set the fields given, complete the body, store. Options are checked
// first, so a usage error touches neither area nor input.
int CmdPost(const std::vector<std::string>& words) {
    CliArgs args(words,
                 {"--subject", "--to", "--to-addr", "--from", "--from-addr", "--reply", "--text"},
                 {});
    args.AtMost(1);
    const std::string& areaName = args.Need(0, "AREA");
    if (!args.Value("--subject") && !args.Value("--reply"))
        throw ECliUsage("post needs --subject (or --reply N)");
    // Both are parsed up front, so a bad address is refused before standard input is read and
    // before a base is made.
    FtnAddr toAddr, fromAddr;
    auto parseAddr = [](const std::string& text, FtnAddr& out) {
        try {
            FtnAddr a = StrToAddr(ToCore(text));
            // An address that comes out without a zone is treated like one that does not parse:
            // the exception is caught just below and becomes the usage error. `out` is set only
            // when all is well.
            if (a.zone == UnknownZone)
                throw EConvertError("no zone");
            out = a;
        } catch (const EConvertError&) {
            throw ECliUsage("not an FTN address: " + text);
        }
    };
    if (auto v = args.Value("--to-addr"))
        parseAddr(*v, toAddr);
    if (auto v = args.Value("--from-addr"))
        parseAddr(*v, fromAddr);
    // 0: a new message; message numbers start at 1.
    const int replyTo = args.Value("--reply") ? ParseMessageNumber(*args.Value("--reply")) : 0;

    // The fields given on the command line are what the user typed in the composer's header.
    // They are set before the template is expanded, so that its macros show them, and again
    // after the composer's first-activation defaults, which would replace the sender address.
    auto given = [&](Message& msg) {
        // An option that was not given leaves its field alone, so running this twice does not wipe
        // what the template, the reply or the defaults put there.
        if (auto v = args.Value("--from"))
            msg.SetFromName(ToCore(*v));
        if (args.Value("--from-addr"))
            msg.FromAddr = fromAddr;
        if (auto v = args.Value("--to"))
            msg.SetToName(ToCore(*v));
        if (args.Value("--to-addr"))
            msg.ToAddr = toAddr;
        if (auto v = args.Value("--subject"))
            msg.SetSubject(ToCore(*v));
    };
    CliArea area = ResolveArea(areaName);
    // Read before the base is made, so a FILE that cannot be read leaves nothing new on the disk.
    const std::string text =
        args.Value("--text") ? ReadWholeFile(*args.Value("--text")) : ReadStandardInput();

    // A configured area that has had no mail yet has no base: it is made as the tosser makes
    // it, so that the first message of a new home can be written.
    if (!area.Owned) {
        try {
            MakeBaseIfMissing(*area.Echo);
        } catch (const Exception& e) {
            throw ECliFailure(area.Label() + ": cannot make the base: " + e.what());
        }
    }
    MessageBase& base = area.Base();
    PreparedMessage prepared;
    if (replyTo > 0) {
        Message& source = area.MessageAt(replyTo);
        prepared = PrepareReply(ReplyKind::ToSender, source, *area.Echo, CurrentUser, false,
                                RandomSource(), given);
    } else {
        prepared = PrepareNewMessage(*area.Echo, CurrentUser, RandomSource(), given);
    }
    // `prepared` still owns the message until SaveNewMessage takes it below; after that this
    // reference must not be used.
    Message& msg = *prepared.Message;
    InitComposerMessage(msg, CurrentUser);
    given(msg);

    // Tested only now, when each source of an address has had its turn: the preparation, the
    // defaults and --from-addr.
    if (msg.FromAddr.zone == UnknownZone)
        throw ECliUsage("the sender has no address: give --from-addr or set the area's own "
                        "address");

    // The prepared lines, such as a greeting and a quote, come first; the text from FILE or
    // standard input goes below them.
    StringList lines = msg.Body;
    for (auto& l : TextToCoreLines(text))
        lines.push_back(l);
    // Comes after the text, since the tear and origin lines have to close the message. The choice
    // of origins is the configured list.
    AppendTearAndOrigin(lines, *area.Echo, msg.FromAddr, Origins);

    ComposerFields fields;
    fields.FromName = msg.FromName;
    fields.FromAddr = AddrToStr(msg.FromAddr);
    fields.ToName = msg.ToName;
    fields.ToAddr = AddrToStr(msg.ToAddr);
    fields.Subject = msg.Subject;
    fields.Lines = lines;
    // The addresses are handed over as text and can fail to parse again; that is reported as a
    // matter of the options given, with status 1.
    try {
        StoreFields(msg, fields, true);
    } catch (const EConvertError&) {
        throw ECliUsage("the sender has no valid address: give --from-addr or set the area's "
                        "own address");
    }
    try {
        SaveNewMessage(std::move(prepared.Message));
    } catch (const std::exception& e) {
        throw ECliFailure(area.Label() + ": cannot store the message: " + e.what());
    }
    // Every format gives a new message the place after every other one.
    if (!base.Scanned)
        base.Rescan();
    std::cout << base.Count() << "\n";
    return 0;
}

int CmdDelete(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(2);
    const std::string& areaName = args.Need(0, "AREA");
    const int n = ParseMessageNumber(args.Need(1, "message number N"));
    CliArea area = ResolveArea(areaName);
    Message& m = area.MessageAt(n, 1);
    MessageBase& base = area.Base();
    try {
        // Must succeed before the object is deleted below. On an exception the function ends here
        // and the object stays with the base.
        base.DeleteMessage(&m);
    } catch (const std::exception& e) {
        throw ECliFailure(area.Label() + ": cannot delete message " + std::to_string(n) + ": " +
                          e.what());
    }
    delete &m; // the base hands the deleted object to the caller
    return 0;
}

// One body for both commands, as arguments, errors and the number printed are alike; `move`
// decides only which call does the work.
int CmdCopyMove(const std::vector<std::string>& words, bool move) {
    CliArgs args(words, {}, {});
    args.AtMost(3);
    const std::string& fromName = args.Need(0, "AREA");
    const int n = ParseMessageNumber(args.Need(1, "message number N"));
    const std::string& toName = args.Need(2, "TO_AREA");
    // Both areas are resolved, the message is read and the target is opened before anything is
    // written, so a mistyped TO_AREA leaves the source untouched.
    CliArea from = ResolveArea(fromName);
    CliArea to = ResolveArea(toName);
    Message& source = from.MessageAt(n);
    MessageBase& target = to.Base();
    try {
        // A move takes the original out of its base, so `source` must not be used after this.
        if (move)
            MoveMessageTo(&source, *to.Echo);
        else
            CopyMessageTo(source, *to.Echo);
    } catch (const std::exception& e) {
        throw ECliFailure(from.Label() + ": message " + std::to_string(n) + " to " + to.Label() +
                          ": " + e.what());
    }
    // Every format gives a new message the place after every other one.
    if (!target.Scanned)
        target.Rescan();
    std::cout << target.Count() << "\n";
    return 0;
}

int CmdWrite(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {"--hidden", "--append"});
    args.AtMost(3);
    const std::string& areaName = args.Need(0, "AREA");
    const int n = ParseMessageNumber(args.Need(1, "message number N"));
    // The remaining argument is fetched before the area is opened, so a missing FILE is a usage
    // error whatever state the base is in.
    const std::string file = args.Need(2, "FILE");
    CliArea area = ResolveArea(areaName);
    Message& m = area.MessageAt(n);
    // The whole text is made before the file is touched, so a message that cannot be read leaves
    // FILE as it was.
    const std::string text = MessageWriteText(m, args.Flag("--hidden"));
    try {
        if (args.Flag("--append")) {
            // An existing file is opened for writing and continued from its end; a missing one is
            // created, so --append also works for the first message.
            FileStream out(file, fs::exists(file) ? fmOpenReadWrite : fmCreate);
            out.Seek(0, SeekOrigin::End);
            out.WriteString(text);
        } else {
            WriteFileAtomically(file, text);
        }
    } catch (const Exception& e) {
        throw ECliFailure(e.what());
    }
    return 0;
}

// --dir goes before the configured directory. Callers append file names directly, so the result
// ends in a slash: "lists" gives "lists/".
std::string NodelistDirOf(const CliArgs& args) {
    std::string dir = args.Value("--dir") ? *args.Value("--dir") : NodelistDir;
    if (dir.empty())
        throw ECliUsage("no nodelist directory: give --dir DIR or configure one");
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

int CmdNodelist(const std::vector<std::string>& words) {
    CliArgs args(words, {"--dir"}, {});
    if (args.Need(0, "nodelist subcommand (compile)") != "compile")
        throw ECliUsage("unknown nodelist subcommand " + args.Positional()[0]);
    const std::string dir = NodelistDirOf(args);
    // Masks on the command line replace the configured ones and do not add to them. Word 0 is the
    // subcommand, so the masks start at 1.
    StringList masks;
    for (size_t i = 1; i < args.Positional().size(); ++i)
        masks.push_back(args.Positional()[i]);
    if (masks.empty())
        masks = NodelistMasks;
    if (masks.empty())
        throw ECliUsage("no nodelist masks: give MASK... or configure them");
    // The bar is drawn on a terminal only; in a pipe or a log its control characters would be left
    // between the messages.
    const bool bar = isatty(STDERR_FILENO);
    int lastPercent = -1;
    std::string lastPath;
    NodelistProgress progress = [&](int percent, const std::string& path) {
        // Redraws only when the percentage or the file has changed, however often the compiler
        // calls.
        if (!bar || (percent == lastPercent && path == lastPath))
            return;
        lastPercent = percent;
        lastPath = path;
        const int width = 30;
        // Whole numbers round down: 45 percent fills 45 * 30 / 100 = 13 places with '#', and the
        // resize adds 17 dots.
        std::string fill(static_cast<size_t>(percent * width / 100), '#');
        fill.resize(width, '.');
        // The carriage return writes over the previous bar, and the escape sequence clears the
        // rest of the line, where a longer file name may have stood.
        std::cerr << "\r[" << fill << "] " << percent << "% " << fs::path(path).filename().string()
                  << "\x1b[K" << std::flush;
    };
    NodelistCompileResult r;
    try {
        r = CompileNodelist(dir, masks, progress);
    } catch (const Exception& e) {
        // Ends the line of the bar, so that the error starts on a line of its own.
        if (bar)
            std::cerr << "\n";
        throw ECliFailure(e.what());
    }
    if (bar)
        std::cerr << "\n";
    // Reported before the test of Written, because these lines are the explanation when nothing
    // could be indexed.
    for (const NodelistSkippedLine& s : r.Skipped)
        std::cerr << "runel-cli: " << EscapeControlBytes(s.File) << ", line " << s.Line << ": "
                  << s.Reason << " (skipped)\n";
    if (!r.Written)
        throw ECliFailure("nothing indexed: every line that lists a system was skipped; the "
                          "previous index is kept");
    if (!r.Skipped.empty())
        std::cerr << "runel-cli: " << r.Skipped.size()
                  << (r.Skipped.size() == 1 ? " line" : " lines") << " skipped\n";
    std::cout << r.Files << " files, " << r.Entries << " entries\n";
    return 0;
}

int CmdNode(const std::vector<std::string>& words) {
    CliArgs args(words, {"--dir", "--name"}, {});
    const std::string dir = NodelistDirOf(args);
    // An index of its own, not the one loaded with the configuration, because --dir may name
    // another directory.
    NodeIndex index;
    LoadNodeIndex(dir, index);
    if (index.empty())
        throw ECliFailure(dir + kNodeIndexFileName +
                          ": no node index (run 'runel-cli nodelist compile')");
    // The systems found, with their lines when the search read them already.
    std::vector<NodeNameMatch> hits;
    // The two forms exclude each other: with --name no word may be left over, without it exactly
    // one address is expected.
    if (auto name = args.Value("--name")) {
        args.AtMost(0);
        try {
            hits = FindNodesBySysopPart(dir, index, ToCore(*name));
        } catch (const Exception& ex) {
            throw ECliFailure(ex.what());
        }
    } else {
        args.AtMost(1);
        const std::string text = args.Need(0, "ADDR or --name NAME");
        FtnAddr a;
        try {
            a = StrToAddr(ToCore(text));
        } catch (const EConvertError&) {
            throw ECliUsage("not an FTN address: " + text);
        }
        // Entries are compared by zone too, so an address without one cannot be looked up.
        if (a.zone == UnknownZone)
            throw ECliUsage("the address needs a zone: " + text);
        // An address listed more than once (in two nodelists, say) gives a line for each.
        if (index.FindByAddr(a.zone, a.net, a.node, a.point) != NodeIndex::npos)
            for (size_t pos = 0; pos < index.size(); ++pos) {
                // FindByAddr has only told that there is a match; the walk over the whole index
                // collects them all, in index order.
                const NodeIndexEntry& e = index[pos];
                // Compares the four numbers only; a domain typed with the address plays no part.
                if (e.zone == a.zone && e.net == a.net && e.node == a.node && e.point == a.point)
                    hits.push_back({pos, std::string()});
            }
        // The lines of all hits are read before the first is printed, so a failure does not leave
        // half a list on stdout.
        try {
            for (NodeNameMatch& hit : hits)
                hit.Line = ReadNodeLine(dir, index[hit.Position]);
        } catch (const Exception& ex) {
            throw ECliFailure(ex.what());
        }
    }
    // Finding nothing is a failure with status 2, so a script can tell it from a hit without
    // reading the output.
    if (hits.empty())
        throw ECliFailure("not in the node index");
    for (const NodeNameMatch& hit : hits) {
        const NodeIndexEntry& e = index[hit.Position];
        // Fields count from 0: keyword, number, system name, location, sysop, phone. So 2 to 5 are
        // the columns after the address.
        std::cout << TsvLine(
            {AddrToStr4D(MakeAddr(e.zone, e.net, e.node, e.point)),
             NodeLineField(hit.Line, 2), NodeLineField(hit.Line, 3),
             NodeLineField(hit.Line, 4), NodeLineField(hit.Line, 5)});
    }
    return 0;
}

int CmdImport(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(2);
    const std::string kind = args.Need(0, "tosser kind (squish or husky)");
    const std::string file = args.Need(1, "FILE");
    // Set in both accepted branches; the third one throws, so it is not read without a value.
    uint8_t type;
    if (kind == "squish")
        type = kTosserSquish;
    else if (kind == "husky")
        type = kTosserFidoconfig;
    else
        throw ECliUsage("unknown tosser kind " + kind + " (squish or husky)");
    // Takes the change lock and loads the configuration, so it must come before the import. It
    // lives to the end of the function and thus covers Save.
    ConfigChange change;
    TerminalProgress line;
    ImportResult r = ImportTosserAreas(type, file, [&](size_t areas, const std::string& tag) {
        line.Show(std::to_string(areas) + (areas == 1 ? " area: " : " areas: ") + tag);
    });
    // Ends the progress line before results or an error are printed.
    line.Finish();
    // Leaves before Save, so a failed import changes nothing in the configuration on disk.
    if (r.Status != ImportStatus::Done)
        throw ECliFailure(r.Message);
    // As the general setup's "Load...": the tosser and its file are remembered.
    StoreTosserChoice(type, file);
    for (const Area* e : r.Created)
        std::cout << TsvLine({"created", e->Name, e->Path});
    for (const Area* e : r.Updated)
        std::cout << TsvLine({"updated", e->Name, e->Path});
    for (const auto& s : r.Removed)
        std::cout << TsvLine({"removed", s});
    for (const auto& s : r.Skipped)
        std::cout << TsvLine({"skipped", s.Tag, s.File + ":" + std::to_string(s.Line),
                              s.Reason});
    for (const auto& s : r.TakenOver)
        std::cout << TsvLine({"taken over", s});
    // Null means that no profile was made, and then nothing is printed. It has to run before Save
    // to be stored with the areas.
    if (const Profile* made = AddSysopProfile(r.SysopName))
        std::cout << TsvLine({"profile", std::to_string(made->UserId), made->UserName});
    // Notes and warnings go to stderr, so stdout holds just the tab-separated result lines.
    for (const auto& s : r.Notes)
        std::cerr << "runel-cli: " << s << "\n";
    for (const auto& s : r.Warnings)
        std::cerr << "runel-cli: warning: " << s << "\n";
    Save();
    return 0;
}

int CmdUser(const std::vector<std::string>& words) {
    CliArgs args(words, {"--id", "--real"}, {});
    const std::string& sub = args.Need(0, "user subcommand (add or set)");
    // Goes off before the word count is checked, since 'set' takes more words than 'add'.
    if (sub == "set")
        return CmdUserSet(args);
    args.AtMost(2);
    if (sub != "add")
        throw ECliUsage("unknown user subcommand " + sub);
    const std::string name = ToCore(args.Need(1, "NAME"));
    // Empty when --id is not given. A plain number could not say that, since 0 is a valid profile
    // number.
    std::optional<int32_t> givenId;
    if (auto v = args.Value("--id")) {
        try {
            size_t used = 0;
            // stoll alone would read "12x" as 12, so `used` must reach the end of the text. Wrong
            // range, trailing characters and stoll's own exceptions all end in the one handler
            // below.
            long long n = std::stoll(*v, &used);
            if (used != v->size() || n < 0 || n > 9999)
                throw std::out_of_range("id");
            givenId = static_cast<int32_t>(n);
        } catch (const std::exception&) {
            throw ECliUsage("--id needs a number from 0 to 9999: " + *v);
        }
    }
    // Comes after the argument checks, so a usage error does not take the lock, and before
    // ProposeUserId, which needs the profiles loaded.
    ConfigChange change;
    const int32_t id = givenId ? *givenId : ProposeUserId();
    auto user = std::make_unique<Profile>();
    user->UserName = ShortStr(name);
    if (auto v = args.Value("--real"))
        user->RealName = ShortStr(TrimBlanks(ToCore(*v)));
    user->UserId = id;
    // Checked before the profile joins Users, so a refused one leaves nothing to undo.
    if (std::string why = CheckUserProfile(*user); !why.empty())
        throw ECliFailure(why);
    // Composed while `user` still owns the profile, as the pointer is null after the move. It is
    // printed only when saving has worked.
    const std::string made = "profile " + std::to_string(id) + ": " + user->UserName;
    Users.push_back(std::move(user));
    Save();
    std::cout << made << "\n";
    return 0;
}

int CmdUsers(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(0);
    for (const auto& u : Users)
        std::cout << TsvLine(
            {std::to_string(u->UserId), u->UserName, u->RealName});
    return 0;
}

// Prints depth first: a folder's line, then its children with two more blanks. A node at depth 2
// starts after four blanks. The indent is written apart from TsvLine, which forms the fields.
void PrintTree(const AreaNodeList& tree, int depth) {
    for (const auto& node : tree) {
        std::cout << std::string(static_cast<size_t>(depth) * 2, ' ');
        if (node->IsFolder) {
            std::cout << TsvLine({'[' + node->FolderName + ']'});
            PrintTree(node->Children, depth + 1);
        } else if (node->Echo != nullptr) {
            std::cout << TsvLine({node->Echo->Name, node->Echo->Tag});
        }
    }
}

/// The top-level folder for the areas of a kind, as 'tree add --all' files them.
const char* KindFolderName(uint8_t areaType) {
    // These names are matched exactly by TopFolder, so a folder that the user called "netmail" is
    // not taken for "Netmail".
    switch (areaType) {
    case kAreaNetmail:
        return "Netmail";
    case kAreaEchomail:
        return "Echomail";
    default:
        return "Local";
    }
}

/// The children of the top-level folder `name` of `top`, which is appended when missing.
AreaNodeList& TopFolder(AreaNodeList& top, const std::string& name) {
    // Searches the top level alone, and the first folder of that name wins; one of the same name
    // deeper in the tree is not used.
    auto it = std::find_if(top.begin(), top.end(),
                           [&](const auto& n) { return n->IsFolder && n->FolderName == name; });
    if (it == top.end()) {
        auto node = std::make_unique<AreaNode>();
        node->IsFolder = true;
        node->FolderName = name;
        top.push_back(std::move(node));
        // Adding a node may move the list's storage, so the iterator from the search is no longer
        // valid and is taken anew.
        it = std::prev(top.end());
    }
    // The children belong to the node, which has its own place in memory, so the reference stays
    // good when `top` grows later. CmdTree relies on that for `into`.
    return (*it)->Children;
}

// Shows the tree without a subcommand and changes it with 'add' or 'remove'. The form of the
// command is checked first, then the configuration is loaded, then all names are resolved, and
// only then does the tree change.
int CmdTree(const std::vector<std::string>& words) {
    CliArgs args(words, {"--folder"}, {"--all"});
    const std::vector<std::string>& pos = args.Positional();
    const std::string sub = pos.empty() ? std::string() : pos[0];
    if (!sub.empty() && sub != "add" && sub != "remove")
        throw ECliUsage("unknown tree subcommand " + sub);
    if (sub != "add" && (args.Flag("--all") || args.Value("--folder")))
        throw ECliUsage("--all and --folder belong to 'tree add'");
    if (sub.empty())
        args.AtMost(0);
    // Equal in both wrong cases: --all together with names is true == true, neither of them is
    // false == false.
    if (sub == "add" && args.Flag("--all") == (pos.size() > 1))
        throw ECliUsage("tree add needs AREA names or --all, not both");
    if (sub == "remove")
        args.Need(1, "AREA");
    // Kept apart from an empty text, which is refused: no value means that --folder was not given.
    std::optional<std::string> folder;
    if (auto v = args.Value("--folder")) {
        folder = ShortStr(TrimBlanks(ToCore(*v)));
        if (folder->empty())
            throw ECliUsage("--folder needs a name");
    }
    // Optional because plain 'tree' needs no lock. Once made, it holds until the function returns,
    // after Save.
    std::optional<ConfigChange> change;
    if (sub.empty())
        LoadForReading();
    else
        change.emplace();
    // Can be tested only after loading. It holds for showing as well as for changing, since the
    // tree belongs to a profile.
    if (CurrentUser == nullptr)
        throw ECliFailure("there is no profile (add one with 'runel-cli user add NAME')");
    if (sub.empty()) {
        PrintTree(CurrentUser->AreaTree, 0);
        return 0;
    }

    // Every name is resolved before anything changes.
    std::vector<Area*> areas;
    if (args.Flag("--all")) {
        for (const auto& e : Areas)
            areas.push_back(e.get());
    } else {
        for (size_t i = 1; i < pos.size(); ++i) {
            CliArea area = ResolveArea(pos[i]);
            // An area named by its path belongs to `area` and goes away with it, so the tree could
            // not keep a pointer to it.
            if (area.Owned)
                throw ECliFailure(pos[i] + ": not a configured area (import or configure it "
                                           "first)");
            // Outlives `area`, because a configured area is owned by the global Areas.
            areas.push_back(area.Echo);
        }
    }
    AreaNodeList& top = CurrentUser->AreaTree;
    if (sub == "remove") {
        for (Area* e : areas) {
            // Gives a warning and no error: the remaining areas are still taken out and the status
            // stays 0.
            if (!TreeContainsArea(top, e))
                std::cerr << "runel-cli: " << e->Name << ": not in the tree\n";
            RemoveAreaFromTree(top, e);
        }
        Save();
        return 0;
    }
    // Named areas go to the top level or into --folder; --all without a folder files each
    // area under its kind, so that a whole tosser configuration arrives sorted.
    AreaNodeList* into = folder ? &TopFolder(top, *folder) : &top;
    // With `byKind` the target is found anew for each area, and `into` is left unused.
    const bool byKind = args.Flag("--all") && !folder;
    for (Area* e : areas) {
        // Looks at the tree as it is now, with the nodes added earlier in this loop, so an area
        // named twice is put in once.
        if (TreeContainsArea(top, e)) {
            // With --all it is expected that some areas are there already, so they are passed over
            // in silence.
            if (!args.Flag("--all"))
                std::cerr << "runel-cli: " << e->Name << ": already in the tree\n";
            continue;
        }
        auto node = std::make_unique<AreaNode>();
        node->Echo = e;
        (byKind ? TopFolder(top, KindFolderName(e->AreaType)) : *into).push_back(std::move(node));
        std::cout << TsvLine({"added", e->Name, e->Tag});
    }
    Save();
    return 0;
}

int CmdDemo(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(1);
    const std::string dir = args.Need(0, "DIR");
    TerminalProgress line;
    // The percentage and the area's name come from DemoBuilder::Finish, one call per message.
    CreateDemoHome(dir, [&](int percent, const std::string& area) { line.Bar(percent, area); });
    line.Finish();
    // Prints DIR as it was typed, although the saved configuration holds absolute paths.
    std::cout << dir << "\n";
    return 0;
}

// Looks the command up, answers its --help, sees to the configuration and runs it. An unknown name
// is refused first, so --help behind it gives the same error.
int Dispatch(const std::string& command, const std::vector<std::string>& rest) {
    // Built at the first call. The names must match the keys of kCommandHelp, and the functions
    // return the exit status.
    static const std::map<std::string, std::function<int(const std::vector<std::string>&)>>
        commands = {
            {"areas", CmdAreas},
            {"list", CmdList},
            {"search", CmdSearch},
            {"show", CmdShow},
            {"post", CmdPost},
            {"delete", CmdDelete},
            {"copy", [](const auto& w) { return CmdCopyMove(w, false); }},
            {"move", [](const auto& w) { return CmdCopyMove(w, true); }},
            {"write", CmdWrite},
            {"nodelist", CmdNodelist},
            {"node", CmdNode},
            {"import", CmdImport},
            {"user", CmdUser},
            {"users", CmdUsers},
            {"tree", CmdTree},
            {"config", CmdConfig},
            {"aka", CmdAka},
            {"akas", CmdAkas},
            {"area", CmdArea},
            {"template", CmdTemplate},
            {"templates", CmdTemplates},
            {"demo", CmdDemo},
        };
    auto it = commands.find(command);
    if (it == commands.end())
        throw ECliUsage("unknown command " + command);
    // --help counts anywhere behind the command, even where an option's value would stand. It is
    // answered before the configuration is read, so it also works in a home whose files are
    // damaged.
    for (const auto& w : rest)
        if (w == "--help" || w == "-h") {
            std::cout << kCommandHelp.at(command);
            return 0;
        }
    // The commands that may change the configuration load it themselves, under the change
    // lock (ConfigChange) when they do; the demo makes a home of its own.
    static const char* const kLoadingThemselves[] = {"demo",   "user", "import", "tree",
                                                     "config", "aka",  "area",   "template"};
    // A command not in the list above finds configuration and profile ready when it starts. One
    // that uses ConfigChange must be added to that list, or the configuration would be read twice.
    if (std::find(std::begin(kLoadingThemselves), std::end(kLoadingThemselves), command) ==
        std::end(kLoadingThemselves))
        LoadForReading();
    return it->second(rest);
}

/// Takes the terminal's codeset from the locale and converts the tool's output to it. JSON
/// stays UTF-8, as JSON is.
void SetUpTerminal(const std::vector<std::string>& words) {
    // nl_langinfo tells the codeset of the locale in force, so the environment's locale must be
    // set before it is asked.
    std::setlocale(LC_CTYPE, "");
    SetTerminalCodeset(nl_langinfo(CODESET));
    // The core's case tables and number formats want the C locale back.
    std::setlocale(LC_CTYPE, "C");
    // --json anywhere among the words keeps stdout unconverted; the messages on stderr are for the
    // terminal and are converted in either case.
    if (std::find(words.begin(), words.end(), "--json") == words.end())
        ConvertTerminalStream(std::cout);
    ConvertTerminalStream(std::cerr);
}

/// The global options and the command; the exit status.
int Run(const std::vector<std::string>& words) {
    try {
        size_t i = 0;
        for (; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (w == "--help" || w == "-h") {
                std::cout << kUsage;
                return 0;
            }
            if (w == "--home" || w == "--user") {
                if (i + 1 >= words.size())
                    throw ECliUsage("option " + w + " needs a value");
                const std::string& v = words[++i];
                if (w == "--home") {
                    // Takes effect at once, before any command loads a configuration; a later
                    // --home overrides an earlier one.
                    SetRunelHome(v);
                } else {
                    try {
                        size_t used = 0;
                        // stoi alone would read "3x" as 3, so `used` must cover the whole text. A
                        // negative number is refused because ChooseProfile takes it for "not
                        // given".
                        gUserOption = std::stoi(v, &used);
                        if (used != v.size() || gUserOption < 0)
                            throw std::invalid_argument(v);
                    } catch (const std::exception&) {
                        throw ECliUsage("--user needs a profile number: " + v);
                    }
                }
                continue;
            }
            break;
        }
        if (i >= words.size())
            throw ECliUsage("no command given");
        // `i` stands at the command itself, so its arguments begin one further on.
        std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());
        int status = Dispatch(words[i], rest);
        std::cout.flush();
        FreeConfig();
        return status;
    } catch (const ECliUsage& e) {
        // Handlers are tried from top to bottom, so the usage error, the one case with status 1,
        // must stand before the general handler. It alone adds the hint at --help.
        std::cerr << "runel-cli: " << e.what() << "\n"
                  << "Try 'runel-cli --help'.\n";
        return 1;
    } catch (const ECliFailure& e) {
        std::cerr << "runel-cli: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "runel-cli: " << e.what() << "\n";
        return 2;
    }
}

} // namespace cli

// The streams are set up before anything is written, the warning handler before any base is
// opened, and Run does the work. The exit status is the one Run returns.
int main(int argc, char** argv) {
    // The tool writes through the C++ streams only; unsynchronised they buffer a long listing
    // instead of handing every piece to the C library.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Random origins and RANDOMWORD differ from run to run, as in the window program.
    Randomize();
    // Done ahead of Run, so that even an error about the global options comes out in the
    // terminal's codeset.
    cli::SetUpTerminal(words);
    // What a base finds damaged in its files goes to stderr; the command goes on with every
    // intact message.
    // A listing reads on several threads: only the thread that writes the output flushes it.
    const std::thread::id writer = std::this_thread::get_id();
    SetBaseWarningHandler([writer](const std::string& text) {
        if (std::this_thread::get_id() == writer)
            std::cout.flush();
        // Joined into one string first, so a warning reaches the stream in a single insertion and
        // not in parts that another thread's output could come between.
        std::cerr << "warning: " + text + "\n";
    });
    const int status = cli::Run(words);
    // Reached after a failed command too, because Run turns its exceptions into a status.
    RestoreTerminalStreams();
    return status;
}
