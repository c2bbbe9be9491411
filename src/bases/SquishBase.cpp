#include "bases/SquishBase.h"
#include "model/LittleEndian.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bases/SquishFiles.h"
#include "bases/StoredText.h"
#include "model/Area.h"
#include "model/Errors.h"
#include "model/FtnDates.h"
#include "model/TextUtils.h"

using squish_detail::Hex;
using squish_detail::IsMessageType;
using squish_detail::SameStoredHeader;
using squish_detail::SquishFile;
using squish_detail::SquishFrameSet;
using squish_detail::WarningHandler;

namespace {

using SquishWindowReader = base_files::WindowReader;
using SquishSpanStream = base_files::SpanStream;

std::string_view FieldBytes(const uint8_t* p, size_t width) {
    const void* nul = std::memchr(p, 0, width);
    const size_t n =
        nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
    return std::string_view(reinterpret_cast<const char*>(p), n);
}

/// The most of a frame's control information read with its header: far more than the control
/// lines of any message take.
constexpr size_t kControlPeek = 4096;

/// The number of control information bytes read with the header of a frame.
size_t ControlPeekSize(uint32_t msgLength, uint32_t controlLength) {
    if (msgLength < kSqXmsgSize)
        return 0;
    return std::min<size_t>({controlLength, msgLength - kSqXmsgSize, kControlPeek});
}
// Stored attribute bit, Message::Attr bit; the bit 0x0400 of the stored word has no
// counterpart and is kept.
constexpr std::pair<uint32_t, uint16_t> kAttrMap[] = {
    {0x0001, kAttrPrivate},   {0x0002, kAttrCrash},        {0x0004, kAttrReceived},
    {0x0008, kAttrSent},      {0x0010, kAttrFileAttached}, {0x0020, kAttrInTransit},
    {0x0040, kAttrOrphan},    {0x0080, kAttrKillSent},     {0x0100, kAttrLocal},
    {0x0200, kAttrHold},      {0x0800, kAttrFileRequest},  {0x1000, kAttrReceiptReq},
    {0x2000, kAttrIsReceipt}, {0x4000, kAttrAuditReq},     {0x8000, kAttrFileUpdateReq},
};

// The largest control information Rescan looks into for MSGID and REPLY: real ones hold a
// few hundred bytes; anything larger waits for the message to be read.
constexpr uint32_t kMaxScannedControl = 64u << 10;

// The MSGID and REPLY values of the control information at `p`, as GetKludge gives them after
// a text load: the first control line of each name (ASCII case ignored), cut to 255 bytes and
// trimmed. Lines are split as SplitText splits them; a line that is no control line ends the
// control lines.
void ScanControlValues(const uint8_t* p, size_t n, std::string& msgid, std::string& reply) {
    bool haveMsgId = false, haveReply = false;
    std::string line;
    auto take = [&](const char* name, size_t len, bool& have, std::string& value) {
        if (have || line.size() < 1 + len)
            return;
        for (size_t k = 0; k < len; ++k)
            if (LowerAscii(line[1 + k]) != LowerAscii(name[k]))
                return;
        have = true;
        value = Trim(ShortStr(line).substr(1 + len));
    };
    // False once a line that is not a control line has been completed.
    auto complete = [&](bool evenEmpty) {
        if (!evenEmpty && line.empty())
            return true;
        if (line.empty() || line[0] != '\x01')
            return false;
        take("MSGID:", 6, haveMsgId, msgid);
        take("REPLY:", 6, haveReply, reply);
        line.clear();
        return true;
    };
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == 0)
            break;
        if (c == 0x01) {
            if (!complete(false))
                return;
            line.push_back('\x01');
        } else if (c == '\r') {
            if (!complete(true))
                return;
        } else if (c != '\n') {
            line.push_back(static_cast<char>(c));
        }
    }
    complete(false);
}

} // namespace

// ---- records ----------------------------------------------------------------------------

void SquishBaseHeader::Decode(const uint8_t* p) {
    std::memcpy(Raw.data(), p, kSqBaseHeaderSize);
    NumMsg = Get32(p + 4);
    HighMsg = Get32(p + 8);
    HighWater = Get32(p + 16);
    Uid = Get32(p + 20);
    BeginFrame = Get32(p + 104);
    LastFrame = Get32(p + 108);
    FreeFrame = Get32(p + 112);
    LastFreeFrame = Get32(p + 116);
    EndFrame = Get32(p + 120);
}

std::array<uint8_t, kSqBaseHeaderSize> SquishBaseHeader::Encode() const {
    std::array<uint8_t, kSqBaseHeaderSize> out = Raw;
    uint8_t* p = out.data();
    Put32(p + 4, NumMsg);
    Put32(p + 8, HighMsg);
    Put32(p + 16, HighWater);
    Put32(p + 20, Uid);
    Put32(p + 104, BeginFrame);
    Put32(p + 108, LastFrame);
    Put32(p + 112, FreeFrame);
    Put32(p + 116, LastFreeFrame);
    Put32(p + 120, EndFrame);
    return out;
}

void SquishFrameHeader::Decode(const uint8_t* p) {
    Id = Get32(p);
    Next = Get32(p + 4);
    Prev = Get32(p + 8);
    FrameLength = Get32(p + 12);
    MsgLength = Get32(p + 16);
    ControlLength = Get32(p + 20);
    FrameType = Get16(p + 24);
    Reserved = Get16(p + 26);
}

std::array<uint8_t, kSqFrameHeaderSize> SquishFrameHeader::Encode() const {
    std::array<uint8_t, kSqFrameHeaderSize> out{};
    uint8_t* p = out.data();
    Put32(p, Id);
    Put32(p + 4, Next);
    Put32(p + 8, Prev);
    Put32(p + 12, FrameLength);
    Put32(p + 16, MsgLength);
    Put32(p + 20, ControlLength);
    Put16(p + 24, FrameType);
    Put16(p + 26, Reserved);
    return out;
}

uint16_t SqAttrToAttr(uint32_t stored) {
    uint16_t attr = 0;
    for (const auto& [bit, flag] : kAttrMap)
        if (stored & bit)
            attr |= flag;
    if (stored & kSqAttrScanned)
        attr |= kAttrSent;
    return attr;
}

uint32_t AttrToSqAttr(uint16_t attr, uint32_t stored) {
    uint32_t out = stored & ~static_cast<uint32_t>(0xFFFF);
    out |= stored & 0x0400u;
    for (const auto& [bit, flag] : kAttrMap)
        if (attr & flag)
            out |= bit;
    return out;
}

std::string SquishCompanionName(const std::string& dataPath, char letter) {
    if (dataPath.empty())
        return dataPath;
    const size_t slash = dataPath.rfind('/');
    const size_t dot = dataPath.rfind('.');
    bool upper = false;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        // The case of the extension's last letter decides.
        for (size_t i = dataPath.size(); i > dot + 1; --i) {
            const char c = dataPath[i - 1];
            if (c >= 'A' && c <= 'Z') {
                upper = true;
                break;
            }
            if (c >= 'a' && c <= 'z')
                break;
        }
    }
    std::string out = dataPath;
    out.back() = upper ? static_cast<char>(letter - 'a' + 'A') : letter;
    return out;
}

// ---- SquishMessage
// -------------------------------------------------------------------------------

SquishMessage::SquishMessage(MessageBase* base) : Message(base) {}

void SquishMessage::DecodeAddresses() {
    Message::DecodeAddresses();
    if (FromAddr.zone == UnknownZone)
        FromAddr.zone = 0;
}

void SquishMessage::Load(int level) {
    LoadFrom(level, kSqXmsgSize);
}

void SquishMessage::ReadHeader(Stream& stream) {
    if (FrameType != kSqFrameMessage || MsgLength < kSqXmsgSize)
        throw EReadError("The frame holds no readable message");
    uint8_t h[kSqXmsgSize];
    stream.ReadBuffer(h, sizeof h);
    // The control information follows the header: what it says of the message is read with
    // the header, and the stream goes back to where the header ends.
    CharsetHints hints = BaseCharsetHints();
    const size_t peek = ControlPeekSize(MsgLength, ControlLength);
    if (peek > 0) {
        char control[kControlPeek];
        const size_t got = stream.Read(control, peek);
        ReadControlInfo(std::string_view(control, got), hints);
        if (got > 0)
            stream.Seek(-static_cast<int64_t>(got), SeekOrigin::Current);
    }
    ChooseReadCharset(hints);
    DecodeHeaderFields(FieldBytes(h + kSqXmsgFrom, kSqNameSize), FieldBytes(h + kSqXmsgTo, kSqNameSize),
                       FieldBytes(h + kSqXmsgSubject, kSqSubjectSize));
    SquishXmsg& x = XmsgHeader;
    x.Attr = Get32(h);
    for (size_t i = 0; i < 4; ++i) {
        x.Orig[i] = Get16(h + 148 + 2 * i);
        x.Dest[i] = Get16(h + 156 + 2 * i);
    }
    x.DateWritten = Get32(h + 164);
    x.DateArrived = Get32(h + 168);
    x.UtcOffset = static_cast<int16_t>(Get16(h + 172));
    x.ReplyTo = Get32(h + 174);
    for (size_t i = 0; i < 9; ++i)
        x.Replies[i] = Get32(h + 178 + 4 * i);
    x.Umsgid = Get32(h + kSqXmsgUmsgid);
    std::memcpy(x.DateText.data(), h + 218, x.DateText.size());
    FromAddr = MakeAddr(x.Orig[0], x.Orig[1], x.Orig[2], x.Orig[3]);
    ToAddr = MakeAddr(x.Dest[0], x.Dest[1], x.Dest[2], x.Dest[3]);
    HeaderRead_ = true;
    SetHeaderDates();
}

void SquishMessage::SetHeaderDates() {
    Attr = SqAttrToAttr(XmsgHeader.Attr);
    try {
        DateWritten = StampToDateTime(XmsgHeader.DateWritten);
    } catch (const EConvertError&) {
        try {
            const auto& t = XmsgHeader.DateText;
            const size_t n = std::find(t.begin(), t.end(), '\0') - t.begin();
            DateWritten = FtsDateToDateTime(std::string(t.data(), n));
        } catch (const EConvertError&) {
            // ReadText reports it; the header level keeps what it had.
        }
    }
    try {
        DateArrived = StampToDateTime(XmsgHeader.DateArrived);
    } catch (const EConvertError&) {
    }
}

void SquishMessage::LoadControl(bool keepKludges) {
    std::lock_guard<MessageMutex> lock(Guard);
    if (LoadLevel >= 2) {
        TakeControlValues();
        return;
    }
    if (LoadLevel == 1 && KludgesKept_ && !Kludges.empty()) {
        if (!ControlRead)
            TakeControlValues();
        return;
    }
    Stream* stream = &OpenStoredMessage();
    try {
        ReadOrSkipHeader(*stream, kSqXmsgSize);
        const uint64_t room = MsgLength >= kSqXmsgSize ? MsgLength - kSqXmsgSize : 0;
        const int64_t pos = stream->Position();
        const int64_t size = stream->Size();
        if (ControlLength == 0 || ControlLength > room || pos < 0 || size < pos ||
            ControlLength > static_cast<uint64_t>(size - pos)) {
            // No control information the frame can hold: the text is read as a whole.
            Base->CloseMessageStream(stream);
            stream = nullptr;
            Load(2);
            return;
        }
        std::string bytes(ControlLength, '\0');
        stream->ReadBuffer(bytes.data(), bytes.size());
        const StringList body = std::move(Body), tail = std::move(Tail);
        // The control information split as a text load splits it.
        SplitText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bytes.size());
        Body = body;
        Tail = tail;
        TakeControlValues();
        if (!keepKludges) {
            Kludges.clear();
            Kludges.shrink_to_fit();
        }
    } catch (const std::exception&) {
        ControlRead = false;
    }
    if (stream != nullptr)
        Base->CloseMessageStream(stream);
}

void SquishMessage::ReadControlInfo(std::string_view control, CharsetHints& hints) {
    FindCharsetKludgesInText(control, hints);
}

void SquishMessage::ReadText(Stream& stream) {
    if (FrameType != kSqFrameMessage)
        throw EReadError("The frame holds no readable message");
    try {
        DateWritten = StampToDateTime(XmsgHeader.DateWritten);
    } catch (const EConvertError&) {
        const auto& t = XmsgHeader.DateText;
        const size_t n = std::find(t.begin(), t.end(), '\0') - t.begin();
        DateWritten = FtsDateToDateTime(std::string(t.data(), n));
    }
    try {
        DateArrived = StampToDateTime(XmsgHeader.DateArrived);
    } catch (const EConvertError&) {
        DateArrived = Now();
    }
    Attr = SqAttrToAttr(XmsgHeader.Attr);

    if (MsgLength < kSqXmsgSize)
        throw EReadError("The frame is too short for a message header");
    const uint64_t need = MsgLength - kSqXmsgSize;
    // The length comes from the file: check it against what the file holds before
    // allocating anything.
    const int64_t pos = stream.Position();
    const int64_t size = stream.Size();
    if (pos < 0 || size < pos || need > static_cast<uint64_t>(size - pos))
        throw EReadError("The message runs past the end of the file");
    std::string bytes(static_cast<size_t>(need), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    SplitText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ControlLength);
    if (EndText() && pos >= static_cast<int64_t>(kSqXmsgSize)) {
        // The whole control information names another charset than the part read with the
        // header: the header fields are decoded again from their stored bytes.
        uint8_t h[kSqXmsgSize];
        stream.Seek(pos - static_cast<int64_t>(kSqXmsgSize), SeekOrigin::Beginning);
        if (stream.Read(h, sizeof h) == sizeof h)
            DecodeHeaderFields(FieldBytes(h + kSqXmsgFrom, kSqNameSize),
                               FieldBytes(h + kSqXmsgTo, kSqNameSize),
                               FieldBytes(h + kSqXmsgSubject, kSqSubjectSize));
    }
    DecodeAddresses();
}

void SquishMessage::SplitText(const uint8_t* p, size_t n, size_t controlLength) {
    BeginText();
    std::string line;
    auto complete = [&](bool evenEmpty) {
        if (evenEmpty || !line.empty())
            AddTextLine(line);
        line.clear();
    };
    // hpt ends the control information of echomail with no NUL; only the frame's control
    // length tells where the kludges stop and the text begins. A length that does not fit
    // the frame leaves the NUL as the only separator.
    const bool split = controlLength > 0 && controlLength <= n;
    bool inText = false;
    size_t i = 0;
    for (; i < n; ++i) {
        if (split && !inText && i == controlLength) {
            complete(false);
            inText = true;
        }
        const uint8_t c = p[i];
        if (c == 0) {
            complete(false);
            if (inText)
                return;
            if (split) {
                // Whatever follows the NUL inside the control information is padding.
                i = controlLength - 1;
                continue;
            }
            inText = true;
        } else if (c == 0x01) {
            if (inText) {
                line.push_back(static_cast<char>(c));
            } else {
                complete(false);
                line.push_back(static_cast<char>(c));
            }
        } else if (c == '\r') {
            complete(true);
        } else if (c == '\n') {
            continue; // 0x8D, by contrast, is the letter EN of code page 866
        } else {
            // A run of ordinary bytes at once, up to the next byte that matters or the end
            // of the control information.
            size_t end = i + 1;
            const size_t limit = split && !inText ? controlLength : n;
            while (end < limit && p[end] > 0x01 && p[end] != '\r' && p[end] != '\n')
                ++end;
            line.append(reinterpret_cast<const char*>(p + i), end - i);
            i = end - 1;
        }
    }
    complete(false);
}
// ---- SquishBase ------------------------------------------------------------------------------

// A read-only stream over the data file, positioned reads only.
class SquishFileStream : public base_files::FileReadStream {
public:
    using FileReadStream::FileReadStream;
};

SquishBase::SquishBase(Area* echo)
    : MessageBase(echo), Listing_(std::make_unique<base_files::ListingSource>()) {}

SquishBase::~SquishBase() {
    // The thread walks MsgList; it must be gone before the members are destroyed.
    StopScanThread();
}

std::string SquishBase::DataPath() const {
    return Echo != nullptr ? Echo->Path : std::string();
}

namespace {
// The derived name, or its other-case twin when only that one exists.
std::string ExistingCompanion(const std::string& dataPath, char letter) {
    const std::string name = SquishCompanionName(dataPath, letter);
    if (name.empty() || ::access(name.c_str(), F_OK) == 0)
        return name;
    std::string twin = name;
    char& c = twin.back();
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A')
                               : static_cast<char>(c - 'A' + 'a');
    return ::access(twin.c_str(), F_OK) == 0 ? twin : name;
}
} // namespace

std::string SquishBase::IndexPath() const {
    return ExistingCompanion(DataPath(), 'i');
}
std::string SquishBase::LastReadPath() const {
    return ExistingCompanion(DataPath(), 'l');
}

void SquishBase::Warn(const std::string& text) {
    std::lock_guard<std::mutex> lock(WarnMutex_);
    if (std::find(Reported_.begin(), Reported_.end(), text) != Reported_.end())
        return;
    Reported_.push_back(text);
    if (WarningHandler())
        WarningHandler()(text);
}

std::unique_ptr<SquishMessage> SquishBase::MakeListed(const ListedFrame& frame,
                                                      SquishWindowReader& reader) {
    const uint32_t f = frame.Offset;
    auto msg = base_files::ListingSpare<SquishMessage>::Make(this);
    msg->FrameOffset = f;
    msg->MsgLength = frame.MsgLength;
    msg->ControlLength = frame.ControlLength;
    msg->FrameType = frame.FrameType;
    if (frame.MsgLength < kSqXmsgSize || frame.FrameType != kSqFrameMessage)
        return msg;
    const size_t control = ControlPeekSize(frame.MsgLength, frame.ControlLength);
    const uint8_t* h = reader.At(uint64_t(f) + kSqFrameHeaderSize, kSqXmsgSize + control);
    // A frame cut short by the end of the file still has its header read.
    size_t readable = kSqXmsgSize + control;
    if (h == nullptr && control > 0) {
        h = reader.At(uint64_t(f) + kSqFrameHeaderSize, kSqXmsgSize);
        readable = kSqXmsgSize;
    }
    if (h == nullptr)
        return msg;
    SquishSpanStream s(h, readable);
    msg->ReadHeader(s);
    msg->LoadLevel = 1;
    // The frame keeps the control information apart from the text: MSGID and REPLY come
    // with the header, so threads need no text.
    const uint32_t length = frame.ControlLength;
    if (length == 0 || length > frame.MsgLength - kSqXmsgSize || length > kMaxScannedControl)
        return msg;
    const uint8_t* c = reader.At(uint64_t(f) + kSqFrameHeaderSize + kSqXmsgSize, length);
    if (c == nullptr)
        return msg;
    if (ForListing) {
        msg->SplitText(c, length, length);
        msg->Body.clear();
        msg->Tail.clear();
        msg->TakeControlValues();
        msg->KludgesKept_ = true;
    } else {
        std::string msgId, reply;
        ScanControlValues(c, length, msgId, reply);
        msg->SetControlValues(msgId, reply);
        msg->ControlRead = true;
    }
    return msg;
}

SquishMessage* SquishBase::Listed(size_t index) {
    std::unique_ptr<SquishMessage>& slot = MsgList[index];
    if (!slot && index < Frames_.size()) {
        try {
            slot = MakeListed(Frames_[index], Listing_->Window());
        } catch (const std::exception&) {
            // A header that cannot be read leaves the message unreadable, as the walk would.
            slot = std::make_unique<SquishMessage>(this);
            slot->FrameOffset = Frames_[index].Offset;
            slot->MsgLength = Frames_[index].MsgLength;
            slot->ControlLength = Frames_[index].ControlLength;
            slot->FrameType = Frames_[index].FrameType;
        }
    }
    return slot.get();
}

uint32_t SquishBase::FrameOffsetAt(size_t index) const {
    return MsgList[index] ? MsgList[index]->FrameOffset : Frames_[index].Offset;
}

Message* SquishBase::GetMessage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= MsgList.size())
        return nullptr;
    return Listed(static_cast<size_t>(index));
}

int SquishBase::IndexOf(const Message* msg) {
    return base_files::PositionIn(MsgList, msg);
}

void SquishBase::ReleaseMessage(int index) {
    if (index >= 0 && static_cast<size_t>(index) < Frames_.size())
        base_files::ListingSpare<SquishMessage>::Keep(
            MsgList[static_cast<size_t>(index)].release());
}

int SquishBase::Count() {
    return static_cast<int>(MsgList.size());
}

std::unique_ptr<Message> SquishBase::NewMessage() {
    auto msg = std::make_unique<SquishMessage>(this);
    msg->DateWritten = Now();
    msg->DateArrived = msg->DateWritten;
    return msg;
}

void SquishBase::Rescan() {
    Scanned = false;
    if (Opened)
        return;
    LoadedLevel = 0;
    const std::string path = DataPath();
    auto file = std::make_unique<SquishFile>(path, O_RDONLY);
    const uint64_t fileSize = file->Size();
    uint8_t raw[kSqBaseHeaderSize];
    if (file->ReadAt(raw, sizeof raw, 0) != sizeof raw)
        throw EReadError(path + ": file is shorter than its 256-byte base header");
    Header.Decode(raw);

    std::string damage;
    auto reader = std::make_unique<SquishWindowReader>(*file, fileSize);
    SquishFrameSet seen(fileSize);
    std::vector<std::unique_ptr<SquishMessage>> list;
    std::vector<ListedFrame> frames;
    const uint64_t expected =
        std::min<uint64_t>(Header.NumMsg, fileSize / (kSqFrameHeaderSize + kSqXmsgSize)) + 1;
    list.reserve(expected);
    if (ForListing)
        frames.reserve(expected);
    size_t old = 0;

    // Lists the frame at `f` (a message or compressed frame whose header was read as `fh`),
    // keeping the old object when it sits at the same place in the chain.
    auto listFrame = [&](uint32_t f, const SquishFrameHeader& fh) {
        while (old < MsgList.size() && FrameOffsetAt(old) != f)
            ++old; // dropped: freed with the old list below
        const ListedFrame frame{f, fh.MsgLength, fh.ControlLength, fh.FrameType};
        if (old < MsgList.size()) {
            // The object survives unless the frame was freed and filled with another
            // message since its header was read.
            const uint8_t* h = fh.MsgLength >= kSqXmsgSize && fh.FrameType == kSqFrameMessage
                                   ? reader->At(uint64_t(f) + kSqFrameHeaderSize, kSqXmsgSize)
                                   : nullptr;
            const SquishMessage* kept = MsgList[old].get();
            if (kept == nullptr || !kept->HeaderRead_ ||
                (h != nullptr && SameStoredHeader(kept->XmsgHeader, h))) {
                list.push_back(std::move(MsgList[old++]));
                if (ForListing)
                    frames.push_back(frame);
                else if (list.back() == nullptr)
                    list.back() = MakeListed(frame, *reader);
                return;
            }
            ++old;
        }
        if (ForListing) {
            list.push_back(nullptr);
            frames.push_back(frame);
        } else {
            list.push_back(MakeListed(frame, *reader));
        }
    };

    uint64_t chainFrames = 0;
    for (uint32_t f = Header.BeginFrame; f != 0;) {
        if (f < kSqBaseHeaderSize) {
            damage = "frame at " + Hex(f) + " lies inside the base header";
            break;
        }
        const uint8_t* p = reader->At(f, kSqFrameHeaderSize);
        if (p == nullptr) {
            damage = "frame at " + Hex(f) + " runs past end of file";
            break;
        }
        if (seen.Contains(f)) {
            damage = "message chain runs back into the frame at " + Hex(f);
            break;
        }
        seen.Insert(f);
        SquishFrameHeader fh;
        fh.Decode(p);
        if (IsMessageType(fh.FrameType) || fh.FrameType == kSqFrameUpdating)
            ++chainFrames;
        if (IsMessageType(fh.FrameType)) {
            listFrame(f, fh);
        } else if (fh.FrameType != kSqFrameUpdating) {
            // A free frame (or garbage) in the message chain: its links lead elsewhere.
            damage = "frame at " + Hex(f) + " in the message chain has type " +
                     std::to_string(fh.FrameType);
            break;
        }
        f = fh.Next;
    }

    // The index: only the entries the base header counts and the file holds.
    IndexBuffer.clear();
    HasIndex = false;
    const std::string indexPath = IndexPath();
    try {
        SquishFile index(indexPath, O_RDONLY);
        const uint64_t have = index.Size() / kSqIndexEntrySize;
        const uint64_t n = std::min<uint64_t>(Header.NumMsg, have);
        std::vector<uint8_t> bytes(static_cast<size_t>(n * kSqIndexEntrySize));
        const size_t got = index.ReadAt(bytes.data(), bytes.size(), 0);
        IndexBuffer.resize(got / kSqIndexEntrySize);
        for (size_t i = 0; i < IndexBuffer.size(); ++i) {
            const uint8_t* e = bytes.data() + i * kSqIndexEntrySize;
            IndexBuffer[i] = {Get32(e), Get32(e + 4), Get32(e + 8)};
        }
        HasIndex = true;
        if (have < Header.NumMsg && damage.empty())
            damage = "index holds " + std::to_string(have) + " entries, the base header counts " +
                     std::to_string(Header.NumMsg);
    } catch (const EFOpenError&) {
        if (damage.empty())
            damage = "index \"" + indexPath + "\" cannot be opened";
    }

    if (damage.empty() && chainFrames < Header.NumMsg && IndexBuffer.size() > chainFrames)
        damage = "message chain holds " + std::to_string(chainFrames) +
                 " messages, the base header counts " + std::to_string(Header.NumMsg);

    // A broken chain: the index still knows the frames of the messages behind the break.
    if (!damage.empty()) {
        for (const SquishIndexEntry& e : IndexBuffer) {
            const uint32_t f = e.Offset;
            if (f < kSqBaseHeaderSize)
                continue;
            const uint8_t* p = reader->At(f, kSqFrameHeaderSize);
            if (p == nullptr || seen.Contains(f))
                continue;
            seen.Insert(f);
            SquishFrameHeader fh;
            fh.Decode(p);
            if (IsMessageType(fh.FrameType))
                listFrame(f, fh);
        }
    }

    MsgList = std::move(list);
    Frames_ = std::move(frames);
    ByOffsetList_ = nullptr;
    {
        std::lock_guard<std::recursive_mutex> streamLock(StreamMutex_);
        DataStream_.reset();
    }
    if (ForListing)
        Listing_->Keep(std::move(file), fileSize);
    else
        Listing_->Reset();
    Scanned = true;
    if (!damage.empty())
        Warn(path + ": " + damage);
}

Stream* SquishBase::OpenMessageStream(Message* msg) {
    auto* sq = dynamic_cast<SquishMessage*>(msg);
    if (sq == nullptr)
        return nullptr;
    // The one stream serves one load at a time; CloseMessageStream lets the next one have it.
    std::unique_lock<std::recursive_mutex> hold(StreamMutex_);
    if (!DataStream_)
        DataStream_ = std::make_unique<SquishFileStream>(DataPath());
    // A frame that cannot be read makes the message unreadable (ReadHeader and ReadText
    // fail inside Load), not the stream.
    uint8_t p[kSqFrameHeaderSize + kSqXmsgSize];
    SquishFrameHeader fh;
    const size_t got = sq->FrameOffset >= kSqBaseHeaderSize
                           ? DataStream_->File.ReadAt(p, sizeof p, sq->FrameOffset)
                           : 0;
    if (got >= kSqFrameHeaderSize) {
        fh.Decode(p);
        sq->MsgLength = fh.MsgLength;
        sq->ControlLength = fh.ControlLength;
        sq->FrameType = fh.FrameType;
        // Another program may have freed the frame and stored another message in it since
        // the header was read: then the whole message is read again, never the new text
        // under the old header.
        if (sq->LoadLevel > 0 && sq->HeaderRead_ &&
            (got < sizeof p || !SameStoredHeader(sq->XmsgHeader, p + kSqFrameHeaderSize)))
            sq->LoadLevel = 0;
    } else {
        sq->FrameType = kSqFrameInvalid;
    }
    DataStream_->Pos = uint64_t(sq->FrameOffset) + kSqFrameHeaderSize;
    hold.release(); // until CloseMessageStream
    return DataStream_.get();
}

void SquishBase::CloseMessageStream(Stream* stream) {
    // The data file stays open for the next load: a listing or a search reads thousands of
    // messages through one descriptor. Rescan, a change and the closing of the area close it.
    if (stream != nullptr && stream == DataStream_.get())
        StreamMutex_.unlock();
    else
        delete stream;
}

void SquishBase::CloseFiles() {
    {
        std::lock_guard<std::recursive_mutex> lock(StreamMutex_);
        DataStream_.reset();
    }
    Listing_->Reset();
}

void SquishBase::RefreshUids() {
    if (UidList_ == MsgList.data() && UidCount_ == MsgList.size() &&
        UidIndexCount_ == IndexBuffer.size())
        return;
    std::vector<std::pair<uint32_t, uint32_t>> byOffset;
    byOffset.reserve(IndexBuffer.size());
    for (const SquishIndexEntry& e : IndexBuffer)
        byOffset.emplace_back(e.Offset, e.Umsgid);
    std::sort(byOffset.begin(), byOffset.end());
    UidAt_.assign(MsgList.size(), 0);
    PosByUid_.clear();
    PosByUid_.reserve(MsgList.size());
    for (size_t i = 0; i < MsgList.size(); ++i) {
        const uint32_t offset = FrameOffsetAt(i);
        auto it = std::lower_bound(byOffset.begin(), byOffset.end(),
                                   std::pair<uint32_t, uint32_t>(offset, 0));
        UidAt_[i] = it != byOffset.end() && it->first == offset ? it->second
                                                                : Listed(i)->XmsgHeader.Umsgid;
        PosByUid_.emplace_back(UidAt_[i], static_cast<int>(i));
    }
    // Equal UMSGIDs (a damaged base) keep the first in list order.
    std::stable_sort(PosByUid_.begin(), PosByUid_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    UidList_ = MsgList.data();
    UidCount_ = MsgList.size();
    UidIndexCount_ = IndexBuffer.size();
}

bool SquishBase::IsUnread(int index) {
    RefreshUids();
    if (index < 0 || static_cast<size_t>(index) >= UidAt_.size())
        return false;
    // The mark is compared as GetLastRead compares it.
    return static_cast<int32_t>(UidAt_[static_cast<size_t>(index)]) > LastReadUid;
}

int SquishBase::UnreadCount() {
    RefreshUids();
    int n = 0;
    for (uint32_t uid : UidAt_)
        n += static_cast<int32_t>(uid) > LastReadUid ? 1 : 0;
    return n;
}

void SquishBase::MarkAllRead() {
    RefreshUids();
    for (uint32_t uid : UidAt_)
        LastReadUid = std::max(LastReadUid, static_cast<int32_t>(uid));
}

int SquishBase::StoredReplyParent(int index) {
    RefreshUids();
    if (index < 0 || static_cast<size_t>(index) >= MsgList.size())
        return -1;
    const uint32_t parent = Listed(static_cast<size_t>(index))->XmsgHeader.ReplyTo;
    if (parent == 0)
        return -1;
    auto it = std::lower_bound(PosByUid_.begin(), PosByUid_.end(), parent,
                               [](const auto& a, uint32_t uid) { return a.first < uid; });
    return it != PosByUid_.end() && it->first == parent && it->second != index ? it->second
                                                                              : -1;
}

void SquishBase::SetLastRead(Message* msg) {
    auto* sq = dynamic_cast<SquishMessage*>(msg);
    if (sq == nullptr || IndexOf(sq) < 0)
        return;
    for (const SquishIndexEntry& e : IndexBuffer)
        if (e.Offset == sq->FrameOffset) {
            LastReadUid = static_cast<int32_t>(e.Umsgid);
            return;
        }
}

const std::vector<std::pair<uint32_t, int>>& SquishBase::ListedByOffset() {
    if (ByOffsetList_ != MsgList.data() || ByOffsetCount_ != MsgList.size()) {
        ByOffset_.clear();
        ByOffset_.reserve(MsgList.size());
        for (size_t i = 0; i < MsgList.size(); ++i)
            ByOffset_.emplace_back(FrameOffsetAt(i), static_cast<int>(i));
        std::sort(ByOffset_.begin(), ByOffset_.end());
        ByOffsetList_ = MsgList.data();
        ByOffsetCount_ = MsgList.size();
    }
    return ByOffset_;
}

Message* SquishBase::GetLastRead() {
    if (!HasIndex)
        return nullptr;
    const auto& byOffset = ListedByOffset();
    auto listed = [&](uint32_t offset) -> SquishMessage* {
        auto it = std::lower_bound(byOffset.begin(), byOffset.end(),
                                   std::pair<uint32_t, int>(offset, -1));
        return it != byOffset.end() && it->first == offset
                   ? Listed(static_cast<size_t>(it->second))
                   : nullptr;
    };
    // Entries whose frame is not listed (a damaged index) are passed over.
    SquishMessage* last = nullptr;
    for (const SquishIndexEntry& e : IndexBuffer) {
        SquishMessage* m = listed(e.Offset);
        if (m == nullptr)
            continue;
        if (static_cast<int32_t>(e.Umsgid) >= LastReadUid) {
            LastReadUid = static_cast<int32_t>(e.Umsgid);
            return m;
        }
        last = m;
    }
    return last;
}

void SquishBase::ReadLastRead() {
    LastReadUid = 0;
    if (ReaderId < 0)
        return;
    const std::string path = LastReadPath();
    if (::access(path.c_str(), F_OK) != 0)
        return;
    SquishFile file(path, O_RDONLY);
    uint8_t b[4];
    if (file.ReadAt(b, 4, uint64_t(ReaderId) * 4) == 4)
        LastReadUid = static_cast<int32_t>(Get32(b));
}

void SquishBase::WriteLastRead() {
    if (ReaderId < 0)
        return;
    SquishFile file(LastReadPath(), O_RDWR | O_CREAT);
    const uint64_t slot = uint64_t(ReaderId) * 4;
    const uint64_t size = file.Size();
    if (size < slot) {
        const std::string zeros(static_cast<size_t>(slot - size), '\0');
        file.WriteAt(zeros.data(), zeros.size(), size);
    }
    uint8_t b[4];
    Put32(b, static_cast<uint32_t>(LastReadUid));
    file.WriteAt(b, 4, slot);
}
