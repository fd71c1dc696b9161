#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uploads/upload_item.h"

namespace vx {

// Thirty days of minutes: what a service keeps while it cannot deliver.
inline constexpr size_t kOutboxCapacity = 30 * 24 * 60;

// One service's durable outbox: an SQLite file in WAL mode with full syncs, so what Add
// returned true for survives a kill or a power cut. Entries leave when delivered or dropped;
// a full outbox drops its oldest and counts them. Each thread opens a store of its own.
class OutboxStore {
  public:
    // Opens or makes the file (a regular file of its own: a link is refused). Null with
    // `error` when it cannot be used. The library must be loaded (LoadSqlite).
    static std::unique_ptr<OutboxStore> Open(const std::string& path, size_t capacity,
                                             std::string* error);
    ~OutboxStore();
    OutboxStore(const OutboxStore&) = delete;
    OutboxStore& operator=(const OutboxStore&) = delete;

    // In one transaction; the oldest go when the outbox would hold more than its capacity.
    bool Add(const std::vector<OutboxEntry>& entries, std::string* error);
    // The oldest `count` entries, oldest first.
    std::vector<OutboxEntry> Oldest(size_t count);
    // Removes delivered or dropped entries; `dropped` of them are counted as lost.
    bool Remove(const std::vector<int64_t>& ids, uint64_t dropped, int64_t deliveredUtc,
                std::string* error);

    // Counted afresh: the other thread's connection adds and removes too.
    size_t pending() { return static_cast<size_t>(Count()); }
    uint64_t dropped() const { return dropped_; }
    int64_t lastDeliveredUtc() const { return lastDelivered_; }  // 0: never

  private:
    OutboxStore() = default;
    bool Exec(const char* sql, std::string* error);
    bool SetMeta(const char* key, int64_t value, std::string* error);
    bool CountMeta(const char* key, int64_t add, std::string* error);
    int64_t Meta(const char* key);
    int64_t Count();

    void* db_ = nullptr;
    size_t capacity_ = kOutboxCapacity;
    uint64_t dropped_ = 0;
    int64_t lastDelivered_ = 0;
};

}  // namespace vx
