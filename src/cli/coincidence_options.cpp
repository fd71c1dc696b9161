/*
 * Merges the two-tube options with the defaults and checks the merged result, so a window given
 * alone is measured against the default delay.
 */
#include "cli/coincidence_options.h"

namespace vx {

CoincidenceSettings SettingsOf(const CoincidenceOptions& o) {
    CoincidenceSettings s;
    if (o.windowFrames) s.windowFrames = *o.windowFrames;
    if (o.delayMs) s.delayMs = *o.delayMs;
    // A threshold not given is passed on as empty, not as a default number.
    s.leftThreshold = o.leftThreshold;
    s.rightThreshold = o.rightThreshold;
    return s;
}

std::string CoincidenceUsageError(const CoincidenceOptions& o) {
    if (!o.enabled && (o.windowFrames || o.delayMs || o.leftThreshold || o.rightThreshold))
        return "--window, --delay, --left-threshold and --right-threshold go with --coincidence";
    if (!o.enabled) return {};
    // With a window of 50 frames, a delay of 100 is refused and 101 passes.
    const CoincidenceSettings s = SettingsOf(o);
    // A delayed right pulse that can still meet its own left one is no chance coincidence.
    if (DelayFrames(s) <= 2 * s.windowFrames)
        return "--delay " + std::to_string(DelayFrames(s)) + " frames is within twice --window " +
               std::to_string(s.windowFrames) + ": the delayed pulses would meet their own";
    return {};
}

}  // namespace vx
