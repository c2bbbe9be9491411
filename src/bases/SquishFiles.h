// Internal to the Squish base: the helpers that its reading half (SquishBase.cpp) and its
// writing half (SquishWrite.cpp) share. Nothing outside src/bases includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bases/BaseFiles.h"
#include "bases/SquishBase.h"

namespace squish_detail {

using base_files::Hex;
using base_files::WarningHandler;
using SquishFile = base_files::BaseFile;

inline bool IsMessageType(uint16_t type) {
    return type == kSqFrameMessage || type == kSqFrameCompressed;
}

// Whether the stored message header `h` is the one `x` was read from. Tossers reuse freed
// frames, so a frame offset alone does not name a message; these fields are set when a
// message is written and never changed in place (attributes and reply links are).
bool SameStoredHeader(const SquishXmsg& x, const uint8_t* h);

// One bit per 28 bytes of the file: frames that do not overlap never share a bit, so the
// set finds a chain that runs back into itself at a cost of a bit per 28 bytes.
class SquishFrameSet {
public:
    explicit SquishFrameSet(uint64_t fileSize) : Bits_(fileSize / kSqFrameHeaderSize + 1) {}
    bool Contains(uint32_t offset) const { return Bits_[offset / kSqFrameHeaderSize]; }
    void Insert(uint32_t offset) { Bits_[offset / kSqFrameHeaderSize] = true; }

private:
    std::vector<bool> Bits_;
};

} // namespace squish_detail
