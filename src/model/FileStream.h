// File streams of the core: an unbuffered stream over a POSIX descriptor and a buffered one
// with a line reader, used where files are read or written in many small pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "model/Errors.h"
#include "model/Stream.h"

/// Raised by FileStream with fmCreateNew when the file already exists.
class EFileExists : public EFCreateError {
public:
    using EFCreateError::EFCreateError;
};

/// Raised by FileStream opened for FileKind::Regular when the name belongs to something else
/// (a FIFO, a device, a socket, a directory).
class ENotRegularFile : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

/// Open modes of FileStream.
enum FileMode {
    fmCreate,        ///< create, or truncate an existing file; read and write
    fmCreateNew,     ///< create a file that must not exist yet (O_EXCL); read and write
    fmOpenRead,      ///< open an existing file for reading
    fmOpenReadWrite, ///< open an existing file for reading and writing
};

/// What FileStream accepts under the name it opens.
enum class FileKind {
    Any,     ///< whatever the name belongs to (a device such as /dev/stdout included)
    Regular, ///< only a regular file; the open itself never waits (a FIFO cannot stall it)
};

/// A seekable stream over one POSIX file descriptor, owned and closed by the stream.
class FileStream : public Stream {
public:
    /// Opens or creates `path`. Raises EFOpenError (fmOpenRead, fmOpenReadWrite) or
    /// EFCreateError (fmCreate, fmCreateNew) naming the file and the system's reason;
    /// fmCreateNew on an existing file raises EFileExists (an EFCreateError). With
    /// FileKind::Regular anything but a regular file raises ENotRegularFile (an
    /// EFOpenError) before a byte is read or written.
    FileStream(const std::string& path, FileMode mode, FileKind kind = FileKind::Any);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    /// Unbuffered read; fewer bytes only at the end of the file. Raises EReadError on an
    /// I/O error.
    size_t Read(void* dest, size_t count) override;
    /// Unbuffered write of all `count` bytes; raises EWriteError otherwise.
    size_t Write(const void* src, size_t count) override;
    /// Positions the descriptor; raises EFileError for a negative or impossible position.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    /// The file's length on disk.
    int64_t Size() override;
    /// Reads up to `count` bytes at `offset` without moving the position; fewer only at the
    /// end of the file. Raises EReadError on an I/O error.
    size_t ReadAt(int64_t offset, void* dest, size_t count);
    /// Writes all `count` bytes at `offset` without moving the position, or raises
    /// EWriteError.
    void WriteAt(int64_t offset, const void* src, size_t count);
    /// Cuts or extends the file to `size` bytes (the position is not moved).
    void Truncate(int64_t size);
    /// Waits until the written bytes are on the disk (fsync); raises EWriteError otherwise.
    void Sync();

    /// The descriptor, for locks; stays owned by the stream.
    int Handle() const { return fd_; }
    const std::string& FileName() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

/// A file stream with one buffer: reads and writes of small pieces are served from memory,
/// and the buffer is written back on Flush, before it moves, and on destruction.
/// The logical position is always BufStart + BufPos.
class BufferedStream : public FileStream {
public:
    /// Opens `path` as FileStream does, with a buffer of `bufSize` bytes (at least 1),
    /// allocated on first use.
    BufferedStream(const std::string& path, uint32_t bufSize, FileMode mode,
                   FileKind kind = FileKind::Any);
    /// Flushes (errors swallowed: a destructor must not throw; call Flush first to see
    /// them), then closes the file.
    ~BufferedStream() override;

    /// Delivers up to `count` bytes; fewer only at the end of the file (then AtEof is set).
    size_t Read(void* dest, size_t count) override;
    /// Takes all `count` bytes into the buffer; the file is written when the buffer moves.
    size_t Write(const void* src, size_t count) override;
    /// Moves the logical position without reading or flushing; End and Size() use the
    /// length on disk, which excludes bytes still waiting in the buffer.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    /// Writes the buffered bytes if Dirty.
    void Flush();
    /// Lowers the buffer capacity to `size` (at least 1) before the first read or write, so
    /// that a small file does not get a large buffer; later calls change nothing.
    void LimitBufSize(uint32_t size);
    /// Next line without its CR or CR LF; a lone LF belongs to the line. At the end of the
    /// file returns what was read (possibly nothing) with AtEof set.
    std::string ReadLn();

    /// True once a refill found no more bytes; only the next refill clears it again.
    bool AtEof = false;

protected:
    void Refill();
    uint8_t* Buf();

    std::unique_ptr<uint8_t[]> Buffer;
    uint32_t BufSize;
    // 64-bit so that a seek far from the buffer cannot overflow the cursor.
    int64_t BufStart = 0;
    int64_t BufPos = 0;
    uint32_t BufCount = 0;
    bool Dirty = false;
};

/// A growing byte string as a stream: a message is serialized into one before any file is
/// touched.
class StringStream : public Stream {
public:
    explicit StringStream(std::string data = std::string()) : Data(std::move(data)) {}

    std::string Data;

    size_t Read(void* dest, size_t count) override;
    /// Takes all `count` bytes at the position, growing Data as needed.
    size_t Write(const void* src, size_t count) override;
    /// Raises EFileError for a position before the start.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(Data.size()); }

private:
    size_t Pos_ = 0;
};
