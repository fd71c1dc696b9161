#pragma once

#include <cstdint>
#include <optional>

#include "spectrum/pulse_processor.h"

namespace vx {

// One minute of the spectrum's sound closed, as the meter closes its minutes: what the probe
// counted in it, for the per-minute outputs. A minute is 60 s of sound at the card's rate from
// the moment the spectrum began (the shape ready).
struct SpectrumMinute {
    int32_t number = 0;  // 1, 2, ... from the spectrum's start
    double realSeconds = 0;
    double liveSeconds = 0;
    PulseTally tally;      // of this minute alone
    int64_t rateGaps = 0;  // the waits between peaks its rate was found from
    // Accepted pulses over live time: the probe's rate, pile-up and rejections made good.
    double Cps() const {
        return liveSeconds > 0 ? static_cast<double>(tally.accepted) / liveSeconds : 0.0;
    }
};

// Cuts the processor's running totals into minutes. The caller feeds at most SamplesLeft() at a
// time, so each minute ends on the sample.
class RateMinutes {
  public:
    explicit RateMinutes(int64_t minuteSamples) : minuteSamples_(minuteSamples) {}

    // How many samples the open minute still wants; any number while the shape is learnt.
    int64_t SamplesLeft(const PulseProcessor& p) const;
    // The minute that closed with the samples fed so far, if one did.
    std::optional<SpectrumMinute> Close(const PulseProcessor& p);
    int32_t Closed() const { return closed_; }

  private:
    int64_t minuteSamples_;
    int32_t closed_ = 0;
    PulseTally before_;  // the totals at the last minute's end
    double liveBefore_ = 0;
    int64_t gapsBefore_ = 0;
};

}  // namespace vx
