// Helpers of the base tests for files that are not regular files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

/// A FIFO at `path` with a descriptor open for reading and writing, so that opening it from
/// the code under test never waits for a partner; removed with the test directory.
class Fifo {
public:
    explicit Fifo(const std::string& path) {
        if (::mkfifo(path.c_str(), 0644) == 0)
            Fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~Fifo() {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    bool Made() const { return Fd_ >= 0; }

private:
    int Fd_ = -1;
};
