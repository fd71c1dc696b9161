/*
 * Turns scanned blocks and closed minutes into AlarmRaised events with a readable text. Both
 * handlers run the shared state in watch_ (and rise_ for the relative alarm) through the rule
 * functions and hand each change to Queue, which adds the threshold, time and text. The finished
 * events wait in pending_, in the order they arose, until PublishPending sends them.
 */
#include "fleet/alarm_watcher.h"

#include <cstdio>

#include "engine/capture_format.h"

namespace vx {

namespace {

// Only a Rise change brings its own bound; the others are looked up from what is in force now. For
// the fault that is max(60, 12000 / factor): a factor of 100 gives 120 s, one of 300 would give 40
// s and so gets 60 s.
double ThresholdOf(const AlarmLevels& levels, const AlarmChange& change, int32_t factor) {
    switch (change.level) {
        case AlarmLevel::Warning:
            return levels.warnUsvH;
        case AlarmLevel::Alarm:
            return levels.alarmUsvH;
        case AlarmLevel::Fault:
            return FaultSilenceSeconds(factor);
        case AlarmLevel::Rise:
            return change.threshold;
    }
    return 0.0;
}

}  // namespace

// Time is measured in sound, not by the wall clock, so a block of 2205 bytes adds 0.05 s to the
// silence.
void AlarmWatcher::OnBlockScanned(const BlockScanned& e) {
    // A block of 4410 bytes is 0.1 s of sound; a short last block of a recording is less.
    const double seconds = static_cast<double>(e.byteCount) / (kBlockBytes * 10.0);
    for (const AlarmChange& c :
         OnBlockPulses(watch_, e.pulsesInBlock, seconds, settings_.conversionFactor))
        Queue(c, clock_.Now(), e.clockMs);
}

void AlarmWatcher::OnMinuteClosed(const MinuteClosed& e) {
    for (const AlarmChange& c : OnMinuteDose(watch_, levels_, e.dose)) Queue(c, e.time, e.clockMs);
    if (const auto rise = OnMinuteRise(rise_, e.count, e.blocks / 10.0)) {
        // OnMinuteRise works on rise_ alone, so its result is copied here; otherwise watch() would
        // show the other three conditions but not this one.
        watch_.active[static_cast<size_t>(AlarmLevel::Rise)] = rise->on;
        Queue(*rise, e.time, e.clockMs);
    }
}

void AlarmWatcher::Queue(const AlarmChange& change, const LocalTime& time, uint32_t clockMs) {
    AlarmRaised a;
    a.level = change.level;
    a.active = change.on;
    a.value = change.value;
    a.threshold = ThresholdOf(levels_, change, settings_.conversionFactor);
    a.time = time;
    a.clockMs = clockMs;
    // Made last, since AlarmText reads the level, state, value and threshold set above. Levels
    // changed later do not alter an event already waiting.
    a.text = AlarmText(a);
    pending_.push_back(std::move(a));
}

void AlarmWatcher::PublishPending(MeasurementBus& bus) {
    // Taken first: a listener's reaction may process another block and add to the list.
    std::vector<AlarmRaised> now;
    now.swap(pending_);
    // Events queued during this loop land in the emptied pending_ and go out with the next call.
    for (const AlarmRaised& a : now) bus.Publish(a);
}

std::string AlarmText(const AlarmRaised& a) {
    char text[160];
    if (a.level == AlarmLevel::Fault) {
        if (a.active)
            std::snprintf(text, sizeof text,
                          "fault: no pulse for %.0f s - check the tube and its cable", a.value);
        else
            std::snprintf(text, sizeof text, "fault cleared: pulses again after %.0f s", a.value);
    } else if (a.level == AlarmLevel::Rise) {
        if (a.active)
            std::snprintf(text, sizeof text,
                          "rise: the recent mean %.1f CPM reached %.1f CPM, well above the "
                          "background",
                          a.value, a.threshold);
        else
            std::snprintf(text, sizeof text,
                          "rise cleared: the recent mean %.1f CPM is back near the background",
                          a.value);
    } else if (a.active) {
        std::snprintf(text, sizeof text, "%s: %.4f \u00B5Sv/h reached the level %.4f \u00B5Sv/h",
                      AlarmLevelName(a.level), a.value, a.threshold);
    } else {
        // The 0.8 is spelled out in the text, so it has to be changed together with
        // kAlarmClearShare. A level of 0.5 clears below 0.4.
        std::snprintf(text, sizeof text,
                      "%s cleared: %.4f \u00B5Sv/h is below 0.8 x %.4f \u00B5Sv/h",
                      AlarmLevelName(a.level), a.value, a.threshold);
    }
    return text;
}

}  // namespace vx
