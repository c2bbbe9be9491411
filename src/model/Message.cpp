#include "model/Message.h"

#include <algorithm>

#include "model/Area.h"
#include "model/Errors.h"
#include "model/MessageBase.h"
#include "model/Stream.h"

namespace {

// Holds a message's lock through its virtual Lock/Unlock for one scope.
class LoadLock {
public:
    explicit LoadLock(Message& msg) : Msg_(msg) { Msg_.Lock(); }
    ~LoadLock() { Msg_.Unlock(); }
    LoadLock(const LoadLock&) = delete;
    LoadLock& operator=(const LoadLock&) = delete;

private:
    Message& Msg_;
};

// The value up to its first space, the whole value when it has none.
std::string FirstWord(const std::string& s) {
    return s.substr(0, s.find(' '));
}

bool StartsWithNoCase(const std::string& s, size_t from, const std::string& prefix) {
    if (s.size() < from + prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(s[from + i]) != LowerAscii(prefix[i]))
            return false;
    return true;
}

bool IsBlankLine(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

Message::Message(MessageBase* base) : Base(base) {
    if (base != nullptr && base->Echo != nullptr)
        Attr = base->Echo->DefaultAttr;
}

std::string Message::GetKludge(const std::string& name) const {
    for (const std::string& line : Kludges) {
        // Only the first 255 bytes of a line count; the name is compared from the second
        // byte on, just after the 0x01. No copy of the lines that do not match.
        const size_t kept = std::min<size_t>(line.size(), 255);
        if (kept >= 1 + name.size() && StartsWithNoCase(line, 1, name))
            return Trim(line.substr(1 + name.size(), kept - 1 - name.size()));
    }
    return std::string();
}

void Message::DecodeAddresses() {
    SenderFromKludges_ = false;
    try {
        FtnAddr tmp;
        const std::string replyTo = GetKludge("REPLYTO:");
        const std::string intl = GetKludge("INTL");
        if (!replyTo.empty()) {
            StrToAddr(FirstWord(replyTo), tmp);
            FromAddr = tmp;
        } else if (!intl.empty() && intl.find(' ') != std::string::npos) {
            // INTL <destination> <origin>: the sender is the second address.
            StrToAddr(intl.substr(intl.find(' ') + 1), tmp);
            FromAddr = tmp;
            const std::string fmpt = GetKludge("FMPT");
            if (!fmpt.empty())
                FromAddr.point = static_cast<uint16_t>(StrToInt(fmpt));
        } else {
            const std::string msgid = GetKludge("MSGID:");
            // Nothing names the sender (decided without raising: a listing decodes every
            // message of an area).
            if (msgid.empty()) {
                FromAddr.zone = UnknownZone;
            } else {
                StrToAddr(FirstWord(msgid), tmp);
                FromAddr = tmp;
            }
        }
    } catch (const EDecodeError&) {
        FromAddr.zone = UnknownZone;
    } catch (const EConvertError&) {
        FromAddr.zone = UnknownZone;
    }

    try {
        FtnAddr tmp;
        const std::string reply = GetKludge("REPLY:");
        bool named = true;
        if (!reply.empty()) {
            StrToAddr(FirstWord(reply), tmp);
            ToAddr = tmp;
        } else {
            const std::string intl = GetKludge("INTL");
            if (!intl.empty()) {
                StrToAddr(FirstWord(intl), tmp);
                ToAddr = tmp;
            } else if (Attr & kAttrLocal) {
                // Written here: net and node are the stored header's, only the zone is missing.
                ToAddr.zone = FromAddr.zone;
            } else {
                ToAddr.zone = UnknownZone; // nothing names the recipient
                named = false;
            }
            const std::string topt = GetKludge("TOPT");
            if (!topt.empty() && named)
                ToAddr.point = static_cast<uint16_t>(StrToInt(FirstWord(topt)));
        }
    } catch (const EDecodeError&) {
        ToAddr.zone = UnknownZone;
    } catch (const EConvertError&) {
        ToAddr.zone = UnknownZone;
    }

    SenderFromKludges_ = FromAddr.zone != UnknownZone;
    if (FromAddr.zone != UnknownZone)
        return;
    for (const std::string& line : Body) {
        if (!StartsWithNoCase(line, 0, " * Origin:"))
            continue;
        const std::string l = ShortStr(line);
        const size_t close = l.rfind(')');
        if (close == std::string::npos || close == 0)
            break;
        const size_t open = l.rfind('(', close - 1);
        if (open == std::string::npos)
            break;
        try {
            FtnAddr tmp;
            StrToAddr(l.substr(open + 1, close - open - 1), tmp);
            FromAddr = tmp;
        } catch (const EConvertError&) {
            FromAddr.zone = UnknownZone;
        }
        break;
    }
}

void Message::Assign(const Message& source) {
    if (&source == this)
        return;
    FromName = source.FromName;
    ToName = source.ToName;
    FromAddr = source.FromAddr;
    ToAddr = source.ToAddr;
    Subject = source.Subject;
    DateWritten = source.DateWritten;
    DateArrived = source.DateArrived;
    Kludges = source.Kludges;
    Attr = source.Attr;
    Body = source.Body;
    Tail = source.Tail;
}

void Message::Save() {
    if (Base == nullptr)
        throw EWriteError("The message belongs to no message base");
    Base->AddMessage(this);
}

void Message::LoadFrom(int level, size_t headerSize) {
    LoadLock lock(*this);
    if (LoadLevel >= level)
        return;
    if (Base == nullptr)
        throw EFOpenError("The message belongs to no message base");
    Stream* stream = Base->OpenMessageStream(this);
    if (stream == nullptr)
        throw EFOpenError("The message is not stored in its message base");
    try {
        if (LoadLevel == 0)
            ReadHeader(*stream);
        else
            stream->Seek(static_cast<int64_t>(headerSize), SeekOrigin::Current);
        if (level == 2) {
            ReadText(*stream);
            TakeControlValues();
        }
        LoadLevel = static_cast<uint8_t>(level);
    } catch (const std::exception&) {
        // An unreadable message stays unloaded; the next Load starts again from the header.
        LoadLevel = 0;
    }
    Base->CloseMessageStream(stream);
}

void Message::LoadControl(bool) {
    Load(2);
}

void Message::LoadForListing() {
    LoadLock lock(*this);
    LoadControl(true);
    if (!ControlRead) {
        Load(2);
        return;
    }
    // Only a sender that the control lines do not name needs the origin line at the end of
    // the text.
    DecodeAddresses();
    if (!SenderFromKludges_ && LoadLevel < 2)
        Load(2);
}

void Message::ReleaseText() {
    LoadLock lock(*this);
    Kludges.clear();
    Body.clear();
    Tail.clear();
    Kludges.shrink_to_fit();
    Body.shrink_to_fit();
    Tail.shrink_to_fit();
    if (LoadLevel > 1)
        LoadLevel = 1;
}

void Message::TakeControlValues() {
    MsgIdValue = GetKludge("MSGID:");
    ReplyValue = GetKludge("REPLY:");
    ControlRead = true;
}

void Message::BeginText() {
    Kludges.clear();
    Body.clear();
    Tail.clear();
    TextStarted_ = false;
}

void Message::AddTextLine(const std::string& oemLine) {
    std::string line = OemToAnsiText(oemLine);
    if (!line.empty() && line[0] == '\x01') {
        (TextStarted_ ? Tail : Kludges).push_back(std::move(line));
        return;
    }
    TextStarted_ = true;
    if (StartsWithNoCase(line, 0, "SEEN-BY:"))
        Tail.push_back(std::move(line));
    else
        Body.push_back(std::move(line));
}

StringList Message::PrepareLinesForWriting() {
    while (!Body.empty() && IsBlankLine(Body.back()))
        Body.pop_back();
    StringList lines;
    lines.reserve(Kludges.size() + Body.size() + Tail.size());
    for (const std::string& line : Kludges)
        lines.push_back(AnsiToOemText(line));
    // The look-alike letters change what the user typed, so they are the user's choice, and
    // only in the text: a kludge or a SEEN-BY line holds no Cyrillic letters of its own.
    for (const std::string& line : Body)
        lines.push_back(AnsiToOemText(ReplaceLookalikes ? FixLookalikes(line) : line));
    for (const std::string& line : Tail)
        lines.push_back(AnsiToOemText(line));
    return lines;
}
