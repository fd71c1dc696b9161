#pragma once

#include <string>

namespace vx {

// What the command line asks of a spectrum run (`--headless --spectrum`).
struct SpectrumOptions {
    bool requested = false;   // --spectrum
    std::string out;          // --spectrum-out FILE: .n42, .json (NPESv2), .spe or .csv
    int channels = 4096;      // --channels 1024|2048|4096
    std::string calibration;  // --calibration "CH1:KEV1,CH2:KEV2[,CH3:KEV3]"
    std::string background;   // --background FILE: a spectrum read back, kept beside it
    std::string shape;        // --spectrum-shape FILE: a shape learnt before; empty: learnt
    int probeChannel = 0;     // --probe-channel N (1 is the first)
    int sampleRate = 0;       // --rate HZ; 0: the highest the card gives
};

}  // namespace vx
