// The real `vextrion --headless --spectrum` on a made probe recording at 192 kHz.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "child_process.h"
#include "spectrum/probe_model.h"
#include "spectrum/pulse_processor.h"
#include "spectrum/shape_file.h"
#include "spectrum/spectrum_file.h"
#include "temp_folder.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Stereo: mains hum alone on the left, the probe on the right.
void WriteProbeRecording(const std::string& path, double seconds, int32_t rate = 192000,
                         double cps = 600) {
    ProbeModel model;
    model.sampleRate = rate;
    model.countRate = cps;
    ProbeStream stream(model);
    stream.KeepPulses(false);
    SF_INFO info{};
    info.samplerate = model.sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves this helper alone, not the test that called it. The test goes on
    // and then fails on the exit code of the program it runs.
    ASSERT_NE(f, nullptr);
    // A tenth of a second at a time: at 192 kHz that is 19200 samples of the probe and 38400
    // interleaved values.
    std::vector<float> mono(static_cast<size_t>(rate / 10)), frames(2 * mono.size());
    // Whole tenths only: 14 s makes 140 blocks, and a remainder under a tenth is dropped.
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
        stream.Fill(mono);
        for (size_t k = 0; k < mono.size(); ++k) {
            frames[2 * k] = 0.01f;
            // The second sample of each pair is what --probe-channel 2 picks, as the option counts
            // channels from 1.
            frames[2 * k + 1] = mono[k];
        }
        // The length is in frames, so it is the size of mono and not of frames, which holds two
        // values for each.
        sf_writef_float(f, frames.data(), static_cast<sf_count_t>(mono.size()));
    }
    // Closing completes the file, so it has to come before the program is started on it.
    sf_close(f);
}

// Puts the program's path in front as argv[0], so callers pass options alone, and gives the run up
// to 60 s to end.
test::ChildResult RunVextrion(std::vector<std::string> args) {
    args.insert(args.begin(), VX_VEXTRION);
    test::ChildProcess child(args);
    return child.Wait(60s);
}

TEST(SpectrumRun, ARecordingAtItsOwnRateGivesTheFileAndTheReport) {
    test::TempFolder dir;
    const std::string wav = dir / "probe.wav";
    WriteProbeRecording(wav, 14);
    // The first of two runs on one recording: its six seconds become the background that the
    // second run subtracts, so its success is asserted before going on. Both use 2048 channels.
    const test::ChildResult bg = RunVextrion(
        {"--headless", "--spectrum", "--input", wav, "--probe-channel", "2", "--seconds", "6",
         "--channels", "2048", "--spectrum-out", dir / "room.json", "--no-data-file"});
    ASSERT_TRUE(bg.exited && bg.exitCode == 0) << bg.err;
    // --no-data-file leaves the rate file out; the learnt shape is kept all the same.
    EXPECT_FALSE(std::filesystem::exists(dir / "room-rate.csv"));
    // The side files take their names from --spectrum-out without its extension: room.json gives
    // room-shape.json, and probe.n42 below gives probe-rate.csv.
    EXPECT_TRUE(std::filesystem::exists(dir / "room-shape.json"));
    // Each calibration pair is channel:keV. Channel 415 is set to 661.7 keV, the Cs-137 line,
    // which is why the report is expected to name that nuclide.
    const test::ChildResult r =
        RunVextrion({"--headless", "--spectrum", "--input", wav, "--probe-channel", "2",
                     "--channels", "2048", "--calibration", "415:661.7,1638:2614.5", "--background",
                     dir / "room.json", "--spectrum-out", dir / "probe.n42"});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
    // Under a minute of spectrum: the rate file holds its header alone.
    std::ifstream rates(dir / "probe-rate.csv");
    std::string header, row;
    ASSERT_TRUE(std::getline(rates, header));
    EXPECT_EQ(header, "time,minute,counts,real_s,live_s,cps,cps_low,cps_high,rejected");
    EXPECT_FALSE(std::getline(rates, row)) << row;
    EXPECT_NE(r.out.find("spectrum: 2048 channels at 192000 Hz"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("near Cs-137"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("net of background"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" merged "), std::string::npos) << r.out;
    SpectrumRecord record;
    std::string error;
    ASSERT_TRUE(ReadSpectrumFile(dir / "probe.n42", &record, &error)) << error;
    EXPECT_EQ(record.foreground.counts.size(), 2048u);
    // At 600 pulses a second, ten seconds bring about 6000, so 3000 leaves ample room for pulses
    // that are not accepted.
    EXPECT_GT(record.foreground.Total(), 3000u);
    // The whole recording less the learning, to the sample.
    EXPECT_GT(record.foreground.realSeconds, 10.0);
    // Below the recording's 14 s because learning the shape uses up the start, and above 10 s
    // because that must take less than 4 s.
    EXPECT_LT(record.foreground.realSeconds, 14.0);
    EXPECT_LT(record.foreground.liveSeconds, record.foreground.realSeconds);
    ASSERT_EQ(record.foreground.calibration.points.size(), 2u);
    EXPECT_DOUBLE_EQ(record.foreground.calibration.points[1].energyKeV, 2614.5);
    ASSERT_TRUE(record.hasBackground);
    // The learning comes out of the six seconds asked for, so the stored background is shorter
    // than --seconds.
    EXPECT_LT(record.background.realSeconds, 6.0);
}

// At 4000 cps too few pulses stand alone to learn the shape from in 8 s; the shape a run at a
// low rate kept beside its spectrum measures them from the first.
TEST(SpectrumRun, AHighRateRunStartsFromTheShapeALowRateRunKept) {
    test::TempFolder dir;
    WriteProbeRecording(dir / "low.wav", 8, 48000, 300);
    // Both recordings are at 48 kHz because a shape is accepted only at the rate it was learnt at,
    // as the last test checks. The low one holds about 2400 pulses, well above the 500 that
    // learning takes.
    WriteProbeRecording(dir / "high.wav", 8, 48000, 4000);
    const test::ChildResult low =
        RunVextrion({"--headless", "--spectrum", "--input", dir / "low.wav", "--probe-channel", "2",
                     "--spectrum-out", dir / "low.n42"});
    ASSERT_TRUE(low.exited && low.exitCode == 0) << low.err;
    EXPECT_NE(low.out.find("shape: learnt from 500 pulses, kept in " + dir / "low-shape.json"),
              std::string::npos)
        << low.out;
    ASSERT_TRUE(std::filesystem::exists(dir / "low-shape.json"));
    const std::vector<std::string> high = {"--headless",     "--spectrum",      "--input",
                                           dir / "high.wav", "--probe-channel", "2",
                                           "--spectrum-out", dir / "high.n42"};
    // The same arguments without a shape have to fail first. That shows the later success comes
    // from the shape file and not from the recording.
    const test::ChildResult alone = RunVextrion(high);
    EXPECT_EQ(alone.exitCode, 1) << alone.err;
    EXPECT_NE(alone.err.find("the pulse shape was not learnt"), std::string::npos) << alone.err;
    std::vector<std::string> given = high;
    given.insert(given.end(), {"--spectrum-shape", dir / "low-shape.json"});
    const test::ChildResult r = RunVextrion(given);
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
    EXPECT_NE(r.out.find("shape: given, from " + dir / "low-shape.json"), std::string::npos);
    // A shape that was given is not written out again beside the new spectrum.
    EXPECT_FALSE(std::filesystem::exists(dir / "high-shape.json"));
    SpectrumRecord record;
    std::string error;
    ASSERT_TRUE(ReadSpectrumFile(dir / "high.n42", &record, &error)) << error;
    // Exactly the length of the recording: with the shape given, no time goes to learning, unlike
    // in the test above.
    EXPECT_DOUBLE_EQ(record.foreground.realSeconds, 8.0);
    // Divided by live time, not real time, so that the time lost to pulses does not lower the
    // rate. The 32000 or so pulses made in 8 s scatter by about 180, or 22 a second, far inside
    // the 200 allowed.
    const double cps =
        static_cast<double>(record.foreground.Total()) / record.foreground.liveSeconds;
    EXPECT_NEAR(cps, 4000, 200);
}

TEST(SpectrumRun, AnInputItCannotUseEndsWithItsReason) {
    test::TempFolder dir;
    const std::string wav = dir / "probe.wav";
    WriteProbeRecording(wav, 1);
    ProbeModel model;
    ProbeStream stream(model);
    PulseProcessor learner(PulseSettings{});
    std::vector<float> tenth(4800);
    // Stops once the learner has its shape, or after ten seconds of samples at 48 kHz, so a
    // learner that never gets there cannot hang the test.
    while (learner.Stage() != PulseStage::Measuring && stream.SamplesMade() < 48000 * 10) {
        stream.Fill(tenth);
        learner.Feed(tenth);
    }
    std::string error;
    ASSERT_TRUE(WriteShapeFile(dir / "shape48.json", learner.Shape(), 48000, &error)) << error;
    // The options added to the common ones, and a piece of the message expected on standard error.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--input", wav, "--probe-channel", "3"}, "has 2 channel(s), not a channel 3"},
        {{"--input", dir / "none.wav"}, "none.wav"},
        {{"--input", wav, "--background", dir / "none.n42"}, "--background"},
        // An output it cannot write: refused before any sound is measured.
        {{"--input", wav, "--events", dir.path()}, "--events"},
        // A shape that is no shape, or is of another rate.
        {{"--input", wav, "--spectrum-shape", dir / "none.json"}, "--spectrum-shape"},
        {{"--input", wav, "--spectrum-shape", wav}, "not JSON"},
        {{"--input", wav, "--spectrum-shape", dir / "shape48.json"},
         "was learnt at 48000 Hz, the input is at 192000 Hz"},
        // A second of sound holds too few pulses alone to learn their shape from.
        {{"--input", wav}, "the pulse shape was not learnt"},
    };
    // Each case ends with exit code 1, the plain recording included, so the text is what shows
    // that a run stopped for its own reason. The cases share one output name, and a spectrum left
    // by one would fail those after it as well.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--spectrum", "--spectrum-out",
                                         dir / "x.n42"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ChildResult r = RunVextrion(args);
        EXPECT_TRUE(r.exited && r.exitCode == 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.n42")) << c.says;
    }
}

}  // namespace
}  // namespace vx
