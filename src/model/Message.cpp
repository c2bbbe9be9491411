#include "model/Message.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>

#include "model/Area.h"
#include "model/Errors.h"
#include "model/MessageBase.h"
#include "model/Stream.h"
#include "model/Utf8.h"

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

/// The one shared copy of the charset name `name`; never freed, so that a pointer to it stays
/// valid for every message.
const std::string* SharedName(const std::string& name) {
    static std::mutex mutex;
    static auto* names = new std::set<std::string>;
    auto shared = [](const std::string& n) {
        std::lock_guard<std::mutex> lock(mutex);
        return &*names->insert(n).first;
    };
    // Every new message starts with no charset; the messages of an area nearly all name the
    // same one.
    static const std::string* const none = shared(std::string());
    if (name.empty())
        return none;
    thread_local const std::string* last = nullptr;
    if (last != nullptr && *last == name)
        return last;
    last = shared(name);
    return last;
}

} // namespace

namespace {

/// A number of the calling thread, never 0 and never that of another living thread.
uint32_t ThisThreadNumber() {
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t number = next.fetch_add(1, std::memory_order_relaxed);
    return number;
}

} // namespace

void MessageMutex::lock() {
    const uint32_t me = ThisThreadNumber();
    // Only this thread can have stored its own number.
    if (Owner_.load(std::memory_order_relaxed) == me) {
        ++Depth_;
        return;
    }
    uint32_t seen = 0;
    while (!Owner_.compare_exchange_weak(seen, me, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
        if (seen != 0)
            Owner_.wait(seen, std::memory_order_relaxed);
        seen = 0;
    }
    Depth_ = 1;
}

bool MessageMutex::try_lock() {
    const uint32_t me = ThisThreadNumber();
    if (Owner_.load(std::memory_order_relaxed) == me) {
        ++Depth_;
        return true;
    }
    uint32_t seen = 0;
    if (!Owner_.compare_exchange_strong(seen, me, std::memory_order_acquire,
                                        std::memory_order_relaxed))
        return false;
    Depth_ = 1;
    return true;
}

void MessageMutex::unlock() {
    if (--Depth_ != 0)
        return;
    Owner_.store(0, std::memory_order_release);
    Owner_.notify_one();
}

SharedCharsetName::SharedCharsetName() : Name_(SharedName(std::string())) {}

SharedCharsetName& SharedCharsetName::operator=(const std::string& name) {
    Name_ = SharedName(name);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const SharedCharsetName& s) {
    return out << s.str();
}

Message::Message(MessageBase* base) : Base(base), ReadCharset_(SharedName(std::string())) {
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
    Charset = source.Charset;
    ReadCharset_ = source.ReadCharset_;
    Stored_ = source.Stored_ ? std::make_unique<std::vector<StoredPiece>>(*source.Stored_)
                             : nullptr;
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

Stream& Message::OpenStoredMessage() {
    if (Base == nullptr)
        throw EFOpenError("The message belongs to no message base");
    Stream* stream = Base->OpenMessageStream(this);
    if (stream == nullptr)
        throw EFOpenError("The message is not stored in its message base");
    return *stream;
}

void Message::ReadOrSkipHeader(Stream& stream, size_t headerSize) {
    if (LoadLevel == 0)
        ReadHeader(stream);
    else
        stream.Seek(static_cast<int64_t>(headerSize), SeekOrigin::Current);
    LoadLevel = 1;
}

void Message::LoadFrom(int level, size_t headerSize) {
    LoadLock lock(*this);
    if (LoadLevel >= level)
        return;
    Stream* stream = &OpenStoredMessage();
    try {
        ReadOrSkipHeader(*stream, headerSize);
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

void Message::LoadInCharset(const std::string& charset) {
    std::lock_guard<MessageMutex> lock(Guard);
    UserCharset = charset;
    LoadLevel = 0;
    Load(2);
}

std::string Message::ShortText(const std::string& s) {
    return ShortStr(s);
}

std::string Message::WriteCharset() const {
    if (!Charset.empty())
        return Charset;
    if (Base != nullptr && !Base->DefaultCharset.empty())
        return Base->DefaultCharset;
    return kProgramDefaultCharset;
}

CharsetHints Message::BaseCharsetHints() const {
    CharsetHints hints;
    hints.UserChoice = UserCharset;
    if (Base != nullptr)
        hints.AreaDefault = Base->DefaultCharset;
    return hints;
}

void Message::ChooseReadCharset(const CharsetHints& hints) {
    // The messages of an area nearly all give the same hints: the last choice of this thread
    // is reused for them, which keeps opening a large area cheap.
    thread_local CharsetHints lastHints;
    thread_local CharsetChoice lastChoice;
    thread_local bool lastAscii = true;
    thread_local bool valid = false;
    if (!valid || hints.UserChoice != lastHints.UserChoice ||
        hints.CodePage != lastHints.CodePage || hints.Chrs != lastHints.Chrs ||
        hints.AreaDefault != lastHints.AreaDefault ||
        hints.ProgramDefault != lastHints.ProgramDefault) {
        lastChoice = ChooseCharset(hints);
        lastHints = hints;
        lastAscii = IsAsciiCompatible(lastChoice.Name);
        valid = true;
    }
    AsciiReads_ = lastAscii;
    Charset = lastChoice.Name;
    UnknownCharset = lastChoice.Unknown;
}

namespace {

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

constexpr uint8_t kHeaderPart = 3;

} // namespace

void Message::DropPieces(bool text) {
    if (!Stored_)
        return;
    std::erase_if(*Stored_,
                  [text](const StoredPiece& p) { return (p.Part < kHeaderPart) == text; });
    if (Stored_->empty())
        Stored_.reset();
}

void Message::DecodeLine(std::string& line, uint8_t part, uint32_t index) {
    // Most lines are ASCII, which reads as it stands in every charset but the national sets.
    if (AsciiReads_ && IsAscii(line))
        return;
    std::string text = DecodeText(line, Charset);
    if (!RoundTrips(line, Charset)) {
        if (!Stored_)
            Stored_ = std::make_unique<std::vector<StoredPiece>>();
        Stored_->push_back(StoredPiece{part, index, text, std::move(line)});
    }
    line = std::move(text);
}

void Message::DecodeHeaderFields(std::string_view from, std::string_view to,
                                 std::string_view subject) {
    DropPieces(false);
    ReadCharset_ = SharedName(Charset);
    const std::string_view fields[3] = {from, to, subject};
    std::string* targets[3] = {&FromName, &ToName, &Subject};
    for (uint8_t k = 0; k < 3; ++k) {
        std::string value(fields[k]);
        DecodeLine(value, static_cast<uint8_t>(kHeaderPart + k), 0);
        *targets[k] = std::move(value);
    }
}

std::string Message::Encode(const std::string& text, uint8_t part, uint32_t index,
                            const std::string& charset) const {
    if (Stored_ && charset == *ReadCharset_)
        for (const StoredPiece& p : *Stored_)
            if (p.Part == part && p.Index == index && p.Text == text)
                return p.Bytes;
    if (IsAscii(text) && IsAsciiCompatible(charset))
        return text;
    return EncodeText(text, charset);
}

std::string Message::StoredField(HeaderField field) const {
    const std::string* values[3] = {&FromName, &ToName, &Subject};
    const auto k = static_cast<uint8_t>(field);
    return Encode(*values[k], static_cast<uint8_t>(kHeaderPart + k), 0, WriteCharset());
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
    SetControlValues(GetKludge("MSGID:"), GetKludge("REPLY:"));
    ControlRead = true;
}

void Message::SetControlValues(std::string_view msgId, std::string_view reply) {
    if (msgId.empty() && reply.empty()) {
        ControlValues_.reset();
        return;
    }
    const auto a = static_cast<uint32_t>(msgId.size());
    const auto b = static_cast<uint32_t>(reply.size());
    auto block = std::make_unique_for_overwrite<char[]>(2 * sizeof(uint32_t) + a + b);
    std::memcpy(block.get(), &a, sizeof a);
    std::memcpy(block.get() + sizeof a, &b, sizeof b);
    // An empty view may hold no pointer at all.
    if (a > 0)
        std::memcpy(block.get() + 2 * sizeof(uint32_t), msgId.data(), a);
    if (b > 0)
        std::memcpy(block.get() + 2 * sizeof(uint32_t) + a, reply.data(), b);
    ControlValues_ = std::move(block);
}

std::string_view Message::MsgIdValue() const {
    if (!ControlValues_)
        return {};
    uint32_t a;
    std::memcpy(&a, ControlValues_.get(), sizeof a);
    return std::string_view(ControlValues_.get() + 2 * sizeof(uint32_t), a);
}

std::string_view Message::ReplyValue() const {
    if (!ControlValues_)
        return {};
    uint32_t a, b;
    std::memcpy(&a, ControlValues_.get(), sizeof a);
    std::memcpy(&b, ControlValues_.get() + sizeof a, sizeof b);
    return std::string_view(ControlValues_.get() + 2 * sizeof(uint32_t) + a, b);
}

void Message::BeginText() {
    DropPieces(true);
    Kludges.clear();
    Body.clear();
    Tail.clear();
    TextStarted_ = false;
}

void Message::AddTextLine(const std::string& storedLine) {
    // Control lines and SEEN-BY lines are told apart by ASCII bytes, the same in every
    // charset a message is stored in.
    std::string line = storedLine;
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

bool Message::EndText() {
    CharsetHints hints = BaseCharsetHints();
    FindCharsetKludges(Kludges, hints);
    ChooseReadCharset(hints);
    const bool changed = Charset != *ReadCharset_;
    if (changed) {
        // The header's pieces were read in the other charset: the caller decodes it again.
        DropPieces(false);
        ReadCharset_ = SharedName(Charset);
    }
    StringList* lists[3] = {&Kludges, &Body, &Tail};
    for (uint8_t part = 0; part < 3; ++part) {
        StringList& list = *lists[part];
        for (size_t i = 0; i < list.size(); ++i)
            DecodeLine(list[i], part, static_cast<uint32_t>(i));
    }
    return changed;
}

StringList Message::PrepareLinesForWriting() {
    while (!Body.empty() && IsBlankLine(Body.back()))
        Body.pop_back();
    const std::string charset = WriteCharset();
    StringList lines;
    lines.reserve(Kludges.size() + Body.size() + Tail.size());
    for (size_t i = 0; i < Kludges.size(); ++i)
        lines.push_back(Encode(Kludges[i], 0, static_cast<uint32_t>(i), charset));
    // The look-alike letters change what the user typed, so they are the user's choice, and
    // only in the text: a kludge or a SEEN-BY line holds no Cyrillic letters of its own.
    for (size_t i = 0; i < Body.size(); ++i)
        lines.push_back(Encode(ReplaceLookalikes ? FixLookalikes(Body[i]) : Body[i], 1,
                               static_cast<uint32_t>(i), charset));
    for (size_t i = 0; i < Tail.size(); ++i)
        lines.push_back(Encode(Tail[i], 2, static_cast<uint32_t>(i), charset));
    return lines;
}
