#include "bases/SquishFiles.h"
#include "model/LittleEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "model/Errors.h"

namespace {

std::string SysError() {
    return std::strerror(errno);
}

} // namespace

namespace squish_detail {

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

BaseWarningHandler& WarningHandler() {
    static BaseWarningHandler handler;
    return handler;
}

// ---- files ------------------------------------------------------------------------------

SquishFile::SquishFile(const std::string& path, int flags) : Path_(path) {
    Fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (Fd_ < 0)
        throw EFOpenError("Cannot open file \"" + path + "\". " + SysError());
    struct stat st {};
    const bool regular = ::fstat(Fd_, &st) == 0 && S_ISREG(st.st_mode);
    const int status = regular ? ::fcntl(Fd_, F_GETFL) : -1;
    if (!regular || status < 0 || ::fcntl(Fd_, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const std::string why = regular ? SysError() : "Not a regular file.";
        ::close(Fd_);
        Fd_ = -1;
        throw EFOpenError("Cannot open file \"" + path + "\". " + why);
    }
}

SquishFile::~SquishFile() {
    if (Fd_ >= 0)
        ::close(Fd_);
}

uint64_t SquishFile::Size() const {
    struct stat st {};
    if (::fstat(Fd_, &st) != 0)
        throw EReadError(Path_ + ": " + SysError());
    return static_cast<uint64_t>(st.st_size);
}

size_t SquishFile::ReadAt(void* dest, size_t n, uint64_t offset) const {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(Fd_, static_cast<char*>(dest) + done, n - done,
                                  static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(Path_ + ": read error at " + Hex(offset) + ": " + SysError());
        }
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void SquishFile::ReadExact(void* dest, size_t n, uint64_t offset, const char* what) const {
    if (ReadAt(dest, n, offset) != n)
        throw EReadError(Path_ + ": " + what + " at " + Hex(offset) + " runs past end of file");
}

void SquishFile::WriteAt(const void* src, size_t n, uint64_t offset) const {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(Fd_, static_cast<const char*>(src) + done, n - done,
                                   static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw EWriteError(Path_ + ": write error at " + Hex(offset) + ": " + SysError());
        }
        done += static_cast<size_t>(r);
    }
}

void SquishFile::Truncate(uint64_t size) const {
    if (::ftruncate(Fd_, static_cast<off_t>(size)) != 0)
        throw EWriteError(Path_ + ": " + SysError());
}

void SquishFile::LockForUpdate(int waitMs) const {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::fcntl(Fd_, F_OFD_SETLK, &fl) == 0)
            return;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            throw EFOpenError(Path_ + ": cannot lock the file: " + SysError());
        if (std::chrono::steady_clock::now() >= deadline)
            throw EFOpenError("The file \"" + Path_ +
                              "\" is in use by another program; nothing was written. "
                              "Try again later.");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool SameStoredHeader(const SquishXmsg& x, const uint8_t* h) {
    for (size_t i = 0; i < 4; ++i)
        if (Get16(h + 148 + 2 * i) != x.Orig[i] || Get16(h + 156 + 2 * i) != x.Dest[i])
            return false;
    return Get32(h + 164) == x.DateWritten && Get32(h + 168) == x.DateArrived &&
           Get32(h + kSqXmsgUmsgid) == x.Umsgid &&
           std::memcmp(h + 218, x.DateText.data(), x.DateText.size()) == 0;
}

} // namespace squish_detail
