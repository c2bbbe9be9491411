// The abstract seekable byte stream that message objects read from and write to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class SeekOrigin { Beginning, Current, End };

class Stream {
public:
    virtual ~Stream() = default;
    /// Delivers up to `count` bytes; fewer only at the end of the data.
    virtual size_t Read(void* dest, size_t count) = 0;
    /// Takes all `count` bytes or raises EWriteError.
    virtual size_t Write(const void* src, size_t count) = 0;
    /// Moves the position; returns the new position from the beginning.
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    /// The size of the data.
    virtual int64_t Size() = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    /// Reads exactly `count` bytes or raises EReadError.
    void ReadBuffer(void* dest, size_t count);
    /// Writes exactly `count` bytes or raises EWriteError.
    void WriteBuffer(const void* src, size_t count);
    void WriteString(const std::string& s) { WriteBuffer(s.data(), s.size()); }
};
