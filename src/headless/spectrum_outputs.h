#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "engine/clock.h"
#include "fleet/metrics_server.h"
#include "fleet/mqtt_link.h"
#include "outputs/output_file.h"
#include "spectrum/rate_minutes.h"

namespace vx {

// The first line of a spectrum run's rate file, without its line feed.
inline constexpr std::string_view kSpectrumRateHeader =
    "time,minute,counts,real_s,live_s,cps,cps_low,cps_high,rejected";

// A file beside `--spectrum-out FILE.ext`: FILE<tail>, as "FILE-rate.csv" for the rate file and
// "FILE-shape.json" for the shape the run learnt.
std::string BesideSpectrum(const std::string& spectrumOut, const char* tail);

// One closed minute as a row of the rate file, and as a "spectrum_minute" event line.
std::string SpectrumRateRow(const SpectrumMinute& m, const LocalTime& time);
std::string SpectrumMinuteJson(const SpectrumMinute& m, const LocalTime& time);

// A gamma probe logged like a tube: the spectrum's count rate per closed minute into the rate
// file, the events (--events), the broker (--mqtt, as a counter of its own) and the metrics
// (--metrics). Everything runs on the spectrum's thread; the broker's link only queues.
class SpectrumOutputs {
  public:
    explicit SpectrumOutputs(OutputNoticeSink notices);
    ~SpectrumOutputs();

    // Opens what the command line asks for. False, with `error`, when one cannot be had: the
    // run then measures nothing.
    bool Start(const CommandLine& cl, const std::string& deviceName, bool recording,
               std::string* error);
    // The spectrum began (its shape ready): the start event.
    void Began(const LocalTime& time, int32_t sampleRate, int32_t channels);
    // After each piece of sound: the metrics' counters.
    void Fed(const PulseProcessor& p, uint64_t samplesLost);
    void MinuteClosed(const SpectrumMinute& m, const LocalTime& time);
    // The stop event; the broker gets what is queued. False when a line or message was lost.
    bool Finish(const PulseProcessor& p, const LocalTime& time);

    const MetricsServer* metrics() const { return metrics_.get(); }

  private:
    OutputNoticeSink notices_;
    OutputFile rates_;
    OutputFile events_;
    std::unique_ptr<MqttLink> link_;
    std::unique_ptr<MetricsServer> metrics_;
    SpectrumCounters counters_;
    int64_t countsTotal_ = 0;
};

}  // namespace vx
