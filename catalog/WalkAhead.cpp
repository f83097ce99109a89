/*
 * Runs a TRunDirs walk on a second thread while the calling thread runs the walker's handlers. The
 * handlers are swapped for lambdas that collect events 256 to a batch into a Channel holding at
 * most 16 waiting batches, so the walk runs ahead of slow handlers with bounded memory. A
 * handler's exception stops the channel, which makes the walker's next hand-over throw
 * WalkStopped. After the join the original handlers are restored, and the handler's error, else
 * the walk's, is rethrown.
 */
#include "catalog/WalkAhead.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zenolt {
namespace {

struct WalkEvent {
    bool is_dir;
    std::string path;
    DirEntry entry;
};
using Batch = std::vector<WalkEvent>;

constexpr size_t kBatchEvents = 256;
constexpr size_t kMaxWaitingBatches = 16;

// Thrown into the walk when the handlers have failed: nobody takes its events any more.
struct WalkStopped {};

// The batches between the walking thread and the calling one.
class Channel {
public:
    // False when the taker has stopped.
    bool Put(Batch batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Blocks while 16 batches wait, unless the taker has stopped.
        room_.wait(lock, [&] { return waiting_.size() < kMaxWaitingBatches || stopped_; });
        if (stopped_) return false;
        waiting_.push_back(std::move(batch));
        ready_.notify_one();
        return true;
    }

    // False once the walk has ended and every batch is taken.
    bool Take(Batch* batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !waiting_.empty() || ended_; });
        // Batches put before End are still handed out; false comes only once none are left.
        if (waiting_.empty()) return false;
        *batch = std::move(waiting_.front());
        waiting_.pop_front();
        room_.notify_one();
        return true;
    }

    void End(std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        walk_error_ = std::move(error);
        ready_.notify_all();
    }

    void Stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        // Dropping the waiting batches frees them, and the notify wakes a walker blocked in Put.
        waiting_.clear();
        room_.notify_all();
    }

    std::exception_ptr walk_error() {
        std::lock_guard<std::mutex> lock(mutex_);
        return walk_error_;
    }

private:
    std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable ready_;
    std::deque<Batch> waiting_;
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr walk_error_;
};

}  // namespace

void RunWalkAhead(TRunDirs& walker, const std::string& mask, const std::string& start) {
    // Moving the handlers out means only the calling thread ever runs them.
    const TFoundDirEvent on_dir = std::move(walker.OnProcessDir);
    const TFoundFileEvent on_file = std::move(walker.OnFoundFile);
    Channel channel;
    Batch filling;
    auto hand_over = [&] {
        if (!channel.Put(std::move(filling))) throw WalkStopped{};
        filling = Batch();
        filling.reserve(kBatchEvents);
    };
    walker.OnProcessDir = [&](const std::string& dir) {
        filling.push_back({true, dir, {}});
        if (filling.size() >= kBatchEvents) hand_over();
    };
    walker.OnFoundFile = [&](const std::string& path, const DirEntry& entry) {
        filling.push_back({false, path, entry});
        if (filling.size() >= kBatchEvents) hand_over();
    };

    std::thread walking([&] {
        std::exception_ptr error;
        try {
            walker.Run(mask, start);
            // Hands over the last, partly filled batch.
            if (!filling.empty()) hand_over();
        } catch (const WalkStopped&) {
        } catch (...) {
            error = std::current_exception();
        }
        // End is reached on every path out of the walk, so Take never waits forever.
        channel.End(error);
    });

    std::exception_ptr handler_error;
    try {
        Batch batch;
        while (channel.Take(&batch)) {
            for (const WalkEvent& e : batch) {
                if (e.is_dir) {
                    if (on_dir) on_dir(e.path);
                } else if (on_file) {
                    on_file(e.path, e.entry);
                }
            }
        }
    } catch (...) {
        handler_error = std::current_exception();
        channel.Stop();
    }
    // The join comes before restoring the handlers, because the walking thread uses walker and
    // filling until it ends.
    walking.join();
    walker.OnProcessDir = on_dir;
    walker.OnFoundFile = on_file;
    // A handler's error takes precedence; the walk's error is rethrown only when every handler
    // returned normally.
    if (handler_error) std::rethrow_exception(handler_error);
    if (std::exception_ptr walk_error = channel.walk_error()) std::rethrow_exception(walk_error);
}

}  // namespace zenolt
