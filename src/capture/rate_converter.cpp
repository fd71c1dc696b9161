#include "capture/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "capture/sound_libraries.h"
#include "engine/capture_format.h"

namespace vx {

namespace {

// Output frames made per call into the converter.
constexpr size_t kStepFrames = 4096;

}  // namespace

struct RateConverter::Soxr {
    soxr_t handle = nullptr;
    ~Soxr() {
        if (handle) SoxrApi().soxr_delete(handle);
    }
};

std::unique_ptr<RateConverter> RateConverter::Create(int32_t inputRate, int32_t channels,
                                                     std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    if (channels < 1 || channels > 2) return fail("only one or two channels are converted");
    std::string why;
    if (!LoadSoxr(&why)) return fail(why);
    const double ratio = static_cast<double>(kSampleRate) / inputRate;
    // Beyond 256 times either way (43 Hz up to 2.8 MHz) a recording is no GM counter's.
    if (inputRate <= 0 || ratio > 256.0 || ratio < 1.0 / 256.0)
        return fail(std::to_string(inputRate) + " Hz is too far from 11025 Hz to be resampled");
    const soxr_io_spec_t io = SoxrApi().soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // The quality sox's `rate` uses by default; one thread, as everything here runs on one.
    const soxr_quality_spec_t quality = SoxrApi().soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = SoxrApi().soxr_runtime_spec(1);
    soxr_error_t refused = nullptr;
    auto soxr = std::make_unique<Soxr>();
    soxr->handle = SoxrApi().soxr_create(inputRate, kSampleRate, static_cast<unsigned>(channels),
                                         &refused, &io, &quality, &runtime);
    if (soxr->handle == nullptr || refused != nullptr)
        return fail(std::string("the sample-rate converter cannot start (") +
                    (refused ? refused : "no reason given") + ")");
    return std::unique_ptr<RateConverter>(new RateConverter(std::move(soxr), inputRate, channels));
}

RateConverter::RateConverter(std::unique_ptr<Soxr> soxr, int32_t inputRate, int32_t channels)
    : soxr_(std::move(soxr)),
      inputRate_(inputRate),
      ratio_(static_cast<double>(kSampleRate) / inputRate),
      channels_(channels) {}

RateConverter::~RateConverter() = default;

void RateConverter::Run(const float* in, size_t frames, std::vector<float>& out) {
    const auto ch = static_cast<size_t>(channels_);
    for (;;) {
        const size_t at = out.size();
        out.resize(at + kStepFrames * ch);
        size_t used = 0, made = 0;
        SoxrApi().soxr_process(soxr_->handle, in, in ? frames : 0, in ? &used : nullptr,
                               out.data() + at, kStepFrames, &made);
        out.resize(at + made * ch);
        if (in) {
            in += used * ch;
            frames -= used;
            if (frames == 0 && made < kStepFrames) return;
        } else if (made == 0) {
            return;
        }
    }
}

// The filter sees silence before the first frame, so a signal that does not start at zero (a
// card's DC offset) begins with a step, and the step's ringing counts as clicks once the offset
// is taken off. The converter is started on copies of the first frame instead, for a whole
// number of output frames that are then dropped: the frames after them are where they were.
std::vector<float> RateConverter::Copies(const float* frame, size_t frames) const {
    const auto ch = static_cast<size_t>(channels_);
    std::vector<float> copies(frames * ch);
    for (size_t i = 0; i < frames; ++i)
        std::copy(frame, frame + ch, copies.begin() + static_cast<ptrdiff_t>(i * ch));
    return copies;
}

void RateConverter::Prime(const float* firstFrame, std::vector<float>& out) {
    const int64_t common = std::gcd(static_cast<int64_t>(inputRate_), int64_t{kSampleRate});
    const int64_t inputStep = inputRate_ / common;  // input frames of a whole output step
    // At least 50 ms: well past the filter's half length.
    const int64_t steps = (inputRate_ / 20 + inputStep - 1) / inputStep;
    const auto frames = static_cast<size_t>(steps * inputStep);
    const auto drop = static_cast<size_t>(steps * (kSampleRate / common));
    const auto ch = static_cast<size_t>(channels_);
    const std::vector<float> copies = Copies(firstFrame, frames);
    std::vector<float> made;
    Run(copies.data(), frames, made);
    // What of the dropped frames did not come out yet is held by the filter: drop it as it does.
    pendingDrop_ = drop - std::min(drop, made.size() / ch);
    if (made.size() / ch > drop)
        out.insert(out.end(), made.begin() + static_cast<ptrdiff_t>(drop * ch), made.end());
}

void RateConverter::Convert(const float* in, size_t frames, std::vector<float>& out) {
    if (frames == 0) return;
    if (!primed_) {
        primed_ = true;
        Prime(in, out);
    }
    const size_t at = out.size();
    Run(in, frames, out);
    DropPending(out, at);
    const auto ch = static_cast<size_t>(channels_);
    lastFrame_.assign(in + (frames - 1) * ch, in + frames * ch);
}

void RateConverter::Finish(std::vector<float>& out) {
    const size_t at = out.size();
    // The end too meets copies of the last frame, not silence; what they add comes after the
    // input's length, which the caller keeps to.
    if (!lastFrame_.empty()) {
        const auto frames = static_cast<size_t>(inputRate_ / 20 + 1);
        const std::vector<float> copies = Copies(lastFrame_.data(), frames);
        Run(copies.data(), frames, out);
    }
    Run(nullptr, 0, out);
    DropPending(out, at);
}

void RateConverter::DropPending(std::vector<float>& out, size_t from) {
    const auto ch = static_cast<size_t>(channels_);
    const size_t n = std::min(pendingDrop_, (out.size() - from) / ch);
    out.erase(out.begin() + static_cast<ptrdiff_t>(from),
              out.begin() + static_cast<ptrdiff_t>(from + n * ch));
    pendingDrop_ -= n;
}

void FloatToShort(const float* in, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const float v = in[i] * 32768.0f;
        if (v >= 32767.0f) {
            out[i] = 32767;
        } else if (v <= -32768.0f) {
            out[i] = -32768;
        } else {
            out[i] = static_cast<int16_t>(std::lrintf(v));
        }
    }
}

}  // namespace vx
