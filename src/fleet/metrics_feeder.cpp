/*
 * Turns the engine's events into one running metrics snapshot. A handler changes its own fields
 * and then passes the whole snapshot to the server, so the fields it left alone go out again with
 * their last values. The handlers share snapshot_ without a lock, so no two of them may run at the
 * same time.
 */
#include "fleet/metrics_feeder.h"

namespace vx {

void MetricsFeeder::OnBlockScanned(const BlockScanned& e) {
    // Added before the rates are read, so that they take this block in.
    rates_.Add(e.pulsesInBlock);
    snapshot_.pulsesTotal += static_cast<uint64_t>(e.pulsesInBlock);
    snapshot_.cpm1m = rates_.Cpm(RateWindow::kMinuteBlocks);
    snapshot_.cpm5m = rates_.Cpm(RateWindow::kFiveMinuteBlocks);
    const int32_t factor = settings_.conversionFactor;
    // A factor of 0 or less gives 0 instead of a division by zero. The division is in floating
    // point: 20 cpm at a factor of 100 gives 0.2.
    snapshot_.usvH = factor > 0 ? snapshot_.cpm1m / factor : 0.0;
    snapshot_.deadTimeSeconds = DetectorDeadTimeSeconds(e.deadFrames);
    if (captureOverruns) snapshot_.captureOverruns = captureOverruns();
    if (logWriteFailures) snapshot_.logWriteFailures = logWriteFailures();
    server_.Update(snapshot_);
}

void MetricsFeeder::OnChannelsScanned(const ChannelsScanned& e) {
    // The event carries lifetime totals, so they replace the old counters and are not added to
    // them. From the first such event on, the tube families are served.
    TubeCounters& t = snapshot_.tubes.emplace();
    t.left = static_cast<uint64_t>(e.lifetime.left);
    t.right = static_cast<uint64_t>(e.lifetime.right);
    t.coincidences = static_cast<uint64_t>(e.lifetime.coincidences);
    t.delayed = static_cast<uint64_t>(e.lifetime.delayed);
    server_.Update(snapshot_);
}

void MetricsFeeder::OnAlarm(const AlarmRaised& e) {
    snapshot_.alarm[static_cast<size_t>(e.level)] = e.active;
    server_.Update(snapshot_);
}

void MetricsFeeder::OnSoundGap(const SoundGap& e) {
    snapshot_.soundGaps += 1;
    snapshot_.soundGapSeconds += e.seconds;
    server_.Update(snapshot_);
}

void MetricsFeeder::OnCountingChecked(const CountingChecked& e) {
    snapshot_.countingSuspect = e.active;
    server_.Update(snapshot_);
}

}  // namespace vx
