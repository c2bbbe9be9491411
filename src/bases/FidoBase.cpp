#include "bases/FidoBase.h"
#include "model/LittleEndian.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <typeinfo>
#include <unordered_set>

#include "bases/StoredText.h"
#include "model/FileStream.h"
#include "model/Area.h"
#include "model/Charset.h"
#include "model/Errors.h"
#include "model/FtnDates.h"
#include "model/TextUtils.h"

namespace {

// Buffer of a stream that reads a whole message; a smaller file gets a buffer of its size.
constexpr uint32_t kMsgBufSize = 65536;
/// How far into the text a header-only read looks for the charset kludges: the control lines
/// stand at the start of the text.
constexpr size_t kKludgePeek = 1024;
constexpr const char* kLastReadName = "LASTREAD";
/// Sender and recipient of the high-water mark that smapi and crashmail keep in 1.msg.
constexpr const char* kHighWaterName = "-=|smapi internal|=-";

/// The bytes that end a run of ordinary text bytes: NUL, CR and LF. (0x8D is the capital
/// letter EN of code page 866, not a soft line break.)
constexpr std::array<bool, 256> kTextStop = [] {
    std::array<bool, 256> stop{};
    stop[0x00] = stop['\r'] = stop['\n'] = true;
    return stop;
}();

/// The bytes of a fixed text field up to its first NUL.
std::string GetField(const uint8_t* p, size_t width) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, width));
    return std::string(reinterpret_cast<const char*>(p), end ? size_t(end - p) : width);
}

int Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool EndsWithMsg(const char* name, size_t len) {
    return len > 4 && strcasecmp(name + len - 4, ".msg") == 0;
}

/// The names of the not hidden "*.msg" entries of `dir` (any case), whatever they are: an
/// entry that is no regular file holds a message number all the same, and is listed as a
/// message that cannot be read. A directory that cannot be listed gives none.
std::vector<std::string> ListMsgFiles(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        size_t len = std::strlen(e->d_name);
        if (e->d_name[0] != '.' && EndsWithMsg(e->d_name, len))
            names.emplace_back(e->d_name, len);
    }
    ::closedir(d);
    return names;
}

/// Whether a file named like `wanted` but spelt in another letter case exists in `dir`.
bool OtherSpellingExists(const std::string& dir, const std::string& wanted) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        if (strcasecmp(e->d_name, wanted.c_str()) == 0 && wanted != e->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

/// The name under which `wanted` exists in `dir`, compared without regard to case (an exact
/// match first); empty when there is none.
std::string FindFileNoCase(const std::string& dir, const std::string& wanted) {
    struct stat st {};
    if (::stat((dir + wanted).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return wanted;
    std::string found;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return found;
    while (dirent* e = ::readdir(d)) {
        if (strcasecmp(e->d_name, wanted.c_str()) == 0 &&
            ::stat((dir + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

/// The number of a message file name as the last-read operations take it: the decimal value
/// before the first ".", modulo 65536. Raises EConvertError when that is not a number.
uint16_t NameNumber(const std::string& name) {
    std::string digits = name.substr(0, name.find('.'));
    size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-'))
        negative = digits[i++] == '-';
    if (i == digits.size())
        throw EConvertError("'" + digits + "' is not a valid integer value");
    int64_t value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9' || value > std::numeric_limits<int32_t>::max())
            throw EConvertError("'" + digits + "' is not a valid integer value");
        value = value * 10 + (digits[i] - '0');
    }
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
        throw EConvertError("'" + digits + "' is not a valid integer value");
    return static_cast<uint16_t>(negative ? -value : value);
}

/// The file number of a name made of decimal digits and an extension, or -1 for any other
/// name (such a file is ignored when numbering a new message).
int64_t FileNumber(const std::string& name) {
    size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 10)
        return -1;
    int64_t value = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

/// Whether the stored header `h` is the one `kept` was read from (or written as). Other
/// programs change the times read, the cost, the attributes and the reply links in place; a
/// file whose names, subject, dates or addresses differ holds another message under the
/// same number.
bool SameStoredHeader(const std::array<uint8_t, kFidoHeaderSize>& kept, const uint8_t* h) {
    using namespace fido;
    const auto same = [&](size_t from, size_t to) {
        return std::memcmp(kept.data() + from, h + from, to - from) == 0;
    };
    // Names, subject and date text; both nodes; both nets and both stamps (the cost word
    // between them is not the message's own).
    return same(0, kDateTextOfs + kDateTextLen) && same(kDestNodeOfs, kOrigNodeOfs + 2) &&
           same(kOrigNetOfs, kReplyToOfs);
}

/// Whether the file `path` is the tossers' high-water mark: a stored header whose sender and
/// recipient are both "-=|smapi internal|=-". A file that cannot be read is not.
bool IsHighWaterMark(const std::string& path) {
    using namespace fido;
    try {
        FileStream f(path, fmOpenRead, FileKind::Regular);
        uint8_t h[kSubjectOfs];
        if (f.Read(h, sizeof h) != sizeof h)
            return false;
        return GetField(h + kFromNameOfs, kFromNameLen) == kHighWaterName &&
               GetField(h + kToNameOfs, kToNameLen) == kHighWaterName;
    } catch (const EFileError&) {
        return false;
    }
}

/// A new, hidden file in `dir` that holds `bytes` whole and is on the disk; returns its
/// path. Its name starts with '.' and does not end in ".msg", so that neither the tossers nor
/// a rescan take it for a message. Nothing is left behind when this fails.
std::string WriteTemporaryFile(const std::string& dir, const std::string& bytes) {
    static std::atomic<uint32_t> counter{std::random_device{}()};
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, ".runel-%ld-%08x.tmp", long(::getpid()),
                      unsigned(counter++));
        const std::string path = dir + name;
        std::unique_ptr<FileStream> out;
        try {
            out = std::make_unique<FileStream>(path, fmCreateNew);
        } catch (const EFileExists&) {
            continue;
        }
        try {
            out->WriteBuffer(bytes.data(), bytes.size());
            out->Sync();
        } catch (...) {
            out.reset();
            ::unlink(path.c_str());
            throw;
        }
        return path;
    }
}

/// Gives the file `from` the further name `to` unless `to` exists already (of any kind);
/// false then. Raises EFCreateError for any other failure.
bool LinkUnlessTaken(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    int err = errno;
    if (err == EEXIST)
        return false;
    if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP) {
        // A file system without hard links (FAT, some network shares): a rename that
        // refuses to replace gives the same guarantee, and the temporary name goes with it.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        err = errno;
        if (err == EEXIST)
            return false;
    }
    throw EFCreateError("Cannot create file \"" + to + "\": " + std::strerror(err));
}

/// The stream of a message whose file name belongs to something other than a regular file
/// (a FIFO, a device, a directory): every access fails, so that the message loads as
/// unreadable, as a damaged file does, and nothing waits for a writer.
class UnreadableStream : public Stream {
public:
    explicit UnreadableStream(std::string reason) : Reason_(std::move(reason)) {}
    size_t Read(void*, size_t) override { throw EReadError(Reason_); }
    size_t Write(const void*, size_t) override { throw EWriteError(Reason_); }
    int64_t Seek(int64_t, SeekOrigin) override { throw EReadError(Reason_); }
    int64_t Size() override { return 0; }

private:
    std::string Reason_;
};

/// Holds a message's own lock for a scope.
class LoadLock {
public:
    explicit LoadLock(Message& msg) : msg_(msg) { msg_.Lock(); }
    ~LoadLock() { msg_.Unlock(); }
    LoadLock(const LoadLock&) = delete;
    LoadLock& operator=(const LoadLock&) = delete;

private:
    Message& msg_;
};

} // namespace

namespace fido {

uint16_t StoredToAttr(uint16_t stored) {
    uint16_t attr = 0;
    for (size_t bit = 0; bit < kAttrMap.size(); ++bit)
        if (stored & (1u << bit))
            attr |= kAttrMap[bit];
    return attr;
}

uint16_t AttrToStored(uint16_t attr) {
    uint16_t stored = 0;
    for (size_t bit = 0; bit < kAttrMap.size(); ++bit)
        if (kAttrMap[bit] != 0 && (attr & kAttrMap[bit]))
            stored |= static_cast<uint16_t>(1u << bit);
    return stored;
}

} // namespace fido

// ---------------------------------------------------------------------------------------------
// FidoMessage

FidoMessage::FidoMessage(MessageBase* base) : Message(base) {}

void FidoMessage::Load(int level) {
    // The lock is re-entrant: taking it here keeps PendingLevel_ the one of this Load while
    // the base opens the stream inside LoadFrom.
    LoadLock lock(*this);
    PendingLevel_ = level;
    LoadFrom(level, kFidoHeaderSize);
}

void FidoMessage::ReadHeader(Stream& stream) {
    using namespace fido;
    stream.ReadBuffer(FidoMsgHeader.data(), kFidoHeaderSize);
    const uint8_t* h = FidoMsgHeader.data();

    // The header fields are in the charset the text's control lines name: a bounded look at
    // the start of the text, then back to where the text begins. ReadText decodes them again
    // when the whole text says otherwise.
    {
        char peek[kKludgePeek];
        const size_t n = stream.Read(peek, sizeof peek);
        CharsetHints hints = BaseCharsetHints();
        FindCharsetKludgesInText(std::string_view(peek, n), hints);
        ChooseReadCharset(hints);
        if (n > 0)
            stream.Seek(-static_cast<int64_t>(n), SeekOrigin::Current);
    }
    DecodeStoredFields();

    FromAddr = MakeAddr(0, Get16(h + kOrigNetOfs), Get16(h + kOrigNodeOfs), 0);
    ToAddr = MakeAddr(0, Get16(h + kDestNetOfs), Get16(h + kDestNodeOfs), 0);

    // Some programs keep zones and points in the four stamp words instead. Small numbers
    // never form a valid DOS date (month 0), but zone 777 reads as 9 Aug 1981: a stamp that
    // names another day than the date text (which every writer fills) is no stamp, and then
    // neither is the arrival word after it.
    const std::string dateText = GetField(h + kDateTextOfs, kDateTextLen);
    bool stampsAreDates = true;
    try {
        DateWritten = StampToDateTime(Get32(h + kDateWrittenOfs));
        try {
            DateTime fromText = FtsDateToDateTime(dateText);
            if (JulianDay(fromText) != JulianDay(DateWritten)) {
                DateWritten = fromText;
                stampsAreDates = false;
            }
        } catch (const EConvertError&) {
            // An unreadable text leaves the stamp in charge.
        }
    } catch (const EConvertError&) {
        DateWritten = FtsDateToDateTime(dateText);
    }
    bool arrivedRead = false;
    if (stampsAreDates) {
        try {
            DateArrived = StampToDateTime(Get32(h + kDateArrivedOfs));
            arrivedRead = true;
        } catch (const EConvertError&) {
            // Not a stamp: the arrival is taken as now.
        }
    }
    if (!arrivedRead)
        DateArrived = Now();
    Attr = StoredToAttr(Get16(h + kAttrOfs));
}

void FidoMessage::ReadText(Stream& stream) {
    BeginText();
    std::string line;
    uint8_t chunk[4096];
    bool atNul = false;
    while (!atNul) {
        const size_t n = stream.Read(chunk, sizeof chunk);
        if (n == 0)
            break;
        size_t i = 0;
        while (i < n) {
            // Ordinary bytes are taken in runs; the loop stops at the three bytes that matter.
            size_t run = i;
            while (run < n && !kTextStop[chunk[run]])
                ++run;
            line.append(reinterpret_cast<const char*>(chunk) + i, run - i);
            if (run == n)
                break;
            const uint8_t c = chunk[run];
            i = run + 1;
            if (c == 0) {
                atNul = true;
                break;
            }
            if (c == '\r') {
                AddTextLine(line);
                line.clear();
            }
            // LF is dropped.
        }
    }
    AddTextLine(line);
    if (EndText())
        DecodeStoredFields();
    DecodeAddresses();
}

void FidoMessage::DecodeStoredFields() {
    using namespace fido;
    const uint8_t* h = FidoMsgHeader.data();
    DecodeHeaderFields(GetField(h + kFromNameOfs, kFromNameLen),
                       GetField(h + kToNameOfs, kToNameLen),
                       GetField(h + kSubjectOfs, kSubjectLen));
}

void FidoMessage::WriteTo(Stream& stream) {
    using namespace fido;
    RefuseNulInText(*this);
    LoadLevel = 2;
    uint8_t* h = FidoMsgHeader.data();
    PutTextField(h + kFromNameOfs, kFromNameLen, *this, HeaderField::FromName);
    PutTextField(h + kToNameOfs, kToNameLen, *this, HeaderField::ToName);
    PutTextField(h + kSubjectOfs, kSubjectLen, *this, HeaderField::Subject);
    Put16(h + kOrigNetOfs, FromAddr.net);
    Put16(h + kOrigNodeOfs, FromAddr.node);
    Put16(h + kDestNetOfs, ToAddr.net);
    Put16(h + kDestNodeOfs, ToAddr.node);
    Put32(h + kDateWrittenOfs, DateTimeToStamp(DateWritten));
    Put32(h + kDateArrivedOfs, DateTimeToStamp(DateArrived));
    std::string dateText = DateTimeToFtsDate(DateWritten);
    std::memset(h + kDateTextOfs, 0, kDateTextLen);
    std::memcpy(h + kDateTextOfs, dateText.data(), std::min(kDateTextLen, dateText.size()));
    Put16(h + kAttrOfs, AttrToStored(Attr));

    std::string out(reinterpret_cast<const char*>(h), kFidoHeaderSize);
    for (const std::string& line : PrepareLinesForWriting()) {
        out += line;
        out += '\r';
    }
    out += '\0';
    stream.WriteBuffer(out.data(), out.size());
}

void FidoMessage::LoadControl(bool keepKludges) {
    LoadLock lock(*this);
    if (LoadLevel >= 2) {
        TakeControlValues();
        return;
    }
    // The control lines stand at the start of the text: a small buffer reads them.
    PendingLevel_ = 3;
    Stream* stream = &OpenStoredMessage();
    try {
        ReadOrSkipHeader(*stream, kFidoHeaderSize);
        // Lines are split as ReadText splits them; the first line that is no control line
        // ends the control lines.
        StringList kludges;
        std::string line;
        uint8_t chunk[1024];
        bool done = false;
        while (!done) {
            const size_t n = stream->Read(chunk, sizeof chunk);
            if (n == 0)
                break;
            for (size_t i = 0; i < n && !done; ++i) {
                const uint8_t c = chunk[i];
                if (c == 0 || c == '\r') {
                    if (line.empty() || line[0] != '\x01')
                        done = true;
                    else
                        kludges.push_back(DecodeText(line, Charset));
                    line.clear();
                    done = done || c == 0;
                } else if (c != '\n') {
                    line.push_back(static_cast<char>(c));
                }
            }
        }
        if (!done && !line.empty() && line[0] == '\x01')
            kludges.push_back(DecodeText(line, Charset));
        Kludges = std::move(kludges);
        TakeControlValues();
        if (!keepKludges) {
            Kludges.clear();
            Kludges.shrink_to_fit();
        }
    } catch (const std::exception&) {
        ControlRead = false;
    }
    Base->CloseMessageStream(stream);
}

// ---------------------------------------------------------------------------------------------
// MsgFileList

int MsgFileList::CompareNames(const std::string& a, const std::string& b) {
    // Compares as if each name were left-padded with '0' to 12 characters, without building
    // the padded copies: this runs for every step of every sorted insertion and lookup.
    constexpr size_t kWidth = 12;
    const size_t la = std::max(a.size(), kWidth), lb = std::max(b.size(), kWidth);
    const size_t padA = la - a.size(), padB = lb - b.size();
    const size_t n = std::max(la, lb);
    for (size_t i = 0; i < n; ++i) {
        if (i >= la || i >= lb)
            return i >= la ? -1 : 1;
        int ca = i < padA ? '0' : Lower(static_cast<unsigned char>(a[i - padA]));
        int cb = i < padB ? '0' : Lower(static_cast<unsigned char>(b[i - padB]));
        if (ca != cb)
            return ca - cb;
    }
    return a.compare(b);
}

bool MsgFileList::Find(const std::string& name, int& index) const {
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareNames(Items[size_t(mid)].Name, name);
        if (c < 0) {
            lo = mid + 1;
        } else if (c > 0) {
            hi = mid - 1;
        } else {
            index = mid;
            return true;
        }
    }
    index = lo;
    return false;
}

int MsgFileList::Add(const std::string& name, std::unique_ptr<FidoMessage> msg) {
    int index;
    Find(name, index);
    Items.insert(Items.begin() + index, Entry{name, std::move(msg)});
    return index;
}

std::unique_ptr<FidoMessage> MsgFileList::Extract(int index) {
    std::unique_ptr<FidoMessage> msg = std::move(Items[size_t(index)].Msg);
    Items.erase(Items.begin() + index);
    return msg;
}

// ---------------------------------------------------------------------------------------------
// FidoBase

FidoBase::FidoBase(Area* echo) : MessageBase(echo) {}

FidoBase::~FidoBase() {
    // The thread walks Files; it must be gone before the members are destroyed.
    StopScanThread();
}

std::string FidoBase::Dir() const {
    if (!Echo || Echo->Path.empty())
        return std::string();
    if (Echo->Path.back() == '/')
        return Echo->Path;
    return Echo->Path + '/';
}

Message* FidoBase::GetMessage(int index) {
    if (index < 0 || index >= Files.Count())
        return nullptr;
    return Files[index].Msg.get();
}

int FidoBase::Count() {
    return Files.Count();
}

int FidoBase::IndexOf(const Message* msg) {
    const auto* fm = dynamic_cast<const FidoMessage*>(msg);
    if (!fm || fm->ListedName_.empty())
        return -1;
    int index;
    if (Files.Find(fm->ListedName_, index) && Files[index].Msg.get() == fm)
        return index;
    return -1;
}

bool FidoBase::PauseScan() {
    bool running = ScanThread && !ScanThread->Finished();
    StopScanThread();
    return running;
}

void FidoBase::StartScan() {
    if (ForListing)
        return;
    ScanThread = std::make_unique<::ScanThread>(this);
    ScanThread->Start();
}

void FidoBase::Rescan() {
    Scanned = false;
    if (Opened)
        return;
    StopScanThread();
    LoadedLevel = 0;

    const std::string dir = Dir();
    std::vector<std::string> found = ListMsgFiles(dir);
    // The tossers' high-water mark lives in 1.msg; a message another program stored under
    // that number is listed like any other.
    std::erase_if(found, [&](const std::string& name) {
        return FileNumber(name) == 1 && IsHighWaterMark(dir + name);
    });
    std::unordered_set<std::string> fresh(found.begin(), found.end());

    // Keep the objects of files still present, in their order; the rest are freed.
    std::vector<MsgFileList::Entry> kept;
    kept.reserve(found.size());
    for (auto& entry : Files.Items) {
        if (fresh.erase(entry.Name))
            kept.push_back(std::move(entry));
    }

    // Sorted insertion of each new name one by one would move the list n times; sorting the
    // new names and merging gives the same order.
    std::vector<std::string> added(fresh.begin(), fresh.end());
    std::sort(added.begin(), added.end(), [](const std::string& a, const std::string& b) {
        return MsgFileList::CompareNames(a, b) < 0;
    });
    std::vector<MsgFileList::Entry> merged;
    merged.reserve(kept.size() + added.size());
    size_t k = 0;
    for (const std::string& name : added) {
        while (k < kept.size() && MsgFileList::CompareNames(kept[k].Name, name) < 0)
            merged.push_back(std::move(kept[k++]));
        auto msg = std::make_unique<FidoMessage>(this);
        msg->ListedName_ = name;
        merged.push_back(MsgFileList::Entry{name, std::move(msg)});
    }
    while (k < kept.size())
        merged.push_back(std::move(kept[k++]));
    Files.Items = std::move(merged);

    Scanned = true;
    StartScan();
}

std::unique_ptr<Message> FidoBase::NewMessage() {
    auto msg = std::make_unique<FidoMessage>(this);
    msg->DateWritten = Now();
    msg->DateArrived = msg->DateWritten;
    return msg;
}

uint32_t FidoBase::FirstCandidateNumber() {
    int64_t highest = 1; // 1.msg is the tossers' high-water mark file: never written here
    for (const auto& entry : Files.Items)
        highest = std::max(highest, FileNumber(entry.Name));

    // The tossers export only messages numbered above the mark kept in 1.msg's reply word.
    std::string markFile = FindFileNoCase(Dir(), "1.msg");
    if (!markFile.empty()) {
        try {
            FileStream f(Dir() + markFile, fmOpenRead, FileKind::Regular);
            uint8_t word[2];
            f.Seek(fido::kReplyToOfs, SeekOrigin::Beginning);
            if (f.Read(word, 2) == 2)
                highest = std::max<int64_t>(highest, Get16(word));
        } catch (const EFileError&) {
            // An unreadable 1.msg holds no mark we could honour.
        }
    }
    return static_cast<uint32_t>(std::min<int64_t>(highest + 1, 0xFFFFFFFF));
}

void FidoBase::AddMessage(Message* msg) {
    auto& fm = dynamic_cast<FidoMessage&>(*msg);
    // A listed message stored again may be read by the scan thread meanwhile.
    bool resumeScan = PauseScan();
    try {
        // The whole file is made before any file is touched: a message that cannot be
        // stored (a NUL byte in its text) leaves nothing behind.
        StringStream bytes;
        fm.WriteTo(bytes);
        const std::string dir = Dir();
        // The message is written whole and flushed under a temporary name first, and only
        // then given its number: a tosser never meets a message file that is not complete,
        // not even after a crash in the middle of the write.
        const std::string temporary = WriteTemporaryFile(dir, bytes.Data);
        std::string name;
        try {
            uint64_t number = FirstCandidateNumber();
            bool diskListed = false;
            for (;;) {
                if (number > 0xFFFFFFFFull)
                    throw EFCreateError("No free message number in \"" + dir + "\"");
                name = std::to_string(number) + ".msg";
                // link() sees only this spelling; a "12.MSG" holds message 12 all the same.
                // Above the highest number on disk no spelling of the name can exist.
                const bool taken = !diskListed && OtherSpellingExists(dir, name);
                if (!taken && LinkUnlessTaken(temporary, dir + name))
                    break;
                // The list does not know every file (not scanned in this run, or written by
                // another program since): jump above the highest number on disk once, then
                // step on; link() settles any race with another writer.
                uint64_t next = number + 1;
                if (!diskListed) {
                    diskListed = true;
                    for (const std::string& n : ListMsgFiles(dir))
                        next = std::max<uint64_t>(next, uint64_t(FileNumber(n) + 1));
                }
                number = next;
            }
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
        ::unlink(temporary.c_str());

        // Saving a listed message stores a copy of it: its old file keeps an entry, with an
        // object of its own, so that no object is listed (and owned) twice.
        const int listedAt = IndexOf(&fm);
        if (listedAt >= 0) {
            MsgFileList::Entry& old = Files[listedAt];
            old.Msg.release();
            old.Msg = std::make_unique<FidoMessage>(this);
            old.Msg->ListedName_ = old.Name;
        }
        fm.Base = this;
        fm.ListedName_ = name;
        Files.Add(name, std::unique_ptr<FidoMessage>(&fm));
    } catch (...) {
        if (resumeScan)
            StartScan();
        throw;
    }
    if (resumeScan)
        StartScan();

    RaiseNetmailFlag();
    MessageBase::AddMessage(msg);
}

void FidoBase::RaiseNetmailFlag() {
    if (NetmailFlag == nullptr || Trim(*NetmailFlag).empty())
        return;
    // The untrimmed setting names the file, as the echo-scan log's does.
    int fd = ::open(NetmailFlag->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::close(fd);
}

void FidoBase::DeleteMessage(Message* msg) {
    int index = IndexOf(msg);
    if (index < 0)
        return;
    bool resumeScan = PauseScan();
    std::string name = Files[index].Name;
    // The caller owns the object from here on.
    FidoMessage* fm = Files.Extract(index).release();
    fm->ListedName_.clear();
    // Another program may have removed the file and stored another message under its
    // number since this one was read: that message stays.
    bool same = true;
    if (fm->LoadLevel > 0) {
        try {
            FileStream f(Dir() + name, fmOpenRead, FileKind::Regular);
            uint8_t h[kFidoHeaderSize];
            same = f.Read(h, sizeof h) == sizeof h && SameStoredHeader(fm->FidoMsgHeader, h);
        } catch (const EFileError&) {
            same = false; // gone already
        }
    }
    if (same)
        ::unlink((Dir() + name).c_str());
    if (resumeScan)
        StartScan();
}

Stream* FidoBase::OpenMessageStream(Message* msg) {
    // A listed object carries its entry's name (cleared when it is unlisted), which spares
    // a search of the list for every load.
    auto* fm = dynamic_cast<FidoMessage*>(msg);
    if (!fm || fm->Base != this || fm->ListedName_.empty())
        return nullptr;
    std::unique_ptr<BufferedStream> stream;
    try {
        stream = std::make_unique<BufferedStream>(Dir() + fm->ListedName_, kMsgBufSize, fmOpenRead,
                                                  FileKind::Regular);
    } catch (const ENotRegularFile& e) {
        return new UnreadableStream(e.what());
    }
    // A header-only load needs 190 bytes; the control lines a little more; a text load at
    // most the whole file.
    if (fm->PendingLevel_ <= 1 && fm->LoadLevel == 0)
        stream->LimitBufSize(static_cast<uint32_t>(kFidoHeaderSize + kKludgePeek));
    else if (fm->PendingLevel_ == 3)
        stream->LimitBufSize(static_cast<uint32_t>(
            std::clamp<int64_t>(stream->Size(), 1, kFidoHeaderSize + 1024)));
    else
        stream->LimitBufSize(
            static_cast<uint32_t>(std::clamp<int64_t>(stream->Size(), 1, kMsgBufSize)));
    if (fm->LoadLevel > 0) {
        // The text is about to be read under the header read before. When the file now holds
        // another message, the whole message is read again. The buffer keeps these bytes for
        // the read that follows.
        uint8_t h[kFidoHeaderSize];
        if (stream->Read(h, sizeof h) != sizeof h || !SameStoredHeader(fm->FidoMsgHeader, h))
            fm->LoadLevel = 0;
        stream->Seek(0, SeekOrigin::Beginning);
    }
    return stream.release();
}

void FidoBase::CloseMessageStream(Stream* stream) {
    delete stream;
}

void FidoBase::SetLastRead(Message* msg) {
    int index = IndexOf(msg);
    if (index >= 0)
        LastReadNumber = NameNumber(Files[index].Name);
}

Message* FidoBase::GetLastRead() {
    for (auto& entry : Files.Items) {
        uint16_t number = NameNumber(entry.Name);
        if (number >= LastReadNumber) {
            LastReadNumber = number;
            return entry.Msg.get();
        }
    }
    return nullptr;
}

bool FidoBase::IsUnread(int index) {
    if (index < 0 || index >= Files.Count())
        return false;
    try {
        return NameNumber(Files[index].Name) > LastReadNumber;
    } catch (const EConvertError&) {
        return false;
    }
}

void FidoBase::MarkAllRead() {
    for (const auto& entry : Files.Items) {
        try {
            LastReadNumber = std::max(LastReadNumber, NameNumber(entry.Name));
        } catch (const EConvertError&) {
        }
    }
}

int FidoBase::StoredReplyParent(int index) {
    if (index < 0 || index >= Files.Count())
        return -1;
    const FidoMessage* m = Files[index].Msg.get();
    if (m == nullptr || m->LoadLevel == 0)
        return -1;
    const uint16_t parent = Get16(m->FidoMsgHeader.data() + fido::kReplyToOfs);
    if (parent == 0)
        return -1;
    int at = 0;
    Files.Find(std::to_string(parent) + ".msg", at);
    // The list is in number order: an upper-case spelling sorts next to the lower-case one.
    for (int i = std::max(0, at - 1); i <= std::min(Files.Count() - 1, at + 1); ++i)
        if (i != index && FileNumber(Files[i].Name) == parent)
            return i;
    return -1;
}

void FidoBase::ReadLastRead() {
    LastReadNumber = 0;
    if (ReaderId < 0)
        return;
    std::string name = FindFileNoCase(Dir(), kLastReadName);
    if (name.empty())
        return;
    FileStream f(Dir() + name, fmOpenRead, FileKind::Regular);
    try {
        uint8_t slot[2];
        f.Seek(int64_t(ReaderId) * 2, SeekOrigin::Beginning);
        f.ReadBuffer(slot, 2);
        LastReadNumber = Get16(slot);
    } catch (const EFileError&) {
        LastReadNumber = 0;
    }
}

void FidoBase::WriteLastRead() {
    if (ReaderId < 0)
        return;
    const int64_t offset = int64_t(ReaderId) * 2;
    std::string name = FindFileNoCase(Dir(), kLastReadName);
    std::unique_ptr<FileStream> f;
    if (name.empty()) {
        try {
            f = std::make_unique<FileStream>(Dir() + kLastReadName, fmCreateNew);
        } catch (const EFileExists&) {
            // Something that is no regular file (a FIFO, say) has the name: refused.
            f = std::make_unique<FileStream>(Dir() + kLastReadName, fmOpenReadWrite,
                                             FileKind::Regular);
        }
    } else {
        f = std::make_unique<FileStream>(Dir() + name, fmOpenReadWrite, FileKind::Regular);
    }
    int64_t size = f->Size();
    if (size < offset) {
        std::string zeros(size_t(offset - size), '\0');
        f->Seek(size, SeekOrigin::Beginning);
        f->WriteBuffer(zeros.data(), zeros.size());
    }
    uint8_t slot[2];
    Put16(slot, LastReadNumber);
    f->Seek(offset, SeekOrigin::Beginning);
    f->WriteBuffer(slot, 2);
}
