// Internal to the Squish base: the helpers that its reading half (SquishBase.cpp) and its
// writing half (SquishWrite.cpp) share. Nothing outside src/bases includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bases/SquishBase.h"

namespace squish_detail {

std::string Hex(uint64_t v);

BaseWarningHandler& WarningHandler();

// ---- files ------------------------------------------------------------------------------

// A POSIX descriptor with exact positioned reads and writes that raise the core's errors.
// Only a regular file is opened: a FIFO named as a base file would make a read wait for a
// writer for ever, so the open itself does not wait, and anything else is refused.
class SquishFile {
public:
    SquishFile(const std::string& path, int flags);
    ~SquishFile();
    SquishFile(const SquishFile&) = delete;
    SquishFile& operator=(const SquishFile&) = delete;

    int Fd() const { return Fd_; }
    const std::string& Path() const { return Path_; }

    uint64_t Size() const;
    // Up to `n` bytes at `offset`; fewer only at the end of the file.
    size_t ReadAt(void* dest, size_t n, uint64_t offset) const;
    void ReadExact(void* dest, size_t n, uint64_t offset, const char* what) const;
    void WriteAt(const void* src, size_t n, uint64_t offset) const;
    void Truncate(uint64_t size) const;

    // The tossers' lock: an exclusive lock on byte 0 of the data file. An open-file-
    // description lock conflicts with their classic fcntl locks and, unlike a classic one,
    // survives the closing of other descriptors of the same file in this process.
    void LockForUpdate(int waitMs) const;

private:
    int Fd_ = -1;
    std::string Path_;
};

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
