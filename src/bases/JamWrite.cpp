// The writing side of the JAM base: a new message appended as hpt stores one, a message
// marked deleted as smapi marks it, both under the tossers' lock, and the last-read records.
#include "bases/JamBase.h"
#include "model/LittleEndian.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "bases/JamFiles.h"
#include "bases/StoredText.h"
#include "model/Area.h"
#include "model/Errors.h"

using base_files::BaseFile;

namespace {

// The longest names and subject written: what a packet can carry (FTS-0001), so that the
// message the base shows is the one the tosser sends.
constexpr size_t kNameBytes = 35;
// Both limits leave a byte for the closing NUL in the packet's 36-byte name and 72-byte subject
// fields.
constexpr size_t kSubjectBytes = 71;

constexpr uint32_t kJamAttrLocal = 0x00000001u;
// BuildRecord clears these bits from the attribute a message already has before it sets the one
// for the target area, so a message copied from netmail to echomail does not end up with two
// types.
constexpr uint32_t kTypeBits = kJamAttrTypeLocal | kJamAttrTypeEcho | kJamAttrTypeNet;

// Appends the head (id, a HiID of 0, the data length) and then the data with no NUL.
// ForEachSubfield takes any other HiID for damage and steps by the stated length, so the head must
// match the data exactly: a 5-byte name takes 8 + 5 = 13 bytes.
void AddSubfield(std::string& out, uint16_t id, std::string_view data) {
    uint8_t head[kJamSubfieldHeadSize];
    Put16(head, id);
    Put16(head + 2, 0);
    Put32(head + 4, static_cast<uint32_t>(data.size()));
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    out.append(data);
}

// `id` and `value` count for Subfield alone. For Text the caller stores its own line and ignores
// both.
struct Classified {
    enum Kind { Text, Subfield, Dropped } kind = Text;
    uint16_t id = 0;
    std::string value;
};

// A string shorter than the prefix compares unequal, because substr stops at the end of `s`.
bool Starts(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Where one stored line goes: the kludges and SEEN-BY lines into subfields as smapi maps
// them, INTL, FMPT and TOPT nowhere (the address subfields hold what they say), the rest
// into the text.
Classified Classify(const std::string& line) {
    Classified c;
    std::string_view s(line);
    // The line end must not get into a subfield value. A text line is not affected, since
    // BuildRecord appends the line it passed in.
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    // SEEN-BY is recognised here without a leading 0x01, as echomail carries it; the table below
    // catches the form that has one. "SEEN-BY: 5020/1" gives the value "5020/1".
    if (Starts(s, "SEEN-BY: ")) {
        c.kind = Classified::Subfield;
        c.id = kJamSeenBy;
        c.value = std::string(s.substr(9));
        return c;
    }
    if (s.empty() || s[0] != '\x01')
        return c;
    s.remove_prefix(1);
    // The match is case-sensitive and includes the blank, and the prefix is left out of the value
    // because the id stands for it. "MSGID:" with no blank after it matches nothing here and is
    // kept as a general kludge.
    static const std::pair<std::string_view, uint16_t> kPrefixes[] = {
        {"MSGID: ", kJamMsgId}, {"REPLY: ", kJamReplyId},  {"PID: ", kJamPid},
        {"Via ", kJamTrace},    {"FLAGS ", kJamFlags},     {"TZUTC: ", kJamTzUtc},
        {"PATH: ", kJamPath},   {"SEEN-BY: ", kJamSeenBy},
    };
    c.kind = Classified::Subfield;
    for (const auto& [prefix, id] : kPrefixes)
        if (Starts(s, prefix)) {
            c.id = id;
            c.value = std::string(s.substr(prefix.size()));
            return c;
        }
    if (Starts(s, "INTL ") || Starts(s, "FMPT ") || Starts(s, "TOPT ")) {
        c.kind = Classified::Dropped;
        return c;
    }
    // This id does not say which kludge it is, so the value keeps the kludge's name and loses just
    // the 0x01.
    c.id = kJamFtsKludge;
    c.value = std::string(s);
    return c;
}

} // namespace

// Builds the whole record in memory except MsgNum and TxtOffset, which depend on the file sizes
// and are filled in by AddMessage under the lock.
JamMessage::Record JamMessage::BuildRecord(bool echo, uint32_t typeBit) {
    RefuseNulInText(*this);
    LoadLevel = 2;
    const StringList lines = PrepareLinesForWriting();

    Record r;
    // Kept in the record as well, because AddMessage puts the CRC of these same bytes into the
    // index slot.
    r.StoredTo = StoredFieldBytes(*this, HeaderField::ToName, kNameBytes);
    std::string& sub = r.Subfields;
    AddSubfield(sub, kJamSenderName, StoredFieldBytes(*this, HeaderField::FromName, kNameBytes));
    AddSubfield(sub, kJamRecvrName, r.StoredTo);
    AddSubfield(sub, kJamSubject, StoredFieldBytes(*this, HeaderField::Subject, kSubjectBytes));
    // Echomail gets no address subfields. Elsewhere an address with an unknown zone is left out.
    if (!echo) {
        if (FromAddr.zone != UnknownZone)
            AddSubfield(sub, kJamOAddress, AddrToFtnStr(FromAddr));
        if (ToAddr.zone != UnknownZone)
            AddSubfield(sub, kJamDAddress, AddrToFtnStr(ToAddr));
    }
    // MSGID, REPLY and PID lead, then the other kludges, then what stood after the text.
    std::string lead[3], others, after;
    // The header has room for one CRC of each kind, so the first MSGID and the first REPLY set it.
    // Later ones are still stored as subfields.
    bool hasMsgId = false, hasReply = false;
    JamHeader& h = r.Header;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Classified c = Classify(lines[i]);
        if (c.kind == Classified::Dropped)
            continue;
        if (c.kind == Classified::Text) {
            r.Text += lines[i];
            r.Text += '\r';
            continue;
        }
        // The position in `lines` tells leading kludges from trailing ones: with three kludges, a
        // Via at index 7 goes into `after`.
        const bool front = i < Kludges.size();
        switch (c.id) {
        case kJamMsgId:
            if (!hasMsgId)
                h.MsgIdCrc = JamCrc(c.value);
            hasMsgId = true;
            AddSubfield(lead[0], c.id, c.value);
            break;
        case kJamReplyId:
            if (!hasReply)
                h.ReplyCrc = JamCrc(c.value);
            hasReply = true;
            AddSubfield(lead[1], c.id, c.value);
            break;
        case kJamPid:
            AddSubfield(lead[2], c.id, c.value);
            break;
        default:
            AddSubfield(front ? others : after, c.id, c.value);
            break;
        }
    }
    sub += lead[0] + lead[1] + lead[2] + others + after;

    // The lengths can be taken only now, when nothing more is added to either part.
    h.SubfieldLen = static_cast<uint32_t>(sub.size());
    h.DateWritten = DateTimeToJamDate(DateWritten);
    h.DateProcessed = DateTimeToJamDate(DateArrived);
    // The deleted bit is masked out of the old attribute, so storing a message that was marked
    // deleted gives a live one.
    h.Attribute = AttrToJamAttr(Attr, Header.Attribute & ~(kJamAttrDeleted | kTypeBits)) |
                  kJamAttrLocal | typeBit;
    h.TxtLen = static_cast<uint32_t>(r.Text.size());
    return r;
}

namespace {

uint32_t TypeBitOf(const Area* area) {
    if (area == nullptr || area->AreaType == kAreaLocal)
        return kJamAttrTypeLocal;
    return area->AreaType == kAreaNetmail ? kJamAttrTypeNet : kJamAttrTypeEcho;
}

// No area counts as not echo, so such a message keeps its address subfields and gets the local
// type bit.
bool IsEcho(const Area* area) {
    return area != nullptr && area->AreaType == kAreaEchomail;
}

} // namespace

void JamMessage::WriteTo(Stream& stream) {
    const Area* area = Base != nullptr ? Base->Echo : nullptr;
    const Record r = BuildRecord(IsEcho(area), TypeBitOf(area));
    const auto h = r.Header.Encode();
    stream.WriteBuffer(h.data(), h.size());
    stream.WriteString(r.Subfields);
    stream.WriteString(r.Text);
}

// ---- JamBase ------------------------------------------------------------------------------

namespace {

// Throws on a short or unsigned file, so a caller that reads the header first stops before it has
// changed anything.
JamBaseHeader ReadBaseHeader(const BaseFile& jhr) {
    uint8_t raw[kJamBaseHeaderSize];
    if (jhr.ReadAt(raw, sizeof raw, 0) != sizeof raw)
        throw EReadError(jhr.Path() + ": file is shorter than its 1024-byte base header; "
                                      "nothing was written");
    JamBaseHeader hdr;
    hdr.Decode(raw);
    if (!hdr.Signed)
        throw EReadError(jhr.Path() + ": the file does not start with a JAM base header; "
                                      "nothing was written");
    return hdr;
}

void WriteBaseHeader(const BaseFile& jhr, const JamBaseHeader& hdr) {
    const auto b = hdr.Encode();
    jhr.WriteAt(b.data(), b.size(), 0);
}

} // namespace

void JamBase::AddMessage(Message* msg) {
    auto* jm = dynamic_cast<JamMessage*>(msg);
    if (jm == nullptr)
        throw EConvertError("Invalid class typecast");
    // Built before any file is opened: a message that cannot be stored raises here and
    // nothing is written, not even the echo-scan log.
    JamMessage::Record r = jm->BuildRecord(IsEcho(Echo), TypeBitOf(Echo));
    {
        BaseFile jhr(HeaderPath(), O_RDWR);
        // The lock comes before the header and sizes are read: the message number and all offsets
        // follow from them, and two writers working from the same sizes would overwrite each
        // other.
        jhr.LockForUpdate(LockWaitMs);
        JamBaseHeader bh = ReadBaseHeader(jhr);
        const uint64_t jhrSize = jhr.Size();
        // A base without messages may lack its text and index files; one with messages
        // must have them.
        const int create = jhrSize == kJamBaseHeaderSize ? O_CREAT : 0;
        BaseFile jdx(IndexPath(), O_RDWR | create);
        BaseFile jdt(TextPath(), O_RDWR | create);
        const uint64_t jdxSize = jdx.Size();
        const uint64_t jdtSize = jdt.Size();
        if (jdxSize % kJamIndexEntrySize != 0)
            throw EReadError(jdx.Path() + ": the index ends in a partial slot; nothing was "
                                          "written");
        // Slots of deleted messages count too, so their numbers are not given out again:
        // BaseMsgNum 1 and ten slots give 11. The sum is 64-bit so that the check below can see it
        // pass the 32-bit limit.
        const uint64_t number = uint64_t(bh.BaseMsgNum) + jdxSize / kJamIndexEntrySize;
        if (number > 0xFFFFFFFFu || jdtSize + r.Text.size() > 0xFFFFFFFFu ||
            jhrSize + kJamHeaderSize + r.Subfields.size() > 0xFFFFFFFFu)
            throw EWriteError(jhr.Path() + ": the base is full; nothing was written");

        JamHeader& h = r.Header;
        h.MsgNum = static_cast<uint32_t>(number);
        h.TxtOffset = static_cast<uint32_t>(jdtSize);
        // Encoded after the number and text offset are set. The array Encode returns lives until
        // this statement ends, long enough for the string to copy it.
        std::string record(reinterpret_cast<const char*>(h.Encode().data()), kJamHeaderSize);
        record += r.Subfields;
        uint8_t slot[kJamIndexEntrySize];
        Put32(slot, JamCrc(r.StoredTo));
        Put32(slot + 4, static_cast<uint32_t>(jhrSize));
        try {
            // Text, header, index slot, base header: each part is written before the one that
            // refers to it or counts it.
            jdt.WriteAt(r.Text.data(), r.Text.size(), jdtSize);
            jhr.WriteAt(record.data(), record.size(), jhrSize);
            jdx.WriteAt(slot, sizeof slot, jdxSize);
            // A count higher than the slots is brought down first: 12 active with ten slots
            // becomes 10 + 1 = 11.
            bh.ActiveMsgs = std::min<uint64_t>(bh.ActiveMsgs, jdxSize / kJamIndexEntrySize) + 1;
            bh.ModCounter += 1;
            WriteBaseHeader(jhr, bh);
        } catch (...) {
            // Whatever was written goes again: the message is either whole or not there.
            try {
                // The index shrinks first, so no slot outlasts the header it points to.
                jdx.Truncate(jdxSize);
                jhr.Truncate(jhrSize);
                jdt.Truncate(jdtSize);
            } catch (const Exception&) {
            }
            // Rethrows the error of the failed write, even when a truncation failed as well.
            throw;
        }
    }
    Stamp_.Valid = false;
    Rescan();
    MessageBase::AddMessage(msg);
}

void JamBase::DeleteMessage(Message* msg) {
    auto* jm = dynamic_cast<JamMessage*>(msg);
    if (jm == nullptr)
        throw EConvertError("Invalid class typecast");
    if (const int i = IndexOf(jm); i >= 0) {
        // The object is released, not destroyed, because `jm` is still read below.
        MsgList[static_cast<size_t>(i)].release();
        MsgList.erase(MsgList.begin() + i);
        if (static_cast<size_t>(i) < Listed_.size())
            Listed_.erase(Listed_.begin() + i);
    }
    Stamp_.Valid = false;
    // Offset 0 holds the base header, so it can stand for a message with no place in the file.
    if (jm->HdrOffset == 0)
        return; // never stored
    {
        BaseFile jhr(HeaderPath(), O_RDWR);
        jhr.LockForUpdate(LockWaitMs);
        JamBaseHeader bh = ReadBaseHeader(jhr);
        BaseFile jdx(IndexPath(), O_RDWR);
        // A packer may have renumbered the base, or a writer replaced the header, since the
        // list was read: then the message is no longer this one and stays.
        if (jm->Number < bh.BaseMsgNum)
            return;
        // The check above keeps this subtraction from wrapping. BaseMsgNum 100 and Number 103 give
        // slot 3.
        const uint64_t at = uint64_t(jm->Number - bh.BaseMsgNum) * kJamIndexEntrySize;
        uint8_t slot[kJamIndexEntrySize];
        uint8_t raw[kJamHeaderSize];
        if (jdx.ReadAt(slot, sizeof slot, at) != sizeof slot ||
            jhr.ReadAt(raw, sizeof raw, jm->HdrOffset) != sizeof raw)
            return;
        const uint32_t slotOffset = Get32(slot + 4);
        JamHeader h;
        h.Decode(raw);
        // The slot must point to this header or be empty already, and the header must be signed,
        // match the one read earlier and not be deleted yet. Otherwise the files stay as they are.
        if ((slotOffset != jm->HdrOffset && slotOffset != kJamNone) || !h.Signed ||
            (jm->HeaderRead_ && !h.SameMessage(jm->Header)) || (h.Attribute & kJamAttrDeleted))
            return;
        h.Attribute |= kJamAttrDeleted;
        h.TxtLen = 0;
        const auto b = h.Encode();
        jhr.WriteAt(b.data(), b.size(), jm->HdrOffset);
        // The slot is emptied but stays in place, since a message's number is its slot's position
        // plus BaseMsgNum.
        Put32(slot, kJamNone);
        Put32(slot + 4, kJamNone);
        jdx.WriteAt(slot, sizeof slot, at);
        // The count is unsigned and would wrap below 0.
        if (bh.ActiveMsgs > 0)
            bh.ActiveMsgs -= 1;
        bh.ModCounter += 1;
        WriteBaseHeader(jhr, bh);
    }
    Rescan();
}

// Updates the reader's record in place, or adds one. Nothing is written without a reader CRC or a
// header file.
void JamBase::WriteLastRead() {
    uint32_t crc = 0;
    if (!ReaderCrc(crc) || ::access(HeaderPath().c_str(), F_OK) != 0)
        return;
    const std::string path = LastReadPath();
    const bool exists = ::access(path.c_str(), F_OK) == 0;
    if (!exists && LastReadNum == 0)
        return; // nothing read, nothing to keep
    BaseFile file(path, O_RDWR | O_CREAT);
    const std::vector<uint8_t> bytes = jam_detail::ReadAll(file);
    size_t at = jam_detail::FindLastRead(bytes, crc);
    uint8_t rec[kJamLastReadSize];
    if (at != std::string::npos) {
        // Starting from the stored record keeps its first 8 bytes as they were.
        std::memcpy(rec, bytes.data() + at, sizeof rec);
        const uint32_t high = Get32(rec + 12);
        if (Get32(rec + 8) == LastReadNum && high >= LastReadNum)
            return;
        Put32(rec + 8, LastReadNum);
        // The high mark never goes down: with a high of 80, a last read of 60 stores 60 and 80,
        // and one of 90 stores 90 and 90.
        if (high < LastReadNum)
            Put32(rec + 12, LastReadNum);
    } else {
        if (LastReadNum == 0)
            return;
        // A partial record at the end is no one's: the new record goes in its place.
        at = bytes.size() / kJamLastReadSize * kJamLastReadSize;
        Put32(rec, crc);
        Put32(rec + 4, crc);
        Put32(rec + 8, LastReadNum);
        Put32(rec + 12, LastReadNum);
    }
    // `at` is the found record or the end of the last whole one: 35 bytes of 16-byte records give
    // 32.
    file.WriteAt(rec, sizeof rec, at);
}
