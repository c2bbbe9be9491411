// A small reader and writer of FTS-0001 type-2 packets (with the FSC-0039 type-2+ zone and
// point fields), for checking what a real tosser puts into a packet and for feeding it one.
// It knows only the packet format, nothing of Runel's bases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packet header, 58 bytes, little-endian:
//   OFFSET SIZE FIELD
//        0    2 origin node
//        2    2 destination node
//        4    2 year, 6 month (0-11), 8 day, 10 hour, 12 minute, 14 second (2 bytes each)
//       16    2 baud
//       18    2 packet type (2)
//       20    2 origin net
//       22    2 destination net
//       24    1 product code (low), 25 revision major
//       26    8 password (NUL-padded)
//       34    2 origin zone, 36 destination zone (FTS-0001 copies)
//       38    2 aux net
//       40    2 capability word, byte-swapped (0x0100 for type 2+)
//       42    1 product code (high), 43 revision minor
//       44    2 capability word (0x0001: type 2+)
//       46    2 origin zone, 48 destination zone, 50 origin point, 52 destination point
//       54    4 product data
// Then packed messages, each: type 2 (2 bytes), origin node, destination node, origin net,
// destination net, attribute, cost (2 bytes each), the date text (20 bytes, NUL-terminated),
// to name (at most 36 bytes with its NUL), from name (36), subject (72), the text up to its NUL.
// Two NUL bytes (a message type 0) end the packet.

struct PacketMessage {
    uint16_t OrigNode = 0, DestNode = 0, OrigNet = 0, DestNet = 0, Attr = 0, Cost = 0;
    std::string DateText; ///< without its NUL
    std::string ToName, FromName, Subject;
    std::string Text; ///< without its NUL; lines end with CR
};

struct Packet {
    uint16_t OrigZone = 0, OrigNet = 0, OrigNode = 0, OrigPoint = 0;
    uint16_t DestZone = 0, DestNet = 0, DestNode = 0, DestPoint = 0;
    uint16_t Type = 2;
    bool TypeTwoPlus = false; ///< the capability word and its swapped copy say 2+
    std::string Password;     ///< at most 8 bytes
    std::vector<PacketMessage> Messages;
};

/// Parses a whole packet. Raises std::runtime_error naming what is wrong: a short header, a
/// type other than 2, a message type other than 2, a string longer than its field allows or
/// not terminated, a missing end, bytes after the end.
Packet ParsePacket(const std::string& bytes);

/// The bytes of `packet` (type 2+, dated 2024-03-05 12:00:00, product code 0xFE).
std::string BuildPacket(const Packet& packet);
