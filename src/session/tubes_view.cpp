/*
 * Keeps the minutes of a two-tube measurement and words them for the panel. The coincidence events
 * fill a TubesView: a start clears it, each minute appends to it, and a stop only marks it as
 * ended. The text functions read the view without changing it, so the last figures can still be
 * shown after a stop.
 */
#include "session/tubes_view.h"

#include "engine/capture_format.h"
#include "log/format_text.h"
#include "log/time_text.h"

namespace vx {

namespace {

std::string PerHourText(double v) {
    return FormatText("%.1f /h", v);
}

std::string IntervalText(const CoincidenceRates& r) {
    return FormatText("%.1f to %.1f /h", r.netLow, r.netHigh);
}

// Scales the delayed count by the time its frames span: 2 delayed in 60 * kSampleRate frames, one
// minute, give 120 per hour. Without frames the rate is 0, which avoids a division by zero.
double DelayedPerHour(const ChannelCounts& c) {
    if (c.frames <= 0) return 0.0;
    return static_cast<double>(c.delayed) * 3600.0 * kSampleRate / static_cast<double>(c.frames);
}

}  // namespace

void BeginTubes(TubesView& view, const CoincidenceStarted& e) {
    // Assigning a fresh view drops the minutes and totals of the measurement before.
    view = TubesView{};
    view.started = true;
    view.measuring = true;
    view.startedAt = e.time;
    view.windowFrames = e.windowFrames;
    view.delayFrames = e.delayFrames;
    view.leftThreshold = e.leftThreshold;
    view.rightThreshold = e.rightThreshold;
}

void AddTubesMinute(TubesView& view, const CoincidenceMinute& e) {
    TubesMinute m;
    m.number = e.number;
    m.closedAt = SecondsSinceEpoch(e.time);
    m.counts = e.counts;
    m.rates = PerHour(e.counts, e.windowFrames);
    m.sinceStart = PerHour(e.sinceStart, e.windowFrames);
    // The event carries the running total, so it replaces the view's counts; adding it would count
    // earlier minutes again.
    view.sinceStart = e.sinceStart;
    view.minutes.push_back(m);
}

void EndTubes(TubesView& view) {
    view.measuring = false;
}

std::array<TubesRow, kTubesRows> TubesRows(const TubesView& view) {
    std::array<TubesRow, kTubesRows> rows = {{{"Left tube", "", ""},
                                              {"Right tube", "", ""},
                                              {"Coincident", "", ""},
                                              {"By chance (right delayed)", "", ""},
                                              {"Net", "", ""},
                                              {"Net, 95 % interval", "", ""}}};
    if (view.minutes.empty()) {
        // Before the first minute closes there is no rate to tell, and minutes.back() below needs
        // at least one entry.
        for (TubesRow& r : rows) r.lastMinute = r.sinceStart = "-";
        return rows;
    }
    const TubesMinute& last = view.minutes.back();
    // One routine fills either column, chosen by a pointer to member; its row indexes must match
    // the order of the names above.
    const auto fill = [&rows](const CoincidenceRates& r, double delayed,
                              std::string TubesRow::*column) {
        rows[0].*column = PerHourText(r.left);
        rows[1].*column = PerHourText(r.right);
        rows[2].*column = PerHourText(r.coincidences);
        rows[3].*column = PerHourText(delayed);
        rows[4].*column = PerHourText(r.net);
        rows[5].*column = IntervalText(r);
    };
    fill(last.rates, DelayedPerHour(last.counts), &TubesRow::lastMinute);
    fill(last.sinceStart, DelayedPerHour(view.sinceStart), &TubesRow::sinceStart);
    return rows;
}

std::string TubesHeading(const TubesView& view) {
    if (!view.started) return "Two tubes: Start a measurement to count them";
    const std::string since =
        TimeText(view.startedAt, TimeForm::Date) + " " + TimeText(view.startedAt, TimeForm::Time);
    const size_t n = view.minutes.size();
    // The delay is told in milliseconds: kSampleRate / 20 frames read as 50.0 ms. The 1000.0 keeps
    // the division in floating point.
    return FormatText("%s %s, %zu minute%s; window ±%d frame%s, right delayed %.1f ms",
                      view.measuring ? "Measuring since" : "Stopped, measured from", since.c_str(),
                      n, n == 1 ? "" : "s", view.windowFrames, view.windowFrames == 1 ? "" : "s",
                      view.delayFrames * 1000.0 / kSampleRate);
}

std::string TubesCountsLine(const TubesView& view) {
    const ChannelCounts& c = view.sinceStart;
    // The expected chance count is computed from the totals, to stand beside the delayed count
    // that was measured.
    const CoincidenceFigures f = FiguresOf(c, view.windowFrames);
    return FormatText(
        "Since Start: left %lld, right %lld, coincident %lld, by chance %lld measured and %.1f "
        "expected; thresholds %d and %d",
        static_cast<long long>(c.left), static_cast<long long>(c.right),
        static_cast<long long>(c.coincidences), static_cast<long long>(c.delayed),
        f.expectedAccidentals, view.leftThreshold, view.rightThreshold);
}

}  // namespace vx
