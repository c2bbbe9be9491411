// The reading side of the JAM base: the records, the CRC, the index walk, the rebuilding of a
// message's lines from its subfields and text, and the last-read records.
#include "bases/JamBase.h"
#include "model/LittleEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "bases/BaseFiles.h"
#include "bases/JamFiles.h"
#include "bases/StoredText.h"
#include "model/Area.h"
#include "model/Charset.h"
#include "model/Errors.h"

using base_files::BaseFile;
using base_files::FileReadStream;
using base_files::Hex;
using base_files::WarningHandler;
using base_files::WindowReader;

namespace {

// All four bytes, the closing zero included, must match. The base header and the message headers
// are both tested against this same signature.
constexpr uint8_t kSignature[4] = {'J', 'A', 'M', 0};

// Stored attribute bit, Message::Attr bit.
constexpr std::pair<uint32_t, uint16_t> kAttrMap[] = {
    {0x00000001, kAttrLocal},        {0x00000002, kAttrInTransit},  {0x00000004, kAttrPrivate},
    {0x00000008, kAttrReceived},     {0x00000010, kAttrSent},       {0x00000020, kAttrKillSent},
    {0x00000080, kAttrHold},         {0x00000100, kAttrCrash},      {0x00001000, kAttrFileRequest},
    {0x00002000, kAttrFileAttached}, {0x00010000, kAttrReceiptReq}, {0x00020000, kAttrAuditReq},
    {0x00040000, kAttrOrphan},
};

// 25569 is 1970-01-01 as a date-time.
constexpr double kUnixEpoch = 25569.0;

// Whole nanoseconds, so that two stamps can be compared exactly: 1 second and 5 nanoseconds give
// 1000000005.
int64_t MtimeNs(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

// ---- records ----------------------------------------------------------------------------

void JamBaseHeader::Decode(const uint8_t* p) {
    // The whole block is kept, not just the decoded fields, because Encode builds its output on
    // these bytes.
    std::memcpy(Raw.data(), p, kJamBaseHeaderSize);
    Signed = std::memcmp(p, kSignature, 4) == 0;
    DateCreated = Get32(p + 4);
    ModCounter = Get32(p + 8);
    ActiveMsgs = Get32(p + 12);
    PasswordCrc = Get32(p + 16);
    BaseMsgNum = Get32(p + 20);
}

// Starts from the bytes that Decode kept, so whatever stands from offset 24 on is written back as
// it was read. The signature is written even when Signed is false.
std::array<uint8_t, kJamBaseHeaderSize> JamBaseHeader::Encode() const {
    std::array<uint8_t, kJamBaseHeaderSize> out = Raw;
    uint8_t* p = out.data();
    std::memcpy(p, kSignature, 4);
    Put32(p + 4, DateCreated);
    Put32(p + 8, ModCounter);
    Put32(p + 12, ActiveMsgs);
    Put32(p + 16, PasswordCrc);
    Put32(p + 20, BaseMsgNum);
    return out;
}

// The caller must supply kJamHeaderSize readable bytes. The fields are filled even when the
// signature is wrong, so callers have to test Signed before they use any of them.
void JamHeader::Decode(const uint8_t* p) {
    Signed = std::memcmp(p, kSignature, 4) == 0;
    Revision = Get16(p + 4);
    Reserved = Get16(p + 6);
    SubfieldLen = Get32(p + 8);
    TimesRead = Get32(p + 12);
    MsgIdCrc = Get32(p + 16);
    ReplyCrc = Get32(p + 20);
    ReplyTo = Get32(p + 24);
    Reply1st = Get32(p + 28);
    ReplyNext = Get32(p + 32);
    DateWritten = Get32(p + 36);
    DateReceived = Get32(p + 40);
    DateProcessed = Get32(p + 44);
    MsgNum = Get32(p + 48);
    Attribute = Get32(p + 52);
    Attribute2 = Get32(p + 56);
    TxtOffset = Get32(p + 60);
    TxtLen = Get32(p + 64);
    PasswordCrc = Get32(p + 68);
    Cost = Get32(p + 72);
}

// The exact mirror of Decode: a field added or moved in one must be added or moved in the other at
// the same offset. The signature is written whatever Signed says.
std::array<uint8_t, kJamHeaderSize> JamHeader::Encode() const {
    std::array<uint8_t, kJamHeaderSize> out{};
    uint8_t* p = out.data();
    std::memcpy(p, kSignature, 4);
    Put16(p + 4, Revision);
    Put16(p + 6, Reserved);
    Put32(p + 8, SubfieldLen);
    Put32(p + 12, TimesRead);
    Put32(p + 16, MsgIdCrc);
    Put32(p + 20, ReplyCrc);
    Put32(p + 24, ReplyTo);
    Put32(p + 28, Reply1st);
    Put32(p + 32, ReplyNext);
    Put32(p + 36, DateWritten);
    Put32(p + 40, DateReceived);
    Put32(p + 44, DateProcessed);
    Put32(p + 48, MsgNum);
    Put32(p + 52, Attribute);
    Put32(p + 56, Attribute2);
    Put32(p + 60, TxtOffset);
    Put32(p + 64, TxtLen);
    Put32(p + 68, PasswordCrc);
    Put32(p + 72, Cost);
    return out;
}

// Both signatures must agree as well as the identities, so an unsigned block does not pass for a
// signed message. OpenMessageStream uses this to see whether the stored header is still the one it
// read.
bool JamHeader::SameMessage(const JamHeader& o) const {
    return Signed == o.Signed && Id() == o.Id();
}

// A table-driven, reflected CRC-32 with two peculiarities. ASCII capitals are lowered first, so
// names that differ in ASCII case alone give the same value, and the result is not complemented at
// the end, so empty input gives 0xFFFFFFFF. Bytes above 127 go in unchanged.
uint32_t JamCrc(std::string_view bytes) {
    // Built on the first call; the language makes the initialisation of a local static wait for
    // one thread, so concurrent first calls are fine.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<uint8_t>(c - 'A' + 'a');
        crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

// Stored bits without a pair in the map are dropped here: 0x00000101 becomes kAttrLocal and
// kAttrCrash. To write them back, AttrToJamAttr needs the old stored value.
uint16_t JamAttrToAttr(uint32_t stored) {
    uint16_t attr = 0;
    for (const auto& [bit, flag] : kAttrMap)
        if (stored & bit)
            attr |= flag;
    return attr;
}

// Replaces just the bits the map knows and carries the others over from `stored`. With attr =
// kAttrPrivate and stored = 0x40000001, the local bit is cleared, the private bit is set and the
// unmapped top bit stays, which gives 0x40000004.
uint32_t AttrToJamAttr(uint16_t attr, uint32_t stored) {
    uint32_t out = stored;
    for (const auto& [bit, flag] : kAttrMap) {
        out &= ~bit;
        if (attr & flag)
            out |= bit;
    }
    return out;
}

// The stamp counts seconds from 1970 and the result counts days, with the time as the fraction:
// 43200 gives 25569.5, noon of the first day.
DateTime JamDateToDateTime(uint32_t stamp) {
    return kUnixEpoch + double(stamp) / 86400.0;
}

uint32_t DateTimeToJamDate(DateTime value) {
    // Rounded, not truncated: a day fraction in a double can come out a hair below the whole
    // second, and the stamp would then lose a second on each round trip.
    const double s = std::round((value - kUnixEpoch) * 86400.0);
    // Written as a negation so that a NaN, which fails every comparison, ends here too, together
    // with the dates before 1970. The cast further down would be undefined for either.
    if (!(s >= 0))
        return 0;
    return s > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
}

// Builds the name of a sibling file from the area path, which may itself name the .jhr. For
// "x/ECHO.JHR" and "jdx" it looks for "x/ECHO.JDX", then "x/ECHO.jdx", and returns the first form
// when neither exists, so that an error message or a new file gets the expected name. `ext` must
// be lower-case ASCII letters, since the case is changed by arithmetic.
std::string JamFileName(const std::string& areaPath, const char* ext) {
    std::string base = areaPath;
    bool upper = false;
    if (base.size() > 4 && base[base.size() - 4] == '.') {
        const std::string own = base.substr(base.size() - 3);
        if (EqualsNoCase(own, "jhr")) {
            // The last letter alone decides the case, so a mixed "Jhr" counts as lower case.
            upper = own[2] == 'R';
            base.resize(base.size() - 4);
        }
    }
    std::string e = ext;
    // Exactly one of the two copies is raised to capitals by the loop: `e` when the area path was
    // in capitals, otherwise `other`. `e` is thus the preferred spelling and `other` the fallback.
    std::string other = e;
    for (char& c : upper ? e : other)
        c = static_cast<char>(c - 'a' + 'A');
    const std::string name = base + "." + e;
    if (::access(name.c_str(), F_OK) == 0)
        return name;
    const std::string twin = base + "." + other;
    return ::access(twin.c_str(), F_OK) == 0 ? twin : name;
}

// ---- JamMessage ---------------------------------------------------------------------------

JamMessage::JamMessage(MessageBase* base) : Message(base) {}

namespace {

// The sanitizers watch every object only on the heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMessagesOnHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMessagesOnHeap = true;
#else
constexpr bool kMessagesOnHeap = false;
#endif
#else
constexpr bool kMessagesOnHeap = false;
#endif

// The blocks have exactly the size of a JamMessage. That is why operator new and operator delete
// send any other size, such as that of a derived class, to the general heap.
base_files::SlabPool& MessagePool() {
    // Never destroyed: a message freed by another static's destructor still finds its block.
    static auto* pool = new base_files::SlabPool(sizeof(JamMessage));
    return *pool;
}

// Slots taken from the pool in one go for the objects this thread is about to make.
std::vector<void*>& ReservedSlots() {
    // Each thread has its own list, so taking a reserved slot in operator new needs no lock.
    thread_local std::vector<void*> slots;
    return slots;
}

// Reserves slots for `n` objects for the scope of a run of the parallel open, so that the
// threads making them do not queue at the pool for each one; what is left goes back.
class SlotReservation {
public:
    // The slots go to the calling thread's list, so the reservation serves objects made on this
    // same thread. In a build that keeps messages on the heap the list stays empty.
    explicit SlotReservation(size_t n) {
        if (!kMessagesOnHeap)
            MessagePool().AllocateMany(n, ReservedSlots());
    }
    // Slots can be left over, for instance when an exception ends the run early or fewer objects
    // are made than were reserved. The list is cleared after the blocks go back, or operator new
    // would hand out blocks that the pool already considers free.
    ~SlotReservation() {
        for (void* p : ReservedSlots())
            MessagePool().Free(p);
        ReservedSlots().clear();
    }
    // A copy would give the same slots back a second time.
    SlotReservation(const SlotReservation&) = delete;
    SlotReservation& operator=(const SlotReservation&) = delete;
};

} // namespace

// Three sources in order: the general heap for sanitizer builds and foreign sizes, a slot reserved
// by this thread, then the pool itself. A reserved slot is an ordinary pool block, so operator
// delete need not know which way it came.
void* JamMessage::operator new(size_t size) {
    if (kMessagesOnHeap || size != sizeof(JamMessage))
        return ::operator new(size);
    std::vector<void*>& reserved = ReservedSlots();
    if (!reserved.empty()) {
        void* p = reserved.back();
        reserved.pop_back();
        return p;
    }
    return MessagePool().Allocate();
}

void JamMessage::operator delete(void* p, size_t size) noexcept {
    // Must stay the same condition as in operator new, or a block would go back to an allocator
    // that did not hand it out.
    if (kMessagesOnHeap || size != sizeof(JamMessage))
        ::operator delete(p);
    else
        MessagePool().Free(p);
}

size_t JamMessageBlockBytes() {
    return kMessagesOnHeap ? 0 : MessagePool().MappedBytes();
}

void JamMessage::Load(int level) {
    LoadFrom(level, kJamHeaderSize);
}

// Fills the addresses, the control values and the decoded names from one walk over the subfields,
// and for names, addresses, MSGID and REPLY the first of a kind wins. The collected views point
// into `p`, so that buffer must live until the call ends. Returns whether ForEachSubfield got
// through the bytes as stated; what was found before a break is used all the same.
bool JamMessage::TakeHeaderSubfields(const uint8_t* p, size_t n) {
    bool from = false, to = false, subject = false, orig = false, dest = false;
    std::string_view fromBytes, toBytes, subjectBytes;
    CharsetHints hints = BaseCharsetHints();
    CharsetKludgesSeen charsetSeen;
    bool replySeen = false;
    std::string_view msgIdValue, replyValue;
    const uint8_t* msgId = nullptr;
    size_t msgIdLen = 0;
    const bool whole =
        jam_detail::ForEachSubfield(p, n, [&](uint16_t id, const uint8_t* d, size_t len) {
            // The flag, not an empty view, marks a field as found: an empty first subject is still
            // the subject, and a second one does not replace it.
            auto take = [&](bool& seen, std::string_view& field) {
                if (!seen)
                    field = std::string_view(reinterpret_cast<const char*>(d), len);
                seen = true;
            };
            auto addr = [&](bool& seen, FtnAddr& a) {
                if (!seen)
                    jam_detail::ParseAddress(d, len, a);
                seen = true;
            };
            switch (id) {
            case kJamSenderName:
                take(from, fromBytes);
                break;
            case kJamRecvrName:
                take(to, toBytes);
                break;
            case kJamSubject:
                take(subject, subjectBytes);
                break;
            case kJamFtsKludge:
                // The charset of the header fields is named among the kludges.
                NoteCharsetKludge(jam_detail::SubfieldText(d, len), hints, charsetSeen);
                break;
            case kJamOAddress:
                addr(orig, FromAddr);
                break;
            case kJamDAddress:
                addr(dest, ToAddr);
                break;
            case kJamMsgId:
                if (msgId == nullptr) {
                    msgId = d;
                    msgIdLen = len;
                    msgIdValue = TrimView(jam_detail::SubfieldText(d, len));
                }
                break;
            case kJamReplyId:
                if (!replySeen)
                    replyValue = TrimView(jam_detail::SubfieldText(d, len));
                replySeen = true;
                break;
            default:
                break;
            }
        });
    // Both views are empty when the message has no such subfield, which also clears what an
    // earlier load of the same object left.
    SetControlValues(msgIdValue, replyValue);
    const FtnAddr unknown;
    if (!orig) {
        // Echomail has no address subfield: until the text is read, the MSGID tells where
        // the message comes from (the first one that holds an address).
        FromAddr = unknown;
        // A MSGID is an address, a blank and a serial part; the address parser gets just the part
        // before the blank, or the whole value when there is no blank.
        auto fromMsgId = [&](const uint8_t* d, size_t len) {
            const void* blank = std::memchr(d, ' ', len);
            const size_t k = blank ? size_t(static_cast<const uint8_t*>(blank) - d) : len;
            jam_detail::ParseAddress(d, k, FromAddr);
        };
        if (msgId != nullptr)
            fromMsgId(msgId, msgIdLen);
        // Goes on to later MSGID subfields when the first one held no usable address. The pointer
        // comparison skips the first, and the zone test ends the search at the first success.
        if (msgId != nullptr && FromAddr.zone == UnknownZone)
            jam_detail::ForEachSubfield(p, n, [&](uint16_t id, const uint8_t* d, size_t len) {
                if (id == kJamMsgId && d != msgId && FromAddr.zone == UnknownZone)
                    fromMsgId(d, len);
            });
    }
    // An object that is loaded again must not keep the recipient of its earlier load.
    if (!dest)
        ToAddr = unknown;
    // Has to come after the walk and before the decoding: the charset kludge may stand behind the
    // names it applies to.
    ChooseReadCharset(hints);
    DecodeStoredFields(fromBytes, toBytes, subjectBytes);
    return whole;
}

void JamMessage::LoadControl(bool keepKludges) {
    if (keepKludges) {
        Load(2);
    } else {
        Load(1);
    }
    // Taken from the level reached, not the level asked for, so a load that left the message at
    // level 0 does not count.
    ControlRead = LoadLevel >= 1;
}

void JamMessage::LoadForListing() {
    Load(1);
    ControlRead = LoadLevel >= 1;
}

void JamMessage::DecodeStoredFields(std::string_view from, std::string_view to,
                                    std::string_view subject) {
    // A subfield may be longer than a field of the core holds: cut on whole characters.
    auto cut = [this](std::string_view v) {
        return v.substr(0, WholeCharacterPrefix(v, kShortStringMax, Charset));
    };
    DecodeHeaderFields(cut(from), cut(to), cut(subject));
}

// Expects the stream at the message's header and leaves it at the first subfield, where ReadText
// starts.
void JamMessage::ReadHeader(Stream& stream) {
    uint8_t h[kJamHeaderSize];
    stream.ReadBuffer(h, sizeof h);
    JamHeader hdr;
    hdr.Decode(h);
    if (!hdr.Signed)
        throw EReadError("The message header has no JAM signature");
    // The length comes from the file: never more than the file holds.
    const int64_t pos = stream.Position();
    const int64_t size = stream.Size();
    // With 5000 bytes stated and 300 left in the file, 300 are read; the shortfall is reported by
    // ReadText.
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>(hdr.SubfieldLen, pos >= 0 && size > pos ? uint64_t(size - pos) : 0));
    std::string sub(n, '\0');
    stream.ReadBuffer(sub.data(), n);
    stream.Seek(-static_cast<int64_t>(n), SeekOrigin::Current);
    TakeHeader(hdr, reinterpret_cast<const uint8_t*>(sub.data()), n);
}

// The common end of both ways to read a header, from a stream in ReadHeader and from a window in
// MakeListed. The result tells whether the subfields were whole; the header counts as read either
// way.
bool JamMessage::TakeHeader(const JamHeader& hdr, const uint8_t* sub, size_t n) {
    Header = hdr;
    const bool whole = TakeHeaderSubfields(sub, n);
    DateWritten = JamDateToDateTime(hdr.DateWritten);
    DateArrived = JamDateToDateTime(hdr.DateProcessed != 0 ? hdr.DateProcessed : hdr.DateWritten);
    Attr = JamAttrToAttr(hdr.Attribute);
    HeaderRead_ = true;
    return whole;
}

// Rebuilds the lines in packet order: kludges, text, then SEEN-BY, PATH and Via. It reads the
// subfields again from the stream's position, and Header must already be filled, since it gives
// the length to read and the place of the text.
void JamMessage::ReadText(Stream& stream) {
    auto* base = dynamic_cast<JamBase*>(Base);
    if (base == nullptr)
        throw EReadError("The message belongs to no JAM base");
    const int64_t pos = stream.Position();
    const int64_t size = stream.Size();
    const uint64_t have = pos >= 0 && size > pos ? uint64_t(size - pos) : 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(Header.SubfieldLen, have));
    std::string sub(n, '\0');
    stream.ReadBuffer(sub.data(), n);
    const auto* p = reinterpret_cast<const uint8_t*>(sub.data());

    // The kludges in stored order; the lines that stand after the text in a packet, grouped
    // as the tossers' library gives them back: SEEN-BY, then PATH, then Via.
    StringList front, seenBy, path, via;
    std::string_view fromBytes, toBytes, subjectBytes;
    const bool whole =
        jam_detail::ForEachSubfield(p, n, [&](uint16_t id, const uint8_t* d, size_t len) {
            std::string value = jam_detail::SubfieldValue(d, len);
            auto take = [&](std::string_view& field) {
                // A null pointer means not yet found; an empty subfield still points into the
                // buffer, so it counts as the first one.
                if (field.data() == nullptr)
                    field = std::string_view(reinterpret_cast<const char*>(d), len);
            };
            switch (id) {
            case kJamSenderName:
                take(fromBytes);
                break;
            case kJamRecvrName:
                take(toBytes);
                break;
            case kJamSubject:
                take(subjectBytes);
                break;
            case kJamMsgId:
                front.push_back("\x01MSGID: " + value);
                break;
            case kJamReplyId:
                front.push_back("\x01REPLY: " + value);
                break;
            case kJamPid:
                front.push_back("\x01PID: " + value);
                break;
            case kJamFlags:
                // The literal is split because F is a hexadecimal digit and would otherwise be
                // taken into the \x01 escape.
                front.push_back("\x01"
                                "FLAGS " +
                                value);
                break;
            case kJamTzUtc:
                front.push_back("\x01TZUTC: " + value);
                break;
            case kJamTrace:
                via.push_back("\x01Via " + value);
                break;
            case kJamSeenBy:
                seenBy.push_back("SEEN-BY: " + value);
                break;
            case kJamPath:
                path.push_back("\x01PATH: " + value);
                break;
            case kJamFtsKludge:
                // These two kinds of kludge stand behind the text, so they join the trace lines
                // instead of the front group.
                if (value.rfind("Via ", 0) == 0 || value.rfind("Recd ", 0) == 0)
                    via.push_back("\x01" + value);
                else
                    front.push_back("\x01" + value);
                break;
            default:
                break;
            }
        });
    if (!whole || n < Header.SubfieldLen)
        base->Warn(base->HeaderPath() + ": the subfields of message " + std::to_string(Number) +
                   " at " + Hex(HdrOffset) + " run past their stated length");

    const std::string text = base->ReadStoredText(Number, Header.TxtOffset, Header.TxtLen);
    BeginText();
    for (const std::string& line : front)
        AddTextLine(line);
    std::string line;
    // Tells an unfinished last line from none: "a\rb" gives two lines, "a\r" gives one. Carriage
    // returns alone end a line, line feeds are dropped, and a zero byte ends the text.
    bool pending = false;
    for (char c : text) {
        if (c == '\0')
            break;
        if (c == '\r') {
            AddTextLine(line);
            line.clear();
            pending = false;
        } else if (c != '\n') {
            line.push_back(c);
            pending = true;
        }
    }
    if (pending)
        AddTextLine(line);
    for (const StringList* group : {&seenBy, &path, &via})
        for (const std::string& l : *group)
            AddTextLine(l);
    // The whole text names another charset than the kludges read with the header: the header
    // fields are decoded again from their stored bytes.
    if (EndText())
        DecodeStoredFields(fromBytes, toBytes, subjectBytes);
    DecodeAddresses();
}

void JamMessage::DecodeAddresses() {
    // Copied first because the base class call may overwrite both. The sender kept here can also
    // come from a MSGID, as TakeHeaderSubfields puts it into the same field.
    const FtnAddr from = FromAddr, to = ToAddr;
    Message::DecodeAddresses();
    // The address subfields are what the writer stored: they win over the kludges.
    if (from.zone != UnknownZone)
        FromAddr = from;
    if (to.zone != UnknownZone)
        ToAddr = to;
}

// ---- JamBase ------------------------------------------------------------------------------

JamBase::JamBase(Area* echo)
    : MessageBase(echo), Listing_(std::make_unique<base_files::ListingSource>()) {}

JamBase::~JamBase() {
    // Must happen here, while the members that a running scan may use still exist.
    StopScanThread();
}

std::string JamBase::AreaPath() const {
    return Echo != nullptr ? Echo->Path : std::string();
}

// Reports each distinct text once in the life of the base. The handler runs with WarnMutex_ held,
// so it must not lead back to Warn on the same base.
void JamBase::Warn(const std::string& text) {
    std::lock_guard<std::mutex> lock(WarnMutex_);
    if (std::find(Reported_.begin(), Reported_.end(), text) != Reported_.end())
        return;
    Reported_.push_back(text);
    if (WarningHandler())
        WarningHandler()(text);
}

// Returns an object in every case but an exception. When the header is past the end or unsigned,
// the object has just its number and offset and does not reach level 1; `whole` is then left
// untouched.
std::unique_ptr<JamMessage> JamBase::MakeListed(const ListedHeader& at, WindowReader& reader,
                                                bool* whole) {
    auto msg = base_files::ListingSpare<JamMessage>::Make(this);
    msg->HdrOffset = at.Offset;
    msg->Number = at.Number;
    const uint8_t* h = reader.At(at.Offset, kJamHeaderSize);
    if (h == nullptr)
        return msg;
    JamHeader jh;
    jh.Decode(h);
    if (!jh.Signed)
        return msg;
    // Cannot go below zero: the header was just delivered from this offset, so the file holds it.
    const uint64_t rest = reader.Size() - at.Offset - kJamHeaderSize;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(jh.SubfieldLen, rest));
    if (const uint8_t* all = reader.At(at.Offset, kJamHeaderSize + n)) {
        const bool complete = msg->TakeHeader(jh, all + kJamHeaderSize, n);
        msg->LoadLevel = 1;
        if (whole != nullptr)
            *whole = complete;
    }
    return msg;
}

// Makes the object on first use in a base read for listing. Listed_ is empty otherwise, and Rescan
// has then filled the slots already. The index must lie inside MsgList.
JamMessage* JamBase::Listed(size_t index) {
    std::unique_ptr<JamMessage>& slot = MsgList[index];
    if (!slot && index < Listed_.size()) {
        try {
            slot = MakeListed(Listed_[index], Listing_->Window());
        } catch (const std::exception&) {
            // A header that cannot be read leaves the message unreadable.
            slot = std::make_unique<JamMessage>(this);
            slot->HdrOffset = Listed_[index].Offset;
            slot->Number = Listed_[index].Number;
        }
    }
    return slot.get();
}

// Answers without making the object, so searches over a listing read no headers.
uint32_t JamBase::NumberAt(size_t index) const {
    return MsgList[index] ? MsgList[index]->Number : Listed_[index].Number;
}

Message* JamBase::GetMessage(int index) {
    if (index < 0 || static_cast<size_t>(index) >= MsgList.size())
        return nullptr;
    return Listed(static_cast<size_t>(index));
}

int JamBase::IndexOf(const Message* msg) {
    return base_files::PositionIn(MsgList, msg);
}

// Empties the slot, and Listed makes the object again on demand, so earlier pointers to it must
// not be used afterwards. Outside a listing Listed_ is empty and nothing happens.
void JamBase::ReleaseMessage(int index) {
    if (index >= 0 && static_cast<size_t>(index) < Listed_.size())
        base_files::ListingSpare<JamMessage>::Keep(MsgList[static_cast<size_t>(index)].release());
}

bool JamBase::IsUnread(int index) {
    if (index < 0 || static_cast<size_t>(index) >= MsgList.size())
        return false;
    return NumberAt(static_cast<size_t>(index)) > LastReadNum;
}

int JamBase::UnreadCount() {
    // The list is ordered by number: the unread ones are those after the mark's position.
    if (LastReadNum == 0xFFFFFFFFu)
        return 0;
    // With numbers 3, 5, 9 and the mark at 5, the position of 6 is 2, so one message is unread.
    // The largest mark is handled above because adding 1 would wrap to 0 and make everything
    // unread.
    return static_cast<int>(MsgList.size()) - PositionOf(LastReadNum + 1);
}

void JamBase::MarkAllRead() {
    // The maximum keeps a mark that is already beyond the last message from moving back.
    if (!MsgList.empty())
        LastReadNum = std::max(LastReadNum, NumberAt(MsgList.size() - 1));
}

void JamBase::CloseFiles() {
    {
        std::lock_guard<std::recursive_mutex> lock(StreamMutex_);
        HeaderStream_.reset();
        TextStream_.reset();
    }
    Listing_->Reset();
}

// A lower bound: among 3, 5, 9 the number 5 gives 1, 6 gives 2 and 10 gives 3, the size of the
// list. Callers must test for that last case and for an inexact match. It relies on the list
// ascending by number.
int JamBase::PositionOf(uint32_t number) {
    size_t lo = 0, hi = MsgList.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (NumberAt(mid) < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int>(lo);
}

int JamBase::StoredReplyParent(int index) {
    if (index < 0 || static_cast<size_t>(index) >= MsgList.size())
        return -1;
    const uint32_t parent = Listed(static_cast<size_t>(index))->Header.ReplyTo;
    if (parent == 0)
        return -1;
    const int found = PositionOf(parent);
    if (static_cast<size_t>(found) >= MsgList.size() ||
        NumberAt(static_cast<size_t>(found)) != parent)
        return -1;
    // A message that names itself as its parent counts as having none, which spares a thread walk
    // an endless loop.
    return found != index ? found : -1;
}

int JamBase::Count() {
    return static_cast<int>(MsgList.size());
}

void JamBase::LoadAll(int level) {
    if (!Scanned)
        Rescan();
    // Rescan has already brought the whole list to level 1, so there is nothing to visit.
    if (level == 1 && HeadersRead_) {
        LoadedLevel = 1;
        return;
    }
    MessageBase::LoadAll(level);
}

std::unique_ptr<Message> JamBase::NewMessage() {
    auto msg = std::make_unique<JamMessage>(this);
    msg->DateWritten = Now();
    msg->DateArrived = msg->DateWritten;
    return msg;
}

// Builds the new list beside the old one and swaps it in at the end, so an unreadable .jhr throws
// with the old list intact and Scanned false. Trouble in the index is not fatal: it leads to a
// walk over the headers themselves. Unchanged messages keep their objects.
void JamBase::Rescan() {
    Scanned = false;
    if (Opened)
        return;
    LoadedLevel = 0;
    const std::string headerPath = HeaderPath();
    const std::string indexPath = IndexPath();
    auto jhr = std::make_unique<BaseFile>(headerPath, O_RDONLY);
    struct stat hst {};
    if (::fstat(jhr->Fd(), &hst) != 0)
        throw EReadError(headerPath + ": cannot read the file");
    const uint64_t jhrSize = static_cast<uint64_t>(hst.st_size);
    uint8_t raw[kJamBaseHeaderSize];
    if (jhr->ReadAt(raw, sizeof raw, 0) != sizeof raw)
        throw EReadError(headerPath + ": file is shorter than its 1024-byte base header");
    JamBaseHeader hdr;
    hdr.Decode(raw);
    if (!hdr.Signed)
        throw EReadError(headerPath + ": the file does not start with a JAM base header");

    std::unique_ptr<BaseFile> jdx;
    std::string indexDamage;
    try {
        jdx = std::make_unique<BaseFile>(indexPath, O_RDONLY);
    } catch (const EFOpenError&) {
        indexDamage = "the index cannot be opened";
    }
    struct stat xst {};
    if (jdx && ::fstat(jdx->Fd(), &xst) != 0)
        jdx.reset();
    const uint64_t jdxSize = jdx ? static_cast<uint64_t>(xst.st_size) : 0;

    // Taken from the open files before the walk, so a change made during the walk shows as a
    // difference next time.
    FilesStamp stamp;
    stamp.ModCounter = hdr.ModCounter;
    stamp.HeaderSize = jhrSize;
    stamp.IndexSize = jdxSize;
    stamp.HeaderTime = MtimeNs(hst);
    stamp.IndexTime = jdx ? MtimeNs(xst) : 0;
    stamp.Valid = true;
    if (Stamp_.Valid && stamp == Stamp_) {
        Scanned = true;
        return;
    }

    bool allRead = true;             // every listed message at level 1
    std::vector<std::string> damage; // the .jhr's
    auto note = [&](std::string what) {
        // The cap bounds the memory that a badly damaged base can take; any entry at all is enough
        // to start the header walk.
        if (damage.size() < 100)
            damage.push_back(std::move(what));
    };
    auto reader = std::make_unique<WindowReader>(*jhr, jhrSize);
    std::vector<std::unique_ptr<JamMessage>> list;
    // The number and header offset of every listed message, beside `list`.
    std::vector<ListedHeader> listed;
    const uint64_t slots = jdxSize / kJamIndexEntrySize;
    // Bounded by the headers the .jhr has room for, so an oversized index beside a small header
    // file does not reserve memory for its slots.
    list.reserve(static_cast<size_t>(std::min<uint64_t>(slots, jhrSize / kJamHeaderSize)));
    listed.reserve(list.capacity());
    if (jdx && jdxSize % kJamIndexEntrySize != 0 && indexDamage.empty())
        indexDamage = "the index ends in a partial slot of " +
                      std::to_string(jdxSize % kJamIndexEntrySize) + " bytes";

    // Old objects by number: kept when their stored header is still the one they were read
    // from.
    size_t old = 0;
    // A header is listed once: the ascending offsets of the index in order, the others in a
    // set.
    std::vector<uint32_t> ascending;
    // Stays sorted as it grows, so binary_search works on it. For offsets 1024, 3000, 2000, 3000
    // the first two go here, 2000 goes into the set, and the second 3000 is found here as a
    // repeat.
    ascending.reserve(list.capacity());
    uint32_t lastOffset = 0;
    std::unordered_set<uint32_t> offsets;
    // What the header at `offset` says, found without touching the walk's state: the headers
    // of the index are looked at by several threads at once, each through its own window.
    // Plain data: the checks of a large index are written by the threads into memory that
    // nobody clears first.
    struct HeaderCheck {
        enum Kind : uint8_t { PastEnd, Unsigned, Deleted, Listable } What;
        bool SubfieldsDamaged; ///< they do not fill their stated length exactly
        /// The header's identity (a listable header is signed), for an object of the last
        /// Rescan.
        JamHeader::Identity Id;
    };
    auto checkHeader = [jhrSize](uint32_t offset, WindowReader& window) {
        // Zeroed, so What starts as PastEnd, the first enumerator, which is the right answer when
        // the window cannot deliver the header.
        HeaderCheck c{};
        const uint8_t* h = window.At(offset, kJamHeaderSize);
        if (h == nullptr)
            return c;
        JamHeader jh;
        jh.Decode(h);
        if (!jh.Signed) {
            c.What = HeaderCheck::Unsigned;
            return c;
        }
        if (jh.Attribute & kJamAttrDeleted) {
            c.What = HeaderCheck::Deleted;
            return c;
        }
        c.What = HeaderCheck::Listable;
        c.Id = jh.Id();
        const uint64_t rest = jhrSize - offset - kJamHeaderSize;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(jh.SubfieldLen, rest));
        const uint8_t* all = window.At(offset, kJamHeaderSize + n);
        const bool whole = all != nullptr && jam_detail::ForEachSubfield(
                                                 all + kJamHeaderSize, n,
                                                 [](uint16_t, const uint8_t*, size_t) {});
        c.SubfieldsDamaged = all != nullptr && (n < jh.SubfieldLen || !whole);
        return c;
    };
    // Lists the header that `c` tells of, in walk order.
    auto listHeader = [&](uint32_t number, uint32_t offset, bool fromIndex, const HeaderCheck& c) {
        if (c.What == HeaderCheck::PastEnd || c.What == HeaderCheck::Unsigned) {
            if (fromIndex)
                note("message " + std::to_string(number) +
                     (c.What == HeaderCheck::PastEnd
                          ? ": header at " + Hex(offset) + " runs past end of file"
                          : ": no header signature at " + Hex(offset)));
            return;
        }
        if (c.What == HeaderCheck::Deleted)
            return;
        // Writers append, so the offsets ascend; only others can repeat one.
        if (offset > lastOffset && fromIndex) {
            lastOffset = offset;
            ascending.push_back(offset);
        } else if (std::binary_search(ascending.begin(), ascending.end(), offset) ||
                   !offsets.insert(offset).second) {
            note("message " + std::to_string(number) + ": header at " + Hex(offset) +
                 " belongs to another message too");
            return;
        }
        // Objects already taken (the walk below looks again from the start) are skipped.
        while (old < MsgList.size() && (!MsgList[old] || MsgList[old]->Number < number))
            ++old;
        // Goes hand in hand with the push to `list` in either branch below: the two vectors are
        // used by the same index.
        listed.push_back({number, offset});
        if (old < MsgList.size() && MsgList[old]->Number == number &&
            MsgList[old]->HdrOffset == offset && MsgList[old]->Header.Signed &&
            MsgList[old]->Header.Id() == c.Id) {
            // Its level is its own: LoadAll looks at it again.
            allRead = false;
            list.push_back(std::move(MsgList[old++]));
            return;
        }
        // The object is made after the walk (several at once), or when the message is asked
        // for in a base read for listing.
        list.push_back(nullptr);
        if (c.SubfieldsDamaged)
            note("message " + std::to_string(number) + ": subfields at " +
                 Hex(offset + kJamHeaderSize) + " run past their stated length");
    };

    const uint64_t generation = base_files::NewListingGeneration();
    if (jdx) {
        // The index in pieces, never more at once than the file holds; the headers of a piece
        // are checked on several threads, then listed in order.
        constexpr uint64_t kChunk = 262144;
        std::vector<uint8_t> buf(static_cast<size_t>(std::min(slots, kChunk) * kJamIndexEntrySize));
        bool past = false; // the numbers ran past the largest one
        for (uint64_t first = 0; first < slots && !past; first += kChunk) {
            const uint64_t k = std::min(kChunk, slots - first);
            const size_t got =
                jdx->ReadAt(buf.data(), size_t(k * kJamIndexEntrySize), first * kJamIndexEntrySize);
            const size_t entries = got / kJamIndexEntrySize;
            auto offsetAt = [&](size_t i) {
                return Get32(buf.data() + i * kJamIndexEntrySize + 4);
            };
            // Lists the slots in order, the check of each header coming from `checkOf`.
            auto listSlots = [&](auto&& checkOf) {
                for (size_t i = 0; i < entries; ++i) {
                    const uint32_t offset = offsetAt(i);
                    if (offset == kJamNone)
                        continue; // deleted
                    // Counted in 64 bits so that running past 32 bits is seen and not wrapped.
                    // With a base number of 1, slot 262149 is message 262150.
                    const uint64_t number = uint64_t(hdr.BaseMsgNum) + first + i;
                    if (number > 0xFFFFFFFFu) {
                        past = true;
                        return;
                    }
                    if (offset < kJamBaseHeaderSize) {
                        note("message " + std::to_string(number) + ": header at " + Hex(offset) +
                             " lies inside the base header");
                        continue;
                    }
                    listHeader(static_cast<uint32_t>(number), offset, true, checkOf(i, offset));
                }
            };
            // A small index is not worth the threads.
            constexpr size_t kRun = 2048;
            if (entries < 2 * kRun) {
                listSlots([&](size_t, uint32_t offset) { return checkHeader(offset, *reader); });
                continue;
            }
            // Written for every slot that listSlots reads, by the thread that checks it.
            const std::unique_ptr<HeaderCheck[]> checks(new HeaderCheck[entries]);
            base_files::ForEachRun(entries, kRun, [&](size_t from, size_t to) {
                WindowReader& window = base_files::ThreadWindow(*jhr, jhrSize, generation);
                for (size_t i = from; i < to; ++i) {
                    const uint32_t offset = offsetAt(i);
                    // Must skip the same slots as listSlots. The array is not initialised, so a
                    // slot read there but not written here would hold garbage.
                    if (offset != kJamNone && offset >= kJamBaseHeaderSize)
                        checks[i] = checkHeader(offset, window);
                }
            });
            listSlots([&](size_t i, uint32_t) -> const HeaderCheck& { return checks[i]; });
        }
    }

    // A damaged or missing index: the headers themselves follow each other from 1024 on,
    // and those the index did not reach are listed by the number they carry.
    if (!indexDamage.empty() || !damage.empty()) {
        std::unordered_set<uint32_t> numbers;
        for (const ListedHeader& l : listed)
            numbers.insert(l.Number);
        const size_t fromIndex = list.size();
        for (uint64_t off = kJamBaseHeaderSize; off + kJamHeaderSize <= jhrSize;) {
            const uint8_t* h = reader->At(off, kJamHeaderSize);
            JamHeader jh;
            jh.Decode(h);
            // Without a signature the length that leads to the next header means nothing, so the
            // walk ends.
            if (!jh.Signed)
                break;
            if (!(jh.Attribute & kJamAttrDeleted) && jh.MsgNum >= hdr.BaseMsgNum &&
                jh.MsgNum != 0 && !numbers.count(jh.MsgNum) && !offsets.count(uint32_t(off)) &&
                !std::binary_search(ascending.begin(), ascending.end(), uint32_t(off))) {
                numbers.insert(jh.MsgNum);
                // These numbers come in file order and may go down, so the search for an old
                // object starts over.
                old = 0;
                listHeader(jh.MsgNum, static_cast<uint32_t>(off), false,
                           checkHeader(static_cast<uint32_t>(off), *reader));
            }
            // A header at 1024 with 100 bytes of subfields leads to 1024 + 76 + 100 = 1200. The
            // 64-bit sum cannot wrap, and each step moves forward by at least a header.
            off += kJamHeaderSize + uint64_t(jh.SubfieldLen);
        }
        if (list.size() > fromIndex) {
            // The positions are sorted, then both vectors are rebuilt in that one order, which
            // keeps them parallel and gives PositionOf its ascending numbers.
            std::vector<size_t> order(list.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return listed[a].Number < listed[b].Number;
            });
            std::vector<std::unique_ptr<JamMessage>> sorted;
            std::vector<ListedHeader> sortedListed;
            sorted.reserve(order.size());
            sortedListed.reserve(order.size());
            for (size_t i : order) {
                sorted.push_back(std::move(list[i]));
                sortedListed.push_back(listed[i]);
            }
            list = std::move(sorted);
            listed = std::move(sortedListed);
        }
    }

    if (!ForListing) {
        // Every header read now: the objects are made by runs, on several threads.
        std::atomic<bool> unread{false};
        // Each run writes to its own elements of `list`, so the vector needs no lock; the shared
        // flag is atomic.
        base_files::ForEachRun(list.size(), 2048, [&](size_t first, size_t last) {
            SlotReservation slots(last - first);
            WindowReader& window = base_files::ThreadWindow(*jhr, jhrSize, generation);
            for (size_t i = first; i < last; ++i) {
                if (list[i])
                    continue;
                list[i] = MakeListed(listed[i], window);
                if (list[i]->LoadLevel == 0)
                    unread = true;
            }
        });
        if (unread)
            allRead = false;
    }

    // Old objects that were not carried over are destroyed here, and pointers to them end with
    // them.
    MsgList = std::move(list);
    Listed_.clear();
    if (ForListing) {
        Listed_ = std::move(listed);
        // The open file moves to Listing_, from which Listed makes the objects later.
        Listing_->Keep(std::move(jhr), jhrSize);
    } else {
        Listing_->Reset();
    }
    HeadersRead_ = allRead;
    Header = hdr;
    {
        std::lock_guard<std::recursive_mutex> lock(StreamMutex_);
        // The next load opens the files by path again, in case they were replaced since.
        HeaderStream_.reset();
        TextStream_.reset();
    }
    Scanned = true;
    // A base whose files were changed a moment ago may change again within the same tick
    // of the file times: such a stamp is not trusted later.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    constexpr int64_t kSettled = 2000000000;
    // A file changed 1.5 seconds before the scan leaves the stamp invalid, as does any damage, so
    // the next Rescan walks the base again.
    stamp.Valid = indexDamage.empty() && damage.empty() && nowNs - stamp.HeaderTime > kSettled &&
                  nowNs - stamp.IndexTime > kSettled;
    Stamp_ = stamp;
    if (!indexDamage.empty())
        Warn(indexPath + ": " + indexDamage);
    if (!damage.empty()) {
        std::string text = headerPath + ": " + damage.front();
        if (damage.size() > 1)
            text += " (and " + std::to_string(damage.size() - 1) + " more)";
        Warn(text);
    }
}

// On success the stream is returned with StreamMutex_ still locked. CloseMessageStream must follow
// on the same thread, since a mutex is unlocked by the thread that owns it.
Stream* JamBase::OpenMessageStream(Message* msg) {
    auto* jm = dynamic_cast<JamMessage*>(msg);
    if (jm == nullptr)
        return nullptr;
    // A load may fail and leave the message below level 1.
    HeadersRead_ = false;
    // The streams serve one load at a time; CloseMessageStream lets the next one have them.
    std::unique_lock<std::recursive_mutex> hold(StreamMutex_);
    if (!HeaderStream_)
        HeaderStream_ = std::make_unique<FileReadStream>(HeaderPath());
    // Another program may have rewritten the header since it was read (a changed message
    // gets a new header): then the whole message is read again.
    if (jm->LoadLevel > 0 && jm->HeaderRead_) {
        uint8_t h[kJamHeaderSize];
        JamHeader now;
        if (HeaderStream_->File.ReadAt(h, sizeof h, jm->HdrOffset) == sizeof h)
            now.Decode(h);
        if (!now.Signed || !now.SameMessage(jm->Header))
            jm->LoadLevel = 0;
    }
    HeaderStream_->Pos = jm->HdrOffset;
    hold.release(); // until CloseMessageStream
    return HeaderStream_.get();
}

// The shared stream is not deleted, its lock is released once for each open. Any other stream is
// owned by the caller's request and deleted; null does nothing.
void JamBase::CloseMessageStream(Stream* stream) {
    // The files stay open for the next load: a search reads thousands of texts through them.
    if (stream != nullptr && stream == HeaderStream_.get())
        StreamMutex_.unlock();
    else
        delete stream;
}

// Takes no lock itself although TextStream_ is shared: the lock taken in OpenMessageStream covers
// it during a load. Short or missing text comes back as far as it could be read, with a warning.
std::string JamBase::ReadStoredText(uint32_t number, uint32_t offset, uint32_t len) {
    if (len == 0)
        return {};
    const std::string path = TextPath();
    if (!TextStream_) {
        try {
            TextStream_ = std::make_unique<FileReadStream>(path);
        } catch (const EFOpenError&) {
            Warn(path + ": the text file cannot be opened; the messages show no text");
            return {};
        }
    }
    const uint64_t size = TextStream_->File.Size();
    const size_t n =
        offset < size ? static_cast<size_t>(std::min<uint64_t>(len, size - offset)) : 0;
    std::string text(n, '\0');
    // Cut to the bytes that really arrived, so no zero filling is passed on as text.
    text.resize(TextStream_->File.ReadAt(text.data(), n, offset));
    if (text.size() < len)
        Warn(path + ": the text of message " + std::to_string(number) + " at " + Hex(offset) +
             " runs past end of file");
    return text;
}

void JamBase::SetLastRead(Message* msg) {
    auto* jm = dynamic_cast<JamMessage*>(msg);
    if (jm == nullptr || IndexOf(jm) < 0)
        return;
    LastReadNum = jm->Number;
}

// Gives the marked message or the next higher one and moves the mark there: among 3, 5, 9 a mark
// of 6 gives 9 and becomes 9. A mark of 20 also gives 9 but stays 20.
Message* JamBase::GetLastRead() {
    if (MsgList.empty())
        return nullptr;
    const int at = PositionOf(LastReadNum);
    if (static_cast<size_t>(at) >= MsgList.size())
        return Listed(MsgList.size() - 1);
    LastReadNum = NumberAt(static_cast<size_t>(at));
    return Listed(static_cast<size_t>(at));
}

bool JamBase::ReaderCrc(uint32_t& crc) const {
    if (ReaderId < 0 || ReaderName.empty())
        return false;
    const std::string stored =
        EncodeText(ReaderName, DefaultCharset.empty() ? kProgramDefaultCharset : DefaultCharset);
    // The name is encoded and cut on a whole character before the CRC, because the value depends
    // on the stored bytes.
    crc = JamCrc(stored.substr(0, WholeCharacterPrefix(stored, kShortStringMax, DefaultCharset)));
    return true;
}

void JamBase::ReadLastRead() {
    // Zero stays in force when there is no reader, no file or no record, and every message
    // numbered above zero is then unread.
    LastReadNum = 0;
    uint32_t crc = 0;
    if (!ReaderCrc(crc))
        return;
    const std::string path = LastReadPath();
    if (::access(path.c_str(), F_OK) != 0)
        return; // smapi creates no .jlr
    BaseFile file(path, O_RDONLY);
    const std::vector<uint8_t> bytes = jam_detail::ReadAll(file);
    const size_t at = jam_detail::FindLastRead(bytes, crc);
    // The number taken as the mark stands 8 bytes into the record that FindLastRead located.
    if (at != std::string::npos)
        LastReadNum = Get32(bytes.data() + at + 8);
}
