#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vx {

// A moving average over one output sample's worth of input: before a linear-interpolating
// decimation it keeps a click narrower than the output's sample spacing from falling between two
// output samples, at a small fraction of the cost of a windowed-sinc converter.
class BoxFilter {
  public:
    void Reset(int width, int channels) {
        width_ = std::max(width, 1);
        channels_ = static_cast<size_t>(channels);
        history_.assign(static_cast<size_t>(width_) * channels_, 0.0f);
        sums_.assign(channels_, 0.0);
        at_ = 0;
    }
    void Apply(float* frames, size_t count) {
        if (width_ <= 1) return;
        const double scale = 1.0 / width_;
        const auto width = static_cast<size_t>(width_);
        size_t at = at_;
        for (size_t c = 0; c < channels_; ++c) {
            float* history = history_.data() + c * width;
            double sum = sums_[c];
            at = at_;
            for (size_t i = 0; i < count; ++i) {
                float& v = frames[i * channels_ + c];
                sum += v - history[at];
                history[at] = v;
                v = static_cast<float>(sum * scale);
                if (++at == width) at = 0;
            }
            sums_[c] = sum;
        }
        at_ = at;
    }

  private:
    int width_ = 1;
    size_t channels_ = 1;
    std::vector<float> history_;
    std::vector<double> sums_;
    size_t at_ = 0;
};

}  // namespace vx
