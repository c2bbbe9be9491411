#include "config/Charsets.h"

#include "config/Options.h"
#include "model/Area.h"
#include "model/Charset.h"
#include "model/Errors.h"

namespace {

std::string KnownOrEmpty(const std::string& stored) {
    const std::string name = CanonicalCharsetName(stored);
    for (const std::string& known : KnownCharsets())
        if (known == name)
            return name;
    return std::string();
}

std::string CanonicalOrThrow(const std::string& name) {
    const std::string canonical = KnownOrEmpty(name);
    if (canonical.empty())
        throw EConvertError("\"" + EscapeControlBytes(name) + "\" is not a charset Runel knows");
    return canonical;
}

} // namespace

std::string ProgramCharset() {
    const std::string name = KnownOrEmpty(GetOption("Charset"));
    return name.empty() ? std::string(kProgramDefaultCharset) : name;
}

void SetProgramCharset(const std::string& name) {
    SetOption("Charset", name.empty() ? std::string() : CanonicalOrThrow(name));
}

bool ReplyInOriginalCharset() {
    return GetOption("ReplyInOriginalCharset") != "no";
}

void SetReplyInOriginalCharset(bool on) {
    SetOption("ReplyInOriginalCharset", on ? std::string() : std::string("no"));
}

std::string AreaOwnCharset(const Area& area) {
    return KnownOrEmpty(GetAreaOption(area.Tag, "Charset"));
}

std::string AreaCharset(const Area& area) {
    const std::string own = AreaOwnCharset(area);
    return own.empty() ? ProgramCharset() : own;
}

void SetAreaCharset(const Area& area, const std::string& name) {
    SetAreaOption(area.Tag, "Charset", name.empty() ? std::string() : CanonicalOrThrow(name));
}
