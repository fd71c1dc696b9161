#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vx {

// One value written by one thread and read by others without a lock (a sequence lock): the
// writer pays a few plain stores, a reader that met a write in progress reads again.
template <typename T>
class SeqCell {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    // Only ever from one thread.
    void Store(const T& value) {
        std::array<uint64_t, kWords> words{};
        std::memcpy(words.data(), &value, sizeof value);
        const uint64_t seq = seq_.load(std::memory_order_relaxed);
        seq_.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_relaxed);
        seq_.store(seq + 2, std::memory_order_release);
    }

    T Load() const {
        std::array<uint64_t, kWords> words{};
        for (;;) {
            const uint64_t before = seq_.load(std::memory_order_acquire);
            for (size_t i = 0; i < kWords; ++i)
                words[i] = words_[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && seq_.load(std::memory_order_relaxed) == before) break;
        }
        T value;
        std::memcpy(static_cast<void*>(&value), words.data(), sizeof value);
        return value;
    }

  private:
    static constexpr size_t kWords = (sizeof(T) + 7) / 8;
    std::atomic<uint64_t> seq_{0};
    std::array<std::atomic<uint64_t>, kWords> words_{};
};

}  // namespace vx
