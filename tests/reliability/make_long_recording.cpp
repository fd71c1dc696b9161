// Writes a long GM-tube recording for the long replay: 11025 Hz 16-bit stereo, Poisson clicks of
// 3 frames at a chosen rate over a little noise, streamed chunk by chunk. The container follows
// the name: ".flac" (days fit in little disk: silence and clicks compress well), ".w64" or
// ".rf64" (past the 4 GB of a WAV), else WAV.
//   vx_make_long_recording OUT HOURS [CPM] [SEED] [NOISE]
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

int FormatFor(const std::string& path) {
    auto endsWith = [&](const char* ext) {
        const std::string e(ext);
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (endsWith(".flac")) return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (endsWith(".w64")) return SF_FORMAT_W64 | SF_FORMAT_PCM_16;
    if (endsWith(".rf64")) return SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT HOURS [CPM] [SEED] [NOISE]\n", argv[0]);
        return 2;
    }
    const double hours = std::atof(argv[2]);
    const double cpm = argc > 3 ? std::atof(argv[3]) : 30.0;
    const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    const int noiseLevel = argc > 5 ? std::atoi(argv[5]) : 2;
    constexpr int kRate = 11025;
    constexpr int kClickFrames = 3;
    if (hours <= 0 || cpm <= 0 || noiseLevel < 0) {
        std::fprintf(stderr, "HOURS and CPM must be above 0, NOISE at least 0\n");
        return 2;
    }
    const auto frames = static_cast<int64_t>(hours * 3600 * kRate);

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = FormatFor(argv[1]);
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::mt19937_64 random(seed);
    std::exponential_distribution<double> gap(cpm / 60.0 / kRate);
    std::uniform_int_distribution<int> noise(-noiseLevel, noiseLevel);
    double nextClick = gap(random);
    int64_t clicks = 0;
    constexpr int64_t kChunk = 1 << 16;
    std::vector<short> chunk(kChunk * 2);
    for (int64_t start = 0; start < frames; start += kChunk) {
        const int64_t n = std::min(kChunk, frames - start);
        for (int64_t i = 0; i < n; ++i) {
            const auto v = static_cast<short>(noiseLevel ? noise(random) : 0);
            chunk[static_cast<size_t>(i * 2)] = v;
            chunk[static_cast<size_t>(i * 2 + 1)] = v;
        }
        while (nextClick < static_cast<double>(start + n)) {
            const auto at = static_cast<int64_t>(nextClick);
            for (int64_t f = at; f < at + kClickFrames && f < start + n; ++f) {
                chunk[static_cast<size_t>((f - start) * 2)] = 20000;
                chunk[static_cast<size_t>((f - start) * 2 + 1)] = 20000;
            }
            ++clicks;
            nextClick += gap(random);
        }
        if (sf_writef_short(file, chunk.data(), n) != n) {
            std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(file));
            sf_close(file);
            return 1;
        }
    }
    sf_close(file);
    std::printf("%lld clicks in %lld frames\n", static_cast<long long>(clicks),
                static_cast<long long>(frames));
    return 0;
}
