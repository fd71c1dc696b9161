#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "capture/capture_source.h"

namespace vx {
namespace {

constexpr auto kBlockPeriod = std::chrono::milliseconds(100);

class PacedSource final : public CaptureSource {
  public:
    PacedSource(BlockRing& ring, BlockProducer next) : ring_(ring), next_(std::move(next)) {}
    ~PacedSource() override { Stop(); }

    bool Start() override {
        if (thread_.joinable() || stopped_) return true;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override {
        {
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
        while (true) {
            // The device needs a tenth of a second to fill a block.
            deadline += kBlockPeriod;
            if (WaitUntil(deadline)) return;
            if (!next_(block, error)) break;
            const std::span<const uint8_t> bytes(block.bytes.data(),
                                                 static_cast<size_t>(block.byteCount));
            while (!ring_.TryPushAll(bytes)) {
                if (WaitUntil(std::chrono::steady_clock::now() + kBlockPeriod)) return;
                deadline = std::chrono::steady_clock::now();
            }
        }
        error_ = error;
        ended_.store(true, std::memory_order_release);
        ring_.Wake();
    }

    BlockRing& ring_;
    BlockProducer next_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> ended_{false};
    std::string error_;
};

}  // namespace

std::unique_ptr<CaptureSource> MakePacedSource(BlockRing& ring, BlockProducer next) {
    return std::make_unique<PacedSource>(ring, std::move(next));
}

}  // namespace vx
