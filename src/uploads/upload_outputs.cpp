/*
 * Passes measurement events from the bus to one ServiceSender per configured service. Closed
 * minutes go as figures to the ordinary services, while webhooks get JSON lines through ToEvents.
 * A sender that stops reports into stopped_, and AfterBlocks later publishes those reports on the
 * bus. Each sender has a ServiceTest at the same index, which StartTest and TestOf use. Start must
 * succeed before events arrive, and Finish ends the tests first and the senders after them.
 */
#include "uploads/upload_outputs.h"

#include <unistd.h>

#include <climits>

#include "fleet/mqtt_url.h"
#include "log/device_tag.h"
#include "outputs/json_events.h"
#include "uploads/upload_item.h"
#include "uploads/upload_libraries.h"

namespace vx {

namespace {

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An outbox row holds its event without the line end; one newline at most is removed.
std::string WithoutLineEnd(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

}  // namespace

std::string DefaultUploadsPath(const std::string& settingsFilePath) {
    return Folder(settingsFilePath) + "uploads.ini";
}

// Each service gets an outbox of its own beside the settings file: "lab.ini" and "radmon" give
// "lab-outbox-radmon.sqlite". A path without ".ini" is kept whole.
std::string OutboxPath(const std::string& settingsFilePath, const std::string& service) {
    std::string base = settingsFilePath;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".ini") == 0)
        base.resize(base.size() - 4);
    return base + "-outbox-" + service + ".sqlite";
}

std::string UploadCounterId(const std::string& idOption, const std::string& deviceName) {
    std::string id;
    if (!idOption.empty()) {
        id = ReduceFleetId(idOption);
    } else {
        // The buffer is zeroed and its last byte withheld from gethostname, so even a truncated
        // name ends in a null. If the call fails, the id is built from an empty host name.
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
        id = DefaultFleetId(host, DeviceTag(deviceName));
    }
    return id.empty() ? "counter" : id;
}

UploadOutputs::UploadOutputs(MeasurementBus& bus, Clock& clock,
                             std::function<void(const std::string&)> note)
    : bus_(bus), clock_(clock), note_(std::move(note)) {}

UploadOutputs::~UploadOutputs() {
    // Detached first, so that no event arrives while the senders are being ended. After a failed
    // Start there is nothing to detach.
    if (attached_) bus_.Detach(this);
    Finish(std::chrono::milliseconds(0));
}

bool UploadOutputs::Start(const UploadConfig& config, const std::string& settingsFilePath,
                          const std::string& counterId, const std::string& version,
                          std::string* error, const RetryPolicy& retry) {
    // Without services neither library is loaded and the bus is not attached.
    if (config.services.empty()) return true;
    if (!LoadCurl(error) || !LoadSqlite(error)) return false;
    software_ = "Vextrion " + version;
    counterId_ = counterId;
    for (const ServiceConfig& service : config.services) {
        SenderSetup setup;
        setup.outboxPath = OutboxPath(settingsFilePath, service.name());
        setup.software = "Vextrion " + version;
        setup.userAgent = "Vextrion/" + version;
        setup.counterId = counterId;
        setup.retry = retry;
        auto sender = std::make_unique<ServiceSender>(
            service, setup, note_, [this](const std::string& name, const std::string& text) {
                // The time fields stay blank here; AfterBlocks fills them from the clock when it
                // takes the report out under the same lock.
                std::lock_guard lock(stoppedMutex_);
                stopped_.push_back({name, text, {}, 0});
            });
        if (!sender->Start(error)) return false;
        // Pushed together with the sender, and only once that has started, so an index means the
        // same service in tests_ and senders_.
        tests_.push_back(std::make_unique<ServiceTest>(service.kind, sender->redactor(),
                                                       setup.userAgent, setup.timeoutSeconds));
        senders_.push_back(std::move(sender));
    }
    // Attached last, so the first event finds every sender in place.
    bus_.AttachAddition(this);
    attached_ = true;
    return true;
}

void UploadOutputs::ToEvents(const std::string& eventJson, int64_t timeUtc, bool isMinute) {
    for (auto& s : senders_) {
        const ServiceConfig& c = s->config();
        // Minutes go only to a webhook that asked for them; other events go to every webhook.
        if (c.kind != ServiceKind::Webhook || (isMinute && !c.minutes)) continue;
        OutboxEntry e;
        e.kind = EntryKind::Event;
        e.eventJson = eventJson;
        e.timeUtc = timeUtc;
        s->Add(std::move(e));
    }
}

void UploadOutputs::OnMeasurementStarted(const MeasurementStarted& e) {
    ToEvents(WithoutLineEnd(StartedJson(e)), UtcSeconds(e.time), false);
}

void UploadOutputs::OnMinuteClosed(const MinuteClosed& e) {
    const UploadMinute minute = UploadMinuteOf(e);
    {
        // StartTest copies the minute under the same lock.
        std::lock_guard lock(minuteMutex_);
        newestMinute_ = minute;
    }
    for (auto& s : senders_) {
        if (s->config().kind == ServiceKind::Webhook) continue;
        OutboxEntry entry;
        entry.minute = minute;
        entry.timeUtc = minute.endUtc;
        s->Add(std::move(entry));
    }
    // The JSON line is built only if some webhook wants minutes.
    bool anyWebhookMinutes = false;
    for (auto& s : senders_)
        anyWebhookMinutes |= s->config().kind == ServiceKind::Webhook && s->config().minutes;
    if (anyWebhookMinutes) ToEvents(WithoutLineEnd(MinuteJson(e)), minute.endUtc, true);
}

void UploadOutputs::OnMeasurementStopped(const MeasurementStopped& e) {
    ToEvents(WithoutLineEnd(StoppedJson(e)), UtcSeconds(e.time), false);
}

void UploadOutputs::OnAlarm(const AlarmRaised& e) {
    ToEvents(WithoutLineEnd(AlarmJson(e)), UtcSeconds(e.time), false);
}

void UploadOutputs::OnCountingChecked(const CountingChecked& e) {
    ToEvents(WithoutLineEnd(CountingJson(e)), UtcSeconds(e.time), false);
}

void UploadOutputs::AfterBlocks() {
    std::vector<UploadStopped> events;
    {
        std::lock_guard lock(stoppedMutex_);
        if (stopped_.empty()) return;
        // Swapping empties stopped_ and lets the lock go before anything is published, so a sender
        // reporting meanwhile does not wait for the bus.
        events.swap(stopped_);
    }
    const LocalTime now = clock_.Now();
    const uint32_t ms = clock_.NowMs();
    for (UploadStopped& e : events) {
        e.time = now;
        e.clockMs = ms;
        bus_.Publish(e);
        // The webhook hears of another service's trouble too.
        ToEvents(WithoutLineEnd(UploadJson(e)), UtcSeconds(now), false);
    }
}

void UploadOutputs::Finish(std::chrono::milliseconds timeout) {
    if (finished_) return;
    // Makes the destructor's own call return at once when Finish has already run.
    finished_ = true;
    // A Test in flight is cancelled: the closing window does not wait for a slow service.
    tests_.clear();
    // Side by side: each gets the whole time, not a share of it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // All senders get the same deadline before the first is joined. Joining inside this loop would
    // let one slow service use up the time of those after it.
    for (auto& s : senders_) s->BeginFinish(deadline);
    for (auto& s : senders_) s->Join();
    for (auto& s : senders_) {
        // Read after the joins, so the count includes what was delivered during the wait.
        const SenderStatus status = s->Status();
        if (status.pending > 0 && note_)
            note_(status.service + ": " + std::to_string(status.pending) +
                  " waiting in the outbox for the next run");
    }
}

std::vector<SenderStatus> UploadOutputs::Statuses() const {
    std::vector<SenderStatus> out;
    for (const auto& s : senders_) out.push_back(s->Status());
    return out;
}

void UploadOutputs::StartTest(size_t index) {
    // Finish empties tests_ but keeps senders_, so checking against tests_ also turns a Test after
    // Finish into a no-op.
    if (index >= tests_.size()) return;
    ServiceSender& sender = *senders_[index];
    std::optional<UploadMinute> minute;
    {
        std::lock_guard lock(minuteMutex_);
        minute = newestMinute_;
    }
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string event =
        TestEventJson(sender.config().name(), LocalTimeAt(now).value_or(LocalTime{1970, 1, 1}));
    const std::optional<HttpRequest> request =
        TestRequest(sender.config(), minute, event, software_, counterId_);
    if (!request) {
        tests_[index]->Refuse(
            "nothing sent: a Test sends the newest minute, and none has closed "
            "yet");
        return;
    }
    // The callback runs on the test's thread and holds a reference to the sender, which is why
    // Finish destroys the tests while the senders still exist. If an earlier Test is still
    // running, Start returns false and this call has no effect.
    tests_[index]->Start(*request, [&sender] { sender.HoldOff(); });
}

TestAnswer UploadOutputs::TestOf(size_t index) const {
    return index < tests_.size() ? tests_[index]->Answer() : TestAnswer{};
}

std::vector<UploadBacklog> UploadOutputs::Backlog() const {
    std::vector<UploadBacklog> out;
    for (const SenderStatus& s : Statuses())
        out.push_back({s.service, s.pending, s.dropped, s.lastDeliveredUtc, s.stopped});
    return out;
}

std::string UploadOutputs::Redact(std::string text) const {
    // The text passes through every sender's redactor in turn, since it may hold the secret of any
    // service. Without senders it comes back unchanged.
    for (const auto& s : senders_) text = s->redactor().Redact(std::move(text));
    return text;
}

}  // namespace vx
