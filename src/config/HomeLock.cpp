/*
 * Serialises configuration changes between processes through a one-byte write lock on a file in
 * the home, taken in the constructor and dropped when the destructor closes the descriptor.
 */
#include "config/HomeLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/Home.h"
#include "model/Errors.h"

HomeLock::HomeLock() {
    EnsureRunelHome();
    const std::string path = HomeFile("runelit.lock");
    Fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Fd_ < 0)
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    // Zeroed because open-file-description locks require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(Fd_, F_OFD_SETLKW, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(Fd_);
        Fd_ = -1;
        throw EFCreateError("Cannot lock file \"" + path + "\". " + std::strerror(err));
    }
}

HomeLock::~HomeLock() {
    if (Fd_ >= 0)
        ::close(Fd_); // closing the description releases its lock
}
