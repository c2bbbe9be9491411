#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ConfigTestSupport.h"
#include "config/HomeLock.h"
#include "model/Errors.h"

namespace {

/// The lock another open file description of `path` would meet on byte 0: F_UNLCK when it
/// could take the write lock at once.
short LockSeenFromOutside(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    const int rc = ::fcntl(fd, F_OFD_GETLK, &lock);
    ::close(fd);
    return rc == 0 ? lock.l_type : -1;
}

} // namespace

using HomeLockTest = ConfigTest;

TEST_F(HomeLockTest, HoldsTheLockOfTheHomeForItsLifetime) {
    TempDir dir;
    SetRunelHome(dir.File("new/home"));
    const std::string lockFile = dir.File("new/home/runelit.lock");
    auto lock = std::make_unique<HomeLock>();
    EXPECT_TRUE(std::filesystem::is_regular_file(lockFile));
    EXPECT_EQ(LockSeenFromOutside(lockFile), F_WRLCK);
    lock.reset();
    EXPECT_EQ(LockSeenFromOutside(lockFile), F_UNLCK);
    // The file stays for the next holder, who gets the lock again.
    HomeLock again;
    EXPECT_EQ(LockSeenFromOutside(lockFile), F_WRLCK);
}

TEST_F(HomeLockTest, ALockFileThatCannotBeOpenedRaisesNamingIt) {
    TempDir dir;
    SetRunelHome(dir.Str());
    std::filesystem::create_directory(dir.File("runelit.lock"));
    try {
        HomeLock lock;
        FAIL() << "locked a directory";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("runelit.lock")), std::string::npos)
            << e.what();
    }
}
