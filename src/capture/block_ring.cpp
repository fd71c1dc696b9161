/*
 * Moves bytes from one producer thread to one consumer thread without locks. head_ and tail_ are
 * running totals, not positions: their difference is the fill level, and each modulo the capacity
 * gives the place in the buffer. Each side stores only its own total, with release order, and the
 * other side loads it with acquire order, so bytes are visible before they are counted and
 * finished with before they are overwritten.
 */
#include "capture/block_ring.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vx {

// The descriptor is borrowed: its creator closes it, after the ring's last use.
BlockRing::BlockRing(int32_t blocks, int wakeFd)
    : capacity_(static_cast<size_t>(blocks) * kBlockBytes),
      data_(new uint8_t[capacity_]()),
      wakeFd_(wakeFd) {}

size_t BlockRing::FreeSpace() const {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    // Pairs with the store in Consume: room counted as free is room the consumer has finished
    // reading.
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    return capacity_ - static_cast<size_t>(head - tail);
}

// The caller has checked that n fits. With a capacity of 8820, head 8000 and n 1000, 820 bytes go
// to the end and 180 to the start.
void BlockRing::Write(const uint8_t* data, size_t n) {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    const size_t at = static_cast<size_t>(head % capacity_);
    const size_t first = std::min(n, capacity_ - at);
    std::memcpy(data_.get() + at, data, first);
    std::memcpy(data_.get(), data + first, n - first);
    head_.store(head + n, std::memory_order_release);
    // Wakes only when a block boundary is reached or crossed: from 8000 to 9000 the quotient by
    // 4410 goes from 1 to 2.
    if ((head + n) / kBlockBytes != head / kBlockBytes) Wake();
}

size_t BlockRing::Push(std::span<const uint8_t> bytes) {
    // Whole frames only, so the stream after a loss still starts on a left-hand sample.
    const size_t fit = std::min(bytes.size(), FreeSpace()) / kBlockAlign * kBlockAlign;
    if (fit < bytes.size()) {
        bytesLost_.fetch_add(bytes.size() - fit, std::memory_order_relaxed);
    }
    if (fit > 0) Write(bytes.data(), fit);
    return fit;
}

bool BlockRing::TryPushAll(std::span<const uint8_t> bytes) {
    // A refusal is not counted as a loss, so the producer can offer the same bytes again.
    if (bytes.size() > FreeSpace()) return false;
    if (!bytes.empty()) Write(bytes.data(), bytes.size());
    return true;
}

void BlockRing::Wake() const {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    // A full counter (EAGAIN) still leaves the descriptor readable.
    [[maybe_unused]] const ssize_t r = ::write(wakeFd_, &one, sizeof one);
}

void BlockRing::ClearWake() const {
    if (wakeFd_ < 0) return;
    uint64_t count = 0;
    // Reading an eventfd sets its count to zero. CaptureDevice makes it non-blocking, so this
    // returns at once when nothing is pending.
    [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
}

size_t BlockRing::Readable() const {
    const uint64_t head = head_.load(std::memory_order_acquire);
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    return static_cast<size_t>(head - tail);
}

// Only looks: the bytes stay valid until Consume gives them back. The span ends at the buffer's
// end, so it is shorter than n if the wrap comes first.
std::span<const uint8_t> BlockRing::Front(size_t n) const {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    const size_t at = static_cast<size_t>(tail % capacity_);
    return {data_.get() + at, std::min(n, capacity_ - at)};
}

void BlockRing::Consume(size_t n) {
    tail_.store(tail_.load(std::memory_order_relaxed) + n, std::memory_order_release);
}

// Relaxed stores are enough because no producer runs now. Clearing the wake-up keeps the old
// device's count from waking the consumer.
void BlockRing::Reset() {
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
    bytesLost_.store(0, std::memory_order_relaxed);
    inputOverflows_.store(0, std::memory_order_relaxed);
    ClearWake();
}

}  // namespace vx
