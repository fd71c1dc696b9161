// The hum filter through the real program: clicks on a hum taller than the threshold count
// right with it, it is named in the sidecar, and the settings file never keeps it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "click_recording.h"
#include "run_support.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

constexpr int kClicks = 300;

// A minute of a 50 Hz hum of 4000 with a click of 6000 (three frames) every second block.
bool WriteHummedClicks(const std::string& path) {
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const int64_t frames = kFramesPerMinute + 2000;
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    for (int64_t at : ClickEveryBlocks(1, 2, 2 * kClicks + 1))
        for (int64_t k = 0; k < 3; ++k) x[static_cast<size_t>(at + k)] += 6000.0;
    std::vector<short> samples;
    for (int64_t i = 0; i < frames; ++i) {
        const double hum =
            4000.0 * std::sin(2.0 * std::numbers::pi * 50.0 * static_cast<double>(i) / 11025.0);
        const auto v = static_cast<short>(std::lround(x[static_cast<size_t>(i)] + hum));
        samples.push_back(v);
        samples.push_back(v);
    }
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

std::vector<std::string> Args(const TempFolder& folder, std::vector<std::string> more) {
    std::vector<std::string> args{
        "--headless",  "--fast",      "--input",      folder / "rec.wav",
        "--data-dir",  folder.path(), "--start-time", "2024-01-15 10:00:00",
        "--threshold", "3000"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Total(const ChildResult& run) {
    const auto totals = LinesOfKind(run.out, "total");
    return totals.empty() ? run.out : totals.back();
}

// Each run in a folder of its own: each saves its settings file from none.
struct FilterRun {
    TempFolder folder;
    ChildResult result;
    std::string Sidecar() const { return ReadBytes(folder / "gc20240115/gc-rec.wav-100000.json"); }
    // The settings file but for the line naming the run's own folder.
    std::string Settings() const {
        std::string kept;
        for (const std::string& line : Lines(ReadBytes(folder / "rec.wav.ini")))
            if (line.rfind("CurrentDir", 0) != 0) kept += line + "\n";
        return kept;
    }
};

void Replay(FilterRun& run, std::vector<std::string> more) {
    ASSERT_TRUE(WriteHummedClicks(run.folder / "rec.wav"));
    run.result = RunVextrion(Args(run.folder, std::move(more)));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
}

TEST(HighPassRun, CountsTheClicksUnderAHumAndStaysOutOfTheSettingsFile) {
    // Without the filter every crest of the hum is over the threshold.
    FilterRun plain;
    Replay(plain, {});
    EXPECT_EQ(Total(plain.result).find(" total 300 counts "), std::string::npos)
        << Total(plain.result);
    EXPECT_EQ(plain.Sidecar().find("high_pass"), std::string::npos);
    ASSERT_FALSE(plain.Settings().empty());

    FilterRun filtered;
    Replay(filtered, {"--high-pass", "200"});
    EXPECT_NE(Total(filtered.result).find(" total 300 counts "), std::string::npos)
        << Total(filtered.result);
    EXPECT_NE(filtered.Sidecar().find("\"high_pass_hz\": 200"), std::string::npos)
        << filtered.Sidecar();
    // The save at close is the one a run without the filter makes.
    EXPECT_EQ(filtered.Settings(), plain.Settings());

    // 0 is no filter at all.
    FilterRun off;
    Replay(off, {"--high-pass", "0"});
    EXPECT_EQ(Total(off.result), Total(plain.result));
    EXPECT_EQ(off.Sidecar(), plain.Sidecar());
}

}  // namespace

}  // namespace vx::test
