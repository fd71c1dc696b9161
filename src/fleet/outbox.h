#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace vx {

// Messages waiting for the broker, oldest first. Bounded: when full, the oldest goes and is
// counted. An entry stays until the broker has acknowledged it, so a connection lost with
// messages in flight sends them again.
class Outbox {
  public:
    // Makes a message's payload when it is first sent: formatting off the counting thread.
    using Maker = std::function<std::string()>;

    explicit Outbox(size_t capacity) : capacity_(capacity) {}

    struct Entry {
        uint64_t seq = 0;
        std::string payload;
        Maker make;          // set until the payload is made
        bool sent = false;   // handed to the broker on the current connection
        bool acked = false;  // the broker has it
    };

    void Push(std::string payload);
    void Push(Maker make);
    // The payload entry `seq`'s maker made (nothing when it was dropped meanwhile).
    void SetPayload(uint64_t seq, std::string payload);
    // The oldest entry not yet sent on this connection, or null.
    Entry* NextUnsent();
    // The broker acknowledged entry `seq`; acknowledged entries at the front leave.
    void Acknowledge(uint64_t seq);
    // A new connection: every entry still here goes out again.
    void MarkAllUnsent();

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    uint64_t dropped() const { return dropped_; }
    size_t capacity() const { return capacity_; }

  private:
    Entry* Find(uint64_t seq);
    void Add(Entry entry);

    size_t capacity_;
    std::deque<Entry> entries_;
    uint64_t nextSeq_ = 0;
    uint64_t dropped_ = 0;
    size_t firstUnsent_ = 0;
};

}  // namespace vx
