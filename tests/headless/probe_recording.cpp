/*
 * Renders the signal of a modelled probe into a WAV file, drawing tenth-second blocks from one
 * continuous ProbeStream.
 */
#include "probe_recording.h"

#include <sndfile.h>

#include <vector>

namespace vx::test {

bool WriteProbeRecording(const std::string& path, const ProbeModel& model, double seconds) {
    ProbeStream stream(model);
    stream.KeepPulses(false);
    SF_INFO info{};
    info.samplerate = model.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> tenth(static_cast<size_t>(model.sampleRate / 10));
    bool ok = true;
    // Part tenths are dropped: 1.25 s gives 12 blocks.
    for (int i = 0; i < static_cast<int>(seconds * 10) && ok; ++i) {
        stream.Fill(tenth);
        ok = sf_write_float(f, tenth.data(), static_cast<sf_count_t>(tenth.size())) ==
             static_cast<sf_count_t>(tenth.size());
    }
    // sf_close stands first so that the file is closed even after a failed write.
    return sf_close(f) == 0 && ok;
}

}  // namespace vx::test
