// Internal to the base formats that keep their messages in files of records (Squish, JAM):
// exact positioned file access, the tossers' lock, windowed reading and in-memory streams.
// Nothing outside src/bases includes this header.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bases/BaseWarning.h"
#include "model/Stream.h"

namespace base_files {

std::string Hex(uint64_t v);

BaseWarningHandler& WarningHandler();

// A POSIX descriptor with exact positioned reads and writes that raise the core's errors.
// Only a regular file is opened: a FIFO named as a base file would make a read wait for a
// writer for ever, so the open itself does not wait, and anything else is refused.
class BaseFile {
public:
    BaseFile(const std::string& path, int flags);
    ~BaseFile();
    BaseFile(const BaseFile&) = delete;
    BaseFile& operator=(const BaseFile&) = delete;

    int Fd() const { return Fd_; }
    const std::string& Path() const { return Path_; }

    uint64_t Size() const;
    // Up to `n` bytes at `offset`; fewer only at the end of the file.
    size_t ReadAt(void* dest, size_t n, uint64_t offset) const;
    void ReadExact(void* dest, size_t n, uint64_t offset, const char* what) const;
    void WriteAt(const void* src, size_t n, uint64_t offset) const;
    void Truncate(uint64_t size) const;

    // The tossers' lock: an exclusive lock on byte 0 of the file. An open-file-description
    // lock conflicts with their classic fcntl locks and, unlike a classic one, survives the
    // closing of other descriptors of the same file in this process. Waits up to `waitMs`,
    // then raises EFOpenError saying that another program uses the file.
    void LockForUpdate(int waitMs) const;

private:
    int Fd_ = -1;
    std::string Path_;
};

// Creates `path` (it must not exist) and writes `size` bytes of `data` to it; raises
// EFCreateError and leaves nothing behind when that fails.
void WriteNewFile(const std::string& path, const uint8_t* data, size_t size);

// Serves small reads at any offset from one large window of the file, so that walking the
// records of a base costs one read per window instead of several system calls per message.
class WindowReader {
public:
    // A window of `window` bytes (at most the file's size).
    WindowReader(const BaseFile& file, uint64_t fileSize, uint64_t window = kWindow);

    // `n` bytes at `offset`, or null when they do not lie inside the file. A request larger
    // than the window grows it, up to what the file holds.
    const uint8_t* At(uint64_t offset, size_t n);
    uint64_t Size() const { return FileSize_; }

    static constexpr uint64_t kWindow = 256u << 10;
    // The window of each thread of a listing: the runs of one thread lie close together,
    // and a small buffer costs the threads less to make.
    static constexpr uint64_t kThreadWindow = 64u << 10;

private:
    const BaseFile& File_;
    uint64_t FileSize_;
    std::vector<uint8_t> Buf_;
    uint64_t Start_ = 0;
    size_t Count_ = 0;
};

// The calling thread's window over `file` (of `fileSize` bytes) for the listing
// `generation`: made on the thread's first use, replaced when another generation is asked for,
// so that several threads read one base at once, each through a window of its own. The file
// must outlive every use of that generation.
WindowReader& ThreadWindow(const BaseFile& file, uint64_t fileSize, uint64_t generation);
// The calling thread's window of the listing `generation` when it has one, else null.
WindowReader* ThreadWindowOf(uint64_t generation);
// A generation no listing has had yet (never 0).
uint64_t NewListingGeneration();

// The file a base read for listing makes its message objects from, kept open after the walk,
// and the windows of the threads that make them. Thread-safe.
class ListingSource {
public:
    // Keeps `file` (of `size` bytes) for a new generation of windows.
    void Keep(std::unique_ptr<BaseFile> file, uint64_t size);
    // Lets the file go; the next window opens it again.
    void Reset();
    // The calling thread's window over the file kept last.
    WindowReader& Window();

private:
    std::mutex Mutex_;
    std::string Path_;
    std::unique_ptr<BaseFile> File_;
    uint64_t Size_ = 0;
    std::atomic<uint64_t> Generation_{0}; // 0 while no file is kept
};

// The position of `msg` in a base's list of objects (null entries: objects not made yet), -1
// when it is not there.
template <class T> int PositionIn(const std::vector<std::unique_ptr<T>>& list, const void* msg) {
    if (msg == nullptr)
        return -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == msg)
            return static_cast<int>(i);
    return -1;
}

// A listing makes and lets go one message object after another on each of its threads: the
// storage of the last object let go stays with the thread and is reused for the next one, so
// that a listing of a large area allocates a handful of objects in all and its threads never
// meet in the allocator. T is the exact type of the objects (no subclass).
template <class T> class ListingSpare {
public:
    // Destroys `obj` (made by new or by Make) and keeps its storage.
    static void Keep(T* obj) {
        if (obj == nullptr)
            return;
        obj->~T();
        Slot& s = ThisThread();
        if (s.Storage != nullptr)
            Free(s.Storage);
        s.Storage = obj;
    }
    // A new T in the kept storage, or a new one.
    template <class... Args> static std::unique_ptr<T> Make(Args&&... args) {
        Slot& s = ThisThread();
        if (s.Storage == nullptr)
            return std::make_unique<T>(std::forward<Args>(args)...);
        void* p = s.Storage;
        s.Storage = nullptr;
        try {
            return std::unique_ptr<T>(::new (p) T(std::forward<Args>(args)...));
        } catch (...) {
            Free(p);
            throw;
        }
    }

private:
    struct Slot {
        void* Storage = nullptr;
        ~Slot() {
            if (Storage != nullptr)
                Free(Storage);
        }
    };
    static Slot& ThisThread() {
        thread_local Slot slot;
        return slot;
    }
    // Gives the storage back as `delete` of a T would.
    static void Free(void* p) {
        if constexpr (requires { T::operator delete(p, sizeof(T)); })
            T::operator delete(p, sizeof(T));
        else
            ::operator delete(p, sizeof(T));
    }
};

// Calls `run(first, last)` for consecutive runs of `runSize` of `count` items on several
// threads and returns when every run is done; a count of one run or less, or a machine of one
// core, runs on the calling thread. The first exception from a run passes on (the runs not
// begun yet are dropped).
void ForEachRun(size_t count, size_t runSize, const std::function<void(size_t, size_t)>& run);

// Objects of one size carved from blocks of 2 MiB aligned on their size (so that an object
// finds its block from its address): a base of 100,000 messages is listed without heap
// bookkeeping per message, and freed without the heap's merging of neighbours. A freed slot
// is reused; a block goes back to the system with its last object (one empty block is kept
// for the next allocation). Thread-safe.
class SlabPool {
public:
    explicit SlabPool(size_t objectSize);
    // Gives back the kept empty block; every object must have been freed before.
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // Raises std::bad_alloc when the system gives no block.
    void* Allocate();
    // Up to `n` slots at once, appended to `out` (under one lock: threads that make objects by
    // the thousand take them in batches); raises as Allocate.
    void AllocateMany(size_t n, std::vector<void*>& out);
    // `p` must come from Allocate of this pool.
    void Free(void* p) noexcept;
    // The bytes of the blocks the pool holds now.
    size_t MappedBytes();

    static constexpr size_t kBlockSize = size_t(2) << 20;

private:
    struct Block;
    void Unlink(Block* b) noexcept;
    void* AllocateLocked();
    std::mutex Mutex_;
    size_t Size_;
    size_t Capacity_;          // slots of a block
    Block* Partial_ = nullptr; // blocks with a free slot
    Block* Spare_ = nullptr;   // an empty block kept back
    size_t Blocks_ = 0;
};

// A read-only stream over bytes owned by someone else.
class SpanStream : public Stream {
public:
    SpanStream(const uint8_t* p, size_t n) : P_(p), N_(n) {}
    size_t Read(void* dest, size_t count) override;
    size_t Write(const void*, size_t) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(N_); }

private:
    const uint8_t* P_;
    size_t N_;
    size_t Pos_ = 0;
};

// A read-only stream over a base file, positioned reads only.
class FileReadStream : public Stream {
public:
    explicit FileReadStream(const std::string& path);
    size_t Read(void* dest, size_t count) override;
    size_t Write(const void*, size_t) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(File.Size()); }

    BaseFile File;
    uint64_t Pos = 0;
};

} // namespace base_files
