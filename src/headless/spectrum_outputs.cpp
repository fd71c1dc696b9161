/*
 * Carries the results of a spectrum run to as many as four places: a rate file, an event stream, a
 * message broker and a metrics server. Start opens those the command line asks for and must come
 * first; Began, Fed and MinuteClosed follow while sound is processed, and Finish sends the stop
 * event and closes the files. A broker or metrics server that was not asked for is a null pointer,
 * and the methods step round it. Fed and MinuteClosed share one set of counters, so the rate of a
 * closed minute reaches the metrics with the next call of Fed.
 */
#include "headless/spectrum_outputs.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "fleet/fleet_outputs.h"
#include "fleet/mqtt_url.h"
#include "log/device_tag.h"
#include "outputs/json_line.h"
#include "outputs/number_text.h"
#include "outputs/poisson_interval.h"

namespace vx {

namespace {

// As the meter's: long enough for a broker's refusal to arrive, short for one that is away.
constexpr auto kBrokerWait = std::chrono::seconds(2);
// What the broker's link still holds after this wait counts as lost, and Finish then returns
// false.
constexpr auto kBrokerFinishWait = std::chrono::seconds(10);

// The array is zeroed and its last byte kept back from gethostname, so a name cut at the limit
// still ends in a null. A failed call gives an empty string.
std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Counts per second with the limits of their confidence interval; all three stay zero for a minute
// without live time.
struct MinuteRate {
    double cps = 0, low = 0, high = 0;
};

MinuteRate RateOf(const SpectrumMinute& m) {
    if (m.liveSeconds <= 0) return {};
    // The rate is as sure as the waits it was found from (twice the accepted at 5000 cps).
    if (m.rateGaps > 0 && m.tally.accepted > 0) {
        // The interval is taken on the number of gaps and scaled to the rate, so its relative
        // width follows the gaps and not the accepted pulses. With 400 gaps at 20 cps, perGap is
        // 0.05, and a limit of 440 gaps becomes 22 cps.
        const PoissonInterval i = GarwoodInterval(m.rateGaps);
        const double perGap = m.Cps() / static_cast<double>(m.rateGaps);
        return {m.Cps(), i.low * perGap, i.high * perGap};
    }
    // Without gaps the accepted count itself is the Poisson number, and dividing its limits by the
    // live time gives cps. A minute without pulses thus still has an upper limit above zero.
    const PoissonInterval i = GarwoodInterval(m.tally.accepted);
    return {m.Cps(), i.low / m.liveSeconds, i.high / m.liveSeconds};
}

// The accepted pulses are left out because both callers write them as "counts".
nlohmann::ordered_json TallyJson(const PulseTally& t) {
    return {{"pile_up", t.pileUp},
            {"merged", t.merged},
            {"shape", t.badShape},
            {"clipped", t.clipped},
            {"out_of_range", t.outOfRange}};
}

}  // namespace

std::string BesideSpectrum(const std::string& spectrumOut, const char* tail) {
    std::filesystem::path p(spectrumOut);
    // Only the last extension goes: "run.a.csv" with "-rate.csv" gives "run.a-rate.csv", in the
    // same directory.
    p.replace_extension();
    return p.string() + tail;
}

// The fields must keep the order of kSpectrumRateHeader, the time first and then these eight. The
// rejected pulses are one sum here, where the event lists them by reason.
std::string SpectrumRateRow(const SpectrumMinute& m, const LocalTime& time) {
    const MinuteRate r = RateOf(m);
    std::string row = IsoTime(time);
    for (const std::string& field :
         {std::to_string(m.number), std::to_string(m.tally.accepted), DecimalText(m.realSeconds),
          DecimalText(m.liveSeconds), DecimalText(r.cps), DecimalText(r.low), DecimalText(r.high),
          std::to_string(m.tally.Rejected())}) {
        row += ',';
        row += field;
    }
    row += '\n';
    return row;
}

std::string SpectrumMinuteJson(const SpectrumMinute& m, const LocalTime& time) {
    const MinuteRate r = RateOf(m);
    auto j = JsonEvent("spectrum_minute", time);
    j["minute"] = m.number;
    j["counts"] = m.tally.accepted;
    j["real_s"] = JsonNumber(m.realSeconds);
    j["live_s"] = JsonNumber(m.liveSeconds);
    j["cps"] = JsonNumber(r.cps);
    j["cps_low"] = JsonNumber(r.low);
    j["cps_high"] = JsonNumber(r.high);
    j["rejected"] = TallyJson(m.tally);
    return JsonLine(j);
}

SpectrumOutputs::SpectrumOutputs(OutputNoticeSink notices)
    : notices_(notices), rates_("Spectrum rate file", notices), events_("Events", notices) {}

SpectrumOutputs::~SpectrumOutputs() = default;

// The first output that fails ends the method with `error` set. What was opened before it stays
// open until the object is destroyed.
bool SpectrumOutputs::Start(const CommandLine& cl, const std::string& deviceName, bool recording,
                            std::string* error) {
    if (!cl.eventsFile.empty()) {
        if (cl.eventsFile == "-") {
            events_.UseStdout();
        } else if (!events_.Open(cl.eventsFile, false, error)) {
            *error = "--events " + cl.eventsFile + ": " + *error;
            return false;
        }
    }
    if (!cl.noDataFile) {
        const std::string path = BesideSpectrum(cl.spectrum.out, "-rate.csv");
        if (!rates_.Open(path, true, error)) {
            *error = path + ": " + *error;
            return false;
        }
        // The header constant has no line feed, so it is added here.
        rates_.WriteLine(std::string(kSpectrumRateHeader) + "\n");
    }
    const FleetOptions& o = cl.fleet;
    if (!o.metrics.empty()) {
        const auto where = ParseHostPort(o.metrics, error);
        if (!where) {
            *error = "--metrics: " + *error;
            return false;
        }
        metrics_ = std::make_unique<MetricsServer>(deviceName, kVersionNumber);
        if (!metrics_->Start(*where, error)) return false;
        // A first snapshot is in place before the address is printed, so the metrics hold the
        // spectrum's counters before any sound was processed.
        MetricsSnapshot s;
        s.spectrum = counters_;
        metrics_->Update(s);
        std::fprintf(stderr, "vextrion: metrics at %s\n", metrics_->Url().c_str());
    }
    if (!o.mqttUrl.empty()) {
        MqttOptions m;
        if (!BrokerOptions(o, &m, error)) return false;
        // A probe is a counter of its own: beside a tube on the same card, never in its place.
        m.id = o.id.empty() ? DefaultFleetId(HostName(), DeviceTag(deviceName)) + "_spectrum"
                            : ReduceFleetId(o.id);
        m.deviceName = deviceName;
        m.version = kVersionNumber;
        // A live input is announced in every case, a recording only when the options ask for it.
        m.announce = !recording || o.mqttAnnounce;
        m.spectrum = true;
        link_ = std::make_unique<MqttLink>(std::move(m), [](const std::string& line) {
            std::fprintf(stderr, "vextrion: %s\n", line.c_str());
        });
        if (!link_->Start(kBrokerWait, error)) return false;
    }
    return true;
}

void SpectrumOutputs::Began(const LocalTime& time, int32_t sampleRate, int32_t channels) {
    auto j = JsonEvent("spectrum_start", time);
    j["sample_rate"] = sampleRate;
    j["channels"] = channels;
    const std::string line = JsonLine(j);
    events_.WriteLine(line);
    // The line feed that ends a line of the event file is cut off for the broker. This relies on
    // JsonLine ending its text with exactly one.
    if (link_) link_->PublishEvent(line.substr(0, line.size() - 1));
}

// The counters are overwritten with the processor's running totals, not added to, so a skipped
// call loses nothing. The one-minute rate is not touched and stays that of the last closed minute.
void SpectrumOutputs::Fed(const PulseProcessor& p, uint64_t samplesLost) {
    if (!metrics_) return;
    const PulseTally& t = p.Tally();
    counters_.accepted = static_cast<uint64_t>(t.accepted);
    counters_.pileUp = static_cast<uint64_t>(t.pileUp);
    counters_.merged = static_cast<uint64_t>(t.merged);
    counters_.badShape = static_cast<uint64_t>(t.badShape);
    counters_.clipped = static_cast<uint64_t>(t.clipped);
    counters_.outOfRange = static_cast<uint64_t>(t.outOfRange);
    counters_.realSeconds = p.RealSeconds();
    counters_.liveSeconds = p.LiveSeconds();
    counters_.samplesLost = samplesLost;
    MetricsSnapshot s;
    s.spectrum = counters_;
    metrics_->Update(s);
}

void SpectrumOutputs::MinuteClosed(const SpectrumMinute& m, const LocalTime& time) {
    rates_.WriteLine(SpectrumRateRow(m, time));
    const std::string line = SpectrumMinuteJson(m, time);
    events_.WriteLine(line);
    // Only closed minutes are summed. Pulses of a last, unfinished minute appear in the stop
    // event, which takes its counts from the processor.
    countsTotal_ += m.tally.accepted;
    counters_.cps1m = m.Cps();
    if (link_) {
        const MinuteRate r = RateOf(m);
        SpectrumState s;
        s.time = IsoTime(time);
        s.minute = m.number;
        s.counts = m.tally.accepted;
        s.realSeconds = m.realSeconds;
        s.liveSeconds = m.liveSeconds;
        s.cps = r.cps;
        s.cpsLow = r.low;
        s.cpsHigh = r.high;
        s.rejected = m.tally.Rejected();
        // A percentage: 30 rejected of a total of 120 give 25. A minute without pulses gives 0
        // instead of a division by zero.
        s.rejectedShare = m.tally.Total() > 0 ? 100.0 * static_cast<double>(m.tally.Rejected()) /
                                                    static_cast<double>(m.tally.Total())
                                              : 0.0;
        s.countsTotal = countsTotal_;
        link_->PublishState(SpectrumStatePayload(s));
        link_->PublishEvent(line.substr(0, line.size() - 1));
    }
}

bool SpectrumOutputs::Finish(const PulseProcessor& p, const LocalTime& time) {
    auto j = JsonEvent("spectrum_stop", time);
    j["counts"] = p.Tally().accepted;
    j["real_s"] = JsonNumber(p.RealSeconds());
    j["live_s"] = JsonNumber(p.LiveSeconds());
    j["rejected"] = TallyJson(p.Tally());
    const std::string line = JsonLine(j);
    events_.WriteLine(line);
    bool whole = true;
    if (link_) {
        link_->PublishEvent(line.substr(0, line.size() - 1));
        const size_t left = link_->Finish(kBrokerFinishWait);
        // Both messages still queued after the wait and those dropped at any time in the run make
        // it incomplete.
        whole = left + link_->Stats().dropped == 0;
    }
    // Both files are closed before their lost lines are asked for, so the answer covers the stop
    // event too.
    rates_.Close();
    events_.Close();
    return whole && rates_.LostLines() == 0 && events_.LostLines() == 0;
}

}  // namespace vx
