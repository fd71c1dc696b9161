/*
 * Shows the two tubes' figures in their own status field, replacing the text with each closed
 * minute.
 */
#include "session/coincidence_status.h"

#include "log/format_text.h"
#include "outputs/coincidence_figures.h"

namespace vx {

std::string TubesStatusText(const CoincidenceMinute& e) {
    const ChannelCounts& c = e.counts;
    // The rate and its interval cover the time since Start, while the counts beside them are the
    // last minute's alone.
    const CoincidenceRates r = PerHour(e.sinceStart, e.windowFrames);
    return FormatText("Tubes L %lld R %lld C %lld /min, net %.1f /h (%.1f to %.1f)",
                      static_cast<long long>(c.left), static_cast<long long>(c.right),
                      static_cast<long long>(c.coincidences), r.net, r.netLow, r.netHigh);
}

void TubesStatus::OnCoincidenceStarted(const CoincidenceStarted&) {
    // Stands in until the first minute closes.
    window_.ShowStatus(StatusField::Tubes, "Tubes: the first minute is being counted");
}

void TubesStatus::OnCoincidenceMinute(const CoincidenceMinute& e) {
    window_.ShowStatus(StatusField::Tubes, TubesStatusText(e));
}

}  // namespace vx
