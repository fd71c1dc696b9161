#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/capture_format.h"

namespace vx {

// A lock-free single-producer/single-consumer byte ring. The producer (an audio callback or a
// pacing thread) only copies and wakes the consumer through an eventfd when a whole block
// became ready; the consumer takes 4410-byte blocks in place. The capacity is a whole number
// of blocks, so a block read from a fresh ring never straddles the wrap.
class BlockRing {
  public:
    // `wakeFd` is an eventfd (or -1 for none).
    BlockRing(int32_t blocks, int wakeFd);

    // Producer side. Copies as many whole frames of `bytes` as fit and counts the rest as lost;
    // never blocks, locks or allocates. Returns the bytes taken.
    size_t Push(std::span<const uint8_t> bytes);
    // Copies `bytes` only if all of them fit; false (nothing lost) otherwise.
    bool TryPushAll(std::span<const uint8_t> bytes);
    void CountInputOverflow() { inputOverflows_.fetch_add(1, std::memory_order_relaxed); }
    void Wake() const;

    // Consumer side.
    size_t Readable() const;
    // The oldest `n` readable bytes (n <= Readable(), no wrap inside, see above).
    std::span<const uint8_t> Front(size_t n) const;
    void Consume(size_t n);
    // Empties the ring and clears its counters; only while no producer runs.
    void Reset();
    // Clears the wake-up count of the eventfd.
    void ClearWake() const;

    size_t Capacity() const { return capacity_; }
    uint64_t BytesLost() const { return bytesLost_.load(std::memory_order_relaxed); }
    uint64_t InputOverflows() const { return inputOverflows_.load(std::memory_order_relaxed); }

  private:
    size_t FreeSpace() const;
    void Write(const uint8_t* data, size_t n);

    size_t capacity_;
    std::unique_ptr<uint8_t[]> data_;
    int wakeFd_;
    alignas(64) std::atomic<uint64_t> head_{0};  // bytes ever written
    alignas(64) std::atomic<uint64_t> tail_{0};  // bytes ever consumed
    alignas(64) std::atomic<uint64_t> bytesLost_{0};
    std::atomic<uint64_t> inputOverflows_{0};
};

}  // namespace vx
