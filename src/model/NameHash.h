// The 31-bit name hash of the Squish index, also the name hash of the node index and of the
// composer's recipient look-up. Taken over OEM text.
#pragma once

#include <cstdint>
#include <string_view>

/// h = h * 16 + lower(c) for each byte (A to Z lower-cased only); top nibble folded in by OR;
/// the result masked to 31 bits.
uint32_t SquishHash(std::string_view oemName);
