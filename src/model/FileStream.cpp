/*
 * Moves bytes between memory and a POSIX descriptor, directly in FileStream and through one
 * movable window of the file in BufferedStream, while StringStream offers the same calls on a
 * string. FileStream's Read and Write use the descriptor's own position, and BufferedStream
 * reaches the file's bytes only through ReadAt and WriteAt with explicit offsets. Its window
 * starts at file offset BufStart, holds BufCount valid bytes and has the cursor BufPos, which Seek
 * may leave outside it. The next Read or Write notices that and moves the window, flushing changed
 * bytes first. File failures are raised as exceptions that name the path.
 */
#include "model/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string ErrorText(const std::string& what, const std::string& path, int err) {
    return what + " \"" + path + "\": " + std::strerror(err);
}

} // namespace

FileStream::FileStream(const std::string& path, FileMode mode, FileKind kind) : path_(path) {
    // Close-on-exec keeps the descriptor from leaking into programs started while the file is
    // open.
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case fmCreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    case fmOpenRead:
        flags |= O_RDONLY;
        break;
    case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
    }
    // Opening a FIFO for reading waits for a writer: the kind is checked on a descriptor
    // opened without waiting, which a regular file does not notice.
    if (kind == FileKind::Regular)
        flags |= O_NONBLOCK;
    do {
        // The 0666 counts only when the file is created, and the process umask narrows it.
        fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        // Saved at once, because building the message may overwrite errno.
        int err = errno;
        if (mode == fmCreateNew && err == EEXIST)
            throw EFileExists(ErrorText("Cannot create file", path, err));
        if (mode == fmCreate || mode == fmCreateNew)
            throw EFCreateError(ErrorText("Cannot create file", path, err));
        throw EFOpenError(ErrorText("Cannot open file", path, err));
    }
    if (kind == FileKind::Regular) {
        struct stat st {};
        // A failed fstat counts as "not regular" too, so an object that cannot be identified is
        // refused.
        const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        const int status = regular ? ::fcntl(fd_, F_GETFL) : -1;
        // O_NONBLOCK was needed only for the open; clearing it gives later reads and writes the
        // ordinary blocking mode.
        if (!regular || status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0) {
            const int err = errno;
            ::close(fd_);
            // The destructor does not run when a constructor throws, so the descriptor has to be
            // closed here by hand. The reason is read from errno before close, which may change
            // it.
            fd_ = -1;
            if (!regular)
                throw ENotRegularFile("Cannot open file \"" + path + "\": not a regular file");
            throw EFOpenError(ErrorText("Cannot open file", path, err));
        }
    }
}

FileStream::~FileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

size_t FileStream::Read(void* dest, size_t count) {
    auto* out = static_cast<char*>(dest);
    size_t done = 0;
    while (done < count) {
        // One call may deliver less than was asked, so the loop goes on behind the bytes already
        // received; only a result of 0 means the end of the file.
        ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(ErrorText("Read error in", path_, errno));
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t FileStream::Write(const void* src, size_t count) {
    const auto* in = static_cast<const char*>(src);
    size_t done = 0;
    while (done < count) {
        // The system may take only part of the data: of 10000 bytes with 4096 accepted, the next
        // call offers the remaining 5904. Parts written before an error stay in the file.
        ssize_t n = ::write(fd_, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EWriteError(ErrorText("Write error in", path_, errno));
        }
        done += static_cast<size_t>(n);
    }
    return count;
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    int whence = origin == SeekOrigin::Beginning ? SEEK_SET
                 : origin == SeekOrigin::Current ? SEEK_CUR
                                                 : SEEK_END;
    off_t p = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (p < 0)
        throw EFileError(ErrorText("Seek error in", path_, errno));
    return p;
}

int64_t FileStream::Size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw EFileError(ErrorText("Cannot get the size of", path_, errno));
    return st.st_size;
}

size_t FileStream::ReadAt(int64_t offset, void* dest, size_t count) {
    auto* out = static_cast<char*>(dest);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(ErrorText("Read error in", path_, errno));
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void FileStream::WriteAt(int64_t offset, const void* src, size_t count) {
    const auto* in = static_cast<const char*>(src);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EWriteError(ErrorText("Write error in", path_, errno));
        }
        done += static_cast<size_t>(n);
    }
}

// Works on the file alone. A BufferedStream must be flushed before this, since bytes still in its
// buffer would otherwise be written back later at their old offset.
void FileStream::Truncate(int64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw EWriteError(ErrorText("Cannot change the size of", path_, errno));
}

// Covers only what has reached the descriptor; a BufferedStream needs Flush first, as its buffered
// bytes are unknown here.
void FileStream::Sync() {
    int r;
    do {
        r = ::fsync(fd_);
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        throw EWriteError(ErrorText("Write error in", path_, errno));
}

BufferedStream::BufferedStream(const std::string& path, uint32_t bufSize, FileMode mode,
                               FileKind kind)
    : FileStream(path, mode, kind), BufSize(std::max<uint32_t>(bufSize, 1)) {}

uint8_t* BufferedStream::Buf() {
    if (!Buffer)
        Buffer.reset(new uint8_t[BufSize]);
    return Buffer.get();
}

void BufferedStream::LimitBufSize(uint32_t size) {
    // Once the buffer is allocated its capacity must not change, because BufSize bounds each copy
    // into it. The constructor keeps BufSize at 1 or more, so the clamp range is valid and a size
    // of 0 becomes 1.
    if (!Buffer)
        BufSize = std::clamp<uint32_t>(size, 1, BufSize);
}

BufferedStream::~BufferedStream() {
    try {
        // Must happen in this destructor: the base destructor, which runs next, closes the
        // descriptor.
        Flush();
    } catch (const Exception&) {
        // Nothing can be reported from here; writers that care call Flush themselves.
    }
}

void BufferedStream::Flush() {
    if (!Dirty)
        return;
    // Dirty is cleared only after the write succeeds, so after an exception the bytes still count
    // as unwritten.
    WriteAt(BufStart, Buf(), BufCount);
    Dirty = false;
}

void BufferedStream::Refill() {
    // Comes before BufStart changes, since Flush writes the old bytes at the old offset.
    Flush();
    // Moves the window to the logical position without changing it: BufStart 4096 with BufPos
    // -3996 becomes BufStart 100 with BufPos 0.
    BufStart += BufPos;
    BufPos = 0;
    BufCount = static_cast<uint32_t>(ReadAt(BufStart, Buf(), BufSize));
    AtEof = BufCount == 0;
}

size_t BufferedStream::Read(void* dest, size_t count) {
    auto* out = static_cast<uint8_t*>(dest);
    size_t delivered = 0;
    while (count > 0) {
        // True after the window is used up and after a seek outside it, to either side.
        if (BufPos < 0 || BufPos >= static_cast<int64_t>(BufCount)) {
            Refill();
            if (AtEof)
                break;
        }
        size_t avail = BufCount - static_cast<size_t>(BufPos);
        size_t n = std::min(avail, count);
        std::memcpy(out, Buf() + BufPos, n);
        BufPos += static_cast<int64_t>(n);
        out += n;
        delivered += n;
        count -= n;
    }
    return delivered;
}

size_t BufferedStream::Write(const void* src, size_t count) {
    const auto* in = static_cast<const uint8_t*>(src);
    const size_t total = count;
    Dirty = true;
    while (count > 0) {
        size_t space;
        // Tested against the capacity, not BufCount, so appending fills the free rest of the
        // buffer before anything is written to the file.
        if (BufPos < 0 || BufPos >= static_cast<int64_t>(BufSize)) {
            Flush();
            BufStart += BufPos;
            BufCount = 0;
            BufPos = 0;
            space = BufSize;
            // The emptied buffer still counts as holding the bytes about to be copied.
            Dirty = true;
        } else {
            space = BufSize - static_cast<size_t>(BufPos);
        }
        size_t n = std::min(space, count);
        std::memcpy(Buf() + BufPos, in, n);
        BufPos += static_cast<int64_t>(n);
        if (BufCount < BufPos)
            BufCount = static_cast<uint32_t>(BufPos);
        in += n;
        count -= n;
    }
    return total;
}

int64_t BufferedStream::Seek(int64_t offset, SeekOrigin origin) {
    // The buffer reads and writes at explicit offsets, so the descriptor's own position
    // never matters and a seek costs no system call (except from the end: the size).
    int64_t p = origin == SeekOrigin::Beginning ? offset
                : origin == SeekOrigin::Current ? BufStart + BufPos + offset
                                                : Size() + offset;
    // Rejected before BufPos is touched, so the position stays as it was. No system call has
    // failed here, hence the fixed EINVAL.
    if (p < 0)
        throw EFileError(ErrorText("Seek error in", FileName(), EINVAL));
    BufPos = p - BufStart;
    return p;
}

std::string BufferedStream::ReadLn() {
    std::string line;
    // Characters are gathered in pieces of 255 and appended together; a longer line simply takes
    // more rounds, and a CR right after a full piece ends the line in the next round.
    char chunk[255];
    for (;;) {
        size_t n = 0;
        bool endedAtCr = false;
        bool endOfFile = false;
        while (n < sizeof chunk) {
            uint8_t c;
            if (Read(&c, 1) == 0) {
                endOfFile = true;
                break;
            }
            if (c == '\r') {
                endedAtCr = true;
                break;
            }
            chunk[n++] = static_cast<char>(c);
        }
        line.append(chunk, n);
        if (endedAtCr) {
            uint8_t c;
            // Gives back the byte after a lone CR. BufPos is at least 1 after a successful read,
            // even one that refilled the buffer, so the step back stays inside it.
            if (Read(&c, 1) == 1 && c != '\n')
                BufPos -= 1;
            return line;
        }
        if (endOfFile)
            return line;
    }
}

size_t StringStream::Read(void* dest, size_t count) {
    const size_t n = Pos_ < Data.size() ? std::min(count, Data.size() - Pos_) : 0;
    std::memcpy(dest, Data.data() + Pos_, n);
    Pos_ += n;
    return n;
}

size_t StringStream::Write(const void* src, size_t count) {
    // A position past the end leaves a gap that resize fills with zero bytes: 3 bytes of data,
    // position 5 and a write of 2 give 7 bytes, of which the fourth and fifth are zero.
    if (Data.size() < Pos_ + count)
        Data.resize(Pos_ + count);
    std::memcpy(Data.data() + Pos_, src, count);
    Pos_ += count;
    return count;
}

int64_t StringStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t base = origin == SeekOrigin::Beginning ? 0
                         : origin == SeekOrigin::Current ? static_cast<int64_t>(Pos_)
                                                         : static_cast<int64_t>(Data.size());
    if (base + offset < 0)
        throw EFileError("Stream seek before the start");
    Pos_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(Pos_);
}
