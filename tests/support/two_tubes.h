#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/capture_format.h"

namespace vx::test {

// Two GM tubes on the two channels of a made stream: independent Poisson clicks on each, and
// pairs of clicks that are one particle through both tubes, the pair jittered by up to a frame.
struct TwoTubePlan {
    int64_t frames = 0;
    double leftCpm = 0.0;
    double rightCpm = 0.0;
    int truePairs = 0;
    int16_t leftHeight = 12000;  // the tubes' pulses differ
    int16_t rightHeight = 8000;
    // No independent click within kChanceGuard frames of a click of the other tube: every
    // coincidence is then a true one.
    bool chanceFree = false;
    uint32_t seed = 1;
};

// Clicks of one tube are at least this far apart: a click and the dead time after it end first.
inline constexpr int64_t kClickSpacing = 16;
inline constexpr int64_t kChanceGuard = 12;

struct TwoTubeClicks {
    std::vector<int64_t> left, right;  // the first frame of every click: where a pulse is
    int truePairs = 0;
};

TwoTubeClicks PlanClicks(const TwoTubePlan& plan);

// Left clicks with a right click within `window` frames: the coincidences a counter must find
// when each tube's clicks are more than 2·window + 1 frames apart (no click can pair twice).
int64_t PairsWithin(const std::vector<int64_t>& left, const std::vector<int64_t>& right,
                    int64_t window);

// The clicks as sound, a little noise under them, cut into blocks as the device cuts them.
class TwoTubeStream {
  public:
    TwoTubeStream(const TwoTubeClicks& clicks, int16_t leftHeight, int16_t rightHeight,
                  uint32_t seed = 7);

    // The next `byteCount` bytes of the stream into `block`.
    void Next(CaptureBlock& block, int32_t byteCount = kBlockBytes);
    int64_t Position() const { return bytes_; }

  private:
    int16_t Sample(int64_t frame, int channel);

    const TwoTubeClicks& clicks_;
    int16_t heights_[2];
    size_t cursor_[2] = {0, 0};
    int64_t bytes_ = 0;
    uint32_t noise_;
};

}  // namespace vx::test
