// The real recordings as other cards, cables and programs would have given them: quieter,
// at another rate, losslessly packed, in 8 bits, the other way up, with mains hum, a DC offset
// or a noise gate. Each is written to a temporary folder, analysed, and replayed with exactly
// its options line; the count must stay within the recording's own tolerance. The first few
// run always; bench/analysis/robustness_sweep.sh runs them all (VX_ANALYSIS_SWEEP=1), those
// not yet within tolerance too.
#include <gtest/gtest.h>

#include <cstdlib>

#include "real_recordings.h"
#include "recording_variants.h"
#include "temp_folder.h"

namespace vx::test {

namespace {

RecordingVariant Variant(const char* name, void (*change)(RecordingVariant&)) {
    RecordingVariant v;
    v.name = name;
    change(v);
    return v;
}

std::vector<RecordingVariant> Variants() {
    std::vector<RecordingVariant> variants{
        Variant("quieter_12db", [](RecordingVariant& v) { v.gainDb = -12; }),
        Variant("at_44100", [](RecordingVariant& v) { v.sampleRate = 44100; }),
        Variant("flac", [](RecordingVariant& v) { v.format = VariantFormat::Flac; }),
        // The other way up counts the same clicks: the choice of polarity is symmetric.
        Variant("flipped", [](RecordingVariant& v) { v.flipped = true; }),
    };
    if (!std::getenv("VX_ANALYSIS_SWEEP")) return variants;
    for (const RecordingVariant& v : {
             Variant("eight_bit",
                     [](RecordingVariant& v) { v.format = VariantFormat::WavUnsigned8; }),
             Variant("flipped_at_44100",
                     [](RecordingVariant& v) {
                         v.flipped = true;
                         v.sampleRate = 44100;
                     }),
             Variant("hum_4", [](RecordingVariant& v) { v.humShare = 0.04; }),
             Variant("hum_12", [](RecordingVariant& v) { v.humShare = 0.12; }),
             Variant("hum_25", [](RecordingVariant& v) { v.humShare = 0.25; }),
             Variant("hum_50", [](RecordingVariant& v) { v.humShare = 0.5; }),
             Variant("hum_75", [](RecordingVariant& v) { v.humShare = 0.75; }),
             Variant("quieter_12db_hum_12",
                     [](RecordingVariant& v) {
                         v.gainDb = -12;
                         v.humShare = 0.12;
                     }),
             Variant("dc_offset", [](RecordingVariant& v) { v.dcShare = 0.05; }),
             Variant("eight_bit_dc_offset",
                     [](RecordingVariant& v) {
                         v.format = VariantFormat::WavUnsigned8;
                         v.dcShare = -0.05;
                     }),
             Variant("noise_gate", [](RecordingVariant& v) { v.gateShare = 0.02; }),
         })
        variants.push_back(v);
    return variants;
}

class RecordingVariants : public ::testing::TestWithParam<RecordingVariant> {};

TEST_P(RecordingVariants, TheProposalCountsEachWithinItsTolerance) {
    const std::vector<RealRecording> recordings = ReadSources();
    if (recordings.empty()) {
        if (std::getenv("CI")) FAIL() << "no recordings in " << RecordingsFolder();
        GTEST_SKIP() << "no recordings in " << RecordingsFolder();
    }
    const RecordingVariant& v = GetParam();
    TempFolder folder;
    for (const RealRecording& r : recordings) {
        SCOPED_TRACE(r.file);
        const std::string stem = std::filesystem::path(r.file).stem();
        const std::string path =
            folder / (stem + (v.format == VariantFormat::Flac ? ".flac" : ".wav"));
        ASSERT_EQ(WriteVariant(RecordingsFolder() / r.file, path, r.clicks, v), "");
        const ProposalCount p = CountWithProposal(path);
        EXPECT_EQ(p.failure, "") << p.report;
        std::printf("[ %s+%s ] truth %lld +-%lld, counted %lld with %s\n", stem.c_str(), v.name,
                    static_cast<long long>(r.clicks), static_cast<long long>(r.tolerance),
                    static_cast<long long>(p.counted), p.options.c_str());
        if (p.failure.empty()) {
            EXPECT_LE(std::llabs(p.counted - r.clicks), r.tolerance) << p.report;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealRecordings, RecordingVariants, ::testing::ValuesIn(Variants()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace vx::test
