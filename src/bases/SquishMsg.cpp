#include "bases/SquishMsg.h"
#include "model/LittleEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "bases/SquishHash.h"
#include "bases/StoredText.h"
#include "bases/Streams.h"
#include "config/Config.h"
#include "model/Errors.h"
#include "model/FtnDates.h"
#include "model/TextUtils.h"

namespace {

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string SysError() {
    return std::strerror(errno);
}

TBaseWarningHandler& WarningHandler() {
    static TBaseWarningHandler handler;
    return handler;
}

// ---- files ------------------------------------------------------------------------------

// A POSIX descriptor with exact positioned reads and writes that raise the core's errors.
// Only a regular file is opened: a FIFO named as a base file would make a read wait for a
// writer for ever, so the open itself does not wait, and anything else is refused.
class TSqFile {
public:
    TSqFile(const std::string& path, int flags) : Path_(path) {
        Fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
        if (Fd_ < 0)
            throw EFOpenError("Cannot open file \"" + path + "\". " + SysError());
        struct stat st {};
        const bool regular = ::fstat(Fd_, &st) == 0 && S_ISREG(st.st_mode);
        const int status = regular ? ::fcntl(Fd_, F_GETFL) : -1;
        if (!regular || status < 0 || ::fcntl(Fd_, F_SETFL, status & ~O_NONBLOCK) != 0) {
            const std::string why = regular ? SysError() : "Not a regular file.";
            ::close(Fd_);
            Fd_ = -1;
            throw EFOpenError("Cannot open file \"" + path + "\". " + why);
        }
    }
    ~TSqFile() {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    TSqFile(const TSqFile&) = delete;
    TSqFile& operator=(const TSqFile&) = delete;

    int Fd() const { return Fd_; }
    const std::string& Path() const { return Path_; }

    uint64_t Size() const {
        struct stat st {};
        if (::fstat(Fd_, &st) != 0)
            throw EReadError(Path_ + ": " + SysError());
        return static_cast<uint64_t>(st.st_size);
    }
    // Up to `n` bytes at `offset`; fewer only at the end of the file.
    size_t ReadAt(void* dest, size_t n, uint64_t offset) const {
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(Fd_, static_cast<char*>(dest) + done, n - done,
                                      static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                throw EReadError(Path_ + ": read error at " + Hex(offset) + ": " + SysError());
            }
            if (r == 0)
                break;
            done += static_cast<size_t>(r);
        }
        return done;
    }
    void ReadExact(void* dest, size_t n, uint64_t offset, const char* what) const {
        if (ReadAt(dest, n, offset) != n)
            throw EReadError(Path_ + ": " + what + " at " + Hex(offset) + " runs past end of file");
    }
    void WriteAt(const void* src, size_t n, uint64_t offset) const {
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pwrite(Fd_, static_cast<const char*>(src) + done, n - done,
                                       static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                throw EWriteError(Path_ + ": write error at " + Hex(offset) + ": " + SysError());
            }
            done += static_cast<size_t>(r);
        }
    }
    void Truncate(uint64_t size) const {
        if (::ftruncate(Fd_, static_cast<off_t>(size)) != 0)
            throw EWriteError(Path_ + ": " + SysError());
    }

    // The tossers' lock: an exclusive lock on byte 0 of the data file. An open-file-
    // description lock conflicts with their classic fcntl locks and, unlike a classic one,
    // survives the closing of other descriptors of the same file in this process.
    void LockForUpdate(int waitMs) const {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            if (::fcntl(Fd_, F_OFD_SETLK, &fl) == 0)
                return;
            if (errno != EAGAIN && errno != EACCES && errno != EINTR)
                throw EFOpenError(Path_ + ": cannot lock the file: " + SysError());
            if (std::chrono::steady_clock::now() >= deadline)
                throw EFOpenError("The file \"" + Path_ +
                                  "\" is in use by another program; nothing was written. "
                                  "Try again later.");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    int Fd_ = -1;
    std::string Path_;
};

// Serves small reads at any offset from one large window of the file, so that walking the
// frame chain costs one read per window instead of several system calls per message.
class TSqWindowReader {
public:
    TSqWindowReader(const TSqFile& file, uint64_t fileSize)
        : File_(file), FileSize_(fileSize),
          Buf_(static_cast<size_t>(std::min<uint64_t>(fileSize, kWindow))) {}

    // `n` bytes at `offset`, or null when they do not lie inside the file.
    const uint8_t* At(uint64_t offset, size_t n) {
        if (offset > FileSize_ || n > FileSize_ - offset)
            return nullptr;
        if (offset < Start_ || offset + n > Start_ + Count_) {
            Start_ = offset;
            Count_ = File_.ReadAt(Buf_.data(), std::min<uint64_t>(Buf_.size(), FileSize_ - offset),
                                  offset);
            if (n > Count_)
                return nullptr;
        }
        return Buf_.data() + (offset - Start_);
    }

private:
    static constexpr uint64_t kWindow = 256u << 10;
    const TSqFile& File_;
    uint64_t FileSize_;
    std::vector<uint8_t> Buf_;
    uint64_t Start_ = 0;
    size_t Count_ = 0;
};

// ---- in-memory streams --------------------------------------------------------------------

// A read-only stream over bytes owned by someone else.
class TSqSpanStream : public TStream {
public:
    TSqSpanStream(const uint8_t* p, size_t n) : P_(p), N_(n) {}
    size_t Read(void* dest, size_t count) override {
        const size_t k = Pos_ < N_ ? std::min(count, N_ - Pos_) : 0;
        std::memcpy(dest, P_ + Pos_, k);
        Pos_ += k;
        return k;
    }
    size_t Write(const void*, size_t) override { throw EWriteError("Stream is read-only"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::Beginning ? 0
                             : origin == TSeekOrigin::Current ? static_cast<int64_t>(Pos_)
                                                              : static_cast<int64_t>(N_);
        if (base + offset < 0)
            throw EReadError("Stream seek error");
        Pos_ = static_cast<size_t>(base + offset);
        return static_cast<int64_t>(Pos_);
    }
    int64_t Size() override { return static_cast<int64_t>(N_); }

private:
    const uint8_t* P_;
    size_t N_;
    size_t Pos_ = 0;
};

std::string FieldText(const uint8_t* p, size_t width) {
    const void* nul = std::memchr(p, 0, width);
    const size_t n =
        nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
    std::string oem(reinterpret_cast<const char*>(p), n);
    // Opening an area converts three fields of every message: plain ASCII needs no copy.
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return OemToAnsiText(oem);
    return oem;
}

// The machine's current offset from UTC in minutes east (UTC+3 is 180), as the message
// header records it for the time stamps written with local time.
int16_t LocalUtcOffsetMinutes() {
    ::tzset(); // follow a change of the time zone while the program runs
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    return static_cast<int16_t>(local.tm_gmtoff / 60);
}

// Stored attribute bit, TNetMsg::Attr bit; the bit 0x0400 of the stored word has no
// counterpart and is kept.
constexpr std::pair<uint32_t, uint16_t> kAttrMap[] = {
    {0x0001, kAttrPrivate},   {0x0002, kAttrCrash},        {0x0004, kAttrReceived},
    {0x0008, kAttrSent},      {0x0010, kAttrFileAttached}, {0x0020, kAttrInTransit},
    {0x0040, kAttrOrphan},    {0x0080, kAttrKillSent},     {0x0100, kAttrLocal},
    {0x0200, kAttrHold},      {0x0800, kAttrFileRequest},  {0x1000, kAttrReceiptReq},
    {0x2000, kAttrIsReceipt}, {0x4000, kAttrAuditReq},     {0x8000, kAttrFileUpdateReq},
};

bool IsMessageType(uint16_t type) {
    return type == kSqFrameMessage || type == kSqFrameCompressed;
}

// Whether the stored message header `h` is the one `x` was read from. Tossers reuse freed
// frames, so a frame offset alone does not name a message; these fields are set when a
// message is written and never changed in place (attributes and reply links are).
bool SameStoredHeader(const TSqXmsg& x, const uint8_t* h) {
    for (size_t i = 0; i < 4; ++i)
        if (Get16(h + 148 + 2 * i) != x.Orig[i] || Get16(h + 156 + 2 * i) != x.Dest[i])
            return false;
    return Get32(h + 164) == x.DateWritten && Get32(h + 168) == x.DateArrived &&
           Get32(h + kSqXmsgUmsgid) == x.Umsgid &&
           std::memcmp(h + 218, x.DateText.data(), x.DateText.size()) == 0;
}

// One bit per 28 bytes of the file: frames that do not overlap never share a bit, so the
// set finds a chain that runs back into itself at a cost of a bit per 28 bytes.
class TSqFrameSet {
public:
    explicit TSqFrameSet(uint64_t fileSize) : Bits_(fileSize / kSqFrameHeaderSize + 1) {}
    bool Contains(uint32_t offset) const { return Bits_[offset / kSqFrameHeaderSize]; }
    void Insert(uint32_t offset) { Bits_[offset / kSqFrameHeaderSize] = true; }

private:
    std::vector<bool> Bits_;
};

} // namespace

// ---- records ----------------------------------------------------------------------------

void TSqBaseHeader::Decode(const uint8_t* p) {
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

std::array<uint8_t, kSqBaseHeaderSize> TSqBaseHeader::Encode() const {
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

void TSqFrameHeader::Decode(const uint8_t* p) {
    Id = Get32(p);
    Next = Get32(p + 4);
    Prev = Get32(p + 8);
    FrameLength = Get32(p + 12);
    MsgLength = Get32(p + 16);
    ControlLength = Get32(p + 20);
    FrameType = Get16(p + 24);
    Reserved = Get16(p + 26);
}

std::array<uint8_t, kSqFrameHeaderSize> TSqFrameHeader::Encode() const {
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

void SetBaseWarningHandler(TBaseWarningHandler handler) {
    WarningHandler() = std::move(handler);
}

// ---- TSqMsg -------------------------------------------------------------------------------

TSqMsg::TSqMsg(TNetMsgBase* base) : TNetMsg(base) {}

void TSqMsg::DecodeAddresses() {
    TNetMsg::DecodeAddresses();
    if (FromAddr.zone == UnknownZone)
        FromAddr.zone = 0;
}

void TSqMsg::Load(int level) {
    LoadFrom(level, kSqXmsgSize);
}

void TSqMsg::ReadHeader(TStream& stream) {
    if (FrameType != kSqFrameMessage || MsgLength < kSqXmsgSize)
        throw EReadError("The frame holds no readable message");
    uint8_t h[kSqXmsgSize];
    stream.ReadBuffer(h, sizeof h);
    FromName = FieldText(h + kSqXmsgFrom, kSqNameSize);
    ToName = FieldText(h + kSqXmsgTo, kSqNameSize);
    Subject = FieldText(h + kSqXmsgSubject, kSqSubjectSize);
    TSqXmsg& x = XmsgHeader;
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
}

void TSqMsg::ReadText(TStream& stream) {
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
    DecodeAddresses();
}

void TSqMsg::SplitText(const uint8_t* p, size_t n, size_t controlLength) {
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
            line.push_back(static_cast<char>(c));
        }
    }
    complete(false);
}

uint32_t TSqMsg::WriteData(TStream& stream) {
    RefuseNulInText(*this);
    LoadLevel = 2;
    uint8_t h[kSqXmsgSize] = {};
    PutTextField(h + kSqXmsgFrom, kSqNameSize, FromName);
    PutTextField(h + kSqXmsgTo, kSqNameSize, ToName);
    PutTextField(h + kSqXmsgSubject, kSqSubjectSize, Subject);
    const FtnAddr* addrs[2] = {&FromAddr, &ToAddr};
    for (size_t k = 0; k < 2; ++k) {
        uint8_t* a = h + 148 + 8 * k;
        Put16(a, addrs[k]->zone);
        Put16(a + 2, addrs[k]->net);
        Put16(a + 4, addrs[k]->node);
        Put16(a + 6, addrs[k]->point);
    }
    Put32(h + 164, DateTimeToStamp(DateWritten));
    Put32(h + 168, DateTimeToStamp(DateArrived));
    Put16(h + 172, static_cast<uint16_t>(LocalUtcOffsetMinutes()));
    Put32(h + 174, XmsgHeader.ReplyTo);
    for (size_t i = 0; i < 9; ++i)
        Put32(h + 178 + 4 * i, XmsgHeader.Replies[i]);
    Put32(h + kSqXmsgUmsgid, XmsgHeader.Umsgid);
    const std::string date = DateTimeToFtsDate(DateWritten);
    std::memcpy(h + 218, date.data(), std::min<size_t>(20, date.size()));
    XmsgHeader.Attr = AttrToSqAttr(Attr, XmsgHeader.Attr);
    Put32(h + kSqXmsgAttr, XmsgHeader.Attr);
    stream.WriteBuffer(h, sizeof h);

    const size_t kludges = Kludges.size();
    const TStringList lines = PrepareLinesForWriting();
    uint32_t controlLength = 0;
    for (size_t i = 0; i < kludges && i < lines.size(); ++i) {
        stream.WriteString(lines[i]);
        controlLength += static_cast<uint32_t>(lines[i].size());
    }
    stream.WriteBuffer("", 1);
    ++controlLength;
    for (size_t i = kludges; i < lines.size(); ++i) {
        stream.WriteString(lines[i]);
        stream.WriteBuffer("\r", 1);
    }
    stream.WriteBuffer("", 1);
    return controlLength;
}

void TSqMsg::WriteTo(TStream& stream) {
    WriteData(stream);
}

// ---- TSqBase ------------------------------------------------------------------------------

// A read-only stream over the data file, positioned reads only.
class TSqFileStream : public TStream {
public:
    explicit TSqFileStream(const std::string& path) : File(path, O_RDONLY) {}
    size_t Read(void* dest, size_t count) override {
        const size_t k = File.ReadAt(dest, count, Pos);
        Pos += k;
        return k;
    }
    size_t Write(const void*, size_t) override { throw EWriteError("Stream is read-only"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::Beginning ? 0
                             : origin == TSeekOrigin::Current ? static_cast<int64_t>(Pos)
                                                              : Size();
        if (base + offset < 0)
            throw EReadError(File.Path() + ": seek before the start of the file");
        Pos = static_cast<uint64_t>(base + offset);
        return static_cast<int64_t>(Pos);
    }
    int64_t Size() override { return static_cast<int64_t>(File.Size()); }

    TSqFile File;
    uint64_t Pos = 0;
};

TSqBase::TSqBase(TEcho* echo) : TNetMsgBase(echo) {}

TSqBase::~TSqBase() {
    // The thread walks MsgList; it must be gone before the members are destroyed.
    StopScanThread();
}

std::string TSqBase::DataPath() const {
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

std::string TSqBase::IndexPath() const {
    return ExistingCompanion(DataPath(), 'i');
}
std::string TSqBase::LastReadPath() const {
    return ExistingCompanion(DataPath(), 'l');
}

void TSqBase::Warn(const std::string& text) {
    if (std::find(Reported_.begin(), Reported_.end(), text) != Reported_.end())
        return;
    Reported_.push_back(text);
    if (WarningHandler())
        WarningHandler()(text);
}

TNetMsg* TSqBase::GetMessage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= MsgList.size())
        return nullptr;
    return MsgList[static_cast<size_t>(index)].get();
}

int TSqBase::Count() {
    return static_cast<int>(MsgList.size());
}

std::unique_ptr<TNetMsg> TSqBase::NewMessage() {
    auto msg = std::make_unique<TSqMsg>(this);
    msg->DateWritten = Now();
    msg->DateArrived = msg->DateWritten;
    return msg;
}

void TSqBase::Rescan() {
    Scanned = false;
    if (Opened)
        return;
    LoadedLevel = 0;
    const std::string path = DataPath();
    TSqFile file(path, O_RDONLY);
    const uint64_t fileSize = file.Size();
    uint8_t raw[kSqBaseHeaderSize];
    if (file.ReadAt(raw, sizeof raw, 0) != sizeof raw)
        throw EReadError(path + ": file is shorter than its 256-byte base header");
    SquishBaseHeader.Decode(raw);

    std::string damage;
    TSqWindowReader reader(file, fileSize);
    TSqFrameSet seen(fileSize);
    std::vector<std::unique_ptr<TSqMsg>> list;
    list.reserve(
        std::min<uint64_t>(SquishBaseHeader.NumMsg, fileSize / (kSqFrameHeaderSize + kSqXmsgSize)) +
        1);
    size_t old = 0;

    // Lists the frame at `f` (a message or compressed frame whose header was read as `fh`),
    // keeping the old object when it sits at the same place in the chain.
    auto listFrame = [&](uint32_t f, const TSqFrameHeader& fh) {
        while (old < MsgList.size() && MsgList[old]->FrameOffset != f)
            ++old; // dropped: freed with the old list below
        const uint8_t* h = fh.MsgLength >= kSqXmsgSize && fh.FrameType == kSqFrameMessage
                               ? reader.At(uint64_t(f) + kSqFrameHeaderSize, kSqXmsgSize)
                               : nullptr;
        if (old < MsgList.size()) {
            // The object survives unless the frame was freed and filled with another
            // message since its header was read.
            const TSqMsg& kept = *MsgList[old];
            if (!kept.HeaderRead_ || (h != nullptr && SameStoredHeader(kept.XmsgHeader, h))) {
                list.push_back(std::move(MsgList[old++]));
                return;
            }
            ++old;
        }
        auto msg = std::make_unique<TSqMsg>(this);
        msg->FrameOffset = f;
        msg->MsgLength = fh.MsgLength;
        msg->ControlLength = fh.ControlLength;
        msg->FrameType = fh.FrameType;
        if (h != nullptr) {
            TSqSpanStream s(h, kSqXmsgSize);
            msg->ReadHeader(s);
            msg->LoadLevel = 1;
        }
        list.push_back(std::move(msg));
    };

    uint64_t chainFrames = 0;
    for (uint32_t f = SquishBaseHeader.BeginFrame; f != 0;) {
        if (f < kSqBaseHeaderSize) {
            damage = "frame at " + Hex(f) + " lies inside the base header";
            break;
        }
        const uint8_t* p = reader.At(f, kSqFrameHeaderSize);
        if (p == nullptr) {
            damage = "frame at " + Hex(f) + " runs past end of file";
            break;
        }
        if (seen.Contains(f)) {
            damage = "message chain runs back into the frame at " + Hex(f);
            break;
        }
        seen.Insert(f);
        TSqFrameHeader fh;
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
        TSqFile index(indexPath, O_RDONLY);
        const uint64_t have = index.Size() / kSqIndexEntrySize;
        const uint64_t n = std::min<uint64_t>(SquishBaseHeader.NumMsg, have);
        std::vector<uint8_t> bytes(static_cast<size_t>(n * kSqIndexEntrySize));
        const size_t got = index.ReadAt(bytes.data(), bytes.size(), 0);
        IndexBuffer.resize(got / kSqIndexEntrySize);
        for (size_t i = 0; i < IndexBuffer.size(); ++i) {
            const uint8_t* e = bytes.data() + i * kSqIndexEntrySize;
            IndexBuffer[i] = {Get32(e), Get32(e + 4), Get32(e + 8)};
        }
        HasIndex = true;
        if (have < SquishBaseHeader.NumMsg && damage.empty())
            damage = "index holds " + std::to_string(have) + " entries, the base header counts " +
                     std::to_string(SquishBaseHeader.NumMsg);
    } catch (const EFOpenError&) {
        if (damage.empty())
            damage = "index \"" + indexPath + "\" cannot be opened";
    }

    if (damage.empty() && chainFrames < SquishBaseHeader.NumMsg && IndexBuffer.size() > chainFrames)
        damage = "message chain holds " + std::to_string(chainFrames) +
                 " messages, the base header counts " + std::to_string(SquishBaseHeader.NumMsg);

    // A broken chain: the index still knows the frames of the messages behind the break.
    if (!damage.empty()) {
        for (const TSqIndexEntry& e : IndexBuffer) {
            const uint32_t f = e.Offset;
            if (f < kSqBaseHeaderSize)
                continue;
            const uint8_t* p = reader.At(f, kSqFrameHeaderSize);
            if (p == nullptr || seen.Contains(f))
                continue;
            seen.Insert(f);
            TSqFrameHeader fh;
            fh.Decode(p);
            if (IsMessageType(fh.FrameType))
                listFrame(f, fh);
        }
    }

    MsgList = std::move(list);
    ByOffsetList_ = nullptr;
    DataStream_.reset();
    Scanned = true;
    if (!damage.empty())
        Warn(path + ": " + damage);
}

TStream* TSqBase::OpenMessageStream(TNetMsg* msg) {
    auto* sq = dynamic_cast<TSqMsg*>(msg);
    if (sq == nullptr)
        return nullptr;
    if (!DataStream_)
        DataStream_ = std::make_unique<TSqFileStream>(DataPath());
    // A frame that cannot be read makes the message unreadable (ReadHeader and ReadText
    // fail inside Load), not the stream.
    uint8_t p[kSqFrameHeaderSize + kSqXmsgSize];
    TSqFrameHeader fh;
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
    return DataStream_.get();
}

void TSqBase::CloseMessageStream(TStream* stream) {
    if (stream != DataStream_.get())
        delete stream;
    DataStream_.reset();
}

void TSqBase::SetLastRead(TNetMsg* msg) {
    auto* sq = dynamic_cast<TSqMsg*>(msg);
    if (sq == nullptr || IndexOf(sq) < 0)
        return;
    for (const TSqIndexEntry& e : IndexBuffer)
        if (e.Offset == sq->FrameOffset) {
            LastReadUid = static_cast<int32_t>(e.Umsgid);
            return;
        }
}

const std::vector<std::pair<uint32_t, TSqMsg*>>& TSqBase::ListedByOffset() {
    if (ByOffsetList_ != MsgList.data() || ByOffsetCount_ != MsgList.size()) {
        ByOffset_.clear();
        ByOffset_.reserve(MsgList.size());
        for (const auto& m : MsgList)
            ByOffset_.emplace_back(m->FrameOffset, m.get());
        std::sort(ByOffset_.begin(), ByOffset_.end());
        ByOffsetList_ = MsgList.data();
        ByOffsetCount_ = MsgList.size();
    }
    return ByOffset_;
}

TNetMsg* TSqBase::GetLastRead() {
    if (!HasIndex)
        return nullptr;
    const auto& byOffset = ListedByOffset();
    auto listed = [&](uint32_t offset) -> TSqMsg* {
        auto it = std::lower_bound(byOffset.begin(), byOffset.end(),
                                   std::pair<uint32_t, TSqMsg*>(offset, nullptr));
        return it != byOffset.end() && it->first == offset ? it->second : nullptr;
    };
    // Entries whose frame is not listed (a damaged index) are passed over.
    TSqMsg* last = nullptr;
    for (const TSqIndexEntry& e : IndexBuffer) {
        TSqMsg* m = listed(e.Offset);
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

void TSqBase::ReadLastRead() {
    LastReadUid = 0;
    if (CurrentUser == nullptr || CurrentUser->UserId < 0)
        return;
    const std::string path = LastReadPath();
    if (::access(path.c_str(), F_OK) != 0)
        return;
    TSqFile file(path, O_RDONLY);
    uint8_t b[4];
    if (file.ReadAt(b, 4, uint64_t(CurrentUser->UserId) * 4) == 4)
        LastReadUid = static_cast<int32_t>(Get32(b));
}

void TSqBase::WriteLastRead() {
    if (CurrentUser == nullptr || CurrentUser->UserId < 0)
        return;
    TSqFile file(LastReadPath(), O_RDWR | O_CREAT);
    const uint64_t slot = uint64_t(CurrentUser->UserId) * 4;
    const uint64_t size = file.Size();
    if (size < slot) {
        const std::string zeros(static_cast<size_t>(slot - size), '\0');
        file.WriteAt(zeros.data(), zeros.size(), size);
    }
    uint8_t b[4];
    Put32(b, static_cast<uint32_t>(LastReadUid));
    file.WriteAt(b, 4, slot);
}

void TSqBase::AddMessage(TNetMsg* msg) {
    auto* sq = dynamic_cast<TSqMsg*>(msg);
    if (sq == nullptr)
        throw EConvertError("Invalid class typecast");
    // Serialized before the data file is opened: a message that cannot be stored (a NUL
    // byte in its text) raises here, and nothing is written, not even the echo-scan log.
    TStringStream buffer;
    const uint32_t controlLength = sq->WriteData(buffer);
    StoreFrame(buffer.Data, controlLength);
    Rescan();
    TNetMsgBase::AddMessage(msg);
}

namespace {

// Reads and checks the frame header at `offset`; raises EReadError saying where.
TSqFrameHeader ReadFrame(const TSqFile& file, uint64_t fileSize, uint32_t offset) {
    if (offset < kSqBaseHeaderSize)
        throw EReadError(file.Path() + ": frame at " + Hex(offset) +
                         " lies inside the base header; nothing was written");
    if (offset > fileSize || fileSize - offset < kSqFrameHeaderSize)
        throw EReadError(file.Path() + ": frame at " + Hex(offset) +
                         " runs past end of file; nothing was written");
    uint8_t p[kSqFrameHeaderSize];
    file.ReadExact(p, sizeof p, offset, "frame");
    TSqFrameHeader fh;
    fh.Decode(p);
    return fh;
}

// Refuses a change when the index holds a message entry behind the `numMsg` entries the base
// header counts: the header's count is too low, and the entry written or removed at the
// counted end would cut such a message out of the index for good. Padding entries
// {0, 0xFFFFFFFF, ...} that smapi leaves behind are no messages.
void CheckUncountedIndexEntry(const TSqFile& index, uint64_t indexSize, uint32_t numMsg,
                              const std::string& dataPath) {
    const uint64_t at = uint64_t(numMsg) * kSqIndexEntrySize;
    if (indexSize < at + kSqIndexEntrySize)
        return;
    uint8_t e[kSqIndexEntrySize];
    index.ReadExact(e, sizeof e, at, "index entry");
    if (Get32(e) != 0 && Get32(e + 4) != 0xFFFFFFFFu)
        throw EReadError(dataPath + ": the base header counts " + std::to_string(numMsg) +
                         " messages, its index holds more; nothing was written");
}

void WriteFrame(const TSqFile& file, uint32_t offset, const TSqFrameHeader& fh) {
    const auto b = fh.Encode();
    file.WriteAt(b.data(), b.size(), offset);
}

// Takes the frame `fh` out of its doubly linked chain: the neighbours `prev` and `next`
// (read before, and checked to point back at it) are linked to each other, or the chain's
// `head` / `tail` in the base header moves when the frame stood at an end.
void UnlinkFrame(const TSqFile& file, const TSqFrameHeader& fh, TSqFrameHeader& prev,
                 TSqFrameHeader& next, uint32_t& head, uint32_t& tail) {
    if (fh.Prev != 0) {
        prev.Next = fh.Next;
        WriteFrame(file, fh.Prev, prev);
    } else {
        head = fh.Next;
    }
    if (fh.Next != 0) {
        next.Prev = fh.Prev;
        WriteFrame(file, fh.Next, next);
    } else {
        tail = fh.Prev;
    }
}

} // namespace

void TSqBase::StoreFrame(const std::string& data, uint32_t controlLength) {
    const std::string path = DataPath();
    TSqFile file(path, O_RDWR);
    file.LockForUpdate(LockWaitMs);
    const uint64_t fileSize = file.Size();
    uint8_t raw[kSqBaseHeaderSize];
    file.ReadExact(raw, sizeof raw, 0, "base header");
    TSqBaseHeader hdr;
    hdr.Decode(raw);

    // Everything is read and checked before the first byte is written, so that a damaged
    // base refuses the change instead of getting worse.
    // A base without messages may lack its index; one with messages must have it.
    TSqFile index(IndexPath(), hdr.NumMsg == 0 ? O_RDWR | O_CREAT : O_RDWR);
    const uint64_t indexSize = index.Size();
    if (indexSize < uint64_t(hdr.NumMsg) * kSqIndexEntrySize)
        throw EReadError(index.Path() + ": index holds fewer entries than the base header "
                                        "counts; nothing was written");
    CheckUncountedIndexEntry(index, indexSize, hdr.NumMsg, path);
    uint32_t uid = std::max<uint32_t>(hdr.Uid, 1);
    if (hdr.NumMsg > 0) {
        // The index must stay sorted by UMSGID: never hand out one at or below the last.
        uint8_t e[kSqIndexEntrySize];
        index.ReadExact(e, sizeof e, uint64_t(hdr.NumMsg - 1) * kSqIndexEntrySize, "index entry");
        const uint32_t lastUid = Get32(e + 4);
        if (lastUid != 0xFFFFFFFFu && uid <= lastUid)
            uid = lastUid + 1;
    }

    const uint32_t size = static_cast<uint32_t>(data.size());
    TSqFrameHeader last;
    if (hdr.LastFrame != 0) {
        last = ReadFrame(file, fileSize, hdr.LastFrame);
        if (last.Next != 0 || !IsMessageType(last.FrameType))
            throw EReadError(path + ": last frame at " + Hex(hdr.LastFrame) +
                             " does not end the message chain; nothing was written");
    } else if (hdr.BeginFrame != 0) {
        throw EReadError(path + ": message chain has a first frame but no last frame; "
                                "nothing was written");
    }

    // First fit on the free chain. A damaged free chain only costs its space: it is left
    // alone and the frame is appended.
    uint32_t frame = 0;
    TSqFrameHeader fh;
    {
        TSqFrameSet seen(fileSize);
        for (uint32_t f = hdr.FreeFrame; f != 0;) {
            if (f < kSqBaseHeaderSize || f > fileSize || fileSize - f < kSqFrameHeaderSize ||
                seen.Contains(f))
                break;
            seen.Insert(f);
            const TSqFrameHeader cand = ReadFrame(file, fileSize, f);
            if (cand.FrameType != kSqFrameFree)
                break;
            if (cand.FrameLength >= size &&
                uint64_t(f) + kSqFrameHeaderSize + cand.FrameLength <= fileSize) {
                frame = f;
                fh = cand;
                break;
            }
            f = cand.Next;
        }
    }
    TSqFrameHeader freePrev, freeNext;
    if (frame != 0) {
        if (fh.Prev != 0) {
            freePrev = ReadFrame(file, fileSize, fh.Prev);
            if (freePrev.Next != frame)
                frame = 0;
        }
        if (frame != 0 && fh.Next != 0) {
            freeNext = ReadFrame(file, fileSize, fh.Next);
            if (freeNext.Prev != frame)
                frame = 0;
        }
    }

    if (frame != 0) {
        UnlinkFrame(file, fh, freePrev, freeNext, hdr.FreeFrame, hdr.LastFreeFrame);
    } else {
        // Frames the header does not know of yet may lie behind its end offset (a tosser
        // stopped before updating it): never write over them.
        uint64_t end = std::max<uint64_t>(hdr.EndFrame, fileSize);
        end = std::max<uint64_t>(end, kSqBaseHeaderSize);
        if (end + kSqFrameHeaderSize + size > 0xFFFFFFFFu)
            throw EWriteError(path + ": the base is full; nothing was written");
        frame = static_cast<uint32_t>(end);
        fh = TSqFrameHeader();
        fh.FrameLength = size;
        hdr.EndFrame = static_cast<uint32_t>(end + kSqFrameHeaderSize + size);
    }

    // The stored header says which UMSGID it has, as the tossers' own messages do.
    std::string bytes = data;
    uint8_t* x = reinterpret_cast<uint8_t*>(bytes.data());
    Put32(x + kSqXmsgAttr, Get32(x + kSqXmsgAttr) | kSqAttrUmsgidValid);
    Put32(x + kSqXmsgUmsgid, uid);
    file.WriteAt(bytes.data(), bytes.size(), uint64_t(frame) + kSqFrameHeaderSize);

    fh.Id = kSqFrameId;
    fh.MsgLength = size;
    fh.ControlLength = controlLength;
    fh.FrameType = kSqFrameMessage;
    fh.Next = 0;
    fh.Prev = hdr.LastFrame;
    WriteFrame(file, frame, fh);
    if (hdr.LastFrame != 0) {
        last.Next = frame;
        WriteFrame(file, hdr.LastFrame, last);
    } else {
        hdr.BeginFrame = frame;
    }
    hdr.LastFrame = frame;
    hdr.NumMsg += 1;
    hdr.HighMsg = hdr.NumMsg;
    hdr.Uid = uid + 1;
    const auto h = hdr.Encode();
    file.WriteAt(h.data(), h.size(), 0);

    uint8_t e[kSqIndexEntrySize];
    Put32(e, frame);
    Put32(e + 4, uid);
    Put32(e + 8, SquishHash(std::string_view(
                     reinterpret_cast<const char*>(x + kSqXmsgTo),
                     std::find(x + kSqXmsgTo, x + kSqXmsgTo + kSqNameSize, 0) - (x + kSqXmsgTo))));
    index.WriteAt(e, sizeof e, uint64_t(hdr.NumMsg - 1) * kSqIndexEntrySize);
}

void TSqBase::DeleteMessage(TNetMsg* msg) {
    auto* sq = dynamic_cast<TSqMsg*>(msg);
    if (sq == nullptr)
        throw EConvertError("Invalid class typecast");
    for (auto it = MsgList.begin(); it != MsgList.end(); ++it)
        if (it->get() == sq) {
            it->release();
            MsgList.erase(it);
            ByOffsetList_ = nullptr;
            break;
        }
    if (sq->FrameOffset == 0)
        return; // never stored
    // The warning waits until the lock is released: a tosser must not wait for the user.
    if (FreeFrame(*sq) == TFreeResult::AlreadyFree) {
        const std::string text = " File \"" + DataPath() + "\" is DAMGED!!! Fix echobase, please.";
        if (WarningHandler())
            WarningHandler()(text);
        return;
    }
    Rescan();
}

TSqBase::TFreeResult TSqBase::FreeFrame(const TSqMsg& msg) {
    const std::string path = DataPath();
    const uint32_t offset = msg.FrameOffset;
    {
        TSqFile file(path, O_RDWR);
        file.LockForUpdate(LockWaitMs);
        const uint64_t fileSize = file.Size();
        uint8_t raw[kSqBaseHeaderSize];
        file.ReadExact(raw, sizeof raw, 0, "base header");
        TSqBaseHeader hdr;
        hdr.Decode(raw);
        TSqFrameHeader fh = ReadFrame(file, fileSize, offset);
        TSqFile index(IndexPath(), O_RDWR);
        const uint64_t indexSize = index.Size();
        if (fh.FrameType == kSqFrameFree)
            return TFreeResult::AlreadyFree;
        if (!IsMessageType(fh.FrameType))
            throw EReadError(path + ": frame at " + Hex(offset) +
                             " is being changed by another program; nothing was written");
        CheckUncountedIndexEntry(index, indexSize, hdr.NumMsg, path);
        if (msg.HeaderRead_) {
            // A tosser may have purged the message and stored another one in its frame
            // since the list was read: that one must stay.
            uint8_t h[kSqXmsgSize];
            if (fh.FrameType != kSqFrameMessage || fh.MsgLength < kSqXmsgSize ||
                file.ReadAt(h, sizeof h, uint64_t(offset) + kSqFrameHeaderSize) != sizeof h ||
                !SameStoredHeader(msg.XmsgHeader, h))
                return TFreeResult::Gone;
        }

        // The message's number is its position in the index.
        std::vector<uint8_t> bytes(static_cast<size_t>(indexSize));
        bytes.resize(index.ReadAt(bytes.data(), bytes.size(), 0));
        const size_t counted = std::min<size_t>(hdr.NumMsg, bytes.size() / kSqIndexEntrySize);
        size_t found = 0;
        while (found < counted && Get32(bytes.data() + found * kSqIndexEntrySize) != offset)
            ++found;

        // The neighbours must point back at this frame, or unlinking it would cut the chain.
        TSqFrameHeader prev, next;
        const auto broken = [&] {
            return EReadError(path + ": frame at " + Hex(offset) +
                              " is not properly linked in the message chain; nothing was "
                              "written");
        };
        if (fh.Prev != 0) {
            prev = ReadFrame(file, fileSize, fh.Prev);
            if (prev.Next != offset)
                throw broken();
        } else if (hdr.BeginFrame != offset) {
            throw broken();
        }
        if (fh.Next != 0) {
            next = ReadFrame(file, fileSize, fh.Next);
            if (next.Prev != offset)
                throw broken();
        } else if (hdr.LastFrame != offset) {
            throw broken();
        }
        // A damaged free chain tail only costs space: start a new free chain then.
        TSqFrameHeader lastFree;
        bool linkFree = false;
        if (hdr.LastFreeFrame != 0 && hdr.LastFreeFrame != offset &&
            hdr.LastFreeFrame >= kSqBaseHeaderSize && hdr.LastFreeFrame <= fileSize &&
            fileSize - hdr.LastFreeFrame >= kSqFrameHeaderSize) {
            lastFree = ReadFrame(file, fileSize, hdr.LastFreeFrame);
            linkFree = lastFree.FrameType == kSqFrameFree && lastFree.Next == 0;
        }

        UnlinkFrame(file, fh, prev, next, hdr.BeginFrame, hdr.LastFrame);
        if (linkFree) {
            lastFree.Next = offset;
            WriteFrame(file, hdr.LastFreeFrame, lastFree);
            fh.Prev = hdr.LastFreeFrame;
        } else {
            hdr.FreeFrame = offset;
            fh.Prev = 0;
        }
        hdr.LastFreeFrame = offset;
        fh.Next = 0;
        fh.FrameType = kSqFrameFree;
        WriteFrame(file, offset, fh);
        if (hdr.NumMsg > 0)
            hdr.NumMsg -= 1;
        hdr.HighMsg = hdr.NumMsg;
        const auto h = hdr.Encode();
        file.WriteAt(h.data(), h.size(), 0);

        if (found < counted) {
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(found * kSqIndexEntrySize),
                        bytes.begin() +
                            static_cast<std::ptrdiff_t>((found + 1) * kSqIndexEntrySize));
            index.WriteAt(bytes.data(), bytes.size(), 0);
            index.Truncate(bytes.size());
        }
    }
    return TFreeResult::Freed;
}
