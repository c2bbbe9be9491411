// The change lock of the Runel home. Every program that reads the configuration in order to
// change it (the tool's commands, the window program's save at exit) holds it from the read to
// the end of the write, so that two changes made at the same time never lose one another.
#pragma once

#include <string>

/// An exclusive open-file-description lock on "runelit.lock" in the Runel home, held for the
/// object's lifetime. Not copyable.
class HomeLock {
public:
    /// Creates the home when missing and waits until the lock is free. Raises EFCreateError
    /// naming the lock file when it cannot be created or locked.
    HomeLock();
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

private:
    int Fd_ = -1;
};
