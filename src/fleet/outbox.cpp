#include "fleet/outbox.h"

namespace vx {

void Outbox::Push(std::string payload) {
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    if (entries_.size() >= capacity_) {
        entries_.pop_front();
        if (firstUnsent_ > 0) --firstUnsent_;
        ++dropped_;
    }
    entries_.push_back({nextSeq_++, std::move(payload), false, false});
}

Outbox::Entry* Outbox::NextUnsent() {
    while (firstUnsent_ < entries_.size() && entries_[firstUnsent_].sent) ++firstUnsent_;
    if (firstUnsent_ >= entries_.size()) return nullptr;
    return &entries_[firstUnsent_];
}

void Outbox::Acknowledge(uint64_t seq) {
    if (entries_.empty() || seq < entries_.front().seq) return;  // dropped meanwhile
    const uint64_t index = seq - entries_.front().seq;
    if (index >= entries_.size()) return;
    entries_[index].acked = true;
    while (!entries_.empty() && entries_.front().acked) {
        entries_.pop_front();
        if (firstUnsent_ > 0) --firstUnsent_;
    }
}

void Outbox::MarkAllUnsent() {
    for (Entry& e : entries_) e.sent = e.acked;
    firstUnsent_ = 0;
}

}  // namespace vx
