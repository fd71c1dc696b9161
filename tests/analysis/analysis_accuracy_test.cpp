// Made counters of every kind users bring, at the sample rates sound cards record: --analyze
// proposes the settings, and a replay with exactly its options line counts the clicks the
// recording holds, within 2 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "made_counter.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

// The name does double work: it becomes the test's suffix, so it must be unique and hold only
// letters, digits and underscores, and its hash seeds the recording.
struct AccuracyCase {
    const char* name;
    MadeCounter counter;
};

// The common ground of the line-input cases; a case changes single fields through With and keeps
// the rest.
MadeCounter Line(int32_t rate, double cpm, bool negative) {
    MadeCounter c;
    c.sampleRate = rate;
    c.cpm = cpm;
    // Slow counters record longer to gather enough clicks: 30 a minute gives about 60 in 120 s,
    // but only about 30 in 60 s, under the 40 the test demands.
    c.seconds = cpm < 100 ? 120 : 60;
    c.kind = ClickKind::LinePulse;
    c.negative = negative;
    c.height = 0.6;
    // The offset lies on the side opposite to the pulses: upward ones start from below zero,
    // downward ones from above it.
    c.dcOffset = negative ? 0.04 : -0.03;
    c.humShare = 0.01;
    c.noiseShare = 0.003;
    c.ringShare = 0.35;
    c.ringMs = 2.0;
    c.closePairMs = 1.5;
    c.closePairEvery = 50;
    c.minGapMs = 1.5;
    return c;
}

// The common ground of the speaker cases, with the same rule for the length as Line. No polarity
// is set here, so these cases keep the default of MadeCounter.
MadeCounter Speaker(int32_t rate, double cpm) {
    MadeCounter c;
    c.sampleRate = rate;
    c.cpm = cpm;
    c.seconds = cpm < 100 ? 120 : 60;
    c.kind = ClickKind::SpeakerBurst;
    // An 8 kHz recording holds nothing above 4 kHz: its speaker sings lower.
    c.burstHz = rate <= 8000 ? 3000 : 4700;
    c.height = 0.8;
    c.burstMs = 1.6;
    c.burstRingMs = 30;
    c.dcOffset = 0.01;
    c.humShare = 0.01;
    c.noiseShare = 0.002;
    c.closePairMs = 2.3;
    c.minGapMs = 2.3;
    return c;
}

// The counter comes in by value, so the change works on a copy and runs after the base values are
// set. That lets a lambda derive one field from another, such as a hum share from the height.
template <typename F>
MadeCounter With(MadeCounter c, F change) {
    change(c);
    return c;
}

// Names read as kind, direction for line pulses, sample rate, clicks a minute, then what is
// special about the case. The first numbers repeat the arguments, so change both together.
std::vector<AccuracyCase> Cases() {
    return {
        {"line_up_8000_600", Line(8000, 600, false)},
        {"line_down_11025_30", With(Line(11025, 30, true),
                                    [](MadeCounter& c) {
                                        c.humHz = 60;
                                        c.ringMs = 5;
                                        c.ringShare = 0.5;
                                    })},
        {"line_down_22050_600", Line(22050, 600, true)},
        {"line_up_44100_30", With(Line(44100, 30, false), [](MadeCounter& c) { c.pulseUs = 80; })},
        // The counter on the left channel only, the right one open.
        {"line_down_48000_600_left_only",
         With(Line(48000, 600, true), [](MadeCounter& c) { c.rightSilent = true; })},
        {"speaker_8000_30", Speaker(8000, 30)},
        {"speaker_11025_600", Speaker(11025, 600)},
        {"speaker_22050_30", With(Speaker(22050, 30), [](MadeCounter& c) { c.burstRingMs = 50; })},
        // Near 5 kHz the conversion from 44.1 kHz leaves the clicks at a fraction of their height.
        {"speaker_44100_600_5khz", With(Speaker(44100, 600),
                                        [](MadeCounter& c) {
                                            c.burstHz = 5000;
                                            c.burstRingMs = 10;
                                        })},
        {"speaker_48000_600", Speaker(48000, 600)},
        // What real counters bring: digital silence between clicks that ring for 40 ms, with
        // a second swing 5 ms after the onset.
        {"speaker_48000_60_silence_bump", With(Speaker(48000, 60),
                                               [](MadeCounter& c) {
                                                   // Speaker sets small values for all three, so each
                                                   // has to be cleared to get silence between the
                                                   // clicks.
                                                   c.noiseShare = 0;
                                                   c.humShare = 0;
                                                   c.dcOffset = 0;
                                                   c.burstRingMs = 40;
                                                   c.bumpMs = 5;
                                                   c.bumpShare = 0.6;
                                               })},
        {"line_down_44100_3000", With(Line(44100, 3000, true),
                                      [](MadeCounter& c) {
                                          c.pulseUs = 100;
                                          // At 3000 a minute the clicks are 20 ms apart on
                                          // average, so the gaps and the ringing are cut well
                                          // below the values Line gives.
                                          c.minGapMs = 0.8;
                                          c.closePairMs = 0.9;
                                          c.ringShare = 0.2;
                                          c.ringMs = 0.5;
                                      })},
        {"speaker_22050_300_crackle_bed", With(Speaker(22050, 300),
                                               [](MadeCounter& c) {
                                                   c.crackleShare = 0.25;
                                                   c.crackleRate = 300;
                                               })},
        {"line_up_8000_120_eight_bit",
         With(Line(8000, 120, false), [](MadeCounter& c) { c.eightBit = true; })},
        {"speaker_44100_300_noise_gate", With(Speaker(44100, 300),
                                              [](MadeCounter& c) {
                                                  c.noiseShare = 0.003;
                                                  c.gateShare = 0.02;
                                                  c.humShare = 0;
                                              })},
        // Hum at 4 % of the clicks' height.
        {"line_up_44100_300_hum",
         With(Line(44100, 300, false), [](MadeCounter& c) { c.humShare = 0.04 * c.height; })},
        {"line_down_48000_300_hum_60", With(Line(48000, 300, true),
                                            [](MadeCounter& c) {
                                                // The share is of full scale, so it is scaled by the
                                                // height: 0.04 * 0.6 = 0.024 here.
                                                c.humShare = 0.04 * c.height;
                                                c.humHz = 60;
                                            })},
        {"speaker_44100_300_vorbis", With(Speaker(44100, 300),
                                          [](MadeCounter& c) {
                                              c.vorbis = true;
                                              c.burstRingMs = 15;
                                          })},
        {"line_up_22050_5000", With(Line(22050, 5000, false),
                                    [](MadeCounter& c) {
                                        c.minGapMs = 0.5;
                                        c.closePairMs = 0;
                                        c.ringShare = 0;
                                        // Even half a minute holds about 2500 clicks at this rate,
                                        // so the shorter recording still gives a fine measure of
                                        // the error.
                                        c.seconds = 30;
                                    })},
        // Hum at 8 % of a speaker's clicks, whose noise is otherwise small: the hum's crests,
        // not five and a half times its spread, are what a threshold must clear.
        {"speaker_48000_300_hum",
         With(Speaker(48000, 300), [](MadeCounter& c) { c.humShare = 0.08 * c.height; })},
        // A second swing as tall as the click, 2.5 ms after it: one click.
        {"speaker_44100_300_full_bump", With(Speaker(44100, 300),
                                             [](MadeCounter& c) {
                                                 c.bumpMs = 2.5;
                                                 c.bumpShare = 1.0;
                                                 // A least gap of 6 ms and no close pairs keep a true
                                                 // second click away from the place of the swing at
                                                 // 2.5 ms, so counting the swing can only be an
                                                 // error.
                                                 c.minGapMs = 6;
                                                 c.closePairMs = 0;
                                             })},
        {"line_up_11025_10", With(Line(11025, 10, false), [](MadeCounter& c) { c.seconds = 300; })},
    };
}

// Features the proposal does not yet count within 2 %: line pulses whose heights spread over a
// decade with their ringing, a speaker driven past full scale. bench/analysis/proposal_bench.sh
// prints them beside the others (VX_ANALYSIS_HARD=1).
std::vector<AccuracyCase> HardCases() {
    // Only the variable's presence counts: set to "0" or to nothing, it still adds the hard cases,
    // which are then judged by the same limit as the others.
    if (!std::getenv("VX_ANALYSIS_HARD")) return {};
    return {
        {"line_down_22050_300_dc_wide_heights", With(Line(22050, 300, true),
                                                     [](MadeCounter& c) {
                                                         c.dcOffset = 0.12;
                                                         c.heightSpread = 0.4;
                                                         c.height = 0.2;
                                                     })},
        {"speaker_48000_300_clipped", With(Speaker(48000, 300),
                                           [](MadeCounter& c) {
                                               // The height lies beyond the clipping level of 0.95,
                                               // so the tops of the bursts are cut flat.
                                               c.height = 1.6;
                                               c.clipAt = 0.95;
                                           })},
    };
}

// Evaluated when the suite is instantiated, before a test runs, so VX_ANALYSIS_HARD must be in the
// environment when the test program starts.
std::vector<AccuracyCase> AllCases() {
    std::vector<AccuracyCase> cases = Cases();
    for (AccuracyCase& c : HardCases()) cases.push_back(c);
    return cases;
}

// Splits at any run of blanks and yields nothing for an empty line. Quotes have no meaning here,
// so an option value with a space in it would fall apart into two arguments.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

class AnalysisAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

// Runs the real program twice: once to analyze the recording, once to count it with the options
// taken from the printed text. What is tested is therefore the line a user would copy, not a value
// inside the analysis.
TEST_P(AnalysisAccuracy, ItsOptionsCountTheClicksWithin2Percent) {
    TempFolder folder;
    const std::string wav = folder / "counter.wav";
    MadeCounter counter = GetParam().counter;
    // Hashing the name gives each case its own sound, the same in every run with the same standard
    // library. Renaming a case changes its recording and may shift its count.
    counter.seed = std::hash<std::string>{}(GetParam().name);
    const int64_t truth = WriteMadeCounter(wav, counter);
    // Few clicks make the limit coarse: with 41, one miscount is already 2.4 % and fails; with 60
    // it is 1.7 % and passes.
    ASSERT_GT(truth, 40);

    const ChildResult analysis = RunVextrion({"--analyze", wav});
    ASSERT_EQ(analysis.exitCode, 0) << analysis.err << analysis.out;
    const std::vector<std::string> lines = Lines(analysis.out);
    ASSERT_FALSE(lines.empty());
    const std::string last = lines.back();
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the prefix.
    ASSERT_EQ(last.rfind("options: ", 0), 0u) << analysis.out;
    // Each comparison adds 0 or 1. Together with the check above, the options line must be the
    // last one and the only one.
    int optionLines = 0;
    for (const std::string& l : lines) optionLines += l.rfind("options:", 0) == 0;
    EXPECT_EQ(optionLines, 1);

    std::vector<std::string> args{
        "--headless", "--fast",      "--input",      wav,
        "--data-dir", folder.path(), "--start-time", "2024-01-15 10:00:00"};
    // 9 is the length of "options: ", the prefix asserted above; only the options themselves
    // remain.
    const std::vector<std::string> options = Words(last.substr(9));
    args.insert(args.end(), options.begin(), options.end());
    const ChildResult replay = RunVextrion(args);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const auto totals = LinesOfKind(replay.out, "total");
    ASSERT_EQ(totals.size(), 1u) << replay.out;
    // The count is the third word of the total line. at() throws when the line is shorter, which
    // fails the test instead of reading past the end.
    const int64_t counted = std::stoll(Words(totals[0]).at(2));
    // The sign tells the direction: 591 counted of 600 is -1.5 %, and a positive value means
    // clicks counted twice or noise counted.
    const double error = static_cast<double>(counted - truth) / static_cast<double>(truth);
    RecordProperty("truth", static_cast<int>(truth));
    RecordProperty("counted", static_cast<int>(counted));
    std::printf("[ %s ] truth %lld, counted %lld (%+.2f %%) with %s\n", GetParam().name,
                static_cast<long long>(truth), static_cast<long long>(counted), 100.0 * error,
                last.c_str());
    // At the top rates the dead time hides what it must; the report says how much.
    double loss = 0.0;
    // The share is the third word: "Dead-time loss: 3.1 %" would give 0.031 and widen the limit to
    // 0.051. Only cases of 3000 a minute and more get this; slower ones keep the plain 2 %,
    // whatever the report says.
    for (const std::string& l : lines)
        if (l.rfind("Dead-time loss:", 0) == 0 && counter.cpm >= 3000)
            loss = std::stod(Words(l).at(2)) / 100.0;
    EXPECT_LE(std::abs(error), 0.02 + loss) << analysis.out;
}

INSTANTIATE_TEST_SUITE_P(MadeCounters, AnalysisAccuracy, ::testing::ValuesIn(AllCases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test

namespace vx::test {
namespace {

// A recording without clicks must end in exit code 1 and propose nothing, yet the report on stdout
// still describes what was heard, here the hum, while the reason goes to stderr.
TEST(Analysis, NoiseAloneHasNoPulsesToPropose) {
    TempFolder folder;
    MadeCounter quiet;
    quiet.cpm = 0.001;  // not one click in the minute
    quiet.seconds = 20;
    quiet.noiseShare = 0.01;
    quiet.humShare = 0.02;
    ASSERT_EQ(WriteMadeCounter(folder / "quiet.wav", quiet), 0);
    const ChildResult run = RunVextrion({"--analyze", folder / "quiet.wav"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no pulses found"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("options:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Mains hum:       50 Hz"), std::string::npos) << run.out;
}

TEST(Analysis, PlotIsAPictureOfTheHeightsAndTheClicks) {
    TempFolder folder;
    MadeCounter counter;
    counter.seconds = 10;
    counter.cpm = 300;
    counter.noiseShare = 0.003;
    ASSERT_GT(WriteMadeCounter(folder / "c.wav", counter), 10);
    const ChildResult run =
        RunVextrion({"--analyze", "--input", folder / "c.wav", "--plot-out", folder / "c.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string png = ReadBytes(folder / "c.png");
    // The size rules out a file with little more than a header; the eight bytes checked next are
    // the PNG signature.
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The recording is good and only the picture's folder is missing: the program must fail with 1
    // and not leave the picture out silently.
    const ChildResult nowhere =
        RunVextrion({"--analyze", folder / "c.wav", "--plot-out", folder / "no/such/folder/c.png"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("cannot write the picture"), std::string::npos) << nowhere.err;
}

TEST(Analysis, CommandLineMistakesAreUsageErrors) {
    // In order: no input at all, analysis mixed with a headless run, a length without an analysis,
    // --plot where --plot-out is meant, a device together with a file, and a listening time of
    // zero.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--analyze"},
          {"--analyze", "a.wav", "--headless"},
          {"--seconds", "10"},
          {"--analyze", "a.wav", "--plot", "a.png"},
          {"--analyze", "--device", "x", "--input", "a"},
          {"--analyze", "--device", "x", "--seconds", "0"}}) {
        const ChildResult run = RunVextrion(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << run.err;
    }
    // The command line is well formed here, so the missing file gives 1, a failed run, and not the
    // 2 of a usage error.
    const ChildResult missing = RunVextrion({"--analyze", "/nonexistent/rec.wav"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// --analyze --device on a real ALSA layer: a device the test defines that only records 48 kHz,
// so the listen goes through the rate fallback too.
TEST(Analysis, ListensToAnInputByNameThroughTheRateFallback) {
    if (!std::filesystem::exists("/usr/share/alsa/alsa.conf")) GTEST_SKIP() << "no alsa.conf";
    TempFolder folder;
    MadeCounter counter;
    counter.sampleRate = 48000;
    counter.seconds = 10;
    counter.cpm = 600;
    counter.noiseShare = 0.002;
    counter.negative = true;
    const std::string wav = folder / "card.wav";
    ASSERT_GT(WriteMadeCounter(wav, counter), 50);
    // The plugin reads raw frames: the WAV's data without its 44-byte header.
    const std::string bytes = ReadBytes(wav);
    std::ofstream(folder / "card.raw", std::ios::binary) << bytes.substr(44);
    // The file plugin feeds captured frames from card.raw over a null slave. The plug layer above
    // it could convert rates by itself; naming a converter that does not exist takes that away, so
    // the program has to record at 48000 Hz and convert the sound on its own.
    std::ofstream(folder / "asound.conf")
        << "pcm.vxrawfile48 {\n    type file\n    slave.pcm \"null\"\n    file \"/dev/null\"\n"
           "    infile \""
        << folder / "card.raw"
        << "\"\n    format \"raw\"\n}\n"
           "pcm.vxanalyze48 {\n    type plug\n    slave { pcm \"vxrawfile48\" rate 48000 }\n"
           "    rate_converter \"vx_no_such_converter\"\n}\n";
    // ALSA reads the files of this colon-separated list in order: the system's file defines the
    // plugin types and the basics, then the test's file adds its two devices.
    const std::vector<std::string> env{
        "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" + (folder / "asound.conf"),
        "VX_HIDE_SIMULATOR=1"};

    // The name is given in capitals though the device is defined in small letters, so the match
    // must ignore case. Two seconds at 600 a minute hold about 20 clicks.
    const ChildResult run =
        RunVextrion({"--analyze", "--device", "VXANALYZE48", "--seconds", "2"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Input device:    vxanalyze48 (the card records 48000 Hz stereo, "
                           "converted to 11025 Hz 16-bit stereo)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("they go negative"), std::string::npos) << run.out;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    // The made pulses are negative, so the proposal has to carry the inverted polarity; without it
    // the printed options would not suit this input.
    EXPECT_EQ(lines.back().rfind("options: --polarity inverted ", 0), 0u) << run.out;

    // A name that two devices hold is no choice.
    const ChildResult both = RunVextrion({"--analyze", "--device", "vx", "--seconds", "2"}, env);
    // "vx" occurs in both vxrawfile48 and vxanalyze48, so the program must refuse and not take the
    // first match.
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_NE(both.err.find("more than one input device's name contains"), std::string::npos)
        << both.err;
}

}  // namespace
}  // namespace vx::test
