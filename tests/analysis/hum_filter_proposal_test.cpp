// Under a strong hum the proposal tries the sound through the hum filter and, where that gives
// a plateau the sound as it comes does not, proposes the filter with the threshold found
// through it; the printed line, replayed by the real program, counts the clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "analysis/analysis_text.h"
#include "analysis/detector_view.h"
#include "analysis/hum_filter_proposal.h"
#include "capture/recording_reader.h"
#include "made_counter.h"
#include "real_recordings.h"
#include "recording_variants.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

std::vector<uint8_t> ReadStream(const std::string& path) {
    std::string error;
    std::unique_ptr<RecordingReader> reader = RecordingReader::Open(path, &error);
    EXPECT_TRUE(reader) << error;
    std::vector<uint8_t> stream;
    CaptureBlock block;
    while (reader && reader->NextBlock(block))
        stream.insert(stream.end(), block.bytes.begin(), block.bytes.begin() + block.byteCount);
    return stream;
}

TEST(HumFilterProposal, ProposesTheFilterOnlyUnderAStrongHum) {
    struct Case {
        const char* name;
        double humShare;  // of full scale; the clicks are 0.3
        bool filtered;
    };
    const Case cases[] = {
        {"no hum", 0.0, false},
        {"a hum as tall as half the clicks", 0.15, true},
        {"a hum three quarters of the clicks", 0.225, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        MadeCounter counter;
        counter.seconds = 30.0;
        counter.cpm = 120.0;
        counter.height = 0.3;
        counter.heightSpread = 0.3;
        counter.humShare = c.humShare;
        counter.noiseShare = 0.0005;
        const std::string path = folder / "made.wav";
        const int64_t clicks = WriteMadeCounter(path, counter);
        ASSERT_GT(clicks, 0);
        const std::vector<uint8_t> stream = ReadStream(path);

        const SignalAnalysis plain = AnalyzeSignal(stream);
        const SignalAnalysis a = AnalyzeWithHumFilter(stream);
        ASSERT_TRUE(a.pulsesFound) << a.noPulsesReason;
        EXPECT_EQ(a.proposal.highPassHz > 0, c.filtered) << AnalysisReport(a);
        const std::string options = ProposalOptions(a.proposal);
        EXPECT_EQ(options.find("--high-pass") != std::string::npos, c.filtered) << options;
        if (!c.filtered) {
            // Nothing to take out: the proposal is the one the sound as it comes gives.
            EXPECT_EQ(options, ProposalOptions(plain.proposal));
            continue;
        }
        EXPECT_FALSE(plain.plateauFound);
        EXPECT_TRUE(a.plateauFound);
        EXPECT_EQ(a.proposal.highPassHz, kProposedHighPassHz);
        EXPECT_NE(AnalysisReport(a).find("Hum filter:      a 200 Hz high-pass"), std::string::npos);
        // The engine filtering block by block counts what the stream filtered whole does.
        ProposedSettings unfiltered = a.proposal;
        unfiltered.highPassHz = 0;
        CounterSettings settings;
        ApplyStartupSettings(settings);
        EXPECT_EQ(a.counted, CountPulses(HighPassed(stream, kProposedHighPassHz),
                                         WithProposal(settings, unfiltered)));
        EXPECT_NEAR(static_cast<double>(a.counted), static_cast<double>(clicks),
                    0.03 * static_cast<double>(clicks));
        EXPECT_GT(std::llabs(plain.counted - clicks), std::llabs(a.counted - clicks));
    }
}

// A real tube's clicks under a hum half their height: replayed with the printed line, the
// count stands within the recording's tolerance.
TEST(HumFilterProposal, ARealRecordingUnderAStrongHumCountsRight) {
    const std::vector<RealRecording> recordings = ReadSources();
    if (recordings.empty()) {
        if (std::getenv("CI")) FAIL() << "no recordings in " << RecordingsFolder();
        GTEST_SKIP() << "no recordings in " << RecordingsFolder();
    }
    RecordingVariant hum;
    hum.name = "hum_50";
    hum.humShare = 0.5;
    int tried = 0;
    for (const RealRecording& r : recordings) {
        // The two quieter takes of the same tube; the busy one's bursts overlap even unhummed.
        if (r.file.find("distant") == std::string::npos &&
            r.file.find("middle") == std::string::npos)
            continue;
        SCOPED_TRACE(r.file);
        ++tried;
        TempFolder folder;
        const std::string path = folder / (std::filesystem::path(r.file).stem().string() + ".wav");
        ASSERT_EQ(WriteVariant(RecordingsFolder() / r.file, path, r.clicks, hum), "");
        const ProposalCount p = CountWithProposal(path);
        ASSERT_EQ(p.failure, "") << p.report;
        EXPECT_NE(p.options.find("--high-pass 200"), std::string::npos) << p.report;
        EXPECT_LE(std::llabs(p.counted - r.clicks), r.tolerance) << p.options << "\n" << p.report;
    }
    EXPECT_EQ(tried, 2);
}

}  // namespace

}  // namespace vx::test
