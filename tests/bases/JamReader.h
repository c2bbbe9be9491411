// The tests' own reader of the JAM format, written from the format's description and not
// from the base code: it reads back what the base wrote, field by field, so that a mistake
// made the same way on both sides cannot hide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SquishTestUtil.h"

namespace jamread {

using sqtest::Bytes;

/// CRC-32 with the reflected polynomial, initial all ones, ASCII upper case folded, no final
/// inversion.
inline uint32_t Crc(const std::string& s) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

struct Subfield {
    uint16_t LoId = 0;
    uint16_t HiId = 0;
    std::string Data;
};

struct Header {
    std::string Signature;
    uint16_t Revision = 0;
    uint32_t SubfieldLen = 0, TimesRead = 0, MsgIdCrc = 0, ReplyCrc = 0, ReplyTo = 0, Reply1st = 0,
             ReplyNext = 0, DateWritten = 0, DateReceived = 0, DateProcessed = 0, MsgNum = 0,
             Attribute = 0, Attribute2 = 0, TxtOffset = 0, TxtLen = 0, PasswordCrc = 0, Cost = 0;
    std::vector<Subfield> Subfields;
};

struct Base {
    std::string Signature;
    uint32_t DateCreated = 0, ModCounter = 0, ActiveMsgs = 0, PasswordCrc = 0, BaseMsgNum = 0,
             HighWater = 0;
};

inline Base ReadBase(const Bytes& jhr) {
    Base b;
    b.Signature.assign(jhr.begin(), jhr.begin() + 4);
    b.DateCreated = sqtest::Get32(jhr, 4);
    b.ModCounter = sqtest::Get32(jhr, 8);
    b.ActiveMsgs = sqtest::Get32(jhr, 12);
    b.PasswordCrc = sqtest::Get32(jhr, 16);
    b.BaseMsgNum = sqtest::Get32(jhr, 20);
    b.HighWater = sqtest::Get32(jhr, 24);
    return b;
}

inline Header ReadHeader(const Bytes& jhr, size_t at) {
    using sqtest::Get32;
    Header h;
    h.Signature.assign(jhr.begin() + long(at), jhr.begin() + long(at) + 4);
    h.Revision = sqtest::Get16(jhr, at + 4);
    const uint32_t* fields[] = {
        &h.SubfieldLen, &h.TimesRead,   &h.MsgIdCrc,     &h.ReplyCrc,      &h.ReplyTo, &h.Reply1st,
        &h.ReplyNext,   &h.DateWritten, &h.DateReceived, &h.DateProcessed, &h.MsgNum,  &h.Attribute,
        &h.Attribute2,  &h.TxtOffset,   &h.TxtLen,       &h.PasswordCrc,   &h.Cost};
    for (size_t i = 0; i < std::size(fields); ++i)
        *const_cast<uint32_t*>(fields[i]) = Get32(jhr, at + 8 + 4 * i);
    size_t p = at + 76;
    const size_t end = p + h.SubfieldLen;
    while (p + 8 <= end && end <= jhr.size()) {
        Subfield s;
        s.LoId = sqtest::Get16(jhr, p);
        s.HiId = sqtest::Get16(jhr, p + 2);
        const uint32_t len = Get32(jhr, p + 4);
        s.Data.assign(jhr.begin() + long(p) + 8, jhr.begin() + long(p) + 8 + len);
        h.Subfields.push_back(s);
        p += 8 + len;
    }
    return h;
}

/// Index slot `slot`: {UserCRC, HdrOffset}.
inline std::pair<uint32_t, uint32_t> ReadSlot(const Bytes& jdx, size_t slot) {
    return {sqtest::Get32(jdx, slot * 8), sqtest::Get32(jdx, slot * 8 + 4)};
}

} // namespace jamread
