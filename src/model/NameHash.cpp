/*
 * Hashes a name in one pass over its bytes: "Ab" gives 0x61 * 16 + 0x62 = 0x672.
 */
#include "model/NameHash.h"

#include "model/TextUtils.h"

uint32_t SquishHash(std::string_view oemName) {
    uint32_t h = 0;
    for (char c : oemName) {
        h = (h << 4) + static_cast<unsigned char>(LowerAscii(c));
        const uint32_t top = h & 0xF0000000u;
        if (top != 0)
            h |= top >> 24;
    }
    return h & 0x7FFFFFFFu;
}
