/*
 * Feeds a ring from a block producer at the pace of real time, on a thread of its own. Each turn
 * of the thread sleeps until the batch is due, gathers its blocks from the producer and pushes
 * them together. When the producer returns false, what was gathered is still pushed, then the
 * error is published and the ring woken. Stop interrupts either wait and joins the thread, so the
 * ring must outlive the source.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/capture_source.h"

namespace vx {
namespace {

constexpr auto kBlockPeriod = std::chrono::milliseconds(100);

class PacedSource final : public CaptureSource {
  public:
    PacedSource(BlockRing& ring, BlockProducer next, int32_t batchBlocks)
        : ring_(ring), next_(std::move(next)), batchBlocks_(std::max(batchBlocks, 1)) {}
    ~PacedSource() override { Stop(); }

    bool Start() override {
        if (thread_.joinable() || stopped_) return true;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override {
        {
            // Without the lock the flag could change between the waiter's check and its sleep, and
            // the notification would be lost.
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    bool Ended() const override { return ended_.load(std::memory_order_acquire); }

    std::string Error() const override {
        if (!Ended()) return {};
        return error_;
    }

  private:
    // Waits until `deadline` or Stop; true when stopped.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return wake_.wait_until(lock, deadline, [this] { return stopped_; });
    }

    void Run() {
        auto deadline = std::chrono::steady_clock::now();
        CaptureBlock block;
        std::string error;
        std::vector<uint8_t> batch;
        batch.reserve(static_cast<size_t>(batchBlocks_) * kBlockBytes);
        bool more = true;
        while (more) {
            // The device needs a tenth of a second to fill a block.
            deadline += kBlockPeriod * batchBlocks_;
            if (WaitUntil(deadline)) return;
            batch.clear();
            // The count is tested first, so a full batch leaves `more` true and takes no extra
            // block.
            for (int32_t i = 0; i < batchBlocks_ && (more = next_(block, error)); ++i)
                batch.insert(batch.end(), block.bytes.begin(),
                             block.bytes.begin() + block.byteCount);
            // One push, so the consumer wakes once for the whole batch.
            while (!ring_.TryPushAll(batch)) {
                if (WaitUntil(std::chrono::steady_clock::now() + kBlockPeriod)) return;
                // Restarts the schedule, so time lost to a full ring is not made up in a burst:
                // with 3 blocks due at 600 ms but pushed at 800, the next are due at 1100, not
                // 900.
                deadline = std::chrono::steady_clock::now();
            }
        }
        // Written before the release store, so a reader that sees `ended_` true also sees the
        // finished text.
        error_ = error;
        ended_.store(true, std::memory_order_release);
        ring_.Wake();
    }

    BlockRing& ring_;
    BlockProducer next_;
    int32_t batchBlocks_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> ended_{false};
    std::string error_;
};

}  // namespace

std::unique_ptr<CaptureSource> MakePacedSource(BlockRing& ring, BlockProducer next,
                                               int32_t batchBlocks) {
    return std::make_unique<PacedSource>(ring, std::move(next), batchBlocks);
}

}  // namespace vx
