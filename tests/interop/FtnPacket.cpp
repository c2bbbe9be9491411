/*
 * Turns FTN packet bytes into a Packet and back. Reading and writing share one field order but no
 * layout table, so a change to one side needs the same change on the other. ParsePacket walks a
 * single offset through the buffer, and CString moves it past each string; BuildPacket appends
 * fields in order, so a field's offset is the sum of the sizes written before it. Malformed input
 * raises runtime_error, and values that do not fit raise invalid_argument.
 */
#include "FtnPacket.h"

#include <stdexcept>

namespace {

constexpr size_t kHeaderSize = 58;

// The casts to unsigned char stop bytes of 0x80 and up from sign-extending into the high half:
// 0x9C 0x13 gives 0x139C, 5020. There is no bounds check here, so callers test the size first.
uint16_t Word(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

void PutWord(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

/// The NUL-terminated string at `pos` that takes at most `field` bytes with its NUL.
std::string CString(const std::string& b, size_t& pos, size_t field, const char* what) {
    // The search runs to the end of the buffer, so a field without its NUL may match one further
    // on; the length check below then rejects it. With field 36, 35 characters pass and 36 do not.
    const size_t end = b.find('\0', pos);
    if (end == std::string::npos)
        throw std::runtime_error(std::string(what) + " is not terminated");
    if (end - pos + 1 > field)
        throw std::runtime_error(std::string(what) + " is longer than its field");
    std::string s = b.substr(pos, end - pos);
    pos = end + 1;
    return s;
}

void PutCString(std::string& out, const std::string& s, size_t field, const char* what) {
    // A NUL inside the string would end it early for the reader and shift the fields that follow.
    // With npos as the field, the size test cannot fail.
    if (s.size() + 1 > field || s.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string(what) + " does not fit its field");
    out += s;
    out.push_back('\0');
}

} // namespace

Packet ParsePacket(const std::string& b) {
    if (b.size() < kHeaderSize)
        throw std::runtime_error("packet shorter than its header");
    Packet p;
    p.OrigNode = Word(b, 0);
    p.DestNode = Word(b, 2);
    p.Type = Word(b, 18);
    if (p.Type != 2)
        throw std::runtime_error("packet type " + std::to_string(p.Type) + ", not 2");
    p.OrigNet = Word(b, 20);
    p.DestNet = Word(b, 22);
    p.Password = b.substr(26, 8);
    // A password of exactly 8 bytes has no NUL and is kept whole.
    p.Password.resize(p.Password.find('\0') == std::string::npos ? 8 : p.Password.find('\0'));
    p.OrigZone = Word(b, 34);
    p.DestZone = Word(b, 36);
    p.TypeTwoPlus = Word(b, 44) == 0x0001 && Word(b, 40) == 0x0100;
    // These zones replace the ones read from offsets 34 and 36. Without the 2+ mark the points
    // stay 0.
    if (p.TypeTwoPlus) {
        p.OrigZone = Word(b, 46);
        p.DestZone = Word(b, 48);
        p.OrigPoint = Word(b, 50);
        p.DestPoint = Word(b, 52);
    }
    size_t pos = kHeaderSize;
    for (;;) {
        if (pos + 2 > b.size())
            throw std::runtime_error("packet ends without its terminator");
        const uint16_t type = Word(b, pos);
        if (type == 0) {
            pos += 2;
            break;
        }
        if (type != 2)
            throw std::runtime_error("message type " + std::to_string(type) + " at offset " +
                                     std::to_string(pos));
        // Covers the 14 bytes of fixed words and the 20-byte date, so the Word calls below stay
        // inside the buffer.
        if (pos + 14 + 20 > b.size())
            throw std::runtime_error("packed message header cut short");
        PacketMessage m;
        m.OrigNode = Word(b, pos + 2);
        m.DestNode = Word(b, pos + 4);
        m.OrigNet = Word(b, pos + 6);
        m.DestNet = Word(b, pos + 8);
        m.Attr = Word(b, pos + 10);
        m.Cost = Word(b, pos + 12);
        pos += 14;
        // The date fills 20 bytes however short its text is, so a separate cursor reads it and pos
        // then steps over the whole field.
        size_t datePos = pos;
        m.DateText = CString(b, datePos, 20, "date");
        pos += 20;
        m.ToName = CString(b, pos, 36, "to name");
        m.FromName = CString(b, pos, 36, "from name");
        m.Subject = CString(b, pos, 72, "subject");
        m.Text = CString(b, pos, std::string::npos, "text");
        p.Messages.push_back(std::move(m));
    }
    if (pos != b.size())
        throw std::runtime_error(std::to_string(b.size() - pos) + " bytes after the packet's end");
    return p;
}

std::string BuildPacket(const Packet& p) {
    if (p.Password.size() > 8)
        throw std::invalid_argument("password longer than 8 bytes");
    std::string out;
    PutWord(out, p.OrigNode);
    PutWord(out, p.DestNode);
    // These six words fill offsets 4 to 15; month 2 is March.
    for (const uint16_t v : {2024, 2, 5, 12, 0, 0}) // year, month 0-11, day, hour, min, sec
        PutWord(out, v);
    PutWord(out, 0); // baud
    PutWord(out, 2);
    PutWord(out, p.OrigNet);
    PutWord(out, p.DestNet);
    out.push_back(static_cast<char>(0xFE)); // product code (none registered)
    out.push_back(0);                       // revision major
    std::string password = p.Password;
    password.resize(8, '\0');
    out += password;
    PutWord(out, p.OrigZone);
    PutWord(out, p.DestZone);
    PutWord(out, 0);      // aux net
    PutWord(out, 0x0100); // capability word, swapped
    out.push_back(0);     // product code (high)
    out.push_back(0);     // revision minor
    PutWord(out, 0x0001); // capability word: type 2+
    PutWord(out, p.OrigZone);
    PutWord(out, p.DestZone);
    PutWord(out, p.OrigPoint);
    PutWord(out, p.DestPoint);
    out.append(4, '\0'); // product data
    for (const PacketMessage& m : p.Messages) {
        PutWord(out, 2);
        for (const uint16_t v : {m.OrigNode, m.DestNode, m.OrigNet, m.DestNet, m.Attr, m.Cost})
            PutWord(out, v);
        std::string date = m.DateText;
        // 19 bytes leave room for one NUL; padding to 20 keeps the width fixed, unlike the names
        // and subject, which end at their NUL.
        if (date.size() > 19)
            throw std::invalid_argument("date text longer than 19 bytes");
        date.resize(20, '\0');
        out += date;
        PutCString(out, m.ToName, 36, "to name");
        PutCString(out, m.FromName, 36, "from name");
        PutCString(out, m.Subject, 72, "subject");
        PutCString(out, m.Text, std::string::npos, "text");
    }
    PutWord(out, 0);
    return out;
}
