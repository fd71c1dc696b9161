// Writes a recording of a GM tube for the replay benchmarks: 16-bit stereo WAV (11025 Hz unless
// told), Poisson clicks of a chosen rate over a little noise; a click lasts about 0.27 ms.
//   make_click_recording OUT.wav HOURS [CPM] [SEED] [RATE]
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Makes the sound in chunks of 65536 frames, so memory use doesn't grow with HOURS. Each chunk is
// filled with noise on both channels, then the clicks that start in it are written over the noise.
// One seeded generator supplies both the noise and the gaps between clicks, so changing the order
// or number of draws changes the whole recording for a given seed.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.wav HOURS [CPM] [SEED] [RATE]\n", argv[0]);
        return 2;
    }
    const double hours = std::atof(argv[2]);
    const double cpm = argc > 3 ? std::atof(argv[3]) : 30.0;
    const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    const int rate = argc > 5 ? std::atoi(argv[5]) : 11025;
    // Scales 3 frames at 11025 Hz to the rate, rounding down: 44100 gives 12 frames, 8000 gives 2.
    const int clickFrames = std::max(1, rate * 3 / 11025);
    if (hours <= 0 || cpm <= 0 || rate < 8000 || rate > 192000) {
        std::fprintf(stderr, "HOURS and CPM must be above 0, RATE within 8000 ... 192000\n");
        return 2;
    }
    const auto frames = static_cast<int64_t>(hours * 3600 * rate);

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::mt19937_64 random(seed);
    // The parameter is clicks per frame: 30 CPM at 11025 Hz is 0.5 / 11025, a mean gap of 22050
    // frames.
    std::exponential_distribution<double> gap(cpm / 60.0 / rate);
    std::uniform_int_distribution<int> noise(-40, 40);
    // An absolute frame position, kept across chunks with its fraction so that rounding doesn't
    // build up.
    double nextClick = gap(random);
    int64_t clicks = 0;
    constexpr int64_t kChunk = 65536;
    std::vector<short> chunk(kChunk * 2);
    for (int64_t start = 0; start < frames; start += kChunk) {
        const int64_t n = std::min(kChunk, frames - start);
        for (int64_t i = 0; i < n; ++i) {
            const auto v = static_cast<short>(noise(random));
            chunk[static_cast<size_t>(i * 2)] = v;
            chunk[static_cast<size_t>(i * 2 + 1)] = v;
        }
        while (nextClick < static_cast<double>(start + n)) {
            const auto at = static_cast<int64_t>(nextClick);
            // The second bound keeps the writes within this chunk's n frames.
            for (int64_t f = at; f < at + clickFrames && f < start + n; ++f) {
                chunk[static_cast<size_t>((f - start) * 2)] = 20000;
                chunk[static_cast<size_t>((f - start) * 2 + 1)] = 20000;
            }
            // Counts clicks as drawn: two closer together than clickFrames merge in the sound but
            // still count as two.
            ++clicks;
            nextClick += gap(random);
        }
        // The count is in frames, so n stands for 2 * n shorts; the last chunk may be shorter than
        // kChunk.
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
