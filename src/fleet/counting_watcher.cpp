/*
 * Runs each scanned block through CheckBlock, whose state lives in check_, and queues a
 * CountingChecked for PublishPending when the verdict changes.
 */
#include "fleet/counting_watcher.h"

#include "engine/capture_format.h"

namespace vx {

void CountingWatcher::OnBlockScanned(const BlockScanned& e) {
    const std::optional<CountingChange> change =
        CheckBlock(check_, e.pulseFrames.data(), e.pulseFrames.size(), e.byteCount / kBlockAlign,
                   e.deadFrames);
    if (!change) return;
    CountingChecked c;
    c.active = change->fault != CountingFault::None;
    // On recovery the new fault is None, so the cause named is the one that has just ended.
    c.cause = CountingFaultName(c.active ? change->fault : change->previous);
    c.text = change->text;
    c.shortExcessSigma = check_.last.shortExcessSigma;
    c.mainsLocking = check_.last.mainsLocking;
    c.dispersion = check_.dispersion;
    c.time = clock_.Now();
    c.clockMs = e.clockMs;
    pending_.push_back(std::move(c));
}

void CountingWatcher::PublishPending(MeasurementBus& bus) {
    std::vector<CountingChecked> changes;
    changes.swap(pending_);
    for (const CountingChecked& c : changes) bus.Publish(c);
}

}  // namespace vx
