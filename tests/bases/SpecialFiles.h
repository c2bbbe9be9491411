// Helpers of the base tests for files that are not regular files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

/// A FIFO at `path` with a descriptor open for reading and writing, so that opening it from
/// the code under test never waits for a partner; removed with the test directory.
class TFifo {
public:
    explicit TFifo(const std::string& path) {
        if (::mkfifo(path.c_str(), 0644) == 0)
            Fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~TFifo() {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;
    bool Made() const { return Fd_ >= 0; }

private:
    int Fd_ = -1;
};
