/*
 * Opens base files as POSIX descriptors and reads or writes them by offset, turning system errors
 * into exceptions that name the file. On top of that, a window reader buffers a stretch of the
 * file, and each thread finds its own window by a generation number, which ListingSource renews
 * when it keeps or reopens a file. ForEachRun spreads numbered runs of work over threads that draw
 * from one shared counter. SlabPool carves equal slots out of aligned blocks and moves each block
 * between a list of partly used ones, an unlisted full state and one spare. Two read-only streams
 * close the set.
 */
#include "bases/BaseFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "model/Errors.h"

namespace {

// Takes errno as it stands, so it has to be called before another system call can replace the
// value.
std::string SysError() {
    return std::strerror(errno);
}

} // namespace

void SetBaseWarningHandler(BaseWarningHandler handler) {
    base_files::WarningHandler() = std::move(handler);
}

namespace base_files {

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

// The handler is built on first use, so it can be installed during the start-up of another source
// file whatever the order of static initialisation.
BaseWarningHandler& WarningHandler() {
    static BaseWarningHandler handler;
    return handler;
}

// ---- files ------------------------------------------------------------------------------

BaseFile::BaseFile(const std::string& path, int flags) : Path_(path) {
    // The mode 0644 counts only when `flags` holds O_CREAT; the umask still applies to it.
    Fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (Fd_ < 0)
        throw EFOpenError("Cannot open file \"" + path + "\". " + SysError());
    struct stat st {};
    const bool regular = ::fstat(Fd_, &st) == 0 && S_ISREG(st.st_mode);
    const int status = regular ? ::fcntl(Fd_, F_GETFL) : -1;
    // O_NONBLOCK served the open alone and is taken off again, leaving the other status flags as
    // they were.
    if (!regular || status < 0 || ::fcntl(Fd_, F_SETFL, status & ~O_NONBLOCK) != 0) {
        // The reason is fetched before close(), which may set errno itself. The descriptor is
        // closed by hand because a constructor that throws gets no destructor call.
        const std::string why = regular ? SysError() : "Not a regular file.";
        ::close(Fd_);
        Fd_ = -1;
        throw EFOpenError("Cannot open file \"" + path + "\". " + why);
    }
}

BaseFile::~BaseFile() {
    if (Fd_ >= 0)
        ::close(Fd_);
}

uint64_t BaseFile::Size() const {
    struct stat st {};
    if (::fstat(Fd_, &st) != 0)
        throw EReadError(Path_ + ": " + SysError());
    return static_cast<uint64_t>(st.st_size);
}

// Uses pread, which leaves the descriptor's own position alone, so several threads can read
// through one BaseFile. A short read is continued from where it stopped; a return of 0 means end
// of file and ends the loop early.
size_t BaseFile::ReadAt(void* dest, size_t n, uint64_t offset) const {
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

void BaseFile::ReadExact(void* dest, size_t n, uint64_t offset, const char* what) const {
    if (ReadAt(dest, n, offset) != n)
        throw EReadError(Path_ + ": " + what + " at " + Hex(offset) + " runs past end of file");
}

void BaseFile::WriteAt(const void* src, size_t n, uint64_t offset) const {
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

void BaseFile::Truncate(uint64_t size) const {
    if (::ftruncate(Fd_, static_cast<off_t>(size)) != 0)
        throw EWriteError(Path_ + ": " + SysError());
}

// Polls with the non-waiting form of the lock call, because fcntl's waiting form has no time
// limit. The first attempt comes before the deadline is looked at, so a `waitMs` of 0 still tries
// once.
void BaseFile::LockForUpdate(int waitMs) const {
    // Zeroing the structure matters: open-file-description locks require l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::fcntl(Fd_, F_OFD_SETLK, &fl) == 0)
            return;
        // EAGAIN and EACCES both mean that someone else holds the lock; these and an interrupted
        // call are tried again, while other errors end the wait at once.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            throw EFOpenError(Path_ + ": cannot lock the file: " + SysError());
        if (std::chrono::steady_clock::now() >= deadline)
            throw EFOpenError("The file \"" + Path_ +
                              "\" is in use by another program; nothing was written. "
                              "Try again later.");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void WriteNewFile(const std::string& path, const uint8_t* data, size_t size) {
    // O_EXCL makes an existing file an error, so the unlink calls below can only hit a file
    // created here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EFCreateError(path + ": cannot create: " + std::strerror(errno));
    size_t done = 0;
    while (done < size) {
        ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // Saved first, since close() and unlink() may overwrite errno.
            int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            throw EFCreateError(path + ": cannot write: " + std::strerror(err));
        }
        done += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(path.c_str());
        throw EFCreateError(path + ": cannot write: " + std::strerror(errno));
    }
}

// ---- reading ----------------------------------------------------------------------------

WindowReader::WindowReader(const BaseFile& file, uint64_t fileSize, uint64_t window)
    : File_(file), FileSize_(fileSize),
      Buf_(static_cast<size_t>(std::min<uint64_t>(fileSize, window))) {}

// The pointer leads into the window's buffer and holds only until the next call, which may refill
// or reallocate it.
const uint8_t* WindowReader::At(uint64_t offset, size_t n) {
    // Subtracting after the first test cannot wrap, whereas offset + n could. With a file of 100
    // bytes, offset 90 and n 20, 20 > 10 gives null.
    if (offset > FileSize_ || n > FileSize_ - offset)
        return nullptr;
    if (offset < Start_ || offset + n > Start_ + Count_) {
        // Inside the file, so the buffer never grows past the file's size.
        if (n > Buf_.size())
            Buf_.resize(n);
        // The new window begins at the requested offset, which favours walking forwards. With a
        // window of bytes 0 to 65535, a request for 12 bytes at 65530 refills it from 65530.
        Start_ = offset;
        Count_ =
            File_.ReadAt(Buf_.data(), std::min<uint64_t>(Buf_.size(), FileSize_ - offset), offset);
        // The range was inside the size given at construction, so too few bytes here mean that the
        // file has become shorter since.
        if (n > Count_)
            return nullptr;
    }
    return Buf_.data() + (offset - Start_);
}

namespace {

struct ThreadWindowSlot {
    uint64_t Generation = 0;
    std::unique_ptr<WindowReader> Reader;
};

ThreadWindowSlot& ThisThreadsWindow() {
    thread_local ThreadWindowSlot window;
    return window;
}

} // namespace

// Windows are matched by generation and not by the file's address, since a later BaseFile may be
// created at the address of one already destroyed.
WindowReader& ThreadWindow(const BaseFile& file, uint64_t fileSize, uint64_t generation) {
    ThreadWindowSlot& window = ThisThreadsWindow();
    if (window.Generation != generation || !window.Reader) {
        window.Reader = std::make_unique<WindowReader>(file, fileSize, WindowReader::kThreadWindow);
        // Set after the reader exists: if making it throws, the slot still holds its former pair.
        window.Generation = generation;
    }
    return *window.Reader;
}

WindowReader* ThreadWindowOf(uint64_t generation) {
    ThreadWindowSlot& window = ThisThreadsWindow();
    return window.Generation == generation ? window.Reader.get() : nullptr;
}

void ListingSource::Keep(std::unique_ptr<BaseFile> file, uint64_t size) {
    std::lock_guard<std::mutex> lock(Mutex_);
    // The path is copied before the file is moved away; Window() needs it to open the file again
    // after Reset().
    Path_ = file->Path();
    File_ = std::move(file);
    Size_ = size;
    Generation_ = NewListingGeneration();
}

void ListingSource::Reset() {
    std::lock_guard<std::mutex> lock(Mutex_);
    Generation_ = 0;
    File_.reset();
}

// A thread whose slot carries the current generation returns early. Otherwise the lock covers the
// file, its size and its generation while they are read or set up together.
WindowReader& ListingSource::Window() {
    // Every thread but the first to ask finds its window without the lock.
    if (const uint64_t generation = Generation_.load(std::memory_order_acquire))
        if (WindowReader* window = ThreadWindowOf(generation))
            return *window;
    std::lock_guard<std::mutex> lock(Mutex_);
    if (!File_) {
        File_ = std::make_unique<BaseFile>(Path_, O_RDONLY);
        // The file may have changed since Reset(), so its size is taken anew, and the new
        // generation keeps windows made before from matching.
        Size_ = File_->Size();
        Generation_ = NewListingGeneration();
    }
    return ThreadWindow(*File_, Size_, Generation_);
}

uint64_t NewListingGeneration() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Runs may execute at the same time and finish in any order, so `run` must not depend on the order
// and must guard what it shares.
void ForEachRun(size_t count, size_t runSize, const std::function<void(size_t, size_t)>& run) {
    runSize = std::max<size_t>(runSize, 1);
    // Rounds up: 10 items in runs of 4 give 13 / 4 = 3 runs, namely 0-4, 4-8 and 8-10, each end
    // exclusive.
    const size_t runs = (count + runSize - 1) / runSize;
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of 1. With a
    // count of 0 there are 0 runs, and the plain loop below does nothing.
    const size_t threads =
        std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 16, runs});
    if (threads < 2) {
        for (size_t first = 0; first < count; first += runSize)
            run(first, std::min(count, first + runSize));
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::exception_ptr failure;
    auto work = [&] {
        // The atomic increment hands each run number to one thread only. `stop` is checked before
        // a number is drawn, so runs already under way still finish.
        for (size_t r; !stop && (r = next++) < runs;) {
            try {
                run(r * runSize, std::min(count, (r + 1) * runSize));
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
        }
    };
    // One thread fewer than planned, because the caller works too.
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    try {
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
    } catch (...) {
        // No more threads to be had: the ones running and this one do the work.
    }
    work();
    // `work` catches what a run throws, so this join is reached; destroying a thread that is still
    // joinable would end the program. After the joins `failure` can be read without the mutex.
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// ---- slabs ------------------------------------------------------------------------------

struct SlabPool::Block {
    // Prev and Next link the block into Partial_ and are null while it is off that list. The
    // structure sits at the start of the block it describes.
    Block* Prev = nullptr;
    Block* Next = nullptr;
    void* FreeList = nullptr; // freed slots, linked through their first bytes
    size_t Live = 0;          // slots in use
    size_t Bumped = 0;        // slots handed out at least once
    bool Listed = false;      // in Partial_
};

namespace {

// The room before the first slot, rounded up to 64 bytes: with 8-byte pointers, 48 becomes 64. The
// pool's constructor checks that Block fits.
constexpr size_t kSlabHead = (sizeof(void*) * 6 + 63) / 64 * 64;

uint8_t* MapAlignedBlock(size_t size) {
    // Twice the size, then the unaligned ends given back.
    void* raw =
        ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // The mask needs `size` to be a power of two. For 0x200000 and a start ending in 0x300000, the
    // aligned address ends in 0x400000, and 0x100000 bytes are given back at either end.
    const uintptr_t aligned = (start + size - 1) & ~uintptr_t(size - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    if (aligned + size < start + 2 * size)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + 2 * size - aligned - size);
    return reinterpret_cast<uint8_t*>(aligned);
}

} // namespace

SlabPool::SlabPool(size_t objectSize)
    : Size_((std::max(objectSize, sizeof(void*)) + alignof(std::max_align_t) - 1) /
            alignof(std::max_align_t) * alignof(std::max_align_t)),
      Capacity_((kBlockSize - kSlabHead) / Size_) {
    static_assert(sizeof(Block) <= kSlabHead);
}

SlabPool::~SlabPool() {
    if (Spare_ != nullptr) {
        Spare_->~Block();
        ::munmap(Spare_, kBlockSize);
    }
}

void SlabPool::Unlink(Block* b) noexcept {
    if (b->Prev != nullptr)
        b->Prev->Next = b->Next;
    else
        Partial_ = b->Next;
    if (b->Next != nullptr)
        b->Next->Prev = b->Prev;
    b->Prev = b->Next = nullptr;
    b->Listed = false;
}

void* SlabPool::Allocate() {
    std::lock_guard<std::mutex> lock(Mutex_);
    return AllocateLocked();
}

// Space in `out` is reserved before the lock, so push_back cannot fail and lose a slot. If a block
// cannot be had midway, `out` keeps the slots taken so far.
void SlabPool::AllocateMany(size_t n, std::vector<void*>& out) {
    out.reserve(out.size() + n);
    std::lock_guard<std::mutex> lock(Mutex_);
    for (size_t i = 0; i < n; ++i)
        out.push_back(AllocateLocked());
}

// The caller must hold Mutex_.
void* SlabPool::AllocateLocked() {
    Block* b = Partial_;
    if (b == nullptr) {
        if (Spare_ != nullptr) {
            // Free() reset the spare's counters and free list, so it serves like a newly mapped
            // block.
            b = Spare_;
            Spare_ = nullptr;
        } else {
            b = new (MapAlignedBlock(kBlockSize)) Block;
            ++Blocks_;
        }
        b->Next = Partial_;
        if (Partial_ != nullptr)
            Partial_->Prev = b;
        Partial_ = b;
        b->Listed = true;
    }
    void* slot;
    // Freed slots go first; otherwise the next untouched one is taken. With slots of 32 bytes and
    // a 64-byte head, the third lies at 64 + 2 * 32 = 128.
    if (b->FreeList != nullptr) {
        slot = b->FreeList;
        b->FreeList = *static_cast<void**>(slot);
    } else {
        slot = reinterpret_cast<uint8_t*>(b) + kSlabHead + b->Bumped * Size_;
        ++b->Bumped;
    }
    ++b->Live;
    // A full block leaves the list, so the head of Partial_ has a free slot whenever there is a
    // head.
    if (b->FreeList == nullptr && b->Bumped == Capacity_)
        Unlink(b); // full
    return slot;
}

// The slot's first bytes are overwritten with the free-list link, so the object in it must already
// be destroyed.
void SlabPool::Free(void* p) noexcept {
    if (p == nullptr)
        return;
    std::lock_guard<std::mutex> lock(Mutex_);
    // Blocks are aligned on their size, so clearing the low 21 bits of a slot's address yields its
    // block.
    auto* b = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockSize - 1));
    *static_cast<void**>(p) = b->FreeList;
    b->FreeList = p;
    --b->Live;
    if (b->Live == 0) {
        if (b->Listed)
            Unlink(b);
        // With no slot in use the links can be forgotten, and handing out starts again from the
        // first slot.
        b->FreeList = nullptr;
        b->Bumped = 0;
        // Keeping one empty block spares a map and unmap each time use swings around a block
        // boundary.
        if (Spare_ == nullptr) {
            Spare_ = b;
        } else {
            b->~Block();
            ::munmap(b, kBlockSize);
            --Blocks_;
        }
        return;
    }
    // The block was full and therefore off the list; it has a free slot again.
    if (!b->Listed) {
        b->Next = Partial_;
        if (Partial_ != nullptr)
            Partial_->Prev = b;
        Partial_ = b;
        b->Listed = true;
    }
}

size_t SlabPool::MappedBytes() {
    std::lock_guard<std::mutex> lock(Mutex_);
    // Full blocks and the spare count as well, not just the slots in use.
    return Blocks_ * kBlockSize;
}

size_t SpanStream::Read(void* dest, size_t count) {
    // Seek() may leave the position past the end, where N_ - Pos_ would wrap; such a read returns
    // 0.
    const size_t k = Pos_ < N_ ? std::min(count, N_ - Pos_) : 0;
    if (k > 0)
        std::memcpy(dest, P_ + Pos_, k);
    Pos_ += k;
    return k;
}

size_t SpanStream::Write(const void*, size_t) {
    throw EWriteError("Stream is read-only");
}

int64_t SpanStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t base = origin == SeekOrigin::Beginning ? 0
                         : origin == SeekOrigin::Current ? static_cast<int64_t>(Pos_)
                                                         : static_cast<int64_t>(N_);
    // Checked before Pos_ changes, so a refused seek leaves the position where it was.
    if (base + offset < 0)
        throw EReadError("Stream seek error");
    Pos_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(Pos_);
}

FileReadStream::FileReadStream(const std::string& path) : File(path, O_RDONLY) {}

size_t FileReadStream::Read(void* dest, size_t count) {
    const size_t k = File.ReadAt(dest, count, Pos);
    // Advances by the bytes really read, and not at all when ReadAt throws.
    Pos += k;
    return k;
}

size_t FileReadStream::Write(const void*, size_t) {
    throw EWriteError("Stream is read-only");
}

int64_t FileReadStream::Seek(int64_t offset, SeekOrigin origin) {
    // Seeking from the end asks for the file's current size, so it follows a file that has grown
    // since it was opened.
    const int64_t base = origin == SeekOrigin::Beginning ? 0
                         : origin == SeekOrigin::Current ? static_cast<int64_t>(Pos)
                                                         : Size();
    if (base + offset < 0)
        throw EReadError(File.Path() + ": seek before the start of the file");
    Pos = static_cast<uint64_t>(base + offset);
    return static_cast<int64_t>(Pos);
}

} // namespace base_files
