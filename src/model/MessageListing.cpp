#include "model/MessageListing.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "model/Message.h"
#include "model/MessageBase.h"

namespace {

/// Messages a run holds: small enough that the threads share the work evenly, large enough
/// that handing runs out costs nothing next to reading them.
constexpr int kRun = 1024;
/// The most threads a listing reads with.
constexpr unsigned kMaxThreads = 16;

void ListRun(MessageBase& base, int first, int last, const ListingFormatter& format,
             ListingPiece& piece) {
    for (int i = first; i < last; ++i) {
        Message* msg = base.GetMessage(i);
        if (msg == nullptr)
            continue;
        std::string error;
        try {
            msg->LoadForListing();
        } catch (const std::exception& e) {
            error = e.what();
        }
        format(i, *msg, error, piece);
        msg->ReleaseText();
        base.ReleaseMessage(i);
    }
}

// The runs one after another on the calling thread.
void ListInOrder(MessageBase& base, const ListingFormatter& format,
                 const std::function<void(ListingPiece&)>& emit) {
    const int n = base.Count();
    for (int first = 0; first < n; first += kRun) {
        ListingPiece piece;
        ListRun(base, first, std::min(n, first + kRun), format, piece);
        emit(piece);
    }
}

} // namespace

void ListMessages(MessageBase& base, const ListingFormatter& format,
                  const std::function<void(ListingPiece&)>& emit) {
    const int n = base.Count();
    const int runs = (n + kRun - 1) / kRun;
    const unsigned threads =
        std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads,
                            static_cast<unsigned>(std::max(runs, 0))});
    if (!base.ReadsConcurrently() || threads < 2) {
        ListInOrder(base, format, emit);
        return;
    }

    // Runs are handed out in order; a thread waits while it would run too far ahead of the
    // output, so that the pieces kept stay few.
    const int ahead = static_cast<int>(threads) * 4;
    std::vector<ListingPiece> pieces(static_cast<size_t>(runs));
    std::vector<char> done(static_cast<size_t>(runs), 0);
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int emitted = 0;
    bool stop = false;
    std::exception_ptr failure;
    // Called inside a handler: the first failure ends the walk for every thread.
    auto fail = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = std::current_exception();
        stop = true;
        changed.notify_all();
    };

    auto work = [&] {
        for (;;) {
            int r;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || next >= runs || next < emitted + ahead; });
                if (stop || next >= runs)
                    return;
                r = next++;
            }
            ListingPiece piece;
            try {
                ListRun(base, r * kRun, std::min(n, (r + 1) * kRun), format, piece);
            } catch (...) {
                fail();
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            pieces[static_cast<size_t>(r)] = std::move(piece);
            done[static_cast<size_t>(r)] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those running do the work
        }
    }
    if (pool.empty()) {
        ListInOrder(base, format, emit);
        return;
    }

    for (int r = 0; r < runs; ++r) {
        ListingPiece piece;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stop || done[static_cast<size_t>(r)] != 0; });
            if (stop)
                break;
            piece = std::move(pieces[static_cast<size_t>(r)]);
        }
        try {
            emit(piece);
        } catch (...) {
            fail();
            break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        emitted = r + 1;
        changed.notify_all();
    }
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
