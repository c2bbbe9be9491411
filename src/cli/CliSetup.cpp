// The tool's commands that change the setup: options, own addresses, areas, templates and a
// profile's template roles.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <iostream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include "config/AreaBase.h"
#include "config/Charsets.h"
#include "addressbook/Contact.h"
#include "model/FileStream.h"
#include "cli/CliAreas.h"
#include "cli/CliCommands.h"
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
#include "model/TextUtils.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace fs = std::filesystem;

namespace cli {

/// The name of the option this version knows as `name`, letter case ignored; empty when it
/// knows none.
std::string KnownOptionName(const std::string& name) {
    // The result is the known spelling, not the typed one, so that a lookup by it does not depend
    // on how the user wrote the letters.
    for (const std::string& known : KnownOptionNames())
        if (EqualsNoCase(known, name))
            return known;
    return std::string();
}

/// A yes/no value as the options take it: yes, no, on, off, true, false, 1, 0.
bool ParseYesNo(const std::string& what, const std::string& text) {
    for (const char* yes : {"yes", "on", "true", "1"})
        if (EqualsNoCase(text, yes))
            return true;
    for (const char* no : {"no", "off", "false", "0"})
        if (EqualsNoCase(text, no))
            return false;
    throw ECliFailure(what + " takes yes or no, not \"" + EscapeControlBytes(text) + "\"");
}

/// A whole number from `low` to `high`, or ECliFailure naming `what`.
long long ParseNumber(const std::string& what, const std::string& text, long long low,
                      long long high) {
    try {
        // stoll stops at the first character it cannot use, so the count of used characters must
        // equal the length: "12x" gives 12 with two of three characters used and is refused.
        size_t used = 0;
        const long long n = std::stoll(text, &used, 10);
        // Both limits are allowed values. stoll skips leading blanks by itself, hence the separate
        // test for a space. Text without digits or too large for long long makes stoll throw, and
        // the empty handler below leads to the same ECliFailure.
        if (used == text.size() && n >= low && n <= high && !text.empty() && text[0] != ' ')
            return n;
    } catch (const std::exception&) {
    }
    throw ECliFailure(what + " takes a number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not \"" + EscapeControlBytes(text) + "\"");
}

/// A value of a short-string field: one line of at most 255 bytes, else ECliFailure.
std::string ShortValue(const std::string& what, const std::string& text) {
    if (text.find_first_of("\r\n") != std::string::npos)
        throw ECliFailure(what + " takes one line, not \"" + EscapeControlBytes(text) + "\"");
    // The limit counts the bytes of the text as passed in. A caller that stores core text converts
    // it with ToCore first, so that the stored bytes are measured and not the longer UTF-8 form.
    if (text.size() > kShortStringMax)
        throw ECliFailure(what + " takes at most " + std::to_string(kShortStringMax) + " bytes");
    return text;
}

/// A directory as the setup stores it: with a trailing '/'; empty stays empty.
std::string DirectoryValue(const std::string& what, const std::string& text) {
    // The slash is added before the length check, so a path of 255 bytes without one becomes 256
    // bytes and is refused.
    std::string dir = text;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return ShortValue(what, dir);
}

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

// These names serve both ways: 'config' prints them and the TosserType setting compares its value
// with them. "unknown" is for display alone, as the setting does not try it.
const char* TosserTypeName(uint8_t t) {
    switch (t) {
    case kTosserSquish:
        return "squish";
    case kTosserFastEcho:
        return "fastecho";
    case kTosserFidoconfig:
        return "husky";
    default:
        return "unknown";
    }
}

/// One global setting of "runelit.cfg" as 'config' shows and sets it. A list setting takes
/// any number of values; every other exactly one.
struct ConfigSetting {
    const char* Name;
    bool List;
    std::function<std::vector<std::string>()> Get; ///< UTF-8
    // Throws ECliFailure for a value it refuses. A setting that is not a list reads v[0] without a
    // check, so the caller must pass one value; CmdConfig sees to that.
    std::function<void(const std::vector<std::string>&)> Set;
};

std::vector<std::string> ListValues(const StringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// The table is built on the first call and kept. Its functions read and write the global settings
// when they are called, so it stays right after the configuration is loaded again. The order of
// the entries is the order in which 'config' lists them.
const std::vector<ConfigSetting>& ConfigSettings() {
    static const std::vector<ConfigSetting> settings = {
        {"EchoLog", false, [] { return std::vector<std::string>{EchoLog}; },
         [](const auto& v) { EchoLog = ShortValue("EchoLog", v[0]); }},
        {"NetmailFlag", false, [] { return std::vector<std::string>{NetmailFlag}; },
         [](const auto& v) { NetmailFlag = ShortValue("NetmailFlag", v[0]); }},
        {"NetmailOut", false,
         [] { return std::vector<std::string>{NetmailOut ? NetmailOut->Path : std::string()}; },
         [](const auto& v) {
             // Checked before NetmailOut is touched, so a refused path leaves the area as it was.
             const std::string path = DirectoryValue("NetmailOut", v[0]);
             if (path.empty()) {
                 NetmailOut.reset();
                 return;
             }
             // As the general setup makes it: a *.MSG area of its own, outside Areas.
             if (!NetmailOut) {
                 // Only a newly made area gets these defaults. One that exists already keeps its
                 // attributes and its own address, and just its path changes.
                 NetmailOut = std::make_unique<Area>();
                 NetmailOut->BaseType = kBaseFido;
                 NetmailOut->DefaultAttr = uint16_t(kAttrPrivate | kAttrKillSent | kAttrLocal);
             }
             NetmailOut->Path = path;
             // Comes after the path is set, so that the base is made for the new directory.
             CreateBase(*NetmailOut);
         }},
        {"NodelistDir", false, [] { return std::vector<std::string>{NodelistDir}; },
         [](const auto& v) { NodelistDir = DirectoryValue("NodelistDir", v[0]); }},
        {"NodelistMasks", true, [] { return ListValues(NodelistMasks); },
         [](const auto& v) {
             // The new list is built aside and assigned when every entry has passed, so one bad
             // mask leaves the old list whole.
             StringList masks;
             for (const auto& s : v)
                 masks.push_back(ShortValue("NodelistMasks", s));
             NodelistMasks = masks;
         }},
        {"Origins", true, [] { return ListValues(Origins); },
         [](const auto& v) {
             StringList origins;
             // Converted first, so the length limit applies to the bytes that are stored.
             for (const auto& s : v)
                 origins.push_back(ShortValue("Origins", ToCore(s)));
             Origins = origins;
         }},
        {"ConfirmExit", false, [] { return std::vector<std::string>{YesNo(ConfirmExit)}; },
         [](const auto& v) { ConfirmExit = ParseYesNo("ConfirmExit", v[0]); }},
        {"CheckNickName", false, [] { return std::vector<std::string>{YesNo(CheckNickName)}; },
         [](const auto& v) { CheckNickName = ParseYesNo("CheckNickName", v[0]); }},
        {"AutoRescan", false, [] { return std::vector<std::string>{std::to_string(AutoRescan)}; },
         [](const auto& v) {
             // The upper limit is that of int32_t, so the cast cannot change the number; negative
             // values are refused.
             AutoRescan = int32_t(ParseNumber("AutoRescan", v[0], 0, INT32_MAX));
         }},
        {"TosserType", false, [] { return std::vector<std::string>{TosserTypeName(TosserType)}; },
         [](const auto& v) {
             // Takes the name in any letter case or the exact decimal number: "2" is accepted,
             // "02" is not.
             for (uint8_t t : {kTosserSquish, kTosserFastEcho, kTosserFidoconfig})
                 if (EqualsNoCase(v[0], TosserTypeName(t)) || v[0] == std::to_string(t)) {
                     TosserType = t;
                     return;
                 }
             throw ECliFailure("TosserType takes squish, fastecho or husky (0, 1 or 2), not \"" +
                               EscapeControlBytes(v[0]) + "\"");
         }},
        {"TosserConfig", false, [] { return std::vector<std::string>{TosserConfig}; },
         [](const auto& v) { TosserConfig = ShortValue("TosserConfig", v[0]); }},
        {"Charset", false, [] { return std::vector<std::string>{ProgramCharset()}; },
         [](const auto& v) {
             try {
                 // A charset that cannot be used raises EConvertError, which is turned into an
                 // ECliFailure naming the setting.
                 SetProgramCharset(ToCore(v[0]));
             } catch (const EConvertError& e) {
                 throw ECliFailure(std::string("Charset: ") + e.what());
             }
         }},
        {"ReplyInOriginalCharset", false,
         [] { return std::vector<std::string>{YesNo(ReplyInOriginalCharset())}; },
         [](const auto& v) {
             SetReplyInOriginalCharset(ParseYesNo("ReplyInOriginalCharset", v[0]));
         }},
    };
    return settings;
}

// The pointer leads into the static table and stays valid while the program runs. Null is no error
// here: it tells CmdConfig to treat the name as an option.
const ConfigSetting* FindConfigSetting(const std::string& name) {
    for (const ConfigSetting& s : ConfigSettings())
        if (EqualsNoCase(s.Name, name))
            return &s;
    return nullptr;
}

/// The lines of standard input as typed (the terminal's codeset), for a list setting given
/// as '-'; the setting converts them as it converts its arguments.
std::vector<std::string> StandardInputLines() {
    const StringList lines = SplitTextLines(ReadStandardInput());
    return std::vector<std::string>(lines.begin(), lines.end());
}

// Without a subcommand it lists everything, 'get' prints one value and 'set' changes one. A name
// is looked up in ConfigSettings first and among the options after that, in all three forms. 'set'
// finishes its usage checks before it makes the ConfigChange.
int CmdConfig(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {"--json"});
    const std::vector<std::string>& pos = args.Positional();
    const std::string sub = pos.empty() ? std::string() : pos[0];
    if (sub.empty()) {
        LoadForReading();
        JsonObject json;
        for (const ConfigSetting& s : ConfigSettings()) {
            const std::vector<std::string> values = s.Get();
            if (s.List) {
                json.AddRaw(s.Name, JsonStringArray(values));
                std::string joined;
                // A list takes one row in the text form, its values joined by line feeds in the
                // second field; in JSON it is an array of strings.
                for (size_t i = 0; i < values.size(); ++i)
                    joined += (i ? "\n" : "") + values[i];
                if (!args.Flag("--json"))
                    std::cout << TsvLine({s.Name, joined});
            } else if (!args.Flag("--json")) {
                std::cout << TsvLine({s.Name, values[0]});
            } else if (std::string(s.Name) == "AutoRescan") {
                // Taken from the variable itself, because Get has already made text of it and JSON
                // is to hold a number.
                json.AddNumber(s.Name, AutoRescan);
            } else if (std::string(s.Name) == "ConfirmExit" ||
                       std::string(s.Name) == "CheckNickName" ||
                       std::string(s.Name) == "ReplyInOriginalCharset") {
                // Get gives these as text, so the JSON value is won back by comparing with the
                // "yes" of YesNo. A new yes/no setting has to be named in this condition, or it
                // would be written as a string.
                json.AddBool(s.Name, values[0] == "yes");
            } else {
                json.Add(s.Name, values[0]);
            }
        }
        for (const std::string& name : KnownOptionNames()) {
            if (FindConfigSetting(name))
                continue; // listed above
            if (args.Flag("--json"))
                json.Add(name, GetOption(name));
            else
                std::cout << TsvLine({name, GetOption(name)});
        }
        if (args.Flag("--json"))
            std::cout << json.Str() << "\n";
        return 0;
    }
    if (args.Flag("--json"))
        throw ECliUsage("--json belongs to 'config' alone");
    if (sub == "get") {
        args.AtMost(2);
        const std::string& name = args.Need(1, "option NAME");
        // A command that only reads loads the configuration without a ConfigChange, and so does
        // not take the change lock.
        LoadForReading();
        if (const ConfigSetting* s = FindConfigSetting(name)) {
            for (const auto& v : s->Get())
                std::cout << TsvField(v) << "\n";
            return 0;
        }
        const std::string known = KnownOptionName(name);
        // An option of a newer version is kept in the file, and shown, by its own name.
        const std::string value = GetOption(known.empty() ? name : known);
        // An empty value is an error only for a name that is not known; a known option with an
        // empty value prints an empty line.
        if (known.empty() && value.empty())
            throw ECliFailure("no option named " + EscapeControlBytes(name));
        std::cout << TsvField(value) << "\n";
        return 0;
    }
    if (sub != "set")
        throw ECliUsage("unknown config subcommand " + sub);
    const std::string& name = args.Need(1, "option NAME");
    const ConfigSetting* setting = FindConfigSetting(name);
    // Need(1) has made sure of two words, "set" and the name, so begin() + 2 is at most end(). For
    // "set Origins a b" the values are "a" and "b".
    std::vector<std::string> values(pos.begin() + 2, pos.end());
    if (setting != nullptr && setting->List) {
        // Only a lone "-" reads standard input; next to other values it is an entry like them. The
        // reading is done before the ConfigChange, so the lock is not held while input is awaited.
        if (values.size() == 1 && values[0] == "-")
            values = StandardInputLines();
        // An empty value is no entry: 'config set Origins ""' empties the list.
        values.erase(std::remove(values.begin(), values.end(), std::string()), values.end());
    } else {
        // Together these two checks leave exactly one value, which the code below and the setting
        // read as element 0.
        args.AtMost(3);
        args.Need(2, "VALUE");
    }
    // Loads the configuration that the new value is put into, so the setting must be changed after
    // this line. When the value is refused, the exception passes Save by and the stored
    // configuration stays as it was.
    ConfigChange change;
    if (setting != nullptr) {
        setting->Set(values);
    } else {
        try {
            SetOptionFromText(name, values[0]);
        } catch (const EConvertError& e) {
            throw ECliFailure(e.what());
        }
    }
    Save();
    return 0;
}

// --- own addresses ------------------------------------------------------------------------

FtnAddr ParseOwnAddress(const std::string& text) {
    // Text that does not parse and an address whose zone is UnknownZone both end in the usage
    // error below; in the first case the exception is dropped on purpose.
    try {
        FtnAddr a = StrToAddr(ToCore(text));
        if (a.zone != UnknownZone)
            return a;
    } catch (const EConvertError&) {
    }
    throw ECliUsage("not an FTN address with a zone: " + text);
}

/// The entry of Akas equal to `a` in zone, net, node and point, or null.
FtnAddr* FindAka(const FtnAddr& a) {
    // Returns the stored object itself, not a copy, because areas refer to their own address by
    // pointer: SetAreaField assigns this pointer and CmdAka compares with it.
    for (const auto& aka : Akas)
        if (aka->zone == a.zone && aka->net == a.net && aka->node == a.node &&
            aka->point == a.point)
            return aka.get();
    return nullptr;
}

int CmdAka(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(2);
    const std::string sub = args.Need(0, "aka subcommand (add or remove)");
    if (sub != "add" && sub != "remove")
        throw ECliUsage("unknown aka subcommand " + sub);
    // Parsed before the ConfigChange, so a mistyped address is reported without locking or loading
    // anything.
    const FtnAddr addr = ParseOwnAddress(args.Need(1, "ADDR"));
    ConfigChange change;
    FtnAddr* existing = FindAka(addr);
    if (sub == "add") {
        if (existing != nullptr)
            throw ECliFailure(AddrToStr(*existing) + " is an own address already");
        Akas.push_back(std::make_unique<FtnAddr>(addr));
    } else {
        if (existing == nullptr)
            throw ECliFailure(AddrToStr(addr) + " is not an own address");
        // As the general setup deletes an address: the areas that used it keep none.
        for (const auto& e : Areas)
            if (e->Aka == existing)
                std::cerr << "runel-cli: " << e->Name << ": has no own address now\n";
        if (NetmailOut && NetmailOut->Aka == existing)
            std::cerr << "runel-cli: NetmailOut: has no own address now\n";
        // Has to follow the warnings, which find the affected areas by comparing their Aka with
        // this pointer; afterwards no area refers to it any more.
        RemoveAka(existing);
    }
    Save();
    return 0;
}

// Prints Akas as the caller has loaded them; this command does not load the configuration itself.
int CmdAkas(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(0);
    for (const auto& aka : Akas)
        std::cout << TsvLine({AddrToStr(*aka)});
    return 0;
}

// --- areas --------------------------------------------------------------------------------

uint8_t ParseAreaType(const std::string& text) {
    // The accepted words come from AreaTypeName, so what 'area show' prints as AreaType can be
    // given back to 'area set'.
    for (uint8_t t : {kAreaLocal, kAreaNetmail, kAreaEchomail})
        if (EqualsNoCase(text, AreaTypeName(t)) || text == std::to_string(t))
            return t;
    throw ECliFailure("the area type is local, netmail or echomail (0, 1 or 2), not \"" +
                      EscapeControlBytes(text) + "\"");
}

uint8_t ParseBaseType(const std::string& text) {
    for (uint8_t t : {kBaseFido, kBaseSquish, kBaseJam})
        if (EqualsNoCase(text, BaseTypeName(t)) || text == std::to_string(t))
            return t;
    throw ECliFailure("the base type is msg, squish or jam (0, 1 or 2), not \"" +
                      EscapeControlBytes(text) +
                      "\"");
}

/// The path of an area's base as the area editor stores it: a *.MSG directory ends in '/',
/// a Squish base gets ".sqd" and a JAM base ".jhr" when it has no such extension.
std::string AreaPathValue(const std::string& text, uint8_t baseType) {
    if (text.empty())
        throw ECliFailure("the path of an area cannot be empty");
    std::string path = text;
    if (baseType == kBaseFido) {
        if (path.back() != '/')
            path += '/';
    } else {
        const bool jam = baseType == kBaseJam;
        // A path ending in a slash would otherwise get the extension as its whole file name, as in
        // "/m/.sqd".
        if (path.back() == '/')
            throw ECliFailure(std::string(jam ? "a JAM" : "a Squish") +
                              " base is a file, not the directory " + text);
        // With a Squish base "/m/echo" becomes "/m/echo.sqd", while "/m/ECHO.SQD" stays as typed.
        // An extension of another kind is not replaced: "/m/echo.jhr" becomes "/m/echo.jhr.sqd".
        const char* ext = jam ? ".jhr" : ".sqd";
        // The length is tested first because size() - 4 would wrap for a shorter path and substr
        // would then throw.
        if (path.size() < 4 || !EqualsNoCase(path.substr(path.size() - 4), ext))
            path += ext;
    }
    // Measured with the slash or extension already added, since that is the text to be stored.
    return ShortValue("the path", path);
}

/// The attribute names of DefaultAttr, in bit order.
const std::pair<const char*, uint16_t> kAttrNames[] = {
    {"private", kAttrPrivate},    {"killsent", kAttrKillSent}, {"crash", kAttrCrash},
    {"receipt", kAttrReceiptReq}, {"hold", kAttrHold},         {"local", kAttrLocal},
};

// Gives the names joined by commas in table order, such as "private,local". No attributes give an
// empty string, and a bit without a name in the table is left out.
std::string AttrNames(uint16_t attr) {
    std::string out;
    for (const auto& [name, bit] : kAttrNames)
        if (attr & bit)
            out += (out.empty() ? "" : ",") + std::string(name);
    return out;
}

/// DefaultAttr from a number or from attribute names separated by commas (or "none").
uint16_t ParseDefaultAttr(const std::string& text) {
    // The first digit decides for the number form, so "3x" fails as a number and is not tried as a
    // name. "-1" does not start with a digit and is refused below as an unknown name.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        const long long n = ParseNumber("DefaultAttr", text, 0, 0x3F);
        return uint16_t(n);
    }
    if (EqualsNoCase(text, "none"))
        return 0;
    uint16_t attr = 0;
    size_t start = 0;
    // In "crash,hold" the first pass takes "crash" and moves start to 6; the second finds no
    // comma, takes "hold" up to the end at 10 and sets start to 11, which ends the loop. Because
    // of <=, an empty word after a trailing comma is looked at too and refused, as is an empty
    // text.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string word = text.substr(start, comma - start);
        bool known = false;
        for (const auto& [name, bit] : kAttrNames)
            if (EqualsNoCase(word, name)) {
                attr |= bit;
                known = true;
            }
        if (!known)
            throw ECliFailure("DefaultAttr takes a number from 0 to 63, none, or names of "
                              "private, killsent, crash, receipt, hold, local separated by "
                              "commas, not \"" +
                              EscapeControlBytes(text) + "\"");
        start = comma + 1;
    }
    return attr;
}

/// A configured area by name or tag; ECliFailure for msg:/squish:/jam: or an unknown name.
Area& ConfiguredArea(const std::string& name) {
    CliArea area = ResolveArea(name);
    // An area made up for a path belongs to the local CliArea and would be destroyed on return.
    // Refusing it here means the reference returned is to an entry of Areas, which outlives this
    // call.
    if (area.Owned)
        throw ECliFailure(name + ": not a configured area");
    return *area.Echo;
}

/// The area flags by their names, in bit order.
const std::pair<const char*, uint8_t> kAreaFlagNames[] = {
    {"UseTemplate", kFlagUseTemplate},
    {"AddOrigin", kFlagAddOrigin},
    {"RandomOrigin", kFlagRandomOrigin},
};

/// Sets the area editor's field `field` of `e` (letter case of the name ignored); ECliUsage
/// for an unknown field, ECliFailure for a bad value. The base object is re-created.
void SetAreaField(Area& e, const std::string& field, const std::string& value) {
    // Only the area's settings change in here. CmdArea calls CreateBase and Save afterwards, and a
    // new Path or BaseType reaches the base object through that call.
    if (EqualsNoCase(field, "Name")) {
        const std::string name = ShortValue("Name", ToCore(value));
        if (Trim(name).empty())
            throw ECliFailure("the name of an area cannot be empty");
        // The name is compared with both names and tags because ResolveArea accepts either and
        // takes the first match. The area itself is left out, so changing just the letter case of
        // its own name is allowed.
        for (const auto& other : Areas)
            if (other.get() != &e &&
                (EqualsNoCase(other->Name, name) || EqualsNoCase(other->Tag, name)))
                throw ECliFailure("another area is named " + value + " already");
        e.Name = name;
    } else if (EqualsNoCase(field, "Area") || EqualsNoCase(field, "Tag")) {
        const std::string tag = ShortValue("Area", ToCore(value));
        // The area's charset is kept by its tag: a new tag takes it along.
        const std::string own = e.Tag.empty() ? std::string() : AreaOwnCharset(e);
        if (!own.empty())
            SetAreaCharset(e, std::string());
        e.Tag = tag;
        if (!own.empty() && !tag.empty())
            SetAreaCharset(e, own);
    } else if (EqualsNoCase(field, "Charset")) {
        if (e.Tag.empty())
            throw ECliFailure("an area without a tag cannot have a charset of its own");
        try {
            SetAreaCharset(e, ToCore(value));
        } catch (const EConvertError& ex) {
            throw ECliFailure(std::string("Charset: ") + ex.what());
        }
    } else if (EqualsNoCase(field, "Path")) {
        // The ending added depends on the base type the area has at this moment, so BaseType has
        // to be set before Path when both change. Setting BaseType does not touch the path.
        e.Path = AreaPathValue(value, e.BaseType);
    } else if (EqualsNoCase(field, "BaseType")) {
        e.BaseType = ParseBaseType(value);
    } else if (EqualsNoCase(field, "AreaType")) {
        e.AreaType = ParseAreaType(value);
    } else if (EqualsNoCase(field, "Aka")) {
        if (value.empty()) {
            e.Aka = nullptr;
        } else {
            FtnAddr* aka = FindAka(ParseOwnAddress(value));
            if (aka == nullptr)
                throw ECliFailure(value + " is not an own address (add it with 'runel-cli aka "
                                          "add')");
            // Borrowed from Akas, which owns the address; an area without an own address holds
            // null.
            e.Aka = aka;
        }
    } else if (EqualsNoCase(field, "Origin")) {
        e.Origin = ShortValue("Origin", ToCore(value));
    } else if (EqualsNoCase(field, "DefaultAttr")) {
        e.DefaultAttr = ParseDefaultAttr(value);
    } else if (EqualsNoCase(field, "AreaFlags")) {
        // Replaces the whole set of flags at once, while the flag names handled below switch a
        // single one and keep the others.
        e.AreaFlags = uint8_t(ParseNumber("AreaFlags", value, 0, 7));
    } else {
        for (const auto& [name, bit] : kAreaFlagNames)
            if (EqualsNoCase(field, name)) {
                // Integer promotion makes both results int, hence the casts back to uint8_t.
                e.AreaFlags = ParseYesNo(name, value) ? uint8_t(e.AreaFlags | bit)
                                                      : uint8_t(e.AreaFlags & ~bit);
                return;
            }
        throw ECliUsage("unknown area field " + field +
                        " (Name, Area, Path, BaseType, AreaType, Aka, Origin, Charset, "
                        "DefaultAttr, AreaFlags, UseTemplate, AddOrigin, RandomOrigin)");
    }
}

// The checks of words and options come first for all subcommands, so wrong usage is reported
// before the configuration is read. 'show' then reads and returns without the lock; the other
// three share one ConfigChange and the Save at the end, which an exception skips.
int CmdArea(const std::vector<std::string>& words) {
    CliArgs args(words, {"--tag", "--path", "--base", "--type"}, {"--json"});
    const std::string sub = args.Need(0, "area subcommand (add, show, set or remove)");
    const bool adding = sub == "add";
    if (!adding && sub != "show" && sub != "set" && sub != "remove")
        throw ECliUsage("unknown area subcommand " + sub);
    if (!adding && (args.Value("--tag") || args.Value("--path") || args.Value("--base") ||
                    args.Value("--type")))
        throw ECliUsage("--tag, --path, --base and --type belong to 'area add'");
    if (sub != "show" && args.Flag("--json"))
        throw ECliUsage("--json belongs to 'area show'");
    const std::string& name = args.Need(1, adding ? "NAME" : "AREA");
    if (sub == "set") {
        args.AtMost(4);
        args.Need(2, "FIELD");
        args.Need(3, "VALUE");
    } else {
        args.AtMost(2);
    }
    if (adding && !args.Value("--path"))
        throw ECliUsage("area add needs --path PATH");

    if (sub == "show") {
        LoadForReading();
        Area& e = ConfiguredArea(name);
        const std::string aka = e.Aka ? AddrToStr(*e.Aka) : std::string();
        if (args.Flag("--json")) {
            JsonObject o;
            o.Add("Name", e.Name)
                .Add("Area", e.Tag)
                .Add("Path", e.Path)
                .Add("BaseType", BaseTypeName(e.BaseType))
                .Add("AreaType", AreaTypeName(e.AreaType))
                .Add("Aka", aka)
                .Add("Origin", e.Origin)
                .Add("Charset", AreaOwnCharset(e))
                .AddNumber("DefaultAttr", e.DefaultAttr);
            for (const auto& [flag, bit] : kAreaFlagNames)
                o.AddBool(flag, (e.AreaFlags & bit) != 0);
            std::cout << o.Str() << "\n";
            return 0;
        }
        // DefaultAttr appears as names here and as a number in JSON, and 'area set' takes both
        // forms. An area without attributes shows an empty field, whereas setting that state is
        // written as "none" or 0.
        std::cout << TsvLine({"Name", e.Name}) << TsvLine({"Area", e.Tag})
                  << TsvLine({"Path", e.Path}) << TsvLine({"BaseType", BaseTypeName(e.BaseType)})
                  << TsvLine({"AreaType", AreaTypeName(e.AreaType)}) << TsvLine({"Aka", aka})
                  << TsvLine({"Origin", e.Origin}) << TsvLine({"Charset", AreaOwnCharset(e)})
                  << TsvLine({"DefaultAttr", AttrNames(e.DefaultAttr)});
        for (const auto& [flag, bit] : kAreaFlagNames)
            std::cout << TsvLine({flag, YesNo((e.AreaFlags & bit) != 0)});
        return 0;
    }

    ConfigChange change;
    if (adding) {
        auto e = std::make_unique<Area>();
        // The general setup's new area: Local as its default attribute, all else empty.
        e->DefaultAttr = kAttrLocal;
        // Must be set before the Path field below, since AreaPathValue chooses the ending by it.
        e->BaseType =
            args.Value("--base") ? ParseBaseType(*args.Value("--base")) : uint8_t(kBaseFido);
        e->AreaType =
            args.Value("--type") ? ParseAreaType(*args.Value("--type")) : uint8_t(kAreaLocal);
        // Choosing echomail in the area editor also checks "Add Origin Line".
        if (e->AreaType == kAreaEchomail)
            e->AreaFlags = kFlagAddOrigin;
        // Taken before the move: the area stays at the same place on the heap when its unique_ptr
        // goes into Areas, so the pointer remains valid.
        Area* placed = e.get();
        Areas.push_back(std::move(e));
        try {
            SetAreaField(*placed, "Name", name);
            // Without --tag the name serves as the tag as well.
            SetAreaField(*placed, "Area", args.Value("--tag") ? *args.Value("--tag") : name);
            SetAreaField(*placed, "Path", *args.Value("--path"));
        } catch (...) {
            // The area is already in the list while its fields are checked. When one is refused it
            // is taken out again, being the last entry, and the exception goes on to the caller
            // before Save is reached.
            Areas.pop_back();
            throw;
        }
        CreateBase(*placed);
        std::cout << TsvLine({"added", placed->Name, placed->Path});
    } else if (sub == "set") {
        Area& e = ConfiguredArea(name);
        SetAreaField(e, args.Positional()[2], args.Positional()[3]);
        CreateBase(e);
    } else {
        Area& e = ConfiguredArea(name);
        // As the general setup deletes an area: out of every profile's tree; the base stays.
        // Its charset goes with it, unless another area has the same tag.
        const bool tagShared = std::count_if(Areas.begin(), Areas.end(), [&](const auto& a) {
                                   // The area counts itself, so 1 means the tag is its own and
                                   // only 2 or more means that another area shares it.
                                   return EqualsNoCase(a->Tag, e.Tag);
                               }) > 1;
        if (!tagShared && !e.Tag.empty())
            SetAreaCharset(e, std::string());
        // Comes last because e refers to the area being removed; the tag and the charset have to
        // be dealt with while it still exists.
        RemoveArea(&e);
    }
    Save();
    return 0;
}

// --- templates ----------------------------------------------------------------------------

Template* FindTemplate(const std::string& utf8Name) {
    // Template names are stored as core text, so the UTF-8 name is converted once before the
    // comparison, which ignores letter case.
    const std::string name = ToCore(utf8Name);
    for (const auto& t : Templates)
        if (EqualsNoCase(t->Name, name))
            return t.get();
    return nullptr;
}

// For commands that cannot go on without the template. The object stays in Templates, so the
// reference must not be used after the template is removed.
Template& NeedTemplate(const std::string& utf8Name) {
    Template* t = FindTemplate(utf8Name);
    if (t == nullptr)
        throw ECliFailure("no template named " + utf8Name);
    return *t;
}

int CmdTemplate(const std::vector<std::string>& words) {
    CliArgs args(words, {"--file"}, {});
    args.AtMost(2);
    const std::string sub = args.Need(0, "template subcommand (add, show or remove)");
    if (sub != "add" && sub != "show" && sub != "remove")
        throw ECliUsage("unknown template subcommand " + sub);
    if (sub != "add" && args.Value("--file"))
        throw ECliUsage("--file belongs to 'template add'");
    const std::string& name = args.Need(1, "NAME");
    if (sub == "show") {
        LoadForReading();
        for (const auto& l : NeedTemplate(name).Lines)
            std::cout << l << "\n";
        return 0;
    }
    std::string text;
    if (sub == "add") {
        if (Trim(ToCore(name)).empty())
            throw ECliUsage("a template needs a name");
        // Read before the ConfigChange is made, so that the lock is not held while standard input
        // is awaited and an unreadable file leaves the configuration alone.
        text = args.Value("--file") ? ReadWholeFile(*args.Value("--file")) : ReadStandardInput();
    }
    ConfigChange change;
    if (sub == "add") {
        // Can be checked only now, after the ConfigChange has loaded the current templates.
        if (FindTemplate(name) != nullptr)
            throw ECliFailure("a template named " + name + " exists already");
        auto t = std::make_unique<Template>();
        // A name that is too long throws while the template is still held by t alone, so nothing
        // has been added to Templates.
        t->Name = ShortValue("the template name", ToCore(name));
        t->Lines = TextToCoreLines(text);
        Templates.push_back(std::move(t));
    } else {
        Template& t = NeedTemplate(name);
        // As the general setup deletes a template: every role that used it has none.
        for (const auto& u : Users)
            if (u->NewTemplate == &t || u->ReplyTemplate == &t || u->ReplyInTemplate == &t ||
                u->ForwardTemplate == &t)
                std::cerr << "runel-cli: profile " << u->UserId << ": a template role has none "
                          << "now\n";
        // Follows the warnings, since they find the affected profiles by comparing each role with
        // the address of t.
        RemoveTemplate(&t);
    }
    Save();
    return 0;
}

// Lists each template with its number of lines, from Templates as the caller has loaded them.
int CmdTemplates(const std::vector<std::string>& words) {
    CliArgs args(words, {}, {});
    args.AtMost(0);
    for (const auto& t : Templates)
        std::cout << TsvLine({t->Name, std::to_string(t->Lines.size())});
    return 0;
}

/// 'user set N ROLE TEMPLATE': one of a profile's four template roles; an empty TEMPLATE
/// leaves the role without one.
int CmdUserSet(const CliArgs& args) {
    args.AtMost(4);
    if (args.Value("--id") || args.Value("--real"))
        throw ECliUsage("--id and --real belong to 'user add'");
    const std::string& number = args.Need(1, "profile number N");
    const std::string& role = args.Need(2, "ROLE (new, reply, replyin or forward)");
    const std::string& name = args.Need(3, "TEMPLATE");
    // Remembers which role was named as a pointer to member. The word can thus be checked before
    // the configuration is loaded, and the role be set later in whichever profile is found.
    Template* Profile::*member = nullptr;
    if (EqualsNoCase(role, "new"))
        member = &Profile::NewTemplate;
    else if (EqualsNoCase(role, "reply"))
        member = &Profile::ReplyTemplate;
    else if (EqualsNoCase(role, "replyin"))
        member = &Profile::ReplyInTemplate;
    else if (EqualsNoCase(role, "forward"))
        member = &Profile::ForwardTemplate;
    else
        throw ECliUsage("unknown template role " + role + " (new, reply, replyin or forward)");
    int32_t id = 0;
    try {
        // The limits are those of int32_t, so the cast keeps the number. ParseNumber reports a bad
        // text as ECliFailure, which becomes a usage error here because the number is part of the
        // command's form.
        id = int32_t(ParseNumber("the profile number", number, INT32_MIN, INT32_MAX));
    } catch (const ECliFailure& e) {
        throw ECliUsage(e.what());
    }
    ConfigChange change;
    // Looked up after the ConfigChange, so that the profile comes from the configuration just
    // loaded and is the one that Save writes.
    Profile* user = FindUserById(id);
    if (user == nullptr)
        throw ECliFailure("no profile numbered " + number);
    // An unknown template throws before the assignment, so the role keeps what it had. The profile
    // merely points at the template, which Templates owns.
    user->*member = name.empty() ? nullptr : &NeedTemplate(name);
    Save();
    return 0;
}

} // namespace cli
