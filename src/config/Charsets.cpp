/*
 * Settles which charset applies and converts origin files between bytes and UTF-8 lines. A lookup
 * falls from the area's option to the program's and then to the built-in default. Setters refuse
 * an unknown name, while getters check the stored name again and treat an unknown one as unset.
 */
#include "config/Charsets.h"

#include "config/Options.h"
#include "model/Area.h"
#include "model/Charset.h"
#include "model/Errors.h"
#include "model/Utf8.h"

namespace {

// Runs while the arguments of SetOption or SetAreaOption are evaluated, so its exception comes
// before anything is stored.
std::string CanonicalOrThrow(const std::string& name) {
    const std::string canonical = KnownCharsetName(name);
    if (canonical.empty())
        throw EConvertError("\"" + EscapeControlBytes(name) + "\" is not a charset Runel knows");
    return canonical;
}

} // namespace

std::string ProgramCharset() {
    const std::string name = KnownCharsetName(GetOption("Charset"));
    return name.empty() ? std::string(kProgramDefaultCharset) : name;
}

void SetProgramCharset(const std::string& name) {
    SetOption("Charset", name.empty() ? std::string() : CanonicalOrThrow(name));
}

bool ReplyInOriginalCharset() {
    // Only the exact text "no" turns this off; another stored value leaves it on.
    return GetOption("ReplyInOriginalCharset") != "no";
}

void SetReplyInOriginalCharset(bool on) {
    SetOption("ReplyInOriginalCharset", on ? std::string() : std::string("no"));
}

std::string AreaOwnCharset(const Area& area) {
    return KnownCharsetName(GetAreaOption(area.Tag, "Charset"));
}

std::string AreaCharset(const Area& area) {
    const std::string own = AreaOwnCharset(area);
    return own.empty() ? ProgramCharset() : own;
}

void SetAreaCharset(const Area& area, const std::string& name) {
    SetAreaOption(area.Tag, "Charset", name.empty() ? std::string() : CanonicalOrThrow(name));
}

std::string DecodeForeignText(std::string_view bytes) {
    // This test must come first, since any byte string can be read as CP866.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return DecodeText(bytes, kProgramDefaultCharset);
}

StringList DecodeOriginFile(std::string_view bytes) {
    const std::string text = DecodeForeignText(bytes);
    StringList lines;
    size_t at = 0;
    // "A\r\nB\n" gives "A" (end 2), then "B" (end 4); at becomes 5, the size, and the loop stops
    // without an empty third line.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

std::string EncodeOriginFile(const StringList& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // Decided for the whole text, as the decoder judges a file as a whole: one character outside
    // CP866 turns every line to UTF-8.
    if (!CanEncode(text, kProgramDefaultCharset))
        return text;
    return EncodeText(text, kProgramDefaultCharset);
}
