/*
 * Turns the two-tube counter's events into report lines. A closed minute is written from the
 * counts its event carries, while the closing total is read from the counter itself when the stop
 * is heard, so those counts must still stand then.
 */
#include "headless/coincidence_report.h"

#include "log/format_text.h"
#include "log/time_text.h"
#include "outputs/coincidence_figures.h"

namespace vx {

std::string CoincidenceMinuteLine(const std::string& time, const CoincidenceMinute& e) {
    const ChannelCounts& c = e.counts;
    const CoincidenceFigures f = FiguresOf(c, e.windowFrames);
    // The casts make the arguments fit %lld whatever integer type the counts have.
    return FormatText(
        "%s coincidence %d %lld left %lld right %lld coincident %lld delayed %.4f expected "
        "%lld net\n",
        time.c_str(), e.number, static_cast<long long>(c.left), static_cast<long long>(c.right),
        static_cast<long long>(c.coincidences), static_cast<long long>(c.delayed),
        f.expectedAccidentals, static_cast<long long>(f.net));
}

std::string CoincidenceTotalLine(const std::string& time, const ChannelCounts& c,
                                 int32_t windowFrames) {
    const CoincidenceRates r = PerHour(c, windowFrames);
    // The seconds come from FiguresOf and the rate with its limits from PerHour; both need the
    // same counts and window to agree.
    return FormatText(
        "%s coincidence-total %lld left %lld right %lld coincident %lld delayed %.1f s %.2f "
        "net/h %.2f..%.2f\n",
        time.c_str(), static_cast<long long>(c.left), static_cast<long long>(c.right),
        static_cast<long long>(c.coincidences), static_cast<long long>(c.delayed),
        FiguresOf(c, windowFrames).seconds, r.net, r.netLow, r.netHigh);
}

void CoincidenceReport::OnCoincidenceMinute(const CoincidenceMinute& e) {
    report_.Write(CoincidenceMinuteLine(TimeText(e.time, TimeForm::Time), e));
}

void CoincidenceReport::OnCoincidenceStopped(const MeasurementStopped& e) {
    // A stop with no measurement running has no total to tell.
    if (!e.wasMeasuring) return;
    report_.Write(CoincidenceTotalLine(TimeText(e.time, TimeForm::Time), counter_.sinceStart(),
                                       counter_.settings().windowFrames));
}

}  // namespace vx
