/*
 * Moves entries from memory through an outbox on disk to one upload service, using two threads.
 * Add queues an entry, Keep commits the queue to the outbox and wakes Run, and Run calls SendOnce,
 * which groups stored rows, sends one request and removes or keeps the rows by the verdict. mutex_
 * guards the queue, the status and the finishing flags, and is released around disk and network
 * work and around the callbacks. Start comes first; BeginFinish must precede Join, since the
 * keeper leaves its loop only once finishing_ is set.
 */
#include "uploads/service_sender.h"

#include <algorithm>

#include "uploads/http_client.h"
#include "uploads/service_requests.h"

namespace vx {

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kNever = Steady::time_point::max();
// Minutes further apart than this are not averaged into one reading.
constexpr int64_t kGapSeconds = 5;

}  // namespace

ServiceSender::ServiceSender(ServiceConfig config, SenderSetup setup,
                             std::function<void(const std::string&)> note,
                             std::function<void(const std::string&, const std::string&)> stopped)
    : config_(std::move(config)),
      setup_(std::move(setup)),
      note_(std::move(note)),
      stopped_(std::move(stopped)),
      random_(std::random_device{}()) {
    redactor_.Add(config_.secret);
    // The Basic form encodes user and password together, so masking the plain secret would not
    // catch it.
    if (config_.passwordFile) redactor_.Add(BasicCredentials(config_.user, config_.secret));
    status_.service = config_.name();
    if (!setup_.nowUtc)
        setup_.nowUtc = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

// After an earlier Finish this does nothing more: the first deadline stays and both threads are
// already joined.
ServiceSender::~ServiceSender() {
    Finish(std::chrono::milliseconds(0));
}

bool ServiceSender::Start(std::string* error) {
    // Two connections: entries are committed while a request is in flight.
    keepStore_ = OutboxStore::Open(setup_.outboxPath, kOutboxCapacity, error);
    if (keepStore_) store_ = OutboxStore::Open(setup_.outboxPath, kOutboxCapacity, error);
    if (!store_) {
        keepStore_.reset();
        *error = redactor_.Redact(*error);
        return false;
    }
    // The stored counts are read before the threads start, so Run sees what an earlier run left
    // and can send it without waiting for a new entry.
    status_.pending = store_->pending();
    status_.dropped = store_->dropped();
    status_.lastDeliveredUtc = store_->lastDeliveredUtc();
    keeper_ = std::thread([this] { Keep(); });
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ServiceSender::Add(OutboxEntry entry) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(entry));
    }
    keepWake_.notify_one();
}

void ServiceSender::BeginFinish(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        // A second call cannot move the deadline, so the destructor's zero timeout does not
        // shorten a finish already begun.
        if (finishing_) return;
        finishing_ = true;
        deadline_ = deadline;
    }
    keepWake_.notify_one();
    wake_.notify_one();
}

void ServiceSender::Join() {
    if (keeper_.joinable()) keeper_.join();
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        // The thread leaves by the deadline unless a slow service holds its request.
        if (!doneWake_.wait_until(lock, deadline_, [this] { return senderDone_; })) cancel_ = true;
    }
    thread_.join();
}

SenderStatus ServiceSender::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void ServiceSender::HoldOff() {
    {
        std::lock_guard lock(mutex_);
        lastRequest_ = Steady::now();
    }
    wake_.notify_one();
}

// Call it without mutex_ held: a callback that asks for Status() would block on the same lock.
void ServiceSender::Note(const std::string& text) {
    if (note_) note_(redactor_.Redact(std::string(config_.name()) + ": " + text));
}

void ServiceSender::Keep() {
    std::unique_lock lock(mutex_);
    bool told = false;
    while (true) {
        // The queue is tested before finishing_, so entries added before the end still get at
        // least one write attempt.
        if (queue_.empty()) {
            if (finishing_) break;
            keepWake_.wait(lock);
            continue;
        }
        std::vector<OutboxEntry> entries;
        entries.swap(queue_);
        lock.unlock();
        std::string error;
        const bool ok = keepStore_->Add(entries, &error);
        lock.lock();
        if (ok) {
            told = false;
            status_.pending = keepStore_->pending();
            status_.dropped = keepStore_->dropped();
            wake_.notify_one();
            continue;
        }
        // Kept in memory, before what came meanwhile, for the next try.
        queue_.insert(queue_.begin(), entries.begin(), entries.end());
        status_.lastError = redactor_.Redact("outbox: " + error);
        if (!told) {
            told = true;
            lock.unlock();
            Note("the outbox cannot be written: " + error);
            lock.lock();
        }
        // A full disk: the program's end does not wait for it to be mended.
        if (finishing_) break;
        // A new entry ends this pause early and brings the next try forward.
        keepWake_.wait_for(lock, setup_.retry.first);
    }
    keeperDone_ = true;
    wake_.notify_one();
}

void ServiceSender::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        const auto now = Steady::now();
        // An empty queue is not enough: the keeper may have swapped the entries out and still be
        // writing them, so keeperDone_ is needed too. After a failed last write the queue is not
        // empty and allKept stays false.
        const bool allKept = keeperDone_ && queue_.empty();
        if (finishing_ &&
            ((allKept && status_.pending == 0) || now >= deadline_ || (allKept && status_.stopped)))
            break;
        auto until = kNever;
        if (!status_.stopped && status_.pending > 0) {
            // The back-off is tested before the service's gap; when neither holds, a request may
            // go out. A true result loops again at once, and the gap is then tested anew.
            if (now < nextAttempt_) {
                until = nextAttempt_;
            } else if (setup_.keepGap && config_.traits().gapSeconds > 0 &&
                       now < lastRequest_ + std::chrono::seconds(config_.traits().gapSeconds)) {
                until = lastRequest_ + std::chrono::seconds(config_.traits().gapSeconds);
            } else if (SendOnce(lock)) {
                continue;
            } else if (Steady::now() < nextAttempt_ && !status_.stopped) {
                until = nextAttempt_;
            } else if (finishing_ && keeperDone_) {
                // What is left cannot go now (a reading waiting for the rest of its interval).
                break;
            }
        }
        if (finishing_) until = std::min(until, deadline_);
        // kNever goes to a plain wait, because converting the largest time point for a timed one
        // can overflow.
        if (until == kNever)
            wake_.wait(lock);
        else
            wake_.wait_until(lock, until);
    }
    senderDone_ = true;
    doneWake_.notify_all();
}

// Cuts the rows, oldest first, into runs of consecutive minutes. With five minutes per reading,
// rows 0 to 4 close one at i = 4; a gap over 5 s after row 2 closes a shorter one of three. An
// unfinished run at the end is left in the outbox for a later call.
bool ServiceSender::TakeReadings(std::vector<OutboxEntry>& rows, std::vector<Reading>& readings,
                                 std::vector<int64_t>& stale, std::vector<int64_t>& ids) {
    const size_t perReading = static_cast<size_t>(std::max(1, config_.IntervalMinutes()));
    const int64_t now = setup_.nowUtc();
    // Two intervals of grace, at least two minutes: 300 s allows 600 s, and 30 s allows 120 s.
    const int64_t oldest = now - 2 * std::max<int64_t>(config_.intervalSeconds, 60);
    size_t first = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind != EntryKind::Minute) {
            stale.push_back(rows[i].id);
            first = i + 1;
            continue;
        }
        const bool full = i + 1 - first == perReading;
        const bool gapAfter = i + 1 < rows.size() &&
                              rows[i + 1].minute.startUtc - rows[i].minute.endUtc > kGapSeconds;
        if (!full && !gapAfter) continue;
        Reading r = ReadingOf(rows, first, i);
        first = i + 1;
        if (!config_.traits().backfills && r.endUtc < oldest) {
            stale.insert(stale.end(), r.ids.begin(), r.ids.end());
            continue;
        }
        ids.insert(ids.end(), r.ids.begin(), r.ids.end());
        readings.push_back(std::move(r));
        if (readings.size() == config_.traits().batch) break;
    }
    return !readings.empty() || !stale.empty();
}

// Enter with the lock held; it is released for the outbox and the request and held again on
// return. True means rows were dealt with and Run should look again at once; false leaves Run to
// wait or end.
bool ServiceSender::SendOnce(std::unique_lock<std::mutex>& lock) {
    const ServiceTraits& traits = config_.traits();
    const size_t perReading = static_cast<size_t>(std::max(1, config_.IntervalMinutes()));
    lock.unlock();
    std::vector<OutboxEntry> rows = store_->Oldest(traits.batch * perReading);
    std::vector<Reading> readings;
    std::vector<int64_t> stale, ids;
    HttpRequest request;
    bool any = false;
    if (config_.kind == ServiceKind::Webhook) {
        if (!rows.empty()) {
            any = true;
            ids.push_back(rows.front().id);
            request = EventRequest(config_, rows.front().eventJson);
        }
    } else if (TakeReadings(rows, readings, stale, ids)) {
        any = true;
        if (!readings.empty())
            request = ReadingsRequest(config_, readings, setup_.software, setup_.counterId);
    }
    if (!any) {
        lock.lock();
        return false;
    }
    std::string error;
    if (!stale.empty()) store_->Remove(stale, stale.size(), 0, &error);
    // Starting as Delivered makes a pass that only cleared stale rows return true, while the empty
    // ids keep it out of the delivered count.
    Verdict verdict{Outcome::Delivered, {}};
    if (!ids.empty()) {
        // One handle per thread, made on first use: libcurl keeps the connection for the next.
        static thread_local std::unique_ptr<HttpClient> client;
        // The client is given the address of this object's cancel_, so caching it per thread
        // relies on one thread serving one sender.
        if (!client)
            client =
                std::make_unique<HttpClient>(setup_.userAgent, setup_.timeoutSeconds, &cancel_);
        verdict = ClassifyReply(config_.kind, client->Perform(request));
        const int64_t now = setup_.nowUtc();
        // Retry and Permanent remove nothing here, so the rows of the request stay in the outbox.
        if (verdict.outcome == Outcome::Delivered)
            store_->Remove(ids, 0, now, &error);
        else if (verdict.outcome == Outcome::Drop)
            store_->Remove(ids, ids.size(), 0, &error);
    }
    const std::string reason = redactor_.Redact(verdict.reason);
    std::string line;
    lock.lock();
    // Set after the reply, so the gap runs from the end of a request and not its start.
    lastRequest_ = Steady::now();
    status_.pending = store_->pending();
    status_.dropped = store_->dropped();
    status_.lastDeliveredUtc = store_->lastDeliveredUtc();
    switch (verdict.outcome) {
        case Outcome::Delivered:
            if (ids.empty()) break;
            ++status_.delivered;
            if (failures_ > 0) line = "delivering again";
            failures_ = 0;
            status_.lastError.clear();
            break;
        case Outcome::Drop:
            status_.lastError = reason;
            line = "a reading was refused and dropped: " + reason;
            break;
        case Outcome::Retry: {
            // Counted before the call, so the first failure passes 1 and waits retry.first.
            const auto pause = RetryDelay(setup_.retry, ++failures_, random_);
            nextAttempt_ = Steady::now() + pause;
            status_.lastError = reason;
            if (failures_ == 1) line = reason + "; trying again, the readings wait in the outbox";
            break;
        }
        case Outcome::Permanent:
            status_.stopped = true;
            status_.lastError = reason;
            line = reason + "; uploads to it stop until its settings are mended (" +
                   std::to_string(status_.pending) + " waiting in the outbox)";
            break;
    }
    if (!line.empty()) {
        lock.unlock();
        Note(line);
        if (verdict.outcome == Outcome::Permanent && stopped_)
            stopped_(config_.name(), redactor_.Redact(std::string(config_.name()) + ": " + line));
        lock.lock();
    }
    return verdict.outcome == Outcome::Delivered || verdict.outcome == Outcome::Drop;
}

}  // namespace vx
