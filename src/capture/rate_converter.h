#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// Converts interleaved float frames (full scale ±1) of one sample rate to 11025 Hz with sox's own
// high-quality resampler (libsoxr): a band-limited conversion that keeps a click's height as a
// sound card's anti-alias filter would, far faster than a windowed-sinc converter. Used for
// recordings and for sound cards that will not record at 11025 Hz.
class RateConverter {
  public:
    // Null with `error` saying why when `inputRate` cannot be converted (at most 256 times
    // either way) or `channels` is not 1 or 2.
    static std::unique_ptr<RateConverter> Create(int32_t inputRate, int32_t channels,
                                                 std::string* error);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Takes all `frames` frames of `in` and appends the frames that come out to `out`. The
    // converter keeps a few milliseconds back for its filter; Finish gives them.
    void Convert(const float* in, size_t frames, std::vector<float>& out);
    // The end of the input: appends the frames still held back, and then the last frame's level
    // for a few tens of milliseconds (the caller cuts the output to the input's length).
    void Finish(std::vector<float>& out);

    // Output frames per input frame.
    double Ratio() const { return ratio_; }
    int32_t Channels() const { return channels_; }

  private:
    struct Soxr;
    RateConverter(std::unique_ptr<Soxr> soxr, int32_t inputRate, int32_t channels);
    void Run(const float* in, size_t frames, std::vector<float>& out);
    void Prime(const float* firstFrame, std::vector<float>& out);
    std::vector<float> Copies(const float* frame, size_t frames) const;
    // Removes from what was appended at `from` on the frames of the start still to be dropped.
    void DropPending(std::vector<float>& out, size_t from);

    std::unique_ptr<Soxr> soxr_;
    int32_t inputRate_;
    double ratio_;
    int32_t channels_;
    bool primed_ = false;
    size_t pendingDrop_ = 0;
    std::vector<float> lastFrame_;
};

// Float samples to 16-bit, rounded, full scale and beyond clipped.
void FloatToShort(const float* in, int16_t* out, size_t count);

}  // namespace vx
