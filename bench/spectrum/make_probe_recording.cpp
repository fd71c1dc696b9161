// make_probe_recording FILE.wav SECONDS RATE CPS: the modelled probe (Cs-137, K-40, Tl-208 on
// CR-RC^4 pulses with noise and hum) as a mono 16-bit WAV at RATE. FILE "-": an AU stream on
// stdout instead, made as it is read, for a day of sound through a pipe.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spectrum/probe_model.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: make_probe_recording FILE.wav SECONDS RATE CPS\n", stderr);
        return 2;
    }
    vx::ProbeModel model;
    model.sampleRate = std::atoi(argv[3]);
    model.countRate = std::atof(argv[4]);
    vx::ProbeStream stream(model);
    stream.KeepPulses(false);
    SF_INFO info{};
    info.samplerate = model.sampleRate;
    info.channels = 1;
    const bool piped = std::string(argv[1]) == "-";
    info.format = (piped ? SF_FORMAT_AU : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    SNDFILE* file = piped ? sf_open_fd(1, SFM_WRITE, &info, 0) : sf_open(argv[1], SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "make_probe_recording: %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> tenth(static_cast<size_t>(model.sampleRate / 10));
    for (int i = 0; i < std::atoi(argv[2]) * 10; ++i) {
        stream.Fill(tenth);
        // A reader that went away ends the stream.
        if (sf_write_float(file, tenth.data(), static_cast<sf_count_t>(tenth.size())) !=
            static_cast<sf_count_t>(tenth.size()))
            break;
    }
    return sf_close(file) == 0 ? 0 : 1;
}
