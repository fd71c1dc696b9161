/*
 * Queues messages under consecutive sequence numbers, so that an entry is found by subtraction.
 * NextUnsent returns the same entry until its `sent` is set through the pointer, and Acknowledge
 * removes entries from the front only.
 */
#include "fleet/outbox.h"

namespace vx {

void Outbox::Push(std::string payload) {
    Entry e;
    e.payload = std::move(payload);
    Add(std::move(e));
}

void Outbox::Push(Maker make) {
    Entry e;
    e.make = std::move(make);
    Add(std::move(e));
}

void Outbox::Add(Entry entry) {
    // With no capacity the code below would pop from an empty deque.
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    if (entries_.size() >= capacity_) {
        entries_.pop_front();
        // An index into the deque, so it moves down with each entry popped.
        if (firstUnsent_ > 0) --firstUnsent_;
        ++dropped_;
    }
    entry.seq = nextSeq_++;
    entries_.push_back(std::move(entry));
}

Outbox::Entry* Outbox::Find(uint64_t seq) {
    if (entries_.empty() || seq < entries_.front().seq) return nullptr;  // dropped meanwhile
    // With 5 at the front, 7 is at index 2.
    const uint64_t index = seq - entries_.front().seq;
    return index < entries_.size() ? &entries_[index] : nullptr;
}

void Outbox::SetPayload(uint64_t seq, std::string payload) {
    if (Entry* e = Find(seq)) {
        e->payload = std::move(payload);
        e->make = nullptr;
    }
}

Outbox::Entry* Outbox::NextUnsent() {
    while (firstUnsent_ < entries_.size() && entries_[firstUnsent_].sent) ++firstUnsent_;
    if (firstUnsent_ >= entries_.size()) return nullptr;
    return &entries_[firstUnsent_];
}

void Outbox::Acknowledge(uint64_t seq) {
    Entry* e = Find(seq);
    if (!e) return;
    e->acked = true;
    // An entry acknowledged out of order waits here for those before it.
    while (!entries_.empty() && entries_.front().acked) {
        entries_.pop_front();
        if (firstUnsent_ > 0) --firstUnsent_;
    }
}

void Outbox::MarkAllUnsent() {
    // Acknowledged entries still waiting behind the front stay marked as sent and are not
    // repeated.
    for (Entry& e : entries_) e.sent = e.acked;
    firstUnsent_ = 0;
}

}  // namespace vx
