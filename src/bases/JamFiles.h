// Internal to the JAM base: the helpers that its reading half (JamBase.cpp) and its writing
// half (JamWrite.cpp) share. Nothing outside src/bases includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bases/BaseFiles.h"
#include "model/FtnAddr.h"
#include "model/LittleEndian.h"

namespace jam_detail {

// Calls f(LoID, data, length) for every subfield in the `n` bytes at `p`, by their stated
// lengths. False when the walk met damage and stopped there: a length past the end, a HiID
// other than 0 (the next header's signature reads as one) or bytes too few for a head.
template <class F> bool ForEachSubfield(const uint8_t* p, size_t n, F&& f) {
    size_t pos = 0;
    while (n - pos >= 8) {
        const uint16_t id = Get16(p + pos);
        const uint16_t hi = Get16(p + pos + 2);
        const uint32_t len = Get32(p + pos + 4);
        if (hi != 0 || len > n - pos - 8)
            return false;
        f(id, p + pos + 8, static_cast<size_t>(len));
        pos += 8 + static_cast<size_t>(len);
    }
    return pos == n;
}

// A subfield's text: up to its first NUL (some writers end it with one), trailing CR and LF
// dropped.
std::string SubfieldValue(const uint8_t* d, size_t len);
// The same text in place.
std::string_view SubfieldText(const uint8_t* d, size_t len);

// An address subfield ("z:n/f[.p][@domain]"); `a` is left as it is when the text is none.
void ParseAddress(const uint8_t* d, size_t len, FtnAddr& a);

// The whole of a small file (the last-read records), at most what it holds.
std::vector<uint8_t> ReadAll(const base_files::BaseFile& file);

// The offset of the last-read record with UserCRC `crc` in `records`, npos when none.
size_t FindLastRead(const std::vector<uint8_t>& records, uint32_t crc);

} // namespace jam_detail
