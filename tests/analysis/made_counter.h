#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

// How one click of a made counter sounds.
enum class ClickKind {
    LinePulse,     // a short rectangular pulse at line level, with an optional damped ringing
    SpeakerBurst,  // a burst near 5 kHz from a speaker, ringing on for tens of milliseconds
};

struct MadeCounter {
    int32_t sampleRate = 11025;
    double seconds = 60.0;
    double cpm = 30.0;
    uint64_t seed = 1;
    ClickKind kind = ClickKind::LinePulse;
    double height = 0.6;                                    // of full scale
    bool negative = false;                                  // line pulses that go down
    double pulseUs = 150.0;                                 // line pulse width
    double ringHz = 2500.0, ringShare = 0.0, ringMs = 0.0;  // ringing after a line pulse
    double burstHz = 4700.0, burstMs = 1.6;                 // speaker burst
    double burstRingMs = 30.0;                              // its ringing's decay to a tenth
    double burstRingShare = 0.35;         // its ringing's start, of the burst's height
    double minGapMs = 5.0;                // no two clicks closer than this, but for the close pairs
    double closePairMs = 0.0;             // > 0: now and then a second click this far behind
    int closePairEvery = 20;              // one click in this many gets a close second
    double dcOffset = 0.0;                // of full scale
    double humShare = 0.0, humHz = 50.0;  // of full scale
    double noiseShare = 0.0;              // rms, of full scale
    bool rightSilent = false;             // the counter on the left channel only

    double heightSpread = 0.0;  // log-normal spread of the click heights (sigma of the log)
    double bumpMs = 0.0;        // > 0: a second swing of each click this long after it begins
    double bumpShare = 0.0;     // ... at this share of the click's height
    double crackleShare = 0.0;  // a bed of short random spikes up to this share of full scale
    double crackleRate = 0.0;   // spikes per second
    double clipAt = 1.0;        // the recording clips at this share of full scale
    double gateShare = 0.0;     // a noise gate: anything smaller is digital silence
    bool eightBit = false;      // written as 8-bit unsigned PCM
    bool vorbis = false;        // written as Ogg Vorbis (lossy: pre-echo, smeared clicks)
};

// Writes the counter's sound as a 16-bit stereo WAV; returns how many clicks it holds (-1 when
// the file cannot be written).
int64_t WriteMadeCounter(const std::string& path, const MadeCounter& counter);

}  // namespace vx::test
