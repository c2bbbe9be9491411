/*
 * Compares the addresses, dates, UMSGID and date text of a stored header with values decoded
 * earlier; one difference means no match.
 */
#include "bases/SquishFiles.h"
#include "model/LittleEndian.h"

#include <cstring>

namespace squish_detail {

bool SameStoredHeader(const SquishXmsg& x, const uint8_t* h) {
    // Each address is four 16-bit words, so i = 3 reads offsets 154 and 162.
    for (size_t i = 0; i < 4; ++i)
        if (Get16(h + 148 + 2 * i) != x.Orig[i] || Get16(h + 156 + 2 * i) != x.Dest[i])
            return false;
    return Get32(h + 164) == x.DateWritten && Get32(h + 168) == x.DateArrived &&
           Get32(h + kSqXmsgUmsgid) == x.Umsgid &&
           std::memcmp(h + 218, x.DateText.data(), x.DateText.size()) == 0;
}

} // namespace squish_detail
