#include "config/Options.h"

#include <cstring>
#include <utility>
#include <vector>

#include "config/Config.h"
#include "model/Charset.h"
#include "model/Errors.h"

namespace {

/// An option this version knows: a yes/no option kept in a global of the configuration, or
/// the program's charset.
struct KnownOption {
    const char* Name;
    /// The current value as written ("yes"/"no", the charset's name).
    std::string (*Get)();
    /// Takes a value the user typed (not empty); raises EConvertError, changing nothing,
    /// for one the option does not accept.
    void (*Set)(const std::string& text);
    /// Takes a value read from the file; one this version cannot read is handled as the
    /// option documents it.
    void (*Read)(const std::string& text);
    void (*Reset)();
    bool (*IsDefault)();
    /// Written with every section, not only when it differs from its default.
    bool AlwaysWritten;
    /// What the option accepts, for the messages.
    const char* Accepts;
};

std::string Quoted(const std::string& text);
bool ParseYesNo(const std::string& text, bool& value);

const char kYesNoWords[] = "yes or no; on/off, true/false and 1/0 also do";

/// The charset option's value: a canonical name, or the text read from a file when it
/// names no charset this version knows (kept so that it is written back as it was).
std::string CharsetValue;
/// The reply option's value.
bool ReplyInOriginal = true;


bool TakeYesNo(const char* name, const std::string& text) {
    bool value = false;
    if (!ParseYesNo(text, value))
        throw EConvertError(std::string(name) + ": " + Quoted(text) +
                            " is not yes or no (on/off, " + "true/false and 1/0 also do)");
    return value;
}

const KnownOption kKnownOptions[] = {
    {"FixLookalikes", [] { return std::string(ReplaceLookalikes ? "yes" : "no"); },
     [](const std::string& text) { ReplaceLookalikes = TakeYesNo("FixLookalikes", text); },
     // A value this version cannot read leaves the option at its default; the line is then
     // written back with that value.
     [](const std::string& text) {
         bool value = false;
         ReplaceLookalikes = ParseYesNo(text, value) && value;
     },
     [] { ReplaceLookalikes = false; }, [] { return !ReplaceLookalikes; }, true, kYesNoWords},
    {"Charset",
     [] { return CharsetValue.empty() ? std::string(kProgramDefaultCharset) : CharsetValue; },
     [](const std::string& text) {
         const std::string canonical = KnownCharsetName(text);
         if (canonical.empty())
             throw EConvertError("Charset: " + Quoted(text) + " is not a charset Runel knows");
         CharsetValue = canonical == kProgramDefaultCharset ? std::string() : canonical;
     },
     // A name this version does not know (one of a newer version) is kept as it was read
     // and written back; the program reads and writes in CP866 meanwhile.
     [](const std::string& text) {
         const std::string canonical = KnownCharsetName(text);
         CharsetValue = canonical.empty()                     ? text
                        : canonical == kProgramDefaultCharset ? std::string()
                                                              : canonical;
     },
     [] { CharsetValue.clear(); }, [] { return CharsetValue.empty(); }, false,
     "a charset name such as CP866, CP1251, KOI8-R, LATIN-1 or UTF-8"},
    {"ReplyInOriginalCharset", [] { return std::string(ReplyInOriginal ? "yes" : "no"); },
     [](const std::string& text) { ReplyInOriginal = TakeYesNo("ReplyInOriginalCharset", text); },
     [](const std::string& text) {
         bool value = true;
         ReplyInOriginal = !ParseYesNo(text, value) || value;
     },
     [] { ReplyInOriginal = true; }, [] { return ReplyInOriginal; }, false, kYesNoWords},
    {"WatchBases", [] { return std::string(WatchBasesForMail ? "yes" : "no"); },
     [](const std::string& text) { WatchBasesForMail = TakeYesNo("WatchBases", text); },
     [](const std::string& text) {
         bool value = true;
         WatchBasesForMail = !ParseYesNo(text, value) || value;
     },
     [] { WatchBasesForMail = true; }, [] { return WatchBasesForMail; }, false, kYesNoWords},
};

/// Every option that is no known option, keyed as in the file, in the order first seen.
std::vector<std::pair<std::string, std::string>> StoredOptions;

constexpr size_t kMarkerSize = sizeof kOptionsMarker - 1;

const KnownOption* FindKnown(const std::string& name, bool ignoreCase) {
    for (const auto& option : kKnownOptions) {
        if (name == option.Name)
            return &option;
        if (ignoreCase && EqualsNoCase(name, option.Name))
            return &option;
    }
    return nullptr;
}

bool IsValidName(const std::string& name) {
    if (name.empty())
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool HoldsLineEnd(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

std::string Quoted(const std::string& text) {
    return "\"" + EscapeControlBytes(text) + "\"";
}

/// The truth value of a yes/no text; false when it is none.
bool ParseYesNo(const std::string& text, bool& value) {
    std::string lower;
    for (char c : text)
        lower += LowerAscii(c);
    if (lower == "yes" || lower == "on" || lower == "true" || lower == "1") {
        value = true;
        return true;
    }
    if (lower == "no" || lower == "off" || lower == "false" || lower == "0") {
        value = false;
        return true;
    }
    return false;
}

void SetKnown(const KnownOption& option, const std::string& text) {
    if (text.empty())
        option.Reset();
    else
        option.Set(text);
}

std::string AreaKey(const std::string& tag, const std::string& name) {
    return "area." + tag + "." + name;
}

/// Sets the stored option `key`; an empty value removes it unless `keepEmpty` (a line of a
/// newer version read from the file, kept as it stands).
void Store(const std::string& key, const std::string& value, bool keepEmpty = false) {
    const bool remove = value.empty() && !keepEmpty;
    for (auto it = StoredOptions.begin(); it != StoredOptions.end(); ++it) {
        if (it->first != key)
            continue;
        if (remove)
            StoredOptions.erase(it);
        else
            it->second = value;
        return;
    }
    if (!remove)
        StoredOptions.emplace_back(key, value);
}

std::string Stored(const std::string& key) {
    for (const auto& [k, v] : StoredOptions)
        if (k == key)
            return v;
    return std::string();
}

} // namespace

std::string GetOption(const std::string& name) {
    if (const KnownOption* option = FindKnown(name, false))
        return option->Get();
    return Stored(name);
}

void SetOption(const std::string& name, const std::string& value) {
    if (!IsValidName(name))
        throw EConvertError(Quoted(name) + " is not a valid option name");
    if (HoldsLineEnd(value))
        throw EConvertError(name + ": a value cannot hold a line end");
    if (const KnownOption* option = FindKnown(name, false)) {
        SetKnown(*option, value);
        return;
    }
    Store(name, value);
}

std::string GetAreaOption(const std::string& tag, const std::string& name) {
    return Stored(AreaKey(tag, name));
}

void SetAreaOption(const std::string& tag, const std::string& name, const std::string& value) {
    if (tag.empty() || tag.find_first_of("=\r\n") != std::string::npos)
        throw EConvertError(Quoted(tag) + " cannot be the tag of an area option");
    if (!IsValidName(name))
        throw EConvertError(Quoted(name) + " is not a valid option name");
    if (HoldsLineEnd(value))
        throw EConvertError(name + ": a value cannot hold a line end");
    Store(AreaKey(tag, name), value);
}

void SetOptionFromText(const std::string& name, const std::string& text) {
    const KnownOption* option = FindKnown(name, true);
    if (!option) {
        std::string known;
        for (const auto& o : kKnownOptions)
            known += (known.empty() ? "" : ", ") + std::string(o.Name);
        throw EConvertError("unknown option " + Quoted(name) + " (known options: " + known + ")");
    }
    if (text.empty())
        throw EConvertError(std::string(option->Name) + ": a value is needed (" + option->Accepts +
                            ")");
    SetKnown(*option, text);
}

StringList KnownOptionNames() {
    StringList names;
    for (const auto& option : kKnownOptions)
        names.push_back(option.Name);
    return names;
}

void ClearOptions() {
    for (const auto& option : kKnownOptions)
        option.Reset();
    StoredOptions.clear();
}

std::string EncodeOptionsSection(const std::vector<std::pair<std::string, std::string>>& extra) {
    bool needed = !StoredOptions.empty() || !extra.empty();
    for (const auto& option : kKnownOptions)
        needed = needed || !option.IsDefault();
    if (!needed)
        return std::string();
    std::string out = kOptionsMarker;
    for (const auto& option : kKnownOptions)
        if (option.AlwaysWritten || !option.IsDefault())
            out += std::string(option.Name) + "=" + option.Get() + "\n";
    for (const auto& [key, value] : StoredOptions)
        out += key + "=" + value + "\n";
    for (const auto& [key, value] : extra)
        out += key + "=" + value + "\n";
    return out;
}

std::vector<std::pair<std::string, std::string>> TakeStoredOptions(const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> taken;
    std::vector<std::pair<std::string, std::string>> kept;
    for (auto& entry : StoredOptions)
        (entry.first.compare(0, prefix.size(), prefix) == 0 ? taken : kept)
            .push_back(std::move(entry));
    StoredOptions = std::move(kept);
    return taken;
}

void DecodeOptionsSection(const std::string& trailing) {
    if (trailing.compare(0, kMarkerSize, kOptionsMarker) != 0)
        return;
    size_t at = kMarkerSize;
    while (at < trailing.size()) {
        size_t end = trailing.find('\n', at);
        if (end == std::string::npos)
            end = trailing.size();
        std::string line = trailing.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (const KnownOption* option = FindKnown(key, false)) {
            option->Read(value);
            continue;
        }
        Store(key, value, true);
    }
}
