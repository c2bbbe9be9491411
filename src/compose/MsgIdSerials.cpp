#include "compose/MsgIdSerials.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "config/Home.h"
#include "model/Errors.h"
#include "model/FtnDates.h"

const char* const kMsgIdSerialFile = "msgid.ser";

namespace {

/// "xxxxxxxx" and a line end: the whole content of the state file.
constexpr size_t kStateSize = 9;

/// An open state file, locked exclusively for the object's lifetime.
class LockedFile {
public:
    explicit LockedFile(const std::string& path) {
        Fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (Fd_ < 0)
            return;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0; // the whole file
        int rc;
        do {
            rc = ::fcntl(Fd_, F_OFD_SETLKW, &lock);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(Fd_);
            Fd_ = -1;
        }
    }
    ~LockedFile() {
        if (Fd_ >= 0)
            ::close(Fd_); // closing the description releases its lock
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool Locked() const { return Fd_ >= 0; }

    /// The recorded serial; false when the file is empty or holds no serial. A read error
    /// counts as no serial: the time-based value and the process's own record still apply.
    bool Read(uint32_t& value) const {
        char buf[32];
        ssize_t n;
        do {
            n = ::pread(Fd_, buf, sizeof buf, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        uint32_t v = 0;
        ssize_t i = 0;
        for (; i < n && i < 8; ++i) {
            const char c = buf[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            v = (v << 4) | uint32_t(digit);
        }
        if (i == 0)
            return false;
        value = v;
        return true;
    }

    /// Rewrites the file in place with `value`. In place, not by renaming a new file over it:
    /// the lock belongs to this file, and a process waiting for it must find the new value in
    /// the file it locked.
    bool Write(uint32_t value) const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x\n", unsigned(value));
        ssize_t n;
        do {
            n = ::pwrite(Fd_, buf, kStateSize, 0);
        } while (n < 0 && errno == EINTR);
        return n == ssize_t(kStateSize) && ::ftruncate(Fd_, off_t(kStateSize)) == 0;
    }

private:
    int Fd_ = -1;
};

} // namespace

MsgIdSerials::MsgIdSerials(std::string path) : Path_(std::move(path)) {}

void MsgIdSerials::SetPath(std::string path) {
    std::lock_guard<std::mutex> guard(Mutex_);
    Path_ = std::move(path);
}

uint32_t MsgIdSerials::Next(uint32_t timeBased) {
    // The mutex orders the threads of this object; the file lock orders everything else,
    // other processes included.
    std::lock_guard<std::mutex> guard(Mutex_);
    std::optional<LockedFile> file;
    if (!Path_.empty()) {
        file.emplace(Path_);
        if (!file->Locked())
            file.reset();
    }
    bool haveLast = HaveLast_;
    uint32_t last = Last_;
    uint32_t recorded = 0;
    if (file && file->Read(recorded) && (!haveLast || recorded > last)) {
        last = recorded;
        haveLast = true;
    }
    uint32_t serial = timeBased;
    if (haveLast && last != UINT32_MAX && last + 1 > serial)
        serial = last + 1;
    // A failed write loses only the file's share: this object's record still holds it.
    if (file)
        file->Write(serial);
    HaveLast_ = true;
    Last_ = serial;
    return serial;
}

uint32_t NextMsgIdSerial(DateTime written) {
    // One object for the whole run, whichever home is current: its own record keeps the
    // serials unique within the run even where no state file can be kept.
    static MsgIdSerials serials{std::string()};
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    std::string path;
    try {
        EnsureRunelHome();
        path = HomeFile(kMsgIdSerialFile);
    } catch (const std::exception&) {
        path.clear();
    }
    serials.SetPath(path);
    return serials.Next(DateTimeToUnix(written));
}
